// The marks the fertility view and the editor's ground view add to every
// frame: a crop's marks on one island of 200 x 200 tiles that the player
// farms, and the ground view over the 50 islands of the scaled game.
#include <cstdint>
#include <vector>

#include "app/screen/fertility_view.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace fx = tavro::sim::fixture;
using tavro::render::TileMark;

constexpr std::uint32_t kOverlaySide = 200;

// One human player, number 0, owns every tile of the island and has it explored. The island starts
// at 8, 8 in a world of 216 by 216, which leaves 8 tiles free on each side.
struct FarmedIsland {
    tavro::assets::BuildingTable table = fx::standard_table();
    tavro::sim::World world{kOverlaySide + 16, kOverlaySide + 16};

    FarmedIsland() {
        tavro::sim::WorldIsland island =
            fx::make_island(0, 8, 8, kOverlaySide, kOverlaySide, table.by_id(fx::kGrass));
        island.header().fertility = 0xFF;
        // Every fourth row is a row of ripe fields.
        for (tavro::sim::MapCell& cell : island.map.cells) cell.owner = 0;
        (void)world.add_island(std::move(island), &table);
        // The island has been moved into the world, so the fields are built through this reference
        // and not through the local variable.
        tavro::sim::IslandMap& map = world.islands[0].map;
        // Rows 0, 4, 8 and so on up to 196 are 50 rows of 200, so build is called 10,000 times on
        // an island of 40,000 tiles.
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(kOverlaySide); y += 4) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(kOverlaySide); ++x)
                (void)map.build(*table.by_id(fx::kFieldRipe), x, y, 0, 0, 0, 0);
        }
        world.players = {fx::make_player(tavro::sim::PlayerKind::human)};
        world.islands[0].set_explored(0);
    }
};

void fertility_marks_200(benchmark::State& state) {
    FarmedIsland f;
    std::vector<TileMark> marks;
    for (auto _ : state) {
        // clear keeps the capacity, so the memory gained in the first pass is used again by the
        // later ones.
        marks.clear();
        tavro::app::fertility_marks(f.world, f.table, 0, 0, fx::kCropWare, marks, false);
        benchmark::DoNotOptimize(marks.data());
    }
    state.counters["marks"] = static_cast<double>(marks.size());
}

void ground_view_scaled_game(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the number
    // of passes. The game is made once, outside the timed loop.
    static const tavro_bench::ScaledGame game;
    if (!game.world) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    std::vector<TileMark> marks;
    for (auto _ : state) {
        marks.clear();
        for (std::size_t island = 0; island < game.world->islands.size(); ++island)
            tavro::app::ground_marks(*game.world, game.buildings, static_cast<std::uint16_t>(island), marks);
        benchmark::DoNotOptimize(marks.data());
    }
    state.counters["islands"] = static_cast<double>(game.world->islands.size());
    state.counters["marks"] = static_cast<double>(marks.size());
}

}  // namespace

BENCHMARK(fertility_marks_200)->Unit(benchmark::kMillisecond);
BENCHMARK(ground_view_scaled_game)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
