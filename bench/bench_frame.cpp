// One frame of the running sample game in a 1280 × 800 window under SDL's
// dummy video driver: the per-frame update (16 ms of game time: zoom, the
// ticks that fall due, events, figures) and the render (draw list, map and
// present) measured apart. The target is both together within 16.7 ms.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/screen/map_viewer.h"
#include "assets/game_directory.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace fs = std::filesystem;
namespace tapp = tavro::app;

// The sample installation and a private data folder, written once; the game
// screen on them, warmed up by a few game seconds.
struct Game {
    fs::path folder;
    std::unique_ptr<tapp::MapViewer> viewer;

    Game() {
        folder = fs::temp_directory_path() / ("tavro_bench_frame_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        SDL_setenv_unsafe("SDL_VIDEO_DRIVER", "dummy", 1);
        SDL_setenv_unsafe("SDL_AUDIO_DRIVER", "dummy", 1);
        SDL_setenv_unsafe("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        const fs::path root = folder / "Halvoria";
        if (!halvwrite::write_sample_installation(root).ok()) std::abort();
        auto directory = tavro::assets::GameDirectory::open(root);
        if (!directory.ok()) std::abort();
        tapp::ViewerOptions options;
        options.game_file = root / halvwrite::kSampleScenarioPath;
        options.sound = false;
        options.music = false;
        options.videos = false;
        options.window_width = 1280;
        options.window_height = 800;
        auto made = tapp::MapViewer::create(directory.value(), options);
        if (!made.ok()) {
            std::fprintf(stderr, "bench_frame: %s\n", made.error().message.c_str());
            std::abort();
        }
        viewer = std::move(made).value();
        // Presents are paced to the display otherwise, which would be timed too.
        if (viewer->window) viewer->window->set_vsync(false);
        for (int i = 0; i < 300; ++i) {
            viewer->update(16);
            viewer->render();
        }
    }
    ~Game() {
        viewer.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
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
