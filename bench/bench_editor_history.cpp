// The map editor's undo history. Undo and redo of a tile edit of 50,000 cells
// on one island, against writing the same cells and block stamps directly
// (once the values before, once the values after): at most twice as long. A
// whole-world edit applied on the largest map of 500 islands: at most 2 us,
// with a copy of that World beside it for scale. A tile edit collected over
// 50,000 cells painted three times: at most 5 ms.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/compare.h"
#include "bench/island_world.h"
#include "editor/history.h"
#include "editor/operation.h"
#include "editor/tile_edit.h"
#include "sim/world/world.h"

namespace {

using tavro::editor::History;
using tavro::editor::Layer;
using tavro::editor::TileEdit;
using tavro::editor::TileEditBuilder;
using tavro::sim::MapCell;
using tavro::sim::World;

constexpr std::uint32_t kPaintSide = 250;  // a 250 x 200 stretch of one island
constexpr std::uint32_t kPaintRows = 200;
constexpr std::size_t kPainted = static_cast<std::size_t>(kPaintSide) * kPaintRows;

World one_island() {
    World world(512, 512);
    tavro::sim::WorldIsland island;
    island.number = 1;
    island.map = tavro::sim::IslandMap(300, 300);
    for (MapCell& cell : island.map.cells) {
        cell.graphic = 0;
    }
    island.map.ground = island.map.cells;
    (void)world.add_island(std::move(island), nullptr);
    return world;
}

MapCell painted(std::uint32_t x, std::uint32_t y, std::uint32_t coat) {
    MapCell cell;
    cell.graphic = static_cast<std::uint16_t>(1 + (x + y + coat) % 7);
    cell.rotation = static_cast<std::uint8_t>(coat);
    return cell;
}

struct PaintedIsland {
    World world = one_island();
    std::unique_ptr<tavro::editor::Operation> edit;

    PaintedIsland() {
        TileEditBuilder builder(world);
        for (std::uint32_t y = 0; y < kPaintRows; ++y) {
            for (std::uint32_t x = 0; x < kPaintSide; ++x) {
                builder.set(0, Layer::buildings, x, y, painted(x, y, 0));
            }
        }
        edit = builder.finish();
    }
};

void tile_undo_redo_kit(benchmark::State& state) {
    PaintedIsland f;
    History history(1u << 30);
    history.perform(f.world, std::move(f.edit));
    for (auto _ : state) {
        history.undo(f.world);
        history.redo(f.world);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kPainted);
}

// The same writes as plain stores: the cell and the stamp of its block.
void tile_undo_redo_reference(benchmark::State& state) {
    PaintedIsland f;
    const auto& changes = dynamic_cast<const TileEdit&>(*f.edit).changes();
    tavro::sim::IslandMap& map = f.world.islands[0].map;
    for (auto _ : state) {
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            map.cells[static_cast<std::size_t>(change->y) * map.width + change->x] = change->before;
            map.touch(change->x, change->y);
        }
        for (const TileEdit::Change& change : changes) {
            map.cells[static_cast<std::size_t>(change.y) * map.width + change.x] = change.after;
            map.touch(change.x, change.y);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kPainted);
}

tavro_bench::IslandWorld& island_world() {
    static tavro_bench::IslandWorld f;
    return f;
}

// Apply and revert are one exchange each, taken in turn.
void world_edit_apply(benchmark::State& state) {
    World& world = island_world().world;
    tavro::editor::WorldEdit edit(world, "island_move");
    bool applied = false;
    for (auto _ : state) {
        if (applied) {
            edit.revert(world);
        } else {
            edit.apply(world);
        }
        applied = !applied;
        benchmark::ClobberMemory();
    }
    if (applied) {
        edit.revert(world);
    }
}

void world_copy(benchmark::State& state) {
    const World& world = island_world().world;
    for (auto _ : state) {
        World copy = world;
        benchmark::DoNotOptimize(copy.islands.data());
        state.PauseTiming();
        { const World gone = std::move(copy); }
        state.ResumeTiming();
    }
}

void tile_builder_set(benchmark::State& state) {
    const World world = one_island();
    for (auto _ : state) {
        TileEditBuilder builder(world);
        for (std::uint32_t coat = 0; coat < 3; ++coat) {
            for (std::uint32_t y = 0; y < kPaintRows; ++y) {
                for (std::uint32_t x = 0; x < kPaintSide; ++x) {
                    builder.set(0, Layer::buildings, x, y, painted(x, y, coat));
                }
            }
        }
        benchmark::DoNotOptimize(builder.changes().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 3 * kPainted);
}

}  // namespace

BENCHMARK(tile_undo_redo_kit)->Name("tile_undo_redo/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(tile_undo_redo_reference)->Name("tile_undo_redo/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(world_edit_apply)->Unit(benchmark::kMicrosecond);
BENCHMARK(world_copy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(tile_builder_set)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"tile_builder_set", "50,000 cells painted three times", 5.0}});
}
