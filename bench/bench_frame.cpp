// One frame of the running sample game in a 1280 × 800 window under SDL's
// dummy video driver: the per-frame update (16 ms of game time: zoom, the
// ticks that fall due, events, figures) and the render (draw list, map and
// present) measured apart. The target is both together within 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/screen/map_viewer.h"
#include "bench/sample_screen.h"

namespace {

namespace tapp = tavro::app;

// The game screen on the sample, made once and warmed up by a few game seconds.
struct Game {
    tavro_bench::SampleScreen screen{"bench_frame"};
    std::unique_ptr<tapp::MapViewer>& viewer = screen.viewer;

    Game() {
        // Presents are paced to the display otherwise, which would be timed too.
        if (viewer->window) viewer->window->set_vsync(false);
        for (int i = 0; i < 300; ++i) {
            viewer->update(16);
            viewer->render();
        }
    }

    static Game& get() {
        static Game game;
        return game;
    }
};

void frame_update(benchmark::State& state) {
    tapp::MapViewer& viewer = *Game::get().viewer;
    const std::uint64_t clock = viewer.state->simulation.clock_ms;
    for (auto _ : state) viewer.update(16);
    state.counters["walkers"] = static_cast<double>(viewer.walker_figures.instances.size());
    state.counters["ticks/frame"] = static_cast<double>(viewer.state->simulation.clock_ms - clock) / 50.0 /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(frame_update)->Unit(benchmark::kMicrosecond);

void frame_render(benchmark::State& state) {
    tapp::MapViewer& viewer = *Game::get().viewer;
    for (auto _ : state) viewer.render();
    state.counters["commands"] = static_cast<double>(viewer.draw_list.size());
}
BENCHMARK(frame_render)->Unit(benchmark::kMillisecond);

// Both, as the frame loop runs them.
void frame_whole(benchmark::State& state) {
    tapp::MapViewer& viewer = *Game::get().viewer;
    for (auto _ : state) {
        viewer.update(16);
        viewer.render();
    }
}
BENCHMARK(frame_whole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
