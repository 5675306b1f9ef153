/*
 * Tests the free traders' ships: how many are wanted, where they enter the map, what they load,
 * which town they pick and how they trade there. Most tests build a TraderWorld, change its towns,
 * players or rules, call start() and run a single Fleet step by hand; the two at the end let a
 * Voyage play the steps in sequence. Random choices draw from the world's generator 6, so tests
 * copy it beforehand, replay the expected draws on the copy and compare the two, which pins the
 * number of draws too. Goods count in 32nds of a ton, clocks in milliseconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/fleet/fleet.h"
#include "sim/fleet/free_traders.h"
#include "sim/generation/world_settings.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/trade_fixture.h"
#include "tests/sim/voyage_fixture.h"

namespace tavro::sim {
namespace free_trader_tests {

using fixture::add_trader_figure;
using fixture::buys;
using fixture::city_stop;
using fixture::FleetWorld;
using fixture::flow;
using fixture::kCloth;
using fixture::offer;
using fixture::sells;
using fixture::TradeWorld;
using fixture::Voyage;

constexpr std::uint8_t kTraderPlayer = 3;
constexpr std::uint16_t kTraderFigure = fixture::kTraderFigure;
constexpr std::uint8_t kTools = 22;   // base price 140
constexpr std::uint8_t kIronOre = 2;  // base price 90

// The trade fixture with its neutral seats (natives, free trader, pirates)
// played by nobody, as a loaded game has them, and the free traders' ship
// figure. The towns with a trading post open to free traders: 0 and 3 of
// player 0, 1 of player 1.
struct TraderWorld : TradeWorld {
    TraderWorld() {
        // Seats 2 to 4 stay in the list, so index 3 still finds the free trader, but they don't
        // count as people: adding three humans to this fixture gives the five players the reach
        // tests work with.
        for (std::uint8_t p = 2; p < 5; ++p) world.players[p].kind = PlayerKind::nobody;
        add_trader_figure(figures);
    }

    // A free trader at world tile (x, y), standing on land or sea alike.
    Ship& trader(std::int32_t x, std::int32_t y) {
        Ship ship;
        ship.owner = kTraderPlayer;
        ship.figure = kTraderFigure;
        ship.x = static_cast<std::uint16_t>(x);
        ship.y = static_cast<std::uint16_t>(y);
        // A tile is 4096 fine units wide and the extra 2048 puts the ship at its centre, so tile 4
        // becomes 18432. The tile and fine positions have to agree; spawned ships are held to the
        // same relation.
        ship.fine_x = x * 4096 + 2048;
        ship.fine_y = y * 4096 + 2048;
        ship.cargo.resize(4);
        ship.free_trader = 1;
        // One entry per ware, indexed by ware number. Tests write entries such as kTools (22)
        // straight away, which would run past the end without this resize.
        ship.trader_goods.resize(25);
        world.add_ship(ship);
        // Returns the stored ship, not the local one, so what a test changes through the reference
        // is what the fleet sees. A test that adds a second ship must not count on the first
        // reference afterwards.
        return world.ships.back();
    }
};

std::size_t count_of(const Fleet& fleet, ShipEvent::Kind kind) {
    return static_cast<std::size_t>(std::count_if(fleet.events.begin(), fleet.events.end(),
                                                  [&](const ShipEvent& e) { return e.kind == kind; }));
}

Faction& trader_faction(World& world) {
    // Goes through the seat's faction index and returns a reference into the world, so a test can
    // set ship_scaling or reach_players in place.
    return world.factions[world.players[kTraderPlayer].faction];
}

// --- how many ------------------------------------------------------------------------

TEST(TraderNumbers, ReachPlayersAndCandidates) {
    // reach is the number of people once the rule is on, a free-trader seat exists and that number
    // exceeds a nonzero reach_players; otherwise it is 0 and 12 towns are looked at. With reach,
    // the towns looked at are cities * reach_players / people, rounded up: 10 * 4 / 5 = 8. A
    // result below 4 becomes 3, as with 3 * 4 / 5 rounded up to 3, and 100 * 4 / 5 = 80 is cut to
    // 12.
    struct Case {
        const char* name;
        std::size_t people;
        std::uint16_t reach_players;
        bool rule;
        bool trader_seat;
        std::uint64_t cities;
        std::uint64_t reach;
        std::uint64_t looked;
    };
    // clang-format off
    const Case cases[] = {
        {"rule off", 6, 4, false, true, 10, 0, 12},
        {"no free-trader seat", 6, 4, true, false, 10, 0, 12},
        {"reach players 0", 6, 0, true, true, 10, 0, 12},
        {"players at reach_players", 4, 4, true, true, 10, 0, 12},
        {"players just below", 3, 4, true, true, 10, 0, 12},
        {"players just above", 5, 4, true, true, 10, 5, 8},
        {"few cities give 3", 5, 4, true, true, 3, 5, 3},
        {"4 stays 4", 5, 4, true, true, 5, 5, 4},
        {"capped at 12", 5, 4, true, true, 100, 5, 12},
        {"reach players 65535", 8, 65535, true, true, 10, 0, 12},
        {"no city", 5, 4, true, true, 0, 5, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(64, 64);
        for (std::size_t p = 0; p < c.people; ++p)
            world.players.push_back(fixture::make_player(PlayerKind::human));
        // The seat is played by nobody, so it enables the rule without raising the count of
        // people. Four people plus this seat still only equal a reach_players of 4, and reach
        // stays 0.
        if (c.trader_seat) world.players.push_back(fixture::make_player(PlayerKind::nobody, 1));
        world.factions[1].reach_players = c.reach_players;
        Rules rules;
        rules.trader_reach = c.rule;
        EXPECT_EQ(trader_reach_players(world, rules), c.reach);
        EXPECT_EQ(trader_candidates(world, rules, c.cities), c.looked);
    }
}

TEST(TraderNumbers, CountGrowsWithTheMapUpTo64) {
    // The size for two players is the yardstick. Taking it from the settings keeps the cases valid
    // if the standard size changes, since they are written as multiples of w and h.
    const WorldSettings standard = settings_for_players(2);
    const std::uint32_t w = standard.width;
    const std::uint32_t h = standard.height;
    // The expected number is n times the map's area over the standard area, rounded up and cut to
    // 64. Twice the width and height turn 3 into 12, a single extra row turns 1 into 2, and 16
    // times the area would turn 5 into 80, which the cap holds at 64. With the rule off or no
    // people, n comes back unchanged.
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::size_t people;
        bool rule;
        std::uint32_t n;
        std::uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"n 0 stays", 2 * w, 2 * h, 2, true, 0, 0},
        {"rule off", 2 * w, 2 * h, 2, false, 3, 3},
        {"nobody plays", 2 * w, 2 * h, 0, true, 3, 3},
        {"standard size", w, h, 2, true, 3, 3},
        {"four times the area", 2 * w, 2 * h, 2, true, 3, 12},
        {"one tile more rounds up", w, h + 1, 2, true, 1, 2},
        {"capped at 64", 4 * w, 4 * h, 2, true, 5, 64},
        {"n 65535 capped", 2 * w, h, 2, true, 65535, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.width, c.height);
        for (std::size_t p = 0; p < c.people; ++p)
            world.players.push_back(fixture::make_player(PlayerKind::human));
        world.players.push_back(fixture::make_player(PlayerKind::nobody, 1));
        Rules rules;
        rules.trader_reach = c.rule;
        EXPECT_EQ(trader_count(world, rules, c.n), c.expected);
    }
}

// --- the market and the arrivals ------------------------------------------------------

TEST(TraderMarket, SumsTheTownsWithATradingPostOnly) {
    TraderWorld w;
    offer(w.city(0), kCloth, sells(20, 64));   // 640 in stock: 576 offered
    offer(w.city(1), kCloth, buys(80, 1000));  // 640 in stock: 360 wanted
    offer(w.city(3), kCloth, buys(60, 100));   // stock above: nothing
    offer(w.city(2), kTools, buys(100, 320));  // the villages count too
    w.city(3).kontor_x.reset();                // no post: not counted
    offer(w.city(3), kTools, buys(100, 9999));
    Fleet& fleet = w.start();
    // The market is summed once 10000 ms have gathered, so 9999 must leave it empty and the next
    // millisecond must fill it. The clock then starts again at 0.
    fleet.trader_tick(9999);
    EXPECT_TRUE(fleet.markets.empty());
    fleet.trader_tick(1);
    ASSERT_EQ(fleet.markets.size(), 25u);
    // A Market holds the amount wanted, that amount times its price, the amount offered, and that
    // times its price. Town 1 wants 1000 - 640 = 360 at 80, town 0 offers 640 - 64 = 576 at 20.
    // Town 3 asked for only 100 while holding 640, so it adds nothing.
    EXPECT_EQ(fleet.markets[kCloth], (Fleet::Market{360, 360 * 80, 576, 576 * 20}));
    // Only the village's 320 appear. Had town 3 been counted without its post, its 9999 would show
    // up here.
    EXPECT_EQ(fleet.markets[kTools], (Fleet::Market{320, 320 * 100, 0, 0}));
    EXPECT_EQ(fleet.trader_clock, 0u);
}

TEST(TraderArrivals, SpawnAtTheEdgeWithEvent8) {
    TraderWorld w;
    Fleet& fleet = w.start();
    // A copy of the generator, taken before the spawn. It must be a copy: a reference would move
    // along with the world's generator and the comparison below would prove nothing.
    halvkit::core::Random reference = w.world.random[6];
    fleet.spawn_trader();
    ASSERT_EQ(w.world.ships.size(), 1u);
    const Ship& ship = w.world.ships.back();
    // The whole border is open sea: the first draw hits.
    const std::uint32_t r = reference.next();
    const std::uint32_t v = r >> 2;
    // The lowest two bits of the draw pick the side: 0 is the right column, 1 the bottom row, 2
    // the left column, 3 the top row. The remaining bits, modulo 64, give the place along that
    // side, so a single draw fixes the whole tile.
    const std::int32_t xs[] = {63, static_cast<std::int32_t>(v % 64), 0, static_cast<std::int32_t>(v % 64)};
    const std::int32_t ys[] = {static_cast<std::int32_t>(v % 64), 63, static_cast<std::int32_t>(v % 64), 0};
    EXPECT_EQ(ship.x, xs[r & 3]);
    EXPECT_EQ(ship.y, ys[r & 3]);
    EXPECT_EQ(ship.fine_x, ship.x * 4096 + 2048);
    // Equality after one replayed draw shows that the spawn used exactly one. An extra draw would
    // shift the later choices that use the same generator.
    EXPECT_EQ(w.world.random[6], reference);
    EXPECT_EQ(ship.owner, kTraderPlayer);
    EXPECT_EQ(ship.figure, kTraderFigure);
    EXPECT_EQ(ship.free_trader, 1);
    EXPECT_EQ(ship.hit_points, 3200u);
    EXPECT_EQ(ship.cargo.size(), 4u);
    EXPECT_EQ(ship.trader_goods.size(), 25u);
    ASSERT_EQ(fleet.events.size(), 1u);
    EXPECT_EQ(fleet.events[0], (ShipEvent{ShipEvent::Kind::trader_arrived, ship.id, kTraderPlayer}));
}

TEST(TraderArrivals, NoneWithoutTheFigureOrTheSeat) {
    {
        TraderWorld w;
        w.figures.types[kTraderFigure].present = false;
        Fleet& fleet = w.start();
        // The missing figure has to be noticed before a tile is drawn: a spawn that fails must
        // leave the generator where it was.
        const halvkit::core::Random before = w.world.random[6];
        fleet.spawn_trader();
        EXPECT_TRUE(w.world.ships.empty());
        EXPECT_EQ(w.world.random[6], before);
    }
    {
        TraderWorld w;
        // Here the table itself is cut to 29 entries instead of marking the figure as absent,
        // which tests a different way for the figure to be missing.
        w.figures.types.resize(29);
        Fleet& fleet = w.start();
        fleet.spawn_trader();
        EXPECT_TRUE(w.world.ships.empty());
    }
    {
        TraderWorld w;
        // The free-trader seat is recognised by its faction, so giving player 3 faction 0 leaves
        // the world without one even though the player is still in the list.
        w.world.players[kTraderPlayer].faction = 0;
        Fleet& fleet = w.start();
        fleet.spawn_trader();
        EXPECT_TRUE(w.world.ships.empty());
    }
}

// A 6 x 4 world of land but for three sea tiles on its border and one inside.
FleetWorld walled_world() {
    // Here g is land and ~ is sea. Border water lies at (2, 0), (0, 1) and (4, 3); the sea at (4,
    // 1) is inland and must never be offered as an entry point.
    FleetWorld sea(6, 4, {{0, 0, {"gg~ggg", "~ggg~g", "gggggg", "gggg~g"}}});
    return sea;
}

TEST(TraderArrivals, EdgeWaterFallsBackToTheListAfter16Misses) {
    FleetWorld sea = walled_world();
    Fleet& fleet = sea.start();
    // The order matters as well as the contents, because the fallback draws an index into this
    // list. The same three tiles in another order would send a given seed to a different place.
    EXPECT_EQ(fleet.sailable_edge(), (std::vector<TilePos>{{2, 0}, {4, 3}, {0, 1}}));
    // Draw until the 16 tries all miss, then compare with the reference.
    for (int seed = 0; seed < 64; ++seed) {
        // The right column has no water and the other sides one tile each, so a try hits about one
        // time in seven. Some 8 percent of seeds should then miss 16 times, roughly five of the
        // 64, so both the direct hit and the fallback are likely to be covered.
        sea.world.seed_random(static_cast<std::uint64_t>(seed));
        halvkit::core::Random reference = sea.world.random[6];
        std::optional<TilePos> hit;
        int draws = 0;
        // The loop stops at the first hit, so a hit on the third try leaves the reference three
        // draws on. After 16 misses one more draw, below(3), picks from the list.
        for (; draws < 16 && !hit; ++draws) {
            const std::uint32_t r = reference.next();
            const std::uint32_t v = r >> 2;
            const TilePos tiles[] = {{5, static_cast<std::int32_t>(v % 4)},
                                     {static_cast<std::int32_t>(v % 6), 3},
                                     {0, static_cast<std::int32_t>(v % 4)},
                                     {static_cast<std::int32_t>(v % 6), 0}};
            const TilePos t = tiles[r & 3];
            if (t == TilePos{2, 0} || t == TilePos{4, 3} || t == TilePos{0, 1}) hit = t;
        }
        if (!hit) {
            const std::vector<TilePos> edge{{2, 0}, {4, 3}, {0, 1}};
            hit = edge[reference.below(3)];
        }
        EXPECT_EQ(fleet.edge_water(), hit) << "seed " << seed;
        EXPECT_EQ(sea.world.random[6], reference) << "seed " << seed;
    }
}

TEST(TraderArrivals, NoEdgeWaterDrawsTheTriesOnly) {
    FleetWorld land(4, 3, {{0, 0, {"gggg", "g~gg", "gggg"}}});
    Fleet& fleet = land.start();
    halvkit::core::Random reference = land.world.random[6];
    EXPECT_FALSE(fleet.edge_water().has_value());
    // The only water is inland, so the 16 tries fail, and with an empty list there is no
    // seventeenth draw to pick an entry.
    for (int i = 0; i < 16; ++i) reference.next();
    EXPECT_EQ(land.world.random[6], reference);
    EXPECT_TRUE(fleet.sailable_edge().empty());

    // A world without tiles has no side to place a ship on, and a remainder by a width or height
    // of 0 is undefined, so this case must return before the first draw.
    FleetWorld empty(0, 0);
    Fleet& none = empty.start();
    const halvkit::core::Random before = empty.world.random[6];
    EXPECT_FALSE(none.edge_water().has_value());
    EXPECT_EQ(empty.world.random[6], before);
}

TEST(TraderArrivals, TickBringsOneTraderPerPassUpToTheNumberWanted) {
    TraderWorld w;
    Faction& faction = trader_faction(w.world);
    faction.ship_scaling = {1, 2, 0, 0, 65535};  // four posts: 1 + ceil(4 / 2) = 3
    Fleet& fleet = w.start();
    // Five passes for three wanted traders: the first three bring one each, the last two bring
    // none. This checks both the pace and the upper bound.
    for (int pass = 0; pass < 5; ++pass) fleet.trader_tick(10000);
    EXPECT_EQ(w.world.ships.size(), 3u);
    EXPECT_EQ(count_of(fleet, ShipEvent::Kind::trader_arrived), 3u);

    TraderWorld off;
    off.world.flags |= World::kNoFreeTradersFlag;
    Fleet& none = off.start();
    none.trader_tick(10000);
    EXPECT_TRUE(off.world.ships.empty());
    // The flag stops the ships but not the market sums, which the same tick still fills.
    EXPECT_FALSE(none.markets.empty());
}

TEST(TraderArrivals, OnePostBelowFromStillBringsOneWithReach) {
    struct Case {
        const char* name;
        bool reach;
        bool post;
        std::size_t ships;
    };
    const Case cases[] = {
        {"reach on", true, true, 1},
        {"reach off", false, true, 0},
        {"no post", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraderWorld w;
        // One post gives no trader under this scaling, as the case with the rule off shows. With
        // the rule on a single trader still comes, provided there is at least one post.
        trader_faction(w.world).ship_scaling = {0, 3, 5, 0, 65535};
        w.rules.trader_reach = c.reach;
        for (City& city : w.world.cities) {
            // Closes the posts of the towns not numbered 0, or of every town in the last case. The
            // remaining town keeps the number of posts at one.
            if (!c.post || city.number != 0) city.kontor_x.reset();
        }
        Fleet& fleet = w.start();
        fleet.trader_tick(10000);
        EXPECT_EQ(w.world.ships.size(), c.ships);
    }
}

// --- restocking ------------------------------------------------------------------------

TEST(TraderRestock, ToolsWithTheBoostUntilItsLimit) {
    TraderWorld w;
    Ship& ship = w.trader(40, 40);
    Fleet& fleet = w.start();
    // Limits the boost to a single large load of 128, so the next loads show the ordinary size.
    // With the limit left at its default the large loads go on for longer.
    fleet.tools_boost_limit = 128;
    fleet.trader_restock(ship, 59999);
    EXPECT_EQ(ship.trader_goods[kTools].amount, 0u);
    fleet.trader_restock(ship, 1);
    // The entry reads price, age, amount. Goods come aboard at half the base price, 140 / 2 = 70,
    // and a first load is 128 units, or four tons.
    EXPECT_EQ(ship.trader_goods[kTools], (TraderGood{70, 0, 128}));
    EXPECT_EQ(ship.tools_timer, 0u);
    EXPECT_EQ(fleet.tools_boost, 128u);
    // The boost used up: 32 at a time.
    fleet.trader_restock(ship, 60000);
    EXPECT_EQ(ship.trader_goods[kTools].amount, 160u);
    fleet.trader_restock(ship, 60000);
    fleet.trader_restock(ship, 60000);
    EXPECT_EQ(ship.trader_goods[kTools].amount, 224u);
    EXPECT_EQ(fleet.tools_boost, 128u);
    // Above 223 the clock stands still.
    fleet.trader_restock(ship, 60000);
    // The stock grew 128, 160, 192, 224 in steps of 32. The check comes before loading, so the
    // last step may pass 223, and after that neither the amount nor the timer moves.
    EXPECT_EQ(ship.trader_goods[kTools].amount, 224u);
    EXPECT_EQ(ship.tools_timer, 0u);
}

TEST(TraderRestock, PriceAveragesWithHalfTheBasePrice) {
    TraderWorld w;
    Ship& ship = w.trader(40, 40);
    ship.trader_goods[kTools] = {200, 3, 64};
    Fleet& fleet = w.start();
    // Counting the boost as already used up gives the ordinary load of 32, which keeps the average
    // below easy to follow.
    fleet.tools_boost = fleet.tools_boost_limit;
    fleet.trader_restock(ship, 60000);
    // (200 * 64 + 70 * 32) / 96
    EXPECT_EQ(ship.trader_goods[kTools], (TraderGood{156, 0, 96}));
}

TEST(TraderRestock, OreOnlyOnceAnIronMineWorked) {
    // Also where the scenario forbids the computers castles and weapons (its
    // bit 9), which is no sign of a mine.
    for (const std::uint32_t scenario : {0u, 0x200u}) {
        SCOPED_TRACE(scenario);
        TraderWorld w;
        w.world.flags = scenario;
        // The market becomes an iron mine for this test.
        assets::BuildingType& type =
            w.table.types[static_cast<std::size_t>(w.table.id_index[fixture::kMarket - assets::id::kFirst])];
        // Production kind and ware are what make a building count as an iron mine here, so
        // changing its type is enough and no mine has to be placed.
        type.production_kind = 3;
        type.ware = kIronOre;
        Ship& ship = w.trader(40, 40);
        Fleet& fleet = w.start();
        fleet.trader_restock(ship, 60000);
        // The mine stands but its production is off, so a full minute brings no ore. Having the
        // building is not enough.
        EXPECT_EQ(ship.trader_goods[kIronOre].amount, 0u);
        EXPECT_EQ(w.world.flags & World::kOreTradeFlag, 0u);
        for (Production& p : w.world.productions) p.on = 1;
        fleet.trader_restock(ship, 60000);
        EXPECT_NE(w.world.flags & World::kOreTradeFlag, 0u);
        EXPECT_EQ(ship.trader_goods[kIronOre], (TraderGood{45, 0, 64}));
        // Switching the mine off again must not end the ore trade: the world flag remembers that
        // one has worked, and the next loads depend on the flag alone.
        for (Production& p : w.world.productions) p.on = 0;  // the flag stays
        fleet.trader_restock(ship, 60000);
        fleet.trader_restock(ship, 60000);
        // Ore comes 64 at a time: 64, 128, 192. At 128 the stock is not yet above 159, so the last
        // load still goes in.
        EXPECT_EQ(ship.trader_goods[kIronOre].amount, 192u);
        fleet.trader_restock(ship, 60000);
        EXPECT_EQ(ship.trader_goods[kIronOre].amount, 192u);  // above 159
        // Compares the whole flag word, so the restock may add the one ore bit but must leave the
        // scenario's own bits as they were.
        EXPECT_EQ(w.world.flags, scenario | 0x400u);
    }
}

TEST(TraderRestock, SkippedWhileTheTownsOfferEnoughCheaply) {
    // Tools are left out only if three things hold at once under market prices: at least 128 units
    // offered, an average price below 125, and no large demand. Each later case breaks one of
    // them. In the first, 128 * 124 / 128 = 124 is cheap enough, while 125 no longer is.
    struct Case {
        const char* name;
        bool market_prices;
        Fleet::Market market;
        bool restocked;
    };
    // Tools: base 140, cheap below 140 * 115 / 128 = 125 per ton.
    // clang-format off
    const Case cases[] = {
        {"offered cheaply", true, {100, 0, 128, 128 * 124}, false},
        {"base prices rule", false, {100, 0, 128, 128 * 124}, true},
        {"too little offered", true, {100, 0, 127, 127 * 124}, true},
        {"wanted enough", true, {193, 0, 128, 128 * 124}, true},
        {"not cheap", true, {100, 0, 128, 128 * 125}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraderWorld w;
        w.rules.trader_prices = c.market_prices;
        Ship& ship = w.trader(40, 40);
        Fleet& fleet = w.start();
        fleet.markets.assign(25, Fleet::Market{});
        fleet.markets[kTools] = c.market;
        fleet.trader_restock(ship, 60000);
        EXPECT_EQ(ship.trader_goods[kTools].amount, c.restocked ? 128u : 0u);
        EXPECT_EQ(fleet.tools_boost, c.restocked ? 128u : 0u);
        // The timer is back at 0 in the skipped case too, so a skipped load is lost and the trader
        // waits a full minute for the next chance.
        EXPECT_EQ(ship.tools_timer, 0u);
    }
}

// --- choosing -------------------------------------------------------------------------

// A trader at world (4, 20): town 0's post (4, 5) lies 15 away, town 1's
// (14, 5) and town 3's (8, 4) 17 each, so the order is 0, 1, 3.
TEST(TraderChoose, ScoresBuyingAndSellingHalvedForTraderComing) {
    // The higher score wins. With 500 coins town 1 can pay for 500 * 32 / 80 = 200 units, and the
    // halved 6000 still beats 4160; with 200 coins it is 80 units and 2400, so town 0 wins. In the
    // last case goods aged 2 are not bought again, so town 0 has no score and 2400 is enough.
    struct Case {
        const char* name;
        std::int32_t gold;
        std::uint8_t coming;
        std::uint8_t age;
        std::uint8_t chosen;
    };
    // Town 0 sells 320 cloth at 20 under the limit 26: 320 * (33 - 20) = 4160.
    // Town 1 buys the 320 on board at 80, bought at 20: 320 * 60 = 19200,
    // less as its owner's money runs short.
    // clang-format off
    const Case cases[] = {
        {"selling wins", 1000, 0, 0, 1},
        {"halved still wins", 1000, 1, 0, 1},
        {"money for 200", 500, 1, 0, 1},    // 200 * 60 / 2 = 6000
        {"money for 80", 200, 1, 0, 0},     // 80 * 60 / 2 = 2400
        {"money for 80, not coming", 200, 0, 0, 1},  // 4800
        {"carried two visits: not bought", 200, 1, 2, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraderWorld w;
        offer(w.city(0), kCloth, sells(20));
        offer(w.city(1), kCloth, buys(80, 1280));
        w.world.players[1].gold = c.gold;
        w.city(1).trader_coming = c.coming;
        Ship& ship = w.trader(4, 20);
        ship.trader_goods[kCloth] = {20, c.age, 320};
        Fleet& fleet = w.start();
        const halvkit::core::Random before = w.world.random[6];
        fleet.trader_choose(ship);
        EXPECT_EQ(ship.target, city_stop(c.chosen));
        EXPECT_EQ(w.city(c.chosen).trader_coming, 1);
        // A choice made by score takes no draw. The random pick, and the draw it costs, belong to
        // the case where no town scores.
        EXPECT_EQ(w.world.random[6], before);
        EXPECT_EQ(fleet.visit_count, 0u);  // reach is off with two players
    }
}

TEST(TraderChoose, LooksOnlyAtTheNearestG) {
    TraderWorld w;
    // Five players against reach 1: g = ceil(3 * 1 / 5) = 1, below 4: 3; with
    // a fourth town, the farthest (town 3's twin) is never looked at.
    for (int i = 0; i < 3; ++i) w.world.players.push_back(fixture::make_player(PlayerKind::human));
    trader_faction(w.world).reach_players = 1;
    City far = fixture::make_city(0, 9, 0);
    far.kontor_x = 30;
    far.kontor_y = 13;
    // At a price of 200 this town would easily outscore the others, so a target other than town 0
    // would show that it had been looked at.
    offer(far, kCloth, buys(200, 3200));
    w.world.add_city(far);
    Ship& ship = w.trader(4, 20);
    ship.trader_goods[kCloth] = {20, 0, 320};
    Fleet& fleet = w.start();
    fleet.trader_choose(ship);
    // Nobody scores among the three nearest; the longest unvisited (all
    // never: the first) is taken and counted.
    EXPECT_EQ(ship.target, city_stop(0));
    EXPECT_EQ(fleet.visit_count, 1u);
    // Visits map a town to the running number of its latest visit, and a town without an entry
    // counts as never visited.
    EXPECT_EQ(fleet.visits, (std::map<std::uint32_t, std::uint32_t>{{0, 1}}));
}

TEST(TraderChoose, LongestUnvisitedWithReach) {
    TraderWorld w;
    for (int i = 0; i < 3; ++i) w.world.players.push_back(fixture::make_player(PlayerKind::human));
    trader_faction(w.world).reach_players = 4;  // five players: reach 5
    Ship& ship = w.trader(4, 20);
    Fleet& fleet = w.start();
    fleet.visit_count = 10;
    // A low number means a visit long ago. Town 1 holds the lowest, 4, so it is chosen and takes
    // number 11, one past the current count.
    fleet.visits = {{0, 9}, {1, 4}, {3, 7}};
    fleet.trader_choose(ship);
    EXPECT_EQ(ship.target, city_stop(1));
    EXPECT_EQ(fleet.visit_count, 11u);
    EXPECT_EQ(fleet.visits[1], 11u);
    // Town 1 is coming now and town 0 is the last target: town 3 next.
    ship.previous_target = city_stop(0);
    fleet.trader_choose(ship);
    EXPECT_EQ(ship.target, city_stop(3));
    // By now the numbers are 9, 11 and 7, so town 3 also has the oldest visit and takes number 12.
    EXPECT_EQ(fleet.visits[3], 12u);
}

TEST(TraderChoose, RandomTownRedrawnWhileInReachAtMostFourDraws) {
    TraderWorld w;
    w.world.players[1].set_character(Player::kNoFreeTrader);  // town 1 is left out
    // At (6, 5) both posts of player 0 are in the trader's reach: four draws.
    Ship& ship = w.trader(6, 5);
    Fleet& fleet = w.start();
    halvkit::core::Random reference = w.world.random[6];
    fleet.trader_choose(ship);
    std::uint32_t last = 0;
    // A draw is repeated while the drawn town is within the trader's reach. Both are here, so the
    // fourth and last draw stands, even though its town is in reach as well.
    for (int i = 0; i < 4; ++i) last = reference.below(2);
    EXPECT_EQ(w.world.random[6], reference);
    // Sorted by distance: town 0 (2 away), town 3 (2 + 0).
    const std::uint8_t order[] = {0, 3};
    EXPECT_EQ(ship.target, city_stop(order[last]));

    // Far from both: one draw.
    Ship& far = w.trader(4, 40);
    reference = w.world.random[6];
    fleet.trader_choose(far);
    const std::uint32_t pick = reference.below(2);
    EXPECT_EQ(w.world.random[6], reference);
    EXPECT_EQ(far.target, city_stop(order[pick]));
}

TEST(TraderChoose, OneTownDrawsOnceAndDiscards) {
    TraderWorld w;
    w.world.players[1].set_character(Player::kNoFreeTrader);
    w.city(3).kontor_x.reset();
    Ship& ship = w.trader(4, 20);
    Fleet& fleet = w.start();
    halvkit::core::Random reference = w.world.random[6];
    fleet.trader_choose(ship);
    // With a single town the result can't vary, but a draw is still taken and thrown away.
    // Skipping it would shift the choices that follow from the same generator.
    reference.next();
    EXPECT_EQ(w.world.random[6], reference);
    EXPECT_EQ(ship.target, city_stop(0));
}

TEST(TraderChoose, StuckTraderSentOffAndLeaves) {
    struct Case {
        const char* name;
        bool reach;
    };
    for (const Case c : {Case{"reach on", true}, Case{"reach off", false}}) {
        SCOPED_TRACE(c.name);
        TraderWorld w;
        w.rules.trader_reach = c.reach;
        w.world.players[1].set_character(Player::kNoFreeTrader);
        w.city(3).kontor_x.reset();
        Ship& ship = w.trader(4, 20);
        // The only open town is the one it has just visited, so there is nowhere else to go. That
        // is what makes the trader stuck.
        ship.previous_target = city_stop(0);
        // Kept because the ship is removed below; the reference must not be used after that, while
        // the number can still be looked up.
        const std::uint32_t id = ship.id;
        Fleet& fleet = w.start();
        halvkit::core::Random reference = w.world.random[6];
        fleet.trader_choose(ship);
        if (!c.reach) {
            EXPECT_EQ(ship.target.kind, Target::kNothing);
            EXPECT_EQ(w.world.random[6], reference);
            continue;
        }
        ASSERT_EQ(ship.target.kind, Target::kPoint);
        const std::uint32_t r = reference.next();  // open sea all round: the first try
        EXPECT_EQ(w.world.random[6], reference);
        // Bit 0 tells whether x or y is fixed and bit 1 whether it sits at 63 or 0, the same
        // reading of the draw as for a spawning ship.
        EXPECT_EQ((r & 1) == 0 ? ship.target.x : ship.target.y, (r & 2) == 0 ? 63u : 0u);
        // At the edge it leaves: taken out at the end of the fleet's tick.
        ship.previous_target = ship.target;
        ship.target = Target{};
        fleet.trader_choose(ship);
        EXPECT_EQ(ship.owner, kNoPlayer);
        EXPECT_TRUE(ship.sunk);
        // Choosing only marks the ship as sunk and ownerless. The removal waits for the tick, so
        // the ship is still there to be checked just above.
        fleet.tick(50);
        EXPECT_EQ(w.world.ship(id), nullptr);
    }
}

TEST(TraderChoose, NoTownNoTarget) {
    TraderWorld w;
    for (City& city : w.world.cities) city.kontor_x.reset();
    Ship& ship = w.trader(4, 20);
    Fleet& fleet = w.start();
    fleet.trader_choose(ship);
    // With no post anywhere the trader isn't sent to the edge either, unlike one whose only town
    // is its previous target.
    EXPECT_EQ(ship.target.kind, Target::kNothing);
}

// --- trading --------------------------------------------------------------------------

TEST(TraderTrade, BuysAndSellsWithFlowsMoneyAndEvents) {
    TraderWorld w;
    offer(w.city(0), kCloth, sells(20));
    offer(w.city(1), kCloth, buys(80, 1280));
    Ship& ship = w.trader(4, 20);
    Fleet& fleet = w.start();

    ASSERT_TRUE(fleet.trader_trade(ship, w.city(0)));
    // Ten tons (max_buy) at 20: 6400 thirty-seconds, 200 coins.
    EXPECT_EQ(w.city(0).stock[kCloth], 320u);
    EXPECT_EQ(flow(w.city(0), kCloth, GoodsFlow::sold), 320u);
    EXPECT_EQ(flow(w.city(0), kCloth, GoodsFlow::earned), 200u);
    EXPECT_EQ(flow(w.city(0), kCloth, GoodsFlow::earned_from_traders), 200u);
    EXPECT_EQ(w.world.players[0].gold, 1200);
    // Sales keep 32nds of a coin, 320 * 20 = 6400, while gold gets whole coins, 6400 / 32 = 200.
    EXPECT_EQ(w.world.players[0].sales, 6400);
    EXPECT_EQ(w.city(0).sales, 6400);
    EXPECT_EQ(ship.trader_goods[kCloth], (TraderGood{20, 1, 320}));  // aged once at the visit
    ShipEvent bought{ShipEvent::Kind::traded, ship.id, kTraderPlayer, 0, 0, kCloth, 320, 200};
    ASSERT_EQ(fleet.events.size(), 1u);
    EXPECT_EQ(fleet.events[0], bought);

    ASSERT_TRUE(fleet.trader_trade(ship, w.city(1)));
    EXPECT_EQ(w.city(1).stock[kCloth], 960u);
    EXPECT_EQ(flow(w.city(1), kCloth, GoodsFlow::bought), 320u);
    EXPECT_EQ(flow(w.city(1), kCloth, GoodsFlow::paid), 800u);
    EXPECT_EQ(flow(w.city(1), kCloth, GoodsFlow::paid_to_traders), 800u);
    EXPECT_EQ(w.world.players[1].gold, 200);
    EXPECT_EQ(w.world.players[1].purchases, 25600);
    EXPECT_EQ(w.city(1).purchases, 25600);
    EXPECT_EQ(ship.trader_goods[kCloth].amount, 0u);
    // The signs separate the directions: a positive amount goes aboard, a negative one ashore, and
    // the coins are counted from the town's side. Selling 320 at 80 gives 25600 / 32 = 800 coins,
    // paid by the town.
    ShipEvent sold{ShipEvent::Kind::traded, ship.id, kTraderPlayer, 0, 1, kCloth, -320, -800};
    ASSERT_EQ(fleet.events.size(), 2u);
    EXPECT_EQ(fleet.events[1], sold);

    // Town 3 has no offers, so nothing moves and the result is false.
    EXPECT_FALSE(fleet.trader_trade(ship, w.city(3)));
}

TEST(TraderTrade, AmountsAndLimits) {
    // The price must not exceed the limit, cut from 26.17 to 26. Goods aged 2 are not topped up,
    // goods aged 1 still are. In the last case 1600 may be held and 1500 are aboard, which leaves
    // room for 100 units, or three whole tons: 96.
    struct Case {
        const char* name;
        std::uint32_t stock;
        std::uint16_t sell_price;
        bool market_prices;
        std::uint8_t age;
        std::uint32_t carried;
        std::uint32_t bought;
    };
    // With base prices the limit is 25 * 134 / 128 = 26.
    // clang-format off
    const Case cases[] = {
        {"50 on offer move 32", 50, 20, false, 0, 0, 32},
        {"31 on offer move none", 31, 20, false, 0, 0, 0},
        {"price at the limit", 640, 26, false, 0, 0, 320},
        {"price just above", 640, 27, false, 0, 0, 0},
        {"carried two visits", 640, 20, false, 2, 32, 0},
        {"carried one visit", 640, 20, false, 1, 32, 320},
        {"room for 40 t left", 640, 20, false, 0, 1600 - 100, 96},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraderWorld w;
        w.rules.trader_prices = c.market_prices;
        offer(w.city(0), kCloth, sells(c.sell_price));
        w.city(0).stock[kCloth] = c.stock;
        Ship& ship = w.trader(4, 20);
        ship.trader_goods[kCloth] = {20, c.age, c.carried};
        Fleet& fleet = w.start();
        // The amount comes back before it is rounded to whole tons, so the test rounds it down the
        // way a trade does: 50 becomes 32 and 31 becomes 0.
        EXPECT_EQ(fleet.trader_buy_amount(ship, w.city(0), kCloth) / 32 * 32, c.bought);
    }
}

TEST(TraderTrade, BalanceValuesAtTheirBounds) {
    struct Case {
        const char* name;
        std::uint32_t max_held;
        std::uint32_t max_buy;
        std::uint32_t restock_seconds;
        std::uint32_t bought;
        std::uint32_t tools_after_a_minute;
    };
    // The town offers 20 t of cloth.
    // clang-format off
    const Case cases[] = {
        {"defaults", 50, 10, 60, 320, 128},
        {"holds nothing", 0, 10, 60, 0, 128},
        {"holds 65535 t", 65535, 10, 60, 320, 128},
        {"buys nothing", 50, 0, 60, 0, 128},
        {"buys 65535 t", 50, 65535, 60, 640, 128},
        {"restocks every call", 50, 10, 0, 320, 128 * 2},
        {"restocks every 65535 s", 50, 10, 65535, 320, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraderWorld w;
        // The three values are the tons held at most per ware, the tons bought at most per visit,
        // and the seconds between loads. The first two are multiplied by 32 before use, so 10 t
        // allows 320 units.
        w.world.balance.general[0] = c.max_held;
        w.world.balance.general[1] = c.max_buy;
        w.world.balance.general[2] = c.restock_seconds;
        offer(w.city(0), kCloth, sells(20));
        Ship& ship = w.trader(4, 20);
        Fleet& fleet = w.start();
        EXPECT_EQ(fleet.trader_buy_amount(ship, w.city(0), kCloth), c.bought);
        // A call with no time passed loads only when the interval is 0. That case gets 128 from
        // each of the two calls; the default gets 128 from the second alone, and 65535 s gets
        // nothing within a minute.
        fleet.trader_restock(ship, 0);
        fleet.trader_restock(ship, 60000);
        EXPECT_EQ(ship.trader_goods[kTools].amount, c.tools_after_a_minute);
    }
}

TEST(TraderTrade, MaxPriceFollowsTheMarket) {
    TraderWorld w;
    w.rules.trader_prices = true;
    Fleet& fleet = w.start();
    EXPECT_EQ(fleet.trader_max_price(kCloth), 26);  // no market yet: half the base price
    fleet.markets.assign(25, Fleet::Market{});
    fleet.markets[kCloth] = {1000, 1000 * 80, 0, 0};
    // The average wanted price is 80000 / 1000 = 80. Three quarters of it, 60, times 134 / 128 is
    // cut to 62.
    EXPECT_EQ(fleet.trader_max_price(kCloth), 60 * 134 / 128);
    // The largest 64-bit value at an amount of 1 gives an extreme average. The price has to be
    // held at 511 before the last factor, and multiplying the raw value first would overflow.
    fleet.markets[kCloth] = {1, std::numeric_limits<std::int64_t>::max(), 0, 0};
    EXPECT_EQ(fleet.trader_max_price(kCloth), 511 * 134 / 128);
    // The traders carry enough already.
    fleet.markets[kCloth] = {500, 500 * 80, 0, 0};
    Ship& ship = w.trader(4, 20);
    ship.trader_goods[kCloth].amount = 800;
    // 800 units aboard against 500 wanted bring the limit to 0, which stops buying altogether;
    // with 700 the normal limit returns. No ship is passed in, so the method finds the goods
    // aboard on its own.
    EXPECT_EQ(fleet.trader_max_price(kCloth), 0);
    ship.trader_goods[kCloth].amount = 700;
    EXPECT_EQ(fleet.trader_max_price(kCloth), 60 * 134 / 128);
}

TEST(TraderTrade, AgeFiveHalvesAmountAndAge) {
    TraderWorld w;
    Ship& ship = w.trader(4, 20);
    ship.trader_goods[kCloth] = {40, 4, 100};
    ship.trader_goods[kTools] = {70, 0, 64};
    Fleet& fleet = w.start();
    // No trade takes place, yet the goods still age: the visit counts, not the deal.
    EXPECT_FALSE(fleet.trader_trade(ship, w.city(3)));
    // Age 4 becomes 5, which halves to 2, and the amount halves from 100 to 50. The price falls as
    // well, from 40 to 26. The tools only go from age 0 to 1.
    EXPECT_EQ(ship.trader_goods[kCloth], (TraderGood{26, 2, 50}));
    EXPECT_EQ(ship.trader_goods[kTools], (TraderGood{70, 1, 64}));
}

TEST(TraderTrade, TownWithoutItsPlayerDoesNotTrade) {
    TraderWorld w;
    offer(w.city(0), kCloth, sells(20));
    // No player has number 200, so the owner has to be checked before it is used as an index.
    w.city(0).owner = 200;
    Ship& ship = w.trader(4, 20);
    ship.trader_goods[kCloth] = {40, 4, 100};
    Fleet& fleet = w.start();
    EXPECT_FALSE(fleet.trader_trade(ship, w.city(0)));
    // Nothing has aged, unlike at a town that merely has no offers: the missing owner ends the
    // visit before the goods are touched.
    EXPECT_EQ(ship.trader_goods[kCloth], (TraderGood{40, 4, 100}));
    EXPECT_TRUE(fleet.events.empty());
}

TEST(TraderTrade, SellingLimitedByTheBuyersMoney) {
    TraderWorld w;
    offer(w.city(1), kCloth, buys(80, 3200));
    w.world.players[1].gold = 150;  // pays for 60 units: 32 move
    Ship& ship = w.trader(4, 20);
    ship.trader_goods[kCloth] = {20, 0, 320};
    Fleet& fleet = w.start();
    // 150 coins are 4800 thirty-seconds, and 4800 / 80 = 60 units. The trade then moves one whole
    // ton, 32 units for 80 coins, leaving 288 aboard and 70 coins in town.
    EXPECT_EQ(fleet.trader_sell_amount(ship, w.city(1), kCloth), 60u);
    ASSERT_TRUE(fleet.trader_trade(ship, w.city(1)));
    EXPECT_EQ(ship.trader_goods[kCloth].amount, 288u);
    EXPECT_EQ(w.world.players[1].gold, 70);
}

// --- a voyage ---------------------------------------------------------------------------

TEST(TraderVoyage, ArrivesBuysCheapSellsDearAndMovesOn) {
    Voyage v;
    ASSERT_TRUE(v.built);
    Fleet& fleet = v.start();
    // Traders are considered every ten seconds, so nine must leave the sea empty and the tenth
    // brings the ship.
    v.run(9);
    EXPECT_TRUE(v.world.ships.empty());
    v.run(1);
    ASSERT_EQ(v.world.ships.size(), 1u);
    EXPECT_EQ(count_of(fleet, ShipEvent::Kind::trader_arrived), 1u);
    const std::uint32_t id = v.world.ships[0].id;
    v.run(300);
    std::vector<ShipEvent> trades;
    for (const ShipEvent& e : fleet.events) {
        if (e.kind == ShipEvent::Kind::traded) trades.push_back(e);
    }
    // The trader may go on trading in the time given, so only a minimum is asked for and only the
    // first two deals are fixed.
    ASSERT_GE(trades.size(), 2u);
    // The first deal buys ten tons at the west town, the next one sells them east.
    EXPECT_EQ(trades[0], (ShipEvent{ShipEvent::Kind::traded, id, 2, 0, 0, kCloth, 320, 200}));
    EXPECT_EQ(trades[1], (ShipEvent{ShipEvent::Kind::traded, id, 2, 1, 0, kCloth, -320, -800}));
    // Each deal on island 0 earns player 0 another 200 coins, so the expected gold follows the
    // number of deals instead of assuming how many fit into the run.
    EXPECT_EQ(v.world.players[0].gold, 1000 + 200 * static_cast<std::int32_t>(std::count_if(
                                                        trades.begin(), trades.end(),
                                                        [](const ShipEvent& e) { return e.island == 0; })));
    // Both towns stay open to it: it never leaves, and a single trader sails.
    EXPECT_EQ(v.world.ships.size(), 1u);
}

TEST(TraderVoyage, LeavesWhenItsOnlyTownIsVisited) {
    Voyage v;
    ASSERT_TRUE(v.built);
    // Closes the east town to free traders and leaves the west one. Once that has been visited the
    // trader is stuck, heads for the edge and leaves.
    v.world.players[1].set_character(Player::kNoFreeTrader);
    Fleet& fleet = v.start();
    v.run(10);
    ASSERT_EQ(v.world.ships.size(), 1u);
    const std::uint32_t id = v.world.ships[0].id;
    // Nobody else spawns while it sails: one post, one trader.
    v.run(240);
    // Matches the ship's number, so a deal made by a successor doesn't count for this trader. The
    // check below also asks for this ship by number, not for an empty sea.
    const bool traded = std::any_of(fleet.events.begin(), fleet.events.end(), [&](const ShipEvent& e) {
        return e.kind == ShipEvent::Kind::traded && e.ship == id;
    });
    EXPECT_TRUE(traded);
    EXPECT_EQ(v.world.ship(id), nullptr) << "still sailing";
}

}  // namespace free_trader_tests
}  // namespace tavro::sim
