// The producers, trade and routes pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/windows/goods_window.h"
#include "tests/app/windows/goods_fixture.h"

namespace {

namespace tp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;
using namespace tavro_test::goods;

// The text of row r's cell ending (right-aligned) or starting (left) at x.
std::string cell(const std::vector<tu::DrawItem>& items, std::int32_t r, std::int32_t x) {
    // Rows are 30 units high from y 140 and the match is exact, so row 2 is looked up at 200 + (30
    // + 1) / 2 = 215. The row is the visible one, not an index into a scrolled list.
    const tu::DrawItem* t = text_at(items, x, baseline(140 + 30 * r, 30));
    // A missing text must differ from a cell that shows "-" or "0", since the pages use both with
    // a meaning.
    return t != nullptr ? t->text : "(none)";
}

// The colour of the same cell. 99 is no colour of the test style, so a missing cell can't pass for
// a toned one.
std::uint32_t cell_tone(const std::vector<tu::DrawItem>& items, std::int32_t r, std::int32_t x) {
    const tu::DrawItem* t = text_at(items, x, baseline(140 + 30 * r, 30));
    return t != nullptr ? t->colour : 99u;
}

// Sets up one kind of producer per state and reads the table cell by cell. Buildings of one type
// are merged into one row over both islands, so seven of the player's buildings give five rows.
TEST(ProducersPage, KindsInGoodsOrderWithTheirStates) {
    GoodsPage p(1);
    p.producer(kLoom, 0, 0, true, 1, 0, 50);  // cloth: a raw material, after food
    p.producer(kHall, 0, 0, true, 0, 0, 0);   // short of cloth, 0 %
    p.producer(kFarm, 0, 0, false, 0, 0, 0);
    p.producer(kFarm, 1, 0, false, 0, 0, 0);  // every farm switched off
    p.producer(kHall, 0, 1, true, 1, 32, 60);
    p.producer(kHall, 0, 2, true, 1, 32, 60);  // the rival's
    p.producer(kPress, 0, 0, true, 1, 0, 10);  // the package good: in no group, last
    p.producer(kMill, 0, 1, true, 0, 0, 0);    // switched on at 0 %
    const std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(p.window.rows, 5u);
    // One entry a row, not one a good: the farm, the hall and the mill each repeat food.
    EXPECT_EQ(p.window.row_wares, (std::vector<std::uint8_t>{kFood, kFood, kFood, kCloth, kSpice}));
    // Food first, by type id: the farm, then the hall.
    EXPECT_EQ(cell(items, 0, 54), "Farm");
    EXPECT_EQ(cell(items, 0, 300), "2");
    // An average needs at least one building switched on. The mill in row 2 is on at 0 % and so
    // shows "0 %" instead of the dash.
    EXPECT_EQ(cell(items, 0, 462), "-") << "no building switched on";
    EXPECT_EQ(cell_tone(items, 0, 462), static_cast<std::uint32_t>(kInk));
    EXPECT_EQ(cell(items, 0, 520), "0");
    EXPECT_EQ(cell(items, 0, 624), "-");
    EXPECT_EQ(cell_tone(items, 0, 624), static_cast<std::uint32_t>(kDim));
    EXPECT_EQ(cell(items, 0, 662), "2");
    EXPECT_EQ(cell(items, 0, 722), "6") << "3 gold each while switched off";

    EXPECT_EQ(cell(items, 1, 54), "Hall");
    // The rival's hall must stay out: with it the average would be (0 + 60 + 60) / 3 = 40 %.
    EXPECT_EQ(cell(items, 1, 462), "30 %") << "(0 + 60) / 2";
    EXPECT_EQ(cell_tone(items, 1, 462), static_cast<std::uint32_t>(kBad));
    // Of the two halls switched on, the working one counts here and the one short of cloth at x
    // 624.
    EXPECT_EQ(cell(items, 1, 520), "1");
    EXPECT_EQ(cell(items, 1, 624), "1");
    EXPECT_EQ(cell_tone(items, 1, 624), static_cast<std::uint32_t>(kBad));
    // Both halls cost the full 10 gold, the one at a standstill too; only switching off lowers the
    // cost to 3.
    EXPECT_EQ(cell(items, 1, 722), "20");
    EXPECT_EQ(cell(items, 2, 54), "Food") << "the build menu has no name for the mill: its good's";
    EXPECT_EQ(cell(items, 2, 462), "0 %");
    EXPECT_EQ(cell_tone(items, 2, 462), static_cast<std::uint32_t>(kBad));
    EXPECT_EQ(cell(items, 3, 54), "Cloth");
    EXPECT_EQ(cell(items, 3, 462), "50 %");
    EXPECT_EQ(cell(items, 4, 54), "Spice");

    // Bars: none for 0 % and for all off, 30 % in `loss`, 50 % in `medium`.
    EXPECT_TRUE(fills_at(items, {317, 140 + 10, 0, 10}).empty());
    // The frame is 96 wide, which leaves 94 inside for the bar: 30 % gives 28 and 50 % gives 47,
    // both rounded down.
    EXPECT_EQ(fills_at(items, {316, 140 + 9, 96, 1}).size(), 1u) << "the frame stays";
    // Asserted rather than expected, because the next line indexes the result and must not run on
    // an empty vector.
    ASSERT_EQ(fills_at(items, {317, 170 + 10, 28, 10}).size(), 1u);
    EXPECT_EQ(fills_at(items, {317, 170 + 10, 28, 10})[0]->colour, 45u);
    EXPECT_TRUE(fills_at(items, {317, 200 + 10, 0, 10}).empty()) << "0 %: an empty frame";
    EXPECT_EQ(fills_at(items, {316, 200 + 9, 96, 1}).size(), 1u);
    ASSERT_EQ(fills_at(items, {317, 230 + 10, 47, 10}).size(), 1u);
    EXPECT_EQ(fills_at(items, {317, 230 + 10, 47, 10})[0]->colour, 46u);
    const tu::DrawItem* hint = text_at(items, 16, baseline(650, 17));
    ASSERT_NE(hint, nullptr);
    // The costs add up as 2 × 3 for the farms, 2 × 10 for the halls and 10 each for the mill, the
    // loom and the press: 56.
    EXPECT_EQ(hint->text.substr(0, 31), "7 buildings, running costs 56. ");

    // One island: the farm on island 1 only.
    p.window.one_island = true;
    p.window.island = 1;
    // Drawing rebuilds row_wares from the world, so the call is needed even though its items are
    // not looked at.
    p.draw();
    EXPECT_EQ(p.window.row_wares, (std::vector<std::uint8_t>{kFood}));
}

// Checks two things a scrolled list depends on: that a click finds the row of the whole list, and
// that a draw corrects a scroll beyond a list that has become short.
TEST(ProducersPage, ARowOpensItsGoodAndAShrinkingListPullsTheScrollBack) {
    GoodsPage p(1);
    for (int i = 0; i < 10; ++i) p.producer(kLoom, 0, 0, true, 1, 0, 10);
    p.producer(kFarm, 1, 0, true, 1, 0, 10);
    p.draw();
    // Ten looms make one row and the farm the other, so buildings alone can't lengthen the list.
    ASSERT_EQ(p.window.rows, 2u);
    // Twenty kinds of producer are many more than the table has; the rows
    // of a longer list are made by hand.
    p.window.row_wares.assign(20, kCloth);
    // The only food among cloth, so the good that opens tells which index the click used.
    p.window.row_wares[6] = kFood;
    p.window.rows = 20;
    p.window.scroll = 5;
    // The controls of the last draw go and one row is put in by hand. There must be no draw before
    // the click, as it would rebuild the two real rows.
    p.window.form.clear();
    // The id carries the index in the whole list, scroll 5 plus visible row 1. Were the scroll
    // added again, it would be row 11, which is cloth. The box spans y 171 to 199 and so takes the
    // click at 180.
    p.window.form.row(400 + 6, {14, 141 + 30, 706, 28}, false);
    click(p.window, 300, 180);
    EXPECT_TRUE(p.window.detail);
    EXPECT_EQ(p.window.detail_ware, kFood) << "the second row at scroll 5 is row 6";
    // Back to the list, so that the next draw lays out its rows and corrects the scroll.
    p.window.detail = false;
    p.draw();
    EXPECT_EQ(p.window.scroll, 0u) << "two rows fit the page";

    GoodsPage empty(1);
    const std::vector<tu::DrawItem> none = empty.draw();
    EXPECT_NE(text_item(none, "None of your cities has production buildings yet."), nullptr);
    EXPECT_TRUE(empty.window.row_wares.empty());
}

// Amounts are booked in 32nds of a ton and gold in whole pieces. The same bookings are read twice,
// by good in the table and by trading partner below it.
TEST(TradePage, KontorTradeByGoodAndTheTradingPartners) {
    GoodsPage p(3);
    p.book(0, 0, kFood, ts::GoodsFlow::bought, 20);
    p.book(0, 0, kFood, ts::GoodsFlow::paid, 7);
    p.book(0, 0, kCloth, ts::GoodsFlow::sold, 96);
    p.book(0, 0, kCloth, ts::GoodsFlow::earned, 30);
    p.book(0, 0, kCloth, ts::GoodsFlow::earned_from_traders, 30);
    p.book(1, 0, kTools, ts::GoodsFlow::produced, 32);  // no trade: no row
    p.book(0, 2, kTools, ts::GoodsFlow::sold, 320);     // the rival's
    // Bookings go into the running minute, so it is closed before the page is drawn.
    p.close_minutes(1);
    std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(p.window.rows, 2u);
    // Thirteen rows of 30 units from y 140 end at 530, above the partners' lines that start at
    // 570.
    EXPECT_EQ(p.window.visible_rows, 13u);
    EXPECT_EQ(cell(items, 0, 54), "Food");
    // Something was bought, so the cell shows a rounded "0"; the dash in the cloth row means that
    // nothing was bought at all.
    EXPECT_EQ(cell(items, 0, 304), "0") << "20/32 t";
    EXPECT_EQ(cell(items, 0, 384), "7");
    EXPECT_EQ(cell_tone(items, 0, 384), static_cast<std::uint32_t>(kBad));
    EXPECT_EQ(cell(items, 0, 464), "-") << "below a ton no price";
    EXPECT_EQ(cell_tone(items, 0, 464), static_cast<std::uint32_t>(kDim));
    EXPECT_EQ(cell(items, 0, 564), "-");
    EXPECT_EQ(cell(items, 1, 54), "Cloth");
    EXPECT_EQ(cell(items, 1, 564), "3");
    EXPECT_EQ(cell(items, 1, 644), "30");
    EXPECT_EQ(cell_tone(items, 1, 644), static_cast<std::uint32_t>(kGood));
    EXPECT_EQ(cell(items, 1, 722), "10") << "30 gold for 3 t";
    EXPECT_EQ(cell(items, 1, 304), "-");

    // The partners: all earnings from the free trader, the paid gold from
    // other players' ships.
    const auto partner = [&items](std::int32_t y, std::int32_t x) {
        // The partners' lines are 22 units high. The items are captured by reference, so calls
        // after `items` is assigned again read the new page.
        const tu::DrawItem* t = text_at(items, x, baseline(y, 22));
        return t != nullptr ? std::pair{t->text, t->colour} : std::pair{std::string("(none)"), 99u};
    };
    EXPECT_EQ(partner(570, 420), (std::pair{std::string("30"), static_cast<std::uint32_t>(kGood)}));
    EXPECT_EQ(partner(570, 540), (std::pair{std::string("0"), static_cast<std::uint32_t>(kDim)}));
    EXPECT_EQ(partner(570, 660), (std::pair{std::string("+30"), static_cast<std::uint32_t>(kGood)}));
    // What other players paid is the rest of the earnings: 30 earned less 30 from the free trader.
    EXPECT_EQ(partner(592, 420), (std::pair{std::string("0"), static_cast<std::uint32_t>(kDim)}));
    EXPECT_EQ(partner(592, 540), (std::pair{std::string("7"), static_cast<std::uint32_t>(kBad)}));
    EXPECT_EQ(partner(592, 660), (std::pair{std::string("-7"), static_cast<std::uint32_t>(kBad)}));
    // The sum of both partners: 30 - 7 = 23.
    EXPECT_EQ(partner(614, 660), (std::pair{std::string("+23"), static_cast<std::uint32_t>(kGood)}));
    EXPECT_EQ(text_at(items, 16, baseline(650, 17))->text.substr(0, 36),
              "Tons and gold of the last 5 game min");

    // A click opens the good.
    click(p.window, 300, 180);
    EXPECT_TRUE(p.window.detail);
    EXPECT_EQ(p.window.detail_ware, kCloth);

    // Trade with the free trader only.
    GoodsPage trader(3);
    trader.book(0, 0, kCloth, ts::GoodsFlow::sold, 32);
    trader.book(0, 0, kCloth, ts::GoodsFlow::earned, 9);
    trader.book(0, 0, kCloth, ts::GoodsFlow::earned_from_traders, 9);
    trader.close_minutes(1);
    items = trader.draw();
    EXPECT_EQ(partner(592, 420), (std::pair{std::string("0"), static_cast<std::uint32_t>(kDim)}));
    EXPECT_EQ(partner(592, 540), (std::pair{std::string("0"), static_cast<std::uint32_t>(kDim)}));
    // A result of zero has neither a sign nor a gain or loss colour.
    EXPECT_EQ(partner(592, 660), (std::pair{std::string("0"), static_cast<std::uint32_t>(kDim)}));

    GoodsPage quiet(3);
    EXPECT_NE(text_item(quiet.draw(), "No trade at your Kontors in this time."), nullptr);
}

struct Routes : GoodsPage {
    Routes() : GoodsPage(4) {
        // The tests address ships by number in the order they are added here: 1 Dolphin, 2
        // Albatross, 4 Barge. A ship put in between would shift them.
        ship("Dolphin", 0, {{0, 0}, {1, 0}}, {kFood, kCloth});
        // Covers several cases at once: a point as first stop, a city that doesn't exist, more
        // wares than icons fit, and trouble from failed rounds alone, without route_failed.
        ship("Albatross", 0, {{0xFFFF, 0}, {1, 0}, {0, 9}}, {1, 2, 3, 4, 5, 6, 7, 8}).route_fail_rounds = 2;
        ship("Crab", 0, {{0xFFFF, 0}, {0xFFFF, 0}});  // no city stop
        ship("Barge", 0, {{1, 0}, {0xFFFF, 0}, {0, 1}}).route_failed = true;
        ship("Rival", 1, {{0, 2}, {0, 0}});
        ts::Ship& idle = ship("Idle", 0, {{0, 0}, {1, 0}});
        // The helper starts every ship on a running route, so this one is stopped by hand.
        idle.route_active = false;
        ship("Wreck", 0, {{0, 0}, {1, 0}}).sunk = true;
    }
    // The names column from top to bottom. It relies on window.rows, so the page must have been
    // drawn, and on a scroll of 0.
    std::vector<std::string> names(const std::vector<tu::DrawItem>& items) {
        std::vector<std::string> shown;
        for (std::uint64_t r = 0; r < window.rows; ++r)
            shown.push_back(cell(items, static_cast<std::int32_t>(r), 16));
        return shown;
    }
};

TEST(RoutesPage, ShipsOnRoutesWithCityStops) {
    Routes p;
    // No city comes before this stop, so the first one after it is shown: Cairnwick, not the "?"
    // at the end of the route.
    p.world.ship(2)->route_stop = 0;  // before its first city stop
    p.world.ship(4)->route_stop = 1;  // on its point stop: the city before it
    p.world.ship(1)->route_stop = 1;
    std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(p.names(items), (std::vector<std::string>{"Albatross", "Barge", "Dolphin"})) << "by name";
    EXPECT_EQ(cell(items, 0, 196), "Cairnwick - ?") << "a destroyed city is ?";
    EXPECT_EQ(cell_tone(items, 0, 16), static_cast<std::uint32_t>(kBad));
    EXPECT_EQ(cell(items, 0, 452), "Cairnwick");
    EXPECT_EQ(cell(items, 1, 452), "Cairnwick");
    EXPECT_EQ(cell_tone(items, 1, 16), static_cast<std::uint32_t>(kBad)) << "a failed transfer this round";
    EXPECT_EQ(cell(items, 2, 452), "Cairnwick");
    EXPECT_EQ(cell_tone(items, 2, 16), static_cast<std::uint32_t>(kInk));
    // Six icons at most.
    std::size_t icons = 0;
    // Only the first row's icons lie at y 145. That row is the Albatross with its eight wares.
    for (const tu::DrawItem& item : items)
        icons += item.kind == tu::DrawItem::Kind::sprite && item.y == 145 ? 1 : 0;
    EXPECT_EQ(icons, 6u);
    EXPECT_EQ(fills_at(items, {566 + 24 * 5, 144, 22, 22}).size(), 1u);
    EXPECT_EQ(text_at(items, 16, baseline(650, 17))->text.substr(0, 38),
              "3 ships on trade routes, 2 of them wit");
    // A click goes to the ship.
    EXPECT_EQ(click(p.window, 300, 180), tp::kGoodsGoToShip);
    ASSERT_TRUE(p.window.chosen_ship);
    // The click at y 180 hits the second row, the Barge, which is ship 4 although it stands at
    // index 1.
    EXPECT_EQ(p.window.chosen_ship->ship, 4u);
    EXPECT_EQ(p.window.chosen_ship->x, p.world.ship(4)->x);

    // The default order 0 comes last, so each click really changes the order.
    const struct {
        std::uint8_t order;
        std::vector<std::string> names;
    } orders[] = {
        {1, {"Dolphin", "Albatross", "Barge"}},  // "Aberstadt" first, "?" before "Brinkholm"
        {2, {"Dolphin", "Albatross", "Barge"}},  // Aberstadt, then Cairnwick in the ships' order
        {3, {"Albatross", "Barge", "Dolphin"}},
        {0, {"Albatross", "Barge", "Dolphin"}},
    };
    p.world.ship(1)->route_stop = 0;
    for (const auto& o : orders) {
        SCOPED_TRACE(int{o.order});
        p.window.scroll = 3;
        const std::int32_t heading_x[] = {46, 300, 500, 600};
        click(p.window, heading_x[o.order], 120);
        EXPECT_EQ(p.window.route_order, o.order);
        // Checked before the draw, because three rows fit the page and drawing alone would pull
        // the scroll back.
        EXPECT_EQ(p.window.scroll, 0u);
        items = p.draw();
        EXPECT_EQ(p.names(items), o.names);
    }
}

TEST(RoutesPage, OneIslandTroubleFirstAndTheOneShipHint) {
    Routes p;
    p.window.route_order = 3;
    p.world.ship(1)->route_fail_rounds = 0;
    std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(p.names(items), (std::vector<std::string>{"Albatross", "Barge", "Dolphin"}));
    // Now the Albatross is clear and the Dolphin in trouble, so the order must follow the flags
    // and not the names.
    p.world.ship(2)->route_fail_rounds = 0;
    p.world.ship(1)->route_failed = true;
    items = p.draw();
    EXPECT_EQ(p.names(items), (std::vector<std::string>{"Dolphin", "Barge", "Albatross"}))
        << "troubled first, each group in the ships' order";
    // One island: a ship with any city stop there, showing all its stops.
    p.ship("Ferry", 0, {{0, 0}, {0, 1}});
    p.window.one_island = true;
    p.window.island = 1;
    p.window.route_order = 0;
    items = p.draw();
    // The Ferry stops on island 0 only and drops out.
    EXPECT_EQ(p.names(items), (std::vector<std::string>{"Albatross", "Barge", "Dolphin"}));
    EXPECT_EQ(cell(items, 2, 196), "Aberstadt - Cairnwick");
    p.window.island = 0;
    items = p.draw();
    // The Albatross still belongs to island 0, through the stop at the destroyed city.
    EXPECT_EQ(p.names(items), (std::vector<std::string>{"Albatross", "Barge", "Dolphin", "Ferry"}));
    p.world.erase_ships([](const ts::Ship& s) { return s.name != "Barge"; });
    items = p.draw();
    EXPECT_EQ(text_at(items, 16, baseline(650, 17))->text.substr(0, 27), "1 ship on a trade route, 1 ");
    p.world.erase_ships([](const ts::Ship&) { return true; });
    items = p.draw();
    EXPECT_NE(text_item(items, "None of your ships sails a trade route."), nullptr);
    // Without rows no ship may stay behind as the target of a click.
    EXPECT_TRUE(p.window.ship_targets.empty());
}

}  // namespace
