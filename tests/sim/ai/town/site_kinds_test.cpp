#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> best(const AiPlayer& p) {
    const Search& s = p.search;
    return {s.best_x, s.best_y, s.end_x, s.end_y, s.best_score};
}

// A lane of three road tiles along row 10 from (12, 10) to (14, 10): one
// segment of length 2, walked from (12, 10) to (13, 10), back pointing east
// and across pointing north.
struct Lane : TownGame {
    explicit Lane(const std::vector<std::string>& rows = plain_rows(), Rules rules = {})
        : TownGame(rows, std::move(rules)) {
        row(10, 12, 14);
    }
};

TEST(HouseSites, TheBestHouseSiteIsTheOneTheScoresGive) {
    Lane t;
    t.put(kMarketplace, 16, 3);
    t.house(15, 12);
    t.put(kChapel, 14, 14);
    ASSERT_EQ(t.segments().size(), 1u);
    EXPECT_EQ(t.p().segments[0].x1, 12u);
    EXPECT_EQ(t.p().segments[0].dx, -1);
    // By hand: the market's origin (16, 3) adds 96 - 8 j, the house's (15,
    // 12) 32 - 8 j, the chapel's (14, 14) 56 - 8 j, j the ring:
    //   at (12, 10): (12, 8) 64 + 16 + 24 = 104; (12, 6) 80 + 0 + 8 = 88;
    //                (12, 11) 40 + 24 + 48 = 112; (12, 13) 24 + 24 + 56 = 104;
    //   at (13, 10), an odd step, less an eighth: (13, 8) 104 - 13 = 91;
    //                (13, 6) 88 - 11 = 77; (13, 11) 120 - 15 = 105; (13, 13)
    //                lies on the chapel.
    EXPECT_EQ(t.run(kHouse, 9, [&] { return t.e().search_houses(t.p()); }), 2);
    EXPECT_EQ(best(t.p()), std::make_tuple(12, 11, 13, 12, 112));
}

TEST(HouseSites, AMarketLinksHousesWithinTwelveRings) {
    // The market's origin 12 rings below the lowest candidates (rows 13 to
    // 14) links them with nothing from it; 13 rings below it does not. A
    // house beside them gives the score.
    for (const std::int32_t ring : {12, 13}) {
        SCOPED_TRACE(ring);
        Lane t(plain_rows(40, 34));
        t.house(15, 16);
        t.put(kMarketplace, 12, 15 + ring);
        t.run(kHouse, 9, [&] { return t.e().search_houses(t.p()); });
        if (ring == 12) {
            EXPECT_EQ(best(t.p()), std::make_tuple(12, 13, 13, 14, 24));
        } else {
            EXPECT_EQ(t.p().search.best_score, 0);
        }
    }
}

TEST(HouseSites, InsideTheZoneHousesGainByTheCentre) {
    // Twelve houses make a zone round the Kontor; a site at d within the
    // radius gains 65536 - 4 d, beyond it its score is divided.
    Town t;
    for (int i = 0; i < 12; ++i) t.house(2 + 3 * i, 20);
    const TownZone zone = *t.e().town_zone(t.p());
    ASSERT_TRUE(zone.valid);
    t.run(kHouse, 9, [&] { return t.e().search_houses(t.p()); });
    const Search& s = t.p().search;
    ASSERT_GT(s.best_score, 0);
    const std::int32_t d = zone_excess(zone, s.best_x, s.best_y, s.end_x, s.end_y) + zone.radius;
    EXPECT_LE(d, zone.radius);
    EXPECT_GE(s.best_score, 65536 - 4 * d);
}

TEST(PirateHouseSites, BeachAllRoundKeepsAPirateHouseAway) {
    // Beach all round a hole of ground for one site: its rings 0 and 1 take
    // 9 x 256 + 20 x 128 and more from 4000.
    std::vector<std::string> rows(30, std::string(40, 'b'));
    rows[8].replace(12, 2, "..");
    rows[9].replace(12, 2, "..");
    Lane t(rows);
    t.run(kHouse, 51, [&] { return t.e().search_pirate_houses(t.p()); });
    EXPECT_EQ(t.p().search.best_score, 0);

    // On bare ground every site scores 4000, the odd step less an eighth:
    // the first one stays.
    Lane plain;
    plain.run(kHouse, 51, [&] { return plain.e().search_pirate_houses(plain.p()); });
    EXPECT_EQ(best(plain.p()), std::make_tuple(12, 8, 13, 9, 4000));
}

TEST(WorkshopSites, WorkshopsSeekTheirRawMaterialAndAMarketByTheRoad) {
    Lane t;
    t.put(kMarketplace, 16, 3);
    t.put(kWoolFarm, 12, 13);  // bears wool, the weaver's raw material
    // By hand, across 1 to 2 and -2 to -1 at each position: the market's
    // origin adds 256 - 32 j (192 in ring 0), the wool farm's 384 - 32 j, the
    // farm's field ware takes 128 in ring 0 and 64 in ring 1 from each of
    // its four tiles:
    //   (12, 8): market j 4: 128; farm j 3: 288; = 416
    //   (12, 11): market j 5: 96; farm 384 - 2 x 128 - 2 x 64; = 96
    //   (13, 8), odd, less a quarter: market j 3: 160; farm j 3: 288; 448 - 112 = 336
    //   (13, 11): market j 5: 96; farm as before; 96 - 24 = 72
    t.run(kWorkshop, 30, [&] { return t.e().search_workshop(t.p(), false); });
    EXPECT_EQ(best(t.p()), std::make_tuple(12, 8, 13, 9, 416));
}

TEST(WorkshopSites, TheToolsmithTakesAnyLinkedSiteByTheRoad) {
    // Beach all round takes far more than the market gives; under the own AI
    // the toolsmith's slot still scores at least 1.
    std::vector<std::string> rows(30, std::string(40, 'b'));
    rows[8].replace(12, 2, "..");
    rows[9].replace(12, 2, "..");
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Rules rules;
        rules.bugs.classic_ai = classic;
        Lane t(rows, rules);
        t.put(kMarketplace, 16, 3);
        t.run(kWorkshop, 24, [&] { return t.e().search_workshop(t.p(), false); });
        EXPECT_EQ(t.p().search.best_score > 0, !classic);
    }
}

TEST(PublicSites, PublicBuildingsGoWhereHousesLackTheService) {
    Lane t;
    t.house(12, 4, 0);     // lacks the service
    t.house(20, 20, 0);    // out of reach
    t.house(16, 8, 0x10);  // has it
    const halvkit::core::Random before = t.w().random[Engine::kComputerStream];
    t.segments();
    t.e().start_search(t.p(), t.type(kChapel), 17, false);
    t.p().search.mask = 0x10;
    int calls = 1;
    while (!t.e().search_public(t.p())) ++calls;
    EXPECT_EQ(calls, 3);  // the lane's three positions, each with a site
    // North of the lane both houses are in reach, one lacking: 32 + 4 and a
    // draw below 24 for each candidate, the 1 x 1 chapel's turned one too;
    // south of it the lacking house is 6 rows off: 0 and no draw.
    halvkit::core::Random draws = before;
    std::int32_t top = 0;
    for (int i = 0; i < 6; ++i)
        top = std::max<std::int32_t>(top, 36 + static_cast<std::int32_t>(draws.below(24)));
    EXPECT_EQ(t.w().random[Engine::kComputerStream], draws);
    EXPECT_EQ(t.p().search.best_score, top);
    EXPECT_EQ(t.p().search.market_distance, 1);

    // Where every house in reach has the service nothing is found, and
    // nothing drawn.
    Lane served;
    served.house(12, 3, 0x10);
    const halvkit::core::Random kept = served.w().random[Engine::kComputerStream];
    served.segments();
    served.e().start_search(served.p(), served.type(kChapel), 17, false);
    served.p().search.mask = 0x10;
    while (!served.e().search_public(served.p())) {
    }
    EXPECT_EQ(served.p().search.best_score, 0);
    EXPECT_EQ(served.w().random[Engine::kComputerStream], kept);
}

TEST(MilitarySites, MilitaryBuildingsStandByTheMarket) {
    Lane t;
    t.put(kMarketplace, 16, 3);
    t.run(kCastle, 36, [&] { return t.e().search_military(t.p()); });
    // 1000 + 576 - 64 j: the 2 x 3 castle north of (12, 10) has the market's
    // origin in ring 3, the turned one in ring 4, those south in ring 7; at
    // (13, 10) ring 3 again, which does not beat the first.
    EXPECT_EQ(best(t.p()), std::make_tuple(12, 7, 13, 9, 1000 + 576 - 64 * 3));
    EXPECT_EQ(t.p().search.turned, 0u);
}

TEST(MonumentSites, MonumentsGoAmongHouses) {
    Lane t;
    t.house(10, 5);
    t.house(16, 5);
    t.run(kMonument, 42, [&] { return t.e().search_denkmal(t.p()); });
    // North of the lane the monument would stand on the road; south of it
    // the anchor's 8 rings see all eight house tiles.
    EXPECT_EQ(best(t.p()), std::make_tuple(12, 11, 12, 11, 8));
}

TEST(MarketSites, ANewMarketNeedsFreeLandAndDistanceFromTheOthers) {
    struct Case {
        const char* what;
        std::int32_t kontor_x;
        char land;             // beyond the city's strip
        std::int32_t nearest;  // 0: no site
    };
    const Case cases[] = {
        {"six rings off the Kontor", 5, ',', 6},
        {"four rings off it", 7, ',', 0},
        {"no free land", 5, '.', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows(30, std::string(40, c.land));
        for (std::size_t y = 5; y <= 15; ++y) rows[y].replace(4, 14, std::string(14, '.'));
        Lane t(rows);
        t.kontor(c.kontor_x, 11);
        t.e().plan_of(t.p(), kIsland, 0);
        t.run(kMarketplace, 8, [&] { return t.e().search_market(t.p()); });
        EXPECT_EQ(t.p().search.best_score > 0, c.nearest != 0);
        if (c.nearest != 0) {
            EXPECT_EQ(t.p().search.market_distance, c.nearest);
            EXPECT_EQ(t.p().search.turned, 1u);  // only the three-along sites fit the short lane
        }
    }
    Lane none;
    none.run(kMarketplace, 8, [&] { return none.e().search_market(none.p()); });
    EXPECT_EQ(none.p().search.best_score, 0);  // no city plan: finished at once
}

TEST(ClaimSites, AClaimWithoutATargetEndsAtOnce) {
    Lane t;
    t.segments();
    t.e().start_search(t.p(), t.type(kClaimTower), 60, true);
    EXPECT_TRUE(t.e().search_claim(t.p()));
    EXPECT_EQ(t.p().search.best_score, 0);
    // A target two tiles north of the lane is covered from the first site.
    t.e().start_search(t.p(), t.type(kClaimTower), 60, true);
    t.p().search.claim_x = 13;
    t.p().search.claim_y = 4;
    t.p().search.market_distance = 100;
    while (!t.e().search_claim(t.p())) {
    }
    EXPECT_GT(t.p().search.best_score, 16384);
}

TEST(HunterSites, HuntersNeedGameWithinTheirRings) {
    Lane none;
    none.put(kMarketplace, 16, 3);
    none.run(kLodge, 32, [&] { return none.e().search_hunter(none.p()); });
    EXPECT_EQ(none.p().search.best_score, 0);

    Lane t;
    t.put(kMarketplace, 16, 3);
    WorldIsland::DeerSpot& ground = t.w().islands[kIsland].slots[0];
    ground.present = 1;
    ground.x = 12;
    ground.y = 20;
    // A walk of six steps at least: the short lane has one position, and of
    // its two equal sites the later one wins.
    EXPECT_EQ(t.run(kLodge, 32, [&] { return t.e().search_hunter(t.p()); }), 1);
    EXPECT_EQ(t.p().search.best_x, 12);
    EXPECT_GT(t.p().search.best_score, 0);
    EXPECT_EQ(t.p().search.best_y, 11);
}

}  // namespace
}  // namespace tavro::sim::ai
