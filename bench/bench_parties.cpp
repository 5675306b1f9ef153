// The neutral parties. Free traders: the market pass over 120 towns with a
// trading post, each with a trade list of all 23 wares (selling the first
// half, buying the rest), may take 0.5 ms; a free trader's choice of its next
// town among 120 candidates (the nearest sorted, each looked-at town scored
// over its wares) 100 µs. Inputs are made before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/fleet/fleet.h"
#include "tests/sim/trade_fixture.h"
#include "tests/sim/voyage_fixture.h"

namespace {

namespace fixture = tavro::sim::fixture;
namespace ts = tavro::sim;

constexpr std::uint16_t kTowns = 120;

// 120 towns on islands of 8 x 8 in rows of 12, each with its Kontor and a
// full trade list, owned in turn by eight players; a ninth seat is the free
// trader, with its ship at sea in the middle.
struct TradingWorld {
    tavro::assets::BuildingTable table = fixture::standard_table();
    tavro::assets::FigureTable figures = fixture::trade_figures();
    ts::Rules rules;
    std::unique_ptr<ts::World> world = std::make_unique<ts::World>(200, 200);
    std::unique_ptr<ts::Fleet> fleet;

    TradingWorld() {
        fixture::add_trader_figure(figures);
        rules.trader_prices = true;
        for (int p = 0; p < 8; ++p) world->players.push_back(fixture::make_player(ts::PlayerKind::human));
        world->players.push_back(fixture::make_player(ts::PlayerKind::nobody, 1));
        for (ts::Player& player : world->players) player.gold = 100000;
        for (std::uint16_t i = 0; i < kTowns; ++i) {
            const std::uint32_t x = 2 + (i % 12) * 16;
            const std::uint32_t y = 2 + (i / 12) * 16;
            ts::WorldIsland island = fixture::make_island(static_cast<std::uint16_t>(i + 1), x, y, 8, 8,
                                                          table.by_id(fixture::kGrass));
            const auto owner = static_cast<std::uint8_t>(i % 8);
            (void)island.map.build(*table.by_id(fixture::kKontor), 2, 2, 0, 0, owner, 0);
            (void)world->add_island(std::move(island), &table);
            ts::City city = fixture::make_city(i, 0, owner);
            city.kontor_x = 2;
            city.kontor_y = 2;
            city.capacity = 6400;
            city.ensure_ware(24);
            city.trade.resize(25);
            for (std::uint8_t ware = 2; ware <= 24; ++ware) {
                city.stock[ware] = 32u * (20 + (i * 7 + ware) % 40);
                city.trade[ware] =
                    ware < 13 ? fixture::sells(static_cast<std::uint16_t>(10 + (i + ware) % 30), 64)
                              : fixture::buys(static_cast<std::uint16_t>(60 + (i + ware) % 50), 1600);
            }
            world->add_city(city);
        }
        world->diplomacy.reset(world->players, world->factions);
        ts::Ship ship;
        ship.figure = fixture::kTraderFigure;
        ship.owner = 8;
        ship.free_trader = 1;
        ship.x = 98;
        ship.y = 97;
        ship.cargo.resize(4);
        ship.trader_goods.resize(25);
        for (std::uint8_t ware = 13; ware <= 24; ++ware) ship.trader_goods[ware] = {30, 0, 320};
        world->add_ship(ship);
        fleet = std::make_unique<ts::Fleet>(*world, table, figures, rules);
    }
};

void BM_TraderMarketPass120Towns(benchmark::State& state) {
    TradingWorld w;
    w.world->flags |= ts::World::kNoFreeTradersFlag;  // the pass alone
    for (auto _ : state) {
        w.fleet->trader_clock = 9999;
        w.fleet->trader_tick(1);
        benchmark::DoNotOptimize(w.fleet->markets.data());
    }
    state.counters["demand"] = static_cast<double>(w.fleet->markets[20].demand);
}
BENCHMARK(BM_TraderMarketPass120Towns)->Unit(benchmark::kMicrosecond);

void BM_TraderChoose120Candidates(benchmark::State& state) {
    TradingWorld w;
    w.fleet->trader_tick(10000);  // the market the limits follow
    ts::Ship& ship = w.world->ships.front();
    std::uint64_t chosen = 0;
    for (auto _ : state) {
        w.fleet->trader_choose(ship);
        chosen += ship.target.island;
        w.fleet->trader_leave(ship);
    }
    state.counters["island"] = static_cast<double>(chosen) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TraderChoose120Candidates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
