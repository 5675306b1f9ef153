// The in-game interface over the scaled game (50 islands) in a 1280 × 800
// frame of SDL's software renderer: a steady `Hud::draw` (target 2 ms), a
// whole minimap build (20 ms), the refresh of the largest island (0.2 ms)
// and the shrinking of the minimap to 256 × 256 (3 ms).
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "bench/running_sample.h"
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/towns/upkeep.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace fs = std::filesystem;
using tavro::app::Hud;

// The sample installation's interface files, a software canvas and the
// interface laid out on it, with the scaled game's banners.
struct HudBench {
    // Declared first and so destroyed last: the Hud keeps pointers to this game's world and
    // buildings, and the destructor body drops the Hud before any member goes.
    tavro_bench::RunningSample game{true};
    fs::path folder;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Hud> hud;
    tavro::render::BannerTable banners = tavro::render::BannerTable::original(nullptr, {});
    std::array<std::pair<double, double>, 4> view{{{100, 100}, {140, 100}, {140, 130}, {100, 130}}};

    HudBench() {
        // Any failed step of the setup aborts the process, since no benchmark here can run without
        // the interface. An abort skips the destructor, so a folder already written then stays on
        // disk.
        if (!game.error.empty()) {
            std::fprintf(stderr, "bench_hud: %s\n", game.error.c_str());
            std::abort();
        }
        // The process number keeps two runs at the same time apart; the removal after it clears
        // what an earlier process of the same number left.
        folder = fs::temp_directory_path() / ("tavro_bench_hud_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        if (!halvwrite::write_sample_installation(folder).ok()) std::abort();
        auto directory = tavro::assets::GameDirectory::open(folder);
        if (!directory.ok()) std::abort();
        surface = SDL_CreateSurface(1280, 800, SDL_PIXELFORMAT_RGBA32);
        // The renderer draws into the surface's pixels, so the surface has to outlive it. A failed
        // surface gives a null renderer too, and the one check below covers both.
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) std::abort();
        tavro::assets::Palette palette;
        palette.colours = halvwrite::sample_palette();
        hud = Hud::create(renderer, directory.value(), palette, nullptr, false);
        if (!hud) std::abort();
        hud->layout(1280, 800, 0.0);
        hud->player = 0;
        hud->world = game.world.get();
        hud->buildings = &game.buildings;
        hud->banners = &banners;
        hud->message(1, 0, std::pair{10.0, 10.0}, 0, "a message");
    }
    // The order matters: the Hud was created with the renderer and goes before it, and the
    // renderer goes before the surface it draws into.
    ~HudBench() {
        hud.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
        // With an error code the removal reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Built at the first call and shared by the four benchmarks until the process exits, so a
    // change one of them makes to the Hud is still there for the next.
    static HudBench& get() {
        static HudBench bench;
        return bench;
    }
};

void hud_draw(benchmark::State& state) {
    HudBench& b = HudBench::get();
    std::uint64_t now = 1000;
    // Ten draws before the timed loop keep the work of the first frames out of the steady figure.
    for (int i = 0; i < 10; ++i)
        b.hud->draw(*b.game.world, b.game.buildings, b.banners, b.view, now++, tavro::sim::PlayerFigures{},
                    0);
    for (auto _ : state) {
        b.hud->draw(*b.game.world, b.game.buildings, b.banners, b.view, now++, tavro::sim::PlayerFigures{},
                    0);
        b.hud->ui->next_frame();
    }
}
BENCHMARK(hud_draw)->Unit(benchmark::kMillisecond);

void hud_build_minimap(benchmark::State& state) {
    HudBench& b = HudBench::get();
    for (auto _ : state) b.hud->build_minimap(*b.game.world, b.game.buildings, b.banners);
    // The width becomes a double before the product, so a large map can't overflow an integer
    // here.
    state.counters["cells"] = static_cast<double>(b.game.world->width) * b.game.world->height;
}
BENCHMARK(hud_build_minimap)->Unit(benchmark::kMillisecond);

void hud_refresh_largest_island(benchmark::State& state) {
    HudBench& b = HudBench::get();
    const tavro::sim::World& world = *b.game.world;
    std::uint64_t largest = 0;
    for (std::uint64_t i = 0; i < world.islands.size(); ++i) {
        const auto area = [&world](std::uint64_t k) {
            return std::uint64_t{world.islands[k].map.width} * world.islands[k].map.height;
        };
        // Strictly greater, so the first of several equally large islands is kept.
        if (area(i) > area(largest)) largest = i;
    }
    // A whole build before timing, so that the loop measures only the refresh of one island in a
    // finished minimap.
    b.hud->build_minimap(world, b.game.buildings, b.banners);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.hud->refresh_minimap_island(world, b.game.buildings, b.banners, largest));
    }
}
BENCHMARK(hud_refresh_largest_island)->Unit(benchmark::kMicrosecond);

void hud_shrink_minimap(benchmark::State& state) {
    HudBench& b = HudBench::get();
    b.hud->build_minimap(*b.game.world, b.game.buildings, b.banners);
    for (auto _ : state) b.hud->shrink_minimap(256, 256);
}
BENCHMARK(hud_shrink_minimap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
