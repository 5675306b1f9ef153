/*
 * Checks the objects page of the editor panel from outside, through widget ids, rectangles, texts
 * and the requests that presses return. A test builds an EditorModel, hands it to a panel from
 * objects_panel, then either calls layout and reads panel.form, or presses an id and compares the
 * returned EditorObjects with an expected copy. Ids 81 to 84 are the group, entry, rotation and
 * owner rows, 190 onwards the recent entries, and 20 the back button. The layout tests share one
 * vertical order: title, rows, recent list, message, back button. A change to a height near the
 * top therefore shifts the numbers expected by several tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/model_builder.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using ObjectsTool = tapp::EditorObjects::Tool;
using ObjectsTone = tui::Form::Tone;
using ObjectsPage = tapp::EditorPanel::Page;
using tavro_test::editor_panel::ModelBuilder;
using tavro_test::editor_panel::probe;

// The side column's page area: left 12, width 256, top 0 and the height.
tapp::EditorPanel objects_panel(std::int32_t height) {
    // The column from side_left to the screen edge is 1280 − 1000 = 280 units wide, which the
    // expected 12 + 256 leaves with a margin of 12 on the right as well. Only the height varies
    // between tests, because it decides how much fits below the rows.
    tapp::EditorPanel panel;
    panel.screen_width = 1280;
    panel.screen_height = 1024;
    panel.side_left = 1000;
    panel.height = height;
    panel.page = ObjectsPage::objects;
    return panel;
}

// The paragraph of the message line; null for none.
const tui::Form::Widget* objects_message(const tui::Form& form) {
    // The first paragraph in widget order is taken, so the page must not put another paragraph
    // before its message. The pointer refers into form.widgets and is good only until that
    // container changes.
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::paragraph) return &w;
    }
    return nullptr;
}

// The label laid out just above a row's cycle button.
const tui::Form::Widget* row_label(const tui::Form& form, std::int32_t id) {
    // A label has no id to search by, so it is found by geometry: its bottom edge must equal the
    // button's top edge. The first button starts at 52 while the title ends at 6 + 28 = 34, so the
    // title is not taken for a row label. Any gap added between label and button would make this
    // return null.
    const tui::Form::Widget* button = tavro_test::editor_panel::widget(form, id);
    if (button == nullptr) return nullptr;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::label && w.rect.y + w.rect.h == button->rect.y) return &w;
    }
    return nullptr;
}

}  // namespace

// The four rows and the note for the palettes the edge cases name: what
// each row shows, whether it can be pressed, and which note explains it.
TEST(EditorObjectsPage, RowsAndNoteFollowThePalette) {
    struct Case {
        const char* label;
        ModelBuilder model;
        // Zero-based, while the entry label counts from one: index 2 of 5 reads "(3/5)".
        std::uint64_t index;  // the tool's own field
        std::uint8_t rotation;
        const char* title;
        std::string entry_label;
        std::string entry_value;
        // Also decides whether the group row's text is compared at all; for a disabled group row
        // only its place, state and label tone are checked.
        bool group_on;
        bool entry_on;
        bool rotation_on;
        std::string owner_value;
        bool owner_on;
        const char* note;
    };
    // The numbers given to palette are groups, owners and entries, in that order, as the expected
    // texts show. The page pins an index past the end to the last entry: 9 in a list of 4 reads
    // "(4/4)", where a modulo would give "(2/4)". The rotation does wrap, so 6 shows as 6 % 4 = 2,
    // or 180 degrees.
    const Case cases[] = {
        {"building in a group", std::move(ModelBuilder{}.palette(ObjectsTool::build, 4, 2, 5).object_turns()),
         2, 1, "Place buildings", "Building (3/5)", "Entry A", true, true, true, "Owner A", true,
         "editor.objects.note.build"},
        {"building that does not turn", std::move(ModelBuilder{}.palette(ObjectsTool::build, 4, 2, 5)), 0, 0,
         "Place buildings", "Building (1/5)", "Entry A", true, true, false, "Owner A", true,
         "editor.objects.note.build"},
        {"neutral owner", std::move(ModelBuilder{}.palette(ObjectsTool::build, 4, 2, 5).neutral_owner()), 0,
         0, "Place buildings", "Building (1/5)", "Entry A", true, true, false, "Owner A", true,
         "editor.objects.note.neutral"},
        {"no templates", std::move(ModelBuilder{}.palette(ObjectsTool::building_template, 4, 2, 0)), 0, 0,
         "Place a building template", "Template (-/-)", "none", false, false, true, "Owner A", true,
         "editor.objects.note.no_templates"},
        {"index past the list", std::move(ModelBuilder{}.palette(ObjectsTool::ship, 0, 3, 4)), 9, 6,
         "Place ships", "Ship (4/4)", "Entry A", false, true, true, "Owner A", true,
         "editor.objects.note.ship"},
        {"no players", std::move(ModelBuilder{}.palette(ObjectsTool::unit, 0, 0, 3)), 0, 0,
         "Place land units", "Unit (1/3)", "Entry A", false, true, true, "nobody", false,
         "editor.objects.note.no_players"},
        {"resource without owners", std::move(ModelBuilder{}.palette(ObjectsTool::resource, 0, 0, 4)), 1, 0,
         "Place resources", "Resource (2/4)", "Entry A", false, true, false, "nobody", false,
         "editor.objects.note.resource"},
        {"remove", std::move(ModelBuilder{}.palette(ObjectsTool::remove, 4, 2, 5)), 0, 0, "Remove",
         "Building", "none", false, false, false, "Owner A", false, "editor.objects.note.remove"},
        {"territory brush", std::move(ModelBuilder{}.palette(ObjectsTool::territory, 0, 2, 3)), 2, 0,
         "Paint territory", "Brush (3/3)", "Entry A", false, true, false, "Owner A", true,
         "editor.objects.note.territory"},
        {"special object", std::move(ModelBuilder{}.palette(ObjectsTool::build, 4, 2, 5).special_object()), 0,
         0, "Place buildings", "Building (1/5)", "Entry A", true, true, false, "nobody (scenery)", false,
         "editor.objects.note.special"},
        // A stray tool is taken modulo the seven: 9 shows as the ship tool.
        {"stray tool", std::move(ModelBuilder{}.palette(static_cast<ObjectsTool>(9), 0, 1, 2)), 1, 0,
         "Place ships", "Ship (2/2)", "Entry A", false, true, true, "Owner A", true,
         "editor.objects.note.ship"},
    };
    // The catalogue's texts are held in Windows-1252: \xB0 is the degree sign.
    const char* const rotations[] = {"0\xB0", "90\xB0", "180\xB0", "270\xB0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorModel model = c.model.build();
        // The same index goes into several tools' members, so a case need not say which one its
        // tool reads. building_template is not among them; the one template case has an empty list
        // and expects "(-/-)", which shows no index.
        model.objects.piece = model.objects.ship = model.objects.unit = model.objects.resource =
            model.objects.brush = c.index;
        model.objects.rotation = c.rotation;
        tapp::EditorPanel panel = objects_panel(600);
        panel.layout(model);
        ASSERT_EQ(panel.page, ObjectsPage::objects);
        const tui::Form::Widget* title =
            tavro_test::editor_panel::widget_with(panel.form, tui::Form::Widget::Kind::label, c.title);
        // Fatal, since the next lines dereference the pointer; a failure here also ends the
        // remaining cases.
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (tui::Rect{12, 6, 256, 28}));
        EXPECT_EQ(title->tone, ObjectsTone::highlight);

        const struct {
            std::int32_t id;
            std::string value;
            bool on;
        } rows[] = {{81, "Group A", c.group_on},
                    {82, c.entry_value, c.entry_on},
                    {83, rotations[c.rotation % 4], c.rotation_on},
                    {84, c.owner_value, c.owner_on}};
        for (std::int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(rows[i].id);
            const tavro_test::editor_panel::Probe row = probe(panel.form, rows[i].id);
            ASSERT_TRUE(row.found);
            // The buttons start at 52, 102, 152 and 202. The last one ends at 232, and what
            // follows the rows starts 2 units lower, at 234.
            EXPECT_EQ(row.rect, (tui::Rect{12, 52 + 50 * i, 256, 30}));
            EXPECT_EQ(row.enabled, rows[i].on);
            if (rows[i].id != 81 || c.group_on) {
                EXPECT_EQ(row.text, rows[i].value);
            }
            const tui::Form::Widget* label = row_label(panel.form, rows[i].id);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->tone, rows[i].on ? ObjectsTone::normal : ObjectsTone::muted);
        }
        // Dereferenced without a check because the loop above has already asserted that row 82 has
        // a label.
        EXPECT_EQ(row_label(panel.form, 82)->text, c.entry_label);
        const tui::Form::Widget* message = objects_message(panel.form);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text, tui::tr(c.note));
        EXPECT_EQ(message->tone, ObjectsTone::muted);
    }
}

// Every cycle press sends the whole record with one member stepped: the
// tool's own index for the entry, wrapping both ways, and the group
// change puts the first piece in hand unturned.
TEST(EditorObjectsPage, CyclesStepTheToolsOwnMember) {
    // The pointer to member lets one loop body step and compare a different index for each tool.
    struct Case {
        ObjectsTool tool;
        std::uint64_t tapp::EditorObjects::*member;
    };
    // The remove tool steps the piece even though its entry row is shown disabled: press acts on
    // the id and does not consult the enabled state.
    const Case cases[] = {
        {ObjectsTool::build, &tapp::EditorObjects::piece},
        {ObjectsTool::building_template, &tapp::EditorObjects::building_template},
        {ObjectsTool::ship, &tapp::EditorObjects::ship},
        {ObjectsTool::unit, &tapp::EditorObjects::unit},
        {ObjectsTool::resource, &tapp::EditorObjects::resource},
        {ObjectsTool::remove, &tapp::EditorObjects::piece},
        {ObjectsTool::territory, &tapp::EditorObjects::brush},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        tapp::EditorModel model = ModelBuilder{}.palette(c.tool, 3, 4, 5).build();
        tapp::EditorObjects& start = model.objects;
        // Group, entries and rotation start on their last value, so a forward press must wrap:
        // group 2 of 3, entry 4 of 5, rotation 3 of 4. The owner starts at 1 of 4 and checks plain
        // steps both ways.
        start.group = 2;
        start.piece = start.building_template = start.ship = start.unit = start.resource = start.brush = 4;
        start.rotation = 3;
        start.owner = 1;
        tapp::EditorPanel panel = objects_panel(600);

        // ASSERT macros cannot be used in a lambda that returns a value, so a missing request is
        // reported by EXPECT and replaced by default objects instead of dereferencing an empty
        // optional. Each call presses from the same model, so the two directions are both measured
        // from start and do not add up.
        const auto sent = [&](std::int32_t id, bool forward) {
            const std::optional<tapp::EditorRequest> r = panel.press(id, model, forward);
            EXPECT_TRUE(r.has_value() && r->is(tapp::EditorRequest::Kind::object_brush));
            return r.has_value() ? r->object : tapp::EditorObjects{};
        };
        tapp::EditorObjects want = start;
        want.*c.member = 0;  // 4 + 1 wraps in a list of 5
        // Only the build tool loses its rotation when the entry changes; the other tools, the
        // template tool included, keep 3. The reset stays in want for the backward press below.
        if (c.tool == ObjectsTool::build) want.rotation = 0;
        EXPECT_EQ(sent(82, true), want);
        want.*c.member = 3;
        EXPECT_EQ(sent(82, false), want);

        // The group change resets piece and rotation whichever tool is chosen, and leaves the
        // other tools' indices at 4.
        want = start;
        want.group = 0;
        want.piece = 0;
        want.rotation = 0;
        EXPECT_EQ(sent(81, true), want);
        want.group = 1;
        EXPECT_EQ(sent(81, false), want);

        want = start;
        want.rotation = 0;
        EXPECT_EQ(sent(83, true), want);
        want.rotation = 2;
        EXPECT_EQ(sent(83, false), want);

        want = start;
        want.owner = 2;
        EXPECT_EQ(sent(84, true), want);
        want.owner = 0;
        EXPECT_EQ(sent(84, false), want);
    }
    // Empty lists step to 0, and a value far out of range steps without
    // overflowing.
    tapp::EditorModel empty = ModelBuilder{}.palette(ObjectsTool::ship, 0, 0, 0).build();
    // Both values lie outside lists of length 0, where a plain modulo would divide by zero.
    empty.objects.ship = 7;
    empty.objects.owner = 3;
    tapp::EditorPanel panel = objects_panel(600);
    EXPECT_EQ(panel.press(82, empty, false)->object.ship, 0u);
    EXPECT_EQ(panel.press(84, empty, true)->object.owner, 0u);
    tapp::EditorModel far = ModelBuilder{}.palette(ObjectsTool::ship, 0, 0, 10).build();
    far.objects.ship = UINT64_MAX;  // 5 modulo 10
    EXPECT_EQ(panel.press(82, far, false)->object.ship, 4u);
    // The forward press shows the order of the arithmetic: adding 1 before reducing would overflow
    // to 0 and give 0, while reducing first gives 5 + 1 = 6.
    EXPECT_EQ(panel.press(82, far, true)->object.ship, 6u);
}

// The recent list takes what room the panel leaves, at most six entries,
// and none when fewer than 112 + 26 units remain below the rows.
TEST(EditorObjectsPage, RecentEntriesFitThePanel) {
    struct Case {
        std::int32_t height;
        std::size_t entries;
        std::int32_t shown;
    };
    // The rows end at 234; the bottom is the height − 4.
    const Case cases[] = {
        {375, 3, 0},   // 137 below the rows
        {376, 3, 1},   // 138
        {430, 3, 3},   // 192: room for three
        {430, 2, 2},   // fewer entries than room
        {1000, 9, 6},  // never more than six
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SCOPED_TRACE(c.entries);
        tapp::EditorPanel panel = objects_panel(c.height);
        panel.layout(ModelBuilder{}.palette(ObjectsTool::build, 1, 1, 1).recent(c.entries).build());
        const tui::Form::Widget* heading = tavro_test::editor_panel::widget_with(
            panel.form, tui::Form::Widget::Kind::label, tui::tr("editor.objects.recent"));
        // The heading belongs to the entries: with none shown it is left out and the message moves
        // up to 234.
        EXPECT_EQ(heading != nullptr, c.shown > 0);
        if (heading != nullptr) {
            EXPECT_EQ(heading->rect, (tui::Rect{12, 234, 256, 18}));
        }
        // Probes seven ids, one more than the limit, so that a seventh entry would be noticed.
        for (std::int32_t i = 0; i < 7; ++i) {
            const tavro_test::editor_panel::Probe entry = probe(panel.form, 190 + i);
            ASSERT_EQ(entry.found, i < c.shown) << i;
            if (!entry.found) continue;
            EXPECT_EQ(entry.rect, (tui::Rect{12, 252 + 26 * i, 256, 24}));
            EXPECT_EQ(entry.text, "Recent " + std::to_string(i + 1));
            EXPECT_TRUE(entry.enabled);
        }
        // Each entry takes 24 units and a gap of 2, and 2 more separate the list from the message.
        // Three entries put it at 252 + 78 + 2 = 332.
        const std::int32_t message_y = c.shown > 0 ? 252 + 26 * c.shown + 2 : 234;
        ASSERT_NE(objects_message(panel.form), nullptr);
        EXPECT_EQ(objects_message(panel.form)->rect.y, message_y);
    }
}

// A recent entry restores what it was placed with but keeps the owner
// chosen now, and brings the panel back to the objects page; a press past
// the list does nothing.
TEST(EditorObjectsPage, RecentEntryRestoresAllButTheOwner) {
    tapp::EditorModel model = ModelBuilder{}.palette(ObjectsTool::build, 3, 4, 5).recent(2).build();
    model.objects.owner = 2;
    // The members get different values, so one that is dropped or swapped with another shows up in
    // the comparison.
    model.recent_objects[1].objects.group = 1;
    model.recent_objects[1].objects.piece = 3;
    model.recent_objects[1].objects.building_template = 4;
    model.recent_objects[1].objects.unit = 5;
    model.recent_objects[1].objects.resource = 6;
    model.recent_objects[1].objects.brush = 7;
    tapp::EditorPanel panel = objects_panel(600);
    const std::optional<tapp::EditorRequest> r = tavro_test::editor_panel::click(panel, model, 191);
    ASSERT_TRUE(r.has_value() && r->is(tapp::EditorRequest::Kind::object_brush));
    tapp::EditorObjects want = model.recent_objects[1].objects;
    want.owner = 2;
    EXPECT_EQ(r->object, want);

    // The press starts from another page to show that press itself switches the page, along with
    // returning the request.
    panel.page = ObjectsPage::document;
    EXPECT_TRUE(panel.press(190, model, true).has_value());
    EXPECT_EQ(panel.page, ObjectsPage::objects);
    panel.page = ObjectsPage::document;
    // With two entries, 190 and 191 are valid and 192 is the first id past the end; it must
    // neither send a request nor switch the page.
    EXPECT_FALSE(panel.press(192, model, true).has_value());
    EXPECT_EQ(panel.page, ObjectsPage::document);
}

// The message line: its height from the room above the back button, and
// a refusal over a notice over the tool's note.
TEST(EditorObjectsPage, MessageLine) {
    struct Case {
        const char* label;
        std::int32_t height;
        ModelBuilder model;
        std::int32_t h;
        std::string text;
        ObjectsTone tone;
    };
    const std::string note = tui::tr("editor.objects.note.build");
    // The expected height is the room less 34, for the 4-unit gap and the 30-unit back button,
    // held between 60 and 80. So 113 gives 79, 114 gives 80, and 93 would give 59 but stays at 60.
    // At height 200 the room is negative and the lower limit still holds.
    const Case cases[] = {
        // The room is the height − 238.
        {"short: 93 units", 331, ModelBuilder{}, 60, note, ObjectsTone::muted},
        {"middle: 94 units", 332, ModelBuilder{}, 60, note, ObjectsTone::muted},
        {"middle: 113 units", 351, ModelBuilder{}, 79, note, ObjectsTone::muted},
        {"tall: 114 units", 352, ModelBuilder{}, 80, note, ObjectsTone::muted},
        {"too short for anything", 200, ModelBuilder{}, 60, note, ObjectsTone::muted},
        {"a result", 600, std::move(ModelBuilder{}.notice("Placed.", false)), 80, "Placed.",
         ObjectsTone::muted},
        {"a problem", 600, std::move(ModelBuilder{}.notice("No room.", true)), 80, "No room.",
         ObjectsTone::warning},
        {"a refusal over the notice", 600,
         std::move(ModelBuilder{}.notice("Placed.", false).refusal("Water.")), 80, "Water.",
         ObjectsTone::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorModel model = c.model.build();
        // With no owners the page can show the no-players note in place of the tool's own, as the
        // land unit case above does, so one owner is set.
        model.object_owners = 1;
        tapp::EditorPanel panel = objects_panel(c.height);
        panel.layout(model);
        const tui::Form::Widget* message = objects_message(panel.form);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->rect, (tui::Rect{12, 234, 256, c.h}));
        EXPECT_EQ(message->line_height, 20);
        EXPECT_EQ(message->text, c.text);
        EXPECT_EQ(message->tone, c.tone);
        const tavro_test::editor_panel::Probe back = probe(panel.form, 20);
        EXPECT_EQ(back.rect, (tui::Rect{12, 234 + c.h + 4, 256, 30}));
        EXPECT_EQ(back.text, tui::tr("editor.back"));
    }
    tapp::EditorPanel panel = objects_panel(600);
    // Going back is the panel's own matter: it changes page without sending the editor a request.
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, tapp::EditorModel{}, 20).has_value());
    EXPECT_EQ(panel.page, ObjectsPage::document);
}
