#pragma once

// The worlds of the stage's town economy, shared with the tests that run
// them: a computer city on a 30 x 30 island, its Kontor at (10, 5), either
// deep in debt with a woodcutter and three linen makers, or at war with the
// person with its land ending above open rows of no city and a road running
// down across that edge.

#include <cstdint>
#include <tuple>
#include <utility>

#include "assets/building_table.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"
#include "tools/stage/stage_buildings.h"

namespace town_economy {

inline constexpr std::uint32_t kGround = 22722;
inline constexpr std::uint32_t kRoad = 20411;
inline constexpr std::uint32_t kKontor = 22101;
inline constexpr std::uint32_t kWoodcutter = 20615;
inline constexpr std::uint32_t kLinenMaker = 20671;
inline constexpr std::uint32_t kWallPiece = 22501;
inline constexpr std::uint32_t kGate = 20304;
inline constexpr std::uint32_t kSide = 30;
inline constexpr std::uint32_t kCityRows = 20;  // the rows below are open land of no city
inline constexpr std::uint8_t kComputer = 1;
inline constexpr std::uint8_t kPerson = 0;
inline constexpr std::uint8_t kLinen = 30;  // a ware nobody uses
inline constexpr std::uint8_t kBricks = 24;
inline constexpr std::int32_t kKontorX = 10;
inline constexpr std::int32_t kKontorY = 5;
inline constexpr std::int32_t kRoadX = 22;  // a road down to the city's edge and on
inline constexpr std::int32_t kDebt = -6000;
inline constexpr std::uint32_t kStore = 1000;  // 1/32 t
inline constexpr std::uint32_t kProducerStore = 8 * 32;
inline constexpr std::int32_t kRunningCost = 40;  // a producer's a minute, on
inline constexpr std::int32_t kIdleCost = 6;      // and off

inline tavro::assets::BuildingTable economy_table() {
    namespace ta = tavro::assets;
    namespace ai = tavro::sim::ai;
    ta::BuildingTable table;
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    add_stage_type(table, kGround, 1, 1, ai::town_kind::kGround, 0, 0);
    add_stage_type(table, kRoad, 1, 1, ai::town_kind::kRoad, 0, 0);
    ta::BuildingType& kontor =
        add_stage_type(table, kKontor, 3, 3, 35, ai::town_prod::kKontor, ai::town_ware::kAll);
    kontor.radius = 12;
    kontor.max_store = kStore;  // the city's store: its only store building's
    for (const std::uint32_t id : {kWoodcutter, kLinenMaker}) {
        ta::BuildingType& t = add_stage_type(table, id, 2, 2, ai::town_kind::kBuilding, 1,
                                             id == kWoodcutter ? ai::town_ware::kWood : kLinen);
        t.max_store = kProducerStore;
        t.running_costs = {kRunningCost, kIdleCost};
        t.cost_money = 100;
        t.cost_wood = 32;
    }
    add_stage_type(table, kWallPiece, 1, 1, ai::town_kind::kWall, 0, 0).cost_bricks = 8;
    add_stage_type(table, kGate, 1, 1, 3, 0, 0);
    return table;
}

// Builds a producer of the computer at (x, y) with its record, running.
inline bool add_producer(tavro::sim::World& world, const tavro::assets::BuildingTable& table,
                         std::uint32_t id, std::int32_t x, std::int32_t y, bool on = true) {
    tavro::sim::IslandMap& map = world.islands[0].map;
    if (!map.build(*table.by_id(id), x, y, 0, 0, kComputer, 0).ok()) return false;
    tavro::sim::Production record;
    record.x = static_cast<std::uint16_t>(x);
    record.y = static_cast<std::uint16_t>(y);
    record.in_use = 1;
    record.on = on ? 1 : 0;
    world.set_production(record);
    return true;
}

// The person's own city with its Kontor on a small island of its own far
// off, so that the person stays in the game: a person without a city or a
// ship is out of it and no longer counts as an enemy.
inline bool add_person_city(tavro::sim::World& world, const tavro::assets::BuildingTable& table) {
    constexpr std::uint32_t kSmallSide = 8;
    tavro::sim::WorldIsland island =
        square_island(table, kGround, kSmallSide, 50, [](std::uint32_t) { return kPerson; });
    island.number = 1;
    if (!world.add_island(std::move(island), &table).ok()) return false;
    const auto index = static_cast<std::uint16_t>(world.islands.size() - 1);
    tavro::sim::City city;
    city.island = index;
    city.number = 0;
    city.owner = kPerson;
    city.stock.assign(64, 0);
    city.capacity = 1000;
    city.kontor_x = 2;
    city.kontor_y = 2;
    world.add_city(city);
    return world.islands[index].map.build(*table.by_id(kKontor), 2, 2, 0, 0, kPerson, 0).ok();
}

// The computer's city with its Kontor, and the person's city; with
// `open_rows` the rows from `kCityRows` down belong to no city. `made` is false when a piece was
// refused.
inline tavro::sim::World economy_world(const tavro::assets::BuildingTable& table, bool open_rows,
                                       bool& made) {
    tavro::sim::World world(64, 64);
    made = add_stage_town(world, table, kGround, kSide, open_rows ? kCityRows : kSide);
    tavro::sim::City city;
    city.island = 0;
    city.number = 0;
    city.owner = kComputer;
    city.stock.assign(64, 0);
    city.capacity = kStore;
    city.kontor_x = static_cast<std::uint16_t>(kKontorX);
    city.kontor_y = static_cast<std::uint16_t>(kKontorY);
    world.set_cities({city});
    made = made && add_producer(world, table, kKontor, kKontorX, kKontorY, false);
    made = made && add_person_city(world, table);
    return world;
}

// The city 6,000 in debt, its woodcutter and three linen makers running
// with 20 t of wood in store and the store full of linen.
inline tavro::sim::World indebted_world(const tavro::assets::BuildingTable& table, bool& made) {
    tavro::sim::World world = economy_world(table, false, made);
    if (!made) return world;
    for (const auto& [id, x, y] : {std::tuple{kWoodcutter, 14, 5}, std::tuple{kLinenMaker, 17, 5},
                                   std::tuple{kLinenMaker, 20, 5}, std::tuple{kLinenMaker, 14, 9}})
        made = made && add_producer(world, table, id, x, y);
    world.cities[0].stock[tavro::sim::ai::town_ware::kWood] = 640;
    world.cities[0].stock[kLinen] = kStore;
    world.players[kComputer].gold = kDebt;
    return world;
}

// The city at war with the person, 30 t of bricks in store, its road
// running from below the Kontor down across its edge into the open rows.
inline tavro::sim::World at_war_world(const tavro::assets::BuildingTable& table, bool& made) {
    tavro::sim::World world = economy_world(table, true, made);
    if (!made) return world;
    tavro::sim::IslandMap& map = world.islands[0].map;
    for (std::int32_t y = kKontorY + 3; y < static_cast<std::int32_t>(kCityRows); ++y)
        made = made && map.build(*table.by_id(kRoad), kRoadX, y, 0, 0, kComputer, 0).ok();
    for (std::int32_t y = kCityRows; y < static_cast<std::int32_t>(kCityRows) + 2; ++y)
        made = made && map.build(*table.by_id(kRoad), kRoadX, y, 0, 0, 255, 255).ok();
    world.cities[0].stock[kBricks] = 30 * 32;
    world.diplomacy.relation(kPerson, kComputer).peace = 0;
    world.diplomacy.relation(kComputer, kPerson).peace = 0;
    return world;
}

}  // namespace town_economy
