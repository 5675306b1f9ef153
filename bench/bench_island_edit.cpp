// The island operations of the map editor on the largest map: 4096 x 4096
// cells with 500 islands of 100 x 100. Rebuilding the cell grid, a move that
// is refused after its placement (a ship lies under the island's new place)
// and undone, joining two islands (which copies the whole World), and the
// lowest free island number.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "assets/building_table.h"
#include "bench/compare.h"
#include "bench/island_world.h"
#include "sim/world/world.h"

namespace {

using tavro::sim::World;

using EditFixture = tavro_bench::IslandWorld;

EditFixture& edit_fixture() {
    static EditFixture f;
    return f;
}

void place_islands(benchmark::State& state) {
    EditFixture& f = edit_fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.world.place_islands(&f.table).ok());
    }
}

void refused_move(benchmark::State& state) {
    EditFixture& f = edit_fixture();
    for (auto _ : state) {
        if (f.world.move_island(0, 0, 2950, &f.table).ok()) {
            state.SkipWithError("the move was not refused");
            break;
        }
    }
}

void merge_islands(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    const tavro::assets::BuildingType& sea = f.table.types[1];
    for (auto _ : state) {
        state.PauseTiming();
        World world = f.world;
        state.ResumeTiming();
        if (!world.merge_islands(0, 1, sea, &f.table).ok()) {
            state.SkipWithError("the islands were not joined");
            break;
        }
        state.PauseTiming();
        { const World gone = std::move(world); }
        state.ResumeTiming();
    }
}

void free_island_number(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.world.free_island_number());
    }
}

}  // namespace

BENCHMARK(place_islands)->Unit(benchmark::kMillisecond);
BENCHMARK(refused_move)->Unit(benchmark::kMillisecond);
BENCHMARK(merge_islands)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(free_island_number)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
