// The switches fixture's city deep in debt in a running game: under the own
// AI it switches its producers off, pulls down what nobody needs and locks
// its materials, every change by an order of its own, and climbs out once
// its money returns; under the classic AI only the switches run. Twins, a
// codec-fed twin and a game reloaded halfway decide alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town/switches_fixture.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::ai::debt_scenario {
namespace {

// Named one by one: a batch of this folder's tests holds other fixtures' names too.
using fixture::switches::kChapelHouse;
using fixture::switches::kComputer;
using fixture::switches::kIsland;
using fixture::switches::kProducerStock;
using fixture::switches::kSpareMaker;
using fixture::switches::kStonemason;
using fixture::switches::kSwordsmith;
using fixture::switches::SwitchTown;

constexpr std::uint64_t kDebtMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::int32_t kDebtMoney = -11000;
constexpr std::int32_t kMoneyBack = 20000;
constexpr std::int32_t kMasonX = 8;
constexpr std::int32_t kSmithX = 11;
constexpr std::int32_t kTopRow = 4;
constexpr std::uint8_t kBricksWare = 24;
constexpr std::uint8_t kSwordsWare = 11;

Rules debt_rules(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

// A stonemason with bricks in store, a swordsmith with the swords it keeps,
// six makers of a ware nobody needs and a chapel nobody uses, all running; citizens short of their
// goods; the player 11,000 in debt.
struct IndebtedCity : SwitchTown {
    explicit IndebtedCity(bool classic) : SwitchTown(debt_rules(classic)) {
        producer(kStonemason, kMasonX, kTopRow, true);
        producer(kSwordsmith, kSmithX, kTopRow, true);
        for (std::int32_t i = 0; i < 6; ++i) producer(kSpareMaker, 14 + 3 * (i % 2), 4 + 3 * (i / 2), true);
        put(kChapelHouse, 8, 10);
        stock(kBricksWare) = 640;
        stock(kSwordsWare) = 400;
        city().residents[2] = 10;
        in_debt(kDebtMoney);
        // The root task is to find the city itself.
        p().has_city = false;
        p().tasks.clear();
    }
    std::uint32_t linen_makers() {
        std::uint32_t n = 0;
        for (std::int32_t i = 0; i < 6; ++i) {
            const Tile t = e().tile(kIsland, 14 + 3 * (i % 2), 4 + 3 * (i / 2));
            n += t.type != nullptr && t.type->id == kSpareMaker ? 1 : 0;
        }
        return n;
    }
    bool running(std::int32_t x, std::int32_t y) {
        const Production* record =
            w().production(kIsland, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        return record != nullptr && record->on != 0;
    }
};

// The running marks of the records in use, -1 for a free record.
std::vector<int> running_marks(const World& world) {
    std::vector<int> marks;
    for (const Production& record : world.productions) marks.push_back(record.in_use == 1 ? record.on : -1);
    return marks;
}

struct OrdersSeen {
    std::uint32_t switches = 0;
    std::uint32_t demolitions = 0;
    std::uint32_t locks = 0;
};

// Runs the ticks and checks that every switch, removal and lock came with
// an order of the computer's that was carried out in the same tick.
void run_checked(IndebtedCity& t, OrdersSeen& seen, std::uint64_t ticks) {
    for (std::uint64_t tick = 0; tick < ticks; ++tick) {
        const std::vector<int> before = running_marks(t.w());
        const bool locked = t.city().material_lock;
        const OrdersSeen orders = seen;
        t.g.sim->tick();
        const std::vector<int> after = running_marks(t.w());
        bool switched = false;
        bool removed = false;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const int now = i < after.size() ? after[i] : -1;
            if (before[i] >= 0 && now >= 0 && before[i] != now) switched = true;
            if (before[i] >= 0 && now < 0) removed = true;
        }
        if (switched) {
            EXPECT_GT(seen.switches, orders.switches) << "tick " << tick;
        }
        if (removed) {
            EXPECT_GT(seen.demolitions, orders.demolitions) << "tick " << tick;
        }
        if (t.city().material_lock != locked) {
            EXPECT_GT(seen.locks, orders.locks) << "tick " << tick;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(DebtScenario, TheIndebtedCitySwitchesShedsAndLocksByOrdersAndClimbsOut) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        IndebtedCity t(classic);
        OrdersSeen seen;
        t.e().order_watch = [&seen](const Command& order, const CommandResult& result) {
            if (std::holds_alternative<ProductionSwitch>(order) && result.accepted) ++seen.switches;
            if (std::holds_alternative<DemolishOrder>(order) && result.demolished > 0) ++seen.demolitions;
            if (const auto* c = std::get_if<CityOrder>(&order);
                c != nullptr && c->kind == CityOrder::kLock && result.accepted)
                ++seen.locks;
        };
        run_checked(t, seen, 2 * kDebtMinuteTicks);
        EXPECT_FALSE(t.running(kSmithX, kTopRow)) << "the smith stops at the swords it keeps under either AI";
        if (classic) {
            EXPECT_TRUE(t.running(kMasonX, kTopRow));
            EXPECT_EQ(t.linen_makers(), 6u);
            EXPECT_EQ(t.e().tile(kIsland, 8, 10).type->id, kChapelHouse);
            EXPECT_FALSE(t.city().material_lock);
            EXPECT_EQ(seen.locks, 0u);
            continue;
        }
        EXPECT_FALSE(t.running(kMasonX, kTopRow)) << "stocked up in debt";
        EXPECT_EQ(t.linen_makers(), 0u) << "four a refresh, then the rest";
        EXPECT_NE(t.e().tile(kIsland, 8, 10).type->id, kChapelHouse);
        EXPECT_TRUE(t.city().material_lock);
        // The money returns: the lock is freed and the stonemason runs again.
        t.gold() = kMoneyBack;
        run_checked(t, seen, kDebtMinuteTicks);
        EXPECT_FALSE(t.city().material_lock);
        EXPECT_TRUE(t.running(kMasonX, kTopRow));
    }
}

TEST(DebtScenario, TheIndebtedCityRunsAlikeInTwinsAndAfterReloading) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        IndebtedCity t(classic);
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, debt_rules(classic));
        run.compare_every(50);
        run.at(3 * kDebtMinuteTicks,
               [](Simulation& game) { game.world.players[kComputer].gold = kMoneyBack; });
        run.run(10 * kDebtMinuteTicks, 5 * kDebtMinuteTicks);
        ASSERT_EQ(run.games(), 4u);
        EXPECT_GT(run.accepted_of(Command{ProductionSwitch{}}.index()), 0u);
        if (!classic) {
            EXPECT_GT(run.demolitions_accepted(), 0u);
            EXPECT_GE(run.accepted_of(Command{CityOrder{}}.index()), 2u) << "locked and freed";
        }
    }
}

}  // namespace
}  // namespace tavro::sim::ai::debt_scenario
