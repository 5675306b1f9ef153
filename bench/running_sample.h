/*
 * Builds a simulation in one constructor, each step feeding the next: tables, game file, world,
 * simulation. The first checked step that fails stores a message in `error` and returns, leaving
 * both pointers null, so callers look at `error` before they use `simulation`.
 */
#pragma once

// The sample game loaded and running, with its tables, made before timing
// starts; `scaled` gives the 50-island savegame instead.

#include <memory>
#include <string>
#include <utility>

#include "assets/game_directory.h"
#include "bench/scaled_game.h"
#include "sim/simulation.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"

namespace tavro_bench {

struct RunningSample {
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    // Declared before `simulation` and so destroyed after it, since the simulation is built on
    // this world.
    std::unique_ptr<tavro::sim::World> world;
    std::unique_ptr<tavro::sim::Simulation> simulation;
    std::string error;

    explicit RunningSample(bool scaled = false) {
        auto table = sample_buildings();
        auto figure_table = sample_figures();
        if (!table.ok() || !figure_table.ok()) {
            error = "sample tables";
            return;
        }
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        ta::GameDirectory directory;
        // load_world takes a directory, but the game comes from bytes made in memory; a root that
        // does not exist keeps an installed game out of the measurement.
        directory.root = "/nonexistent/tavro-bench-installation";
        const ta::ChunkFile file =
            scaled ? scaled_savegame()
                   : ta::ChunkFile::from_bytes(halvwrite::game_bytes(halvwrite::sample_game(), true)).value();
        // The flag changes only the file; both games load with the same sample tables.
        auto loaded = tavro::sim::load_world(file, buildings, directory, nullptr, {});
        if (!loaded.ok()) {
            error = loaded.error().message;
            return;
        }
        world = std::make_unique<tavro::sim::World>(std::move(loaded).value());
        simulation =
            std::make_unique<tavro::sim::Simulation>(*world, buildings, figures, tavro::sim::Rules{});
    }
};

}  // namespace tavro_bench
