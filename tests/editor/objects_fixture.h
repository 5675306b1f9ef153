#pragma once

// Worlds for the tests of the objects the editor places: special pieces,
// resources and buildings, on the build table with what they need.

#include <cstdint>

#include "assets/building_table.h"
#include "sim/world/world.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor::fixture {

using sim::TilePos;

// Types added to the build table.
inline constexpr std::uint32_t kLongGrowing = 20470;    // a field growing through 20 phases
inline constexpr std::uint32_t kLongRipe = 20471;       // its ripe type, grain
inline constexpr std::uint32_t kLongWithered = 20472;   // its withered type
inline constexpr std::uint32_t kSharedGrowing = 20473;  // growing type of both kSharedRipe types, 3 phases
inline constexpr std::uint32_t kSharedRipe = 20474;     // spices
inline constexpr std::uint32_t kSharedRipe2 = 20475;    // sugar cane, the same record number
inline constexpr std::uint32_t kTallRuin = 20476;       // 2 x 3 ruin that turns
inline constexpr std::uint32_t kForest = 20477;         // 1 x 1 forest ground
inline constexpr std::uint32_t kOutpost = assets::id::kUnusedBuildings[0];  // 2 x 2
inline constexpr std::uint32_t kUnused = assets::id::kUnusedBuildings[1];   // 1 x 1
// From the tables below it.
inline constexpr std::uint32_t kBeachRuin = sim::fixture::kRuinShore;  // 1 x 1 beach ruin
inline constexpr std::uint32_t kOreMountain =
    sim::fixture::kOreMountain;  // 2 x 2, production kind 12, ware 55
inline constexpr std::uint8_t kOresWare = 55;
inline constexpr std::uint8_t kGrain = 45;
inline constexpr std::uint8_t kFieldPhases = 20;

inline assets::BuildingTable objects_table() {
    using namespace sim::fixture;
    TableBuilder builder(build_table());
    assets::BuildingType& mountain = type_of(builder.table, kOreMountain);
    mountain.production_kind = 12;
    mountain.ware = kOresWare;

    const auto crop = [](std::uint32_t id, std::int32_t production_kind, std::uint32_t phases) {
        assets::BuildingType type = building_type(id, 1, 1, kKindBuilding, production_kind);
        type.anim_count = phases;
        return type;
    };
    builder.add(crop(kLongGrowing, kProdGrowing, kFieldPhases));
    assets::BuildingType ripe = crop(kLongRipe, kProdRaw, 1);
    ripe.ware = kGrain;
    builder.add(ripe);
    assets::BuildingType withered = crop(kLongWithered, kProdGrowing, 3);
    withered.dry_flag = true;
    builder.add(withered);

    builder.add(crop(kSharedGrowing, kProdGrowing, 3));
    assets::BuildingType spices = crop(kSharedRipe, kProdRaw, 1);
    spices.ware = 47;
    builder.add(spices);
    assets::BuildingType sugar = crop(kSharedRipe2, kProdRaw, 1);
    sugar.ware = 48;
    sugar.record = builder.table.types.back().record;  // the record before it is the growing type too
    builder.add(sugar);

    assets::BuildingType ruin = building_type(kTallRuin, 2, 3, kKindRuin);
    ruin.rotations = 4;
    builder.add(ruin);
    builder.add(kForest, 1, 1, kKindForest);
    builder.add(kOutpost, 2, 2, kKindBuilding);
    builder.add(kUnused, 1, 1, kKindBuilding);
    return std::move(builder.table);
}

// The build world (island 0 with the cities of players 0 and 1) on the
// objects table, and a free island 1 (number 4) of 30 x 20 tiles at world
// tile (100, 10): column 0 sea, column 1 beach, grass elsewhere, forest on
// columns 10 to 17 of rows 10 to 17 and an ore mountain at (20, 4). Player 3
// is the natives'.
struct ObjectsWorld : sim::fixture::BuildWorld {
    static constexpr std::uint16_t kFree = 1;
    static constexpr std::uint8_t kNatives = 3;
    static constexpr TilePos kMountain{20, 4};

    ObjectsWorld() {
        using namespace sim::fixture;
        table = objects_table();
        sim::WorldIsland island = make_island(4, 100, 10, 30, 20, table.by_id(kGrass));
        sim::IslandMap& map = island.map;
        const auto lay = [&](std::uint32_t id, std::int32_t x, std::int32_t y) {
            (void)map.load(*table.by_id(id), x, y, 0, 0, 255, 255, true, 0);
        };
        for (std::int32_t y = 0; y < 20; ++y) {
            lay(kSea, 0, y);
            lay(kBeach, 1, y);
        }
        for (std::int32_t y = 10; y < 18; ++y) {
            for (std::int32_t x = 10; x < 18; ++x) lay(kForest, x, y);
        }
        lay(kOreMountain, kMountain.x, kMountain.y);
        built = world.add_island(island, &table).ok();
        world.players.push_back(party(3, sim::FactionBehaviour::natives));
        world.diplomacy.resize(world.players.size());
    }

    bool built = true;
    sim::IslandMap& free_map() { return world.islands[kFree].map; }
};

}  // namespace tavro::editor::fixture
