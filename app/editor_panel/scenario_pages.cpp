/*
 * Lays out the editor panel's pages for goals, mission and description texts, the scenario
 * description, search results, markers and the script, and answers presses on them. Each layout
 * function draws from the EditorModel into the shared form under numeric button ids;
 * scenario_press_id tells whether an id is handled here, and press_scenario either changes the
 * panel's own state or returns an EditorRequest for the model. The pages share text, scroll,
 * goal_choice and the page value. Layout also repairs that state, clamping goal_choice and scroll
 * or falling back to the parent page when its subject is gone, and row presses add the scroll it
 * left to the row number.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "sim/world/scenario_checks.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using ScenarioPage = EditorPanel::Page;
using ScenarioTone = ui::Form::Tone;
using ScenarioKind = EditorRequest::Kind;

// The goals dialog's buttons, tabs and holders.
constexpr std::int32_t kScenarioAddGoal = 201;
constexpr std::int32_t kScenarioRemoveGoal = 202;
constexpr std::int32_t kScenarioGoalTextButton = 203;
constexpr std::int32_t kScenarioTextCancel = 204;
// The tabs take ids 210 to 225, sixteen from here, which stays below the first holder button at
// 230. press_scenario subtracts this base to get the mission number, so 213 is mission 3 counted
// from zero.
constexpr std::int32_t kScenarioFirstTab = 210;
// Tab ids end where the holder buttons begin, so only this many missions
// get a tab: the most a world holds.
constexpr std::uint64_t kScenarioTabs = 16;
constexpr std::int32_t kScenarioFirstHolder = 230;
// Twelve holders take ids 230 to 241 and so keep clear of the marker buttons from 260 on. Both
// layout_goal_holders and the press ranges rely on this count.
constexpr std::uint64_t kScenarioHolders = 12;
constexpr std::int32_t kScenarioMarkerRename = 260;
constexpr std::int32_t kScenarioMarkerRemove = 261;
constexpr std::int32_t kScenarioMarkerCancel = 262;
constexpr std::int32_t kScenarioScriptLoad = 263;
constexpr std::int32_t kScenarioScriptReload = 264;
constexpr std::int32_t kScenarioScriptRemove = 265;
constexpr std::int32_t kScenarioOpenScript = 266;
constexpr std::int32_t kScenarioOpenDescription = 271;
// Row ids 100 to 119 are used by four pages here and by the test-as page for its players. The id
// alone therefore does not say what was pressed; the current page has to be looked at as well.
constexpr std::int32_t kScenarioFirstRow = 100;
constexpr std::int32_t kScenarioLastRow = 119;
constexpr std::int32_t kScenarioClose = 20;

constexpr std::size_t kScenarioDescriptionRows = 8;
// Equals the number of row ids from 100 to 119, so each result button shown has an id that
// press_scenario still takes for a row.
constexpr std::uint64_t kScenarioMaxFound = 20;
// Twelve rows of 24 end at top + 388, just above the paging buttons that layout_marker_rows puts
// at top + 392. A larger page would run into them.
constexpr std::uint64_t kScenarioMarkerPage = 12;

// The description rows whose value is stepped rather than typed.
bool scenario_stepped_row(std::uint64_t row) {
    // Asked both by layout_scenario, to choose the kind of button, and by press_scenario_row, to
    // choose between a step request and the text page. Sharing the test keeps the look of a row
    // and its effect in agreement.
    return row == static_cast<std::uint64_t>(EditorScenarioRow::stars) ||
           row == static_cast<std::uint64_t>(EditorScenarioRow::limits);
}

// A text in one line: line feeds become blanks.
std::string scenario_one_line(std::string text) {
    // The text came in by value, so the caller's string keeps its line feeds and only this copy is
    // flattened.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Caps at 2^30 before narrowing, so a huge count cannot turn negative: 5000000000 gives
// 1073741824, while 7 stays 7.
std::int32_t scenario_i32(std::uint64_t v) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(v, 1U << 30));
}

// The missions the goals page chooses among.
std::uint64_t scenario_missions(const EditorModel& model) {
    return std::min<std::uint64_t>(model.missions.size(), kScenarioTabs);
}

// False for each choice when there are no missions. Presses ask this again because goal_choice is
// kept between layouts and the model may have lost missions since it was set.
bool scenario_names_mission(const EditorModel& model, std::uint64_t choice) {
    return choice < scenario_missions(model);
}

// A selection past the end of the markers counts as no selection, so callers may index
// model.markers with the result without a further check.
std::optional<std::uint64_t> scenario_selected_marker(const EditorModel& model) {
    if (!model.selected_marker.has_value() || *model.selected_marker >= model.markers.size())
        return std::nullopt;
    return model.selected_marker;
}

EditorRequest scenario_request(ScenarioKind kind, std::uint64_t index) {
    EditorRequest request(kind);
    request.index = index;
    return request;
}

}  // namespace

// --- Goals dialog ----------------------------------------------------------

void EditorPanel::layout_goals(const EditorModel& model) {
    const std::uint64_t n = scenario_missions(model);
    // q is a quarter of the width after three gaps of 6, and t about half of that. A width of 418
    // gives q = 100 and t = 50.
    const std::int32_t t = (width - 18) / 8;
    const std::int32_t q = (width - 18) / 4;
    form.label({left, top + 6, width, 28}, ui::tr("editor.goals.title"), ui::Align::left,
               ScenarioTone::highlight);
    // Brings the choice back after a mission is removed: choice 2 with two missions left becomes
    // 1. It also covers a choice set ahead by the add button when no mission followed. The test
    // for zero comes first because n - 1 would wrap around.
    goal_choice = n == 0 ? 0 : std::min(goal_choice, n - 1);
    layout_goal_tabs(model, t);
    // Must return before the missions are indexed below. The tabs are already laid out, so "+" can
    // still be pressed on an empty list.
    if (n == 0) {
        form.paragraph({left, top + 72, width, 80}, ui::tr("editor.goals.none"), ScenarioTone::muted, 20, {});
        form.button(kScenarioClose, {left + width - q, top + height - 34, q, 30},
                    ui::tr("editor.dialog.close"), true, false);
        return;
    }
    const EditorMission& mission = model.missions[goal_choice];
    const std::int32_t y = layout_goal_holders(model, mission);
    form.label({left, y, width - q - 6, 30},
               mission.text.empty() ? ui::tr("editor.goals.no_text") : scenario_one_line(mission.text),
               ui::Align::left, mission.text.empty() ? ScenarioTone::muted : ScenarioTone::normal);
    form.button(kScenarioGoalTextButton, {left + width - q, y, q, 30}, ui::tr("editor.goals.text"), true,
                false);
    layout_goal_rows(mission, y, q);
    form.button(kScenarioClose, {left + width - q, top + height - 34, q, 30}, ui::tr("editor.dialog.close"),
                true, false);
}

// As many tabs as fit before "+" and "-", the chosen one always among them.
void EditorPanel::layout_goal_tabs(const EditorModel& model, std::int32_t t) {
    const std::uint64_t n = scenario_missions(model);
    // A tab is 110 wide with a gap of 6. At width 418 and t = 50 there are 312 left for tabs, so k
    // = 2. At least one is kept, since k = 0 would show no tab at all.
    const auto k = static_cast<std::uint64_t>(std::max(1, (width - 2 * t - 6) / 116));
    // Shifts the window just far enough that the chosen tab is its last one. With k = 2 and choice
    // 4 it starts at 3 and shows the tabs labelled 4 and 5.
    const std::uint64_t first = goal_choice < k ? 0 : goal_choice - k + 1;
    for (std::uint64_t i = first; i < n && i < first + k; ++i) {
        // The position counts from the window's start but the id from the first mission, so a
        // press needs no knowledge of the shift.
        const std::int32_t place = scenario_i32(i - first);
        form.button(kScenarioFirstTab + scenario_i32(i), {left + 116 * place, top + 36, 110, 30},
                    ui::tr("editor.goals.mission", {std::to_string(i + 1)}), true, i == goal_choice);
    }
    form.button(kScenarioAddGoal, {left + width - 2 * t - 6, top + 36, t, 30}, "+",
                model.missions.size() < model.mission_limit, false);
    form.button(kScenarioRemoveGoal, {left + width - t, top + 36, t, 30}, "-", n > 0, false);
}

// The holder buttons; gives the top of the mission text line under them.
std::int32_t EditorPanel::layout_goal_holders(const EditorModel& model, const EditorMission& mission) {
    form.label({left, top + 72, width, 20}, ui::tr("editor.goals.holders"), ui::Align::left,
               ScenarioTone::normal);
    // The loop reads model.players and mission.holders at the same index, so the shorter one sets
    // the limit, and the twelve button ids cap it further.
    const std::uint64_t count =
        std::min({static_cast<std::uint64_t>(mission.holders.size()),
                  static_cast<std::uint64_t>(model.players.size()), kScenarioHolders});
    // Three buttons a row leave two gaps of 6, six leave five gaps. At width 630 each of the six
    // is 100 wide.
    const std::int32_t per_row = width < 600 ? 3 : 6;
    const std::int32_t w = width < 600 ? (width - 12) / 3 : (width - 30) / 6;
    for (std::uint64_t j = 0; j < count; ++j) {
        const std::int32_t i = scenario_i32(j);
        form.button(kScenarioFirstHolder + i,
                    {left + (i % per_row) * (w + 6), top + 92 + 32 * (i / per_row), w, 30},
                    model.players[j].label, true, mission.holders[j]);
    }
    // Rounds up to whole rows: 7 holders at 3 a row make 3 rows, and the result is top + 194. With
    // no holders it is top + 98.
    const std::int32_t rows = (scenario_i32(count) + per_row - 1) / per_row;
    return top + 98 + 32 * rows;
}

// The goal rows of the page from `scroll`, in one column or two, and the
// paging buttons when not all rows fit.
void EditorPanel::layout_goal_rows(const EditorMission& mission, std::int32_t y, std::int32_t q) {
    const std::uint64_t count = mission.goals.size();
    const bool two = width >= 500;
    // The rows start 38 below y and 40 are kept at the bottom for the buttons, together the 78.
    // With 418 from y to the bottom, 340 / 34 gives 10 rows. The floor of one also keeps page_rows
    // from being zero, by which the code below divides.
    const std::int32_t fit = std::max(1, (top + height - y - 78) / 34);
    // Twenty is the number of row ids, so ten rows in two columns just use them all; a taller
    // panel shows no more.
    const std::uint64_t page_rows =
        std::min<std::uint64_t>(20, static_cast<std::uint64_t>(fit) * (two ? 2 : 1));
    rows_shown = page_rows;
    // The start of the last page that has rows. With 20 a page, 45 goals give 40, and 40 goals
    // give 20 rather than an empty page at 40. Clamping scroll to it matters after switching to a
    // mission with fewer goals or after the panel changes size.
    const std::uint64_t last_start = count == 0 ? 0 : (count - 1) / page_rows * page_rows;
    scroll = std::min(scroll, last_start);
    const std::int32_t c = two ? (width - 12) / 2 : width;
    // The left column is filled first. With 20 rows a page each column takes 10, so row 13 lands
    // in the right column at the fourth place.
    const std::uint64_t per_column = two ? (page_rows + 1) / 2 : page_rows;
    const std::int32_t label_w = c * 62 / 100 - 6;
    for (std::uint64_t j = 0; j < page_rows && scroll + j < count; ++j) {
        const EditorRule& row = mission.goals[scroll + j];
        const std::int32_t x = left + scenario_i32(j / per_column) * (c + 12);
        const std::int32_t row_y = y + 38 + 34 * scenario_i32(j % per_column);
        form.label({x, row_y, label_w, 30}, row.label, ui::Align::left,
                   row.used ? ScenarioTone::normal : ScenarioTone::muted);
        // The id counts from the top of the page; press_scenario_row adds scroll to find the goal.
        // Rows that are not in use get a disabled button next to a muted label.
        form.cycle_button(kScenarioFirstRow + scenario_i32(j), {x + label_w + 6, row_y, c - label_w - 6, 30},
                          row.value, row.used);
    }
    if (page_rows >= count) return;
    // The two paging buttons together fill the left quarter, with the remainder going to the
    // second: q = 101 gives widths 47 and 48 around the gap of 6.
    const std::int32_t back_w = (q - 6) / 2;
    form.button(18, {left, top + height - 34, back_w, 30}, "<", scroll > 0, false);
    form.button(19, {left + back_w + 6, top + height - 34, q - 6 - back_w, 30}, ">",
                scroll + page_rows < count, false);
}

// --- Text page of a mission or a description field -------------------------

void EditorPanel::layout_goal_text(const EditorModel& model) {
    // One layout serves two pages: the text of the chosen mission and that of a description field.
    // Only the page value tells them apart.
    const bool goal = page == ScenarioPage::goal_text;
    // The mission may have gone while its text was open. The page then changes back, focus is
    // dropped, and the goals are laid out in the same call so that the panel is not left blank.
    if (goal && !scenario_names_mission(model, goal_choice)) {
        page = ScenarioPage::goals;
        remove_focus();
        layout_goals(model);
        return;
    }
    std::string title;
    if (goal) {
        title = ui::tr("editor.goals.text_title", {std::to_string(goal_choice + 1)});
    } else if (scenario_field < model.scenario_rows.size()) {
        title = model.scenario_rows[scenario_field].label;
    }
    form.label({left, top + 6, width, 28}, std::move(title), ui::Align::left, ScenarioTone::highlight);
    // The field shows a flattened copy while text itself keeps its line feeds, which the paragraph
    // below still displays as separate lines.
    form.field(kTextField, {left, top + 40, width, 32}, scenario_one_line(text), false);
    // Sized so that the buttons at top + p + 84 land 34 above the bottom: height 300 gives p = 182
    // and buttons at top + 266. Below a height of 159 the paragraph stays at 40 and the buttons at
    // top + 124.
    const std::int32_t p = height >= 159 ? height - 118 : 40;
    if (text.empty()) {
        form.paragraph({left, top + 78, width, p},
                       ui::tr(goal ? "editor.goals.text_note" : "editor.scenario.text_note"),
                       ScenarioTone::muted, 20, {});
    } else {
        form.paragraph({left, top + 78, width, p}, text, ScenarioTone::normal, 20, {});
    }
    const std::int32_t half = (width - 6) / 2;
    // Id 17 is also the accept button of the marker name page and lies outside the ids
    // scenario_press_id takes. The cancel buttons of the two pages have separate ids, since they
    // lead back to different pages.
    form.button(17, {left, top + p + 84, half, 30}, ui::tr("editor.city.rename_ok"), true, false);
    form.button(kScenarioTextCancel, {left + half + 6, top + p + 84, half, 30}, ui::tr("editor.cancel"), true,
                false);
}

// --- Description dialog ----------------------------------------------------

void EditorPanel::layout_scenario(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.scenario.title"), ui::Align::left,
               ScenarioTone::highlight);
    const std::int32_t label_w = width * 45 / 100 - 6;
    std::int32_t y = top + 38;
    // press_scenario_row applies the same limit of eight, so further rows in the model are neither
    // shown nor pressable.
    const std::size_t rows = std::min(model.scenario_rows.size(), kScenarioDescriptionRows);
    for (std::size_t i = 0; i < rows; ++i) {
        const EditorRule& row = model.scenario_rows[i];
        form.label({left, y, label_w, 30}, row.label, ui::Align::left, ScenarioTone::normal);
        const ui::Rect value{left + label_w + 6, y, width - label_w - 6, 30};
        const std::int32_t id = kScenarioFirstRow + static_cast<std::int32_t>(i);
        if (scenario_stepped_row(i)) {
            form.cycle_button(id, value, row.value, true);
        } else {
            form.button(id, value, row.value, true, false);
        }
        y += 34;
    }
    const std::int32_t room = top + height - y;
    // The note needs 4 above it, a gap of 6 and the 34 of the bottom buttons. With 84 left it is
    // 40 high, with 103 it is 59, and from 104 on it stays at 60; with less than 84 it is left
    // out.
    if (room > 83) {
        form.paragraph({left, y + 4, width, room <= 103 ? room - 44 : 60}, ui::tr("editor.scenario.note"),
                       ScenarioTone::muted, 20, {});
    }
    const std::int32_t foot = top + height - 34;
    const std::int32_t m = (width - 18) / 4;
    form.button(268, {left, foot, m, 30},
                ui::tr("editor.packages.button", {std::to_string(model.required_packages.size())}), true,
                false);
    // The middle button spans two quarters and the gap between them, so the three buttons and
    // their gaps add up to 4 * m + 18.
    form.button(269, {left + m + 6, foot, 2 * m + 6, 30}, ui::tr("editor.package_save.button"), true, false);
    form.button(kScenarioClose, {left + width - m, foot, m, 30}, ui::tr("editor.dialog.close"), true, false);
}

// --- Find page -------------------------------------------------------------

void EditorPanel::layout_find(const EditorModel& model) {
    form.label({left, top + 4, width, 24}, ui::tr("editor.find.title"), ui::Align::left,
               ScenarioTone::highlight);
    form.field(kTextField, {left, top + 32, width, 28}, text, false);
    const std::int32_t y = top + 66;
    // The height left for results between the field above and the back button below. It is
    // negative in a very low panel, hence the lower bounds where it is used.
    const std::int32_t a = height - 104;
    if (text.empty() || model.found.empty()) {
        form.paragraph({left, y, width, std::max(a, 20)},
                       ui::tr(text.empty() ? "editor.find.note" : "editor.find.none"), ScenarioTone::muted,
                       20, {});
    }
    if (!text.empty()) {
        const std::uint64_t f = model.found.size();
        const auto s = static_cast<std::uint64_t>(std::max(0, a / 32));
        // If not all results fit, one line is given up for the count of the rest. With a = 200
        // there are 6 lines: 6 results all show, 9 results show 5 and "more" says 4. When a is
        // below 32 there is no line to give up, and s - 1 would wrap around, so none are shown.
        const std::uint64_t shown = std::min(s >= f ? f : (a < 32 ? 0 : s - 1), kScenarioMaxFound);
        for (std::uint64_t i = 0; i < shown; ++i) {
            const std::int32_t line = scenario_i32(i);
            form.button(kScenarioFirstRow + line, {left, y + 32 * line, width, 30}, model.found[i], true,
                        false);
        }
        if (shown < f) {
            form.label({left, y + 32 * scenario_i32(shown), width, 30},
                       ui::tr("editor.find.more", {std::to_string(f - shown)}), ui::Align::left,
                       ScenarioTone::muted);
        }
    }
    form.button(kScenarioClose, {left, top + height - 34, width, 30}, ui::tr("editor.back"), true, false);
}

// --- Markers page ----------------------------------------------------------

void EditorPanel::layout_markers(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.markers.title"), ui::Align::left,
               ScenarioTone::highlight);
    form.paragraph({left, top + 36, width, 60}, ui::tr("editor.markers.note"), ScenarioTone::muted, 20, {});
    const std::optional<std::uint64_t> selected = scenario_selected_marker(model);
    // Comes before the selection's text and buttons because its height depends on the number of
    // markers and on whether paging buttons are needed.
    std::int32_t y = layout_marker_rows(model);
    if (selected.has_value()) {
        form.label({left, y, width, 24}, model.markers[*selected].text, ui::Align::left, ScenarioTone::muted);
        y += 26;
    }
    form.button(kScenarioMarkerRename, {left, y, width, 30}, ui::tr("editor.markers.rename"),
                selected.has_value(), false);
    form.button(kScenarioMarkerRemove, {left, y + 36, width, 30}, ui::tr("editor.markers.remove"),
                selected.has_value(), false);
    const std::int32_t bottom = top + height;
    // The buttons end at y + 66 and the notice runs from y + 74 to 4 above the bottom. The test
    // makes sure it gets a height of at least 40; otherwise it is left out.
    if (!model.notice.empty() && bottom - y > 117) {
        form.paragraph({left, y + 74, width, bottom - 4 - (y + 74)}, model.notice,
                       model.notice_problem ? ScenarioTone::warning : ScenarioTone::muted, 20, {});
    }
}

// The list of markers, turned to a selection made on the map; gives where
// the page goes on under it.
std::int32_t EditorPanel::layout_marker_rows(const EditorModel& model) {
    const std::uint64_t g = model.markers.size();
    if (g == 0) {
        marker_seen = model.selected_marker;
        form.label({left, top + 100, width, 24}, ui::tr("editor.markers.none"), ui::Align::left,
                   ScenarioTone::muted);
        return top + 130;
    }
    // Keeps scroll on a page that exists after markers were removed: 30 markers allow at most 24.
    // It also means g - scroll below cannot wrap around.
    scroll = std::min(scroll, (g - 1) / kScenarioMarkerPage * kScenarioMarkerPage);
    const std::optional<std::uint64_t> selected = scenario_selected_marker(model);
    // Turns the page only when the selection differs from the one seen at the last layout. Marker
    // 17 opens the page from 12. Without the comparison each layout would jump back and the list
    // could not be paged away from the selection.
    if (selected.has_value() && marker_seen != selected) {
        scroll = *selected / kScenarioMarkerPage * kScenarioMarkerPage;
    }
    // Has to follow the comparison above; stored earlier, it would hide a new selection.
    marker_seen = model.selected_marker;
    const std::uint64_t shown = std::min(kScenarioMarkerPage, g - scroll);
    for (std::uint64_t j = 0; j < shown; ++j) {
        const std::int32_t y = top + 100 + 24 * scenario_i32(j);
        form.row(kScenarioFirstRow + scenario_i32(j), {left, y, width, 22}, selected == scroll + j);
        form.label({left + 4, y, width - 8, 22}, model.markers[scroll + j].name, ui::Align::left,
                   ScenarioTone::normal);
    }
    // A single page ends right under its rows, so 5 markers give top + 224. With paging the
    // buttons keep a fixed place, even when the last page is short.
    if (g <= kScenarioMarkerPage) return top + 100 + 24 * scenario_i32(shown) + 4;
    const std::int32_t half = (width - 6) / 2;
    form.button(18, {left, top + 392, half, 30}, ui::tr("editor.previous"), scroll > 0, false);
    form.button(19, {left + half + 6, top + 392, half, 30}, ui::tr("editor.next"),
                scroll + kScenarioMarkerPage < g, false);
    return top + 428;
}

void EditorPanel::layout_marker_name(const EditorModel& model) {
    // If the marker is deselected or removed while its name is being typed, the page returns to
    // the list, drops focus and lays the list out at once.
    if (!scenario_selected_marker(model).has_value()) {
        page = ScenarioPage::markers;
        remove_focus();
        layout_markers(model);
        return;
    }
    form.label({left, top + 6, width, 28}, ui::tr("editor.markers.rename_title"), ui::Align::left,
               ScenarioTone::highlight);
    form.field(kTextField, {left, top + 40, width, 32}, text, false);
    // Checked again at each layout, so the rule's tone and the accept button follow the text as it
    // is typed.
    const bool valid = sim::valid_marker_name(text);
    form.paragraph({left, top + 78, width, 60}, ui::tr("editor.markers.name_rule"),
                   valid ? ScenarioTone::muted : ScenarioTone::warning, 20, {});
    const std::int32_t half = (width - 6) / 2;
    form.button(17, {left, top + 144, half, 30}, ui::tr("editor.city.rename_ok"), valid, false);
    form.button(kScenarioMarkerCancel, {left + half + 6, top + 144, half, 30}, ui::tr("editor.cancel"), true,
                false);
}

// --- Script dialog ---------------------------------------------------------

void EditorPanel::layout_script(const EditorModel& model) {
    form.label({left, top + 6, width, 28}, ui::tr("editor.script.title"), ui::Align::left,
               ScenarioTone::highlight);
    const bool has_script = model.script_size != 0;
    // The size is given in units of 1024 bytes, rounded up: 2048 bytes count as 2 and 2049 as 3,
    // so a small script does not read as 0.
    const std::string size =
        has_script ? ui::tr("editor.script.lines",
                            {std::to_string(model.script_lines),
                             std::to_string(model.script_size / 1024 + (model.script_size % 1024 != 0))})
                   : ui::tr("editor.script.none");
    form.entry({left, top + 40, width, 24}, ui::tr("editor.script.size"), size, ScenarioTone::muted,
               ScenarioTone::normal);
    form.entry({left, top + 64, width, 24}, ui::tr("editor.script.file"),
               model.script_file_name.empty() ? std::string("-") : model.script_file_name,
               ScenarioTone::muted, ScenarioTone::normal);
    std::int32_t y = top + 92;
    if (has_script) {
        if (!model.script_problem.empty()) {
            form.paragraph({left, y, width, 60}, ui::tr("editor.script.problem", {model.script_problem}),
                           ScenarioTone::warning, 20, {});
        } else {
            form.paragraph({left, y, width, 60}, ui::tr("editor.script.fine"), ScenarioTone::muted, 20, {});
        }
        // Makes room for the verdict on the script. Without a script there is no verdict, and the
        // note and buttons move up by 64.
        y = top + 156;
    }
    form.paragraph({left, y, width, 80}, ui::tr("editor.script.note"), ScenarioTone::muted, 20, {});
    const std::int32_t third = (width - 12) / 3;
    form.button(kScenarioScriptLoad, {left, y + 86, third, 30}, ui::tr("editor.script.load"), true, false);
    // Reload depends on the file being there and not on a loaded script, so it can also bring in a
    // script when the scenario has none.
    form.button(kScenarioScriptReload, {left + third + 6, y + 86, third, 30}, ui::tr("editor.script.reload"),
                model.script_file_exists, false);
    form.button(kScenarioScriptRemove, {left + 2 * (third + 6), y + 86, third, 30},
                ui::tr("editor.script.remove"), has_script, false);
    const std::int32_t q = (width - 18) / 4;
    form.button(kScenarioClose, {left + width - q, top + height - 34, q, 30}, ui::tr("editor.dialog.close"),
                true, false);
}

// --- Presses ---------------------------------------------------------------

bool EditorPanel::scenario_press_id(std::int32_t id) const {
    // The page must be checked because selection_press takes the same ids on the test-as page.
    if (id >= kScenarioFirstRow && id <= kScenarioLastRow) {
        return page == ScenarioPage::goals || page == ScenarioPage::scenario || page == ScenarioPage::find ||
               page == ScenarioPage::markers;
    }
    return (id >= kScenarioAddGoal && id <= kScenarioTextCancel) ||
           (id >= kScenarioFirstTab && id < kScenarioFirstTab + static_cast<std::int32_t>(kScenarioTabs)) ||
           (id >= kScenarioFirstHolder &&
            id < kScenarioFirstHolder + static_cast<std::int32_t>(kScenarioHolders)) ||
           (id >= kScenarioMarkerRename && id <= kScenarioOpenScript) || id == kScenarioOpenDescription;
}

// Returns a request when the model has to act, and nothing when the press changed only the panel
// or does not apply. The conditions that disable a button in the layout are tested again here
// against the current model.
std::optional<EditorRequest> EditorPanel::press_scenario(std::int32_t id, const EditorModel& model,
                                                         bool forward) {
    if (id >= kScenarioFirstRow && id <= kScenarioLastRow) {
        return press_scenario_row(static_cast<std::uint64_t>(id - kScenarioFirstRow), model, forward);
    }
    if (id >= kScenarioFirstTab && id < kScenarioFirstTab + static_cast<std::int32_t>(kScenarioTabs)) {
        const auto i = static_cast<std::uint64_t>(id - kScenarioFirstTab);
        if (scenario_names_mission(model, i)) {
            goal_choice = i;
            // The scroll belonged to the previous mission's goals, so the new one starts at its
            // first row.
            scroll = 0;
        }
        return std::nullopt;
    }
    if (id >= kScenarioFirstHolder &&
        id < kScenarioFirstHolder + static_cast<std::int32_t>(kScenarioHolders)) {
        if (!scenario_names_mission(model, goal_choice)) return std::nullopt;
        // The index names the mission and the value the holder by its button's place: id 233 sends
        // value 3.
        EditorRequest request = scenario_request(ScenarioKind::goal_holder, goal_choice);
        request.value = static_cast<std::uint32_t>(id - kScenarioFirstHolder);
        return request;
    }
    const std::optional<std::uint64_t> marker = scenario_selected_marker(model);
    switch (id) {
        case kScenarioAddGoal:
            if (model.missions.size() >= model.mission_limit) return std::nullopt;
            // Chooses the place the new mission will take at the end, before the request is
            // carried out, so the next layout opens its tab.
            goal_choice = model.missions.size();
            scroll = 0;
            return EditorRequest(ScenarioKind::add_goal);
        case kScenarioRemoveGoal:
            if (!scenario_names_mission(model, goal_choice)) return std::nullopt;
            return scenario_request(ScenarioKind::remove_goal, goal_choice);
        case kScenarioGoalTextButton:
            if (!scenario_names_mission(model, goal_choice)) return std::nullopt;
            page = ScenarioPage::goal_text;
            // Editing works on this copy, so cancelling needs no undoing in the model.
            text = model.missions[goal_choice].text;
            focus_text();
            return std::nullopt;
        case kScenarioTextCancel:
            if (page != ScenarioPage::goal_text && page != ScenarioPage::scenario_text) return std::nullopt;
            // Each text page goes back to the page it was opened from; the typed text is simply
            // not sent.
            page = page == ScenarioPage::goal_text ? ScenarioPage::goals : ScenarioPage::scenario;
            remove_focus();
            return std::nullopt;
        case kScenarioMarkerRename:
            if (!marker.has_value()) return std::nullopt;
            // Records which marker the name entry was opened for, apart from the model's
            // selection, which can change meanwhile.
            marker_choice = *marker;
            text = model.markers[*marker].name;
            page = ScenarioPage::marker_name;
            focus_text();
            form.focus_selected = true;
            return std::nullopt;
        case kScenarioMarkerRemove:
            if (!marker.has_value()) return std::nullopt;
            return scenario_request(ScenarioKind::marker_remove, *marker);
        case kScenarioMarkerCancel:
            page = ScenarioPage::markers;
            remove_focus();
            return std::nullopt;
        case kScenarioScriptLoad:
            // One of the presses that do both: the panel switches to the file list, and the
            // request asks for the files to put in it.
            open_list(ScenarioPage::open_script);
            return EditorRequest(ScenarioKind::script_files);
        case kScenarioScriptReload:
            if (!model.script_file_exists) return std::nullopt;
            return EditorRequest(ScenarioKind::script_reload);
        case kScenarioScriptRemove:
            if (model.script_size == 0) return std::nullopt;
            return EditorRequest(ScenarioKind::script_remove);
        case kScenarioOpenScript:
            page = ScenarioPage::script;
            return std::nullopt;
        case kScenarioOpenDescription:
            page = ScenarioPage::scenario;
            remove_focus();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Row j of the goals, description, find or markers page.
std::optional<EditorRequest> EditorPanel::press_scenario_row(std::uint64_t j, const EditorModel& model,
                                                             bool forward) {
    switch (page) {
        case ScenarioPage::goals: {
            if (!scenario_names_mission(model, goal_choice)) return std::nullopt;
            // Turns the row on the page into the goal's index. A page that starts at 20 sends goal
            // 23 for row 3, and places past the last goal are ignored.
            if (scroll + j >= model.missions[goal_choice].goals.size()) return std::nullopt;
            EditorRequest request = scenario_request(ScenarioKind::goal_step, goal_choice);
            request.goal_field = scroll + j;
            request.value = forward ? 1 : 0;
            return request;
        }
        case ScenarioPage::scenario: {
            if (j >= std::min(model.scenario_rows.size(), kScenarioDescriptionRows)) return std::nullopt;
            // A stepped row is changed directly through a request with the direction in its value;
            // the others open the text page, and the model stays untouched for now.
            if (scenario_stepped_row(j)) {
                EditorRequest request = scenario_request(ScenarioKind::scenario_step, j);
                request.value = forward ? 1 : 0;
                return request;
            }
            page = ScenarioPage::scenario_text;
            scenario_field = j;
            // The texts may be fewer than the rows; a row without one starts with an empty entry.
            text = j < model.scenario_texts.size() ? model.scenario_texts[j] : std::string();
            focus_text();
            return std::nullopt;
        }
        case ScenarioPage::find:
            if (j >= std::min<std::uint64_t>(model.found.size(), kScenarioMaxFound)) return std::nullopt;
            return scenario_request(ScenarioKind::find, j);
        case ScenarioPage::markers:
            if (scroll + j >= model.markers.size()) return std::nullopt;
            return scenario_request(ScenarioKind::marker_rename, scroll + j);
        default:
            return std::nullopt;
    }
}

}  // namespace tavro::app
