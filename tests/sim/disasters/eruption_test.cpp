/*
 * Checks when craters erupt, how an eruption throws its lumps, and what the lava does where it
 * lands. Volcano fills the island's crater list from the map, since erupt changes the state kept
 * there, and the tests then set the clock and advance it themselves. The clock counts
 * milliseconds, while eruptions and lumps keep their next step in microseconds and lump
 * coordinates in 1/65536 of a tile. The roll tests use a bare World instead and replay random
 * stream 5 on a copy, so they fix the order of the draws as well as the outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/construction/construction.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/eruption.h"
#include "sim/rules.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// The site with its crater at (18, 10) and a town of city 0 around it.
struct Volcano {
    Site site;
    std::vector<VolcanoEvent> events;
    std::vector<DisasterEvent> disasters;
    std::vector<ConstructionEvent> constructions;

    Volcano() {
        site.add_city(0, 0);
        site.own(0, 0, Site::kWidth - 1, Site::kHeight - 1, 0);
        site.stand(kCrater, 18, 10, 255);
        // Has to follow the stand call: the list is taken from the map as it is now, so a crater
        // placed later would be missing from it.
        site.world.islands[0].craters = find_craters(site.map(), site.table);
    }
    World& world() { return site.world; }
    void advance(std::uint64_t ms, std::uint32_t speed = 600) {
        // Sets the absolute game time, not a step, so a test passes rising values.
        world().time_ms = ms;
        advance_volcanoes(world(), site.table, speed, &events, &disasters, &constructions);
    }
    // A lump falling straight onto island tile (x, y) at `at_us`.
    LavaLump falling(std::int32_t x, std::int32_t y, std::uint64_t at_us) {
        LavaLump lump;
        // Adding 32768, half of 65536, aims at the middle of the tile: world tile 5 gives 5 *
        // 65536 + 32768 = 360448. The 64-bit sum lets x be negative for a tile beside the island.
        lump.x = (std::int64_t{world().islands[0].x} + x) * 65536 + 32768;
        lump.y = (std::int64_t{world().islands[0].y} + y) * 65536 + 32768;
        lump.z = 100;
        // A downward speed already set marks the lump as in flight; with 0 here its step would be
        // a throw and lift it.
        lump.vz = -1000;
        lump.next_us = at_us;
        return lump;
    }
};

TEST(EruptionInterval, ByCraterCount) {
    // No crater counts as one. Up to four, each further crater takes off 460,000 ms: 2,100,000 - 3
    // * 460,000 = 720,000. From 20 on the values are 7,200,000 / craters rounded down, so 21 gives
    // 342,857.
    const std::pair<std::uint32_t, std::uint64_t> cases[] = {{0, 2'100'000}, {1, 2'100'000}, {2, 1'640'000},
                                                             {4, 720'000},   {20, 360'000},  {21, 342'857},
                                                             {25, 288'000}};
    for (const auto& [craters, ms] : cases) {
        SCOPED_TRACE(craters);
        EXPECT_EQ(eruption_interval_ms(craters), ms);
    }
}

TEST(Erupt, MarksTheIslandStartsTheCraterAndTakesTheDepositThere) {
    Volcano v;
    auto& deposits = v.world().islands[0].header().deposits;
    deposits.resize(3);
    deposits[0].x = 18, deposits[0].y = 10, deposits[0].kind = 1;
    deposits[1].x = 2, deposits[1].kind = 2;
    deposits[2].x = 5, deposits[2].kind = 3;
    v.world().time_ms = 1234;
    // A tile beside the crater and an island index without this crater are both refused, and
    // neither leaves an event behind.
    EXPECT_FALSE(erupt(v.world(), {0, 17, 10}, 5, true, &v.events));
    EXPECT_FALSE(erupt(v.world(), {1, 18, 10}, 5, true, &v.events));
    ASSERT_TRUE(erupt(v.world(), {0, 18, 10}, 5, true, &v.events));
    EXPECT_EQ(v.world().islands[0].flag2, 1);
    EXPECT_EQ(v.world().islands[0].craters[0].state, 140);
    ASSERT_EQ(deposits.size(), 2u);
    // The last deposit moves into the gap: kind 3 now stands first, where shifting the rest down
    // would have put kind 2. Indices into the deposits do not survive an eruption.
    EXPECT_EQ(deposits[0].kind, 3);
    EXPECT_EQ(v.world().volcanoes.eruptions[0].next_us, 1'234'000u);
    // Erupting the same crater again succeeds and is reported, but the event's last field is now
    // false although the call passes true as before; the deposit was already taken by the first.
    EXPECT_TRUE(erupt(v.world(), {0, 18, 10}, 5, true, &v.events));
    EXPECT_EQ(v.events, (std::vector<VolcanoEvent>{{VolcanoEvent::started, 0, 18, 10, true},
                                                   {VolcanoEvent::started, 0, 18, 10, false}}));
}

TEST(AdvanceVolcanoes, AnEruptionThrows141LumpsAndEndsAfter28928359Microseconds) {
    Volcano v;
    ASSERT_TRUE(erupt(v.world(), {0, 18, 10}, 77, false, nullptr));
    v.advance(0);
    EXPECT_EQ(v.world().volcanoes.eruptions[0].step, 1);
    EXPECT_EQ(v.world().islands[0].craters[0].state, 139);
    // Small steps like those of a running game. The last one lands on 28,900 ms, so the call after
    // the loop brings the clock to 28,928.
    for (std::uint64_t ms = 50; ms <= 28'928; ms += 50) v.advance(ms);
    v.advance(28'928);
    ASSERT_EQ(v.world().volcanoes.eruptions.size(), 1u);
    EXPECT_EQ(v.world().volcanoes.eruptions[0].step, 141);
    // The end is due 359 microseconds after 28,928 ms, so the eruption is still listed here and
    // goes only at 28,929.
    EXPECT_EQ(v.world().volcanoes.eruptions[0].next_us, 28'928'359u);
    // The state started at 140 and lost one with the first step; after 141 steps it rests at 0 and
    // has not wrapped below it.
    EXPECT_EQ(v.world().islands[0].craters[0].state, 0);
    v.advance(28'929);
    EXPECT_TRUE(v.world().volcanoes.eruptions.empty());
    EXPECT_TRUE(v.world().volcanoes.skip_last);
    EXPECT_TRUE(v.world().volcanoes.last_recorded);
    EXPECT_EQ(v.events.back(), (VolcanoEvent{VolcanoEvent::ended, 0, 18, 10, false}));
}

TEST(AdvanceVolcanoes, EqualInputsThrowEqualLumps) {
    Volcano a, b, c;
    for (Volcano* v : {&a, &b, &c}) {
        // Only c gets another strength, so the difference in its lumps comes from that number
        // alone; a and b show that nothing else feeds the throw.
        ASSERT_TRUE(erupt(v->world(), {0, 18, 10}, v == &c ? 78 : 77, false, nullptr));
        v->advance(3000);
    }
    EXPECT_FALSE(a.world().volcanoes.lumps.empty());
    EXPECT_EQ(a.world().volcanoes.lumps, b.world().volcanoes.lumps);
    EXPECT_NE(a.world().volcanoes.lumps, c.world().volcanoes.lumps);
    for (const LavaLump& lump : a.world().volcanoes.lumps) {
        EXPECT_LE(lump.direction, 63);
        EXPECT_LE(lump.elevation, 31);
        EXPECT_TRUE(lump.size == 1 || lump.size == 2);
    }
}

TEST(AdvanceVolcanoes, LavaSetsHousesOnFireBreaksRoadsAndLeavesRuinsAndTheSea) {
    Volcano v;
    v.site.stand(kHouse, 2, 2, 0);
    v.site.stand(kRoad, 6, 2, 0);
    v.site.stand(kKontorRuin, 8, 2, 0);
    auto& lumps = v.world().volcanoes.lumps;
    // All four are due at 200 ms, before the clock's 300. The first hits (3, 3), yet its event
    // names (2, 2), the origin of the house covering that tile.
    lumps = {v.falling(3, 3, 200'000), v.falling(6, 2, 200'000), v.falling(8, 2, 200'000),
             v.falling(-2, 2, 200'000)};  // the last over the sea beside the island
    v.advance(300);
    EXPECT_TRUE(lumps.empty());
    EXPECT_EQ(v.events, (std::vector<VolcanoEvent>{{VolcanoEvent::fire, 0, 2, 2, false},
                                                   {VolcanoEvent::destroyed, 0, 6, 2, false}}));
    ASSERT_NE(disaster_at(v.world(), 0, 2, 2), nullptr);
    EXPECT_EQ(disaster_at(v.world(), 0, 2, 2)->duration, 20);
    // The dereference also relies on something still standing or lying on the tile once the road
    // is gone.
    EXPECT_NE(v.site.type_at(6, 2)->id, kRoad);
    EXPECT_EQ(v.site.type_at(8, 2)->id, kKontorRuin);

    lumps = {v.falling(2, 2, 400'000)};  // a burning house takes no second fire
    v.advance(500);
    EXPECT_EQ(v.events.size(), 2u);
    EXPECT_EQ(v.world().disasters.size(), 1u);
}

TEST(AdvanceVolcanoes, AThrownLumpRisesBeforeItFalls) {
    Volcano v;
    LavaLump lump = v.falling(3, 3, 0);
    lump.vz = 0;
    lump.z = 0;
    lump.speed = 700'000;
    lump.elevation = 0;
    v.world().volcanoes.lumps = {lump};
    v.advance(0);  // not yet 0.1 s since the throw: it leaves the ground
    ASSERT_EQ(v.world().volcanoes.lumps.size(), 1u);
    // Even elevation 0 must give an upward speed, or the lump would count as landed at the crater.
    EXPECT_GT(v.world().volcanoes.lumps[0].vz, 0);
    EXPECT_EQ(v.world().volcanoes.lumps[0].next_us, 500'000u);
}

TEST(LavaPosition, BeforeItsStepOrForAStepOfNoLengthItIsTheStart) {
    LavaLump lump;
    lump.x = 10 * 65536, lump.y = 20 * 65536, lump.z = 65536;
    // These are distances for the whole step, not per second. Time 2000 is halfway from 1000 to
    // 3000, so x = 10 + 0.5 * 1 = 10.5 and z = 1 + 0.5 * 2 = 2; past the end the fraction stays at
    // 1.
    lump.vx = 65536, lump.vy = -65536, lump.vz = 2 * 65536;
    lump.last_us = 1000, lump.next_us = 3000;
    const std::array<double, 3> start{10.0, 20.0, 1.0};
    EXPECT_EQ(lava_position(lump, 500), start);
    EXPECT_EQ(lava_position(lump, 2000), (std::array<double, 3>{10.5, 19.5, 2.0}));
    EXPECT_EQ(lava_position(lump, 9000), (std::array<double, 3>{11.0, 19.0, 3.0}));
    // Start and end now coincide, so the fraction would divide by zero.
    lump.next_us = 1000;
    EXPECT_EQ(lava_position(lump, 2000), start);
}

TEST(LavaGround, IsTheTypesHeightOnAnIslandAndZeroElsewhere) {
    Volcano v;
    v.site.edit(kHouse).pos_offset = 10;
    v.site.stand(kHouse, 2, 2, 0);
    const double x = v.world().islands[0].x + 2.5;
    const double y = v.world().islands[0].y + 2.5;
    EXPECT_DOUBLE_EQ(lava_ground(v.world(), v.site.table, x, y), 10 * 1835 / 65536.0);
    // Negative, far and open-sea points. 1e12 does not fit a 32-bit tile index, so the range has
    // to be tested before any such conversion.
    for (const auto& [px, py] : {std::pair{-0.5, 3.0}, std::pair{3.0, -1.0}, std::pair{64.0, 3.0},
                                 std::pair{3.0, 1e12}, std::pair{0.5, 0.5}}) {
        EXPECT_EQ(lava_ground(v.world(), v.site.table, px, py), 0.0);
    }
}

TEST(RollEruptions, ThreeIslandsOfOneCraterAlternateFirstAndSecond) {
    World world(64, 64);
    const auto table = standard_table();
    for (std::uint16_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            world.add_island(make_island(i + 1, 2 + 20 * i, 2, 10, 10, table.by_id(kGrass)), &table).ok());
        world.islands[i].craters = {Crater{4, 4, 0}};
    }
    Rules rules;
    std::vector<std::uint16_t> order;
    world.time_ms = 4'199'999;
    roll_eruptions(world, rules, nullptr);
    EXPECT_TRUE(world.volcanoes.eruptions.empty());
    for (int round = 0; round < 6; ++round) {
        world.time_ms = std::max(world.time_ms, world.volcanoes.next_eruption_ms);
        // Copied before the roll, so the draws below start from the same state.
        halvkit::core::Random reference = world.random[5];
        roll_eruptions(world, rules, nullptr);
        ASSERT_EQ(world.volcanoes.eruptions.size(), 1u);
        const std::uint16_t island = world.volcanoes.eruptions[0].island;
        order.push_back(island);
        // below(1) for each island tried, then strength, minutes and seconds.
        for (std::uint16_t i = 0; i <= island; ++i) reference.below(1);
        reference.next();
        const std::uint32_t m = reference.next() & 15;
        const std::uint32_t s = reference.next() & 31;
        EXPECT_EQ(world.random[5], reference);
        // Three craters wait 2,100,000 - 2 * 460,000 = 1,180,000 ms, plus up to 15 minutes and 31
        // seconds. With m = 3 and s = 10 that is 1,370,000.
        EXPECT_EQ(world.volcanoes.next_eruption_ms, world.time_ms + 1'180'000 + m * 60'000 + s * 1000);
        // Longer than the 28.9 seconds an eruption lasts, so one advance finishes it, and far
        // shorter than the wait for the next roll.
        world.time_ms += 30'000;
        advance_volcanoes(world, table, 600, nullptr, nullptr, nullptr);
        ASSERT_TRUE(world.volcanoes.eruptions.empty());
    }
    // Only the latest island is passed over and the search starts again from the first, so island
    // 2 gets no turn.
    EXPECT_EQ(order, (std::vector<std::uint16_t>{0, 1, 0, 1, 0, 1}));
}

TEST(RollEruptions, OffRulesAndRareDoubling) {
    World world(64, 64);
    const auto table = standard_table();
    ASSERT_TRUE(world.add_island(make_island(1, 2, 2, 10, 10, table.by_id(kGrass)), &table).ok());
    world.islands[0].craters = {Crater{4, 4, 0}};
    world.time_ms = 5'000'000;
    Rules rules;
    // For volcanoes 1 means off and 3 means rare, unlike the fire and plague settings, where 1 is
    // rare and 2 is off.
    rules.volcanoes = 1;
    roll_eruptions(world, rules, nullptr);
    EXPECT_TRUE(world.volcanoes.eruptions.empty());
    rules.volcanoes = 3;
    halvkit::core::Random reference = world.random[5];
    roll_eruptions(world, rules, nullptr);
    reference.below(1);
    reference.next();
    const std::uint64_t m = reference.next() & 15;
    const std::uint64_t s = reference.next() & 31;
    // The whole wait doubles, minutes and seconds included: m = 3 and s = 10 give 2 * 2,290,000 =
    // 4,580,000 ms.
    EXPECT_EQ(world.volcanoes.next_eruption_ms, 5'000'000 + 2 * (2'100'000 + m * 60'000 + s * 1000));
}

}  // namespace
}  // namespace tavro::sim
