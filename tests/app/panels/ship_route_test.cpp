/*
 * Exercises the route editor of the ship panel: what the overview and the detail view show, and
 * which commands come from presses, slider moves and map picks. RouteSetup writes a route straight
 * into the world and opens the editor, and its click refreshes after the press; the tests then
 * compare the returned RouteEdit commands with ones built by the helpers. Picking a point on the
 * map serves two jobs, copying a route to another ship and setting a cart's stops in turn, and
 * both run through picked().
 */
#include <gtest/gtest.h>

#include "tests/app/panels/ship_fixture.h"
#include "ui/catalogue.h"

namespace tavro_test::panels {
namespace {

using tavro::ui::PanelEvent;
using Page = tp::ShipPanel::Page;

ts::Target city_target(std::uint8_t number) {
    ts::Target t;
    t.kind = ts::Target::kCity;
    t.island = 0;
    t.city = number;
    return t;
}

// The op values used here are 0 to set a stop's target, 1 to clear a stop, 2 to write one entry
// and 6 to copy a route from another ship. Stops count from 0, while the page numbers them from 1.
ts::RouteEdit edit(std::uint32_t ship, std::uint8_t op, std::uint8_t stop) {
    ts::RouteEdit e;
    e.player = 0;
    e.ship = ship;
    e.op = op;
    e.stop = stop;
    e.once = true;
    return e;
}

// An entry edit carries the whole entry, so a change to one part has to repeat the others:
// flipping the mode still sends the ware and its amount.
ts::RouteEdit entry_edit(std::uint8_t stop, std::uint8_t slot, std::uint8_t ware, bool unload,
                         std::uint32_t amount, std::uint32_t ship = kAtKontor) {
    ts::RouteEdit e = edit(ship, 2, stop);
    e.slot = slot;
    e.ware = ware;
    e.unload = unload;
    e.amount = amount;
    return e;
}

// The own ship at its Kontor with a route: stop 1 the own city with three
// wares, stop 2 the pirates' market (trading) unloading cloth, stop 3 empty,
// and the route editor open.
struct RouteSetup {
    ShipTown t;
    ShipPanelUnderTest p;
    tp::Selection s = ShipTown::selected(kAtKontor);

    explicit RouteSetup(tp::ShipLayouts layouts = sample_ship_layouts()) : p(std::move(layouts)) {
        // Trade between the two players is what lets the second stop open the foreign lists;
        // ending it closes them again in the ware button test.
        t.trade(0, 1);
        ts::City& own = t.world.cities[0];
        own.ensure_ware(24);
        own.trade.resize(25);
        own.stock[kCloth] = 640;
        // These flags later decide the mode of a newly picked ware: cloth is sold here and gets
        // loaded, ware 20 is bought and gets unloaded.
        own.trade[kCloth].sell = 1;
        own.trade[20].buy = 1;
        ts::City& pirates = t.world.cities[1];
        pirates.ensure_ware(24);
        pirates.trade.resize(25);
        pirates.trade[kCloth].buy = 1;
        pirates.trade[7].sell = 1;
        pirates.stock[7] = 800;
        ts::TradeRoute& route = t.ship(kAtKontor).route;
        route.stops[0].target = city_target(0);
        // An entry is ware, mode (0 loads, 1 unloads) and amount, with 32 units to a ton: 1600 is
        // 50 t, 320 is 10 t.
        route.stops[0].entries[0] = ts::RouteEntry{kCloth, 0, 1600};
        route.stops[0].entries[1] = ts::RouteEntry{20, 1, 320};
        route.stops[0].entries[5] = ts::RouteEntry{22, 0, 640};  // past the ship's four holds
        route.stops[1].target = city_target(1);
        route.stops[1].entries[0] = ts::RouteEntry{kCloth, 1, 800};
        p->refresh(s, t.context());
        p.click(38021, s, t.context());
        refresh();
    }
    void refresh() { p->refresh(s, t.context()); }
    std::vector<ts::Command> click(std::int32_t id, PanelEvent::Kind kind = PanelEvent::Kind::click) {
        auto orders = p.click(id, s, t.context(), kind);
        refresh();
        return orders;
    }
    std::optional<std::string> help(std::int32_t id) { return p->help(id, s, t.context()); }
    const tavro::ui::Panel& page() const { return p->route_page_panel; }
};

TEST(RouteEditor, ShowsTheStopsTheirEntriesAndThePlusButtons) {
    RouteSetup x;
    ASSERT_EQ(x.p->page, Page::route);
    const auto& page = x.page();
    // In the overview, the last digit of an id is the stop's place on the page; ids 581xx belong
    // to a stop's first entry and 582xx to its second.
    EXPECT_EQ(text_of(page, 58011), "1. " + tp::city_name(x.t.world.cities[0]));
    EXPECT_EQ(text_of(page, 58013), "3. " + x.t.line("GAME", 46));
    const auto graphic = [&page](std::int32_t id) {
        // The id must exist in the layout and carry a graphic, as both lookups are dereferenced
        // directly.
        return (*page.states[*page.layout().index_of(id)].graphic)[0];
    };
    EXPECT_EQ(graphic(58041), x.p->stop_sprite);
    EXPECT_EQ(graphic(58043), x.p->stop_sprite + 1);
    EXPECT_TRUE(shown(page, 58021));
    EXPECT_FALSE(shown(page, 58023));
    // Entries 0 and 1 hold wares and one further: "+1".
    EXPECT_TRUE(shown(page, 58311));
    EXPECT_EQ(text_of(page, 58311), "+1");
    EXPECT_FALSE(shown(page, 58312));
    x.t.ship(kAtKontor).route.stops[0].entries[5] = {};
    x.refresh();
    EXPECT_EQ(text_of(x.page(), 58311), "+");
    // The foreign stop's entry unloads: line 55, and its mode cannot change.
    EXPECT_EQ(graphic(58101), x.p->ware_sheet + kCloth);
    EXPECT_EQ(graphic(58152), x.p->mode_sprite + 2);
    EXPECT_TRUE(disabled(page, 58152));
    EXPECT_FALSE(disabled(page, 58151));
    // 800 units are 25 t. Unloading at a foreign city reads as a sale, while at the own city below
    // it is plain unloading.
    EXPECT_EQ(x.help(58152), "Sell 25 t of " + x.t.line("WARE", kCloth));
    EXPECT_EQ(x.help(58101), "Load 50 t of " + x.t.line("WARE", kCloth));
    EXPECT_EQ(x.help(58201), "Unload 10 t of " + x.t.line("WARE", 20));
    // The bottom row.
    EXPECT_EQ(text_of(page, 58301), tavro::ui::tr("route.copy", {}));
    EXPECT_TRUE(disabled(page, 58302));
    EXPECT_FALSE(disabled(page, 58303));
}

TEST(RouteEditor, TheDetailViewShowsEntriesPastTheHoldsDisabled) {
    RouteSetup x;
    // The plus button of stop 1 opens its detail view, where 58410 + n is the row of entry n,
    // 58440 + n its ware button and 58430 + n its bar.
    x.click(58311);
    ASSERT_TRUE(x.p->detail);
    EXPECT_EQ(x.p->detail_stop, 0);
    const auto& page = x.page();
    EXPECT_FALSE(shown(page, 58101));
    EXPECT_FALSE(shown(page, 58012));
    EXPECT_TRUE(shown(page, 58011));
    EXPECT_TRUE(shown(page, 58410));   // entry 0
    EXPECT_TRUE(shown(page, 58413));   // entry 3, the last usable, empty
    EXPECT_FALSE(shown(page, 58414));  // entry 4: past the holds and empty
    EXPECT_TRUE(shown(page, 58415));   // entry 5: past the holds with a ware
    EXPECT_TRUE(disabled(page, 58415));
    EXPECT_TRUE(disabled(page, 58445));  // its ware button
    EXPECT_FALSE(shown(page, 58435));    // and no bar
    EXPECT_EQ(x.help(58415), tavro::ui::tr("route.no_hold", {}));
    EXPECT_EQ(x.help(58414), std::nullopt);
    EXPECT_EQ(text_of(page, 58301), tavro::ui::tr("route.back", {}));
    EXPECT_TRUE(disabled(page, 58302));
    EXPECT_FALSE(disabled(page, 58303));
    EXPECT_EQ(x.help(58303), tavro::ui::tr("route.show_stop", {"2"}));
    // In the detail view the arrows step through stops instead of pages, and stop 2 is the end
    // here because stop 3 has no city.
    x.click(58303);
    EXPECT_EQ(x.p->detail_stop, 1);
    EXPECT_TRUE(disabled(x.page(), 58303));
    x.click(58301);
    EXPECT_FALSE(x.p->detail);
    EXPECT_EQ(x.p->route_page, 0);
    // The detail view ends when its stop loses its city.
    x.click(58312);
    ASSERT_TRUE(x.p->detail);
    x.t.ship(kAtKontor).route.stops[1].target = {};
    x.refresh();
    EXPECT_FALSE(x.p->detail);
}

TEST(RouteEditor, PressesBecomeRouteEdits) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> presses;
        PanelEvent::Kind kind;
        std::vector<ts::Command> orders;
    };
    // Only the city travels in this order: stop index 2 receives the target of stop index 1, and
    // no entry edits follow.
    ts::RouteEdit copied = edit(kAtKontor, 0, 2);
    copied.target = city_target(1);
    const Case cases[] = {
        {"clear a city stop", {58041}, PanelEvent::Kind::click, {edit(kAtKontor, 1, 0)}},
        {"arm an empty stop, then copy a city stop into it",
         {58043, 58012},
         PanelEvent::Kind::click,
         {copied}},
        {"flip the mode at the own city",
         {58151},
         PanelEvent::Kind::click,
         {entry_edit(0, 0, kCloth, true, 1600)}},
        {"the mode at a foreign city", {58152}, PanelEvent::Kind::click, {}},
        {"an unchanged slider", {58141}, PanelEvent::Kind::slide, {}},
        {"an empty stop's entry", {58133}, PanelEvent::Kind::click, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteSetup x;
        std::vector<ts::Command> orders;
        for (const std::int32_t id : c.presses) {
            for (ts::Command& o : x.click(id, c.kind)) orders.push_back(std::move(o));
        }
        EXPECT_EQ(orders, c.orders);
        EXPECT_FALSE(x.p->armed_stop);
    }
}

TEST(RouteEditor, DraggingTheAmountSendsEachChange) {
    RouteSetup x;
    x.p->route_page_panel.set_slider(58141, 0, 800, 1600);
    // The expected amount is read back from the slider instead of being written as 800, so the
    // check holds however the bar rounds the value.
    EXPECT_EQ(x.click(58141, PanelEvent::Kind::slide),
              std::vector<ts::Command>{
                  entry_edit(0, 0, kCloth, false, x.p->route_page_panel.slider(58141, 0, 1600))});
}

TEST(RouteEditor, TheWareButtonsOpenTheStockOrTheTradeLists) {
    RouteSetup x;
    // Stop 1 is the own city and opens the stock page, where gadget 44081 + n is ware n + 2: 44081
    // + 18 gives ware 20.
    x.click(58131);
    EXPECT_EQ(x.p->page, Page::own_stock);
    EXPECT_EQ(&x.p->panel(), &x.p->stock.panel);
    EXPECT_EQ(x.p->ware_stop, 0);
    // Cloth: the city sells it, so the entry loads; 50 t.
    EXPECT_EQ(x.click(44081 + 17), std::vector<ts::Command>{entry_edit(0, 0, kCloth, false, 1600)});
    EXPECT_EQ(x.p->page, Page::route);
    x.click(58231);
    EXPECT_EQ(x.p->ware_slot, 1);
    // Ware 20: bought there, so it is unloaded.
    EXPECT_EQ(x.click(44081 + 18), std::vector<ts::Command>{entry_edit(0, 1, 20, true, 1600)});
    x.click(58231);
    // Ware 2: neither: the old mode stays.
    EXPECT_EQ(x.click(44081), std::vector<ts::Command>{entry_edit(0, 1, 2, true, 1600)});
    x.click(58231);
    // This gadget empties the entry: ware 0 and amount 0 are sent, while the mode is kept.
    EXPECT_EQ(x.click(44104), std::vector<ts::Command>{entry_edit(0, 1, 0, true, 0)});

    x.click(58132);
    EXPECT_EQ(x.p->page, Page::foreign_lists);
    ASSERT_EQ(x.p->lists.buy_list, std::vector<std::uint8_t>{kCloth});
    ASSERT_EQ(x.p->lists.sell_list, std::vector<std::uint8_t>{7});
    // The lists are named from the city's side, so a ware from its buy list is unloaded and one
    // from its sell list is loaded.
    EXPECT_EQ(x.click(53051), std::vector<ts::Command>{entry_edit(1, 0, kCloth, true, 1600)});
    x.click(58132);
    EXPECT_EQ(x.click(53091), std::vector<ts::Command>{entry_edit(1, 0, 7, false, 800)});
    // The page falls back when the stop no longer trades.
    x.click(58132);
    x.t.world.diplomacy.relation(0, 1).trade = ts::treaty_none;
    x.refresh();
    EXPECT_EQ(x.p->page, Page::route);
}

TEST(RouteEditor, TheBottomRow) {
    RouteSetup x;
    // Eight stops make two pages of four, so page 1 begins with stop 5 and has no further page
    // after it.
    x.click(58303);
    EXPECT_EQ(x.p->route_page, 1);
    EXPECT_EQ(text_of(x.page(), 58011), "5. " + x.t.line("GAME", 46));
    EXPECT_TRUE(disabled(x.page(), 58303));
    EXPECT_EQ(x.help(58302), tavro::ui::tr("route.show_stops", {"1-4"}));
    EXPECT_EQ(x.help(58303), tavro::ui::tr("route.show_stops", {"5-8"}));
    x.click(58302);
    EXPECT_EQ(x.p->route_page, 0);
    x.click(58301);
    EXPECT_TRUE(x.p->copy_picking);
    EXPECT_TRUE(x.p->picking());
    EXPECT_TRUE(x.page().selected(58301));
    x.click(58301);
    EXPECT_FALSE(x.p->copy_picking);
    x.click(58304);
    EXPECT_EQ(x.p->page, Page::ship);
    EXPECT_EQ(x.help(58304), std::nullopt);  // back on the ship page, which has no such gadget
}

TEST(RouteEditor, HelpForStops) {
    RouteSetup x;
    x.t.ship(kAtKontor).route_active = true;
    x.t.ship(kAtKontor).route_stop = 1;
    EXPECT_EQ(x.help(58041), x.t.line("LEISTE", 171));
    EXPECT_EQ(x.help(58012), tavro::ui::tr("route.current_stop", {x.t.line("LEISTE", 171)}));
    EXPECT_EQ(x.help(58043), x.t.line("LEISTE", 170));
    EXPECT_EQ(x.help(58311), tavro::ui::tr("route.stop_wares", {"4"}));
    EXPECT_EQ(x.help(58301), tavro::ui::tr("route.copy_help", {}));
}

TEST(RouteEditor, WithoutTheMusicArrowsOnlyFourStopsAndTwoEntries) {
    // This layout has no extended editor: the stop name loses its number, the wheel is not handled
    // and the arrow sends nothing, yet clearing a stop still works.
    RouteSetup x(sample_ship_layouts(false, true));
    EXPECT_FALSE(x.p->route_extended);
    EXPECT_EQ(text_of(x.page(), 58011), tp::city_name(x.t.world.cities[0]));
    EXPECT_FALSE(x.p->wheel(-1));
    EXPECT_EQ(x.p->route_page, 0);
    EXPECT_TRUE(x.click(58302).empty());
    EXPECT_EQ(x.click(58041), std::vector<ts::Command>{edit(kAtKontor, 1, 0)});
}

TEST(RouteEditor, CopyingGoesToTheNearestOwnShipOfTheSameSort) {
    struct Case {
        const char* name;
        std::uint32_t x, y;
        // A plain function pointer, so the setup lambdas below must not capture anything.
        void (*setup)(ShipTown&);
        std::optional<std::uint32_t> to;
    };
    const auto none = [](ShipTown&) {};
    // The reach is two tiles and ends before three; within it, distance decides first and the
    // order of the ships settles ties.
    const Case cases[] = {
        {"beside the ship at the pirates", 10, 27, none, kAtPirates},
        {"two tiles off", 11, 30, none, kAtPirates},
        {"three tiles off", 12, 28, none, std::nullopt},
        {"a rival's ship only", 13, 17, none, std::nullopt},
        {"a cart is another sort", 14, 23, none, std::nullopt},
        {"a sunk ship", 10, 27, [](ShipTown& t) { t.ship(kAtPirates).sunk = true; }, std::nullopt},
        {"the nearer of two", 10, 27, [](ShipTown& t) { t.add(7, 10, 27, 0); }, 7},
        {"ties go to the first", 10, 27, [](ShipTown& t) { t.add(7, 11, 26, 0); }, kAtPirates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteSetup x;
        c.setup(x.t);
        x.click(58301);
        ASSERT_TRUE(x.p->picking());
        std::vector<ts::Command> orders;
        x.p->picked(c.x, c.y, x.s, x.t.context(), orders);
        // A pick ends the mode even when it finds no ship.
        EXPECT_FALSE(x.p->picking());
        if (!c.to) {
            EXPECT_TRUE(orders.empty());
            continue;
        }
        // The order is addressed to the receiving ship, and its target names the ship whose route
        // is copied, so the two ids must not be swapped.
        ts::RouteEdit copy = edit(*c.to, 6, 0);
        copy.target.kind = ts::Target::kShip;
        copy.target.id = kAtKontor;
        EXPECT_EQ(orders, std::vector<ts::Command>{copy});
    }
}

TEST(RouteEditor, ACartsStopsAreSetOneAfterAnother) {
    ShipTown t;
    ShipPanelUnderTest p;
    const auto s = ShipTown::selected(kOwnCart);
    const auto c = t.context();
    p->refresh(s, c);
    p.click(59005, s, c);
    ASSERT_EQ(p->armed_stop, 0);
    const auto pick = [&](std::uint32_t x, std::uint32_t y) {
        std::vector<ts::Command> orders;
        p->picked(x, y, s, c, orders);
        return orders;
    };
    const auto set = [](std::uint8_t stop, std::uint8_t city) {
        ts::RouteEdit e = edit(kOwnCart, 0, stop);
        e.target = city_target(city);
        return std::vector<ts::Command>{e};
    };
    EXPECT_EQ(pick(12, 22), set(0, 0));  // the Kontor's cell
    EXPECT_EQ(p->armed_stop, 1);
    EXPECT_EQ(pick(12, 28), set(1, 1));  // the pirates' market
    EXPECT_EQ(p->armed_stop, 2);
    EXPECT_EQ(pick(12, 22), set(2, 0));
    EXPECT_EQ(p->armed_stop, 3);
    EXPECT_EQ(pick(12, 28), set(3, 1));
    // The fourth pick fills the last stop of the chain, so no further stop is armed.
    EXPECT_FALSE(p->armed_stop);
    EXPECT_FALSE(p->chain_stops);
    // Water disarms and sends nothing.
    p->chain_stops = true;
    p->armed_stop = 1;
    EXPECT_TRUE(pick(2, 2).empty());
    EXPECT_FALSE(p->armed_stop);
    EXPECT_FALSE(p->chain_stops);
    // Back while a stop waits ends the chain.
    p->page = Page::ship;
    p.click(59005, s, c);
    EXPECT_TRUE(p->chain_stops);
    EXPECT_TRUE(p->back());
    EXPECT_FALSE(p->chain_stops);
    EXPECT_FALSE(p->picking());
    // A cart's overview has one page.
    p->refresh(s, c);
    EXPECT_TRUE(disabled(p->route_page_panel, 58303));
    // The wheel reports the turn as handled though the single page cannot change, unlike the
    // layout without arrows, where it returns false.
    EXPECT_TRUE(p->wheel(-1));
    EXPECT_EQ(p->route_page, 0);
}

}  // namespace
}  // namespace tavro_test::panels
