/*
 * Calls the engine's develop task and its shipyard choice directly on small prepared games,
 * without running the clock. The first two tests set the task stack, the stage and the time of the
 * last refresh by hand, then tell from what changed whether a step refreshed, only popped itself
 * or ran the stage. The other two vary a city's circumstances around the limits and read back the
 * reason or the yard type chosen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town/stage_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::type_of;
using fixture::stages::kNow;
using fixture::stages::kSmallYard;
using fixture::stages::StageGame;
using fixture::stages::YardGame;
using fixture::town::kComputer;
using fixture::town::kIsland;
using fixture::upkeep::kLargeYard;

// Indices into the plan's slots. That the yard's number equals kNotAStage below has no meaning.
constexpr std::uint8_t kYardSlot = 25;
constexpr std::uint8_t kWeavingHutSlot = 12;
constexpr std::uint8_t kNotAStage = 25;  // a stage step turns it into 0

// The two times lie on either side of the limit. At 5100 ms the step stamps the time and leaves
// task and stage alone; at 5099 ms it runs the stage and the task leaves the stack.
TEST(DevelopTask, TheRefreshComesEvery5100MsAndKeepsTheTaskOnTheStack) {
    for (const std::uint64_t since : {std::uint64_t{5100}, std::uint64_t{5099}}) {
        SCOPED_TRACE(since);
        StageGame g;
        g.at_stage(kNotAStage, 500);
        g.p().tasks = {Engine::kDevelop};
        g.p().developed_at = static_cast<std::int64_t>(kNow - since);
        g.e().task_develop(g.p());
        if (since == 5100) {
            EXPECT_EQ(g.p().developed_at, static_cast<std::int64_t>(kNow));
            EXPECT_EQ(Engine::top(g.p()), Engine::kDevelop);
            EXPECT_EQ(g.plan().stage, kNotAStage) << "the refresh is the whole step";
        } else {
            EXPECT_TRUE(g.p().tasks.empty());
            EXPECT_EQ(g.plan().stage, 0) << "the stage ran";
        }
    }
}

TEST(DevelopTask, WhileTheScenarioPeaceHoldsTheTaskOnlyPopsItself) {
    StageGame g;
    // Taken as a copy, because set_cities replaces the cities of the world.
    const City home = g.city();
    g.w().set_cities({home});  // the person's town beside it would sour the mood
    g.w().players[kComputer].scenario_peace = true;
    g.w().diplomacy.relation(kComputer, 0).peace = treaty_in_force;
    // Keeps the refresh from being due, which would otherwise leave the task on the stack and hide
    // the effect of the peace.
    g.p().developed_at = static_cast<std::int64_t>(kNow);
    // The task pops itself on each step, so it is put back each time; repeating shows that the
    // peace is not used up by being met.
    for (int step = 0; step < 3; ++step) {
        g.at_stage(kNotAStage, 500);
        g.p().tasks = {Engine::kDevelop};
        g.e().task_develop(g.p());
        EXPECT_TRUE(g.p().tasks.empty());
        EXPECT_EQ(g.plan().stage, kNotAStage);
    }
    EXPECT_TRUE(g.w().players[kComputer].scenario_peace);
    // Ending the treaty is enough: the next step both clears the scenario_peace flag and runs the
    // stage, with no step lost between.
    g.w().diplomacy.relation(kComputer, 0).peace = treaty_none;
    g.p().tasks = {Engine::kDevelop};
    g.e().task_develop(g.p());
    EXPECT_FALSE(g.w().players[kComputer].scenario_peace) << "the peace is over";
    EXPECT_EQ(g.plan().stage, 0);
}

// Each block starts from a fresh game in which the yard would be built and spoils one condition,
// so the reason given belongs to that condition alone.
TEST(DevelopTask, TheShipyardNeedGivesItsReasons) {
    using Wait = Engine::YardWait;
    {
        YardGame g;
        g.w().add_ship(fixture::sloop_with(kComputer, {0}));
        g.p().has_home = true;
        g.p().home_island = kIsland;
        // Home is first another city of the same island, then number 0, the city asked about.
        g.p().home_number = 1;
        EXPECT_EQ(g.reason(), Wait::not_in_home_city);
        g.p().home_number = 0;
        EXPECT_EQ(g.reason(), Wait::builds_one) << "in the home city";
    }
    {
        YardGame g;
        g.plan().slots[kWeavingHutSlot].built = 0;
        EXPECT_EQ(g.reason(), Wait::no_weaver);
    }
    {
        YardGame g;
        // Four fails use up the attempts, while three still let the yard be built.
        g.plan().slots[kYardSlot].fails = 4;
        EXPECT_EQ(g.reason(), Wait::attempts_used);
        g.plan().slots[kYardSlot].fails = 3;
        EXPECT_EQ(g.reason(), Wait::builds_one);
        EXPECT_EQ(g.e().shipyard_choice(g.p()).type->id, kSmallYard) << "the large yard after two misses";
    }
    {
        YardGame g;
        type_of(g.g.game.buildings, kSmallYard).unlock_level = 9;
        g.w().players[kComputer].unlocked[0] = 0;
        EXPECT_EQ(g.reason(), Wait::not_unlocked);
    }
    {
        YardGame g;
        // The small yard costs 1000 gold, and having exactly the price is enough.
        g.gold(999);
        EXPECT_EQ(g.reason(), Wait::not_affordable);
        g.gold(1000);
        EXPECT_EQ(g.reason(), Wait::builds_one);
        EXPECT_EQ(g.e().shipyard_choice(g.p()).type->id, kSmallYard);
    }
    {
        YardGame g;
        g.p().surveyed_cities = 0;
        EXPECT_EQ(g.reason(), Wait::cities_unsurveyed);
    }
}

// The large yard costs 2000 gold and the small one 1000. A full refund therefore needs 1000 in
// hand, half a refund 1500 (1500 + 500), and none the whole 2000.
TEST(DevelopTask, ASmallYardGrowsOnlyWhenTheRefundMakesTheLargeOneAffordable) {
    struct Case {
        const char* name;
        bool classic;
        // 0 gives nothing back, 1 half and 2 the full price.
        std::uint8_t refund;
        std::int32_t gold;
        // 1 stands for the small yard and 2 for the large one.
        std::uint16_t built;
        bool planned;
    };
    const Case cases[] = {
        {"affordable outright", false, 0, 100000, 1, true},
        {"full refund counted", false, 2, 1000, 1, true},
        {"full refund one short", false, 2, 999, 1, false},
        {"partial refund of 50 percent", false, 1, 1500, 1, true},
        {"partial refund one short", false, 1, 1499, 1, false},
        {"no refund", false, 0, 1999, 1, false},
        {"the classic AI counts no refund", true, 2, 1999, 1, false},
        {"a large yard plans nothing", false, 2, 100000, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YardGame g(c.classic, c.refund);
        g.gold(c.gold);
        g.plan().slots[kYardSlot].built = c.built;
        // Stock counts 32 to the ton. These 8 t cover the large yard without a refund, so gold
        // alone decides the cases.
        g.city().stock[g.g.game.buildings.wood_ware] = 8 * 32;
        const Engine::YardChoice choice = g.e().shipyard_choice(g.p());
        // The reason stays none whether or not the yard grows; only the type tells the two apart.
        EXPECT_EQ(choice.reason, Engine::YardWait::none);
        EXPECT_EQ(choice.type != nullptr, c.planned);
        if (choice.type != nullptr) {
            EXPECT_EQ(choice.type->id, kLargeYard);
        }
    }
    // Gold is exactly enough with the full refund, so from here on the wood decides.
    YardGame g(false, 2);
    g.gold(1000);
    g.plan().slots[kYardSlot].built = 1;
    // 2 t in stock and 5 t refunded make 7 of the 8 t needed; the third ton below closes the gap.
    g.city().stock[g.g.game.buildings.wood_ware] = 2 * 32;
    EXPECT_EQ(g.e().shipyard_choice(g.p()).type, nullptr)
        << "5 t of the small yard's wood counted, 1 t short";
    g.city().stock[g.g.game.buildings.wood_ware] = 3 * 32;
    EXPECT_NE(g.e().shipyard_choice(g.p()).type, nullptr);
}

}  // namespace
}  // namespace tavro::sim::ai
