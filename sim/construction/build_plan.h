#pragma once

#include <cstdint>
#include <vector>

#include "sim/construction/construction.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingType;
}

namespace tavro::sim {

// Why the build check refused one item of an order; `ok` accepts it.
enum class BuildRefusal : std::uint8_t {
    ok = 0,
    unknown_building = 1,
    outside_island = 2,
    terrain = 3,
    outside_city = 4,
    foreign_city = 5,
    no_further_city = 6,
    city_has_kontor = 7,
    no_coast = 8,
    no_ore = 9,
    no_rock_face = 10,
    no_river = 11,
    unit_in_way = 12,
    not_unlocked = 13,
    limit_reached = 14,
    does_not_grow = 15,
    overlaps = 16,
    no_gold = 17,
    no_tools = 18,
    no_wood = 19,
    no_bricks = 20,
    no_cannons = 21,
    ship_too_far = 22,
    cannot_move = 23,
    neutral_trade_building = 24,
    enemy_near = 25,
};

// One checked item of a build order.
struct PlannedBuild {
    BuildRefusal refusal = BuildRefusal::ok;
    const assets::BuildingType* type = nullptr;  // what will stand there; null when unknown
    TilePos position;                            // island-local top-left tile
    std::uint8_t rotation = 0;                   // 0 to 3; odd rotations swap width and height
    std::uint8_t animation = 0;                  // low 4 bits
    bool upgrade = false;                        // replaces a building of the same family

    friend bool operator==(const PlannedBuild&, const PlannedBuild&) = default;
};

// The build check's answer for a whole order: one entry per item, in order.
struct BuildPlan {
    std::vector<PlannedBuild> items;
    BuildBill cost;              // the accepted items' costs: what execution pays
    std::uint8_t city = 255;     // the city built in; 255 = none or a new one
    std::uint64_t accepted = 0;  // accepted items
    BuildBill bill;              // what previews show
    bool take_over = false;      // the order takes over a defenceless foreign city

    friend bool operator==(const BuildPlan&, const BuildPlan&) = default;
};

}  // namespace tavro::sim
