// Halvstad's shipyard and castle at work in a running game of the sample:
// the yard's carriers fetch its wood and cloth from the town's warehouse and
// it launches its small trader within the first game minute; the castle
// trains the paid swordsman of its queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/towns/goods_ledger.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_castle.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

constexpr std::uint8_t kWood = 23;
constexpr std::uint8_t kCloth = 19;
constexpr std::uint64_t kMinuteTicks = 1200;

const CostBuilding* cost_building_at(const World& world, std::pair<std::uint8_t, std::uint8_t> at) {
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.island == 0 && b.x == at.first && b.y == at.second) return &b;
    }
    return nullptr;
}

TEST(SampleYard, TheTownsCarriersBringTheMaterialAndTheYardLaunchesItsShipWithinAMinute) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    World world = loaded.value();
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    const CostBuilding* yard = cost_building_at(world, halvwrite::kSampleYardAt);
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(yard->kind, CostBuilding::shipyard);
    EXPECT_EQ(yard->order, 0);
    EXPECT_EQ(yard->flag, 1);
    const std::size_t ships = world.ships.size();

    Simulation sim(world, sample::Installation::get().buildings, figures.value(), Rules{});
    City& town = *world.city(0, 0);
    // What the workshops' flow booked for each material, summed over the ticks.
    std::uint64_t used_wood = 0;
    std::uint64_t used_cloth = 0;
    const auto running = [&town](std::uint8_t ware) {
        return town.ledger.ware(ware).running[static_cast<std::size_t>(GoodsFlow::workshops)];
    };
    std::vector<ShipEvent> launches;
    std::uint64_t launched_at = 0;
    for (std::uint64_t tick = 1; tick <= kMinuteTicks && launches.empty(); ++tick) {
        const std::uint32_t wood_before = running(kWood);
        const std::uint32_t cloth_before = running(kCloth);
        sim.tick();
        ASSERT_TRUE(
            fixture::expect_balanced_economy(sim.logistics, world, "after tick " + std::to_string(tick)));
        const std::uint32_t wood_after = running(kWood);
        const std::uint32_t cloth_after = running(kCloth);
        // A minute's close starts the running sums again.
        used_wood += wood_after >= wood_before ? wood_after - wood_before : wood_after;
        used_cloth += cloth_after >= cloth_before ? cloth_after - cloth_before : cloth_after;
        for (const ShipEvent& e : sim.take_ship_events()) {
            if (e.kind == ShipEvent::Kind::launched) {
                launches.push_back(e);
                launched_at = tick;
            }
        }
    }
    ASSERT_EQ(launches.size(), 1u) << "no launch in the first game minute";
    EXPECT_LE(launched_at, kMinuteTicks);
    EXPECT_EQ(launches[0].player, 0);
    // Besides the free traders that come in from the map's edge.
    const auto free_traders = std::count_if(world.ships.begin(), world.ships.end(),
                                            [](const Ship& s) { return s.free_trader != 0; });
    ASSERT_EQ(world.ships.size(), ships + 1 + static_cast<std::size_t>(free_traders));
    ASSERT_NE(world.ship(launches[0].ship), nullptr);
    const Ship& ship = *world.ship(launches[0].ship);
    EXPECT_EQ(ship.owner, 0);
    EXPECT_EQ(ship.figure, halvwrite::kSampleSmallShip);
    // Launched on the water off the yard, east of the island or in the bay.
    const WorldIsland& home = world.islands[0];
    EXPECT_GE(ship.x, static_cast<std::int32_t>(home.x + halvwrite::kSampleYardAt.first) - 6);
    EXPECT_LE(std::abs(ship.y - static_cast<std::int32_t>(home.y + halvwrite::kSampleYardAt.second + 1)), 6);
    // The yard used both materials, fetched from the warehouse, and waits for its next order.
    EXPECT_GT(used_wood, 0u);
    EXPECT_GT(used_cloth, 0u);
    yard = cost_building_at(world, halvwrite::kSampleYardAt);
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(yard->order, 255);
    EXPECT_EQ(yard->flag, 0);
    EXPECT_EQ(yard->progress, 0u);
}

TEST(SampleYard, TheCastleTrainsItsPaidSwordsmanAndPaysTheMusketeerFromItsStock) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    World world = loaded.value();
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    const CostBuilding* castle = cost_building_at(world, halvwrite::kSampleCastleAt);
    ASSERT_NE(castle, nullptr);
    ASSERT_EQ(castle->queue.size(), 3u);
    EXPECT_EQ(castle->weapons[0], halvwrite::kSampleCastleSwords);
    EXPECT_EQ(castle->queue[0].training, 0);
    EXPECT_EQ(castle->queue[1].training, 1);
    EXPECT_EQ(castle->queue[2].paid, 0);
    const std::uint32_t muskets = castle->weapons[1];

    Simulation sim(world, sample::Installation::get().buildings, figures.value(), Rules{});
    std::uint64_t trained = 0;
    for (std::uint64_t tick = 1; tick <= 40; ++tick) {
        const std::size_t first = sim.military_events.entries.size();
        sim.tick();
        ASSERT_TRUE(
            fixture::expect_balanced_economy(sim.logistics, world, "after tick " + std::to_string(tick)));
        for (std::size_t i = first; i < sim.military_events.entries.size(); ++i) {
            if (sim.military_events.entries[i].kind == MilitaryEvent::Kind::unit_trained) ++trained;
        }
    }
    castle = cost_building_at(world, halvwrite::kSampleCastleAt);
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(trained, 1u);
    EXPECT_EQ(castle->queue[1].training, 0);
    EXPECT_EQ(castle->queue[2].paid, 1);
    EXPECT_LT(castle->weapons[1], muskets);
    EXPECT_EQ(castle->weapons[0], halvwrite::kSampleCastleSwords);
}

}  // namespace
}  // namespace tavro::sim
