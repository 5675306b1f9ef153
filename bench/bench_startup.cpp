// The start-up as a user meets it: `tavrolan --frames 1` run in process from
// its command line to the first frame shown, on the sample installation and
// on the full-size one (as many sprites, kinds and islands as a real
// installation), under SDL's dummy drivers with the software renderer. Each
// step is timed apart: the tables, the world, the window, what comes before
// the graphics, the zoom-0 atlas made (waited for), uploaded, and the first
// frame drawn and shown. all_levels goes on drawing frames until the other two
// zoom levels, prepared in the background, are installed too.
//
// upload_page/kit is the program's upload of one 2048-pixel atlas page (the
// full-size zoom-0 atlas during start-up, divided by its pages);
// upload_page/reference is bench_world_draw's: the sample's one page uploaded
// into a software renderer of its own, again and again. The reference meets
// memory already in use and a page still in the processor's cache; the
// program's first texture takes fresh memory and its pages come from main
// memory.
//
// The first run of each benchmark in the process is the one a user meets;
// later runs find memory that earlier ones freed, and start faster.
//
// Both installations are written into a temporary folder before timing and
// removed afterwards; the game screen's user data go to another one.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/startup/app_settings.h"
#include "app/startup/data_folder.h"
#include "app/startup/startup.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "bench/compare.h"
#include "bench/installations.h"
#include "halvkit/core/files.h"
#include "render/banner.h"
#include "render/sdl/sdl_sprite_renderer.h"
#include "render/world_graphics.h"
#include "tools/halvwrite/output.h"

namespace {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tr = tavro::render;
using Clock = std::chrono::steady_clock;

enum class Size { sample, full };

fs::path startup_scratch() {
    static const fs::path folder =
        fs::temp_directory_path() / ("tavro_bench_startup_" + std::to_string(getpid()));
    return folder;
}

const fs::path& installation(Size size) {
    return tavro_bench::installation_root(size == Size::full ? tavro_bench::Installation::full
                                                             : tavro_bench::Installation::sample);
}

// The calling thread's processor time in milliseconds.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds from the start of a run to the first time each step was
// reached, and the main thread's processor time by then.
struct Run {
    std::map<std::string, double, std::less<>> at;
    std::map<std::string, double, std::less<>> cpu_at;
    std::size_t pages = 0;
    std::size_t frames = 0;
    int code = 0;

    double step(std::string_view name) const {
        const auto found = at.find(name);
        return found == at.end() ? 0.0 : found->second;
    }
    double between(std::string_view from, std::string_view to) const { return step(to) - step(from); }
    double cpu_between(std::string_view from, std::string_view to) const {
        const auto a = cpu_at.find(from);
        const auto b = cpu_at.find(to);
        return a == cpu_at.end() || b == cpu_at.end() ? 0.0 : b->second - a->second;
    }
};

// The program's standard error goes to a file while it runs (a regular file,
// so the program keeps it rather than opening its own log).
class QuietErrors {
public:
    QuietErrors() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int log =
            ::open((startup_scratch() / "tavrolan.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, STDERR_FILENO);
            ::close(log);
        }
    }
    ~QuietErrors() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }

private:
    int saved_ = -1;
};

// `tavrolan --frames 1` (or, for all levels, frames until every zoom level is
// installed) on the installation, timed step by step.
Run start_up(Size size, bool all_levels) {
    const std::string root = installation(size).string();
    const std::vector<std::string> args = {
        "tavrolan",   "--game-dir", root,          "--scenario", "Szenes/Sample.szs",
        "--no-panel", "--no-sound", "--no-videos", "--frames",   all_levels ? "100000" : "1"};
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Run run;
    const Clock::time_point start = Clock::now();
    {
        const QuietErrors quiet;
        run.code = tavro::app::run_program(
            static_cast<int>(argv.size()), argv.data(), [] { return 0x5EEDu; },
            [&](tavro::app::MapViewer* viewer, std::string_view step) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                run.at.emplace(std::string(step), ms);
                run.cpu_at.emplace(std::string(step), thread_cpu_ms());
                if (viewer == nullptr) return;
                if (step == "installed GFX" && viewer->zoom_graphics[0]) {
                    run.pages = viewer->zoom_graphics[0]->prepared->graphics.atlas.pages.size();
                }
                if (step == "presented") ++run.frames;
                if (all_levels && run.at.count("installed MGFX") != 0 &&
                    run.at.count("installed SGFX") != 0) {
                    viewer->running = false;
                }
            });
    }
    return run;
}

bool failed(benchmark::State& state, const Run& run) {
    if (run.code == 0 && run.at.count("presented") != 0) return false;
    state.SkipWithError(
        ("the start-up failed; see " + (startup_scratch() / "tavrolan.err").string()).c_str());
    return true;
}

// A start-up per run: its own time, in milliseconds; the processor time is
// that of every thread of the process.
void once(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->MeasureProcessCPUTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

void set_ms(benchmark::State& state, const char* name, double ms) {
    state.counters[name] = benchmark::Counter(ms);
}

void first_frame(benchmark::State& state, Size size) {
    for (auto _ : state) {
        const Run run = start_up(size, false);
        if (failed(state, run)) return;
        state.SetIterationTime(run.step("presented") / 1000.0);
        set_ms(state, "tables", run.step("tables"));
        set_ms(state, "world", run.between("tables", "world"));
        set_ms(state, "window", run.between("world", "window"));
        set_ms(state, "to_graphics", run.between("window", "preloading"));
        set_ms(state, "atlas", run.between("preloading", "installing GFX"));
        set_ms(state, "upload", run.between("installing GFX", "installed GFX"));
        set_ms(state, "first_draw", run.between("installed GFX", "presented"));
        state.counters["pages"] = static_cast<double>(run.pages);
    }
}
BENCHMARK_CAPTURE(first_frame, sample, Size::sample)->Apply(once);
BENCHMARK_CAPTURE(first_frame, full, Size::full)->Apply(once);

void all_levels(benchmark::State& state, Size size) {
    for (auto _ : state) {
        const Run run = start_up(size, true);
        if (failed(state, run)) return;
        state.SetIterationTime(std::max(run.step("installed MGFX"), run.step("installed SGFX")) / 1000.0);
        set_ms(state, "first_frame", run.step("presented"));
        set_ms(state, "MGFX", run.step("installed MGFX"));
        set_ms(state, "SGFX", run.step("installed SGFX"));
        state.counters["frames"] = static_cast<double>(run.frames);
    }
}
BENCHMARK_CAPTURE(all_levels, sample, Size::sample)->Apply(once);
BENCHMARK_CAPTURE(all_levels, full, Size::full)->Apply(once);

void upload_page_in_program(benchmark::State& state) {
    double cpu_ms = 0.0;
    for (auto _ : state) {
        const Run run = start_up(Size::full, false);
        if (failed(state, run) || run.pages == 0) return;
        state.SetIterationTime(run.between("installing GFX", "installed GFX") / 1000.0 / run.pages);
        state.counters["pages"] = static_cast<double>(run.pages);
        cpu_ms += run.cpu_between("installing GFX", "installed GFX") / static_cast<double>(run.pages);
    }
    // The benchmark's own processor time covers the whole start-up; this is
    // the main thread's during the upload, a page's share.
    state.counters["upload_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
// Not of a fixed count of runs, so that its name pairs with the reference's.
BENCHMARK(upload_page_in_program)->Name("upload_page/kit")->UseManualTime()->Unit(benchmark::kMillisecond);

// bench_world_draw's upload: the sample's zoom-0 atlas, one page, uploaded
// into a software renderer of its own again and again. Its target has the
// dummy window's format, so its pages take the program's way: blue first,
// swapped on the way in.
void upload_page_reference(benchmark::State& state) {
    static const auto prepared = [] {
        const auto directory = ta::GameDirectory::open(installation(Size::sample)).value();
        const ta::FigureTable figures = ta::FigureTable::load(directory).value();
        const tr::BannerTable banners = tr::BannerTable::original(&figures, {});
        const ta::Palette palette = ta::Palette::load(*directory.resolve("TOOLGFX/STADTFLD.COL")).value();
        return std::make_unique<tr::PreparedGraphics>(
            tr::prepare_world_graphics(directory, palette, tr::Zoom::large, tr::kWorldFigureSheets, {},
                                       &banners, &figures)
                .value());
    }();
    const tr::SpriteAtlas& atlas = prepared->graphics.atlas;
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    state.counters["blue_first"] = tr::blue_first_pages(renderer) ? 1.0 : 0.0;
    {
        tr::SdlSpriteRenderer sprites(renderer);
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            if (!sprites.upload(atlas).ok()) state.SkipWithError("upload failed");
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds / static_cast<double>(atlas.pages.size()));
        }
        state.counters["pages"] = static_cast<double>(atlas.pages.size());
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(upload_page_reference)
    ->Name("upload_page/reference")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The measured set-up: SDL's dummy drivers, whose window draws with the
    // software renderer, and user data of the benchmark's own.
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    fs::create_directories(startup_scratch() / "user");
    setenv("XDG_DATA_HOME", (startup_scratch() / "user").c_str(), 1);
    // A user who has started the program before: the player id is kept, so
    // no run writes the settings file.
    const std::optional<fs::path> data = tavro::app::preference_folder();
    if (data) {
        fs::create_directories(*data);
        const std::string settings =
            tavro::app::set_setting_line("", "player_id", tavro::app::player_id_text(7));
        (void)halvkit::core::write_file_atomic(*data / "settings.cfg", halvwrite::as_bytes(settings));
    }
    const int code = tavro_bench::run_and_compare(argc, argv);
    std::error_code ignored;
    fs::remove_all(startup_scratch(), ignored);
    return code;
}
