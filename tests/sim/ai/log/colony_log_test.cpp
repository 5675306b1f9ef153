// The decision log's lines of a colony's course: the plan choosing its crop,
// keeping, releasing and dropping its ship, the ship sent home, its loading
// there and the load that opens the settlement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/log/logged_lines.h"
#include "tests/sim/ai/town/colony_fixture.h"

namespace tavro::sim::ai::colony_log {
namespace {

using log_test::logged;
using Lines = std::vector<std::string>;
namespace colony = fixture::colony;

// Shared start of both tests: the land and the built slot are set once, on top of the town the
// base class makes. Times go into plan_at in milliseconds and into at() in seconds, so a line from
// plan_at(2000, ...) starts with at(2).
struct Logged : colony::ColonyTown {
    Logged() {
        long_after_the_last();
        plan().land = 1000;
        plan().slots[9].built = 20;
    }
    Lines plan_at(std::uint64_t time, bool active) {
        // The clock stays where it is put, so the calls of a test have to come in rising time.
        w().time_ms = time;
        return logged([&] { e().colony_plan(p(), active); });
    }
    std::string at(std::uint64_t seconds) { return "[ai 1 " + std::to_string(seconds) + "s] "; }
};

TEST(ColonyLog, ThePlanChoosesItsCropKeepsItsShipReleasesAndDropsIt) {
    Logged t;
    // Candidates and ranks are read before the plan runs, on the state it will see. The expected
    // line is built from them, so a change of the ranking formula does not break the test as long
    // as crop 50 still wins.
    const std::vector<std::uint8_t> crops = t.e().colony_candidates(t.p());
    ASSERT_FALSE(crops.empty());
    const long long best = t.e().colony_rank(t.p(), colony::kGrapes);
    const long long first = t.e().colony_rank(t.p(), crops.front());
    EXPECT_EQ(t.plan_at(0, true),
              (Lines{t.at(0) + "colony plan: crop 50 rank " + std::to_string(best) + " (first " +
                         std::to_string(crops.front()) + " rank " + std::to_string(first) + ")",
                     t.at(0) + "colony plan: ship " + std::to_string(t.ship_id) + " kept"}));
    EXPECT_EQ(t.plan_at(0, true), Lines{}) << "once per game time";
    EXPECT_EQ(t.plan_at(1000, true), Lines{}) << "nothing changed";
    // Without wood there is no load to carry, so the ship is let go while the plan itself lives
    // on; it takes the empty purse below to drop that too.
    t.stock(colony::kWood) = 0;
    EXPECT_EQ(t.plan_at(2000, false),
              Lines{t.at(2) + "colony plan: ship " + std::to_string(t.ship_id) + " released (no load)"});
    t.gold() = 0;
    // The refusal of the budget is logged ahead of the drop, hence the check of the last line
    // alone.
    const Lines dropped = t.plan_at(3000, false);
    ASSERT_FALSE(dropped.empty());
    EXPECT_EQ(dropped.back(), t.at(3) + "colony plan dropped (crop 50)") << "after the budget's refusal";
    EXPECT_EQ(t.plan_at(4000, false), Lines{}) << "no plan, nothing to drop";
}

TEST(ColonyLog, TheShipGoesHomeLoadsThereOverSeveralStepsAndIsLoaded) {
    Logged t;
    const std::string ship = std::to_string(t.ship_id);
    // Away from the kontor, so that the colony has to call the ship home first.
    t.ship().x = 30;
    const Lines home = logged([&] { t.e().want_colony(t.p(), 2, false, false); });
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home.back(), t.at(0) + "colony (mode 2): ship " + ship + " goes home to load");
    // Clearing the target stops the ship at x 30 without a route, which the next line reports as
    // target 0 and route 0.
    t.ship().target = Target{};
    EXPECT_EQ(logged([&] { t.e().continue_colony_load(t.p()); }),
              Lines{t.at(0) + "colony ship " + ship + ": not at home yet (at 30,13, target 0, route 0)"});
    // Puts the ship at the kontor by hand instead of running the simulation until it arrives.
    t.ship().x = colony::kAtKontorX;
    t.ship().target = Target{};
    EXPECT_EQ(logged([&] { t.e().continue_colony_load(t.p()); }),
              Lines{t.at(0) + "colony ship " + ship +
                    ": loading, aboard wood 20 tools 20 bricks 20 food 0, holds 4"});
    // Nothing is changed between the two calls: the first takes the goods aboard, the second finds
    // them there, reports the ship loaded and leaves the settlement active.
    EXPECT_EQ(logged([&] { t.e().continue_colony_load(t.p()); }),
              Lines{t.at(0) + "colony ship " + ship + " loaded: wood 20 tools 20 bricks 20 food 0"});
    EXPECT_TRUE(t.s().active);
}

}  // namespace
}  // namespace tavro::sim::ai::colony_log
