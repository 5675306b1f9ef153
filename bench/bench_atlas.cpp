// Packing the sample installation's map sheets and a 6,000-sprite mix into
// atlas pages of 2048 pixels, with one packing thread and with all (at most
// 8); the full-size installation's zoom-0 atlas (its eleven sheets, the
// soldiers tinted for the further banners and the ship flags, as the game
// screen loads them) with one, two and four; halving sprites in Mpixels/s;
// one unit template of 64 × 64 pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "bench/installations.h"
#include "bench/sprite_mix.h"
#include "render/banner.h"
#include "render/sprite_atlas.h"
#include "render/sprite_source.h"
#include "render/unit_tint.h"
#include "render/world_graphics.h"
#include "tools/halvwrite/sample_graphics.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace hw = halvwrite;
namespace ss = halvwrite::sample_sprites;

// Writes the records out as the bytes of a sprite sheet file and reads them back, so a made sheet
// goes through the file reader. Neither result is tested, so the records have to form a readable
// sheet.
ta::SpriteSheet sheet_of(const std::vector<hw::SpriteRecord>& sprites) {
    auto file = ta::ChunkFile::from_bytes(hw::sprite_sheet_file(sprites));
    return ta::SpriteSheet::from_chunk_file(std::move(file).value()).value();
}

// Wraps the sample writer's colours in the palette type that the atlas code takes.
ta::Palette sample_palette() {
    ta::Palette palette;
    palette.colours = hw::sample_palette();
    return palette;
}

// The map sheets of one zoom level as the sample installation has them:
// "STADTFLD.BSH" and "TRAEGER.BSH".
const std::vector<ta::SpriteSheet>& level_sheets(unsigned zoom) {
    // Kept for the whole run: build_level holds pointers to these sheets, and adding another zoom
    // level to a std::map does not move the levels already in it.
    static std::map<unsigned, std::vector<ta::SpriteSheet>> sheets;
    auto& found = sheets[zoom];
    // An empty list means that this level has not been made yet; later calls go straight to the
    // return.
    if (found.empty()) {
        const std::vector<hw::SpriteRecord> sprites = hw::sample_map_sprites(zoom);
        found.push_back(sheet_of(sprites));
        // The carrier sprites are cut from the same records, so they stand in both sheets and are
        // packed twice.
        found.push_back(sheet_of(
            std::vector<hw::SpriteRecord>(sprites.begin() + ss::kCarrier.first,
                                          sprites.begin() + ss::kCarrier.first + ss::kCarrier.count)));
    }
    return found;
}

// 6,000 sprites: 5,000 ground tiles of 64 × 31, 600 figures, 360 houses and
// trees, and 40 buildings of 128 to 256 pixels.
const ta::SpriteSheet& mixed_sheet() {
    // Made on the first call and then shared by build_mixed and halve. The three counts come to
    // 5,960; the 40 buildings are not among the arguments.
    static const ta::SpriteSheet sheet = sheet_of(tavro_bench::sprite_mix(5000, 600, 360));
    return sheet;
}

// The argument is the zoom level. Sheets and palette are ready before the loop, so a round covers
// the packing and also the freeing of the atlas, which goes out of scope inside the loop.
void build_level(benchmark::State& state) {
    const auto zoom = static_cast<unsigned>(state.range(0));
    const ta::Palette palette = sample_palette();
    std::vector<const ta::SpriteSheet*> sheets;
    for (const ta::SpriteSheet& s : level_sheets(zoom)) sheets.push_back(&s);
    std::size_t pages = 0;
    std::size_t sprites = 0;
    for (auto _ : state) {
        auto atlas = tr::SpriteAtlas::build(std::span<const ta::SpriteSheet* const>(sheets), palette, 2048);
        pages = atlas.value().pages.size();
        sprites = atlas.value().rects.size();
        benchmark::DoNotOptimize(atlas);
    }
    state.counters["sprites"] = static_cast<double>(sprites);
    state.counters["pages"] = static_cast<double>(pages);
}

// The argument is the number of packing threads. Registered with wall-clock time, because the main
// thread's processor time would leave out the work of the other threads.
void build_mixed(benchmark::State& state) {
    const ta::Palette palette = sample_palette();
    const tr::SheetSource source(mixed_sheet(), palette);
    const tr::SpriteSource* sources[] = {&source};
    tr::AtlasThreads threads;
    threads.workers = static_cast<unsigned>(state.range(0));
    std::size_t pages = 0;
    for (auto _ : state) {
        auto atlas = tr::SpriteAtlas::build(sources, 2048, nullptr, threads);
        pages = atlas.value().pages.size();
        benchmark::DoNotOptimize(atlas);
    }
    state.counters["pages"] = static_cast<double>(pages);
    // Works out the thread count again instead of asking the atlas for it. With 0 the hardware
    // decides, and the inner max covers hardware_concurrency answering 0 when it does not know. On
    // 16 hardware threads, 0 gives 16 and the cap of 8 makes it 8; an argument of 1 stays 1.
    state.counters["workers"] = static_cast<double>(
        std::min(threads.workers == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads.workers,
                 tr::SpriteAtlas::kMaxWorkers));
}

void build_full(benchmark::State& state) {
    struct Full {
        ta::GameDirectory directory;
        ta::FigureTable figures;
        tr::BannerTable banners;
        ta::Palette palette;
        Full() {
            // The directory comes first because the figure table and the palette are read through
            // it, and the figures come before the banners, which are built from them.
            directory =
                ta::GameDirectory::open(tavro_bench::installation_root(tavro_bench::Installation::full))
                    .value();
            figures = ta::FigureTable::load(directory).value();
            banners = tr::BannerTable::original(&figures, {});
            banners.add_more_players();
            palette = ta::Palette::load(*directory.resolve("TOOLGFX/STADTFLD.COL")).value();
        }
    };
    // The library may call this function several times to settle on an iteration count, and once
    // more for each argument; the static loads the common tables once, outside the timed part.
    static const Full full;
    tr::GraphicsOptions options;
    options.workers = static_cast<unsigned>(state.range(0));
    std::size_t pages = 0;
    std::size_t sprites = 0;
    for (auto _ : state) {
        // The loading and packing alone: the pages are given back untimed.
        const auto start = std::chrono::steady_clock::now();
        auto graphics =
            tr::load_world_graphics(full.directory, full.palette, tr::Zoom::large, tr::kWorldFigureSheets,
                                    options, &full.banners, &full.figures);
        // The time is set for every round, as manual timing requires, and is taken before
        // `graphics` goes out of scope.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Tested after the clock has stopped. A failed load ends the benchmark with its message,
        // and the counters are not set.
        if (!graphics.ok()) {
            state.SkipWithError(graphics.error().message.c_str());
            return;
        }
        pages = graphics.value().atlas.pages.size();
        sprites = graphics.value().atlas.rects.size();
        benchmark::DoNotOptimize(graphics);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["sprites"] = static_cast<double>(sprites);
}

// Decodes one sprite before the loop and halves that same picture every round; `out` lives outside
// the loop, so its memory can be used again.
void halve(benchmark::State& state) {
    const ta::Palette palette = sample_palette();
    const ta::SpriteSheet& sheet = mixed_sheet();
    std::vector<std::uint8_t> rgba;
    unsigned w = 0;
    unsigned h = 0;
    (void)tr::decode_rgba(sheet, palette, 5999, rgba, w, h);  // a 256 × 256 building
    std::vector<std::uint8_t> out;
    unsigned ow = 0;
    unsigned oh = 0;
    for (auto _ : state) {
        tr::halve_rgba(rgba, w, h, out, ow, oh);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts source pixels, not the halved ones: 256 × 256 is 65,536 pixels a round, so 1,000
    // rounds in a second show as about 65.5.
    state.counters["Mpixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * w * h / 1e6,
                                                     benchmark::Counter::kIsRate);
}

// Four colour blocks of a 64 × 64 figure: a grey body, a tabard in the
// block's colour, skin and dark boots.
void unit_template(benchmark::State& state) {
    const std::vector<ta::Rgba> colours = {
        {216, 51, 8, 255}, {0, 0, 241, 255}, {255, 219, 57, 255}, {255, 255, 255, 255}};
    // Starts all zero, so whatever the loops below leave out has alpha 0 and is transparent.
    std::vector<std::vector<std::uint8_t>> blocks(4, std::vector<std::uint8_t>(64 * 64 * 4, 0));
    for (std::size_t b = 0; b < 4; ++b) {
        // The figure fills x 16 to 47 and y 4 to 63, which leaves a transparent border at the top
        // and on both sides.
        for (unsigned y = 4; y < 64; ++y) {
            for (unsigned x = 16; x < 48; ++x) {
                std::uint8_t* p = blocks[b].data() + 4 * (y * 64 + x);
                ta::Rgba c{100, 100, 100, 255};
                // The first test that fits wins: skin for y 4 to 15, tabard for y 16 to 39 with x
                // 21 to 43, boots for y 57 to 63, grey elsewhere. The pixel at x 18, y 20 is grey,
                // being beside the tabard. Only the tabard differs from block to block.
                if (y < 16)
                    c = {230, 180, 140, 255};
                else if (y < 40 && x > 20 && x < 44)
                    c = colours[b];
                else if (y > 56)
                    c = {20, 20, 20, 255};
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    }
    std::vector<tr::RgbaView> views;
    // The views point into `blocks`, which must stay alive and unresized until the loop is done.
    for (const auto& b : blocks) views.push_back({b.data(), 64, 64});
    std::vector<std::uint8_t> out;
    unsigned w = 0;
    unsigned h = 0;
    for (auto _ : state) {
        tr::unit_template(views, colours, {3, 2, true, 1.5}, out, w, h);
        benchmark::DoNotOptimize(out.data());
    }
}

// Prints the speed-up of all packing threads over one.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    // Collects the times on their way to the console; the usual table is still printed by the base
    // class.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Leaves out aggregates such as the mean, which would count as further runs in the
            // median, and runs that ended in an error.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_speed_up() const {
        // These are the full names the library makes from function, argument and kind of time.
        // They have to follow the registrations below; a name that no longer fits drops its line
        // without a message.
        print("build_mixed/1/real_time", "build_mixed/0/real_time", "all packing threads over one");
        print("build_full/1/manual_time", "build_full/4/manual_time",
              "four packing threads over one, full-size zoom 0");
    }

private:
    // The ratio of the medians of the repetitions.
    void print(const char* one_name, const char* more_name, const char* what) const {
        const auto one = times_.find(one_name);
        const auto more = times_.find(more_name);
        // Either side can be absent, for instance when a filter on the command line leaves it out.
        if (one == times_.end() || more == times_.end()) return;
        const double faster = median(more->second);
        if (faster <= 0) return;
        std::printf("speed-up of %s: %.2f (medians of %zu runs)\n", what, median(one->second) / faster,
                    more->second.size());
    }
    // Takes a copy, so sorting does not disturb the stored times. The list must not be empty; it
    // never is here, since an entry in `times_` is made together with its first time. {3, 1, 2}
    // gives 2, and {4, 1, 3, 2} gives 2.5.
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    // Real times by full benchmark name, one for each repetition. Both sides of a ratio are
    // registered in milliseconds, so the unit cancels out.
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

BENCHMARK(build_level)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// 0: the hardware's threads, at most 8.
BENCHMARK(build_mixed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Manual time makes the library use what build_full passes to SetIterationTime.
BENCHMARK(build_full)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(halve);
BENCHMARK(unit_template)->Unit(benchmark::kMicrosecond);

// Written out because the reporter must outlive the runs: the speed-ups can be worked out only
// when all times are in.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_speed_up();
    benchmark::Shutdown();
    return 0;
}
