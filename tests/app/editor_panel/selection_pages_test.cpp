/*
 * Exercises the editor panel's selection, view, sound, test-as and check pages through their form
 * geometry and their answers to input. A test builds an EditorModel with SelectionModel, sets the
 * panel's page, then lays the page out and reads panel.form, or sends a press, click or mouse
 * event. Input gives an optional EditorRequest and may change the panel's own fields, such as
 * page, scroll and focus. The widget ids tie the two halves together: the id whose rectangle is
 * checked is the one that is pressed. A form has to be laid out before it is read and again after
 * the scroll changes, while many press cases run on a panel that was never laid out.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/selection_models.h"
#include "tests/ui/sample_font.h"
#include "ui/catalogue.h"
#include "ui/text_wrap.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using SelPage = tapp::EditorPanel::Page;
using SelTone = tui::Form::Tone;
using SelKind = tui::Form::Widget::Kind;
using SelRequest = tapp::EditorRequest;
using tavro_test::editor_panel::click;
using tavro_test::editor_panel::probe;
using tavro_test::editor_panel::SelectionModel;

// The side column: left 12, width 256, top 0 and the height; no screen, so
// no page shows as a dialog.
tapp::EditorPanel sel_panel(SelPage page, std::int32_t height = 600) {
    // Only the height and the page are set, and the page is set directly instead of being reached
    // by presses. No font is given either, so wrapped line heights on these panels do not depend
    // on the sample font.
    tapp::EditorPanel panel;
    panel.height = height;
    panel.page = page;
    return panel;
}

// The pointers lead into form.widgets, so they hold only as long as that vector is neither changed
// nor destroyed. Copy what is needed before laying the same panel out again.
std::vector<const tui::Form::Widget*> sel_of_kind(const tui::Form& form, SelKind kind) {
    std::vector<const tui::Form::Widget*> found;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == kind) found.push_back(&w);
    }
    return found;
}

// The widgets that take the mouse, by id, in layout order.
std::vector<std::int32_t> sel_live_ids(const tui::Form& form) {
    // The order is kept because tests compare whole lists, which catches an extra or misplaced
    // button as well as a missing one.
    std::vector<std::int32_t> ids;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.id >= 0) ids.push_back(w.id);
    }
    return ids;
}

// An empty optional gives false instead of being dereferenced, so ASSERT_TRUE on this result makes
// the later r->index and r->value reads valid.
bool sel_asks(const std::optional<SelRequest>& r, SelRequest::Kind kind) {
    return r && r->is(kind);
}

// The widget the layout added right after the last property line.
const tui::Form::Widget* sel_after_properties(const tui::Form& form) {
    // The size serves as the mark for "no property line". Then last + 1 lies past the end and the
    // result is null, as it also is when a property line is the last widget.
    std::size_t last = form.widgets.size();
    for (std::size_t i = 0; i < form.widgets.size(); ++i) {
        if (form.widgets[i].kind == SelKind::entry) last = i;
    }
    return last + 1 < form.widgets.size() ? &form.widgets[last + 1] : nullptr;
}

}  // namespace

// --- Selection -----------------------------------------------------------------

TEST(EditorSelectionPage, NothingSelectedShowsTheHintAndBack) {
    tapp::EditorPanel panel = sel_panel(SelPage::selection);
    // SelectionModel{} with no further calls leaves the title and the properties as the model's
    // defaults, which is the state of having nothing selected.
    panel.layout(SelectionModel{}.build());
    const auto paragraphs = sel_of_kind(panel.form, SelKind::paragraph);
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0]->text, tui::tr("editor.selection.none"));
    EXPECT_EQ(paragraphs[0]->rect, (tui::Rect{12, 36, 256, 100}));
    EXPECT_EQ(paragraphs[0]->tone, SelTone::muted);
    // The braces make a list with the single id 20, not a vector of twenty zeros. Id 20 is the
    // Back button on the pages tested here.
    EXPECT_EQ(sel_live_ids(panel.form), std::vector<std::int32_t>{20});
    EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{12, 140, 256, 30}));
    EXPECT_TRUE(sel_of_kind(panel.form, SelKind::entry).empty());
}

// Thirty properties on a panel 600 high: each kind keeps its own room for
// its actions, and the actions follow the last line shown.
TEST(EditorSelectionPage, PropertiesStopAboveTheRoomOfTheActions) {
    // A row gives the model, how many of its thirty properties must be visible, and the clickable
    // ids expected below them.
    struct Case {
        const char* label;
        SelectionModel model;
        std::size_t shown;
        std::vector<std::int32_t> ids;  // what takes the mouse, in order
    };
    // A property line is 24 high and the first starts at 88, so n lines end at 88 + 24n. With the
    // height 600 the limits are 450, 522 and 558: 15 lines end at 448, 18 at 520 and 19 at 544,
    // and one more would pass the limit each time. The builder returns a reference to a temporary,
    // which is copied into the row before the temporary dies.
    const Case cases[] = {
        {"island, down to T + H - 150", SelectionModel{}.selected("Island 3", 30).island(), 15, {20}},
        {"placeholder", SelectionModel{}.selected("Placeholder 1", 30).placeholder(), 15, {20}},
        {"city", SelectionModel{}.selected("Harbourtown", 30).city(3200), 15, {86, 87, 188, 88, 20}},
        {"ship, down to T + H - 78",
         SelectionModel{}.selected("Swift", 30).ship(2, 3, 2),
         18,
         {1000, 1070, 20}},
        {"land unit", SelectionModel{}.selected("Soldier", 30).unit(false, false), 18, {1130, 1131, 20}},
        {"building, down to T + H - 42", SelectionModel{}.selected("Chapel", 30), 19, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = sel_panel(SelPage::selection);
        // A fresh panel for each case keeps the scroll, focus and form of one selection from
        // reaching the next.
        panel.layout(c.model.build());
        const auto title = sel_of_kind(panel.form, SelKind::paragraph);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0]->rect, (tui::Rect{12, 36, 256, 48}));
        EXPECT_EQ(title[0]->text, c.model.model.selection_title);
        const auto entries = sel_of_kind(panel.form, SelKind::entry);
        // The count is asserted first because the positions below are derived from it. A failed
        // ASSERT leaves the whole test, so the remaining cases do not run, while a failed EXPECT
        // lets them go on.
        ASSERT_EQ(entries.size(), c.shown);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->rect, (tui::Rect{12, 88 + 24 * static_cast<std::int32_t>(i), 256, 24}));
            EXPECT_EQ(entries[i]->text, "Property " + std::to_string(i + 1));
            EXPECT_EQ(entries[i]->detail, "Value " + std::to_string(i + 1));
            EXPECT_EQ(entries[i]->tone, SelTone::muted);
            EXPECT_EQ(entries[i]->detail_tone, SelTone::normal);
        }
        // This is the bottom of the last visible line. For a city it is 88 + 24 * 15 = 448, so the
        // actions start at 454; four rows of 30 with gaps of 6 then end at 592, still inside the
        // 600.
        const std::int32_t e = 88 + 24 * static_cast<std::int32_t>(c.shown);
        const tui::Form::Widget* next = sel_after_properties(panel.form);
        // Null here would mean that nothing follows the properties, and the next line reads
        // through the pointer.
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->rect.y, e + 6) << "the actions follow the last line shown";
        const std::vector<std::int32_t> ids = sel_live_ids(panel.form);
        // The island's and placeholder's own buttons belong to the map pages.
        if (c.model.model.island || c.model.model.placeholder) {
            // For these two kinds only the last id is compared, so the ids in their table rows are
            // not a full list of the buttons.
            EXPECT_EQ(ids.back(), 20);
        } else {
            // The whole list is compared in layout order. For a city, name and stock come first,
            // then trade, owner and Back.
            EXPECT_EQ(ids, c.ids);
        }
    }
}

// The action blocks of a city, a ship and a land unit: where each button
// stands and when it can be pressed.
TEST(EditorSelectionPage, ActionBlocksAndTheirEnabledStates) {
    // A rect left as {} has the width 0 and means that the position is not checked in that row,
    // only the enabled and selected states.
    struct Button {
        std::int32_t id;
        tui::Rect rect;
        bool enabled;
        bool selected;
    };
    // Rows may list just some of a page's buttons, since each listed one is looked up by its id.
    // Two buttons share a row as 125 + 6 + 125 = 256, so the second starts at 12 + 125 + 6 = 143.
    // Rows are 36 apart: 94, 130, 166, 202.
    struct Case {
        const char* label;
        SelectionModel model;
        std::vector<Button> buttons;
    };
    // No properties: e = T + 88, the actions from T + 94.
    const Case cases[] = {
        {"city with a store",
         SelectionModel{}.selected("Harbourtown", 0).city(3200),
         {{86, {12, 94, 125, 30}, true, false},
          {87, {143, 94, 125, 30}, true, false},
          {188, {12, 130, 256, 30}, true, false},
          {88, {12, 166, 256, 30}, true, false},
          {20, {12, 202, 256, 30}, true, false}}},
        {"city without a store",
         SelectionModel{}.selected("Harbourtown", 0).city(0),
         {{86, {12, 94, 125, 30}, true, false},
          {87, {143, 94, 125, 30}, false, false},
          {188, {12, 130, 256, 30}, false, false},
          {88, {12, 166, 256, 30}, true, false}}},
        {"ship with holds, wares and two cities",
         SelectionModel{}.selected("Swift", 0).ship(2, 3, 2),
         {{1000, {12, 94, 125, 30}, true, false},
          {1070, {143, 94, 125, 30}, true, false},
          {20, {12, 130, 256, 30}, true, false}}},
        {"ship whose route may visit one city",
         SelectionModel{}.selected("Swift", 0).ship(2, 3, 0),
         {{1000, {12, 94, 125, 30}, true, false}, {1070, {143, 94, 125, 30}, false, false}}},
        {"ship without wares",
         SelectionModel{}.selected("Swift", 0).ship(2, 0, 3),
         {{1000, {}, false, false}}},
        {"ship without holds",
         SelectionModel{}.selected("Swift", 0).ship(0, 3, 3),
         {{1000, {}, false, false}}},
        {"unit standing",
         SelectionModel{}.selected("Soldier", 0).unit(false, false),
         {{1130, {12, 94, 125, 30}, true, false},
          {1131, {143, 94, 125, 30}, false, false},
          {20, {12, 130, 256, 30}, true, false}}},
        {"unit patrolling, target being picked",
         SelectionModel{}.selected("Soldier", 0).unit(true, true),
         {{1130, {}, true, true}, {1131, {}, true, false}}},
        {"building", SelectionModel{}.selected("Chapel", 0), {{20, {12, 94, 256, 30}, true, false}}},
    };
    // What disables a button differs by kind. A city with room 0 loses stock and trade but keeps
    // its name and owner. A ship needs both holds and wares for its cargo, and with ship(2, 3, 0)
    // the target list holds only "no stop", which disables the route. A unit that does not patrol
    // has no patrol to end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = sel_panel(SelPage::selection);
        panel.layout(c.model.build());
        for (const Button& b : c.buttons) {
            SCOPED_TRACE(b.id);
            const tavro_test::editor_panel::Probe p = probe(panel.form, b.id);
            // The id must exist even when its button is disabled: a control that cannot be used is
            // still laid out, so the buttons below keep their places.
            ASSERT_TRUE(p.found);
            if (b.rect.w != 0) {
                EXPECT_EQ(p.rect, b.rect);
            }
            EXPECT_EQ(p.enabled, b.enabled);
            EXPECT_EQ(p.selected, b.selected);
        }
    }
    tapp::EditorPanel panel = sel_panel(SelPage::selection);
    panel.layout(SelectionModel{}.selected("Harbourtown", 0).city(0).build());
    // The owner button carries the current owner's name in its label, so its text has to come from
    // the model at layout time.
    EXPECT_EQ(probe(panel.form, 88).text, "Owner: Anna");
}

// Every press of the selection page, with the condition it needs.
TEST(EditorSelectionPage, PressesAndTheirConditions) {
    // The page is the one expected after the press. An empty request means the press must return
    // nothing, either because it only changes the page or because its condition is not met.
    struct Case {
        const char* label;
        SelectionModel model;
        std::int32_t id;
        bool forward;
        SelPage page;
        std::optional<SelRequest::Kind> request;
        std::uint64_t index;
    };
    // These shared models are copies. The builder chain returns a reference to a temporary that
    // ends with the statement, so binding a reference to it instead would leave it dangling.
    const SelectionModel city = SelectionModel{}.selected("Harbourtown", 0).city(3200);
    const SelectionModel ship = SelectionModel{}.selected("Swift", 0).ship(2, 3, 2);
    const SelectionModel standing = SelectionModel{}.selected("Soldier", 0).unit(false, false);
    const SelectionModel patrolling = SelectionModel{}.selected("Soldier", 0).unit(true, false);
    const SelectionModel nothing = SelectionModel{}.selected("Chapel", 0);
    // The owner press carries its direction in the index: 1 for forward, the left button, and 0
    // for backward, the right one. The presses without a city or a patrolling unit must leave the
    // page as it is.
    const Case cases[] = {
        {"name", city, 86, true, SelPage::city_name, std::nullopt, 0},
        {"name without a city", nothing, 86, true, SelPage::selection, std::nullopt, 0},
        {"stock", city, 87, true, SelPage::city_goods, std::nullopt, 0},
        {"trade", city, 188, true, SelPage::city_trade, std::nullopt, 0},
        {"owner, left click", city, 88, true, SelPage::selection, SelRequest::Kind::city_owner, 1},
        {"owner, right click", city, 88, false, SelPage::selection, SelRequest::Kind::city_owner, 0},
        {"cargo", ship, 1000, true, SelPage::ship_cargo, std::nullopt, 0},
        {"route", ship, 1070, true, SelPage::ship_route, std::nullopt, 0},
        {"patrol", standing, 1130, true, SelPage::selection, SelRequest::Kind::unit_patrol, 0},
        {"patrol without a unit", nothing, 1130, true, SelPage::selection, std::nullopt, 0},
        {"end patrol", patrolling, 1131, true, SelPage::selection, SelRequest::Kind::unit_stop_patrol, 0},
        {"end patrol of a unit that does not patrol", standing, 1131, true, SelPage::selection, std::nullopt,
         0},
        {"back", city, 20, true, SelPage::document, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = sel_panel(SelPage::selection);
        // The scroll, route row and focus start at values that differ from the expected ones, so a
        // reset that does not happen shows up below.
        panel.scroll = 5;
        panel.route_row = 3;
        panel.form.focus = 7;
        const tapp::EditorModel model = c.model.build();
        // The press goes straight to the panel without a layout, so no disabled widget can stop
        // it. The conditions therefore have to be checked inside press itself, against the model
        // it is given.
        const std::optional<SelRequest> r = panel.press(c.id, model, c.forward);
        EXPECT_EQ(panel.page, c.page);
        // Once both sides agree on having a request, the check on r below also covers the
        // dereference of c.request.
        ASSERT_EQ(r.has_value(), c.request.has_value());
        if (r) {
            EXPECT_TRUE(r->is(*c.request));
            EXPECT_EQ(r->index, c.index);
        }
        // Both pages reuse the panel's one scroll field, so the 5 left from before would otherwise
        // open them partway down.
        if (c.page == SelPage::city_goods || c.page == SelPage::city_trade) {
            EXPECT_EQ(panel.scroll, 0u);
        }
        if (c.page == SelPage::ship_route) {
            EXPECT_EQ(panel.route_row, 0u);
        }
        // The rename page starts with the city's present name in the text field, focused and
        // wholly selected, so typing can replace it at once.
        if (c.page == SelPage::city_name) {
            EXPECT_EQ(panel.text, "Harbourtown");
            EXPECT_EQ(panel.form.focus, tapp::EditorPanel::kTextField);
            EXPECT_TRUE(panel.form.focus_selected) << "the whole name is selected";
        }
        if (c.page == SelPage::document) {
            EXPECT_FALSE(panel.form.focus);
        }
    }

    // The owner cycle answers both mouse buttons.
    tapp::EditorPanel panel = sel_panel(SelPage::selection);
    // The same panel and model serve both clicks, since an owner request leaves the page on
    // selection and does not change the model.
    const tapp::EditorModel model = city.build();
    const std::optional<SelRequest> back = click(panel, model, 88, tui::MouseButton::right);
    ASSERT_TRUE(sel_asks(back, SelRequest::Kind::city_owner));
    EXPECT_EQ(back->index, 0u);
    const std::optional<SelRequest> on = click(panel, model, 88);
    ASSERT_TRUE(sel_asks(on, SelRequest::Kind::city_owner));
    EXPECT_EQ(on->index, 1u);
}

// --- View, sound, test as --------------------------------------------------------

TEST(EditorViewPage, TheThreeOverlaysToggle) {
    tapp::EditorModel model = SelectionModel{}.build();
    // Only the second overlay is on, so exactly the box with i == 1 must show as selected. Mixing
    // up the order of the three flags would fail here.
    model.show_island_numbers = true;
    tapp::EditorPanel panel = sel_panel(SelPage::view);
    panel.layout(model);
    const std::int32_t ys[] = {40, 76, 112};
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const tavro_test::editor_panel::Probe box = probe(panel.form, 30 + i);
        ASSERT_TRUE(box.found);
        EXPECT_EQ(box.rect, (tui::Rect{12, ys[i], 256, 30}));
        EXPECT_EQ(box.selected, i == 1);
        // The click only returns a request. The model stays as it was, so the later rounds can
        // still expect the same boxes to be on. The index is the position of the overlay, 0 to 2.
        const std::optional<SelRequest> r = click(panel, model, 30 + i);
        ASSERT_TRUE(sel_asks(r, SelRequest::Kind::view_toggle));
        EXPECT_EQ(r->index, static_cast<std::uint64_t>(i));
        EXPECT_EQ(panel.page, SelPage::view);
    }
    // The last box ends at 112 + 30 = 142, and Back follows 12 below it at 154.
    EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{12, 154, 256, 30}));
}

TEST(EditorSoundPage, GeometryPercentAndDisabledControls) {
    tapp::EditorPanel panel = sel_panel(SelPage::sound);
    // Music is on at 1999 and effects are off at 3000. On the scale of 4000 the first is 49.975
    // percent and rounds to 50, the second is exactly 75.
    panel.layout(SelectionModel{}.sound(true, 1999, false, 3000).build());
    // The two channel blocks have the same shape 96 apart: 40 and 136 for the switches, 94 and 190
    // for the sliders. In a slider row the buttons take 30 at each end with gaps of 6, which
    // leaves 256 - 72 = 184 for the slider.
    const std::vector<std::pair<std::int32_t, tui::Rect>> places = {
        {290, {12, 40, 256, 30}},  {292, {12, 94, 30, 30}},   {293, {48, 94, 184, 30}},
        {294, {238, 94, 30, 30}},  {291, {12, 136, 256, 30}}, {295, {12, 190, 30, 30}},
        {296, {48, 190, 184, 30}}, {297, {238, 190, 30, 30}}, {298, {12, 232, 256, 30}},
        {20, {12, 274, 256, 30}},
    };
    for (const auto& [id, rect] : places) EXPECT_EQ(probe(panel.form, id).rect, rect) << id;
    EXPECT_TRUE(probe(panel.form, 290).selected);
    EXPECT_FALSE(probe(panel.form, 291).selected);
    EXPECT_TRUE(probe(panel.form, 291).enabled) << "the switch stays usable";
    for (const std::int32_t id : {292, 293, 294}) EXPECT_TRUE(probe(panel.form, id).enabled) << id;
    // With effects off the test button 298 is disabled along with the volume controls, while the
    // switch 291 is not, as it is the way to turn the channel on again.
    for (const std::int32_t id : {295, 296, 297, 298}) EXPECT_FALSE(probe(panel.form, id).enabled) << id;

    // Both labels of a block share one rectangle; the off channel's are muted.
    std::vector<const tui::Form::Widget*> labels;
    for (const tui::Form::Widget* w : sel_of_kind(panel.form, SelKind::label)) {
        // The label at y 6 stands above both blocks and is left out, so indices 0 and 1 here
        // belong to music and 2 and 3 to effects.
        if (w->rect.y != 6) labels.push_back(w);
    }
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0]->rect, (tui::Rect{12, 76, 256, 18}));
    EXPECT_EQ(labels[1]->rect, labels[0]->rect);
    EXPECT_EQ(labels[0]->text, tui::tr("editor.sound.volume"));
    EXPECT_EQ(labels[1]->text, "50 %");
    EXPECT_EQ(labels[1]->align, tavro::ui::Align::right);
    EXPECT_EQ(labels[1]->tone, SelTone::normal);
    EXPECT_EQ(labels[3]->text, "75 %");
    EXPECT_EQ(labels[2]->tone, SelTone::muted);
    EXPECT_EQ(labels[3]->tone, SelTone::muted);

    // The nearest whole percent, and the ends of the scale.
    const std::pair<std::int32_t, const char*> percents[] = {{0, "0 %"},      {19, "0 %"},    {20, "1 %"},
                                                             {59, "1 %"},     {60, "2 %"},    {3979, "99 %"},
                                                             {3980, "100 %"}, {4000, "100 %"}};
    // One percent is 40 units, and half a percent rounds up: 19 gives 0.475 and shows 0, 20 gives
    // 0.5 and shows 1, 3979 gives 99.475 and shows 99, 3980 gives 99.5 and shows 100.
    for (const auto& [volume, text] : percents) {
        tapp::EditorPanel p = sel_panel(SelPage::sound);
        p.layout(SelectionModel{}.sound(true, volume, true, volume).build());
        const auto shown = sel_of_kind(p.form, SelKind::label);
        ASSERT_GE(shown.size(), 3u);
        // Index 2 is the music percentage because this list is not filtered: the label at y 6
        // comes first, then the volume caption.
        EXPECT_EQ(shown[2]->text, text) << volume;
        // Both channels are on here, so only the ends of the scale can disable the step buttons:
        // minus at 0 and plus at 4000.
        EXPECT_EQ(probe(p.form, 292).enabled, volume != 0) << volume;
        EXPECT_EQ(probe(p.form, 294).enabled, volume < 4000) << volume;
    }
}

TEST(EditorSoundPage, PressesSendSwitchesAndVolumes) {
    // The fields list both switches and then both volumes, while sound() takes switch and volume
    // channel by channel, so the call below reorders them.
    struct Case {
        std::int32_t id;
        bool music_on, effects_on;
        std::int32_t music, effects;
        SelRequest::Kind kind;
        std::uint64_t index;
        std::uint32_t value;
    };
    using K = SelRequest::Kind;
    // The index is 0 for music and 1 for effects. A switch request carries the new state, so a
    // channel that is on sends 0. A step is 200 and stops at the ends: 199 goes to 0 instead of
    // below it, 3900 to 4000 instead of 4100, and 100 to 300.
    const Case cases[] = {
        {290, true, true, 4000, 4000, K::sound_switch, 0, 0},
        {290, false, true, 4000, 4000, K::sound_switch, 0, 1},
        {291, true, false, 4000, 4000, K::sound_switch, 1, 1},
        {292, true, true, 199, 4000, K::sound_volume, 0, 0},
        {292, true, true, 200, 4000, K::sound_volume, 0, 0},
        {292, true, true, 1000, 4000, K::sound_volume, 0, 800},
        {295, true, true, 0, 3000, K::sound_volume, 1, 2800},
        {294, true, true, 3900, 0, K::sound_volume, 0, 4000},
        {294, true, true, 3800, 0, K::sound_volume, 0, 4000},
        {297, true, true, 0, 3850, K::sound_volume, 1, 4000},
        {297, true, true, 0, 100, K::sound_volume, 1, 300},
        {298, true, true, 0, 0, K::test_sound, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.music << "/" << c.effects);
        tapp::EditorPanel panel = sel_panel(SelPage::sound);
        const std::optional<SelRequest> r = panel.press(
            c.id, SelectionModel{}.sound(c.music_on, c.music, c.effects_on, c.effects).build(), true);
        ASSERT_TRUE(sel_asks(r, c.kind));
        EXPECT_EQ(r->index, c.index);
        EXPECT_EQ(r->value, c.value);
        // Button presses are final values. The live mark belongs to the requests sent while a
        // slider is being dragged.
        EXPECT_FALSE(r->live);
    }
    // A slider's release takes the form's value, clamped; one not a number is 0.
    const std::pair<double, std::uint32_t> released[] = {
        {0.5, 2000}, {0.12345, 494}, {1.5, 4000}, {-1.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    // The fraction is scaled by 4000 and rounded: 0.12345 gives 493.8 and so 494, while 1.5 and
    // -1.0 stop at 4000 and 0. NaN needs its own handling, because comparisons with it are false
    // and converting it to an integer is undefined.
    for (const auto& [value, volume] : released) {
        tapp::EditorPanel panel = sel_panel(SelPage::sound);
        // The value is written into the form directly, standing for what a drag would have left
        // there. The model's volumes play no part in the expected result.
        panel.form.slider_value = value;
        const std::optional<SelRequest> r = panel.press(296, SelectionModel{}.build(), true);
        ASSERT_TRUE(sel_asks(r, K::sound_volume));
        EXPECT_EQ(r->index, 1u);
        EXPECT_EQ(r->value, volume) << value;
    }
}

// A drag of the music slider through the frame's mouse: a live request for
// every new rounded value, none for the model's own, the final value on
// release; the percentage follows the slider while it is held.
TEST(EditorSoundPage, DraggingTheMusicSliderFollowsLive) {
    tapp::EditorModel model = SelectionModel{}.sound(true, 2000, true, 4000).build();
    tapp::EditorPanel panel = sel_panel(SelPage::sound);
    panel.layout(model);
    // The positions are derived from the laid out slider, so the drag keeps working if the block
    // moves. With the track at 48 and 184 wide the middle is 140.
    const tui::Rect track = probe(panel.form, 293).rect;
    const std::int32_t y = track.y + track.h / 2;
    const std::int32_t middle = track.x + track.w / 2;

    // Pressing at the middle gives 0.5, which is 2000 and equals the model's volume, so nothing is
    // sent. The slider must be held all the same, or the moves below would have nothing to drag.
    EXPECT_FALSE(panel.mouse(middle, y, true, model, tui::MouseButton::left)) << "the model's value already";
    ASSERT_NE(panel.form.held_slider(), nullptr);

    std::vector<std::uint32_t> sent;
    // Four moves give three requests: the first step right, nothing for the same place again, a
    // further step right, and 0 for a point 50 left of the track, where the value stops at its
    // lower end.
    for (const std::int32_t x : {middle + 20, middle + 20, middle + 40, track.x - 50}) {
        const std::optional<SelRequest> r = panel.mouse(x, y, true, model, tui::MouseButton::left);
        if (!r) continue;
        ASSERT_TRUE(r->is(SelRequest::Kind::sound_volume));
        EXPECT_EQ(r->index, 0u);
        EXPECT_TRUE(r->live);
        sent.push_back(r->value);
        // New values are measured against the model, so it has to take over each sent volume.
        // Without this the repeated position would differ from the model's 2000 again and send a
        // second request.
        model.music_volume = static_cast<std::int32_t>(r->value);  // the game screen sets it
    }
    ASSERT_EQ(sent.size(), 3u) << "the repeated position sent nothing";
    EXPECT_GT(sent[0], 2000u);
    EXPECT_GT(sent[1], sent[0]);
    EXPECT_EQ(sent[2], 0u);

    // The shown percentage is the held slider's, whatever the model says.
    model.music_volume = 4000;
    // The mouse has not moved since the last request, but the model now says 4000, so the held
    // slider's 0 is sent again.
    const std::optional<SelRequest> back = panel.mouse(track.x - 50, y, true, model, tui::MouseButton::left);
    ASSERT_TRUE(sel_asks(back, SelRequest::Kind::sound_volume));
    EXPECT_EQ(back->value, 0u);
    EXPECT_EQ(sel_of_kind(panel.form, SelKind::label)[2]->text, "0 %");

    // A held value that is not a number follows as 0, never as a stray volume.
    panel.form.slider_value = std::numeric_limits<double>::quiet_NaN();
    // The model must not stand at 0 here: a NaN that follows as 0 would then equal the model's
    // volume, and no request would be sent to check.
    model.music_volume = 2000;
    const std::optional<SelRequest> stray = panel.follow_volume_slider(model);
    ASSERT_TRUE(sel_asks(stray, SelRequest::Kind::sound_volume));
    EXPECT_EQ(stray->value, 0u);

    // The button is up in this call, which ends the drag. The point lies 50 past the right end, so
    // the value stops at 4000, and the request is final instead of live.
    const std::optional<SelRequest> release =
        panel.mouse(track.x + track.w + 50, y, false, model, tui::MouseButton::left);
    ASSERT_TRUE(sel_asks(release, SelRequest::Kind::sound_volume));
    EXPECT_EQ(release->value, 4000u);
    EXPECT_FALSE(release->live);
    EXPECT_EQ(panel.form.held_slider(), nullptr);
}

TEST(EditorTestAsPage, PlayerButtonsStopAboveTheBottom) {
    struct Case {
        const char* label;
        std::int32_t height;
        std::size_t players;
        std::size_t shown;
    };
    // Button i ends at 142 + 36i + 30, and that must not pass the height less 42. For 400 the
    // limit is 358: i = 5 ends at 352 and fits, i = 6 ends at 388 and does not, so six are shown.
    // At 2000 the limit is 1958, far below the twentieth button's end at 856, so there the count
    // of twenty decides.
    const Case cases[] = {
        {"all fit", 600, 4, 4},
        // b = 400 - 42: buttons end at 172, 208, ..., 352 for the sixth, 388 for the seventh.
        {"a short panel", 400, 12, 6},
        {"at most twenty", 2000, 25, 20},
        {"no players", 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> slots;
        for (std::size_t i = 0; i < c.players; ++i) slots.push_back(static_cast<std::uint8_t>(i));
        tapp::EditorPanel panel = sel_panel(SelPage::test_as, c.height);
        panel.layout(SelectionModel{}.players(slots).build());
        std::size_t shown = 0;
        for (std::int32_t id = 100; id < 120; ++id) {
            const tavro_test::editor_panel::Probe p = probe(panel.form, id);
            // The search stops at the first missing id, so a gap in the numbering would make the
            // count too small.
            if (!p.found) break;
            EXPECT_EQ(p.rect, (tui::Rect{12, 142 + 36 * (id - 100), 256, 30}));
            ++shown;
        }
        EXPECT_EQ(shown, c.shown);
        // Id 120 is the first one past the twenty player buttons and must stay free even with 25
        // players.
        EXPECT_EQ(probe(panel.form, 120).found, false);
        EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{12, c.height - 36, 256, 30}));
    }
}

TEST(EditorTestAsPage, APlayerButtonStartsTheTestAsThatSlot) {
    // The slots are out of order and have gaps, so a button's place in the list cannot be taken
    // for its slot: id 100 is the first listed player, who sits in slot 5.
    const tapp::EditorModel model = SelectionModel{}.players({5, 0, 9}).build();
    tapp::EditorPanel panel = sel_panel(SelPage::test_as);
    panel.layout(model);
    EXPECT_EQ(probe(panel.form, 100).text, "Player 1 (" + tui::tr("editor.players.human") + ")");
    EXPECT_EQ(probe(panel.form, 102).text, "Player 3 (" + tui::tr("editor.players.computer") + ")");
    EXPECT_EQ(tui::Form::Tone::muted, sel_of_kind(panel.form, SelKind::paragraph).at(0)->tone);

    panel.form.focus = 16;
    const std::optional<SelRequest> r = click(panel, model, 100);
    ASSERT_TRUE(sel_asks(r, SelRequest::Kind::test_play));
    // The request holds the slot plus one, not the position in the list: slot 5 gives 6, and the
    // third player's slot 9 gives 10 below.
    EXPECT_EQ(r->index, 6u) << "slot 5 plus one";
    EXPECT_EQ(panel.page, SelPage::document);
    EXPECT_FALSE(panel.form.focus);

    // The first press moved the panel to the document page, so the page is set back before the
    // next one.
    panel.page = SelPage::test_as;
    const std::optional<SelRequest> third = panel.press(102, model, true);
    ASSERT_TRUE(sel_asks(third, SelRequest::Kind::test_play));
    EXPECT_EQ(third->index, 10u);
    panel.page = SelPage::test_as;
    // Three players use the ids 100 to 102. An id past them must neither send a request nor leave
    // the page.
    EXPECT_FALSE(panel.press(103, model, true)) << "no fourth player";
    EXPECT_EQ(panel.page, SelPage::test_as);
}

// --- Check -------------------------------------------------------------------------

TEST(EditorCheckPage, AnEmptyListHasOnlyBack) {
    tapp::EditorPanel panel = sel_panel(SelPage::check, 400);
    // Both fields start with leftovers of a longer list. The layout must bring the scroll back to
    // 0 and the shown rows to 1, not 0, even when there are no lines.
    panel.scroll = 7;
    panel.rows_shown = 9;
    panel.layout(SelectionModel{}.build());
    EXPECT_EQ(sel_live_ids(panel.form), std::vector<std::int32_t>{20});
    EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{12, 362, 256, 30}));
    EXPECT_TRUE(sel_of_kind(panel.form, SelKind::paragraph).empty());
    EXPECT_EQ(panel.rows_shown, 1u);
    EXPECT_EQ(panel.scroll, 0u);
}

// Lines of every kind: their tones, rows under the ones with a target, and
// the page fitting them all without paging.
TEST(EditorCheckPage, LinesTonesAndRows) {
    // The numbers after the text are the kind, the target and the target's value. Kind 0 is a
    // heading, and only the second and fourth lines have a target.
    const tapp::EditorModel model = SelectionModel{}
                                        .line("Islands", 0)
                                        .line("A fault", 1, 1, 4)
                                        .line("A warning", 2)
                                        .line("A note", 3, 5)
                                        .line("Fine", 4)
                                        .build();
    tapp::EditorPanel panel = sel_panel(SelPage::check, 400);
    panel.layout(model);
    const auto paragraphs = sel_of_kind(panel.form, SelKind::paragraph);
    ASSERT_EQ(paragraphs.size(), 5u);
    EXPECT_EQ(paragraphs[0]->rect, (tui::Rect{12, 38, 256, 40}));
    EXPECT_EQ(paragraphs[0]->tone, SelTone::highlight);
    // Kinds 1 and 2 share the warning tone, so the tone alone does not tell them apart; 3 is muted
    // and 4 normal.
    const SelTone tones[] = {SelTone::warning, SelTone::warning, SelTone::muted, SelTone::normal};
    for (std::size_t i = 1; i < 5; ++i) {
        // The heading takes 42 in all, from 38 to 80, and a line of one text row takes 30. Lines
        // are also indented by 8, hence x 20 and the width 248.
        EXPECT_EQ(paragraphs[i]->rect, (tui::Rect{20, 80 + 30 * static_cast<std::int32_t>(i - 1), 248, 30}));
        EXPECT_EQ(paragraphs[i]->tone, tones[i - 1]) << i;
    }
    EXPECT_EQ(probe(panel.form, 801).rect, (tui::Rect{12, 80, 256, 26}));
    EXPECT_EQ(probe(panel.form, 803).rect, (tui::Rect{12, 140, 256, 26}));
    EXPECT_FALSE(probe(panel.form, 801).selected);
    EXPECT_EQ(sel_live_ids(panel.form), (std::vector<std::int32_t>{801, 803, 20}));
    EXPECT_EQ(panel.rows_shown, 5u);

    // A scroll past the lines shows the last one, with the way back.
    panel.scroll = 99;
    panel.layout(SelectionModel{}.lines(3, 3).build());
    EXPECT_EQ(panel.scroll, 2u);
    EXPECT_TRUE(probe(panel.form, 18).enabled);
    EXPECT_FALSE(probe(panel.form, 19).enabled);
}

TEST(EditorCheckPage, AFirstLineTallerThanTheSpaceIsShownAnyway) {
    // The first line alone is too tall, and three short ones follow it, so there is still
    // something to page to.
    const tapp::EditorModel model = SelectionModel{}.line(std::string(400, 'x'), 2).lines(3, 3).build();
    tapp::EditorPanel panel = sel_panel(SelPage::check, 200);
    panel.layout(model);
    const auto paragraphs = sel_of_kind(panel.form, SelKind::paragraph);
    ASSERT_EQ(paragraphs.size(), 1u);
    // A line's height is 10 plus 20 for each text row, counted up to eight rows: 10 + 8 * 20 =
    // 170. From 38 it would end at 208, below the panel's height of 200.
    EXPECT_EQ(paragraphs[0]->rect.h, 170);
    // At least one line is shown whatever its height. With none, paging on by the number of shown
    // rows would never get past it.
    EXPECT_EQ(panel.rows_shown, 1u);
    EXPECT_FALSE(probe(panel.form, 18).enabled);
    EXPECT_TRUE(probe(panel.form, 19).enabled);
    EXPECT_EQ(probe(panel.form, 18).rect, (tui::Rect{12, 126, 125, 30}));
    EXPECT_EQ(probe(panel.form, 19).rect, (tui::Rect{143, 126, 125, 30}));
    EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{12, 162, 256, 30}));
}

// With paging the lines reach down to T + H - 78 = 322: a heading at 278
// fits alone (320) but not with its line (350), so both go to the next page.
TEST(EditorCheckPage, AHeadingNeverStandsAloneAtTheBottom) {
    // Eight lines of 30 from 38 end at 278. The whole list would take 240 + 42 + 30 + 150 = 462
    // and reach 500 on a panel 400 high, so paging is needed.
    const tapp::EditorModel model =
        SelectionModel{}.lines(8, 3).line("Goals", 0).line("Goal 1", 2, 2, 0).lines(5, 4).build();
    tapp::EditorPanel panel = sel_panel(SelPage::check, 400);
    panel.layout(model);
    // The heading is held back although it would fit, so the count is 8 and not 9. Paging on then
    // starts exactly at the heading's index.
    EXPECT_EQ(panel.rows_shown, 8u);
    for (const tui::Form::Widget* w : sel_of_kind(panel.form, SelKind::paragraph))
        EXPECT_NE(w->text, "Goals");
    ASSERT_TRUE(probe(panel.form, 19).enabled);

    (void)click(panel, model, 19);
    EXPECT_EQ(panel.scroll, 8u);
    // The click changed the scroll, and the form has to be laid out from there before its
    // paragraphs are read.
    panel.layout(model);
    const auto paragraphs = sel_of_kind(panel.form, SelKind::paragraph);
    ASSERT_GE(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0]->text, "Goals");
    EXPECT_EQ(paragraphs[0]->rect.y, 38);
    EXPECT_EQ(paragraphs[1]->text, "Goal 1");
    EXPECT_TRUE(probe(panel.form, 18).enabled);
}

// Lines of mixed heights: two Mores and a Back return exactly to the first
// line of the previous page, and a second Back to the start.
TEST(EditorCheckPage, BackAfterTwoMoresReturnsExactly) {
    SelectionModel lines;
    for (std::size_t i = 0; i < 30; ++i) {
        lines.line(i % 4 == 0 ? "Heading" : std::string(20 + 37 * (i % 5), 'y'),
                   static_cast<std::uint8_t>(i % 4 == 0 ? 0 : 1 + i % 4));
    }
    const tapp::EditorModel model = lines.build();
    tapp::EditorPanel panel = sel_panel(SelPage::check, 400);
    panel.layout(model);
    (void)click(panel, model, 19);
    // The starts of the pages are remembered instead of being written as numbers. What matters is
    // that Back finds the same starts, which taking the current page's row count off the scroll
    // would miss when the previous page holds another number of lines.
    const std::uint64_t second = panel.scroll;
    ASSERT_GT(second, 0u);
    (void)click(panel, model, 19);
    const std::uint64_t third = panel.scroll;
    ASSERT_GT(third, second);
    (void)click(panel, model, 18);
    EXPECT_EQ(panel.scroll, second);
    (void)click(panel, model, 18);
    EXPECT_EQ(panel.scroll, 0u);
}

// A click on a line leads to what it names.
TEST(EditorCheckPage, EachTargetLeadsToItsPage) {
    // The value means something different for each target: an island's index for 1, a goal's index
    // for 2. The rows for 3, 4 and 5 leave it at 0.
    struct Case {
        std::uint8_t target;
        std::uint64_t value;
        SelPage page;
        bool request;
    };
    const Case cases[] = {
        {1, 7, SelPage::check, true},    {2, 3, SelPage::goals, false},      {3, 0, SelPage::scenario, false},
        {4, 0, SelPage::players, false}, {5, 0, SelPage::world_size, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        tapp::EditorModel model =
            SelectionModel{}.line("Heading", 0).line("Line", 2, c.target, c.value).build();
        // The world size must differ from the draft set below, so that target 5 visibly copies it:
        // {1, 1} has to become {500, 350}.
        model.width = 500;
        model.height = 350;
        tapp::EditorPanel panel = sel_panel(SelPage::check, 400);
        panel.scroll = 0;
        panel.goal_choice = 9;
        panel.size_draft = {1, 1};
        const std::optional<SelRequest> r = click(panel, model, 801);
        EXPECT_EQ(panel.page, c.page);
        // Only target 1 sends a request and stays on the check page. The others are settled inside
        // the panel by changing its page and fields.
        EXPECT_EQ(r.has_value(), c.request);
        if (c.request) {
            ASSERT_TRUE(sel_asks(r, SelRequest::Kind::go_to_island));
            EXPECT_EQ(r->index, 7u);
        }
        if (c.page == SelPage::goals) {
            EXPECT_EQ(panel.goal_choice, 3u);
        }
        if (c.page == SelPage::goals || c.page == SelPage::players) {
            EXPECT_EQ(panel.scroll, 0u);
        }
        if (c.page == SelPage::world_size) {
            EXPECT_EQ(panel.size_draft, (std::array<std::uint32_t, 2>{500, 350}));
        }
    }
    // A line without a target has no row; an id past the lines does nothing.
    const tapp::EditorModel plain = SelectionModel{}.line("Plain", 3).build();
    tapp::EditorPanel panel = sel_panel(SelPage::check, 400);
    panel.layout(plain);
    EXPECT_FALSE(probe(panel.form, 800).found);
    // Id 800 names an existing line, but one with target 0, so press has to check the target as
    // well as the range. Id 801 is the first past the end, and the largest 32-bit value is far
    // beyond it.
    EXPECT_FALSE(panel.press(800, plain, true));
    EXPECT_FALSE(panel.press(801, plain, true));
    EXPECT_FALSE(panel.press(std::numeric_limits<std::int32_t>::max(), plain, true));
    EXPECT_EQ(panel.page, SelPage::check);
}

// As a dialog the page asks for 104 plus the lines' heights at its width
// less 44, and lays them out with the same wrapping, so that all fit.
TEST(EditorCheckPage, TheDialogHeightMatchesThePagesWrapping) {
    const std::string long_text =
        "The island has no room for a harbour on its coast, and no city can be founded there before land "
        "is painted along its shore";
    const tapp::EditorModel model = SelectionModel{}
                                        .line("Islands", 0)
                                        .line(long_text, 1, 1, 2)
                                        .line("Short", 4)
                                        .line(long_text + " " + long_text, 3)
                                        .line("Goals", 0)
                                        .line("A goal has no text", 2, 2, 1)
                                        .build();
    // This panel is set up by hand because a dialog needs a screen size, which sel_panel leaves
    // out. The font is set so that the panel and wrap_text below measure the same glyphs.
    tapp::EditorPanel panel;
    panel.screen_width = 1024;
    panel.screen_height = 768;
    panel.side_left = 1024 - 292;
    panel.page = SelPage::check;
    panel.font = &tavro_test::ui::sample_font(0);
    // The layout has to come first: dialog_rect takes no model, so the height it gives must come
    // from what the panel kept from its lines.
    panel.layout(model);
    ASSERT_TRUE(panel.dialog());
    const tui::Rect frame = panel.dialog_rect();
    std::int32_t sum = 0;
    // The heights are measured at the frame's width less 44. Another width would break the lines
    // elsewhere, and the sum would no longer match the dialog.
    for (const tapp::EditorCheckLine& line : model.check_lines) sum += panel.check_line_h(line, frame.w - 44);
    EXPECT_EQ(panel.check_height, 104 + sum);
    EXPECT_EQ(frame.h, 104 + sum);

    const auto paragraphs = sel_of_kind(panel.form, SelKind::paragraph);
    ASSERT_EQ(paragraphs.size(), model.check_lines.size()) << "every line fits";
    EXPECT_FALSE(probe(panel.form, 19).found) << "no paging";
    EXPECT_EQ(panel.rows_shown, model.check_lines.size());
    bool wrapped_some = false;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const tapp::EditorCheckLine& line = model.check_lines[i];
        // Headings do not follow the height rule of 10 plus 20 for each row, so they are left out
        // of this comparison.
        if (line.kind == tapp::EditorCheckLine::heading) continue;
        // The text is wrapped 16 narrower than its paragraph. One row gives a height of 30, two
        // give 50, and from eight rows on it stays at 170.
        const std::size_t rows =
            tui::wrap_text(*panel.font, line.text, static_cast<std::uint32_t>(paragraphs[i]->rect.w - 16))
                .size();
        wrapped_some = wrapped_some || rows > 1;
        EXPECT_EQ(paragraphs[i]->rect.h, 10 + 20 * static_cast<std::int32_t>(std::min<std::size_t>(rows, 8)))
            << i;
    }
    // At least one line must really have wrapped. If all had a single row, the heights would match
    // even with a wrong wrapping width.
    EXPECT_TRUE(wrapped_some);
    // The last line must end at least 50 above the frame's bottom, which keeps the lines clear of
    // the Back button.
    EXPECT_LE(paragraphs.back()->rect.y + paragraphs.back()->rect.h, frame.y + frame.h - 8 - 42);
}
