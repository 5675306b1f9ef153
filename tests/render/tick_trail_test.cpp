/*
 * Checks how positions are blended between a captured tick and the present one. tick_lerp does the
 * arithmetic for one point; a TickTrail keeps captured points sorted by key, with one fraction for
 * all, and finds them from a hint that the caller carries between lookups. ShipTrail builds on it:
 * capture the world first, let the ships move, set the fraction, then ask for each ship's
 * position.
 */
#include "render/tick_trail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/ship_trail.h"
#include "sim/world/world.h"

namespace {

namespace tr = tavro::render;
namespace ts = tavro::sim;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TickLerp, BlendsByTheClampedFractionAndLeavesJumps) {
    struct Case {
        double cx, cy, px, py, fraction, want_x, want_y;
    };
    // clang-format off
    const Case cases[] = {
        {10, 10, 11, 10, 0.25, 10.25, 10},
        {10, 10, 11, 10, 0.0, 10, 10},
        {10, 10, 11, 10, 0.999, 10 + 0.999, 10},
        {10, 10, 11, 10, 1.5, 11, 10},
        {10, 10, 11, 10, -1.0, 10, 10},
        {10, 10, 11, 10, kNaN, 10, 10},
        {10, 10, 12, 8, 0.5, 11, 9},        // exactly two tiles: blended
        {10, 10, 12.5, 10, 0.5, 12.5, 10},  // 2.5 tiles: a jump
        {10, 10, 10, 7.5, 0.5, 10, 7.5},
        {kNaN, 10, 11, 10, 0.5, 11, 10},    // a broken capture keeps the present place
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cx << "," << c.cy << " -> " << c.px << "," << c.py << " f " << c.fraction);
        double x = 0, y = 0;
        // The 2.0 is the furthest move that is still blended, measured per axis and inclusive.
        // From 10 to 12 at fraction 0.5 gives 11, while 10 to 12.5 is a jump and gives 12.5.
        tr::tick_lerp(c.cx, c.cy, c.px, c.py, c.fraction, 2.0, x, y);
        // The blend is the formula itself, to the last bit.
        const double f = std::isnan(c.fraction) ? 0.0 : std::clamp(c.fraction, 0.0, 1.0);
        // Skips cases that end at the present place on both axes. For a jump the formula would be
        // wrong: 10 to 12.5 at 0.5 would give 11.25.
        if (c.want_x != c.px || c.want_y != c.py) {
            EXPECT_EQ(x, c.cx + (c.px - c.cx) * f);
            EXPECT_EQ(y, c.cy + (c.py - c.cy) * f);
        }
        EXPECT_DOUBLE_EQ(x, c.want_x);
        EXPECT_DOUBLE_EQ(y, c.want_y);
    }
}

tr::TickTrail one_to_twenty() {
    tr::TickTrail trail;
    // Key k sits at index k − 1 with x equal to k, so both the hint and the position show which
    // point was found.
    for (std::uint64_t k = 1; k <= 20; ++k) trail.points.push_back({k, double(k), 0.0});
    trail.fraction = 0.0;
    return trail;
}

TEST(TickTrail, HintedSearchesFindAscendingKeysAndRestartForSmallerOnes) {
    const tr::TickTrail trail = one_to_twenty();
    std::uint64_t hint = 0;
    struct Step {
        std::uint64_t key;
        std::uint64_t hint_after;
    };
    // The hint ends as the index of the key found. Keys 3, 5 and 9 move it forward, while 2 lies
    // below the point at hint 8 and makes the search start again.
    for (const Step s : {Step{3, 2}, Step{5, 4}, Step{9, 8}, Step{2, 1}, Step{20, 19}, Step{1, 0}}) {
        SCOPED_TRACE(s.key);
        // The present place is one tile off, near enough to blend, so the lookup has to move x
        // back to the captured place.
        double x = double(s.key) + 1.0, y = 0.0;
        trail.position(s.key, x, y, hint);
        EXPECT_EQ(hint, s.hint_after);
        EXPECT_EQ(x, double(s.key));  // fraction 0: the captured place
    }
}

TEST(TickTrail, KeysPastTheEndOrMissingLeaveThePositionAndPointPastThem) {
    tr::TickTrail trail;
    for (std::uint64_t k : {2u, 4u, 6u}) trail.points.push_back({k, 1.0, 1.0});
    trail.fraction = 0.0;
    std::uint64_t hint = 0;
    double x = 1.5, y = 1.5;
    // Nothing is at or above 7, so the hint becomes the list's size, 3, one past the last point.
    trail.position(7, x, y, hint);
    EXPECT_EQ(hint, 3u);
    EXPECT_EQ(x, 1.5);
    hint = 3;
    trail.position(5, x, y, hint);  // missing: the first key above
    EXPECT_EQ(hint, 2u);
    EXPECT_EQ(x, 1.5);
    hint = 99;  // beyond the list: starts over
    trail.position(4, x, y, hint);
    EXPECT_EQ(hint, 1u);
    EXPECT_EQ(x, 1.0);
}

TEST(TickTrail, LongListsAreHalvedAfterSevenSteps) {
    tr::TickTrail trail;
    for (std::uint64_t k = 0; k < 1000; ++k) trail.points.push_back({k * 2, double(k), 0.0});
    trail.fraction = 0.0;
    for (std::uint64_t key : {0u, 14u, 16u, 998u, 1998u, 1999u, 3000u}) {
        SCOPED_TRACE(key);
        std::uint64_t hint = 0;
        // Far from the captured places, so no blending is expected. This test is about where the
        // hint ends.
        double x = -50.0, y = 0.0;
        trail.position(key, x, y, hint);
        // Index k holds key 2 × k, so the first key not below 15 would be at (15 + 1) / 2 = 8. For
        // 3000 the formula gives 1500, which is capped at the list's size.
        EXPECT_EQ(hint, std::min<std::uint64_t>((key + 1) / 2, 1000));
    }
}

TEST(TickTrail, SortsOnlyWhenOutOfOrderAndClearBlendsNothing) {
    tr::TickTrail trail;
    trail.points = {{5, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    trail.sort();
    EXPECT_EQ(trail.points[0].key, 1u);
    EXPECT_EQ(trail.points[2].key, 5u);
    trail.fraction = 0.3;
    trail.clear();
    EXPECT_TRUE(trail.points.empty());
    // Fraction 1 means fully at the present place, so a cleared trail moves nothing.
    EXPECT_EQ(trail.fraction, 1.0);
}

ts::Ship ship_at(std::uint32_t id, double x, double y) {
    ts::Ship s;
    s.id = id;
    // Fine positions have 4096 steps to a tile: 22.5 becomes 92160, while the whole tile below is
    // cut to 22.
    s.fine_x = static_cast<std::int32_t>(x * 4096);
    s.fine_y = static_cast<std::int32_t>(y * 4096);
    s.x = static_cast<std::uint16_t>(x);
    s.y = static_cast<std::uint16_t>(y);
    return s;
}

TEST(ShipTrail, ShipsGlideJumpOrStandAtTheirTilesCentre) {
    ts::World world(32, 32);
    world.ships = {ship_at(7, 10, 10), ship_at(3, 20, 20), ship_at(9, 5, 5)};
    world.ships.push_back(ts::Ship{});
    world.ships.back().id = 11;
    world.ships.back().x = 4;
    world.ships.back().y = 6;  // no fine position: in a yard
    tr::ShipTrail trail;
    trail.capture(world);
    ASSERT_EQ(trail.trail.points.size(), 3u);  // the yard ship is not captured
    // The ships were listed as 7, 3, 9. Lookups need ascending keys, so capture has to sort them.
    EXPECT_EQ(trail.trail.points[0].key, 3u);  // in key order

    // Ships are matched by id, so the replacements keep the ids 7, 3 and 9 of the captured ones.
    world.ships[0] = ship_at(7, 11, 10);       // one tile
    world.ships[1] = ship_at(3, 22.5, 20);     // a jump
    world.ships[2] = ship_at(9, 7, 3);         // two tiles on each axis
    world.ships.push_back(ship_at(12, 1, 1));  // launched after the capture
    trail.trail.fraction = 0.25;
    const struct {
        std::size_t ship;
        double x, y;
    } want[] = {{0, 10.25, 10}, {1, 22.5, 20}, {2, 5.5, 4.5}, {3, 4.5, 6.5}, {4, 1, 1}};
    // Ship 2 blends on both axes, 5 + 2 × 0.25 = 5.5 and 5 − 2 × 0.25 = 4.5. The yard ship on tile
    // (4, 6) stands at its centre, and the ship launched later has no captured point, so it stays
    // where it is.
    for (const auto& w : want) {
        SCOPED_TRACE(w.ship);
        double x = 0, y = 0;
        trail.position(world.ships[w.ship], x, y);
        EXPECT_DOUBLE_EQ(x, w.x);
        EXPECT_DOUBLE_EQ(y, w.y);
    }
    trail.clear();
    double x = 0, y = 0;
    trail.position(world.ships[0], x, y);
    EXPECT_EQ(x, 11.0);
}

}  // namespace
