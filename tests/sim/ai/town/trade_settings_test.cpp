// A computer city's trade list: what it buys and sells, brought in line by
// trade setting orders only where the list differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town/needs_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::needs;
using fixture::type_of;

// Sets up a city with chosen residents, stocks and Kontor limits, runs the buy settings and then
// the sell settings on it, and compares the orders given with an exact list. An order watch in the
// town records each trade setting, and the simulation applies the accepted ones to the city's
// trade list, so a second refresh in the same test starts from what the first one left. The last
// test leaves trade aside and checks which wares the computer counts as needed.
constexpr std::uint8_t kFood = 14;
constexpr std::uint8_t kTools = 22;
constexpr std::uint8_t kWood = 23;
constexpr std::uint8_t kJewellery = 21;
constexpr std::uint8_t kLuxuryClass = 3;

// Four classes, the last of which uses every luxury good; a Kontor that
// sells 4 wares and buys 3; an empty store of 100 t.
void trade_classes(assets::BuildingTable& table) {
    develop_city_classes(table);
    // The two new classes are copies of the second one, so the develop classes have to be in the
    // table before this line.
    assets::ResidentClass citizens = table.classes[1];
    citizens.number = 2;
    assets::ResidentClass merchants = citizens;
    merchants.number = 3;
    merchants.needs = {{ai::town_ware::kFood, 4}, {15, 2}, {16, 2}, {17, 2}, {18, 2}, {20, 2}};
    table.classes.push_back(citizens);
    table.classes.push_back(merchants);
    type_of(table, kKontor1).max_ware = {4, 3};
}

struct TradeTown : NeedsTown {
    explicit TradeTown(Rules rules = {}, std::array<std::uint8_t, 2> limits = {4, 3})
        : NeedsTown(std::move(rules), [limits](assets::BuildingTable& table) {
              trade_classes(table);
              type_of(table, kKontor1).max_ware = limits;
          }) {
        // A slot for each ware number the tests use and one for each of the four classes, all
        // empty, so that a test sets just what it is about.
        city().stock.assign(64, 0);
        city().residents.assign(4, 0);
        // The result is ignored, so refused orders are recorded as well. The watch holds this
        // object's address: a TradeTown must stay where it was built.
        e().order_watch = [this](const Command& order, const CommandResult&) {
            if (const auto* s = std::get_if<TradeSetting>(&order)) orders.push_back(*s);
        };
    }
    std::vector<TradeSetting> orders;

    // The orders of one refresh, or of the buy settings alone, as (ware,
    // mode, amount).
    std::vector<std::tuple<int, int, std::int64_t>> refreshed(bool sell = true) {
        orders.clear();
        // Buying goes first, as in the game's tests of the running city: a purchase cleared here
        // leaves the ware free to be offered by the sell settings in the same refresh.
        e().buy_settings(p(), city(), plan());
        if (sell) e().sell_settings(p(), city(), plan());
        std::vector<std::tuple<int, int, std::int64_t>> out;
        // Mode 0 clears an entry, 1 sells and 2 buys. The amount is the stock to keep for a sale
        // and the level to buy up to for a purchase; -1 stands for an order without one.
        for (const TradeSetting& s : orders)
            out.emplace_back(s.ware, s.mode, s.amount ? std::int64_t{*s.amount} : -1);
        return out;
    }
    City::Trade entry(std::uint8_t ware) {
        // The list may be shorter than the ware number, and a ware beyond its end reads as neither
        // bought nor sold.
        return ware < city().trade.size() ? city().trade[ware] : City::Trade{};
    }
    // No want of the basic wares: their stores hold enough.
    void stocked() {
        plan().stage = 1;
        for (const std::uint8_t w : {kTools, kWood, kBricks, kCloth}) stock(w) = 2000;
    }
};

using Orders = std::vector<std::tuple<int, int, std::int64_t>>;

TEST(BuySettings, ThreeCountingWantsAndJewelleryBeyond) {
    TradeTown t;
    t.city().residents = {0, 0, 0, 400};
    const std::uint32_t food = t.e().demand(t.city(), kFood);
    // The order asks for a quarter more than the target, so even the lowest food target of 256
    // gives 256 + 64 = 320.
    const std::uint32_t food_target = std::max<std::uint32_t>(8 * food, 256);
    // Food, tools and wood count; jewellery never does.
    EXPECT_EQ(t.refreshed(), (Orders{{kFood, 2, food_target + food_target / 4},
                                     {kJewellery, 2, 672 + 168},
                                     {kTools, 2, 800},
                                     {kWood, 2, 800}}));
    // The simulation's Kontor buys only three: the fourth is refused and
    // asked for again at the next refresh, once.
    EXPECT_EQ(t.entry(kWood).buy, 0);
    EXPECT_EQ(t.refreshed(), (Orders{{kWood, 2, 800}}));
}

TEST(BuySettings, FoodTargetsAndTheStoreCapacity) {
    struct Case {
        std::uint32_t residents;  // 427 eat 40 a minute, 214 eat 20
        std::uint32_t capacity;
        std::int64_t amount;
    };
    // 40 a minute gives 8 * 40 = 320 and an order up to 400. 20 a minute gives 160, raised to 256,
    // so 320. A capacity of 350 cuts 400 down to 350, while a capacity of 0 sets no limit.
    const Case cases[] = {{427, 3200, 400}, {214, 3200, 320}, {427, 350, 350}, {427, 0, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.residents << " residents, capacity " << c.capacity);
        TradeTown t;
        t.stocked();
        // Has to follow stocked(), which sets the stage to 1.
        t.plan().stage = 2;
        t.city().residents = {c.residents, 0, 0, 0};
        t.city().capacity = c.capacity;
        const Orders orders = t.refreshed(false);
        ASSERT_FALSE(orders.empty());
        EXPECT_EQ(orders.front(), std::make_tuple(int{kFood}, 2, c.amount));
    }
}

TEST(BuySettings, LuxuryLacksInOrderOfTheirStockEqualOnesInTableOrder) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        Rules rules;
        rules.bugs.classic_ai = classic;
        TradeTown t(rules);
        t.stocked();
        t.city().residents = {0, 0, 0, 100};
        // Equal lacks: alcohol, tobacco goods, spices by the table.
        std::vector<int> wares;
        for (const auto& [ware, mode, amount] : t.refreshed(false)) wares.push_back(ware);
        // Five luxuries are lacking but the Kontor buys three. The table picks 15, 16 and 18 ahead
        // of 17 and 20; the orders themselves go out by ware number. The classic AI buys none of
        // them.
        EXPECT_EQ(wares, classic ? std::vector<int>{} : (std::vector<int>{15, 16, 18}));
        // Alcohol in store falls behind cocoa.
        TradeTown u(rules);
        u.stocked();
        u.city().residents = {0, 0, 0, 100};
        // A stock of 40 makes this lack smaller than the others, so ware 17 takes its place among
        // the three.
        u.stock(18) = 40;
        wares.clear();
        for (const auto& [ware, mode, amount] : u.refreshed(false)) wares.push_back(ware);
        EXPECT_EQ(wares, classic ? std::vector<int>{} : (std::vector<int>{15, 16, 17}));
    }
}

TEST(TradeSettings, RunningTwiceWithoutAChangeOrdersNothing) {
    TradeTown t;
    t.city().residents = {300, 0, 0, 0};
    t.stock(2) = 3000;  // ore to sell
    t.stock(kFood) = 3000;
    const Orders first = t.refreshed();
    EXPECT_FALSE(first.empty());
    // A refused order would be given again, so the empty list also shows that the first refresh
    // had everything accepted.
    EXPECT_EQ(t.refreshed(), Orders{});
    EXPECT_EQ(t.entry(2).sell, 1);
    // The stock kept back grows with the civilisation level: 320 at level 0, 640 at level 1, well
    // under the 3000 in store.
    EXPECT_EQ(t.entry(2).keep, 320 * (static_cast<std::int32_t>(t.e().civ_level(t.p())) + 1));
}

TEST(TradeSettings, AWantThatGoesIsClearedByOneOrder) {
    TradeTown t;
    t.stocked();
    t.city().residents = {0, 0, 0, 100};
    t.refreshed();
    ASSERT_EQ(t.entry(15).buy, 1);
    t.stock(15) = 5000;
    t.stock(16) = 5000;
    t.stock(18) = 5000;
    // Wares 17 and 20 were not bought before, but left empty they would take the places that 15,
    // 16 and 18 give up and add orders of their own.
    t.stock(17) = 5000;
    t.stock(20) = 5000;
    EXPECT_EQ(t.refreshed(), (Orders{{15, 0, -1}, {16, 0, -1}, {18, 0, -1}}));
    EXPECT_EQ(t.entry(15).buy, 0);
}

TEST(SellSettings, ABoughtWareIsNeverOffered) {
    TradeTown t;
    t.stocked();
    t.stock(2) = 5000;
    // The purchase is written straight into the list, which may still be too short to hold ware 2.
    t.city().trade.resize(64);
    t.city().trade[2].buy = 1;
    t.city().trade[2].buy_up_to = 7000;
    t.orders.clear();
    t.e().sell_settings(t.p(), t.city(), t.plan());
    for (const TradeSetting& s : t.orders) EXPECT_NE(s.ware, 2);
    // Once the purchase nobody wants is cleared the ore is sold.
    const Orders orders = t.refreshed();
    ASSERT_GE(orders.size(), 2u);
    // The buy settings clear the purchase first, which lets the sell settings offer the same ware
    // later in this refresh.
    EXPECT_EQ(orders.front(), std::make_tuple(2, 0, std::int64_t{-1}));
    const std::int64_t keep = 320 * (std::int64_t{t.e().civ_level(t.p())} + 1);
    EXPECT_NE(std::find(orders.begin(), orders.end(), std::make_tuple(2, 1, keep)), orders.end());
}

TEST(SellSettings, OnlyWithTheSellPermission) {
    TradeTown t;
    t.stocked();
    t.stock(2) = 5000;
    t.w().players[kComputer].may_sell = false;
    t.orders.clear();
    t.e().sell_settings(t.p(), t.city(), t.plan());
    EXPECT_TRUE(t.orders.empty());
    t.w().players[kComputer].may_sell = true;
    t.e().sell_settings(t.p(), t.city(), t.plan());
    EXPECT_FALSE(t.orders.empty());
}

TEST(TradeSettings, WithoutAKontorNothingWithoutLimitsOnlyJewelleryAndFood) {
    TradeTown none;
    none.stock(2) = 5000;
    // A city without a Kontor position gives no orders, however much ore it holds.
    none.city().kontor_x.reset();
    EXPECT_EQ(none.refreshed(), Orders{});

    TradeTown t(Rules{}, {0, 0});
    t.city().residents = {0, 0, 0, 400};
    t.stock(2) = 5000;
    t.stock(kFood) = 5000;
    t.city().trade.resize(64);
    // Two entries left from before: with limits of 0 neither may stay, so each is cleared by an
    // order of mode 0.
    t.city().trade[kTools].buy = 1;
    t.city().trade[kWood].sell = 1;
    const Orders orders = t.refreshed();
    const std::uint32_t keep = std::max<std::uint32_t>(15 * t.e().demand_ahead(t.city(), kFood), 544);
    // The buy settings give the first two orders and the sell settings the last two, each pair by
    // ware number. The 5000 ore stays unoffered, as the limit of 0 leaves room for food alone.
    EXPECT_EQ(orders, (Orders{{kJewellery, 2, 840}, {kTools, 0, -1}, {kFood, 1, keep}, {kWood, 0, -1}}));
}

TEST(TradeSettings, ANativesVillageKeepsItsBarter) {
    TradeTown t;
    t.stock(2) = 5000;
    t.w().players[kComputer].faction = fixture::kNatives;
    EXPECT_EQ(t.refreshed(), Orders{});
}

// --- the wares a player needs ------------------------------------------------------------

TEST(NeededWares, ClassesNextLevelGoalAndInputs) {
    TradeTown t;
    t.city().residents = {10, 0, 0, 0};
    const auto set = [](const std::array<bool, 256>& flags) {
        std::vector<int> out;
        for (std::size_t w = 0; w < flags.size(); ++w)
            if (flags[w]) out.push_back(static_cast<int>(w));
        return out;
    };
    EXPECT_EQ(set(t.e().needed_wares(t.p(), false)), (std::vector<int>{11, 14, 19, 22, 23, 24}));
    // The flag adds ware 18 to the same residents' list and takes nothing away.
    EXPECT_EQ(set(t.e().needed_wares(t.p(), true)), (std::vector<int>{11, 14, 18, 19, 22, 23, 24}));
    t.p().goal = Goal::military;
    // The military goal adds 12 and 13; going back to economy below must drop them again.
    EXPECT_EQ(set(t.e().needed_wares(t.p(), false)), (std::vector<int>{11, 12, 13, 14, 19, 22, 23, 24}));
    t.p().goal = Goal::economy;
    // A smelter and a toolsmith of the city: tools ask for iron, iron for ore.
    t.producing(kToolsmith, 14, 10);
    t.producing(kSmelter, 17, 10);
    t.producing(fixture::needs::kWeavingMill, 20, 10);
    // The three producers add 2, 4 and 10. Ore is reached through iron, so the inputs of an input
    // have to be followed too.
    EXPECT_EQ(set(t.e().needed_wares(t.p(), false)), (std::vector<int>{2, 4, 10, 11, 14, 19, 22, 23, 24}));
}

}  // namespace
}  // namespace tavro::sim::ai
