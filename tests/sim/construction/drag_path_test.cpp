/*
 * Checks the search for the tiles a dragged road or wall line runs over, and the rule for which
 * kinds of tile either line may cross. Small hand-built sites fix one point each: falling back to
 * the target alone, the order of ties, gates, beaches and the greatest length. The last test then
 * lays out 500 random islands and measures each line against a breadth-first search written here.
 * That search asks drag_passable itself, so the crossing rule gets its independent check from the
 * table of kinds in the first test.
 */
#include "sim/construction/drag_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/paths/catchment.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim {

// Googletest finds this by argument-dependent lookup, so it has to sit in the namespace of
// DragStep and outside the unnamed one. The cast prints the direction as a number, not as a
// character.
void PrintTo(const DragStep& step, std::ostream* out) {
    *out << "(" << step.tile.x << ", " << step.tile.y << ") " << int(step.direction);
}

namespace {

using namespace fixture;

// One bit per kind from 0 to 31, set where a wall line may cross. Bit 3 is set, so kind 3 passes;
// bit 30 is clear, in keeping with the refusal of kind 30 checked below.
constexpr std::uint32_t kWallMask = 0x2F801CF8;

// What drag_path gives when it finds no line: the target alone, carrying the rotation handed in
// where a found line carries the direction of its steps.
std::vector<DragStep> alone(TilePos to, std::uint8_t rotation) {
    return {DragStep{to, rotation}};
}

// The construction site, all of it city 0 of player 0.
struct Lines : Site {
    Lines() {
        add_city(0, 0);
        own(0, 0, kWidth - 1, kHeight - 1, 0);
    }
    std::vector<DragStep> line(DragLine kind, TilePos from, TilePos to, std::uint8_t rotation = 2) const {
        return drag_path(world, table, 0, kind, from, to, rotation);
    }
};

TEST(DragPassable, TheKindsEachLineCrosses) {
    for (int kind = -1; kind <= 40; ++kind) {
        for (const bool middle : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind << (middle ? " middle" : ""));
            // Kinds run from -1 to 40, past both ends of the mask, so the range is tested before
            // the shift: shifting a 32-bit value by a negative count or by 32 and more is
            // undefined.
            const bool wall = kind >= 0 && kind <= 31 && (kWallMask >> kind & 1) != 0;
            const bool road = kind == 1 || kind == 10 || kind == 11 || kind == 12 || kind == 13 ||
                              kind == 16 || kind == 18 || (kind == 3 && middle);
            EXPECT_EQ(drag_passable(DragLine::wall, kind, middle), wall);
            EXPECT_EQ(drag_passable(DragLine::road, kind, middle), road);
        }
    }
    EXPECT_FALSE(drag_passable(DragLine::wall, 30, false));
    EXPECT_TRUE(drag_passable(DragLine::road, 3, true));
    EXPECT_FALSE(drag_passable(DragLine::road, 3, false));
}

TEST(DragPath, OnlyTheTargetWhenThereIsNoLine) {
    Lines l;
    // Columns 18 to 23 leave city 0 and 20 to 23 then go to city 1. That leaves x 18 and 19 to
    // nobody, so (18, 3) lies outside any city and (21, 3) in another one.
    l.own(18, 0, 23, 15, 255);
    l.add_city(1, 0);
    l.own(20, 0, 23, 15, 1);
    struct Case {
        const char* name;
        std::uint16_t island;
        TilePos from;
        TilePos to;
    } const cases[] = {
        {"from is to", 0, {3, 3}, {3, 3}},          {"an island the world lacks", 1, {3, 3}, {5, 3}},
        {"from off the map", 0, {-1, 3}, {5, 3}},   {"to off the map", 0, {3, 3}, {3, 16}},
        {"to in another city", 0, {3, 3}, {21, 3}}, {"to outside the city", 0, {3, 3}, {18, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drag_path(l.world, l.table, c.island, DragLine::road, c.from, c.to, 7), alone(c.to, 7));
    }
}

TEST(DragPath, AStraightRoad) {
    Lines l;
    for (std::int32_t x = 2; x <= 7; ++x) l.stand(kRoadStraight, x, 5, 0);
    std::vector<DragStep> expected;
    // Direction 0 points to growing x. The last tile has no step after it and repeats the
    // direction by which it was reached.
    for (std::int32_t x = 2; x <= 7; ++x) expected.push_back({{x, 5}, 0});
    EXPECT_EQ(l.line(DragLine::road, {2, 5}, {7, 5}), expected);
    for (DragStep& step : expected) step.direction = 2;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(l.line(DragLine::road, {7, 5}, {2, 5}), expected);
}

// Equally short lines: the first found in the order north, south, west, east
// and ring by ring wins.
TEST(DragPath, TiesAreSettledByTheNeighbourOrder) {
    Lines l;
    // Three steps are needed whichever way the line turns. South is tried before east, so it goes
    // down to (5, 6) first and then right twice; in the second line north comes before west.
    EXPECT_EQ(l.line(DragLine::road, {5, 5}, {7, 6}),
              (std::vector<DragStep>{{{5, 5}, 1}, {{5, 6}, 0}, {{6, 6}, 0}, {{7, 6}, 0}}));
    EXPECT_EQ(l.line(DragLine::road, {5, 5}, {4, 3}),
              (std::vector<DragStep>{{{5, 5}, 3}, {{5, 4}, 3}, {{5, 3}, 2}, {{4, 3}, 2}}));
}

// A wall across the island with a gate in it: a road passes the gate's
// middle tile only, a wall line any tile of gate or wall.
TEST(DragPath, ARoadPassesAGateByItsMiddleTile) {
    Lines l;
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(Site::kWidth); ++x) {
        // The wall leaves out x 9 to 11, where the gate fits with its origin at 9 and its middle
        // at 10. No other gap exists, so a road has to use it.
        if (x < 9 || x > 11) l.stand(kWallStraight, x, 8, 0);
    }
    l.stand(kGatePiece, 9, 8, 0);
    ASSERT_TRUE(gate_passage(l.type(kGatePiece), l.cell(10, 8)));
    const std::vector<DragStep> road = l.line(DragLine::road, {3, 4}, {15, 12});
    ASSERT_EQ(road.size(), 12u + 8u + 1u);
    const auto crosses = [&road](TilePos tile) {
        return std::any_of(road.begin(), road.end(), [tile](const DragStep& s) { return s.tile == tile; });
    };
    EXPECT_TRUE(crosses({10, 8}));
    EXPECT_FALSE(crosses({9, 8}));
    EXPECT_FALSE(crosses({11, 8}));

    const std::vector<DragStep> wall = l.line(DragLine::wall, {3, 4}, {3, 12});
    EXPECT_EQ(wall.size(), 9u) << "straight over the wall";
}

TEST(DragPath, AWallLineCrossesTheBeachARoadLineDoesNot) {
    Lines l;
    const std::uint32_t beach[] = {kBeachPiece, kBeachMouthPiece, kBeachCornerPiece, kBeachInnerPiece,
                                   kBeachVariantPiece};
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(Site::kHeight); ++y) {
        // Five forms of beach alternate down the whole column x = 12, leaving no way round. A road
        // that could cross even one of them would find a line.
        l.ground(beach[static_cast<std::size_t>(y) % std::size(beach)], 12, y);
    }
    l.own(0, 0, Site::kWidth - 1, Site::kHeight - 1, 0);
    EXPECT_EQ(l.line(DragLine::wall, {5, 5}, {20, 5}).size(), 16u);
    EXPECT_EQ(l.line(DragLine::road, {5, 5}, {20, 5}), alone({20, 5}, 2));
}

// A line reaches 257 steps and no further.
TEST(DragPath, AtMost257Steps) {
    assets::BuildingTable table = tile_table();
    // An island one tile high permits a single route, so the distance between two tiles is the
    // length of the line: 257 steps make 258 tiles, and 258 steps bring back the target alone.
    World world(400, 8);
    ASSERT_TRUE(world.add_island(make_island(1, 2, 2, 300, 1, table.by_id(kGrass)), &table).ok());
    world.players = {make_player(PlayerKind::human)};
    world.add_city(make_city(0, 0, 0));
    for (std::uint32_t x = 0; x < 300; ++x) world.islands[0].map.set_owner(x, 0, 0, 0);
    const std::vector<DragStep> longest = drag_path(world, table, 0, DragLine::road, {0, 0}, {257, 0}, 1);
    ASSERT_EQ(longest.size(), 258u);
    EXPECT_EQ(longest.back(), (DragStep{{257, 0}, 0}));
    EXPECT_EQ(drag_path(world, table, 0, DragLine::road, {0, 0}, {258, 0}, 1), alone({258, 0}, 1));
    EXPECT_EQ(drag_path(world, table, 0, DragLine::road, {299, 0}, {42, 0}, 1).size(), 258u);
}

// --- a property over random islands ----------------------------------------------------

// The length of the shortest line by a search of our own: steps over tiles of
// the city of `from` that the line may cross; none when there is none.
std::optional<std::size_t> shortest(const World& world, const assets::BuildingTable& table, DragLine line,
                                    TilePos from, TilePos to) {
    const IslandMap& map = world.islands[0].map;
    const std::uint8_t city =
        map.cell(static_cast<std::uint32_t>(from.x), static_cast<std::uint32_t>(from.y)).city;
    std::vector<int> distance(map.cells.size(), -1);
    const auto index = [&map](TilePos t) {
        return static_cast<std::size_t>(t.y) * map.width + static_cast<std::size_t>(t.x);
    };
    std::deque<TilePos> open{from};
    // The starting tile enters unchecked: a line may begin on something it could not cross.
    // Marking a tile when it is queued keeps it from being queued twice.
    distance[index(from)] = 0;
    while (!open.empty()) {
        const TilePos t = open.front();
        open.pop_front();
        // Tiles leave the queue in order of distance, so the first arrival is the shortest. The
        // result counts steps, one less than the tiles of a line, and is 0 when from is to.
        if (t == to) return static_cast<std::size_t>(distance[index(t)]);
        for (const TilePos next :
             {TilePos{t.x + 1, t.y}, TilePos{t.x - 1, t.y}, TilePos{t.x, t.y + 1}, TilePos{t.x, t.y - 1}}) {
            if (next.x < 0 || next.y < 0 || next.x >= static_cast<std::int32_t>(map.width) ||
                next.y >= static_cast<std::int32_t>(map.height) || distance[index(next)] >= 0)
                continue;
            const MapCell& cell =
                map.cell(static_cast<std::uint32_t>(next.x), static_cast<std::uint32_t>(next.y));
            const assets::BuildingType* type = type_of_cell(table, cell);
            if (cell.city != city || type == nullptr ||
                !drag_passable(line, type->kind, gate_passage(*type, cell)))
                continue;
            distance[index(next)] = distance[index(t)] + 1;
            open.push_back(next);
        }
    }
    return std::nullopt;
}

std::uint8_t direction_of(TilePos from, TilePos to) {
    if (to.x == from.x + 1 && to.y == from.y) return 0;
    if (to.x == from.x && to.y == from.y + 1) return 1;
    if (to.x == from.x - 1 && to.y == from.y) return 2;
    if (to.x == from.x && to.y == from.y - 1) return 3;
    return 255;
}

TEST(DragPath, OnRandomIslandsTheLinesAreShortestAndCrossable) {
    const assets::BuildingTable table = tile_table();
    // Mostly land either line may cross, and what only one of them crosses.
    const std::uint32_t pieces[] = {kGrass,     kGrass,        kGrass,        kGrass,
                                    kGrass,     kGrass,        kRoadStraight, kTreeRipe,
                                    kRuin,      kWallStraight, kBeachPiece,   kBeachCornerPiece,
                                    kRockPiece, kRiverPiece,   kSea,          kTowerPiece};
    halvkit::core::Random random;
    random.seed(500, 7);
    std::size_t found = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        const std::uint32_t w = 2 + random.below(24);
        const std::uint32_t h = 2 + random.below(24);
        World world(64, 64);
        WorldIsland island = make_island(1, 2, 2, w, h);
        // Two cities side by side, and a strip of no city's land below.
        const std::uint32_t border = random.below(w + 1);
        // For h = 10 the draw is 0 to 5, so the strip starts between row 5 and row 10, where 10
        // means that there is none.
        const std::uint32_t unowned = h - random.below(h / 2 + 1);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const assets::BuildingType& type = *table.by_id(pieces[random.below(std::size(pieces))]);
                const std::uint8_t city = y >= unowned ? 255 : x < border ? 0 : 1;
                (void)island.map.load(type, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0,
                                      0, city, true, 0);
            }
        }
        if (random.below(3) == 0) {
            (void)island.map.build(*table.by_id(kGatePiece), 0, static_cast<std::int32_t>(random.below(h)), 0,
                                   0, 0, 0);
        }
        ASSERT_TRUE(world.add_island(std::move(island), &table).ok());
        const TilePos from{static_cast<std::int32_t>(random.below(w)),
                           static_cast<std::int32_t>(random.below(h))};
        const auto anywhere = [&] {
            return TilePos{static_cast<std::int32_t>(random.below(w)),
                           static_cast<std::int32_t>(random.below(h))};
        };
        const auto city_at = [&world](TilePos t) {
            return world.islands[0]
                .map.cell(static_cast<std::uint32_t>(t.x), static_cast<std::uint32_t>(t.y))
                .city;
        };
        // Mostly a target in the city of `from`, sometimes anywhere.
        TilePos to = anywhere();
        // Up to eight new targets are drawn until one falls in the city of from; every fourth
        // round keeps its first target, so lines to other cities and to nobody's land are tried as
        // well.
        for (int tries = 0; tries < 8 && round % 4 != 0 && city_at(to) != city_at(from); ++tries)
            to = anywhere();
        const DragLine kind = random.below(2) == 0 ? DragLine::road : DragLine::wall;
        const std::vector<DragStep> line = drag_path(world, table, 0, kind, from, to, 3);
        const std::optional<std::size_t> length = shortest(world, table, kind, from, to);
        // The search answers 0 for equal tiles, not an empty result, so that case is named
        // separately.
        if (from == to || !length) {
            EXPECT_EQ(line, alone(to, 3));
            continue;
        }
        ++found;
        ASSERT_EQ(line.size(), *length + 1);
        EXPECT_EQ(line.front().tile, from);
        EXPECT_EQ(line.back().tile, to);
        const IslandMap& map = world.islands[0].map;
        const std::uint8_t city =
            map.cell(static_cast<std::uint32_t>(from.x), static_cast<std::uint32_t>(from.y)).city;
        // Checks start with the second tile, as the first need not be crossable.
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const TilePos next = line[i + 1].tile;
            EXPECT_EQ(line[i].direction, direction_of(line[i].tile, next)) << i;
            const MapCell& cell =
                map.cell(static_cast<std::uint32_t>(next.x), static_cast<std::uint32_t>(next.y));
            const assets::BuildingType* type = type_of_cell(table, cell);
            ASSERT_NE(type, nullptr);
            EXPECT_TRUE(drag_passable(kind, type->kind, gate_passage(*type, cell))) << i;
            EXPECT_EQ(cell.city, city) << i;
        }
        EXPECT_EQ(line.back().direction, direction_of(line[line.size() - 2].tile, to));
    }
    // Without this the test could pass although nearly every round had ended in the fallback.
    EXPECT_GT(found, 200u) << "enough islands with a line";
}

}  // namespace
}  // namespace tavro::sim
