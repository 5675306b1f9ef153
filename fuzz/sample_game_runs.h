#pragma once

// For the fuzz targets whose reader acts on a running game made again for
// every input: where to let the game stand before the input, and how to give
// its World back cheaply.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro_fuzz {

// The fewest ticks, `at_least` or more, after which a game at `time_ms`
// stands one tick before a whole second, so that its next tick calls the
// scripts' second handler.
inline std::uint32_t ticks_to_before_a_second(std::uint64_t time_ms, std::uint32_t at_least) {
    constexpr std::uint32_t kPerSecond = 1000 / tavro::sim::Simulation::kTickMs;
    const std::uint64_t at = time_ms / tavro::sim::Simulation::kTickMs + at_least;
    return at_least +
           static_cast<std::uint32_t>((kPerSecond - 1 + kPerSecond - at % kPerSecond) % kPerSecond);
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
