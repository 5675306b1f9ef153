#pragma once

// The patch of tiles a building serves or searches, the circles it is drawn
// with, and which building pieces each kind of mover may step on.

#include <cstdint>
#include <vector>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct MapCell;

enum class WalkClass : std::uint8_t {
    road = 0,    // carts and walkers bound to roads
    ground = 1,  // walkers that also cross bare ground and ruins
    water = 2,   // movers on water
};

struct Catchment {
    TilePos centre;  // the middle tile of the footprint
    std::uint8_t radius = 0;
    std::uint8_t even_x = 0;  // 1: the footprint is an even number of tiles wide
    std::uint8_t even_y = 0;
    friend bool operator==(const Catchment&, const Catchment&) = default;
};

// Building kinds the movers care about (the object tables' `Kind`).
namespace building_kind {
inline constexpr std::int32_t kRoad = 1;  // STRASSE
inline constexpr std::int32_t kGate = 3;  // TOR
inline constexpr std::int32_t kWall = 4;  // MAUER
inline constexpr std::int32_t kShoreWall = 5;
inline constexpr std::int32_t kTower = 6;
inline constexpr std::int32_t kShoreTower = 7;
inline constexpr std::int32_t kForest = 10;
inline constexpr std::int32_t kBareGround = 11;
inline constexpr std::int32_t kRuin = 12;
inline constexpr std::int32_t kSquare = 13;
inline constexpr std::int32_t kBuilding = 14;
inline constexpr std::int32_t kRock = 15;
inline constexpr std::int32_t kRiver = 16;
inline constexpr std::int32_t kBridge = 18;
inline constexpr std::int32_t kSea = 19;
inline constexpr std::int32_t kSurf = 20;
inline constexpr std::int32_t kSurfCorner = 21;
inline constexpr std::int32_t kRiverMouth = 22;
inline constexpr std::int32_t kBeachHouse = 28;
inline constexpr std::int32_t kShoreRuin = 29;
inline constexpr std::int32_t kPier = 30;
inline constexpr std::int32_t kSlope = 31;
inline constexpr std::int32_t kSlopeCorner = 32;
inline constexpr std::int32_t kSlopeSpring = 33;
inline constexpr std::int32_t kMine = 34;
inline constexpr std::int32_t kHq = 35;
inline constexpr std::int32_t kHarbour = 36;
inline constexpr std::int32_t kWaterMill = 37;
}  // namespace building_kind

// The circle row of a radius, computed anew: entry k is the largest |dx| of
// the row k tiles from the centre (the midpoint rule; radius 1 is the full
// 3 x 3 square).
std::vector<std::uint8_t> circle_half_widths(std::uint32_t radius);

// The same row from the table of all 256 radii, made once per process on first
// use. A failed allocation while it is made leaves it unmade for the next call.
const std::vector<std::uint8_t>& circle_table(std::uint8_t radius);

// Whether `tile` lies in the catchment's shape drawn with that row
// (radius + 1 entries).
bool in_shape(const Catchment& catchment, const std::vector<std::uint8_t>& half_widths, TilePos tile);

// The catchment of a building of that type with that rotation whose rotated
// footprint has its first corner at `origin`.
Catchment catchment_of(const assets::BuildingType& type, std::uint8_t rotation, TilePos origin);

bool catchment_covers_water(const assets::BuildingType& type);

// Whether a mover of that class may step on a building-layer cell that shows a
// piece of that type.
bool walkable(const assets::BuildingType& type, const MapCell& cell, WalkClass walk_class);

// The building type a building-layer cell shows, or null (an empty cell, or a
// graphic index with no type).
const assets::BuildingType* type_of_cell(const assets::BuildingTable& table, const MapCell& cell);

}  // namespace tavro::sim
