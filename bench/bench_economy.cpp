// The towns' economy at scale: the shared scaled game grown to 8 players, 120
// cities, 20,000 houses, 5,000 productions, 5,000 walkers and 50,000 growing
// tiles, run for 12,000 ticks (ten game minutes) through `tick_timed`. A tick
// may take 1 ms on average and 5 ms at the 99th percentile; the minute tick
// where the cities, the upkeep and the statistics meet may take 20 ms. The
// services of 2,000 houses and 150 service buildings may take 2 ms, and
// closing the goods minute of 120 cities of 60 wares 2 ms. Each tick and
// each of its steps is timed by the wall clock and in the thread's processor
// time (bench/step_clock.h); the tick budgets are judged on the latter.
//
// The same game in trouble: 400 running fires and plagues, 200 deer at the
// hunters' lodges and one eruption, a game minute long, keeps a tick mean of
// 1 ms and a 99th percentile of 5 ms; its disasters step with 400 disasters
// may take 5 ms. A deer's choice of its next target may take 20 µs, and one
// islands turn with a waning drought on the largest island 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/game_directory.h"
#include "bench/compare.h"
#include "bench/grown_game.h"
#include "bench/scaled_game.h"
#include "bench/step_clock.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/eruption.h"
#include "sim/disasters/volcano.h"
#include "sim/outcome/score_sheet.h"
#include "sim/outcome/victory.h"
#include "sim/paths/catchment.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/goods_statistics.h"
#include "sim/towns/growth.h"
#include "sim/towns/house_services.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/sample_game.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

constexpr std::uint16_t kCarrier = 80;
constexpr std::size_t kWalkers = 5'000;
constexpr std::uint64_t kTicks = 12'000;
using Grown = tavro_bench::GrownGame;

// A carrier pacing a row of an island to and fro, long enough to outlast
// many ticks; those that arrive are replaced between ticks.
ts::Walker pacing_walker(std::size_t index, std::uint16_t islands, std::uint32_t side) {
    ts::Walker w;
    w.kind = ts::WalkerKind::carrier;
    w.figure = kCarrier;
    w.island = static_cast<std::uint16_t>(index % islands);
    w.city = 0;
    const auto row = static_cast<std::int32_t>(index / islands % side);
    w.pos = ts::TilePos{0, row};
    w.home = w.pos;
    for (std::uint32_t i = 1; i <= 400; ++i) {
        const std::uint32_t along = i % (2 * (side - 1));
        const auto x = static_cast<std::int32_t>(along < side ? along : 2 * (side - 1) - along);
        w.path.push_back(ts::TilePos{x, row});
    }
    return w;
}

void BM_EconomyTenMinutes(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ts::World world = *grown.world;
        ts::Simulation game(world, grown.buildings, grown.figures, ts::Rules{});
        const auto islands = static_cast<std::uint16_t>(world.islands.size());
        const std::uint32_t side = world.islands.front().map.width;
        std::size_t launched = 0;
        // Between ticks, untimed: walkers that arrived are replaced, and the
        // stores get back the food and cloth the towns ate, which no farm of
        // this game makes, so the houses live through the ten minutes.
        const std::vector<std::uint8_t> eaten = ts::consumer_goods(grown.buildings);
        const auto top_up = [&] {
            for (ts::City& city : world.cities) {
                for (const std::uint8_t ware : eaten) {
                    if (ware < city.stock.size())
                        city.stock[ware] = std::max<std::uint32_t>(city.stock[ware], 20 * 32);
                }
            }
            while (game.logistics.walkers.live < kWalkers) {
                (void)game.logistics.launch(pacing_walker(launched++, islands, side));
            }
        };
        top_up();
        const std::size_t houses_before = world.houses.size();
        const std::size_t growing = world.growth.entries.size();
        const std::size_t step_count = ts::Simulation::kStepCount;
        std::vector<std::uint64_t> steps(step_count, 0);
        std::vector<std::uint64_t> steps_cpu(step_count, 0);
        std::vector<std::uint64_t> this_tick(step_count, 0);
        std::vector<std::uint64_t> this_tick_cpu(step_count, 0);
        std::vector<std::uint64_t> worst_minute(step_count, 0);
        std::vector<std::uint64_t> worst_minute_cpu(step_count, 0);
        std::vector<tavro_bench::StepTime> minutes;
        std::vector<tavro_bench::StepTime> ticks;
        ticks.reserve(kTicks);
        tavro_bench::StepStats tick_stats;
        tavro_bench::StepTime minute;
        state.ResumeTiming();
        for (std::uint64_t t = 0; t < kTicks; ++t) {
            top_up();
            const tavro_bench::StepTimer timer;
            std::fill(this_tick.begin(), this_tick.end(), 0);
            std::fill(this_tick_cpu.begin(), this_tick_cpu.end(), 0);
            game.tick_timed(this_tick, tavro_bench::thread_cpu_ns, this_tick_cpu);
            const tavro_bench::StepTime took = timer.elapsed();
            ticks.push_back(took);
            tick_stats.add(took);
            for (std::size_t i = 0; i < step_count; ++i) {
                steps[i] += this_tick[i];
                steps_cpu[i] += this_tick_cpu[i];
            }
            if (game.clock_ms % 60'000 != 0) continue;
            minutes.push_back(took);
            // The slowest minute tick by the processor time, which a
            // preemption does not make.
            if (took.cpu_ns > minute.cpu_ns) {
                worst_minute = this_tick;
                worst_minute_cpu = this_tick_cpu;
            }
            minute = tavro_bench::slower_of(minute, took);
        }
        state.PauseTiming();
        constexpr auto kMs = tavro_bench::TimeUnit::ms;
        tavro_bench::set_time_counters(state, "mean_ms", tick_stats.mean(), kMs);
        tavro_bench::set_time_counters(state, "p99_ms", tavro_bench::percentile(ticks, 0.99), kMs);
        tavro_bench::set_time_counters(state, "minute_ms", minute, kMs);
        // The first minute tick also makes every city's ledger records.
        tavro_bench::StepTime later_minute;
        for (std::size_t m = 1; m < minutes.size(); ++m)
            later_minute = tavro_bench::slower_of(later_minute, minutes[m]);
        tavro_bench::set_time_counters(state, "later_minute_ms", later_minute, kMs);
        const auto names = ts::Simulation::tick_step_names();
        for (std::size_t i = 0; i < step_count; ++i) {
            std::printf(
                "  %-12s mean %8.1f us (processor %8.1f), in the slowest minute tick %8.1f us (%8.1f)\n",
                std::string(names[i]).c_str(),
                static_cast<double>(steps[i]) / 1000.0 / static_cast<double>(kTicks),
                static_cast<double>(steps_cpu[i]) / 1000.0 / static_cast<double>(kTicks),
                static_cast<double>(worst_minute[i]) / 1000.0,
                static_cast<double>(worst_minute_cpu[i]) / 1000.0);
        }
        state.counters["houses"] = static_cast<double>(houses_before);
        state.counters["houses_left"] = static_cast<double>(world.houses.size());
        state.counters["growing"] = static_cast<double>(growing);
        state.counters["walkers"] = static_cast<double>(game.logistics.walkers.live);
        state.counters["cities"] = static_cast<double>(world.cities.size());
        state.counters["productions"] = static_cast<double>(world.productions.size());
        state.ResumeTiming();
    }
}

void BM_UpdateServices2000Houses(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    // The first 2,000 houses and the service buildings of their islands.
    ts::World& world = *grown.world;
    std::vector<ts::House> houses(world.houses.begin(), world.houses.begin() + 2000);
    world.set_houses(std::move(houses));
    std::size_t sources = 0;
    for (ts::Production& p : world.productions) {
        const bool near = p.island <= world.houses.back().island;
        if (!near || sources >= 150) p.in_use = 0;
        sources += near ? 1 : 0;
    }
    for (auto _ : state) {
        ts::update_services(world, grown.buildings);
    }
    state.counters["houses"] = static_cast<double>(world.houses.size());
    state.counters["sources"] = static_cast<double>(std::min<std::size_t>(sources, 150));
}

void BM_CloseGoodsMinute120Cities(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    ts::World& world = *grown.world;
    for (ts::City& city : world.cities) {
        city.ensure_ware(59);
        for (std::uint8_t w = 0; w < 60; ++w) city.ledger.add(w, ts::GoodsFlow::residents, 3);
    }
    for (auto _ : state) {
        ts::close_goods_minute(world, grown.buildings, nullptr);
    }
    state.counters["cities"] = static_cast<double>(world.cities.size());
}

// The grown game in trouble. The sample tables lack ripe grass, the deer
// and the hunter, which are added; each island gets four deer spots on
// meadows and the first island a crater.
constexpr std::uint32_t kMeadow = 21403;  // ripe grass, a free id
constexpr std::uint32_t kCrater = 21108;
constexpr std::uint16_t kDeerFigure = 89;
constexpr std::uint16_t kHunterFigure = 79;
constexpr std::size_t kDisasters = 400;
constexpr std::size_t kDeer = 200;
constexpr std::uint64_t kTroubleTicks = 1200;

struct Troubled : Grown {
    std::size_t spots = 0;
    std::size_t meadows = 0;
    std::size_t lodges = 0;

    Troubled() {
        if (!error.empty()) return;
        tavro::sim::fixture::TableBuilder builder(std::move(buildings));
        const ta::BuildingType* ground = builder.table.by_id(20000u + halvwrite::kSampleGround);
        if (ground == nullptr) {
            error = "no ground type";
            return;
        }
        ta::BuildingType meadow = *ground;
        meadow.id = kMeadow;
        meadow.record = 0;
        meadow.production_kind = 9;
        meadow.ware = tavro::sim::fixture::kGrassWare;
        builder.add(meadow);
        buildings = std::move(builder.table);
        if (figures.types.size() <= kDeerFigure) figures.types.resize(kDeerFigure + 1);
        const auto walker = [this](std::uint16_t number, std::uint32_t speed, std::uint32_t work) {
            ta::FigureType& f = figures.types[number];
            f.present = true;
            f.number = number;
            f.speed = speed;
            f.max_carry = 64;
            f.work_time = work;
        };
        walker(kDeerFigure, 200, 2000);
        walker(kHunterFigure, 400, 500);
        for (ta::BuildingType& type : buildings.types) {
            if (type.id == kHunter) type.figure = kHunterFigure;
        }
        // Up to eight spots to an island, each in a square of meadow cut into
        // its trees and given to a city of the island, with a hunters' lodge
        // at the square's corner.
        const ta::BuildingType& meadow_type = *buildings.by_id(kMeadow);
        const ta::BuildingType& bare = *buildings.by_id(20000u + halvwrite::kSampleGround);
        for (std::uint16_t i = 0; i < world->islands.size() && spots < kDeer; ++i) {
            std::uint8_t number = 0;
            while (number < 8 && world->city(i, number) == nullptr) ++number;
            if (number == 8) continue;
            const std::uint8_t owner = world->city(i, number)->owner;
            ts::IslandMap& map = world->islands[i].map;
            std::uint32_t k = 0;
            for (std::uint32_t cy = 3; cy + 3 < map.height && k < 8 && spots < kDeer; cy += 6) {
                for (std::uint32_t cx = 3; cx + 3 < map.width && k < 8 && spots < kDeer; cx += 6) {
                    if (!wooded(map, cx, cy)) continue;
                    for (std::uint32_t y = cy - 2; y <= cy + 2; ++y) {
                        for (std::uint32_t x = cx - 2; x <= cx + 2; ++x) {
                            const bool corner = x == cx + 2 && y == cy + 2;
                            if (map.replace(corner ? bare : meadow_type, static_cast<std::int32_t>(x),
                                            static_cast<std::int32_t>(y), 0, 0)
                                    .ok()) {
                                meadows += corner ? 0 : 1;
                            }
                            map.set_owner(x, y, owner, number);
                        }
                    }
                    lodges += stand(i, kHunter, cx + 2, cy + 2, number) ? 1 : 0;
                    world->islands[i].slots[k++] = {1, static_cast<std::uint16_t>(cx),
                                                    static_cast<std::uint16_t>(cy), 0};
                    ++spots;
                }
            }
        }
        ts::IslandMap& first = world->islands.front().map;
        for (std::uint32_t y = 0; y + 2 < first.height && world->islands.front().craters.empty(); ++y) {
            for (std::uint32_t x = 0; x + 2 < first.width; ++x) {
                if (first
                        .build(*buildings.by_id(kCrater), static_cast<std::int32_t>(x),
                               static_cast<std::int32_t>(y), 0, 0, 7, 7)
                        .ok()) {
                    world->islands.front().craters = ts::find_craters(first, buildings);
                    break;
                }
            }
        }
        ts::add_missing_growth(*world, buildings);
    }

    // Whether the square of side 5 round (cx, cy) is all trees.
    bool wooded(const ts::IslandMap& map, std::uint32_t cx, std::uint32_t cy) const {
        for (std::uint32_t y = cy - 2; y <= cy + 2; ++y) {
            for (std::uint32_t x = cx - 2; x <= cx + 2; ++x) {
                const ta::BuildingType* type = ts::type_of_cell(buildings, map.cell(x, y));
                if (type == nullptr || type->id != kTree) return false;
            }
        }
        return true;
    }
    // Sets fires and plagues in every other house, alternately, until 400 run.
    static void start_disasters(ts::World& world, const ta::BuildingTable& table) {
        std::size_t started = 0;
        for (std::size_t h = 0; h < world.houses.size() && started < kDisasters; h += 2) {
            const ts::House& house = world.houses[h];
            const auto kind = started % 2 == 0 ? ts::Disaster::fire : ts::Disaster::plague;
            if (ts::start_disaster(world, table, house.island, {house.x, house.y}, kind, 250, nullptr, 0)) {
                ++started;
            }
        }
    }
};

void BM_TroubleMinute(benchmark::State& state) {
    Troubled grown;
    if (!grown.error.empty() || grown.world->islands.front().craters.empty()) {
        state.SkipWithError(grown.error.empty() ? "no crater" : grown.error.c_str());
        return;
    }
    const auto names = ts::Simulation::tick_step_names();
    const auto disasters_step = static_cast<std::size_t>(
        std::find(names.begin(), names.end(), std::string_view("disasters")) - names.begin());
    for (auto _ : state) {
        state.PauseTiming();
        ts::World world = *grown.world;
        ts::Simulation game(world, grown.buildings, grown.figures, ts::Rules{});
        Troubled::start_disasters(world, grown.buildings);
        const std::size_t running = world.disasters.size();
        game.logistics.spawn_deer_at_spots();
        const ts::Crater crater = world.islands.front().craters.front();
        (void)ts::erupt(world, {0, crater.x, crater.y}, 1234, false, nullptr);
        std::vector<std::uint64_t> steps(ts::Simulation::kStepCount, 0);
        std::vector<std::uint64_t> steps_cpu(steps.size(), 0);
        std::vector<tavro_bench::StepTime> ticks;
        ticks.reserve(kTroubleTicks);
        tavro_bench::StepStats tick_stats;
        tavro_bench::StepTime disasters;
        std::size_t most_lumps = 0;
        state.ResumeTiming();
        for (std::uint64_t t = 0; t < kTroubleTicks; ++t) {
            std::fill(steps.begin(), steps.end(), 0);
            std::fill(steps_cpu.begin(), steps_cpu.end(), 0);
            const tavro_bench::StepTimer timer;
            game.tick_timed(steps, tavro_bench::thread_cpu_ns, steps_cpu);
            ticks.push_back(timer.elapsed());
            tick_stats.add(ticks.back());
            if (disasters_step < steps.size()) {
                disasters =
                    tavro_bench::slower_of(disasters, {steps[disasters_step], steps_cpu[disasters_step]});
            }
            most_lumps = std::max(most_lumps, world.volcanoes.lumps.size());
        }
        state.PauseTiming();
        constexpr auto kMs = tavro_bench::TimeUnit::ms;
        tavro_bench::set_time_counters(state, "mean_ms", tick_stats.mean(), kMs);
        tavro_bench::set_time_counters(state, "p99_ms", tavro_bench::percentile(ticks, 0.99), kMs);
        tavro_bench::set_time_counters(state, "disasters_step_ms", disasters, kMs);
        state.counters["disasters"] = static_cast<double>(running);
        state.counters["deer"] = static_cast<double>(game.logistics.deer_spawned);
        state.counters["spots"] = static_cast<double>(grown.spots);
        state.counters["new_lodges"] = static_cast<double>(grown.lodges);
        state.counters["deer_shot"] = static_cast<double>(game.logistics.deer_shot);
        state.counters["most_lumps"] = static_cast<double>(most_lumps);
        state.ResumeTiming();
    }
}

void BM_PlanDeer(benchmark::State& state) {
    Troubled grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    ts::World world = *grown.world;
    std::uint16_t island = 0;
    while (island + 1u < world.islands.size() && world.islands[island].slots.front().present == 0) ++island;
    const ts::WorldIsland::DeerSpot spot = world.islands[island].slots.front();
    ts::Simulation game(world, grown.buildings, grown.figures, ts::Rules{});
    ts::Walker deer;
    deer.kind = ts::WalkerKind::deer;
    deer.figure = kDeerFigure;
    deer.island = island;
    deer.home = {spot.x, spot.y};
    deer.pos = deer.home;
    deer.ware = 52;
    std::size_t planned = 0;
    for (auto _ : state) {
        deer.grazings = 0;
        planned += game.logistics.plan_deer(deer) ? 1 : 0;
    }
    state.counters["meadows"] = static_cast<double>(grown.meadows);
    state.counters["planned"] =
        benchmark::Counter(static_cast<double>(planned), benchmark::Counter::kAvgIterations);
}

void BM_WaningDroughtIslandsTurn(benchmark::State& state) {
    Troubled grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    ts::World world = *grown.world;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const auto area = [&](std::size_t k) {
            return std::uint64_t{world.islands[k].map.width} * world.islands[k].map.height;
        };
        if (area(i) > area(largest)) largest = i;
    }
    std::vector<bool> due(world.islands.size(), false);
    due[largest] = true;
    const ts::Rules rules;
    const std::function<bool(std::uint16_t, ts::TilePos)> reserved = [](std::uint16_t, ts::TilePos) {
        return false;
    };
    std::vector<ts::IslandEvent> events;
    world.time_ms = 600'000;
    for (auto _ : state) {
        // A drought past its end: each turn halves it, 64 to 32.
        world.islands[largest].drought = 64;
        world.islands[largest].drought_end_ms = 1;
        events.clear();
        ts::advance_island_events(world, grown.buildings, rules, reserved, &events, &due);
    }
    state.counters["tiles"] = static_cast<double>(world.islands[largest].map.width) *
                              static_cast<double>(world.islands[largest].map.height);
}

// Every player of the grown game plays a mission of every goal that no one
// meets yet, and every victory condition is set: the players' check asks all
// of them, the balance and the score included.
ts::Rules outcome_rules(ts::World& world) {
    ts::Mission m;
    m.goals = 0x7FFBF | (1u << 11);
    m.losses = 3;
    m.target = 255;
    m.cities = 1;
    m.inhabitants = 1;
    m.balance = -2000000000;
    m.trade_balance = -2000000000;
    m.defeat = {0, 1, 2};
    m.goods = {{{10, 1}, {19, 1}}};
    m.islands[0].islands = {0, 1, 2, 3};
    m.islands[1].islands = {4, 5};
    m.city_goals = {{{10, 0, 0}, {20, 1, 0}, {30, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
    m.defeated = 60000;  // never met, so the check goes on to the balance of every player
    world.missions.assign(1, m);
    // People where a city stands, so that no one is defeated while it runs.
    for (ts::Player& p : world.players) {
        p.mission = 0;
        p.kind = ts::PlayerKind::nobody;
        p.gold = 1000;
    }
    for (const ts::City& city : world.cities) {
        if (city.owner < world.players.size()) world.players[city.owner].kind = ts::PlayerKind::human;
    }
    ts::Rules rules;
    ts::VictoryConditions& v = rules.victory;
    v.inhabitants = 2000000000;
    v.class_ = 1;
    v.class_inhabitants = 1;
    v.money = 1;
    v.balance = 1;
    v.eliminate = true;
    v.islands = 10;
    v.score = 1;
    v.monument = 3;
    v.minutes = 100000;
    return rules;
}

void BM_PlayersTick(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    ts::Simulation game(*grown.world, grown.buildings, grown.figures, outcome_rules(*grown.world));
    for (auto _ : state) {
        game.players_tick();
    }
    state.counters["players"] = static_cast<double>(grown.world->players.size());
    state.counters["cities"] = static_cast<double>(grown.world->cities.size());
    state.counters["ended"] = grown.world->outcome ? 1 : 0;
}

void BM_ScoreSheet(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    grown.world->time_ms = 3'600'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ts::score_sheet(*grown.world, grown.buildings, 0));
    }
}

void BM_TimeLimitWinner(benchmark::State& state) {
    Grown grown;
    if (!grown.error.empty()) {
        state.SkipWithError(grown.error.c_str());
        return;
    }
    const ts::Rules rules = outcome_rules(*grown.world);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ts::time_limit_winner(*grown.world, grown.buildings, rules.victory));
    }
    state.counters["players"] = static_cast<double>(grown.world->players.size());
}

}  // namespace

BENCHMARK(BM_EconomyTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdateServices2000Houses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloseGoodsMinute120Cities)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TroubleMinute)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanDeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaningDroughtIslandsTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayersTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScoreSheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimeLimitWinner)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
