// The terrain tools of the map editor on a 100 x 90 meadow island: a drag of
// the largest square brush laying meadow drawn at random, the finish of that
// stroke, the undo and redo of its edit against writing the same cells
// directly, and a fill and a replace of the whole island. On a 100 x 90 island
// of sea with land in its middle: one call of the size-9 round land brush, the
// sea depth of a 29 x 29 window, the coast tidied under the size-17 brush and
// the paste of a 40 x 40 clip.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bench/compare.h"
#include "editor/sea_depth.h"
#include "editor/terrain_clip.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_stroke.h"
#include "editor/terrain_tools.h"
#include "editor/tile_edit.h"
#include "tests/editor/terrain_fixture.h"

namespace {

namespace editor = tavro::editor;
namespace sim = tavro::sim;

constexpr std::uint32_t kWidth = 100;
constexpr std::uint32_t kHeight = 90;
constexpr std::uint32_t kSteps = 90;
constexpr std::uint32_t kBrush = 17;

// One world shared by the meadow benchmarks, so each has to put back what it changes before the
// next one runs.
editor::fixture::MeadowWorld& meadow() {
    static editor::fixture::MeadowWorld f(kWidth, kHeight);
    return f;
}

// The mouse's tile at a step: across the island, a tile a step, on a slant.
std::pair<std::int64_t, std::int64_t> mouse(std::uint32_t step) {
    // Runs from (9, 14) at step 0 to (98, 83) at step 89. The division drops the fraction, so y
    // rests on some steps: 70 / 90 is 0 at step 1, 140 / 90 is 1 at step 2.
    return {4 + 5 + step, 4 + 10 + step * 70 / kSteps};
}

// One brush position: every tile gets a meadow piece of its own seed.
void paint_step(editor::TerrainStroke& stroke, const editor::fixture::MeadowWorld& f, std::uint32_t step,
                std::uint64_t counter) {
    const auto [x, y] = mouse(step);
    for (const auto& [tx, ty] :
         editor::brush_tiles(x, y, kBrush, f.world.width, f.world.height, editor::BrushShape::square)) {
        // x fills the upper 32 bits and y the lower, so within one drag no two tiles share a seed,
        // while a tile covered again by the next step keeps its own. Another counter changes them
        // all; the product may wrap.
        const std::uint64_t seed = ((std::uint64_t{tx} << 32) | ty) ^ (counter * 0x9E3779B97F4A7C15ull);
        const std::optional<editor::TerrainPiece> piece =
            editor::random_piece(f.table, editor::TerrainGroup::ground, 0, seed);
        // A tile for which no piece is found is left as it is. The lookup is dereferenced
        // unchecked because the id has just come from the same table.
        if (piece) stroke.stamp_world(tx, ty, *f.table.by_id(piece->id), piece->rotation, 0);
    }
}

// The counter stays the same over all 90 steps, so overlapping brush positions give a tile the
// same seed.
void drag(editor::TerrainStroke& stroke, const editor::fixture::MeadowWorld& f, std::uint64_t counter) {
    for (std::uint32_t step = 0; step < kSteps; ++step) paint_step(stroke, f, step, counter);
}

// Times one brush position per iteration. After 90 the stroke is cancelled and replaced with the
// clock stopped, and a new counter gives the next drag other seeds.
void brush_step(benchmark::State& state) {
    editor::fixture::MeadowWorld& f = meadow();
    std::uint64_t counter = 1;
    std::uint32_t step = 0;
    auto stroke = std::make_unique<editor::TerrainStroke>(f.world, f.table);
    for (auto _ : state) {
        paint_step(*stroke, f, step, counter);
        if (++step == kSteps) {
            state.PauseTiming();
            // Cancelled before the new stroke is made, so that two strokes are never open on the
            // world at once.
            stroke->cancel();
            stroke = std::make_unique<editor::TerrainStroke>(f.world, f.table);
            step = 0;
            ++counter;
            state.ResumeTiming();
        }
    }
    // The loop may stop in mid-drag: 200 iterations are two whole drags and 20 steps of a third,
    // which are dropped here.
    stroke->cancel();
}

// Only finish() is timed. Drawing the drag, reverting the edit and freeing it happen with the
// clock stopped, and the revert lets the next drag start from the same cells.
void finish_stroke(benchmark::State& state) {
    editor::fixture::MeadowWorld& f = meadow();
    std::uint64_t counter = 1;
    for (auto _ : state) {
        state.PauseTiming();
        editor::TerrainStroke stroke(f.world, f.table);
        drag(stroke, f, counter++);
        state.ResumeTiming();
        std::unique_ptr<editor::Operation> edit = stroke.finish("terrain");
        state.PauseTiming();
        // finish() may hand back no edit, and then there is nothing to revert.
        if (edit) edit->revert(f.world);
        edit.reset();
        state.ResumeTiming();
    }
}

// The edit of one drag, made once; the world holds its after values.
struct LargeEdit {
    std::unique_ptr<editor::Operation> edit;
    // The cells of the edit in a vector of its own, for write_cells to go through without the
    // edit.
    std::vector<editor::TileEdit::Change> changes;

    // Draws on the shared meadow and does not revert, which is why the world holds the after
    // values from here on. The fixed counter makes the same edit in every run.
    LargeEdit() {
        editor::fixture::MeadowWorld& f = meadow();
        editor::TerrainStroke stroke(f.world, f.table);
        drag(stroke, f, 12345);
        edit = stroke.finish("terrain");
        // The casts are unchecked: they rely on finish() returning a TerrainEdit whose tiles are a
        // TileEdit.
        const auto& terrain = static_cast<const editor::TerrainEdit&>(*edit);
        changes = static_cast<const editor::TileEdit&>(*terrain.tiles()).changes();
    }
};

// The first call makes the edit and changes the world. Callers fetch it before their loop, so that
// work is not timed.
LargeEdit& large_edit() {
    static LargeEdit e;
    return e;
}

// Writes the after values in order or the before values in reverse. The direction matters when a
// cell occurs twice: for A to B and then B to C, going backwards ends at A, while going forwards
// would leave B.
void write_cells(sim::World& world, const std::vector<editor::TileEdit::Change>& changes, bool after) {
    const auto write = [&world, after](const editor::TileEdit::Change& change) {
        sim::IslandMap& map = world.islands[change.island].map;
        std::vector<sim::MapCell>& layer = change.layer == editor::Layer::ground ? map.ground : map.cells;
        // Cells lie row by row: on a map 100 wide, (3, 2) is index 203.
        layer[static_cast<std::size_t>(change.y) * map.width + change.x] =
            after ? change.after : change.before;
        map.touch(change.x, change.y);
    };
    if (after) {
        for (const editor::TileEdit::Change& change : changes) write(change);
    } else {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) write(*it);
    }
}

// One iteration is an undo and a redo together. The revert comes first because the world holds the
// after values, and the apply leaves it so for the next iteration.
void undo_kit(benchmark::State& state) {
    editor::fixture::MeadowWorld& f = meadow();
    LargeEdit& e = large_edit();
    for (auto _ : state) {
        e.edit->revert(f.world);
        e.edit->apply(f.world);
    }
    state.counters["cells"] = static_cast<double>(e.changes.size());
}

// The same two passes in the same order as undo_kit, so that the times compare like with like.
void undo_reference(benchmark::State& state) {
    editor::fixture::MeadowWorld& f = meadow();
    LargeEdit& e = large_edit();
    for (auto _ : state) {
        write_cells(f.world, e.changes, false);
        write_cells(f.world, e.changes, true);
        // Makes the compiler treat the written cells as read, so that the stores are not dropped.
        benchmark::ClobberMemory();
    }
}

// The tool is a template argument, so fill and replace share one body; both must accept the same
// arguments.
template <auto Tool>
void whole_island(benchmark::State& state) {
    editor::fixture::MeadowWorld& f = meadow();
    LargeEdit& e = large_edit();
    e.edit->revert(f.world);  // all meadow again
    for (auto _ : state) {
        // Starts from the tile (54, 49), in the middle of the island.
        auto result = Tool(f.world, f.table, 4 + kWidth / 2, 4 + kHeight / 2,
                           editor::TerrainPiece{tavro::editor::fixture::kMeadow3, 0});
        state.PauseTiming();
        if (!result.ok()) {
            state.SkipWithError(result.error().message.c_str());
            break;
        }
        // Takes the tool's edit back off the clock, so that every iteration meets the whole meadow
        // again.
        result.value()->revert(f.world);
        result.value().reset();
        state.ResumeTiming();
    }
    // Restores the after values that the undo benchmarks and the next revert count on; the break
    // on an error comes through here too.
    e.edit->apply(f.world);
}

void fill_island(benchmark::State& state) {
    whole_island<editor::fill_terrain>(state);
}

void replace_island(benchmark::State& state) {
    whole_island<editor::replace_terrain>(state);
}

// The island of sea with coasted land from (20, 20) to (79, 69).
struct CoastWorld : editor::fixture::SeaWorld {
    CoastWorld() : SeaWorld(false) {
        add(10, 10, kWidth, kHeight, tavro::assets::id::island_shape::kShallowWater);
        // 60 × 50 tiles of land, which leaves 20 tiles of sea on each side of the 100 × 90 island.
        land_block(20, 20, 79, 69);
    }
};

// Shared by the coast benchmarks; those that draw on it cancel their stroke after each iteration.
editor::fixture::SeaWorld& coast() {
    static CoastWorld f;
    return f;
}

// The island-local tiles of a round brush centred on the island-local tile.
std::vector<std::pair<std::uint32_t, std::uint32_t>> round_brush(std::int64_t x, std::int64_t y,
                                                                 std::uint32_t size) {
    const editor::fixture::SeaWorld& f = coast();
    const sim::WorldIsland& island = f.world.islands[0];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    // brush_tiles works in world coordinates, so the island's corner is added to the centre and
    // taken off each tile: (50, 19) goes in as (60, 29). The brush has to lie wholly on the
    // island, or the subtraction would go below zero.
    for (const auto& [wx, wy] : editor::brush_tiles(x + island.x, y + island.y, size, f.world.width,
                                                    f.world.height, editor::BrushShape::round)) {
        tiles.emplace_back(wx - island.x, wy - island.y);
    }
    return tiles;
}

void shape_land(benchmark::State& state) {
    editor::fixture::SeaWorld& f = coast();
    // Centred one row above the land's first row, 20, so the brush covers both sea and land.
    const auto tiles = round_brush(50, 19, 9);
    editor::TerrainStroke stroke(f.world, f.table);
    std::uint64_t seed = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke.shape(0, tiles, true, seed++));
        state.PauseTiming();
        // One stroke serves all iterations; cancelling it means each call shapes the same coast,
        // with only the seed changing.
        stroke.cancel();
        state.ResumeTiming();
    }
}

void sea_depth_window(benchmark::State& state) {
    editor::fixture::SeaWorld& f = coast();
    std::uint64_t seed = 1;
    for (auto _ : state) {
        // Columns 36 to 64 and rows 2 to 30 make 29 × 29 tiles, reaching from open sea over the
        // land's upper edge. No stroke is open, so nothing has to be cancelled.
        auto tiles = editor::sea_depth(f.world, f.table, 0, 36, 2, 64, 30, seed++);
        benchmark::DoNotOptimize(tiles.data());
    }
}

void tidy_coast(benchmark::State& state) {
    editor::fixture::SeaWorld& f = coast();
    // Centred on the land's last column, 79, so the brush lies across the coast, land on one side
    // and sea on the other.
    const auto tiles = round_brush(79, 45, 17);
    editor::TerrainStroke stroke(f.world, f.table);
    std::uint64_t seed = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke.tidy_coast(0, tiles, seed++));
        state.PauseTiming();
        stroke.cancel();
        state.ResumeTiming();
    }
}

void paste_clip(benchmark::State& state) {
    editor::fixture::SeaWorld& f = coast();
    // Copied once, before the loop, so only the paste is timed. The clip spans 10 to 49 both ways
    // and takes in the land's corner at (20, 20) with the sea around it.
    const editor::TerrainClip clip = editor::copy_terrain(f.world, f.table, 0, 10, 10, 49, 49);
    editor::TerrainStroke stroke(f.world, f.table);
    std::uint64_t seed = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke.paste(0, 55, 40, clip, seed++, true));
        state.PauseTiming();
        stroke.cancel();
        state.ResumeTiming();
    }
}

}  // namespace

// The stroke benchmarks are registered ahead of those that call large_edit, so in this order they
// draw on plain meadow.
BENCHMARK(brush_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(finish_stroke)->Unit(benchmark::kMillisecond);
BENCHMARK(undo_kit)->Name("terrain_undo/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(undo_reference)->Name("terrain_undo/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(fill_island)->Unit(benchmark::kMillisecond);
BENCHMARK(replace_island)->Unit(benchmark::kMillisecond);
BENCHMARK(shape_land)->Unit(benchmark::kMicrosecond);
BENCHMARK(sea_depth_window)->Unit(benchmark::kMicrosecond);
BENCHMARK(tidy_coast)->Unit(benchmark::kMicrosecond);
BENCHMARK(paste_clip)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The first text of each entry has to equal a registered benchmark name, so renaming a
    // function means changing it here too. The undo pair is not listed; its names carry /kit and
    // /reference instead.
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"brush_step", "a step of the size-17 brush", 0.2},
                                         {"finish_stroke", "finish of a 90-step stroke", 2},
                                         {"fill_island", "fill of the whole island", 10},
                                         {"replace_island", "replace over the whole island", 10},
                                         {"shape_land", "a size-9 round land brush", 1},
                                         {"sea_depth_window", "sea depth of a 29 x 29 window", 0.15},
                                         {"tidy_coast", "the coast tidied under a size-17 brush", 2},
                                         {"paste_clip", "paste of a 40 x 40 clip", 10}});
}
