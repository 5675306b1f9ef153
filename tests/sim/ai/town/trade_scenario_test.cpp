// The develop fixture's computer city in a running game under each AI: its
// Kontor's trade list changes only through the trade setting orders the
// computer gives, and a refresh without a change gives none.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;
using fixture::type_of;

// Plays a computer city for three game minutes under the own AI and then the classic one, holding
// the trade list from before each tick against the list after it and against a count of accepted
// trade settings kept by an order watch. After the ticks the buy and sell settings are called
// directly, twice over, to see that the second pass stays silent.
constexpr std::uint64_t kTradeMinuteTicks = 60000 / Simulation::kTickMs;

Rules trading_rules(bool classic) {
    Rules rules;
    rules.computers = Engine::kComputersOn;
    rules.bugs.classic_ai = classic;
    return rules;
}

TEST(TradeScenario, TheTradeListChangesOnlyByTheComputersOrders) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        DevelopCity t(trading_rules(classic), [](assets::BuildingTable& table) {
            type_of(table, kKontor1).max_ware = {4, 3};
        });
        t.p().has_city = false;
        t.p().tasks.clear();
        std::uint32_t accepted = 0;
        t.e().order_watch = [&accepted](const Command& order, const CommandResult& result) {
            if (std::holds_alternative<TradeSetting>(order) && result.accepted) ++accepted;
        };
        std::uint32_t changes = 0;
        for (std::uint64_t tick = 0; tick < 3 * kTradeMinuteTicks; ++tick) {
            const std::vector<City::Trade> before = t.city().trade;
            const std::uint32_t orders = accepted;
            t.g.sim->tick();
            if (t.city().trade != before) {
                ++changes;
                // One tick may carry several orders, so the count only has to grow; an accepted
                // order that leaves the list as it was fails nothing.
                EXPECT_GT(accepted, orders) << "tick " << tick;
            }
        }
        EXPECT_GT(changes, 0u) << "the refreshes set the city's trade";
        std::uint32_t given = 0;
        // This takes the place of the first watch and counts refused orders too, so a repeated
        // attempt would show.
        t.e().order_watch = [&given](const Command& order, const CommandResult&) {
            given += std::holds_alternative<TradeSetting>(order) ? 1 : 0;
        };
        t.e().buy_settings(t.p(), t.city(), t.plan());
        t.e().sell_settings(t.p(), t.city(), t.plan());
        // The pass above may still give orders, as stocks can have moved since the game's own
        // refresh.
        given = 0;
        t.e().buy_settings(t.p(), t.city(), t.plan());
        t.e().sell_settings(t.p(), t.city(), t.plan());
        EXPECT_EQ(given, 0u) << "nothing changed since the last refresh";
    }
}

}  // namespace
}  // namespace tavro::sim::ai
