/*
 * Builds the editor's goals page and scenario description page from the open document and turns
 * the panel's requests on them into operations. The model functions only read the world and fill
 * rows of ready texts. The request functions go the other way: they copy the mission or
 * description, change the copy and hand an operation to the session's document, so the world is
 * never written directly here. A refused change ends as an error notice and performs nothing. Both
 * pages do nothing without an editor session. The last two functions keep texts by language and
 * list them as data lines.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_goals.h"
#include "app/screen/map_viewer.h"
#include "editor/mission_goals.h"
#include "editor/operation.h"
#include "editor/players.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/scenario_checks.h"
#include "sim/world/scenario_info.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;
using editor::GoalField;
using Row = EditorScenarioRow;

constexpr std::uint64_t kMissionLimit = editor::kMaxMissions;
// The goal fields the page shows: every field before `none`.
constexpr unsigned long kShownGoalFields = static_cast<unsigned long>(GoalField::none);
// Written into a fresh mission by new_mission; it cannot be 0, because the target row shows a
// value of 0 as any opponent.
constexpr std::uint8_t kNoTarget = 255;
// Stored in a player's mission field, which otherwise holds a mission index, so it must stay
// outside the indices in use.
constexpr std::uint8_t kHoldsNone = 255;
// Stars run from 0 to this value inclusive, which gives six choices to step through.
constexpr std::uint8_t kMostStars = 5;
// The levels of inhabitants a city goal counts from.
constexpr std::size_t kLevels = 5;
// Ordered by level, since class_text uses the level as the index.
constexpr std::array<std::string_view, kLevels> kClassKeys = {
    "editor.goals.class.0", "editor.goals.class.1", "editor.goals.class.2",
    "editor.goals.class.3", "editor.goals.class.4",
};

// The resources an island goal names that are no crop.
constexpr std::uint8_t kIronOre = 2;
constexpr std::uint8_t kGold = 3;
// The wares of the six crops, in ware order from tobacco.
constexpr std::uint8_t kFirstCrop = 46;
// The position is the ware number minus kFirstCrop, so ware 48 reads the sugar key. Reordering
// this list would rename crops on the page.
constexpr std::array<std::string_view, 6> kCropKeys = {
    "editor.crop.tobacco", "editor.crop.spices", "editor.crop.sugar",
    "editor.crop.cotton",  "editor.crop.wine",   "editor.crop.cocoa",
};

// The languages a package scenario is always asked for, in this order.
constexpr std::array<std::string_view, 2> kRequiredLanguages = {"de", "en"};
// Inclusive limit on the length that language_code accepts.
constexpr std::size_t kLongestLanguage = 16;

// The catalogue keys of the description page's text rows.
constexpr std::array<std::string_view, kEditorScenarioRows> kRowLabels = {
    "editor.scenario.name_de",     "editor.scenario.name_en", "editor.scenario.briefing_de",
    "editor.scenario.briefing_en", "editor.scenario.stars",   "editor.scenario.author",
    "editor.scenario.version",     "editor.scenario.limits",
};

// The row number indexes kRowLabels as well as the model's scenario rows and texts, so the
// enumeration and the label list must keep the same order.
std::size_t row_index(Row row) {
    return static_cast<std::size_t>(row);
}

// --- the goal values' texts -------------------------------------------------

// The ways a goal field shows its value v.
enum class Shown : std::uint8_t {
    number,      // v, or "Off"
    // A rate that is asked for shows even when it is 0, whereas number reads "Off" for 0 whether
    // asked or not.
    per_minute,  // "{1} per minute", or "Off"
    player,      // a player's label, "Off" for 0
    yes_no,      // whether asked
    good,        // a good's name, "Off" for 0
    tons,        // "{1} t"
    resource,    // a crop or deposit, "Off" for 0
    city_class,  // the level, v mod 5
    count,       // v, "Off" for 0
    target,      // a player's label, "Any opponent" for 0
    message,     // which message the won mission shows
};

// Indexed by GoalField number, so each entry has to stand at its field's own position. A missing
// entry at the end would still compile and be filled with Shown::number, so a new field needs its
// entry added here by hand.
constexpr std::array<Shown, kShownGoalFields> kShown = {
    Shown::number,     Shown::number,   Shown::per_minute, Shown::per_minute, Shown::number, Shown::player,
    Shown::yes_no,     Shown::yes_no,   Shown::good,       Shown::tons,       Shown::good,   Shown::tons,
    Shown::resource,   Shown::resource, Shown::number,     Shown::city_class, Shown::count,  Shown::number,
    Shown::city_class, Shown::count,    Shown::number,     Shown::city_class, Shown::count,  Shown::number,
    Shown::city_class, Shown::count,    Shown::target,     Shown::number,     Shown::number, Shown::number,
    Shown::yes_no,     Shown::message,
};

std::string off() {
    return ui::tr("editor.goals.off");
}

// Player values are one more than the slot, which leaves 0 free for "Off": value 3 names
// players[2]. A negative value or a slot past the player list reads as nobody instead of indexing
// out of range.
std::string player_text(const MapViewer& v, const sim::World& world, std::int64_t value) {
    if (value == 0) return off();
    const auto slot = static_cast<std::uint64_t>(value - 1);
    if (value < 0 || slot >= world.players.size()) return ui::tr("editor.goals.nobody");
    return v.editor_player_label(world.players[slot]);
}

// A package good's name, else the game's own, else the ware's number.
std::string good_text(const MapViewer& v, const sim::World& world, std::int64_t value) {
    if (value == 0) return off();
    // The range is tested before narrowing to a byte; otherwise 300 would become 44 and show
    // another good's name.
    if (value > 0 && value <= 255) {
        const auto ware = static_cast<std::uint8_t>(value);
        if (const assets::OwnGood* own = world.goods.own(ware)) return own->name(ui::current_language());
        if (v.hud && v.hud->texts) {
            const std::vector<std::string>& wares = v.hud->texts->section("WARE");
            // The section may be shorter than the ware number, and the HUD or its texts may be
            // absent; each of these cases falls through to the plain number.
            if (ware < wares.size()) return wares[ware];
        }
    }
    return std::to_string(value);
}

std::string resource_text(std::int64_t value) {
    if (value == 0) return off();
    if (value == kIronOre) return ui::tr("editor.goals.ore");
    if (value == kGold) return ui::tr("editor.goals.gold");
    // Wares 46 to 51 map to positions 0 to 5, so 47 is spices; 52 is past the list and shows as a
    // number.
    if (value >= kFirstCrop && value - kFirstCrop < static_cast<std::int64_t>(kCropKeys.size()))
        return ui::tr(kCropKeys[static_cast<std::size_t>(value - kFirstCrop)]);
    return std::to_string(value);
}

std::string class_text(std::int64_t value) {
    const auto levels = static_cast<std::int64_t>(kLevels);
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again: 7 gives 2, and -1 gives -1, then 4. The result is a valid index for
    // any value.
    const std::int64_t level = (value % levels + levels) % levels;
    return ui::tr(kClassKeys[static_cast<std::size_t>(level)]);
}

std::string yes_no(bool yes) {
    return ui::tr(yes ? "editor.goals.yes" : "editor.goals.no");
}

// --- the goals model's steps ------------------------------------------------

std::vector<EditorRule> goal_rows(const MapViewer& v, const sim::Mission& mission) {
    std::vector<EditorRule> rows;
    rows.reserve(kShownGoalFields);
    // Rows are appended in field order, so a row's position on the page equals its GoalField
    // number.
    for (unsigned long f = 0; f < kShownGoalFields; ++f) {
        const auto field = static_cast<GoalField>(f);
        rows.push_back(EditorRule{ui::tr(editor::goal_label(field)),
                                  v.editor_goal_text(mission, f),
                                  editor::goal_used(mission, field),
                                  {}});
    }
    return rows;
}

// The flags follow the order of the slots list, not the player numbers. holder_edit reads the
// request's value as a position in the same kind of list, so the two must go on using
// editor::player_slots.
std::vector<bool> mission_holders(const sim::World& world, const std::vector<std::uint8_t>& slots,
                                  std::size_t mission) {
    std::vector<bool> holders;
    holders.reserve(slots.size());
    for (const std::uint8_t slot : slots) holders.push_back(world.players[slot].mission == mission);
    return holders;
}

// --- the goal requests' steps -----------------------------------------------

using GoalEdit = hc::Result<std::unique_ptr<editor::Operation>>;

// The first mission any map starts with: nothing asked, nobody targeted.
sim::Mission new_mission() {
    sim::Mission mission;
    mission.target = kNoTarget;
    mission.message = editor::kMessageDone;
    return mission;
}

// Guards the direct indexing of world.missions in the steps below.
bool names_mission(const sim::World& world, std::uint64_t index) {
    return index < world.missions.size();
}

// A click on a holder button toggles; the player's other mission, if any,
// goes, since a player holds one at most.
std::optional<GoalEdit> holder_edit(const sim::World& world, const EditorRequest& request) {
    const std::vector<std::uint8_t> slots = editor::player_slots(world);
    // The value is a position in the slots list. One past its end is dropped silently, while an
    // unknown mission becomes an error that record_goal_edit shows to the user.
    if (request.value >= slots.size()) return std::nullopt;
    if (!names_mission(world, request.index))
        return GoalEdit(hc::Error{hc::ErrorKind::not_found, "no mission " + std::to_string(request.index)});
    const std::uint8_t player = slots[request.value];
    const auto mission = static_cast<std::uint8_t>(request.index);
    // With mission 2 held, a click for mission 2 sends kHoldsNone and a click for mission 1 sends
    // 1. The old mission needs no separate removal, as the field has room for one index only.
    const bool holds = world.players[player].mission == mission;
    return editor::set_mission_holder(world, player, holds ? kHoldsNone : mission);
}

std::optional<GoalEdit> step_edit(const sim::World& world, const EditorRequest& request) {
    if (!names_mission(world, request.index) || request.goal_field >= kShownGoalFields) return std::nullopt;
    // The step changes a copy, because the world may change only when the document performs the
    // operation made from it. Any value other than 0 passes true to step_goal.
    sim::Mission copy = world.missions[request.index];
    editor::step_goal(world, copy, static_cast<GoalField>(request.goal_field), request.value != 0);
    return editor::set_mission(world, request.index, std::move(copy));
}

// Mission texts are kept as typed: the game shows them byte for byte.
std::optional<GoalEdit> text_edit(const sim::World& world, const EditorRequest& request) {
    if (!names_mission(world, request.index)) return std::nullopt;
    sim::Mission copy = world.missions[request.index];
    copy.text = request.text;
    return editor::set_mission(world, request.index, std::move(copy));
}

// An empty result means the request is of another kind or names nothing usable, and is ignored
// without a notice. An error inside the result is different: it reaches the user. Adding goes
// through set_mission with the index one past the end, so with three missions the new one is set
// at index 3.
std::optional<GoalEdit> goal_edit(const sim::World& world, const EditorRequest& request) {
    if (request.is(Kind::add_goal)) return editor::set_mission(world, world.missions.size(), new_mission());
    if (request.is(Kind::remove_goal)) return editor::remove_mission(world, request.index);
    if (request.is(Kind::goal_holder)) return holder_edit(world, request);
    if (request.is(Kind::goal_step)) return step_edit(world, request);
    if (request.is(Kind::goal_text)) return text_edit(world, request);
    return std::nullopt;
}

// Takes over the edit and either reports its error, leaving the document as it was, or performs
// it.
void record_goal_edit(MapViewer& v, GoalEdit edit) {
    if (!edit.ok()) {
        v.editor_notice(ui::tr("editor.goals.refused"), true, edit.error().message);
        return;
    }
    EditorSession& session = *v.editor_session;
    session.document.perform(std::move(edit).value());
    // The count is read after the operation was performed, so adding a fourth mission reports 4.
    v.editor_notice({}, false,
                    "missions changed (" + std::to_string(session.document.world->missions.size()) + ")");
}

// --- the description's steps ------------------------------------------------

const std::vector<sim::ScenarioText>& row_texts(const sim::ScenarioInfo& info, Row row) {
    // Every row that is not a name falls to the briefings, so callers must sort out author,
    // version, stars and limits first.
    return row == Row::name_de || row == Row::name_en ? info.names : info.briefings;
}

// Any row other than the two German ones reads as English, which is meaningful only for names and
// briefings.
std::string_view row_language(Row row) {
    return row == Row::name_de || row == Row::briefing_de ? "de" : "en";
}

// The stored text of a text row; a language the info lacks reads empty.
std::string_view row_text(const sim::ScenarioInfo& info, Row row) {
    // The result is a view into info's own strings; it must be used before info changes or goes
    // away.
    if (row == Row::author) return info.author;
    if (row == Row::version) return info.version;
    const std::vector<sim::ScenarioText>& texts = row_texts(info, row);
    const std::string_view language = row_language(row);
    const auto found = std::find_if(texts.begin(), texts.end(),
                                    [&](const sim::ScenarioText& text) { return text.language == language; });
    return found != texts.end() ? std::string_view(found->text) : std::string_view();
}

// Stars and limits hold no text. The model skips them in its loop and fills their rows afterwards.
bool text_row(Row row) {
    return row != Row::stars && row != Row::limits;
}

EditorRule text_row_rule(Row row, const std::string& text) {
    std::string shown = text;
    // The line breaks go only from the copy shown in the row; the text the model keeps for editing
    // still has them.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    if (shown.empty()) shown = ui::tr("editor.scenario.empty");
    return EditorRule{ui::tr(kRowLabels[row_index(row)]), std::move(shown), true, {}};
}

// A step changes the stars or the limits switch; false for any other row.
bool step_info(sim::ScenarioInfo& info, Row row, bool up) {
    // The switch has two states, so a step up and a step down both flip it.
    if (row == Row::limits) {
        info.limits = !info.limits;
        return true;
    }
    if (row != Row::stars) return false;
    constexpr unsigned kChoices = kMostStars + 1;
    // Stepping down adds 5 modulo 6 rather than subtracting 1, which keeps the sum from going
    // below zero: 0 down gives 5, 3 down gives 2, and 5 up gives 0.
    info.difficulty = static_cast<std::uint8_t>((info.difficulty + (up ? 1u : kChoices - 1)) % kChoices);
    return true;
}

// The panel types Windows-1252; the description is kept in UTF-8.
bool type_into_info(sim::ScenarioInfo& info, Row row, std::string_view typed) {
    std::string text = hc::cp1252_to_utf8(typed);
    switch (row) {
        case Row::name_de:
        case Row::name_en:
            // An empty typed text removes the language's entry here, whereas author and version
            // simply become empty strings.
            set_text(info.names, row_language(row), std::move(text));
            return true;
        case Row::briefing_de:
        case Row::briefing_en:
            set_text(info.briefings, row_language(row), std::move(text));
            return true;
        case Row::author:
            info.author = std::move(text);
            return true;
        case Row::version:
            info.version = std::move(text);
            return true;
        // Stars, limits and numbers that name no row take no typed text; returning false keeps the
        // caller from recording anything.
        default:
            return false;
    }
}

// The description is checked as a whole, so a problem in a field the user did not touch also
// blocks the change. Only the first problem goes into the notice.
void record_info(MapViewer& v, const std::optional<sim::ScenarioInfo>& before, sim::ScenarioInfo after) {
    const std::vector<std::string> problems = sim::check_scenario_info(after);
    if (!problems.empty()) {
        v.editor_notice(ui::tr("editor.goals.refused"), true, problems.front());
        return;
    }
    // An equal description makes no operation. When none was stored there is nothing to compare
    // with, and the change is recorded even if the result equals a default ScenarioInfo.
    if (before && *before == after) return;
    EditorSession& session = *v.editor_session;
    // The caller's before refers to the description inside the world, which this operation
    // replaces, so nothing after this line may read it as the old state.
    session.document.perform(std::make_unique<editor::ScenarioInfoEdit>(before, std::move(after)));
    v.editor_notice({}, false, "scenario description changed");
}

// The code becomes the last part of a dotted key in scenario_lines, so only small letters and
// hyphens pass: "pt-br" does, "pt-BR" and "de.x" do not.
bool language_code(std::string_view language) {
    return !language.empty() && language.size() <= kLongestLanguage &&
           std::all_of(language.begin(), language.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

}  // namespace

// --- the goals page ---------------------------------------------------------

std::string MapViewer::editor_goal_text(const sim::Mission& mission, unsigned long field) const {
    // The bound is tested before kShown is indexed; a field outside the shown ones, or a missing
    // session, gives an empty text.
    if (field >= kShownGoalFields || !editor_session) return {};
    const sim::World& world = *editor_session->document.world;
    const auto goal = static_cast<GoalField>(field);
    const std::int64_t value = editor::goal_value(mission, goal);
    const bool asked = editor::goal_asked(mission, goal);
    switch (kShown[field]) {
        case Shown::number:
            return value != 0 && asked ? std::to_string(value) : off();
        case Shown::per_minute:
            return asked ? ui::tr("editor.goals.per_minute", {std::to_string(value)}) : off();
        case Shown::player:
            return player_text(*this, world, value);
        case Shown::yes_no:
            return yes_no(asked);
        case Shown::good:
            return good_text(*this, world, value);
        case Shown::tons:
            // Tons have no "Off": an amount of 0 reads as 0 tons.
            return ui::tr("editor.goals.tons", {std::to_string(value)});
        case Shown::resource:
            return resource_text(value);
        case Shown::city_class:
            return class_text(value);
        case Shown::count:
            return value == 0 ? off() : std::to_string(value);
        case Shown::target:
            // A target of 0 has to be caught before player_text, which would show it as "Off".
            return value == 0 ? ui::tr("editor.goals.any_opponent") : player_text(*this, world, value);
        case Shown::message:
            // Any value other than kMessageColour reads as the done message.
            return ui::tr(value == editor::kMessageColour ? "editor.goals.message.colour"
                                                          : "editor.goals.message.done");
    }
    return {};
}

void MapViewer::editor_goals_model(EditorModel& model) const {
    if (!editor_session) return;
    const sim::World& world = *editor_session->document.world;
    model.mission_limit = kMissionLimit;
    // Fetched once, so that the holder flags of all missions share one order of players.
    const std::vector<std::uint8_t> slots = editor::player_slots(world);
    // The missions are appended, so the model's list must arrive empty for positions to match the
    // world's mission indices.
    model.missions.reserve(world.missions.size());
    for (std::size_t i = 0; i < world.missions.size(); ++i) {
        const sim::Mission& mission = world.missions[i];
        model.missions.push_back(
            EditorMission{mission.text, goal_rows(*this, mission), mission_holders(world, slots, i)});
    }
}

void MapViewer::editor_goals_request(const EditorRequest& request) {
    if (!editor_session) return;
    std::optional<GoalEdit> edit = goal_edit(*editor_session->document.world, request);
    if (edit) record_goal_edit(*this, std::move(*edit));
}

// --- the description page ---------------------------------------------------

void MapViewer::editor_scenario_model(EditorModel& model) const {
    if (!editor_session) return;
    const std::optional<sim::ScenarioInfo>& stored = editor_session->document.world->scenario_info;
    // A world without a description is shown with default values; showing the page does not store
    // one.
    const sim::ScenarioInfo info = stored.value_or(sim::ScenarioInfo{});
    // Both lists are replaced at full size first, which lets the code below index them by row.
    // Stars and limits keep an empty entry among the texts.
    model.scenario_rows.assign(kEditorScenarioRows, EditorRule{});
    model.scenario_texts.assign(kEditorScenarioRows, std::string());
    for (std::size_t i = 0; i < kEditorScenarioRows; ++i) {
        const auto row = static_cast<Row>(i);
        if (!text_row(row)) continue;
        model.scenario_texts[i] = hc::utf8_to_cp1252(row_text(info, row));
        model.scenario_rows[i] = text_row_rule(row, model.scenario_texts[i]);
    }
    model.scenario_rows[row_index(Row::stars)] = EditorRule{
        ui::tr(kRowLabels[row_index(Row::stars)]),
        ui::tr("editor.scenario.stars_value", {std::to_string(info.difficulty), std::to_string(kMostStars)}),
        true,
        {}};
    model.scenario_rows[row_index(Row::limits)] =
        EditorRule{ui::tr(kRowLabels[row_index(Row::limits)]), yes_no(info.limits), true, {}};
}

void MapViewer::editor_scenario_request(const EditorRequest& request) {
    if (!editor_session) return;
    const std::optional<sim::ScenarioInfo>& before = editor_session->document.world->scenario_info;
    // Changes start from a copy of the stored description, or from default values if there is
    // none, and reach the world only through record_info.
    sim::ScenarioInfo after = before.value_or(sim::ScenarioInfo{});
    // Only the low byte names the row. A number without a row is harmless, since both helpers then
    // return false and nothing is recorded.
    const auto row = static_cast<Row>(request.index & 0xFF);
    // A row the kind does not change leaves even a missing description missing.
    const bool changed = request.is(Kind::scenario_step)   ? step_info(after, row, request.value != 0)
                         : request.is(Kind::scenario_text) ? type_into_info(after, row, request.text)
                                                           : false;
    if (changed) record_info(*this, before, std::move(after));
}

// --- scenario texts ---------------------------------------------------------

void set_text(std::vector<sim::ScenarioText>& texts, std::string_view language, std::string text) {
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const sim::ScenarioText& entry) {
        return entry.language == language;
    });
    // An empty text stands for no entry at all, so none is ever added or left behind. The search
    // result is tested before erasing, because erasing the end iterator is undefined.
    if (text.empty()) {
        if (found != texts.end()) texts.erase(found);
        return;
    }
    if (found != texts.end()) {
        // Replacing in place keeps the order of the languages; a new language goes to the end.
        found->text = std::move(text);
        return;
    }
    texts.push_back(sim::ScenarioText{std::string(language), std::move(text)});
}

// Appends a line for each usable text and names the required languages that got none in removed.
// With prefix "name" and only a German text, lines gains name.de and removed gains name.en. Other
// languages are written when present but are never listed as removed. A null texts counts as an
// empty list, so both required keys are then listed.
void scenario_lines(std::string_view prefix, const std::vector<sim::ScenarioText>* texts,
                    std::vector<hc::DataLine>& lines, std::vector<std::string>& removed) {
    std::array<bool, kRequiredLanguages.size()> given{};
    if (texts != nullptr) {
        for (const sim::ScenarioText& entry : *texts) {
            if (entry.text.empty() || !language_code(entry.language)) continue;
            lines.push_back(
                hc::DataLine{std::string(prefix) + "." + entry.language, hc::data_string(entry.text)});
            // Reached only by entries that produced a line, so a required language whose text is
            // empty still counts as missing.
            for (std::size_t i = 0; i < kRequiredLanguages.size(); ++i)
                given[i] = given[i] || entry.language == kRequiredLanguages[i];
        }
    }
    for (std::size_t i = 0; i < kRequiredLanguages.size(); ++i)
        if (!given[i]) removed.push_back(std::string(prefix) + "." + std::string(kRequiredLanguages[i]));
}

}  // namespace tavro::app
