/*
 * Turns the findings of the map checks into a flat list of display lines, each with a text, a
 * kind, a target and a value for that target. editor_check gathers the findings and passes them on
 * in a fixed order: saving, goals, starts, limits. Each part appends to the same list, beginning
 * with its heading, and says that all is well when it has no findings. The check only reads the
 * session and the world. check_summary works on the finished list and needs nothing but the kinds
 * of its lines.
 */
#include "app/editor/map_check.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "assets/mod_package.h"
#include "editor/document.h"
#include "editor/original_limits.h"
#include "editor/scenario_checks.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using CheckLine = EditorCheckLine;
using editor::GoalProblem;
using editor::LimitProblem;
using editor::StartArea;
using editor::Unfairness;

// The goal that only asks for the computers to be beaten never ends a game
// by itself.
constexpr std::uint32_t kCheckComputersGoal = 0x800;

// The crops in the order of a start area's counts.
constexpr std::array<const char*, 6> kCheckCropKeys = {"editor.crop.tobacco", "editor.crop.spices",
                                                       "editor.crop.sugar",   "editor.crop.cotton",
                                                       "editor.crop.wine",    "editor.crop.cocoa"};

// The defaults make a line that leads nowhere, as headings and lines of praise are.
CheckLine check_line(std::string text, std::uint8_t kind, std::uint8_t target = CheckLine::none,
                     std::uint64_t value = 0) {
    return {std::move(text), kind, target, value};
}

CheckLine check_heading(const char* key) {
    return check_line(ui::tr(key), CheckLine::heading);
}

std::string check_number(std::uint64_t n) {
    return std::to_string(n);
}

// Missions, islands and goods are indices from 0 and shown from 1, so mission 0 reads as "1". A
// kind not listed gives an empty text.
std::string check_goal_text(const GoalProblem& problem, const CheckPlayerLabel& player) {
    const std::string m = check_number(problem.mission + 1);
    // Called only by the kinds that name a player, so no label is made for the others, whose
    // player field may mean nothing.
    const auto who = [&] { return player(problem.player); };
    switch (problem.kind) {
        case GoalProblem::kNobodyHolds:
            return ui::tr("editor.check.goal.nobody_holds", {m});
        case GoalProblem::kNoGoals:
            return ui::tr("editor.check.goal.no_goals", {m});
        case GoalProblem::kHumanWithout:
            return ui::tr("editor.check.goal.human_without", {who()});
        case GoalProblem::kNoIsland:
            return ui::tr("editor.check.goal.no_island", {m, check_number(problem.detail + 1)});
        case GoalProblem::kUnknownGood:
            return ui::tr("editor.check.goal.unknown_good", {m, check_number(problem.detail + 1)});
        case GoalProblem::kNoPlayer:
            return ui::tr("editor.check.goal.no_player", {m, who()});
        case GoalProblem::kDefeatSelf:
            return ui::tr("editor.check.goal.defeat_self", {m, who()});
        // Here the detail is an amount rather than an index, so it is shown without adding 1.
        case GoalProblem::kFewOpponents:
            return ui::tr("editor.check.goal.few_opponents", {m, check_number(problem.detail)});
        case GoalProblem::kTargetNoCity:
            return ui::tr("editor.check.goal.target_no_city", {m});
        default:
            return {};
    }
}

// The order must match kCheckCropKeys, since one index picks both the count and the name. `crop`
// has to be below 6; it is not checked here.
std::uint32_t check_crop_count(const StartArea& area, std::size_t crop) {
    const std::array<std::uint32_t, 6> counts = {area.tobacco, area.spices, area.sugar_cane,
                                                 area.cotton,  area.wine,   area.cocoa};
    return counts[crop];
}

// The crops an area is fertile for, then how many are rolled at random.
std::string check_crops(const StartArea& area) {
    // An area with tobacco, cotton and two random crops gives three parts parted by ", ": the two
    // names in table order, then the text with the number 2.
    std::string crops;
    for (std::size_t crop = 0; crop < kCheckCropKeys.size(); ++crop) {
        if (check_crop_count(area, crop) == 0) continue;
        if (!crops.empty()) crops += ", ";
        crops += ui::tr(kCheckCropKeys[crop]);
    }
    if (area.random != 0) {
        if (!crops.empty()) crops += ", ";
        crops += ui::tr("editor.check.start_random_crops", {check_number(area.random)});
    }
    // Reached with an empty text only if there is neither a fixed nor a random crop.
    return crops.empty() ? ui::tr("editor.check.start_no_crops") : crops;
}

std::string check_start_text(const StartArea& area, const CheckPlayerLabel& player) {
    const std::string who = player(area.player);
    const std::string rival = check_number(area.rival);
    // Without an island there is no land, crop or ore to list, so the short text carries just the
    // player and the rival figure.
    if (area.islands == 0) return ui::tr("editor.check.start_sea", {who, rival});
    // One island has a catalogue text of its own, because a number put into the plural text would
    // read wrongly.
    const std::string islands = area.islands == 1
                                    ? ui::tr("editor.check.start_islands.one")
                                    : ui::tr("editor.check.start_islands", {check_number(area.islands)});
    return ui::tr("editor.check.start", {who, islands, check_number(area.land), check_crops(area),
                                         check_number(area.ore), check_number(area.gold), rival});
}

std::string check_unfair_text(const Unfairness& finding, const CheckPlayerLabel& player) {
    const std::string who = player(finding.player);
    switch (finding.kind) {
        case Unfairness::kLand:
            return ui::tr("editor.check.unfair.land", {who});
        // An index beyond the six known crops leaves the name empty instead of reading past the
        // table.
        case Unfairness::kCrop: {
            const std::string crop =
                finding.crop < kCheckCropKeys.size() ? ui::tr(kCheckCropKeys[finding.crop]) : "";
            return ui::tr("editor.check.unfair.crop", {who, crop});
        }
        case Unfairness::kOre:
            return ui::tr("editor.check.unfair.ore", {who});
        case Unfairness::kGold:
            return ui::tr("editor.check.unfair.gold", {who});
        default:
            return {};
    }
}

// A limit problem's text and where its line leads.
std::pair<std::string, std::uint8_t> check_limit_text(const LimitProblem& p) {
    using K = LimitProblem::Kind;
    // These numbers are made for every kind before the choice; the island number means something
    // only for the kinds that concern a single island.
    const std::string count = check_number(p.value);
    const std::string limit = check_number(p.limit);
    const std::string i = check_number(p.island + 1);
    switch (p.kind) {
        // Shows the map's own width and height; the limit is not part of this text.
        case K::map_size:
            return {ui::tr("editor.limit.map_size", {check_number(p.width), check_number(p.height)}),
                    CheckLine::world_size};
        case K::islands:
            return {ui::tr("editor.limit.islands", {count, limit}), CheckLine::none};
        case K::cities:
            return {ui::tr("editor.limit.cities", {count, limit}), CheckLine::none};
        case K::ships:
            return {ui::tr("editor.limit.ships", {count, limit}), CheckLine::none};
        case K::soldiers:
            return {ui::tr("editor.limit.soldiers", {count, limit}), CheckLine::none};
        case K::towers:
            return {ui::tr("editor.limit.towers", {count, limit}), CheckLine::none};
        case K::players:
            return {ui::tr("editor.limit.players", {count, limit}), CheckLine::players};
        // The text shows the island from 1, while check_limit_lines hands the index from 0 to the
        // line's target.
        case K::island_size:
            return {
                ui::tr("editor.limit.island_size", {i, check_number(p.width), check_number(p.height), limit}),
                CheckLine::island};
        case K::deposits:
            return {ui::tr("editor.limit.deposits", {i, count, limit}), CheckLine::island};
        case K::island_cities:
            return {ui::tr("editor.limit.island_cities", {i, count, limit}), CheckLine::island};
        // The kinds about packages, balance and script put no numbers into their texts and lead
        // nowhere.
        case K::package_content:
            return {ui::tr("editor.limit.package_content"), CheckLine::none};
        case K::package_classes:
            return {ui::tr("editor.limit.package_classes"), CheckLine::none};
        case K::package_factions:
            return {ui::tr("editor.limit.package_factions"), CheckLine::none};
        case K::balance:
            return {ui::tr("editor.limit.balance"), CheckLine::none};
        case K::script:
            return {ui::tr("editor.limit.script"), CheckLine::none};
        case K::pirate_peace:
            return {ui::tr("editor.limit.pirate_peace"), CheckLine::players};
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a newly added kind.
    return {{}, CheckLine::none};
}

// The world's package records that no loaded package has the id of.
std::vector<std::string> check_missing_packages(const sim::World& world,
                                                const std::vector<assets::ModPackage>& loaded) {
    std::vector<std::string> labels;
    // A world without a package list wants none, so nothing can be missing.
    if (!world.packages) return labels;
    for (const assets::ContentPackage& wanted : *world.packages) {
        // Only the id is compared; a loaded package that differs from the record in other ways
        // still counts as found.
        const bool found = std::any_of(loaded.begin(), loaded.end(),
                                       [&](const assets::ModPackage& p) { return p.id == wanted.id; });
        if (!found) labels.push_back(assets::package_label(wanted));
    }
    return labels;
}

// The bit of kCheckComputersGoal is masked out first: goals of 0x800 leave 0 and do not count,
// while 0x801 leaves 1 and does.
bool check_has_goals(const sim::World& world) {
    return std::any_of(world.missions.begin(), world.missions.end(),
                       [](const sim::Mission& m) { return (m.goals & ~kCheckComputersGoal) != 0; });
}

}  // namespace

// An invalid world and scenario problems are faults; a missing package is only a warning. The
// messages arrive as UTF-8 and are converted, since the lines are held in Windows-1252.
void check_saving_lines(std::vector<EditorCheckLine>& lines, const std::optional<std::string>& world_error,
                        const std::vector<std::string>& scenario_problems,
                        const std::vector<std::string>& missing_packages) {
    lines.push_back(check_heading("editor.check.saving"));
    // Taken after the heading, so comparing with it later tells whether this part added a finding,
    // whatever the list held before.
    const std::size_t first = lines.size();
    if (world_error) {
        lines.push_back(check_line(
            ui::tr("editor.check.world", {halvkit::core::utf8_to_cp1252(*world_error)}), CheckLine::fault));
    }
    for (const std::string& problem : scenario_problems) {
        lines.push_back(check_line(ui::tr("editor.check.scenario", {halvkit::core::utf8_to_cp1252(problem)}),
                                   CheckLine::fault, CheckLine::scenario));
    }
    for (const std::string& label : missing_packages) {
        lines.push_back(
            check_line(ui::tr("editor.check.package_missing", {halvkit::core::utf8_to_cp1252(label)}),
                       CheckLine::warning, CheckLine::scenario));
    }
    if (lines.size() == first) lines.push_back(check_line(ui::tr("editor.check.fine"), CheckLine::fine));
}

// `has_goals` matters only when there are no problems: it then chooses between saying that the
// goals are fine and that there are no missions with goals.
void check_goal_lines(std::vector<EditorCheckLine>& lines, const std::vector<editor::GoalProblem>& problems,
                      bool has_goals, const CheckPlayerLabel& player) {
    lines.push_back(check_heading("editor.check.goals"));
    for (const GoalProblem& problem : problems) {
        // The line's value is the mission's index from 0, though its text shows the number from 1.
        lines.push_back(check_line(check_goal_text(problem, player), CheckLine::warning, CheckLine::goal,
                                   problem.mission));
    }
    if (!problems.empty()) return;
    lines.push_back(check_line(ui::tr(has_goals ? "editor.check.goals_fine" : "editor.check.no_missions"),
                               CheckLine::fine));
}

void check_start_lines(std::vector<EditorCheckLine>& lines, const std::vector<editor::StartArea>& areas,
                       const std::vector<editor::Unfairness>& unfair, const CheckPlayerLabel& player) {
    // Fairness compares starts with each other, so with fewer than two the whole part is left out,
    // heading included.
    if (areas.size() < 2) return;
    lines.push_back(check_heading("editor.check.starts"));
    for (const StartArea& area : areas)
        lines.push_back(check_line(check_start_text(area, player), CheckLine::note));
    // The areas above are plain notes; only these findings count as warnings in the summary.
    for (const Unfairness& finding : unfair) {
        lines.push_back(check_line(check_unfair_text(finding, player), CheckLine::warning));
    }
    if (unfair.empty()) lines.push_back(check_line(ui::tr("editor.check.fair"), CheckLine::fine));
}

// `kept` tells whether the map is meant to stay within the limits. The same finding is then a
// warning, and otherwise just a note; the heading changes with it.
void check_limit_lines(std::vector<EditorCheckLine>& lines, const std::vector<editor::LimitProblem>& problems,
                       bool kept) {
    lines.push_back(check_heading(kept ? "editor.check.limits_kept" : "editor.check.limits"));
    for (const LimitProblem& problem : problems) {
        // The pair is taken by value, so its text can be moved into the line below.
        auto [text, target] = check_limit_text(problem);
        // The island index is stored for every kind, but it is of use only where the target is an
        // island.
        lines.push_back(
            check_line(std::move(text), kept ? CheckLine::warning : CheckLine::note, target, problem.island));
    }
    if (problems.empty()) lines.push_back(check_line(ui::tr("editor.check.fits"), CheckLine::fine));
}

// Headings and fine lines are not counted. A list with one fault and two warnings gives "checked:
// 1 faults, 2 warnings, 0 notes"; the wording is fixed and does not go through the catalogue.
std::string check_summary(const std::vector<EditorCheckLine>& lines) {
    const auto count = [&lines](std::uint8_t kind) {
        return std::to_string(std::count_if(
            lines.begin(), lines.end(), [kind](const EditorCheckLine& line) { return line.kind == kind; }));
    };
    return "checked: " + count(CheckLine::fault) + " faults, " + count(CheckLine::warning) + " warnings, " +
           count(CheckLine::note) + " notes";
}

// Gives an empty list, without even headings, when no editor is open or its document has no world.
std::vector<EditorCheckLine> MapViewer::editor_check() const {
    if (!editor_session || editor_session->document.world == nullptr) return {};
    const sim::World& world = *editor_session->document.world;
    // Findings may name a player the world does not have. Such a number gets a slot label counted
    // from 1, so player 7 in a world of four is shown as slot 8. The lambda holds the world by
    // reference and must not outlive this call.
    const CheckPlayerLabel player = [this, &world](std::uint8_t n) {
        if (n < world.players.size()) return editor_player_label(world.players[n]);
        return ui::tr("editor.goals.slot", {std::to_string(std::uint32_t{n} + 1)});
    };

    std::vector<EditorCheckLine> lines;
    const halvkit::core::Result<halvkit::core::Ok> valid = sim::validate(world);
    std::optional<std::string> world_error;
    // The message is copied out, and an empty optional stands for a valid world.
    if (!valid.ok()) world_error = valid.error().message;
    check_saving_lines(lines, world_error, editor_session->document.check_scenario(),
                       check_missing_packages(world, active_packages));
    check_goal_lines(lines, editor::goal_problems(world), check_has_goals(world), player);
    // Worked out once and used for both the listing and the comparison, so the warnings fit the
    // areas shown above them.
    const std::vector<editor::StartArea> areas = editor::start_areas(world, buildings);
    check_start_lines(lines, areas, editor::unfairness(areas), player);
    // Limits count as kept only if the world has scenario info and its flag is set; a world
    // without that info gets notes.
    check_limit_lines(lines, editor::original_limit_problems(world),
                      world.scenario_info.has_value() && world.scenario_info->limits);
    return lines;
}

}  // namespace tavro::app
