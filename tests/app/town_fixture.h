#pragma once

// A world of one island with buildings of three players, built in code, for
// the tests of what the map lights and names.

#include <gtest/gtest.h>

#include <cstdint>

#include "assets/building_table.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro_test::town {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

// Building ids of the town's table.
inline constexpr std::uint32_t kGrass = fx::kGrass;
inline constexpr std::uint32_t kHouse = 20004;     // 2 x 2, radius 4, but a house
inline constexpr std::uint32_t kKontor = 20006;    // 2 x 2, radius 6
inline constexpr std::uint32_t kMarket = 20005;    // 3 x 2, radius 5
inline constexpr std::uint32_t kFarm = 20304;      // 2 x 2, radius 3
inline constexpr std::uint32_t kWell = 20324;      // 1 x 1, radius 0
inline constexpr std::uint32_t kFishery = 20501;   // 1 x 1, radius 5, over water
inline constexpr std::uint32_t kShipyard = 20341;  // 3 x 3, radius 4

// The island's place on the world map.
inline constexpr std::uint32_t kIslandX = 10;
inline constexpr std::uint32_t kIslandY = 20;

inline ta::BuildingTable town_table() {
    fx::TableBuilder builder;
    const auto add = [&builder](std::uint32_t id, std::uint32_t side_x, std::uint32_t side_y,
                                std::int32_t production_kind, std::uint8_t radius) {
        ta::BuildingType type;
        type.id = id;
        type.size_x = side_x;
        type.size_y = side_y;
        type.kind = fx::kKindBuilding;
        type.production_kind = production_kind;
        type.radius = radius;
        builder.add(type);
    };
    builder.add(kGrass, 1, 1, fx::kKindGround);
    add(kHouse, 2, 2, fx::kProdHouse, 4);
    add(kKontor, 2, 2, fx::kProdKontor, 6);
    add(kMarket, 3, 2, fx::kProdMarket, 5);
    add(kFarm, 2, 2, fx::kProdPlantation, 3);
    add(kWell, 1, 1, fx::kProdFireWell, 0);
    add(kFishery, 1, 1, 6, 5);
    add(kShipyard, 3, 3, fx::kProdShipyard, 4);
    return builder.table;
}

// Players 0 and 2 are settlers, player 1 pirates; nobody trades yet.
struct Town {
    ta::BuildingTable table = town_table();
    ts::World world{64, 64};

    Town() {
        world.set_factions(ts::base_factions());
        for (const std::uint8_t faction : {0, 2, 0})
            world.players.push_back(fx::make_player(ts::PlayerKind::human, faction));
        world.diplomacy.reset(world.players, world.factions);
        for (std::uint8_t a = 0; a < 3; ++a) {
            for (std::uint8_t b = 0; b < 3; ++b) world.diplomacy.relation(a, b).trade = ts::treaty_none;
        }
        const auto added =
            world.add_island(fx::make_island(0, kIslandX, kIslandY, 24, 16, table.by_id(kGrass)), &table);
        EXPECT_TRUE(added.ok());
    }

    const ta::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
    ts::IslandMap& map() { return world.islands[0].map; }

    void put(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t owner, std::uint8_t city = 0,
             std::uint8_t rotation = 0) {
        const auto built = map().build(type(id), x, y, rotation, 0, owner, city);
        EXPECT_TRUE(built.ok());
    }
    // A city of the owner with its Kontor at (x, y), when given.
    void city(std::uint8_t number, std::uint8_t owner, std::optional<ts::TilePos> kontor) {
        ts::City record = fx::make_city(0, number, owner);
        if (kontor) {
            record.kontor_x = static_cast<std::uint16_t>(kontor->x);
            record.kontor_y = static_cast<std::uint16_t>(kontor->y);
        }
        world.add_city(record);
    }
    void trade(std::uint8_t a, std::uint8_t b) {
        world.diplomacy.relation(a, b).trade = ts::treaty_in_force;
        world.diplomacy.relation(b, a).trade = ts::treaty_in_force;
    }
};

}  // namespace tavro_test::town
