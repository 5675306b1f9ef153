// The neutral parties at scale. Free traders, on the economy benchmark's game
// with a Kontor in each of its 120 cities, each with a trade list of all 23
// wares (selling the first half, buying the rest): the market pass may take
// 0.5 ms; a free trader's choice of its next town among 120 candidates (the
// nearest sorted, each looked-at town scored over its wares) 100 µs. Pirates: their step with 16 players, 300
// cities (20 of them pirate nests that eat and offer their goods) and 1,000
// ships at sea may take 1 ms. Natives: their step over 100 alerted villages
// with full queues and 5,000 soldiers on their island may take 2 ms. Inputs
// are made before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "bench/grown_game.h"
#include "halvkit/core/random.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/paths/catchment.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tests/sim/battle_tables.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/trade_fixture.h"
#include "tests/sim/voyage_fixture.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

constexpr std::uint8_t kPiratesFaction = 2;
constexpr std::uint8_t kNativesFaction = 3;

struct PirateGame {
    ta::BuildingTable table = fx::path_table();
    ta::FigureTable figures = fx::ship_figures();
    ts::Rules rules;
    ts::World world{1024, 1024};

    PirateGame() {
        for (int i = 0; i < 16; ++i) {
            world.players.push_back(
                fx::make_player(i == 0 ? ts::PlayerKind::human : ts::PlayerKind::computer));
            world.players.back().unlocked[0] = 1u << 30;
        }
        const auto pirates = static_cast<std::uint8_t>(world.players.size());
        world.players.push_back(fx::make_player(ts::PlayerKind::nobody, kPiratesFaction));
        world.diplomacy.reset(world.players, world.factions);
        for (int i = 0; i < 300; ++i) {
            const auto owner = static_cast<std::uint8_t>(i < 20 ? pirates : i % 16);
            ts::City city =
                fx::make_city(static_cast<std::uint16_t>(i / 200), static_cast<std::uint8_t>(i % 200), owner);
            city.kontor_x = 1;
            city.kontor_y = 1;
            city.stock.assign(25, 32 * 20);
            city.stock[14] = 0xF0000000u;
            world.add_city(city);
        }
        halvkit::core::Random random;
        random.seed(5, 5);
        for (int i = 0; i < 1000; ++i) {
            ts::Ship ship;
            ship.owner = static_cast<std::uint8_t>(i < 16 ? pirates : i % 16);
            ship.figure = fx::kSloop;
            ship.x = static_cast<std::uint16_t>(random.below(1024));
            ship.y = static_cast<std::uint16_t>(random.below(1024));
            ship.cannons = 2;
            ship.cargo.resize(3);
            world.add_ship(ship);
        }
    }
};

void BM_PiratesStep(benchmark::State& state) {
    PirateGame game;
    ts::Fleet fleet(game.world, game.table, game.figures, game.rules);
    fleet.pirates_armed = 1;
    fleet.pirates_step();  // warm: the nests' trade lists and ledgers
    for (auto _ : state) {
        fleet.pirates_step();
    }
    if (game.world.ships.size() != 1000) state.SkipWithError("a pirate ship came in");
}
BENCHMARK(BM_PiratesStep)->Unit(benchmark::kMicrosecond);

// One island of 200 x 200 tiles with 100 native villages, each a castle with
// a road, and 5,000 soldiers of a settler player.
struct NativeGame {
    ta::BuildingTable table = fx::battle_table();
    ta::FigureTable figures = fx::battle_figures();
    ts::World world{210, 210};
    ts::Rules rules;
    ts::Combat combat{world, table, figures};
    ts::Military military{world, table, figures, rules, combat};

    NativeGame() {
        ta::BuildingType& castle = fx::type_of(table, fx::kFieldCastle);
        castle.figure = fx::kSwordsman;
        figures.types[fx::kSwordsman].health = 320;
        world.players = {fx::make_player(ts::PlayerKind::human),
                         fx::make_player(ts::PlayerKind::nobody, kNativesFaction)};
        std::vector<std::string> rows(200, std::string(200, 'g'));
        for (int v = 0; v < 100; ++v)
            rows[static_cast<std::size_t>(v / 10 * 20 + 6)][static_cast<std::size_t>(v % 10 * 20 + 5)] = 'r';
        if (!world.add_island(fx::painted_island(1, 2, 2, table, rows), &table).ok()) std::abort();
        world.diplomacy.reset(world.players, world.factions);
        ts::IslandMap& map = world.islands[0].map;
        for (int v = 0; v < 100; ++v) {
            const auto x = static_cast<std::uint16_t>(v % 10 * 20 + 5);
            const auto y = static_cast<std::uint16_t>(v / 10 * 20 + 3);
            const auto number = static_cast<std::uint8_t>(v);
            ts::City city = fx::make_city(0, number, 1);
            city.attacked_time = 999'000;
            world.add_city(city);
            for (std::uint16_t dy = 0; dy < 2; ++dy) {
                for (std::uint16_t dx = 0; dx < 2; ++dx) map.set_owner(x + dx, y + dy, 1, number);
            }
            map.set_owner(x, y + 3, 1, number);
            if (!map.load(castle, x, y, 0, 0, 1, number, false, 0).ok()) std::abort();
            ts::CostBuilding keep;
            keep.kind = ts::CostBuilding::military;
            keep.x = x;
            keep.y = y;
            world.add_cost_building(keep);
        }
        halvkit::core::Random random;
        random.seed(9, 9);
        for (int i = 0; i < 5000; ++i) {
            ts::Soldier s;
            s.owner = 0;
            s.figure = fx::kSwordsman;
            s.x = static_cast<std::int32_t>(2 * (2 + random.below(200)) * 2048 + 1024);
            s.y = static_cast<std::int32_t>(2 * (2 + random.below(200)) * 2048 + 1024);
            s.island = 0;
            world.add_soldier(s);
        }
        world.time_ms = 1'000'000;
        combat.update();
    }
};

void BM_NativesTick(benchmark::State& state) {
    NativeGame game;
    game.military.natives_tick();  // the queues fill and start training
    for (auto _ : state) {
        game.military.natives_tick();
    }
}
BENCHMARK(BM_NativesTick)->Unit(benchmark::kMicrosecond);

// The economy benchmark's game with a Kontor in each of its 120 cities, on
// the first free 2 x 2 of the city's ground (the scaled game's towns keep
// their own), and a full trade list: the first half of the wares sold, the
// rest bought. A ninth seat is the free trader, with its ship at sea in the
// middle.
struct TradingWorld : tavro_bench::GrownGame {
    ts::Rules rules;
    std::unique_ptr<ts::Fleet> fleet;
    std::uint32_t trader = 0;  // the free trader's ship

    TradingWorld() : GrownGame(true) {
        if (!world) return;
        rules.trader_prices = true;
        for (ts::Player& player : world->players) player.gold = 100000;
        world->players.push_back(fx::make_player(ts::PlayerKind::nobody, 1));
        world->diplomacy.reset(world->players, world->factions);
        for (std::size_t i = 0; i < world->cities.size(); ++i) {
            ts::City& city = world->cities[i];
            city.capacity = 6400;
            city.ensure_ware(24);
            city.trade.resize(std::max<std::size_t>(city.trade.size(), 25));
            for (std::uint8_t ware = 2; ware <= 24; ++ware) {
                city.stock[ware] = static_cast<std::uint32_t>(32 * (20 + (i * 7 + ware) % 40));
                city.trade[ware] = ware < 13
                                       ? fx::sells(static_cast<std::uint16_t>(10 + (i + ware) % 30), 64)
                                       : fx::buys(static_cast<std::uint16_t>(60 + (i + ware) % 50), 1600);
            }
        }
        ts::Ship ship;
        ship.figure = fx::kTraderFigure;
        ship.owner = static_cast<std::uint8_t>(world->players.size() - 1);
        ship.free_trader = 1;
        ship.x = static_cast<std::uint16_t>(world->width / 2);
        ship.y = static_cast<std::uint16_t>(world->height / 2);
        ship.cargo.resize(4);
        ship.trader_goods.resize(25);
        for (std::uint8_t ware = 13; ware <= 24; ++ware) ship.trader_goods[ware] = {30, 0, 320};
        world->add_ship(ship);
        trader = world->ships.back().id;
        fx::add_trader_figure(figures);
        fleet = std::make_unique<ts::Fleet>(*world, buildings, figures, rules);
    }

    // Why the game cannot be timed; empty when it can.
    std::string unusable() const {
        if (!error.empty()) return error;
        if (kontors != kCities) return "not every city has a Kontor";
        return {};
    }
};

void BM_TraderMarketPass120Towns(benchmark::State& state) {
    TradingWorld w;
    if (const std::string why = w.unusable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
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
    if (const std::string why = w.unusable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    w.world->flags |= ts::World::kNoFreeTradersFlag;  // no newcomer
    w.fleet->trader_tick(10000);                      // the market the limits follow
    ts::Ship& ship = *w.world->ship(w.trader);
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
