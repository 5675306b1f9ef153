#pragma once

// The develop fixture city with every building the needs plan: the castles
// and their square, the monument, the towers, the shipyards, the public
// buildings, and the producers of the bakery, smelting, tool and weapon
// chains; each costs something, so that affordability can be tested.

#include <cstdint>
#include <functional>
#include <utility>

#include "sim/ai/engine.h"
#include "sim/world/house.h"
#include "sim/world/world.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::fixture::needs {

using namespace fixture::town;

inline constexpr std::uint32_t kNeedMonument = 20851;
inline constexpr std::uint32_t kSmallCastle = 20311;
inline constexpr std::uint32_t kLargeCastle = 20313;
inline constexpr std::uint32_t kFortress = 20315;
inline constexpr std::uint32_t kWoodenWatchtower = 21405;
inline constexpr std::uint32_t kPirateTower = 22241;
inline constexpr std::uint32_t kLargeYard = 22111;
inline constexpr std::uint32_t kSmallYard = 22115;
inline constexpr std::uint32_t kChapelHouse = 20803;
inline constexpr std::uint32_t kSchool = 20821;
inline constexpr std::uint32_t kMill = 20660;       // flour from grain
inline constexpr std::uint32_t kBakery = 20661;     // food from flour
inline constexpr std::uint32_t kSmelter = 20662;    // iron from ore
inline constexpr std::uint32_t kToolsmith = 20663;  // tools from iron
inline constexpr std::uint32_t kSwordsmith = 20664;
inline constexpr std::uint32_t kGunsmith = 20665;
inline constexpr std::uint32_t kCannonFoundry = 20666;
inline constexpr std::uint32_t kWeavingMill = 20531;  // cloth from wool, the swap's gate
inline constexpr std::uint32_t kCottonFarm = 20667;   // wool from cotton
inline constexpr std::uint32_t kWeavingHut = 20507;
inline constexpr std::uint8_t kOre = 2;
inline constexpr std::uint8_t kIron = 10;
inline constexpr std::uint8_t kFlour = 9;
inline constexpr std::uint8_t kCotton = 49;
inline constexpr std::uint8_t kBricks = 24;
inline constexpr std::int32_t kCost = 100;  // the gold each of them costs

inline void add_need_types(assets::BuildingTable& table) {
    TableBuilder b(std::move(table));
    const auto add = [&b](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t prod,
                          std::uint8_t ware, std::uint8_t raw) {
        assets::BuildingType t = building_type(id, w, h, ai::town_kind::kBuilding, prod);
        t.ware = ware;
        t.raw = raw;
        t.cost_money = kCost;
        t.cost_wood = 32;
        b.add(t);
        return &type_of(b.table, id);
    };
    add(kNeedMonument, 2, 2, 28, 0, 0);
    add(kSmallCastle, 2, 3, 15, 0, 0)->cost_bricks = 64;
    add(kLargeCastle, 3, 3, 15, 0, 0)->cost_bricks = 96;
    add(kFortress, 4, 4, 15, 0, 0)->cost_bricks = 128;
    add(kWoodenWatchtower, 1, 1, 0, 0, 0);
    add(kPirateTower, 1, 1, 0, 0, 0);
    add(kLargeYard, 2, 2, ai::town_prod::kShipyard, 0, 0)->cost_money = 1000;
    add(kSmallYard, 2, 2, ai::town_prod::kShipyard, 0, 0);
    add(kChapelHouse, 1, 1, ai::town_prod::kChapel, 0, 0);
    add(kSchool, 2, 2, 0, 0, 0);
    add(kMill, 2, 2, kProdWorkshop, kFlour, ai::town_ware::kGrain);
    add(kBakery, 2, 2, kProdWorkshop, ai::town_ware::kFood, kFlour);
    add(kSmelter, 2, 2, kProdWorkshop, kIron, kOre);
    add(kToolsmith, 2, 2, kProdWorkshop, 22, kIron);
    add(kSwordsmith, 2, 2, kProdWorkshop, 11, kIron);
    add(kGunsmith, 2, 2, kProdWorkshop, 12, kIron);
    add(kCannonFoundry, 2, 2, kProdWorkshop, 13, kIron);
    add(kWeavingMill, 2, 2, kProdWorkshop, kCloth, ai::town_ware::kWool);
    add(kWeavingHut, 2, 2, kProdWorkshop, kCloth, ai::town_ware::kWool);
    add(kCottonFarm, 2, 2, kProdPlantation, ai::town_ware::kWool, kCotton)->radius = 3;
    type_of(b.table, kWoodcutter).cost_money = kCost;
    type_of(b.table, town::kHouse).cost_money = kCost;
    type_of(b.table, town::kHouse).cost_wood = 32;
    type_of(b.table, kMarketplace).cost_money = kCost;
    type_of(b.table, kStoneTower).cost_money = kCost;
    type_of(b.table, kSquare).cost_bricks = 4;
    for (std::uint32_t level = 0; level < 4; ++level)
        type_of(b.table, kKontor1 + 2 * level).cost_money = kCost;
    table = std::move(b.table);
}

struct NeedsTown : DevelopCity {
    explicit NeedsTown(Rules rules = {}, const std::function<void(assets::BuildingTable&)>& adjust = {},
                       const std::function<void(Game&)>& more = {})
        : DevelopCity(
              std::move(rules),
              [&adjust](assets::BuildingTable& table) {
                  add_need_types(table);
                  if (adjust) adjust(table);
              },
              more) {
        plan();
        city().stock[kBricks] = 20 * 32;
    }
    ai::SlotState& slot(std::uint8_t number) { return plan().slots[number]; }
    std::uint32_t& stock(std::uint8_t ware) { return city().stock[ware]; }
    std::vector<std::uint8_t>& tasks() { return p().tasks; }
    // The city is the player's home.
    void at_home() {
        p().has_home = true;
        p().home_island = kIsland;
        p().home_number = 0;
    }
    // The island grows the crop surely.
    void fertile(std::uint8_t crop) { w().islands[kIsland].header().fertility |= 1u << (crop - 45); }
    // A building type no longer unlocked.
    void lock(std::uint32_t id) { type_of(g.game.buildings, id).unlock_level = 200; }
    // The search the need started: its building and slot.
    std::pair<std::uint32_t, std::uint8_t> searched() { return {p().search.building, p().search.slot}; }
};

}  // namespace tavro::sim::fixture::needs
