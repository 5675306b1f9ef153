/*
 * Checks the two goods lists of the city panels: StockList, which pages through wares with price
 * marks and trends, and TradeLists, which shows what a city buys and sells. The cities are filled
 * by hand, with amounts in units of 32 to the ton. A refresh copies the city's state into the
 * gadgets and into the lists of wares behind them. After that ware_of() turns a gadget id back
 * into a ware, so it answers for the last refresh. Price levels, trend texts and amounts on offer
 * are also checked directly through their static or free functions.
 */
#include <gtest/gtest.h>

#include "app/panels/stock_list.h"
#include "sim/simulation.h"
#include "tests/app/panels/panel_fixture.h"

namespace {

using namespace tavro_test::panels;
namespace pd = tavro::app::panel_detail;

// Has room for 40 t of a ware. The vectors hold wares 0 to 24, so ware 60, which some tests use,
// has no record here.
ts::City trading_city() {
    ts::City city;
    city.capacity = 40 * 32;
    city.trade.resize(25);
    city.stock.resize(25);
    city.reserved.resize(25);
    return city;
}

// The 23 trade wares fill one page, and a 24th opens a second. turn_page() only moves the page
// number, and the wares of the new page appear with the next refresh.
TEST(StockList, PagesFollowTheTradeList) {
    PanelTown t;
    pd::StockList list(*sample_layout("LAGER.GAD"));
    const ts::City city = trading_city();
    ta::Goods goods;  // 23 trade wares
    list.refresh(city, goods, false, true);
    EXPECT_EQ(list.page_count, 1u);
    EXPECT_TRUE(state_of(list.panel, pd::StockList::kPageTurn).hidden);
    goods.wares.push_back(60);
    list.refresh(city, goods, false, true);
    EXPECT_EQ(list.page_count, 2u);
    EXPECT_FALSE(state_of(list.panel, pd::StockList::kPageTurn).hidden);
    EXPECT_EQ(state_of(list.panel, pd::StockList::kPageTurn).text, "1/2 >");
    // Only the page gadget turns the page; other ids are refused.
    EXPECT_FALSE(list.turn_page(44002));
    EXPECT_TRUE(list.turn_page(pd::StockList::kPageTurn));
    list.refresh(city, goods, false, true);
    EXPECT_EQ(list.wares[0], 60);
    // 0 marks a slot without a ware.
    for (std::size_t i = 1; i < list.wares.size(); ++i) EXPECT_EQ(list.wares[i], 0);
    EXPECT_EQ(list.ware_of(44081), std::optional<std::uint8_t>(60));
    EXPECT_EQ(list.ware_of(44082), std::nullopt);
    // The no-ware slot answers with ware 0, which is a valid choice, while an empty slot answers
    // with nothing at all.
    EXPECT_EQ(list.ware_of(pd::StockList::kNoWare), std::optional<std::uint8_t>(0));
    EXPECT_TRUE(state_of(list.panel, 44082).hidden);
    EXPECT_EQ(state_of(list.panel, 44022).graphic, (std::array<std::int32_t, 2>{list.empty_sprite, 0}));
    // Fewer wares again: the page comes back into range.
    goods.wares.pop_back();
    // The list is still on page 1 here, which no longer exists, so the refresh has to pull it back
    // to 0.
    list.refresh(city, goods, false, true);
    EXPECT_EQ(list.page, 0u);
    // The chooser's no-ware slot shows only while choosing.
    EXPECT_TRUE(state_of(list.panel, pd::StockList::kNoWare).hidden);
    list.refresh(city, goods, true, true);
    EXPECT_FALSE(state_of(list.panel, pd::StockList::kNoWare).hidden);
}

// The price pictures start at price_base: the first five are for bought wares at levels 0 to 4,
// the next five for sold ones.
TEST(StockList, TradeMarksAndPriceLevels) {
    PanelTown t;
    pd::StockList list(*sample_layout("LAGER.GAD"));
    ts::City city = trading_city();
    const ta::Goods goods;
    const std::int64_t base = goods.price(19);
    // Sold only, at the lowest price, which gives level 0. The fields are the sell and buy flags,
    // the sell and buy prices, the amount kept and the amount to buy up to.
    city.trade[19] = ts::City::Trade{1, 0, static_cast<std::uint16_t>(pd::lowest_price(base)), 0, 64, 0};
    city.trade[22] = ts::City::Trade{
        1, 1,  static_cast<std::uint16_t>(goods.price(22)), static_cast<std::uint16_t>(goods.price(22)),
        0, 320};
    list.refresh(city, goods, false, false);
    // The slots begin with ware 2, so ware 19 is in slot 17.
    const std::int32_t cloth = 19 - 2;
    const std::int32_t tools = 22 - 2;
    EXPECT_FALSE(state_of(list.panel, pd::StockList::kPrice + cloth).hidden);
    EXPECT_EQ(state_of(list.panel, pd::StockList::kPrice + cloth).graphic,
              (std::array<std::int32_t, 2>{list.price_base + 5, 0}));  // sold, level 0
    EXPECT_EQ(
        state_of(list.panel, pd::StockList::kPrice + tools).graphic,
        (std::array<std::int32_t, 2>{list.price_base + 4, 0}));  // bought and sold: drawn as bought, level 4
    // Ware 2 is in slot 0 and is not traded, so it gets no mark.
    EXPECT_TRUE(state_of(list.panel, pd::StockList::kPrice + 0).hidden);
    // Levels are held within 0 to 4: price 0 stays at 0, and 1000 on a base of 50 stays at 4.
    const struct {
        std::int64_t price;
        std::int64_t base;
        std::int32_t level;
    } levels[] = {{14, 50, 0}, {50, 50, 4}, {0, 50, 0}, {1000, 50, 4}, {5, 1, 4}, {32, 50, 2}};
    for (const auto& l : levels)
        EXPECT_EQ(pd::price_level(l.price, l.base), l.level) << l.price << " " << l.base;
}

// A trend is the change per minute in tons with one decimal. It needs closed minutes in the
// ledger, so a new city gives an empty text.
TEST(StockList, TrendsFromTheLedger) {
    ts::City city = trading_city();
    EXPECT_EQ(pd::StockList::trend_text(city, 19), "");
    ts::GoodsLedger& ledger = city.ledger;
    for (int minute = 0; minute < 5; ++minute) {
        // 64 units a minute are 2 t; the single unit of ware 20 is 1/32, about 0.03 t, and too
        // little to show.
        ledger.add(19, ts::GoodsFlow::produced, 64);
        ledger.add(20, ts::GoodsFlow::produced, 1);
        ledger.close_minute(city.stock);
    }
    EXPECT_EQ(pd::StockList::trend_text(city, 19), "+2.0");
    EXPECT_EQ(pd::StockList::trend_text(city, 20), "");  // less than 0.05 t a minute
    pd::StockList list(*sample_layout("LAGER.GAD"));
    list.refresh(city, ta::Goods{}, false, true);
    EXPECT_FALSE(state_of(list.panel, pd::StockList::kTrendUp + 17).hidden);
    EXPECT_EQ(state_of(list.panel, pd::StockList::kTrendUp + 17).text, "+2.0");
    EXPECT_TRUE(state_of(list.panel, pd::StockList::kTrendDown + 17).hidden);
    // Ware 20 is in slot 18, and its trend is too small even for an empty box.
    EXPECT_TRUE(state_of(list.panel, pd::StockList::kTrendBox + 18).hidden);
    list.refresh(city, ta::Goods{}, true, true);  // no trends while choosing
    EXPECT_TRUE(state_of(list.panel, pd::StockList::kTrendBox + 17).hidden);
}

// Buying offers the target less the stock plus what is reserved, selling offers the stock less
// what is reserved and what is kept. With 12 t in stock, 1 t reserved and 5 t kept, 6 t are for
// sale. A result below zero or under a ton gives 0.
TEST(TradeLists, AmountsOnOffer) {
    ts::City city = trading_city();
    city.trade[22] = ts::City::Trade{0, 1, 0, 100, 0, 20 * 32};
    city.trade[19] = ts::City::Trade{1, 0, 80, 0, 5 * 32, 0};
    const struct {
        const char* name;
        std::uint32_t stock;
        std::uint32_t reserved;
        std::uint8_t ware;
        bool buying;
        std::uint32_t amount;
    } cases[] = {
        {"buys up to 20 t, has 3 t", 3 * 32, 0, 22, true, 17 * 32},
        {"reserved adds to the buying", 3 * 32, 32, 22, true, 18 * 32},
        {"stock above the buying level", 25 * 32, 0, 22, true, 0},
        {"less than a ton", 20 * 32 - 31, 0, 22, true, 0},
        {"sells above the 5 t kept", 12 * 32, 32, 19, false, 6 * 32},
        {"stock below the kept amount", 3 * 32, 0, 19, false, 0},
        {"no record", 3 * 32, 0, 60, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ware 60 lies past the end of the vectors, so there is nothing to set for it.
        if (c.ware < city.stock.size()) {
            city.stock[c.ware] = c.stock;
            city.reserved[c.ware] = c.reserved;
        }
        EXPECT_EQ(pd::TradeLists::amount(city, c.ware, c.buying), c.amount);
    }
}

// Wares offered for sale are listed even when none is in stock: only ware 2 has any here, yet all
// nine are in sell_list.
TEST(TradeLists, ListsAndHelp) {
    PanelTown t;
    t.trade(0, 1);
    ts::City& market = *t.world.city(0, 1);
    market.capacity = 40 * 32;
    market.trade.resize(25);
    market.stock.resize(25);
    for (std::uint8_t w = 2; w <= 10; ++w) market.trade[w] = ts::City::Trade{1, 0, 40, 0, 0, 0};
    market.trade[22] = ts::City::Trade{0, 1, 0, 100, 0, 20 * 32};
    market.stock[2] = 3 * 32;
    pd::TradeLists lists(*sample_layout("HANDEL.GAD"));
    const tp::PanelContext c = t.context();
    lists.refresh(market, c);
    // Nine wares sold: the list shows the first eight; no Kontor, no empty slots.
    EXPECT_EQ(lists.sell_list.size(), 9u);
    for (std::int32_t i = 0; i < 8; ++i) EXPECT_FALSE(state_of(lists.panel, 53091 + i).hidden) << i;
    EXPECT_EQ(lists.buy_list, std::vector<std::uint8_t>{22});
    EXPECT_FALSE(state_of(lists.panel, 53051).hidden);
    EXPECT_TRUE(state_of(lists.panel, 53052).hidden);
    // The second value tells the side: true for a ware the city buys, false for one it sells.
    EXPECT_EQ(lists.ware_of(53051), (std::pair<std::uint8_t, bool>{22, true}));
    EXPECT_EQ(lists.ware_of(53052), std::nullopt);
    EXPECT_EQ(lists.ware_of(53091), (std::pair<std::uint8_t, bool>{2, false}));
    // Nothing is in stock, so the whole 20 t is wanted.
    EXPECT_EQ(lists.help(53051, market, c), "20 t of Tools at 100");
    EXPECT_EQ(lists.help(53091, market, c), "3 t of Iron ore at 40");
    EXPECT_EQ(lists.help(53002, market, c), std::nullopt);
    EXPECT_EQ(state_of(lists.panel, 53002).text, "City 2 on island 1");
    // The plate shows the owner's faction: natives four pictures on.
    const std::int32_t plate = *lists.panel.layout().constant("GFXOVERHEAD");
    EXPECT_EQ(state_of(lists.panel, 53001).graphic, (std::array<std::int32_t, 2>{plate, 0}));
    for (std::size_t f = 0; f < t.world.factions.size(); ++f) {
        if (t.world.factions[f].behaviour == ts::FactionBehaviour::natives) {
            t.world.players[1].faction = static_cast<std::uint8_t>(f);
        }
    }
    // Makes sure that the loop above found a faction of natives; without one the next check would
    // mean nothing.
    ASSERT_EQ(t.world.behaviour_of_player(1), ts::FactionBehaviour::natives);
    lists.refresh(market, c);
    EXPECT_EQ(state_of(lists.panel, 53001).graphic, (std::array<std::int32_t, 2>{plate + 4, 0}));
    // An owner without a player record counts as no native.
    market.owner = 40;
    lists.refresh(market, c);
    EXPECT_EQ(state_of(lists.panel, 53001).graphic, (std::array<std::int32_t, 2>{plate, 0}));
}

}  // namespace
