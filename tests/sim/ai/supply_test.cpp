/*
 * These tests check how the computer player of the simulation estimates voyages and plans the
 * supply of its cities by ship. The first group fixes where a city or island lies and how many
 * seconds a sailing between two points takes; those seconds then weigh partners against each
 * other, enlarge buffers and set how many ships a supply needs. The second group builds small
 * worlds of own, partner and village cities and follows the plan from spare stock through the
 * choice of source, the list of wares and their urgency to the ships wanted. Classic rules are
 * tested beside the default ones where the two answer differently. Cities are held as indices and
 * ships as ids, which are looked up again when used, while the tests go on adding to the world.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_player;

// A human and a computer player with the army figures installed. The computer is player 1 in the
// world, yet its AI record is number 0, so ships and cities are given to owner 1 while the engine
// is asked about record(0).
struct VoyageGame {
    AiGame g{{make_player(PlayerKind::human), make_player(PlayerKind::computer)}, {}, 0, [](Game& game) {
                 game.figures = fixture::army_figures();
             }};
    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    AiPlayer& p() { return g.record(0); }
};

TEST(Voyages, ACityLiesAtItsKontorElseAtItsIslandsCentre) {
    VoyageGame v;
    // Island 0 lies at (1, 1), 8 x 8 cells.
    City city = make_city(0, 0, 1);
    // No Kontor is set yet, so the centre counts: 1 + 8 / 2 = 5 on both axes.
    EXPECT_EQ(v.e().city_point(city), (Point{5, 5}));
    city.kontor_x = 3;
    EXPECT_EQ(v.e().city_point(city), (Point{5, 5}));  // one coordinate alone is no Kontor
    city.kontor_y = 6;
    // Kontor coordinates are relative to the island, so its origin is added: (1 + 3, 1 + 6) = (4,
    // 7).
    EXPECT_EQ(v.e().city_point(city), (Point{4, 7}));
    // An odd grid's centre lies half a cell before the middle.
    WorldIsland& island = v.w().islands[1];
    // Halving rounds down: 7 / 2 gives 3 and 3 / 2 gives 1, added to the origin (11, 1) of island
    // 1.
    island.map.width = 7;
    island.map.height = 3;
    EXPECT_EQ(v.e().island_point(island), (Point{11 + 3, 1 + 1}));
    // An island number that matches no island yields the point (0, 0) instead of an access out of
    // range, even though both Kontor coordinates are still set.
    city.island = 9;
    EXPECT_EQ(v.e().city_point(city), (Point{0, 0}));
}

// A voyage takes as many diagonal steps as the shorter axis allows and goes straight for the rest.
// The microseconds are summed, raised by a quarter and cut to whole seconds: from (0, 0) to (10,
// 4) that is 6 × 400000 + 4 × 565685 = 4662740, times 5 / 4 gives 5828425, so 5 seconds.
TEST(Voyages, WithoutAShipATileTakesFourTenthsOfASecond) {
    struct Case {
        Point a;
        Point b;
        std::uint32_t seconds;
    };
    // The distance between these two limits does not fit into 32 signed bits. The last two cases
    // therefore check that the subtraction does not wrap and that the result stops at 1000000
    // seconds.
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {{0, 0}, {10, 0}, 5},  // 10 × 400000 µs, a quarter added
        {{10, 0}, {0, 0}, 5},
        {{0, 3}, {0, 13}, 5},
        {{0, 0}, {10, 10}, 7},  // 10 × 565685 µs
        {{0, 0}, {10, 4}, 5},   // 6 straight and 4 diagonal steps
        {{5, 5}, {5, 5}, 0},
        {{0, 0}, {480, 0}, 240},
        {{0, 0}, {482, 0}, 241},
        {{kLow, kLow}, {kHigh, kHigh}, 1000000},
        {{kLow, 0}, {kHigh, 0}, 1000000},
    };
    VoyageGame v;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + "," + std::to_string(c.a.y) + " to " + std::to_string(c.b.x) +
                     "," + std::to_string(c.b.y));
        EXPECT_EQ(v.e().sail_seconds(v.p(), c.a, c.b), c.seconds);
        // The estimate has to be the same inside and outside a tick. The flag is cleared again so
        // that the next case starts outside one.
        v.e().in_tick = true;
        EXPECT_EQ(v.e().sail_seconds(v.p(), c.a, c.b), c.seconds);
        v.e().in_tick = false;
    }
}

// The sunk ship and the trade cart come first in the ship list on purpose: if either were taken
// for the pace, the index used for the expected speed would no longer match what the engine picks.
TEST(Voyages, ThePlayersFirstUsableShipSetsThePace) {
    VoyageGame v;
    Ship sunk = fixture::sloop_with(1, {});
    sunk.sunk = true;
    v.w().add_ship(sunk);
    Ship cart = fixture::sloop_with(1, {});
    cart.figure = Ship::kTradeCart;
    v.w().add_ship(cart);
    v.w().add_ship(fixture::sloop_with(1, {}));
    // Index 2 is the third ship added, the first that is neither sunk nor a cart.
    const std::uint32_t speed = v.g.sim->fleet.speed_milli(v.w().ships[2]);
    // The speed is a divisor in the next step, so the test must stop here if it is zero.
    ASSERT_NE(speed, 0u);
    // The expectation repeats the integer steps in the engine's order, since each division drops a
    // remainder. Rounding first to microseconds per tile and then deriving the diagonal from that
    // rounded value can differ from one division at the end.
    const std::uint64_t straight = 1'000'000'000u / speed;
    const std::uint64_t diagonal = straight * 1414 / 1000;
    // From (0, 0) to (30, 10) there are 10 diagonal steps and 30 - 10 = 20 straight ones. The
    // factor 5 / 4000000 adds the quarter and turns microseconds into seconds at once.
    const auto expected = static_cast<std::uint32_t>((straight * 20 + diagonal * 10) * 5 / 4000000);
    EXPECT_EQ(v.e().sail_seconds(v.p(), Point{0, 0}, Point{30, 10}), expected);
    v.e().in_tick = true;
    EXPECT_EQ(v.e().sail_seconds(v.p(), Point{0, 0}, Point{30, 10}), expected);
}

// --- supply planning ---------------------------------------------------------------

using fixture::SupplyGame;

// A supply world where the computer's home lies on island 0, its other
// cities and the partner's where the tests put them.
struct Planning {
    SupplyGame t;
    // An index, not a reference: home() looks the city up on every call, so nothing stale is held
    // while a test adds further cities.
    std::size_t home_city = 0;

    // The home city has its Kontor at (3, 3) on island 0 and must exist before home() of the
    // fixture can name it. Without residents it demands no food or cloth, so tests of stock alone
    // are not disturbed by consumption.
    explicit Planning(Rules rules = {}, std::uint32_t residents = 0) : t(std::move(rules)) {
        home_city = t.city(0, 0, SupplyGame::kComputer, 3, 3, residents);
        t.home(home_city);
    }
    Engine& e() { return t.e(); }
    AiPlayer& p() { return t.p(); }
    City& home() { return t.at(home_city); }
    std::optional<std::size_t> source(std::uint8_t ware, std::uint16_t* price = nullptr) {
        // The price starts at 7, a value no test expects back, so a call that forgot to write it
        // would be noticed.
        std::uint16_t paid = 7;
        // Island 0 is passed as the island of the needy city, whose own cities and partners are
        // passed over as sources.
        const std::optional<std::size_t> found = e().supply_source(p(), 0, ware, paid, &home());
        if (price != nullptr) *price = paid;
        return found;
    }
};

// A city gives nothing until its stock reaches what it keeps plus 320, and then gives all above
// the keep, not just above that step. With a keep of 640, a stock of 959 spares 0 and one of 960
// spares 320, so a ship is not sent for a tiny remainder.
TEST(SupplyPlanning, AnOwnCityKeepsAStepAboveWhatItKeeps) {
    Planning s;
    const std::size_t other = s.t.city(1, 0, SupplyGame::kComputer);
    struct Case {
        std::uint32_t stock;
        std::uint32_t spare;
    };
    for (const Case c : {Case{959, 0}, Case{960, 320}, Case{2000, 1360}, Case{0, 0}}) {
        SCOPED_TRACE(c.stock);
        s.t.stock(other, SupplyGame::kCloth, c.stock);
        EXPECT_EQ(s.e().own_spare(s.t.at(other), SupplyGame::kCloth, 640, false), c.spare);
        EXPECT_EQ(s.e().own_spare(s.t.at(other), SupplyGame::kCloth, 640, true), c.spare);
    }
    EXPECT_EQ(s.e().own_spare(s.t.at(other), 200, 640, false), 0u);  // past the stock list
}

TEST(SupplyPlanning, TheHomeCityThatEatsAllItsFoodSparesNone) {
    // 2560 residents eat 60 a minute; the bakery makes 60.
    Planning s({}, 2560);
    s.t.maker(s.home_city, SupplyGame::kBakery, 5, 5, 60);
    s.t.stock(s.home_city, SupplyGame::kFood, 2000);
    ASSERT_EQ(s.e().demand(s.home(), SupplyGame::kFood), 60u);
    ASSERT_EQ(s.e().supply(s.home(), SupplyGame::kFood), 60u);
    // Strict, the stock of 2000 does not help: a city that makes no more than it eats gives none
    // of its food away.
    EXPECT_EQ(s.e().own_spare(s.home(), SupplyGame::kFood, 160, true), 0u);
    // Not strict, it keeps ten minutes of what it eats, at least 640.
    EXPECT_EQ(s.e().own_spare(s.home(), SupplyGame::kFood, 160, false), 2000u - 640u);
    s.t.stock(s.home_city, SupplyGame::kFood, 1000);
    s.t.at(s.home_city).residents = {25600};  // 600 a minute
    // Ten minutes at 600 a minute are 6000, far above the 1000 in store, so the spare must end at
    // 0 and not wrap below it.
    EXPECT_EQ(s.e().own_spare(s.home(), SupplyGame::kFood, 160, false), 0u);
    // Making more than it eats, it keeps those ten minutes only when strict.
    s.t.at(s.home_city).residents = {256};  // 6 a minute
    EXPECT_EQ(s.e().own_spare(s.home(), SupplyGame::kFood, 160, true), 1000u - 640u);
    EXPECT_EQ(s.e().own_spare(s.home(), SupplyGame::kFood, 160, false), 1000u - 640u);
    s.t.at(s.home_city).residents = {25600 * 4};  // 2400 a minute: it eats more than it makes
    EXPECT_EQ(s.e().own_spare(s.home(), SupplyGame::kFood, 160, true), 0u);
}

// A partner's spare is its stock less its own keep and a further 160: 1000 - 160 - 160 = 680. What
// ships are due to load is then taken off, and a rest below 320 counts as nothing.
TEST(SupplyPlanning, APartnerGivesWhatItSellsAboveItsKeepLessWhatShipsLoadThere) {
    Planning s;
    const std::size_t partner = s.t.city(2, 0, SupplyGame::kPartner);
    s.t.stock(partner, SupplyGame::kCloth, 1000);
    // Stock alone is not enough: until the partner offers the ware for sale it has nothing to
    // spare.
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 0u);  // not sold
    s.t.sells(partner, SupplyGame::kCloth, 160, 50);
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 680u);
    s.t.stock(partner, SupplyGame::kCloth, 320);
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 0u);
    s.t.stock(partner, SupplyGame::kCloth, 1000);

    // Anybody's running route that loads there counts; an unloading entry,
    // another ware, a stopped route or a sunk ship does not.
    const std::uint32_t loader = s.t.ship(SupplyGame::kPartner, 40, 40);
    Ship& ship = s.t.s(loader);
    // The target names the city by island and number, here island 2 and number 0, the same pair
    // the partner was created with.
    ship.route.stops[1].target = Target{Target::kCity, 2, 0, 0, 0, 0, 0};
    // The second field of an entry tells the direction: 0 loads and 1 unloads. Of these three
    // entries the first alone loads cloth, so 200 is the amount that counts.
    ship.route.stops[1].entries[0] = RouteEntry{SupplyGame::kCloth, 0, 200};
    ship.route.stops[1].entries[1] = RouteEntry{SupplyGame::kCloth, 1, 500};
    ship.route.stops[1].entries[2] = RouteEntry{SupplyGame::kFood, 0, 500};
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 680u);
    ship.route_active = true;
    // The route is now running and its 200 are reserved: 680 - 200 = 480, still at least 320.
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 480u);
    // A second stop at the same city is added to the first: 400 are reserved and 680 - 400 = 280
    // is too little for a fetch.
    ship.route.stops[3] = ship.route.stops[1];
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 0u);  // 680 < 400 + 320
    ship.sunk = true;
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(partner), SupplyGame::kCloth), 680u);
}

// Villagers are paid in goodwill, so two limits apply and the smaller one wins: the surplus of the
// stock and the tons the goodwill covers. 200 / 16 is cut to 12 whole tons, and at 32 units a ton
// that gives 384.
TEST(SupplyPlanning, AVillageGivesWhatTheGoodwillPays) {
    Planning s;
    const std::size_t village = s.t.city(2, 1, SupplyGame::kVillagers);
    s.t.stock(village, SupplyGame::kCloth, 1000);
    s.t.sells(village, SupplyGame::kCloth, 160, 0);
    // Goodwill is held per player; the second value is the computer's, who is player 1.
    s.t.at(village).goodwill = {0, 200};
    // Cloth costs 50 a ton: 16 of goodwill a ton, 12 tons for 200.
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(village), SupplyGame::kCloth), 384u);
    s.t.at(village).goodwill = {0, 100};  // 6 tons: less than the 10 t a fetch asks
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(village), SupplyGame::kCloth), 0u);
    // Goodwill no longer limits anything here, so the surplus does: 1000 - 160 - 160 = 680.
    s.t.at(village).goodwill = {0, 100000};
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(village), SupplyGame::kCloth), 680u);
    // An empty list means no goodwill for the computer, and must be read as zero rather than
    // indexed.
    s.t.at(village).goodwill.clear();
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(village), SupplyGame::kCloth), 0u);
    // Ships that load its whole surplus leave nothing.
    s.t.at(village).goodwill = {0, 100000};
    const std::uint32_t id = s.t.ship(SupplyGame::kPartner, 40, 40);
    s.t.s(id).route_active = true;
    s.t.s(id).route.stops[0].target = Target{Target::kCity, 2, 1, 0, 0, 0, 0};
    s.t.s(id).route.stops[0].entries[0] = RouteEntry{SupplyGame::kCloth, 0, 680};
    EXPECT_EQ(s.e().partner_spare(s.p(), s.t.at(village), SupplyGame::kCloth), 0u);
}

TEST(SupplyPlanning, AnOwnCityThatCanSpareComesBeforeAnyPartner) {
    Planning s;
    // The partner is cheap and near, on island 1; the own city far, on island 2.
    const std::size_t partner = s.t.city(1, 0, SupplyGame::kPartner);
    s.t.stock(partner, SupplyGame::kCloth, 3000);
    s.t.sells(partner, SupplyGame::kCloth, 0, 1);
    std::uint16_t price = 0;
    EXPECT_EQ(s.source(SupplyGame::kCloth, &price), partner);
    EXPECT_EQ(price, 1);
    const std::size_t far = s.t.city(2, 0, SupplyGame::kComputer);
    // 480 is the least that counts: the city keeps 160 of cloth, and 160 + 320 is the first stock
    // at which it spares any. Ware from an own city costs 0.
    s.t.stock(far, SupplyGame::kCloth, 480);
    EXPECT_EQ(s.source(SupplyGame::kCloth, &price), far);
    EXPECT_EQ(price, 0);
    // The nearest own city, the first of equally near ones.
    const std::size_t near = s.t.city(1, 1, SupplyGame::kComputer, 3, 3);
    // Both cities have their Kontor at the same point of island 1, so the voyages are equal and
    // the earlier city wins.
    const std::size_t beside = s.t.city(1, 2, SupplyGame::kComputer, 3, 3);
    s.t.stock(near, SupplyGame::kCloth, 480);
    s.t.stock(beside, SupplyGame::kCloth, 480);
    EXPECT_EQ(s.source(SupplyGame::kCloth), near);
    // A city that gets the ware by supply ship itself gives none.
    const std::uint32_t id = s.t.ship(SupplyGame::kComputer, 40, 40);
    s.t.s(id).route_active = true;
    s.t.s(id).route.stops[2].target = Target{Target::kCity, 1, 1, 0, 0, 0, 0};
    // An unloading entry for cloth at island 1, number 1, marks the near city as one that is
    // supplied itself. Taking cloth from it would only send the ware round in a circle.
    s.t.s(id).route.stops[2].entries[4] = RouteEntry{SupplyGame::kCloth, 1, 1600};
    Engine::note(s.p(), id).supply_run = true;
    EXPECT_EQ(s.source(SupplyGame::kCloth), beside);
    // Nor does one that keeps what it makes for itself while the needy city
    // makes enough: none is fetched then.
    s.t.stock(beside, SupplyGame::kCloth, 479);
    s.t.stock(far, SupplyGame::kCloth, 479);
    EXPECT_EQ(s.source(SupplyGame::kCloth), partner);
    // On the needy city's island nothing counts.
    EXPECT_EQ(s.e().supply_source(s.p(), 1, SupplyGame::kCloth, price, &s.home()), std::nullopt);
    EXPECT_EQ(price, 1000);
}

TEST(SupplyPlanning, APartnerIsChosenByPriceAndVoyage) {
    Planning s;
    const std::size_t far_cheap = s.t.city(2, 0, SupplyGame::kPartner);
    const std::size_t near_dear = s.t.city(1, 0, SupplyGame::kPartner);
    for (const std::size_t c : {far_cheap, near_dear}) s.t.stock(c, SupplyGame::kCloth, 3000);
    const Point home_at = s.e().city_point(s.home());
    // The voyages are measured through the engine instead of being written as numbers, so the
    // expected choice follows the island layout and the pace of the player's ships.
    const std::uint64_t far_s = s.e().sail_seconds(s.p(), s.e().city_point(s.t.at(far_cheap)), home_at);
    const std::uint64_t near_s = s.e().sail_seconds(s.p(), s.e().city_point(s.t.at(near_dear)), home_at);
    ASSERT_LT(near_s, far_s);
    s.t.sells(far_cheap, SupplyGame::kCloth, 0, 50);
    s.t.sells(near_dear, SupplyGame::kCloth, 0, 51);
    // (seconds + 600) × price: a dearer price outweighs a shorter voyage.
    EXPECT_EQ(s.source(SupplyGame::kCloth), (far_s + 600) * 50 < (near_s + 600) * 51 ? far_cheap : near_dear);
    // At equal prices the factor cancels out and the shorter voyage decides.
    s.t.sells(near_dear, SupplyGame::kCloth, 0, 50);
    EXPECT_EQ(s.source(SupplyGame::kCloth), near_dear);
    // No treaty, no trade; a price of 1000 is no offer.
    s.t.trade_treaty(SupplyGame::kPartner, treaty_offered);
    // A treaty that is merely offered does not yet allow trade, so both partners vanish as
    // sources.
    EXPECT_EQ(s.source(SupplyGame::kCloth), std::nullopt);
    s.t.trade_treaty(SupplyGame::kPartner);
    s.t.sells(near_dear, SupplyGame::kCloth, 0, 1000);
    // 999 is still an offer, so the farther partner is taken although the nearer one has the ware
    // too.
    s.t.sells(far_cheap, SupplyGame::kCloth, 0, 999);
    EXPECT_EQ(s.source(SupplyGame::kCloth), far_cheap);
}

// Classic rules go by the order of the cities and ignore distance, which is why the far city is
// created first. The reserve depends on the ware, 160 for cloth and 896 for tools, and the stock
// has to exceed it: 160 and 896 leave the choice on the near city, 161 and 897 move it.
TEST(SupplyPlanning, TheClassicAiTakesTheFirstOwnCityElsewhereWithMoreThanItsReserve) {
    Planning s(fixture::classic_ai_rules());
    const std::size_t far = s.t.city(2, 0, SupplyGame::kComputer);
    const std::size_t near = s.t.city(1, 0, SupplyGame::kComputer);
    s.t.stock(near, SupplyGame::kCloth, 5000);
    s.t.stock(near, SupplyGame::kTools, 5000);
    s.t.stock(far, SupplyGame::kCloth, 160);
    s.t.stock(far, SupplyGame::kTools, 896);
    EXPECT_EQ(s.source(SupplyGame::kCloth), near);
    EXPECT_EQ(s.source(SupplyGame::kTools), near);
    s.t.stock(far, SupplyGame::kCloth, 161);
    s.t.stock(far, SupplyGame::kTools, 897);
    std::uint16_t price = 7;
    EXPECT_EQ(s.source(SupplyGame::kCloth, &price), far);
    EXPECT_EQ(price, 0);
    EXPECT_EQ(s.source(SupplyGame::kTools), far);
    // Else the cheapest partner with more than 5 t above its keep.
    const std::size_t partner = s.t.city(1, 1, SupplyGame::kPartner);
    s.t.sells(partner, SupplyGame::kFood, 100, 30);
    // 260 - 100 is exactly 160, that is 5 tons, and the rule asks for more than that; 261 is the
    // first stock that passes.
    s.t.stock(partner, SupplyGame::kFood, 260);
    EXPECT_EQ(s.source(SupplyGame::kFood, &price), std::nullopt);
    EXPECT_EQ(price, 1000);
    s.t.stock(partner, SupplyGame::kFood, 261);
    EXPECT_EQ(s.source(SupplyGame::kFood, &price), partner);
    EXPECT_EQ(price, 30);
}

// Wares come in groups that are appended in a fixed order, so each longer list starts with the
// shorter one. The threshold rises by 320 with each group, from 320 to 1280, and the cases sit at
// the stages where a group begins, with 0x1E as the last stage before the first step.
TEST(SupplyPlanning, ANewCityTakesFiveWaresAndMoreAtHigherStages) {
    struct Case {
        std::uint8_t stage;
        std::vector<std::uint8_t> wares;
        std::uint32_t threshold;
    };
    const std::vector<std::uint8_t> base = {14, 22, 24, 23, 19};
    const Case cases[] = {
        {0, base, 320},
        {0x1E, base, 320},
        {0x1F, {14, 22, 24, 23, 19, 15, 16, 18, 2, 10}, 640},
        {0x28, {14, 22, 24, 23, 19, 15, 16, 18, 2, 10, 17, 20}, 960},
        {0x32, {14, 22, 24, 23, 19, 15, 16, 18, 2, 10, 17, 20, 3, 21}, 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        // A new world for each stage keeps one case from leaving anything behind for the next.
        Planning s(fixture::classic_ai_rules());
        s.p().top_stage = c.stage;
        std::uint32_t threshold = 0;
        const WareList list = s.e().supply_wares(s.p(), s.home(), threshold);
        EXPECT_EQ(std::vector<std::uint8_t>(list.begin(), list.end()), c.wares);
        EXPECT_EQ(threshold, c.threshold);
    }
    // With the classic AI a demand of the city's people adds its group.
    Planning s(fixture::classic_ai_rules(), 2560);
    // Ware 16 belongs to the second group and ware 17 to the third. Demanding them brings in the
    // whole groups, 5 + 5 + 2 = 12 wares, and the threshold of the third group, without a higher
    // stage.
    s.t.g.game.buildings.classes[0].needs = {{16, 1}, {17, 1}};
    std::uint32_t threshold = 0;
    EXPECT_EQ(s.e().supply_wares(s.p(), s.home(), threshold).size, 12u);
    EXPECT_EQ(threshold, 960u);
}

// The list is ordered by urgency with the smallest value first, and equal values keep the basic
// order. Food is the exception: once it lasts less than ten minutes, 2560 in 1/256 minutes, it
// goes to the front even before wares with urgency 0.
TEST(SupplyPlanning, TheOwnAiAttendsToShortFoodFirstThenByUrgency) {
    Planning s({}, 2560);  // 60 of food a minute
    s.t.stock(s.home_city, SupplyGame::kFood, 2000);
    s.t.stock(s.home_city, SupplyGame::kTools, 500);
    s.t.stock(s.home_city, SupplyGame::kBricks, 159);
    s.t.stock(s.home_city, SupplyGame::kWood, 160);
    std::uint32_t threshold = 0;
    // Food for 8533/256 minutes: not short; bricks and the cloth nobody has
    // urgent (0), the rest not needed.
    WareList list = s.e().supply_wares(s.p(), s.home(), threshold);
    EXPECT_EQ(std::vector<std::uint8_t>(list.begin(), list.end()),
              (std::vector<std::uint8_t>{24, 19, 14, 22, 23}));
    // 599 × 256 / 60 = 2555, just under 2560; one unit more would last the full ten minutes and
    // leave food in its place by urgency.
    s.t.stock(s.home_city, SupplyGame::kFood, 599);  // 2555/256 minutes
    list = s.e().supply_wares(s.p(), s.home(), threshold);
    EXPECT_EQ(std::vector<std::uint8_t>(list.begin(), list.end()),
              (std::vector<std::uint8_t>{14, 24, 19, 22, 23}));
    EXPECT_EQ(threshold, 320u);
}

// Urgency is the time the stock will last in 1/256 minutes, so 0 is the most urgent and kNotNeeded
// sorts last. Tools and wood go by the stock alone, with the change between 159 and 160 at this
// threshold.
TEST(SupplyPlanning, HowUrgentlyACityNeedsAWare) {
    Planning s({}, 2560);
    City& home = s.home();
    s.t.stock(s.home_city, SupplyGame::kTools, 159);
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kTools, 320), 0u);
    s.t.stock(s.home_city, SupplyGame::kTools, 160);
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kTools, 320), Engine::kNotNeeded);
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kWood, 320), 0u);  // none in store
    // Food lasts stock × 256 / demand while less than 1.25 times the demand is made.
    s.t.stock(s.home_city, SupplyGame::kFood, 600);
    // 600 × 256 / 60 = 2560, ten minutes.
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kFood, 320), 2560u);
    // 1.25 × 60 = 75 is the production at which food is no longer needed. 74 leaves the urgency as
    // it was, as if nothing were made at all.
    s.t.maker(s.home_city, SupplyGame::kBakery, 5, 5, 74);
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kFood, 320), 2560u);
    // The bakery was added last, so back() reaches it; another producer added in between would
    // break this line.
    s.t.w().productions.back().work = 75;
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kFood, 320), Engine::kNotNeeded);
    // Other wares last as long as the stock lasts: 60 of cloth are worn a minute.
    s.t.stock(s.home_city, SupplyGame::kCloth, 0);
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kCloth, 320), 0u);
    s.t.stock(s.home_city, SupplyGame::kCloth, 600);
    EXPECT_EQ(s.e().supply_urgency(home, SupplyGame::kCloth, 320), 2560u);
    // The classic AI asks only how long the stock lasts: not at all once made.
    Planning c(fixture::classic_ai_rules(), 2560);
    c.t.stock(c.home_city, SupplyGame::kFood, 600);
    EXPECT_EQ(c.e().supply_urgency(c.home(), SupplyGame::kFood, 320), 2560u);
    // Making exactly what is eaten is enough under classic rules; the margin of a quarter is not
    // asked for.
    c.t.maker(c.home_city, SupplyGame::kBakery, 5, 5, 60);
    EXPECT_EQ(c.e().supply_urgency(c.home(), SupplyGame::kFood, 320), Engine::kNotNeeded);
}

// The buffer is the threshold plus the same again for every 600 seconds of voyage, up to four
// times the threshold. 599 seconds add 320 × 599 / 600 = 319, cut to whole units, and from 1800
// seconds on the result stays at 1280.
TEST(SupplyPlanning, TheBufferGrowsWithTheVoyage) {
    EXPECT_EQ(Engine::supply_buffer(320, 0), 320u);
    EXPECT_EQ(Engine::supply_buffer(320, 300), 480u);
    EXPECT_EQ(Engine::supply_buffer(320, 599), 639u);
    EXPECT_EQ(Engine::supply_buffer(320, 600), 640u);
    EXPECT_EQ(Engine::supply_buffer(320, 1800), 1280u);
    EXPECT_EQ(Engine::supply_buffer(320, 1000000), 1280u);
}

// A routed ware is counted once for each supply ship that unloads it at the city. A ship counts
// while its route is active and it is noted as a supply run; loading entries and stops at other
// cities add nothing.
TEST(SupplyPlanning, WhatTheSupplyShipsBring) {
    SupplyGame t;
    const std::size_t city = t.city(0, 0, SupplyGame::kComputer);
    const std::size_t other = t.city(1, 0, SupplyGame::kComputer);
    AiPlayer& p = t.p();
    const std::uint32_t a = t.ship(SupplyGame::kComputer, 40, 40);
    const std::uint32_t b = t.ship(SupplyGame::kComputer, 42, 40);
    // The cart is never noted as a supply run, yet its unloading ware counts, and its stop even
    // names the other city.
    const std::uint32_t cart = t.ship(SupplyGame::kComputer, 4, 5);
    t.s(cart).figure = Ship::kTradeCart;
    const Target here{Target::kCity, 0, 0, 0, 0, 0, 0};
    const Target there{Target::kCity, 1, 0, 0, 0, 0, 0};
    for (const std::uint32_t id : {a, b}) {
        Ship& ship = t.s(id);
        ship.route_active = true;
        ship.route.stops[0].target = there;
        ship.route.stops[0].entries[0] = RouteEntry{SupplyGame::kFood, 1, 100};
        ship.route.stops[1].target = here;
        ship.route.stops[1].entries[3] = RouteEntry{SupplyGame::kCloth, 1, 100};
        ship.route.stops[1].entries[4] = RouteEntry{SupplyGame::kTools, 0, 100};
        Engine::note(p, id).supply_run = true;
    }
    t.s(cart).route_active = true;
    t.s(cart).route.stops[2].target = there;
    t.s(cart).route.stops[2].entries[0] = RouteEntry{SupplyGame::kSpirits, 1, 100};
    // Passing ship a leaves it out of the count, so only b's cloth remains; a ship being planned
    // must not count its own old route.
    RoutedWares routed = t.e().routed_wares(p, a, t.at(city));
    EXPECT_EQ(routed.count(SupplyGame::kCloth), 1u);
    EXPECT_EQ(routed.count(SupplyGame::kFood), 0u);
    EXPECT_EQ(routed.count(SupplyGame::kTools), 0u);
    EXPECT_EQ(routed.count(SupplyGame::kSpirits), 1u);  // the cart, whichever stop
    // 0 excludes neither ship, so both deliveries of food are counted.
    EXPECT_EQ(t.e().routed_wares(p, 0, t.at(other)).count(SupplyGame::kFood), 2u);
    t.s(b).route_active = false;
    EXPECT_EQ(t.e().routed_wares(p, 0, t.at(city)).count(SupplyGame::kCloth), 1u);
    Engine::note(p, a).supply_run = false;
    EXPECT_EQ(t.e().routed_wares(p, 0, t.at(city)).count(SupplyGame::kCloth), 0u);

    // The classic AI counts every unloading stop of its ships and no cart.
    Rules rules;
    rules.bugs.classic_ai = true;
    SupplyGame c(rules);
    c.city(0, 0, SupplyGame::kComputer);
    const std::uint32_t ship = c.ship(SupplyGame::kComputer, 40, 40);
    c.s(ship).route_active = true;
    // This stop names a city other than the one asked about, and the ware is still counted under
    // classic rules.
    c.s(ship).route.stops[5].target = there;
    c.s(ship).route.stops[5].entries[7] = RouteEntry{SupplyGame::kFood, 1, 100};
    Engine::note(c.p(), ship).supply_run = true;
    const std::uint32_t classic_cart = c.ship(SupplyGame::kComputer, 4, 5);
    c.s(classic_cart).figure = Ship::kTradeCart;
    c.s(classic_cart).route_active = true;
    c.s(classic_cart).route.stops[0].entries[0] = RouteEntry{SupplyGame::kSpirits, 1, 100};
    routed = c.e().routed_wares(c.p(), 0, c.at(0));
    EXPECT_EQ(routed.count(SupplyGame::kFood), 1u);
    EXPECT_EQ(routed.count(SupplyGame::kSpirits), 0u);
}

// The ships must carry what the city uses during the voyage there and back plus two minutes,
// divided by the load of one ship and rounded up. The result lies between one and four.
TEST(SupplyPlanning, OneShipForNoShortfallFourForAHugeOne) {
    Planning s;
    const std::size_t partner = s.t.city(2, 0, SupplyGame::kPartner);
    EXPECT_EQ(s.e().supply_ships_for(s.p(), s.home(), SupplyGame::kCloth, partner, 100), 1u);
    s.home().residents = {1000000};  // 23437 of cloth a minute
    EXPECT_EQ(s.e().supply_ships_for(s.p(), s.home(), SupplyGame::kCloth, partner, 1000), 4u);
    // (2 × 20 + 120) × 60 / 60 = 160 of 1600: one ship; 1601 two.
    s.home().residents = {2560};
    EXPECT_EQ(s.e().supply_ships_for(s.p(), s.home(), SupplyGame::kCloth, partner, 20), 1u);
    // 2 × 741 + 120 = 1602 at 60 a minute is 1602 units, just over the load of 1600.
    EXPECT_EQ(s.e().supply_ships_for(s.p(), s.home(), SupplyGame::kCloth, partner, 741), 2u);
    // From an own city no more than it makes beyond its own use.
    const std::size_t own = s.t.city(1, 0, SupplyGame::kComputer);
    // The own city makes no cloth yet, so it has no surplus to send and the minimum of one ship
    // remains. With the weaver its surplus of 60 a minute covers the whole demand.
    EXPECT_EQ(s.e().supply_ships_for(s.p(), s.home(), SupplyGame::kCloth, own, 741), 1u);
    s.t.maker(own, SupplyGame::kWeaver, 5, 5, 60);
    EXPECT_EQ(s.e().supply_ships_for(s.p(), s.home(), SupplyGame::kCloth, own, 741), 2u);
}

// A hold carries 1600. Half the average number of holds is cut to a whole number but never falls
// below one: 3 holds give 1, 8 give 4 × 1600 = 6400, and 1 still gives 1. Without a ship the
// result is also one hold.
TEST(SupplyPlanning, OneShipCarriesHalfTheAverageHolds) {
    SupplyGame t;
    EXPECT_EQ(t.e().supply_load(t.p()), 1600u);  // no ship
    t.ship(SupplyGame::kComputer, 40, 40);       // 3 holds
    EXPECT_EQ(t.e().supply_load(t.p()), 1600u);
    t.g.game.figures.types[fixture::kSloop].holds = 8;
    // The ship already exists with its old cargo slots, so they are resized along with the
    // figure's holds to keep the two in step.
    for (Ship& ship : t.w().ships) ship.cargo.resize(8);
    EXPECT_EQ(t.e().supply_load(t.p()), 6400u);
    t.g.game.figures.types[fixture::kSloop].holds = 1;
    EXPECT_EQ(t.e().supply_load(t.p()), 1600u);
}

// The home city, 0 residents of cloth but a partner that sells it and
// food; `cloth` and `food` residents in the home city and more cities.
struct Wanted {
    Planning s;
    std::size_t partner = 0;
    std::uint32_t seconds = 0;

    Wanted() {
        partner = s.t.city(2, 0, SupplyGame::kPartner);
        for (const std::uint8_t ware : {SupplyGame::kFood, SupplyGame::kCloth}) {
            // The stock is so large that the partner's spare does not limit these tests; the
            // number of ships follows from demand and distance.
            s.t.stock(partner, ware, 100000);
            s.t.sells(partner, ware, 0, 20);
        }
        // One sloop with 3 holds fixes the load at 1600 and gives the player a pace, so it must be
        // added before the voyage is measured in the next step.
        s.t.ship(SupplyGame::kComputer, 40, 40);
        seconds = s.e().sail_seconds(s.p(), s.e().city_point(s.home()), s.e().city_point(s.t.at(partner)));
    }
    // Residents whose demand of a ware a supply from the partner fills `ships` ships with.
    std::uint32_t residents_for(std::uint32_t ships, std::uint32_t seconds_away) const {
        // With 1600 a ship, three ships cover more than 3200 up to 4800, and the middle is (2 × 3
        // - 1) × 800 = 4000. Aiming there keeps the roundings below from tipping the result to
        // another number of ships.
        const std::uint64_t amount = (2 * ships - 1) * 800;  // the middle of the ships' span
        const std::uint64_t per_minute = amount * 60 / (2 * seconds_away + 120);
        // This turns the demand formula of 6 a minute per 256 residents round. For three ships at
        // 240 seconds: 4000 × 60 / 600 = 400 a minute, hence 17066 residents.
        return static_cast<std::uint32_t>(per_minute * 256 / 6);
    }
};

TEST(SupplyPlanning, TheShipsSupplyRunsTakeAreHalvedAndAtMostEight) {
    Wanted seven;
    // The home's cloth needs four ships, its food three.
    seven.s.home().residents = {100000000};
    seven.s.t.g.game.buildings.food_consumption = 0;
    const std::uint32_t cloth_four = seven.s.e().supply_ships_for(
        seven.s.p(), seven.s.home(), SupplyGame::kCloth, seven.partner, seven.seconds);
    ASSERT_EQ(cloth_four, 4u);
    // Residents are now chosen so that food fills three ships, while the huge need of cloth per
    // resident keeps cloth at the limit of four however few people live there.
    seven.s.home().residents = {seven.residents_for(3, seven.seconds)};
    seven.s.t.g.game.buildings.food_consumption = 1;
    seven.s.t.g.game.buildings.classes[0].needs = {{SupplyGame::kCloth, 1000}};
    ASSERT_EQ(seven.s.e().supply_ships_for(seven.s.p(), seven.s.home(), SupplyGame::kFood, seven.partner,
                                           seven.seconds),
              3u);
    ASSERT_EQ(seven.s.e().supply_ships_for(seven.s.p(), seven.s.home(), SupplyGame::kCloth, seven.partner,
                                           seven.seconds),
              4u);
    // 4 + 3 = 7 ships, and half of them is rounded up to 4.
    EXPECT_EQ(seven.s.e().supply_ships_wanted(seven.s.p(), seven.s.home()), 4u);

    // Two more cities on island 1, whose food needs four and three ships:
    // 15 in all.
    Wanted fifteen;
    fifteen.s.t.g.game.buildings.classes[0].needs = {{SupplyGame::kCloth, 1000}};
    fifteen.s.home().residents = {fifteen.residents_for(4, fifteen.seconds)};
    for (const auto& [number, ships] : {std::pair{0, 4u}, std::pair{1, 3u}}) {
        const std::size_t c = fifteen.s.t.city(1, static_cast<std::uint8_t>(number), SupplyGame::kComputer);
        // Each city has its own distance to the partner, and the residents must be worked out from
        // that distance or the planned number of ships would not come out.
        const std::uint32_t away =
            fifteen.s.e().sail_seconds(fifteen.s.p(), fifteen.s.e().city_point(fifteen.s.t.at(c)),
                                       fifteen.s.e().city_point(fifteen.s.t.at(fifteen.partner)));
        fifteen.s.t.at(c).residents = {fifteen.residents_for(ships, away)};
        ASSERT_EQ(fifteen.s.e().supply_ships_for(fifteen.s.p(), fifteen.s.t.at(c), SupplyGame::kFood,
                                                 fifteen.partner, away),
                  ships);
    }
    EXPECT_EQ(fifteen.s.e().supply_ships_for(fifteen.s.p(), fifteen.s.home(), SupplyGame::kFood,
                                             fifteen.partner, fifteen.seconds),
              4u);
    // However many ships the runs of all cities would take, no more than eight are wanted.
    EXPECT_EQ(fifteen.s.e().supply_ships_wanted(fifteen.s.p(), fifteen.s.home()), 8u);
}

// Both conditions must hold: food lasts less than ten minutes in some city, and a source could
// bring it. The home's 5000 of food does not make it a source here, as the first expectation shows
// before the partner sells any.
TEST(SupplyPlanning, FoodRunsOutWhereASourceCouldBringIt) {
    Planning s({}, 2560);
    const std::size_t colony = s.t.city(1, 0, SupplyGame::kComputer, 3, 3, 2560);
    s.t.stock(s.home_city, SupplyGame::kFood, 5000);
    s.t.stock(colony, SupplyGame::kFood, 100);
    EXPECT_FALSE(s.e().food_runs_out(s.p()));  // nobody sells food
    const std::size_t partner = s.t.city(2, 0, SupplyGame::kPartner);
    s.t.stock(partner, SupplyGame::kFood, 5000);
    s.t.sells(partner, SupplyGame::kFood, 0, 20);
    EXPECT_TRUE(s.e().food_runs_out(s.p()));
    EXPECT_LT(s.e().supply_need(s.p(), s.t.at(colony), SupplyGame::kFood), Engine::kTenMinutes);
    EXPECT_EQ(s.e().supply_need(s.p(), s.t.at(colony), SupplyGame::kFood), 100u * 256 / 60);
    // Clearing one coordinate leaves the colony without a complete Kontor, and such a city no
    // longer raises the alarm although its food is as short as before.
    s.t.at(colony).kontor_x.reset();
    EXPECT_FALSE(s.e().food_runs_out(s.p()));
}

// Ware 0 asks about the city as a whole, any other number about that ware. Wares without a source
// are passed over even at urgency 0, so bricks do not hide the food that could be fetched: 1200 ×
// 256 / 60 = 5120, or 20 minutes.
TEST(SupplyPlanning, TheNeedOfACityIsItsFirstWareASourceCanBring) {
    Planning s({}, 2560);
    // Bricks are urgent but nobody has any; food lasts 20 minutes and a
    // partner sells it.
    s.t.stock(s.home_city, SupplyGame::kFood, 1200);
    s.t.stock(s.home_city, SupplyGame::kTools, 1000);
    s.t.stock(s.home_city, SupplyGame::kWood, 1000);
    EXPECT_EQ(s.e().supply_need(s.p(), s.home(), 0), Engine::kNotNeeded);
    const std::size_t partner = s.t.city(2, 0, SupplyGame::kPartner);
    s.t.stock(partner, SupplyGame::kFood, 5000);
    s.t.sells(partner, SupplyGame::kFood, 0, 20);
    EXPECT_EQ(s.e().supply_need(s.p(), s.home(), 0), 1200u * 256 / 60);
    EXPECT_EQ(s.e().supply_need(s.p(), s.home(), SupplyGame::kBricks), Engine::kNotNeeded);
    // A ware the supply ships bring often enough does not count.
    const std::uint32_t id = s.t.ship(SupplyGame::kComputer, 40, 40);
    s.t.s(id).route_active = true;
    s.t.s(id).route.stops[0].target = Target{Target::kCity, 0, 0, 0, 0, 0, 0};
    s.t.s(id).route.stops[0].entries[0] = RouteEntry{SupplyGame::kFood, 1, 1600};
    // The note is what makes this route count as supply. One such ship unloading food at the home
    // is enough here to take food off the list, and no other ware with a source is left.
    Engine::note(s.p(), id).supply_run = true;
    EXPECT_EQ(s.e().supply_need(s.p(), s.home(), 0), Engine::kNotNeeded);
}

}  // namespace
}  // namespace tavro::sim::ai
