// Writing the scaled game as a savegame in Halvoria's own format, as far as
// Halvoria's tables hold it: its 50 islands numbered 0 to 49 (a world of
// 500 x 350 cells allows no number above 49), 150 ships and 400 soldiers.
// The export's chunks alone, the whole file with its extension, and the
// exported file read back.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "sim/save/savegame.h"

namespace {

namespace ts = tavro::sim;

// Times writing a savegame and loading it again, all from one prepared world. ExportedGame copies
// the scaled game, trims or fills it to the sizes wanted and keeps it for the whole run. Each
// benchmark first checks that this world exists and otherwise reports the stored error. Writing
// starts from the world itself, while loading starts from a file made in memory before its timed
// loop.
constexpr int kRepetitions = 5;

struct ExportedGame {
    tavro_bench::ScaledGame game;
    // Stays empty when the scaled game could not be made; error then holds the reason.
    std::optional<ts::World> world;
    std::string error;

    ExportedGame() {
        if (!game.world) {
            error = game.error;
            return;
        }
        // A copy, because game is kept as well: its buildings are passed to each save and load.
        ts::World w = *game.world;
        // The number becomes the index, so 50 islands get 0 to 49.
        for (std::size_t i = 0; i < w.islands.size(); ++i)
            w.islands[i].number = static_cast<std::uint16_t>(i);
        w.ships.resize(std::min<std::size_t>(w.ships.size(), 150));
        // The resize changed the ship list without going through the world's own methods, so the
        // index has to be marked before add_ship is called.
        w.ship_index.mark_stale();
        while (w.ships.size() < 150) {
            // Filler ships copy the first one, or a default ship if there is none. They need an id
            // of their own, and export_slot is reset so that they do not carry over the first
            // ship's slot.
            ts::Ship ship = w.ships.empty() ? ts::Ship{} : w.ships.front();
            ship.id = w.next_ship_id;
            ship.export_slot = 0xFFFF;
            w.add_ship(ship);
        }
        std::uint32_t x = 0;
        // Only fills up: a game with 400 soldiers or more keeps them all.
        while (w.soldiers.size() < 400) {
            ts::Soldier soldier;
            soldier.id = w.next_soldier_id;
            // Half-tile steps along row 10, starting over after 900 soldiers; the furthest is 2048
            // * 899, or tile 449.5, still inside a width of 500.
            soldier.x = static_cast<std::int32_t>(2048 * (x++ % 900));
            soldier.y = 4096 * 10;
            w.add_soldier(soldier);
        }
        world = std::move(w);
    }

    static const ExportedGame& get() {
        static const ExportedGame made;
        return made;
    }
};

void BM_SavegameChunks(benchmark::State& state) {
    const ExportedGame& g = ExportedGame::get();
    if (!g.world) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    for (auto _ : state) {
        auto chunks = ts::savegame_chunks(*g.world, g.game.buildings);
        if (!chunks.ok()) {
            state.SkipWithError(chunks.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(chunks);
    }
}
BENCHMARK(BM_SavegameChunks)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_WriteSavegame(benchmark::State& state) {
    const ExportedGame& g = ExportedGame::get();
    if (!g.world) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = ts::write_savegame(*g.world, g.game.buildings, nullptr);
        if (!bytes.ok()) {
            state.SkipWithError(bytes.error().message.c_str());
            return;
        }
        // Taken from the last pass; the input is the same for each, so one value is enough for the
        // counter.
        size = bytes.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteSavegame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_LoadExported(benchmark::State& state) {
    const ExportedGame& g = ExportedGame::get();
    if (!g.world) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    auto bytes = ts::write_savegame(*g.world, g.game.buildings, nullptr);
    // A failed write is wrapped as a failed ChunkFile, so the one check below covers both writing
    // and parsing. Both happen once, outside the timing, which leaves load_world alone in the
    // loop.
    auto file = bytes.ok() ? tavro::assets::ChunkFile::from_bytes(std::move(bytes).value())
                           : halvkit::core::Result<tavro::assets::ChunkFile>(bytes.error());
    if (!file.ok()) {
        state.SkipWithError(file.error().message.c_str());
        return;
    }
    tavro::assets::GameDirectory directory;
    // Points at no real installation, so that the run does not depend on game files on the
    // machine.
    directory.root = "/nonexistent/tavro-bench-installation";
    for (auto _ : state) {
        auto world = ts::load_world(file.value(), g.game.buildings, directory, nullptr, {});
        if (!world.ok()) {
            state.SkipWithError(world.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_LoadExported)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Reading the exported file back (BM_LoadExported) is timed beside the
    // export; its target is the loader's own.
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"BM_WriteSavegame", "write_savegame of the scaled game", 50.0},
                                         {"BM_SavegameChunks", "savegame_chunks of the scaled game", 20.0}});
}
