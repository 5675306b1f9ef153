/*
 * Follows a demolish order from the plan of what it takes, through removal and refund, to the land
 * a city would lose. plan_demolish picks the buildings, execute_demolish removes them and pays a
 * percentage, and the game's own execute takes that percentage from its rules. The territory tests
 * check which cities cover a tile and which cities count as standing; demolish_loss depends on
 * both when a city's last market is to go. Fixtures derived from Site build the towns in their
 * constructors, and expected positions name a building's first tile.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sim/construction/demolition.h"
#include "sim/orders/command.h"
#include "tests/sim/construction_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using namespace fixture;

DemolishOrder click(std::uint8_t player, std::int32_t x, std::int32_t y) {
    return DemolishOrder{player, 0, {x, y}, {x, y}};
}

// The corners are passed on unsorted; ordering them and cutting them to the island is left to
// plan_demolish.
DemolishOrder drag(std::uint8_t player, TilePos from, TilePos to) {
    return DemolishOrder{player, 0, from, to};
}

// City 0 of player 0 on columns 0 to 11 of rows 0 to 13, city 1 of player 1
// on columns 12 to 23, city 2 of nobody (owner 255) on (0..5, 14..15), and
// nobody's land on (6..11, 14..15).
struct Town : Site {
    Town() {
        add_city(0, 0);
        add_city(1, 1);
        add_city(2, 255);
        own(0, 0, 11, 13, 0);
        own(12, 0, 23, 15, 1);
        own(0, 14, 5, 15, 2);
        for (std::int32_t x = 2; x <= 4; ++x) stand(kRoadStraight, x, 2, 0);
        stand(kHouse, 2, 3, 0);
        stand(kHouse, 4, 3, 0);
        stand(kWorkshop, 6, 6, 0);
        stand(kRoadStraight, 14, 2, 1);
        stand(kRoadStraight, 1, 14, 2);
        stand(kRoadStraight, 8, 14, 255);
        ground(kRockPiece, 8, 8);
        ground(kTreeRipe, 9, 8);
        // Comes after the ground calls so that both tiles end up in city 0 whatever those calls
        // leave there. The rock must be refused for what it is, not for its owner.
        own(8, 8, 9, 8, 0);
    }
};

// A drag that meets the player's roads or trees takes those; otherwise it takes the player's
// houses, and a workshop stays in both cases.
TEST(PlanDemolish, AClickTakesAnyOfThePlayersBuildingsADragOnlyWhatIsNoRealBuilding) {
    struct Case {
        std::string what;
        DemolishOrder order;
        std::vector<TilePos> plan;
    };
    // A house met on several tiles is listed once, by its first tile. Corners (11, 2) and (-3,
    // -40) become columns 0 to 11 and rows 0 to 2, while an area wholly outside, such as the one
    // from (30, 30), is not pulled onto the edge.
    const std::vector<Case> cases = {
        {"a road of the city", click(0, 2, 2), {{2, 2}}},
        {"a road of another player's city", click(0, 14, 2), {}},
        {"a road of no city", click(0, 8, 14), {}},
        {"nobody's city, by nobody", click(255, 1, 14), {}},
        {"a rock of the ground", click(0, 8, 8), {}},
        {"a tree of the ground", click(0, 9, 8), {{9, 8}}},
        {"grass", click(0, 10, 10), {}},
        {"a house by a click", click(0, 3, 4), {{2, 3}}},
        {"a workshop by a click", click(0, 7, 7), {{6, 6}}},
        {"roads between houses", drag(0, {2, 2}, {5, 4}), {{2, 2}, {3, 2}, {4, 2}}},
        {"only real buildings: the houses", drag(0, {2, 3}, {8, 7}), {{2, 3}, {4, 3}}},
        {"a workshop alone", drag(0, {6, 6}, {8, 7}), {}},
        {"corners in any order, clamped", drag(0, {11, 2}, {-3, -40}), {{2, 2}, {3, 2}, {4, 2}}},
        {"the whole island", drag(0, {-1000, -1000}, {1000, 1000}), {{2, 2}, {3, 2}, {4, 2}, {9, 8}}},
        {"off the island", drag(0, {30, 30}, {40, 40}), {}},
        {"another player", click(1, 2, 2), {}},
    };
    // One town serves every case because planning changes nothing: the road planned by the first
    // case is found again by later drags.
    Town town;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plan_demolish(town.world, town.table, c.order), c.plan);
    }
    EXPECT_TRUE(plan_demolish(town.world, town.table, DemolishOrder{0, 1, {0, 0}, {5, 5}}).empty());
}

// A house or another real building of the city holds the headquarters back; a road does not.
TEST(PlanDemolish, TheHeadquartersComeDownOnlyAsTheLastBuildingOfTheirCity) {
    struct Case {
        std::string what;
        std::uint32_t other;  // 0: nothing else
        bool removed;
    };
    const std::vector<Case> cases = {
        {"alone", 0, true},
        {"with a chapel", kChapel, false},
        {"with a house", kHouse, false},
        {"with a castle", kCastle, false},
        {"with a road", kRoadStraight, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        site.add_city(0, 0);
        site.own(0, 0, 23, 15, 0);
        site.stand(kHeadquarters, 4, 4, 0);
        if (c.other != 0) site.stand(c.other, 10, 10, 0);
        const std::vector<TilePos> plan = plan_demolish(site.world, site.table, click(0, 5, 5));
        const std::vector<TilePos> expected =
            c.removed ? std::vector<TilePos>{{4, 4}} : std::vector<TilePos>{};
        EXPECT_EQ(plan, expected);
    }
}

// --- carrying it out ----------------------------------------------------------------

TEST(ExecuteDemolish, RemovesThePlanAndShowsTheGroundForestAsGrassCropsGrowingOn) {
    Town town;
    // The ground goes down before the house, which then covers forest on (20, 10) and crops on
    // (21, 10). Removing the house has to uncover the crops and enter them for growth again.
    town.ground(kTreeGrowing, 20, 10);
    town.ground(kFieldGrowing, 21, 10, 2);
    town.stand(kHouse, 20, 10, 1);
    town.world.growth.phases[0] = 3;
    ASSERT_TRUE(town.sound());
    std::vector<ConstructionEvent> events;
    const DemolishResult result = execute_demolish(town.world, town.table, click(1, 21, 11), &events, 0);
    EXPECT_EQ(result.removed, 1u);
    EXPECT_EQ(result.refund, BuildBill{});
    EXPECT_EQ(town.type_at(20, 10)->id, kGrass);
    EXPECT_EQ(town.type_at(21, 10)->id, kFieldGrowing);
    EXPECT_EQ(town.cell(21, 10).city, 1);
    // The 3 is the value set in phases[0] above, so the uncovered crops take it over instead of
    // starting from zero.
    EXPECT_EQ(town.world.growth.entries.back(), (GrowthEntry{0, 21, 10, 0, 3, 2}));
    EXPECT_EQ(town.world.house(0, 20, 10), nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ConstructionEvent::Kind::removed);
    EXPECT_TRUE(town.sound());

    // The tree of the ground comes down too and leaves grass.
    EXPECT_EQ(execute_demolish(town.world, town.table, click(0, 9, 8), nullptr, 0).removed, 1u);
    EXPECT_EQ(town.type_at(9, 8)->id, kGrass);
    EXPECT_TRUE(town.sound());

    const World before = town.world;
    EXPECT_EQ(execute_demolish(town.world, town.table, click(0, 8, 8), nullptr, 100), DemolishResult{});
    EXPECT_TRUE(world_differences(before, town.world).empty());
}

// The area holds three roads, a tree and two houses. Roads and tree make the 4 removed, and their
// presence spares the houses.
TEST(ExecuteDemolish, ADragOverAStreetRemovesItsRoadsAndATreesGrowthEntry) {
    Town town;
    town.stand(kTreeGrowing, 5, 2, 0);
    // The entry must go with its tree, or growth would still refer to a tile that is now grass.
    push_growth(town.world, 0, 5, 2, 5);
    ASSERT_TRUE(town.sound());
    const DemolishResult result =
        execute_demolish(town.world, town.table, drag(0, {0, 0}, {5, 5}), nullptr, 0);
    EXPECT_EQ(result.removed, 4u);
    EXPECT_TRUE(town.world.growth.entries.empty());
    EXPECT_EQ(town.type_at(3, 2)->id, kGrass);
    EXPECT_NE(town.world.house(0, 2, 3), nullptr);
    EXPECT_TRUE(town.sound());
}

// Goods count in 32nds of a ton, so 96 is three tons. A capacity of 0 means the store has no
// limit.
struct RefundCase {
    std::string what;
    std::uint32_t tools;  // the type's costs
    std::int32_t money;
    std::uint32_t percent;
    std::uint32_t capacity;
    std::uint32_t stock;   // of tools before
    std::int32_t gold;     // the player's before
    std::uint32_t booked;  // tools booked
    std::int64_t given;    // money given
};

TEST(Refund, GoodsGoToTheCitysStoreAsFarAsItHasRoomMoneyToThePlayer) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t kMaxGold = std::numeric_limits<std::int32_t>::max();
    // The share is rounded down, 5 * 33 / 100 = 1, and then cut to the room left: a store for 100
    // that holds 90 takes 10 of 48. Without a limit the 32-bit maximum still bounds the stock, as
    // it bounds the player's gold. An overfull store keeps what it has, and a negative cost is not
    // charged back.
    const std::vector<RefundCase> cases = {
        {"half of three tons", 96, 100, 50, 0, 0, 0, 48, 50},
        {"all of it", 96, 100, 100, 0, 0, 0, 96, 100},
        {"a full store", 96, 0, 50, 100, 100, 0, 0, 0},
        {"a store above its limit", 96, 0, 50, 100, 150, 0, 0, 0},
        {"a store with some room", 96, 0, 50, 100, 90, 0, 10, 0},
        {"a store without a limit", 96, 0, 100, 0, kMax - 5, 0, 5, 0},
        {"rounded down", 5, 5, 33, 0, 0, 0, 1, 1},
        {"money at the limit", 0, 100, 50, 0, 0, kMaxGold - 10, 0, 10},
        {"money of a debtor", 0, 100, 50, 0, 0, -1000, 0, 50},
        {"no money cost", 0, -20, 50, 0, 0, 7, 0, 0},
    };
    for (const RefundCase& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        City& city = site.add_city(0, 0);
        city.capacity = c.capacity;
        city.stock.assign(30, 0);
        city.stock[site.table.tools_ware] = c.stock;
        site.world.players[0].gold = c.gold;
        assets::BuildingType& type = site.edit(kWorkshop);
        type.cost_tools = c.tools;
        type.cost_money = c.money;
        // Non-zero starting amounts show that refund adds to the bill instead of setting it.
        BuildBill bill{1, 2, 3, 4, 5};
        refund(site.world, site.table, 0, 0, type, 0, c.percent, bill);
        EXPECT_EQ(bill, (BuildBill{1 + c.booked, 2, 3, 4, 5 + c.given}));
        EXPECT_EQ(site.world.city(0, 0)->stock[site.table.tools_ware], c.stock + c.booked);
        EXPECT_EQ(site.world.players[0].gold, c.gold + c.given);
        const GoodsLedger& ledger = site.world.city(0, 0)->ledger;
        // The ledger can be shorter than the ware's index when nothing was booked, so its length
        // is checked first and a missing entry counts as 0.
        const std::uint32_t in_ledger =
            ledger.wares.size() > site.table.tools_ware
                ? ledger.wares[site.table.tools_ware].running[static_cast<std::size_t>(GoodsFlow::returned)]
                : 0;
        EXPECT_EQ(in_ledger, c.booked);
    }
}

TEST(Refund, AllFourMaterialsByTheCostTemplateAndNothingWithoutCityOrPlayer) {
    Site site;
    site.add_city(0, 0);
    assets::BuildingType& base = site.edit(kChapel);
    base.cost_tools = 32;
    base.cost_wood = 64;
    base.cost_bricks = 96;
    base.cost_cannons = 128;
    base.cost_money = 200;
    assets::BuildingType& variant = site.edit(kFireWell);
    // The variant is refunded by the costs of the type it names here: half of 32 tools is 16,
    // while half of its own 1 would round down to 0.
    variant.variant_base = static_cast<std::int32_t>(base.record);
    variant.cost_tools = 1;
    BuildBill bill;
    refund(site.world, site.table, 0, 0, variant, 0, 50, bill);
    EXPECT_EQ(bill, (BuildBill{16, 32, 48, 64, 100}));
    const City& city = *site.world.city(0, 0);
    EXPECT_EQ(city.stock[site.table.cannons_ware], 64u);
    EXPECT_EQ(city.stock[site.table.bricks_ware], 48u);
    EXPECT_EQ(city.reserved.size(), city.stock.size());

    variant.variant_base = 9999;  // a template that does not exist: it cost nothing
    BuildBill own;
    refund(site.world, site.table, 0, 0, variant, 0, 100, own);
    EXPECT_EQ(own, BuildBill{});

    const World before = site.world;
    BuildBill none;
    // Cities 7 and 255 take no goods and player 5 gets no money. The bill must stay empty too,
    // since it lists what was really given.
    refund(site.world, site.table, 0, 7, base, 5, 100, none);
    refund(site.world, site.table, 0, 255, base, 5, 100, none);
    EXPECT_EQ(none, BuildBill{});
    EXPECT_TRUE(world_differences(before, site.world).empty());
}

TEST(ExecuteDemolish, TheSimulationRefundsByItsRulesAndRefusesAnotherPlayersBuildings) {
    struct Case {
        std::uint8_t refund;
        std::uint32_t percent;
        std::uint32_t tools;
    };
    // Rule 0 gives nothing, 1 the percentage, and 2 the full cost whatever the percentage. The
    // percentage is capped at 100, so 150 percent of 96 is still 96.
    const std::vector<Case> cases = {{0, 50, 0}, {1, 50, 48}, {1, 150, 96}, {2, 10, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.refund) + " " + std::to_string(c.percent));
        Town town;
        town.edit(kRoadStraight).cost_tools = 96;
        town.game().rules.refund = c.refund;
        town.game().rules.refund_percent = c.percent;
        ASSERT_TRUE(town.sound());

        // A refused order must leave no trace. World, random state and hash are compared because a
        // change in them would make later simulation steps run differently.
        const World before = town.world;
        const std::uint64_t hash = town.game().state_hash();
        const CommandResult refused = town.game().execute(click(1, 2, 2));
        EXPECT_FALSE(refused.accepted);
        EXPECT_EQ(refused.demolished, 0u);
        EXPECT_TRUE(world_differences(before, town.world).empty());
        EXPECT_EQ(town.world.random[4], before.random[4]);
        EXPECT_EQ(town.game().state_hash(), hash);

        const CommandResult done = town.game().execute(click(0, 2, 2));
        EXPECT_TRUE(done.accepted);
        EXPECT_EQ(done.demolished, 1u);
        EXPECT_EQ(done.refund, (BuildBill{c.tools, 0, 0, 0, 0}));
        EXPECT_FALSE(done.plan.has_value());
        EXPECT_EQ(town.game().construction_events.entries.size(), 1u);
        EXPECT_TRUE(town.sound());
    }
}

// --- territory ----------------------------------------------------------------------

// One character per tile: '.' none, 'a' city 0, 'c' cities 0 and 1, 'n' city
// 3, 'z' city 2.
std::vector<std::string> picture(const std::vector<std::uint32_t>& cover, std::uint32_t width) {
    // Bit n of a tile stands for city n, so 3 means cities 0 and 1. Tiles come row by row, and a
    // combination not listed becomes '?', which matches no expected picture.
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < cover.size(); ++i) {
        if (i % width == 0) rows.emplace_back();
        const std::uint32_t bits = cover[i];
        char c = '?';
        switch (bits) {
            case 0:
                c = '.';
                break;
            case 1:
                c = 'a';
                break;
            case 3:
                c = 'c';
                break;
            case 4:
                c = 'z';
                break;
            case 8:
                c = 'n';
                break;
            default:
                break;
        }
        rows.back() += c;
    }
    return rows;
}

// City 0 (player 0): a market at (2, 2), radius 8 around its centre block
// (3, 2)-(3, 3). City 1 (player 0): a tower at (20, 12) claiming radius 8 for
// both of its owner's cities. City 2 (player 1): a land claim at (23, 0); a
// claim for a city that does not exist at (22, 0). City 3 (neutral): a
// chapel at (2, 14) holds its tile, a destroyable Kontor at (10, 13) nothing.
struct Territories : Site {
    Territories() {
        add_city(0, 0);
        add_city(1, 0);
        add_city(2, 1);
        add_city(3, 2);
        stand(kMarket, 2, 2, 0);
        stand(kRoadStraight, 5, 5, 0);
        stand(kTowerPiece, 20, 12, 1);
        stand(kChapel, 2, 14, 3);
        stand(kOutpost, 10, 13, 3);
        // One claim per tile, stored row by row with 255 for none, so index 22 is (22, 0).
        world.islands[0].claims.assign(kWidth * kHeight, 255);
        world.islands[0].claims[22] = 9;
        world.islands[0].claims[23] = 2;
    }
};

// The market's centre column is 3, so its widest rows reach column 3 + 8 = 11, and row 11, eight
// below the centre block, narrows to columns 1 to 5. The tower belongs to city 1 but marks city 0
// as well, as player 0 owns both. The claim for city 9 leaves its tile empty.
TEST(TerritoryCoverage, MarketsAndKontorsClaimTheirCityTowersTheirOwnersAndNeutralTownsTheirGround) {
    Territories site;
    // clang-format off
    const std::vector<std::string> expected = {
        "aaaaaaaaaaaa...........z",
        "aaaaaaaaaaaa............",
        "aaaaaaaaaaaa............",
        "aaaaaaaaaaaa............",
        "aaaaaaaaaaaa......ccccc.",
        "aaaaaaaaaaaa....cccccccc",
        "aaaaaaaaaaa....ccccccccc",
        "aaaaaaaaaaa...cccccccccc",
        "aaaaaaaaaa...ccccccccccc",
        "aaaaaaaaa....ccccccccccc",
        "aaaaaaaa....cccccccccccc",
        ".aaaaa......cccccccccccc",
        "............cccccccccccc",
        "............cccccccccccc",
        "..n.........cccccccccccc",
        ".............ccccccccccc",
    };
    // clang-format on
    EXPECT_EQ(picture(territory_coverage(site.world, site.table, 0, {}, true), Site::kWidth), expected);

    // building_coverage counts buildings alone, so the tile held by a land claim drops out.
    std::vector<std::string> without_claims = expected;
    without_claims[0][23] = '.';
    EXPECT_EQ(picture(building_coverage(site.world, site.table, 0), Site::kWidth), without_claims);

    std::vector<std::string> without_market = without_claims;
    for (std::string& row : without_market) {
        // Tiles marked 'c' stay when the market is left out, because the tower holds them for city
        // 0 too.
        for (char& c : row) c = c == 'a' ? '.' : c;
    }
    EXPECT_EQ(picture(territory_coverage(site.world, site.table, 0, {{2, 2}}, false), Site::kWidth),
              without_market);
    EXPECT_TRUE(territory_coverage(site.world, site.table, 1, {}, true).empty());
}

TEST(StandingCities, ThoseOfPersonsAndComputersWithAMarketKontorOrWatchTower) {
    Territories site;
    site.add_city(4, 0);
    site.stand(kLookout, 15, 2, 4);
    site.add_city(5, 0);
    site.stand(kOutpost, 17, 2, 5);  // can be destroyed: no anchor
    site.stand(kMarket, 6, 10, 3);   // a neutral town of a computer seat
    site.add_city(6, 255);
    site.stand(kMarket, 12, 4, 6);  // nobody's
    // The bits are city 0 with its market, city 3 with the market added above and city 4 with its
    // lookout. City 1 has just a tower, which claims land but does not make a city stand.
    EXPECT_EQ(standing_cities(site.world, site.table, 0, {}), 0b11001u);
    EXPECT_EQ(standing_cities(site.world, site.table, 0, {{2, 2}}), 0b11000u);
    // City 3 drops out although its market is still there, because its owner no longer counts as a
    // person or computer.
    site.world.players[2].kind = PlayerKind::nobody;
    EXPECT_EQ(standing_cities(site.world, site.table, 0, {}), 0b10001u);
    EXPECT_EQ(standing_cities(site.world, site.table, 5, {}), 0u);
}

// City 0 of player 0 holds columns 0 to 11 of rows 0 to 11 by its one market
// at (2, 2); city 1 of the same player has a Kontor at (14, 1) reaching over
// columns 6 to 23 in rows 0 to 4 and less below.
struct LastMarket : Site {
    LastMarket() {
        add_city(0, 0);
        add_city(1, 0, TilePos{14, 1});
        own(0, 0, 11, 11, 0);
        own(12, 0, 23, 11, 1);
        stand(kMarket, 2, 6, 0);
        stand(kKontor, 14, 1, 1);
        stand(kHouse, 1, 9, 0);         // lost
        stand(kHouse, 8, 2, 0);         // the other city's Kontor covers it
        stand(kWorkshop, 3, 3, 0);      // lost: a real building
        stand(kChapel, 10, 8, 0);       // covered: row 8 reaches from column 9
        stand(kRoadStraight, 0, 0, 0);  // lost, but no real building
        stand(kTreeRipe, 1, 1, 0);
    }
};

// Lost are the house at (1, 9) and the workshop at (3, 3). The clicked market is not counted
// itself, and neither are the road and the tree.
TEST(DemolishLoss, HousesAndRealBuildingsOnTheLandACityLosesWithItsLastMarket) {
    LastMarket site;
    EXPECT_EQ(demolish_loss(site.world, site.table, click(0, 3, 7)), (DemolishLoss{1, 1}));
    EXPECT_EQ(demolish_loss(site.world, site.table, click(0, 0, 0)), DemolishLoss{})
        << "no territory building";
    EXPECT_EQ(demolish_loss(site.world, site.table, click(1, 3, 7)), DemolishLoss{}) << "not the player's";

    // With a second market the city keeps its land.
    site.stand(kMarket, 6, 9, 0);
    EXPECT_EQ(demolish_loss(site.world, site.table, click(0, 3, 7)), DemolishLoss{});
}

TEST(DemolishLoss, AnotherPlayersStandingCityCoversTheLandOfAPersonsCity) {
    LastMarket site;
    site.world.city(0, 1)->owner = 1;
    // City 1 now belongs to the computer: its reach still keeps the house at
    // (8, 2) and the chapel, as a standing city.
    EXPECT_EQ(demolish_loss(site.world, site.table, click(0, 3, 7)), (DemolishLoss{1, 1}));
    // A seat that does not settle keeps nothing.
    site.world.players[0].kind = PlayerKind::nobody;
    // City 1's reach saves nothing now: the houses at (1, 9) and (8, 2) are lost, and so are the
    // workshop and the chapel.
    EXPECT_EQ(demolish_loss(site.world, site.table, click(0, 3, 7)), (DemolishLoss{2, 2}));
}

}  // namespace
}  // namespace tavro::sim
