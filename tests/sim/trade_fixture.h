#pragma once

// One island of towns joined by a road, for the tests of trading, routes and
// trade carts. Island 0 lies at world (2, 2), 32 x 14 cells of grass with a
// road along row 5 (island cells):
// - city 0 of player 0: Kontor at (2, 3) beside the road, market at (2, 6);
// - city 1 of player 1: Kontor at (12, 3);
// - city 2 of the natives (player 2): Kontor at (22, 3);
// - city 3 of player 0: Kontor at (6, 2), two cells off the road.
// Player 3 is a free trader, player 4 the pirates. Every city holds 20 t of
// cloth and stores 100 t of a ware.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/fleet/fleet.h"
#include "sim/world/world.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint8_t kCloth = 19;  // base price 50
inline constexpr std::uint8_t kToolsWare = 20;
inline constexpr std::uint32_t kIslandX = 2;
inline constexpr std::uint32_t kIslandY = 2;
inline constexpr std::uint32_t kRoadRow = 5;
inline constexpr std::uint32_t kCartHealth = 100;

inline assets::FigureTable trade_figures() {
    assets::FigureTable figures = ship_figures();
    assets::FigureType& cart = figures.types[Ship::kTradeCart];
    cart.number = Ship::kTradeCart;
    cart.present = true;
    cart.speed = 300;
    cart.holds = 3;
    cart.health = kCartHealth;
    return figures;
}

// The store's production of a Kontor or market at island cell (x, y).
inline void add_store_production(World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    Production production;
    production.island = island;
    production.x = x;
    production.y = y;
    production.in_use = 1;
    world.set_production(production);
}

// A city whose Kontor stands at island cell (x, y), holding `cloth` of cloth
// in a store of `capacity` (1/32 t).
inline void add_kontor_city(World& world, std::uint16_t island, std::uint8_t number, std::uint8_t owner,
                            std::uint16_t x, std::uint16_t y, std::uint32_t capacity, std::uint32_t cloth) {
    City city = make_city(island, number, owner);
    city.kontor_x = x;
    city.kontor_y = y;
    city.capacity = capacity;
    city.ensure_ware(kCloth);
    city.stock[kCloth] = cloth;
    world.add_city(city);
}

struct TradeWorld {
    assets::BuildingTable table = standard_table();
    assets::FigureTable figures = trade_figures();
    Rules rules;
    World world{64, 64};
    std::optional<Fleet> fleet;
    bool built = true;  // every island and building went where it was put

    TradeWorld() {
        WorldIsland island = make_island(1, kIslandX, kIslandY, 32, 14, table.by_id(kGrass));
        built = world.add_island(std::move(island), &table).ok();
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::human),
                         make_player(PlayerKind::computer, 3), make_player(PlayerKind::computer, 1),
                         make_player(PlayerKind::computer, 2)};
        world.diplomacy.reset(world.players, world.factions);
        for (std::uint32_t x = 0; x < 32; ++x) put(kRoad, x, kRoadRow, 255, 255);
        add_city(0, 0, 2, 3);
        add_city(1, 1, 12, 3);
        add_city(2, 2, 22, 3);
        add_city(3, 0, 6, 2);
        put(kMarket, 2, 6, 0, 0);
        for (Player& player : world.players) player.gold = 1000;
    }

    void put(std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t owner, std::uint8_t city,
             std::uint8_t rotation = 0) {
        const assets::BuildingType& type = *table.by_id(id);
        const auto at_x = static_cast<std::int32_t>(x);
        const auto at_y = static_cast<std::int32_t>(y);
        if (!world.islands[0].map.build(type, at_x, at_y, rotation, 0, owner, city).ok()) built = false;
        if (id == kKontor || id == kMarket) {
            add_store_production(world, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        }
    }

    void add_city(std::uint8_t number, std::uint8_t owner, std::uint16_t x, std::uint16_t y) {
        put(kKontor, x, y, owner, number);
        add_kontor_city(world, 0, number, owner, x, y, 3200, 640);
    }

    City& city(std::uint8_t number) { return *world.city(0, number); }

    // Lets the two players trade with each other.
    void treaty(std::uint8_t a, std::uint8_t b) {
        world.diplomacy.relation(a, b).trade = treaty_in_force;
        world.diplomacy.relation(b, a).trade = treaty_in_force;
    }

    // A ship (or cart) at island cell (x, y); its id.
    std::uint32_t add(std::uint8_t owner, std::int32_t x, std::int32_t y, std::uint16_t figure = kSloop) {
        Ship ship;
        ship.owner = owner;
        ship.figure = figure;
        ship.x = static_cast<std::uint16_t>(x + static_cast<std::int32_t>(kIslandX));
        ship.y = static_cast<std::uint16_t>(y + static_cast<std::int32_t>(kIslandY));
        ship.fine_x = ship.x * 4096 + 2048;
        ship.fine_y = ship.y * 4096 + 2048;
        ship.hit_points = figure == Ship::kTradeCart ? kCartHealth : kSloopHealth;
        ship.cargo.resize(3);
        world.add_ship(ship);
        return world.ships.back().id;
    }

    Fleet& start() {
        if (!fleet) {
            fleet.emplace(world, table, figures, rules);
            fleet->events.clear();  // the islands the ships found at the start
        }
        return *fleet;
    }

    Ship& ship(std::uint32_t id) { return *world.ship(id); }
};

inline Target city_stop(std::uint8_t city) {
    Target t;
    t.kind = Target::kCity;
    t.island = 0;
    t.city = city;
    return t;
}

inline City::Trade sells(std::uint16_t price, std::int32_t keep = 0) {
    City::Trade trade;
    trade.sell = 1;
    trade.sell_price = price;
    trade.keep = keep;
    return trade;
}

inline City::Trade buys(std::uint16_t price, std::int32_t up_to) {
    City::Trade trade;
    trade.buy = 1;
    trade.buy_price = price;
    trade.buy_up_to = up_to;
    return trade;
}

// Sets the city's entry for the ware, growing its list.
inline void offer(City& city, std::uint8_t ware, const City::Trade& trade) {
    if (city.trade.size() <= ware) city.trade.resize(std::size_t{ware} + 1);
    city.trade[ware] = trade;
}

inline std::uint32_t flow(const City& city, std::uint8_t ware, GoodsFlow f) {
    if (ware >= city.ledger.wares.size()) return 0;
    return city.ledger.wares[ware].running[static_cast<std::size_t>(f)];
}

}  // namespace tavro::sim::fixture
