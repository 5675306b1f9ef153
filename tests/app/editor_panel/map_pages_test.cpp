/*
 * Checks how EditorPanel lays out its island, selection, map-size, fertility and terrain pages and
 * how it answers presses on them. Each test builds an EditorModel with MapModel, starts a panel
 * through maps_panel, then lays it out and reads widgets by id, presses ids directly, or does both
 * in turn. The model is plain input here: a press changes the panel's page or drafts, or returns
 * an EditorRequest, and the tests compare those. The form keeps what the last layout put there, so
 * a changed draft or model shows in widget texts and states after another layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/map_models.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using MapsPage = tapp::EditorPanel::Page;
using MapsTone = tui::Form::Tone;
using MapsKind = tapp::EditorRequest::Kind;
using tavro_test::editor_panel::MapModel;

// The side column with room to spare: left 12, width 256, top 0.
tapp::EditorPanel maps_panel(MapsPage page, std::int32_t height = 700) {
    // A fresh panel for each use keeps drafts and page from leaking between cases. The page is
    // assigned directly, so whatever a press would do on the way to that page does not happen, and
    // tests set the drafts they depend on themselves.
    tapp::EditorPanel panel;
    panel.height = height;
    panel.page = page;
    return panel;
}

// Reads the form as it was last laid out and does not lay it out itself; after a press or a change
// to the model, call layout first or the old text and state come back. An absent id gives a probe
// with found false and enabled false, so a check for "not enabled" alone also passes on a missing
// widget.
tavro_test::editor_panel::Probe maps_probe(const tapp::EditorPanel& panel, std::int32_t id) {
    return tavro_test::editor_panel::probe(panel.form, id);
}

// The widgets of a kind in the order laid out.
std::vector<const tui::Form::Widget*> maps_of_kind(const tui::Form& form, tui::Form::Widget::Kind kind) {
    // The pointers lead into the form's own widgets, so they are for use before the next layout.
    // Fetch the list again after laying out anew.
    std::vector<const tui::Form::Widget*> found;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == kind) found.push_back(&w);
    }
    return found;
}

// The text must match exactly, including the single-byte multiplication sign, and the result is
// null when no label carries it.
const tui::Form::Widget* maps_label(const tui::Form& form, const std::string& text) {
    return tavro_test::editor_panel::widget_with(form, tui::Form::Widget::Kind::label, text);
}

// The label just above a cycle button.
const tui::Form::Widget* maps_row_label(const tui::Form& form, std::int32_t id) {
    // The label is found by geometry, not by id: its bottom edge must equal the button's top. A
    // label at y 34 with height 18 ends at 52 and so belongs to a button at y 52. A gap of even
    // one pixel between the two gives null.
    const tui::Form::Widget* button = tavro_test::editor_panel::widget(form, id);
    if (button == nullptr) return nullptr;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::label && w.rect.y + w.rect.h == button->rect.y) return &w;
    }
    return nullptr;
}

// Width comes first, so times(6, 4) reads six by four. The space after \xD7 also ends the hex
// escape, which would otherwise take in any hex digits that follow it.
std::string times(std::uint32_t a, std::uint32_t b) {
    return std::to_string(a) + " \xD7 " + std::to_string(b);
}

}  // namespace

// Without an island plan the shape switch knows two shapes and a placeholder
// choice left from another map is dropped; with one it knows three, both ways.
TEST(EditorMapPages, IslandShapeCyclesByThePlan) {
    tapp::EditorPanel panel = maps_panel(MapsPage::islands);
    // A stale placeholder choice is planted before the first layout. It is layout, not a press,
    // that has to clear it when the model has no plan.
    panel.island_draft.placeholder = true;
    const tapp::EditorModel flat = MapModel{}.build();
    panel.layout(flat);
    EXPECT_FALSE(panel.island_draft.placeholder);
    EXPECT_EQ(maps_probe(panel, 22).text, "Original template");
    std::vector<std::string> seen;
    // Two shapes alternate, so three presses from the template give own shape, template, own
    // shape. The layout after each press is needed because the button's text is written there.
    for (int i = 0; i < 3; ++i) {
        (void)panel.press(22, flat, true);
        panel.layout(flat);
        seen.push_back(maps_probe(panel, 22).text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Own shape", "Original template", "Own shape"}));

    const tapp::EditorModel planned = MapModel{}.plan().build();
    seen.clear();
    // The draft still stands at own shape from the loop above. Forward goes to placeholder,
    // template and own shape again; the one step back then lands on the template, which shows that
    // the order is template, own shape, placeholder in a ring.
    for (const bool forward : {true, true, true, false}) {
        (void)panel.press(22, planned, forward);
        panel.layout(planned);
        seen.push_back(maps_probe(panel, 22).text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Placeholder", "Original template", "Own shape",
                                              "Original template"}));
}

// The page's rows and buttons from the top, the template text only for the
// template shape, and the note only where it leaves room below.
TEST(EditorMapPages, IslandsPageLaysOutItsRows) {
    tapp::EditorPanel panel = maps_panel(MapsPage::islands, 600);
    // One named climate makes the valid choices 0 to 2: north, south, then the list. Climate 2 is
    // therefore the list's first entry, Desert, and size class 7 shows as 7 mod 5 = 2, Medium.
    tapp::EditorModel model = MapModel{}.climates({"Desert"}).build();
    model.template_text = "Template 3 of 7";
    panel.island_draft.climate = 2;
    panel.island_draft.size_class = 7;  // shown mod 5
    panel.layout(model);
    // The three cycle buttons with their labels take the 156 pixels from y 58 to y 214, where
    // button 25 starts.
    EXPECT_EQ(maps_probe(panel, 22).rect, (tui::Rect{12, 58, 256, 30}));
    EXPECT_EQ(maps_probe(panel, 23).text, "Desert");
    EXPECT_EQ(maps_probe(panel, 24).text, "Medium (50 \xD7 52)");
    EXPECT_EQ(maps_probe(panel, 25).rect, (tui::Rect{12, 214, 256, 30}));
    const tui::Form::Widget* template_label = maps_label(panel.form, "Template 3 of 7");
    ASSERT_NE(template_label, nullptr);
    // The template text runs from y 250 to 274 and button 26 follows at 276. Without that text
    // everything below moves up by 276 - 250 = 26 pixels, which the placing half of this test
    // relies on.
    EXPECT_EQ(template_label->rect, (tui::Rect{12, 250, 256, 24}));
    EXPECT_EQ(template_label->tone, MapsTone::muted);
    EXPECT_EQ(maps_probe(panel, 26).rect.y, 276);
    EXPECT_EQ(maps_probe(panel, 55).rect.y, 312);
    const auto notes = maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->text, tui::tr("editor.islands.note"));
    // The note fills y 348 to 408 and button 20 stands 4 pixels below it, at 412.
    EXPECT_EQ(notes[0]->rect, (tui::Rect{12, 348, 256, 60}));
    EXPECT_EQ(maps_probe(panel, 20).rect.y, 412);
    // Cancel belongs to placing alone, so it must be absent while the model is not placing.
    EXPECT_FALSE(maps_probe(panel, 44).found);

    // Placing: nothing more to place, the placing note and Cancel; on a
    // panel too short for the note it goes and Cancel moves up.
    model.placing = true;
    // Own shape removes the template text, so the place after button 55 is 348 - 26 = 322 instead
    // of 348. The expected positions below are written from that 322.
    panel.island_draft.own_shape = true;
    panel.layout(model);
    EXPECT_EQ(maps_label(panel.form, "Template 3 of 7"), nullptr);
    EXPECT_FALSE(maps_probe(panel, 25).enabled);
    EXPECT_FALSE(maps_probe(panel, 26).enabled);
    EXPECT_FALSE(maps_probe(panel, 55).enabled);
    EXPECT_EQ(maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph).at(0)->text,
              tui::tr("editor.islands.placing"));
    // The placing note takes 60 pixels and a gap of 4, which puts Cancel 64 below 322, at 386.
    EXPECT_EQ(maps_probe(panel, 44).rect.y, 322 + 64);
    // A height of 461 leaves 139 pixels below y 322, too little for the note. Cancel then takes
    // the note's place at 322 and button 20 follows one row of 36 later, at 358.
    panel.height = 322 + 139;
    panel.layout(model);
    EXPECT_TRUE(maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph).empty());
    EXPECT_EQ(maps_probe(panel, 44).rect.y, 322);
    EXPECT_EQ(maps_probe(panel, 20).rect.y, 358);
}

// A climate choice past the list (the world lost climates) shows North and
// is 0 again; a placeholder knows only north and south.
TEST(EditorMapPages, ClimateChoiceOutOfRangeIsReset) {
    tapp::EditorPanel panel = maps_panel(MapsPage::islands);
    // With one named climate the highest valid choice is 2, so 3 is just past the end. The layout
    // must write 0 back into the draft, not merely show North, because later presses and requests
    // start from the draft.
    panel.island_draft.climate = 3;
    const tapp::EditorModel model = MapModel{}.climates({"Desert"}).build();
    panel.layout(model);
    EXPECT_EQ(maps_probe(panel, 23).text, "North");
    EXPECT_EQ(panel.island_draft.climate, 0);
    (void)panel.press(23, model, false);
    // Stepping back from 0 has to wrap to the last valid choice instead of going below zero:
    // north, south and Desert make three, so the result is 2.
    EXPECT_EQ(panel.island_draft.climate, 2) << "backwards from north to the last climate";

    const tapp::EditorModel planned = MapModel{}.plan().climates({"Desert"}).build();
    // The draft still holds climate 2, valid for an island in this world but not for a
    // placeholder, which has choices 0 and 1. Layout resets it, and the two presses then go 0, 1,
    // 0 without reaching Desert.
    panel.island_draft.placeholder = true;
    panel.layout(planned);
    EXPECT_EQ(panel.island_draft.climate, 0);
    (void)panel.press(23, planned, true);
    (void)panel.press(23, planned, true);
    EXPECT_EQ(panel.island_draft.climate, 0);
    EXPECT_FALSE(maps_probe(panel, 25).enabled) << "no other placeholder to pick";
}

// The action blocks the selection page shows: which buttons an island in use
// keeps, the placeholder's cycles, and the placing note in place of both.
TEST(EditorMapPages, ActionBlocksFollowTheSelection) {
    // The flags are the expected enabled states of buttons 41, 42, 43 and 54. Move (40) and the
    // way to fertility (52) are checked outside the table because they stay on in both cases.
    struct Case {
        const char* name;
        bool free;
        bool turn, copy, remove, save;
    };
    const Case cases[] = {{"free island", true, true, true, true, true},
                          {"island in use", false, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapp::EditorPanel panel = maps_panel(MapsPage::selection);
        const tapp::EditorModel model = MapModel{}.island(4, c.free).build();
        // The action block is laid out on its own here, not through the page's layout, so the form
        // is emptied by hand and the test chooses the starting y.
        panel.form.clear();
        std::int32_t y = 100;
        panel.layout_island_actions(model, y);
        // The y passed in is moved on to the first free place below the block. Three rows of 30
        // pixels with a gap of 6 take 108, so 100 becomes 208.
        EXPECT_EQ(y, 100 + 3 * 36);
        // Two buttons share a row: 125 pixels at x 12, a gap of 6, then 125 from x 143 to 268, the
        // column's right edge. Button 54 is in the third row, at 100 + 2 * 36 = 172.
        EXPECT_EQ(maps_probe(panel, 40).rect, (tui::Rect{12, 100, 125, 30}));
        EXPECT_EQ(maps_probe(panel, 54).rect, (tui::Rect{143, 172, 125, 30}));
        EXPECT_TRUE(maps_probe(panel, 40).enabled);
        EXPECT_TRUE(maps_probe(panel, 52).enabled);
        EXPECT_EQ(maps_probe(panel, 41).enabled, c.turn);
        EXPECT_EQ(maps_probe(panel, 42).enabled, c.copy);
        EXPECT_EQ(maps_probe(panel, 43).enabled, c.remove);
        EXPECT_EQ(maps_probe(panel, 54).enabled, c.save);
    }

    tapp::EditorPanel panel = maps_panel(MapsPage::selection);
    // Climate 2 of a placeholder already on the map reads "By its place", and size class 9 is
    // taken mod 5, which gives 4, Huge.
    const tapp::EditorModel model = MapModel{}.placeholder(2, 2, 9).build();
    std::int32_t y = 100;
    panel.layout_placeholder_actions(model, y);
    EXPECT_EQ(y, 208);
    EXPECT_TRUE(maps_probe(panel, 40).enabled && maps_probe(panel, 43).enabled);
    // A placeholder has no turn button at all, unlike an island in use, whose turn button is there
    // but disabled.
    EXPECT_FALSE(maps_probe(panel, 41).found);
    EXPECT_EQ(maps_probe(panel, 56).text, "By its place");
    EXPECT_EQ(maps_probe(panel, 56).rect, (tui::Rect{12, 136, 256, 30}));
    EXPECT_EQ(maps_probe(panel, 57).text, "Huge (100 \xD7 90)");

    for (const bool island : {true, false}) {
        SCOPED_TRACE(island ? "placing an island" : "placing a placeholder");
        tapp::EditorPanel placing = maps_panel(MapsPage::selection);
        // The model holds an island and a placeholder at once, so that both blocks have something
        // to show and the placing flag alone must replace their buttons.
        const tapp::EditorModel m = MapModel{}.island(1, true).placeholder(1, 0, 0).placing().build();
        std::int32_t at = 50;
        island ? placing.layout_island_actions(m, at) : placing.layout_placeholder_actions(m, at);
        const auto notes = maps_of_kind(placing.form, tui::Form::Widget::Kind::paragraph);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->text, tui::tr(island ? "editor.islands.placing" : "editor.placeholder.placing"));
        // From y 50 the note takes 60 and its gap 4, so Cancel is at 114; one row of 36 more
        // leaves y at 150.
        EXPECT_EQ(maps_probe(placing, 44).rect, (tui::Rect{12, 114, 256, 30}));
        EXPECT_EQ(at, 150);
        EXPECT_FALSE(maps_probe(placing, 40).found);
    }
}

// The drafted size by "- 50", "+ 50" and "Fit to content": never below what
// the map holds (which wins over the largest size), never above 4096.
TEST(EditorMapPages, MapSizeStepsStayInBounds) {
    // Both sides of the draft start at `side`; `used` applies to the side the id changes, and
    // `want` is that side after one press. The lower limit is the used size but at least 1, and it
    // beats the upper limit of 4096: used 5000 with side 100 gives 5000. Two rows guard unsigned
    // arithmetic: 40 - 50 must give 1 instead of wrapping to a huge number, and the largest 32-bit
    // value plus 50 must give 4096 instead of wrapping to 49.
    struct Case {
        const char* name;
        std::uint32_t side, used;
        std::int32_t id;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"- 50 stops at the used width", 60, 30, 46, 30},
        {"- 50 below 50", 40, 0, 46, 1},
        {"+ 50 stops at 4096", 4090, 30, 47, 4096},
        {"+ 50 from the top", 4096, 30, 47, 4096},
        {"used above 4096 wins", 100, 5000, 47, 5000},
        {"used above 4096 wins over -", 6000, 5000, 46, 5000},
        {"largest side + 50", std::numeric_limits<std::uint32_t>::max(), 1, 47, 4096},
        {"height - 50", 300, 10, 48, 250},
        {"height + 50", 300, 10, 49, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapp::EditorPanel panel = maps_panel(MapsPage::world_size);
        // Ids 46 and 47 change the width, 48 and 49 the height. The used size goes to the side
        // under test and the other side gets 1, so it cannot influence the result.
        const bool height = c.id >= 48;
        const tapp::EditorModel model =
            MapModel{}.size(500, 350, height ? 1 : c.used, height ? c.used : 1).build();
        // Equal starting values let the last check of the loop show that a press leaves the other
        // side alone. The map's real size, 500 by 350, plays no part in a step, which works on the
        // draft.
        panel.size_draft = {c.side, c.side};
        EXPECT_FALSE(panel.press(c.id, model, true).has_value());
        EXPECT_EQ(panel.size_draft[height ? 1 : 0], c.want);
        EXPECT_EQ(panel.size_draft[height ? 0 : 1], c.side) << "the other side stays";
    }

    tapp::EditorPanel panel = maps_panel(MapsPage::world_size);
    // Fit ignores the old draft and works from the used size. A used width of 93 becomes 110,
    // which agrees with rounding up to a ten and adding ten; 4095 would pass the limit that way
    // and is held at 4096.
    const tapp::EditorModel model = MapModel{}.size(500, 350, 93, 4095).build();
    (void)panel.press(50, model, true);
    EXPECT_EQ(panel.size_draft, (std::array<std::uint32_t, 2>{110, 4096}));
    const tapp::EditorModel huge =
        MapModel{}.size(1, 1, std::numeric_limits<std::uint32_t>::max(), 0).build();
    (void)panel.press(50, huge, true);
    // For Fit the cap of 4096 holds even above it: the largest 32-bit used width gives 4096,
    // without wrapping round to a small number. An empty side, used 0, still gets 10.
    EXPECT_EQ(panel.size_draft, (std::array<std::uint32_t, 2>{4096, 10}));
}

// The page shows the map's size and the draft; "-" is off at the used size,
// "+" at 4096, Apply while nothing changed, and Apply sends the draft.
TEST(EditorMapPages, MapSizePageShowsTheDraft) {
    tapp::EditorPanel panel = maps_panel(MapsPage::world_size, 440);
    const tapp::EditorModel model = MapModel{}.size(500, 350, 30, 350).build();
    // A draft equal to the map's size is what keeps Apply off. The used height equals the map's
    // height, so the height cannot shrink, while the width may go from 500 down to 30.
    panel.size_draft = {500, 350};
    panel.layout(model);
    const auto entries = maps_of_kind(panel.form, tui::Form::Widget::Kind::entry);
    ASSERT_EQ(entries.size(), 2u);
    // The first entry gives the map's present size, the second the draft. They agree now and
    // differ after the second layout, where the second entry is the one to change.
    EXPECT_EQ(entries[0]->detail, times(500, 350));
    EXPECT_EQ(entries[0]->tone, MapsTone::muted);
    EXPECT_EQ(entries[1]->rect, (tui::Rect{12, 58, 256, 24}));
    EXPECT_EQ(maps_probe(panel, 46).text, "- 50");
    EXPECT_EQ(maps_probe(panel, 47).text, "+ 50");
    EXPECT_EQ(maps_probe(panel, 46).rect, (tui::Rect{12, 110, 125, 30}));
    EXPECT_TRUE(maps_probe(panel, 46).enabled);
    EXPECT_FALSE(maps_probe(panel, 48).enabled) << "the height is the used height";
    EXPECT_TRUE(maps_probe(panel, 49).enabled);
    EXPECT_FALSE(maps_probe(panel, 51).enabled);
    EXPECT_EQ(maps_probe(panel, 10).rect.y, 362);

    panel.size_draft = {4096, 350};
    panel.layout(model);
    EXPECT_FALSE(maps_probe(panel, 47).enabled);
    EXPECT_TRUE(maps_probe(panel, 51).enabled);
    // Just the number of old entries is read after the new layout, not what they point to. The
    // next check fetches the list again for that reason.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(maps_of_kind(panel.form, tui::Form::Widget::Kind::entry)[1]->detail, times(4096, 350));
    // The press reports the drafted size in the request and leaves the model as it was; carrying
    // out the resize is up to whoever receives the request.
    const std::optional<tapp::EditorRequest> apply = panel.press(51, model, true);
    ASSERT_TRUE(apply && apply->is(MapsKind::world_size));
    EXPECT_EQ(apply->width, 4096u);
    EXPECT_EQ(apply->height, 350u);
    // Going back to the document page is the panel's own affair: the page changes and no request
    // is returned.
    EXPECT_FALSE(panel.press(10, model, true).has_value());
    EXPECT_EQ(panel.page, MapsPage::document);
}

// The crop boxes follow the island's bits, "(half)" for its climate's crops,
// and random fertility switches them off with its own note.
TEST(EditorMapPages, FertilityPageShowsTheCrops) {
    // Tobacco (bit 1) grows fully, spices (bit 2) half by the climate.
    const tapp::EditorModel plain = MapModel{}.island(3, true, 0b10, 0b110).build();
    // The first mask passed to the model holds the crops the island grows fully, the second those
    // its climate allows. Tobacco is in both, spices in the second alone, and that difference
    // produces "(half)".
    tapp::EditorPanel panel = maps_panel(MapsPage::fertility);
    panel.layout(plain);
    EXPECT_EQ(maps_label(panel.form, "Island 3")->rect, (tui::Rect{12, 34, 256, 24}));
    EXPECT_EQ(maps_probe(panel, 299).rect, (tui::Rect{12, 62, 256, 30}));
    EXPECT_FALSE(maps_probe(panel, 299).selected);
    const char* const texts[] = {"Tobacco", "Spices (half)", "Sugar cane", "Cotton", "Wine", "Cocoa"};
    // Box 60 + i stands for bit i + 1, so bit 0 has no box. A half crop is labelled but not
    // ticked: of the six boxes just tobacco's, i = 0, is selected. The boxes stand 36 pixels
    // apart, from y 98 to 278.
    for (std::int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto box = maps_probe(panel, 60 + i);
        EXPECT_EQ(box.rect, (tui::Rect{12, 98 + 36 * i, 256, 30}));
        EXPECT_EQ(box.text, texts[i]);
        EXPECT_EQ(box.selected, i == 0);
        EXPECT_TRUE(box.enabled);
    }
    EXPECT_EQ(maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph).at(0)->text,
              tui::tr("editor.fertility.note"));
    EXPECT_EQ(maps_probe(panel, 53).rect.y, 438);

    // The crop masks are the same as before, so the disabled boxes and the other note can come
    // from nothing but the random flag.
    const tapp::EditorModel random = MapModel{}.island(3, true, 0b10, 0b110, true).build();
    panel.layout(random);
    EXPECT_TRUE(maps_probe(panel, 299).selected);
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_FALSE(maps_probe(panel, 60 + i).enabled);
    EXPECT_EQ(maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph).at(0)->text,
              tui::tr("editor.fertility.random_note"));
    // The press goes straight to the panel and past the disabled box, so the panel must check
    // random fertility itself and not rely on the form to hold the click back.
    EXPECT_FALSE(panel.press(61, random, true).has_value()) << "the ticks do not count";

    // Without an island the selection page shows in the same layout.
    panel.layout(MapModel{}.build());
    // The switch happens inside the layout call. A selection lost while this page is open
    // therefore leaves no fertility widgets behind for a model without an island.
    EXPECT_EQ(panel.page, MapsPage::selection);
    EXPECT_FALSE(maps_probe(panel, 299).found);
}

// The islands, action, map-size and fertility presses: what each sends for
// the selection it finds, and nothing where the selection does not fit.
TEST(EditorMapPages, SelectionPressesActOnWhatIsSelected) {
    // The cases below store pointers to these four models, so the models must live as long as the
    // table. The island's bits 0b1010 mean tobacco and sugar cane.
    const tapp::EditorModel island = MapModel{}.island(7, true, 0b1010, 0, false).build();
    const tapp::EditorModel open_placeholder = MapModel{}.placeholder(5, 1, 3).build();
    const tapp::EditorModel both = MapModel{}.island(7, true).placeholder(5, 1, 3).build();
    const tapp::EditorModel nothing = MapModel{}.build();
    // An empty kind means the press must return nothing; the index is then not compared. A shared
    // id such as 40 or 43 gets its meaning from the selection: with both selected, 40 moves island
    // 7 and not placeholder 5.
    struct Case {
        const char* name;
        const tapp::EditorModel* model;
        std::int32_t id;
        bool forward;
        std::optional<MapsKind> kind;
        std::uint64_t index;
    };
    const Case cases[] = {
        {"move island", &island, 40, true, MapsKind::move_island, 7},
        {"turn island", &island, 41, true, MapsKind::turn_island, 7},
        {"copy island", &island, 42, true, MapsKind::copy_island, 7},
        {"delete island", &island, 43, true, MapsKind::remove_island, 7},
        {"save island", &island, 54, true, MapsKind::save_island, 7},
        {"move placeholder", &open_placeholder, 40, true, MapsKind::place_placeholder, 5},
        {"delete placeholder", &open_placeholder, 43, true, MapsKind::remove_placeholder, 5},
        {"an island wins over its placeholder", &both, 40, true, MapsKind::move_island, 7},
        {"turn without an island", &open_placeholder, 41, true, std::nullopt, 0},
        {"move nothing", &nothing, 40, true, std::nullopt, 0},
        {"placeholder climate", &open_placeholder, 56, true, MapsKind::change_placeholder, 5},
        {"placeholder size", &open_placeholder, 57, false, MapsKind::change_placeholder, 5},
        {"placeholder change without one", &island, 56, true, std::nullopt, 0},
        {"random fertility on", &island, 299, true, MapsKind::random_fertility, 7},
        {"random fertility without an island", &nothing, 299, true, std::nullopt, 0},
        {"crop", &island, 62, true, MapsKind::fertility, 7},
        {"crop without an island", &nothing, 62, true, std::nullopt, 0},
        {"cancel placing", &nothing, 44, true, MapsKind::cancel_placing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No layout precedes the press, so this tests the panel's own look at the model and not
        // the enabled state of a button. Cancel, for one, is sent even though its model is not
        // placing.
        tapp::EditorPanel panel = maps_panel(MapsPage::selection);
        const std::optional<tapp::EditorRequest> r = panel.press(c.id, *c.model, c.forward);
        ASSERT_EQ(r.has_value(), c.kind.has_value());
        // Cases without a request end here, because the checks below read the request's contents.
        if (!r) continue;
        EXPECT_TRUE(r->is(*c.kind));
        EXPECT_EQ(r->index, c.index);
    }
    tapp::EditorPanel panel = maps_panel(MapsPage::selection);
    // A placeholder change carries climate and size together, the pressed one stepped and the
    // other as it is. From climate 1 and size 3, the first press sends 2 and 3; the second starts
    // from the same unchanged model and sends 1 and 2.
    auto r = panel.press(56, open_placeholder, true);
    EXPECT_EQ(r->island_climate, 2);
    EXPECT_EQ(r->island_size, 3);
    r = panel.press(57, open_placeholder, false);
    EXPECT_EQ(r->island_climate, 1);
    EXPECT_EQ(r->island_size, 2);
    // The request carries the new state, not the old: the island's random flag is off, so 1 asks
    // for it to be switched on.
    r = panel.press(299, island, true);
    EXPECT_EQ(r->fertility, 1u);
    // Cotton is good 49: bit 4 joins tobacco's 1 and sugar's 3.
    r = panel.press(63, island, true);
    EXPECT_EQ(r->fertility, 0b11010u);
    // The earlier press did not touch the model, so this starts from 0b1010 again. Id 60 is bit 1,
    // already set, and flipping it leaves 0b1000.
    r = panel.press(60, island, true);
    EXPECT_EQ(r->fertility, 0b1000u) << "tobacco taken away";

    // Ids 52 and 53 lead to the fertility page and back without a request. The second try below
    // has no island selected, and 52 must then leave the page as it is.
    EXPECT_FALSE(panel.press(52, island, true).has_value());
    EXPECT_EQ(panel.page, MapsPage::fertility);
    EXPECT_FALSE(panel.press(53, island, true).has_value());
    EXPECT_EQ(panel.page, MapsPage::selection);
    panel.page = MapsPage::selection;
    (void)panel.press(52, nothing, true);
    EXPECT_EQ(panel.page, MapsPage::selection);
}

// The draft's presses: size and number steps, and Place and Load send the
// draft in the request's five island fields.
TEST(EditorMapPages, IslandDraftTravelsWithItsRequests) {
    tapp::EditorPanel panel = maps_panel(MapsPage::islands);
    const tapp::EditorModel model = MapModel{}.plan().climates({"Desert", "Steppe"}).build();
    // Climate 3 and size class 4 are the last valid choices with two named climates and five
    // sizes, so one step forward wraps both to 0. For size the step back from 0 must return to 4.
    panel.island_draft = {
        .own_shape = false, .placeholder = false, .climate = 3, .size_class = 4, .number = 41};
    (void)panel.press(24, model, true);
    EXPECT_EQ(panel.island_draft.size_class, 0);
    (void)panel.press(24, model, false);
    EXPECT_EQ(panel.island_draft.size_class, 4);
    (void)panel.press(23, model, true);
    EXPECT_EQ(panel.island_draft.climate, 0) << "wraps after the second climate";
    (void)panel.press(25, model, true);
    EXPECT_EQ(panel.island_draft.number, 42u) << "the next template";
    // With an own shape the number is no template position but is scrambled: multiplied and added
    // to in unsigned arithmetic, which wraps modulo 2^64 by definition. The step is the same kind
    // of move on even though this press goes backwards.
    panel.island_draft.own_shape = true;
    (void)panel.press(25, model, false);
    EXPECT_EQ(panel.island_draft.number, 42u * 6364136223846793005ULL + 1442695040888963407ULL);

    panel.island_draft = {
        .own_shape = true, .placeholder = false, .climate = 2, .size_class = 1, .number = 99};
    // Place copies the draft into the request: own shape becomes shape 1 and the number travels as
    // the template, even for an own shape.
    const std::optional<tapp::EditorRequest> place = panel.press(26, model, true);
    ASSERT_TRUE(place && place->is(MapsKind::place_island));
    EXPECT_EQ(place->island_shape, 1);
    EXPECT_FALSE(place->island_placeholder);
    EXPECT_EQ(place->island_climate, 2);
    EXPECT_EQ(place->island_size, 1);
    EXPECT_EQ(place->island_template, 99u);

    // This press does two things at once: it asks for the list of island files and already opens
    // the page that will show them. The names arrive later through the model, which the test
    // imitates by filling in `files`.
    const std::optional<tapp::EditorRequest> files = panel.press(55, model, true);
    ASSERT_TRUE(files && files->is(MapsKind::island_files));
    EXPECT_EQ(panel.page, MapsPage::open_island);
    tapp::EditorModel listed = model;
    listed.files = {{"Rock", "Own islands"}};
    // The placeholder flag is switched on so that the load request can show it passes through too;
    // Place sent it as false above.
    panel.island_draft.placeholder = true;
    // Id 100 is the first file of the list, hence index 0. Choosing it also returns the panel to
    // the islands page, with the draft unchanged.
    const std::optional<tapp::EditorRequest> load = panel.press(100, listed, true);
    ASSERT_TRUE(load && load->is(MapsKind::load_island));
    EXPECT_EQ(panel.page, MapsPage::islands);
    EXPECT_EQ(load->index, 0u);
    EXPECT_EQ(load->island_shape, 1);
    EXPECT_TRUE(load->island_placeholder);
    EXPECT_EQ(load->island_climate, 2);
    EXPECT_EQ(load->island_size, 1);
    EXPECT_EQ(load->island_template, 99u);
}

// What the terrain page offers for each tool and piece: the rows shown,
// their enabled states, the brush block and the hint's height and text.
TEST(EditorMapPages, TerrainPageFollowsTheTool) {
    // The flags say which rows exist and, for the piece and brush rows, whether they are usable:
    // `group` is id 71, `piece` 72 and 73, `brush` 78, 174 and 79, `shape` 173, `edge` 1120.
    // `sized` tells if the brush size can be changed. A 2 x 2 piece turns that off for the brush,
    // while random fill keeps it on even with a 3 x 3 piece.
    struct Case {
        const char* name;
        MapModel model;
        const char* title;
        bool group, piece, piece_on, turn_on, brush, sized, shape, edge;
        std::int32_t hint_height;
        std::string hint;
    };
    const Case cases[] = {
        {"brush, one-tile piece", MapModel{}.terrain(0, 4, 1, 1, true), "Brush for terrain pieces", true,
         true, true, true, true, true, true, false, 80, tui::tr("editor.terrain.note.brush")},
        {"brush, 2 x 2 piece", MapModel{}.terrain(0, 4, 2, 2, true), "Brush for terrain pieces", true, true,
         true, true, true, false, false, false, 80, tui::tr("editor.terrain.note.large", {"2", "2"})},
        {"brush, piece that does not turn", MapModel{}.terrain(0, 4, 1, 1, false), "Brush for terrain pieces",
         true, true, true, false, true, true, true, false, 80, tui::tr("editor.terrain.note.brush")},
        {"brush, no pieces", MapModel{}.terrain(0, 0, 0, 0), "Brush for terrain pieces", true, true, false,
         false, true, false, false, false, 80, tui::tr("editor.terrain.note.brush")},
        {"land", MapModel{}.terrain(1, 4), "Draw land", false, false, false, false, true, true, true, true,
         120, tui::tr("editor.terrain.note.land")},
        {"water", MapModel{}.terrain(2, 4), "Draw water", false, false, false, false, true, true, true, false,
         120, tui::tr("editor.terrain.note.water")},
        {"random with a large piece", MapModel{}.terrain(4, 4, 3, 3), "Random fill", true, false, false,
         false, true, true, true, false, 120, tui::tr("editor.terrain.note.random")},
        {"fill with a large piece", MapModel{}.terrain(5, 4, 2, 3, true), "Fill", true, true, true, true,
         false, false, false, false, 80, tui::tr("editor.terrain.note.large", {"2", "3"})},
        {"replace", MapModel{}.terrain(6, 4), "Replace", true, true, true, false, false, false, false, false,
         80, tui::tr("editor.terrain.note.replace")},
        {"pipette", MapModel{}.terrain(7, 4), "Pipette", false, false, false, false, false, false, false,
         false, 120, tui::tr("editor.terrain.note.pipette")},
        {"a problem notice over the note", MapModel{}.terrain(0, 4).notice("Nothing changes there.", true),
         "Brush for terrain pieces", true, true, true, false, true, true, true, false, 80,
         "Nothing changes there."},
        // A stray tool is taken mod 10 for its title and its note alike.
        {"stray tool 13", MapModel{}.terrain(13, 4), "Tidy coast", false, false, false, false, true, true,
         true, false, 120, tui::tr("editor.terrain.note.coast")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapp::EditorModel model = c.model.build();
        // Brush 3 is a position in the list of sizes, not a length; its label reads 5 by 5. Being
        // in the middle of the list, it leaves both "-" and "+" free to be enabled by the tool
        // alone.
        model.terrain.brush = 3;
        tapp::EditorPanel panel = maps_panel(MapsPage::terrain);
        panel.layout(model);
        EXPECT_NE(maps_label(panel.form, c.title), nullptr);
        EXPECT_EQ(maps_probe(panel, 71).found, c.group);
        EXPECT_EQ(maps_probe(panel, 72).found, c.piece);
        EXPECT_EQ(maps_probe(panel, 73).found, c.piece);
        // The row label is looked up through its button, so without the row there would be a null
        // pointer to read the tone from.
        if (c.piece) {
            EXPECT_EQ(maps_probe(panel, 72).enabled, c.piece_on);
            EXPECT_EQ(maps_probe(panel, 73).enabled, c.turn_on);
            EXPECT_EQ(maps_row_label(panel.form, 73)->tone, c.turn_on ? MapsTone::normal : MapsTone::muted);
        }
        EXPECT_EQ(maps_probe(panel, 174).found, c.brush);
        if (c.brush) {
            for (const std::int32_t id : {78, 174, 79})
                EXPECT_EQ(maps_probe(panel, id).enabled, c.sized) << id;
            // The size stays visible when it cannot be changed; it is then muted, together with
            // its disabled buttons and slider.
            const tui::Form::Widget* size = maps_label(panel.form, times(5, 5));
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(size->align, tui::Align::right);
            EXPECT_EQ(size->tone, c.sized ? MapsTone::normal : MapsTone::muted);
        }
        EXPECT_EQ(maps_probe(panel, 173).found, c.shape);
        EXPECT_EQ(maps_probe(panel, 1120).found, c.edge);
        const auto hints = maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph);
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0]->rect.h, c.hint_height);
        EXPECT_EQ(hints[0]->text, c.hint);
        EXPECT_EQ(hints[0]->tone, model.notice_problem ? MapsTone::warning : MapsTone::muted);
        // The back button hangs 4 pixels below the hint, so its place follows the hint's height of
        // 80 or 120 and needs no column of its own in the table.
        EXPECT_EQ(maps_probe(panel, 20).rect.y, hints[0]->rect.y + c.hint_height + 4);
    }
}

// The brush's rows in place: a piece named by its id when it has no name,
// and the brush block's "-", slider and "+" on one line.
TEST(EditorMapPages, TerrainRowsStandInPlace) {
    tapp::EditorModel model = MapModel{}.terrain(0, 12, 1, 1, true).build();
    model.terrain.group = 9;  // shown mod 8
    // The piece counts from zero but is shown from one, so 4 of 12 reads 5/12. The rotation counts
    // quarter turns and is taken mod 4: 6 becomes 2, which is 180 degrees.
    model.terrain.piece = 4;
    model.terrain.rotation = 6;
    model.terrain.brush = 7;
    tapp::EditorPanel panel = maps_panel(MapsPage::terrain);
    panel.layout(model);
    EXPECT_EQ(maps_probe(panel, 71).rect, (tui::Rect{12, 52, 256, 30}));
    EXPECT_EQ(maps_probe(panel, 71).text, "Forest");
    EXPECT_EQ(maps_probe(panel, 72).text, "1201 (5/12)");
    EXPECT_EQ(maps_probe(panel, 73).text, "180\xB0");
    // The three parts fill the column exactly: 12 to 42, 48 to 232 and 238 to 268, with gaps of 6.
    // A change to one width has to be made up by the others.
    EXPECT_EQ(maps_probe(panel, 78).rect, (tui::Rect{12, 202, 30, 30}));
    EXPECT_EQ(maps_probe(panel, 174).rect, (tui::Rect{48, 202, 184, 30}));
    EXPECT_EQ(maps_probe(panel, 79).rect, (tui::Rect{238, 202, 30, 30}));
    EXPECT_TRUE(maps_probe(panel, 78).enabled);
    EXPECT_FALSE(maps_probe(panel, 79).enabled) << "the largest brush";
    EXPECT_NE(maps_label(panel.form, times(17, 17)), nullptr);
    EXPECT_EQ(maps_probe(panel, 173).rect.y, 252);
    // The name takes the place of the id 1201, while the count in brackets stays.
    model.piece_name = "Meadow";
    panel.layout(model);
    EXPECT_EQ(maps_probe(panel, 72).text, "Meadow (5/12)");

    tapp::EditorModel land = MapModel{}.terrain(1).build();
    // The value 1 means the land runs on past the map's edge. Brush 0 in the same model checks the
    // other end of the sizes, where "-" is the button that goes off.
    land.terrain.open_edge = 1;
    land.terrain.brush = 0;
    panel.layout(land);
    EXPECT_EQ(maps_probe(panel, 1120).text, "Land runs on, no coast");
    EXPECT_FALSE(maps_probe(panel, 78).enabled) << "the smallest brush";
}

// The area and paste tools show the copy: with nothing copied its buttons
// and the paste mode are off and Copy follows the selected area.
TEST(EditorMapPages, ClipBlockFollowsTheCopy) {
    // `copy` is the state of button 75 and depends on a selected area; `turned` covers 76, 77 and
    // 175, which need something copied. The two are independent: the last case has a copy but no
    // area, so 75 is off and the others on. A copy of 5 by 0 tiles counts as nothing copied.
    struct Case {
        const char* name;
        MapModel model;
        std::string size_text;
        MapsTone tone;
        bool copy, turned;
    };
    const Case cases[] = {
        {"nothing copied, no area", MapModel{}.terrain(9).clip(0, 0, false), "Nothing copied yet",
         MapsTone::muted, false, false},
        {"nothing copied, an area", MapModel{}.terrain(9).clip(0, 0, true), "Nothing copied yet",
         MapsTone::muted, true, false},
        {"width without height", MapModel{}.terrain(8).clip(5, 0, true), "Nothing copied yet",
         MapsTone::muted, true, false},
        {"a copy", MapModel{}.terrain(8).clip(6, 4, false), "Copy: 6 \xD7 4 tiles", MapsTone::normal, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapp::EditorPanel panel = maps_panel(MapsPage::terrain);
        const tapp::EditorModel model = c.model.build();
        panel.layout(model);
        const tui::Form::Widget* size = maps_label(panel.form, c.size_text);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->rect, (tui::Rect{12, 34, 256, 18}));
        EXPECT_EQ(size->tone, c.tone);
        // The paste mode's label shares the size text's tone, so the row looks switched off along
        // with its button.
        EXPECT_EQ(maps_label(panel.form, "Pasting")->tone, c.tone);
        EXPECT_EQ(maps_probe(panel, 75).enabled, c.copy);
        EXPECT_EQ(maps_probe(panel, 76).enabled, c.turned);
        EXPECT_EQ(maps_probe(panel, 77).enabled, c.turned);
        EXPECT_EQ(maps_probe(panel, 175).enabled, c.turned);
        EXPECT_EQ(maps_probe(panel, 175).rect, (tui::Rect{12, 172, 256, 30}));
        EXPECT_EQ(maps_probe(panel, 175).text, "Only its land: the sea stays");
        EXPECT_FALSE(maps_probe(panel, 71).found);
        EXPECT_FALSE(maps_probe(panel, 174).found);
        EXPECT_EQ(maps_of_kind(panel.form, tui::Form::Widget::Kind::paragraph).at(0)->rect,
                  (tui::Rect{12, 234, 256, 80}));
    }
}

// Every terrain press sends the session's settings whole with one member
// changed: the kind puts the first piece in hand unturned, the piece drops
// the turn, the brush stays within its sizes.
TEST(EditorMapPages, TerrainPressesChangeOneMember) {
    tapp::EditorModel model = MapModel{}.terrain(0, 3, 1, 1, true).build();
    // The start sits at the ends of its ranges so that one step forward shows the wrap: group 7 of
    // 0 to 7, piece 2 of three, rotation 3 and shape 2 all go to 0. Brush 7 must stay at 7
    // instead.
    const tapp::EditorTerrain start{.tool = 0,
                                    .group = 7,
                                    .piece = 2,
                                    .rotation = 3,
                                    .brush = 7,
                                    .shape = 2,
                                    .paste_exact = 0,
                                    .open_edge = 1};
    model.terrain = start;
    struct Case {
        const char* name;
        std::int32_t id;
        bool forward;
        double slider;
        tapp::EditorTerrain want;
    };
    // Each expectation is a copy of the start with the named changes made to it, so comparing
    // whole structures also catches a press that alters some other member.
    const auto with = [&](auto change) {
        tapp::EditorTerrain t = start;
        change(t);
        return t;
    };
    // The slider rows read 0 to 1 as the range of brushes 0 to 7: 0.45 gives 3, and 7.0 is held at
    // the end. Not-a-number must be caught before conversion, as turning it into an integer is
    // undefined in C++; it gives 0. "Larger than the largest" still returns a request, with the
    // settings unchanged.
    const Case cases[] = {
        {"kind on", 71, true, 0, with([](auto& t) { t.group = 0, t.piece = 0, t.rotation = 0; })},
        {"kind back", 71, false, 0, with([](auto& t) { t.group = 6, t.piece = 0, t.rotation = 0; })},
        {"piece on", 72, true, 0, with([](auto& t) { t.piece = 0, t.rotation = 0; })},
        {"piece back", 72, false, 0, with([](auto& t) { t.piece = 1, t.rotation = 0; })},
        {"turn on", 73, true, 0, with([](auto& t) { t.rotation = 0; })},
        {"turn back", 73, false, 0, with([](auto& t) { t.rotation = 2; })},
        {"smaller", 78, true, 0, with([](auto& t) { t.brush = 6; })},
        {"larger than the largest", 79, true, 0, with([](auto&) {})},
        {"slider", 174, true, 0.45, with([](auto& t) { t.brush = 3; })},
        {"slider past the end", 174, true, 7.0, with([](auto& t) { t.brush = 7; })},
        {"slider not a number", 174, true, std::numeric_limits<double>::quiet_NaN(),
         with([](auto& t) { t.brush = 0; })},
        {"shape on", 173, true, 0, with([](auto& t) { t.shape = 0; })},
        {"shape back", 173, false, 0, with([](auto& t) { t.shape = 1; })},
        {"paste mode", 175, true, 0, with([](auto& t) { t.paste_exact = 1; })},
        {"map edge", 1120, false, 0, with([](auto& t) { t.open_edge = 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapp::EditorPanel panel = maps_panel(MapsPage::terrain);
        // The press takes the slider's position from the form, so it is set by hand here in place
        // of a drag. For the other rows it is 0 and must not matter.
        panel.form.slider_value = c.slider;
        const std::optional<tapp::EditorRequest> r = panel.press(c.id, model, c.forward);
        ASSERT_TRUE(r && r->is(MapsKind::terrain_brush));
        EXPECT_EQ(r->terrain, c.want);
    }
    // Without pieces the piece stays the first.
    model.piece_count = 0;
    tapp::EditorPanel panel = maps_panel(MapsPage::terrain);
    // A wrap by the piece count would divide by zero here, so the count of 0 needs its own answer:
    // piece 2 falls back to 0, and the request is still sent.
    EXPECT_EQ(panel.press(72, model, true)->terrain.piece, 0u);
    // These three ask for work on the copied terrain and so have request kinds of their own
    // instead of the general terrain_brush.
    const std::pair<std::int32_t, MapsKind> clip[] = {
        {75, MapsKind::copy_terrain}, {76, MapsKind::turn_terrain}, {77, MapsKind::mirror_terrain}};
    for (const auto& [id, kind] : clip) EXPECT_TRUE(panel.press(id, model, true)->is(kind)) << id;
    EXPECT_FALSE(panel.press(20, model, true).has_value());
    EXPECT_EQ(panel.page, MapsPage::document);
}

// "+" at the largest brush clicked through the form: the button is off, so
// nothing is sent; "-" sends 6, and a drag of the slider to its end sends 7.
TEST(EditorMapPages, BrushButtonsThroughTheMouse) {
    tapp::EditorModel model = MapModel{}.terrain(1).build();
    model.terrain.brush = 7;
    tapp::EditorPanel panel = maps_panel(MapsPage::terrain);
    // click lays the panel out before it presses, so the buttons match the model given. This
    // differs from calling press(79) directly, which does answer at the largest brush: here the
    // disabled button stops the click first.
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 79).has_value());
    const auto less = tavro_test::editor_panel::click(panel, model, 78);
    ASSERT_TRUE(less.has_value());
    EXPECT_EQ(less->terrain.brush, 6);
    // Starting again from brush 0 makes a result of 7 attributable to the drag. The layout is
    // needed because the slider's place is read from the form next.
    model.terrain.brush = 0;
    panel.layout(model);
    const tui::Rect s = maps_probe(panel, 174).rect;
    // The button goes down 2 pixels inside the slider's left end, at half its height of 30, and
    // nothing is sent yet. The request comes with the release, which is 40 pixels past the right
    // end and still counts, held at the largest brush.
    EXPECT_FALSE(panel.mouse(s.x + 2, s.y + 15, true, model, tui::MouseButton::left).has_value());
    const auto dragged = panel.mouse(s.x + s.w + 40, s.y + 15, false, model, tui::MouseButton::left);
    ASSERT_TRUE(dragged.has_value());
    EXPECT_EQ(dragged->terrain.brush, 7);
}
