// Building a World from a savegame: the sample game scaled up to 50 islands,
// 20 cities and 10,000 buildings, from the opened chunk file to the checked
// World.
#include <benchmark/benchmark.h>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "bench/compare.h"
#include "sim/load_world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;

constexpr std::uint16_t kIslands = 50;
constexpr std::uint16_t kCities = 20;
constexpr std::uint16_t kSide = 40;
constexpr std::uint16_t kHousesPerIsland = 200;  // 50 × 200 = 10,000 buildings

constexpr std::uint32_t tile_bits(unsigned player, unsigned city) {
    return player << 22 | city << 14;
}

ta::ChunkFile scaled_savegame() {
    halvwrite::SampleGame g = halvwrite::sample_game();
    const ta::Island pattern = g.islands[0];
    const ta::CityRecord city = g.state.cities[0];
    const ta::HouseRecord house = g.state.houses[0];
    g.islands.clear();
    g.state.cities.clear();
    g.state.houses.clear();
    g.state.warehouses.clear();
    g.state.consumption.clear();
    for (std::uint16_t i = 0; i < kIslands; ++i) {
        ta::Island island;
        island.header = pattern.header;
        island.header.number = static_cast<std::uint16_t>(i + 1);
        island.header.width = kSide;
        island.header.height = kSide;
        island.header.x = static_cast<std::uint16_t>(5 + (i % 10) * (kSide + 8));
        island.header.y = static_cast<std::uint16_t>(5 + (i / 10) * (kSide + 8));
        std::vector<ta::IslandTile> ground;
        for (std::uint16_t y = 0; y < kSide; ++y)
            for (std::uint16_t x = 0; x < kSide; ++x)
                ground.push_back({halvwrite::kSampleGround, x, y, tile_bits(7, 7)});
        std::vector<ta::IslandTile> buildings;
        const bool settled = i < kCities;
        for (std::uint16_t k = 0; k < kHousesPerIsland; ++k) {
            const auto x = static_cast<std::uint16_t>(2 + k % 20);
            const auto y = static_cast<std::uint16_t>(2 + k / 20 * 2);
            buildings.push_back({halvwrite::kSampleHouse, x, y, settled ? tile_bits(0, 0) : tile_bits(7, 7)});
            if (settled) {
                ta::HouseRecord h = house;
                h.island = static_cast<std::uint8_t>(i + 1);
                h.x = static_cast<std::uint8_t>(x);
                h.y = static_cast<std::uint8_t>(y);
                g.state.houses.push_back(h);
            }
        }
        island.layers = {std::move(ground), std::move(buildings)};
        g.islands.push_back(std::move(island));
        if (settled) {
            ta::CityRecord c = city;
            c.island = static_cast<std::uint8_t>(i + 1);
            c.name = "Stadt " + std::to_string(i + 1);
            g.state.cities.push_back(c);
        }
    }
    g.plan.islands.clear();
    for (std::uint16_t i = 0; i < kIslands; ++i) {
        g.plan.islands.push_back(
            ta::ScenarioPlan::Island{0, 0, 0, static_cast<std::uint8_t>(i + 1), 0, 0, 0});
    }
    auto file = ta::ChunkFile::from_bytes(halvwrite::game_bytes(g, true));
    return std::move(file).value();
}

void BM_LoadScaledSavegame(benchmark::State& state) {
    auto table = ta::BuildingTable::from_cod(
        ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
    if (!table.ok()) {
        state.SkipWithError("sample table");
        return;
    }
    const ta::BuildingTable& buildings = table.value();
    ta::GameDirectory directory;
    directory.root = "/nonexistent/tavro-bench-installation";
    const ta::ChunkFile file = scaled_savegame();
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
