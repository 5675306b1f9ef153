/*
 * Checks how the computer sends a trade cart to fetch a ware its city is short of, from another
 * player's city or from a village. Each test sets up sellers, stocks and goodwill in a Carting,
 * runs one pass of cart_supply, and then looks at the orders that were issued and at the route the
 * cart ended up with. A pass asks for a cart if the city has none, then writes the route stop by
 * stop. Carts and orders outlast a pass, so a test that runs twice clears the orders in between.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/fleet/trade_carts.h"
#include "tests/sim/ai/cart_world.h"
#include "tests/sim/ai/supply_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::CartWorld;

// A cart world whose orders are kept.
struct Carting {
    // Amounts in this world are in 32nds of a ton: 160 is five tons, 320 is ten.
    CartWorld c;
    std::vector<Command> orders;

    explicit Carting(Rules rules = {}, bool second_city = false) : c(std::move(rules), second_city) {
        // Records each order whatever its result, so refused requests are counted as well. The
        // callback holds this, so a Carting must stay where it was built and not be copied or
        // moved.
        c.engine().order_watch = [this](const Command& order, const CommandResult&) {
            orders.push_back(order);
        };
    }
    void run() { c.engine().cart_supply(c.computer()); }
    const Ship* cart() const { return trade_cart_of(c.trade.world, CartWorld::kComputer, 0); }
    template <typename T>
    std::size_t count_of() const {
        std::size_t n = 0;
        for (const Command& order : orders) n += std::holds_alternative<T>(order) ? 1 : 0;
        return n;
    }
    // The stops the cart's route runs, as (city, entries) pairs.
    std::vector<std::pair<std::uint8_t, std::vector<RouteEntry>>> stops() const {
        std::vector<std::pair<std::uint8_t, std::vector<RouteEntry>>> list;
        const Ship* ship = cart();
        // Without a cart the list is empty, which is why tests check for that before they look at
        // the first stop.
        if (ship == nullptr) return list;
        for (const RouteStop& stop : ship->route.stops) {
            // Unused stops, and below them unused entries, are dropped, so an expected route lists
            // only what is filled in.
            if (stop.target.kind == Target::kNothing) continue;
            std::vector<RouteEntry> entries;
            for (const RouteEntry& e : stop.entries) {
                if (e.ware != 0) entries.push_back(e);
            }
            list.emplace_back(stop.target.city, entries);
        }
        return list;
    }
};

using CartStops = std::vector<std::pair<std::uint8_t, std::vector<RouteEntry>>>;

// The middle field is the direction, 0 for loading and 1 for unloading.
RouteEntry cart_load(std::uint8_t ware, std::uint32_t amount) {
    return RouteEntry{ware, 0, amount};
}
RouteEntry cart_unload(std::uint8_t ware, std::uint32_t amount) {
    return RouteEntry{ware, 1, amount};
}

TEST(CartSupply, TheClassicAiSendsNoCart) {
    Carting t(fixture::classic_ai_rules());
    // The same offer brings a cart under the default rules in the tests below, so here only the
    // classic rules can be what stops it.
    t.c.sells(0, CartWorld::kTools, 5000, 30);
    t.run();
    EXPECT_TRUE(t.orders.empty());
}

TEST(CartSupply, ASellerOffersMoreThanFiveTonsAboveItsKeep) {
    Carting t;
    // 100 are kept and 160 are left, exactly five tons, which is not yet more than five. One unit
    // more tips it.
    t.c.sells(0, CartWorld::kTools, 100 + 160, 30, 100);
    t.run();
    EXPECT_TRUE(t.orders.empty());
    t.c.stock(0, CartWorld::kTools, 100 + 161);
    t.run();
    const Ship* cart = t.cart();
    ASSERT_NE(cart, nullptr);
    // The load is 320 although the seller can spare only 161: the amount follows the need at home,
    // not the offer.
    EXPECT_EQ(t.stops(), (CartStops{{0, {cart_load(CartWorld::kTools, 320)}},
                                    {1, {cart_unload(CartWorld::kTools, 1600)}}}));
    EXPECT_TRUE(cart->route_active);
    EXPECT_TRUE(cart->route_once);
    EXPECT_EQ(cart->target, fixture::city_stop(0));

    // The request, then the route as a person writes it.
    ASSERT_EQ(t.orders.size(), 8u);
    // The request has to come first, since the edits after it carry the id of the cart it creates.
    const CartRequest& request = std::get<CartRequest>(t.orders[0]);
    EXPECT_EQ(request.player, CartWorld::kComputer);
    EXPECT_EQ(request.island, 0);
    EXPECT_EQ(request.city, 1);
    EXPECT_EQ(request.to_x, 2 + fixture::kIslandX);  // the seller's Kontor
    EXPECT_EQ(request.to_y, 3 + fixture::kIslandY);
    EXPECT_EQ(request.from_x, 0);
    EXPECT_FALSE(request.another);
    const std::uint8_t ops[] = {1, 0, 2, 0, 2, 5, 3};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const RouteEdit& edit = std::get<RouteEdit>(t.orders[i + 1]);
        EXPECT_EQ(edit.op, ops[i]);
        EXPECT_EQ(edit.ship, cart->id);
        EXPECT_TRUE(edit.once);
    }
    EXPECT_EQ(std::get<RouteEdit>(t.orders[1]).stop, 255);
    // Its cart busy, the city waits.
    t.orders.clear();
    // The route written by the first run is still active, so a second pass must neither ask for
    // another cart nor rewrite the route under way.
    t.run();
    EXPECT_TRUE(t.orders.empty());
}

TEST(CartSupply, OfEqualPricesTheFirstCityWins) {
    for (const std::uint16_t second_price : {30, 29}) {
        SCOPED_TRACE(second_price);
        Carting t;
        t.c.sells(0, CartWorld::kTools, 5000, 30);
        t.c.sells(3, CartWorld::kTools, 5000, second_price);
        t.run();
        ASSERT_FALSE(t.stops().empty());
        // At 29 against 30 the later city is cheaper and wins; only at the same price does the
        // order of the cities decide.
        EXPECT_EQ(t.stops()[0].first, second_price == 30 ? 0 : 3);
    }
    // No treaty, no cart.
    Carting t;
    t.c.sells(0, CartWorld::kTools, 5000, 30);
    t.c.world().diplomacy.relation(CartWorld::kComputer, CartWorld::kPerson).trade = treaty_offered;
    t.run();
    EXPECT_TRUE(t.orders.empty());
}

// Ten tons need 10 x 45 = 450 of goodwill, so 449 already calls for a gift. The gift is ten tons
// of a ware the home city has at least 480 of, cloth before spirits. With nothing to give, the
// cart still goes if the goodwill pays for one ton (45) and stays at home below that (44). A gift
// adds a first stop at home to load it.
TEST(CartSupply, AVillageShortOfGoodwillIsBroughtAGift) {
    // Tools cost 140 a ton: 45 of goodwill a ton at the village.
    struct Case {
        const char* what;
        std::uint32_t goodwill;
        std::uint32_t cloth;
        std::uint32_t spirits;
        CartStops stops;
    };
    const Case cases[] = {
        {"enough goodwill",
         450,
         640,
         0,
         {{2, {cart_load(CartWorld::kTools, 320)}}, {1, {cart_unload(CartWorld::kTools, 1600)}}}},
        {"a gift of cloth",
         449,
         640,
         640,
         {{1, {cart_load(fixture::kCloth, 320)}},
          {2, {cart_unload(fixture::kCloth, 320), cart_load(CartWorld::kTools, 320)}},
          {1, {cart_unload(CartWorld::kTools, 1600), cart_unload(fixture::kCloth, 320)}}}},
        {"below the price, with cloth to give",
         10,
         480,
         0,
         {{1, {cart_load(fixture::kCloth, 320)}},
          {2, {cart_unload(fixture::kCloth, 320), cart_load(CartWorld::kTools, 320)}},
          {1, {cart_unload(CartWorld::kTools, 1600), cart_unload(fixture::kCloth, 320)}}}},
        {"spirits when the cloth is short",
         10,
         479,
         480,
         {{1, {cart_load(CartWorld::kSpirits, 320)}},
          {2, {cart_unload(CartWorld::kSpirits, 320), cart_load(CartWorld::kTools, 320)}},
          {1, {cart_unload(CartWorld::kTools, 1600), cart_unload(CartWorld::kSpirits, 320)}}}},
        {"below the price with nothing to give", 44, 479, 479, {}},
        {"above the price with nothing to give",
         45,
         479,
         479,
         {{2, {cart_load(CartWorld::kTools, 320)}}, {1, {cart_unload(CartWorld::kTools, 1600)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Carting t;
        t.c.sells(CartWorld::kVillage, CartWorld::kTools, 5000, 0);
        t.c.wants(fixture::kCloth, 320);
        t.c.wants(CartWorld::kSpirits, 320);
        // Only 32 of the 320 carried fit, so most of the gift can come back. That is why the last
        // stop unloads the gift ware as well.
        t.c.stock(CartWorld::kVillage, fixture::kCloth, 288);  // room for 32 more
        t.c.goodwill(c.goodwill);
        t.c.stock(CartWorld::kHomeCity, fixture::kCloth, c.cloth);
        t.c.stock(CartWorld::kHomeCity, CartWorld::kSpirits, c.spirits);
        t.run();
        EXPECT_EQ(t.stops(), c.stops);
    }
    // A village that has what it wants takes no gift.
    Carting t;
    t.c.sells(CartWorld::kVillage, CartWorld::kTools, 5000, 0);
    t.c.wants(fixture::kCloth, 320);
    // Room for 31 is just under a ton, where the cases above left exactly one.
    t.c.stock(CartWorld::kVillage, fixture::kCloth, 289);
    t.c.goodwill(10);
    t.run();
    EXPECT_TRUE(t.orders.empty());
}

TEST(CartSupply, TheCartFetchesWhatIsShortAndAtLeastFiveTons) {
    struct Case {
        std::uint8_t stage;
        std::uint32_t stock;
        std::uint32_t amount;
    };
    // The load is the wanted stock less what is there: 320 - 0 = 320, and 640 - 140 = 500 with
    // stage 0x1F. 320 - 300 = 20 would not be worth a trip and is raised to 160.
    for (const Case c : {Case{0, 300, 160}, Case{0, 0, 320}, Case{0x1F, 140, 500}}) {
        SCOPED_TRACE(c.stock);
        Carting t;
        t.c.computer().top_stage = c.stage;
        t.c.sells(0, CartWorld::kTools, 5000, 30);
        t.c.stock(CartWorld::kHomeCity, CartWorld::kTools, c.stock);
        // Well stocked with these, so that tools stay the ware the cart is sent for. The list
        // needs one common type, hence the casts.
        for (const std::uint8_t ware : {fixture::kCloth, std::uint8_t{23}, std::uint8_t{24}}) {
            t.c.stock(CartWorld::kHomeCity, ware, 1000);
        }
        t.run();
        ASSERT_FALSE(t.stops().empty());
        EXPECT_EQ(t.stops()[0].second, (std::vector<RouteEntry>{cart_load(CartWorld::kTools, c.amount)}));
    }
}

TEST(CartSupply, ACartStillCarryingGiftsUnloadsThemAtHome) {
    Carting t;
    const std::uint32_t id = t.c.trade.add(CartWorld::kComputer, 20, fixture::kRoadRow, Ship::kTradeCart);
    t.c.trade.ship(id).cargo[1] = CargoSlot{CartWorld::kSpirits, 50, 0, 0};
    t.c.trade.ship(id).cargo[2] = CargoSlot{fixture::kCloth, 50, 0, 0};
    t.c.sells(0, CartWorld::kTools, 5000, 30);
    t.run();
    EXPECT_EQ(t.count_of<CartRequest>(), 0u);
    // The city's own cart is used again without a request. Both leftover wares are unloaded at
    // home, cloth first although the spirits lie in the earlier slot, and with 320 asked for each
    // although only 50 are aboard.
    EXPECT_EQ(t.stops(), (CartStops{{0, {cart_load(CartWorld::kTools, 320)}},
                                    {1,
                                     {cart_unload(CartWorld::kTools, 1600), cart_unload(fixture::kCloth, 320),
                                      cart_unload(CartWorld::kSpirits, 320)}}}));
    // A cart on its way is left alone.
    t.orders.clear();
    t.c.trade.ship(id).route_active = false;
    t.c.trade.ship(id).target = Target{};
    // With route and target cleared, the activity alone has to mark the cart as busy.
    t.c.trade.ship(id).activity = 1;
    t.run();
    EXPECT_TRUE(t.orders.empty());
}

TEST(CartSupply, ARefusedRequestEndsTheWorkForThatCityOnly) {
    for (const bool carts : {false, true}) {
        SCOPED_TRACE(carts ? "a cart is made" : "no cart can be made");
        Carting t({}, true);
        t.c.sells(0, CartWorld::kTools, 5000, 30);
        // Without this type in the figures no cart can be made. Each of the two cities then gets
        // its request refused and writes no route, and the first refusal must not keep the second
        // city from asking.
        t.c.trade.figures.types[Ship::kTradeCart].present = carts;
        t.run();
        // The second city asks too when the first got none; else the cart
        // the first city got is busy.
        EXPECT_EQ(t.count_of<CartRequest>(), carts ? 1u : 2u);
        EXPECT_EQ(t.count_of<RouteEdit>(), carts ? 7u : 0u);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
