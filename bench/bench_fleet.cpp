// The fleet's tick on the scaled sample game with 1,000 ships of the
// sample's four figures: 200 crowded into one 30 x 30 stretch of sea, the
// rest crossing the map. 6,000 ticks, each timed on its own by the wall
// clock and in the thread's processor time (bench/step_clock.h): the mean,
// the slowest tick and the most plans any tick made are reported. The first
// ticks spend the whole budget of 8 plans, each bounded by the planner, so
// the slowest tick is far above the mean. Inputs are made before timing.
//
// A sea battle: 2 x 100 warships of two players at war in one 60 x 60
// stretch of open sea, engaging each other; each tick's combat index and
// fleet tick are timed together (the landing of shots is not), and the mean
// over 1,200 ticks and the ships still afloat are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/cod.h"
#include "assets/game_directory.h"
#include "bench/scaled_fleet.h"
#include "bench/scaled_game.h"
#include "bench/step_clock.h"
#include "sim/fleet/fleet.h"
#include "sim/world/load_world.h"
#include "tests/sim/ship_war_fixture.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

constexpr int kFleetTicks = 6000;

struct FleetGame {
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    ts::Rules rules;
    std::optional<ts::World> world;

    FleetGame() {
        auto table = tavro_bench::sample_buildings();
        auto figure_table = ta::FigureTable::from_cod(
            ta::cod::parse(halvwrite::sample_figuren_text(), ta::cod_predefined_figuren()));
        if (!table.ok() || !figure_table.ok()) return;
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        auto loaded = tavro_bench::scaled_world(buildings);
        if (!loaded.ok()) return;
        world = std::move(loaded).value();
        world->ships.clear();
        world->simulation_state.clear();
        if (!tavro_bench::add_scaled_fleet(*world, buildings)) world.reset();
    }
};

void BM_FleetTick(benchmark::State& state) {
    static const FleetGame game;
    if (!game.world || game.world->ships.size() != tavro_bench::kScaledShips) {
        state.SkipWithError("the scaled game or its ships could not be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ts::World world = *game.world;
        ts::Fleet fleet(world, game.buildings, game.figures, game.rules);
        // Made before the first tick, as a started game has it.
        (void)fleet.sea_map();
        state.ResumeTiming();
        tavro_bench::StepStats ticks;
        std::int32_t most_plans = 0;
        std::int64_t plans_made = 0;
        for (int tick = 0; tick < kFleetTicks; ++tick) {
            const tavro_bench::StepTimer timer;
            fleet.tick(50);
            ticks.add(timer.elapsed());
            fleet.events.clear();
            world.time_ms += 50;
            most_plans = std::max(most_plans, ts::Fleet::kPlansPerTick - fleet.plan_budget);
            plans_made += ts::Fleet::kPlansPerTick - fleet.plan_budget;
        }
        tavro_bench::set_time_counters(state, "mean_tick_ms", ticks.mean(), tavro_bench::TimeUnit::ms);
        tavro_bench::set_time_counters(state, "slowest_tick_ms", ticks.slowest, tavro_bench::TimeUnit::ms);
        state.counters["most_plans_per_tick"] = most_plans;
        state.counters["plans"] = static_cast<double>(plans_made);
    }
}
BENCHMARK(BM_FleetTick)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kBattleTicks = 1200;
constexpr int kPerSide = 100;
constexpr std::uint32_t kBattleSide = 60;

// Both fleets on distinct tiles, every ship engaging what it meets.
tavro::sim::fixture::ShipWar sea_battle() {
    tavro::sim::fixture::ShipWar sea(kBattleSide);
    sea.war(0, 1);
    halvkit::core::Random random;
    random.seed(50, 1);
    std::vector<std::uint8_t> taken(std::size_t{kBattleSide} * kBattleSide, 0);
    for (int i = 0; i < 2 * kPerSide;) {
        const std::uint32_t x = random.below(kBattleSide);
        const std::uint32_t y = random.below(kBattleSide);
        if (taken[std::size_t{y} * kBattleSide + x] != 0) continue;
        taken[std::size_t{y} * kBattleSide + x] = 1;
        const std::uint32_t id = sea.ship(static_cast<std::uint8_t>(i % 2), static_cast<std::int32_t>(x),
                                          static_cast<std::int32_t>(y), tavro::sim::fixture::kFrigate, 12);
        sea.get(id).engage = true;
        sea.get(id).direction = static_cast<std::uint8_t>(random.below(8));
        ++i;
    }
    return sea;
}

void BM_SeaBattle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        tavro::sim::fixture::ShipWar sea = sea_battle();
        sea.start();
        std::vector<ts::ConstructionEvent> out;
        state.ResumeTiming();
        double total = 0;
        for (int tick = 0; tick < kBattleTicks; ++tick) {
            sea.world.time_ms += 50;
            const auto start = std::chrono::steady_clock::now();
            sea.combat->update();
            sea.fleet->tick(50);
            total +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            sea.military->tick(50, &out);
            sea.fleet->events.clear();
            out.clear();
        }
        state.counters["mean_tick_ms"] = total / kBattleTicks;
        state.counters["afloat"] = static_cast<double>(std::count_if(
            sea.world.ships.begin(), sea.world.ships.end(), [](const ts::Ship& ship) { return !ship.sunk; }));
    }
}
BENCHMARK(BM_SeaBattle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
