// The island operations of the map editor on the largest map: 4096 x 4096
// cells with 500 islands of 100 x 100. Rebuilding the cell grid, a move that
// is refused after its placement (a ship lies under the island's new place)
// and undone, joining two islands (which copies the whole World), and the
// lowest free island number. The editor's edits of adding and moving an
// island against a plain copy of the World and the same operation on it
// (the editor adds its WorldEdit and its memory figure), and the smallest
// map size the editor may shrink to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "assets/building_table.h"
#include "bench/compare.h"
#include "bench/island_world.h"
#include "editor/island_edits.h"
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

// A new island in the open sea left of the ship, with a number no island has.
tavro::sim::WorldIsland new_island(const EditFixture& f) {
    tavro::sim::WorldIsland island = f.world.islands[0];
    island.number = 4000;
    return island;
}

constexpr std::uint32_t kFreeX = 1000;
constexpr std::uint32_t kFreeY = 2000;

void add_island_kit(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    for (auto _ : state) {
        state.PauseTiming();
        tavro::sim::WorldIsland island = new_island(f);
        state.ResumeTiming();
        auto edit = tavro::editor::add_island(f.world, std::move(island), kFreeX, kFreeY, f.table);
        if (!edit.ok()) {
            state.SkipWithError("the island was not added");
            break;
        }
        state.PauseTiming();
        { const auto gone = std::move(edit); }
        state.ResumeTiming();
    }
}

void add_island_reference(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    for (auto _ : state) {
        state.PauseTiming();
        tavro::sim::WorldIsland island = new_island(f);
        state.ResumeTiming();
        World world = f.world;
        tavro::editor::place_at(island, kFreeX, kFreeY);
        if (!world.add_island(std::move(island), &f.table).ok()) {
            state.SkipWithError("the island was not added");
            break;
        }
        state.PauseTiming();
        { const World gone = std::move(world); }
        state.ResumeTiming();
    }
}

void move_island_kit(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    for (auto _ : state) {
        auto edit = tavro::editor::move_island(f.world, 0, kFreeX, kFreeY, f.table);
        if (!edit.ok()) {
            state.SkipWithError("the island was not moved");
            break;
        }
        state.PauseTiming();
        { const auto gone = std::move(edit); }
        state.ResumeTiming();
    }
}

void move_island_reference(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    for (auto _ : state) {
        World world = f.world;
        if (!world.move_island(0, kFreeX, kFreeY, &f.table).ok()) {
            state.SkipWithError("the island was not moved");
            break;
        }
        state.PauseTiming();
        { const World gone = std::move(world); }
        state.ResumeTiming();
    }
}

void used_size(benchmark::State& state) {
    const EditFixture& f = edit_fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavro::editor::used_size(f.world));
    }
}

}  // namespace

BENCHMARK(add_island_kit)->Name("editor_add_island/kit")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(add_island_reference)
    ->Name("editor_add_island/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(move_island_kit)->Name("editor_move_island/kit")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(move_island_reference)
    ->Name("editor_move_island/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(used_size)->Unit(benchmark::kMicrosecond);
BENCHMARK(place_islands)->Unit(benchmark::kMillisecond);
BENCHMARK(refused_move)->Unit(benchmark::kMillisecond);
BENCHMARK(merge_islands)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(free_island_number)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
