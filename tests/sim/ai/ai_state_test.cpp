/*
 * Checks that freshly made records of the computer players' state carry their starting values, so
 * that a changed default is reported under its own name. One table compares the fields of the
 * player, settlement, search and plan records, and separate checks cover a new State, which must
 * hold no players and not be ready.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/ai/ai_state.h"

namespace tavro::sim::ai {
namespace {

TEST(AiState, FreshRecordsHoldTheirDefaults) {
    const AiPlayer p;
    const Settlement s;
    const Search q;
    const CityPlan c;
    struct Case {
        const char* name;
        std::int64_t value;
        std::int64_t expected;
    };
    // Fields of different types share one table by widening to a signed 64-bit integer. The
    // has_value() and == results become 0 or 1, and a default of -1 stays negative.
    const Case cases[] = {
        {"player", p.player, 255},
        {"step_timer", p.step_timer, 0},
        {"logistics_timer", p.logistics_timer, 20000},
        {"recruit_timer", p.recruit_timer, 3000},
        {"war_target", p.war_target, 255},
        {"ships_per_city", p.ships_per_city, 1},
        {"castle_island", p.castle_island.has_value(), 0},
        {"settlement island", s.island, -1},
        {"settlement need", s.need, 1800},
        {"settlement min_need", s.min_need, 300},
        {"search aux_x", q.aux_x, -1},
        {"search aux_y", q.aux_y, -1},
        {"search claim_x", q.claim_x, -1},
        {"search claim_y", q.claim_y, -1},
        {"search move_x", q.move_x, -1},
        {"search move_lack", q.move_lack, -1},
        {"search segment", q.segment, 0},
        {"plan move_x", c.move_x, -1},
        {"plan move_lack", c.move_lack, -1},
        {"plan stage_at", c.stage_at, 0},
        {"plan doctor_tile", c.doctor_tile.has_value(), 0},
        {"record's settlement", p.settlement == s, 1},
        {"record's search", p.search == q, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.value, k.expected) << k.name;
    }
    const State state;
    EXPECT_TRUE(state.players.empty());
    EXPECT_TRUE(state.island_watch.empty());
    EXPECT_EQ(state.top_era, 0);
    EXPECT_EQ(state.watch_cursor, 0u);
    EXPECT_FALSE(state.ready);
}

}  // namespace
}  // namespace tavro::sim::ai
