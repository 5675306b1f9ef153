/*
 * Lays out the editor panel's document, new-map, file-list and save pages from built models and
 * compares the resulting widgets with exact rectangles, texts, tones and enabled states. The path
 * is the same throughout: column_panel gives a panel, layout(model) fills its form, and small
 * lookups pick widgets out of that form. Presses go in through the click helper or straight
 * through press, and come back as an optional request plus changes to the panel itself. Page,
 * scroll, drafts, typed text and focus stay in the panel between steps, so the order of steps
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/model_builder.h"
#include "ui/catalogue.h"

namespace {

namespace tapp = tavro::app;
namespace tui = tavro::ui;
using DocPage = tapp::EditorPanel::Page;
using DocKind = tapp::EditorRequest::Kind;
using DocTone = tui::Form::Tone;
using DocWidget = tui::Form::Widget;
using tavro_test::editor_panel::ModelBuilder;
using tavro_test::editor_panel::probe;

// A side-column panel whose content area starts at the top: T = 0.
tapp::EditorPanel column_panel(DocPage page, std::int32_t height) {
    // The column is 1024 - 744 = 280 units wide. With a margin of 12 on both sides that leaves the
    // x = 12 and width 256 found in the expected rectangles, so changing side_left or the screen
    // width here breaks nearly all of them.
    tapp::EditorPanel panel;
    panel.screen_width = 1024;
    panel.screen_height = 768;
    panel.side_left = 744;
    panel.top = 0;
    panel.height = height;
    panel.page = page;
    return panel;
}

std::vector<const DocWidget*> of_kind(const tui::Form& form, DocWidget::Kind kind) {
    // The pointers lead into form.widgets. They are good only while that form lives and its widget
    // list is left alone, so collect them again after another layout.
    std::vector<const DocWidget*> found;
    for (const DocWidget& w : form.widgets) {
        if (w.kind == kind) found.push_back(&w);
    }
    return found;
}

// Returns null when the form holds no such widget. Tests use this both ways, to demand a widget
// and to show that one was left out, so a result needs a null check before it is dereferenced.
const DocWidget* with_text(const tui::Form& form, DocWidget::Kind kind, const std::string& text) {
    return tavro_test::editor_panel::widget_with(form, kind, text);
}

// The lines of a file list in their order: a group's heading as "# group",
// a file as its name and its row's id. The page's title is left out.
std::vector<std::string> listed(const tui::Form& form) {
    std::vector<std::string> lines;
    // Holds the id of the latest row widget, which the next file label takes as its own. This
    // relies on the form putting a row before its label; a label ahead of the first row would read
    // "@-1" and fail the comparison.
    std::int32_t row = -1;
    for (const DocWidget& w : form.widgets) {
        if (w.kind == DocWidget::Kind::row) row = w.id;
        if (w.kind != DocWidget::Kind::label) continue;
        if (w.tone == DocTone::highlight) {
            // The page title is highlighted just like a group heading, so only its place tells
            // them apart: the title stands at y = 6, while the lines of the list begin at 38. If
            // the title moves, this number must move with it.
            if (w.rect.y != 6) lines.push_back("# " + w.text);
        } else {
            lines.push_back(w.text + " @" + std::to_string(row));
        }
    }
    return lines;
}

}  // namespace

TEST(EditorDocumentPage, ShowsTheMapAndFitsHintAndNoticeIntoTheRoom) {
    // The expected heights follow from a margin of 4 at the bottom and a gap of 8 between hint and
    // notice. At height 400 without the savegame note, the hint runs from 130 to 230, the notice
    // starts at 238 and gets 400 - 4 - 238 = 158. A notice needs at least 40: height 282 gives
    // exactly 40, height 281 would give 39 and the notice is dropped. In a panel of 200 the hint
    // itself shrinks to 196 - 130 = 66.
    struct Case {
        const char* label;
        std::int32_t height;
        bool from_slot;
        std::int32_t hint_y, hint_h;
        // An empty value means that the notice must be missing from the form, not that it has no
        // height. The hint differs here: it stays in the form even with height 0.
        std::optional<std::pair<std::int32_t, std::int32_t>> notice;  // y, height
    };
    const Case cases[] = {
        // From a slot: the savegame note takes 130 to 210, R = 182.
        {"a savegame in a tall panel", 400, true, 214, 100, std::pair{322, 74}},
        {"a map in a tall panel", 400, false, 130, 100, std::pair{238, 158}},
        {"exactly room for the notice", 130 + 4 + 148, false, 130, 100, std::pair{238, 40}},
        {"one unit short of it", 130 + 4 + 147, false, 130, 100, std::nullopt},
        {"a short panel", 200, false, 130, 66, std::nullopt},
        {"no room below the savegame note", 200, true, 214, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const tapp::EditorModel model = ModelBuilder{}
                                            .named("North Sea", true)
                                            .from_slot(c.from_slot)
                                            .islands(7)
                                            .players(3)
                                            .notice("Saved: North Sea", true)
                                            .build();
        tapp::EditorPanel panel = column_panel(DocPage::document, c.height);
        panel.layout(model);
        const tui::Form& form = panel.form;
        const DocWidget* hint = with_text(form, DocWidget::Kind::paragraph, tui::tr("editor.document.hint"));
        // Asserted in all cases, also where no room is left: below the savegame note the hint
        // would start at 214, past the usable end at 196, and is still laid out with height 0
        // instead of a negative one.
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->rect, (tui::Rect{12, c.hint_y, 256, c.hint_h}));
        EXPECT_EQ(hint->tone, DocTone::muted);
        EXPECT_EQ(hint->detail, tui::tr("editor.document.hint_short"));
        const DocWidget* slot =
            with_text(form, DocWidget::Kind::paragraph, tui::tr("editor.document.savegame"));
        EXPECT_EQ(slot != nullptr, c.from_slot);
        if (slot != nullptr) {
            EXPECT_EQ(slot->rect, (tui::Rect{12, 130, 256, 80}));
        }
        const DocWidget* notice = with_text(form, DocWidget::Kind::paragraph, "Saved: North Sea");
        // An assert and not an expectation, because the block below reads c.notice. Once this
        // holds, a notice that was found implies that the case has a rectangle for it.
        ASSERT_EQ(notice != nullptr, c.notice.has_value());
        if (notice != nullptr) {
            EXPECT_EQ(notice->rect, (tui::Rect{12, c.notice->first, 256, c.notice->second}));
            EXPECT_EQ(notice->tone, DocTone::warning);
        }
        // Everything comes from the menus and tools: the page has no buttons.
        EXPECT_TRUE(of_kind(form, DocWidget::Kind::button).empty());
    }
}

TEST(EditorDocumentPage, NameSizeIslandsAndPlayers) {
    // Covers the texts that depend on the model's state. The second argument of named adds " *" to
    // the name, an empty name is replaced by the untitled text, and the second argument of notice
    // picks the warning tone over the muted one. With islands(7, 3) the line shows the planned
    // text with 3 and not the count of 7.
    struct Case {
        ModelBuilder model;
        std::string name;
        std::string islands;
        DocTone notice_tone;
    };
    const Case cases[] = {
        {std::move(ModelBuilder{}.named("North Sea", true).islands(7).notice("n", false)), "North Sea *", "7",
         DocTone::muted},
        {std::move(ModelBuilder{}.named("North Sea").islands(7, 3).notice("n", true)), "North Sea",
         tui::tr("editor.islands_planned", {"3"}), DocTone::warning},
        {std::move(ModelBuilder{}.named("", true).notice("n", false)), tui::tr("editor.untitled") + " *", "0",
         DocTone::muted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapp::EditorModel model = c.model.build();
        // Set after build so that the three entries show values of their own: 500 by 350 and 5
        // players. The order of the entries is checked too, since they are compared by position.
        model.width = 500;
        model.height = 350;
        model.player_count = 5;
        tapp::EditorPanel panel = column_panel(DocPage::document, 548);
        panel.layout(model);
        const tui::Form& form = panel.form;
        const auto heading = with_text(form, DocWidget::Kind::label, tui::tr("editor.title"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->rect, (tui::Rect{12, 4, 256, 24}));
        EXPECT_EQ(heading->tone, DocTone::highlight);
        const auto name = with_text(form, DocWidget::Kind::label, c.name);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->rect, (tui::Rect{12, 30, 256, 24}));
        const std::vector<const DocWidget*> entries = of_kind(form, DocWidget::Kind::entry);
        ASSERT_EQ(entries.size(), 3u);
        const std::pair<std::string, std::string> shown[] = {
            {tui::tr("editor.map_size"), tui::tr("editor.size", {"500", "350"})},
            {tui::tr("editor.islands"), c.islands},
            {tui::tr("editor.players"), "5"},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i]->text, shown[i].first);
            EXPECT_EQ(entries[i]->detail, shown[i].second);
            // The lines stand at 54, 78 and 102, so the block ends at 126. The text below starts 4
            // units later, at the 130 that the previous test expects.
            EXPECT_EQ(entries[i]->rect, (tui::Rect{12, 54 + 24 * static_cast<std::int32_t>(i), 256, 24}));
            EXPECT_EQ(entries[i]->tone, DocTone::muted);
            EXPECT_EQ(entries[i]->detail_tone, DocTone::normal);
        }
        const auto notice = with_text(form, DocWidget::Kind::paragraph, "n");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->tone, c.notice_tone);
    }
}

// Every press of the new-map page by a click on its widget, left or right,
// from one draft.
TEST(EditorNewMapPage, PressesStepTheDraft) {
    struct Case {
        // A case lays out a fresh panel holding from, presses the widget with this id once and
        // compares the whole draft with after. That way a press that also changes a neighbouring
        // field is noticed. The number of landscapes matters only for id 85, whose row exists only
        // if the model has some.
        const char* label;
        tapp::EditorNewMap from;
        std::size_t landscapes;
        std::int32_t id;
        tui::MouseButton button;
        tapp::EditorNewMap after;
    };
    // Takes the fields in the order size, islands, players, seed, landscape. The arguments are
    // plain numbers, so a swapped pair still compiles and only shows as a wrong expectation.
    const auto draft = [](std::uint64_t size, std::uint8_t islands, std::uint8_t players, std::uint64_t seed,
                          std::uint64_t landscape) {
        tapp::EditorNewMap d;
        d.size = size;
        d.islands = islands;
        d.players = players;
        d.seed = seed;
        d.landscape = landscape;
        return d;
    };
    constexpr auto L = tui::MouseButton::left;
    constexpr auto R = tui::MouseButton::right;
    // Left steps forward and right steps back, with wrapping at both ends: size runs 0 to 4,
    // islands 0 to 3, players 1 to 12, and landscape from 0 to the count less one. The next seed
    // is the old one times 6364136223846793005 plus 1442695040888963407 in unsigned 64-bit
    // arithmetic, where overflow wraps by definition. From seed 0 the product is 0, so the first
    // step gives just the added number.
    const Case cases[] = {
        {"size forward", draft(0, 2, 4, 0, 0), 0, 12, L, draft(1, 2, 4, 0, 0)},
        {"size 4 wraps to 0", draft(4, 2, 4, 0, 0), 0, 12, L, draft(0, 2, 4, 0, 0)},
        {"size 0 back gives 4", draft(0, 2, 4, 0, 0), 0, 12, R, draft(4, 2, 4, 0, 0)},
        {"size back", draft(3, 2, 4, 0, 0), 0, 12, R, draft(2, 2, 4, 0, 0)},
        {"islands forward", draft(0, 2, 4, 0, 0), 0, 13, L, draft(0, 3, 4, 0, 0)},
        {"islands 3 wraps to 0", draft(0, 3, 4, 0, 0), 0, 13, L, draft(0, 0, 4, 0, 0)},
        {"islands 0 back gives 3", draft(0, 0, 4, 0, 0), 0, 13, R, draft(0, 3, 4, 0, 0)},
        {"landscape forward", draft(0, 2, 4, 0, 1), 3, 85, L, draft(0, 2, 4, 0, 2)},
        {"landscape wraps", draft(0, 2, 4, 0, 2), 3, 85, L, draft(0, 2, 4, 0, 0)},
        {"landscape 0 back gives the last", draft(0, 2, 4, 0, 0), 3, 85, R, draft(0, 2, 4, 0, 2)},
        // Laid out first, the choice is clamped to the list, then stepped.
        {"landscape past the list", draft(0, 2, 4, 0, 9), 3, 85, L, draft(0, 2, 4, 0, 0)},
        {"players forward", draft(0, 2, 4, 0, 0), 0, 14, L, draft(0, 2, 5, 0, 0)},
        {"players 12 wraps to 1", draft(0, 2, 12, 0, 0), 0, 14, L, draft(0, 2, 1, 0, 0)},
        {"players 1 back gives 12", draft(0, 2, 1, 0, 0), 0, 14, R, draft(0, 2, 12, 0, 0)},
        {"another world", draft(0, 2, 4, 0, 0), 0, 15, L, draft(0, 2, 4, 1442695040888963407ULL, 0)},
        {"another world again", draft(0, 2, 4, 1442695040888963407ULL, 0), 0, 15, L,
         draft(0, 2, 4, 1442695040888963407ULL * 6364136223846793005ULL + 1442695040888963407ULL, 0)},
        // A plain button does nothing on a right click.
        {"another world by the right button", draft(0, 2, 4, 5, 0), 0, 15, R, draft(0, 2, 4, 5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const tapp::EditorModel model = ModelBuilder{}.landscapes(c.landscapes).build();
        tapp::EditorPanel panel = column_panel(DocPage::new_map, 548);
        panel.new_map = c.from;
        // An empty optional is expected: stepping a choice changes the draft inside the panel and
        // sends no request.
        EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, c.id, c.button));
        EXPECT_EQ(panel.page, DocPage::new_map);
        EXPECT_EQ(panel.new_map, c.after);
    }

    // Create sends the draft as it stands and returns to the document;
    // Cancel only returns. Reopening the page shows the last choices.
    const tapp::EditorModel model = ModelBuilder{}.landscapes(2).build();
    tapp::EditorPanel panel = column_panel(DocPage::new_map, 548);
    // Set by hand so that the reset can be seen. Without a focus beforehand, the check after the
    // click would pass even if leaving the page never cleared it. The same is done again before
    // Cancel.
    panel.form.focus = 16;
    panel.new_map = draft(3, 1, 7, 99, 1);
    const auto created = tavro_test::editor_panel::click(panel, model, 11);
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(created->is(DocKind::new_map));
    EXPECT_EQ(created->new_map, draft(3, 1, 7, 99, 1));
    EXPECT_EQ(panel.page, DocPage::document);
    EXPECT_FALSE(panel.form.focus.has_value());
    // Brings the new-map page back without touching the draft. Create has copied the draft into
    // its request and left the panel's own one as it was, which the next line checks.
    panel.press(1, model, true);
    EXPECT_EQ(panel.new_map, draft(3, 1, 7, 99, 1));
    panel.form.focus = 16;
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 10));
    EXPECT_EQ(panel.page, DocPage::document);
    EXPECT_FALSE(panel.form.focus.has_value());
    EXPECT_EQ(panel.new_map, draft(3, 1, 7, 99, 1));
}

TEST(EditorNewMapPage, RowsAndWhatOnlySeaSwitchesOff) {
    // No islands means a map of sea only, where landscape, players and seed have no effect and are
    // switched off. Size, islands and Create stay usable, so the user can get out of that state
    // again.
    for (const std::uint8_t islands : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(islands));
        const tapp::EditorModel model = ModelBuilder{}.landscapes(2).build();
        tapp::EditorPanel panel = column_panel(DocPage::new_map, 548);
        panel.new_map.islands = islands;
        // The largest 64-bit unsigned value. It shows that the seed is written out in full and
        // without a sign; passing through a signed or narrower type would change the text.
        panel.new_map.seed = 18446744073709551615ULL;
        panel.layout(model);
        const tui::Form& form = panel.form;
        const bool on = islands != 0;
        struct Switch {
            std::int32_t id;
            const char* key;
            std::string value;
            bool enabled;
        };
        const Switch switches[] = {
            {12, "editor.new.size",
             tui::tr("editor.new.size_original", {tui::tr("editor.size", {"500", "350"})}), true},
            {13, "editor.new.islands", tui::tr(on ? "editor.new.islands.normal" : "editor.new.islands.none"),
             true},
            {85, "editor.new.landscape", "Landscape 1", on},
            {14, "editor.new.players", "4", on},
        };
        // Each switch takes 60 units: a label of 24, a button of 30 and a gap of 6. The four start
        // at 34, 94, 154 and 214, which puts the seed's line at 274.
        std::int32_t y = 34;
        for (const Switch& s : switches) {
            SCOPED_TRACE(s.id);
            const auto label = with_text(form, DocWidget::Kind::label, tui::tr(s.key));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->rect, (tui::Rect{12, y, 256, 24}));
            EXPECT_EQ(label->tone, s.enabled ? DocTone::normal : DocTone::muted);
            const tavro_test::editor_panel::Probe button = probe(form, s.id);
            EXPECT_EQ(button.rect, (tui::Rect{12, y + 24, 256, 30}));
            EXPECT_EQ(button.text, s.value);
            EXPECT_EQ(button.enabled, s.enabled);
            y += 60;
        }
        const std::vector<const DocWidget*> entries = of_kind(form, DocWidget::Kind::entry);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->rect, (tui::Rect{12, 274, 256, 24}));
        EXPECT_EQ(entries[0]->detail, "18446744073709551615");
        EXPECT_EQ(entries[0]->tone, on ? DocTone::normal : DocTone::muted);
        EXPECT_EQ(entries[0]->detail_tone, DocTone::muted);
        EXPECT_EQ(probe(form, 15).rect, (tui::Rect{12, 300, 256, 30}));
        EXPECT_EQ(probe(form, 15).enabled, on);
        EXPECT_EQ(probe(form, 11).rect, (tui::Rect{12, 340, 125, 30}));
        EXPECT_EQ(probe(form, 10).rect, (tui::Rect{143, 340, 125, 30}));
        EXPECT_TRUE(probe(form, 11).enabled);
        const auto note = with_text(form, DocWidget::Kind::paragraph,
                                    tui::tr(on ? "editor.new.note_islands" : "editor.new.note_sea"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->rect, (tui::Rect{12, 376, 256, 80}));
        // A disabled switch takes no click.
        const tapp::EditorNewMap before = panel.new_map;
        tavro_test::editor_panel::click(panel, model, 14);
        // Compares two truths in one line. With islands on, the click must change the player
        // count, so both sides are false; with only sea it must leave it alone, so both are true.
        EXPECT_EQ(panel.new_map.players == before.players, !on);
    }

    // Without landscapes there is no kind-of-islands row; with too little
    // room below the buttons no note; a choice past the list is corrected
    // when the page is laid out.
    tapp::EditorPanel bare = column_panel(DocPage::new_map, 316 + 4 + 39);
    bare.new_map.landscape = 5;
    bare.layout(tapp::EditorModel{});
    EXPECT_FALSE(probe(bare.form, 85).found);
    EXPECT_EQ(probe(bare.form, 14).rect.y, 154 + 24);
    EXPECT_TRUE(of_kind(bare.form, DocWidget::Kind::paragraph).empty());
    // An empty list has no last entry to clamp to, so the choice of 5 is kept as it is. Only the
    // layout with three landscapes pulls it down to 2, which shows as "Landscape 3" because the
    // texts count from one.
    EXPECT_EQ(bare.new_map.landscape, 5u);
    bare.layout(ModelBuilder{}.landscapes(3).build());
    EXPECT_EQ(bare.new_map.landscape, 2u);
    EXPECT_EQ(probe(bare.form, 85).text, "Landscape 3");
}

// 30 files in two groups of 15 page by what fits twelve lines; the way
// back retraces the pages.
TEST(EditorFileList, PagesThroughGroupsAndBackExactly) {
    const tapp::EditorModel model = ModelBuilder{}.files({{"Own", 15}, {"Saved", 15}}).build();
    tapp::EditorPanel panel = column_panel(DocPage::open, 548);
    panel.layout(model);
    // The heading uses one of the twelve lines, which leaves eleven for files. Row ids count from
    // 100 by place on the page, so they carry no file number by themselves.
    std::vector<std::string> first = {"# Own"};
    for (int i = 0; i < 11; ++i)
        first.push_back("Own " + std::to_string(i + 1) + " @" + std::to_string(100 + i));
    EXPECT_EQ(listed(panel.form), first);
    EXPECT_EQ(panel.rows_shown, 11u);
    EXPECT_EQ(probe(panel.form, 100).rect, (tui::Rect{12, 38 + 24, 256, 22}));
    // The list is longer than a page: the buttons stand at T + 326.
    EXPECT_EQ(probe(panel.form, 18).rect, (tui::Rect{12, 330, 125, 30}));
    EXPECT_EQ(probe(panel.form, 19).rect, (tui::Rect{143, 330, 125, 30}));
    EXPECT_EQ(probe(panel.form, 10).rect, (tui::Rect{12, 366, 256, 30}));
    EXPECT_FALSE(probe(panel.form, 18).enabled);
    EXPECT_TRUE(probe(panel.form, 19).enabled);

    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 19));
    // The scroll counts files and not lines: eleven files were shown, so the next page starts at
    // file index 11, which is "Own 12".
    EXPECT_EQ(panel.scroll, 11u);
    panel.layout(model);
    // A page that starts inside a group repeats the group's heading. Two headings fall on this
    // page, so twelve lines hold only ten files, and the row ids begin at 100 again.
    const std::vector<std::string> second = {"# Own",        "Own 12 @100",  "Own 13 @101",  "Own 14 @102",
                                             "Own 15 @103",  "# Saved",      "Saved 1 @104", "Saved 2 @105",
                                             "Saved 3 @106", "Saved 4 @107", "Saved 5 @108", "Saved 6 @109"};
    EXPECT_EQ(listed(panel.form), second);
    EXPECT_EQ(panel.rows_shown, 10u);
    EXPECT_EQ(probe(panel.form, 18).rect.y, 330);
    EXPECT_TRUE(probe(panel.form, 18).enabled);

    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 19));
    EXPECT_EQ(panel.scroll, 21u);
    panel.layout(model);
    // Files 21 to 29 are left, nine of them under one heading. That makes ten lines, yet the
    // buttons keep the place they have under a full page of twelve.
    EXPECT_EQ(panel.rows_shown, 9u);
    EXPECT_FALSE(probe(panel.form, 19).enabled) << "the last file shows";
    EXPECT_EQ(probe(panel.form, 18).rect.y, 330) << "the buttons do not move";

    // Pages hold different numbers of files, so going back cannot just subtract the files now
    // shown: 21 - 9 would give 12 and skip a file. The expected stops are the starts seen on the
    // way forward, 11 and then 0.
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 18));
    EXPECT_EQ(panel.scroll, 11u);
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 18));
    EXPECT_EQ(panel.scroll, 0u);
    panel.layout(model);
    EXPECT_EQ(listed(panel.form), first);
}

TEST(EditorFileList, ShortListsEmptyListsAndTheirTitles) {
    // Five files in one group: six lines, the buttons right under them.
    const tapp::EditorModel five = ModelBuilder{}.files({{"Own", 5}}).build();
    tapp::EditorPanel panel = column_panel(DocPage::open, 548);
    panel.layout(five);
    EXPECT_EQ(listed(panel.form).size(), 6u);
    // One heading and five files make six lines of 24 from y = 38, so the list ends at 182. The
    // paging buttons follow at 186 and Cancel at 222. Both paging buttons are present but disabled
    // when all files fit.
    const std::int32_t under = 38 + 6 * 24;
    EXPECT_EQ(probe(panel.form, 18).rect, (tui::Rect{12, under + 4, 125, 30}));
    EXPECT_EQ(probe(panel.form, 19).rect, (tui::Rect{143, under + 4, 125, 30}));
    EXPECT_FALSE(probe(panel.form, 18).enabled);
    EXPECT_FALSE(probe(panel.form, 19).enabled);
    EXPECT_EQ(probe(panel.form, 10).rect, (tui::Rect{12, under + 40, 256, 30}));
    EXPECT_EQ(panel.rows_shown, 5u);
    // A scroll past the list shows its last file.
    panel.scroll = 40;
    panel.layout(five);
    // Five files have indices 0 to 4, so 40 is cut to 4. The corrected value is written back to
    // the panel, and the page then shows one file under its heading.
    EXPECT_EQ(panel.scroll, 4u);
    EXPECT_EQ(listed(panel.form), (std::vector<std::string>{"# Own", "Own 5 @100"}));

    // The three lists share one layout but differ in title, empty text and the id of Cancel. The
    // loop at the end makes sure that no page also carries the Cancel of another.
    struct Case {
        DocPage page;
        const char* title;
        const char* empty;
        std::int32_t cancel;
    };
    const Case cases[] = {
        {DocPage::open, "editor.open.title", "editor.open.empty", 10},
        {DocPage::open_island, "editor.islands.load_title", "editor.islands.no_files", 21},
        {DocPage::open_script, "editor.script.load_title", "editor.script.no_files", 266},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        tapp::EditorPanel empty = column_panel(c.page, 548);
        empty.screen_width = 0;  // in the column even where it would be a dialog
        empty.layout(tapp::EditorModel{});
        const auto title = with_text(empty.form, DocWidget::Kind::label, tui::tr(c.title));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (tui::Rect{12, 6, 256, 28}));
        const auto note = with_text(empty.form, DocWidget::Kind::paragraph, tui::tr(c.empty));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->rect, (tui::Rect{12, 38, 256, 80}));
        EXPECT_EQ(note->tone, DocTone::muted);
        // The note takes the place of the list, 38 to 118, and Cancel follows 4 units below. An
        // empty list has no paging buttons at all, unlike a short one, where they are only
        // disabled.
        EXPECT_EQ(probe(empty.form, c.cancel).rect, (tui::Rect{12, 122, 256, 30}));
        EXPECT_FALSE(probe(empty.form, 18).found);
        EXPECT_FALSE(probe(empty.form, 19).found);
        for (const std::int32_t other : {10, 21, 266}) {
            if (other != c.cancel) {
                EXPECT_FALSE(probe(empty.form, other).found) << other;
            }
        }
    }
}

TEST(EditorFileList, RowsOpenLoadOrDoNothing) {
    const tapp::EditorModel model = ModelBuilder{}.files({{"Own", 4}, {"Saved", 4}}).build();

    // Open: the file under the scroll, back to the document.
    tapp::EditorPanel open = column_panel(DocPage::open, 548);
    open.scroll = 2;
    open.form.focus = 16;
    const auto opened = tavro_test::editor_panel::click(open, model, 103);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->is(DocKind::open_map));
    // The row's place is added to the scroll: id 103 is place 3, and 2 + 3 = 5. The index runs on
    // through the groups and leaves headings out, so with four files in "Own" it means the second
    // file of "Saved".
    EXPECT_EQ(opened->index, 5u);
    EXPECT_EQ(open.page, DocPage::document);
    EXPECT_FALSE(open.form.focus.has_value());

    // A row of a list that shrank since it was laid out does nothing.
    tapp::EditorPanel shrunk = column_panel(DocPage::open, 548);
    shrunk.scroll = 2;
    const tapp::EditorModel three = ModelBuilder{}.files({{"Own", 3}}).build();
    // Calls press directly, because a click goes through a fresh layout, in which this row would
    // not exist. Row 101 means index 2 + 1 = 3, just past three files, so nothing is sent and the
    // page stays. Row 100 gives index 2, the last file, and is accepted.
    EXPECT_FALSE(shrunk.press(101, three, true));
    EXPECT_EQ(shrunk.page, DocPage::open);
    EXPECT_TRUE(shrunk.press(100, three, true).has_value());

    // Load island: the islands page's choices go with the request.
    tapp::EditorPanel island = column_panel(DocPage::open_island, 548);
    // Values unlike the defaults, so that a field lost on the way into the request would show.
    // own_shape arrives as island_shape 1, and number as island_template.
    island.island_draft = {
        .own_shape = true, .placeholder = true, .climate = 3, .size_class = 4, .number = 77};
    const auto loaded = island.press(101, model, true);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->is(DocKind::load_island));
    EXPECT_EQ(loaded->index, 1u);
    EXPECT_EQ(loaded->island_shape, 1);
    EXPECT_TRUE(loaded->island_placeholder);
    EXPECT_EQ(loaded->island_climate, 3);
    EXPECT_EQ(loaded->island_size, 4);
    EXPECT_EQ(loaded->island_template, 77u);
    EXPECT_EQ(island.page, DocPage::islands);
    // The load has moved the panel on to the islands page. Rows count as files only on a file-list
    // page, so the page is set back by hand before the second press.
    island.page = DocPage::open_island;
    island.island_draft = {};
    const auto template_island = island.press(100, model, true);
    ASSERT_TRUE(template_island.has_value());
    EXPECT_EQ(template_island->island_shape, 0);
    EXPECT_FALSE(template_island->island_placeholder);
    // The size class of an untouched draft is 2 and not 0, while shape and placeholder default to
    // off.
    EXPECT_EQ(template_island->island_size, 2);

    // Load script: back to the script page.
    tapp::EditorPanel script = column_panel(DocPage::open_script, 548);
    const auto script_loaded = tavro_test::editor_panel::click(script, model, 107);
    ASSERT_TRUE(script_loaded.has_value());
    EXPECT_TRUE(script_loaded->is(DocKind::script_load));
    EXPECT_EQ(script_loaded->index, 7u);
    EXPECT_EQ(script.page, DocPage::script);

    // The same ids are no file rows on another page.
    tapp::EditorPanel other = column_panel(DocPage::save, 548);
    // The model does have files, so it is the page alone that makes the panel ignore id 100 here.
    EXPECT_FALSE(other.press(100, model, true));
    EXPECT_EQ(other.page, DocPage::save);
}

TEST(EditorSavePage, WarnsBeforeReplacingAndWantsAName) {
    // enabled and taken are separate: a name already in use only changes the note and the button's
    // text to a replacement, and saving stays possible. Only a text that leaves no usable name
    // disables the button.
    struct Case {
        const char* text;
        bool enabled;
        bool taken;
    };
    // The typed text is reduced to a file name before it is compared. "North: Sea?. " loses the
    // colon, the question mark and the dot and space at its end, which leaves "North Sea", a name
    // in use. ". . ." is cut from its end until nothing remains.
    const Case cases[] = {
        {"South Sea", true, false},
        {"north SEA", true, true},
        {"  North Sea  ", true, true},
        {"   ", false, false},
        // Nothing a file name can hold: no name, no warning.
        {"?*:<>|", false, false},
        {". . .", false, false},
        {"North: Sea?. ", true, true},
        {"", false, false},
        // Only ASCII letters fold: Windows-1252 "É" and "é" stay apart.
        {"\xC9le", true, false},
        {"\xE9le", true, true},
    };
    // The second name is given as a byte and not as a UTF-8 character, since the names are
    // compared in Windows-1252. The escape ends before the l, which is no hexadecimal digit; a
    // letter from a to f there would be read as part of it.
    const tapp::EditorModel model = ModelBuilder{}.own_scenarios({"North Sea", "\xE9le"}).build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tapp::EditorPanel panel = column_panel(DocPage::save, 548);
        panel.text = c.text;
        panel.layout(model);
        const tui::Form& form = panel.form;
        const auto title = with_text(form, DocWidget::Kind::label, tui::tr("editor.save.title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (tui::Rect{12, 6, 256, 28}));
        const auto name = with_text(form, DocWidget::Kind::label, tui::tr("editor.save.name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->rect, (tui::Rect{12, 40, 256, 24}));
        const DocWidget* field = tavro_test::editor_panel::widget(form, 16);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->kind, DocWidget::Kind::field);
        EXPECT_EQ(field->rect, (tui::Rect{12, 64, 256, 32}));
        // The field shows the text exactly as typed, spaces and unusable characters included. The
        // reduced name serves only the checks, so the user's input does not change while typing.
        EXPECT_EQ(field->text, c.text);
        EXPECT_FALSE(field->on) << "not masked";
        const auto note = with_text(form, DocWidget::Kind::paragraph,
                                    tui::tr(c.taken ? "editor.save.taken" : "editor.save.where"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->rect, (tui::Rect{12, 102, 256, 80}));
        EXPECT_EQ(note->tone, c.taken ? DocTone::warning : DocTone::muted);
        const tavro_test::editor_panel::Probe save = probe(form, 17);
        EXPECT_EQ(save.rect, (tui::Rect{12, 186, 125, 30}));
        EXPECT_EQ(save.text, tui::tr(c.taken ? "editor.save.replace" : "editor.save"));
        EXPECT_EQ(save.enabled, c.enabled);
        EXPECT_EQ(probe(form, 10).rect, (tui::Rect{143, 186, 125, 30}));
        EXPECT_TRUE(probe(form, 10).enabled);
    }
    // Cancel returns to the document and keeps the text for the next visit.
    tapp::EditorPanel panel = column_panel(DocPage::save, 548);
    panel.text = "North Sea";
    panel.form.focus = 16;
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 10));
    EXPECT_EQ(panel.page, DocPage::document);
    EXPECT_FALSE(panel.form.focus.has_value());
    // Cancel drops the page and the focus but not the text, so a name typed before is still there
    // when the page opens again.
    EXPECT_EQ(panel.text, "North Sea");
}
