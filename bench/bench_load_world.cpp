// Building a World from a savegame: the sample game scaled up to 50 islands,
// 20 of them settled with a city of 500 houses (10,000 houses in all), from
// the opened chunk file to the checked World.
#include <benchmark/benchmark.h>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "sim/world/load_world.h"

namespace {

namespace ta = tavro::assets;

void BM_LoadScaledSavegame(benchmark::State& state) {
    auto table = tavro_bench::sample_buildings();
    if (!table.ok()) {
        state.SkipWithError("sample table");
        return;
    }
    const ta::BuildingTable& buildings = table.value();
    ta::GameDirectory directory;
    directory.root = "/nonexistent/tavro-bench-installation";
    const ta::ChunkFile file = tavro_bench::scaled_savegame();
    std::size_t houses = 0;
    for (auto _ : state) {
        auto world = tavro::sim::load_world(file, buildings, directory, nullptr, {});
        if (!world.ok()) {
            state.SkipWithError(world.error().message.c_str());
            return;
        }
        houses = world.value().houses.size();
        benchmark::DoNotOptimize(world);
    }
    state.counters["houses"] = static_cast<double>(houses);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_LoadScaledSavegame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
