// A skirmish in a running Simulation: the person's swordsmen and musketeers
// beside their town's watch tower, a pirate troop of swordsmen and a cannon on
// the island's east side. They fight it out deterministically.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/simulation.h"
#include "tests/sim/land_order_source.h"
#include "tests/sim/skirmish_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim {
namespace {

namespace fx = tavro::sim::fixture;

using fx::kPirateSeat;
using fx::Skirmish;

// Plays the fight for 1200 ticks and tallies the events of every tick by kind, then judges the
// outcome by the soldiers left and the players' scores.
TEST(Skirmish, ThePiratesFallWithShotsHitsAndCounts) {
    Skirmish skirmish;
    ASSERT_TRUE(skirmish.built);
    Simulation sim(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    std::vector<std::uint32_t> kinds(16, 0);
    std::uint32_t most_plans = 0;
    for (int tick = 0; tick < 1200; ++tick) {
        // Marks where the tick's events begin; the loop below turns positions into indexes by
        // taking off what the buffer has dropped.
        const std::uint64_t from = sim.military_events.next_position();
        sim.tick();
        most_plans = std::max(most_plans, sim.military.plans_this_tick());
        const EventBuffer<MilitaryEvent>& buffer = sim.military_events;
        for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
            // The kind is used as an index without a bound, so the sixteen counters have to cover
            // every enumerator.
            ++kinds[static_cast<std::size_t>(buffer.entries[at - buffer.dropped].kind)];
        }
    }
    EXPECT_GT(kinds[0], 0u);  // fired
    EXPECT_GT(kinds[1], 0u);  // landed
    EXPECT_GT(kinds[2], 0u);  // killed
    EXPECT_LE(most_plans, Military::kPlansPerTick);
    // Reads the fixture's world, not sim.world: the Simulation works on the world it was given, so
    // the result shows here.
    const bool pirates_left = std::any_of(skirmish.world.soldiers.begin(), skirmish.world.soldiers.end(),
                                          [](const Soldier& s) { return s.owner == kPirateSeat; });
    EXPECT_FALSE(pirates_left);

    EXPECT_GT(skirmish.world.players[0].scores[0], 0u);
    EXPECT_GT(skirmish.world.players[kPirateSeat].scores[1], 0u);
}

TEST(Skirmish, TwinsFightAlikeAndAReloadedGameJoinsWhileSoldiersAreTurnedAway) {
    Skirmish skirmish;
    ASSERT_TRUE(skirmish.built);
    // Far from the fight, in the island's south-west.
    for (int k = 0; k < 12; ++k) skirmish.soldier(0, fx::kSwordsman, 5 + 2 * (k % 6), 38 - 2 * (k / 6), 0);
    // The twelve extra soldiers stand in two rows of six, on cell rows 38 and 36, at columns 5 to
    // 15. They have to be placed before the twins are made from this world.
    fx::TwinRun twins(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    // Twelve soldiers want plans in the tick before the reload: four are turned away.
    twins.at(599, [](Simulation& sim) {
        for (Soldier& s : sim.world.soldiers) {
            // Dividing by 2048 turns a position into a cell row, so 36 and above picks the extra
            // soldiers, provided they still stand where they were put.
            if (s.owner == 0 && s.y / 2048 >= 36) {
                s.target = Target{Target::kHalfPoint, 0, 0, 60, 12, 0, 0};
                // Idle soldiers decide in the coming tick, so all twelve ask for a plan at once
                // while a tick grants eight.
                s.activity = Military::kIdle;
            }
        }
    });
    twins.at(600, [](Simulation& sim) { EXPECT_NE(sim.military.resume_id, Military::kNobody); });
    twins.compare_every(50);
    twins.run(1200, 600);
}

TEST(Skirmish, TwinsCommandTheLandForcesAlike) {
    Skirmish skirmish;
    ASSERT_TRUE(skirmish.built);
    skirmish.arm();
    // arm() changes the world after the first check, so the flag is asserted a second time.
    ASSERT_TRUE(skirmish.built);
    fx::TwinRun twins(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    // Takes the ship's id after arm(), so the orders refer to the world as the twins receive it.
    fx::LandOrders orders(fx::LandOrderPlaces{skirmish.ship_id,
                                              0,
                                              Skirmish::kCastleX,
                                              Skirmish::kCastleY,
                                              {fx::kSwordsman, fx::kMusketeer, fx::kCannon, 5},
                                              4,
                                              4,
                                              72,
                                              40});
    for (std::uint64_t tick = 0; tick < 900; tick += 6) {
        // The generator is captured by reference and must outlive the run; it is shown the current
        // world for each batch.
        twins.orders(tick, [&orders](const World& world) { return orders(world); });
    }
    twins.compare_every(30);
    twins.run(900, 450);
    // Without accepted orders of these kinds the twins could agree simply by refusing them all;
    // the check after the loop makes sure that some were refused too.
    for (const std::size_t kind : {9u, 10u, 11u}) {
        EXPECT_GT(twins.accepted_of(kind), 0u) << kind;
    }
    EXPECT_LT(twins.orders_accepted(), twins.orders_submitted());
}

}  // namespace
}  // namespace tavro::sim
