#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/scenario_models.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using ScenarioTestPage = tapp::EditorPanel::Page;
using ScenarioTestTone = tui::Form::Tone;
using ScenarioTestKind = tapp::EditorRequest::Kind;
using ScenarioWidgetKind = tui::Form::Widget::Kind;
using tavro_test::editor_panel::probe;
using tavro_test::editor_panel::scenario_description_model;
using tavro_test::editor_panel::scenario_found_model;
using tavro_test::editor_panel::scenario_goals_model;
using tavro_test::editor_panel::scenario_markers_model;
using tavro_test::editor_panel::scenario_script_model;

// A dialog page on a screen of that width, 1080 high: the goals dialog's
// content is then 604 high and as wide as the screen allows (944 at most).
tapp::EditorPanel scenario_dialog(ScenarioTestPage page, std::int32_t screen_width) {
    tapp::EditorPanel panel;
    panel.screen_width = screen_width;
    panel.screen_height = 1080;
    panel.side_left = screen_width - 300;
    panel.page = page;
    return panel;
}

// A page of the side column with that content height.
tapp::EditorPanel scenario_side(ScenarioTestPage page, std::int32_t height) {
    tapp::EditorPanel panel;
    panel.screen_width = 1280;
    panel.screen_height = 1024;
    panel.side_left = 1000;
    panel.height = height;
    panel.page = page;
    return panel;
}

// Screen widths that give the goals dialog content of these widths.
constexpr std::int32_t kScenarioWide = 1920;     // 944: six holders a row, two goal columns
constexpr std::int32_t kScenarioMiddle = 636;    // 542: three holders a row, two goal columns
constexpr std::int32_t kScenarioNarrow = 500;    // 406: three holders a row, one goal column
constexpr std::int32_t kScenarioFourTabs = 794;  // 700: four mission tabs fit

std::optional<tapp::EditorRequest> scenario_click(tapp::EditorPanel& panel, const tapp::EditorModel& model,
                                                  std::int32_t id,
                                                  tui::MouseButton button = tui::MouseButton::left) {
    return tavro_test::editor_panel::click(panel, model, id, button);
}

std::vector<std::int32_t> scenario_ids_between(const tui::Form& form, std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> ids;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.id >= first && w.id <= last) ids.push_back(w.id);
    }
    return ids;
}

const tui::Form::Widget* scenario_paragraph(const tui::Form& form) {
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == ScenarioWidgetKind::paragraph) return &w;
    }
    return nullptr;
}

std::vector<std::string> scenario_row_labels() {
    return {tui::tr("editor.scenario.name_de"),     tui::tr("editor.scenario.name_en"),
            tui::tr("editor.scenario.briefing_de"), tui::tr("editor.scenario.briefing_en"),
            tui::tr("editor.scenario.stars"),       tui::tr("editor.scenario.author"),
            tui::tr("editor.scenario.version"),     tui::tr("editor.scenario.limits")};
}

}  // namespace

// --- Goals dialog ----------------------------------------------------------

// "+" stops at the world's limit, "-" needs a mission; without missions
// the dialog holds the title, the two buttons, the note and Close only.
TEST(EditorScenarioGoals, AddAndRemoveFollowTheMissionCount) {
    struct Case {
        std::size_t missions;
        bool add;
        bool remove;
    };
    for (const Case c :
         {Case{0, true, false}, Case{1, true, true}, Case{15, true, true}, Case{16, false, true}}) {
        SCOPED_TRACE(c.missions);
        const tapp::EditorModel model = scenario_goals_model(c.missions, 4);
        tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
        panel.layout(model);
        EXPECT_EQ(probe(panel.form, 201).enabled, c.add);
        EXPECT_EQ(probe(panel.form, 202).enabled, c.remove);
        EXPECT_EQ(scenario_click(panel, model, 201).has_value(), c.add);
    }

    const tapp::EditorModel none = scenario_goals_model(0, 4);
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    panel.layout(none);
    std::vector<ScenarioWidgetKind> kinds;
    for (const tui::Form::Widget& w : panel.form.widgets) kinds.push_back(w.kind);
    const std::vector<ScenarioWidgetKind> expected = {
        ScenarioWidgetKind::panel,  ScenarioWidgetKind::label,     ScenarioWidgetKind::button,
        ScenarioWidgetKind::button, ScenarioWidgetKind::paragraph, ScenarioWidgetKind::button};
    EXPECT_EQ(kinds, expected);
    const tui::Form::Widget* note = scenario_paragraph(panel.form);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, tui::tr("editor.goals.none"));
    EXPECT_EQ(note->tone, ScenarioTestTone::muted);
    EXPECT_EQ(probe(panel.form, 20).text, tui::tr("editor.dialog.close"));
    EXPECT_FALSE(scenario_click(panel, none, 202).has_value());
}

// Adding chooses the mission about to come; removing and the text button
// act on the chosen one.
TEST(EditorScenarioGoals, ButtonsActOnTheChosenMission) {
    const tapp::EditorModel model = scenario_goals_model(3, 4);
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    ASSERT_FALSE(scenario_click(panel, model, 211).has_value());
    EXPECT_EQ(panel.goal_choice, 1U);
    const std::optional<tapp::EditorRequest> removed = scenario_click(panel, model, 202);
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->is(ScenarioTestKind::remove_goal));
    EXPECT_EQ(removed->index, 1U);

    panel.scroll = 20;
    const std::optional<tapp::EditorRequest> added = scenario_click(panel, model, 201);
    ASSERT_TRUE(added.has_value());
    EXPECT_TRUE(added->is(ScenarioTestKind::add_goal));
    EXPECT_EQ(panel.goal_choice, 3U);
    EXPECT_EQ(panel.scroll, 0U);

    panel.goal_choice = 2;
    EXPECT_FALSE(scenario_click(panel, model, 203).has_value());
    EXPECT_EQ(panel.page, ScenarioTestPage::goal_text);
    EXPECT_EQ(panel.text, "Text 3\nline two");
    EXPECT_EQ(panel.form.focus, tapp::EditorPanel::kTextField);
}

// Only as many tabs as fit are shown, ending at the chosen mission; only
// the first 16 missions get a tab, since the ids after them are holders.
TEST(EditorScenarioGoals, TabsShowTheChosenMission) {
    const tapp::EditorModel ten = scenario_goals_model(10, 2);
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioFourTabs);
    panel.goal_choice = 9;
    panel.layout(ten);
    EXPECT_EQ(scenario_ids_between(panel.form, 210, 225), (std::vector<std::int32_t>{216, 217, 218, 219}));
    EXPECT_TRUE(probe(panel.form, 219).selected);
    EXPECT_FALSE(probe(panel.form, 218).selected);
    EXPECT_EQ(probe(panel.form, 216).rect.x, panel.dialog_rect().x + 18);
    EXPECT_EQ(probe(panel.form, 216).text, "Mission 7");
    EXPECT_EQ(probe(panel.form, 219).rect.x, panel.dialog_rect().x + 18 + 3 * 116);

    // A choice below the tabs that fit shows the first tabs.
    panel.goal_choice = 2;
    panel.layout(ten);
    EXPECT_EQ(scenario_ids_between(panel.form, 210, 225), (std::vector<std::int32_t>{210, 211, 212, 213}));

    // A file with more missions than the world's limit: the choice and the
    // tabs stay among the first 16, and no tab takes a holder's id.
    const tapp::EditorModel twenty = scenario_goals_model(20, 2);
    tapp::EditorPanel wide = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    wide.goal_choice = 19;
    wide.layout(twenty);
    EXPECT_EQ(wide.goal_choice, 15U);
    EXPECT_TRUE(probe(wide.form, 225).selected);
    EXPECT_EQ(scenario_ids_between(wide.form, 226, 241), (std::vector<std::int32_t>{230, 231}));
    EXPECT_FALSE(probe(wide.form, 201).enabled);
}

// Holders come 3 a row on a narrow dialog and 6 on a wide one; the mission
// text line follows under the last row, its line feeds as blanks.
TEST(EditorScenarioGoals, HolderRowsAndTheTextLine) {
    struct Case {
        std::int32_t screen;
        std::int32_t per_row;
    };
    const tapp::EditorModel model = scenario_goals_model(3, 12);
    for (const Case c : {Case{kScenarioMiddle, 3}, Case{kScenarioWide, 6}}) {
        SCOPED_TRACE(c.per_row);
        tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, c.screen);
        panel.goal_choice = 1;
        panel.layout(model);
        const std::int32_t left = panel.dialog_rect().x + 18;
        const std::int32_t top = panel.dialog_rect().y + 8;
        const std::int32_t w = panel.dialog_rect().w - 36;
        const std::int32_t button_w = c.per_row == 3 ? (w - 12) / 3 : (w - 30) / 6;
        EXPECT_EQ(scenario_ids_between(panel.form, 230, 241).size(), 12U);
        const tui::Rect last = probe(panel.form, 229 + c.per_row).rect;
        EXPECT_EQ(last.x, left + (c.per_row - 1) * (button_w + 6));
        EXPECT_EQ(last.y, top + 92);
        const tui::Rect next = probe(panel.form, 230 + c.per_row).rect;
        EXPECT_EQ(next.x, left);
        EXPECT_EQ(next.y, top + 92 + 32);
        // Mission 2 is held by every slot from 1 on.
        EXPECT_FALSE(probe(panel.form, 230).selected);
        EXPECT_TRUE(probe(panel.form, 231).selected);
        EXPECT_EQ(probe(panel.form, 230).text, "Player 1");
        const std::int32_t rows = 12 / c.per_row;
        EXPECT_EQ(probe(panel.form, 203).rect.y, top + 98 + 32 * rows);
        const tui::Form::Widget* text =
            tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::label, "Text 2 line two");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->rect.y, top + 98 + 32 * rows);
    }

    const tapp::EditorModel bare = scenario_goals_model(1, 2, false);
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    panel.layout(bare);
    const tui::Form::Widget* none = tavro_test::editor_panel::widget_with(
        panel.form, ScenarioWidgetKind::label, tui::tr("editor.goals.no_text"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->tone, ScenarioTestTone::muted);
}

// The goal rows page by what they show: 20 a page in two columns on the
// wide dialog, 8 in one column on the narrow one; a row not used for the
// mission is subdued and cannot be stepped.
TEST(EditorScenarioGoals, GoalRowsInColumnsAndPages) {
    struct Case {
        std::int32_t screen;
        std::uint64_t page_rows;
        std::vector<std::uint64_t> starts;
    };
    const tapp::EditorModel model = scenario_goals_model(2, 12);
    for (const Case& c : {Case{kScenarioWide, 20, {0, 20}}, Case{kScenarioNarrow, 8, {0, 8, 16, 24}}}) {
        SCOPED_TRACE(c.page_rows);
        tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, c.screen);
        panel.layout(model);
        EXPECT_EQ(panel.rows_shown, c.page_rows);
        for (std::size_t p = 0; p < c.starts.size(); ++p) {
            SCOPED_TRACE(p);
            panel.layout(model);
            EXPECT_EQ(panel.scroll, c.starts[p]);
            const std::uint64_t on_page = std::min<std::uint64_t>(c.page_rows, 32 - c.starts[p]);
            EXPECT_EQ(scenario_ids_between(panel.form, 100, 119).size(), on_page);
            EXPECT_EQ(probe(panel.form, 100).text, "Value " + std::to_string(c.starts[p]));
            EXPECT_EQ(probe(panel.form, 18).enabled, p > 0);
            EXPECT_EQ(probe(panel.form, 19).enabled, p + 1 < c.starts.size());
            scenario_click(panel, model, 19);
        }
        // Forward stops at the last page; back returns page by page.
        panel.layout(model);
        EXPECT_EQ(panel.scroll, c.starts.back());
        for (std::size_t p = c.starts.size(); p-- > 1;) {
            scenario_click(panel, model, 18);
            panel.layout(model);
            EXPECT_EQ(panel.scroll, c.starts[p - 1]);
        }
    }

    // Two columns of 10 on the wide dialog: row 10 heads the second column.
    tapp::EditorPanel wide = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    wide.layout(model);
    const std::int32_t left = wide.dialog_rect().x + 18;
    const std::int32_t c = (wide.dialog_rect().w - 36 - 12) / 2;
    const tui::Rect first = probe(wide.form, 100).rect;
    const tui::Rect head = probe(wide.form, 110).rect;
    EXPECT_EQ(head.y, first.y);
    EXPECT_EQ(head.x, first.x + c + 12);
    EXPECT_EQ(first.x + first.w, left + c);
    EXPECT_EQ(probe(wide.form, 109).rect.y, first.y + 9 * 34);

    // Goal 3 is not used: its label is subdued and its button disabled.
    const tui::Form::Widget* label =
        tavro_test::editor_panel::widget_with(wide.form, ScenarioWidgetKind::label, "Goal 3");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->tone, ScenarioTestTone::muted);
    EXPECT_FALSE(probe(wide.form, 103).enabled);
    EXPECT_TRUE(probe(wide.form, 104).enabled);
    EXPECT_FALSE(scenario_click(wide, model, 103).has_value());
}

// A goal row steps up on a left click and down on a right one, with the
// row counted from the page's first; a holder button toggles its player.
TEST(EditorScenarioGoals, StepAndHolderRequests) {
    const tapp::EditorModel model = scenario_goals_model(3, 12);
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    panel.goal_choice = 2;
    scenario_click(panel, model, 19);
    ASSERT_EQ(panel.scroll, 20U);
    struct Case {
        std::int32_t id;
        tui::MouseButton button;
        std::uint64_t field;
        std::uint32_t value;
    };
    for (const Case c : {Case{102, tui::MouseButton::left, 22, 1}, Case{102, tui::MouseButton::right, 22, 0},
                         Case{111, tui::MouseButton::right, 31, 0}}) {
        SCOPED_TRACE(c.id);
        const std::optional<tapp::EditorRequest> step = scenario_click(panel, model, c.id, c.button);
        ASSERT_TRUE(step.has_value());
        EXPECT_TRUE(step->is(ScenarioTestKind::goal_step));
        EXPECT_EQ(step->index, 2U);
        EXPECT_EQ(step->goal_field, c.field);
        EXPECT_EQ(step->value, c.value);
    }
    // Rows past the mission's last goal do nothing when pressed.
    EXPECT_FALSE(panel.press(115, model, true).has_value());

    const std::optional<tapp::EditorRequest> holder = scenario_click(panel, model, 241);
    ASSERT_TRUE(holder.has_value());
    EXPECT_TRUE(holder->is(ScenarioTestKind::goal_holder));
    EXPECT_EQ(holder->index, 2U);
    EXPECT_EQ(holder->value, 11U);
}

// The text page of a mission: the stored text in the field, the note while
// it is empty, OK sending what is typed (also nothing), Cancel nothing.
TEST(EditorScenarioGoals, TextPageCommitsTheTypedText) {
    const tapp::EditorModel model = scenario_goals_model(2, 2);
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::goals, kScenarioWide);
    panel.goal_choice = 1;
    scenario_click(panel, model, 203);
    ASSERT_EQ(panel.page, ScenarioTestPage::goal_text);
    panel.layout(model);
    EXPECT_EQ(tavro_test::editor_panel::widget(panel.form, 16)->text, "Text 2 line two");
    EXPECT_NE(
        tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::label, "Text of mission 2"),
        nullptr);
    EXPECT_EQ(scenario_paragraph(panel.form)->text, "Text 2\nline two");

    panel.text.clear();
    panel.layout(model);
    const tui::Form::Widget* note = scenario_paragraph(panel.form);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, tui::tr("editor.goals.text_note"));
    EXPECT_EQ(note->tone, ScenarioTestTone::muted);
    // The dialog is 330 high: its content 314, the paragraph 196 high.
    EXPECT_EQ(note->rect.h, 314 - 118);
    EXPECT_EQ(probe(panel.form, 17).rect.y, panel.dialog_rect().y + 8 + 196 + 84);

    const std::optional<tapp::EditorRequest> sent = scenario_click(panel, model, 17);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->is(ScenarioTestKind::goal_text));
    EXPECT_EQ(sent->index, 1U);
    EXPECT_EQ(sent->text, "");
    EXPECT_EQ(panel.page, ScenarioTestPage::goals);

    scenario_click(panel, model, 203);
    EXPECT_FALSE(scenario_click(panel, model, 204).has_value());
    EXPECT_EQ(panel.page, ScenarioTestPage::goals);

    // With the mission gone the text page turns back to the goals.
    panel.page = ScenarioTestPage::goal_text;
    panel.goal_choice = 5;
    panel.layout(model);
    EXPECT_EQ(panel.page, ScenarioTestPage::goals);
    EXPECT_TRUE(probe(panel.form, 211).selected);
}

// --- Description dialog ----------------------------------------------------

// The stars and limits rows step (down on a right click), the other rows
// open the text page with the stored text under the row's label.
TEST(EditorScenarioDescription, RowsStepOrOpenTheTextPage) {
    const tapp::EditorModel model = scenario_description_model(scenario_row_labels());
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::scenario, kScenarioWide);
    panel.layout(model);
    EXPECT_EQ(scenario_ids_between(panel.form, 100, 119).size(), 8U);
    EXPECT_EQ(probe(panel.form, 268).text, "Packages (3)");
    const tui::Form::Widget* note = scenario_paragraph(panel.form);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, tui::tr("editor.scenario.note"));

    struct Case {
        std::int32_t id;
        tui::MouseButton button;
        std::uint32_t value;
    };
    for (const Case c : {Case{104, tui::MouseButton::right, 0}, Case{104, tui::MouseButton::left, 1},
                         Case{107, tui::MouseButton::left, 1}}) {
        SCOPED_TRACE(c.id);
        const std::optional<tapp::EditorRequest> step = scenario_click(panel, model, c.id, c.button);
        ASSERT_TRUE(step.has_value());
        EXPECT_TRUE(step->is(ScenarioTestKind::scenario_step));
        EXPECT_EQ(step->index, static_cast<std::uint64_t>(c.id - 100));
        EXPECT_EQ(step->value, c.value);
        EXPECT_EQ(panel.page, ScenarioTestPage::scenario);
    }

    EXPECT_FALSE(scenario_click(panel, model, 100).has_value());
    ASSERT_EQ(panel.page, ScenarioTestPage::scenario_text);
    EXPECT_EQ(panel.scenario_field, 0U);
    EXPECT_EQ(panel.text, "Stored 0");
    panel.layout(model);
    EXPECT_NE(tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::label, "Name (German)"),
              nullptr);
    EXPECT_EQ(tavro_test::editor_panel::widget(panel.form, 16)->text, "Stored 0");

    panel.text.clear();
    panel.layout(model);
    EXPECT_EQ(scenario_paragraph(panel.form)->text, tui::tr("editor.scenario.text_note"));
    const std::optional<tapp::EditorRequest> sent = scenario_click(panel, model, 17);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->is(ScenarioTestKind::scenario_text));
    EXPECT_EQ(sent->index, 0U);
    EXPECT_EQ(sent->text, "");
    EXPECT_EQ(panel.page, ScenarioTestPage::scenario);

    scenario_click(panel, model, 106);
    EXPECT_EQ(panel.text, "Stored 6");
    scenario_click(panel, model, 204);
    EXPECT_EQ(panel.page, ScenarioTestPage::scenario);
    scenario_click(panel, model, 269);
    EXPECT_EQ(panel.page, ScenarioTestPage::package_save);
}

// --- Find page -------------------------------------------------------------

// With room for 10 lines: 9 results show all of them, 25 show 9 and the
// line for the rest; no results or no text give their notes.
TEST(EditorScenarioFind, ResultsFitTheRoom) {
    struct Case {
        std::size_t found;
        std::string typed;
        std::size_t shown;
        const char* note;
        const char* more;
    };
    const Case cases[] = {
        {0, "", 0, "editor.find.note", nullptr},
        {0, "Nowhere", 0, "editor.find.none", nullptr},
        {9, "Match", 9, nullptr, nullptr},
        {25, "Match", 9, nullptr, "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        const tapp::EditorModel model = scenario_found_model(c.found);
        tapp::EditorPanel panel = scenario_side(ScenarioTestPage::find, 424);
        panel.text = c.typed;
        panel.layout(model);
        EXPECT_EQ(scenario_ids_between(panel.form, 100, 119).size(), c.shown);
        const tui::Form::Widget* note = scenario_paragraph(panel.form);
        EXPECT_EQ(note != nullptr, c.note != nullptr);
        if (note != nullptr && c.note != nullptr) {
            EXPECT_EQ(note->text, tui::tr(c.note));
        }
        const tui::Form::Widget* more = tavro_test::editor_panel::widget_with(
            panel.form, ScenarioWidgetKind::label,
            tui::tr("editor.find.more", {c.more != nullptr ? c.more : "0"}));
        EXPECT_EQ(more != nullptr, c.more != nullptr);
        if (more != nullptr) {
            EXPECT_EQ(more->rect.y, 66 + 9 * 32);
        }
        if (c.shown > 0) {
            const std::optional<tapp::EditorRequest> go = scenario_click(panel, model, 108);
            ASSERT_TRUE(go.has_value());
            EXPECT_TRUE(go->is(ScenarioTestKind::find));
            EXPECT_EQ(go->index, 8U);
        }
    }
}

// --- Markers page ----------------------------------------------------------

// A marker selected on the map turns the list to its page once; paging
// away afterwards is not undone while the selection stays.
TEST(EditorScenarioMarkers, ListFollowsTheSelectionMadeOnTheMap) {
    tapp::EditorModel model = scenario_markers_model(30, std::nullopt);
    tapp::EditorPanel panel = scenario_side(ScenarioTestPage::markers, 600);
    panel.layout(model);
    EXPECT_EQ(scenario_ids_between(panel.form, 100, 119).size(), 12U);
    EXPECT_FALSE(probe(panel.form, 18).enabled);
    EXPECT_TRUE(probe(panel.form, 19).enabled);
    EXPECT_FALSE(probe(panel.form, 260).enabled);
    EXPECT_EQ(probe(panel.form, 260).rect.y, 428);

    model.selected_marker = 25;
    panel.layout(model);
    EXPECT_EQ(panel.scroll, 24U);
    EXPECT_EQ(scenario_ids_between(panel.form, 100, 119).size(), 6U);
    EXPECT_TRUE(probe(panel.form, 101).selected);
    EXPECT_NE(tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::label, "marker_26"),
              nullptr);
    EXPECT_NE(tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::label, "point 25, 25"),
              nullptr);
    EXPECT_EQ(probe(panel.form, 260).rect.y, 428 + 26);
    EXPECT_TRUE(probe(panel.form, 260).enabled);
    EXPECT_FALSE(probe(panel.form, 19).enabled);

    scenario_click(panel, model, 18);
    panel.layout(model);
    EXPECT_EQ(panel.scroll, 12U);

    const std::optional<tapp::EditorRequest> chosen = scenario_click(panel, model, 103);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->is(ScenarioTestKind::marker_rename));
    EXPECT_EQ(chosen->index, 15U);
    const std::optional<tapp::EditorRequest> removed = scenario_click(panel, model, 261);
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->is(ScenarioTestKind::marker_remove));
    EXPECT_EQ(removed->index, 25U);
}

// Few markers need no paging buttons; none give the note; a notice shows
// under the buttons where the page has room, in the tone of its outcome.
TEST(EditorScenarioMarkers, ShortListsAndTheNotice) {
    struct Case {
        std::size_t markers;
        bool paging;
        std::int32_t rename_y;
    };
    for (const Case c : {Case{0, false, 130}, Case{12, false, 100 + 12 * 24 + 4}, Case{13, true, 428}}) {
        SCOPED_TRACE(c.markers);
        tapp::EditorModel model = scenario_markers_model(c.markers, std::nullopt);
        model.notice = "Marker deleted: marker_1";
        model.notice_problem = c.markers == 13;
        tapp::EditorPanel panel = scenario_side(ScenarioTestPage::markers, 620);
        panel.layout(model);
        EXPECT_EQ(probe(panel.form, 19).found, c.paging);
        EXPECT_EQ(probe(panel.form, 260).rect.y, c.rename_y);
        EXPECT_EQ(tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::label,
                                                        tui::tr("editor.markers.none")) != nullptr,
                  c.markers == 0);
        const tui::Form::Widget* notice = tavro_test::editor_panel::widget_with(
            panel.form, ScenarioWidgetKind::paragraph, "Marker deleted: marker_1");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->rect.y, c.rename_y + 74);
        EXPECT_EQ(notice->rect.y + notice->rect.h, 620 - 4);
        EXPECT_EQ(notice->tone, c.markers == 13 ? ScenarioTestTone::warning : ScenarioTestTone::muted);
    }
    // Too little room below the buttons: no notice.
    tapp::EditorModel model = scenario_markers_model(13, std::nullopt);
    model.notice = "Marker set: marker_14";
    tapp::EditorPanel panel = scenario_side(ScenarioTestPage::markers, 428 + 117);
    panel.layout(model);
    EXPECT_EQ(tavro_test::editor_panel::widget_with(panel.form, ScenarioWidgetKind::paragraph, model.notice),
              nullptr);
}

// The rename page takes the marker's name whole; a capital letter turns
// the rule to a warning and disables OK, a valid name is sent.
TEST(EditorScenarioMarkers, RenameOnlyValidNames) {
    const tapp::EditorModel model = scenario_markers_model(3, 1);
    tapp::EditorPanel panel = scenario_side(ScenarioTestPage::markers, 600);
    scenario_click(panel, model, 260);
    ASSERT_EQ(panel.page, ScenarioTestPage::marker_name);
    EXPECT_EQ(panel.text, "marker_2");
    EXPECT_TRUE(panel.form.focus_selected);
    EXPECT_EQ(panel.marker_choice, 1U);

    panel.type("Harbour");
    panel.layout(model);
    EXPECT_FALSE(probe(panel.form, 17).enabled);
    EXPECT_EQ(scenario_paragraph(panel.form)->tone, ScenarioTestTone::warning);
    EXPECT_FALSE(panel.press(17, model, true).has_value());
    EXPECT_EQ(panel.page, ScenarioTestPage::marker_name);

    panel.text = "harbour_1";
    panel.layout(model);
    EXPECT_TRUE(probe(panel.form, 17).enabled);
    EXPECT_EQ(scenario_paragraph(panel.form)->tone, ScenarioTestTone::muted);
    const std::optional<tapp::EditorRequest> renamed = scenario_click(panel, model, 17);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_TRUE(renamed->is(ScenarioTestKind::marker_name));
    EXPECT_EQ(renamed->index, 1U);
    EXPECT_EQ(renamed->text, "harbour_1");
    EXPECT_EQ(panel.page, ScenarioTestPage::markers);

    scenario_click(panel, model, 260);
    EXPECT_FALSE(scenario_click(panel, model, 262).has_value());
    EXPECT_EQ(panel.page, ScenarioTestPage::markers);

    // The selection gone: the rename page turns back to the list.
    panel.page = ScenarioTestPage::marker_name;
    panel.layout(scenario_markers_model(3, std::nullopt));
    EXPECT_EQ(panel.page, ScenarioTestPage::markers);
}

// --- Script dialog ---------------------------------------------------------

// Without a script: "no script", "-", no check paragraph, Remove disabled;
// with one its size, its check in the tone of the outcome; Reload needs
// the remembered file.
TEST(EditorScenarioScript, DialogFollowsTheScript) {
    struct Case {
        const char* label;
        tapp::EditorModel model;
        std::string size;
        std::string file;
        std::string check;
        ScenarioTestTone tone;
        bool reload;
        bool remove;
    };
    const Case cases[] = {
        {"none", scenario_script_model(0, 0, "", false, ""), "no script", "-", "", ScenarioTestTone::normal,
         false, false},
        {"fine, file gone", scenario_script_model(2049, 40, "coast.lua", false, ""), "40 lines, 3 KB",
         "coast.lua", tui::tr("editor.script.fine"), ScenarioTestTone::muted, false, true},
        {"problem", scenario_script_model(1024, 3, "coast.lua", true, "[string]:2: 'end' expected"),
         "3 lines, 1 KB", "coast.lua", "Error in the script: [string]:2: 'end' expected",
         ScenarioTestTone::warning, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::script, kScenarioWide);
        panel.layout(c.model);
        std::vector<const tui::Form::Widget*> entries;
        std::vector<const tui::Form::Widget*> paragraphs;
        for (const tui::Form::Widget& w : panel.form.widgets) {
            if (w.kind == ScenarioWidgetKind::entry) entries.push_back(&w);
            if (w.kind == ScenarioWidgetKind::paragraph) paragraphs.push_back(&w);
        }
        ASSERT_EQ(entries.size(), 2U);
        EXPECT_EQ(entries[0]->detail, c.size);
        EXPECT_EQ(entries[1]->detail, c.file);
        ASSERT_EQ(paragraphs.size(), c.check.empty() ? 1U : 2U);
        if (!c.check.empty()) {
            EXPECT_EQ(paragraphs[0]->text, c.check);
            EXPECT_EQ(paragraphs[0]->tone, c.tone);
        }
        EXPECT_EQ(paragraphs.back()->text, tui::tr("editor.script.note"));
        const std::int32_t top = panel.dialog_rect().y + 8;
        EXPECT_EQ(paragraphs.back()->rect.y, top + (c.check.empty() ? 92 : 156));
        EXPECT_EQ(probe(panel.form, 263).rect.y, paragraphs.back()->rect.y + 86);
        EXPECT_TRUE(probe(panel.form, 263).enabled);
        EXPECT_EQ(probe(panel.form, 264).enabled, c.reload);
        EXPECT_EQ(probe(panel.form, 265).enabled, c.remove);
        EXPECT_EQ(panel.press(264, c.model, true).has_value(), c.reload);
        EXPECT_EQ(panel.press(265, c.model, true).has_value(), c.remove);
    }
}

// Load lists the scripts folder; a listed file loads and returns here.
TEST(EditorScenarioScript, LoadListsAndChoosesAFile) {
    tapp::EditorModel model = scenario_script_model(0, 0, "", false, "");
    tapp::EditorPanel panel = scenario_dialog(ScenarioTestPage::script, kScenarioWide);
    panel.scroll = 4;
    const std::optional<tapp::EditorRequest> listed = scenario_click(panel, model, 263);
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->is(ScenarioTestKind::script_files));
    EXPECT_EQ(panel.page, ScenarioTestPage::open_script);
    EXPECT_EQ(panel.scroll, 0U);
    model.files = {{"coast.lua", "Own scripts"}, {"harbour.lua", "Own scripts"}};
    const std::optional<tapp::EditorRequest> loaded = panel.press(101, model, true);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->is(ScenarioTestKind::script_load));
    EXPECT_EQ(loaded->index, 1U);
    EXPECT_EQ(panel.page, ScenarioTestPage::script);
    // The check's lines lead here and to the description.
    panel.page = ScenarioTestPage::check;
    panel.press(271, model, true);
    EXPECT_EQ(panel.page, ScenarioTestPage::scenario);
    panel.press(266, model, true);
    EXPECT_EQ(panel.page, ScenarioTestPage::script);
}
