/*
 * Checks how far a harbour building reaches, which city's post serves a tile, whether a post is
 * open for trade, and where a ship could found a new one. The Harbour fixture lays a Kontor and a
 * turned market on one island and adds a small second island away from the origin, so that island
 * and world cells differ. SiteWorld starts as open sea on which tests lay land and posts. The
 * building table goes into each query beside the world, since sizes and radii are read from it.
 */
#include "sim/fleet/harbour_reach.h"

#include <gtest/gtest.h>

#include "sim/paths/catchment.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

struct Harbour : testing::Test {
    assets::BuildingTable table = standard_table();
    World world{40, 40};

    void SetUp() override {
        // At the world origin, so its island cells and world cells are the same numbers.
        WorldIsland island = make_island(1, 0, 0, 30, 30, table.by_id(kGrass));
        ASSERT_TRUE(island.map.load(*table.by_id(kKontor), 10, 10, 0, 0, 0, 0, false, 0).ok());
        // The argument after the cell is the turn: 1 here, which swaps the market's width and
        // depth.
        ASSERT_TRUE(island.map.load(*table.by_id(kMarket), 20, 20, 1, 0, 0, 0, false, 0).ok());
        ASSERT_TRUE(world.add_island(std::move(island), &table).ok());
        // Its cell (2, 2) is world cell (34, 7), which exposes a query that forgets the island's
        // offset.
        WorldIsland far = make_island(2, 32, 5, 4, 4, table.by_id(kGrass));
        ASSERT_TRUE(world.add_island(std::move(far), &table).ok());
    }
};

TEST_F(Harbour, EvenBuildingsReachOneCellFurtherRightAndDown) {
    const struct {
        std::int32_t px, py;
        bool reached;
    } cases[] = {
        {16, 10, true}, {4, 10, false}, {5, 10, true}, {17, 10, false},
        {10, 16, true}, {10, 4, false}, {10, 5, true}, {10, 17, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(building_in_reach(world, table, 0, 10, 10, c.px, c.py), c.reached);
    }
    // Entry n is the half-width of the radius-5 disc n rows away from its centre.
    const std::vector<std::uint8_t>& row = circle_table(5);
    for (std::int32_t py = 3; py <= 18; ++py) {
        for (std::int32_t px = 3; px <= 18; ++px) {
            // The Kontor covers cells 10 and 11, so tiles beyond 10 are measured from 11: 16 is 5
            // away and in reach, 17 is 6 away and out, while 5 is the last one on the other side.
            const std::int32_t dy = py > 10 ? py - 11 : py - 10;
            const std::int32_t dx = px > 10 ? px - 11 : px - 10;
            // The row distance is tested first because it is the index into the table on the
            // right.
            const bool in = std::abs(dy) <= 5 && std::abs(dx) <= row[std::abs(dy)];
            EXPECT_EQ(building_in_reach(world, table, 0, 10, 10, px, py), in) << px << "," << py;
        }
    }
}

TEST_F(Harbour, ATurnedBuildingSwapsItsSizeAndAnEmptyCellIsOneTile) {
    // The 3 × 2 market turned once is 2 wide and 3 deep: centre (20, 21),
    // one cell further to the right only.
    EXPECT_TRUE(building_in_reach(world, table, 0, 20, 20, 26, 21));
    // To the left the reach is counted from column 20, and 14 is 6 away; to the right it is
    // counted from 21, so 26 was still in.
    EXPECT_FALSE(building_in_reach(world, table, 0, 20, 20, 14, 21));
    // Three rows deep, the market has a true middle row, 21, so it reaches five rows both ways: 16
    // to 26.
    EXPECT_TRUE(building_in_reach(world, table, 0, 20, 20, 20, 26));
    EXPECT_FALSE(building_in_reach(world, table, 0, 20, 20, 20, 27));
    EXPECT_TRUE(building_in_reach(world, table, 0, 20, 20, 20, 16));
    EXPECT_FALSE(building_in_reach(world, table, 0, 20, 20, 20, 15));
    // A plain grass cell: a disc of radius 5 round (2, 2).
    const std::vector<std::uint8_t>& row = circle_table(5);
    for (std::int32_t dy = -6; dy <= 6; ++dy) {
        for (std::int32_t dx = -6; dx <= 6; ++dx) {
            const bool in = std::abs(dy) <= 5 && std::abs(dx) <= row[std::abs(dy)];
            // The loops run to 6, one ring past the radius, so the edge is checked from both
            // sides.
            EXPECT_EQ(building_in_reach(world, table, 1, 2, 2, 34 + dx, 7 + dy), in) << dx << "," << dy;
        }
    }
}

TEST_F(Harbour, NoIslandOrACellOffItsMapReachesNothing) {
    EXPECT_FALSE(building_in_reach(world, table, 2, 0, 0, 0, 0));
    EXPECT_FALSE(building_in_reach(world, table, 0xFFFF, 0, 0, 0, 0));
    // Column 4 is the first one past the 4-wide island. The tile asked for is that very cell, so
    // distance cannot be the reason for the refusal.
    EXPECT_FALSE(building_in_reach(world, table, 1, 4, 0, 36, 5));
    EXPECT_FALSE(building_in_reach(world, table, 1, 0, 0xFFFFFFFF, 32, 5));
    // Subtracting a cell from these extremes in 32 bits would overflow, so the distance has to
    // survive them.
    EXPECT_FALSE(building_in_reach(world, table, 0, 10, 10, INT32_MIN, INT32_MAX));
}

}  // namespace
}  // namespace tavro::sim

namespace tavro::sim {
namespace {

using namespace fixture;

TEST_F(Harbour, TheFirstCityWhosePostReachesTheTile) {
    // City 0 has no post and has to be skipped; the answers below are positions in the world's
    // city list.
    world.add_city(make_city(0, 0));
    City near = make_city(0, 1);
    near.kontor_x = 10;
    near.kontor_y = 10;
    world.add_city(near);
    City also = make_city(0, 2);
    also.kontor_x = 12;
    also.kontor_y = 12;
    world.add_city(also);
    EXPECT_EQ(kontor_in_reach(world, table, 16, 10), std::optional<std::size_t>{1});
    EXPECT_EQ(kontor_in_reach(world, table, 14, 14), std::optional<std::size_t>{1});  // both reach it
    // Six columns from the Kontor's right edge, but five columns and two rows from (12, 12), so
    // the second post serves it.
    EXPECT_EQ(kontor_in_reach(world, table, 17, 14), std::optional<std::size_t>{2});
    EXPECT_EQ(kontor_in_reach(world, table, 0, 30), std::nullopt);
}

// The post's building decides first: without an indestructible one the owner does not matter, and
// player 255 or a defeated one still trades. With one, the owner has to be a person or computer
// still in play.
TEST(KontorOpen, AnIndestructiblePostTradesOnlyWhileItsOwnerPlaysOn) {
    const assets::BuildingTable table = standard_table();
    World world(40, 40);
    WorldIsland land = make_island(1, 0, 0, 20, 20, table.by_id(kGrass));
    ASSERT_TRUE(land.map.load(*table.by_id(kKontor), 2, 2, 0, 0, 0, 0, false, 0).ok());
    ASSERT_TRUE(land.map.load(*table.by_id(kOutpost), 10, 10, 0, 0, 0, 0, false, 0).ok());
    ASSERT_TRUE(world.add_island(std::move(land), &table).ok());
    ASSERT_TRUE(world.add_island(make_island(2, 30, 30, 5, 5), &table).ok());  // empty cells
    // The order gives the numbers used below: 2 is defeated, 3 gone, 4 nobody; 255 lies outside
    // the list.
    world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer),
                     make_player(PlayerKind::human, 0, PlayerState::defeated),
                     make_player(PlayerKind::computer, 0, PlayerState::gone),
                     make_player(PlayerKind::nobody)};
    const auto post = [](std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t owner) {
        City city = make_city(island, 0, owner);
        city.kontor_x = x;
        city.kontor_y = y;
        return city;
    };
    const struct {
        const char* name;
        City city;
        bool open;
    } cases[] = {
        {"no post", make_city(0, 0, 0), false},
        {"no building at the post", post(1, 1, 1, 2), true},
        {"an ordinary post of a defeated player", post(0, 2, 2, 2), true},
        {"an ordinary post named by another of its cells", post(0, 3, 3, 255), true},
        {"an indestructible post of a person", post(0, 10, 10, 0), true},
        {"an indestructible post of a computer", post(0, 11, 11, 1), true},
        {"an indestructible post of a defeated player", post(0, 10, 10, 2), false},
        {"an indestructible post of a gone player", post(0, 10, 10, 3), false},
        {"an indestructible post of player 255", post(0, 10, 10, 255), false},
        {"an indestructible post of a player of kind 2", post(0, 10, 10, 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kontor_open(world, table, c.city), c.open);
    }
}

// An island of sea pieces at the world origin, with land and posts laid on it.
struct SiteWorld {
    static constexpr std::uint32_t kSmallPost = 20901;  // 1 x 1 trading post, Radius 0

    assets::BuildingTable table;
    World world{60, 60};

    // The table has to be complete before the island is made from its sea entry. EXPECT is used
    // because a fatal assertion cannot return from a constructor.
    SiteWorld() {
        TableBuilder builder(standard_table());
        builder.add(kSmallPost, 1, 1, kKindBuilding, kProdKontor);
        table = builder.table;
        EXPECT_TRUE(world.add_island(make_island(1, 0, 0, 40, 40, table.by_id(kSea)), &table).ok());
    }

    // Replaces what lay on the cell, so tests can turn land back into sea. A failed assertion
    // leaves this helper but not the calling test.
    void lay(std::uint32_t id, std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(world.islands[0].map.load(*table.by_id(id), x, y, 0, 0, 255, 255, false, 0).ok());
    }
    std::optional<KontorSite> near(std::int32_t x, std::int32_t y) const {
        return kontor_site_near(world, table, x, y);
    }
};

TEST(KontorSite, NoneOnTheOpenSeaOrOffTheWorld) {
    SiteWorld w;
    w.lay(kGrass, 20, 20);
    // Inside the 60 x 60 world but beyond the 40 x 40 island.
    EXPECT_EQ(w.near(45, 45), std::nullopt);
    EXPECT_EQ(w.near(-1, 3), std::nullopt);
    EXPECT_EQ(w.near(3, 60), std::nullopt);
    EXPECT_EQ(w.near(21, 21), (KontorSite{0, 20, 20}));
    // Four columns away is the farthest distance that still finds the land.
    EXPECT_EQ(w.near(24, 20), (KontorSite{0, 20, 20}));
    EXPECT_EQ(w.near(25, 20), std::nullopt);  // beyond four cells
}

TEST(KontorSite, APostKeepsAtLeastEightCellsFree) {
    SiteWorld w;
    w.lay(SiteWorld::kSmallPost, 10, 10);
    for (std::int32_t x = 15; x <= 17; ++x) w.lay(kGrass, x, 10);
    // The land lies 5 to 7 cells from the post. Its own radius is 0, so the least distance of
    // eight is what blocks it.
    EXPECT_EQ(w.near(13, 10), std::nullopt);  // every land cell lies in the post's zone
    w.lay(kGrass, 19, 10);
    // Nine cells from the post and therefore free, three columns and one row from the ship.
    EXPECT_EQ(w.near(16, 9), (KontorSite{0, 19, 10}));
    // A larger Radius counts as it is.
    type_of(w.table, SiteWorld::kSmallPost).radius = 12;
    // Now 9 is less than 12, so the same cell is blocked; the change in the table takes effect at
    // the next query.
    EXPECT_EQ(w.near(16, 9), std::nullopt);
    // A market keeps its zone free as well.
    w.lay(kMarket, 30, 30);
    w.lay(kGrass, 30, 34);
    EXPECT_EQ(w.near(32, 34), std::nullopt);
}

TEST(KontorSite, NoWayThroughADiagonalGap) {
    // The post's zone takes the two land cells beside the site's corner; the
    // site itself lies just outside it, in the corner of the ship's disc.
    SiteWorld w;
    w.lay(SiteWorld::kSmallPost, 10, 10);
    w.lay(kGrass, 16, 15);
    w.lay(kGrass, 15, 16);
    w.lay(kGrass, 16, 16);
    EXPECT_EQ(w.near(13, 13), std::nullopt);
    // Opened on one side, the site is found.
    w.lay(kSea, 15, 16);
    // With (15, 16) turned to water, the search can step onto the site from its side instead of
    // having to slip between two blocked corners.
    EXPECT_EQ(w.near(13, 13), (KontorSite{0, 16, 16}));
}

TEST(KontorSite, EquallyNearSitesGoByTheNeighbourOrder) {
    SiteWorld w;
    w.lay(kGrass, 22, 20);  // east
    w.lay(kGrass, 20, 22);  // south
    // Both lie two cells away, and east is looked at before south.
    EXPECT_EQ(w.near(20, 20), (KontorSite{0, 22, 20}));
    w.lay(kGrass, 20, 18);  // north
    // North was laid last and still wins, so the order of directions decides and not the order of
    // laying.
    EXPECT_EQ(w.near(20, 20), (KontorSite{0, 20, 18}));
}

}  // namespace
}  // namespace tavro::sim
