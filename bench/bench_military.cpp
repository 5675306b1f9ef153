// The land forces: rebuilding the combat index for a crowded battle (two
// armies of 500, 50 towers and 100 ships within one 24-cell area), for 10,000
// fighters spread over a large map (beside a brute-force nearest-32 search)
// and for a world at peace; the military tick with 2,000 idle soldiers and
// with 500 marching to one point and spreading out (mean and 99th percentile
// tick, by the wall clock and in the thread's processor time: see
// bench/step_clock.h); and the search for soldiers near a cell through the movement grid
// beside a scan of the list; the land orders: 4,096 units ordered in
// formation and with free offsets, unloading at the farthest range over open
// land and releasing 255 trained units from a castle. Worlds are made before
// timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "bench/step_clock.h"
#include "halvkit/core/random.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tests/sim/battle_tables.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

// A world of `side` tiles with one open island of `island` tiles at (2, 2),
// two players at war and the combat index and military over it.
struct Field {
    ta::BuildingTable table = fx::battle_table();
    ta::FigureTable figures = fx::battle_figures();
    ts::World world;
    ts::Rules rules;
    ts::Combat combat{world, table, figures};
    ts::Military military{world, table, figures, rules, combat};

    Field(std::uint32_t side, std::uint32_t island, bool war) : world(side, side) {
        world.players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer)};
        const std::vector<std::string> rows(island, std::string(island, 'g'));
        if (!world.add_island(fx::painted_island(1, 2, 2, table, rows), &table).ok()) std::abort();
        world.add_city(fx::make_city(0, 0, 0));
        world.add_city(fx::make_city(0, 1, 1));
        world.diplomacy.reset(world.players, world.factions);
        if (war) {
            world.diplomacy.relation(0, 1).peace = 0;
            world.diplomacy.relation(1, 0).peace = 0;
        }
    }

    void soldier(std::uint8_t owner, std::int32_t cx, std::int32_t cy) {
        ts::Soldier s;
        s.owner = owner;
        s.figure = owner == 0 ? fx::kMusketeer : fx::kSwordsman;
        s.x = cx * 2048 + 1024;
        s.y = cy * 2048 + 1024;
        s.island = 0;
        s.activity = ts::Military::kWaiting;
        s.duration_us = 1;
        world.add_soldier(s);
    }

    void tower(std::uint16_t x, std::uint16_t y, std::uint8_t owner) {
        (void)world.islands[0].map.load(*table.by_id(fx::kFieldTower), x, y, 0, 0, owner, owner, false, 0);
    }

    void ship(std::uint8_t owner, std::uint16_t x, std::uint16_t y) {
        ts::Ship s;
        s.owner = owner;
        s.figure = fx::kWarship;
        s.x = x;
        s.y = y;
        s.fine_x = x * 4096 + 2048;
        s.fine_y = y * 4096 + 2048;
        s.cannons = 6;
        s.near_island = 0;
        world.add_ship(s);
    }
};

// Two armies of 500 with 50 towers and 100 ships, all within 24 cells.
// (The fields hold references into themselves: they live where they are made.)
Field& crowded() {
    static const std::unique_ptr<Field> field = [] {
        auto f = std::make_unique<Field>(128, 60, true);
        for (int k = 0; k < 1000; ++k)
            f->soldier(static_cast<std::uint8_t>(k % 2), 20 + k % 24, 20 + (k / 24) % 24);
        for (int k = 0; k < 50; ++k) {
            f->tower(static_cast<std::uint16_t>(10 + k % 10), static_cast<std::uint16_t>(10 + k / 10),
                     static_cast<std::uint8_t>(k % 2));
        }
        f->military.update_towers(0);
        for (int k = 0; k < 100; ++k)
            f->ship(static_cast<std::uint8_t>(k % 2), static_cast<std::uint16_t>(10 + k % 12), 8);
        return f;
    }();
    return *field;
}

// 10,000 fighters spread over a 1,000-tile island.
Field& spread(bool war) {
    static const std::unique_ptr<Field> at_war = [] {
        auto f = std::make_unique<Field>(1024, 1000, true);
        halvkit::core::Random random;
        random.seed(46, 1);
        for (int k = 0; k < 10000; ++k) {
            f->soldier(static_cast<std::uint8_t>(k % 2), 4 + static_cast<std::int32_t>(random.below(1996)),
                       4 + static_cast<std::int32_t>(random.below(1996)));
        }
        return f;
    }();
    static const std::unique_ptr<Field> at_peace = [] {
        auto f = std::make_unique<Field>(1024, 1000, false);
        for (const ts::Soldier& s : at_war->world.soldiers) f->world.add_soldier(s);
        return f;
    }();
    return war ? *at_war : *at_peace;
}

void BM_CombatUpdateCrowded(benchmark::State& state) {
    Field& f = crowded();
    for (auto _ : state) {
        f.combat.update();
        benchmark::DoNotOptimize(f.combat.neighbours.data());
    }
    state.counters["neighbours"] = static_cast<double>(f.combat.neighbours.size());
}
BENCHMARK(BM_CombatUpdateCrowded)->Unit(benchmark::kMillisecond);

void BM_CombatUpdateSpread_kit(benchmark::State& state) {
    Field& f = spread(true);
    for (auto _ : state) {
        f.combat.update();
        benchmark::DoNotOptimize(f.combat.neighbours.data());
    }
}
BENCHMARK(BM_CombatUpdateSpread_kit)->Name("BM_CombatUpdateSpread/kit")->Unit(benchmark::kMillisecond);

// Every fighter against every other: the nearest 32 hostile within reach.
void BM_CombatUpdateSpread_reference(benchmark::State& state) {
    Field& f = spread(true);
    f.combat.update();
    const std::vector<ts::Combat::Entry>& entries = f.combat.entries;
    std::vector<std::uint64_t> found;
    std::vector<std::uint64_t> all;
    for (auto _ : state) {
        all.clear();
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            found.clear();
            for (std::uint32_t j = 0; j < entries.size(); ++j) {
                const std::int64_t dx = std::abs(std::int64_t{entries[j].x} - entries[i].x);
                const std::int64_t dy = std::abs(std::int64_t{entries[j].y} - entries[i].y);
                if (entries[j].owner != entries[i].owner && dx <= 96 && dy <= 96) {
                    found.push_back(static_cast<std::uint64_t>(ts::land_distance(dx, dy)) << 32 | j);
                }
            }
            std::sort(found.begin(), found.end());
            all.insert(all.end(), found.begin(),
                       found.begin() + static_cast<long>(std::min<std::size_t>(32, found.size())));
        }
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(BM_CombatUpdateSpread_reference)
    ->Name("BM_CombatUpdateSpread/reference")
    ->Unit(benchmark::kMillisecond);

void BM_CombatUpdatePeace(benchmark::State& state) {
    Field& f = spread(false);
    for (auto _ : state) {
        f.combat.update();
        benchmark::DoNotOptimize(f.combat.entries.data());
    }
}
BENCHMARK(BM_CombatUpdatePeace)->Unit(benchmark::kMillisecond);

void BM_MilitaryTickIdle(benchmark::State& state) {
    Field f(256, 200, false);
    for (int k = 0; k < 2000; ++k) f.soldier(0, 10 + 3 * (k % 120), 10 + 3 * (k / 120));
    for (int k = 0; k < 40; ++k) {  // settle into their rests
        f.world.time_ms += 50;
        f.combat.update();
        f.military.tick(50, nullptr);
    }
    for (auto _ : state) {
        f.world.time_ms += 50;
        f.military.tick(50, nullptr);
    }
}
BENCHMARK(BM_MilitaryTickIdle)->Unit(benchmark::kMicrosecond);

// 500 soldiers ordered to one cell: they plan eight a tick, walk and spread
// out around it. Each iteration is one tick; the run is started anew every
// 2,000 ticks.
void BM_MilitaryTickMarch(benchmark::State& state) {
    const auto fresh = [] {
        auto f = std::make_unique<Field>(256, 200, false);
        for (int k = 0; k < 500; ++k) {
            f->soldier(0, 20 + 4 * (k % 25), 20 + 4 * (k / 25));
            f->world.soldiers.back().target = ts::Target{ts::Target::kHalfPoint, 0, 0, 200, 200, 0, 0};
        }
        return f;
    };
    auto f = fresh();
    int ticks = 0;
    std::vector<tavro_bench::StepTime> tick_times;
    tick_times.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        if (++ticks % 2000 == 0) {
            state.PauseTiming();
            f = fresh();
            state.ResumeTiming();
        }
        const tavro_bench::StepTimer timer;
        f->world.time_ms += 50;
        f->combat.update();
        f->military.tick(50, nullptr);
        tick_times.push_back(timer.elapsed());
    }
    // The slowest ticks (the planning ones) matter next to the mean.
    if (!tick_times.empty()) {
        tavro_bench::set_time_counters(state, "p99_us", tavro_bench::percentile(tick_times, 0.99),
                                       tavro_bench::TimeUnit::us);
    }
}
BENCHMARK(BM_MilitaryTickMarch)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(1);

struct NearQueries {
    Field f{256, 200, false};
    std::vector<std::uint32_t> out;
    NearQueries() {
        halvkit::core::Random random;
        random.seed(2000, 3);
        for (int k = 0; k < 2000; ++k) {
            f.soldier(0, 4 + static_cast<std::int32_t>(random.below(396)),
                      4 + static_cast<std::int32_t>(random.below(396)));
        }
        f.military.grid_build();
    }
};

void near_cells(benchmark::State& state, bool grid) {
    static NearQueries q;
    std::int32_t c = 0;
    for (auto _ : state) {
        c = (c + 37) % 396;
        if (grid) {
            q.f.military.soldiers_near(4 + c, 4 + (c * 7) % 396, 8, q.out);
        } else {
            q.f.military.soldiers_near_linear(4 + c, 4 + (c * 7) % 396, 8, q.out);
        }
        benchmark::DoNotOptimize(q.out.data());
    }
}
BENCHMARK_CAPTURE(near_cells, grid, true)->Name("BM_NearCells/grid")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(near_cells, linear, false)->Name("BM_NearCells/linear")->Unit(benchmark::kMicrosecond);

// 4,096 soldiers on a 200-tile island, ordered as one group to a point.
struct Army {
    Field f{256, 200, false};
    ts::SoldierOrder order;
    Army() {
        for (int k = 0; k < 4096; ++k) f.soldier(0, 10 + 5 * (k % 64), 10 + 5 * (k / 64));
        order.player = 0;
        order.target = ts::Target{ts::Target::kHalfPoint, 0, 0, 200, 200, 0, 0};
        for (const ts::Soldier& s : f.world.soldiers) order.units.push_back(s.id);
        // A square of nine slots: the others go to the point itself.
        f.figures.formations = {
            {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    }
};

void group_order(benchmark::State& state, bool offsets) {
    static Army army;
    ts::SoldierOrder order = army.order;
    if (offsets) {
        for (std::size_t k = 0; k < order.units.size(); ++k) {
            order.offsets.push_back(
                ts::UnitOffset{static_cast<std::int16_t>(static_cast<int>(k % 64) * 8 - 256),
                               static_cast<std::int16_t>(static_cast<int>(k / 64) * 8 - 256)});
        }
    } else {
        order.formation = 0;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(army.f.military.order(order));
    }
}
BENCHMARK_CAPTURE(group_order, formation, false)
    ->Name("BM_Order4096/formation")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(group_order, offsets, true)->Name("BM_Order4096/offsets")->Unit(benchmark::kMicrosecond);

// A ship at the coast of a large island with the widest range: half the
// square it examines is open land.
void BM_UnloadRange16(benchmark::State& state) {
    Field f(128, 60, false);
    f.world.balance.general[4] = 16;
    f.ship(0, 62, 30);
    ts::Ship& ship = f.world.ships.back();
    ship.cargo.assign(1, ts::CargoSlot{});
    const ts::UnloadOrder order{0, ship.id, 255};
    for (auto _ : state) {
        state.PauseTiming();
        f.world.ships.back().cargo[0] = ts::CargoSlot{25, 1600, 0, 0};
        f.world.erase_soldiers([](const ts::Soldier&) { return true; });
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.military.unload(order));
    }
}
BENCHMARK(BM_UnloadRange16)->Unit(benchmark::kMicrosecond);

// 255 trained units leave a castle toward a point in square formation.
void BM_ReleaseAll255(benchmark::State& state) {
    Field f(128, 60, false);
    (void)f.world.islands[0].map.load(*f.table.by_id(fx::kFieldCastle), 20, 20, 0, 0, 0, 0, false, 0);
    ts::CostBuilding castle;
    castle.kind = ts::CostBuilding::military;
    castle.island = 0;
    castle.x = 20;
    castle.y = 20;
    f.world.add_cost_building(castle);
    ts::CastleOrder order;
    order.player = 0;
    order.x = 20;
    order.y = 20;
    order.action = 3;
    order.target = ts::Target{ts::Target::kHalfPoint, 0, 0, 80, 80, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        f.world.erase_soldiers([](const ts::Soldier&) { return true; });
        f.world.cost_buildings.back().queue.assign(255, ts::CastleSlot{fx::kSwordsman, 0, 1, 320, 320});
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.military.castle(order));
    }
}
BENCHMARK(BM_ReleaseAll255)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
