/*
 * Follows droughts on one island from the level the settings give, through start, length and
 * withered fields, to their waning. Apart from the level test, the tests set clock, rules and
 * island state by hand, run Dry::visit and read back the island, the world and the events. Where
 * chance decides, a copy of random[5] taken before the visit repeats the draws, which makes the
 * expected result computable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/disasters/drought.h"
#include "sim/rules.h"
#include "sim/towns/fertility.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// The site's island with a person's city on it and a drought level of 3.
struct Dry {
    Site site;
    Rules rules;
    std::vector<IslandEvent> events;
    std::function<bool(std::uint16_t, TilePos)> reserved;

    Dry() {
        site.add_city(0, 0);
        site.own(0, 0, Site::kWidth - 1, Site::kHeight - 1, 0);
        rules.droughts = 4;
    }
    World& world() { return site.world; }
    WorldIsland& island() { return site.world.islands[0]; }
    void visit() { advance_island_events(site.world, site.table, rules, reserved, &events, nullptr); }
};

TEST(DroughtLevel, FromTheRulesOrTheGame) {
    Dry d;
    // A nonzero setting gives the level one below it, so 1 means no droughts.
    const std::pair<std::uint8_t, std::uint8_t> settings[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    for (const auto& [setting, level] : settings) {
        d.rules.droughts = setting;
        EXPECT_EQ(drought_level(d.world(), d.rules), level);
    }
    // With 0 the level comes from the game itself: a stored 7 yields 3, and flag 0x4 forces 0.
    d.rules.droughts = 0;
    d.world().drought_level = 7;
    EXPECT_EQ(drought_level(d.world(), d.rules), 3);
    d.world().flags |= 0x4;
    EXPECT_EQ(drought_level(d.world(), d.rules), 0);
}

TEST(AdvanceIslandEvents, EachSlotOfTheTableStartsADroughtOrNot) {
    // Indexed by level: the slots out of 32 in which a drought starts.
    const std::vector<std::vector<std::uint32_t>> slots = {
        {}, {28}, {3, 6, 11, 14, 20, 24, 26, 29}, {2, 5, 11, 14, 17, 19, 23, 24, 29, 31}};
    for (std::uint8_t level = 1; level <= 3; ++level) {
        for (std::uint32_t slot = 0; slot < 32; ++slot) {
            SCOPED_TRACE(testing::Message() << "level " << int{level} << " slot " << slot);
            Dry d;
            d.rules.droughts = static_cast<std::uint8_t>(level + 1);
            d.world().time_ms = 7'300'000;  // 4 phases of 30 minutes
            d.world().random[5].seed(slot + 100u * level, 3);
            halvkit::core::Random reference = d.world().random[5];
            const std::uint32_t u = reference.below(7);
            // Solves slot = (phase + u + 4 + island number) % 32 for the phase, so the visit lands
            // on the wanted slot. With island number 0, slot 2 and u = 5, the phase is 57 % 32 =
            // 25, and 25 + 5 + 4 = 34 leads back to slot 2.
            const std::uint32_t phase = (slot + 64 - u - 4 - d.island().number) % 32;
            // Bit 256 marks the phase as already drawn; without it the visit would draw its own
            // and the reference would no longer match.
            d.world().drought_pattern = static_cast<std::uint16_t>(256 | phase);
            d.visit();
            const bool set = std::count(slots[level].begin(), slots[level].end(), slot) != 0;
            EXPECT_EQ(d.island().drought, set ? 64 : 0);
            EXPECT_EQ(d.events.size(), set ? 1u : 0u);
            if (set) {
                EXPECT_EQ(d.island().drought_end_ms, 7'300'000u + (level == 3 ? 900'000 : 600'000));
                const std::uint32_t r = reference.next();
                // The low three bits of one more draw add 0 to 7 minutes to a base of 27.
                EXPECT_EQ(d.world().next_drought_ms, 7'300'000 + (r & 7) * 60'000 + 1'620'000);
            } else {
                EXPECT_EQ(d.world().next_drought_ms, 5'400'000u);
            }
            // Equal generators show that the visit made the same draws as the reference, with the
            // second one only when a drought starts.
            EXPECT_EQ(d.world().random[5], reference);
        }
    }
}

TEST(AdvanceIslandEvents, TheFirstCheckDrawsThePhaseAndLevelZeroDrawsNothing) {
    Dry d;
    d.world().time_ms = 6'000'000;
    d.rules.droughts = 1;
    const halvkit::core::Random before = d.world().random[5];
    // At level 0 a pending request is dropped without starting a drought.
    d.island().drought_start = 1;
    d.visit();
    EXPECT_EQ(d.world().random[5], before);
    EXPECT_EQ(d.island().drought_start, 0);
    EXPECT_EQ(d.island().drought, 0);
    d.rules.droughts = 3;
    d.visit();
    EXPECT_NE(d.world().drought_pattern & 256, 0);
}

TEST(AdvanceIslandEvents, DurationsUnderTheClassicComputerRule) {
    struct Case {
        PlayerKind first;
        bool classic;
        std::uint64_t length;
    };
    // The length is halved only if the classic rule is on and the first player is a computer.
    const Case cases[] = {{PlayerKind::computer, true, 450'000},
                          {PlayerKind::human, true, 900'000},
                          {PlayerKind::computer, false, 900'000}};
    for (const Case& c : cases) {
        Dry d;
        d.rules.bugs.classic_ai = c.classic;
        d.world().players[0].kind = c.first;
        d.world().time_ms = 6'000'000;
        d.world().random[5].seed(1, 3);
        halvkit::core::Random reference = d.world().random[5];
        const std::uint32_t u = reference.below(7);
        // Aims at slot 2, which starts a drought at level 3; 6'000'000 ms holds 3 full phases.
        d.world().drought_pattern =
            static_cast<std::uint16_t>(256 | ((2 + 64 - u - 3 - d.island().number) % 32));
        d.visit();
        EXPECT_EQ(d.island().drought_end_ms, 6'000'000 + c.length);
    }
}

TEST(AdvanceIslandEvents, ADroughtWanesAtEachVisitAfterItsEnd) {
    // Each visit halves the strength, but a small remainder goes straight to zero: 16 would leave
    // 8 and 19 would leave 9, yet both end at 0.
    const std::pair<std::uint8_t, std::vector<int>> cases[] = {{64, {32, 16, 0}}, {38, {19, 0}}};
    for (const auto& [strength, steps] : cases) {
        Dry d;
        d.rules.droughts = 1;
        d.island().drought = strength;
        d.island().drought_end_ms = 100;
        // A clock equal to the end time already counts as past it.
        d.world().time_ms = 100;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            d.visit();
            EXPECT_EQ(d.island().drought, steps[i]);
            EXPECT_EQ(!d.events.empty() && d.events.back().kind == IslandEvent::Kind::drought_over,
                      i + 1 == steps.size());
        }
    }
}

TEST(AdvanceIslandEvents, ARequestedDroughtWithersUnsuitedFieldsButNeverAReservedOneAndTheyRecover) {
    Dry d;
    d.rules.droughts = 2;
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 12; ++x) d.site.ground(kFieldRipe, x, y);
    }
    // The reserved tile is one the drought would wither.
    TilePos held{-1, -1};
    for (std::int32_t x = 11; x >= 0 && held.x < 0; --x) {
        if (!tile_fertile_at(d.world(), d.site.table, 0, kCropWare, x, 2, 38)) held = {x, 2};
    }
    // If every tile in the row were fertile, the reservation would protect nothing and the check
    // on it would prove nothing.
    ASSERT_GE(held.x, 0);
    d.reserved = [held](std::uint16_t, TilePos tile) { return tile == held; };
    d.island().drought_start = 1;
    std::uint32_t withered = 0;
    // Summing over several visits keeps the test independent of which visit withers which field.
    for (int visit = 0; visit < 8; ++visit) {
        d.visit();
        for (const IslandEvent& e : d.events) {
            if (e.kind == IslandEvent::Kind::crops_withered) withered += e.count;
        }
        d.events.clear();
    }
    EXPECT_EQ(d.events.size(), 0u);
    EXPECT_GT(withered, 0u);
    EXPECT_EQ(d.site.type_at(held.x, held.y)->id, kFieldRipe);
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 12; ++x) {
            if (d.site.type_at(x, y)->id == kFieldWithered) {
                EXPECT_FALSE(tile_fertile_at(d.world(), d.site.table, 0, kCropWare, x, y, 38));
            }
        }
    }
    EXPECT_TRUE(growth_entries_sound(d.world(), d.site.table));
    // Two visits past the end must finish the drought, as many as a strength of 38 takes in the
    // waning test.
    d.world().time_ms = 600'000;
    d.visit();
    d.visit();
    ASSERT_FALSE(d.events.empty());
    EXPECT_EQ(d.events.back().kind, IslandEvent::Kind::drought_over);
    EXPECT_TRUE(growth_entries_sound(d.world(), d.site.table));
}

}  // namespace
}  // namespace tavro::sim
