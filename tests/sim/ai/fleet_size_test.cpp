/*
 * Drives a computer player's fleet decisions one engine step at a time: how many ships it aims
 * for, which offered ship it buys, and what it orders from or sells at its yard. A game fixture
 * sets up a home city and gold and records the orders through the engine's watch. A test then
 * changes the state, calls a step, and checks the record, the world or the recorded commands. The
 * yard fixture builds on it with a shipyard and a view of the random stream, so that draws can be
 * predicted. Table cases build a fresh game, because a step changes owners, gold and the stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::SupplyGame;

constexpr std::uint8_t kSoldierWare = 30;  // a land unit carried as cargo
// This and the next are figure numbers. That 30 is also the soldiers' ware number is chance: one
// indexes the figure table, the other fills a cargo slot.
constexpr std::uint32_t kSmallPackageShip = 30;
constexpr std::uint32_t kLargePackageShip = 32;

// The computer with its home on island 0 (Kontor at island cell (3, 7)) and
// the gold given; every order its steps give is kept.
struct FleetGame {
    SupplyGame t;
    std::size_t home_city = 0;
    std::vector<Command> orders;

    explicit FleetGame(Rules rules = {}, std::int32_t gold = 5000) : t(std::move(rules)) {
        home_city = t.city(0, 0, SupplyGame::kComputer, 3, 7);
        t.home(home_city);
        gold_of(SupplyGame::kComputer) = gold;
        // The watch captures this, so the fixture has to stay where it was built; a copied watch
        // would go on filling the old object's list. The command's result is dropped, so the list
        // does not tell whether an order succeeded. Tests look at the world for that.
        t.e().order_watch = [this](const Command& order, const CommandResult&) { orders.push_back(order); };
    }
    Engine& e() { return t.e(); }
    AiPlayer& p() { return t.p(); }
    std::int32_t& gold_of(std::uint8_t player) { return t.w().players[player].gold; }
    // A sloop of the owner offered for sale at the factor.
    std::uint32_t offer(std::uint8_t owner, std::uint16_t factor, std::int32_t x = 40) {
        const std::uint32_t id = t.ship(owner, x, 40);
        t.s(id).for_sale = true;
        // The factor counts in 128ths of the figure's value: 128 asks the full value, 64 half of
        // it.
        t.s(id).sale_factor = factor;
        return id;
    }
    template <typename T>
    std::vector<T> given() const {
        std::vector<T> list;
        for (const Command& c : orders) {
            // Commands of other types are skipped and the rest keep the order in which they were
            // given, so index 0 is the first order of type T.
            if (const T* o = std::get_if<T>(&c)) list.push_back(*o);
        }
        return list;
    }
    // More cities of the computer on island 1, counted in its record.
    void cities(std::uint8_t n) {
        for (std::uint8_t i = 0; i < n; ++i) t.city(1, next_number++, SupplyGame::kComputer);
        // Setting the home again brings the record's count up to date; without it the target would
        // still be worked out from the old number of cities.
        t.home(home_city);
    }
    // Runs on from call to call so that city numbers on island 1 stay distinct: cities(2) takes 0
    // and 1, a following cities(3) takes 2 to 4.
    std::uint8_t next_number = 0;
};

// --- the fleet's size ------------------------------------------------------------

TEST(FleetTarget, ShipsPerCityAndTheTargetOfBothAIs) {
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        FleetGame f(classic ? fixture::classic_ai_rules() : Rules{});
        // Five ships for a single city: the expected target of 1 shows that it follows the cities
        // and not the ships already owned.
        for (int i = 0; i < 5; ++i) f.t.ship(SupplyGame::kComputer, 40, 40);
        f.e().update_fleet_target(f.p());
        EXPECT_EQ(f.p().ships_per_city, classic ? 5 : 1);
        EXPECT_EQ(f.p().fleet_target, 1);
        // Three cities: 5 / 3 + 1 patrols each with the classic AI, and no
        // more ships than the city limit of four.
        f.cities(2);
        f.e().update_fleet_target(f.p());
        EXPECT_EQ(f.p().ships_per_city, classic ? 2 : 1);
        EXPECT_EQ(f.p().fleet_target, 3);
        // Three more on top of the home and the first two make six cities, yet the target stops at
        // 4.
        f.cities(3);
        f.e().update_fleet_target(f.p());
        EXPECT_EQ(f.p().fleet_target, 4);
    }
}

TEST(FleetTarget, TheRuleOfShipsLimitsTheTargetAndZeroMeansNone) {
    // The home and three more cities would give a target of 4. A limit of 2 cuts that, 5 lies
    // above it and changes nothing, and 0 has to read as "no limit", not as "no ships".
    for (const std::int32_t limit : {0, 2, 5}) {
        SCOPED_TRACE(limit);
        Rules rules;
        rules.ships = limit;
        FleetGame f(rules);
        f.cities(3);
        f.e().update_fleet_target(f.p());
        EXPECT_EQ(f.p().fleet_target, limit == 2 ? 2 : 4);
    }
}

TEST(FleetTarget, ALowerTargetIsTakenTenMinutesAfterTheLastRise) {
    FleetGame f;
    f.cities(3);
    // The rise is stamped with this clock in milliseconds, and the wait of 600,000 ms counts from
    // it, so a lower target is due at 1,600,000.
    f.t.w().time_ms = 1'000'000;
    f.e().update_fleet_target(f.p());
    ASSERT_EQ(f.p().fleet_target, 4);
    EXPECT_EQ(f.p().fleet_changed_at, 1'000'000u);
    // Two cities lost: the target of 2 waits.
    for (std::size_t i = f.t.w().cities.size(); i-- > 0;) {
        // City 0 of island 1 stays, which with the home leaves two cities. Only the owner changes,
        // so the city list keeps its length during the loop.
        if (f.t.w().cities[i].island == 1 && f.t.w().cities[i].number >= 1) f.t.w().cities[i].owner = 255;
    }
    f.t.home(f.home_city);
    // One millisecond short of the ten minutes: the old target has to hold.
    f.t.w().time_ms = 1'599'999;
    f.e().update_fleet_target(f.p());
    EXPECT_EQ(f.p().fleet_target, 4);
    // Exactly 600,000 ms after the rise is already enough.
    f.t.w().time_ms = 1'600'000;
    f.e().update_fleet_target(f.p());
    EXPECT_EQ(f.p().fleet_target, 2);
    // The classic AI takes it at once.
    FleetGame classic(fixture::classic_ai_rules());
    // A target of 4 stamped with the present time means no waiting time at all has passed, so the
    // drop to 1 for the single city shows that the classic AI ignores the delay.
    classic.p().fleet_target = 4;
    classic.p().fleet_changed_at = classic.t.w().time_ms;
    classic.e().update_fleet_target(classic.p());
    EXPECT_EQ(classic.p().fleet_target, 1);
}

TEST(FleetTarget, AClockAtZeroStillMarksTheRise) {
    FleetGame f;
    f.t.w().time_ms = 0;
    f.e().update_fleet_target(f.p());
    // The mark is 1 although the clock reads 0, so that a rise at the very start still differs
    // from a mark of zero.
    EXPECT_EQ(f.p().fleet_changed_at, 1u);
}

TEST(FleetTarget, TheCannonRaceFollowsTheHumansCannonsByTheLevel) {
    struct Case {
        const char* what;
        std::uint8_t level;
        bool slot_built;
        // 32 is exactly one ton and 33 just above it. The cases show that the store must hold more
        // than one ton before the race starts.
        std::uint32_t home_cannons;  // 1/32 t
        std::uint8_t own_cannons;
        std::int32_t target;
    };
    // Twelve own ships, one of them armed; a person with 80 cannons and the
    // pirates with more, who do not count.
    const Case cases[] = {
        {"level 0: 3/4 of 80", 0, true, 33, 4, 7},
        {"level 1: 80", 1, true, 33, 4, 10},
        {"level 2: 120, one above the count", 2, true, 33, 4, 13},
        {"no cannons made", 1, false, 33, 4, 1},
        {"too few cannons at home", 1, true, 32, 4, 2},
        {"too few own cannons for the target", 1, true, 33, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FleetGame f;
        f.t.w().drought_level = c.level;
        f.p().built_slots[45] = c.slot_built;
        f.t.stock(f.home_city, SupplyGame::kCannons, c.home_cannons);
        f.t.ship(SupplyGame::kComputer, 40, 40, {0, 0, 0}, c.own_cannons);
        // With the ship above these make the twelve that the cap of 13 is counted from.
        for (int i = 0; i < 11; ++i) f.t.ship(SupplyGame::kComputer, 40, 40);
        f.t.ship(SupplyGame::kPartner, 50, 50, {0, 0, 0}, 80);
        // If the pirates' 200 cannons counted, the targets at levels 0 and 1 would come out higher
        // than 7 and 10.
        f.t.ship(SupplyGame::kPirate, 50, 50, {0, 0, 0}, 200);
        f.e().update_fleet_target(f.p());
        EXPECT_EQ(f.p().fleet_target, c.target);
    }
}

// --- buying ----------------------------------------------------------------------

TEST(BuyShip, TheCheapestOfferAndOfEqualOnesTheMostValuable) {
    FleetGame f;
    f.t.g.game.figures.types[fixture::kFrigate].price = 2000;
    // Above its full value, so it must lose to the two offers at 100 even though it comes first.
    f.offer(SupplyGame::kPartner, 129);
    const std::uint32_t sloop = f.offer(SupplyGame::kPartner, 100);
    const std::uint32_t frigate = f.offer(SupplyGame::kPartner, 100);
    // Both offers stand at factor 100, so the tie is settled by value. The frigate wins although
    // it costs more gold than the sloop: "cheapest" goes by the factor, not by the sum paid.
    f.t.s(frigate).figure = fixture::kFrigate;
    const std::int32_t seller_before = f.gold_of(SupplyGame::kPartner);
    ASSERT_TRUE(f.e().buy_ship(f.p()));
    EXPECT_EQ(f.t.s(frigate).owner, SupplyGame::kComputer);
    EXPECT_EQ(f.t.s(sloop).owner, SupplyGame::kPartner);
    // The division drops the fraction: 200000 / 128 = 1562.5 becomes 1562, which leaves the buyer
    // 3438 of the 5000. The seller must receive the same rounded sum.
    const std::int32_t price = 2000 * 100 / 128;
    EXPECT_EQ(f.gold_of(SupplyGame::kComputer), 5000 - price);
    EXPECT_EQ(f.gold_of(SupplyGame::kPartner), seller_before + price);
    const std::vector<ShipCommand> buys = f.given<ShipCommand>();
    ASSERT_EQ(buys.size(), 1u);
    ShipCommand expected;
    expected.player = SupplyGame::kComputer;
    expected.ship = frigate;
    // Kind 6 is the purchase. The commands are compared whole, so every field not set here has to
    // keep its default.
    expected.kind = 6;
    EXPECT_EQ(buys[0], expected);
}

TEST(BuyShip, WhatKeepsAShipFromBeingBought) {
    struct Case {
        const char* what;
        std::uint16_t factor;
        bool soldiers;
        bool at_war;
        std::uint8_t seller;
        std::int32_t gold;
        bool own_on_sale;
        bool bought;
    };
    // The first case sits on both limits: the full value as the price, and gold of exactly twice
    // that price of 1000. The later ones break one condition each, with 5000 gold wherever money
    // is not the point, so that nothing else can explain the refusal.
    const Case cases[] = {
        {"at its value", 128, false, false, SupplyGame::kPartner, 2000, false, true},
        {"above its value", 129, false, false, SupplyGame::kPartner, 5000, false, false},
        {"soldiers aboard", 128, true, false, SupplyGame::kPartner, 5000, false, false},
        {"no peace", 128, false, true, SupplyGame::kPartner, 5000, false, false},
        {"less than twice the price", 128, false, false, SupplyGame::kPartner, 1999, false, false},
        {"a party's ship", 128, false, false, SupplyGame::kPirate, 5000, false, false},
        {"an own ship on sale", 128, false, false, SupplyGame::kPartner, 5000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FleetGame f({}, c.gold);
        const std::uint32_t id = f.offer(c.seller, c.factor);
        // The soldiers lie in the second slot, so looking at the first slot alone would miss them.
        if (c.soldiers) f.t.s(id).cargo[1] = CargoSlot{kSoldierWare, 1, 0, 0};
        if (c.at_war) {
            // Peace is taken away in both directions, so the case does not depend on whose side of
            // the relation is read.
            f.t.w().diplomacy.relation(SupplyGame::kComputer, c.seller).peace = 0;
            f.t.w().diplomacy.relation(c.seller, SupplyGame::kComputer).peace = 0;
        }
        // An own ship on sale stops buying altogether: the partner's offer, good in itself, is
        // left alone too.
        if (c.own_on_sale) f.offer(SupplyGame::kComputer, 64);
        EXPECT_EQ(f.e().buy_ship(f.p()), c.bought);
        EXPECT_EQ(f.t.s(id).owner, c.bought ? SupplyGame::kComputer : c.seller);
    }
}

TEST(BuyShip, NotForThePiratesNorWithoutPurchasesNorInATutorial) {
    // The same offer at 128 with 5000 gold passes in the table above, so here the rule, and below
    // the tutorial, is what stops it.
    Rules no_purchases;
    no_purchases.ship_purchases = false;
    FleetGame off(no_purchases);
    off.offer(SupplyGame::kPartner, 128);
    EXPECT_FALSE(off.e().buy_ship(off.p()));
    FleetGame tutorial;
    tutorial.t.w().tutorial = 1;
    tutorial.offer(SupplyGame::kPartner, 128);
    EXPECT_FALSE(tutorial.e().buy_ship(tutorial.p()));
    // Not just a refused purchase: no order of any kind may have been given.
    EXPECT_TRUE(off.orders.empty());
    EXPECT_TRUE(tutorial.orders.empty());
}

TEST(FirstShip, TheCheapestOfferBelowTheGold) {
    struct Case {
        const char* what;
        std::uint8_t seller;
        bool soldiers;
        std::int32_t gold;
        std::int32_t price;  // the figure's value, offered at 128
        bool bought;
    };
    // The first ship needs gold only just above its price, not twice as much as in buy_ship: 1001
    // buys at 1000, while 1000 does not. The last case has twice the gold needed and still fails,
    // so a price of 100000 is out of reach whatever the gold.
    const Case cases[] = {
        {"below the gold", SupplyGame::kPartner, false, 1001, 1000, true},
        {"gold equal to the price", SupplyGame::kPartner, false, 1000, 1000, false},
        {"a party's ship", SupplyGame::kVillagers, false, 5000, 1000, false},
        {"soldiers aboard", SupplyGame::kPartner, true, 5000, 1000, false},
        {"a price of 100000", SupplyGame::kPartner, false, 200000, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FleetGame f({}, c.gold);
        // At factor 128 the price paid equals this value, so the table can give prices directly.
        f.t.g.game.figures.types[fixture::kSloop].price = c.price;
        const std::uint32_t id = f.offer(c.seller, 128);
        if (c.soldiers) f.t.s(id).cargo[0] = CargoSlot{kSoldierWare, 1, 0, 0};
        f.e().buy_first_ship(f.p());
        EXPECT_EQ(f.t.s(id).owner, c.bought ? SupplyGame::kComputer : c.seller);
    }
    // Of two at one price the earlier; a cheaper later one wins.
    FleetGame f;
    const std::uint32_t first = f.offer(SupplyGame::kPartner, 100);
    f.offer(SupplyGame::kPartner, 100);
    f.e().buy_first_ship(f.p());
    EXPECT_EQ(f.t.s(first).owner, SupplyGame::kComputer);
    FleetGame g;
    g.offer(SupplyGame::kPartner, 100);
    // The lower factor comes second, so a search that stopped at the first affordable offer would
    // fail here.
    const std::uint32_t cheaper = g.offer(SupplyGame::kPartner, 99);
    g.e().buy_first_ship(g.p());
    EXPECT_EQ(g.t.s(cheaper).owner, SupplyGame::kComputer);
}

// --- the shipyard ----------------------------------------------------------------

// With the computer's yard at island cell (5, 0) of its home; a large yard
// is four tiles wide and stands at (4, 0).
struct YardFleet : FleetGame {
    explicit YardFleet(Rules rules = {}, std::int32_t gold = 100000, bool large = false)
        : FleetGame(std::move(rules), gold) {
        // The width is set before the yard is placed, so that the yard is put up with the wide
        // type.
        if (large) fixture::type_of(t.g.game.buildings, fixture::kShipyard).size_x = 4;
        t.yard(home_city, large ? 4 : 5, 0);
    }
    // Relies on the yard being the cost building added last. On an emptied list back() is
    // undefined, so a test that clears the list must not call this.
    CostBuilding& yard() { return t.w().cost_buildings.back(); }
    // The stream the computers draw from, as it stands.
    halvkit::core::Random stream() const { return t.g.game.world.random[Engine::kComputerStream]; }
    void package_ships() {
        assets::FigureTable& figures = t.g.game.figures;
        for (const auto& [number, type] :
             {std::pair{kSmallPackageShip, 0u}, std::pair{kLargePackageShip, 2u}}) {
            assets::FigureType& figure = figures.types[number];
            // The sloop is copied whole, so the number has to be set again afterwards, or the new
            // entry would still carry the sloop's.
            figure = figures.types[fixture::kSloop];
            figure.number = static_cast<std::int32_t>(number);
            figure.price = 700;
            // Ties the figure to the base type it can replace: 30 goes with type 0 and 32 with
            // type 2.
            figures.ships.push_back({number, type});
        }
    }
};

TEST(OrderShip, TheClassicAIPaysHalfTheOwnNeedsTheWholeCostAndTheBudget) {
    struct Case {
        const char* what;
        bool classic;
        std::int32_t gold;
        bool ordered;
    };
    // The classic AI needs more than 500, so 501 passes and 500 does not. The own AI is refused
    // even with 1000, twice the classic limit.
    const Case cases[] = {
        {"classic with 501", true, 501, true},
        {"classic with 500", true, 500, false},
        {"own with 1000", false, 1000, false},
        {"own with plenty", false, 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YardFleet f(c.classic ? fixture::classic_ai_rules() : Rules{}, c.gold);
        f.e().order_ship(f.p());
        const std::vector<ShipyardOrder> orders = f.given<ShipyardOrder>();
        ASSERT_EQ(orders.size(), c.ordered ? 1u : 0u);
        // 255 in the yard's order field means that nothing is being built.
        EXPECT_EQ(f.yard().order != 255, c.ordered);
        if (!c.ordered) continue;
        EXPECT_EQ(orders[0].action, 0);
        EXPECT_TRUE(orders[0].active);
        EXPECT_EQ(orders[0].repair_ship, 0u);
        // Figure 0 stands for the plain ship of the drawn type, not for a package ship.
        EXPECT_EQ(orders[0].figure, 0u);
        EXPECT_EQ(orders[0].island, 0);
        EXPECT_EQ(orders[0].x, 5);
        EXPECT_EQ(orders[0].y, 0);
        EXPECT_EQ(orders[0].size % 2, 0);  // a small yard
    }
}

TEST(OrderShip, TheTypeIsDrawnAndALargeYardBuildsTheOddOnes) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "small");
        YardFleet f({}, 100000, large);
        halvkit::core::Random expect = f.stream();
        // The low bit of the draw picks small or large and the yard's size adds the parity: a
        // small yard builds 0 or 2, a large one 1 or 3.
        const std::uint32_t type = (expect.next() & 1) * 2 + (large ? 1 : 0);
        f.e().order_ship(f.p());
        EXPECT_EQ(f.yard().order, type);
        // One draw only: no package ship is a candidate.
        EXPECT_EQ(f.stream().state, expect.state);
    }
}

TEST(OrderShip, APackageShipIsDrawnAmongTheBaseKind) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        bool drew_package = false;
        bool drew_base = false;
        // Several seeds are run so that the own AI meets both outcomes, which the flags check
        // after the loop.
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            YardFleet f(classic ? fixture::classic_ai_rules() : Rules{});
            f.package_ships();
            // The seed must be set before the stream is copied below, or the prediction would
            // start from another state.
            f.t.w().random[Engine::kComputerStream].seed(seed, 3);
            halvkit::core::Random expect = f.stream();
            const std::uint32_t type = (expect.next() & 1) * 2;
            std::uint32_t figure = 0;
            if (!classic) {
                const std::uint32_t candidates[] = {0, type == 0 ? kSmallPackageShip : kLargePackageShip};
                // The own AI draws a second time, with the plain ship at index 0. The classic AI
                // skips this draw, so comparing the stream's state afterwards also catches a draw
                // too many.
                figure = candidates[expect.next() % 2];
            }
            f.e().order_ship(f.p());
            EXPECT_EQ(f.yard().order, type);
            EXPECT_EQ(f.yard().ship_figure, figure);
            EXPECT_EQ(f.stream().state, expect.state);
            (figure != 0 ? drew_package : drew_base) = true;
        }
        EXPECT_EQ(drew_package, !classic);
        EXPECT_TRUE(drew_base);
    }
}

TEST(OrderShip, WithoutAYardABuildSlotTaskOnTopWantsOneAndBuysAFirstShip) {
    struct Case {
        const char* what;
        bool classic;
        std::uint8_t task;
        bool has_ship;
        bool wanted;
        bool bought;
    };
    // The own AI both marks that it wants a yard and buys a first ship; the classic AI buys but
    // leaves the mark unset. The build slot task is number 9 for the one and 20 for the other.
    const Case cases[] = {
        {"own, a build slot on top", false, 9, false, true, true},
        {"own, with a ship", false, 9, true, true, false},
        {"own, another task on top", false, 8, false, false, false},
        {"classic, a build slot on top", true, 20, false, false, true},
        {"classic, another task on top", true, 5, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FleetGame f(c.classic ? fixture::classic_ai_rules() : Rules{});
        f.p().tasks = {c.task};
        // Owning a ship stops the purchase but not the wish for a yard.
        if (c.has_ship) f.t.ship(SupplyGame::kComputer, 30, 30);
        const std::uint32_t offered = f.offer(SupplyGame::kPartner, 128);
        f.e().order_ship(f.p());
        EXPECT_EQ(f.p().yard_wanted, c.wanted);
        EXPECT_EQ(f.t.s(offered).owner, c.bought ? SupplyGame::kComputer : SupplyGame::kPartner);
        EXPECT_TRUE(f.given<ShipyardOrder>().empty());
    }
}

TEST(OrderShip, AShipWaitingAtTheYardIsOfferedForSaleWhenItIsEmptyAndUnarmed) {
    struct Case {
        const char* what;
        bool pending;
        std::uint8_t cannons;
        std::uint8_t cargo;
        bool offered;
    };
    const Case cases[] = {
        {"waiting, empty", false, 0, 0, true},
        {"an order pending, empty", true, 0, 0, true},
        {"an order pending, armed", true, 2, 0, false},
        {"waiting with cargo", false, 0, SupplyGame::kCloth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YardFleet f;
        // Type 0 counts as a pending order, since an idle yard holds 255.
        if (c.pending) f.yard().order = 0;
        const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 10, 0, {c.cargo, 0, 0}, c.cannons);
        f.e().order_ship(f.p());
        EXPECT_TRUE(f.given<ShipyardOrder>().empty());
        EXPECT_EQ(f.t.s(id).for_sale, c.offered);
        const std::vector<ShipCommand> offers = f.given<ShipCommand>();
        ASSERT_EQ(offers.size(), c.offered ? 1u : 0u);
        if (!c.offered) continue;
        EXPECT_EQ(offers[0].kind, 4);
        // Half the value: 64 of 128.
        EXPECT_EQ(offers[0].price_factor, 64);
        EXPECT_EQ(f.t.s(id).sale_factor, 64);
        EXPECT_EQ(Engine::note(f.p(), id).reserved, 4);
    }
    // Fewer ships than cities: it is kept.
    YardFleet f;
    // Two cities against one ship. In the cases above it was one against one, and that was already
    // enough to sell.
    f.cities(1);
    const std::uint32_t id = f.t.ship(SupplyGame::kComputer, 10, 0);
    f.e().order_ship(f.p());
    EXPECT_FALSE(f.t.s(id).for_sale);
}

TEST(OrderShip, NothingInATutorialOrForAYardThatIsGone) {
    YardFleet tutorial;
    tutorial.t.w().tutorial = 1;
    tutorial.e().order_ship(tutorial.p());
    YardFleet gone;
    // Only the building records are emptied and nothing else is undone, so order_ship has to cope
    // with a yard it can no longer find.
    gone.t.w().cost_buildings.clear();
    gone.e().order_ship(gone.p());
    EXPECT_TRUE(tutorial.orders.empty());
    EXPECT_TRUE(gone.orders.empty());
}

}  // namespace
}  // namespace tavro::sim::ai
