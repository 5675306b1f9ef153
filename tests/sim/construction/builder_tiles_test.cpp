/*
 * Places pieces on the map of a new Site, runs Builder operations on that Site's world and type
 * table, and reads the resulting type, rotation, city and owner back through the Site. The fit
 * tests settle which shape a tile takes from its neighbours. The write tests rest on them, since
 * writing a building refits the connecting pieces beside it and may lay piers along the coast. The
 * lose_tile tests hand cells to another city or to none and follow the building, its residents and
 * the old city's upgrade slots.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sim/construction/builder.h"
#include "tests/sim/construction_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;

// Neighbour bits of the piece table: north 8, east 4, south 2, west 1.
struct Side {
    std::int32_t dx;
    std::int32_t dy;
    std::uint32_t bit;
};
constexpr std::array<Side, 4> kSides = {{{0, -1, 8}, {1, 0, 4}, {0, 1, 2}, {-1, 0, 1}}};

// The piece and rotation the game's piece table gives a mask; straight pieces
// keep bit 1 of the old rotation.
std::pair<std::uint32_t, std::uint8_t> expected_shape(std::uint32_t mask, std::uint8_t old, bool wall) {
    // The first number is an offset from the family's straight piece: 0 for one neighbour or two
    // opposite ones, 1 for a corner, 2 for three neighbours, 3 for four.
    switch (mask) {
        case 1:
        case 4:
        case 5:
            return {0, static_cast<std::uint8_t>(old & 2)};
        case 2:
        case 8:
        case 10:
            // North and south take the odd rotation of the pair: old 2 gives 3, old 0 gives 1.
            return {0, static_cast<std::uint8_t>((old & 2) + 1)};
        case 3:
            return {1, 2};
        case 6:
            return {1, 1};
        case 9:
            return {1, 3};
        case 12:
            return {1, 0};
        default:
            break;
    }
    // Walls have one unrotated shape for three and four neighbours, so this return must come
    // before the road cases: mask 7 is {2, 0} for a wall but {2, 1} for a road.
    if (wall) return {2, 0};
    switch (mask) {
        // The rotation follows the open side: west 0, north 1, east 2, south 3. Mask 7 is east,
        // south and west, so north is open.
        case 7:
            return {2, 1};
        case 11:
            return {2, 2};
        case 13:
            return {2, 3};
        case 14:
            return {2, 0};
        default:
            return {3, 0};
    }
}

TEST(Fit, EveryMaskOfRoadsWallsAndWallsOnTheBeachTakesThePieceAndRotationOfThePieceTable) {
    for (const std::uint32_t family : {kRoadStraight, kWallStraight, kShoreStraight}) {
        const bool wall = family != kRoadStraight;
        for (std::uint32_t mask = 0; mask < 16; ++mask) {
            for (std::uint8_t old = 0; old < 4; ++old) {
                SCOPED_TRACE("family " + std::to_string(family) + " mask " + std::to_string(mask) + " old " +
                             std::to_string(old));
                Site site;
                // Starting as piece 2 means that a result of 0, 1 or 3 shows a changed type, not
                // just a turned piece.
                site.stand(family + 2, 5, 5, 255, old);
                for (const Side& side : kSides) {
                    if ((mask & side.bit) != 0) site.stand(family, 5 + side.dx, 5 + side.dy, 255);
                }
                Builder builder(site.world, site.table, 0, nullptr);
                builder.fit(5, 5);
                // Without a neighbour there is nothing to align to, so fit keeps piece and
                // rotation; expected_shape does not cover this.
                if (mask == 0) {
                    EXPECT_EQ(site.type_at(5, 5)->id, family + 2);
                    EXPECT_EQ(site.cell(5, 5).rotation, old);
                    continue;
                }
                const auto [piece, rotation] = expected_shape(mask, old, wall);
                EXPECT_EQ(site.type_at(5, 5)->id, family + piece);
                EXPECT_EQ(site.cell(5, 5).rotation, rotation);
            }
        }
    }
}

// The road to the south must not count: the tower alone gives mask 4, a straight piece, while 4 +
// 2 = 6 would give the curve.
TEST(Fit, WallsConnectToGatesAndTowersAndRoadsToBridgesButNotTheOtherWay) {
    Site site;
    site.stand(kWallStraight, 5, 5, 255, 1);
    site.stand(kTowerPiece, 6, 5, 255);
    site.stand(kRoadStraight, 5, 6, 255);
    Builder builder(site.world, site.table, 0, nullptr);
    builder.fit(5, 5);
    EXPECT_EQ(site.type_at(5, 5)->id, kWallStraight);
    EXPECT_EQ(site.cell(5, 5).rotation, 0);  // east only: old 1 & 2 is 0

    // The Builder already exists when these pieces are placed, so fit has to read the map at the
    // call. Counting the walls would give 8 + 4 + 2 = 14 and piece 2.
    site.stand(kBridgePiece, 6, 6, 255);
    site.stand(kWallStraight, 5, 7, 255);
    builder.fit(5, 6);
    EXPECT_EQ(site.type_at(5, 6)->id, kRoadStraight);
    EXPECT_EQ(site.cell(5, 6).rotation, 0);  // the bridge east counts, the walls north and south do not
}

TEST(Fit, ARoadMeetsAGateOnlyAtItsMiddleTile) {
    Site site;
    site.stand(kRoadStraight + 3, 5, 5, 255);
    site.stand(kGatePiece, 6, 5, 255);  // its first tile east of the road
    Builder builder(site.world, site.table, 0, nullptr);
    builder.fit(5, 5);
    EXPECT_EQ(site.type_at(5, 5)->id, kRoadStraight + 3) << "the gate's first tile is no passage";

    // This gate runs over its middle to (5, 4), directly north of the road at (5, 5). The next fit
    // therefore tries the gate's far end, as the one above tried its first tile.
    site.stand(kGatePiece, 3, 4, 255);  // its middle tile (4, 4) north of the road
    builder.fit(5, 5);
    EXPECT_EQ(site.type_at(5, 5)->id, kRoadStraight + 3);
    builder.fit(4, 5);
    EXPECT_EQ(site.type_at(4, 5)->id, kGrass);

    site.stand(kRoadStraight + 3, 4, 5, 255);
    builder.fit(4, 5);
    EXPECT_EQ(site.type_at(4, 5)->id, kRoadStraight + 1) << "north (the passage) and east";
    EXPECT_EQ(site.cell(4, 5).rotation, 0);
}

// A river running one way sets bit 0 of the rotation and leaves bit 1, as for straight pieces: old
// 2 on a north-south river gives 3.
TEST(Fit, ABridgeTurnsAlongItsRiverAndStaysAsItIsOtherwise) {
    struct Case {
        std::vector<std::pair<std::int32_t, std::int32_t>> river;
        std::uint8_t old;
        std::uint8_t rotation;
    };
    // The old rotations make a wrong branch visible: with three sides old 1 stays 1, while
    // treating that tile as a west-east river would give 0.
    const std::vector<Case> cases = {
        {{{-1, 0}, {1, 0}}, 3, 2},          // west and east: even, bit 1 kept
        {{{-1, 0}, {1, 0}}, 1, 0},          //
        {{{0, -1}, {0, 1}}, 0, 1},          // north and south: odd
        {{{0, -1}, {0, 1}}, 2, 3},          //
        {{{0, -1}}, 0, 1},                  // one side is enough
        {{{-1, 0}, {1, 0}, {0, 1}}, 1, 1},  // three sides: unchanged
        {{}, 3, 3},                         // no river: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.river.size());
        Site site;
        site.stand(kBridgePiece, 5, 5, 255, c.old);
        for (const auto& [dx, dy] : c.river) site.stand(kRiverPiece, 5 + dx, 5 + dy, 255);
        Builder builder(site.world, site.table, 0, nullptr);
        builder.fit(5, 5);
        EXPECT_EQ(site.type_at(5, 5)->id, kBridgePiece);
        EXPECT_EQ(site.cell(5, 5).rotation, c.rotation);
    }
}

TEST(Fit, TilesOffTheMapAndOtherBuildingsAreLeftAlone) {
    Site site;
    site.stand(kMarket, 4, 4, 255);
    Builder builder(site.world, site.table, 0, nullptr);
    // Comparing against a copy of the whole map also catches a write that lands on some other
    // tile.
    const IslandMap before = site.map();
    builder.fit(4, 4);
    builder.fit(-1, 3);
    builder.fit(3, static_cast<std::int32_t>(Site::kHeight));
    EXPECT_EQ(site.map(), before);
}

// Water patterns around (5, 5), by the bits W 1, S 2, E 4, N 8, NW 16, SW 32,
// SE 64, NE 128, and the sea direction they give.
TEST(CoastCode, TheSideOnWhichTheWaterLies) {
    constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kAt = {
        {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}}};
    // The codes run clockwise from north: N 1, NE 2, E 3, SE 4, S 5, SW 6, W 7, NW 8, with 0 for
    // no clear side. Two adjoining sides need the diagonal tile between them to count as a corner:
    // 1 | 8 | 16 gives 8, but 1 | 8 gives 0.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 0},
        {1, 7},
        {2, 5},
        {4, 3},
        {8, 1},
        {1 | 8 | 16, 8},
        {1 | 2 | 32, 6},
        {2 | 4 | 64, 4},
        {4 | 8 | 128, 2},
        {16, 8},
        {32, 6},
        {64, 4},
        {128, 2},
        {1 | 4, 0},
        {1 | 8, 0},
        {255, 0},
        {1 | 8 | 16 | 2, 0},
        {1 | 128, 0},
    };
    for (const auto& [pattern, code] : cases) {
        SCOPED_TRACE(pattern);
        Site site;
        for (std::size_t i = 0; i < kAt.size(); ++i) {
            // Entry i of kAt belongs to bit i: pattern 25 has bits 0, 3 and 4, so sea goes west,
            // north and north-west.
            if ((pattern >> i & 1) != 0) site.stand(kSea, 5 + kAt[i].first, 5 + kAt[i].second, 255);
        }
        Builder builder(site.world, site.table, 0, nullptr);
        EXPECT_EQ(builder.coast_code(5, 5), code);
    }
}

// A straight wall can lie in two rotations half a turn apart, and the sea picks one: north or
// north-west gives 2, south 0, east 3, west 1. Sea at the end of the wall favours neither face, so
// there bit 1 of the old rotation decides.
TEST(Fit, AStraightWallOnTheBeachTurnsItsFaceToTheSea) {
    struct Case {
        std::vector<std::pair<std::int32_t, std::int32_t>> walls;
        std::pair<std::int32_t, std::int32_t> sea;
        std::uint8_t old;
        std::uint8_t rotation;
    };
    // Where the sea decides, the old rotation is the opposite one, so the table alone would fail:
    // a west-east wall with old 0 would stay 0 instead of turning to 2.
    const std::vector<Case> cases = {
        {{{-1, 0}, {1, 0}}, {-1, -1}, 0, 2},  // west-east, sea north-west
        {{{-1, 0}, {1, 0}}, {0, -1}, 0, 2},   // sea north
        {{{-1, 0}, {1, 0}}, {0, 1}, 2, 0},    // sea south
        {{{-1, 0}}, {1, 0}, 2, 2},            // sea directly east: the table's rotation
        {{{-1, 0}}, {1, 0}, 1, 0},            //
        {{{0, -1}, {0, 1}}, {1, 0}, 1, 3},    // north-south, sea east
        {{{0, -1}, {0, 1}}, {-1, 0}, 3, 1},   // sea west
        {{{0, -1}}, {0, 1}, 0, 1},            // sea directly south: the table's rotation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sea.first) + "," + std::to_string(c.sea.second));
        Site site;
        site.stand(kShoreStraight + 1, 5, 5, 255, c.old);
        for (const auto& [dx, dy] : c.walls) site.stand(kShoreStraight, 5 + dx, 5 + dy, 255);
        site.stand(kSea, 5 + c.sea.first, 5 + c.sea.second, 255);
        Builder builder(site.world, site.table, 0, nullptr);
        builder.fit(5, 5);
        EXPECT_EQ(site.type_at(5, 5)->id, kShoreStraight);
        EXPECT_EQ(site.cell(5, 5).rotation, c.rotation);
    }
}

TEST(Write, ABuildingIsWrittenWithItsCityAndOwnerAndTheConnectingPiecesAroundItAreRefitted) {
    Site site;
    site.add_city(0, 0);
    ASSERT_TRUE(site.sound());
    // A road west of the new road and one diagonal to it.
    site.stand(kRoadStraight + 3, 3, 5, 255);
    site.stand(kRoadStraight + 3, 5, 4, 255);
    Builder builder(site.world, site.table, 0, nullptr);
    builder.write(site.type(kRoadStraight), 4, 5, 0, 7, 0);
    EXPECT_EQ(site.cell(4, 5).city, 0);
    EXPECT_EQ(site.cell(4, 5).owner, 0);
    EXPECT_EQ(site.cell(4, 5).stage, 7);
    EXPECT_EQ(site.type_at(4, 5)->id, kRoadStraight);
    EXPECT_EQ(site.type_at(3, 5)->id, kRoadStraight) << "the west neighbour now runs east";
    EXPECT_EQ(site.type_at(5, 4)->id, kRoadStraight + 3) << "diagonal tiles are not refitted";

    // The city number goes into the cell as given, even for a city that does not exist; the owner
    // is looked up and falls back to 255.
    builder.write(site.type(kMarket), 10, 10, 1, 0, 9);
    EXPECT_EQ(site.cell(10, 10).city, 9);
    EXPECT_EQ(site.cell(10, 10).owner, 255) << "no such city";
    EXPECT_EQ(site.type_at(11, 12)->id, kMarket) << "turned: two wide, three high";
    EXPECT_TRUE(site.sound());
}

// With no wall beside it, the ground decides the piece and the given rotation 3 stays. At (8, 5)
// the ordinary wall to the east counts as a neighbour, so the mask is 4.
TEST(Write, AWallOnTheBeachSetOnABeachCornerAloneBecomesTheCurve) {
    Site site;
    site.ground(kBeachCornerPiece, 5, 5);
    site.ground(kBeachCornerPiece, 8, 5);
    site.stand(kWallStraight, 9, 5, 255);
    Builder builder(site.world, site.table, 0, nullptr);
    builder.write(site.type(kShoreStraight), 5, 5, 3, 0, 255);
    EXPECT_EQ(site.type_at(5, 5)->id, kShoreStraight + 1);
    EXPECT_EQ(site.cell(5, 5).rotation, 3);
    builder.write(site.type(kShoreStraight), 8, 5, 3, 0, 255);
    EXPECT_EQ(site.type_at(8, 5)->id, kShoreStraight) << "a wall beside it: fitted as the straight piece";
}

// The wharf covers (5, 5) to (6, 6). Its coast side turns clockwise with the rotation: 0 east, 1
// south, 2 west, 3 north.
TEST(Write, ANewBuildingOfTheBeachLaysAPierAlongItsCoastSideKeepingTheTilesOwners) {
    struct Case {
        std::uint8_t rotation;
        std::vector<TilePos> piers;
    };
    const std::vector<Case> cases = {
        {0, {{7, 5}, {7, 6}}},
        {1, {{5, 7}, {6, 7}}},
        {2, {{4, 5}, {4, 6}}},
        {3, {{5, 4}, {6, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rotation));
        Site site;
        site.add_city(0, 0);
        site.add_city(1, 1);
        // The land is city 1's while the wharf is written for city 0, so a pier that took the
        // wharf's city would show up.
        site.own(0, 0, Site::kWidth - 1, Site::kHeight - 1, 1);
        ASSERT_TRUE(site.sound());
        Builder builder(site.world, site.table, 0, nullptr);
        builder.write(site.type(kWharf), 5, 5, c.rotation, 0, 0);
        for (const TilePos& p : c.piers) {
            EXPECT_EQ(site.type_at(p.x, p.y)->id, kPierPiece) << p.x << "," << p.y;
            EXPECT_EQ(site.cell(p.x, p.y).rotation, c.rotation);
            EXPECT_EQ(site.cell(p.x, p.y).city, 1);
            EXPECT_EQ(site.cell(p.x, p.y).owner, 1);
        }
        EXPECT_TRUE(site.sound());
    }
}

TEST(Write, PiersStopAtTheMapsEdgeAndAnUpgradeOfTheSameKindLaysNone) {
    Site site;
    Builder builder(site.world, site.table, 0, nullptr);
    // The wharf fills the last two columns, so its piers would fall on column kWidth, outside the
    // map.
    const auto x = static_cast<std::int32_t>(Site::kWidth - 2);
    builder.write(site.type(kWharf), x, 3, 0, 0, 255);
    EXPECT_EQ(site.type_at(x, 3)->id, kWharf);
    EXPECT_TRUE(site.sound());

    // Rewriting where the same kind stands: no pier west of it.
    builder.write(site.type(kWharf), 10, 3, 0, 0, 255);
    site.stand(kGrass, 12, 3, 255);
    site.stand(kGrass, 12, 4, 255);
    // write has to notice the same kind before it overwrites these tiles; afterwards an upgrade
    // would look like a new building.
    builder.write(site.type(kWharf), 10, 3, 0, 0, 255);
    EXPECT_EQ(site.type_at(12, 3)->id, kGrass);
    EXPECT_EQ(site.type_at(12, 4)->id, kGrass);
}

// Refitting goes one tile deep: the road at (8, 5) changes shape, but that does not set off a
// refit of (9, 5).
TEST(Write, APierRefitsTheConnectingPiecesBesideIt) {
    Site site;
    site.stand(kRoadStraight + 3, 8, 5, 255);
    site.stand(kRoadStraight + 3, 9, 5, 255);
    Builder builder(site.world, site.table, 0, nullptr);
    builder.write(site.type(kWharf), 5, 5, 0, 0, 255);  // piers on (7, 5) and (7, 6)
    EXPECT_EQ(site.type_at(7, 5)->id, kPierPiece);
    EXPECT_EQ(site.type_at(8, 5)->id, kRoadStraight) << "refitted beside the pier: east only";
    EXPECT_EQ(site.type_at(9, 5)->id, kRoadStraight + 3) << "not beside it";
}

TEST(LoseTile, ToNoCityATerritoryBuildingComesDownAndTheCellIsNobodys) {
    Site site;
    site.add_city(0, 0);
    site.own(0, 0, 10, 10, 0);
    site.stand(kRoadStraight, 4, 4, 0);
    site.stand(kTreeRipe, 6, 6, 0);
    ASSERT_TRUE(site.sound());
    std::vector<ConstructionEvent> events;
    Builder builder(site.world, site.table, 0, &events);
    builder.lose_tile(4, 4, 255);
    builder.lose_tile(6, 6, 255);
    EXPECT_EQ(site.type_at(4, 4)->id, kGrass) << "the road is destroyed";
    EXPECT_EQ(site.cell(4, 4).city, 255);
    EXPECT_EQ(site.cell(4, 4).owner, 255);
    EXPECT_EQ(site.type_at(6, 6)->id, kTreeRipe) << "a tree is no territory building";
    EXPECT_EQ(site.cell(6, 6).city, 255);
    // The road accounts for the one event; the tree's cell changes city without a report.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ConstructionEvent::Kind::removed);
    EXPECT_TRUE(site.sound());
}

// The whole house moves with the first of its cells to go: 7 - 5 leaves 2 residents in city 0, and
// 1 + 5 makes 6 in city 1.
TEST(LoseTile, ToAnotherCityAHouseMovesWithItsResidentsAndTheOldCitysUpgradeSlotsLetGo) {
    Site site;
    City& first = site.add_city(0, 0);
    first.residents = {7, 0};
    first.upgrade_slots[1] = {5, 4, 4};
    site.add_city(1, 1).residents = {1};
    site.own(0, 0, 10, 10, 0);
    site.stand(kHouse, 4, 4, 0);  // five residents
    ASSERT_TRUE(site.sound());
    Builder builder(site.world, site.table, 0, nullptr);
    builder.lose_tile(5, 5, 1);
    EXPECT_EQ(site.cell(5, 5).city, 1);
    EXPECT_EQ(site.cell(5, 5).owner, 1);
    EXPECT_EQ(site.cell(4, 4).city, 0) << "only the one cell changes hands";
    // The house names city 1 while the cell at its first tile still belongs to city 0, so the two
    // can differ until the remaining cells follow.
    EXPECT_EQ(site.world.house(0, 4, 4)->city, 1);
    EXPECT_EQ(site.world.city(0, 0)->residents[0], 2u);
    EXPECT_EQ(site.world.city(0, 1)->residents[0], 6u);
    EXPECT_EQ(site.world.city(0, 0)->upgrade_slots[1], City::UpgradeSlot{});
    EXPECT_TRUE(builder.touched.contains(0));
    EXPECT_TRUE(builder.touched.contains(1));
    // The house is already city 1's, so just the cell changes hands; moving residents by cell
    // would give 11.
    builder.lose_tile(4, 4, 1);
    EXPECT_EQ(site.world.city(0, 1)->residents[0], 6u) << "the house moves once";
    EXPECT_TRUE(site.sound());
}

}  // namespace
}  // namespace tavro::sim
