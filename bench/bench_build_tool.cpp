// The build tool's answers that the game screen asks for every frame while
// the player drags: the copy preview of a whole island, the order of a
// 512-tile field drag with its check, and the demolish preview of a whole
// city, over the scaled sample game (islands with cities of 500 houses).
#include <cstdint>
#include <optional>

#include "app/input/build_tool.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "sim/construction/build_check.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
using tavro::app::BuildTool;

// The game that all benchmarks here share. `city` doubles as the sign of success: it stays null
// when a step of the constructor fails.
struct Scaled {
    ta::BuildingTable buildings;
    std::optional<ts::World> world;
    const ts::City* city = nullptr;

    Scaled() {
        auto table = tavro_bench::sample_buildings();
        if (!table.ok()) return;
        // The table is moved to its final place before the world is made from it.
        buildings = std::move(table).value();
        auto loaded = tavro_bench::scaled_world(buildings);
        if (!loaded.ok()) return;
        world.emplace(std::move(loaded).value());
        for (const ts::City& c : world->cities) {
            // Takes the first city whose owner is one of the players, because that owner is passed
            // on as the acting player.
            if (c.owner < world->players.size()) {
                city = &c;
                break;
            }
        }
    }
    // The tile opposite 0, 0, where the drags start. Needs `world` and `city`, so ready() must
    // have answered true.
    BuildTool::Spot corner() const {
        const ts::IslandMap& map = world->islands[city->island].map;
        return {city->island, static_cast<std::int32_t>(map.width) - 1,
                static_cast<std::int32_t>(map.height) - 1};
    }
};

Scaled& scaled() {
    // Made on first use and never copied, which keeps `city` pointing into its own world.
    static Scaled made;
    return made;
}

// Comes first in each benchmark. The first call also makes the game, outside the timed loop.
bool ready(benchmark::State& state) {
    if (scaled().city != nullptr) return true;
    state.SkipWithError("the scaled game could not be made");
    return false;
}

// A preview of the tool in `mode` dragged over the whole island.
template <std::vector<ts::TilePos> (BuildTool::*preview)(const ts::World&, std::uint8_t,
                                                         const BuildTool::Spot&) const>
void whole_island_preview(benchmark::State& state, BuildTool::Mode mode) {
    if (!ready(state)) return;
    Scaled& s = scaled();
    BuildTool tool(s.buildings);
    tool.set_mode(mode);
    // The drag begins once at 0, 0; each round then asks for the preview with the pointer at the
    // far corner.
    tool.press({s.city->island, 0, 0});
    std::size_t tiles = 0;
    for (auto _ : state) {
        // The preview is a const member function chosen at compile time, so the tool is used
        // unchanged from round to round. Freeing the returned list is part of the time.
        const auto found = (tool.*preview)(*s.world, s.city->owner, s.corner());
        tiles = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    // The size of the last preview, for judging the time against the amount of work.
    state.counters["tiles"] = static_cast<double>(tiles);
}

void BM_CopyPreviewOfAWholeIsland(benchmark::State& state) {
    whole_island_preview<&BuildTool::copy_preview>(state, BuildTool::Mode::copy);
}
BENCHMARK(BM_CopyPreviewOfAWholeIsland)->Unit(benchmark::kMicrosecond);

void BM_FieldDragOrderAndCheck(benchmark::State& state) {
    if (!ready(state)) return;
    Scaled& s = scaled();
    BuildTool tool(s.buildings);
    tool.set_mode(BuildTool::Mode::build);
    // Without a selected building there is no field to drag, so a refusal ends the benchmark with
    // a message.
    if (!tool.select(halvwrite::kSampleField + 20000)) {
        state.SkipWithError("the sample's field is not listed");
        return;
    }
    tool.press({s.city->island, 0, 0});
    ts::BuildPlan plan;
    std::size_t items = 0;
    for (auto _ : state) {
        // Order and check are timed together, with a new order made in each round while `plan` is
        // used again.
        const std::optional<ts::BuildOrder> order = tool.build_order(*s.world, s.city->owner, s.corner());
        ts::plan_build(*s.world, s.buildings, *order, plan);
        items = order->items.size();
        benchmark::DoNotOptimize(plan.items.data());
    }
    // The number of items in the last order.
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_FieldDragOrderAndCheck)->Unit(benchmark::kMicrosecond);

void BM_DemolishPreviewOfAWholeCity(benchmark::State& state) {
    whole_island_preview<&BuildTool::demolish_preview>(state, BuildTool::Mode::demolish);
}
BENCHMARK(BM_DemolishPreviewOfAWholeCity)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
