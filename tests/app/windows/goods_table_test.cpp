// The goods page and the detail of one good.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/windows/goods_window.h"
#include "tests/app/windows/goods_fixture.h"

namespace {

namespace tp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;
using namespace tavro_test::goods;

// The texts of a good row r: its name and the seven cells, right-aligned.
struct Row {
    // Stays null when no text is drawn where the name belongs, so reading through it counts on a
    // drawn name.
    const tu::DrawItem* name = nullptr;
    // One entry per column from left to right, with null kept for a missing cell so that the index
    // still names the column: 0 is the stock, 5 the balance, 6 how long the stock lasts.
    std::vector<const tu::DrawItem*> cells;
};

// Finds a row by geometry alone: rows are 30 units high from y 140, so row 3 starts at 230. The
// number counts from the top of the drawn view, headings included, and not from the start of the
// list, which matters once the window is scrolled.
Row row_at(const std::vector<tu::DrawItem>& items, std::int32_t r) {
    const std::int32_t y = baseline(140 + 30 * r, 30);
    Row row;
    row.name = text_at(items, 54, y);
    // Left edges of the columns. A cell is looked up by its right edge 66 units further on, so the
    // stock column at 192 is found at x 258.
    for (const std::int32_t x : {192, 262, 328, 398, 464, 528, 594})
        row.cells.push_back(text_at(items, x + 66, y));
    return row;
}

// A missing cell becomes "(none)", so a comparison fails with a readable list instead of reading
// through a null pointer, and it stays distinct from the "-" the window itself draws.
std::vector<std::string> cell_texts(const Row& row) {
    std::vector<std::string> texts;
    for (const tu::DrawItem* c : row.cells) texts.push_back(c != nullptr ? c->text : "(none)");
    return texts;
}

// Seven minutes of food falling, cloth used from an empty store and tools
// lying still, in city 0 of island 0.
struct Stores : GoodsTown {
    // Stocks and flows are counted in units of which 32 make a ton, so 320 is shown as 10 t and 96
    // as 3 t.
    Stores() {
        city(0, 0).stock[kFood] = 320;
        city(0, 0).stock[kTools] = 96;
        for (int minute = 0; minute < 7; ++minute) {
            // The first minute makes 200 and the six others 32, together 392 against 7 * 96 = 672
            // eaten. The uneven start gives the trend one surplus before its deficits.
            book(0, 0, kFood, ts::GoodsFlow::produced, minute == 0 ? 200 : 32);
            book(0, 0, kFood, ts::GoodsFlow::residents, 96);
            book(0, 0, kCloth, ts::GoodsFlow::residents, 32);
            // Closing follows the bookings inside the loop so that each round gets a minute of its
            // own. One close after the loop would pile the flows into a single minute and change
            // the averages.
            close_minutes(1);
        }
    }
};

TEST(GoodsPage, GroupsOfGoodsWithStockOrFlowsAndTheirRows) {
    Stores town;
    tp::GoodsWindow window = make_window();
    window.period = 3;  // 60 minutes, of which 7 are recorded
    const std::vector<tu::DrawItem> items = town.draw(window);
    // The view then reads heading, food, heading, tools, heading, cloth, which is why the goods
    // are found in rows 1, 3 and 5 below.
    EXPECT_EQ(window.rows, 6u) << "three headings and their goods; the weapons dropped with their heading";
    EXPECT_EQ(window.visible_rows, 16u);
    // Headings sit 4 units into their row with a height of 26: row 0 gives 144, row 2 gives 204
    // and row 4 gives 264.
    EXPECT_EQ(text_at(items, 16, baseline(144, 26))->text, "Consumer goods");
    EXPECT_EQ(text_at(items, 16, baseline(204, 26))->text, "Building materials");
    EXPECT_EQ(text_at(items, 16, baseline(264, 26))->text, "Raw materials and intermediates");
    EXPECT_EQ(text_item(items, "Weapons"), nullptr);

    // Food: 392 made and 672 used over the 7 minutes recorded, not over 60.
    const Row food = row_at(items, 1);
    ASSERT_NE(food.name, nullptr);
    EXPECT_EQ(food.name->text, "Food");
    // 392 / 7 / 32 is 1.75, shown as 1.8, and 672 / 7 / 32 is 3.0. The balance is -280 / 7 = -40
    // units a minute, or -1.25 t, shown as -1.3, and a stock of 320 losing 40 a minute lasts 8
    // minutes.
    EXPECT_EQ(cell_texts(food), (std::vector<std::string>{"10 t", "1.8", "-", "3.0", "-", "-1.3", "8 min"}));
    EXPECT_EQ(food.cells[5]->colour, static_cast<std::uint32_t>(kBad));
    EXPECT_EQ(food.cells[6]->colour, static_cast<std::uint32_t>(kBad)) << "empty within ten minutes";
    EXPECT_EQ(food.cells[0]->colour, static_cast<std::uint32_t>(kInk));

    const Row tools = row_at(items, 3);
    EXPECT_EQ(cell_texts(tools), (std::vector<std::string>{"3 t", "-", "-", "-", "-", "0", "-"}))
        << "a stock without flows";
    EXPECT_EQ(tools.cells[5]->colour, static_cast<std::uint32_t>(kInk)) << "a balance of 0 in the row's tone";

    const Row cloth = row_at(items, 5);
    // Cloth is used but has no stock, so the last column says "empty" where tools, without a loss,
    // have a dash.
    EXPECT_EQ(cloth.cells[6]->text, "empty");
    EXPECT_EQ(cloth.cells[6]->colour, static_cast<std::uint32_t>(kBad));

    const tu::DrawItem* hint = text_at(items, 16, baseline(650, 17));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, "Tons per minute over the 7 game minutes recorded so far (of 60).");
    // Period 1 is five minutes, fewer than the seven recorded, so the hint no longer speaks of a
    // part of the period.
    window.period = 1;
    const std::vector<tu::DrawItem> five = town.draw(window);
    EXPECT_EQ(text_at(five, 16, baseline(650, 17))->text,
              "Tons per minute, average of the last 5 game minutes. Click a good for its details.");

    // The rows open their good's detail; the check box sits at the bottom.
    click(window, 300, 140 + 30 * 3 + 10);
    // The click fell into row 3, the tools row of the view drawn last. Headings count as rows here
    // too.
    EXPECT_TRUE(window.detail);
    EXPECT_EQ(window.detail_ware, kTools);
}

TEST(GoodsPage, AllGoodsListsTheFixedGroupsAndStripesFollowTheView) {
    Stores town;
    tp::GoodsWindow window = make_window();
    // The form has no widgets before the first draw, so this click must find nothing and leave the
    // window usable.
    click(window, 0, 0);  // nothing laid out yet
    town.draw(window);
    click(window, 600, 665);
    EXPECT_TRUE(window.all_goods);
    const std::vector<tu::DrawItem> items = town.draw(window);
    // The four fixed groups with their 23 goods, whether or not the town has them.
    EXPECT_EQ(window.rows, 4u + 23u);
    EXPECT_EQ(row_at(items, 1).name->text, "Food");
    EXPECT_NE(row_at(items, 2).name, nullptr);
    EXPECT_EQ(row_at(items, 2).name->colour, static_cast<std::uint32_t>(kDim)) << "a good without anything";
    const auto striped = [](const std::vector<tu::DrawItem>& drawn, std::int32_t r) {
        // The stripe lies one unit inside its row at the top and bottom, hence y + 1 and a height
        // of 28 in a row of 30. Both colour and fading are checked because another fill could
        // share the rectangle.
        for (const tu::DrawItem* f : fills_at(drawn, {14, 140 + 30 * r + 1, 706, 28})) {
            if (f->colour == 43 && f->faded == 1) return true;
        }
        return false;
    };
    EXPECT_FALSE(striped(items, 1)) << "the first good row shown";
    EXPECT_TRUE(striped(items, 2));
    EXPECT_FALSE(striped(items, 3));
    // Skips the heading and food, so the ware that stood striped in row 2 becomes the first row
    // shown and loses its stripe.
    window.scroll = 2;
    const std::vector<tu::DrawItem> scrolled = town.draw(window);
    EXPECT_EQ(row_at(scrolled, 0).name->text, "Ware 15");
    EXPECT_FALSE(striped(scrolled, 0)) << "the pattern starts again at the first good shown";
    EXPECT_TRUE(striped(scrolled, 1));
    window.scroll = 99;
    town.draw(window);
    // 27 rows less the 16 visible leave 11 as the last scroll position. The draw itself writes the
    // corrected value back to the window.
    EXPECT_EQ(window.scroll, 11u) << "held to the last page";

    // The spice the player made is a further good.
    town.book(0, 0, kSpice, ts::GoodsFlow::produced, 32);
    town.draw(window);
    // The booking adds two rows, the good and the heading of a fifth group. It counts at once,
    // although its minute has not been closed.
    EXPECT_EQ(window.rows, 5u + 24u);
}

TEST(GoodsPage, TrendStrokesOfTheLastMinutes) {
    Stores town;
    tp::GoodsWindow window = make_window();
    const std::vector<tu::DrawItem> items = town.draw(window);
    // Top of row 1, the food row.
    const std::int32_t y = 140 + 30;
    // Food's balance: +104 in the first minute, -64 in the six after.
    const auto x_of = [](std::int32_t slot) { return 668 + 52 * slot / 60; };
    // The largest change, 104, takes the full 10 units and ends just above the base line at y +
    // 15.
    EXPECT_EQ(fills_at(items, {x_of(53), y + 5, 1, 10}).size(), 1u);
    EXPECT_EQ(fills_at(items, {x_of(53), y + 5, 1, 10})[0]->colour, 44u);
    for (std::int32_t slot = 54; slot < 60; ++slot) {
        SCOPED_TRACE(slot);
        // Deficits hang below the base line, scaled to the same largest change: 64 * 10 / 104
        // gives 6 units.
        ASSERT_EQ(fills_at(items, {x_of(slot), y + 16, 1, 6}).size(), 1u);
        EXPECT_EQ(fills_at(items, {x_of(slot), y + 16, 1, 6})[0]->colour, 45u);
    }
    EXPECT_EQ(fills_at(items, {668, y + 15, 52, 1}).size(), 1u) << "the base line";
    EXPECT_EQ(fills_at(items, {668, 140 + 90 + 15, 52, 1}).size(), 1u) << "a base line without strokes";
}

TEST(GoodsPage, NoGoodsYet) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    const std::vector<tu::DrawItem> items = town.draw(window);
    EXPECT_EQ(window.rows, 0u);
    EXPECT_NE(text_item(items, "No city of yours has goods yet."), nullptr);
}

// The detail of food, whose producers are given as (type, working, on, input).
struct Detail : GoodsTown {
    // Kept as a member so that state set between draws carries over to the next one.
    tp::GoodsWindow window = make_window();
    Detail() {
        window.detail = true;
        window.detail_ware = kFood;
    }
    // Hides the base's draw, which takes a window. The base's name has to be spelled out here
    // because this overload without parameters would be the one found otherwise.
    std::vector<tu::DrawItem> draw() { return GoodsTown::draw(window); }
};

TEST(GoodsDetail, ProductionIsSharedByTheProducersRates) {
    // Bars are scaled to the largest share. With 100 units at rates 3 and 1 the shares are 75 and
    // 25, and 25 * 123 / 75 gives 41. Three equal rates give 33, 33 and 34, the odd unit going to
    // the last, so the bars are 33 * 123 / 34 = 119 twice and then 123.
    const struct {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> kinds;  // type and work an hour
        std::vector<std::int32_t> bars;                              // bar widths of 123
        std::vector<std::string> labels;
    } cases[] = {
        {{{kFarm, 3}, {kHall, 1}}, {123, 41}, {"Farm (1)", "Hall (1)"}},  // 75 and 25
        {{{kFarm, 1}, {kHall, 1}, {kMill, 1}}, {119, 119, 123}, {"Farm (1)", "Hall (1)", "Produced (1)"}},
        {{{kFarm, 2}}, {123}, {"Farm (1)"}},
        {{{kFarm, 0}, {kHall, 0}}, {123, 0}, {"Farm (1)", "Hall (1)"}},  // no rates: the first takes all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels.back());
        // A fresh town for each case, as producers and bookings would otherwise add up.
        Detail d;
        for (const auto& [type, work] : c.kinds) d.producer(type, 0, 0, true, 1, 0, work);
        d.book(0, 0, kFood, ts::GoodsFlow::produced, 100);
        d.close_minutes(1);
        const std::vector<tu::DrawItem> items = d.draw();
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            const auto y = static_cast<std::int32_t>(168 + 22 * k);
            const tu::DrawItem* label = text_at(items, 16, baseline(y, 22));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text, c.labels[k]);
            std::vector<const tu::DrawItem*> bar = fills_at(items, {173, y + 6, c.bars[k], 10});
            // A share of nothing keeps its label but draws no fill, so the lookup must come back
            // empty rather than with a bar of width 0.
            if (c.bars[k] == 0) {
                EXPECT_TRUE(bar.empty());
            } else {
                ASSERT_EQ(bar.size(), 1u) << k;
                EXPECT_EQ(bar[0]->colour, 44u);
            }
        }
        // The next inflow line must follow directly after the last producer, which shows that no
        // extra line for unassigned production was added.
        const auto after = static_cast<std::int32_t>(168 + 22 * c.labels.size());
        EXPECT_EQ(text_at(items, 16, baseline(after, 22))->text, "Bought at the Kontor");
    }
    Detail none;
    none.book(0, 0, kFood, ts::GoodsFlow::produced, 100);
    none.close_minutes(1);
    EXPECT_EQ(text_at(none.draw(), 16, baseline(168, 22))->text, "Produced") << "without producers one bar";
}

TEST(GoodsDetail, TheOutlook) {
    // Reads the one text place at the right of the store line. The draw is repeated on each call,
    // so a change of stock or capacity between two calls shows without closing another minute.
    const auto outlook = [](Detail& d) -> std::string {
        const std::vector<tu::DrawItem> items = d.draw();
        const tu::DrawItem* t = text_at(items, 730, baseline(112, 18));
        return t != nullptr ? t->text : "(nothing)";
    };
    {
        Detail d;
        d.city(0, 0).stock[kFood] = 320;
        d.book(0, 0, kFood, ts::GoodsFlow::residents, 64);
        d.close_minutes(1);
        // 320 units at a loss of 64 a minute last 5 minutes.
        EXPECT_EQ(outlook(d), "lasts 5 min");
        d.city(0, 0).stock[kFood] = 0;
        EXPECT_EQ(outlook(d), "empty");
    }
    {
        Detail d;  // the player's three cities hold 150 t
        d.book(0, 0, kFood, ts::GoodsFlow::produced, 32);
        d.close_minutes(1);
        // A gain of one ton a minute fills 150 t in 150 minutes, shown as whole hours rounded
        // down.
        EXPECT_EQ(outlook(d), "Store full in about 2 h");
        d.city(1, 0).capacity = 4000000000u;
        // The cap shows as 99999 / 60 = 1666 full hours.
        EXPECT_EQ(outlook(d), "Store full in about 1666 h") << "at most 99999 minutes";
    }
    {
        Detail d;
        // The whole 150 t lie in one city: fullness compares the summed stock with the summed
        // capacity, not city by city.
        d.city(0, 0).stock[kFood] = 3 * 50 * 32;
        d.close_minutes(1);
        EXPECT_EQ(outlook(d), "The store is full");
        d.city(0, 0).stock[kFood] = 0;
        // No stock and no flow gives no outlook at all, unlike the earlier case where an empty
        // store with consumption says "empty".
        EXPECT_EQ(outlook(d), "(nothing)");
    }
    {
        Detail d;
        d.book(0, 0, kFood, ts::GoodsFlow::produced, 64);
        d.close_minutes(1);
        const std::vector<tu::DrawItem> items = d.draw();
        EXPECT_EQ(text_at(items, 730, baseline(84, 30))->text, "+2.0 t/min");
        EXPECT_EQ(text_at(items, 730, baseline(84, 30))->colour, static_cast<std::uint32_t>(kGood));
        EXPECT_EQ(text_at(items, 74, baseline(112, 18))->text, "In store: 0 t of 150 t");
    }
}

TEST(GoodsDetail, AnEmptyChartKeepsItsAxes) {
    Detail d;
    const std::vector<tu::DrawItem> items = d.draw();
    // Four inflow and seven outflow bars: the chart's box below 322.
    const std::int32_t bottom = 322 + 43 + 232;
    EXPECT_NE(text_item(items, "Nothing recorded yet"), nullptr);
    // Four equal steps over a plot 230 high, rounded down to whole units: 57, 115, 172 and 230
    // above the bottom. Flow labels stand on the left and stock labels in tons on the right at the
    // same heights.
    const std::int32_t ys[] = {bottom, bottom - 57, bottom - 115, bottom - 172, bottom - 230};
    for (std::int32_t i = 0; i <= 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(text_at(items, 44, ys[i]), nullptr);
        EXPECT_EQ(text_at(items, 44, ys[i])->text, std::to_string(i));
        EXPECT_EQ(text_at(items, 696, ys[i])->text, std::to_string(i) + " t");
    }
    EXPECT_EQ(fills_at(items, {369, 142, 1, 322 - 140}).size(), 1u) << "the lists' divider";
    EXPECT_EQ(d.window.visible_rows, 16u) << "the detail leaves the list state";
}

TEST(GoodsDetail, TheChartsStockColumnsAndLines) {
    Detail d;
    d.city(0, 0).stock[kFood] = 16 * 32;  // the stock axis reaches 16 t
    d.book(0, 0, kFood, ts::GoodsFlow::produced, 64);
    d.close_minutes(1);
    d.book(0, 0, kFood, ts::GoodsFlow::residents, 128);  // the flow axis reaches 4 t
    d.close_minutes(1);
    const std::vector<tu::DrawItem> items = d.draw();
    const std::int32_t bottom = 322 + 43 + 232;
    // Samples are spread over 638 units with slot 59 at the right end, so two recorded minutes
    // take slots 58 and 59. Slot 58 lies at 627, which leaves 11 units for its stock column.
    const std::int32_t x58 = 58 * 638 / 59;
    const std::vector<const tu::DrawItem*> column = fills_at(items, {x58 + 51, bottom - 230, 638 - x58, 230});
    ASSERT_EQ(column.size(), 1u) << "full stock, to the next sample";
    EXPECT_EQ(column[0]->colour, 46u);
    EXPECT_EQ(column[0]->faded, 1);
    const std::vector<const tu::DrawItem*> last = fills_at(items, {638 + 51, bottom - 230, 1, 230});
    // The frame's line may cover the same rectangle, so the search accepts further fills there and
    // asks for one in the stock colour.
    EXPECT_TRUE(std::any_of(last.begin(), last.end(), [](const tu::DrawItem* f) { return f->colour == 46u; }))
        << "the last one unit wide, under the frame's right line";
    // Inflow: 2 t then 0 over a 4-ton axis; outflow: 0 then 4 t.
    const std::int32_t half = bottom - 64 * 230 / 128;
    EXPECT_EQ(fills_at(items, {x58 + 50, half - 1, 2, 2}).size(), 1u);
    EXPECT_EQ(fills_at(items, {x58 + 51, half - 1, 638 - x58 + 1, 2}).size(), 1u)
        << "the level piece at the higher point";
    EXPECT_EQ(fills_at(items, {638 + 50, half - 1, 2, bottom - half + 2}).size(), 1u);
    // The outflow climbs from 0 to 4 t, and its level piece already lies at the top, at the higher
    // of the two points.
    EXPECT_EQ(fills_at(items, {x58 + 51, bottom - 230 - 1, 638 - x58 + 1, 2}).size(), 1u);
    EXPECT_EQ(text_at(items, 696, bottom - 230)->text, "16 t");
}

TEST(GoodsDetail, SupplyAndProducersFacts) {
    Detail d;
    d.producer(kFarm, 0, 0, true, 1, 0, 3);
    d.producer(kFarm, 0, 0, false, 0, 0, 0);
    d.producer(kHall, 1, 0, true, 0, 0, 1);  // short of cloth
    d.producer(kHall, 0, 1, true, 1, 32, 1);
    d.producer(kHall, 0, 2, true, 1, 32, 1);  // the rival's
    // 100 eaten against 80 asked would be 125 %, which puts the cap to work. The demand of 80
    // units reads as 2.5 t a minute.
    d.book(0, 0, kFood, ts::GoodsFlow::residents, 100);
    d.book(0, 0, kFood, ts::GoodsFlow::demanded, 80);
    d.close_minutes(1);
    const std::vector<tu::DrawItem> items = d.draw();
    EXPECT_EQ(text_at(items, 20, baseline(650, 17))->text, "Supply of the inhabitants");
    EXPECT_EQ(text_at(items, 244, baseline(650, 17))->text, "100 % (demand 2.5 t/min)") << "never above 100";
    EXPECT_EQ(text_at(items, 20, baseline(667, 17))->text, "Producers");
    // The fifth building, in the rival's city on the same island, is left out of both the total
    // and the working ones.
    EXPECT_EQ(text_at(items, 244, baseline(667, 17))->text,
              "2 of 4 working, 1 without raw material, 1 switched off");

    Detail quiet;
    const std::vector<tu::DrawItem> none = quiet.draw();
    EXPECT_EQ(text_at(none, 20, baseline(650, 17)), nullptr) << "no facts without demand or producers";
}

}  // namespace
