// The game sound's figures step: 5,000 walkers all in a 1920 × 1080 view,
// as in the figure benchmark, their animations with a sound, against a bare
// pass over the same walkers that only tests each against the visible box.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "app/sound/game_sound.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "bench/compare.h"
#include "render/figure_instance.h"

namespace {
namespace game_sounds {

namespace ta = tavro::assets;
namespace tr = tavro::render;

constexpr std::uint16_t kWalker = 10;
constexpr std::size_t kWalkers = 5000;
constexpr double kMiddle = 200.0;

ta::FigureTable walker_table() {
    ta::FigureTable table;
    // Sixteen slots, so that index kWalker (10) exists; the other slots stay default-made.
    table.types.resize(16);
    ta::FigureType& carrier = table.types[kWalker];
    carrier.present = true;
    for (std::uint32_t a = 0; a < 2; ++a) {
        ta::FigureAnim anim;
        anim.count = 4;
        anim.speed = 80;
        anim.present = true;
        // The two animations get sounds 15 and 16; walkers() deals them out in turn, so half the
        // crowd uses each.
        anim.sound = static_cast<std::uint16_t>(15 + a);
        anim.sound_count = 4;
        anim.sound_count2 = 2;
        carrier.anims.push_back(anim);
    }
    return table;
}

// Walkers on 12 × 40 tiles round the middle, walking or working.
std::vector<tr::FigureInstance> walkers() {
    std::vector<tr::FigureInstance> out;
    for (std::size_t placed = 0; placed < kWalkers; ++placed) {
        tr::FigureInstance f;
        // The steps 7 and 13 share no factor with 12 and 40, so the whole range of columns and
        // rows is used. x runs from 194 to just under 206 and y from 180 to 219, well within the
        // box of 170 to 230. Walker 5 gets x = 194 + 11 + 5/64, about 205.08, and y = 180 + 25 =
        // 205.
        f.x = kMiddle - 6 + static_cast<double>((placed * 7) % 12) + static_cast<double>(placed % 64) / 64.0;
        f.y = kMiddle - 20 + static_cast<double>((placed * 13) % 40);
        f.figure = kWalker;
        f.anim = static_cast<std::uint8_t>(placed % 2);
        out.push_back(f);
    }
    return out;
}

struct Crowd {
    // Declared before `sound`, so it is built first and destroyed after it.
    ta::GameDirectory installation;
    ta::FigureTable table = walker_table();
    std::vector<tr::FigureInstance> figures = walkers();
    std::unique_ptr<tavro::app::GameSound> sound;
    tavro::app::GameSound::Box box{{kMiddle - 30, kMiddle - 30}, {kMiddle + 30, kMiddle + 30}};

    Crowd() {
        // No output: the step is measured, not the device.
        sound = std::make_unique<tavro::app::GameSound>(installation, false, false);
        sound->set_view(
            [](double x, double y) {
                // Maps the box onto -1 to 1 on both axes: x = 230 gives 1, x = 194 gives -0.2.
                return std::make_pair(static_cast<float>((x - kMiddle) / 30.0),
                                      static_cast<float>((y - kMiddle) / 30.0));
            },
            1920.0f, 1080.0f, {});
    }
    // Made on the first call and shared, so both benchmarks pass over the same walkers.
    static Crowd& get() {
        static Crowd crowd;
        return crowd;
    }
};

void figures_kit(benchmark::State& state) {
    Crowd& crowd = Crowd::get();
    // Only the first of the four lists holds figures; the rest are null.
    const std::array<const std::vector<tr::FigureInstance>*, 4> lists = {&crowd.figures, nullptr, nullptr,
                                                                         nullptr};
    const std::vector<tr::EffectFigure> effects;
    std::uint64_t clock = 0;
    for (auto _ : state) {
        crowd.sound->figures(lists, effects, crowd.table, clock, 1, crowd.box);
        // Moves on 16 a pass, so that successive passes do not repeat the same moment.
        clock += 16;
        // The loop keeps no result, so this makes the compiler treat memory as read and keep the
        // writes.
        benchmark::ClobberMemory();
    }
    state.counters["walkers"] = static_cast<double>(crowd.figures.size());
}

void figures_reference(benchmark::State& state) {
    Crowd& crowd = Crowd::get();
    const auto& [low, high] = crowd.box;
    for (auto _ : state) {
        std::size_t inside = 0;
        for (const tr::FigureInstance& f : crowd.figures) {
            // Tests the middle of the walker's tile, edges included; all 5,000 pass, as the
            // largest y is 219.5.
            const double x = f.x + 0.5;
            const double y = f.y + 0.5;
            inside += x >= low.x && x <= high.x && y >= low.y && y <= high.y ? 1 : 0;
        }
        benchmark::DoNotOptimize(inside);
    }
}

}  // namespace game_sounds
}  // namespace

BENCHMARK(game_sounds::figures_kit)->Name("sound_figures_5000/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(game_sounds::figures_reference)
    ->Name("sound_figures_5000/reference")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Made before the benchmarks run, so that neither pays for it.
    game_sounds::Crowd::get();
    return tavro_bench::run_and_compare(argc, argv);
}
