// The computers' site searches on a large town (bench/town_game.h): one
// engine step of the houses, workshop, farm, market and public building
// searches (their mean should stay within 50 µs and their slowest within
// 0.5 ms, the slowest timed by the wall clock and in the thread's processor
// time, bench/step_clock.h, and judged on the latter: a step of 32 positions whose candidates are all refused
// runs 128 build checks), a whole houses search to its end (3 ms), the town zone made anew after a change of
// the island (100 µs) and the cart reach of the town's Kontor and market made anew (0.5 ms). Inputs are made
// before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "bench/step_clock.h"
#include "bench/town_game.h"
#include "sim/ai/engine.h"

namespace {

namespace ts = tavro::sim;
using tavro_bench::TownGame;

struct TownKind {
    std::uint32_t building;
    std::uint8_t slot;
    std::function<bool(ts::ai::Engine&, ts::ai::AiPlayer&)> step;
};

TownKind town_kind_of(std::int64_t index) {
    switch (index) {
        case 0:
            return {TownGame::kHouse, 9,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_houses(p); }};
        case 1:
            return {TownGame::kWeaver, 30,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_workshop(p, false); }};
        case 2:
            return {TownGame::kSheepFarm, 17,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_farm(p, false); }};
        case 3:
            return {TownGame::kMarket, 8,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_market(p); }};
        default:
            return {TownGame::kChapel, 17,
                    [](ts::ai::Engine& e, ts::ai::AiPlayer& p) { return e.search_public(p); }};
    }
}

void town_start(TownGame& game, const TownKind& kind) {
    game.engine().start_search(*game.player, game.type(kind.building), kind.slot, false);
    game.player->search.mask = 0x10;
}

void BM_TownSearchStep(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    game.engine().plan_of(*game.player, 0, 0);
    const TownKind kind = town_kind_of(state.range(0));
    // The first step makes the island's tiles, zone and cart reach; timed
    // are the warm steps.
    town_start(game, kind);
    (void)kind.step(game.engine(), *game.player);
    town_start(game, kind);
    tavro_bench::StepTime slowest;
    for (auto _ : state) {
        const tavro_bench::StepTimer timer;
        const bool finished = kind.step(game.engine(), *game.player);
        slowest = tavro_bench::slower_of(slowest, timer.elapsed());
        if (finished) {
            state.PauseTiming();
            town_start(game, kind);
            state.ResumeTiming();
        }
    }
    tavro_bench::set_time_counters(state, "slowest_us", slowest, tavro_bench::TimeUnit::us);
}
BENCHMARK(BM_TownSearchStep)->ArgName("kind")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_TownWholeHousesSearch(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    const TownKind kind = town_kind_of(0);
    std::int64_t steps = 0;
    for (auto _ : state) {
        town_start(game, kind);
        while (!kind.step(game.engine(), *game.player)) ++steps;
        benchmark::DoNotOptimize(game.player->search.best_score);
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TownWholeHousesSearch)->Unit(benchmark::kMillisecond);

// One tile of the island changes hands and back, so the island's revision
// moves on and the caches are made again.
void town_touch(TownGame& game, bool& flip) {
    flip = !flip;
    game.world->islands[0].map.set_owner(110, 110, TownGame::kComputer, flip ? 255 : 0);
}

void BM_TownZoneAfterAChange(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        town_touch(game, flip);
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.engine().town_zone(*game.player)->radius);
    }
}
BENCHMARK(BM_TownZoneAfterAChange)->Unit(benchmark::kMicrosecond);

void BM_TownCartReach(benchmark::State& state) {
    TownGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        town_touch(game, flip);
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.engine().cart_reach(*game.player).reached.data());
    }
}
BENCHMARK(BM_TownCartReach)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
