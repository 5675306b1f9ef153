#pragma once

// Terrain pieces of every kind and worlds of meadow islands for the terrain
// tools' tests and benchmarks.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "assets/building_table.h"
#include "assets/island_shape_ids.h"
#include "sim/generation/shapes/island_shape.h"
#include "sim/world/world.h"
#include "tests/sim/tile_table.h"

namespace tavro::editor::fixture {

namespace shape_ids = assets::id::island_shape;

// Terrain kinds by the object table's numbers.
namespace terrain_kind {
inline constexpr std::int32_t kForest = 10, kGround = 11, kRock = 15, kRiver = 16, kRiverBend = 17, kSea = 19,
                              kSurf = 20, kSurfCorner = 21, kMouth = 22, kBeach = 23, kBeachMouth = 24,
                              kOuterCorner = 25, kInnerCorner = 26, kBeachVariant = 27, kSlope = 31,
                              kSlopeCorner = 32, kSource = 33;
}  // namespace terrain_kind

inline constexpr std::uint32_t kMeadow = 22722;         // the plain ground, no rotations
inline constexpr std::uint32_t kTurningMeadow = 22702;  // meadow with rotations
inline constexpr std::uint32_t kMeadow3 = 22728;        // a third northern and southern meadow
inline constexpr std::uint32_t kSouthMeadow = 20187;    // only in the southern meadow list
inline constexpr std::uint32_t kDry = 22782;            // the first dry ground piece
inline constexpr std::uint32_t kGroundPlot = 20601;     // kind 11, but a territory building
inline constexpr std::uint32_t kRock = 20611;           // 1 x 1
inline constexpr std::uint32_t kMountain = 20612;       // 2 x 2 rock
inline constexpr std::uint32_t kWorkshop = 20621;       // 2 x 3 building
inline constexpr std::uint32_t kSquare = 20631;         // PLATZ: no terrain
inline constexpr std::uint32_t kRiver = 20901;          // 1 x 1
inline constexpr std::uint32_t kRiverBend = 20904;      // 2 x 2
inline constexpr std::uint32_t kRiverNoSize = 20903;    // a river record without a footprint
inline constexpr std::uint32_t kAnimatedSea = 21205;    // sea with four phases
inline constexpr std::uint32_t kSlope = 22302;
inline constexpr std::uint32_t kSlopeCorner = 22322;
inline constexpr std::uint32_t kSource = 22311;
inline constexpr std::uint32_t kBeachVariant = 21040;
inline constexpr std::uint32_t kSouthForest = shape_ids::kForestSouth[0];
inline constexpr std::uint32_t kNorthForest = shape_ids::kForestNorth[0];

// Every terrain kind, the sea pieces 21201 to 21209, the coast pieces, a
// few forest and meadow pieces of both climates and what is no terrain.
inline assets::BuildingTable terrain_table() {
    namespace k = terrain_kind;
    sim::fixture::TableBuilder builder;
    const auto add = [&builder](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind,
                                std::uint32_t rotations = 0, std::uint32_t anim = 0) {
        assets::BuildingType type;
        type.id = id;
        type.size_x = w;
        type.size_y = h;
        type.kind = kind;
        type.rotations = rotations;
        type.anim_count = anim;
        builder.add(type);
    };
    add(kMeadow, 1, 1, k::kGround);
    add(kTurningMeadow, 1, 1, k::kGround, 1);
    add(kMeadow3, 1, 1, k::kGround);
    add(kSouthMeadow, 1, 1, k::kGround);
    add(kDry, 1, 1, k::kGround);
    builder.add(kGroundPlot, 1, 1, k::kGround, 13);
    for (std::size_t i = 0; i < 3; ++i) add(shape_ids::kForestNorth[i], 1, 1, k::kForest, 1);
    for (std::size_t i = 0; i < 2; ++i) add(shape_ids::kForestSouth[i], 1, 1, k::kForest, 1);
    add(kRock, 1, 1, k::kRock);
    add(kMountain, 2, 2, k::kRock);
    add(kRiver, 1, 1, k::kRiver, 1);
    add(kRiverNoSize, 0, 1, k::kRiver);
    add(kRiverBend, 2, 2, k::kRiverBend, 4);
    for (const std::uint32_t id : {21201u, 21202u, 21203u, 21204u, 21209u}) add(id, 1, 1, k::kSea);
    add(kAnimatedSea, 1, 1, k::kSea, 0, 4);
    for (const std::uint32_t id : shape_ids::kSurfBay) add(id, 1, 1, k::kSurf, 1);
    add(shape_ids::kSurfCorner[0], 1, 1, k::kSurfCorner, 1);
    add(shape_ids::kSurfMouth, 1, 1, k::kMouth, 1);
    for (const std::uint32_t id : shape_ids::kSurf) add(id, 1, 1, k::kSurf, 1);
    for (const std::uint32_t id : shape_ids::kBeach) add(id, 1, 1, k::kBeach, 1);
    for (const std::uint32_t id : shape_ids::kOuterCorner) add(id, 1, 1, k::kOuterCorner, 1);
    for (const std::uint32_t id : shape_ids::kInnerCorner) add(id, 1, 1, k::kInnerCorner, 1);
    add(shape_ids::kBeachMouth, 1, 1, k::kBeachMouth, 1);
    add(kBeachVariant, 1, 1, k::kBeachVariant, 1);
    add(kSlope, 1, 1, k::kSlope, 1);
    add(kSlopeCorner, 1, 1, k::kSlopeCorner, 1);
    add(kSource, 1, 1, k::kSource, 1);
    builder.add(kWorkshop, 2, 3, sim::fixture::kKindBuilding, sim::fixture::kProdWorkshop);
    builder.add(kSquare, 1, 1, 13);
    return builder.table;
}

// A world of 128 x 128 tiles. Island 0 (number 1) at world tile (8, 8) is
// 44 x 44: a ring of shallow sea, a ring of northern forest, and inside
// them 40 x 40 meadow (tiles 2 to 41). On it:
// - tiles (30, 30) to (33, 33) belong to city 0 of player 0;
// - a ship at (20, 5) and a land unit at (25, 5);
// - a 2 x 2 mountain at (10, 20) with an ore deposit, a header crater and a
//   volcano crater at its origin.
// Island 1 (number 2) at world tile (51, 8) is 20 x 20 meadow with a column
// of sea on its left, which overlaps island 0's right column of sea: the
// world cells there stay island 0's.
struct TerrainWorld {
    static constexpr std::uint32_t kOriginX = 8;
    static constexpr std::uint32_t kOriginY = 8;
    static constexpr std::uint32_t kSide = 44;
    static constexpr std::uint32_t kCity = 30;
    static constexpr std::uint32_t kShipX = 20, kShipY = 5;
    static constexpr std::uint32_t kUnitX = 25, kUnitY = 5;
    static constexpr std::uint32_t kMountainX = 10, kMountainY = 20;
    static constexpr std::uint8_t kOre = 25;

    assets::BuildingTable table = terrain_table();
    sim::World world{128, 128};

    TerrainWorld() {
        sim::WorldIsland first = sim::fixture::make_island(1, kOriginX, kOriginY, kSide, kSide);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::uint32_t ring = std::min(std::min(x, y), std::min(kSide - 1 - x, kSide - 1 - y));
                const bool city = x >= kCity && x < kCity + 4 && y >= kCity && y < kCity + 4;
                const std::uint32_t id = ring == 0 ? 21203 : ring == 1 ? kNorthForest : kMeadow;
                lay(first.map, id, x, y, 0, 0, city ? 0 : 255);
            }
        }
        lay(first.map, kMountain, kMountainX, kMountainY);
        assets::IslandHeader::Deposit ore;
        ore.kind = kOre;
        ore.x = kMountainX;
        ore.y = kMountainY;
        first.deposits.push_back(ore);
        first.header().craters.push_back(assets::IslandHeader::Crater{kMountainX, kMountainY, 7});
        first.craters.push_back(sim::Crater{kMountainX, kMountainY, 0});
        (void)world.add_island(std::move(first), &table);

        sim::WorldIsland second = sim::fixture::make_island(2, kOriginX + kSide - 1, kOriginY, 20, 20);
        for (std::uint32_t y = 0; y < 20; ++y) {
            for (std::uint32_t x = 0; x < 20; ++x) lay(second.map, x == 0 ? 21203 : kMeadow, x, y);
        }
        (void)world.add_island(std::move(second), &table);

        world.players = {sim::fixture::make_player(sim::PlayerKind::human)};
        world.cities.push_back(sim::fixture::make_city(0, 0, 0));
        sim::Ship ship;
        ship.x = static_cast<std::uint16_t>(kOriginX + kShipX);
        ship.y = static_cast<std::uint16_t>(kOriginY + kShipY);
        world.ships.push_back(ship);
        sim::Soldier unit;
        unit.id = 1;
        unit.x = static_cast<std::int32_t>((kOriginX + kUnitX) * 4096 + 2048);
        unit.y = static_cast<std::int32_t>((kOriginY + kUnitY) * 4096 + 2048);
        world.soldiers.push_back(unit);
    }

    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
    sim::IslandMap& map(std::size_t island = 0) { return world.islands[island].map; }
    // The world tile of island 0's tile.
    static std::uint32_t wx(std::uint32_t x) { return kOriginX + x; }
    static std::uint32_t wy(std::uint32_t y) { return kOriginY + y; }

    // Lays a piece on both layers.
    void lay(sim::IslandMap& map, std::uint32_t id, std::uint32_t x, std::uint32_t y,
             std::uint8_t rotation = 0, std::uint8_t phase = 0, std::uint8_t city = 255) const {
        (void)map.load(type(id), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), rotation, phase,
                       city == 255 ? 255 : 0, city, true, 0);
    }
};

// One island of `width` x `height` meadow at world tile (4, 4) of a world
// with room around it, for the benchmarks.
struct MeadowWorld {
    assets::BuildingTable table = terrain_table();
    sim::World world;

    MeadowWorld(std::uint32_t width, std::uint32_t height) : world(width + 8, height + 8) {
        sim::WorldIsland island = sim::fixture::make_island(1, 4, 4, width, height, table.by_id(kMeadow));
        (void)world.add_island(std::move(island), &table);
    }
};

// A world of 160 x 160 tiles whose islands are added by the test: island 0
// is 60 x 60 of shallow open sea at world tile (10, 10) unless `sea` is
// false. Further islands, such as one at world x 0 or one on the bottom
// edge, come from `add`.
struct SeaWorld {
    static constexpr std::uint32_t kOriginX = 10;
    static constexpr std::uint32_t kOriginY = 10;
    static constexpr std::uint32_t kSide = 60;

    assets::BuildingTable table = terrain_table();
    sim::World world{160, 160};

    explicit SeaWorld(bool sea = true) {
        if (sea) add(kOriginX, kOriginY, kSide, kSide, shape_ids::kShallowWater);
    }

    // An island filled with one piece, or empty cells for id 0; its index.
    std::uint16_t add(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint32_t id) {
        const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
        (void)world.add_island(
            sim::fixture::make_island(number, x, y, w, h, id == 0 ? nullptr : table.by_id(id)), &table);
        return static_cast<std::uint16_t>(world.islands.size() - 1);
    }
    sim::IslandMap& map(std::size_t island = 0) { return world.islands[island].map; }
    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
    // Lays a piece on both layers; `city` 255 for none.
    void lay(std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t rotation = 0,
             std::size_t island = 0, std::uint8_t city = 255) {
        (void)map(island).load(type(id), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), rotation,
                               0, city == 255 ? 255 : 0, city, true, 0);
    }
    // Fills the rectangle from (x0, y0) to (x1, y1) inclusive with a piece.
    void fill(std::uint32_t id, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
              std::size_t island = 0) {
        for (std::uint32_t y = y0; y <= y1; ++y) {
            for (std::uint32_t x = x0; x <= x1; ++x) lay(id, x, y, 0, island);
        }
    }
    // Whether a cell holds land: a piece of a kind other than water.
    bool land(std::int64_t x, std::int64_t y, std::size_t island = 0) {
        const sim::IslandMap& m = map(island);
        if (x < 0 || y < 0 || x >= m.width || y >= m.height) return false;
        const sim::MapCell& cell = m.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        const assets::BuildingType* piece =
            cell.graphic == sim::MapCell::kEmpty ? nullptr : sim::type_of_graphic(table, cell.graphic);
        return piece != nullptr && (piece->kind < 19 || piece->kind > 22);
    }
    // The coast class of a cell by the land around it; off the island water.
    std::optional<sim::shapes::CoastPiece> coast(std::int64_t x, std::int64_t y, std::size_t island = 0) {
        static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        std::uint8_t mask = 0;
        for (int i = 0; i < 8; ++i) {
            if (land(x + kDx[i], y + kDy[i], island)) mask = static_cast<std::uint8_t>(mask | (1u << i));
        }
        return sim::shapes::coast_tile(land(x, y, island), mask);
    }
    // Meadow from (x0, y0) to (x1, y1) with the first piece of each coast
    // class around it, laid from the coast classes; sea elsewhere stays.
    void land_block(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                    std::size_t island = 0) {
        fill(kMeadow, x0, y0, x1, y1, island);
        for (std::uint32_t y = y0 - 1; y <= y1 + 1; ++y) {
            for (std::uint32_t x = x0 - 1; x <= x1 + 1; ++x) {
                const std::optional<sim::shapes::CoastPiece> piece = coast(x, y, island);
                if (!piece) continue;
                const std::uint32_t ids[8] = {kMeadow,
                                              shape_ids::kBeach[0],
                                              shape_ids::kOuterCorner[0],
                                              shape_ids::kInnerCorner[0],
                                              shape_ids::kShallowWater,
                                              shape_ids::kSurf[0],
                                              shape_ids::kSurfCorner[0],
                                              shape_ids::kSurfBay[0]};
                const auto kind = static_cast<std::size_t>(piece->kind);
                if (kind != 0 && kind != 4) lay(ids[kind], x, y, piece->rotation, island);
            }
        }
    }
    // The id of the piece on a cell; 0 for an empty or unknown one.
    std::uint32_t id_at(std::uint32_t x, std::uint32_t y, std::size_t island = 0) {
        const sim::MapCell& cell = map(island).cell(x, y);
        if (cell.graphic == sim::MapCell::kEmpty) return 0;
        const assets::BuildingType* piece = sim::type_of_graphic(table, cell.graphic);
        return piece == nullptr ? 0 : piece->id;
    }
};

}  // namespace tavro::editor::fixture
