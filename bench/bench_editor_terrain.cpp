// The terrain tools' land stroke on a 500 x 350 sea map with a free island of
// 100 x 90 tiles: a 17 x 17 round brush dragged over 200 tiles reaching past
// the island's edge (so that making room grows it), its end as one undo step,
// and the undo of that step. Estimates: at most 5 ms a brush position on
// average, the end within 10 ms, the undo within one copy of the same World
// (printed beside it as kit and reference).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "app/screen/map_viewer.h"
#include "bench/compare.h"
#include "bench/sample_screen.h"
#include "editor/island_edits.h"
#include "editor/terrain_stroke.h"

namespace {

namespace tapp = tavro::app;
using Stroke = tapp::MapInput::Host::Stroke;

constexpr std::uint32_t kIslandX = 200;
constexpr std::uint32_t kIslandY = 130;
constexpr std::uint32_t kPositions = 200;
constexpr benchmark::IterationCount kTimedRuns = 100;

struct TerrainSample {
    tavro_bench::SampleScreen screen{"bench_editor_terrain"};
    std::unique_ptr<tapp::MapViewer>& viewer = screen.viewer;

    TerrainSample() {
        tavro::sim::World world = viewer->sea_world(500, 350);
        add_island(world);
        if (!viewer->enter_editor(std::move(world), {}, std::nullopt).ok() || !viewer->hud ||
            !viewer->hud->editor_panel) {
            std::fprintf(stderr, "bench_editor_terrain: the map did not open in the editor\n");
            std::abort();
        }
        viewer->hud->editor_panel->page = tapp::EditorPanel::Page::terrain;
        tapp::EditorRequest land(tapp::EditorRequest::Kind::terrain_brush);
        land.terrain.tool = 1;
        land.terrain.brush = 7;
        land.terrain.shape = 1;
        viewer->editor_request(land, false);
    }
    // Open sea with land over its middle, 10 tiles from each side.
    void add_island(tavro::sim::World& world) const {
        auto made = tavro::editor::add_sea_island(world, kIslandX, kIslandY, 100, 90, 0, viewer->buildings);
        if (!made.ok()) std::abort();
        made.value()->apply(world);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
        for (std::uint32_t y = 10; y < 80; ++y) {
            for (std::uint32_t x = 10; x < 90; ++x) tiles.emplace_back(x, y);
        }
        tavro::editor::TerrainStroke stroke(world, viewer->buildings);
        (void)stroke.shape(0, tiles, true, 1);
        (void)stroke.finish("island");
    }

    static TerrainSample& get() {
        static TerrainSample sample;
        return sample;
    }

    // Down over the island's sea row, across it and on past its right edge.
    void drag() {
        const std::uint32_t y = kIslandY + 5;
        (void)viewer->editor_stroke(tavro::render::TilePos{kIslandX + 2, y}, Stroke::begin, false);
        for (std::uint32_t i = 1; i < kPositions; ++i) {
            (void)viewer->editor_stroke(tavro::render::TilePos{kIslandX + 2 + i / 2, y + i / 2},
                                        Stroke::extend, false);
        }
    }
    void end() { (void)viewer->editor_stroke(std::nullopt, Stroke::end, false); }
    void undo() { (void)viewer->editor_session->document.history.undo(viewer->state->world); }
};

void terrain_drag(benchmark::State& state) {
    TerrainSample& sample = TerrainSample::get();
    for (auto _ : state) {
        sample.drag();
        state.PauseTiming();
        sample.end();
        sample.undo();
        state.ResumeTiming();
    }
    state.counters["positions"] = kPositions;
}

void terrain_end(benchmark::State& state) {
    TerrainSample& sample = TerrainSample::get();
    for (auto _ : state) {
        state.PauseTiming();
        sample.drag();
        state.ResumeTiming();
        sample.end();
        state.PauseTiming();
        sample.undo();
        state.ResumeTiming();
    }
}

void terrain_undo_kit(benchmark::State& state) {
    TerrainSample& sample = TerrainSample::get();
    for (auto _ : state) {
        state.PauseTiming();
        sample.drag();
        sample.end();
        state.ResumeTiming();
        sample.undo();
    }
}

void terrain_undo_reference(benchmark::State& state) {
    const tavro::sim::World& world = TerrainSample::get().viewer->state->world;
    for (auto _ : state) {
        tavro::sim::World copy = world;
        benchmark::DoNotOptimize(copy.islands.data());
        state.PauseTiming();
        { const tavro::sim::World gone = std::move(copy); }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(terrain_drag)->Name("editor_terrain/drag")->Unit(benchmark::kMillisecond);
// Fixed counts: each end and each undo needs a whole drag outside the timing,
// so a run to the default time would take many minutes. The reference counts
// alike, so that it pairs up with the undo by name.
BENCHMARK(terrain_end)->Name("editor_terrain/end")->Unit(benchmark::kMillisecond)->Iterations(kTimedRuns);
BENCHMARK(terrain_undo_kit)
    ->Name("editor_terrain_undo/kit")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kTimedRuns);
BENCHMARK(terrain_undo_reference)
    ->Name("editor_terrain_undo/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kTimedRuns);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(
        argc, argv,
        {{"editor_terrain/drag", "200 brush positions of a 17 x 17 land stroke", 5.0 * kPositions},
         {"editor_terrain/end", "the end of the stroke as one undo step", 10.0}});
}
