// The walks to the coast and the mountains, the fisher's site and path, the
// open land for fields, and the step-wise fisher, shipyard and mine searches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/coast_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::coast;

Rules coast_classic() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// Paints the cells from (x, y) eastwards: '-' road, '.' ground, 'b' beach,
// '~' sea of no city, 'W' wall, 's' slope, 'r' rock.
void paint_line(EdgeTown& t, std::int32_t x, std::int32_t y, const std::string& cells) {
    for (const char c : cells) {
        switch (c) {
            case '-':
                t.paint(kDirtRoad, x, y);
                break;
            case 'b':
                t.paint(kBeach, x, y);
                break;
            case '~':
                t.paint(kSea, x, y, 255);
                break;
            case 'W':
                t.paint(kWall, x, y);
                break;
            case 's':
                t.paint(kSlope, x, y);
                break;
            case 'r':
                t.paint(kRock, x, y);
                break;
            default:
                t.paint(kGround, x, y);
                break;
        }
        ++x;
    }
}

TEST(CoastWalks, ACoastWalkCrossesARoadOnlyWithOneOpenCellBehind) {
    struct Case {
        const char* cells;
        bool water_ahead;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"-.-b~", false, 2},
        {"-..-b~", false, Engine::kNoWalk},
        {"-b~", true, 1},
        {"..b..", false, 3},
        {"..b..", true, Engine::kNoWalk},  // land on both cells beyond the beach
        {"..b.~", true, 3},
        {"...............b", false, 16},
        {"................b", false, Engine::kNoWalk},  // beyond 16 cells
        {"-.Wb~", false, Engine::kNoWalk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        EdgeTown t(plain_rows());
        paint_line(t, 5, 10, c.cells);
        int x = -1;
        int y = -1;
        EXPECT_EQ(t.e().coast_walk(t.p(), 5, 10, 0, &x, &y, c.water_ahead), c.want);
        if (c.want != Engine::kNoWalk) {
            EXPECT_EQ(x, 5 + static_cast<int>(std::string(c.cells).find('b')));
            EXPECT_EQ(y, 10);
        }
    }
}

TEST(CoastWalks, AMountainWalkNeedsRockBehindASlopeBesideASlope) {
    struct Case {
        const char* what;
        const char* cells;  // from (5, 10) east; a second slope lies at (12, 9)
        std::uint8_t ware;
        bool deposit;
        int max_steps;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"stone needs no deposit", "-......sr", kEdgeStones, true, 13, 7},
        {"ore without a deposit", "-......sr", kEdgeOre, true, 13, Engine::kNoWalk},
        {"ore, deposits not asked", "-......sr", kEdgeOre, false, 13, 7},
        {"too far for the walk", "-......sr", kEdgeStones, true, 7, Engine::kNoWalk},
        {"no rock behind", "-......s.", kEdgeStones, true, 13, Engine::kNoWalk},
        {"a wall in the way", "-..W...sr", kEdgeStones, true, 13, Engine::kNoWalk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeTown t(plain_rows());
        paint_line(t, 5, 10, c.cells);
        t.paint(kSlope, 12, 9);
        int x = -1;
        int y = -1;
        EXPECT_EQ(t.e().mountain_walk(t.p(), 5, 10, 0, c.ware, &x, &y, c.max_steps, c.deposit, false),
                  c.want);
        if (c.want != Engine::kNoWalk) {
            EXPECT_EQ(x, 12);
            EXPECT_EQ(y, 10);
        }
    }
    EdgeTown lone(plain_rows());
    paint_line(lone, 5, 10, "-......sr");
    EXPECT_EQ(lone.e().mountain_walk(lone.p(), 5, 10, 0, kEdgeStones, nullptr, nullptr, 13, false, false),
              Engine::kNoWalk)
        << "a slope with no slope beside it";
}

TEST(CoastWalks, AMarkingMountainWalkAddsThePlayerOnceAndChoosesTheOreMine) {
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep);
        EdgeOptions options;
        options.deep_mine = deep;
        EdgeTown t(plain_rows(), {}, options);
        paint_line(t, 5, 10, "-......sr");
        t.paint(kSlope, 12, 9);
        t.deposit(kEdgeOre, 13, 10);
        t.deposit(kEdgeOre, 13, 10, 0);  // used up
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(t.e().mountain_walk(t.p(), 5, 10, 0, kEdgeOre, nullptr, nullptr, 13, true, true), 7u);
        }
        EXPECT_EQ(t.deposit_at(0).known.bits, 1u << kComputer);
        EXPECT_EQ(t.deposit_at(0).known.more, nullptr);
        EXPECT_EQ(t.deposit_at(1).known.bits, 0u);
        EXPECT_EQ(t.s().building, deep ? kEdgeDeepMine : kEdgeOreMine);
    }
}

TEST(CoastWalks, FieldLandWantsAMarketAndSixtyFreeFieldCells) {
    // No city's grass in rows 15 to 19 and columns 15 to 26: 60 cells, all
    // in the square of (21, 15) and (21, 18) only.
    std::vector<std::string> rows = plain_rows();
    for (std::size_t y = 15; y <= 19; ++y) rows[y].replace(15, 12, std::string(12, 'G'));
    struct Case {
        const char* what;
        bool market;
        bool one_cell_less;
        bool found;
    };
    const Case cases[] = {
        {"sixty cells", true, false, true},
        {"no market", false, false, false},
        {"fifty-nine cells", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeTown t(rows);
        if (c.market) t.market(2, 2);
        if (c.one_cell_less) t.paint(kGround, 26, 19, 255);
        std::int32_t x = -1;
        std::int32_t y = -1;
        EXPECT_EQ(t.e().field_land(t.p(), x, y), c.found);
        if (c.found) {
            EXPECT_EQ(x, 21);
            EXPECT_EQ(y, 15) << "nearer to the market than (21, 18)";
        }
    }
}

TEST(CoastWalks, AFisherSiteCountsFishAndMarketsAndShunsARivalFisher) {
    struct Case {
        const char* what;
        std::int32_t rival_x;  // another fisher on the beach, -1 none
        bool market;
        FisherSite want;
    };
    // 8 x 4 sea tiles within 6 of (38, 4), each worth twice its base value.
    const FisherSite alone{true, 32, 32 * 2 * kFishBase};
    const Case cases[] = {
        {"alone", -1, true, alone},
        {"a fisher 9 tiles off", 29, true, alone},
        {"a fisher 8 tiles off", 30, true, {true, -100000, 32 * 2 * kFishBase - 32768}},
        {"no market in reach", -1, false, {false, 32, 32 * 2 * kFishBase}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeTown t(shore_rows(4));
        if (c.market) t.market(30, 5);
        if (c.rival_x >= 0) t.put(kFisher, c.rival_x, 4);
        EXPECT_EQ(t.e().fisher_site(t.p(), 38, 4), c.want);
    }
}

TEST(CoastWalks, TheFisherSearchTakesTheCoastNorthOfTheRoadUnderTheOwnAi) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        CoastTown t(classic ? coast_classic() : Rules{});
        ASSERT_EQ(t.segments().size(), 1u);
        t.start(kFisher, 31);
        EXPECT_FALSE(t.e().search_fisher(t.p()));
        EXPECT_TRUE(t.e().search_fisher(t.p()));
        if (classic) {
            EXPECT_EQ(t.s().best_score, 0) << "the classic AI does not look north of this road";
            continue;
        }
        EXPECT_EQ(t.s().best_score, 32 * 2 * kFishBase);
        EXPECT_EQ(t.s().best_x, 38);
        EXPECT_EQ(t.s().best_y, 4);
        EXPECT_EQ(t.s().market_distance, 0) << "the segment's index";
        EXPECT_EQ(t.s().progress, 1) << "the walk began before the segment";
    }
}

TEST(CoastWalks, APirateFisherIgnoresTheFishButNotTheMarket) {
    // One row of sea: 8 fish tiles within 6 of the beach at (38, 1), which
    // the walk north from (38, 5) reaches; too few for a settler's fisher.
    for (const bool market : {true, false}) {
        for (const bool pirate : {true, false}) {
            SCOPED_TRACE(testing::Message() << "market " << market << ", pirate " << pirate);
            EdgeTown t(shore_rows(1));
            if (market) t.market(30, 2);
            t.row(5, 2, 37);
            t.p().pirate = pirate;
            t.start(kFisher, 31);
            while (!t.e().search_fisher(t.p())) {
            }
            EXPECT_EQ(t.s().best_score, market && pirate ? 8 * 2 * kFishBase : 0);
        }
    }
}

TEST(CoastWalks, LackingOnlyCannonsKeepsAFisherSiteButDropsAYardSite) {
    EdgeOptions options;
    options.yard_cannons = 32;
    options.fisher_cannons = 32;
    CoastTown t({}, options);
    t.city().stock[t.g.game.buildings.cannons_ware] = 0;
    t.start(kFisher, 31);
    while (!t.e().search_fisher(t.p())) {
    }
    EXPECT_GT(t.s().best_score, 0);

    for (const std::uint32_t cannons : {0u, 32u}) {
        SCOPED_TRACE(cannons);
        options.yard_cannons = cannons;
        CoastTown yard(coast_classic(), options);
        yard.city().stock[yard.g.game.buildings.cannons_ware] = 0;
        yard.start(kEdgeLargeYard, 25);
        EXPECT_FALSE(yard.e().search_shipyard(yard.p()));
        EXPECT_EQ(yard.s().best_score, cannons == 0 ? 3 : 0);
    }
}

TEST(CoastWalks, AShipyardStepWalksThirtyTwoPositionsOrStopsAtTheFirstSite) {
    struct Case {
        const char* what;
        bool coast;
        std::int32_t left_after;  // steps left on the 35-step segment
    };
    const Case cases[] = {
        {"no coast: 32 positions", false, 3},
        {"a site at the first position", true, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeTown t(c.coast ? shore_rows(4) : plain_rows(), coast_classic());
        t.row(8, 2, 37);
        t.start(kEdgeLargeYard, 25);
        ASSERT_EQ(t.s().left, 35);
        EXPECT_FALSE(t.e().search_shipyard(t.p()));
        EXPECT_EQ(t.s().left, c.left_after);
        if (!c.coast) continue;
        // Walked north from (2, 8): three open cells and the beach.
        EXPECT_EQ(t.s().best_score, 3);
        EXPECT_EQ(t.s().best_x, 1);
        EXPECT_EQ(t.s().best_y, 4);
        EXPECT_EQ(t.s().turned, 3u);
        EXPECT_EQ(t.s().aux_x, 2);
        EXPECT_EQ(t.s().aux_y, 7);
        EXPECT_EQ(t.s().market_distance, 4);
        // A site of the same score met further on stops the step too.
        EXPECT_FALSE(t.e().search_shipyard(t.p()));
        EXPECT_EQ(t.s().left, 33);
        EXPECT_EQ(t.s().best_x, 1);
    }
}

// Under the own AI a yard site must look out on open sea and be in its
// carriers' reach of a store of the city. A site refused for the store
// still ends the step, as any site met does; one without open sea is not
// met at all, so the step walks on to its 32nd position.
TEST(CoastWalks, TheOwnAisYardSiteNeedsOpenSeaAndAStoreItsCarriersReach) {
    enum class Store { near, far, none, other_city };
    struct Case {
        const char* what;
        bool lagoon;  // land of no city on the island's top row, beyond the sea
        Store store;
        bool carrier;
        std::int32_t own_score;
        std::int32_t own_left;
    };
    const Case cases[] = {
        {"open sea, the Kontor in reach", false, Store::near, true, 3, 34},
        {"a lagoon ahead", true, Store::near, true, 0, 3},
        {"the Kontor beyond the carriers' reach", false, Store::far, true, 0, 34},
        {"no store of the city", false, Store::none, true, 0, 34},
        {"only another city's Kontor", false, Store::other_city, true, 0, 34},
        {"no carrier in the figure table", false, Store::near, false, 0, 34},
    };
    for (const Case& c : cases) {
        for (const bool classic : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (classic ? ", classic AI" : ", own AI"));
            std::vector<std::string> rows = shore_rows(4);
            if (c.lagoon) rows[0] = std::string(rows[0].size(), ',');
            EdgeOptions options;
            options.yard_radius = 12;
            EdgeTown t(rows, classic ? coast_classic() : Rules{}, options);
            if (c.store == Store::near) t.kontor(2, 12);
            if (c.store == Store::far) t.kontor(20, 24);
            if (c.store == Store::other_city) t.put(kKontor1, 2, 12, 1);
            if (!c.carrier) t.g.game.figures.types[kYardCarrier].present = false;
            t.row(8, 2, 37);
            t.start(kEdgeLargeYard, 25);
            EXPECT_FALSE(t.e().search_shipyard(t.p()));
            EXPECT_EQ(t.s().best_score, classic ? 3 : c.own_score);
            EXPECT_EQ(t.s().left, classic ? 34 : c.own_left);
            if (t.s().best_score > 0) {
                EXPECT_EQ(t.s().best_x, 1);
                EXPECT_EQ(t.s().best_y, 4);
            }
            EXPECT_TRUE(t.e().yard_misses.empty()) << "refusals are counted only for the log";
        }
    }
}

// The walk begins at the segment's far end, and there alone it also looks
// back along the segment: over the road and beyond its start a beach within
// 16 cells is met, while a beach beyond a longer road is met from no
// position, though a later one would reach it.
TEST(CoastWalks, OnlyTheFirstYardPositionLooksBackAlongItsRoad) {
    struct Case {
        const char* what;
        std::int32_t road_end;  // the road runs from (7, 8) to here
        std::size_t beach;      // the beach's column, sea east of it
        std::int32_t score;
    };
    const Case cases[] = {
        {"a beach two open cells past a short road", 12, 15, 4},
        {"a beach past a road too long to walk", 30, 33, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = plain_rows();
        for (std::string& r : rows) r.replace(c.beach, 5, "b~~~~");
        EdgeTown t(rows, coast_classic());
        t.row(8, 7, c.road_end);
        t.start(kEdgeLargeYard, 25);
        ASSERT_EQ(t.s().x, 7) << "the walk begins at the west end";
        const bool finished = t.e().search_shipyard(t.p());
        EXPECT_EQ(t.s().best_score, c.score) << "met at the first position, or never";
        while (!finished && !t.e().search_shipyard(t.p())) {
        }
        EXPECT_EQ(t.s().best_score, c.score);
        if (c.score == 0) continue;
        // The road's five cells, then (13, 8) and (14, 8); the yard's east
        // edge on the beach.
        EXPECT_EQ(t.s().turned, 0u);
        EXPECT_EQ(t.s().aux_x, 8);
        EXPECT_EQ(t.s().aux_y, 8);
        EXPECT_EQ(t.s().best_x, 14);
        EXPECT_EQ(t.s().best_y, 7);
        EXPECT_EQ(t.s().market_distance, 3);
    }
}

TEST(CoastWalks, AFisherPathReachesTheBeachOverTwelveOpenCellsNotThirteen) {
    for (const std::int32_t road_y : {15, 16}) {
        SCOPED_TRACE(road_y);
        EdgeTown t(shore_rows(2));
        t.market(12, 10);
        t.put(kDirtRoad, 5, road_y);
        std::vector<BuildItem> road;
        const bool found = t.e().fisher_path(t.p(), t.type(kFisher), road);
        EXPECT_EQ(found, road_y == 15);
        if (!found) {
            EXPECT_TRUE(road.empty());
            continue;
        }
        ASSERT_EQ(road.size(), 12u);
        for (std::size_t k = 0; k < road.size(); ++k) {
            EXPECT_EQ(road[k].building, kDirtRoad);
            EXPECT_EQ(road[k].x, 5);
            EXPECT_EQ(road[k].y, 14 - static_cast<std::int32_t>(k)) << "from the road out to the coast";
        }
        EXPECT_EQ(t.s().best_x, 5);
        EXPECT_EQ(t.s().best_y, 2);
        EXPECT_EQ(t.s().end_x, 5);
        EXPECT_EQ(t.s().market_distance, -1);
        EXPECT_GT(t.s().best_score, 1);
    }
}

// A road along row 8 from (20, 8) to (2, 8); east of its start a slope
// after `ground` open cells, rock behind it and a second slope above it,
// with an ore deposit at the rock.
struct OreBehindTheHill : EdgeTown {
    explicit OreBehindTheHill(std::int32_t ground, std::size_t height = 30, Rules rules = {})
        : EdgeTown(plain_rows(40, height), std::move(rules)) {
        row(8, 2, 20);
        const std::int32_t slope = 21 + ground;
        paint(kSlope, slope, 8);
        paint(kSlope, slope, 7);
        paint(kRock, slope + 1, 8);
        deposit(kEdgeOre, static_cast<std::uint16_t>(slope + 1), 8);
    }
};

TEST(MineSearches, ASlopeSixCellsOnIsFoundAlongTheSegmentsSevenOnlyByTheIslandScan) {
    struct Case {
        std::int32_t ground;
        int calls;  // 5 steps of four positions, then 4 of eight rows
        std::int32_t score;
        std::int32_t road_x;
    };
    const Case cases[] = {
        {6, 1, 32, 20},
        {7, 5 + 3, 56, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        OreBehindTheHill t(c.ground);
        t.start(kEdgeOreMine, 22, true);
        int calls = 1;
        while (!t.e().search_mine(t.p(), kEdgeOre) && calls < 100) ++calls;
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(t.s().best_score, c.score);
        EXPECT_EQ(t.s().best_x, c.road_x);
        EXPECT_EQ(t.s().best_y, 8);
        EXPECT_EQ(t.s().end_x, 21 + c.ground);
        EXPECT_EQ(t.s().end_y, 8);
        EXPECT_EQ(t.s().turned, 0u);
        EXPECT_EQ(t.s().market_distance, c.ground);
        EXPECT_EQ(t.deposit_at(0).known.bits, 1u << kComputer);
    }
}

TEST(MineSearches, TheClassicAiStopsAfterTheSegments) {
    OreBehindTheHill t(7, 30, coast_classic());
    t.start(kEdgeOreMine, 22, true);
    int calls = 1;
    while (!t.e().search_mine(t.p(), kEdgeOre)) ++calls;
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(t.s().best_score, 0);
    EXPECT_EQ(t.deposit_at(0).known.bits, 0u);
}

TEST(MineSearches, TheIslandScanTakesEightRowsACallAndCommitsOnTheLast) {
    OreBehindTheHill t(7, 20);
    t.start(kEdgeOreMine, 22, true);
    const std::vector<bool> answers = {t.e().search_mine_wide(t.p(), kEdgeOre),
                                       t.e().search_mine_wide(t.p(), kEdgeOre)};
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(t.s().best_score, 56) << "found before the last rows";
    EXPECT_EQ(t.deposit_at(0).known.bits, 0u) << "not marked before the last rows";
    EXPECT_TRUE(t.e().search_mine_wide(t.p(), kEdgeOre));
    EXPECT_EQ(t.s().progress, 20);
    EXPECT_EQ(t.s().best_score, 56);
    EXPECT_EQ(t.deposit_at(0).known.bits, 1u << kComputer);
}

}  // namespace
}  // namespace tavro::sim::ai
