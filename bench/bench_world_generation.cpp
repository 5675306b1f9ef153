// New games on the sample installation (written before timing): the setup's
// default new game (level 1, its endless plan rolled), the default own world
// in its parts (templates listed, plan, generation, loading) and whole, and
// the largest own world (4,000 x 4,000 tiles, twelve players, "varied" at 45 %
// land) whole and its island generation alone. The own worlds run with one
// shape thread and with N = min(usable cores, 8); the speed-ups of N over one
// and the peak resident memory are printed at the end.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "bench/compare.h"
#include "bench/installations.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/new_game.h"
#include "sim/generation/own_world.h"
#include "sim/generation/world_planner.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

// The cores this process may run on (taskset narrows them), at most 8.
unsigned most_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity mask cannot be read, one core is assumed. The clamp then turns a mask of 16
    // cores into 8 threads and leaves one of 4 as it is.
    const int usable = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(static_cast<unsigned>(usable), 1u, 8u);
}

// The game files that the benchmarks in this program read. They are loaded once by tables() and
// shared as constants.
struct Tables {
    ta::GameDirectory directory;
    ta::BuildingTable buildings;
    ta::TextTable texts;
};

const Tables& tables() {
    // The lambda runs on the first call. A missing or unreadable file aborts, because no benchmark
    // here could run without these tables.
    static const Tables loaded = [] {
        const auto directory =
            ta::GameDirectory::open(tavro_bench::installation_root(tavro_bench::Installation::sample));
        if (!directory.ok()) std::abort();
        // Not const, unlike the directory, so that the loaded tables can be moved into the result
        // below.
        auto buildings = ta::BuildingTable::load(directory.value());
        auto texts = ta::TextTable::load(directory.value());
        if (!buildings.ok() || !texts.ok()) std::abort();
        return Tables{directory.value(), std::move(buildings).value(), std::move(texts).value()};
    }();
    return loaded;
}

ts::NewGameOptions default_game() {
    ts::NewGameOptions options;
    options.level = 1;
    // A fixed seed asks for the same game in every pass and every run, which keeps the timings
    // comparable.
    options.start.seed = 11;
    options.start.resources = true;
    return options;
}

ts::WorldSettings varied(ts::WorldSettings settings) {
    settings.island_shapes = ts::IslandShapes::own;
    // If no preset has this name, the loop leaves the landscape that came with the settings.
    for (const ts::LandscapePreset& preset : ts::landscape_presets()) {
        if (preset.name == "varied") settings.landscape = preset.landscape;
    }
    return settings;
}

ts::NewGameOptions default_own_world() {
    ts::NewGameOptions options = default_game();
    options.own_world = varied(ts::settings_for_players(4));
    return options;
}

ts::NewGameOptions largest_world() {
    ts::NewGameOptions options = default_game();
    // The order matters: `varied` replaces the whole landscape, so the land share of 45 has to be
    // set after it.
    ts::WorldSettings settings = varied(ts::settings_for_players(12));
    settings.width = 4000;
    settings.height = 4000;
    settings.landscape.land = 45;
    options.own_world = settings;
    return options;
}

// Copies the level and the seed of the game options into the world settings, which are what
// plan_world is given. `own_world` must be set, as it is dereferenced without a test;
// default_game() alone leaves it unset.
ts::WorldSettings planned_settings(const ts::NewGameOptions& options) {
    ts::WorldSettings settings = *options.own_world;
    settings.level = options.level;
    settings.seed = options.start.seed;
    return settings;
}

// What the island generator starts from: the own world's plan and scenario.
struct Prepared {
    std::vector<ts::TemplateInfo> templates;
    ts::WorldPlan plan;
    ta::ChunkFile scenario;
    ts::WorldStart start;
    // Filled by default_parts for part_loading; the largest world's parts leave it empty, because
    // generating that world is itself what gets measured.
    std::optional<ts::GeneratedWorld> generated;
};

// Carries out the steps of an own world up to island generation. The templates and settings give
// the plan, the endless file gives the new game's scenario, and own_world_scenario joins the two
// into the scenario that generate_islands reads. Any failure aborts, as this is setup and not a
// measurement.
Prepared prepare(const ts::NewGameOptions& options) {
    const Tables& t = tables();
    Prepared p;
    p.templates = ts::island_templates(t.directory, t.buildings, options.start.package_islands);
    auto plan = ts::plan_world(planned_settings(options), p.templates, nullptr);
    const auto endless = ts::find_endless_file(t.directory, options.level, options.variant, false);
    if (!plan.ok() || !endless.ok()) std::abort();
    p.plan = std::move(plan).value();
    const auto file = ta::ChunkFile::load(endless.value().path);
    if (!file.ok()) std::abort();
    const auto scenario = ts::new_game_scenario(file.value(), t.texts, options, endless.value().name);
    if (!scenario.ok()) std::abort();
    auto own = ts::own_world_scenario(scenario.value(), p.plan, options.own_world->players);
    if (!own.ok()) std::abort();
    p.scenario = std::move(own).value();
    p.start = options.start;
    // Set on the copy kept in `p`, after the scenario has been made from the unchanged options.
    p.start.ignore_random_table = true;
    return p;
}

Prepared& default_parts() {
    static Prepared prepared = [] {
        Prepared p = prepare(default_own_world());
        // Generated once in advance, so that part_loading can time load_world on a finished file.
        auto generated = ts::generate_islands(p.scenario, p.plan, tables().directory, tables().buildings,
                                              p.start, nullptr);
        if (!generated.ok()) std::abort();
        p.generated = std::move(generated).value();
        return p;
    }();
    return prepared;
}

Prepared& largest_parts() {
    static Prepared prepared = prepare(largest_world());
    return prepared;
}

// Times a complete start of a game. The benchmark's argument is the shape thread limit, so a
// benchmark using this must be registered with an Arg.
void start_game(benchmark::State& state, const ts::NewGameOptions& options) {
    const Tables& t = tables();
    ts::set_shape_thread_limit(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        auto world = ts::start_new_game(t.directory, t.buildings, t.texts, options, nullptr);
        if (!world.ok()) {
            state.SkipWithError(world.error().message.c_str());
            // SkipWithError marks the run as failed but does not leave a range-for loop. The break
            // does, and still reaches the reset of the thread limit below.
            break;
        }
        benchmark::DoNotOptimize(world);
    }
    // The limit outlives this function, so it is put back to 0 to keep it from carrying over into
    // the next benchmark. new_game_default passes that same 0 as its argument.
    ts::set_shape_thread_limit(0);
}

void new_game_default(benchmark::State& state) {
    start_game(state, default_game());
}

void own_world_default(benchmark::State& state) {
    start_game(state, default_own_world());
}

void own_world_largest(benchmark::State& state) {
    start_game(state, largest_world());
}

void part_templates(benchmark::State& state) {
    const Tables& t = tables();
    for (auto _ : state) benchmark::DoNotOptimize(ts::island_templates(t.directory, t.buildings, {}));
}

// Uses the templates that prepare has already listed, so the listing, which part_templates
// measures, is not counted twice.
void part_plan(benchmark::State& state) {
    const Prepared& p = default_parts();
    const ts::WorldSettings settings = planned_settings(default_own_world());
    for (auto _ : state) benchmark::DoNotOptimize(ts::plan_world(settings, p.templates, nullptr));
}

// Times generate_islands alone, on a plan and scenario made beforehand. It sets and resets the
// thread limit as start_game does, and the parts are read through a const reference, so every pass
// starts from the same input.
void generate(benchmark::State& state, const Prepared& p) {
    ts::set_shape_thread_limit(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        auto generated = ts::generate_islands(p.scenario, p.plan, tables().directory, tables().buildings,
                                              p.start, nullptr);
        if (!generated.ok()) {
            state.SkipWithError(generated.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(generated);
    }
    ts::set_shape_thread_limit(0);
}

void part_generation(benchmark::State& state) {
    generate(state, default_parts());
}

void generation_largest(benchmark::State& state) {
    generate(state, largest_parts());
}

void part_loading(benchmark::State& state) {
    const Prepared& p = default_parts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ts::load_world(p.generated->file, tables().buildings, tables().directory, nullptr, p.start));
    }
}

// Registers the benchmarks at run time, because the larger thread count is not known until the
// core mask has been read. The names are the keys by which main looks the medians up afterwards,
// so a name changed here has to change there too.
void register_all() {
    const auto n = static_cast<std::int64_t>(most_threads());
    benchmark::RegisterBenchmark("new_game_default", new_game_default)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->DisplayAggregatesOnly();
    benchmark::RegisterBenchmark("part_templates", part_templates)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly();
    benchmark::RegisterBenchmark("part_plan", part_plan)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly();
    // One thread, so that this part can be set beside the one-thread time of the whole default own
    // world.
    benchmark::RegisterBenchmark("part_generation", part_generation)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly();
    benchmark::RegisterBenchmark("part_loading", part_loading)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->DisplayAggregatesOnly();
    for (const std::int64_t threads : {std::int64_t{1}, n}) {
        const std::string suffix = threads == 1 ? "_one" : "_n";
        benchmark::RegisterBenchmark(("own_world_default" + suffix).c_str(), own_world_default)
            ->Arg(threads)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly();
        // One iteration builds a whole world, which takes seconds, so the count is fixed at one
        // and the median comes from three repetitions.
        benchmark::RegisterBenchmark(("own_world_largest" + suffix).c_str(), own_world_largest)
            ->Arg(threads)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->DisplayAggregatesOnly();
        benchmark::RegisterBenchmark(("generation_largest" + suffix).c_str(), generation_largest)
            ->Arg(threads)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->DisplayAggregatesOnly();
    }
}

// Prints the median next to its target and leaves the judgement to the reader: a missed target
// does not change the exit code. Nothing is printed when the benchmark has no median, for example
// because a filter left it out.
void print_estimate(const tavro_bench::CollectingReporter& r, const char* name, const char* what, double ms) {
    if (const auto median = r.median_ms(name)) {
        std::printf("%-48s %10.1f ms  target <= %g ms (median)\n", what, *median, ms);
    }
}

void print_part(const tavro_bench::CollectingReporter& r, const char* name, const char* what) {
    if (const auto median = r.median_ms(name)) std::printf("%-48s %10.1f ms\n", what, *median);
}

// Compares the medians of the "_one" and "_n" runs of a benchmark. `serial_share` is the part of
// the work, from 0 to 1, that is assumed not to get faster with more threads.
void print_speed_up(const tavro_bench::CollectingReporter& r, const std::string& name, const char* what,
                    double serial_share) {
    const auto one = r.median_ms(name + "_one");
    const auto n = r.median_ms(name + "_n");
    // Both medians are needed, and the second one is a divisor below, so it must be above zero.
    if (!one || !n || *n <= 0) return;
    const unsigned threads = most_threads();
    if (threads == 1) {
        std::printf("%-48s one core: no speed-up asked\n", what);
        return;
    }
    // Amdahl's law. With a serial share of 0.3 and 8 threads the target is 1 / (0.3 + 0.7 / 8) =
    // 2.58; with a share of 0.15 it is 3.90.
    const double wanted = 1.0 / (serial_share + (1.0 - serial_share) / threads);
    std::printf("%-48s %10.1f ms at %u threads, speed-up %.2f (target >= %.2f)\n", what, *n, threads,
                *one / *n, wanted);
}

}  // namespace

int main(int argc, char** argv) {
    // These three calls fill the static objects before anything is timed. Otherwise the first
    // benchmark to use one would load the files or generate the islands during its own run.
    tables();
    default_parts();
    largest_parts();
    register_all();
    benchmark::Initialize(&argc, argv);
    // An argument the library does not know ends the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tavro_bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians exist once RunSpecifiedBenchmarks has returned, so the summary has to follow it.
    print_estimate(reporter, "new_game_default", "default new game (level 1, its plan rolled)", 30);
    print_part(reporter, "part_templates", "default own world: templates listed");
    print_part(reporter, "part_plan", "default own world: plan");
    print_part(reporter, "part_generation", "default own world: generation (one thread)");
    print_part(reporter, "part_loading", "default own world: loading");
    // The one-thread run is held to a time in milliseconds; the run with more threads is held to a
    // speed-up over it.
    print_estimate(reporter, "own_world_default_one", "default own world, one thread", 300);
    print_speed_up(reporter, "own_world_default", "default own world", 0.3);
    print_estimate(reporter, "own_world_largest_one", "largest own world, one thread", 7500);
    print_speed_up(reporter, "own_world_largest", "largest own world", 0.3);
    print_speed_up(reporter, "generation_largest", "largest own world: generate_islands", 0.15);
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // Linux gives ru_maxrss in KiB, so 2,097,152 prints as 2048 MiB. It is the peak of the
        // whole process, including the setup before the benchmarks, and not of one benchmark.
        std::printf("peak resident memory %ld MiB\n", usage.ru_maxrss / 1024);
    }
    benchmark::Shutdown();
    return 0;
}
