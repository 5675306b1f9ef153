#pragma once

// The needs fixture's city with producers to switch: a smelter, a weaver
// that processes wool, a distillery that processes sugar, a sheep farm and a
// linen maker that store what they make, and a public building no class
// needs yet; a store of 1,000 (1/32 t), and the player's money and running
// costs set to put it in debt.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/world/house.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town/needs_fixture.h"

namespace tavro::sim::fixture::switches {

using namespace fixture::needs;

inline constexpr std::uint32_t kRumStill = 20670;    // 2 x 2: alcohol from sugar
inline constexpr std::uint32_t kSpareMaker = 20671;  // 2 x 2: a ware nobody uses, from nothing
inline constexpr std::uint8_t kSpareWare = 30;
inline constexpr std::uint8_t kSmokes = 15;
inline constexpr std::uint32_t kStoreRoom = 1000;
inline constexpr std::uint32_t kProducerStock = 8 * 32;  // what a producer's own store holds
inline constexpr std::int32_t kRunningCost = 40;         // a producer's running cost a minute, on
inline constexpr std::int32_t kIdleCost = 6;             // and off: keeping it pays off by 4 x 60 x 6 > 1,380

// The table's producers hold 8 t and cost money to run; the distillery and
// the linen maker are added, and two classes above the settlers: citizens
// who need a school (service 0x20) and smoke, merchants who also need a
// chapel (0x8); neither pays taxes.
inline void add_switch_types(assets::BuildingTable& table) {
    TableBuilder b(std::move(table));
    for (const std::uint32_t id : {kRumStill, kSpareMaker}) {
        assets::BuildingType t = building_type(id, 2, 2, ai::town_kind::kBuilding, kProdWorkshop);
        t.cost_money = kCost;
        t.cost_wood = 32;
        b.add(t);
    }
    type_of(b.table, kRumStill).ware = ai::town_ware::kAlcohol;
    type_of(b.table, kRumStill).raw = ai::town_ware::kSugar;
    type_of(b.table, kSpareMaker).ware = kSpareWare;
    for (const std::uint32_t id :
         {kSmelter, kToolsmith, kSwordsmith, kGunsmith, kCannonFoundry, needs::kMill, kBakery,
          town::kWorkshop, kWoolFarm, kRumStill, kSpareMaker, kWoodcutter}) {
        assets::BuildingType& t = type_of(b.table, id);
        t.max_store = kProducerStock;
        t.running_costs = {kRunningCost, kIdleCost};
    }
    assets::ResidentClass citizens = b.table.classes[1];
    citizens.public_buildings = std::vector<std::uint64_t>{0x20};
    citizens.needs = {{ai::town_ware::kFood, 4}, {kSmokes, 256}};
    citizens.tax = 0;  // so that their taxes leave the income below the upkeep
    assets::ResidentClass merchants = citizens;
    merchants.public_buildings = std::vector<std::uint64_t>{0x8};
    b.table.classes.push_back(citizens);
    b.table.classes.push_back(merchants);
    table = std::move(b.table);
}

struct SwitchTown : NeedsTown {
    explicit SwitchTown(Rules rules = {}, const std::function<void(assets::BuildingTable&)>& adjust = {})
        : NeedsTown(std::move(rules), [&adjust](assets::BuildingTable& table) {
              add_switch_types(table);
              if (adjust) adjust(table);
          }) {
        City& c = city();
        c.capacity = kStoreRoom;
        c.stock.assign(64, 0);
        c.residents.assign(4, 0);
        c.class_satisfaction.assign(4, 128);
        c.tax_rates.assign(4, 128);
        // Food for a while, so that the lock waits for the citizens' goods.
        c.stock[ai::town_ware::kFood] = 500;
    }

    // A producer of the city with its record, on or off, with its own store.
    Production& producer(std::uint32_t id, std::int32_t x, std::int32_t y, bool on,
                         std::uint16_t output = 0) {
        put(id, x, y);
        Production record;
        record.island = kIsland;
        record.x = static_cast<std::uint16_t>(x);
        record.y = static_cast<std::uint16_t>(y);
        record.in_use = 1;
        record.on = on ? 1 : 0;
        record.output = output;
        w().set_production(record);
        return record_at(x, y);
    }
    Production& record_at(std::int32_t x, std::int32_t y) {
        const std::uint32_t index =
            *w().production_index(kIsland, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        return w().productions[index];
    }
    // The switch, demolition and city orders the engine gives from now on.
    void watch() {
        e().order_watch = [this](const Command& order, const CommandResult& result) {
            if (const auto* s = std::get_if<ProductionSwitch>(&order)) switched.push_back(*s);
            if (const auto* d = std::get_if<DemolishOrder>(&order)) {
                demolitions.push_back(*d);
                removed += result.demolished;
            }
            if (const auto* c = std::get_if<CityOrder>(&order)) city_orders.push_back(*c);
        };
    }
    void refresh() {
        e().production_switches(p(), city());
        e().shed_producers(p(), city());
        e().shed_public(p(), city());
        e().material_lock(p(), city());
    }
    // Money of the player, and a military upkeep above its civil income:
    // the producers' running costs make the income negative, and the city
    // has no residents paying taxes.
    void in_debt(std::int32_t money) { gold() = money; }
    std::vector<ProductionSwitch> switched;
    std::uint64_t removed = 0;
    std::vector<CityOrder> city_orders;
};

}  // namespace tavro::sim::fixture::switches
