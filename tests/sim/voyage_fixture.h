#pragma once

// Two towns across a strait and a free-trader seat, for the free traders'
// tests, benchmarks and twins.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/fleet/fleet.h"
#include "sim/world/world.h"
#include "tests/sim/trade_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint16_t kTraderFigure = 29;

// The free traders' ship: 4 holds, the sloop's strength and speed.
inline void add_trader_figure(assets::FigureTable& figures) {
    if (figures.types.size() <= kTraderFigure) figures.types.resize(std::size_t{kTraderFigure} + 1);
    assets::FigureType& type = figures.types[kTraderFigure];
    type.number = kTraderFigure;
    type.present = true;
    type.speed = 500;
    type.health = 3200;
    type.holds = 4;
}

// Two islands of grass 6 x 6, 26 tiles of sea apart, each with a town whose
// trading post (2 x 2, storing 200 t) stands on its coast facing the other:
// the west town (player 0) sells cloth cheaply, the east town (player 1)
// buys it dearly. Player 2 is the free trader.
struct Voyage {
    assets::BuildingTable table = standard_table();
    assets::FigureTable figures = trade_figures();
    Rules rules;
    World world{48, 20};
    std::optional<Fleet> fleet;
    bool built = true;  // every island and post went where it was put

    Voyage() {
        for (const std::uint32_t x : {4u, 38u}) {
            const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
            built =
                world.add_island(make_island(number, x, 6, 6, 6, table.by_id(kGrass)), &table).ok() && built;
        }
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::human),
                         make_player(PlayerKind::nobody, 1)};
        world.diplomacy.reset(world.players, world.factions);
        for (Player& player : world.players) player.gold = 1000;
        add_trader_figure(figures);
        assets::BuildingType& kontor =
            table.types[static_cast<std::size_t>(table.id_index[kKontor - assets::id::kFirst])];
        kontor.max_store = 6400;
        add_town(0, 0, 4, 2);
        add_town(1, 1, 0, 2);
        offer(*world.city(0, 0), kCloth, sells(20));
        offer(*world.city(1, 0), kCloth, buys(80, 3200));
    }

    void add_town(std::uint16_t island, std::uint8_t owner, std::uint16_t x, std::uint16_t y) {
        if (!world.islands[island].map.build(*table.by_id(kKontor), x, y, 0, 0, owner, 0).ok()) built = false;
        add_store_production(world, island, x, y);
        add_kontor_city(world, island, 0, owner, x, y, 6400, 1280);
    }

    Fleet& start() {
        fleet.emplace(world, table, figures, rules);
        return *fleet;
    }

    void run(std::uint32_t seconds) {
        for (std::uint32_t i = 0; i < seconds * 20; ++i) {
            fleet->tick(50);
            world.time_ms += 50;
        }
    }
};

}  // namespace tavro::sim::fixture
