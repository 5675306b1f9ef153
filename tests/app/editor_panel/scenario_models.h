#pragma once

// Editor models for the goals, description, find, markers and script
// pages, built on the shared model builder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "tests/app/editor_panel/model_builder.h"

namespace tavro_test::editor_panel {

inline constexpr std::size_t kScenarioGoalRows = 32;

// `count` missions of `players` players, up to 16 allowed. Mission i is held
// by every player whose slot is at least i, reads "Text i\nline two" (none
// for an empty `texts`), and has 32 goal rows "Goal g" = "Value g"; the rows
// whose number is a multiple of 3 are not used.
inline tavro::app::EditorModel scenario_goals_model(std::size_t count, std::size_t players,
                                                    bool texts = true) {
    ModelBuilder builder;
    builder.players(players);
    tavro::app::EditorModel model = builder.build();
    model.mission_limit = 16;
    for (std::size_t i = 0; i < count; ++i) {
        tavro::app::EditorMission mission;
        if (texts) mission.text = "Text " + std::to_string(i + 1) + "\nline two";
        for (std::size_t p = 0; p < players; ++p) mission.holders.push_back(p >= i);
        for (std::size_t g = 0; g < kScenarioGoalRows; ++g) {
            mission.goals.push_back({.label = "Goal " + std::to_string(g),
                                     .value = "Value " + std::to_string(g),
                                     .used = g % 3 != 0,
                                     .tip = {}});
        }
        model.missions.push_back(std::move(mission));
    }
    return model;
}

// The description's eight rows with the English labels of the catalogue's
// keys, values "Row r", and texts "Stored r" for the typed rows.
inline tavro::app::EditorModel scenario_description_model(const std::vector<std::string>& labels) {
    tavro::app::EditorModel model;
    for (std::size_t r = 0; r < labels.size(); ++r) {
        model.scenario_rows.push_back(
            {.label = labels[r], .value = "Row " + std::to_string(r), .used = true, .tip = {}});
        model.scenario_texts.push_back(r == 4 || r == 7 ? std::string() : "Stored " + std::to_string(r));
    }
    model.required_packages.resize(3);
    return model;
}

// `count` find results "Match 1" ...
inline tavro::app::EditorModel scenario_found_model(std::size_t count) {
    tavro::app::EditorModel model;
    for (std::size_t i = 0; i < count; ++i) model.found.push_back("Match " + std::to_string(i + 1));
    return model;
}

// `count` markers "marker_1" ... at "point i, i", one of them selected.
inline tavro::app::EditorModel scenario_markers_model(std::size_t count,
                                                      std::optional<std::uint64_t> selected) {
    tavro::app::EditorModel model;
    for (std::size_t i = 0; i < count; ++i) {
        model.markers.push_back(
            {"marker_" + std::to_string(i + 1), "point " + std::to_string(i) + ", " + std::to_string(i)});
    }
    model.selected_marker = selected;
    return model;
}

// A map script of `size` bytes (none for 0) from a remembered file that
// exists or not, with a syntax problem or none.
inline tavro::app::EditorModel scenario_script_model(std::uint64_t size, std::uint64_t lines,
                                                     std::string file, bool exists, std::string problem) {
    tavro::app::EditorModel model;
    model.script_size = size;
    model.script_lines = lines;
    model.script_file_name = std::move(file);
    model.script_file_exists = exists;
    model.script_problem = std::move(problem);
    return model;
}

}  // namespace tavro_test::editor_panel
