/*
 * Checks the ship panel from its building out of the sample layouts to the orders its pages send.
 * Most tests build a ShipTown, alter a ship, refresh the panel with a selection and then read
 * gadgets or press them; a press changes the panel's page or returns orders, and the next refresh
 * fits the page to the world. Tables of cases hold a setup function and the expected outcome, with
 * a fresh town for each case. The page tests set the panel's fields directly, and one long test
 * drives damaged ships through the pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <variant>

#include "tests/app/panels/ship_fixture.h"
#include "ui/catalogue.h"

namespace tavro_test::panels {
namespace {

using tavro::ui::PanelEvent;
using Page = tp::ShipPanel::Page;

// Reports a missing id but lets the test go on with an empty gadget, which is static so that the
// returned reference stays valid. Otherwise the reference points into the layout, which must
// outlive it.
const ta::Gadget& gadget(const ta::GadgetLayout& layout, std::int32_t id) {
    const ta::Gadget* g = layout.find(id);
    EXPECT_NE(g, nullptr) << id;
    static const ta::Gadget none;
    return g != nullptr ? *g : none;
}

// Left, top, width and height, so that one comparison covers a gadget's whole place.
std::array<std::int32_t, 4> box(const ta::Gadget& g) {
    return {g.position[0], g.position[1], g.size[0], g.size[1]};
}

// --- building ---

TEST(ShipPanelBuild, ExtendsTheRouteLayoutWithTheMusicArrows) {
    ShipPanelUnderTest p;
    ASSERT_TRUE(p->route_extended);
    const ta::GadgetLayout written = *sample_layout("ROUTE.GAD");
    const ta::GadgetLayout music = *sample_layout("MUSIK.GAD");
    const ta::GadgetLayout& built = p->route_page_panel.layout();
    // Rows move up by 4 (d - 1).
    for (const std::int32_t id : {58001, 58012, 58044, 58154, 58233}) {
        SCOPED_TRACE(id);
        // The last digit of the id is the row d. Row 1 stays, 58012 moves up 4, 58233 moves up 8,
        // and 58044 and 58154 move up 12. The room this frees at the bottom takes the added
        // buttons.
        EXPECT_EQ(gadget(built, id).position[1], gadget(written, id).position[1] - 4 * (id % 10 - 1));
    }
    const ta::Gadget row = gadget(built, 58154);
    // The added buttons stand 4 pixels below the fourth row, measured after it has moved.
    const std::int32_t top = row.position[1] + row.size[1] + 4;
    const ta::Gadget name = gadget(built, 58011);
    // The added buttons end at the right edge of the name gadget and are laid out from there
    // towards the left.
    const std::int32_t right = name.position[0] + name.size[0];
    const ta::Gadget stop = gadget(built, 58041);
    const ta::Gadget back = gadget(built, 58304);
    EXPECT_EQ(box(back), (std::array{stop.position[0], top, 36, 25}));
    EXPECT_EQ(back.graphic, written.constant("GFXSHIPLIST").value() + 2);
    const ta::Gadget next = gadget(music, 49011);
    const ta::Gadget previous = gadget(music, 49012);
    // The arrows keep their size from the music layout and are centred in a strip 26 high: one 20
    // high would start 3 below the top.
    EXPECT_EQ(box(gadget(built, 58303)),
              (std::array{right - next.size[0], top + (26 - next.size[1]) / 2, next.size[0], next.size[1]}));
    const std::int32_t previous_x = right - next.size[0] - previous.size[0] - 4;
    EXPECT_EQ(box(gadget(built, 58302)), (std::array{previous_x, top + (26 - previous.size[1]) / 2,
                                                     previous.size[0], previous.size[1]}));
    // The first button is 36 wide and 2 pixels stay free beside it. The middle button fills what
    // is left, up to 4 pixels before the previous arrow.
    const std::int32_t start = stop.position[0] + 38;
    EXPECT_EQ(box(gadget(built, 58301)), (std::array{start, top, previous_x - start - 4, 26}));
    EXPECT_EQ(gadget(built, 58301).kind, 5);
    for (std::int32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        // Three gadgets lie on top of each other at the right end of each row: two of 26 by 18 and
        // one of 24 by 16, set in by a pixel on each side, which leaves a rim.
        const ta::Gadget q = gadget(built, 58201 + r);
        const std::int32_t x = q.position[0] + q.size[0];
        EXPECT_EQ(box(gadget(built, 58311 + r)), (std::array{x - 26, q.position[1], 26, 18}));
        EXPECT_EQ(box(gadget(built, 58321 + r)), (std::array{x - 26, q.position[1], 26, 18}));
        EXPECT_EQ(box(gadget(built, 58331 + r)), (std::array{x - 25, q.position[1] + 1, 24, 16}));
        EXPECT_EQ(gadget(built, 58321 + r).colour, (std::array{238, 238}));
        EXPECT_EQ(gadget(built, 58331 + r).colour, (std::array{173, 173}));
    }
    for (std::int32_t i = 0; i < 8; ++i) {
        for (std::int32_t j = 0; j < 6; ++j) {
            // Eight cells in two columns: even i copies the gadgets from 58101, odd i those from
            // 58201, and each pair of cells lies 76 lower than the last. For i = 5 and j = 2
            // gadget 58435 is a copy of 58221, moved down by 2 * 76 = 152.
            const ta::Gadget from = gadget(built, (i % 2 == 0 ? 58101 : 58201) + 10 * j);
            const ta::Gadget copy = gadget(built, 58410 + 10 * j + i);
            EXPECT_EQ(copy.position[0], from.position[0]);
            EXPECT_EQ(copy.position[1], from.position[1] + (i / 2) * 76) << i << " " << j;
        }
    }
}

TEST(ShipPanelBuild, WithoutMusicTheRouteStaysAsWrittenAndTheWheelIsNotUsed) {
    ShipPanelUnderTest p(sample_ship_layouts(false, true));
    EXPECT_FALSE(p->route_extended);
    // None of the four buttons made with the music arrows may exist, since their pictures and
    // sizes come from the layout that is absent.
    for (std::int32_t id = 58301; id <= 58304; ++id)
        EXPECT_EQ(p->route_page_panel.layout().find(id), nullptr);
    EXPECT_EQ(p->route_page_panel.layout().find(58001)->position,
              sample_layout("ROUTE.GAD")->find(58001)->position);
    // Without the extension the route page does not take the wheel, so the caller learns that the
    // turn was not used.
    p->page = Page::route;
    EXPECT_FALSE(p->wheel(1));
}

TEST(ShipPanelBuild, ThePirateDealGetsTheTransferArrowsBesideItsRow) {
    ShipPanelUnderTest p;
    const ta::GadgetLayout transfer = *sample_layout("TRANSFER.GAD");
    const ta::GadgetLayout& deal = p->deal_page.layout();
    const ta::Gadget row = gadget(deal, 55031);
    const ta::Gadget end = gadget(deal, 55033);
    const ta::Gadget left = gadget(transfer, 45007);
    const ta::Gadget right = gadget(transfer, 45008);
    // Both arrows are centred on the middle of the row.
    const std::int32_t middle = row.position[1] + row.size[1] / 2;
    // The left arrow ends where the row begins. The lower bound of 0 keeps it on the panel when
    // the row starts closer to the edge than the arrow is wide.
    EXPECT_EQ(box(gadget(deal, 55041)), (std::array{std::max(0, row.position[0] - left.size[0]),
                                                    middle - left.size[1] / 2, left.size[0], left.size[1]}));
    // The right arrow overlaps the last gadget of the row by 3 pixels.
    EXPECT_EQ(box(gadget(deal, 55042)),
              (std::array{end.position[0] + end.size[0] - 3, middle - right.size[1] / 2, right.size[0],
                          right.size[1]}));
}

TEST(ShipPanelBuild, StartsWithTheFirstTabAndStepsSelectedAndItsSpriteBases) {
    ShipPanelUnderTest p;
    // A first tab and a first step are selected before any refresh, so the pages have a valid
    // choice as soon as they open.
    EXPECT_TRUE(p->transfer_page.selected(45003));
    EXPECT_TRUE(p->transfer_page.selected(45141));
    EXPECT_TRUE(p->trade_page.selected(33003));
    EXPECT_FALSE(shown(p->ship_page, 38111));
    const ta::GadgetLayout ship = *sample_layout("SHIP.GAD");
    // Sprite numbers are counted from these bases, for example ware_sheet plus the ware's number,
    // so a wrong base would shift each picture drawn from it.
    EXPECT_EQ(p->ware_sheet, ship.constant("GFXWARE").value());
    EXPECT_EQ(p->empty_ware_sprite, ship.constant("GFXWARELEER").value() + 5);
    EXPECT_EQ(p->ship_sheet, ship.constant("GFXSHIP").value());
    EXPECT_EQ(p->stop_sprite, sample_layout("ROUTE.GAD")->find(58041)->graphic);
    EXPECT_EQ(p->mode_sprite, sample_layout("ROUTE.GAD")->find(58151)->graphic);
    EXPECT_EQ(p->page, Page::ship);
    EXPECT_TRUE(p->has_cart_page);
}

// --- the page machine ---

TEST(ShipPanelPages, BackStepsBackAndTheWheelByPage) {
    // The fields up to cart set the panel up and the rest is expected. route_page_after is the
    // route page after the wheel and not after back().
    struct Case {
        const char* name;
        std::uint8_t page;
        bool detail;
        bool armed;
        bool copying;
        bool cart;
        bool back;
        std::uint8_t page_after;
        bool steps_back;
        bool wheel;
        std::uint8_t route_page_after;
    };
    const Case cases[] = {
        {"ship page", Page::ship, false, false, false, false, false, Page::ship, false, false, 1},
        {"transfer", Page::transfer, false, false, false, false, true, Page::ship, false, false, 1},
        {"trade", Page::trade, false, false, false, false, true, Page::ship, false, false, 1},
        {"route overview", Page::route, false, false, false, false, true, Page::ship, true, true, 0},
        {"route detail", Page::route, true, false, false, false, true, Page::route, true, false, 1},
        {"own stock", Page::own_stock, false, false, false, false, true, Page::route, true, false, 1},
        {"foreign lists", Page::foreign_lists, false, false, false, false, true, Page::route, true, false, 1},
        {"pirates", Page::pirates, false, false, false, false, true, Page::ship, false, false, 1},
        {"deal", Page::pirate_deal, false, false, false, false, true, Page::pirates, false, false, 1},
        {"armed stop", Page::route, false, true, false, false, true, Page::route, true, true, 0},
        {"copying", Page::route, false, false, true, false, true, Page::route, true, true, 0},
        {"cart overview", Page::route, false, false, false, true, true, Page::ship, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipPanelUnderTest p;
        p->page = c.page;
        p->detail = c.detail;
        // Stop 5 belongs to the second route page, as four stops go on a page and 5 / 4 is 1.
        // Leaving the detail view has to show that page.
        p->detail_stop = 5;
        p->route_page = 1;
        p->is_cart = c.cart;
        // An armed stop or a copy in progress is a pick on the map. Back gives up the pick first
        // and stays on the route page; without one it would leave for the ship page.
        if (c.armed) p->armed_stop = 2;
        p->copy_picking = c.copying;
        // Asked first, while the panel is still as set up, because the wheel and back() change it.
        EXPECT_EQ(p->steps_back(), c.steps_back);
        // The wheel turns towards page 0 for a step up.
        EXPECT_EQ(p->wheel(2), c.wheel);
        EXPECT_EQ(p->route_page, c.route_page_after);
        // The wheel may have turned to page 0, so the page is set again before back() is tried.
        p->route_page = 1;
        EXPECT_EQ(p->back(), c.back);
        EXPECT_EQ(p->page, c.page_after);
        if (c.detail) {
            EXPECT_FALSE(p->detail);
            EXPECT_EQ(p->route_page, 1);
        }
        // Holds for all cases: whatever was being picked, one step back ends it.
        EXPECT_FALSE(p->picking());
    }
}

TEST(ShipPanelPages, EscapeOnTheDealGoesToThePiratesThenTheShipThenIsNotTaken) {
    ShipPanelUnderTest p;
    p->page = Page::pirate_deal;
    EXPECT_TRUE(p->back());
    EXPECT_EQ(p->page, Page::pirates);
    EXPECT_TRUE(p->back());
    EXPECT_EQ(p->page, Page::ship);
    // False tells the caller that the panel had nothing to close and the key is free for other
    // use.
    EXPECT_FALSE(p->back());
}

TEST(ShipPanelPages, ACartsWheelKeepsThePageAndZeroStepsAreNotUsed) {
    ShipPanelUnderTest p;
    p->page = Page::route;
    p->is_cart = true;
    // A cart has just the first route page. The wheel is still taken, so it does not reach
    // anything else, but the page stays 0.
    EXPECT_TRUE(p->wheel(-3));
    EXPECT_EQ(p->route_page, 0);
    p->is_cart = false;
    // A turn of three steps ends on the last page, 1, and not on 3.
    EXPECT_TRUE(p->wheel(-3));
    EXPECT_EQ(p->route_page, 1);
    EXPECT_FALSE(p->wheel(0));
}

TEST(ShipPanelPages, ANewSerialResetsTheSameKeepsAndTheTradeCityStays) {
    ShipTown t;
    ShipPanelUnderTest p;
    const auto c = t.context();
    p->refresh(ShipTown::selected(kAtKontor, 1), c);
    // These fields are set by hand after the first refresh, because that refresh brings in a new
    // serial and would reset the page and the hold.
    p->page = Page::route;
    p->hold = 3;
    p->trade_city = tp::CityKey{0, 0};
    p->tab_scroll = {0, 0, 2, 1};
    p->refresh(ShipTown::selected(kAtKontor, 1), c);
    EXPECT_EQ(p->page, Page::route);
    EXPECT_EQ(p->hold, 3);
    // A new serial means a new selection, even of the same ship. Page and hold start over, while
    // the trade city and the scrolled tabs belong to the player's habits and are kept.
    p->refresh(ShipTown::selected(kAtKontor, 2), c);
    EXPECT_EQ(p->page, Page::ship);
    EXPECT_EQ(p->hold, 0);
    EXPECT_EQ(p->trade_city, (tp::CityKey{0, 0}));
    EXPECT_EQ(p->tab_scroll, (std::array{0, 0, 2, 1}));
}

TEST(ShipPanelPages, DescribeTellsThePageTheConsumerTabAndTheSelectedRowsWare) {
    ShipTown t;
    ShipPanelUnderTest p;
    // Fills a new view on each call, so that a field the panel does not set cannot carry over from
    // an earlier reading.
    const auto read = [&p] {
        tp::TutorialView v;
        p->describe(v);
        return v;
    };
    EXPECT_EQ(read().ship_page, 0);
    p->page = Page::transfer;
    EXPECT_EQ(read().ship_page, 1);
    EXPECT_FALSE(read().consumer_goods);
    EXPECT_EQ(read().goods_row, 0);  // no row selected
    // The first tab is switched off before the third is switched on, which leaves the third as the
    // chosen one.
    p->transfer_page.set_selected(45141, false);
    p->transfer_page.set_selected(45143, true);
    p->tab_scroll[2] = 4;
    p->transfer_page.set_selected(45031, true);
    EXPECT_TRUE(read().consumer_goods);
    // The tab starts at ware 14: scrolled by 4, its first row is ware 18 and its fourth row 21.
    // Scrolled by 5 the fourth row would be 22, past the tab's last ware, and 0 is told as when no
    // row is selected.
    EXPECT_EQ(read().goods_row, 18);
    p->transfer_page.set_selected(45034, true);
    EXPECT_EQ(read().goods_row, 21);
    p->tab_scroll[2] = 5;  // the last row lies past the tab's wares
    EXPECT_EQ(read().goods_row, 0);
    p->page = Page::trade;
    EXPECT_EQ(read().ship_page, 2);
    // The route, stock and pirate pages are not told apart and give the same number.
    for (const std::uint8_t page : {Page::route, Page::own_stock, Page::pirates, Page::pirate_deal}) {
        p->page = page;
        EXPECT_EQ(read().ship_page, 3);
    }
}

// --- the context ---

TEST(ShipPanelContext, WhatLiesAroundTheShip) {
    struct Case {
        const char* name;
        std::uint32_t ship;
        // A plain function pointer, so the setups below must be lambdas that capture nothing.
        void (*setup)(ShipTown&);
        bool foreign, under_way, own_store, trade_store, pirate_store, yard;
        std::optional<tp::CityKey> store;
    };
    const auto none = [](ShipTown&) {};
    // A ship at the pirates finds their store without any trade agreement, and trade_store is
    // added once there is one. A cart beside the same city needs the agreement even to have a
    // store city, and pirate_store stays false for it.
    const Case cases[] = {
        {"at the own Kontor", kAtKontor, none, false, false, true, false, false, false, tp::CityKey{0, 0}},
        {"under way", kAtKontor,
         [](ShipTown& t) {
             // Remaining steps are one sign of being under way and a running activity is another.
             // Either one alone takes the store out of reach.
             t.ship(kAtKontor).steps = {1, 2};
         },
         false, true, false, false, false, false, std::nullopt},
        {"sailing a run", kAtKontor, [](ShipTown& t) { t.ship(kAtKontor).activity = 1; }, false, true, false,
         false, false, false, std::nullopt},
        {"a rival's", kRival, none, true, false, false, false, false, false, std::nullopt},
        {"at the yard", kAtYard, none, false, false, false, false, false, true, std::nullopt},
        {"under way at the yard", kAtYard, [](ShipTown& t) { t.ship(kAtYard).activity = 2; }, false, true,
         false, false, false, false, std::nullopt},
        {"under way at the yard, remote repair", kAtYard,
         [](ShipTown& t) {
             t.ship(kAtYard).activity = 2;
             // This rule lifts the need to rest for the yard alone; the ship still counts as under
             // way and has no store.
             t.world.rule_copy.bugs.remote_repair = true;
         },
         false, true, false, false, false, true, std::nullopt},
        {"at the pirates", kAtPirates, none, false, false, false, false, true, false, tp::CityKey{0, 1}},
        {"at the pirates, trading", kAtPirates, [](ShipTown& t) { t.trade(0, 1); }, false, false, false, true,
         true, false, tp::CityKey{0, 1}},
        {"a cart at its own city", kOwnCart, none, false, false, true, false, false, false,
         tp::CityKey{0, 0}},
        {"a cart at a foreign city", kForeignCart, [](ShipTown& t) { t.trade(0, 1); }, false, false, false,
         true, false, false, tp::CityKey{0, 1}},
        {"a cart at a city it may not trade with", kForeignCart, none, false, false, false, false, false,
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipTown t;
        c.setup(t);
        const tp::ShipPanel::Context got = tp::ShipPanel::context_of(t.ship(c.ship), t.context());
        EXPECT_EQ(got.foreign, c.foreign);
        EXPECT_EQ(got.under_way, c.under_way);
        EXPECT_EQ(got.own_store, c.own_store);
        EXPECT_EQ(got.trade_store, c.trade_store);
        EXPECT_EQ(got.pirate_store, c.pirate_store);
        EXPECT_EQ(got.repair_yard.has_value(), c.yard);
        EXPECT_EQ(got.store_city, c.store);
        if (c.yard) {
            // The yard is given in the coordinates of its island, as a repair order needs them,
            // although the ship lies at world position (30, 17).
            EXPECT_EQ(got.repair_yard->x, 19);
            EXPECT_EQ(got.repair_yard->y, 0);
        }
    }
}

TEST(ShipPanelContext, TheTransferPageFallsBackWhenTheShipSailsUnlessTradingFromAfar) {
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote);
        ShipTown t;
        t.world.rule_copy.bugs.remote_trade = remote;
        ShipPanelUnderTest p;
        const auto s = ShipTown::selected(kAtKontor);
        p->refresh(s, t.context());
        p.click(38018, s, t.context());
        EXPECT_EQ(p->page, Page::transfer);
        // Setting steps makes the ship sail. The page does not change at that moment but at the
        // next refresh, which checks again what is in reach.
        t.ship(kAtKontor).steps = {1, 2, 3};
        p->refresh(s, t.context());
        EXPECT_EQ(p->page, remote ? Page::transfer : Page::ship);
    }
}

// --- the ship page ---

TEST(ShipPage, ShowsTheButtonsOfWhatLiesAround) {
    struct Case {
        const char* name;
        std::uint32_t ship;
        void (*setup)(ShipTown&);
        // The two lists name the gadgets a case is about. One that stands in neither list is not
        // checked for that case.
        std::vector<std::int32_t> visible;
        std::vector<std::int32_t> hidden;
    };
    const auto none = [](ShipTown&) {};
    // Repair (38003) needs both damage and a yard: 500 of 1000 hit points show it, full health
    // hides it. An own ship for sale gives up its route and scuttle buttons for the price gadgets.
    // A foreign ship shows its holds and price when it is for sale, but not the slider that would
    // change the price.
    const Case cases[] = {
        {"resting at the Kontor",
         kAtKontor,
         none,
         {38018, 38020, 38021, 38025, 38004, 38006, 38051, 38054},
         {38005, 38019, 38022, 38003, 38011, 38015, 38055}},
        {"under way",
         kAtKontor,
         [](ShipTown& t) { t.ship(kAtKontor).steps = {1}; },
         {38022},
         {38018, 38005, 38019, 38017, 38003}},
        {"damaged at the yard",
         kAtYard,
         [](ShipTown& t) { t.ship(kAtYard).hit_points = 500; },
         {38003},
         {38018}},
        {"undamaged at the yard", kAtYard, none, {}, {38003}},
        {"damaged under way",
         kAtYard,
         [](ShipTown& t) {
             t.ship(kAtYard).hit_points = 500;
             t.ship(kAtYard).activity = 1;
         },
         {38022},
         {38003}},
        {"damaged under way, remote repair",
         kAtYard,
         [](ShipTown& t) {
             t.ship(kAtYard).hit_points = 500;
             t.ship(kAtYard).activity = 1;
             t.world.rule_copy.bugs.remote_repair = true;
         },
         {38003, 38022},
         {}},
        {"at the pirates", kAtPirates, none, {38019}, {38005}},
        {"own, for sale",
         kAtKontor,
         [](ShipTown& t) { t.ship(kAtKontor).for_sale = true; },
         {38004, 38011, 38012, 38013, 38014, 38015, 38016},
         {38020, 38021, 38025}},
        {"foreign, not for sale",
         kRival,
         none,
         {38002},
         {38004, 38006, 38007, 38009, 38015, 38051, 38091, 38020, 38023}},
        {"foreign, for sale",
         kRival,
         [](ShipTown& t) { t.ship(kRival).for_sale = true; },
         {38004, 38015, 38016, 38051, 38091},
         {38011, 38012, 38006}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipTown t;
        c.setup(t);
        ShipPanelUnderTest p;
        p->refresh(ShipTown::selected(c.ship), t.context());
        const tavro::ui::Panel& page = p->panel();
        // Compares addresses: panel() must hand out the ship page itself, since the checks below
        // read its state.
        EXPECT_EQ(&page, &p->ship_page);
        for (const std::int32_t id : c.visible) EXPECT_TRUE(shown(page, id)) << id;
        for (const std::int32_t id : c.hidden) EXPECT_FALSE(shown(page, id)) << id;
    }
}

TEST(ShipPage, ShowsNameConditionCannonsSaleAndHolds) {
    ShipTown t;
    ts::Ship& s = t.ship(kAtKontor);
    s.hit_points = 250;
    s.cannons = 3;
    s.for_sale = true;
    s.sale_factor = 192;
    // A hold's amount is in 32nds of a tonne and 1600 of them, 50 t, fill it. So 800 is half a
    // bar, and 2000 is more than the bar can show.
    s.cargo[0] = ts::CargoSlot{kCloth, 800, 0, 0};
    s.cargo[1] = ts::CargoSlot{kCannonWare, 2000, 0, 0};
    ShipPanelUnderTest p;
    p->refresh(ShipTown::selected(kAtKontor), t.context());
    const tavro::ui::Panel& page = p->ship_page;
    EXPECT_EQ(page.states[*page.layout().index_of(38002)].text, "Ship 1");
    EXPECT_EQ(page.states[*page.layout().index_of(38007)].text, "3");
    EXPECT_EQ(page.slider(38009, 0, 1000), 250);
    // The sale slider runs from 0 to 384, the range of the price factor, so 192 stands in the
    // middle.
    EXPECT_EQ(page.slider(38012, 0, 384), 192);
    // The price is asked from the simulation, so the label has to match what a buyer would be
    // charged.
    EXPECT_EQ(page.states[*page.layout().index_of(38016)].text,
              "$ " + std::to_string(t.simulation->fleet.sale_price(s)));
    EXPECT_EQ(page.states[*page.layout().index_of(38015)].text, t.line("GAME", 10));
    const auto graphic = [&page](std::int32_t id) {
        return (*page.states[*page.layout().index_of(id)].graphic)[0];
    };
    EXPECT_EQ(graphic(38051), p->ware_sheet + kCloth);
    // The third hold is empty: it shows the picture for an empty hold, and its bar is hidden.
    EXPECT_EQ(graphic(38053), p->empty_ware_sprite);
    EXPECT_EQ(page.slider(38071, 1, 1600), 800);
    EXPECT_EQ(page.slider(38072, 1, 1600), 1600);  // a full bar for more than a hold's worth
    EXPECT_TRUE(shown(page, 38071));
    EXPECT_FALSE(shown(page, 38073));
    EXPECT_FALSE(shown(page, 38055));  // the figure has four holds
}

// Where the repair, pirates and explore buttons stand.
TEST(ShipPage, ThePiratesAndRepairButtonsMoveUpBelowTheHeader) {
    ShipTown t;
    // A single missing hit point already counts as damage.
    t.ship(kAtPirates).hit_points = 999;
    t.ship(kAtPirates).exploring = 5;  // exploring: the progress shows
    ShipPanelUnderTest p;
    p->refresh(ShipTown::selected(kAtPirates), t.context());
    const ta::GadgetLayout ship = *sample_layout("SHIP.GAD");
    const ta::Gadget header = *ship.find(38001);
    // The moved buttons start 2 pixels below the header.
    const std::int32_t top = header.position[1] + header.size[1] + 2;
    const tp::ShipPanel::Context around = tp::ShipPanel::context_of(t.ship(kAtPirates), t.context());
    ASSERT_TRUE(around.pirate_store);
    const auto at = [&p](std::int32_t id) { return *p->ship_page.position(id); };
    const ta::Gadget explore = *ship.find(38023);
    const ta::Gadget progress = *ship.find(38024);
    // The placement checked below holds for these explore states, so any other state would make
    // the comparison pointless.
    ASSERT_LE(around.explore_state, 1);
    {
        EXPECT_EQ(at(38019), std::make_pair(ship.find(38019)->position[0], top));
        EXPECT_EQ(at(38003), std::make_pair(ship.find(38003)->position[0], top));
        // The explore button goes down as far as needed to clear the pirates button, and stays
        // where the layout has it if that is already lower.
        const std::int32_t y = std::max(explore.position[1], top + ship.find(38019)->size[1]);
        EXPECT_EQ(at(38023), std::make_pair(explore.position[0], y));
        // The progress gadget keeps its distance from the explore button and moves along with it.
        EXPECT_EQ(at(38024),
                  std::make_pair(progress.position[0], y + progress.position[1] - explore.position[1]));
    }
    // Elsewhere everything stands where the layout puts it.
    p->refresh(ShipTown::selected(kAtKontor, 2), t.context());
    // The moved places are part of the panel's state, so another ship has to put them back;
    // otherwise they would stay from the ship before.
    EXPECT_EQ(at(38019), std::make_pair(ship.find(38019)->position[0], ship.find(38019)->position[1]));
    EXPECT_EQ(at(38023), std::make_pair(explore.position[0], explore.position[1]));
}

// One press on the ship page. An empty order list means that the press must do nothing.
struct PressCase {
    const char* name;
    std::uint32_t ship;
    std::int32_t id;
    bool shift;
    void (*setup)(ShipTown&);
    std::vector<ts::Command> orders;
};

// Fields not set here keep their defaults. The tests compare whole commands, so those defaults are
// part of what is expected.
ts::ShipCommand command(std::uint32_t ship, std::uint8_t kind) {
    ts::ShipCommand c;
    c.player = 0;
    c.ship = ship;
    c.kind = kind;
    return c;
}

// Lets a table row change single fields within one expression.
template <typename Change>
ts::ShipCommand command(std::uint32_t ship, std::uint8_t kind, Change change) {
    ts::ShipCommand c = command(ship, kind);
    change(c);
    return c;
}

TEST(ShipPage, PressesBecomeOrders) {
    const auto none = [](ShipTown&) {};
    // Gadget 38091 + i belongs to hold i. Hold 1 has 32 units of cannons, a full tonne and enough
    // to mount one. Hold 2 carries soldiers, which are landed. Hold 3 has 31 units, one short of a
    // cannon.
    const auto armed = [](ShipTown& t) {
        ts::Ship& s = t.ship(kAtKontor);
        s.cannons = 2;
        s.cargo[1] = ts::CargoSlot{kCannonWare, 32, 0, 0};
        s.cargo[2] = ts::CargoSlot{kSoldiers, 1, 0, 0};
        s.cargo[3] = ts::CargoSlot{kCannonWare, 31, 0, 0};
    };
    ts::ShipOrder stop;
    stop.ship = kAtKontor;
    ts::RouteEdit start;
    start.ship = kAtKontor;
    // The same button sends op 3 to start the route and op 4 to stop it, depending on whether the
    // route is active.
    start.op = 3;
    ts::RouteEdit halt = start;
    halt.op = 4;
    // Founding from here is sent as a diplomacy order that names the ship, with 255 for both other
    // parties.
    ts::DiplomacyOrder found;
    found.other = 255;
    found.kind = 6;
    found.level = 1;
    found.friendly = true;
    found.ship = kAtKontor;
    found.third = 255;
    // A count of 255 stands for as many as possible. The price buttons change the factor by 1,
    // from 128 to 129, and stay within 0 to 384. At a limit they still send an order with the
    // unchanged factor, unlike the sale slider, which is silent when nothing changed.
    const PressCase cases[] = {
        {"offer for sale", kAtKontor, 38004, false, none, {command(kAtKontor, 4)}},
        {"withdraw the offer",
         kAtKontor,
         38004,
         false,
         [](ShipTown& t) { t.ship(kAtKontor).for_sale = true; },
         {command(kAtKontor, 5)}},
        {"buy a foreign ship not for sale", kRival, 38004, false, none, {}},
        {"buy a foreign ship for sale",
         kRival,
         38004,
         false,
         [](ShipTown& t) { t.ship(kRival).for_sale = true; },
         {command(kRival, 6)}},
        {"a foreign ship's other buttons", kRival, 38025, false, none, {}},
        {"unmount one", kAtKontor, 38006, false, armed, {command(kAtKontor, 1)}},
        {"unmount all",
         kAtKontor,
         38006,
         true,
         armed,
         {command(kAtKontor, 1, [](ts::ShipCommand& c) { c.count = 255; })}},
        {"unmount without cannons", kAtKontor, 38006, false, none, {}},
        {"the cannon count with Shift",
         kAtKontor,
         38007,
         true,
         armed,
         {command(kAtKontor, 1, [](ts::ShipCommand& c) { c.count = 255; })}},
        {"the cannon count alone", kAtKontor, 38007, false, armed, {}},
        {"cheaper at 0",
         kAtKontor,
         38013,
         false,
         [](ShipTown& t) { t.ship(kAtKontor).sale_factor = 0; },
         {command(kAtKontor, 4, [](ts::ShipCommand& c) { c.price_factor = 0; })}},
        {"dearer at 384",
         kAtKontor,
         38014,
         false,
         [](ShipTown& t) { t.ship(kAtKontor).sale_factor = 384; },
         {command(kAtKontor, 4, [](ts::ShipCommand& c) { c.price_factor = 384; })}},
        {"dearer",
         kAtKontor,
         38014,
         false,
         none,
         {command(kAtKontor, 4, [](ts::ShipCommand& c) { c.price_factor = 129; })}},
        {"start the route", kAtKontor, 38020, false, none, {start}},
        {"stop the route",
         kAtKontor,
         38020,
         false,
         [](ShipTown& t) { t.ship(kAtKontor).route_active = true; },
         {halt}},
        {"stop", kAtKontor, 38022, false, none, {stop}},
        {"explore", kAtKontor, 38023, false, none, {ts::ExploreOrder{0, kAtKontor}}},
        {"scuttle", kAtKontor, 38025, false, none, {command(kAtKontor, 8)}},
        {"found a city", kAtKontor, 38017, false, none, {found}},
        {"mount one cannon from a hold",
         kAtKontor,
         38092,
         false,
         armed,
         {command(kAtKontor, 0, [](ts::ShipCommand& c) { c.slot = 1; })}},
        {"mount as many as fit",
         kAtKontor,
         38092,
         true,
         armed,
         {command(kAtKontor, 0, [](ts::ShipCommand& c) { c.count = 255; })}},
        {"31 units of cannons", kAtKontor, 38094, false, armed, {}},
        {"land units", kAtKontor, 38093, false, armed, {ts::UnloadOrder{0, kAtKontor, 2}}},
        {"an empty hold", kAtKontor, 38091, false, none, {}},
        {"repair without a yard", kAtKontor, 38003, false, none, {}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShipTown t;
        c.setup(t);
        ShipPanelUnderTest p;
        auto context = t.context();
        // Shift is read from the context, so the same press can mean one cannon or all of them.
        context.shift = c.shift;
        const auto s = ShipTown::selected(c.ship);
        p->refresh(s, context);
        // Compares the complete list, so an additional order would fail the case as much as a
        // wrong one.
        EXPECT_EQ(p.click(c.id, s, context), c.orders);
    }
}

TEST(ShipPage, RepairFoundingAndThePagesButtons) {
    ShipTown t;
    t.ship(kAtYard).hit_points = 400;
    ShipPanelUnderTest p;
    const auto c = t.context();
    auto s = ShipTown::selected(kAtYard);
    p->refresh(s, c);
    ts::ShipyardOrder repair;
    repair.island = 0;
    repair.x = 19;
    repair.y = 0;
    repair.action = 3;
    repair.active = true;
    // The order names the yard by island and position, and the ship to be repaired by its id.
    repair.repair_ship = kAtYard;
    EXPECT_EQ(p.click(38003, s, c), std::vector<ts::Command>{repair});
    // The same button now stops the repair. There is no refresh in between, so the press itself
    // looks at the ship's current state.
    t.ship(kAtYard).in_repair = 1;
    repair.active = false;
    EXPECT_EQ(p.click(38003, s, c), std::vector<ts::Command>{repair});

    p.click(38017, s, c);
    // Founding at this place leaves a request for the panel's owner to act on. Taking it clears
    // it, so the second call gives nothing and the request is not acted on twice.
    const auto request = p->take_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, tp::PanelRequest::found_city);
    EXPECT_EQ(request->ship, kAtYard);
    EXPECT_FALSE(p->take_request());

    s = ShipTown::selected(kAtKontor, 2);
    t.ship(kAtKontor).cargo[2] = ts::CargoSlot{kCloth, 640, 0, 0};
    p->refresh(s, c);
    EXPECT_TRUE(p.click(38018, s, c).empty());
    EXPECT_EQ(p->page, Page::transfer);
    // Holds 0 and 1 are empty, so the transfer page opens on hold 2, the one with cargo.
    EXPECT_EQ(p->hold, 2);
    EXPECT_EQ(p->trade_city, (tp::CityKey{0, 0}));
    // The trade and pirates buttons need a store city; here there is the own one.
    p->page = Page::ship;
    p.click(38019, s, c);
    EXPECT_EQ(p->page, Page::pirates);
    p->page = Page::ship;
    // Under way the ship has no store city, so the trade button has nothing to open and the page
    // stays.
    t.ship(kAtKontor).steps = {1};
    p.click(38005, s, c);
    EXPECT_EQ(p->page, Page::ship);
}

TEST(ShipPage, TheSaleSliderSendsOnlyAChangedFactor) {
    ShipTown t;
    t.ship(kAtKontor).for_sale = true;
    t.ship(kAtKontor).sale_factor = 96;
    ShipPanelUnderTest p;
    const auto c = t.context();
    const auto s = ShipTown::selected(kAtKontor);
    p->refresh(s, c);
    // The refresh has put the slider at 96, the factor the ship already has, so this event brings
    // no news and sends nothing.
    EXPECT_TRUE(p.click(38012, s, c, PanelEvent::Kind::slide).empty());
    // Moves the slider without the mouse; the next slide event reads its position, 288 of 384, as
    // the new factor.
    p->ship_page.set_slider(38012, 0, 288, 384);
    EXPECT_EQ(
        p.click(38012, s, c, PanelEvent::Kind::slide),
        std::vector<ts::Command>{command(kAtKontor, 4, [](ts::ShipCommand& x) { x.price_factor = 288; })});
}

TEST(ShipPage, TheRouteButtonClearsStopsThatAreNoCitiesAndOpensTheEditor) {
    ShipTown t;
    ts::Ship& s = t.ship(kAtKontor);
    // Stop 0 names a city and stays. Stops 2 and 6 aim at a point and at a ship, which the editor
    // does not show as cities, so they are cleared. The stops left untouched need no order.
    s.route.stops[0].target = ts::Target{ts::Target::kCity, 0, 0};
    s.route.stops[2].target.kind = ts::Target::kPoint;
    s.route.stops[6].target.kind = ts::Target::kShip;
    s.route_active = true;
    // The editor opens on the page with the stop the ship is heading for: 5 / 4 gives page 1.
    s.route_stop = 5;
    ShipPanelUnderTest p;
    const auto c = t.context();
    const auto sel = ShipTown::selected(kAtKontor);
    p->refresh(sel, c);
    std::vector<ts::Command> expected;
    // One clearing order (op 1) for each such stop, from the lowest number up.
    for (const std::uint8_t stop : {2, 6}) {
        ts::RouteEdit e;
        e.ship = kAtKontor;
        e.op = 1;
        e.stop = stop;
        e.once = true;
        expected.emplace_back(e);
    }
    EXPECT_EQ(p.click(38021, sel, c), expected);
    EXPECT_EQ(p->page, Page::route);
    EXPECT_EQ(p->route_page, 1);
    EXPECT_FALSE(p->detail);
}

TEST(ShipPage, HelpLinesWithTheCatalogueTexts) {
    ShipTown t;
    ts::Ship& s = t.ship(kAtKontor);
    s.cannons = 2;
    s.cargo[0] = ts::CargoSlot{kCannonWare, 64, 0, 0};
    s.cargo[1] = ts::CargoSlot{kSoldiers, 1, 0, 0};
    s.cargo[2] = ts::CargoSlot{kCloth, 320, 0, 0};
    ShipPanelUnderTest p;
    const auto c = t.context();
    const auto sel = ShipTown::selected(kAtKontor);
    p->refresh(sel, c);
    const auto bar = [&t](std::size_t line) { return t.line("LEISTE", line); };
    // The count is part of the text, so the help line has to be built from the ship's two cannons.
    const std::string cannons = "2 cannons mounted";
    const std::pair<std::int32_t, std::string> cases[] = {
        {38002, bar(10)},
        {38003, bar(103)},
        {38004, bar(105)},
        {38006, tavro::ui::tr("ship.cannons_unmount", {bar(119)})},
        {38007, tavro::ui::tr("ship.cannons_mounted", {cannons})},
        {38012, bar(118)},
        {38020, bar(111)},
        {38025, bar(238)},
        {38091, tavro::ui::tr("ship.cannon_hold", {"2 t of " + t.line("WARE", kCannonWare)})},
        {38092, t.line("WARE", kSoldiers)},
        {38093, "10 t of " + t.line("WARE", kCloth)},
        {38094, t.line("WARE", 0)},
    };
    for (const auto& [id, line] : cases) EXPECT_EQ(p->help(id, sel, c), line) << id;
    EXPECT_FALSE(p->help(38111, sel, c));
    // No ship has the id 99, so even a gadget with a fixed line has no help.
    EXPECT_FALSE(p->help(38002, ShipTown::selected(99), c));
}

TEST(CartPage, ShowsTheCartAndItsRouteButtonArmsTheNextFreeStop) {
    // Stops 0 up to the one before this number name a city, so the next free stop has the number
    // itself.
    for (const int set : {2, 3}) {
        SCOPED_TRACE(set);
        ShipTown t;
        ts::Ship& cart = t.ship(kOwnCart);
        for (int stop = 0; stop < set; ++stop)
            cart.route.stops[static_cast<std::size_t>(stop)].target = ts::Target{ts::Target::kCity, 0, 0};
        ShipPanelUnderTest p;
        const auto c = t.context();
        const auto sel = ShipTown::selected(kOwnCart);
        p->refresh(sel, c);
        // With its own layout loaded a cart is shown on the cart page in place of the ship page.
        ASSERT_EQ(&p->panel(), &*p->cart_page);
        EXPECT_TRUE(shown(*p->cart_page, 59004));
        EXPECT_FALSE(shown(*p->cart_page, 59003));
        EXPECT_TRUE(shown(*p->cart_page, 59051));
        EXPECT_FALSE(shown(*p->cart_page, 59053));  // a cart has two holds
        // One press does three things without an order: it opens the route page, arms the free
        // stop so that the next click on the map fills it, and turns on chaining of stops.
        EXPECT_TRUE(p.click(59005, sel, c).empty());
        EXPECT_EQ(p->page, Page::route);
        EXPECT_EQ(p->armed_stop, set == 2 ? 2 : 3);
        EXPECT_TRUE(p->chain_stops);
        EXPECT_TRUE(p->picking());
        EXPECT_EQ(p->help(59005, sel, c), std::nullopt);  // the route page has no line for it
    }
}

TEST(CartPage, WithoutItsLayoutACartShowsTheShipPage) {
    ShipTown t;
    ShipPanelUnderTest p(sample_ship_layouts(true, false));
    p->refresh(ShipTown::selected(kOwnCart), t.context());
    EXPECT_EQ(&p->panel(), &p->ship_page);
    // The ship page is borrowed for the cart, but the help for the name still speaks of a cart.
    EXPECT_EQ(p->help(38002, ShipTown::selected(kOwnCart), t.context()), tavro::ui::tr("cart.name_help", {}));
}

}  // namespace
}  // namespace tavro_test::panels

namespace tavro_test::panels {
namespace {

// Every page refreshed, asked for help, clicked and slid at every gadget and
// picked on the map, for ships that a damaged savegame can bring.
TEST(ShipPanelRobustness, BrokenShipsGiveNoCrash) {
    // Each entry damages the town in one way. There are no expectations on values: a pass that
    // ends has shown what it should.
    const std::pair<const char*, void (*)(ShipTown&)> breaks[] = {
        {"as built", [](ShipTown&) {}},
        {"no holds",
         [](ShipTown& t) {
             for (ts::Ship& s : t.world.ships) s.cargo.clear();
         }},
        {"unknown figures and wares",
         [](ShipTown& t) {
             for (ts::Ship& s : t.world.ships) {
                 s.figure = 999;
                 // Twelve slots are more than the four holds of the fixture's ship, and the
                 // largest amount overflows 32 bits as soon as it is multiplied.
                 s.cargo.assign(12, ts::CargoSlot{255, 0xFFFFFFFF, 0, 0});
                 s.cannons = 255;
                 s.hit_points = 0xFFFFFFFF;
                 s.sale_factor = 0xFFFF;
                 s.for_sale = true;
                 s.exploring = 255;
             }
         }},
        {"stops naming no city",
         [](ShipTown& t) {
             for (ts::Ship& s : t.world.ships) {
                 for (ts::RouteStop& stop : s.route.stops) {
                     stop.target = ts::Target{ts::Target::kCity, 500, 200};
                     for (ts::RouteEntry& e : stop.entries) e = ts::RouteEntry{255, 0xFF, 0xFFFFFFFF};
                 }
                 s.route_stop = 255;
                 s.route_active = true;
             }
         }},
        {"owners without a player record",
         [](ShipTown& t) {
             // Cities get an owner for whom there is no record, while one ship stays the player's
             // own, so that the pages for own ships are reached as well.
             for (ts::City& c : t.world.cities) c.owner = 200;
             t.ship(kAtKontor).owner = 0;
             t.ship(kRival).owner = 201;
         }},
        {"yards off the map",
         [](ShipTown& t) {
             t.world.cost_buildings.back().island = 9;
             ts::CostBuilding far;
             far.x = 60000;
             far.y = 60000;
             t.world.add_cost_building(far);
         }},
    };
    for (const auto& [name, broken] : breaks) {
        SCOPED_TRACE(name);
        ShipTown t;
        // Trade is opened before the damage is done, so the trading pages have a partner where the
        // damage leaves one.
        t.trade(0, 1);
        broken(t);
        ShipPanelUnderTest p;
        std::int32_t serial = 0;
        // The last id belongs to no ship, which is what a selection holds after its ship has sunk.
        for (const std::uint32_t id : {kAtKontor, kAtYard, kAtPirates, kRival, kOwnCart, kForeignCart, 77u}) {
            for (std::uint8_t page = 0; page < 8; ++page) {
                // Player 255 has no seat and so owns none of the ships.
                for (const std::uint8_t player : {std::uint8_t{0}, std::uint8_t{255}}) {
                    // A new serial for each pass makes the panel start over, so that nothing
                    // carries over from the page before.
                    const tp::Selection s = ShipTown::selected(id, ++serial);
                    const tp::PanelContext c = t.context(player);
                    std::vector<ts::Command> orders;
                    p->refresh(s, c);
                    // The fields are set after the first refresh, because that one takes in the
                    // new serial and resets the page. The second refresh below then has to cope
                    // with values out of range.
                    p->page = page;
                    p->trade_city = page % 2 == 0 ? std::optional(tp::CityKey{0, 1}) : tp::CityKey{3, 9};
                    p->detail = page % 3 == 0;
                    p->detail_stop = 7;
                    p->ware_stop = page;
                    p->ware_slot = 7;
                    // Both are outside the holds, one above and one below, so neither end may be
                    // used as an index unchecked.
                    p->hold = page % 2 == 0 ? 100 : -1;
                    p->sale_row = 100;
                    p->target_row = 50;
                    p->target_scroll = -9;
                    p->tab_scroll = {-5, 99, 4, 6};
                    p->refresh(s, c);
                    // The page and its gadget count are read anew for each step, because a press
                    // may switch to another page with fewer gadgets.
                    for (std::size_t k = 0; k < p->panel().layout().gadgets.size(); ++k) {
                        const std::int32_t gadget = p->panel().layout().gadgets[k].id;
                        (void)p->help(gadget, s, c);
                        p->clicked({PanelEvent::Kind::click, gadget}, s, c, orders);
                        p->clicked({PanelEvent::Kind::slide, gadget}, s, c, orders);
                        // The next press meets a page that has been fitted to the changed fields.
                        p->refresh(s, c);
                    }
                    // The presses may have ended any pick, so the stop is armed here again. The
                    // first pick is on the map and the second far outside it.
                    p->armed_stop = 7;
                    p->picked(12, 22, s, c, orders);
                    p->copy_picking = true;
                    p->picked(70000, 70000, s, c, orders);
                    (void)p->wheel(-5);
                    (void)p->back();
                    (void)p->take_request();
                    tp::TutorialView view;
                    p->describe(view);
                    // The name editor belongs to the town and outlives the pass, so a rename that
                    // a press has opened must not reach the next one.
                    t.name_edit.cancel();
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavro_test::panels

namespace tavro_test::panels {
namespace {

// What the ship page draws for its holds: each hold's ware picture at its
// icon gadget, and its bar as long as its load's share of a hold.
TEST(ShipPageDrawing, EachHoldsIconAndBar) {
    ShipTown t;
    ts::Ship& s = t.ship(kAtKontor);
    // A full hold, a quarter and an overfull one; hold 2 stays empty to check the picture without
    // a ware.
    s.cargo[0] = ts::CargoSlot{kCloth, 1600, 0, 0};
    s.cargo[1] = ts::CargoSlot{kCannonWare, 400, 0, 0};
    s.cargo[3] = ts::CargoSlot{kSoldiers, 3000, 0, 0};
    ShipPanelUnderTest p;
    p->refresh(ShipTown::selected(kAtKontor), t.context());
    const tavro::ui::Panel& page = p->ship_page;
    const tavro::ui::Fonts fonts{};
    // Collects what one gadget draws. A hidden gadget is not drawn, so its list stays empty.
    const auto drawn = [&](std::int32_t id) {
        std::vector<tavro::ui::DrawItem> items;
        const std::size_t index = *page.layout().index_of(id);
        if (!page.states[index].hidden) page.draw_gadget(items, index, page.state_of(index), fonts);
        return items;
    };
    const ta::GadgetLayout written = *sample_layout("SHIP.GAD");
    // The bases are read from the layout and not from the panel, so a wrong base in the panel
    // shows up here.
    const std::int32_t wares = written.constant("GFXWARE").value();
    const std::int32_t empty = written.constant("GFXWARELEER").value() + 5;
    for (std::int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ts::CargoSlot& hold = s.cargo[static_cast<std::size_t>(i)];
        const ta::Gadget& icon = *written.find(38051 + i);
        const auto icon_items = drawn(38051 + i);
        ASSERT_EQ(icon_items.size(), 1u);
        EXPECT_EQ(icon_items[0].kind, tavro::ui::DrawItem::Kind::sprite);
        EXPECT_EQ(icon_items[0].index, hold.ware != 0 ? wares + hold.ware : empty);
        EXPECT_EQ(icon_items[0].x, icon.position[0]);
        EXPECT_EQ(icon_items[0].y, icon.position[1]);
        const ta::Gadget& bar = *written.find(38071 + i);
        const auto bar_items = drawn(38071 + i);
        if (hold.ware == 0) {
            // An empty hold has no bar at all, not one of height 0.
            EXPECT_TRUE(bar_items.empty());
            continue;
        }
        ASSERT_EQ(bar_items.size(), 1u);
        // The load's share of 50 t, rounded, of the bar's height; more than a hold fills it.
        const std::int32_t height = bar.size[1];
        const std::int64_t load = std::min<std::int64_t>(hold.amount, 1600);
        // Adding 800, half the divisor, rounds to the nearest pixel: a load of 400 in a bar 30
        // high gives (12000 + 800) / 1600 = 8, where 7.5 would otherwise be cut to 7.
        const auto expected = static_cast<std::int32_t>((load * height + 800) / 1600);
        EXPECT_EQ(bar_items[0].h, expected);
        // The bar grows upwards, so its lower edge stays on the gadget's lower edge whatever the
        // load.
        EXPECT_EQ(bar_items[0].y + bar_items[0].h, bar.position[1] + height);
    }
    EXPECT_TRUE(drawn(38055).empty());  // the fifth hold is beyond the ship's four
}

}  // namespace
}  // namespace tavro_test::panels

namespace tavro_test::panels {
namespace {

TEST(ShipPanelContext, WhereACityMayBeFounded) {
    struct Case {
        const char* name;
        void (*setup)(ShipTown&);
        std::uint32_t ship;
        std::uint8_t player;
        bool can_found;
    };
    // The flag is set on the building type, so it counts for each market in the town.
    const auto indestructible = [](ShipTown& t) {
        for (ta::BuildingType& type : t.table.types) {
            if (type.id == town::kMarket) type.destroy_flag = true;
        }
    };
    // The second case is the one in which a foreign city allows founding. The two after it each
    // change one thing, a trade agreement or an unheld seat, and that alone forbids it. The last
    // three add a ship of their own: a free site counts if the island has no city of that player,
    // and the open sea has no island.
    const Case cases[] = {
        {"a foreign market that can be destroyed", [](ShipTown&) {}, kAtPirates, 0, false},
        {"a defenceless foreign city with an indestructible post", indestructible, kAtPirates, 0, true},
        {"the same city trading with the player",
         [](ShipTown& t) {
             // Written out again because a lambda that captured the one above would not convert to
             // the function pointer.
             for (ta::BuildingType& type : t.table.types) {
                 if (type.id == town::kMarket) type.destroy_flag = true;
             }
             t.trade(0, 1);
         },
         kAtPirates, 0, false},
        {"the city of a seat nobody holds",
         [](ShipTown& t) {
             for (ta::BuildingType& type : t.table.types) {
                 if (type.id == town::kMarket) type.destroy_flag = true;
             }
             t.world.players[1].kind = ts::PlayerKind::nobody;
         },
         kAtPirates, 0, false},
        {"a free site on an island with an own city", [](ShipTown& t) { t.add(9, 30, 33, 0); }, 9, 0, false},
        {"a free site on an island without an own city", [](ShipTown& t) { t.add(9, 30, 33, 2); }, 9, 2,
         true},
        {"the open sea", [](ShipTown& t) { t.add(9, 50, 50, 2); }, 9, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipTown t;
        c.setup(t);
        // The player of the context matters as well as the ship: the same site is refused to
        // player 0 and granted to player 2.
        EXPECT_EQ(tp::ShipPanel::context_of(t.ship(c.ship), t.context(c.player)).can_found, c.can_found);
    }
}

TEST(RouteWares, ACartsAmountsFromTheForeignLists) {
    ShipTown t;
    t.trade(0, 1);
    ts::City& pirates = t.world.cities[1];
    // Makes room in the stock up to ware 24 before ware 7 is set below; the trade list is sized to
    // match.
    pirates.ensure_ware(24);
    pirates.trade.resize(25);
    // What the city buys the cart can unload there, and what it sells the cart can load. These two
    // fill one row in each of the two lists.
    pirates.trade[kCloth].buy = 1;
    pirates.trade[7].sell = 1;
    pirates.stock[7] = 800;
    t.ship(kOwnCart).route.stops[0].target = ts::Target{ts::Target::kCity, 0, 1};
    ShipPanelUnderTest p;
    const auto s = ShipTown::selected(kOwnCart);
    const auto c = t.context();
    p->refresh(s, c);
    p.click(59005, s, c);
    // The route page has just been opened. Pages are refreshed after each change so that their
    // rows are filled before one is pressed.
    p->refresh(s, c);
    // The ware button of stop 0 opens the foreign lists because that stop names the pirates' city.
    p.click(58131, s, c);
    ASSERT_EQ(p->page, Page::foreign_lists);
    p->refresh(s, c);
    // The stop is not set and keeps its default, as this is about the first one. The fields are
    // changed step by step below, so what is not mentioned carries over.
    ts::RouteEdit e;
    e.ship = kOwnCart;
    e.op = 2;
    e.ware = kCloth;
    e.unload = true;
    // Unloading takes 10 t, 320 units. Loading ware 7 from the same city further down takes 160
    // units, which is 5 t.
    e.amount = 320;
    e.once = true;
    EXPECT_EQ(p.click(53051, s, c), std::vector<ts::Command>{e});
    p.click(58131, s, c);
    p->refresh(s, c);
    e.ware = 7;
    e.unload = false;
    e.amount = 160;
    EXPECT_EQ(p.click(53091, s, c), std::vector<ts::Command>{e});
    // At its own city a cart's entry takes 10 t.
    t.ship(kOwnCart).route.stops[1].target = ts::Target{ts::Target::kCity, 0, 0};
    // Stop 1 names an own city, so the same kind of button opens the own stock page.
    p.click(58132, s, c);
    ASSERT_EQ(p->page, Page::own_stock);
    p->refresh(s, c);
    // Still a load order, since unload was set to false above; the amount is back at 320.
    e.stop = 1;
    e.ware = 2;
    e.amount = 320;
    EXPECT_EQ(p.click(44081, s, c), std::vector<ts::Command>{e});
}

}  // namespace
}  // namespace tavro_test::panels
