// The editor's placing of movable things. A patrol across a 100 x 90 island
// of a 500 x 350 map, its way search and the world copy: at most 2 ms. A ship
// placed on the largest map (4096 x 4096 cells, 500 islands), against a plain
// copy of that World: at most 1.3 times as long.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "assets/figure_table.h"
#include "bench/compare.h"
#include "bench/island_world.h"
#include "editor/routes.h"
#include "editor/units.h"
#include "sim/world/world.h"

namespace {

using tavro::sim::World;

// Times two editor calls, set_patrol and place_ship, which hand back an edit and leave the world
// they are given as it was. The fixtures are therefore const in the timed loops, and each pass
// starts from the same state with nothing to undo. The patrol has a time limit of its own, while
// the ship placement is measured beside a plain copy of the same World.
constexpr std::uint32_t kPatrolWidth = 100;
constexpr std::uint32_t kPatrolHeight = 90;
constexpr std::uint32_t kIslandAt = 50;

tavro::sim::Player human() {
    tavro::sim::Player player;
    player.kind = tavro::sim::PlayerKind::human;
    return player;
}

struct PatrolIsland {
    tavro::assets::BuildingTable table = tavro_bench::land_and_sea();
    World world{500, 350};
    std::uint32_t unit = 0;

    PatrolIsland() {
        tavro::sim::WorldIsland island;
        island.number = 1;
        island.x = kIslandAt;
        island.y = kIslandAt;
        island.map = tavro::sim::IslandMap(kPatrolWidth, kPatrolHeight);
        for (tavro::sim::MapCell& cell : island.map.cells) {
            cell.graphic = 0;
        }
        island.map.ground = island.map.cells;
        (void)world.add_island(std::move(island), &table);
        world.players = {human()};
        tavro::sim::Soldier soldier;
        // Positions count 4096 to a tile: 50 * 4096 + 1024 = 205824 is a quarter of the way into
        // tile 50, the island's first column. The same value serves for y only because the
        // island's x and y are equal.
        soldier.x = static_cast<std::int32_t>(kIslandAt * 4096 + 1024);
        soldier.y = soldier.x;
        soldier.owner = 0;
        soldier.island = 0;
        world.add_soldier(soldier);
        // Read back from the stored soldier, since the id in the local record need not be the one
        // the world uses.
        unit = world.soldiers.back().id;
    }
};

void patrol_across_island(benchmark::State& state) {
    const PatrolIsland f;
    // The island's last tile, 149 x 139 in world tiles, so the way runs from corner to corner.
    const std::int64_t far_x = kIslandAt + kPatrolWidth - 1;
    const std::int64_t far_y = kIslandAt + kPatrolHeight - 1;
    for (auto _ : state) {
        auto edit = tavro::editor::set_patrol(f.world, f.table, f.unit, far_x, far_y);
        if (!edit.ok()) {
            state.SkipWithError(edit.error().message.c_str());
            // SkipWithError does not end the loop by itself, and edit holds no value to go on
            // with.
            break;
        }
        benchmark::DoNotOptimize(edit.value().get());
    }
}

struct LargestMap {
    tavro_bench::IslandWorld f;
    tavro::assets::FigureTable figures;

    LargestMap() {
        f.world.players = {human()};
        figures.types.resize(40);
        // The slot and the number must agree with the 21 passed to place_ship.
        tavro::assets::FigureType& sloop = figures.types[21];
        sloop.number = 21;
        sloop.present = true;
        sloop.holds = 3;
        sloop.health = 3200;
    }
};

LargestMap& largest_map() {
    // Built once, on first use, so that kit and reference work on the same World.
    static LargestMap map;
    return map;
}

// The records that went are freed outside the timing, in both.
void place_ship_kit(benchmark::State& state) {
    const LargestMap& m = largest_map();
    for (auto _ : state) {
        auto edit = tavro::editor::place_ship(m.f.world, m.f.table, m.figures, 0, 21, 2000, 4090, 0);
        if (!edit.ok()) {
            state.SkipWithError(edit.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(edit.value().get());
        // Moving the edit into a block inside the pause frees it there; left alone, it would be
        // destroyed at the end of the pass, with the clock running again.
        state.PauseTiming();
        { const auto gone = std::move(edit); }
        state.ResumeTiming();
    }
}

void place_ship_reference(benchmark::State& state) {
    const LargestMap& m = largest_map();
    for (auto _ : state) {
        World copy = m.f.world;
        benchmark::DoNotOptimize(copy.islands.data());
        state.PauseTiming();
        { const World gone = std::move(copy); }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(patrol_across_island)->Unit(benchmark::kMillisecond);
// The library adds the iteration and repetition counts to the reported name, so these must stay
// equal to the reference's for the two names to differ only in kit and reference.
BENCHMARK(place_ship_kit)
    ->Name("place_ship/kit")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);
BENCHMARK(place_ship_reference)
    ->Name("place_ship/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"patrol_across_island", "a patrol across a 100 x 90 island", 2.0}});
}
