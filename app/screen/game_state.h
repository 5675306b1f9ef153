#pragma once

#include <memory>
#include <vector>

#include "script/game_scripts.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::app {

// The running game: the World, the Simulation over it and the package
// scripts. Neither copied nor moved, since the Simulation holds the World.
struct GameState {
    sim::World world;
    sim::Simulation simulation;
    bool restored = false;  // built for a saved running state that follows
    bool editing = false;   // made for the map editor
    std::unique_ptr<script::GameScripts> scripts;

    // The Simulation made from the rules, derived state brought up to date.
    GameState(sim::World game, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
              sim::Rules rules);
    // The Simulation's parts only; a saved running state is applied afterwards.
    GameState(sim::World game, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
              sim::Rules rules, sim::Simulation::Parts parts);
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;
    // The Simulation lets go of the scripts before they go.
    ~GameState();

    // Replaces the scripts with these, after saving the running ones' states
    // into the World; an empty list leaves the game without scripts. Throws
    // std::bad_alloc when the scripts cannot be made, and the game then has none.
    void use_scripts(std::vector<script::PackageScript> list);
};

}  // namespace tavro::app
