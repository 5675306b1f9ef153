// A computer city at war with the person in a running game: its sweeps wall
// in its edge towards the open land a few pieces at a time, and where its
// road runs out of the city the own AI leaves a gate, the classic AI a wall.
// Twins, a codec-fed twin and a game reloaded halfway build alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town/walls_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai::wall_scenario {
namespace {

// Named one by one: a batch of this folder's tests holds other fixtures' names too.
using fixture::walls::edge_rows;
using fixture::walls::kGate;
using fixture::walls::kIsland;
using fixture::walls::kWallPiece;
using fixture::walls::WallTown;

constexpr std::uint64_t kWallMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::int32_t kEdgeRow = 11;  // the city's last row; open land of no city below
constexpr std::int32_t kRoadX = 20;

Rules wall_rules(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

// The city's ground in rows 0 to 11 of 30 x 20 tiles, its Kontor at
// (10, 4) and a road down column 20 that runs on out of the city.
struct CityAtWar : WallTown {
    explicit CityAtWar(bool classic) : WallTown(edge_rows(30, 20, kEdgeRow + 1), wall_rules(classic)) {
        kontor(10, 4);
        column(kRoadX, 7, kEdgeRow);
        road_of_none(kRoadX, kEdgeRow + 1);
        road_of_none(kRoadX, kEdgeRow + 2);
        at_war();
        // The root task is to find the city itself.
        p().has_city = false;
        p().tasks.clear();
    }
};

std::uint32_t id_on(const World& world, const assets::BuildingTable& table, std::int32_t x, std::int32_t y) {
    const MapCell& cell =
        world.islands[kIsland].map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const assets::BuildingType* type = type_of_graphic(table, cell.graphic);
    return type == nullptr ? 0 : type->id;
}

std::uint32_t wall_pieces(const World& world, const assets::BuildingTable& table) {
    std::uint32_t n = 0;
    for (std::int32_t x = 0; x < 30; ++x) n += id_on(world, table, x, kEdgeRow) == kWallPiece ? 1 : 0;
    return n;
}

TEST(WallScenario, TheCityAtWarIsWalledOverSeveralSweepsWithAGateOnItsRoad) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        CityAtWar t(classic);
        std::vector<std::size_t> pieces_per_order;
        t.e().order_watch = [&pieces_per_order](const Command& order, const CommandResult& result) {
            const auto* b = std::get_if<BuildOrder>(&order);
            if (b == nullptr || !result.accepted) return;
            std::size_t n = 0;
            for (const BuildItem& item : b->items) n += item.building == kWallPiece ? 1 : 0;
            if (n > 0) pieces_per_order.push_back(n);
        };
        for (std::uint64_t tick = 0; tick < 5 * kWallMinuteTicks; ++tick) t.g.sim->tick();
        const World& world = t.w();
        const assets::BuildingTable& table = t.g.game.buildings;
        EXPECT_GE(wall_pieces(world, table), 20u) << "most of the edge walled";
        EXPECT_GE(pieces_per_order.size(), 4u) << "over several sweeps";
        for (const std::size_t n : pieces_per_order) EXPECT_LE(n, 5u);
        EXPECT_EQ(id_on(world, table, kRoadX, kEdgeRow), classic ? kWallPiece : kGate);
        std::uint32_t inside = 0;
        for (std::int32_t y = 0; y < kEdgeRow; ++y) {
            for (std::int32_t x = 0; x < 30; ++x) inside += id_on(world, table, x, y) == kWallPiece ? 1 : 0;
        }
        EXPECT_EQ(inside, 0u) << "no wall inside the city";
    }
}

TEST(WallScenario, TheWallsGoUpAlikeInTwinsAndAfterReloading) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        CityAtWar t(classic);
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, wall_rules(classic));
        run.compare_every(50);
        run.run(10 * kWallMinuteTicks, 5 * kWallMinuteTicks);
        ASSERT_EQ(run.games(), 4u);
        EXPECT_GE(wall_pieces(run.world(), t.g.game.buildings), 20u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai::wall_scenario
