#pragma once

// The placement test every item of a build order passes: may a building of a
// type stand at a place, tile by tile.

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/construction/build_plan.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct BuildOrder;
struct World;
struct WorldIsland;

// The land units standing on or beside one island, gathered at first need.
struct UnitsOnIsland {
    std::vector<std::pair<std::int64_t, std::int64_t>> positions;  // (y, x) in 1/4096 of a world tile, sorted
    bool gathered = false;

    // Whether a unit stands on the footprint, widened by half a tile.
    bool in_the_way(const World& world, const WorldIsland& island, const Footprint& footprint);
};

// What one check needs while it runs and throws away after: kept apart from
// the plan (the answer, which callers keep) so that its memory is reused.
struct PlannerScratch {
    UnitsOnIsland units;
    std::vector<std::uint8_t> taken;         // one byte per island tile, 1 = taken
    std::vector<std::uint32_t> taken_tiles;  // the tiles set, to clear them again

    // Empties both for an island of that many tiles.
    void reset(std::size_t tiles);
};

// The scratch of this thread.
PlannerScratch& planner_scratch();

// The placement test of one order on its island.
struct Planner {
    const World& world;
    const assets::BuildingTable& table;
    const BuildOrder& order;
    const WorldIsland& island;
    PlannerScratch& scratch;  // the taken tiles and the gathered units
    bool neutral = false;     // the ordering player is of a neutral faction

    // 0, or the first of the refusals 2, 3, 4, 9, 12, 16, 25 that applies.
    BuildRefusal can_place(const assets::BuildingType& type, std::uint8_t city, std::uint8_t rotation,
                           std::int32_t x, std::int32_t y) const;
    // Whether a unit hostile to the ordering player stands within `radius`
    // tiles of the footprint.
    bool enemy_near(const Footprint& footprint, std::int32_t radius) const;
    // Marks the footprint's tiles taken by an accepted item.
    void take(const Footprint& footprint);
};

// Whether the tile before a mine's face (by its rotation) holds a building
// standing on a deposit of the mine's product.
bool mine_has_deposit(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                      const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                      std::uint8_t rotation);

// The footprint of a type at (x, y): width and height exchanged for an odd
// rotation.
Footprint footprint_of(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                       std::uint8_t rotation);

}  // namespace tavro::sim
