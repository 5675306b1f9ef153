/*
 * Checks the three pages of the city panel (city, trade and stock) and the orders and requests
 * that come from them. A refresh picks the page from the selection's serial and repeat; presses
 * then act on the page shown, which is why tests refresh before they read or press a newly opened
 * page. Trade settings, the lock and cart requests come back as commands, while going to a ship or
 * opening the goods window comes back as a request to the surrounding program. Commands are not
 * applied to the world, so a later press still sees the old values.
 */
#include <gtest/gtest.h>

#include "app/panels/city_panel.h"
#include "sim/world/ship.h"
#include "tests/app/panels/panel_fixture.h"
#include "ui/catalogue.h"

namespace {

using namespace tavro_test::panels;

constexpr std::uint8_t kCloth = 19;
constexpr std::uint8_t kTools = 22;
constexpr std::uint8_t kWool = 4;

// The town's Kontor offers 4 sell and 3 buy slots; the town sells cloth
// (keeping 6 t) and buys tools up to 20 t.
struct TradingTown : PanelTown {
    TradingTown() {
        kontor_type().max_ware = {4, 3};
        ts::City& home = *world.city(0, 0);
        home.capacity = 30 * 32;
        // Trade, stock and reserved are indexed by ware number, so they are sized before wares 19
        // and 22 are written.
        home.trade.resize(30);
        home.stock.resize(30);
        home.reserved.resize(30);
        // The values come in pairs, selling before buying: flag, price, amount. Cloth sells at 150
        // and keeps 6 t; tools are bought at 120 up to 20 t.
        home.trade[kCloth] = ts::City::Trade{1, 0, 150, 0, 6 * 32, 0};
        home.trade[kTools] = ts::City::Trade{0, 1, 0, 120, 0, 20 * 32};
        home.stock[kCloth] = 12 * 32;
        home.stock[kTools] = 3 * 32;
    }
    // Returns the entry in the type table itself, so a test can change the number of trade slots
    // while a panel is open.
    ta::BuildingType& kontor_type() {
        return table.types[static_cast<std::size_t>(table.id_index[town::kKontor - ta::id::kFirst])];
    }
    ts::City& home() { return *world.city(0, 0); }
    void cart(std::uint32_t id, std::uint16_t x, std::uint16_t y) {
        ts::Ship ship;
        ship.id = id;
        ship.owner = 0;
        ship.figure = ts::Ship::kTradeCart;
        ship.x = x;
        ship.y = y;
        // Goes through add_ship rather than pushing to the list, because the world also keeps a
        // ship index.
        world.add_ship(ship);
    }
};

std::unique_ptr<tp::CityPanel> city_panel() {
    return std::make_unique<tp::CityPanel>(*sample_layout("STADT.GAD"), *sample_layout("KONTOR.GAD"),
                                           *sample_layout("LAGER.GAD"));
}

// A new serial stands for a new selection, a higher repeat for another click on the same building.
tp::Selection kontor(std::int32_t serial = 1, std::uint16_t repeat = 0) {
    tp::Selection s = PanelTown::at(2, 2, serial);
    s.repeat = repeat;
    return s;
}

TEST(CityPanel, ChoosesItsPageByTheSelection) {
    TradingTown t;
    auto panel = city_panel();
    const tp::PanelContext c = t.context();
    panel->refresh(kontor(1, 0), c);
    EXPECT_EQ(&panel->panel(), &panel->city_page);
    press(*panel, 43003, kontor(1, 0), c);
    EXPECT_EQ(panel->page, tp::CityPanel::kTradePage);
    panel->refresh(kontor(1, 0), c);
    EXPECT_EQ(panel->page, tp::CityPanel::kTradePage);  // same selection, same page
    panel->refresh(kontor(1, 1), c);
    EXPECT_EQ(&panel->panel(), &panel->stock.panel);  // clicked again: the stock
    // The page is set by hand to show that only a change of repeat, not its value of 1, leads to
    // the stock page.
    panel->page = tp::CityPanel::kTradePage;
    panel->refresh(kontor(1, 1), c);
    EXPECT_EQ(panel->page, tp::CityPanel::kTradePage);  // the same repeat changes nothing
    panel->refresh(kontor(2, 0), c);
    EXPECT_EQ(panel->page, tp::CityPanel::kCityPage);  // a new selection
    // A new selection that arrives with a repeat above zero opens on the stock page at once.
    panel->refresh(kontor(3, 4), c);
    EXPECT_EQ(panel->page, tp::CityPanel::kStockPage);
}

TEST(CityPanel, TheSlotFallsBackWhenTheListShrinks) {
    TradingTown t;
    auto panel = city_panel();
    const tp::PanelContext c = t.context();
    panel->refresh(kontor(), c);
    press(*panel, 43003, kontor(), c);
    panel->refresh(kontor(), c);
    press(*panel, 34071 + 3, kontor(), c);  // an empty slot of the four: the chooser opens
    EXPECT_TRUE(panel->choosing);
    EXPECT_EQ(panel->slot, 3);
    // Closes the chooser but keeps slot 3, so the refresh below meets a slot beyond the new limit
    // of two.
    panel->choosing = false;
    t.kontor_type().max_ware = {2, 3};
    panel->refresh(kontor(), c);
    EXPECT_EQ(panel->slot, 0);
}

TEST(CityPanel, TradePressesSendTradeSettings) {
    TradingTown t;
    auto panel = city_panel();
    const tp::PanelContext c = t.context();
    const tp::Selection s = kontor();
    panel->refresh(s, c);
    press(*panel, 43003, s, c);  // the sell list, cloth in slot 0
    panel->refresh(s, c);
    EXPECT_EQ(state_of(panel->trade_page, 34012).text, "Cloth");
    EXPECT_EQ(state_of(panel->trade_page, 34013).text, "150");
    const std::int64_t base = t.world.goods.price(kCloth);
    // The price slider runs from 300/1024 of the base price to all of it, which is why its range
    // is 1024 - 300 = 724. A base of 100 would give 29 at the bottom and 100 at the top.
    const auto lowest = static_cast<std::uint16_t>(base * 300 / 1024);
    // Builds the expected command for city 0 of island 0. An empty price or amount means that the
    // press did not set it.
    const auto setting = [&](std::uint8_t ware, std::uint8_t mode, std::optional<std::uint16_t> price,
                             std::optional<std::uint32_t> amount) {
        return ts::Command(ts::TradeSetting{0, 0, 0, ware, mode, price, amount});
    };
    const auto slide = [&](std::int32_t id, int axis, std::int64_t value, std::int32_t range) {
        // The event carries only the gadget's id, so the slider must be moved before the event is
        // sent.
        panel->trade_page.set_slider(id, axis, value, range);
        std::vector<ts::Command> orders;
        panel->clicked({tavro::ui::PanelEvent::Kind::slide, id}, s, c, orders);
        return orders;
    };
    EXPECT_EQ(slide(34024, 0, 0, 724), std::vector{setting(kCloth, 1, lowest, std::nullopt)});
    EXPECT_EQ(slide(34024, 0, 724, 724),
              std::vector{setting(kCloth, 1, static_cast<std::uint16_t>(base), std::nullopt)});
    EXPECT_EQ(slide(34005, 1, 30 * 32, 30 * 32), std::vector{setting(kCloth, 1, std::nullopt, 30 * 32)});
    // The order for 30 t just above was not carried out, so the city still keeps 6 t and sliding
    // to 6 t changes nothing.
    EXPECT_TRUE(slide(34005, 1, 6 * 32, 30 * 32).empty());  // the amount kept already
    // With the price already at the base, the step button must stay there instead of going above
    // it.
    t.home().trade[kCloth].sell_price = static_cast<std::uint16_t>(base);
    EXPECT_EQ(press(*panel, 34023, s, c).orders,
              std::vector{setting(kCloth, 1, static_cast<std::uint16_t>(base), std::nullopt)});
    t.home().trade[kCloth].sell_price = 3;  // stored below the lowest
    // The step down from 3 brings the price up to the lowest allowed value, not to 2.
    EXPECT_EQ(press(*panel, 34022, s, c).orders, std::vector{setting(kCloth, 1, lowest, std::nullopt)});
    EXPECT_EQ(press(*panel, 34016, s, c).orders, std::vector{setting(kCloth, 0, std::nullopt, std::nullopt)});

    // Choosing wool for an empty slot: it goes on the sell list before cloth.
    press(*panel, 34071 + 2, s, c);
    ASSERT_TRUE(panel->choosing);
    panel->refresh(s, c);
    EXPECT_EQ(&panel->panel(), &panel->stock.panel);
    // Ware gadgets count from ware 2, so wool, ware 4, is gadget 44083.
    EXPECT_EQ(press(*panel, 44081 + (kWool - 2), s, c).orders,
              std::vector{setting(kWool, 1, std::nullopt, std::nullopt)});
    EXPECT_FALSE(panel->choosing);
    // The press was on slot 2, but the list follows ware numbers: wool, 4, comes before cloth, 19,
    // and the choice moves with it to slot 0.
    EXPECT_EQ(panel->slot, 0);
}

TEST(CityPanel, TheCitySwitchGoesThroughTheToggleMemory) {
    TradingTown t;
    auto panel = city_panel();
    const tp::Selection s = kontor();
    panel->refresh(s, t.context(0, 1000));
    const auto lock = [](bool on) {
        return ts::Command(ts::CityOrder{0, 0, 0, ts::CityOrder::kLock, 0, 0x80, on, ""});
    };
    EXPECT_EQ(press(*panel, 43025, s, t.context(0, 1000)).orders, std::vector{lock(true)});
    // The city's own lock is still off here, so only the remembered request of 1000 can turn this
    // press into an unlock.
    EXPECT_EQ(press(*panel, 43025, s, t.context(0, 2000)).orders, std::vector{lock(false)});
    // By 9000 the memory has lapsed and the press goes by the city's actual state again, which is
    // unlocked.
    EXPECT_EQ(press(*panel, 43025, s, t.context(0, 9000)).orders, std::vector{lock(true)});
}

TEST(CityPanel, CartsArePickedOrVisitedNearestFirst) {
    TradingTown t;
    t.production(2, 2);  // the Kontor is in use: one cart place
    auto panel = city_panel();
    tp::PanelContext c = t.context();
    const tp::Selection s = kontor();
    panel->refresh(s, c);
    // No cart: pick a place for one.
    EXPECT_FALSE(press(*panel, 43026, s, c).request);
    EXPECT_TRUE(panel->picking());
    EXPECT_FALSE(panel->another_cart);
    std::vector<ts::Command> orders;
    panel->picked(30, 31, s, c, orders);
    EXPECT_FALSE(panel->picking());
    // The command holds the picked place 30, 31, then the Kontor's cell 12, 22. The last value
    // says that this is not a further cart.
    EXPECT_EQ(orders, std::vector{ts::Command(ts::CartRequest{0, 0, 0, 30, 31, 12, 22, false})});
    // A spectator's pick orders nothing.
    press(*panel, 43026, s, t.context(255));
    orders.clear();
    panel->picked(30, 31, s, t.context(255), orders);
    EXPECT_TRUE(orders.empty());
    // The pick above ended picking even though it gave no order, so there is nothing left to
    // cancel.
    EXPECT_TRUE(panel->back() == false);

    // Carts at distances 2, 1, 1 and 3 from the Kontor's cell (12, 22).
    t.cart(5, 14, 22);
    t.cart(6, 13, 22);
    t.cart(7, 12, 23);
    t.cart(8, 15, 22);
    std::vector<std::uint32_t> visited;
    for (int k = 0; k < 5; ++k) {
        const Pressed pressed = press(*panel, 43026, s, c);
        ASSERT_TRUE(pressed.request);
        EXPECT_EQ(pressed.request->kind, tp::PanelRequest::go_to_ship);
        visited.push_back(pressed.request->ship);
    }
    // Carts 6 and 7 tie at distance 1 and 6 goes first. The fifth press starts the round again.
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{6, 7, 5, 8, 6}));
    const Pressed shown = press(*panel, 43026, kontor(2), c);  // a new selection restarts
    ASSERT_TRUE(shown.request);
    // Without the restart this press would have gone on to cart 7.
    EXPECT_EQ(shown.request->ship, 6u);
    EXPECT_EQ(shown.request->x, 13.0);
    // Cart 9 stands on the Kontor's own cell at distance 0, so after the restart it is the first
    // to be visited.
    t.cart(9, 12, 22);
    EXPECT_EQ(press(*panel, 43026, kontor(2), c).request->ship, 9u);  // a new count restarts
}

TEST(CityPanel, ShiftPicksAFurtherCartOnlyWhereThereIsRoom) {
    TradingTown t;
    t.production(2, 2);
    t.put(town::kMarket, 2, 12, 0, 0);
    t.production(2, 12);  // two places
    t.cart(5, 14, 22);
    auto panel = city_panel();
    tp::PanelContext c = t.context();
    c.shift = true;
    const tp::Selection s = kontor();
    panel->refresh(s, c);
    EXPECT_FALSE(press(*panel, 43026, s, c).request);
    // One cart exists and two places are open, so Shift starts a pick instead of a visit to cart
    // 5.
    EXPECT_TRUE(panel->picking());
    EXPECT_TRUE(panel->another_cart);
    EXPECT_TRUE(panel->back());
    EXPECT_FALSE(panel->picking());
    EXPECT_EQ(panel->help(43026, s, c), tavro::ui::tr("city.cart_more", {t.line("LEISTE", 157)}));
    // With trade carts ruled out, the same press with Shift still held visits the existing cart,
    // and the help drops its hint about a further one.
    t.simulation->rules.trade_carts = false;
    EXPECT_TRUE(press(*panel, 43026, s, c).request);
    EXPECT_EQ(panel->help(43026, s, c), t.line("LEISTE", 157));
    t.world.ships.clear();
    // The index must be emptied along with the ships, or it would still refer to entries that are
    // gone.
    t.world.ship_index = {};
    EXPECT_EQ(panel->help(43026, s, c), t.line("LEISTE", 156));
}

TEST(CityPanel, StockPageOpensTheGoodsWindowOfAnOwnCity) {
    TradingTown t;
    auto panel = city_panel();
    const tp::Selection s = kontor(1, 1);
    // The repeat of 1 makes this refresh open the stock page, where the ware gadgets are.
    panel->refresh(s, t.context());
    const Pressed own = press(*panel, 44081 + (kCloth - 2), s, t.context());
    ASSERT_TRUE(own.request);
    EXPECT_EQ(*own.request, (tp::PanelRequest{tp::PanelRequest::goods_window, 0, kCloth, 0, 0.0, 0.0}));
    // The request was already handed out with the press, so asking again must give nothing.
    EXPECT_FALSE(panel->take_request());
    EXPECT_FALSE(press(*panel, 44081 + (kCloth - 2), s, t.context(255)).request);
    // Help of a stock ware: its stock, then the trend over five minutes.
    EXPECT_EQ(panel->help(44081 + (kCloth - 2), s, t.context()),
              "12 t of Cloth - " + tavro::ui::tr("stats.kontor_help", {"0", "5"}));
}

TEST(CityPanel, CityPageHelp) {
    TradingTown t;
    auto panel = city_panel();
    const tp::Selection s = kontor();
    const tp::PanelContext c = t.context();
    panel->refresh(s, c);
    EXPECT_EQ(panel->help(43025, s, c), t.line("LEISTE", 154));
    t.home().material_lock = true;
    // The help follows the city's lock directly, without another refresh.
    EXPECT_EQ(panel->help(43025, s, c), t.line("LEISTE", 155));
    EXPECT_EQ(panel->help(43026, s, c), t.line("LEISTE", 156));
    EXPECT_EQ(panel->help(43007, s, c), std::nullopt);
    // City 0 on island 0 is shown counting from one.
    EXPECT_EQ(state_of(panel->city_page, 43002).text, "City 1 on island 1");
    EXPECT_TRUE(state_of(panel->city_page, 43005).disabled);
}

}  // namespace
