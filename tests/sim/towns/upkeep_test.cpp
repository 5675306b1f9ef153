/*
 * Checks the money side of a player: what the armed forces cost, how that cost is taken from the
 * gold, and how trade, upkeep and inhabitants add up to the player's figures. military_upkeep
 * gives one amount a minute per player, in the order of World::players, and charge_upkeep takes a
 * list of that shape and collects a twelfth of it. The remaining tests cover trade in 480ths of a
 * gold and the workers of each city, which count as inhabitants too.
 */
#include "sim/towns/upkeep.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "assets/figure_table.h"
#include "sim/towns/city_economy.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

// The amount is divided before it is taken, and gold stops at the lowest 32-bit value instead of
// wrapping: -2147483647 less 24 / 12 = 2 would lie one below it. The largest amount, 4294967295,
// costs 357913941.
TEST(Upkeep, ChargesATwelfthOfAMinuteAndStopsAtTheSmallestMoney) {
    constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t money;
        std::uint32_t per_minute;
        std::int32_t after;
    };
    const Case cases[] = {
        {100, 25, 98},   // 25 a minute costs 2 every five seconds
        {100, 11, 100},  // less than 12 costs nothing
        {100, 12, 99},
        {-2147483647, 24, kLeast},
        {kLeast, 4294967295u, kLeast},
        {2147483647, 4294967295u, 2147483647 - 357913941},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        World world(8, 8);
        world.players.push_back(fixture::make_player(PlayerKind::human));
        world.players[0].gold = c.money;
        const std::vector<std::uint32_t> upkeep = {c.per_minute};
        charge_upkeep(world, upkeep);
        EXPECT_EQ(world.players[0].gold, c.after);
    }
}

// Figures 1 to 16 are the four unit families; class c costs 10 * (c + 1).
assets::FigureTable unit_figures() {
    assets::FigureTable figures;
    // Index 0 and 17 to 19 exist but are not present, and 20 lies past the end, which gives the
    // tests figures that must cost nothing.
    figures.types.resize(20);
    for (std::size_t f = 1; f <= 16; ++f) figures.types[f].present = true;
    figures.soldier_upkeep = {10, 20, 30, 40, 0, 0, 0, 0};
    figures.tower_upkeep = 7;
    return figures;
}

World armed_world() {
    World world(16, 16);
    world.set_factions(base_factions());
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
                     fixture::make_player(PlayerKind::computer, 2), fixture::make_player(PlayerKind::nobody),
                     fixture::make_player(PlayerKind::computer, 3)};
    // Each player owns one soldier of the same price, 20, so differences in upkeep come from the
    // player alone.
    for (std::uint8_t p = 0; p < world.players.size(); ++p) {
        Soldier s;
        s.id = p + 1u;
        s.owner = p;
        s.figure = 5;  // class 1
        world.add_soldier(s);
    }
    return world;
}

TEST(Upkeep, WhoPays) {
    const assets::FigureTable figures = unit_figures();
    World world = armed_world();
    // A person, a computer settler, a computer pirate, nobody's seat, a computer native.
    EXPECT_EQ(military_upkeep(world, figures), (std::vector<std::uint32_t>{20, 20, 0, 0, 0}));
    for (std::size_t p = 0; p < world.players.size(); ++p) {
        EXPECT_EQ(pays_upkeep(world, world.players[p]), p < 2) << p;
    }
    // Under this rule computer players are exempt as well, and pays_upkeep has to agree with the
    // amounts of military_upkeep.
    world.rule_copy.bugs.classic_ai = true;
    EXPECT_EQ(military_upkeep(world, figures), (std::vector<std::uint32_t>{20, 0, 0, 0, 0}));
    EXPECT_TRUE(pays_upkeep(world, world.players[0]));
    EXPECT_FALSE(pays_upkeep(world, world.players[1]));
}

// The sum is 20 for the one living soldier, 10 and 20 for the units aboard the ship, and 2 × 7 for
// the towers. Units in cargo cost as much as those on land, while the cannons and the figure past
// the table add nothing.
TEST(Upkeep, UnitsCastlesShipsAndTowers) {
    const assets::FigureTable figures = unit_figures();
    World world = armed_world();
    world.players.resize(1);
    world.soldiers[1].owner = 0;
    world.soldiers[1].pose = 3;  // dead: free
    world.soldiers[2].owner = 0;
    world.soldiers[2].figure = 17;  // no land unit
    world.soldiers[3].owner = 0;
    world.soldiers[3].figure = 18;  // absent
    world.soldiers[3].figure = 0;
    Ship ship;
    ship.id = 1;
    ship.owner = 0;
    ship.cargo = {
        {25, 32, 0, 0}, {29, 32, 0, 0}, {44, 32, 0, 0}, {13, 32, 0, 0}};  // figures 1, 5, 20 and cannons
    world.add_ship(ship);
    Tower tower;
    tower.owner = 0;
    world.towers = {tower, tower};
    EXPECT_EQ(military_upkeep(world, figures), (std::vector<std::uint32_t>{20 + 10 + 20 + 2 * 7}));
}

// 480 of sales make one gold a minute, and the division drops the rest towards zero, so 479 and
// -479 both give 0. The largest value is held at the 32-bit limit. As purchases it reaches
// -2147483648, one further than the negated upper limit, hence the separate expectation.
TEST(Balance, TradeOfLessThanAGoldAMinuteCountsNothing) {
    const std::pair<std::int64_t, std::int32_t> cases[] = {
        {479, 0},   {-479, 0}, {480, 1},
        {-480, -1}, {959, 1},  {std::numeric_limits<std::int64_t>::max(), 2147483647}};
    for (const auto& [sales, balance] : cases) {
        SCOPED_TRACE(sales);
        Player p;
        p.sales = sales;
        EXPECT_EQ(trade_balance(p), balance);
        p.purchases = sales;
        p.sales = 0;
        EXPECT_EQ(trade_balance(p),
                  sales == std::numeric_limits<std::int64_t>::max() ? -2147483648 : -balance);
    }
}

// The true balance is 5 - 20 - 3000000000 = -3000000015, which 32 bits cannot hold. player_balance
// therefore returns the lowest value, while player_figures keeps the exact one. A player number
// without a player gives empty figures.
TEST(Balance, HeldInTheI32RangeWhileTheFiguresKeepSixtyFourBits) {
    const assets::BuildingTable table = fixture::standard_table();
    const assets::FigureTable figures = unit_figures();
    World world = armed_world();
    world.players[0].purchases = std::int64_t{480} * 3'000'000'000;
    world.players[0].sales = 480 * 5;
    City mine = fixture::make_city(0, 0, 0);
    City theirs = fixture::make_city(0, 1, 1);
    theirs.residents = {1000};
    world.add_city(mine);
    world.add_city(theirs);
    EXPECT_EQ(player_balance(world, table, figures, 0), std::numeric_limits<std::int32_t>::min());
    const PlayerFigures f = player_figures(world, table, figures, 0);
    EXPECT_EQ(f.upkeep, 20);
    EXPECT_EQ(f.trade_income, 5);
    EXPECT_EQ(f.trade_expenses, 3'000'000'000);
    EXPECT_EQ(f.inhabitants, 0) << "the other player's city on the same island adds nothing";
    EXPECT_EQ(f.balance, 5 - 20 - 3'000'000'000);
    EXPECT_EQ(player_figures(world, table, figures, 200), PlayerFigures{});
}

// Workers go to the city to which the building's ground belongs, given by the last argument of
// build. City 0 gets a market and the lookout, 3 + 2 = 5; city 1 a market and the castle, 3 + 11 =
// 14. The player's inhabitants are both sums plus the 120 residents.
TEST(Workers, PerCityFromProductionsCostBuildingsAndTowers) {
    assets::BuildingTable table = fixture::standard_table();
    const auto edit = [&table](std::uint32_t id) -> assets::BuildingType& {
        return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
    };
    edit(fixture::kMarket).workers = 3;
    edit(fixture::kCastle).workers = 11;
    edit(fixture::kLookout).workers = 2;
    World world(32, 32);
    ASSERT_TRUE(
        world.add_island(fixture::make_island(1, 2, 2, 16, 16, table.by_id(fixture::kGrass)), &table).ok());
    world.players = {fixture::make_player(PlayerKind::human)};
    world.add_city(fixture::make_city(0, 0, 0));
    world.add_city(fixture::make_city(0, 1, 0));
    IslandMap& map = world.islands[0].map;
    ASSERT_TRUE(map.build(*table.by_id(fixture::kMarket), 0, 0, 0, 0, 0, 0).ok());
    ASSERT_TRUE(map.build(*table.by_id(fixture::kMarket), 4, 0, 0, 0, 0, 1).ok());
    ASSERT_TRUE(map.build(*table.by_id(fixture::kCastle), 0, 4, 0, 0, 0, 1).ok());
    ASSERT_TRUE(map.build(*table.by_id(fixture::kLookout), 8, 8, 0, 0, 0, 0).ok());
    // One record is reused with a new x each time. The third has in_use 0 and must add no workers.
    Production p;
    p.in_use = 1;
    world.set_production(p);
    p.x = 4;
    world.set_production(p);
    p.x = 8;
    p.in_use = 0;
    world.set_production(p);
    CostBuilding castle;
    castle.kind = CostBuilding::military;
    castle.y = 4;
    world.add_cost_building(castle);
    Tower tower;
    tower.x = 8;
    tower.y = 8;
    world.towers = {tower};
    EXPECT_EQ(city_workers(world, table), (std::vector<std::uint32_t>{3 + 2, 3 + 11}));
    EXPECT_EQ(city_workers(world, table, world.cities[1]), 14u);
    world.cities[1].residents = {100, 20};
    EXPECT_EQ(city_einwohner(world.cities[1], 14), 134u);
    EXPECT_EQ(player_figures(world, table, assets::FigureTable{}, 0).inhabitants, 3 + 2 + 3 + 11 + 120);
}

// Amounts and players are paired by index, and the shorter list ends the charge. The third amount
// finds no player; in the second call only the first pays, 120 / 12 = 10, and the other keeps 47.
TEST(Upkeep, AmountsWithoutAPlayerAreSkipped) {
    World world(8, 8);
    world.players.assign(2, fixture::make_player(PlayerKind::computer));
    world.players[0].gold = 50;
    world.players[1].gold = 50;
    charge_upkeep(world, std::vector<std::uint32_t>{24, 36, 48});
    EXPECT_EQ(world.players[0].gold, 48);
    EXPECT_EQ(world.players[1].gold, 47);
    charge_upkeep(world, std::vector<std::uint32_t>{120});
    EXPECT_EQ(world.players[0].gold, 38);
    EXPECT_EQ(world.players[1].gold, 47);
}

}  // namespace
}  // namespace tavro::sim
