/*
 * Sets a city's sales and purchases ware by ware and pins down which prices, amounts and limits
 * result. Every case starts from a fresh market, where one city has a Kontor with limits and the
 * other has none. The first table calls the setting function directly, so only prices, amounts and
 * slots matter; the second sends settings as orders through a running simulation, which adds the
 * questions of who may give them and whether the city exists. The other tests cover the slot
 * counts, the packed price range and the offer of native villages.
 */
#include "sim/fleet/trade_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::world_differences;

constexpr std::uint8_t kClothWare = 19;  // base price 50
constexpr std::uint8_t kTools = 20;      // base price 200
constexpr std::uint8_t kSpirit = 18;     // base price 80
constexpr std::uint8_t kTobacco = 15;    // tobacco goods, base price 100
// Amounts count 32 to the ton, so the store holds 960. A purchase that names no amount takes this
// figure as its target.
constexpr std::uint32_t kCapacity = 30 * 32;

// City 0 of player 0 on island 0 with a Kontor (sells at most two wares,
// buys none) at (2, 2); city 0 of player 1 on island 1 without one.
struct Market : fixture::Game {
    Market() : Game(2, 2) {
        world.players[1].kind = PlayerKind::computer;
        const assets::BuildingType& kontor = *buildings.by_id(fixture::kKontor);
        EXPECT_TRUE(world.islands[0].map.build(kontor, 2, 2, 0, 0, 0, 0).ok());
        for (std::uint8_t p = 0; p < 2; ++p) {
            City city = fixture::make_city(p, 0, p);
            city.capacity = kCapacity;
            world.add_city(city);
        }
        // The Kontor's place has to be set on the city stored in the world, as the local one went
        // out of scope with the loop. Both coordinates are needed: with either one missing the
        // city counts as having no Kontor.
        City& own = *world.city(0, 0);
        own.kontor_x = 2;
        own.kontor_y = 2;
    }

    City& city(std::uint16_t island = 0) { return *world.city(island, 0); }

    // The Kontor type, to give it other limits.
    assets::BuildingType& kontor() { return fixture::type_of(buildings, fixture::kKontor); }

    // Skips the order checks and calls the setting function itself. A price or amount left out is
    // passed on as absent, which lets the function pick a default for a new entry or keep what an
    // old one holds.
    bool set(std::uint8_t ware, std::uint8_t mode, std::optional<std::uint16_t> price = std::nullopt,
             std::optional<std::uint32_t> amount = std::nullopt, std::uint16_t island = 0) {
        const TradeSetting setting{255, island, 0, ware, mode, price, amount};
        return apply_trade_setting(world, buildings, city(island), setting, kCapacity);
    }
};

// The values come in pairs, the sale before the purchase: the flags, the prices, then the amount a
// sale leaves in store and the amount a purchase fills up to.
City::Trade entry(std::uint8_t sell, std::uint8_t buy, std::uint16_t sell_price, std::uint16_t buy_price,
                  std::int32_t keep, std::int32_t buy_up_to) {
    return City::Trade{sell, buy, sell_price, buy_price, keep, buy_up_to};
}

TEST(TradeSettings, SetPricesAndAmountsWithinBounds) {
    struct Case {
        const char* name;
        std::function<void(Market&)> prepare;
        std::uint8_t ware;
        std::uint8_t mode;
        std::optional<std::uint16_t> price;
        std::optional<std::uint32_t> amount;
        bool applied;
        City::Trade after;  // the ware's entry
    };
    const auto nothing = [](Market&) {};
    const auto buying = [](Market& m) {
        // Ware 19 needs a list of at least 20 entries. The 40 and 500 differ from what a new
        // purchase would get, so a default written over them would show.
        m.city().trade.assign(21, City::Trade{});
        m.city().trade[kClothWare] = entry(0, 1, 0, 40, 0, 500);
    };
    // Mode 1 sells, 2 buys and 0 ends both. Without a price a new sale takes half the base, 50 / 2
    // = 25, and a new purchase three quarters, 200 * 3 / 4 = 150. A given price is held between
    // the lowest price and the base. The amount goes to the side the mode names, and 4294967295 is
    // cut to 2147483647 because the field is signed. The other side's price and amount stay, so a
    // city can switch direction and back without losing them.
    const Case cases[] = {
        {"a new sale at half the base price", nothing, kClothWare, 1, std::nullopt, std::nullopt, true,
         entry(1, 0, 25, 0, 0, 0)},
        {"a new sale at a price and keeping 5 t", nothing, kClothWare, 1, 20, 160, true, entry(1, 0, 20, 0, 160, 0)},
        {"a new purchase at three quarters up to the store's capacity", [](Market& m) { m.kontor().max_ware = {2, 2}; },
         kTools, 2, std::nullopt, std::nullopt, true, entry(0, 1, 0, 150, 0, kCapacity)},
        {"a price of 1 raised to the lowest", nothing, kTobacco, 1, 1, std::nullopt, true, entry(1, 0, 29, 0, 0, 0)},
        {"a price of 500 lowered to the base", nothing, kTobacco, 1, 500, std::nullopt, true,
         entry(1, 0, 100, 0, 0, 0)},
        {"from buying to selling keeps the purchase's values", buying, kClothWare, 1, std::nullopt, std::nullopt, true,
         entry(1, 0, 25, 40, 0, 500)},
        {"selling again changes only what is given",
         [](Market& m) {
             m.city().trade.assign(20, City::Trade{});
             // Only a price is given, so 30 becomes 45 and the 64 kept in store stays; an entry
             // built anew would reset it to 0.
             m.city().trade[kClothWare] = entry(1, 0, 30, 0, 64, 0);
         },
         kClothWare, 1, 45, std::nullopt, true, entry(1, 0, 45, 0, 64, 0)},
        {"neither keeps prices and amounts", buying, kClothWare, 0, 30, 7, true, entry(0, 0, 0, 40, 0, 500)},
        {"an amount above the i32 limit", nothing, kClothWare, 1, std::nullopt, 4294967295u, true,
         entry(1, 0, 25, 0, std::numeric_limits<std::int32_t>::max(), 0)},
        {"a ware that is no trade good", nothing, 1, 1, std::nullopt, std::nullopt, false, City::Trade{}},
        {"a ware beyond the goods", nothing, 25, 1, std::nullopt, std::nullopt, false, City::Trade{}},
        {"mode 3", nothing, kClothWare, 3, std::nullopt, std::nullopt, false, City::Trade{}},
        {"a purchase where the Kontor buys nothing", nothing, kTools, 2, std::nullopt, std::nullopt, false,
         City::Trade{}},
        {"a third sale",
         [](Market& m) {
             // Wares 5 and 6 use up both sale slots, so cloth would be the third sale against a
             // limit of two.
             m.city().trade.assign(20, City::Trade{});
             m.city().trade[5].sell = 1;
             m.city().trade[6].sell = 1;
         },
         kClothWare, 1, std::nullopt, std::nullopt, false, City::Trade{}},
        {"a new price for one of two sales",
         [](Market& m) {
             // Cloth already holds one of the two sale slots. A new price needs no further slot,
             // so counting it as one more sale, 2 + 1, would refuse it wrongly.
             m.city().trade.assign(20, City::Trade{});
             m.city().trade[5].sell = 1;
             m.city().trade[kClothWare] = entry(1, 0, 25, 0, 0, 0);
         },
         kClothWare, 1, 33, std::nullopt, true, entry(1, 0, 33, 0, 0, 0)},
        {"a purchase beside a buy limit of 1 reached",
         [](Market& m) {
             // The sell limit comes first, then the buy limit. Ware 5 takes the single purchase
             // slot.
             m.kontor().max_ware = {0, 1};
             m.city().trade.assign(20, City::Trade{});
             m.city().trade[5].buy = 1;
         },
         kClothWare, 2, std::nullopt, std::nullopt, false, City::Trade{}},
        {"a sale beside a sell limit of 0",
         [](Market& m) { m.kontor().max_ware = {0, 1}; }, kClothWare, 1, std::nullopt, std::nullopt, false,
         City::Trade{}},
        {"an end of selling beyond the limits",
         [](Market& m) {
             // Wares 2, 3 and 4 and cloth make four sales against a limit of two. Ending one must
             // still work, or a city over its limits could not get back under them; the price of
             // 25 stays in the entry.
             m.city().trade.assign(20, City::Trade{});
             for (std::uint8_t w = 2; w < 5; ++w) m.city().trade[w].sell = 1;
             m.city().trade[kClothWare] = entry(1, 0, 25, 0, 0, 0);
         },
         kClothWare, 0, std::nullopt, std::nullopt, true, entry(0, 0, 25, 0, 0, 0)},
        {"a city without a Kontor has no limits", [](Market& m) { m.city().kontor_x.reset(); }, kTools, 2,
         std::nullopt, std::nullopt, true, entry(0, 1, 0, 150, 0, kCapacity)},
        {"a Kontor without limits", [](Market& m) { m.kontor().max_ware = {0, 0}; }, kTools, 2, std::nullopt,
         std::nullopt, true, entry(0, 1, 0, 150, 0, kCapacity)},
        {"a pirates' city has no limits", [](Market& m) {
             // The Kontor still stands and buys nothing, but it does not bind a city whose owner
             // is of kind nobody. Faction 2 keeps the price it is given.
             m.world.players[0].kind = PlayerKind::nobody;
             m.world.players[0].faction = 2;
         },
         kTools, 2, 160, std::nullopt, true, entry(0, 1, 0, 160, 0, kCapacity)},
        {"a native city trades at no price", [](Market& m) {
             // Faction 3 differs from the pirates in the price alone: the 70 is dropped and 0
             // stored, while the amount of 320 is kept.
             m.world.players[0].kind = PlayerKind::nobody;
             m.world.players[0].faction = 3;
         },
         kSpirit, 2, 70, 320, true, entry(0, 1, 0, 0, 0, 320)},
        {"a native city's sale", [](Market& m) {
             m.world.players[0].kind = PlayerKind::nobody;
             m.world.players[0].faction = 3;
         },
         kSpirit, 1, 70, std::nullopt, true, entry(1, 0, 0, 0, 0, 0)},
        {"a city of an unknown owner has no limits", [](Market& m) { m.city().owner = 9; }, kTools, 2,
         std::nullopt, std::nullopt, true, entry(0, 1, 0, 150, 0, kCapacity)},
        {"a package good's price",
         [](Market& m) {
             // Adds ware 59 to the trade goods at a base price of 1000. The asked price of 100
             // lies below the lowest and is raised to 292, and the empty list has to grow to reach
             // entry 59.
             m.world.goods.own_goods.push_back(assets::OwnGood{59, "p:tea", 1000, 3, {}, {}});
             m.world.goods.wares.push_back(59);
         },
         59, 1, 100, std::nullopt, true, entry(1, 0, 292, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Market m;
        c.prepare(m);
        // Copied so that a refusal can be held against the whole list. Its length counts too:
        // growing the list before refusing would fail the comparison.
        const std::vector<City::Trade> before = m.city().trade;
        EXPECT_EQ(m.set(c.ware, c.mode, c.price, c.amount), c.applied);
        if (!c.applied) {
            EXPECT_EQ(m.city().trade, before);
            continue;
        }
        ASSERT_GT(m.city().trade.size(), c.ware);
        EXPECT_EQ(m.city().trade[c.ware], c.after);
        // Reaching the ware may have lengthened the list. Entries that were there must be
        // unchanged, and added ones must be empty.
        for (std::size_t w = 0; w < m.city().trade.size(); ++w) {
            if (w != c.ware) {
                EXPECT_EQ(m.city().trade[w], w < before.size() ? before[w] : City::Trade{}) << w;
            }
        }
    }
}

TEST(TradeSettings, OrdersComeFromTheOwnerOrAnyoneAndChangeNothingWhenRefused) {
    struct Case {
        const char* name;
        TradeSetting order;
        bool accepted;
    };
    // The fields run player, island, city, ware, mode, price, amount. Player 255 stands for anyone
    // and passes the owner check, while player 7 is refused.
    const Case cases[] = {
        {"the owner's sale", {0, 0, 0, kClothWare, 1, 20, 160}, true},
        {"anyone's sale", {255, 0, 0, kClothWare, 1, std::nullopt, std::nullopt}, true},
        {"another player's sale", {1, 0, 0, kClothWare, 1, 20, 160}, false},
        {"the computer player's own purchase", {1, 1, 0, kTools, 2, std::nullopt, std::nullopt}, true},
        {"a city that does not exist", {0, 0, 5, kClothWare, 1, std::nullopt, std::nullopt}, false},
        {"an island out of range", {0, 9, 0, kClothWare, 1, std::nullopt, std::nullopt}, false},
        {"an unknown player", {7, 0, 0, kClothWare, 1, std::nullopt, std::nullopt}, false},
        {"a purchase the Kontor refuses", {0, 0, 0, kTools, 2, std::nullopt, std::nullopt}, false},
        {"no trade good", {0, 0, 0, 30, 1, std::nullopt, std::nullopt}, false},
        {"mode 3", {0, 0, 0, kClothWare, 3, std::nullopt, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Market m;
        Simulation sim(m.world, m.buildings, m.figures, Rules{});
        // Taken after the simulation is built, so that only the order's own effect can show as a
        // difference.
        const World before = m.world;
        const std::uint64_t hash = sim.state_hash_anew();
        EXPECT_EQ(sim.execute(c.order).accepted, c.accepted);
        if (c.accepted) {
            const City& city = *m.world.city(c.order.island, c.order.city);
            // The flags add up to 1 when exactly one direction is on.
            EXPECT_EQ(city.trade[c.order.ware].sell + city.trade[c.order.ware].buy, 1);
        } else {
            EXPECT_EQ(world_differences(m.world, before), std::vector<std::string>{});
            EXPECT_EQ(sim.state_hash_anew(), hash);
        }
    }
    // The purchase buys up to the city's store, as the order leaves it.
    Market m;
    Simulation sim(m.world, m.buildings, m.figures, Rules{});
    // The capacity changes after the simulation is built and the order names no amount, so the 77
    // shows that the city's current store is used. This city has no Kontor, so no slot limit
    // stands in the way.
    m.city(1).capacity = 77;
    EXPECT_TRUE(sim.execute(TradeSetting{1, 1, 0, kTools, 2, std::nullopt, std::nullopt}).accepted);
    EXPECT_EQ(m.city(1).trade[kTools].buy_up_to, 77);
}

TEST(TradeSettings, SlotsCountTheListAndTheKontorsLimits) {
    Market m;
    m.kontor().max_ware = {4, 3};
    m.city().trade.assign(25, City::Trade{});
    m.city().trade[2].sell = 1;
    m.city().trade[3].sell = 1;
    m.city().trade[9].buy = 1;
    // The result lists sales, purchases, sell limit and buy limit. Wares 2 and 3 are sold and ware
    // 9 is bought, giving 2 and 1.
    EXPECT_EQ(trade_slots(m.world, m.buildings, m.city()), (TradeSlots{2, 1, 4, 3}));
    m.world.players[0].kind = PlayerKind::computer;
    EXPECT_EQ(trade_slots(m.world, m.buildings, m.city()), (TradeSlots{2, 1, 4, 3}));
    // The entries in use are still counted, but limits of 0 and 0 mean that none apply.
    m.world.players[0].kind = PlayerKind::nobody;
    EXPECT_EQ(trade_slots(m.world, m.buildings, m.city()), (TradeSlots{2, 1, 0, 0}));
    m.world.players[0].kind = PlayerKind::human;
    m.city().kontor_y.reset();
    EXPECT_EQ(trade_slots(m.world, m.buildings, m.city()), (TradeSlots{2, 1, 0, 0}));
    EXPECT_EQ(trade_slots(m.world, m.buildings, m.city(1)), (TradeSlots{0, 0, 0, 0}));
}

TEST(TradeSettings, PriceRangesPackTheBaseAndTheLowestPrice) {
    Market m;
    m.world.goods.own_goods.push_back(assets::OwnGood{59, "p:tea", 10000, 3, {}, {}});
    m.world.goods.wares.push_back(59);
    // The base price sits in the upper 16 bits and the lowest price in the lower 16, so tobacco
    // gives 100 * 65536 + 29 = 6553629. The lowest is a little over 29 percent of the base,
    // rounded down: 45 gives 13.
    EXPECT_EQ(trade_price_range(m.world, 3), 700u << 16 | 205u);
    EXPECT_EQ(trade_price_range(m.world, kTobacco), 100u << 16 | 29u);
    EXPECT_EQ(trade_price_range(m.world, 24), 45u << 16 | 13u);
    EXPECT_EQ(trade_price_range(m.world, 59), 10000u << 16 | 2929u);
    // A ware that is no trade good gives 0, which no priced good here can return.
    EXPECT_EQ(trade_price_range(m.world, 1), 0u);
    EXPECT_EQ(trade_price_range(m.world, 25), 0u);
    EXPECT_EQ(trade_price_range(m.world, 60), 0u);
}

TEST(TradeSettings, NativeVillagesGetTheirFixedOffer) {
    struct Case {
        std::uint8_t largest_ware;  // the list holds one more entry
        bool south;
        std::vector<std::uint8_t> sells;
        std::vector<std::uint8_t> buys;
    };
    // The village sells ware 15 in the north or 16 in the south and buys 18 and 19, each only if
    // the world trades it. With 14 as the largest ware nothing is left to offer, and going up to
    // 24 adds nothing.
    const Case cases[] = {
        {17, false, {kTobacco}, {}},
        {17, true, {16}, {}},
        {18, false, {kTobacco}, {18}},
        {18, true, {16}, {18}},
        {19, false, {kTobacco}, {18, 19}},
        {19, true, {16}, {18, 19}},
        {14, true, {}, {}},
        {24, true, {16}, {18, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.largest_ware} << (c.south ? " south" : " north"));
        Market m;
        m.world.goods.wares.clear();
        for (std::uint8_t w = 2; w <= c.largest_ware; ++w) m.world.goods.wares.push_back(w);
        WorldIsland& island = m.world.islands[1];
        island.header().climate = c.south ? 1 : 0;
        City& village = m.city(1);
        // Leftover values in every field show that the offer replaces the old list rather than
        // adding to it.
        village.trade.assign(8, entry(1, 1, 9, 9, 9, 9));
        native_village_offer(m.world, island, village);
        ASSERT_EQ(village.trade.size(), std::size_t{c.largest_ware} + 1);
        for (std::size_t w = 0; w < village.trade.size(); ++w) {
            const bool sells = std::find(c.sells.begin(), c.sells.end(), w) != c.sells.end();
            const bool buys = std::find(c.buys.begin(), c.buys.end(), w) != c.buys.end();
            // A purchase fills up to 320, or 10 t. All prices and the amount kept back stay 0.
            EXPECT_EQ(village.trade[w], entry(sells, buys, 0, 0, 0, buys ? 320 : 0)) << w;
        }
    }
    // Without trade wares the list keeps its length, emptied.
    Market m;
    m.world.goods.wares.clear();
    m.city(1).trade.assign(5, entry(1, 0, 3, 0, 0, 0));
    native_village_offer(m.world, m.world.islands[1], m.city(1));
    EXPECT_EQ(m.city(1).trade, std::vector<City::Trade>(5));
}

}  // namespace
}  // namespace tavro::sim
