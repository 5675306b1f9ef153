/*
 * Covers both ways the ship panel moves cargo: the transfer page between a ship and the own city,
 * and the trade page at a foreign city, with its prices and buying limits. Each fixture stocks a
 * city, opens its page and refreshes after a press, and both pages answer with the same
 * CargoTransfer command. The orders are returned and not carried out, so holds and stocks keep
 * their values from one press to the next. The last test calls the quantity rules directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/panels/ship_fixture.h"

namespace tavro_test::panels {
namespace {

using Page = tp::ShipPanel::Page;

// The slot is the hold index when unloading and 255 when loading, where no hold is named. The
// cities here are on island 0, with 0 the own city and 1 the pirates'.
ts::CargoTransfer transfer(std::uint32_t ship, std::uint8_t ware, bool to_ship, std::uint32_t amount,
                           std::uint8_t slot, std::uint8_t city) {
    ts::CargoTransfer t;
    t.player = 0;
    t.ship = ship;
    t.ware = ware;
    t.to_ship = to_ship;
    t.amount = amount;
    t.slot = slot;
    t.city_island = 0;
    t.city = city;
    return t;
}

// The own ship at the own Kontor with the transfer page open.
struct TransferSetup {
    ShipTown t;
    ShipPanelUnderTest p;
    tp::Selection s = ShipTown::selected(kAtKontor);

    TransferSetup() {
        ts::City& city = t.world.cities[0];
        // The capacity is also the full length of the stock bars: 3200 units are 100 t, and the
        // 640 of ware 22 are 20 t.
        city.capacity = 3200;
        city.ensure_ware(24);
        city.stock[22] = 640;
        city.stock[kCloth] = 1600;
        p->refresh(s, t.context());
        p.click(38018, s, t.context());
        p->refresh(s, t.context());
    }
    std::vector<ts::Command> click(std::int32_t id) {
        auto orders = p.click(id, s, t.context());
        p->refresh(s, t.context());
        return orders;
    }
};

TEST(TransferPage, TheFirstTabHasThreeWaresAndNoArrows) {
    TransferSetup x;
    const tavro::ui::Panel& page = x.p->transfer_page;
    ASSERT_EQ(&x.p->panel(), &page);
    EXPECT_EQ(text_of(page, 45122), "Ship 1");
    EXPECT_FALSE(shown(page, 45007));
    EXPECT_FALSE(shown(page, 45008));
    EXPECT_EQ(graphic_of(page, 45011), x.p->ware_sheet + 22);
    EXPECT_FALSE(disabled(page, 45011));
    EXPECT_TRUE(disabled(page, 45012));                  // none of ware 23 in stock
    // One pixel is worth 3200 / 32 = 100 units, which sets the tolerance.
    EXPECT_NEAR(page.slider(45131, 1, 3200), 640, 100);  // a bar of 32 pixels
    // The fourth row is empty and enabled.
    EXPECT_TRUE(shown(page, 45014));
    EXPECT_EQ(graphic_of(page, 45014), x.p->empty_ware_sprite);
    EXPECT_FALSE(disabled(page, 45014));
    EXPECT_FALSE(shown(page, 45034));
    EXPECT_FALSE(shown(page, 45134));
}

TEST(TransferPage, TheRawMaterialsTabScrollsToOffsetFive) {
    TransferSetup x;
    // The selection is written directly, so the old tab has to be cleared by hand before the
    // refresh reads the new one.
    x.p->transfer_page.set_selected(45141, false);
    x.p->transfer_page.set_selected(45144, true);
    x.p->refresh(x.s, x.t.context());
    EXPECT_FALSE(shown(x.p->transfer_page, 45007));
    EXPECT_TRUE(shown(x.p->transfer_page, 45008));
    // Eight presses are more than the five steps available, which shows that the offset stops at
    // its end.
    for (int i = 0; i < 8; ++i) x.click(45008);
    EXPECT_EQ(x.p->tab_scroll[3], 5);
    EXPECT_TRUE(shown(x.p->transfer_page, 45007));
    EXPECT_FALSE(shown(x.p->transfer_page, 45008));
    EXPECT_EQ(x.p->kontor_ware(3), 10);
    for (int i = 0; i < 8; ++i) x.click(45007);
    EXPECT_EQ(x.p->tab_scroll[3], 0);
}

TEST(TransferPage, AHoldShowsItsWareInItsTab) {
    struct Case {
        std::uint8_t ware;
        std::int32_t tab;
        std::int32_t scroll;
        std::optional<std::int32_t> row;
    };
    // Scroll plus row is the ware's place in its tab: ware 10 sits at 5 + 3 = 8, counted from 0,
    // and cloth at 4 + 1 = 5. Ware 60 matches none of the rows, so the first tab is selected with
    // no row chosen.
    const Case cases[] = {
        {10, 3, 5, 3}, {kCloth, 2, 4, 1}, {14, 2, 0, 0}, {12, 1, 0, 1}, {60, 0, 0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ware));
        TransferSetup x;
        x.t.world.goods.wares.push_back(60);  // a package good
        x.t.ship(kAtKontor).cargo[1] = ts::CargoSlot{c.ware, 96, 0, 0};
        x.click(45072);
        EXPECT_EQ(x.p->hold, 1);
        for (std::int32_t tab = 0; tab < 4; ++tab)
            EXPECT_EQ(x.p->transfer_page.selected(45141 + tab), tab == c.tab);
        EXPECT_EQ(x.p->tab_scroll[static_cast<std::size_t>(c.tab)], c.scroll);
        // An empty optional equals no number, so for ware 60 this expects all four rows
        // unselected.
        for (std::int32_t row = 0; row < 4; ++row)
            EXPECT_EQ(x.p->transfer_page.selected(45031 + row), c.row == row) << row;
        EXPECT_TRUE(x.p->transfer_page.selected(45072));
    }
}

TEST(TransferPage, LoadAndUnloadByTheStep) {
    TransferSetup x;
    ts::Ship& s = x.t.ship(kAtKontor);
    s.cargo[2] = ts::CargoSlot{kCloth, 384, 0, 0};
    x.click(45073);
    // 50 t steps from a hold of 12 t send 12 t.
    x.p->transfer_page.set_selected(45003, false);
    x.p->transfer_page.set_selected(45006, true);
    EXPECT_EQ(x.click(45002), std::vector<ts::Command>{transfer(kAtKontor, kCloth, false, 384, 2, 0)});
    x.p->transfer_page.set_selected(45006, false);
    x.p->transfer_page.set_selected(45004, true);
    EXPECT_EQ(x.click(45002), std::vector<ts::Command>{transfer(kAtKontor, kCloth, false, 160, 2, 0)});
    // Loading takes the selected row's ware; the hold press chose cloth's row.
    EXPECT_EQ(x.click(45001), std::vector<ts::Command>{transfer(kAtKontor, kCloth, true, 160, 255, 0)});
    // An empty hold unloads nothing; no selected row loads nothing.
    x.click(45071);
    EXPECT_TRUE(x.click(45002).empty());
    for (std::int32_t row = 0; row < 4; ++row) x.p->transfer_page.set_selected(45031 + row, false);
    EXPECT_TRUE(x.click(45001).empty());
}

TEST(TransferPage, HelpLines) {
    TransferSetup x;
    x.t.ship(kAtKontor).cargo[0] = ts::CargoSlot{kSoldiers, 1, 0, 0};
    const auto help = [&x](std::int32_t id) { return x.p->help(id, x.s, x.t.context()); };
    const auto bar = [&x](std::size_t line) { return x.t.line("LEISTE", line); };
    EXPECT_EQ(help(45001), bar(158));
    EXPECT_EQ(help(45002), bar(160));
    EXPECT_EQ(help(45008), bar(165));
    EXPECT_EQ(help(45005), bar(51));
    EXPECT_EQ(help(45143), bar(163));
    EXPECT_EQ(help(45124), bar(11));
    EXPECT_EQ(help(45122), bar(10));
    EXPECT_EQ(help(45031), "20 t of " + x.t.line("WARE", 22));
    EXPECT_EQ(help(45032), x.t.line("WARE", 23));
    EXPECT_EQ(help(45034), std::nullopt);
    EXPECT_EQ(help(45071), x.t.line("WARE", kSoldiers));
    EXPECT_EQ(help(45072), x.t.line("WARE", 0));
}

// The own ship at the pirates' market, which trades with the player.
struct TradeSetup {
    ShipTown t;
    ShipPanelUnderTest p;
    tp::Selection s = ShipTown::selected(kAtPirates);

    TradeSetup() {
        t.trade(0, 1);
        ts::City& city = t.world.cities[1];
        city.capacity = 6400;
        city.ensure_ware(24);
        city.trade.resize(25);
        for (const std::uint8_t w : {3, 5, 7, 9, 11, 15, 17, 20, 22, 24}) {
            city.stock[w] = 1000;
            city.trade[w].sell = 1;
            // A price of 100 plus the ware number makes each price tell its ware, so 103 on the
            // page can only be ware 3.
            city.trade[w].sell_price = static_cast<std::uint16_t>(100 + w);
        }
        city.trade[9].keep = 980;  // less than a ton left to sell
        city.trade[kCloth].buy = 1;
        city.trade[kCloth].buy_price = 77;
        // Cloth has 100 in stock, so the city takes 3200 - 100 = 3100 more, or 96 whole tons, the
        // number the help line shows later.
        city.trade[kCloth].buy_up_to = 3200;
        city.stock[kCloth] = 100;
        p->refresh(s, t.context());
        p.click(38005, s, t.context());
        p->refresh(s, t.context());
    }
    std::vector<ts::Command> click(std::int32_t id) {
        auto orders = p.click(id, s, t.context());
        p->refresh(s, t.context());
        return orders;
    }
};

TEST(TradePage, ListsWhatTheCitySellsAndWhetherItBuysTheHold) {
    TradeSetup x;
    const tavro::ui::Panel& page = x.p->trade_page;
    ASSERT_EQ(x.p->page, Page::trade);
    ASSERT_EQ(&x.p->panel(), &page);
    // Ware 9 is missing because 1000 - 980 leaves 20 units, under the 32 of one ton. The nine
    // wares that remain outnumber the eight rows.
    EXPECT_EQ(x.p->sale_wares, (std::vector<std::uint8_t>{3, 5, 7, 11, 15, 17, 20, 22, 24}));
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(shown(page, 33011 + i));
        EXPECT_TRUE(shown(page, 33131 + i));
    }
    EXPECT_EQ(graphic_of(page, 33011), x.p->ware_sheet + 3);
    EXPECT_NEAR(page.slider(33131, 1, 6400), 1000, 200);
    EXPECT_EQ(text_of(page, 33111), x.t.line("WARE", 3));
    EXPECT_EQ(text_of(page, 33112), "103");
    EXPECT_FALSE(disabled(page, 33001));
    // The hold is empty: nothing to sell.
    EXPECT_FALSE(shown(page, 33114));
    EXPECT_TRUE(disabled(page, 33002));
    x.t.ship(kAtPirates).cargo[0] = ts::CargoSlot{kCloth, 640, 0, 0};
    x.p->refresh(x.s, x.t.context());
    EXPECT_TRUE(shown(page, 33114));
    EXPECT_EQ(text_of(page, 33115), "77");
    EXPECT_FALSE(disabled(page, 33002));
    const std::string cloth = x.t.line("WARE", kCloth);
    EXPECT_EQ(x.p->help(33071, x.s, x.t.context()), "20 t of " + cloth + ": buys 96 t at 77");
    // A full store buys nothing.
    x.t.world.cities[1].stock[kCloth] = 6390;
    x.p->refresh(x.s, x.t.context());
    EXPECT_TRUE(disabled(page, 33002));
    EXPECT_EQ(x.p->help(33071, x.s, x.t.context()), "20 t of " + cloth + ": no room to buy");
}

TEST(TradePage, BuyAndSell) {
    TradeSetup x;
    x.t.ship(kAtPirates).cargo[1] = ts::CargoSlot{kCloth, 640, 0, 0};
    // Rows index the sale list, not the ware numbers: 33033 is row 2, and the list 3, 5, 7 makes
    // that ware 7.
    x.click(33033);
    EXPECT_EQ(x.p->sale_row, 2);
    EXPECT_EQ(x.click(33001), std::vector<ts::Command>{transfer(kAtPirates, 7, true, 32, 255, 1)});
    x.click(33072);
    x.p->trade_page.set_selected(33003, false);
    x.p->trade_page.set_selected(33005, true);
    EXPECT_EQ(x.click(33002), std::vector<ts::Command>{transfer(kAtPirates, kCloth, false, 320, 1, 1)});
    x.click(33071);
    EXPECT_TRUE(x.click(33002).empty());
    x.click(33038);  // past the list
    // Row 7 is the eighth ware for sale, number 22, and the 10 t step chosen above still applies
    // to buying.
    EXPECT_EQ(x.p->sale_row, 7);
    EXPECT_EQ(x.click(33001), std::vector<ts::Command>{transfer(kAtPirates, 22, true, 320, 255, 1)});
}

TEST(TradePage, AKontorForFourWaresShowsFourRows) {
    TradeSetup x;
    for (ta::BuildingType& type : x.t.table.types) {
        // The row count follows the first value of the market's ware limit, not the number of
        // wares on sale, which is still nine.
        if (type.id == town::kMarket) type.max_ware = {4, 6};
    }
    x.p->refresh(x.s, x.t.context());
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(shown(x.p->trade_page, 33011 + i), i < 4) << i;
        EXPECT_EQ(shown(x.p->trade_page, 33131 + i), i < 4) << i;
    }
}

TEST(TradePage, TheNativesShowNoPrices) {
    TradeSetup x;
    x.t.world.players[1].faction = 3;  // "halvoria:natives"
    // A hold of cloth would normally show the buying price of 77, so the hidden 33115 below is due
    // to the faction.
    x.t.ship(kAtPirates).cargo[0] = ts::CargoSlot{kCloth, 640, 0, 0};
    x.p->refresh(x.s, x.t.context());
    const tavro::ui::Panel& page = x.p->trade_page;
    ASSERT_EQ(x.p->page, Page::trade);
    EXPECT_TRUE(shown(page, 33111));
    EXPECT_FALSE(shown(page, 33112));
    EXPECT_FALSE(shown(page, 33115));
    EXPECT_EQ(x.p->help(33001, x.s, x.t.context()), x.t.line("LEISTE", 47));
    EXPECT_EQ(x.p->help(33002, x.s, x.t.context()), x.t.line("LEISTE", 48));
}

TEST(TradePage, SellableAndBuyableCountBelowATonAsNothing) {
    ts::City city;
    city.ensure_ware(24);
    city.trade.resize(25);
    city.capacity = 1000;
    city.trade[5].sell = 1;
    city.stock[5] = 100;
    // What can be sold is stock less reserved less kept: 100 - 40 - 29 = 31 is under a ton and
    // counts as nothing, while keeping 28 leaves exactly 32.
    city.reserved[5] = 40;
    city.trade[5].keep = 29;
    EXPECT_EQ(tp::ShipPanel::sellable(city, 5), 0u);  // 31
    city.trade[5].keep = 28;
    EXPECT_EQ(tp::ShipPanel::sellable(city, 5), 32u);
    // The result must stop at 0, because an unsigned difference would wrap round to a huge amount.
    city.trade[5].keep = 500;  // kept more than there is
    EXPECT_EQ(tp::ShipPanel::sellable(city, 5), 0u);
    city.trade[6].buy = 1;
    city.trade[6].buy_up_to = 600;
    city.stock[6] = 700;  // above the buying level
    EXPECT_EQ(tp::ShipPanel::buyable(city, 6), 0u);
    city.stock[6] = 100;
    // The smaller of two limits wins: 600 - 100 = 500 to the buying level against 1000 - 100 = 900
    // of room. The result is not rounded down to whole tons.
    EXPECT_EQ(tp::ShipPanel::buyable(city, 6), 500u);
    city.stock[6] = 980;  // 20 of room
    // Now the capacity is the tighter limit: 1000 - 980 = 20 is less than one ton, although the
    // buying level would allow 2020.
    city.trade[6].buy_up_to = 3000;
    EXPECT_EQ(tp::ShipPanel::buyable(city, 6), 0u);
    city.stock[6] = 1200;  // over the capacity
    EXPECT_EQ(tp::ShipPanel::buyable(city, 6), 0u);
    EXPECT_EQ(tp::ShipPanel::buyable(city, 7), 0u);
}

}  // namespace
}  // namespace tavro_test::panels
