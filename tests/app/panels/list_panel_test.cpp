/*
 * Tests the panel that lists ships or cities on pages of thirteen lines. A refresh turns the world
 * into a snapshot of rows and fills the gadgets from it; clicks and the wheel then change the
 * first row or the sort order, or leave a request that the interface takes. The snapshot is kept
 * for half a second of game time, so a test that changes the world must advance the clock, choose
 * another order or make a new panel before it reads rows again.
 */
#include "app/panels/list_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/world/faction.h"
#include "tests/app/panels/ship_fixture.h"
#include "tests/app/panels/unit_fixture.h"
#include "ui/catalogue.h"

namespace tavro_test::panels {
namespace {

// Both layouts share their offsets: 2 is the heading, 5 and 6 turn to the next and previous page,
// and 31 to 43 are the thirteen names. In the ship list 51 to 63 are the icons, so 61032 names the
// second ship line and 61052 is its icon.
constexpr std::int32_t kShipBase = 61000, kCityBase = 63000;

struct ListUnderTest {
    // Owns the panel; `list` is a second, typed pointer to the same object. It is initialised from
    // `owner`, so `owner` must stay declared first.
    std::unique_ptr<tp::SelectionPanel> owner;
    tp::ListPanel* list = nullptr;

    explicit ListUnderTest(bool ships)
        : owner(tp::make_list_panel(*unit_layout(ships ? "SHIPLIST.GAD" : "STADTLST.GAD"), ships)),
          list(static_cast<tp::ListPanel*>(owner.get())) {}
    tp::ListPanel* operator->() const { return list; }
    void refresh(const tp::PanelContext& c) { list->refresh(tp::Selection{}, c); }
    // Also checks that the list gives no simulation orders, whatever gadget a test clicks.
    void click(std::int32_t id, const tp::PanelContext& c) {
        std::vector<ts::Command> orders;
        list->clicked(tavro::ui::PanelEvent{tavro::ui::PanelEvent::Kind::click, id}, tp::Selection{}, c,
                      orders);
        EXPECT_TRUE(orders.empty());
    }
    bool shown_id(std::int32_t id) const { return shown(list->panel(), id); }
};

// A town whose player 0 owns `count` ships named by their number.
struct Fleet : ShipTown {
    explicit Fleet(std::size_t count) {
        // The ship town brings ships of its own; they go first so that the fleet has exactly
        // `count`.
        world.erase_ships([](const ts::Ship&) { return true; });
        // Ids start at 100. The remainder keeps x between 10 and 29, so ship 120 gets the same x
        // as ship 100.
        for (std::size_t i = 0; i < count; ++i)
            add(static_cast<std::uint32_t>(100 + i), static_cast<std::uint16_t>(10 + i % 20), 19, 0);
    }
};

TEST(ListPanel, PagesOfThirteenLines) {
    struct Case {
        std::size_t ships;
        bool next;
        std::size_t lines_on_second_page;
    };
    // 13 ships just fill a page, 14 put one line on a second page, and 27 fill two pages and start
    // a third.
    for (const Case& c : {Case{13, false, 0}, Case{14, true, 1}, Case{27, true, 13}}) {
        SCOPED_TRACE(c.ships);
        Fleet t(c.ships);
        ListUnderTest list(true);
        list.refresh(t.context());
        EXPECT_EQ(list->rows.size(), c.ships);
        EXPECT_EQ(list.shown_id(kShipBase + 5), c.next);
        EXPECT_FALSE(list.shown_id(kShipBase + 6));
        for (std::int32_t i = 0; i < 13; ++i) {
            EXPECT_TRUE(list.shown_id(kShipBase + 11 + i));
            EXPECT_TRUE(list.shown_id(kShipBase + 31 + i));
            EXPECT_TRUE(list.shown_id(kShipBase + 51 + i));
        }
        // Clicked even where the button is hidden: with 13 ships the click must leave the first
        // row at 0.
        list.click(kShipBase + 5, t.context());
        list.refresh(t.context());
        if (!c.next) {
            EXPECT_EQ(list->first_row, 0U);
            continue;
        }
        EXPECT_EQ(list->first_row, 13U);
        EXPECT_TRUE(list.shown_id(kShipBase + 6));
        // The second page covers rows 13 to 25, so a further page exists from 27 ships on.
        EXPECT_EQ(list.shown_id(kShipBase + 5), c.ships > 26);
        for (std::int32_t i = 0; i < 13; ++i)
            EXPECT_EQ(list.shown_id(kShipBase + 31 + i),
                      static_cast<std::size_t>(i) < c.lines_on_second_page);
        list.click(kShipBase + 6, t.context());
        EXPECT_EQ(list->first_row, 0U);
    }
}

TEST(ListPanel, TheWheelStopsAtTheLastFullPage) {
    Fleet t(27);
    ListUnderTest list(true);
    list.refresh(t.context());
    EXPECT_TRUE(list->wheel(5));  // up at the first page: used, stays
    EXPECT_EQ(list->first_row, 0U);
    // With 27 ships the last full page starts at 27 - 13 = 14. The wheel can stop there although
    // the page buttons move by thirteen.
    EXPECT_TRUE(list->wheel(-100));
    EXPECT_EQ(list->first_row, 14U);
    list.refresh(t.context());
    EXPECT_EQ(list->first_row, 14U);
    EXPECT_FALSE(list.shown_id(kShipBase + 5));
    EXPECT_TRUE(list.shown_id(kShipBase + 6));
    // Negating INT32_MIN or adding it to a row overflows 32 bits; the first row must still end at
    // 14, and at 0 for INT32_MAX.
    EXPECT_TRUE(list->wheel(INT32_MIN));
    EXPECT_EQ(list->first_row, 14U);
    EXPECT_TRUE(list->wheel(INT32_MAX));
    EXPECT_EQ(list->first_row, 0U);
}

TEST(ListPanel, RowsAreRebuiltTwiceASecondOfGameTime) {
    Fleet t(3);
    ListUnderTest list(true);
    t.world.time_ms = 1000;
    list.refresh(t.context());
    t.ship(100).name = "Renamed";
    // 499 ms after the snapshot, one short of the half second.
    t.world.time_ms = 1499;
    list.refresh(t.context());
    EXPECT_EQ(list->rows[0].name, "Ship 100");  // paused or too soon: the snapshot stays
    // A new order rebuilds at once, also while the game stands still.
    list.click(kShipBase + 2, t.context());
    list.refresh(t.context());
    EXPECT_EQ(list->order, 1);
    EXPECT_EQ(list->rows.front().name, "Renamed");
    t.ship(101).name = "Aaa";
    // The new order rebuilt the rows at 1499, so this is exactly 500 ms later, which is enough.
    t.world.time_ms = 1999;
    list.refresh(t.context());
    EXPECT_EQ(list->rows.front().name, "Aaa");
    // A clock that went back (a loaded game) rebuilds too.
    t.ship(102).name = "AAA";
    t.world.time_ms = 10;
    list.refresh(t.context());
    // Capitals sort before small letters here. If case were ignored, "Aaa" of ship 101 would tie
    // with "AAA" and stay in front.
    EXPECT_EQ(list->rows.front().name, "AAA");
    list->opened();
    EXPECT_TRUE(list->stale);
    EXPECT_EQ(list->first_row, 0U);
}

TEST(ListPanel, ShipRowsAndTheirIcons) {
    ShipTown t;
    ts::Ship& route = t.ship(kAtKontor);
    route.route_active = true;
    // A stop other than the first is used: a city at stop 3 is enough to make this a route.
    route.route.stops[3].target.kind = ts::Target::kCity;
    t.ship(kAtYard).activity = 1;
    ts::Ship& hurt = t.ship(kAtPirates);
    hurt.hit_points = 250;
    // The cart counts as under way because it has steps left, while the ship at the yard does so
    // through its activity.
    t.ship(kOwnCart).steps = {1, 2};
    t.ship(kForeignCart).sunk = true;
    ListUnderTest list(true);
    list.refresh(t.context());
    ASSERT_EQ(list->rows.size(), 4U);  // the rival's and the sunk one are left out
    // Icon 0 is a ship on a route, 1 an idle one and 2 one under way.
    EXPECT_EQ(list->rows[0].icon, 0);
    EXPECT_EQ(list->rows[1].icon, 2);
    EXPECT_EQ(list->rows[2].icon, 1);
    EXPECT_EQ(list->rows[3].icon, 2);
    EXPECT_DOUBLE_EQ(list->rows[2].health, 0.25);
    EXPECT_DOUBLE_EQ(list->rows[3].health, 1.0);  // a cart is no ship of the table
    EXPECT_EQ(list->rows[0].x, 12.0);
    EXPECT_EQ(list->rows[0].y, 19.0);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(text_of(list->panel(), kShipBase + 31 + i), list->rows[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(graphic_of(list->panel(), kShipBase + 51 + i),
                  list->row_sprite + list->rows[static_cast<std::size_t>(i)].icon);
    }
    // Four rows fill the names 31 to 34, so 35 is the first empty line.
    EXPECT_FALSE(list.shown_id(kShipBase + 35));
    EXPECT_EQ(text_of(list->panel(), kShipBase + 2), t.line("LEISTE", 214) + " (4)");
    // A route with its switch off is no route.
    route.route_active = false;
    // Half a second passes so that the refresh rebuilds the rows; the ship without a route then
    // falls back to idle.
    t.world.time_ms += 500;
    list.refresh(t.context());
    EXPECT_EQ(list->rows[0].icon, 1);
}

TEST(ListPanel, EachOrderSortsStably) {
    using Row = tp::ListPanel::Row;
    const auto row = [](std::string name, std::int32_t icon, double health, std::optional<std::uint8_t> owner,
                        std::uint32_t people, bool own) {
        Row r;
        r.name = std::move(name);
        r.icon = icon;
        r.health = health;
        r.owner = owner;
        r.inhabitants = people;
        r.own = own;
        return r;
    };
    // The rows hold ties in name, health and inhabitants, so a sort that is not stable shows up.
    // The byte E4 must sort after the plain letters; compared as a signed char it would come
    // first.
    const std::vector<Row> rows = {
        row("b", 0, 0.5, 2, 10, false), row("\xe4", 1, 1.0, std::nullopt, 30, false),
        row("a", 2, 0.25, 1, 20, true), row("ab", 5, 1.0, 0, 30, false), row("b", -3, 0.5, 1, 5, false)};
    // `expected` lists indices into `rows` in sorted order.
    struct Case {
        std::uint8_t order;
        std::vector<std::size_t> expected;
    };
    // In order 3 the health ties keep their places: 0.25 is row 2, 0.5 are rows 0 and 4, and 1.0
    // are rows 1 and 3. Order 4 puts the own row 2 first, then the owners 0, 1 and 2, and the row
    // without an owner last. Order 0 and the unknown order 9 change nothing.
    const Case cases[] = {{0, {0, 1, 2, 3, 4}}, {1, {2, 3, 0, 4, 1}}, {2, {1, 2, 3, 0, 4}},
                          {3, {2, 0, 4, 1, 3}}, {4, {2, 3, 4, 0, 1}}, {5, {1, 3, 2, 0, 4}},
                          {9, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.order});
        std::vector<Row> sorted = rows;
        tp::sort_rows(sorted, c.order);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(sorted[i].name, rows[c.expected[i]].name) << i;
            EXPECT_EQ(sorted[i].health, rows[c.expected[i]].health) << i;
            // Rows 0 and 4 agree in name and health, so a swap of the two is visible in the
            // inhabitants, 10 and 5.
            EXPECT_EQ(sorted[i].inhabitants, rows[c.expected[i]].inhabitants) << i;
        }
    }
}

TEST(ListPanel, HeadingsCycleTheOrders) {
    ShipTown t;
    t.city(2, 2, ts::TilePos{20, 2});
    for (const bool ships : {true, false}) {
        SCOPED_TRACE(ships);
        ListUnderTest list(ships);
        const std::int32_t base = ships ? kShipBase : kCityBase;
        // The ship list steps through orders 1 to 3, the city list through 1, 4 and 5; both end at
        // 0, the World's order.
        const std::vector<std::uint8_t> cycle =
            ships ? std::vector<std::uint8_t>{1, 2, 3, 0} : std::vector<std::uint8_t>{1, 4, 5, 0};
        const std::vector<std::string> keys =
            ships ? std::vector<std::string>{"list.order.name", "list.order.idle", "list.order.damaged"}
                  : std::vector<std::string>{"list.order.name", "list.order.own", "list.order.largest"};
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            list.click(base + 2, t.context());
            EXPECT_EQ(list->order, cycle[i]);
            list.refresh(t.context());
            // The last step is order 0, which has no key of its own: its heading is the title with
            // the number of rows, checked after the loop.
            if (i < keys.size()) {
                EXPECT_EQ(text_of(list->panel(), base + 2), tavro::ui::tr(keys[i]));
            }
        }
        const std::string title = t.line("LEISTE", ships ? 214 : 215);
        EXPECT_EQ(text_of(list->panel(), base + 2), title + " (" + std::to_string(list->rows.size()) + ")");
        list->order = 7;  // not in the cycle: back to the World's order
        list.click(base + 2, t.context());
        EXPECT_EQ(list->order, 0);
    }
    // Pins one real text. If tr handed back the key of a missing entry, the comparisons above
    // would hold all the same.
    EXPECT_EQ(tavro::ui::tr("list.order.largest"), "Largest first");
}

TEST(ListPanel, CitiesTheLocalPlayerSees) {
    // City 0 is player 0's, city 1 the pirates' (player 1), city 2 player 2's.
    ShipTown t;
    t.city(2, 2, ts::TilePos{20, 2});
    t.world.islands[0].explored.clear();
    // Returns the owners of the listed cities. A new panel for each call means that no earlier
    // snapshot can hide a change to the world.
    const auto names = [&](std::uint8_t player) {
        ListUnderTest list(false);
        list.refresh(t.context(player));
        std::vector<std::uint8_t> owners;
        for (const tp::ListPanel::Row& r : list->rows) owners.push_back(*r.owner);
        return owners;
    };
    EXPECT_EQ(names(0), (std::vector<std::uint8_t>{0}));  // no trade, pirate island unexplored
    // A trade treaty brings in the city of player 2; the pirates' city needs the island explored
    // instead.
    t.trade(0, 2);
    EXPECT_EQ(names(0), (std::vector<std::uint8_t>{0, 2}));
    t.world.islands[0].set_explored(0);
    EXPECT_EQ(names(0), (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(names(255), (std::vector<std::uint8_t>{0, 1, 2}));
    // A closed pirate Kontor: a city without its post.
    t.world.cities[1].kontor_x.reset();
    EXPECT_EQ(names(0), (std::vector<std::uint8_t>{0, 2}));
    // Players who are neither human nor computer are not listed.
    t.world.players[2].kind = ts::PlayerKind::nobody;
    EXPECT_EQ(names(0), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(names(255), (std::vector<std::uint8_t>{0}));
    // Without factions no city counts as the pirates'.
    t.world.cities[1].kontor_x = 2;
    t.world.factions.clear();
    // City 1 now counts as an ordinary city of player 1. Player 2 is still nobody, so city 2 stays
    // out.
    EXPECT_EQ(names(255), (std::vector<std::uint8_t>{0, 1}));
}

TEST(ListPanel, CityRowsAndPlaces) {
    ShipTown t;
    // A city without a Kontor position, so its row has to point at the middle of the island.
    t.city(2, 0, std::nullopt);
    t.world.islands[0].explored.clear();  // the pirates' city stays out
    t.world.cities[0].residents = {10, 20};
    // The sum is 0x1000000F0, which in 32 bits would wrap to 240.
    t.world.cities[2].residents = {0xFFFFFFF0U, 0x100U};
    ListUnderTest list(false);
    list.refresh(t.context());
    ASSERT_EQ(list->rows.size(), 2U);
    const ts::WorldIsland& island = t.world.islands[0];
    EXPECT_EQ(list->rows[0].inhabitants, 30U);
    EXPECT_EQ(list->rows[1].inhabitants, 0xFFFFFFFFU);  // saturates
    // The Kontor's tile counts from the island's corner, so the island's own position is added.
    EXPECT_EQ(list->rows[0].x, island.x + 2.0);
    EXPECT_EQ(list->rows[0].y, island.y + 2.0);
    EXPECT_EQ(list->rows[1].x, island.x + island.width / 2.0);
    EXPECT_EQ(list->rows[1].y, island.y + island.height / 2.0);
    EXPECT_TRUE(list->rows[0].own);
    EXPECT_EQ(list->rows[0].ship, 0U);
    // Equal names keep the World's order under order 1.
    t.world.cities[2].name = t.world.cities[0].name = "Same";
    // The change of order also rebuilds the rows, so the new names are read without moving the
    // clock.
    list.click(kCityBase + 2, t.context());
    list.refresh(t.context());
    // 30 inhabitants identify city 0, now that both names are equal.
    EXPECT_EQ(list->rows[0].inhabitants, 30U);
}

TEST(ListPanel, RowClicksAskTheInterface) {
    ShipTown t;
    ListUnderTest ships(true);
    ships.refresh(t.context());
    // Offset 32 is the second name line and so row 1.
    ships.click(kShipBase + 32, t.context());
    const std::optional<tp::PanelRequest> go = ships->take_request();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->kind, tp::PanelRequest::go_to_ship);
    EXPECT_EQ(go->ship, ships->rows[1].ship);
    EXPECT_EQ(go->x, ships->rows[1].x);
    EXPECT_EQ(go->y, ships->rows[1].y);
    // Taking a request clears it, so one click moves the view once.
    EXPECT_FALSE(ships->take_request());
    ships.click(kShipBase + 43, t.context());  // no row there
    EXPECT_FALSE(ships->take_request());

    ListUnderTest cities(false);
    cities.refresh(t.context());
    cities.click(kCityBase + 31, t.context());
    const std::optional<tp::PanelRequest> centre = cities->take_request();
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->kind, tp::PanelRequest::centre_map);
    EXPECT_EQ(centre->ship, 0U);
    EXPECT_EQ(centre->x, cities->rows[0].x);
    // Presses (not clicks) do nothing.
    std::vector<ts::Command> orders;
    cities->clicked(tavro::ui::PanelEvent{tavro::ui::PanelEvent::Kind::press, kCityBase + 31},
                    tp::Selection{}, t.context(), orders);
    EXPECT_FALSE(cities->take_request());
}

TEST(ListPanel, HelpLines) {
    ShipTown t;
    t.ship(kAtYard).activity = 2;
    ListUnderTest ships(true);
    ships.refresh(t.context());
    const tp::PanelContext c = t.context();
    const auto help = [&](tp::ListPanel* l, std::int32_t id) { return l->help(id, tp::Selection{}, c); };
    EXPECT_EQ(help(ships.list, kShipBase + 2), tavro::ui::tr("list.order.help.ships"));
    EXPECT_EQ(help(ships.list, kShipBase + 31), t.line("LEISTE", 221));
    EXPECT_EQ(help(ships.list, kShipBase + 51), t.line("LEISTE", 220));  // idle
    EXPECT_EQ(help(ships.list, kShipBase + 52), t.line("LEISTE", 219));  // under way
    // Changed in the snapshot directly, with no refresh afterwards, because help reads the rows as
    // they stand. A negative icon has a help line of its own.
    ships->rows[2].icon = -4;
    EXPECT_EQ(help(ships.list, kShipBase + 53), t.line("LEISTE", 218));
    // The last icon line has no ship behind it, and without a row there is no help.
    EXPECT_FALSE(help(ships.list, kShipBase + 63));
    EXPECT_FALSE(help(ships.list, kShipBase + 5));
    ListUnderTest cities(false);
    cities.refresh(c);
    EXPECT_EQ(help(cities.list, kCityBase + 2), tavro::ui::tr("list.order.help.cities"));
    // The tenth name line has no city behind it. Unlike the ships' icons, the city lines answer by
    // gadget alone.
    EXPECT_EQ(help(cities.list, kCityBase + 40), t.line("LEISTE", 223));
    EXPECT_EQ(help(cities.list, kCityBase + 63), t.line("LEISTE", 222));
}

}  // namespace
}  // namespace tavro_test::panels
