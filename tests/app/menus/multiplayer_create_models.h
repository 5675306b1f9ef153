#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/multiplayer_menu.h"

// Models for the multiplayer menu's create page: level names, a scenario list
// with headings and a few savegames whose slots are not their positions.
namespace tavro::app::create_test {

inline MenuScenario create_scenario(std::string name, std::vector<std::string> files, bool heading) {
    MenuScenario scenario;
    scenario.name = std::move(name);
    scenario.heading = heading;
    for (std::string& file : files) scenario.files.emplace_back(255, std::move(file));
    return scenario;
}

inline MultiplayerModel sample_model() {
    MultiplayerModel model;
    model.player_name = "Anna";
    // The second level has no name of the installation's own.
    model.level_names = {"Trader", "", "Governor", "Admiral"};
    model.scenarios = {
        create_scenario("Missions", {}, true),
        create_scenario("Cape Run", {"Szenes/Cape1.szs", "Szenes/Cape2.szs"}, false),
        create_scenario("Bare Rock", {}, false),
        create_scenario("Long Haul", {"Szenes/Haul.szs"}, false),
        create_scenario("Own scenarios", {}, true),
        create_scenario("My island", {"own/island.tavro"}, false),
    };
    model.savegames = {{3, "First landing"}, {7, "Second harbour"}, {12, "Storm coast"}};
    return model;
}

// `count` scenarios without headings, named by their index.
inline std::vector<MenuScenario> long_scenario_list(std::size_t count) {
    std::vector<MenuScenario> list;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(create_scenario("Scenario " + std::to_string(i),
                                       {"Szenes/S" + std::to_string(i) + ".szs"}, false));
    }
    return list;
}

}  // namespace tavro::app::create_test
