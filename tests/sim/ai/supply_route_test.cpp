/*
 * Checks how the engine picks a ship for supply work, writes its trade route and chooses the city
 * to bring wares to. A test builds a RouteGame, sets stocks, offers, residents and ships, then
 * calls the engine directly and reads the result from the ship's route, its note or the recorded
 * orders. No test advances the game clock, so ships stay where they are put and a sailing time
 * depends on the positions alone. Stock and route amounts are in units of 32 to the ton: 640 is 20
 * t and 1600 is 50 t.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;

// The computer's home on island 0 (Kontor at island cell (3, 3)), a city of
// its own on island 1 and the partner's on island 2; the orders given.
struct RouteGame {
    SupplyGame t;
    std::size_t home_city = 0;
    std::size_t own_city = 0;
    std::size_t partner = 0;
    std::vector<Command> orders;

    // The cities come first because home() reads the home city's island and number and counts the
    // computer's cities. All three cities start without residents or stock, so a test adds just
    // the needs it wants to see.
    explicit RouteGame(Rules rules = {}) : t(std::move(rules)) {
        home_city = t.city(0, 0, SupplyGame::kComputer);
        own_city = t.city(1, 0, SupplyGame::kComputer);
        partner = t.city(2, 0, SupplyGame::kPartner);
        t.home(home_city);
        // The watcher holds a pointer to this object, so a RouteGame must stay where it was built
        // and not be copied or moved. Orders are kept in the sequence given, whatever their
        // result.
        t.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return t.e(); }
    AiPlayer& p() { return t.p(); }
    City& home() { return t.at(home_city); }
    City& own() { return t.at(own_city); }
    // The partner sells the ware above 5 t at 40 a ton.
    void partner_sells(std::uint8_t ware, std::uint32_t stock) {
        t.stock(partner, ware, stock);
        // The 160 kept back are the 5 t, so a stock of 3200 leaves 3040, or 95 t, for sale.
        t.sells(partner, ware, 160, 40);
    }
    // A supply ship of the computer on its way to the city with the ware.
    void other_supply_ship(std::uint8_t ware, std::uint16_t island, std::uint8_t number) {
        const std::uint32_t id = t.ship(SupplyGame::kComputer, 50, 50);
        // An active route, an unloading entry for the ware at the city and the supply_run note
        // together make this a ship that brings the ware. It lies at (50, 50), away from the
        // cities.
        t.s(id).route_active = true;
        t.s(id).target = Target{Target::kCity, island, number, 0, 0, 0, 0};
        t.s(id).route.stops[0].target = t.s(id).target;
        t.s(id).route.stops[0].entries[0] = RouteEntry{ware, 1, 1600};
        Engine::note(p(), id).supply_run = true;
    }
    static Target city_target(const City& c) { return Target{Target::kCity, c.island, c.number, 0, 0, 0, 0}; }
};

// Two ships share the lowest count of one cannon, and the one added first wins. Each pick also
// changes state, since it uses up a round of a reserved ship, so the order of the calls below
// matters.
TEST(SupplyRoute, AFreeShipWithTheFewestCannonsIsPicked) {
    RouteGame r;
    const std::uint32_t armed = r.t.ship(SupplyGame::kComputer, 40, 40, {0, 0, 0}, 2);
    const std::uint32_t light = r.t.ship(SupplyGame::kComputer, 41, 40, {0, 0, 0}, 1);
    const std::uint32_t also_light = r.t.ship(SupplyGame::kComputer, 42, 40, {0, 0, 0}, 1);
    const std::uint32_t heavy = r.t.ship(SupplyGame::kComputer, 43, 40, {0, 0, 0}, 50);
    EXPECT_EQ(r.e().pick_logistics_ship(r.p(), false)->id, light);
    // A ship kept back is passed over while its rounds run down.
    Engine::note(r.p(), light).reserved = 2;
    EXPECT_EQ(r.e().pick_logistics_ship(r.p(), false)->id, also_light);
    // The pick that passed the ship over took one round off, from 2 to 1.
    EXPECT_EQ(Engine::note(r.p(), light).reserved, 1);
    // While the yard repairs, damaged ships are left to it.
    r.t.s(also_light).hit_points = fixture::kSloopHealth / 2;
    // With the flag set, the damaged also_light drops out. The ship light is still passed over in
    // the very call that takes its last round, so armed with its two cannons is what remains.
    EXPECT_EQ(r.e().pick_logistics_ship(r.p(), true)->id, armed);
    EXPECT_EQ(Engine::note(r.p(), light).reserved, 0);
    // Without the flag the damaged ship may be picked again, but light is free now and wins the
    // tie as the earlier of the two.
    EXPECT_EQ(r.e().pick_logistics_ship(r.p(), false)->id, light);
    for (const std::uint32_t id : {armed, light, also_light}) r.t.s(id).sunk = true;
    EXPECT_EQ(r.e().pick_logistics_ship(r.p(), false), nullptr);  // fifty cannons are too many
    // The ship left afloat does carry its fifty cannons, so the null above comes from their number
    // and not from an empty fleet.
    EXPECT_EQ(r.t.s(heavy).cannons, 50);
}

// A patrol in port is preferred to one under way, and among those in port the lowest timer
// decides. The classic rules stop there and give null, while the own AI goes on to take a patrol
// at sea.
TEST(SupplyRoute, WithoutAFreeShipAPatrolIsTakenOver) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        RouteGame r(classic ? fixture::classic_ai_rules() : Rules{});
        const auto patrol = [&](std::int32_t x, std::uint8_t timer) {
            const std::uint32_t id = r.t.ship(SupplyGame::kComputer, x, 40);
            r.t.s(id).route_active = true;
            // A target on a point of the map marks the patrol as under way; clearing it later puts
            // the ship in port.
            r.t.s(id).target = Target{Target::kPoint, 0, 0, 1, 1, 0, 0};
            Engine::note(r.p(), id).patrol = true;
            Engine::note(r.p(), id).timer = timer;
            return id;
        };
        // This one has the lowest timer of the four but keeps its target, so the first two picks
        // show that lying in port counts before the timer.
        const std::uint32_t sailing = patrol(40, 1);
        const std::uint32_t long_way = patrol(41, 9);
        const std::uint32_t waiting = patrol(42, 5);
        const std::uint32_t sooner = patrol(43, 4);
        // Those in port, without a target, first: the one with the fewest legs to go.
        for (const std::uint32_t id : {long_way, waiting, sooner}) r.t.s(id).target = Target{};
        EXPECT_EQ(r.e().pick_logistics_ship(r.p(), false)->id, sooner);
        // A ship with an activity is no longer free, so the choice moves from timer 4 to timer 5.
        r.t.s(sooner).activity = 1;
        EXPECT_EQ(r.e().pick_logistics_ship(r.p(), false)->id, waiting);
        r.t.s(waiting).activity = 2;
        // Then, with the own AI, any patrol.
        const Ship* any = r.e().pick_logistics_ship(r.p(), false);
        // The ship long_way still lies idle in port, yet neither rule set takes it: nine legs are
        // too many for the port step.
        if (classic) {
            EXPECT_EQ(any, nullptr);
        } else {
            ASSERT_NE(any, nullptr);
            EXPECT_EQ(any->id, sailing);
        }
        // The route made clears the patrol.
        if (!classic) {
            r.partner_sells(SupplyGame::kCloth, 3200);
            ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(sailing), r.home()));
            EXPECT_FALSE(Engine::note(r.p(), sailing).patrol);
            EXPECT_TRUE(Engine::note(r.p(), sailing).supply_run);
        }
    }
}

// The watcher's list is compared as a whole, so an order added, dropped or moved makes the test
// fail just as a wrong field does.
TEST(SupplyRoute, TheRouteIsWrittenByAPersonsOrdersInTheirSequence) {
    RouteGame r;
    r.partner_sells(SupplyGame::kCloth, 3200);
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    Ship& ship = r.t.s(id);
    // A leftover stop beyond those the new route uses. It must be gone at the end, which shows
    // that the old route is cleared and not just overwritten from the front.
    ship.route.stops[6].target = r.city_target(r.home());
    // The note starts with old patrol values, a 5 and a set flag, so that the last check can see
    // them reset and the supply run marked.
    Engine::note(r.p(), id) = ShipNote{id, 0, 0, 5, 0, true, 0, 0, false};
    const std::uint32_t seconds =
        r.e().sail_seconds(r.p(), r.e().city_point(r.home()), r.e().city_point(r.t.at(r.partner)));
    // Twice the sailing time covers the way there and back. The result is held between 20 t and 50
    // t: a buffer of 500 would give 640, and one of 2000 would give 1600.
    const std::uint32_t amount = std::min(std::max(640u, Engine::supply_buffer(320, 2 * seconds)), 1600u);
    ASSERT_TRUE(r.e().home_supply_route(r.p(), ship, r.home()));

    const Target at_partner = r.city_target(r.t.at(r.partner));
    const Target at_home = r.city_target(r.home());
    const auto edit = [&](std::uint8_t op, std::uint8_t stop, std::uint8_t slot, Target target,
                          std::uint8_t ware, bool unload, std::uint32_t a, bool once) {
        RouteEdit e;
        e.player = SupplyGame::kComputer;
        e.ship = id;
        e.op = op;
        e.stop = stop;
        e.slot = slot;
        e.target = target;
        e.ware = ware;
        e.unload = unload;
        e.amount = a;
        e.once = once;
        return Command{e};
    };
    // The clearing order comes first, then each stop's target before its entries, and the order
    // that names no stop or ware comes last, once the whole route stands.
    const std::vector<Command> expected = {
        edit(1, 255, 0, {}, 0, false, 0, false),
        edit(0, 0, 0, at_partner, 0, false, 0, false),
        edit(2, 0, 1, {}, SupplyGame::kCloth, false, amount, false),
        edit(0, 1, 0, at_home, 0, false, 0, false),
        edit(2, 1, 0, {}, SupplyGame::kCloth, true, 1600, false),
        edit(5, 0, 0, {}, 0, false, 0, true),
        edit(3, 0, 0, {}, 0, false, 0, false),
    };
    EXPECT_EQ(r.orders, expected);
    EXPECT_TRUE(ship.route_active);
    EXPECT_TRUE(ship.route_once);
    EXPECT_EQ(ship.target, at_partner);
    // Loading begins at slot 1, because slot 0 of a source's stop is where cannons for that city
    // are unloaded, as the cannon test below shows.
    EXPECT_EQ(ship.route.stops[0].entries[1], (RouteEntry{SupplyGame::kCloth, 0, amount}));
    // Unloading is written with the full 1600 even when less is loaded.
    EXPECT_EQ(ship.route.stops[1].entries[0], (RouteEntry{SupplyGame::kCloth, 1, 1600}));
    EXPECT_EQ(ship.route.stops[6], RouteStop{});
    EXPECT_EQ(Engine::note(r.p(), id), (ShipNote{id, 0, 0, 0, 0, false, 0, 0, true}));
}

TEST(SupplyRoute, AnotherCityThatNeedsNothingGetsNoRoute) {
    RouteGame r;
    r.partner_sells(SupplyGame::kCloth, 3200);
    // The city has no residents who eat or wear anything, so filling these three wares leaves it
    // without a need, although cloth is on offer.
    for (const std::uint8_t ware : {SupplyGame::kTools, SupplyGame::kBricks, SupplyGame::kWood}) {
        r.t.stock(r.own_city, ware, 1000);
    }
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    EXPECT_FALSE(r.e().home_supply_route(r.p(), r.t.s(id), r.own()));
    // The refusal must come before the first order, or the ship would lose its old route and get
    // nothing in its place.
    EXPECT_TRUE(r.orders.empty());
    // The home city is supplied with what it lacks however little it needs it.
    EXPECT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
}

TEST(SupplyRoute, AWareEnoughOtherShipsBringIsSkipped) {
    RouteGame r;
    r.partner_sells(SupplyGame::kCloth, 3200);
    r.other_supply_ship(SupplyGame::kCloth, 0, 0);
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    // Without residents one ship is enough, and one is already sailing, so the route is refused
    // for that reason and not for want of a source.
    ASSERT_EQ(r.e().supply_ships_for(r.p(), r.home(), SupplyGame::kCloth, r.partner, 100), 1u);
    EXPECT_FALSE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
    // Two ships wanted, two sailing: still skipped; three wanted: a route.
    r.other_supply_ship(SupplyGame::kCloth, 0, 0);
    const std::uint32_t seconds =
        r.e().sail_seconds(r.p(), r.e().city_point(r.home()), r.e().city_point(r.t.at(r.partner)));
    // A resident wears 6/256 of cloth a minute; a ship carries 1600.
    const auto residents_for = [&](std::uint64_t amount) {
        // Turns the demand round: the residents who wear this amount in the round trip plus two
        // minutes. With 60 seconds of sailing that is four minutes, so 2400 gives 600 a minute and
        // 25600 residents.
        return static_cast<std::uint32_t>(amount * 60 / (2 * seconds + 120) * 256 / 6);
    };
    // 2400 is one and a half loads and so needs two ships, as 4000 below is two and a half and
    // needs three. The half loads keep the rounding down in residents_for from changing the count.
    r.home().residents = {residents_for(2400)};
    ASSERT_EQ(r.e().supply_ships_for(r.p(), r.home(), SupplyGame::kCloth, r.partner, seconds), 2u);
    EXPECT_FALSE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
    r.home().residents = {residents_for(4000)};
    ASSERT_EQ(r.e().supply_ships_for(r.p(), r.home(), SupplyGame::kCloth, r.partner, seconds), 3u);
    EXPECT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
}

TEST(SupplyRoute, AnOwnSourceGivesFiftyTonsAtLeastAsTheHoldsAndItsSpareAllow) {
    struct Case {
        const char* what;
        std::uint32_t residents;  // of the home: 256 eat 6 a minute
        std::uint32_t holds;
        std::uint32_t source_stock;
        std::uint32_t amount;
    };
    // 25600 residents eat 600 a minute, so ten minutes make 6000, which half the store of 6400
    // cuts to 3200. In the last case the source keeps 160 of its 2000 and gives 1840.
    const Case cases[] = {
        {"raised to 1600", 256, 3, 100000, 1600},
        // The home wants ten minutes of what it eats, but no more than half its store.
        {"half of three holds", 25600, 3, 100000, 1600},
        {"half of eight holds", 25600, 8, 100000, 3200},
        {"the spare", 25600, 8, 2000, 1840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteGame r;
        // Without the need for cloth, food is the one ware the residents ask for, and it lands in
        // slot 1.
        r.t.g.game.buildings.classes[0].needs.clear();
        r.home().residents = {c.residents};
        r.t.stock(r.own_city, SupplyGame::kFood, c.source_stock);
        r.t.g.game.figures.types[fixture::kSloop].holds = static_cast<std::uint8_t>(c.holds);
        const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
        // The ship was made with three holds, so its cargo must be brought in line with the number
        // just set for its type.
        r.t.s(id).cargo.resize(c.holds);
        ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
        EXPECT_EQ(r.t.s(id).route.stops[0].target, r.city_target(r.own()));
        EXPECT_EQ(r.t.s(id).route.stops[0].entries[1], (RouteEntry{SupplyGame::kFood, 0, c.amount}));
    }
    // From a partner the amount is what the city lacks.
    RouteGame r;
    r.partner_sells(SupplyGame::kFood, 100000);
    r.home().residents = {256};
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
    const std::uint32_t seconds =
        r.e().sail_seconds(r.p(), r.e().city_point(r.home()), r.e().city_point(r.t.at(r.partner)));
    // The lower bound here is 640, not the 1600 that an own city's load is raised to.
    EXPECT_EQ(r.t.s(id).route.stops[0].entries[1].amount,
              std::max(640u, Engine::supply_buffer(320, 2 * seconds)));
}

// The home has no food at all while its people eat 600 a minute. Cloth from the partner would mean
// a further stop on the way and is left behind; cloth from the same city costs no extra stop and
// comes along.
TEST(SupplyRoute, UrgentFoodTravelsAloneFromASecondSource) {
    for (const bool same_source : {false, true}) {
        SCOPED_TRACE(same_source ? "one source" : "two sources");
        RouteGame r;
        r.home().residents = {25600};  // 600 of food and of cloth a minute
        r.t.stock(r.own_city, SupplyGame::kFood, 100000);
        if (same_source) {
            r.t.stock(r.own_city, SupplyGame::kCloth, 100000);
        } else {
            r.partner_sells(SupplyGame::kCloth, 100000);
        }
        const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
        ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
        const TradeRoute& route = r.t.s(id).route;
        EXPECT_EQ(route.stops[0].target, r.city_target(r.own()));
        EXPECT_EQ(route.stops[0].entries[1].ware, SupplyGame::kFood);
        EXPECT_EQ(route.stops[0].entries[2].ware, same_source ? SupplyGame::kCloth : 0);
        EXPECT_EQ(route.stops[1].target, r.city_target(r.home()));
        EXPECT_EQ(route.stops[1].entries[0], (RouteEntry{SupplyGame::kFood, 1, 1600}));
        EXPECT_EQ(route.stops[1].entries[1],
                  same_source ? (RouteEntry{SupplyGame::kCloth, 1, 1600}) : RouteEntry{});
        EXPECT_EQ(route.stops[2], RouteStop{});
    }
}

// No city has food to give, so nothing is urgent enough to travel alone and both sources fit into
// one trip. The own city is visited first, then the partner, then the home.
TEST(SupplyRoute, TwoWaresFromTwoSourcesMakeThreeStops) {
    RouteGame r;
    r.t.stock(r.own_city, SupplyGame::kTools, 5000);
    r.partner_sells(SupplyGame::kCloth, 100000);
    r.home().residents = {2560};
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
    const TradeRoute& route = r.t.s(id).route;
    EXPECT_EQ(route.stops[0].target, r.city_target(r.own()));
    EXPECT_EQ(route.stops[0].entries[1].ware, SupplyGame::kTools);
    EXPECT_EQ(route.stops[1].target, r.city_target(r.t.at(r.partner)));
    EXPECT_EQ(route.stops[1].entries[1].ware, SupplyGame::kCloth);
    EXPECT_EQ(route.stops[2].target, r.city_target(r.home()));
    // At the destination the slots count from 0, in the order in which the wares were loaded.
    EXPECT_EQ(route.stops[2].entries[0], (RouteEntry{SupplyGame::kTools, 1, 1600}));
    EXPECT_EQ(route.stops[2].entries[1], (RouteEntry{SupplyGame::kCloth, 1, 1600}));
    EXPECT_EQ(route.stops[3], RouteStop{});
}

// The limit is one ton: a source with 31 cannons is sent some, one with 32 is not. The ship must
// already lie at the home, since the cannons are loaded there before it sails to the source.
TEST(SupplyRoute, CannonsGoToTheSourceWhenItHasNoneAndTheShipLiesAtTheDestination) {
    for (const std::uint32_t source_cannons : {31u, 32u}) {
        SCOPED_TRACE(source_cannons);
        RouteGame r;
        r.t.stock(r.own_city, SupplyGame::kFood, 100000);
        r.t.stock(r.own_city, SupplyGame::kCloth, 100000);
        r.t.stock(r.own_city, SupplyGame::kCannons, source_cannons);
        // Of these 65 the route takes 64, two whole tons.
        r.t.stock(r.home_city, SupplyGame::kCannons, 65);
        r.home().residents = {25600};
        const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 4, 9);  // in reach of the home's Kontor
        ASSERT_TRUE(r.e().ship_at_city(r.t.s(id), r.home()));
        ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
        const TradeRoute& route = r.t.s(id).route;
        std::size_t stops = 0;
        for (const RouteStop& stop : route.stops) stops += stop.target.kind != Target::kNothing ? 1 : 0;
        // With its ton of cannons the source needs none, so the extra first stop at the home falls
        // away and slot 0 stays empty.
        if (source_cannons == 32) {
            EXPECT_EQ(stops, 2u);
            EXPECT_EQ(route.stops[0].entries[0], RouteEntry{});
            continue;
        }
        ASSERT_EQ(stops, 3u);
        EXPECT_EQ(route.stops[0].target, r.city_target(r.home()));
        EXPECT_EQ(route.stops[0].entries[0], (RouteEntry{SupplyGame::kCannons, 0, 64}));
        EXPECT_EQ(route.stops[1].target, r.city_target(r.own()));
        EXPECT_EQ(route.stops[1].entries[0], (RouteEntry{SupplyGame::kCannons, 1, 64}));
        EXPECT_EQ(route.stops[1].entries[1].ware, SupplyGame::kFood);
        EXPECT_EQ(route.stops[1].entries[2].ware, SupplyGame::kCloth);
        EXPECT_EQ(route.stops[2].target, r.city_target(r.home()));
    }
}

TEST(SupplyRoute, TheClassicAiFetchesFiftyTonsFromItsOwnCities) {
    RouteGame r(fixture::classic_ai_rules());
    r.t.stock(r.own_city, SupplyGame::kTools, 5000);
    r.t.stock(r.home_city, SupplyGame::kWood, 320);
    r.partner_sells(SupplyGame::kCloth, 100000);
    const std::uint32_t id = r.t.ship(SupplyGame::kComputer, 40, 40);
    ASSERT_TRUE(r.e().home_supply_route(r.p(), r.t.s(id), r.home()));
    const TradeRoute& route = r.t.s(id).route;
    // The own city gives a flat 50 t although the home has no residents, while the partner's cloth
    // below stays at 20 t.
    EXPECT_EQ(route.stops[0].entries[1], (RouteEntry{SupplyGame::kTools, 0, 1600}));
    EXPECT_EQ(route.stops[1].entries[1], (RouteEntry{SupplyGame::kCloth, 0, 640}));
    EXPECT_EQ(route.stops[2].entries[0], (RouteEntry{SupplyGame::kTools, 1, 1600}));
    // It brings nothing any of its supply ships already brings.
    RouteGame c(fixture::classic_ai_rules());
    c.partner_sells(SupplyGame::kCloth, 100000);
    // This ship is bound for the partner's city on island 2 and not for the home, yet it is enough
    // to stop the route.
    c.other_supply_ship(SupplyGame::kCloth, 2, 0);
    const std::uint32_t ship = c.t.ship(SupplyGame::kComputer, 40, 40);
    EXPECT_FALSE(c.e().home_supply_route(c.p(), c.t.s(ship), c.home()));
}

// The result is compared by address, so it must be the very city in the World's list. The steps
// build on each other: residents and stocks set earlier stay in force for the later checks.
TEST(SupplyRoute, TheCityToSupply) {
    RouteGame r;
    // Food is sold on a fourth island; a colony on island 1 and another on island 2.
    const std::uint16_t market = r.t.island(40, 20);
    const std::size_t seller = r.t.city(market, 0, SupplyGame::kPartner);
    r.t.stock(seller, SupplyGame::kFood, 100000);
    r.t.sells(seller, SupplyGame::kFood, 160, 20);
    const std::size_t colony = r.own_city;
    // Number 1, because number 0 on this island is the partner's city.
    const std::size_t far = r.t.city(2, 1, SupplyGame::kComputer);
    for (const std::uint8_t ware : {SupplyGame::kTools, SupplyGame::kBricks, SupplyGame::kWood}) {
        r.t.stock(r.home_city, ware, 1000);
    }
    r.t.stock(colony, SupplyGame::kFood, 600);  // ten minutes for 2560 residents
    r.t.stock(far, SupplyGame::kFood, 300);     // five minutes
    // The home needs nothing, and cities without people are not asked.
    EXPECT_EQ(&r.e().supply_destination(r.p(), r.home()), &r.home());
    // The home has no food to mind: the city whose food runs out first.
    r.t.at(colony).residents = {2560};
    r.t.at(far).residents = {2560};
    // 2560 residents eat 60 a minute, so 300 last five minutes here against ten for the 600 of the
    // colony.
    EXPECT_EQ(&r.e().supply_destination(r.p(), r.home()), &r.t.at(far));
    // Else the city that needs anything most.
    r.t.at(far).residents = {0};
    // With its residents gone the far city is no longer asked, little as it has in store.
    EXPECT_EQ(&r.e().supply_destination(r.p(), r.home()), &r.t.at(colony));
    // A home that needs something within ten minutes comes first.
    r.t.at(far).residents = {2560};
    r.home().residents = {2560};
    r.t.stock(r.home_city, SupplyGame::kFood, 100);
    // The home's 100 of food last under two minutes, well inside the ten, so it goes before the
    // far city with its five.
    EXPECT_EQ(&r.e().supply_destination(r.p(), r.home()), &r.home());
}

}  // namespace
}  // namespace tavro::sim::ai
