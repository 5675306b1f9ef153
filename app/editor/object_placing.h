#pragma once

// The search near a tile for the spot where a building that needs the coast,
// a rock face or a river fits, shared by placing and by the ghost.

#include <cstdint>
#include <vector>

#include "sim/construction/build_plan.h"

namespace tavro::app {

// One candidate of the search: the offset from the tile and the quarter
// turns added to the rotation in hand.
struct SnapStep {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    std::uint8_t turn = 0;
    friend bool operator==(const SnapStep&, const SnapStep&) = default;
};

// Whether a refusal of the first item sends the building looking near the
// tile: no coast, no rock face, no river.
bool searches_near(sim::BuildRefusal refusal);

// The candidates in order: ring by ring from 0 out to `reach`, each ring row
// by row (top to bottom, left to right), all four turns at every spot.
std::vector<SnapStep> snap_steps(std::int64_t reach);

// The search's reach for a footprint of `width` x `depth` tiles: half the
// larger side.
std::int64_t snap_reach(std::uint32_t width, std::uint32_t depth);

}  // namespace tavro::app
