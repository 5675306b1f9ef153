// The interface's drawing: a warm frame of 1,000 items (800 sprites of every
// kind, 200 texts) through the UI renderer, its SDL drawing calls counted
// instead of carried out, so that the renderer's own work is what is timed
// (target 0.5 ms); a panel of 4,096 gadgets drawn into items (target 1 ms);
// and 4,096 setters by Id on it (target 0.2 ms).
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/gadget_layout.h"
#include "halvkit/platform/sdl_calls.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tests/render/sdl/interface_frame.h"
#include "ui/panel.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace tu = tavro::ui;
namespace hp = halvkit::platform;

// SDL's own functions, but the drawing calls only counted.
struct CountingCalls {
    // Starts as a full copy of the library's table, so an entry not replaced in the constructor
    // still reaches SDL.
    hp::SdlCalls calls = hp::sdl_library_calls();
    // Static because the lambdas below must convert to plain function pointers, which rules out
    // captures. The count is therefore shared and has to be reset before a measurement.
    inline static std::uint64_t drawn = 0;

    CountingCalls() {
        calls.RenderTexture = [](SDL_Renderer*, SDL_Texture*, const SDL_FRect*, const SDL_FRect*) {
            ++drawn;
            return true;
        };
        calls.RenderTextureRotated = [](SDL_Renderer*, SDL_Texture*, const SDL_FRect*, const SDL_FRect*,
                                        double, const SDL_FPoint*, SDL_FlipMode) {
            ++drawn;
            return true;
        };
        calls.RenderFillRect = [](SDL_Renderer*, const SDL_FRect*) {
            ++drawn;
            return true;
        };
        // The state setters report success without counting, so "sdl_draws" covers just the three
        // calls above.
        calls.SetTextureAlphaMod = [](SDL_Texture*, Uint8) { return true; };
        calls.SetTextureColorMod = [](SDL_Texture*, Uint8, Uint8, Uint8) { return true; };
        calls.SetRenderDrawColor = [](SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return true; };
        calls.SetRenderDrawBlendMode = [](SDL_Renderer*, SDL_BlendMode) { return true; };
        calls.SetRenderClipRect = [](SDL_Renderer*, const SDL_Rect*) { return true; };
    }
};

void warm_frame(benchmark::State& state) {
    // Google Benchmark may call this function several times while it settles on an iteration
    // count; being static, the files and the call table are set up once.
    static const tavro_test::render::InterfaceFiles files("tavro_bench_ui");
    static CountingCalls counting;
    SDL_Surface* surface = SDL_CreateSurface(1280, 800, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    hp::set_sdl_calls(&counting.calls);
    {
        // The inner scope destroys the UI renderer while the SDL renderer it was given still
        // exists.
        tr::SdlUiRenderer ui(renderer, files.directory, files.palette, tu::ArtSize::art1024, false);
        const std::vector<tu::DrawItem> items = tavro_test::render::interface_frame(800, 200);
        // One untimed frame fills the sprite and text caches. The count is zeroed after it, so
        // that its draws don't enter the average.
        ui.draw(items, 0, 0, 1.0);
        ui.next_frame();
        CountingCalls::drawn = 0;
        for (auto _ : state) {
            ui.draw(items, 0, 0, 1.0);
            ui.next_frame();
        }
        // kAvgIterations divides the total by the number of timed frames, giving draws per frame.
        state.counters["sdl_draws"] =
            benchmark::Counter(static_cast<double>(CountingCalls::drawn), benchmark::Counter::kAvgIterations);
        state.counters["textures"] = static_cast<double>(ui.cached_sprites() + ui.cached_texts());
    }
    hp::set_sdl_calls(nullptr);
    // The software renderer draws into the surface, so it goes first.
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(warm_frame)->Unit(benchmark::kMicrosecond);

// 4,096 gadgets of every drawn kind in a grid, each with its own Id.
ta::GadgetLayout large_layout() {
    ta::GadgetLayout layout;
    const std::uint8_t kinds[] = {2, 2, 3, 4, 5, 6, 7, 8, 9, 2};
    for (std::int32_t i = 0; i < 4096; ++i) {
        ta::Gadget g;
        // Ids run from 40000 to 44095 without gaps; the setters below compute them from the index.
        g.id = 40000 + i;
        g.kind = kinds[i % 10];
        // 64 columns by 64 rows of touching cells: i = 130 is column 2, row 2, at (32, 24).
        g.position = {i % 64 * 16, i / 64 * 12};
        g.size = {16, 12};
        g.graphic = 192 + i % 12;
        g.press_step = 1;
        g.colour = {i % 16, 15 - i % 16};
        g.slider_horizontal = g.kind == 9;
        g.slider_size = {16, 0};
        g.position_offset = {1, 1};
        layout.gadgets.push_back(g);
    }
    return layout;
}

tu::Panel large_panel() {
    tu::Panel panel(large_layout(), 1.25);
    for (std::int32_t i = 0; i < 4096; i += 1) {
        // Remainders 4 to 6 pick kinds 5, 6 and 7 from the table in large_layout.
        if (i % 10 >= 4 && i % 10 <= 6) panel.set_text(40000 + i, "Cloth 12 t");
        // The two states overlap where i divides by 91, so some gadgets are both selected and
        // disabled.
        if (i % 7 == 0) panel.set_selected(40000 + i, true);
        if (i % 13 == 0) panel.set_disabled(40000 + i, true);
    }
    return panel;
}

void panel_draw(benchmark::State& state) {
    const tu::Panel panel = large_panel();
    std::size_t items = 0;
    for (auto _ : state) {
        // A new vector is built on every pass, so its allocation is part of the measured time.
        const std::vector<tu::DrawItem> drawn = panel.draw({});
        items = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(panel_draw)->Unit(benchmark::kMicrosecond);

void panel_setters(benchmark::State& state) {
    tu::Panel panel = large_panel();
    bool on = false;
    for (auto _ : state) {
        // Flipped on each pass so that selected and faded get a different value from the pass
        // before.
        on = !on;
        for (std::int32_t i = 0; i < 4096; ++i) {
            // 1031 is odd and so shares no factor with 4096: each pass visits every Id once, in
            // scattered order. i = 1 gives 41031, i = 4 gives 4124 % 4096 = 28 and so 40028. The
            // largest product, about 4.2 million, fits in 32 bits.
            const std::int32_t id = 40000 + (i * 1031) % 4096;
            switch (i % 4) {
                case 0:
                    panel.set_selected(id, on);
                    break;
                case 1:
                    panel.set_faded(id, on);
                    break;
                case 2:
                    panel.set_graphic(id, 192 + i % 12, 1, std::nullopt);
                    break;
                default:
                    panel.set_slider(id, 0, i, 4096);
                    break;
            }
        }
        benchmark::DoNotOptimize(panel.states.data());
    }
}
BENCHMARK(panel_setters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
