// The own savegame of the scaled game (50 islands, 20 cities of 500 houses
// each, 10,000 houses in all) with the 1,000 ships of the fleet's benchmark
// and 400 soldiers on the settled islands, running and 600 ticks in: saving,
// encoding the section stream, reading the whole game back from the packed
// file, building the base World from the stream, reading a save list's
// head, and the extension chunk over the scaled game's own Halvoria bytes
// (whose tile section turns each of their islands into a map once). Packing is zlib's compress2 and the kit's
// CRC-32, so zlib's part is timed beside it on the same bytes (compress2 at level 6, uncompress) and the time
// outside zlib printed; loading is printed beside the load of the scaled game from its Halvoria-format file.
// The targets are estimates, the medians of the runs printed against them.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/scaled_fleet.h"
#include "bench/scaled_game.h"
#include "sim/save/reading_driver.h"
#include "sim/save/save_info.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/extension.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSoldiers = 400;

// The constructor goes through its stages in order and stops at the first that fails, leaving the
// reason in error. Then simulation may be null and raw and file empty, so a user must look at
// error before touching them, as run() does.
struct SavedGame : tavro_bench::ScaledGame {
    // Kept as a member because two benchmarks need these bytes later: load_world reads the whole
    // file, and encode_extension takes its raw bytes.
    ta::ChunkFile halvoria = tavro_bench::scaled_savegame();
    std::unique_ptr<ts::Simulation> simulation;
    Bytes raw;
    Bytes file;

    SavedGame() {
        if (!error.empty()) return;
        // The sample's own figures: its ships and its soldiers.
        auto figure_table = ta::FigureTable::from_cod(
            ta::cod::parse(halvwrite::sample_figuren_text(), ta::cod_predefined_figuren()));
        if (!figure_table.ok()) {
            error = figure_table.error().message;
            return;
        }
        figures = std::move(figure_table).value();
        // The fleet replaces the game's own ships. The index is marked stale once the list is
        // emptied, as it would otherwise still describe the ships removed, and the stored
        // simulation state goes with them.
        world->ships.clear();
        world->ship_index.mark_stale();
        world->simulation_state.clear();
        if (!tavro_bench::add_scaled_fleet(*world, buildings)) {
            error = "the scaled game has no stretch of sea for the fleet";
            return;
        }
        add_soldiers();
        // Built only after the fleet and the soldiers are in the World, so the 600 ticks below run
        // with all of them.
        simulation = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{});
        for (int tick = 0; tick < 600; ++tick) simulation->tick();
        // Encoded after the ticks, and with the simulation, so that the stream holds a game in
        // motion and not a fresh one.
        auto encoded = ts::encode_game(*world, buildings, simulation.get());
        if (!encoded.ok()) {
            error = encoded.error().message;
            return;
        }
        raw = std::move(encoded).value();
        // Packed from the very stream kept in raw and with the options BM_Save uses, so the zlib
        // benchmarks work on the same content as the saves they are compared with.
        file = ts::pack_game(raw, ts::SaveOptions{true, true}).value();
    }

    // Twenty soldiers of the city's owner on each settled island, in rows of
    // five from the island's middle.
    void add_soldiers() {
        constexpr int kPerCity = kSoldiers / 20;
        for (const ts::City& city : world->cities) {
            const ts::WorldIsland& island = world->islands[city.island];
            // The second condition caps the total at 400 whatever the number of cities; with 20
            // cities each gets its full 20.
            for (int k = 0; k < kPerCity && static_cast<int>(world->soldiers.size()) < kSoldiers; ++k) {
                ts::Soldier soldier;
                soldier.owner = city.owner;
                soldier.figure = halvwrite::kSampleSwordsman;
                soldier.island = city.island;
                // k % 5 is the column and k / 5 the row: k = 7 stands two tiles right of the
                // middle and one below it, and k = 19 ends the fourth row.
                const std::int64_t x = island.x + island.map.width / 2 + k % 5;
                const std::int64_t y = island.y + island.map.height / 2 + k / 5;
                // A tile is 4096 units wide and 2048 is half of that, so the soldier stands in the
                // middle of the tile: tile 10 gives 43,008. The product is formed in 64 bits
                // before it is narrowed.
                soldier.x = static_cast<std::int32_t>(x * 4096 + 2048);
                soldier.y = static_cast<std::int32_t>(y * 4096 + 2048);
                world->add_soldier(soldier);
            }
        }
    }

    // Built once, on the first call, and shared by every benchmark. The library may call a
    // benchmark function several times to settle its iteration count, and a local game would be
    // built anew each time. The bodies get it by reference, so they must leave it as they found
    // it.
    static SavedGame& get() {
        static SavedGame game;
        return game;
    }
};

template <typename Body>
void run(benchmark::State& state, const Body& body) {
    // Fetched before the timed loop, so that building the game never counts towards the first
    // benchmark.
    SavedGame& game = SavedGame::get();
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (auto _ : state) body(game);
    state.counters["stream KiB"] = static_cast<double>(game.raw.size()) / 1024.0;
    state.counters["file KiB"] = static_cast<double>(game.file.size()) / 1024.0;
    state.counters["ships"] = static_cast<double>(game.world->ships.size());
    state.counters["soldiers"] = static_cast<double>(game.world->soldiers.size());
}

void BM_Save(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        auto bytes = ts::write_game(*g.world, g.buildings, g.simulation.get(), ts::SaveOptions{true, true});
        benchmark::DoNotOptimize(bytes);
    });
}

void BM_ZlibCompress(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        // compressBound gives the largest size the packed bytes can take, so the buffer always
        // suffices. It is allocated inside the timed body and so is part of zlib's share.
        Bytes out(compressBound(static_cast<uLong>(g.raw.size())));
        uLongf size = static_cast<uLongf>(out.size());
        // size goes in as the capacity of out and comes back as the length written.
        compress2(out.data(), &size, g.raw.data(), static_cast<uLong>(g.raw.size()), 6);
        benchmark::DoNotOptimize(out);
    });
}

void BM_ZlibUncompress(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        Bytes out(g.raw.size());
        uLongf size = static_cast<uLongf>(out.size());
        // The zlib stream starts 32 bytes into the file, so both the pointer and the length skip
        // that much. A buffer of raw.size() bytes fits exactly, as the file was packed from raw.
        uncompress(out.data(), &size, g.file.data() + 32, static_cast<uLong>(g.file.size() - 32));
        benchmark::DoNotOptimize(out);
    });
}

void BM_Encode(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        auto raw = ts::encode_game(*g.world, g.buildings, g.simulation.get());
        benchmark::DoNotOptimize(raw);
    });
}

void BM_Load(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        std::vector<std::string> warnings;
        auto world = ts::read_game(g.file, g.buildings, &warnings, &g.figures);
        // A failed load ends the program, so that an early return can't pass for a fast load.
        if (!world.ok()) {
            std::fprintf(stderr, "read_game: %s\n", world.error().message.c_str());
            std::abort();
        }
        benchmark::DoNotOptimize(world);
    });
}

void BM_LoadWorld(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        ta::GameDirectory directory;
        // The root is a path that should not exist, so the load draws on the bytes and the table
        // in memory and no installation's files enter the time.
        directory.root = "/nonexistent/tavro-bench-installation";
        auto world = ts::load_world(g.halvoria, g.buildings, directory, nullptr, {});
        if (!world.ok()) std::abort();
        benchmark::DoNotOptimize(world);
    });
}

void BM_WorldFromSections(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        // Starts from the unpacked stream, so neither zlib nor the file's header is part of this
        // time.
        auto base = ts::save::world_from_sections(g.raw, g.buildings, nullptr);
        if (!base.ok()) std::abort();
        benchmark::DoNotOptimize(base);
    });
}

void BM_SaveInfoOf64KiB(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        // A file shorter than 64 KiB is passed whole. The full size goes along as a separate
        // argument, since a prefix can't tell it.
        const std::size_t head = std::min<std::size_t>(g.file.size(), 65536);
        auto info = ts::save_info(std::span(g.file).first(head), g.file.size());
        benchmark::DoNotOptimize(info);
    });
}

void BM_EncodeExtension(benchmark::State& state) {
    run(state, [](SavedGame& g) {
        auto payload = ts::encode_extension(*g.world, g.buildings, g.simulation.get(), g.halvoria.bytes);
        benchmark::DoNotOptimize(payload);
    });
}

// The medians exist only because each benchmark is repeated. Without repetitions the library
// reports no aggregates, and print_targets would show zeros.
constexpr int kRepetitions = 5;
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZlibCompress)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ZlibUncompress)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_WorldFromSections)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EncodeExtension)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveInfoOf64KiB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Keeps the median time per iteration of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Picks the medians out of the reports and then hands all of them on, so the usual console
    // table still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Single runs and the other aggregates, such as mean and stddev, are passed over. The
            // test on iterations guards the division below.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && run.iterations > 0) {
                // The accumulated time is in seconds whatever unit the benchmark displays, hence
                // the factor 1000: 0.1 s over 5 iterations is stored as 20 ms. The key is the bare
                // function name without the repetition suffix, which is what print_targets asks
                // for.
                medians_[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations) * 1000.0;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A benchmark that was filtered out on the command line or skipped has no median and reads as
    // 0, so its line prints 0.000 rather than failing.
    double ms(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> medians_;
};

// The time outside zlib is the difference of two medians measured apart: 24 ms for saving and 13
// ms for compress2 leave 11 ms. It is an estimate and moves with the noise of both.
void print_targets(const MedianReporter& r) {
    const double save = r.ms("BM_Save");
    const double zlib = r.ms("BM_ZlibCompress");
    std::printf(
        "save (write_game)       %8.3f ms  target <= 25 ms; zlib compress2 level 6 %.3f ms, "
        "outside zlib %.3f ms (target <= 13 ms)\n",
        save, zlib, save - zlib);
    std::printf("encode_game             %8.3f ms  target <= 12 ms\n", r.ms("BM_Encode"));
    std::printf(
        "load (read_game)        %8.3f ms  target <= 20 ms; zlib uncompress of the same save %.3f ms, "
        "load_world of the scaled game's Halvoria file %.3f ms\n",
        r.ms("BM_Load"), r.ms("BM_ZlibUncompress"), r.ms("BM_LoadWorld"));
    std::printf("world_from_sections     %8.3f ms  target <= 4 ms\n", r.ms("BM_WorldFromSections"));
    std::printf(
        "encode_extension        %8.3f ms  target <= 15 ms (over the scaled game's own Halvoria file)\n",
        r.ms("BM_EncodeExtension"));
    // ms() gives milliseconds here too, so 0.05 becomes 50.0 µs.
    std::printf("save_info of 64 KiB     %8.1f us  target <= 100 us\n", r.ms("BM_SaveInfoOf64KiB") * 1000.0);
    std::printf("(medians of %d runs)\n", kRepetitions);
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv, so whatever is left over is an unknown
    // argument and ends the program before any game is built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since the reporter gathers its medians while the benchmarks report.
    print_targets(reporter);
    benchmark::Shutdown();
    return 0;
}
