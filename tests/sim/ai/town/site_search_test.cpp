#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

Segment row_segment(std::uint32_t x_end, std::uint32_t y, std::uint32_t length) {
    Segment s;
    s.x0 = x_end - length;
    s.y0 = y;
    s.x1 = x_end;
    s.y1 = y;
    s.dx = 1;
    s.length = length;
    return s;
}

TEST(SiteSearch, StartingResetsTheSearchToTheFirstSegment) {
    TownGame t;
    const AiPlayer filled = fixture::filled_record(kComputer, 2);
    t.p().search = filled.search;
    t.p().segments = {row_segment(12, 5, 4), row_segment(30, 9, 6)};
    const Engine::SiteTally before = t.e().site_tally(t.p());
    t.e().start_search(t.p(), t.type(kChapel), 17, false);
    Search expected;
    expected.x = 12;
    expected.y = 5;
    expected.left = 4;
    expected.start_x = 12;
    expected.start_y = 5;
    expected.placement = 5;  // the chapel's radius
    expected.building = kChapel;
    expected.slot = 17;
    EXPECT_EQ(t.p().search, expected);
    EXPECT_EQ(expected.aux_x, -1);
    EXPECT_EQ(expected.move_lack, -1);
    // The tally is the decision log's: without the log it is left alone.
    EXPECT_EQ(t.e().site_tally(t.p()).sites, before.sites);

    t.e().start_search(t.p(), t.type(kChapel), 17, true);
    EXPECT_EQ(t.p().search.x, 8);
    EXPECT_EQ(t.p().search.start_x, 8);
    EXPECT_EQ(t.p().search.left, 4);

    t.p().segments.clear();
    t.p().search = filled.search;
    t.e().start_search(t.p(), t.type(kChapel), 17, false);
    EXPECT_EQ(std::tie(t.p().search.x, t.p().search.y, t.p().search.left), std::make_tuple(0, 0, 0));
    EXPECT_TRUE(t.e().search_houses(t.p()));  // no segment: finished at once
    EXPECT_EQ(t.p().search.best_score, 0);
}

TEST(SiteSearch, TheWalkVisitsEachSegmentFromItsEnd) {
    struct Case {
        std::uint32_t length;
        std::int32_t min_steps;
        int positions;
    };
    for (const Case c :
         {Case{0, 1, 1}, Case{1, 1, 2}, Case{5, 1, 6}, Case{0, 2, 1}, Case{1, 2, 1}, Case{5, 2, 5}}) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " min_steps " << c.min_steps);
        TownGame t;
        t.p().segments = {row_segment(20, 5, c.length), row_segment(30, 9, 3)};
        t.e().start_search(t.p(), t.type(kHouse), 9, false);
        std::vector<std::int32_t> xs{t.p().search.x};
        while (t.e().advance_cursor(t.p(), c.min_steps) && t.p().search.segment == 0)
            xs.push_back(t.p().search.x);
        EXPECT_EQ(static_cast<int>(xs.size()), c.positions);
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(xs[i], 20 - static_cast<std::int32_t>(i));
        // The next segment starts at its end.
        EXPECT_EQ(t.p().search.segment, 1);
        EXPECT_EQ(t.p().search.x, 30);
        EXPECT_EQ(t.p().search.start_x, 30);
        EXPECT_EQ(t.p().search.left, 3);
        while (t.e().advance_cursor(t.p(), c.min_steps)) {
        }
        EXPECT_FALSE(t.e().advance_cursor(t.p(), c.min_steps));
        EXPECT_EQ(t.p().search.segment, 2);
    }
}

TEST(SiteSearch, OneCallWeighsOnePlaceablePositionOrThirtyTwoWithout) {
    // All land beside the road is another city's: nothing is placeable.
    std::vector<std::string> rows(20, std::string(40, 'o'));
    TownGame blocked(rows);
    blocked.kontor(1, 1);
    blocked.row(10, 2, 38);  // a segment of length 36
    blocked.segments();
    ASSERT_EQ(blocked.p().segments.size(), 1u);
    const Segment first = blocked.p().segments.front();
    blocked.e().start_search(blocked.p(), blocked.type(kHouse), 9, false);
    EXPECT_FALSE(blocked.e().search_houses(blocked.p()));
    EXPECT_EQ(blocked.p().search.left, static_cast<std::int32_t>(first.length) - 32);
    EXPECT_EQ(blocked.p().search.x, static_cast<std::int32_t>(first.x1) - 32 * first.dx);
    EXPECT_TRUE(blocked.e().search_houses(blocked.p()));  // the last four positions

    Town open;
    open.segments();
    open.e().start_search(open.p(), open.type(kHouse), 9, false);
    const std::int32_t left = open.p().search.left;
    EXPECT_FALSE(open.e().search_houses(open.p()));
    EXPECT_EQ(open.p().search.left, left - 1);
}

TEST(SiteSearch, ThePlacementTestPassesWhatOnlyLacksMoneyOrMaterials) {
    struct Case {
        const char* what;
        std::uint32_t assets::BuildingType::*cost;
        bool money;
        bool passes;
    };
    const Case cases[] = {
        {"free", nullptr, false, true},
        {"gold", nullptr, true, true},
        {"tools", &assets::BuildingType::cost_tools, false, true},
        {"wood", &assets::BuildingType::cost_wood, false, true},
        {"bricks", &assets::BuildingType::cost_bricks, false, true},
        {"cannons", &assets::BuildingType::cost_cannons, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Town t;
        t.city().stock.assign(64, 0);
        t.w().players[kComputer].gold = 0;
        assets::BuildingType& house = fixture::type_of(t.g.game.buildings, kHouse);
        if (c.cost != nullptr) house.*c.cost = 32;
        if (c.money) house.cost_money = 50;
        EXPECT_EQ(t.e().can_place(t.p(), house, 10, 10, 2, 2), c.passes);
        if (c.cost != nullptr || c.money) {
            EXPECT_NE(t.e().probe_plan.items.front().refusal, BuildRefusal::ok);
        }
    }
    Town t;
    t.house(10, 10);
    EXPECT_FALSE(t.e().can_place(t.p(), t.type(kHouse), 11, 10, 2, 2));  // on the house
    // Land of the other city gives a plan of that city.
    for (std::int32_t y = 20; y < 24; ++y)
        for (std::int32_t x = 20; x < 24; ++x) t.map().set_owner(x, y, 0, 1);
    EXPECT_FALSE(t.e().can_place(t.p(), t.type(kHouse), 21, 21, 2, 2));
    // Off the island nothing is checked.
    t.e().probe_plan.city = 77;
    EXPECT_FALSE(t.e().can_place(t.p(), t.type(kHouse), 39, 10, 2, 2));
    EXPECT_FALSE(t.e().can_place(t.p(), t.type(kHouse), -1, 10, 2, 2));
    EXPECT_EQ(t.e().probe_plan.city, 77);
}

TEST(SiteSearch, TheRingScanVisitsEveryTileAtEachDistanceOnce) {
    TownGame t;
    // A sea tile of no city and a tile of the other city beside the 2 x 2.
    t.put(kHouse, 10, 10);
    ASSERT_TRUE(t.map().load(t.type(kSea), 9, 9, 0, 0, 255, 255, true, 0).ok());
    t.map().set_owner(12, 12, 0, 1);
    const auto visit = [&](RingFilter filter, std::int32_t n) {
        std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> seen(static_cast<std::size_t>(n));
        t.e().rings(t.p(), filter, 10, 10, 11, 11, n,
                    [&](const Tile&, std::int32_t x, std::int32_t y, std::int32_t j) {
                        seen[static_cast<std::size_t>(j)].emplace_back(x, y);
                    });
        return seen;
    };
    const auto all = visit(RingFilter::all, 2);
    EXPECT_EQ(all[0].size(), 12u);
    EXPECT_EQ(all[1].size(), 20u);
    EXPECT_EQ(std::set(all[1].begin(), all[1].end()).size(), 20u);
    EXPECT_EQ(all[0].front(), std::make_pair(9, 9));  // the top row first, left to right
    EXPECT_EQ(all[0][4], std::make_pair(9, 10));      // then left and right, row by row
    EXPECT_EQ(all[0][5], std::make_pair(12, 10));
    EXPECT_EQ(all[0].back(), std::make_pair(12, 12));
    EXPECT_EQ(visit(RingFilter::city, 1)[0].size(), 10u);         // neither the sea nor the other city
    EXPECT_EQ(visit(RingFilter::city_or_sea, 1)[0].size(), 11u);  // the sea but not the other city
    // At the island's edge what lies off it is skipped.
    std::size_t corner = 0;
    t.e().rings(t.p(), RingFilter::all, 0, 0, 1, 1, 1,
                [&](const Tile&, std::int32_t, std::int32_t, std::int32_t) { ++corner; });
    EXPECT_EQ(corner, 5u);
}

TEST(SiteSearch, TheTownZoneNeedsTwelveHousesAndIsKeptUntilTheIslandChanges) {
    Town t;
    for (int i = 0; i < 11; ++i) t.house(2 + 3 * i, 12);
    EXPECT_FALSE(t.e().town_zone(t.p())->valid);
    t.house(2, 16);
    const TownZone zone = *t.e().town_zone(t.p());
    ASSERT_TRUE(zone.valid);
    EXPECT_GE(zone.radius, 8);
    EXPECT_LE(zone.radius, 30);
    // Kept while no tile changes, though the houses do.
    t.w().houses.clear();
    EXPECT_TRUE(t.e().town_zone(t.p())->valid);
    t.put(kDirtRoad, 30, 25);
    EXPECT_FALSE(t.e().town_zone(t.p())->valid);
}

// The zone's centre and radius by hand: the style gives the density and the
// shift, the market nearest to the Kontor the centre.
TEST(SiteSearch, TheTownZoneCentreIsTheNearestMarketMovedByTheStyle) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TownGame t(plain_rows(60, 50));
        t.p().style_seed = seed;
        t.kontor(20, 20);
        // Two markets at the same distance from the anchor (21, 21): the one
        // met first row by row wins; its centre is origin + (2, 1).
        t.market(29, 14);  // centre (31, 15): dx 10, dy -6
        t.market(9, 26);   // centre (11, 27): dx -10, dy 6
        for (int i = 0; i < 12; ++i) t.house(2 + 3 * i, 45);
        const TownStyle style = town_style(seed, kIsland, 0);
        std::int32_t cx = 31;
        std::int32_t cy = 15;
        if (style.zone_shift != 0) {
            const std::int64_t root = static_cast<std::int64_t>(isqrt32(10 * 10 + 6 * 6));
            cx += static_cast<std::int32_t>(10 * static_cast<std::int64_t>(style.zone_shift) / root);
            cy += static_cast<std::int32_t>(-6 * static_cast<std::int64_t>(style.zone_shift) / root);
        }
        const TownZone zone = *t.e().town_zone(t.p());
        ASSERT_TRUE(zone.valid);
        EXPECT_EQ(zone.x, cx);
        EXPECT_EQ(zone.y, cy);
        // Every tile of bare ground counts: the radius is the first circle
        // from 8 on holding (12 + 12) x density of them.
        const std::int64_t target = 24 * std::int64_t{style.base_size};
        std::int64_t counted = 0;
        std::int32_t radius = 30;
        std::vector<std::int64_t> at(31);
        for (std::int32_t y = std::max(0, cy - 30); y <= std::min(49, cy + 30); ++y) {
            for (std::int32_t x = std::max(0, cx - 30); x <= std::min(59, cx + 30); ++x) {
                const std::uint64_t d =
                    isqrt32(std::int64_t{x - cx} * (x - cx) + std::int64_t{y - cy} * (y - cy));
                const Tile tile = t.e().tile(kIsland, x, y);
                const bool counts =
                    tile.kind == town_kind::kGround || tile.kind == town_kind::kRoad ||
                    (tile.kind == town_kind::kBuilding &&
                     (tile.prod_kind == town_prod::kHouse || tile.prod_kind == town_prod::kMarket));
                if (d <= 30 && counts) ++at[d];
            }
        }
        for (std::int32_t r = 0; r <= 30; ++r) {
            counted += at[static_cast<std::size_t>(r)];
            if (r >= 8 && counted >= target) {
                radius = r;
                break;
            }
        }
        EXPECT_EQ(zone.radius, radius);
        EXPECT_EQ(zone.radius, 8);  // a small target is met at once
    }
}

TEST(SiteSearch, TheTownZoneReachesThirtyWhereTheLandRunsOut) {
    // A town of rock but for the Kontor's row: too little land for the target.
    std::vector<std::string> rows(50, std::string(60, 'r'));
    TownGame t(rows);
    t.kontor(28, 23);
    for (int i = 0; i < 12; ++i) t.house(1 + 4 * i, 1);
    const TownZone zone = *t.e().town_zone(t.p());
    ASSERT_TRUE(zone.valid);
    EXPECT_EQ(zone.radius, 30);
    EXPECT_EQ(std::make_pair(zone.x, zone.y), std::make_pair(29, 24));  // the anchor, no market
}

TEST(SiteSearch, CartReachFollowsTheMarketsRoadsAndThePlannedOnes) {
    // The Kontor's catchment (radius 12) holds the road along row 8; the
    // market's (radius 10) reaches further east.
    Town t;
    // A footprint beside the road is served; one two tiles off it is not,
    // unless the road tile between is planned with it.
    EXPECT_TRUE(t.e().cart_reaches(t.p(), 8, 9, 9, 10, {}));
    EXPECT_FALSE(t.e().cart_reaches(t.p(), 8, 10, 9, 11, {}));
    BuildItem road;
    road.building = kDirtRoad;
    road.x = 8;
    road.y = 9;
    EXPECT_TRUE(t.e().cart_reaches(t.p(), 8, 10, 9, 11, std::span<const BuildItem>(&road, 1)));
    // A planned tile outside every catchment joins nothing.
    BuildItem far = road;
    far.x = 39;
    far.y = 29;
    EXPECT_FALSE(t.e().cart_reaches(t.p(), 38, 27, 39, 28, std::span<const BuildItem>(&far, 1)));
    EXPECT_FALSE(t.e().cart_reaches(t.p(), 9, 9, 8, 10, {}));  // empty
    const Engine::CartReach& grids = t.e().cart_reach(t.p());
    EXPECT_EQ(grids.width, 40u);
    EXPECT_EQ(grids.covered.size(), 40u * 30u);
    // Bit 0 the Kontor, bit 1 the market, in the production list's order.
    EXPECT_EQ(grids.covered[8 * 40 + 3], 1u);
    EXPECT_EQ(grids.covered[8 * 40 + 14], 3u);
    EXPECT_EQ(grids.reached[8 * 40 + 14], 3u);
    EXPECT_EQ(grids.reached[10 * 40 + 14], 0u);
}

TEST(SiteSearch, MarketDistanceAndHouseServices) {
    TownGame bare;
    EXPECT_EQ(bare.e().market_distance(bare.p(), 5, 5), 32768);
    Town t;
    // The Kontor's centre (3, 6), the market's (22, 6).
    EXPECT_EQ(t.e().market_distance(t.p(), 3, 10), 4);
    EXPECT_EQ(t.e().market_distance(t.p(), 26, 9), 4 + 3 / 2);
    t.house(30, 20, 0x30);
    EXPECT_EQ(t.e().house_services(kIsland, 30, 20), 0x30u);
    EXPECT_EQ(t.e().house_services(kIsland, 31, 20), 0u);
    EXPECT_EQ(t.e().house_services(kIsland, -1, 70000), 0u);
}

TEST(SiteSearch, DepositAccessFindsTheCitysSlopeFirst) {
    // A one-tile mountain at (9, 10): an unowned slope right of it, met
    // first, and the city's slope left of it.
    std::vector<std::string> rows = plain_rows();
    rows[10].replace(8, 3, "srS");
    TownGame t(rows);
    assets::IslandHeader::Deposit deposit;
    deposit.x = 9;
    deposit.y = 10;
    std::int32_t x = -1;
    std::int32_t y = -1;
    EXPECT_EQ(t.e().deposit_access(t.p(), deposit, x, y), 0);
    // Both free: the first of equal distance stays.
    t.map().set_owner(8, 10, 255, 255);
    EXPECT_EQ(t.e().deposit_access(t.p(), deposit, x, y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10));
    t.map().set_owner(8, 10, 0, 1);
    t.map().set_owner(10, 10, 0, 1);
    EXPECT_EQ(t.e().deposit_access(t.p(), deposit, x, y), 2);
}

}  // namespace
}  // namespace tavro::sim::ai
