#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavro::editor {
struct GoalProblem;
struct LimitProblem;
struct StartArea;
struct Unfairness;
}  // namespace tavro::editor

namespace tavro::app {

// One line of the map check's list.
struct EditorCheckLine {
    enum Kind : std::uint8_t {
        heading = 0,
        fault = 1,  // the map cannot be saved as it is
        warning = 2,
        note = 3,
        fine = 4,
    };
    // Where a click on the line leads.
    enum Target : std::uint8_t {
        none = 0,
        island = 1,  // the island numbered `value`
        goal = 2,    // the goals page at mission `value`
        scenario = 3,
        players = 4,
        world_size = 5,
    };

    std::string text;
    std::uint8_t kind = heading;
    std::uint8_t target = none;
    std::uint64_t value = 0;

    friend bool operator==(const EditorCheckLine&, const EditorCheckLine&) = default;
};

// The map check's list is made in four blocks from the findings of the
// world's checks; a player is named by the game screen's label for it.
using CheckPlayerLabel = std::function<std::string(std::uint8_t player)>;

// Whether the map can be saved: the world's validation error and the
// scenario's blocking problems (faults), the packages it needs that are not
// loaded (warnings), else one line that all is right. The texts come from
// outside the catalogue in UTF-8.
void check_saving_lines(std::vector<EditorCheckLine>& lines, const std::optional<std::string>& world_error,
                        const std::vector<std::string>& scenario_problems,
                        const std::vector<std::string>& missing_packages);
// The missions' problems; without any, whether some mission asks for a goal
// that can end the game.
void check_goal_lines(std::vector<EditorCheckLine>& lines, const std::vector<editor::GoalProblem>& problems,
                      bool has_goals, const CheckPlayerLabel& player);
// The start areas and their unfairness, only for two starts or more.
void check_start_lines(std::vector<EditorCheckLine>& lines, const std::vector<editor::StartArea>& areas,
                       const std::vector<editor::Unfairness>& unfair, const CheckPlayerLabel& player);
// What goes beyond Halvoria's limits: warnings when the scenario keeps to
// them, notes otherwise.
void check_limit_lines(std::vector<EditorCheckLine>& lines, const std::vector<editor::LimitProblem>& problems,
                       bool kept);

// The list counted for the log, so that a scripted run can tell what the
// check found: "checked: F faults, W warnings, N notes".
std::string check_summary(const std::vector<EditorCheckLine>& lines);

}  // namespace tavro::app
