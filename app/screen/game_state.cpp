#include "app/screen/game_state.h"

namespace tavro::app {

GameState::GameState(sim::World game, const assets::BuildingTable& buildings,
                     const assets::FigureTable& figures, sim::Rules rules)
    : world(std::move(game)), simulation(world, buildings, figures, std::move(rules)) {}

GameState::GameState(sim::World game, const assets::BuildingTable& buildings,
                     const assets::FigureTable& figures, sim::Rules rules, sim::Simulation::Parts parts)
    : world(std::move(game)),
      simulation(world, buildings, figures, std::move(rules), parts),
      restored(true) {}

GameState::~GameState() {
    simulation.script_host = nullptr;
    scripts.reset();
}

void GameState::use_scripts(std::vector<script::PackageScript> list) {
    // The old host's states go into the World first: the new one restores
    // them, and a savegame written without a host keeps them.
    if (scripts) world.scripts = scripts->save_states();
    simulation.script_host = nullptr;
    scripts.reset();
    if (list.empty()) return;
    scripts = std::make_unique<script::GameScripts>(std::move(list), world);
    simulation.script_host = scripts.get();
}

}  // namespace tavro::app
