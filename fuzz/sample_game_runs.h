#pragma once

// The sample game already under way, for the fuzz targets whose reader acts
// on a running game: it is played on once per process and its running state
// kept in the World, as a savegame keeps it, so that each input's Simulation
// restores it and goes on from there.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "fuzz/sample_game_world.h"
#include "halvkit/core/byte_io.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro_fuzz {

// `world` (the sample's, or one made from it) after `ticks` ticks of the
// sample game, the running state of its Simulation in `simulation_state`.
// The first ticks plan every ship's route across the sea, which in the
// instrumented build costs more than a hundred later ticks; an input that
// starts here pays for none of it. `sea` is the sea map of `world`.
inline tavro::sim::World sample_game_played_on(const SampleGameWorld& sample, tavro::sim::World world,
                                               const tavro::sim::SeaMap& sea, std::uint32_t ticks) {
    tavro::sim::Simulation game(world, sample.buildings, sample.figures, tavro::sim::Rules{}, sea);
    for (std::uint32_t tick = 0; tick < ticks; ++tick) game.tick();
    halvkit::core::ByteWriter state;
    game.save_state(state);
    world.simulation_state = std::move(state.bytes);
    return world;
}

// The fewest ticks, `at_least` or more, after which a game at `time_ms`
// stands one tick before a whole second, so that its next tick calls the
// scripts' second handler.
inline std::uint32_t ticks_to_before_a_second(std::uint32_t time_ms, std::uint32_t at_least) {
    constexpr std::uint32_t kPerSecond = 1000 / tavro::sim::Simulation::kTickMs;
    const std::uint32_t at = time_ms / tavro::sim::Simulation::kTickMs + at_least;
    return at_least + (kPerSecond - 1 + kPerSecond - at % kPerSecond) % kPerSecond;
}

// Gives a World kept for the whole run its start again when the input ends,
// as GiveBack does, but leaves its grid of cells in place where the input
// did not change it: the grid is a megabyte, and copying it under the address
// sanitizer goes byte by byte, where comparing it first does not. `start`
// lends its grid out during the assignment and has it back after.
struct GiveBackKeepingGrid {
    tavro::sim::World& world;
    tavro::sim::World& start;
    ~GiveBackKeepingGrid() {
        using Cell = tavro::sim::World::Cell;
        const bool same_grid =
            world.cells.size() == start.cells.size() &&
            std::memcmp(world.cells.data(), start.cells.data(), world.cells.size() * sizeof(Cell)) == 0;
        if (!same_grid) {
            world = start;
            return;
        }
        std::vector<Cell> grid = std::move(world.cells);
        std::vector<Cell> start_grid = std::move(start.cells);
        world = start;
        start.cells = std::move(start_grid);
        world.cells = std::move(grid);
    }
};

}  // namespace tavro_fuzz
