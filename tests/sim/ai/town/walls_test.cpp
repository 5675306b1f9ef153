// Walls round a computer city: who counts as hostile, which cells of the
// city's edge get a wall piece or a gate, which pieces have ended up inside,
// and how many pieces one sweep collects.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/walls_fixture.h"

namespace tavro::sim::ai::wall_rules {
namespace {

// Named one by one: a batch of this folder's tests holds other fixtures' names too.
using fixture::walls::edge_rows;
using fixture::walls::kComputer;
using fixture::walls::kGate;
using fixture::walls::kHuman;
using fixture::walls::kIsland;
using fixture::walls::kWall;
using fixture::walls::kWallPiece;
using fixture::walls::WallTown;

// In edge_rows(20, 12, 6) the city's rows are 0 to 5, so (5, 5) lies on its last row with land of
// no city right below. On maps painted wholly with '.' the same cell has the city all round.
constexpr std::int32_t kCellX = 5;
constexpr std::int32_t kCellY = 5;

std::optional<BuildItem> piece_at(std::int32_t x, std::int32_t y) {
    return item_at(kWallPiece, x, y);
}

// Peace 3 is the treaty in force; 0 and an offer at 1 both leave the two at war. The last two
// cases keep peace at 0, so the player's state or kind alone must turn the answer to false.
TEST(AtWarWithAHuman, AnActivePersonWithoutATreatyInForce) {
    struct Case {
        const char* name;
        std::uint8_t peace;
        PlayerKind kind;
        PlayerState state;
        bool hostile;
    };
    for (const Case& c : {Case{"a treaty in force", 3, PlayerKind::human, PlayerState::active, false},
                          Case{"no treaty", 0, PlayerKind::human, PlayerState::active, true},
                          Case{"a treaty offered", 1, PlayerKind::human, PlayerState::active, true},
                          Case{"a defeated person", 0, PlayerKind::human, PlayerState::defeated, false},
                          Case{"another computer", 0, PlayerKind::computer, PlayerState::active, false}}) {
        SCOPED_TRACE(c.name);
        WallTown t(edge_rows(20, 12, 6));
        // The fixture makes player 0 an active person, so the case's kind and state are written
        // over it once the game exists.
        t.w().players[kHuman].kind = c.kind;
        t.w().players[kHuman].state = c.state;
        t.w().diplomacy.relation(kComputer, kHuman).peace = c.peace;
        EXPECT_EQ(t.e().at_war_with_a_human(t.p()), c.hostile);
    }
}

TEST(WallItem, MoneyBricksAndTheMarksOfTheEdge) {
    struct Case {
        const char* name;
        std::int32_t gold;
        std::uint32_t bricks;
        bool hostile;
        bool other_city_near;
        std::int32_t y;
        bool walled;
    };
    // Stock counts 32 units to the ton. Without a hostile person 40 t (1280) is refused and 41 t
    // (1312) is enough; with one, 16 t (512) is enough and 511 is not. Gold must be above 4000.
    // The marks count too: the peaceful case needs another city near, while at 16 t such a city
    // turns the hostile case down.
    const std::vector<Case> cases = {
        {"4000 gold", 4000, 41 * 32, false, true, kCellY, false},
        {"4001 gold and 41 t", 4001, 41 * 32, false, true, kCellY, true},
        {"40 t without a hostile person", 4001, 40 * 32, false, true, kCellY, false},
        {"16 t with a hostile person", 4001, 16 * 32, true, false, kCellY, true},
        {"just below 16 t", 4001, 16 * 32 - 1, true, false, kCellY, false},
        {"hostile, another city near", 4001, 16 * 32, true, true, kCellY, false},
        {"peaceful, no other city near", 4001, 41 * 32, false, false, kCellY, false},
        {"inside the city", 4001, 41 * 32, false, true, kCellY - 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = edge_rows(20, 12, 6);
        // The other city's tile at (9, 8) is four columns and three rows from (5, 5): near enough
        // to be found, yet not touching the edge cell.
        if (c.other_city_near) rows[8][9] = 'o';
        WallTown t(rows);
        // The fixture starts with 1000000 gold and 100 t of each ware, which would pass both
        // limits, so each case sets its own amounts.
        t.gold() = c.gold;
        t.bricks() = c.bricks;
        EXPECT_EQ(t.wall(kCellX, c.y, c.hostile), c.walled ? piece_at(kCellX, c.y) : std::nullopt);
    }
}

TEST(WallItem, ABeachWantsOpenSeaUnderTheOwnAI) {
    // The beach at (3, 5) beside a road, with water two cells away: the
    // sea along the map's edge, or a lake the city's land closes in.
    for (const bool lake : {false, true}) {
        for (const bool classic : {false, true}) {
            SCOPED_TRACE(std::string(lake ? "a lake" : "the sea") + (classic ? ", classic AI" : ", own AI"));
            std::vector<std::string> rows(12, std::string(20, '.'));
            if (lake) {
                // Two water tiles with city land on every side make the lake; the sea below
                // instead fills columns 0 and 1 down the whole map and so reaches its edge.
                rows[5][1] = '~';
                rows[6][1] = '~';
            } else {
                for (std::string& row : rows) row[0] = row[1] = '~';
            }
            rows[5][3] = 'b';
            rows[5][4] = '-';
            Rules rules;
            rules.bugs.classic_ai = classic;
            WallTown t(rows, rules);
            // The classic AI walls the beach by either water; the own AI turns down the lake.
            // Bricks and gold stay at the fixture's plenty, so they don't decide here.
            EXPECT_EQ(t.wall(3, 5, false), (lake && !classic) ? std::nullopt : piece_at(3, 5));
        }
    }
    WallTown dry([] {
        std::vector<std::string> rows(12, std::string(20, '.'));
        rows[5][3] = 'b';
        return rows;
    }());
    EXPECT_EQ(dry.wall(3, 5, false), std::nullopt) << "no water near";
}

TEST(WallItem, ARoadAcrossTheEdgeTakesAGateOrGivesWayToAWall) {
    // The city's land left of x = 10, a road along row 5 running on into
    // land of no city.
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        std::vector<std::string> rows(12, std::string(20, ','));
        for (std::string& row : rows) row.replace(0, 10, 10, '.');
        Rules rules;
        rules.bugs.classic_ai = classic;
        WallTown t(rows, rules);
        // The city's road ends at x = 9, its last column, and the two pieces of no city carry it
        // on, so (9, 5) is where the road crosses the edge.
        t.row(5, 3, 9);
        t.road_of_none(10, 5);
        t.road_of_none(11, 5);
        // The watch has to be in place before wall() is called, because wall_item itself issues
        // the demolition under the classic AI, and orders given earlier are not recorded.
        t.watch_builds();
        const std::optional<BuildItem> item = t.wall(9, 5, true);
        if (classic) {
            EXPECT_EQ(item, piece_at(9, 5));
            ASSERT_EQ(t.demolitions.size(), 1u);
            EXPECT_EQ(t.demolitions[0].from, (TilePos{9, 5}));
            EXPECT_NE(t.e().tile(kIsland, 9, 5).kind, town_kind::kRoad);
        } else {
            // The last argument is 2 for a road running along a row; the next test expects 1 for a
            // road running down a column.
            EXPECT_EQ(item, item_at(kGate, 9, 5, 2));
            EXPECT_TRUE(t.demolitions.empty());
        }
    }
}

// The map is city ground throughout, so no open edge plays a part: the road ends above and below
// the wall call for the gate. A hostile person stops this under the classic AI but not under the
// own AI, and a gate next to the wall stops it too.
TEST(WallItem, AWallBetweenTwoRoadEndsBecomesAGate) {
    struct Case {
        const char* name;
        bool classic;
        bool hostile;
        bool gate_beside;
        bool gated;
    };
    for (const Case& c :
         {Case{"own AI", false, false, false, true}, Case{"own AI, hostile", false, true, false, true},
          Case{"classic AI", true, false, false, true}, Case{"classic AI, hostile", true, true, false, false},
          Case{"a gate beside it", false, false, true, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(12, std::string(20, '.'));
        rows[4][kCellX] = '-';
        rows[5][kCellX] = 'W';
        rows[6][kCellX] = '-';
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        WallTown t(rows, rules);
        // The legend has no character for a gate, so it is built onto the finished map at (6, 5).
        if (c.gate_beside) t.put(kGate, kCellX + 1, kCellY);
        EXPECT_EQ(t.wall(kCellX, kCellY, c.hostile),
                  c.gated ? std::optional<BuildItem>(item_at(kGate, kCellX, kCellY, 1)) : std::nullopt);
    }
}

TEST(InnerWall, APieceWithTheCityAllRoundAndNoBeachNear) {
    struct Case {
        const char* name;
        std::int32_t x;
        std::int32_t y;
        char tile;
        bool inner;
    };
    // Two distances matter. Land of no city counts against the piece at (6, 6), one cell away, but
    // not at (7, 7); a beach counts at (7, 5), two cells away, but not at (8, 5). The first case
    // paints '.' over '.' and changes nothing.
    for (const Case& c : {Case{"the city all round", 0, 0, '.', true},
                          Case{"land of no city beside it", kCellX + 1, kCellY + 1, ',', false},
                          Case{"land of no city two cells away", kCellX + 2, kCellY + 2, ',', true},
                          Case{"a beach two cells away", kCellX + 2, kCellY, 'b', false},
                          Case{"a beach three cells away", kCellX + 3, kCellY, 'b', true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(12, std::string(20, '.'));
        rows[kCellY][kCellX] = 'W';
        rows[static_cast<std::size_t>(c.y)][static_cast<std::size_t>(c.x)] = c.tile;
        WallTown t(rows);
        EXPECT_EQ(t.e().inner_wall(t.p(), kCellX, kCellY), c.inner);
    }
    WallTown t(std::vector<std::string>(12, std::string(20, ',')));
    EXPECT_FALSE(t.e().inner_wall(t.p(), kCellX, kCellY));
    // The ground is the same as in the check before, which said false; an island number that names
    // no island turns the answer to true.
    t.p().city_island = 200;
    EXPECT_TRUE(t.e().inner_wall(t.p(), kCellX, kCellY)) << "an island beyond the world";
}

TEST(WallProbe, AnotherCitysWallBesideClearsTheMarksGatheredSoFar) {
    struct Case {
        const char* name;
        std::int32_t wall_x;  // the other city's wall beside (5, 5)
        std::int32_t wall_y;
        std::int32_t none_x;  // a cell of no city beside it
        std::int32_t none_y;
        bool other_city_two_away;
        bool border;
        bool foreign;
    };
    // The result depends on the scan order. (4, 4) is read before the wall at (6, 6), so its
    // border mark is wiped; (4, 6) is read after the wall at (6, 4), so its mark stays. In the
    // third case the other city's ground at (5, 7) lies in the second ring, read after the first,
    // so foreign survives while border is still cleared.
    for (const Case& c : {Case{"the wall scanned last", 6, 6, 4, 4, false, false, false},
                          Case{"the open cell scanned after the wall", 6, 4, 4, 6, false, true, false},
                          Case{"another city further out", 6, 6, 4, 4, true, false, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(12, std::string(20, '.'));
        rows[static_cast<std::size_t>(c.none_y)][static_cast<std::size_t>(c.none_x)] = ',';
        if (c.other_city_two_away) rows[kCellY + 2][kCellX] = 'o';
        WallTown t(rows);
        // The wall belongs to city 1, yet the first two cases expect foreign to stay false: the
        // wall itself leaves no such mark.
        t.put(kWall, c.wall_x, c.wall_y, 1);
        const Engine::WallProbe probe = t.e().probe_rings(t.p(), kCellX, kCellY, 2);
        EXPECT_EQ(probe.border, c.border);
        EXPECT_EQ(probe.foreign, c.foreign);
    }
}

TEST(WallProbe, LandBesideAndSeaWithinTwo) {
    std::vector<std::string> rows(12, std::string(20, '.'));
    rows[kCellY][kCellX + 1] = '~';  // sea beside: no land there
    rows[kCellY + 2][kCellX] = '~';  // two cells away
    rows[kCellY][kCellX - 3] = '~';  // three cells away: not counted
    rows[kCellY - 1][kCellX] = 'r';  // rock is no land
    WallTown t(rows);
    // Of the eight cells beside (5, 5), the sea at (6, 5) and the rock at (5, 4) drop out, leaving
    // 6 for land. Sea counts (6, 5) and (5, 7) but not (2, 5), although the probe reaches three
    // cells out.
    const Engine::WallProbe probe = t.e().probe_rings(t.p(), kCellX, kCellY, 3);
    EXPECT_EQ(probe.land, 6);
    EXPECT_EQ(probe.sea, 2);
    EXPECT_TRUE(probe.border) << "the sea beside belongs to no city";
}

TEST(WallSweep, OneSweepCollectsAtMostFiveWallPieces) {
    WallTown t(edge_rows(30, 12, 6));
    // No other city lies near this edge, so the war is what makes its cells want a wall.
    t.at_war();
    CityPlan& plan = t.e().plan_of(t.p(), kIsland, 0);
    // The plan's state is set by hand so that a single call of sweep gets to the walls, starting
    // from index 0.
    plan.flags |= CityPlan::kSurveyed;
    plan.sweep_round = 5;
    plan.sweep_index = 0;
    t.watch_builds();
    t.e().sweep(t.p());
    ASSERT_EQ(t.builds.size(), 1u);
    std::vector<BuildItem> expected;
    // All 30 cells of row 5 lie on the edge, but the one order holds just x = 0 to 4. Comparing
    // whole vectors also fixes their order, left to right.
    for (std::int32_t x = 0; x < 5; ++x) expected.push_back(item_at(kWallPiece, x, 5));
    EXPECT_EQ(t.builds[0].items, expected);
}

}  // namespace
}  // namespace tavro::sim::ai::wall_rules
