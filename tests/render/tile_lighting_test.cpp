/*
 * Checks which tiles of an island map are drawn dimmed while a player's territory, a set of
 * circles or the reach of harbours is highlighted. The tests put a TileLighting into a mode with
 * territory(), circle() or harbours_only(), add harbours, further circles or light_sea, and then
 * ask dimmed() about a tile, where a null cell stands for sea. That order counts, because
 * harbours_only() empties the harbours, circles and outline gathered before it. Other tests hold
 * the circle geometry, the bounds and the lit_sea() box against tile-by-tile scans.
 */
#include "render/tile_lighting.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/fleet/harbour_reach.h"
#include "sim/paths/catchment.h"
#include "sim/world/island_map.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

// One flag serves both axes: with 0 the centre is the tile (x, y) alone, with 1 it spans two tiles
// per axis, the given one and the next.
ts::Catchment catchment(std::uint16_t x, std::uint16_t y, std::uint8_t radius, std::uint8_t even = 0) {
    ts::Catchment c;
    c.centre = ts::TilePos{x, y};
    c.radius = radius;
    c.even_x = even;
    c.even_y = even;
    return c;
}

// Owner 255 marks unowned land. The cell goes straight to dimmed() and is not part of a world, so
// a case may pair an owner with coordinates where the world holds something else.
ts::MapCell owned(std::uint8_t owner) {
    ts::MapCell c;
    c.graphic = 0;
    c.owner = owner;
    return c;
}

// A world whose island at (0, 0) holds a 2 × 2 harbour at cell (10, 10).
struct HarbourWorld {
    // Declared before world because members are built in this order and destroyed in reverse; the
    // constructor hands the table's address to add_island().
    tavro::assets::BuildingTable table = fx::standard_table();
    ts::World world{40, 40};
    // The island is loaded first and then moved into the world. It is the first one added, so the
    // tests address it as island 0, and its origin makes cell (10, 10) map tile (10, 10) too.
    HarbourWorld() {
        ts::WorldIsland island = fx::make_island(1, 0, 0, 30, 30, table.by_id(fx::kGrass));
        EXPECT_TRUE(island.map.load(*table.by_id(fx::kKontor), 10, 10, 0, 0, 0, 0, false, 0).ok());
        EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
    }
};

// The rows show which rule wins. Off beats ownership. In the other modes foreign land stays dark
// even in the circle or at the harbour, whereas unowned land, dark in plain territory mode, is lit
// at the harbour. Own land at (12, 12) lies outside the circle, so there the harbour alone lights
// it. Sea needs a harbour, or light_sea together with a circle.
TEST(TileLighting, TruthTableOfModeOwnerSeaAndHarbours) {
    HarbourWorld h;
    const ts::MapCell mine = owned(1);
    const ts::MapCell foreign = owned(2);
    const ts::MapCell free = owned(255);
    struct Case {
        const char* name;
        std::uint8_t mode;  // 0 off, 1 territory, 2 circle round (5, 5) radius 2
        bool light_sea;
        bool harbour;  // the harbour at (10, 10) is lit
        const ts::MapCell* cell;
        // The harbour covers columns 10 and 11, so x = 14 is three tiles east of its edge and lit,
        // while x = 18 is seven tiles east and dark.
        std::int64_t x, y;
        bool dimmed;
    };
    // clang-format off
    const Case cases[] = {
        {"off: foreign",             0, false, false, &foreign, 5, 5, false},
        {"off: sea",                 0, false, false, nullptr, 5, 5, false},
        {"territory: own",           1, false, false, &mine, 30, 30, false},
        {"territory: foreign",       1, false, false, &foreign, 5, 5, true},
        {"territory: unowned",       1, false, false, &free, 5, 5, true},
        {"territory: sea",           1, false, false, nullptr, 5, 5, true},
        {"circle: own inside",       2, false, false, &mine, 6, 6, false},
        {"circle: own outside",      2, false, false, &mine, 9, 5, true},
        {"circle: foreign inside",   2, false, false, &foreign, 5, 5, true},
        {"circle: sea inside",       2, false, false, nullptr, 5, 5, true},
        {"circle: lit sea inside",   2, true,  false, nullptr, 5, 5, false},
        {"circle: lit sea outside",  2, true,  false, nullptr, 9, 9, true},
        {"territory: sea at harbour",  1, false, true, nullptr, 14, 10, false},
        {"territory: sea far away",    1, false, true, nullptr, 18, 10, true},
        {"territory: foreign at harbour", 1, false, true, &foreign, 12, 10, true},
        {"territory: unowned at harbour", 1, false, true, &free, 12, 10, false},
        {"circle: own at harbour",       2, false, true, &mine, 12, 12, false},
        {"off: foreign at harbour",      0, false, true, &foreign, 12, 10, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tr::TileLighting lighting;
        if (c.mode == 1) lighting.territory(1);
        if (c.mode == 2) lighting.circle(1, catchment(5, 5, 2));
        // The sea flag and the harbour follow the mode setter, so nothing it resets can take them
        // away again.
        lighting.light_sea = c.light_sea;
        if (c.harbour) lighting.harbour(h.world, h.table, 0, 10, 10);
        // Set last, on top of a harbour that is already recorded, so the final row shows the mode
        // outranking the harbour list.
        if (c.mode == 0) lighting.mode = tr::TileLighting::off;
        EXPECT_EQ(lighting.dimmed(c.x, c.y, c.cell), c.dimmed);
    }
}

TEST(TileLighting, HarboursAddedByHandAreLookedUpAsTheOthers) {
    HarbourWorld h;
    tr::TileLighting set, by_hand;
    set.territory(1);
    by_hand.territory(1);
    set.harbour(h.world, h.table, 0, 10, 10);
    set.harbour(h.world, h.table, 0, 20, 4);
    // The first harbour still goes through harbour(), which records the island that the pushed one
    // is then looked up on.
    by_hand.harbour(h.world, h.table, 0, 10, 10);
    by_hand.harbours.push_back({20, 4});
    for (std::int64_t y = 0; y < 30; ++y) {
        for (std::int64_t x = 0; x < 30; ++x) {
            // The reference answer comes straight from the simulation. Passing a null cell treats
            // the tile as sea even on the island, which keeps ownership out of the comparison. No
            // building was loaded at (20, 4); whatever the simulation answers for that cell, both
            // objects have to agree with it.
            const bool reached = ts::building_in_reach(h.world, h.table, 0, 10, 10, x, y) ||
                                 ts::building_in_reach(h.world, h.table, 0, 20, 4, x, y);
            EXPECT_EQ(set.dimmed(x, y, nullptr), !reached) << x << "," << y;
            EXPECT_EQ(by_hand.dimmed(x, y, nullptr), !reached) << x << "," << y;
        }
    }
}

// Player 255 equals the owner value of unowned land, so the plain owner comparison makes free land
// the player's own. Owner 0 is a real owner and stays foreign.
TEST(TileLighting, WithoutAPlayerUnownedLandCountsAsOwn) {
    tr::TileLighting lighting;
    lighting.territory(255);
    const ts::MapCell free = owned(255);
    const ts::MapCell taken = owned(0);
    EXPECT_FALSE(lighting.dimmed(3, 3, &free));
    EXPECT_TRUE(lighting.dimmed(3, 3, &taken));
}

// The radius is added on both sides of the centre. An even centre covers 10 and 11, so radius 1
// gives 10 − 1 = 9 to 11 + 1 = 12; an odd one gives 9 to 11.
TEST(TileLighting, SmallCirclesAreSquaresAndEvenCentresTwoTilesWide) {
    const struct {
        std::uint8_t radius, even;
        std::int64_t from, to;  // the lit square's range on each axis round centre 10
    } cases[] = {{0, 0, 10, 10}, {1, 0, 9, 11}, {1, 1, 9, 12}, {0, 1, 10, 11}};
    for (const auto& c : cases) {
        // The casts are needed because a std::uint8_t is streamed as a character, not as a number.
        SCOPED_TRACE(testing::Message() << int(c.radius) << " even " << int(c.even));
        tr::TileLighting::Circle circle;
        circle.set(catchment(10, 10, c.radius, c.even));
        for (std::int64_t y = 6; y <= 14; ++y) {
            for (std::int64_t x = 6; x <= 14; ++x) {
                const bool in = x >= c.from && x <= c.to && y >= c.from && y <= c.to;
                EXPECT_EQ(circle.contains(x, y), in) << x << "," << y;
            }
        }
    }
    // Larger circles follow the half widths.
    tr::TileLighting::Circle big;
    big.set(catchment(10, 10, 6));
    const std::vector<std::uint8_t> widths = ts::circle_half_widths(6);
    EXPECT_EQ(big.widths, widths);
    for (std::int64_t dy = -7; dy <= 7; ++dy) {
        for (std::int64_t dx = -7; dx <= 7; ++dx) {
            // The row test comes first so that widths is not indexed with 7 when dy is −7 or 7.
            const bool in = std::llabs(dy) <= 6 && std::llabs(dx) <= widths[std::llabs(dy)];
            EXPECT_EQ(big.contains(10 + dx, 10 + dy), in) << dx << "," << dy;
        }
    }
    EXPECT_FALSE(tr::TileLighting::Circle{}.contains(0, 0));
}

TEST(TileLighting, ABuildingTouchingACircleWithOneCornerIsLitWhole) {
    tr::TileLighting lighting;
    // Radius 1 lights the square from 9 to 11 on both axes.
    lighting.circle(1, catchment(10, 10, 1));
    const ts::MapCell mine = owned(1);
    // A 2 × 2 building at (11, 11): only its top-left tile lies in the square.
    const tr::TileLighting::Footprint building{11, 11, 2, 2};
    for (const auto& [x, y] : {std::pair{11, 11}, {12, 11}, {11, 12}, {12, 12}}) {
        EXPECT_FALSE(lighting.dimmed(x, y, &mine, building)) << x << "," << y;
    }
    // Without a footprint the tile is judged by itself, and 12 lies beyond the square's last
    // column, 11.
    EXPECT_TRUE(lighting.dimmed(12, 12, &mine));
    // A footprint of size 0 × 0 lights nothing extra: the result is the same as without one.
    EXPECT_TRUE(lighting.dimmed(12, 12, &mine, tr::TileLighting::Footprint{12, 12, 0, 0}));
    EXPECT_TRUE(lighting.in_circle(11, 11, 2, 2));
    EXPECT_FALSE(lighting.in_circle(12, 12, 2, 2));
    // (9, 9) is itself in the square, but a rectangle without width covers no tile.
    EXPECT_FALSE(lighting.in_circle(9, 9, 0, 3));
}

TEST(TileLighting, EverySeaTileOutsideTheLitSeaBoxIsDimmed) {
    HarbourWorld h;
    struct Case {
        const char* name;
        std::function<void(tr::TileLighting&)> set;
        bool lights_sea;  // some sea tile is lit, so the box may not be empty
    };
    const Case cases[] = {
        {"territory", [](tr::TileLighting& l) { l.territory(1); }, false},
        {"circle, sea dark", [](tr::TileLighting& l) { l.circle(1, catchment(12, 9, 4)); }, false},
        {"circles, sea lit",
         [](tr::TileLighting& l) {
             l.circle(1, catchment(12, 9, 4));
             l.add_circle(catchment(30, 31, 6, 1));
             l.light_sea = true;
         },
         true},
        {"small even circle, sea lit",
         [](tr::TileLighting& l) {
             l.circle(1, catchment(3, 30, 1, 1));
             l.light_sea = true;
         },
         true},
        {"harbours",
         [&h](tr::TileLighting& l) {
             l.territory(1);
             l.harbour(h.world, h.table, 0, 10, 10);
             l.harbour(h.world, h.table, 0, 25, 4);
         },
         true},
        {"harbour added by hand",
         [&h](tr::TileLighting& l) {
             // This gives circle mode without circles, so the harbours are the sole source of
             // light in this case.
             l.harbours_only(1);
             l.harbour(h.world, h.table, 0, 10, 10);
             l.harbours.push_back({25, 20});
         },
         true},
        {"off", [](tr::TileLighting& l) { l.mode = tr::TileLighting::off; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tr::TileLighting lighting;
        c.set(lighting);
        const tr::TileLighting::Box box = lighting.lit_sea();
        std::size_t lit = 0;
        // The scan runs past the 40 × 40 world on all four sides, so a box cut off at the map's
        // edge would show up in the "off" case.
        for (std::int64_t y = -8; y < 48; ++y) {
            for (std::int64_t x = -8; x < 48; ++x) {
                const bool dimmed = lighting.dimmed(x, y, nullptr);
                if (!dimmed) ++lit;
                // An implication in one direction: outside the box a sea tile must be dimmed. Dark
                // tiles inside it are allowed, since a rectangle cannot follow a circle's outline.
                EXPECT_TRUE(box.contains(x, y) || dimmed) << x << "," << y;
            }
        }
        // Guards against a case that passes because its lighting lights no sea at all, or lights
        // some where none was meant.
        EXPECT_EQ(lit != 0, c.lights_sea);
        // The box stays near what it lights: never the whole map.
        EXPECT_TRUE(lighting.mode == tr::TileLighting::off || !box.contains(-8, -8));
    }
}

TEST(TileLighting, ACirclesBoundsAreTheSmallestBoxOfItsTiles) {
    const ts::Catchment cases[] = {catchment(20, 20, 0),    catchment(20, 20, 1),    catchment(20, 20, 1, 1),
                                   catchment(20, 20, 4),    catchment(20, 20, 7, 1), catchment(2, 3, 12),
                                   catchment(30, 25, 11, 1)};
    for (const ts::Catchment& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << int{c.radius} << " even " << int{c.even_x});
        tr::TileLighting::Circle circle;
        circle.set(c);
        const tr::TileLighting::Box box = circle.bounds();
        // Starts empty and grows by one-tile boxes, so it ends as the tightest box round the tiles
        // that contains() accepts. Equality with it rules out bounds that are merely large enough.
        tr::TileLighting::Box seen;
        // Negative tiles are included because the circle round (2, 3) with radius 12 can reach x =
        // 2 − 12 = −10. The far end is clear of the last case, 30 + 1 + 11 = 42.
        for (std::int64_t y = -20; y < 60; ++y) {
            for (std::int64_t x = -20; x < 60; ++x) {
                if (!circle.contains(x, y)) continue;
                EXPECT_TRUE(box.contains(x, y)) << x << "," << y;
                seen.add(tr::TileLighting::Box{x, y, x, y});
            }
        }
        EXPECT_EQ(box.min_x, seen.min_x);
        EXPECT_EQ(box.min_y, seen.min_y);
        EXPECT_EQ(box.max_x, seen.max_x);
        EXPECT_EQ(box.max_y, seen.max_y);
    }
    // A circle never set holds no tile.
    const tr::TileLighting::Box none = tr::TileLighting::Circle{}.bounds();
    EXPECT_FALSE(none.contains(0, 0));
}

TEST(TileLighting, SettersClearWhatTheyShouldAndHarboursFollowOneIsland) {
    HarbourWorld h;
    tr::TileLighting lighting;
    // Circles, an outline, the border flag and harbours are piled up first, so that
    // harbours_only() has something to clear in every field checked after it.
    lighting.circle(1, catchment(5, 5, 3));
    lighting.add_circle(catchment(20, 5, 3));
    lighting.set_outline(catchment(1, 1, 2));
    lighting.foreign_borders = true;
    EXPECT_EQ(lighting.circles.size(), 2u);
    lighting.harbour(h.world, h.table, 0, 10, 10);
    lighting.harbour(h.world, h.table, 0, 12, 12);
    EXPECT_EQ(lighting.harbours.size(), 2u);
    lighting.harbour(h.world, h.table, 3, 1, 1);  // another island drops the first's
    ASSERT_EQ(lighting.harbours.size(), 1u);
    EXPECT_EQ(lighting.harbour_island, 3u);
    // Changing the island replaces the harbours but leaves the outline alone.
    EXPECT_FALSE(lighting.outline.widths.empty());

    // Sets the mode and player and wipes the rest, including the world pointer, so no lookup can
    // go on using the world of an earlier harbour.
    lighting.harbours_only(2);
    EXPECT_EQ(lighting.mode, tr::TileLighting::circles_mode);
    EXPECT_EQ(lighting.player, 2);
    EXPECT_TRUE(lighting.circles.empty());
    EXPECT_TRUE(lighting.harbours.empty());
    EXPECT_EQ(lighting.harbour_world, nullptr);
    EXPECT_TRUE(lighting.outline.widths.empty());
    EXPECT_FALSE(lighting.foreign_borders);
    lighting.territory(0);
    EXPECT_EQ(lighting.mode, tr::TileLighting::territory_mode);
    EXPECT_EQ(tr::TileLighting{}.mode, tr::TileLighting::off);
    EXPECT_EQ(tr::TileLighting{}.player, 255);
}

}  // namespace
