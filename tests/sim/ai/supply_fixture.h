#pragma once

// A small world for the computer players' ships and supplies: a person (the
// trade partner, player 0), the computer (player 1), the pirates (player 2)
// and a native village's people (player 3) on the fixture's three 8 x 8
// grass islands at world (1, 1), (11, 1) and (21, 1); a table with a bakery
// and a weaver whose output and a food and cloth demand per resident the
// tests set; the sloop of the fleet's tests. Cities, stocks, offers, makers
// and ships are added by the tests.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// The seats, wares and makers of the supply world.
struct Supply {
    static constexpr std::uint8_t kPartner = 0;
    static constexpr std::uint8_t kComputer = 1;
    static constexpr std::uint8_t kPirate = 2;
    static constexpr std::uint8_t kVillagers = 3;

    static constexpr std::uint8_t kFood = 14;
    static constexpr std::uint8_t kTools = 22;
    static constexpr std::uint8_t kWood = 23;
    static constexpr std::uint8_t kBricks = 24;
    static constexpr std::uint8_t kCannons = 13;
    static constexpr std::uint8_t kSpirits = 18;
    static constexpr std::uint8_t kCloth = 19;
    static constexpr std::uint32_t kBakery = 20601;  // 1 x 1, makes food
    static constexpr std::uint32_t kWeaver = 20602;  // 1 x 1, makes cloth
    static constexpr std::uint32_t kTon = 32;
};

inline assets::BuildingTable supply_table() {
    using S = Supply;
    TableBuilder b(standard_table());
    for (const auto& [id, ware] : {std::pair{S::kBakery, S::kFood}, std::pair{S::kWeaver, S::kCloth}}) {
        assets::BuildingType maker = building_type(id, 1, 1, kKindBuilding, kProdWorkshop);
        maker.ware = ware;
        maker.produce_amount = 32;
        maker.interval = 60;
        b.add(maker);
    }
    // The yard works with wood and cloth.
    assets::BuildingType& yard = type_of(b.table, kShipyard);
    yard.raw = S::kWood;
    yard.work_ware = S::kCloth;
    b.table.food_ware = S::kFood;
    b.table.tools_ware = S::kTools;
    b.table.wood_ware = S::kWood;
    b.table.bricks_ware = S::kBricks;
    b.table.cannons_ware = S::kCannons;
    // 256 residents eat 6 of food and wear 6 of cloth a minute.
    b.table.food_consumption = 1;
    assets::ResidentClass pioneers;
    pioneers.tax = 32;
    pioneers.needs = {{S::kCloth, 1}};
    b.table.classes = {pioneers};
    return std::move(b.table);
}

// The rules of Halvoria's own computer players.
inline Rules classic_ai_rules() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

struct SupplyGame : Supply {
    AiGame g;

    explicit SupplyGame(Rules rules = {}, std::uint64_t time_ms = 100000)
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer),
             make_player(PlayerKind::nobody, kPirates), make_player(PlayerKind::nobody, kNatives)},
            rules, time_ms, [](Game& game) {
                game.buildings = supply_table();
                game.figures = army_figures();
            }) {
        trade_treaty(kPartner);
        trade_treaty(kVillagers);
    }

    ai::Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    ai::AiPlayer& p() {
        for (ai::AiPlayer& record : g.state().players) {
            if (record.player == kComputer) return record;
        }
        return g.state().players.front();
    }

    void trade_treaty(std::uint8_t other, std::uint8_t state = treaty_in_force) {
        w().diplomacy.relation(kComputer, other).trade = state;
        w().diplomacy.relation(other, kComputer).trade = state;
    }

    // One more 8 x 8 grass island at world (x, y); its index.
    std::uint16_t island(std::uint32_t x, std::uint32_t y) {
        const auto number = static_cast<std::uint16_t>(w().islands.size() + 1);
        EXPECT_TRUE(
            w().add_island(make_island(number, x, y, 8, 8, g.game.buildings.by_id(kGrass)), &g.game.buildings)
                .ok());
        return static_cast<std::uint16_t>(w().islands.size() - 1);
    }
    // A city with its Kontor at island cell (x, y), a store of 200 t and
    // `residents` of the first class; its index in the World's list.
    std::size_t city(std::uint16_t island, std::uint8_t number, std::uint8_t owner, std::uint16_t x = 3,
                     std::uint16_t y = 3, std::uint32_t residents = 0) {
        City c = make_city(island, number, owner);
        c.kontor_x = x;
        c.kontor_y = y;
        c.capacity = 200 * kTon;
        c.residents = {residents};
        w().add_city(c);
        for (std::size_t i = 0; i < w().cities.size(); ++i) {
            if (w().cities[i].island == island && w().cities[i].number == number) return i;
        }
        return 0;
    }
    City& at(std::size_t index) { return w().cities[index]; }

    void stock(std::size_t city, std::uint8_t ware, std::uint32_t amount) {
        at(city).ensure_ware(ware);
        at(city).stock[ware] = amount;
    }
    // The city sells the ware above `keep` at the price.
    void sells(std::size_t city, std::uint8_t ware, std::int32_t keep, std::uint16_t price) {
        City& c = at(city);
        if (c.trade.size() <= ware) c.trade.resize(std::size_t{ware} + 1);
        c.trade[ware] = City::Trade{1, 0, price, 0, keep, 0};
    }
    void buys(std::size_t city, std::uint8_t ware, std::int32_t up_to) {
        City& c = at(city);
        if (c.trade.size() <= ware) c.trade.resize(std::size_t{ware} + 1);
        c.trade[ware] = City::Trade{0, 1, 0, 0, 0, up_to};
    }
    // A bakery or weaver of the city at island cell (x, y) making `per_minute`.
    void maker(std::size_t city, std::uint32_t id, std::uint16_t x, std::uint16_t y,
               std::uint16_t per_minute) {
        const City& c = at(city);
        IslandMap& map = w().islands[c.island].map;
        EXPECT_TRUE(map.build(*g.game.buildings.by_id(id), x, y, 0, 0, c.owner, c.number).ok());
        Production made;
        made.island = c.island;
        made.x = x;
        made.y = y;
        made.on = 1;
        made.work = per_minute;
        made.time = 60;
        w().set_production(made);
        w().productions[*w().production_index(c.island, x, y)].in_use = 1;
    }
    // The computer's home city.
    void home(std::size_t city) {
        p().has_home = true;
        p().home_island = at(city).island;
        p().home_number = at(city).number;
        p().city_count = e().own_city_count(kComputer);
    }
    // The computer's shipyard (3 x 3) at island cell (x, y) of the city,
    // known to its record.
    CostBuilding& yard(std::size_t city, std::uint16_t x, std::uint16_t y) {
        const City& c = at(city);
        IslandMap& map = w().islands[c.island].map;
        EXPECT_TRUE(map.build(*g.game.buildings.by_id(kShipyard), x, y, 0, 0, c.owner, c.number).ok());
        CostBuilding record;
        record.island = c.island;
        record.x = x;
        record.y = y;
        w().add_cost_building(record);
        p().has_yard = true;
        p().yard_island = c.island;
        p().yard_x = x;
        p().yard_y = y;
        return w().cost_buildings.back();
    }
    // A sloop at world tile (x, y) with these wares in its holds (32 each);
    // its id.
    std::uint32_t ship(std::uint8_t owner, std::int32_t x, std::int32_t y,
                       std::initializer_list<std::uint8_t> holds = {0, 0, 0}, std::uint8_t cannons = 0) {
        w().add_ship(sloop_with(owner, holds, cannons, x, y));
        return w().ships.back().id;
    }
    Ship& s(std::uint32_t id) { return *w().ship(id); }
};

}  // namespace tavro::sim::fixture
