/*
 * Drives deer, their spots and the hunters on the chain's island through a Logistics of its own,
 * with no Simulation around it. The tests place the land they need, and those that spawn a deer
 * first write its spot into the island's slots. Land and spot have to come before the deer, since
 * it picks its target as it is spawned. Some tests then let ticks run; others set the deer's state
 * by hand and call the one step they check, reading the walkers back from the pool.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/logistics_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// The chain's island with meadows and trees placed by the tests, and its walkers.
struct Forest : ChainWorld {
    Logistics logistics{world, table, figures, &rules};

    void meadow(std::int32_t x, std::int32_t y) { place(kMeadow, x, y); }
    void tree(std::int32_t x, std::int32_t y) { place(kTreeRipe, x, y); }
    // Gives the first deer in slot order, or null. The pointer leads into the pool, so fetch it
    // again after a call that may add or free walkers.
    Walker* deer() {
        for (Pool::Slot& slot : logistics.walkers.slots) {
            if (slot.walker && slot.walker->kind == WalkerKind::deer) return &*slot.walker;
        }
        return nullptr;
    }
    Handle deer_handle() {
        for (std::uint32_t i = 0; i < logistics.walkers.slots.size(); ++i) {
            const Pool::Slot& slot = logistics.walkers.slots[i];
            if (slot.walker && slot.walker->kind == WalkerKind::deer) return {i, slot.generation};
        }
        return kNoWalker;
    }
    const Walker* hunter() {
        for (Pool::Slot& slot : logistics.walkers.slots) {
            if (slot.walker && slot.walker->kind == WalkerKind::hunter) return &*slot.walker;
        }
        return nullptr;
    }
};

TEST(PlanDeer, PrefersATargetFourStepsAway) {
    struct Case {
        const char* name;
        std::vector<TilePos> meadows;
        TilePos expected;
    };
    // The deer stands at (10, 10), so the meadows of the first case lie 2, 4 and 6 steps off; (17,
    // 10), at 7, is already outside the window. An expected x of -1 means that no plan is made.
    const Case cases[] = {
        {"four steps beats two and six", {{12, 10}, {10, 14}, {16, 10}}, {10, 14}},
        {"nearer ones only: the last met", {{11, 10}, {10, 12}}, {10, 12}},
        {"only a far one", {{16, 10}}, {16, 10}},
        {"none inside the window", {{17, 10}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forest f;
        for (const TilePos m : c.meadows) f.meadow(m.x, m.y);
        Walker deer;
        deer.kind = WalkerKind::deer;
        deer.figure = kDeerFigure;
        deer.home = deer.pos = {10, 10};
        deer.ware = kGrassWare;
        const bool planned = f.logistics.plan_deer(deer);
        EXPECT_EQ(planned, c.expected.x >= 0);
        if (planned) {
            EXPECT_EQ(deer.work_tile, c.expected);
            EXPECT_EQ(deer.path.back(), c.expected);
            EXPECT_TRUE(f.logistics.field_reserved(0, c.expected));
            // The grazing is counted when it is planned: no tick has run here.
            EXPECT_EQ(deer.grazings, 1);
        }
    }
}

TEST(Deer, TargetsRunGrassGrassTreeAndOnlyGrassIsGrazed) {
    Forest f;
    for (std::int32_t x = 6; x <= 14; x += 2) f.meadow(x, 14);
    for (std::int32_t x = 6; x <= 14; x += 2) f.tree(x, 6);
    f.world.islands[0].slots[0] = {1, 10, 10, 0};
    ASSERT_TRUE(f.logistics.spawn_deer(0, {10, 10}));
    EXPECT_FALSE(f.logistics.spawn_deer(0, {10, 10}));
    EXPECT_EQ(f.logistics.deer_spawned, 1u);
    std::vector<std::uint8_t> wares;
    // Puts the deer on its target and reports it done, skipping the walk. The ware is noted before
    // that, so the first entry is the target chosen at spawning.
    for (int round = 0; round < 6; ++round) {
        Walker& deer = *f.deer();
        wares.push_back(deer.ware);
        deer.pos = *deer.work_tile;
        f.logistics.deer_done(f.deer_handle(), deer);
    }
    EXPECT_EQ(wares, (std::vector<std::uint8_t>{52, 52, 53, 52, 52, 53}));
}

TEST(Deer, WithoutATargetItFallsAndItsSpotGoes) {
    Forest f;
    f.world.islands[0].slots[0] = {1, 10, 10, 0};
    // Slots 1 and 2 stay empty, so the test shows that the last spot present fills the gap,
    // however far back it lies.
    f.world.islands[0].slots[3] = {1, 20, 20, 0};
    ASSERT_TRUE(f.logistics.spawn_deer(0, {10, 10}));
    EXPECT_TRUE(f.deer()->fallen);
    EXPECT_EQ(f.world.islands[0].slots[0].x, 20);  // the last spot moved up
    EXPECT_EQ(f.world.islands[0].slots[3].present, 0);
    for (int i = 0; i < 101; ++i) f.logistics.tick();
    EXPECT_EQ(f.logistics.walkers.live, 0u);
}

TEST(Census, FewerThanThreeCandidatesDrawNothingAndMoreDrawFromStreamTwo) {
    Forest f;
    const halvkit::core::Random before = f.world.random[2];
    f.logistics.census(0);
    EXPECT_EQ(f.world.random[2], before);
    for (std::int32_t y = 4; y <= 12; ++y) {
        for (std::int32_t x = 4; x <= 14; ++x) f.tree(x, y);
    }
    for (std::int32_t x = 4; x <= 14; ++x) {
        f.meadow(x, 3);
        f.meadow(x, 13);
    }
    const std::vector<TilePos> spots = deer_census_spots(f.world, f.table, 0);
    ASSERT_GE(spots.size(), 3u);
    EXPECT_EQ(spots.front(), (TilePos{14, 5}));
    // Replays the census on a copy of the stream: one draw below the number of spots for each deer
    // allowed. Equal states afterwards mean that the census drew just as often.
    halvkit::core::Random reference = f.world.random[2];
    const std::uint64_t k = deer_allowed(spots.size());
    for (std::uint64_t i = 0; i < k; ++i) reference.below(static_cast<std::uint32_t>(spots.size()));
    f.logistics.census(0);
    EXPECT_EQ(f.world.random[2], reference);
    EXPECT_EQ(f.world.islands[0].slots[k - 1].present, 1);
    EXPECT_GE(f.logistics.deer_spawned, 1u);
    // The pairs sit around the steps: 2 spots allow none, 3 and 10 allow one, 11 allow two, and 59
    // and 500 both allow 8.
    const std::pair<std::uint64_t, std::uint64_t> allowed[] = {{0, 0},  {2, 0},  {3, 1},  {10, 1},
                                                               {11, 2}, {59, 8}, {500, 8}};
    for (const auto& [n, most] : allowed) EXPECT_EQ(deer_allowed(n), most);
}

TEST(AdvanceIslands, ASpotWhoseTreeWasFelledIsDroppedWhileItsDeerLivesOn) {
    Forest f;
    for (std::int32_t y = 8; y <= 12; ++y) {
        for (std::int32_t x = 8; x <= 12; ++x) f.tree(x, y);
    }
    // Gives the deer a target; without one it would fall at once and its spot would go with it.
    f.meadow(10, 14);
    f.world.islands[0].slots[0] = {1, 10, 10, 0};
    ASSERT_TRUE(f.logistics.spawn_deer(0, {10, 10}));
    f.logistics.advance_islands(nullptr);
    EXPECT_EQ(f.world.islands[0].slots[0].present, 1);
    f.place(kGrass, 10, 10);  // felled
    f.logistics.advance_islands(nullptr);
    EXPECT_EQ(f.world.islands[0].slots[0].present, 0);
    EXPECT_NE(f.deer(), nullptr);
}

TEST(Hunter, ShootsTheGrazingDeerPicksItUpAndBringsTheGameHome) {
    Forest f;
    const std::uint32_t lodge = *f.place(kLodge, 4, 10);
    f.meadow(10, 14);
    f.world.islands[0].slots[0] = {1, 10, 10, 0};
    ASSERT_TRUE(f.logistics.spawn_deer(0, {10, 10}));
    for (int i = 0; i < 2000 && f.world.productions[lodge].input1 == 0; ++i) {
        f.logistics.tick();
        // The path's size less `step` is what the hunter still has to walk: in phase 2 that is
        // three steps at most.
        if (const Walker* h = f.hunter(); h != nullptr && h->phase == 2) {
            EXPECT_LE(h->path.size() - h->step, 3u);
        }
    }
    EXPECT_EQ(f.logistics.deer_shot, 1u);
    EXPECT_EQ(f.world.productions[lodge].input1, 32);
    EXPECT_EQ(f.deer(), nullptr);
    // The spot was written with time 0, so another value shows that the deer's end left its mark
    // there.
    EXPECT_NE(f.world.islands[0].slots[0].time_ms, 0);
}

TEST(Hunter, OfTwoLodgesAtOneDistanceTheLowerIndexGoes) {
    for (const bool left_first : {true, false}) {
        Forest f;
        std::uint32_t left = 0, right = 0;
        // The order of placing decides the indices, so both are tried: a rule that favoured the
        // left or the right lodge would fail in one of them.
        if (left_first) {
            left = *f.place(kLodge, 6, 10);
            right = *f.place(kLodge, 14, 10);
        } else {
            right = *f.place(kLodge, 14, 10);
            left = *f.place(kLodge, 6, 10);
        }
        f.meadow(10, 14);
        f.world.islands[0].slots[0] = {1, 10, 10, 0};
        ASSERT_TRUE(f.logistics.spawn_deer(0, {10, 10}));
        Walker& deer = *f.deer();
        // Stands the deer still at (10, 10), with no path and 500 ms to wait, so that the hunter
        // can be called without ticks to bring it there.
        deer.pos = {10, 10};
        deer.path.clear();
        deer.step = 0;
        deer.wait_ms = 500;
        f.logistics.call_hunter(f.deer_handle());
        ASSERT_NE(f.hunter(), nullptr);
        EXPECT_EQ(f.hunter()->production, std::min(left, right));
        EXPECT_EQ(f.deer()->partner.none(), false);
    }
}

}  // namespace
}  // namespace tavro::sim
