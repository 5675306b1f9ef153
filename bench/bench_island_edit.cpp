// The island operations of the map editor on the largest map: 4096 x 4096
// cells with 500 islands of 100 x 100. Rebuilding the cell grid, a move that
// is refused after its placement (a ship lies under the island's new place)
// and undone, joining two islands (which copies the whole World), and the
// lowest free island number.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "assets/building_table.h"
#include "bench/compare.h"
#include "sim/world/world.h"

namespace {

using tavro::sim::World;

constexpr std::uint32_t kEditSide = 4096;
constexpr std::uint32_t kEditIslands = 500;
constexpr std::uint32_t kEditIslandSide = 100;
constexpr std::uint32_t kPitch = 102;  // islands with two cells of sea between them
constexpr std::uint32_t kPerRow = kEditSide / kPitch;

// Land and open sea, one sprite each.
tavro::assets::BuildingTable land_and_sea() {
    tavro::assets::BuildingTable table;
    table.id_index.assign(tavro::assets::id::kLast - tavro::assets::id::kFirst + 1, -1);
    for (std::int32_t kind : {11, 19}) {
        tavro::assets::BuildingType type;
        type.id = kind == 11 ? 22722 : 20002;
        type.kind = kind;
        type.size_x = 1;
        type.size_y = 1;
        type.gfx = static_cast<std::uint32_t>(table.types.size());
        table.id_index[type.id - tavro::assets::id::kFirst] = static_cast<std::int32_t>(table.types.size());
        table.sprite_owner.push_back(static_cast<std::int32_t>(table.types.size()));
        table.types.push_back(type);
    }
    return table;
}

struct EditFixture {
    tavro::assets::BuildingTable table = land_and_sea();
    World world{kEditSide, kEditSide};

    EditFixture() {
        for (std::uint32_t i = 0; i < kEditIslands; ++i) {
            tavro::sim::WorldIsland island;
            island.number = static_cast<std::uint16_t>(i);
            island.x = (i % kPerRow) * kPitch;
            island.y = (i / kPerRow) * kPitch;
            island.map = tavro::sim::IslandMap(kEditIslandSide, kEditIslandSide);
            for (tavro::sim::MapCell& cell : island.map.cells) {
                cell.graphic = 0;
            }
            island.map.ground = island.map.cells;
            (void)world.add_island(std::move(island), &table);
        }
        // A ship in the open sea below the last row of islands.
        tavro::sim::Ship ship;
        ship.x = 50;
        ship.y = 3000;
        world.add_ship(ship);
    }
};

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
