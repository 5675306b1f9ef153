/*
 * Checks the editor panel's pages for a city's name, stock, trade and single ware, and for a
 * ship's cargo and route. The tests build a model, put a panel directly on a page, then either lay
 * it out and read the widgets by id, kind or position, or press a control and compare the outcome.
 * A press yields a request that carries the wanted change, or moves only the panel's own state,
 * such as its page, scroll or chosen stop. The form reflects the model of the last layout, so a
 * changed model or text needs another layout before widgets are read, while a press is given its
 * model directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/city_ship_models.h"
#include "tests/app/editor_panel/form_probe.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using CityShipPage = tapp::EditorPanel::Page;
using CityShipKind = tapp::EditorRequest::Kind;
using CityShipTone = tui::Form::Tone;
using tavro_test::editor_panel::click;
using tavro_test::editor_panel::loaded_ship;
using tavro_test::editor_panel::model_with;
using tavro_test::editor_panel::probe;
using tavro_test::editor_panel::routed_ship;
using tavro_test::editor_panel::stocked_city;
using tavro_test::editor_panel::trade_of;
using tavro_test::editor_panel::trading_city;
using tavro_test::editor_panel::with_limits;

// The side column's page area: left 12, width 256, top 0 and the height.
tapp::EditorPanel city_ship_panel(CityShipPage page, std::int32_t height = 700) {
    // The page is set without a layout, so the form has no page's widgets until the caller lays
    // the panel out. Tests of the number of rows pass their own height; the others use 700, which
    // is enough for what they show.
    tapp::EditorPanel panel;
    panel.screen_width = 1280;
    panel.screen_height = 1024;
    panel.side_left = 1000;
    panel.height = height;
    panel.page = page;
    return panel;
}

// Finds the widget number `nth`, from 0, among those of one kind, in the form's order. The count
// goes down only on a matching kind, because `&&` skips `nth--` for the others. The pointer refers
// into form.widgets, so it must not be used after that list has changed.
const tui::Form::Widget* city_ship_kind(const tui::Form& form, tui::Form::Widget::Kind kind,
                                        std::size_t nth = 0) {
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == kind && nth-- == 0) return &w;
    }
    return nullptr;
}

// Relies on the title being the first label of a page. Without a label it gives an empty string,
// so a comparison fails with a message instead of following a null pointer.
std::string title_of(const tui::Form& form) {
    const tui::Form::Widget* title = city_ship_kind(form, tui::Form::Widget::Kind::label);
    return title != nullptr ? title->text : std::string();
}

// Takes the first paragraph, which holds the hint or explanation on the pages tested here, and
// gives an empty string when there is none.
std::string paragraph_of(const tui::Form& form) {
    const tui::Form::Widget* p = city_ship_kind(form, tui::Form::Widget::Kind::paragraph);
    return p != nullptr ? p->text : std::string();
}

// The entry (label and value) at that y.
const tui::Form::Widget* entry_at(const tui::Form& form, std::int32_t y) {
    // The kind is tested as well as y because a trade row has a button at the same y as its entry.
    // The y must match exactly, so a row moved by one unit is not found and the result is null.
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::entry && w.rect.y == y) return &w;
    }
    return nullptr;
}

// Collects the ids in the half-open range from `from` up to but not including `to`. An id used
// twice is listed twice, so the size counts widgets and a doubled row would show up in it.
std::vector<std::int32_t> ids_between(const tui::Form& form, std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> ids;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.id >= from && w.id < to) ids.push_back(w.id);
    }
    return ids;
}

tui::MouseButton city_ship_button(bool left) {
    return left ? tui::MouseButton::left : tui::MouseButton::right;
}

}  // namespace

// Every page needs its object: without it the page turns to the selection
// page within the same layout, so no frame shows an empty page.
TEST(EditorCityShipPages, FallBackWithinTheLayoutWhenTheirObjectIsGone) {
    // This ship still has a hold, so only the empty list of wares can turn the cargo page away.
    tapp::EditorShip without_wares = loaded_ship(1600, {{0, "", 0}});
    without_wares.wares.clear();
    // Dropping "Westhafen" leaves the entry "No stop" and one real city. The two stops remain, so
    // it is the number of cities that makes the route page give way.
    tapp::EditorShip one_city = routed_ship(2, 1, 2);
    one_city.targets.pop_back();
    // `page` is where the panel starts and `shown` where it must be after one layout. An empty
    // model has neither city nor ship. The name page needs only a city, so a store of 0 does not
    // turn it away as it does the stock, trade and ware pages.
    const struct Case {
        const char* what;
        CityShipPage page;
        tapp::EditorModel model;
        CityShipPage shown;
    } cases[] = {
        {"name without a city", CityShipPage::city_name, {}, CityShipPage::selection},
        {"name of a city without store", CityShipPage::city_name, model_with(stocked_city(0, 2)),
         CityShipPage::city_name},
        {"stock without a city", CityShipPage::city_goods, {}, CityShipPage::selection},
        {"stock of capacity 0", CityShipPage::city_goods, model_with(stocked_city(0, 2)),
         CityShipPage::selection},
        {"trade of capacity 0", CityShipPage::city_trade, model_with(stocked_city(0, 2)),
         CityShipPage::selection},
        {"ware of capacity 0", CityShipPage::city_ware, model_with(stocked_city(0, 2)),
         CityShipPage::selection},
        {"ware past the trade list", CityShipPage::city_ware, model_with(stocked_city(3200, 2)),
         CityShipPage::city_trade},
        {"cargo without a ship", CityShipPage::ship_cargo, model_with(trading_city()),
         CityShipPage::selection},
        {"cargo with no wares", CityShipPage::ship_cargo, model_with(without_wares), CityShipPage::selection},
        {"route without stops", CityShipPage::ship_route, model_with(routed_ship(0, 1, 0)),
         CityShipPage::selection},
        {"route with one city", CityShipPage::ship_route, model_with(one_city), CityShipPage::selection},
        {"route", CityShipPage::ship_route, model_with(routed_ship(1, 1, 1)), CityShipPage::ship_route},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapp::EditorPanel panel = city_ship_panel(c.page);
        // Index 5 is past the trade list of these cities, which stocked_city leaves empty. With a
        // store the ware page therefore steps back to the trade page, but with capacity 0 it must
        // go on to the selection page.
        panel.city_good = 5;
        panel.layout(c.model);
        EXPECT_EQ(panel.page, c.shown);
        // A second panel starts on the expected page with the same index and model. If the first
        // one had changed only its page value and kept the old page's widgets, the number of
        // widgets or the title would differ.
        tapp::EditorPanel fresh = city_ship_panel(c.shown);
        fresh.city_good = 5;
        fresh.layout(c.model);
        ASSERT_EQ(panel.form.widgets.size(), fresh.form.widgets.size()) << "laid out as the page it became";
        EXPECT_EQ(title_of(panel.form), title_of(fresh.form));
    }
}

// The name page takes a valid name of at most 40 bytes: OK is enabled at
// 40 and disabled at 41, and only a valid name is sent.
TEST(EditorCityShipPages, TheNamePageTakesNamesUpToFortyBytes) {
    const tapp::EditorModel model = model_with(stocked_city(3200, 1));
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_name);
    panel.layout(model);
    EXPECT_EQ(title_of(panel.form), "Rename the city");
    EXPECT_EQ(probe(panel.form, tapp::EditorPanel::kTextField).rect, (tui::Rect{12, 64, 256, 32}));
    // The two buttons share the width of 256: 12 + 125 ends at 137, a gap of 6 follows, and 143 +
    // 125 ends at 268, the right edge of the text field above.
    EXPECT_EQ(probe(panel.form, 17).rect, (tui::Rect{12, 102, 125, 30}));
    EXPECT_EQ(probe(panel.form, 89).rect, (tui::Rect{143, 102, 125, 30}));
    EXPECT_EQ(probe(panel.form, 89).text, "Cancel");
    EXPECT_FALSE(probe(panel.form, 17).enabled) << "an empty name";

    panel.focus_text();
    // The field keeps all 41 bytes, as the size check confirms. The limit is thus kept by the OK
    // button and its press, not by cutting the text while it is typed.
    panel.type(std::string(41, 'a'));
    ASSERT_EQ(panel.text.size(), 41u);
    panel.layout(model);
    EXPECT_FALSE(probe(panel.form, 17).enabled);
    // Pressed by id although the button is disabled: the press has to check the name itself, send
    // nothing and leave the page open.
    EXPECT_FALSE(panel.press(17, model, true));
    EXPECT_EQ(panel.page, CityShipPage::city_name);

    // Key 8 takes one byte off the end, which brings the text from 41 to 40. The button changes
    // only with the layout that follows.
    panel.key(8);
    panel.layout(model);
    EXPECT_TRUE(probe(panel.form, 17).enabled);
    const std::optional<tapp::EditorRequest> sent = click(panel, model, 17);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->is(CityShipKind::city_name));
    EXPECT_EQ(sent->text, std::string(40, 'a'));
    // Sending the name also leaves the page and drops the text focus, so later typing does not go
    // to a field that is no longer shown.
    EXPECT_EQ(panel.page, CityShipPage::selection);
    EXPECT_FALSE(panel.form.focus);

    // The page and the focus are set again because OK has just cleared both. Otherwise the checks
    // below would pass without Cancel doing anything.
    panel.page = CityShipPage::city_name;
    panel.focus_text();
    EXPECT_FALSE(click(panel, model, 89));
    EXPECT_EQ(panel.page, CityShipPage::selection);
    EXPECT_FALSE(panel.form.focus);
}

// The stock page's rows: as many as the height takes, at most 20 and at
// most the goods; the scroll stays on the last page; "-" and "+" are
// enabled by the amount, and the buttons follow the last row.
TEST(EditorCityShipPages, TheStockPageShowsAPageOfGoods) {
    // The heights are 176 plus 26 for each row: rows start at 98, the back button ends 70 below
    // them, and 8 units stay free. At 436 that gives (436 - 176) / 26 = 10 rows, at 900 it would
    // give 27, cut to 20, and at 100 one row is still shown.
    const struct Case {
        const char* what;
        std::int32_t height;
        std::size_t goods;
        std::uint64_t scroll;
        std::uint64_t rows;
        // The scroll expected after the layout, at most goods minus rows. With 30 goods and 10
        // rows a scroll of 29 becomes 20, while 13 stays 13, since it is not rounded to a whole
        // page.
        std::uint64_t first;
    } cases[] = {
        {"tall panel", 900, 30, 0, 20, 0},
        {"fits ten", 176 + 260, 30, 0, 10, 0},
        {"scroll past the end", 176 + 260, 30, 29, 10, 20},
        {"scroll within a page", 176 + 260, 30, 13, 10, 13},
        {"short panel", 100, 5, 3, 1, 3},
        {"fewer goods", 900, 3, 2, 3, 0},
        {"no goods", 900, 0, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapp::EditorModel model = model_with(stocked_city(3200, c.goods, 640));
        // Good 0 is set empty and good 1 full, so one loses its "-" and the other its "+"; the
        // rest hold 640 and have both. The size checks come first because front() and [1] need an
        // element to refer to. When the scroll passes these two goods, the shown rows have both
        // buttons enabled.
        if (c.goods > 0) model.city->goods.front().amount = 0;
        if (c.goods > 1) model.city->goods[1].amount = 3200;
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_goods, c.height);
        panel.scroll = c.scroll;
        panel.layout(model);
        ASSERT_EQ(panel.page, CityShipPage::city_goods);
        EXPECT_EQ(title_of(panel.form), "Stock of Halvstad");
        EXPECT_EQ(paragraph_of(panel.form), "Tons per good, at most 100. Click: 10 t, right click: 1 t.");
        EXPECT_EQ(panel.rows_shown, c.rows);
        EXPECT_EQ(panel.scroll, c.first);
        // With no goods rows_shown is still 1, yet no row may appear, so that case is counted
        // apart. The subtraction cannot wrap, because `first` never exceeds the number of goods in
        // the table.
        const std::uint64_t shown = c.goods == 0 ? 0 : std::min<std::uint64_t>(c.rows, c.goods - c.first);
        // The ids 120 to 139 are the "-" buttons and 140 to 159 the "+" buttons. A 21st row would
        // give its "-" the id of the first row's "+".
        EXPECT_EQ(ids_between(panel.form, 120, 140).size(), shown);
        for (std::uint64_t i = 0; i < shown; ++i) {
            const auto row = static_cast<std::int32_t>(i);
            // Button ids count from the first row shown, while the goods count from the start of
            // the list. With a scroll of 13, button 120 belongs to good 13.
            const std::uint64_t good = c.first + i;
            EXPECT_EQ(probe(panel.form, 120 + row).rect, (tui::Rect{210, 98 + 26 * row, 28, 24}));
            EXPECT_EQ(probe(panel.form, 140 + row).rect, (tui::Rect{240, 98 + 26 * row, 28, 24}));
            EXPECT_EQ(probe(panel.form, 120 + row).enabled, good != 0) << "amount 0";
            EXPECT_EQ(probe(panel.form, 140 + row).enabled, good != 1) << "at the capacity";
        }
        // Measured from rows_shown and not from the rows drawn. A city without goods thus keeps
        // the space of one row, and its buttons start from 98 + 26 = 124.
        const std::int32_t below = 98 + 26 * static_cast<std::int32_t>(c.rows);
        EXPECT_EQ(probe(panel.form, 18).rect, (tui::Rect{12, below + 4, 125, 30}));
        // Paging back is possible once the list is scrolled, and paging on while goods follow the
        // last row: with a scroll of 13 and 10 rows, 23 is less than 30, so both are enabled.
        EXPECT_EQ(probe(panel.form, 18).enabled, c.first != 0);
        EXPECT_EQ(probe(panel.form, 19).enabled, c.first + c.rows < c.goods);
        EXPECT_EQ(probe(panel.form, 89).rect, (tui::Rect{12, below + 40, 256, 30}));
        EXPECT_EQ(probe(panel.form, 89).text, "Back to the selection");
    }
    // A row's name and tons.
    tapp::EditorModel model = model_with(stocked_city(3200, 2, 650));
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_goods);
    panel.layout(model);
    // Label 0 is the title, label 1 the first good's name and label 2 its tons. The 650 units are
    // 20.3 t, shown as "20" because the fraction is dropped.
    const tui::Form::Widget* tons = city_ship_kind(panel.form, tui::Form::Widget::Kind::label, 2);
    ASSERT_NE(tons, nullptr);
    EXPECT_EQ(city_ship_kind(panel.form, tui::Form::Widget::Kind::label, 1)->text, "Good 1");
    EXPECT_EQ(tons->text, "20");
    EXPECT_EQ(tons->rect, (tui::Rect{144, 98, 64, 24}));
    EXPECT_EQ(tons->align, tui::Align::right);
}

// "-" takes the amount down to the step's multiple or by a whole step, "+"
// up to the next multiple and the capacity; a click steps 10 t, a right
// click 1 t, on the row's good (after the scroll).
TEST(EditorCityShipPages, StockStepsByTenOrOneTon) {
    // A left click steps by 320 units and a right click by 32. Going down, 330 stops at the
    // multiple 320, but 320 is one already and drops a whole step of 32 to 288. Going up, 100
    // reaches 320, and 3190 reaches 3200, which is also the capacity. Amounts smaller than the
    // step, such as 20 or 31, go down to 0.
    const struct Case {
        std::uint32_t amount;
        bool plus;
        bool left;
        std::uint32_t sent;
    } cases[] = {
        {330, false, true, 320}, {320, false, false, 288}, {3190, true, true, 3200},
        {20, false, true, 0},    {31, false, false, 0},    {100, true, true, 320},
        {33, true, false, 64},   {320, true, true, 640},   {3199, true, false, 3200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.amount << (c.plus ? " +" : " -") << (c.left ? " left" : " right"));
        // The height gives four rows, and with 12 goods the scroll may be at most 8, so rows 8 to
        // 11 are shown. Button + 3 is then the good at position 11, the only one given the case's
        // amount.
        tapp::EditorModel model = model_with(stocked_city(3200, 12, 0));
        model.city->goods[11].amount = c.amount;
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_goods, 176 + 26 * 4);
        panel.scroll = 8;
        const std::optional<tapp::EditorRequest> sent =
            click(panel, model, (c.plus ? 140 : 120) + 3, city_ship_button(c.left));
        ASSERT_TRUE(sent);
        EXPECT_TRUE(sent->is(CityShipKind::city_goods));
        // The request names the good by its number, 12, and not by its position 11 or its row 3.
        EXPECT_EQ(sent->index, 12u);
        EXPECT_EQ(sent->value, c.sent);
    }
    // A row past the list sends nothing.
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_goods);
    // Id 125 is the "-" of row 5, but the city has three goods. The press must check the row
    // against the list before it reads a good there.
    EXPECT_FALSE(panel.press(125, model_with(stocked_city(3200, 3, 640)), true));
}

// The trade page's hint by the kind of city with the slots sentence only
// under a limit, its rows' texts and tones by mode, and its reset button.
TEST(EditorCityShipPages, TheTradePageListsTheGoodsByMode) {
    // With both limits 0 the slots sentence is left out, but one limit above 0 brings in both
    // counts, as in "buys 1 of 0". The number 1 comes from the city's own sells and buys. For a
    // village the mode texts carry no price.
    const struct Case {
        const char* what;
        bool natives;
        bool pirates;
        std::uint64_t sell_limit;
        std::uint64_t buy_limit;
        const char* hint;
        const char* modes[3];
        const char* reset;
    } cases[] = {
        {"a city",
         false,
         false,
         0,
         0,
         "Click a good to sell or buy it.",
         {"-", "sells for 25", "buys for 13"},
         "Trade nothing"},
        {"a city with limits",
         false,
         false,
         4,
         0,
         "Click a good to sell or buy it. Sells 1 of 4, buys 1 of 0.",
         {"-", "sells for 25", "buys for 13"},
         "Trade nothing"},
        {"a native village",
         true,
         false,
         0,
         0,
         "The village trades for goodwill, not for gold. Click a good to change it.",
         {"-", "sells", "buys"},
         "Village goods"},
        {"a pirates' nest",
         false,
         true,
         2,
         3,
         "The pirates choose their offer anew during the game. Click a good to change it. Sells 1 of 2, buys "
         "1 "
         "of 3.",
         {"-", "sells for 25", "buys for 13"},
         "Trade nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh city is built for each case, so the limits and flags of one case do not carry
        // over into the next.
        tapp::EditorCity city = with_limits(trading_city(), c.sell_limit, c.buy_limit);
        city.natives = c.natives;
        city.pirates = c.pirates;
        const tapp::EditorModel model = model_with(city);
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_trade);
        panel.layout(model);
        EXPECT_EQ(title_of(panel.form), "Trade of Halvstad");
        EXPECT_EQ(paragraph_of(panel.form), c.hint);
        EXPECT_EQ(panel.rows_shown, 3u);
        for (std::int32_t k = 0; k < 3; ++k) {
            const tavro_test::editor_panel::Probe row = probe(panel.form, 100 + k);
            ASSERT_TRUE(row.found);
            EXPECT_EQ(row.rect, (tui::Rect{12, 98 + 24 * k, 256, 22}));
            EXPECT_FALSE(row.selected);
            // The button spans the page from 12 to 268, and the entry with the texts lies on it, 4
            // units in on both sides: 16 + 248 = 264.
            const tui::Form::Widget* entry = entry_at(panel.form, 98 + 24 * k);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->rect, (tui::Rect{16, 98 + 24 * k, 248, 22}));
            EXPECT_EQ(entry->text, "Good " + std::to_string(k + 1));
            EXPECT_EQ(entry->detail, c.modes[k]);
            EXPECT_EQ(entry->detail_tone, k == 0 ? CityShipTone::muted : CityShipTone::normal);
        }
        EXPECT_EQ(probe(panel.form, 178).text, c.reset);
        // Three rows of 24 end at 98 + 72 = 170. The reset button stands 40 below that and the
        // back button 36 further down, so both move with the number of rows.
        EXPECT_EQ(probe(panel.form, 178).rect, (tui::Rect{12, 98 + 72 + 40, 256, 30}));
        EXPECT_EQ(probe(panel.form, 89).rect, (tui::Rect{12, 98 + 72 + 76, 256, 30}));
        const std::optional<tapp::EditorRequest> reset = click(panel, model, 178);
        ASSERT_TRUE(reset);
        EXPECT_TRUE(reset->is(CityShipKind::city_trade_reset));
    }
}

// A row opens the ware page on its good, counted from the scroll; a row
// past the list does nothing; "Back to the goods" returns.
TEST(EditorCityShipPages, ARowOpensItsWareAndBackReturns) {
    // The list has 3 + 20 = 23 goods. The height without rows is 212 here, as the back button ends
    // 106 below the rows and 8 units stay free, so five rows fit.
    const tapp::EditorModel model = model_with(trading_city(20));
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_trade, 212 + 24 * 5);
    panel.layout(model);
    EXPECT_EQ(panel.rows_shown, 5u);
    // Paging is the panel's own matter: the scroll moves on by the five rows shown and no request
    // is sent.
    EXPECT_FALSE(click(panel, model, 19));
    EXPECT_EQ(panel.scroll, 5u);
    EXPECT_FALSE(click(panel, model, 102));
    EXPECT_EQ(panel.page, CityShipPage::city_ware);
    // Row 2 after a scroll of 5 is index 7, and as the goods are numbered from 1, the page's title
    // is "Good 8".
    EXPECT_EQ(panel.city_good, 7u);
    panel.layout(model);
    EXPECT_EQ(title_of(panel.form), "Good 8");
    EXPECT_FALSE(click(panel, model, 179));
    EXPECT_EQ(panel.page, CityShipPage::city_trade);
    // The scroll outlives the visit to the ware page, so the list comes back at the rows it was
    // left on.
    EXPECT_EQ(panel.scroll, 5u);

    // The largest scroll a layout would keep is 23 - 5 = 18. Without a layout 20 stands, and the
    // last row means index 24. If the press first drew the scroll back to 18, the row would be
    // index 22 and its ware page would open.
    panel.scroll = 20;
    panel.page = CityShipPage::city_trade;
    EXPECT_FALSE(panel.press(104, model, true)) << "row 24 of 23";
    EXPECT_EQ(panel.page, CityShipPage::city_trade);
    EXPECT_EQ(panel.city_good, 7u);
}

// The ware page by the city's limits and kind: which of Sell and Buy can
// be pressed, the explanation, and the price and amount rows.
TEST(EditorCityShipPages, TheWarePageFollowsModeAndLimits) {
    // `sells` and `buys` are the goods already traded, set against the limits. A full limit
    // disables its button for a good not yet traded that way: with sells 2 of 3 and buys 2 of 2
    // only Sell is enabled. The mode a good already has stays enabled at a full limit, because
    // pressing it ends the trade. When both limits are 0, the counts do not matter.
    const struct Case {
        const char* what;
        std::uint64_t good;  // the trade row
        std::uint64_t sell_limit;
        std::uint64_t buy_limit;
        std::uint64_t sells;
        std::uint64_t buys;
        bool natives;
        bool sell_on;
        bool buy_on;
        const char* note;
        bool price_row;
        const char* amount_label;
    } cases[] = {
        {"no limits, untraded", 0, 0, 0, 5, 5, false, true, true,
         "Not traded. Choose Sell or Buy; a second click on it ends the trade.", false, nullptr},
        {"both limits reached, untraded", 0, 2, 2, 2, 2, false, false, false,
         "Not traded: the Kontor already trades in as many goods as it can.", false, nullptr},
        {"sell free, untraded", 0, 3, 2, 2, 2, false, true, false,
         "Not traded. Choose Sell or Buy; a second click on it ends the trade.", false, nullptr},
        {"sold, limits reached", 1, 1, 1, 1, 1, false, true, false,
         "Price per ton from 10 to 35 gold. Click: 10, right click: 1.", true, "Keeps at least"},
        {"bought, no limits", 2, 0, 0, 9, 9, false, true, true,
         "Price per ton from 10 to 35 gold. Click: 10, right click: 1.", true, "Buys up to"},
        {"sold by a village", 1, 0, 0, 1, 1, true, true, true,
         "No gold: selling to the village raises its goodwill, buying from it uses goodwill up.", false,
         "Keeps at least"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapp::EditorCity city = with_limits(trading_city(), c.sell_limit, c.buy_limit);
        city.sells = c.sells;
        city.buys = c.buys;
        city.natives = c.natives;
        const tapp::EditorModel model = model_with(city);
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_ware);
        panel.city_good = c.good;
        panel.layout(model);
        ASSERT_EQ(panel.page, CityShipPage::city_ware);
        // The expected texts come from the test's own city. The model was built from a copy of it,
        // so both hold the same values.
        const tapp::EditorTrade& trade = city.trades[c.good];
        EXPECT_EQ(title_of(panel.form), trade.name);
        const tui::Form::Widget* stock = entry_at(panel.form, 36);
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(stock->text, "In stock");
        // The trades here keep the default stock of 960 units, and 960 / 32 = 30.
        EXPECT_EQ(stock->detail, "30 t");
        EXPECT_EQ(probe(panel.form, 176).enabled, c.sell_on);
        EXPECT_EQ(probe(panel.form, 177).enabled, c.buy_on);
        // The pressed look follows the mode alone and is checked apart from `enabled`, as a button
        // may be enabled without being selected.
        EXPECT_EQ(probe(panel.form, 176).selected, trade.mode == 1);
        EXPECT_EQ(probe(panel.form, 177).selected, trade.mode == 2);
        EXPECT_EQ(probe(panel.form, 177).rect, (tui::Rect{143, 66, 125, 30}));
        EXPECT_EQ(paragraph_of(panel.form), c.note);
        EXPECT_EQ(probe(panel.form, 184).found, c.price_row);
        EXPECT_EQ(probe(panel.form, 185).found, c.price_row);
        // `y` follows the rows that are present. The price row takes 28 units and the amount row
        // 32, so the back button stands at 166 for an untraded good, at 166 + 32 = 198 in a
        // village, and at 166 + 28 + 32 = 226 with both rows.
        std::int32_t y = 166;
        if (c.price_row) {
            EXPECT_EQ(probe(panel.form, 184).rect, (tui::Rect{210, 166, 28, 24}));
            EXPECT_EQ(entry_at(panel.form, 166)->text, "Price");
            EXPECT_EQ(entry_at(panel.form, 166)->detail, std::to_string(trade.price) + " gold");
            y = 194;
        }
        EXPECT_EQ(probe(panel.form, 186).found, c.amount_label != nullptr);
        if (c.amount_label != nullptr) {
            ASSERT_NE(entry_at(panel.form, y), nullptr);
            EXPECT_EQ(entry_at(panel.form, y)->text, c.amount_label);
            // The shift by 5 divides by 32 and gives whole tons: 320 is shown as 10 t and 640 as
            // 20 t.
            EXPECT_EQ(entry_at(panel.form, y)->detail, std::to_string(trade.limit >> 5) + " t");
            EXPECT_EQ(probe(panel.form, 187).rect, (tui::Rect{240, y, 28, 24}));
            y += 32;
        }
        EXPECT_EQ(probe(panel.form, 179).rect, (tui::Rect{12, y, 256, 30}));
        EXPECT_EQ(probe(panel.form, 179).text, "Back to the goods");
    }
}

// Each press of the ware page sends the row's trade with one thing changed:
// the mode switched on or off (without price or amount, which the game
// screen reads as a switch), the price stepped and kept within its bounds,
// or the amount stepped within the store.
TEST(EditorCityShipPages, WarePressesChangeOneThing) {
    // Prices step like amounts, by 10 or by 1, and are then brought into the bounds 10 to 35. From
    // 13 a left click goes up to 20 or down to 10; from 34 the next multiple is 40, cut to 35; a
    // price of 3 less 1 would be 2 and is raised to 10. The amount 3190 goes up to 3200, the
    // city's room.
    const struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint16_t price;
        std::uint32_t limit;
        std::int32_t id;
        bool left;
        std::uint8_t sent_mode;
        // An empty value means the request must leave that field unset. A price or amount sent
        // along with a mode switch would fail the comparison, even if it were the unchanged one.
        std::optional<std::uint16_t> sent_price;
        std::optional<std::uint32_t> sent_amount;
    } cases[] = {
        {"sell on", 0, 0, 0, 176, true, 1, std::nullopt, std::nullopt},
        {"sell off", 1, 20, 0, 176, true, 0, std::nullopt, std::nullopt},
        {"sold to bought", 1, 20, 0, 177, true, 2, std::nullopt, std::nullopt},
        {"buy off", 2, 20, 0, 177, false, 0, std::nullopt, std::nullopt},
        {"price 13 up", 1, 13, 0, 185, true, 1, 20, std::nullopt},
        {"price 13 up by one", 2, 13, 0, 185, false, 2, 14, std::nullopt},
        {"price 13 down", 1, 13, 0, 184, true, 1, 10, std::nullopt},
        {"price 20 down to the bound", 1, 20, 0, 184, true, 1, 10, std::nullopt},
        {"price 34 up to the bound", 1, 34, 0, 185, true, 1, 35, std::nullopt},
        {"price below the bound", 2, 3, 0, 184, false, 2, 10, std::nullopt},
        {"limit 330 down", 1, 20, 330, 186, true, 1, std::nullopt, 320},
        {"limit 320 down by one", 2, 20, 320, 186, false, 2, std::nullopt, 288},
        {"limit 3190 up to the store", 1, 20, 3190, 187, true, 1, std::nullopt, 3200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapp::EditorCity city = trading_city();
        // Row 1 is replaced by the case's trade of good 2, so the row index 1 and the good's
        // number 2 differ and a mix-up would show in the request.
        city.trades[1] = trade_of(2, c.mode, c.price, c.limit);
        const tapp::EditorModel model = model_with(city);
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_ware);
        panel.city_good = 1;
        const std::optional<tapp::EditorRequest> sent = panel.press(c.id, model, c.left);
        ASSERT_TRUE(sent);
        EXPECT_TRUE(sent->is(CityShipKind::city_trade));
        EXPECT_EQ(sent->index, 2u);
        EXPECT_EQ(sent->trade.mode, c.sent_mode);
        EXPECT_EQ(sent->trade.price, c.sent_price);
        EXPECT_EQ(sent->trade.amount, c.sent_amount);
        EXPECT_EQ(panel.page, CityShipPage::city_ware);
    }
    // Price and amount only while the good is traded; the lowest price
    // disables "-".
    tapp::EditorCity city = trading_city();
    // The model takes a copy of the city, so the change to row 1 further down does not reach it.
    // Row 0 has mode 0, for which the four step buttons must do nothing even when pressed by id.
    const tapp::EditorModel untraded = model_with(city);
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::city_ware);
    panel.city_good = 0;
    for (const std::int32_t id : {184, 185, 186, 187}) EXPECT_FALSE(panel.press(id, untraded, true)) << id;
    // A price of 10 is the lower bound and a limit of 0 the lowest amount, so both "-" buttons are
    // disabled while both "+" buttons still have room.
    city.trades[1] = trade_of(2, 1, 10, 0);
    panel.city_good = 1;
    panel.layout(model_with(city));
    EXPECT_FALSE(probe(panel.form, 184).enabled);
    EXPECT_TRUE(probe(panel.form, 185).enabled);
    EXPECT_FALSE(probe(panel.form, 186).enabled);
    EXPECT_TRUE(probe(panel.form, 187).enabled);
}

// The cargo page's holds: the ware steps forward and back through the
// wares with "Empty" before the first, wrapping; a hold that gets a ware
// keeps its amount or fills when it had none; emptied it holds nothing.
TEST(EditorCityShipPages, CargoWaresCycleBothWays) {
    // The ids start at 1010 for the ware, 1030 for "-" and 1050 for "+", each plus the hold's
    // index. The cycle is Empty, 3, 5, 7 and round again. Ware 9 is not in the ship's list and
    // steps on as if from "Empty", to 3, but its amount of 100 is kept. An empty hold that gets a
    // ware is filled to 1600.
    const struct Case {
        const char* what;
        tapp::EditorGood hold;
        std::int32_t id;
        bool left;
        std::uint8_t ware;
        std::uint32_t amount;
    } cases[] = {
        {"empty to the first", {0, "", 0}, 1010, true, 3, 1600},
        {"empty back to the last", {0, "", 0}, 1010, false, 7, 1600},
        {"first back to empty", {3, "Wood", 640}, 1010, false, 0, 0},
        {"last on to empty", {7, "Cloth", 640}, 1010, true, 0, 0},
        {"on keeps the amount", {3, "Wood", 640}, 1010, true, 5, 640},
        {"back keeps the amount", {7, "Cloth", 100}, 1010, false, 5, 100},
        {"a ware it may not carry", {9, "Gold", 100}, 1010, true, 3, 100},
        {"330 down", {5, "Tools", 330}, 1030, true, 5, 320},
        {"320 down by one", {5, "Tools", 320}, 1030, false, 5, 288},
        {"10 down", {5, "Tools", 10}, 1030, true, 5, 0},
        {"up to the hold", {5, "Tools", 1590}, 1050, true, 5, 1600},
        {"up by one", {5, "Tools", 33}, 1050, false, 5, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hold 0 holds the same Wood in each case and the case's hold is number 1, so a request
        // built from the wrong hold would differ in its index. Unlike the city requests, this
        // index counts from 0.
        const tapp::EditorModel model = model_with(loaded_ship(1600, {{3, "Wood", 320}, c.hold}));
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::ship_cargo);
        const std::optional<tapp::EditorRequest> sent =
            click(panel, model, c.id + 1, city_ship_button(c.left));
        ASSERT_TRUE(sent);
        EXPECT_TRUE(sent->is(CityShipKind::ship_cargo));
        EXPECT_EQ(sent->index, 1u);
        EXPECT_EQ(sent->good, c.ware);
        EXPECT_EQ(sent->value, c.amount);
    }
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::ship_cargo);
    // Id 1012 means hold 2, while the ship has only holds 0 and 1.
    EXPECT_FALSE(panel.press(1012, model_with(loaded_ship(1600, {{0, "", 0}, {0, "", 0}})), true))
        << "a hold past the last";
}

// The holds' rows and what they enable, stopping 42 units above the
// bottom and at 20 holds, with the back button after the last row shown.
TEST(EditorCityShipPages, CargoRowsStopAboveTheBottom) {
    // Rows take 30 units from 138 on, and 42 stay free below them for the back button and its
    // margins. Three rows need 138 + 90 + 42 = 270; 29 more is one unit short of a fourth. One row
    // needs 210, so a height of 200 shows none. At 2000 more than 24 rows would fit, and the limit
    // of 20 decides.
    const struct Case {
        const char* what;
        std::int32_t height;
        std::size_t holds;
        std::size_t shown;
    } cases[] = {
        {"all", 700, 4, 4},
        {"at most 20", 2000, 24, 20},
        {"a short panel", 138 + 30 * 3 + 42 + 29, 8, 3},
        {"exactly three", 138 + 30 * 3 + 42, 8, 3},
        {"none fits", 200, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first three holds cover the states that matter to the buttons: no ware, a ware
        // without an amount, and a full hold. The rest repeat the full one.
        std::vector<tapp::EditorGood> holds(c.holds, tapp::EditorGood{5, "Tools", 1600});
        holds[0] = {0, "", 0};
        if (c.holds > 1) holds[1] = {3, "Wood", 0};
        const tapp::EditorModel model = model_with(loaded_ship(1600, holds));
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::ship_cargo, c.height);
        panel.layout(model);
        ASSERT_EQ(panel.page, CityShipPage::ship_cargo);
        EXPECT_EQ(title_of(panel.form), "Cargo of Seeadler");
        EXPECT_EQ(paragraph_of(panel.form),
                  "Each hold takes up to 50 t. The ware: click the next, right click the one before. Tons: "
                  "click 10 "
                  "t, right click 1 t.");
        // Each group of ids is 20 wide, so a row beyond the twentieth would run into the next
        // group: 1010 + 20 is the first "-".
        EXPECT_EQ(ids_between(panel.form, 1010, 1030).size(), c.shown);
        EXPECT_EQ(ids_between(panel.form, 1050, 1070).size(), c.shown);
        const auto shown = static_cast<std::int32_t>(c.shown);
        EXPECT_EQ(probe(panel.form, 89).rect, (tui::Rect{12, 138 + 30 * shown + 4, 256, 30}));
        // The checks below read holds 0 to 2, so they are skipped when no row fits.
        if (c.shown >= 3) {
            EXPECT_EQ(probe(panel.form, 1010).text, "Empty");
            EXPECT_EQ(probe(panel.form, 1010).rect, (tui::Rect{12, 138, 130, 26}));
            EXPECT_FALSE(probe(panel.form, 1030).enabled) << "empty";
            EXPECT_FALSE(probe(panel.form, 1050).enabled) << "empty";
            EXPECT_EQ(probe(panel.form, 1011).text, "Wood");
            EXPECT_FALSE(probe(panel.form, 1031).enabled) << "no amount";
            EXPECT_TRUE(probe(panel.form, 1051).enabled);
            EXPECT_TRUE(probe(panel.form, 1032).enabled);
            EXPECT_FALSE(probe(panel.form, 1052).enabled) << "full";
            EXPECT_EQ(probe(panel.form, 1052).rect, (tui::Rect{240, 198, 28, 26}));
        }
    }
}

// The route page: the switch enabled only when a stop has a city, the
// stop and its city (the first entry of the list for an index past it),
// and the entries, at most 8, stopping 42 units above the bottom.
TEST(EditorCityShipPages, TheRoutePageShowsTheChosenStop) {
    // Entries take 56 units from 224 on, with 42 free below. One entry needs 322 and 321 shows
    // none; 489 is one unit short of the 490 that four need, so three are shown. Target 7 is past
    // the list of three, so it reads "No stop" and counts as no city for the switch.
    const struct Case {
        const char* what;
        std::size_t stops;
        std::uint64_t target;
        std::size_t entries;
        std::uint64_t route_row;
        std::int32_t height;
        bool cart;
        bool running;
        bool switch_on;
        std::string city;
        std::size_t shown;
    } cases[] = {
        {"a ship", 3, 2, 2, 1, 700, false, true, true, "Westhafen", 2},
        {"a cart", 4, 1, 1, 0, 700, true, false, true, "Halvstad", 1},
        {"no stop has a city", 2, 0, 2, 0, 700, false, false, false, "No stop", 2},
        {"a city past the list", 2, 7, 2, 0, 700, false, false, false, "No stop", 2},
        {"the stop past the last", 2, 1, 1, 9, 700, false, false, true, "Halvstad", 1},
        {"entries limited to 8", 1, 1, 12, 0, 2000, false, false, true, "Halvstad", 8},
        {"a short panel", 1, 1, 8, 0, 224 + 56 * 3 + 42 + 55, false, false, true, "Halvstad", 3},
        {"no entry fits", 1, 1, 8, 0, 280 + 42 - 1, false, false, true, "Halvstad", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapp::EditorShip ship = routed_ship(c.stops, c.target, c.entries);
        ship.cart = c.cart;
        ship.running = c.running;
        const tapp::EditorModel model = model_with(ship);
        tapp::EditorPanel panel = city_ship_panel(CityShipPage::ship_route, c.height);
        panel.route_row = c.route_row;
        panel.layout(model);
        ASSERT_EQ(panel.page, CityShipPage::ship_route);
        // A chosen row past the end becomes the last stop: row 9 of two stops becomes 1. Each case
        // has at least one stop, so the subtraction does not wrap below 0.
        const std::uint64_t chosen = std::min<std::uint64_t>(c.route_row, c.stops - 1);
        EXPECT_EQ(panel.route_row, chosen);
        EXPECT_EQ(title_of(panel.form), "Trade route of Seeadler");
        EXPECT_EQ(paragraph_of(panel.form),
                  tui::tr(c.cart ? "editor.ship.route_note_cart" : "editor.ship.route_note"));
        EXPECT_EQ(probe(panel.form, 1071).text,
                  c.running ? "Runs from the start: yes" : "Runs from the start: no");
        EXPECT_EQ(probe(panel.form, 1071).enabled, c.switch_on);
        EXPECT_EQ(probe(panel.form, 1072).text,
                  "Stop " + std::to_string(chosen + 1) + " of " + std::to_string(c.stops));
        EXPECT_EQ(probe(panel.form, 1073).text, c.city);
        EXPECT_EQ(probe(panel.form, 1073).rect, (tui::Rect{12, 188, 256, 30}));
        // The groups of entry ids are 10 wide: 1080 is the ware, 1090 load or unload, 1100 "-" and
        // 1110 "+", each plus the entry's index.
        EXPECT_EQ(ids_between(panel.form, 1080, 1090).size(), c.shown);
        EXPECT_EQ(ids_between(panel.form, 1110, 1120).size(), c.shown);
        const auto shown = static_cast<std::int32_t>(c.shown);
        EXPECT_EQ(probe(panel.form, 89).rect, (tui::Rect{12, 224 + 56 * shown + 4, 256, 30}));
        // Two entries are needed here: the first with Wood, the second without a ware.
        if (c.shown > 1) {
            EXPECT_EQ(probe(panel.form, 1080).text, "Wood");
            // routed_ship gives all stops the same target, so `switch_on` also tells whether the
            // shown stop has a city. Without one its entries cannot be edited, although the Wood
            // is still shown.
            EXPECT_EQ(probe(panel.form, 1080).enabled, c.switch_on);
            EXPECT_EQ(probe(panel.form, 1090).text, "Loads");
            EXPECT_EQ(probe(panel.form, 1090).rect, (tui::Rect{24, 250, 118, 24}));
            EXPECT_EQ(probe(panel.form, 1090).enabled, c.switch_on);
            EXPECT_EQ(probe(panel.form, 1100).enabled, c.switch_on);
            EXPECT_EQ(probe(panel.form, 1110).enabled, c.switch_on);
            EXPECT_EQ(probe(panel.form, 1081).text, "No ware");
            EXPECT_EQ(probe(panel.form, 1081).rect, (tui::Rect{12, 280, 256, 24}));
            EXPECT_FALSE(probe(panel.form, 1091).enabled) << "no ware";
            EXPECT_FALSE(probe(panel.form, 1111).enabled) << "no ware";
        }
    }
}

// The route page's presses: the switch sends the opposite of the model's
// state, the stop steps and wraps without a request, the city steps
// through the list, and an entry is edited with one thing changed.
TEST(EditorCityShipPages, RoutePressesEditTheChosenStop) {
    tapp::EditorShip ship = routed_ship(3, 2, 3);
    // The chosen stop gets three different entries: Wood loaded with 640, Cloth unloaded with 330,
    // and Tools loaded without an amount. In the third field 0 loads and 1 unloads.
    ship.stops[1].entries[1] = {7, "Cloth", 1, 330};
    ship.stops[1].entries[2] = {5, "Tools", 0, 0};
    // The model is const and a press only answers with a request, so each press below starts from
    // the same entries. What carries over from one press to the next is the panel's route_row.
    const tapp::EditorModel model = model_with(ship);
    tapp::EditorPanel panel = city_ship_panel(CityShipPage::ship_route);
    panel.route_row = 1;

    std::optional<tapp::EditorRequest> sent = panel.press(1071, model, true);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->is(CityShipKind::ship_route));
    // The three actions checked in this test are 0 for a stop's city, 1 for one of its entries and
    // 2 for the running switch.
    EXPECT_EQ(sent->route_action, 2);
    EXPECT_EQ(sent->route_stop, 1u);
    EXPECT_EQ(sent->route_running, 1);

    const struct {
        std::uint64_t target;
        bool forward;
        std::uint64_t city;
    } cities[] = {{2, true, 0}, {2, false, 1}, {0, false, 2}, {1, true, 2}};
    // The cycle runs over the whole list of targets, with "No stop" at index 0. From 2 it goes on
    // to 0 and back to 1, and from 0 back to 2.
    for (const auto& c : cities) {
        tapp::EditorModel moved = model;
        moved.ship->stops[1].target = c.target;
        sent = panel.press(1073, moved, c.forward);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->route_action, 0);
        EXPECT_EQ(sent->route_stop, 1u);
        EXPECT_EQ(sent->route_city, c.city) << c.target << (c.forward ? " on" : " back");
    }

    // A new ware keeps the amount, 640 from Wood to Tools, but an amount of 0 is filled to the
    // hold's 1600. Stepping to no ware clears the amount and sets the mode back to load. From 330
    // both steps down give 320, as that is a multiple of 320 and of 32 alike, while from 640 one
    // ton up gives 672.
    const struct {
        const char* what;
        std::int32_t id;
        bool forward;
        tapp::EditorRouteEntry entry;
    } entries[] = {
        {"Wood on to Tools", 1080, true, {5, "Tools", 0, 640}},
        {"Wood back to none", 1080, false, {0, "", 0, 0}},
        {"Cloth on to none, loading", 1081, true, {0, "", 0, 0}},
        {"Tools without an amount fills", 1082, false, {3, "Wood", 0, 1600}},
        {"load to unload", 1090, true, {3, "Wood", 1, 640}},
        {"unload to load", 1091, false, {7, "Cloth", 0, 330}},
        {"330 down", 1101, true, {7, "Cloth", 1, 320}},
        {"330 down by one", 1101, false, {7, "Cloth", 1, 320}},
        {"640 up by one", 1110, false, {3, "Wood", 0, 672}},
        {"330 up", 1111, true, {7, "Cloth", 1, 640}},
    };
    for (const auto& c : entries) {
        SCOPED_TRACE(c.what);
        sent = panel.press(c.id, model, c.forward);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->route_action, 1);
        EXPECT_EQ(sent->route_stop, 1u);
        // The groups start 10 apart, so the last digit is the entry's index: 1101 - 1080 = 21, and
        // 21 % 10 = 1.
        EXPECT_EQ(sent->route_entry_index, static_cast<std::uint64_t>((c.id - 1080) % 10));
        // The whole entry is compared, so a press that also changed a field it should have kept
        // would fail.
        EXPECT_EQ(sent->route_entry, c.entry);
    }
    // Id 1083 means entry 3, while the stop has entries 0 to 2.
    EXPECT_FALSE(panel.press(1083, model, true)) << "an entry past the stop's";

    // The stop steps without a request, wrapping both ways.
    EXPECT_FALSE(panel.press(1072, model, true));
    // From row 1 the press goes on to 2, the last of three stops, then round to 0, and a press
    // back goes to 2 again.
    EXPECT_EQ(panel.route_row, 2u);
    EXPECT_FALSE(panel.press(1072, model, true));
    EXPECT_EQ(panel.route_row, 0u);
    EXPECT_FALSE(panel.press(1072, model, false));
    EXPECT_EQ(panel.route_row, 2u);
    // Only the copy is running, so the same press now asks for 0 instead of 1. The request names
    // stop 2, as the presses above left that one chosen.
    tapp::EditorModel stopped = model;
    stopped.ship->running = true;
    sent = panel.press(1071, stopped, true);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->route_stop, 2u);
    EXPECT_EQ(sent->route_running, 0);
}
