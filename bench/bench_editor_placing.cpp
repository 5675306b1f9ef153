// The map picture the editor exports: a 500 x 350 map with 12 islands of
// 100 x 90 tiles and two starts, at scale 8 (4000 x 2800 pixels). At most
// 40 ms.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/compare.h"
#include "bench/island_world.h"
#include "editor/buildings.h"
#include "sim/world/world.h"

// Named apart: the benchmarks' sources are also checked in batches.
namespace editor_placing {

// Times tavro::editor::map_image on one fixed world, which is built before the first timed pass
// and kept for the later ones. PictureWorld lays out islands and ships by plain arithmetic, and
// the benchmark only reads them. The time limit goes to run_and_compare under the name the
// benchmark is registered with.
constexpr std::uint32_t kWidth = 500;
constexpr std::uint32_t kHeight = 350;

struct PictureWorld {
    tavro::assets::BuildingTable table = tavro_bench::land_and_sea();
    tavro::sim::World world{kWidth, kHeight};

    PictureWorld() {
        for (std::uint32_t i = 0; i < 12; ++i) {
            tavro::sim::WorldIsland island;
            island.number = static_cast<std::uint16_t>(i + 1);
            // Four columns by three rows: for i = 11, x = 10 + 3 * 120 = 370 and y = 10 + 2 * 110
            // = 230, so the last island ends at 470 x 320, inside the map, with 20 tiles between
            // neighbours.
            island.x = 10 + (i % 4) * 120;
            island.y = 10 + (i / 4) * 110;
            island.map = tavro::sim::IslandMap(100, 90);
            for (tavro::sim::MapCell& cell : island.map.cells) cell.graphic = 0;
            // Copied after the loop, so that ground holds graphic 0 too.
            island.map.ground = island.map.cells;
            (void)world.add_island(std::move(island), &table);
        }
        world.players.resize(2);
        for (std::uint8_t p = 0; p < 2; ++p) {
            world.players[p].kind = tavro::sim::PlayerKind::computer;
            tavro::sim::Ship ship;
            ship.id = p + 1u;
            ship.owner = p;
            // Gives x = 5 and 485; row 340 lies below the last islands.
            ship.x = static_cast<std::uint16_t>(5 + 480 * p);
            ship.y = 340;
            world.add_ship(ship);
        }
    }
};

void map_image(benchmark::State& state) {
    static const PictureWorld f;
    for (auto _ : state) {
        const halvkit::core::PngImage image = tavro::editor::map_image(f.world, f.table, 8);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

}  // namespace editor_placing

BENCHMARK(editor_placing::map_image)->Name("map_image")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv, {{"map_image", "a 500 x 350 map at scale 8", 40.0}});
}
