#include "sim/paths/land_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sim/paths/catchment.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

// Two islands side by side in a world of 30 x 16 tiles.
struct Land : fixture::LandWorld {
    Land(const std::vector<std::string>& west, const std::vector<std::string>& east)
        : LandWorld(30, 16,
                    east.empty() ? std::vector<std::vector<std::string>>{west}
                                 : std::vector<std::vector<std::string>>{west, east}) {
        EXPECT_EQ(world.islands.size(), east.empty() ? 1u : 2u);
    }
};

TEST(LandMap, TileOfEachPiece) {
    const std::string pieces = "rsfqbpguvh~wcmABCTFE ";
    Land land({pieces}, {});
    struct Case {
        char piece;
        std::uint8_t value;
        std::uint8_t factor;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {'r', 1, 32}, {'s', 1, 48}, {'f', 1, 16}, {'q', 1, 32}, {'b', 1, 32}, {'p', 1, 32}, {'g', 1, 32},
        {'u', 1, 32}, {'v', 1, 32}, {'h', 1, 16}, {'~', 2, 0},  {'w', 2, 0},  {'c', 2, 0},  {'m', 2, 0},
        {'A', 3, 0},  {'B', 3, 0},  {'C', 3, 0},  {'T', 3, 0},  {'F', 2, 0},  {'E', 2, 0},  {' ', 2, 0},
    };
    // clang-format on
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(1, c.piece));
        const auto x = static_cast<std::int32_t>(2 + pieces.find(c.piece));
        std::uint8_t factor = 0;
        EXPECT_EQ(land.view().tile(x, 2, 0, &factor, 0), c.value);
        EXPECT_EQ(factor, c.factor);
        // The same through the four cells of the tile.
        EXPECT_EQ(land.view().cell(2 * x, 4, 0, nullptr), c.value);
        EXPECT_EQ(land.view().cell(2 * x + 1, 5, 0, nullptr), c.value);
    }
    EXPECT_EQ(land.view().tile(1, 2, 0, nullptr, 0), LandMap::kOffIsland);   // sea
    EXPECT_EQ(land.view().tile(30, 2, 0, nullptr, 0), LandMap::kOffIsland);  // off the world
    EXPECT_EQ(land.view().tile(-1, 2, 0, nullptr, 0), LandMap::kOffIsland);
    EXPECT_EQ(land.view().cell(-1, 4, 0, nullptr), LandMap::kOffIsland);
    EXPECT_EQ(land.view().tile(INT32_MAX, INT32_MAX, 0, nullptr, 0), LandMap::kOffIsland);
    EXPECT_EQ(LandMap{}.tile(2, 2, 0, nullptr, 0), LandMap::kOffIsland);  // no World
}

TEST(LandMap, SpeedClassesPickTheirFactor) {
    Land land({"r"}, {});
    land.type(fixture::kPathRoad).walk_speed = {10, 20, 30, 40};
    for (const auto& [speed, factor] :
         std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 10}, {1, 20}, {3, 40}, {4, 10}, {7, 40}}) {
        std::uint8_t found = 0;
        EXPECT_EQ(land.view().tile(2, 2, speed, &found, 255), LandMap::kWalkable);
        EXPECT_EQ(found, factor) << int{speed};
    }
}

TEST(LandMap, IslandsAndBuildingsOfWorldTiles) {
    Land land({"rg", "gg"}, {"Tr", "rr"});
    EXPECT_EQ(land.view().island_at(2, 2), 0);
    EXPECT_EQ(land.view().island_at(5, 3), 1);
    EXPECT_EQ(land.view().island_at(6, 3), kNoIsland);
    EXPECT_EQ(land.view().island_at(-3, 3), kNoIsland);
    EXPECT_EQ(land.view().island_at(3, 16), kNoIsland);
    ASSERT_NE(land.view().building(4, 2), nullptr);
    EXPECT_EQ(land.view().building(4, 2)->id, fixture::kPathTower);
    EXPECT_EQ(land.view().building(6, 2), nullptr);
    land.island(0).cells[0] = MapCell{};
    EXPECT_EQ(land.view().building(2, 2), nullptr);
    EXPECT_EQ(land.view().tile(2, 2, 0, nullptr, 255), LandMap::kBlocked);

    // After an edit the view answers from the World as it is now.
    World other = land.world;
    ASSERT_TRUE(
        other.islands[1].map.load(*land.table.by_id(fixture::kPathRoad), 0, 0, 0, 0, 255, 255, true, 0).ok());
    LandMap view = land.view();
    EXPECT_EQ(view.tile(4, 2, 0, nullptr, 255), LandMap::kBlocksShots);
    view.update_island(other, land.table, 1);
    EXPECT_EQ(view.tile(4, 2, 0, nullptr, 255), LandMap::kWalkable);
}

TEST(LandMap, GatesCloseToOtherPlayersWhenTheirOwnerSaysSo) {
    Land land({"gggg"}, {});
    const auto& gate = *land.table.by_id(fixture::kPathGate);
    struct Case {
        std::uint8_t owner;
        std::uint8_t closed;  // the owner's setting
        std::uint8_t player;
        std::uint8_t value;
    };
    const std::vector<Case> cases = {
        {1, 1, 0, 2},                  // another player's closed gate
        {1, 1, 1, 1},                  // one's own
        {1, 1, 255, 1},                // nobody's question
        {1, 0, 0, 1},                  // open gates
        {0, 0, 1, 1},   {7, 1, 0, 1},  // an owner that is no player
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.player));
        land.world.players[1].gates_closed() = c.closed;
        ASSERT_TRUE(land.island(0).load(gate, 0, 0, 0, 0, c.owner, 255, false, 0).ok());
        // Every piece of the gate, not only the middle one.
        for (std::int32_t x = 2; x <= 4; ++x) {
            EXPECT_EQ(land.view().tile(x, 2, 0, nullptr, c.player), c.value);
            EXPECT_EQ(land.view().closed_to(gate, land.island(0).cell(static_cast<std::uint32_t>(x - 2), 0),
                                            c.player),
                      c.value == 2);
        }
        EXPECT_EQ(land.view().cell(4, 4, 0, nullptr), LandMap::kWalkable);  // cells ask for player 255
    }
    EXPECT_FALSE(land.view().closed_to(*land.table.by_id(fixture::kPathRoad), land.island(0).cell(3, 0), 0));
}

// Bresenham's line exactly as land combat walks it, step by step, for the
// lines short enough to walk: whether `hit` holds for a cell strictly between
// the two ends.
bool walk_line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
               const std::function<bool(std::int64_t, std::int64_t)>& hit) {
    if (x0 == x1 && y0 == y1) return false;
    const std::int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const std::int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const std::int64_t sx = x1 > x0 ? 1 : -1;
    const std::int64_t sy = y1 > y0 ? 1 : -1;
    std::int64_t err = dx - dy;
    std::int64_t x = x0;
    std::int64_t y = y0;
    while (true) {
        const std::int64_t e = 2 * err;
        if (e >= -dy) {
            x += sx;
            err -= dy;
        }
        if (e <= dx) {
            y += sy;
            err += dx;
        }
        if (x == x1 && y == y1) return false;
        if (x >= 0 && y >= 0 && hit(x, y)) return true;
    }
}

// The wall and owner of a cell, read straight from the World.
bool wall_of_another(const Land& land, std::int64_t cx, std::int64_t cy, std::uint8_t player) {
    const std::int64_t x = cx / 2;
    const std::int64_t y = cy / 2;
    if (x >= land.world.width || y >= land.world.height) return false;
    const World::Cell& at = land.world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (at.island == kNoIsland) return false;
    const MapCell& cell = land.world.islands[at.island].map.cell(at.x, at.y);
    const assets::BuildingType* type = type_of_cell(land.table, cell);
    return type != nullptr && (type->kind == 4 || type->kind == 5) && (player == 255 || cell.owner != player);
}

TEST(LandMap, WallsOfOthersBetweenTwoCells) {
    // Tile (4, 3) holds player 0's wall, (6, 3) player 1's.
    Land land({"gggggg", "ggAgBg", "gggggg"}, {});
    struct Case {
        int x0, y0, x1, y1;
        std::uint8_t player;
        bool wall;
    };
    const std::vector<Case> cases = {
        {4, 6, 16, 6, 0, true},     // past both: player 1's counts
        {4, 6, 10, 6, 0, false},    // player 0's own wall only
        {4, 6, 10, 6, 1, true},     // the same wall for player 1
        {4, 6, 10, 6, 255, true},   // every wall for 255
        {4, 6, 8, 6, 255, false},   // the wall under the end cell
        {8, 6, 4, 6, 255, false},   // the wall under the start cell
        {9, 7, 11, 7, 255, false},  // from the wall's other cell
        {4, 4, 16, 4, 255, false},  // the row above
        {8, 6, 8, 6, 255, false},   // one cell
        {-20, 7, 40, 7, 0, true},   // from the sea to beyond the world
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " + std::to_string(c.x1) + "," +
                     std::to_string(c.y1) + " for " + std::to_string(c.player));
        EXPECT_EQ(land.view().wall_between(c.x0, c.y0, c.x1, c.y1, c.player), c.wall);
    }
}

TEST(LineOfSight, BuildingsThatStopShotsBlockIt) {
    Land land({"gggggg", "ggTggg", "gggggg"}, {});
    const CellRect none{-100, -100, -100, -100};
    EXPECT_FALSE(line_of_sight(land.view(), 4, 6, 12, 6, none));
    EXPECT_TRUE(line_of_sight(land.view(), 4, 4, 12, 4, none));
    EXPECT_TRUE(line_of_sight(land.view(), 8, 6, 8, 6, none));
    // Neighbours, and either end on the tower.
    EXPECT_TRUE(line_of_sight(land.view(), 7, 6, 8, 6, none));
    EXPECT_TRUE(line_of_sight(land.view(), 9, 6, 12, 6, none));
    EXPECT_TRUE(line_of_sight(land.view(), 4, 7, 8, 7, none));
    // The building the shot is aimed at may be ignored.
    EXPECT_TRUE(line_of_sight(land.view(), 4, 6, 12, 6, CellRect{8, 6, 9, 7}));
    EXPECT_FALSE(line_of_sight(land.view(), 4, 6, 12, 6, CellRect{8, 7, 9, 7}));
    EXPECT_TRUE(line_of_sight(LandMap{}, 4, 6, 12, 6, none));
}

// A world crowded with walls, towers and houses, for comparing the line walks
// with the step-by-step line.
std::vector<std::string> crowded_rows(std::mt19937& random, int w, int h) {
    const std::string pieces = "gggggrrABCTF ";
    std::vector<std::string> out(static_cast<std::size_t>(h));
    for (auto& row : out) {
        for (int x = 0; x < w; ++x) row += pieces[random() % pieces.size()];
    }
    return out;
}

TEST(LandMap, LineWalksMatchTheStepByStepLine) {
    std::mt19937 random(99);
    for (std::uint32_t world = 0; world < 4; ++world) {
        std::mt19937 layout(world);
        const auto west = crowded_rows(layout, 10, 11);
        Land land(west, crowded_rows(layout, 14, 9));
        ASSERT_TRUE(land.island(0).place(*land.table.by_id(fixture::kPathHouse), 3, 3, 0, 0, 0, 255).ok());
        const CellRect ignored{10, 8, 13, 12};
        const auto check = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
            const auto i = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
            const std::uint8_t player = static_cast<std::uint8_t>(random() % 3 == 2 ? 255 : random() % 2);
            const bool wall = walk_line(x0, y0, x1, y1, [&](std::int64_t x, std::int64_t y) {
                return wall_of_another(land, x, y, player);
            });
            ASSERT_EQ(land.view().wall_between(i(x0), i(y0), i(x1), i(y1), player), wall)
                << x0 << "," << y0 << " -> " << x1 << "," << y1 << " for " << int{player};
            const bool blocked = walk_line(x0, y0, x1, y1, [&](std::int64_t x, std::int64_t y) {
                return !ignored.contains(x, y) && land.view().tile(i(x / 2), i(y / 2), 0, nullptr, 255) == 3;
            });
            ASSERT_EQ(line_of_sight(land.view(), i(x0), i(y0), i(x1), i(y1), ignored), !blocked)
                << x0 << "," << y0 << " -> " << x1 << "," << y1;
        };
        // Lines on and around the map (60 x 32 cells).
        for (int n = 0; n < 3000; ++n) {
            const auto coordinate = [&random](int lo, int hi) {
                return static_cast<std::int64_t>(lo +
                                                 static_cast<int>(random() % static_cast<unsigned>(hi - lo)));
            };
            check(coordinate(-30, 90), coordinate(-30, 60), coordinate(-30, 90), coordinate(-30, 60));
        }
        // Long lines through the map in every direction, their ends far off it.
        for (int n = 0; n < 40; ++n) {
            const std::int64_t px = 4 + random() % 50;
            const std::int64_t py = 4 + random() % 26;
            const std::int64_t dx = static_cast<std::int64_t>(random() % 2001) - 1000;
            const std::int64_t dy = static_cast<std::int64_t>(random() % 2001) - 1000;
            const std::int64_t before = 1 + random() % 80;
            const std::int64_t after = 1 + random() % 80;
            check(px - before * dx, py - before * dy, px + after * dx, py + after * dy);
        }
    }
}

TEST(LandMap, LinesFromTheEndsOfTheNumberRangeTakeBoundedTime) {
    // A wall of player 1 at tile (5, 5) and a tower at (8, 3); nothing else stops a line.
    Land land({"gggggggg", "ggggggTg", "gggggggg", "gggBgggg"}, {});
    const CellRect none{-1, -1, -1, -1};
    constexpr std::int32_t lo = INT32_MIN;
    constexpr std::int32_t hi = INT32_MAX;
    // Along row 10 (the wall's cells are 10 and 11) and along the diagonal through cell (10, 10).
    EXPECT_TRUE(land.view().wall_between(lo, 10, hi, 10, 0));
    EXPECT_TRUE(land.view().wall_between(hi, 11, lo, 11, 255));
    EXPECT_FALSE(land.view().wall_between(lo, 10, hi, 10, 1));
    EXPECT_FALSE(land.view().wall_between(lo, 12, hi, 12, 255));
    EXPECT_TRUE(land.view().wall_between(lo, lo, hi, hi, 255));
    EXPECT_TRUE(land.view().wall_between(hi, hi, lo, lo, 0));
    EXPECT_FALSE(land.view().wall_between(lo + 2, lo, hi, hi - 2, 255));  // two cells beside the diagonal
    EXPECT_TRUE(land.view().wall_between(10, lo, 10, hi, 255));
    EXPECT_FALSE(land.view().wall_between(lo, 10, 10, 10, 255));  // ends on the wall
    EXPECT_TRUE(land.view().wall_between(lo, 10, 12, 10, 255));
    EXPECT_TRUE(land.view().wall_between(12, 10, lo, 10, 255));
    EXPECT_FALSE(land.view().wall_between(lo, lo, hi, lo, 255));  // never on the map
    EXPECT_FALSE(line_of_sight(land.view(), lo, 6, hi, 6, none));
    EXPECT_TRUE(line_of_sight(land.view(), lo, 8, hi, 8, none));
    EXPECT_FALSE(line_of_sight(land.view(), 17, lo, 17, hi, none));
    EXPECT_TRUE(line_of_sight(land.view(), lo, lo, hi, lo, none));
    // Steep and shallow lines from corner to corner all finish.
    std::mt19937 random(5);
    for (int n = 0; n < 2000; ++n) {
        const auto far = [&random] { return static_cast<std::int32_t>(random()); };
        (void)land.view().wall_between(far(), far(), far(), far(), 255);
        (void)line_of_sight(land.view(), far(), far(), far(), far(), none);
    }
}

TEST(CellRect, DistanceAndNearestCell) {
    const CellRect rect{10, 20, 14, 22};
    struct Case {
        std::int32_t x, y;
        std::uint32_t distance;
        TilePos nearest;
    };
    const std::vector<Case> cases = {
        {22, 25, 8, {14, 22}},   // 8 east and 3 south
        {17, 30, 8, {14, 22}},   // 3 east and 8 south
        {26, 30, 14, {14, 22}},  // 12 and 8
        {12, 21, 0, {12, 21}},   // inside
        {10, 20, 0, {10, 20}},   // on the corner
        {0, 21, 10, {10, 21}},   // west
        {8, 12, 8, {10, 20}},    // 2 west, 8 north
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(rect.distance(c.x, c.y), c.distance);
        EXPECT_EQ(rect.nearest(c.x, c.y), c.nearest);
    }
    // The distance across the whole number range saturates.
    const CellRect far{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    EXPECT_EQ(far.distance(INT32_MIN, INT32_MIN), UINT32_MAX);
    EXPECT_EQ(far.distance(INT32_MIN, INT32_MAX), UINT32_MAX);
    EXPECT_EQ((CellRect{0, 0, 0, 0}.distance(INT32_MIN, 0)), 2147483648u);
}

TEST(DirectionTo, BandsOfFiveToTwelve) {
    struct Case {
        std::int32_t dx, dy;
        std::uint8_t direction;
    };
    const std::vector<Case> cases = {
        {12, 5, 2},
        {12, 6, 3},
        {-5, -12, 0},
        {0, 0, 0},
        {-6, -12, 7},
        {1, 0, 2},
        {-1, 0, 6},
        {0, 1, 4},
        {0, -1, 0},
        {3, 3, 3},
        {-3, 3, 5},
        {3, -3, 1},
        {-12, 5, 6},
        {-12, 6, 5},
        {5, 12, 4},
        {6, 12, 3},
        {INT32_MIN, 0, 6},
        {INT32_MAX, -1, 2},
        {0, INT32_MIN, 0},
        {INT32_MIN, INT32_MIN, 7},
        {INT32_MAX, INT32_MIN, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(direction_to(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
    }
}

TEST(SoldiersWalkOn, RoadsGatesGroundRuinsSquaresBridgesAndPiers) {
    const auto table = fixture::path_table();
    for (const assets::BuildingType& type : table.types) {
        const bool expected = type.kind == 1 || type.kind == 3 || type.kind == 11 || type.kind == 12 ||
                              type.kind == 13 || type.kind == 18 || type.kind == 29 || type.kind == 30;
        EXPECT_EQ(soldiers_walk_on(type), expected) << type.id;
    }
    assets::BuildingType beyond;
    beyond.kind = 31;
    EXPECT_FALSE(soldiers_walk_on(beyond));
}

}  // namespace
}  // namespace tavro::sim
