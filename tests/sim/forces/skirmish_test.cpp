// A skirmish in a running Simulation: the person's swordsmen and musketeers
// beside their town's watch tower, a pirate troop of swordsmen and a cannon on
// the island's east side. They fight it out deterministically.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/simulation.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/skirmish_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim {
namespace {

namespace fx = tavro::sim::fixture;

using fx::kPirateSeat;
using fx::Skirmish;

TEST(Skirmish, ThePiratesFallWithShotsHitsAndCounts) {
    Skirmish skirmish;
    ASSERT_TRUE(skirmish.built);
    Simulation sim(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    std::vector<std::uint32_t> kinds(16, 0);
    std::uint32_t most_plans = 0;
    for (int tick = 0; tick < 1200; ++tick) {
        const std::uint64_t from = sim.military_events.next_position();
        sim.tick();
        most_plans = std::max(most_plans, sim.military.plans_this_tick());
        const EventBuffer<MilitaryEvent>& buffer = sim.military_events;
        for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
            ++kinds[static_cast<std::size_t>(buffer.entries[at - buffer.dropped].kind)];
        }
    }
    EXPECT_GT(kinds[0], 0u);  // fired
    EXPECT_GT(kinds[1], 0u);  // landed
    EXPECT_GT(kinds[2], 0u);  // killed
    EXPECT_LE(most_plans, Military::kPlansPerTick);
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
    fx::TwinRun twins(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    // Twelve soldiers want plans in the tick before the reload: four are turned away.
    twins.at(599, [](Simulation& sim) {
        for (Soldier& s : sim.world.soldiers) {
            if (s.owner == 0 && s.y / 2048 >= 36) {
                s.target = Target{Target::kHalfPoint, 0, 0, 60, 12, 0, 0};
                s.activity = Military::kIdle;
            }
        }
    });
    twins.at(600, [](Simulation& sim) { EXPECT_NE(sim.military.resume_id, Military::kNobody); });
    twins.compare_every(50);
    twins.run(1200, 600);
}

// Land orders of every kind, a few each tick: orders for the person's own
// units, castle and ship that may be carried out, and the order stream's
// refused and hostile ones.
class LandOrders {
public:
    explicit LandOrders(std::uint32_t ship) : ship_(ship), stream_(49) { pick_.seed(4949, 1); }

    std::vector<Command> operator()(const World& world) {
        std::vector<Command> out;
        out.push_back(stream_.of_kind(9 + pick_.below(4), world));
        switch (pick_.below(5)) {
            case 0: {
                CastleOrder o;
                o.player = 0;
                o.x = Skirmish::kCastleX;
                o.y = Skirmish::kCastleY;
                o.action = static_cast<std::uint8_t>(pick_.below(4));
                const std::uint16_t figures[] = {fx::kSwordsman, fx::kMusketeer, fx::kCannon, 5};
                o.figure = figures[pick_.below(4)];
                o.slot = static_cast<std::uint8_t>(pick_.below(4));
                o.target = point();
                out.push_back(o);
                break;
            }
            case 1:
            case 2: {
                SoldierOrder o;
                o.player = 0;
                o.units = own_units(world);
                o.target = pick_.below(6) == 0 ? Target{Target::kShip, 0, 0, 0, 0, ship_, 0} : point();
                const std::uint8_t formations[] = {255, 0, 1, 7};
                o.formation = formations[pick_.below(4)];
                if (pick_.below(2) == 0) {
                    for (std::size_t k = 0; k < o.units.size(); ++k) {
                        o.offsets.push_back(UnitOffset{offset(), offset()});
                    }
                }
                o.queued = pick_.below(3) == 0;
                o.attack_move = pick_.below(2) == 0;
                out.push_back(o);
                break;
            }
            case 3: {
                SoldierCommand o;
                o.player = 0;
                const std::vector<std::uint32_t> units = own_units(world);
                o.unit = units.empty() ? 0 : units.front();
                o.kind = static_cast<std::uint8_t>(pick_.below(12) == 0 ? 1 : pick_.below(5));
                o.slot = static_cast<std::uint8_t>(pick_.below(2));
                o.target = point();
                o.on = pick_.below(2) == 0;
                o.one_way = pick_.below(2) == 0;
                out.push_back(o);
                break;
            }
            default:
                out.push_back(
                    UnloadOrder{0, ship_, static_cast<std::uint8_t>(pick_.below(2) == 0 ? 255 : 0)});
                break;
        }
        return out;
    }

private:
    std::int16_t offset() { return static_cast<std::int16_t>(static_cast<int>(pick_.below(33)) - 16); }
    Target point() {
        return Target{Target::kHalfPoint, 0, 0, 4 + pick_.below(72), 4 + pick_.below(40), 0, 0};
    }
    std::vector<std::uint32_t> own_units(const World& world) {
        std::vector<std::uint32_t> ids;
        for (const Soldier& s : world.soldiers) {
            if (s.owner == 0 && pick_.below(3) == 0) ids.push_back(s.id);
        }
        return ids;
    }

    std::uint32_t ship_;
    fx::OrderStream stream_;
    halvkit::core::Random pick_;
};

TEST(Skirmish, TwinsCommandTheLandForcesAlike) {
    Skirmish skirmish;
    ASSERT_TRUE(skirmish.built);
    skirmish.arm();
    ASSERT_TRUE(skirmish.built);
    fx::TwinRun twins(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    LandOrders orders(skirmish.ship_id);
    for (std::uint64_t tick = 0; tick < 900; tick += 6) {
        twins.orders(tick, [&orders](const World& world) { return orders(world); });
    }
    twins.compare_every(30);
    twins.run(900, 450);
    for (const std::size_t kind : {9u, 10u, 11u}) {
        EXPECT_GT(twins.accepted_of(kind), 0u) << kind;
    }
    EXPECT_LT(twins.orders_accepted(), twins.orders_submitted());
}

}  // namespace
}  // namespace tavro::sim
