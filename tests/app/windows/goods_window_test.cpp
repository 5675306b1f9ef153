/*
 * Exercises the goods window from its number texts and names through its head, charts, scroll bar
 * and mouse handling to a pass over its pages with a filled town. Most tests follow one path: a
 * town is drawn through the window, which lays out the form's widgets and returns the draw items,
 * and the items or widgets are then checked by place, text and colour. Clicks act on the widgets
 * laid out last, so a draw or a hand-made form has to come first. The choice of page, island,
 * period, scroll and detail lives in the window and carries over between draws. Chart, ticks and
 * scroll bar are also called directly through the probe, with painters made by the test.
 */
#include "app/windows/goods_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/windows/goods_fixture.h"

namespace {

namespace tp = tavro::app;
namespace ts = tavro::sim;
namespace tu = tavro::ui;
using namespace tavro_test::goods;
using Probe = tp::GoodsWindowProbe;

// Gives null when the last layout has no widget with this id, which several tests use to show that
// a control is absent. The pointer leads into the window's own form, so it is asked for anew after
// a draw.
const tu::Form::Widget* widget(const tp::GoodsWindow& window, std::int32_t id) {
    for (const tu::Form::Widget& w : window.form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

TEST(GoodsTexts, RatesAndDurations) {
    // The expected texts are English, so the language is set first instead of relying on what
    // another test left behind.
    tu::set_language("en", {}, {});
    // A rate is the amount divided by 32 units a ton and by the minutes, to a tenth: 320 over 5
    // minutes is 2.0. A result that rounds to zero is a bare "0" without sign or decimals, and
    // zero minutes give a dash whatever the amount. The last case has no positive counterpart in
    // 64 bits, so its sign cannot be dropped by a plain negation.
    const struct {
        std::int64_t amount;
        std::uint32_t minutes;
        bool plus;
        const char* text;
    } rates[] = {
        {48, 1, false, "1.5"},
        {-48, 1, true, "-1.5"},
        {1, 5, false, "0"},
        {-10, 5, false, "-0.1"},  // 0.0625 t a minute rounds half up to a tenth
        {320, 5, true, "+2.0"},
        {77, 0, false, "-"},
        {0, 0, true, "-"},
        {0, 3, true, "0"},
        {16, 1, true, "+0.5"},
        {-15, 1, false, "-0.5"},
        {std::numeric_limits<std::int64_t>::min(), 1, false, "-288230376151711744.0"},
    };
    for (const auto& r : rates) {
        SCOPED_TRACE(r.amount);
        EXPECT_EQ(tp::GoodsWindow::rate_text(r.amount, r.minutes, r.plus), r.text);
    }
    // Minutes are shown up to 99 and whole hours from 100 on, rounded down, so 119 is still 1 h
    // and 179 still 2 h. No value gives an empty text, which differs from 0, shown as less than a
    // minute.
    const struct {
        std::optional<std::uint32_t> minutes;
        const char* text;
    } lasts[] = {
        {0, "< 1 min"}, {99, "99 min"}, {100, "1 h"},       {119, "1 h"},
        {120, "2 h"},   {179, "2 h"},   {std::nullopt, ""},
    };
    for (const auto& l : lasts) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(tp::GoodsWindow::lasts_text(l.minutes), l.text);
    }
}

TEST(GoodsNames, PackageGoodsWareTextsNumbersAndClasses) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    EXPECT_EQ(window.ware_name(town.world, kSpice), "Spice");
    EXPECT_EQ(window.ware_name(town.world, kFood), "Food");
    // A ware without a name falls back to its bare number.
    EXPECT_EQ(window.ware_name(town.world, 200), "200") << "beyond the installation's texts";
    EXPECT_EQ(window.ware_icon(town.world, kFood), 192 + kFood);
    EXPECT_EQ(window.ware_icon(town.world, kSpice), 192 + 14) << "the package good shows food's icon";
    EXPECT_EQ(window.class_name(town.table, 0), "Settlers");
    // The name in the table wins over the window's own list of class names, which is the next to
    // be asked.
    town.table.classes[1].names = {{"en", "Burghers"}};
    EXPECT_EQ(window.class_name(town.table, 1), "Burghers") << "a package class's own name first";
    // Cuts the window's list to one entry. With the table's name cleared as well, class 1 has
    // neither source left and shows its number.
    window.class_names.resize(1);
    town.table.classes[1].names.clear();
    EXPECT_EQ(window.class_name(town.table, 1), "2") << "counted from 1";
    EXPECT_EQ(window.class_name(town.table, 7), "8");
}

TEST(GoodsHead, TheIslandSelectorStepsThroughTheIslandsAndFallsBack) {
    GoodsTown town;
    // Leaves the player with cities on island 0 alone, so the selector has two stops: all islands
    // and that one.
    town.world.remove_city(1, 0);
    tp::GoodsWindow window = make_window();
    town.draw(window);
    ASSERT_NE(widget(window, 1), nullptr);
    EXPECT_EQ(widget(window, 1)->text, "All islands (1)");
    EXPECT_TRUE(widget(window, 1)->enabled);
    // A scroll other than 0, to show that changing the island returns the list to its top.
    window.scroll = 3;
    click(window, 300, 50);
    town.draw(window);
    EXPECT_TRUE(window.one_island);
    EXPECT_EQ(window.island, 0u);
    EXPECT_EQ(window.scroll, 0u);
    EXPECT_EQ(widget(window, 1)->text, "Aberstadt") << "the first city of the player on the island";
    // The next step after the last island wraps round to all islands.
    click(window, 300, 50);
    town.draw(window);
    EXPECT_FALSE(window.one_island);
    EXPECT_EQ(widget(window, 1)->text, "All islands (1)");

    // Three islands: a right click on "all islands" takes the third.
    town.add_city(1, 0, 0, "Cairnwick");
    // The island must exist before a city can be put on it, and the draw below is what brings both
    // into the window's list of islands.
    ASSERT_TRUE(
        town.world.add_island(fx::make_island(2, 80, 30, 8, 8, town.table.by_id(fx::kGrass)), &town.table)
            .ok());
    town.add_city(2, 0, 0, "Dunmore");
    town.draw(window);
    // Clicks step through this list as the last draw filled it.
    EXPECT_EQ(window.islands, (std::vector<std::uint16_t>{0, 1, 2}));
    click(window, 300, 50, tu::MouseButton::right);
    EXPECT_TRUE(window.one_island);
    EXPECT_EQ(window.island, 2u);
    // No draw is needed between these clicks: the button stays where it was laid out, and each
    // click changes the chosen island at once.
    click(window, 300, 50, tu::MouseButton::right);
    EXPECT_EQ(window.island, 1u);
    click(window, 300, 50);
    EXPECT_EQ(window.island, 2u);

    // The island's last city gone, the next draw shows all islands.
    town.world.remove_city(2, 0);
    // The removed island was the chosen one, so the draw itself has to drop a choice that no
    // longer has a city of the player.
    town.draw(window);
    EXPECT_FALSE(window.one_island);
    EXPECT_EQ(widget(window, 1)->text, "All islands (2)");

    // Without a city the selector is off.
    town.world.cities.clear();
    // The list was emptied directly instead of through remove_city, so the index over it is
    // rebuilt before the draw uses it.
    town.world.index_cities();
    town.draw(window);
    EXPECT_FALSE(widget(window, 1)->enabled);
}

TEST(GoodsHead, ThePeriodStepsForwardsAndBack) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        town.draw(window);
        shown.push_back(widget(window, 2)->text);
        // No click after the fifth text, so the window stays at 5 min for the steps back that
        // follow.
        if (i < 4) click(window, 680, 66);
    }
    // The texts follow the indices 1, 2, 3, 0 and 1: the default is the second period, and the
    // step after the last wraps to the first.
    EXPECT_EQ(shown, (std::vector<std::string>{"5 min", "15 min", "60 min", "1 min", "5 min"}));
    click(window, 680, 66, tu::MouseButton::right);
    EXPECT_EQ(tp::GoodsWindow::kWindows[window.period], 1u);
    click(window, 680, 66, tu::MouseButton::right);
    // Going back from the first period wraps to the last.
    EXPECT_EQ(tp::GoodsWindow::kWindows[window.period], 60u);
    window.scroll = 4;
    click(window, 680, 66);
    // Unlike a change of island, which starts the list from the top.
    EXPECT_EQ(window.scroll, 4u) << "the period keeps the scroll";
}

TEST(GoodsHead, FrameTitleCloseAndTheWayBackFromADetail) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    const std::vector<tu::DrawItem> items = town.draw(window);
    const tu::DrawItem* title = text_item(items, "Goods balance");
    ASSERT_NE(title, nullptr);
    // Half the window's width of 744.
    EXPECT_EQ(title->x, 372);
    EXPECT_EQ(title->align, tu::Align::centre);
    EXPECT_EQ(title->colour, static_cast<std::uint32_t>(kInk));
    // The side edge runs between the top and bottom edges of two units each, so it is 690 - 4 =
    // 686 high.
    EXPECT_EQ(fills_at(items, {742, 2, 2, 686}).size(), 1u) << "the right edge";
    // The close cross is made of small squares. These two are the upper ends of its strokes, 14
    // units apart.
    EXPECT_EQ(fills_at(items, {711, 15, 3, 3}).size(), 1u);
    EXPECT_EQ(fills_at(items, {725, 15, 3, 3}).size(), 1u) << "the cross's other stroke";
    EXPECT_EQ(widget(window, 5), nullptr) << "no way back without a detail";
    for (std::int32_t id = 10; id <= 15; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(widget(window, id), nullptr);
        EXPECT_EQ(widget(window, id)->on, id == 10);
        // Tabs repeat every 120 units with a width of 116, which leaves gaps of 4. The sixth
        // starts at 614 and ends at 730.
        EXPECT_EQ(widget(window, id)->rect, (tu::Rect{14 + 120 * (id - 10), 84, 116, 26}));
    }
    // Closing is left to the caller: the click reports it as a result.
    EXPECT_EQ(click(window, 710, 20), tp::kGoodsClose);

    window.detail = true;
    const std::vector<tu::DrawItem> detail = town.draw(window);
    EXPECT_NE(text_item(detail, "Overview"), nullptr);
    EXPECT_EQ(widget(window, 10), nullptr) << "no tabs over a detail";
    // The way back takes the place where the list has its tabs and head, so it can be clicked only
    // after the draw above has laid it out.
    click(window, 40, 50);
    EXPECT_FALSE(window.detail);
}

TEST(GoodsHead, BackThenWidgetsThenFront) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    const std::vector<tu::DrawItem> items = town.draw(window);
    // Turns a found item back into its place in the drawing order. This holds as long as the
    // pointers come from this same unchanged vector.
    const auto index_of = [&items](const tu::DrawItem* item) { return item - items.data(); };
    const std::vector<const tu::DrawItem*> frame = fills_at(items, {0, 0, 744, 2});
    ASSERT_EQ(frame.size(), 1u);
    const tu::DrawItem* tab_text = text_item(items, "Producers");
    const tu::DrawItem* title = text_item(items, "Goods balance");
    ASSERT_NE(tab_text, nullptr);
    ASSERT_NE(title, nullptr);
    // Later items cover earlier ones, so the order decides what stays visible: frame, then the
    // form's widgets, then the title.
    EXPECT_LT(index_of(frame[0]), index_of(tab_text)) << "the back painter first";
    EXPECT_LT(index_of(tab_text), index_of(title)) << "the front painter last";
    EXPECT_EQ(index_of(frame[0]), 0);
}

TEST(GoodsChart, AxesStepsAndIntervals) {
    // The minimum is a multiple of the step at or below the lowest value, and the intervals reach
    // at least the highest. For -3 to 30 a step of 10 starts at -10 and needs 4 intervals. For 0
    // to 99 two steps of 50 reach 100.
    const struct {
        std::int64_t lo, hi;
        std::int64_t minimum, step, intervals;
    } cases[] = {
        {0, 1, 0, 1, 1},       // all zero
        {0, 1234, 0, 500, 3},  // ticks 0 to 1500
        {-3, 30, -10, 10, 4},  // -10 to 30
        {0, 7, 0, 2, 4},       // F 2: steps of 2
        {-1000, 1, -1000, 500, 3}, {0, 99, 0, 50, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hi);
        const Probe::ChartAxis axis = Probe::chart_axis(c.lo, c.hi);
        EXPECT_EQ(axis.minimum, c.minimum);
        EXPECT_EQ(axis.step, c.step);
        EXPECT_EQ(axis.intervals, c.intervals);
        // The range stays at least one step, as heights are divided by it.
        EXPECT_EQ(axis.range, c.step * std::max<std::int64_t>(1, c.intervals));
    }
    // The distance between these two limits does not fit into a signed 64-bit number, so a plain
    // subtraction would overflow and could turn the step negative or zero.
    const Probe::ChartAxis wide =
        Probe::chart_axis(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    EXPECT_GT(wide.step, 0) << "values over the whole range keep an axis";
    EXPECT_GE(wide.used, 1);
}

TEST(GoodsChart, TicksLabelsDashesLinesAndLegend) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    // Draws one chart with its top at 200 on a cleared form and joins what lies behind and in
    // front into one list, so a check need not know which painter made an item.
    const auto chart = [&](const std::vector<tp::GoodsWindow::Series>& series) {
        window.form.clear();
        Probe::Painter back(1.0, town.fonts);
        Probe::Painter front(1.0, town.fonts);
        Probe::chart(window, 200, series, back, front);
        std::vector<tu::DrawItem> items = std::move(back.items);
        items.insert(items.end(), front.items.begin(), front.items.end());
        return items;
    };
    // H = 370, bottom 601, inner 368.
    const std::int32_t bottom = 200 + 31 + 370;
    {
        // Zeros alone still get an axis from 0 to 1. The zero line falls on the bottom of the box,
        // so no dashes are drawn for it.
        const std::vector<tu::DrawItem> items = chart({{50, "flat", {0, 0, 0}}});
        EXPECT_EQ(fills_of(items, 40), 0u) << "no dashes";
        EXPECT_EQ(fills_of(items, 42), 4u) << "only the box";
        EXPECT_NE(text_at(items, 58, baseline(bottom - 9, 18)), nullptr) << "0 at the bottom";
        EXPECT_EQ(text_at(items, 58, baseline(bottom - 368 - 9, 18))->text, "1");
    }
    {
        // 1234 leads to an axis of 0 to 1500 with ticks every 500. The second series has no values
        // but still takes its place in the legend.
        const std::vector<tu::DrawItem> items = chart({{50, "rising", {0, 1234}}, {51, "second", {}}});
        std::vector<std::string> labels;
        for (std::int64_t j = 0; j <= 3; ++j) {
            const tu::DrawItem* t =
                text_at(items, 58, baseline(static_cast<std::int32_t>(bottom - j * 368 / 3 - 9), 18));
            ASSERT_NE(t, nullptr);
            labels.push_back(t->text);
        }
        EXPECT_EQ(labels, (std::vector<std::string>{"0", "500", "1000", "1500"}));
        // Dashes belong to the inner ticks, here 500 and 1000, at 108 pieces a line. The other
        // four fills in this colour are the box.
        EXPECT_EQ(fills_of(items, 42), 4u + 2 * 108u) << "two dashed lines in `line`";
        // Legend: two entries of 333 units.
        EXPECT_EQ(fills_at(items, {64, 200 + 32 + 370 + 28, 14, 8}).size(), 1u);
        EXPECT_EQ(fills_at(items, {397, 200 + 32 + 370 + 28, 14, 8}).size(), 1u);
        // The line: a dot at slot 58, then a level piece and a rise at slot 59.
        const std::int32_t x58 = 58 * 654 / 59;
        EXPECT_EQ(fills_at(items, {64 + x58, bottom - 1, 2, 2}).size(), 1u);
        // 1234 * 368 / 1500 gives 302 units above the bottom, so the point lies at y 299.
        const std::int32_t y1234 = static_cast<std::int32_t>(bottom - 1234 * 368 / 1500);
        EXPECT_EQ(fills_at(items, {718, y1234 - 1, 2, bottom - y1234 + 2}).size(), 1u);
        // The line stays level at the earlier value, here 0, until the next slot and rises there.
        EXPECT_EQ(fills_at(items, {x58 + 65, bottom - 1, 654 - x58 + 1, 2}).size(), 1u);
    }
    {
        const std::vector<tu::DrawItem> items = chart({{50, "mixed", {-3, 30}}});
        // The axis runs from -10 to 30, so zero lies a quarter of the way up: 92 units above the
        // bottom, at y 509.
        const std::int32_t zero = bottom - 1 * 10 * 368 / 40;
        const std::vector<const tu::DrawItem*> dash = fills_at(items, {67, zero, 2, 1});
        ASSERT_EQ(dash.size(), 1u);
        EXPECT_EQ(dash[0]->colour, 40u) << "the zero line in `edge`";
        EXPECT_EQ(text_at(items, 58, baseline(bottom - 9, 18))->text, "-10");
    }
    {
        const std::vector<tu::DrawItem> items = chart({{53, "one", {7}}});
        // Filtering by the width of 2 leaves out the legend's mark, which has the same colour but
        // is 14 wide.
        std::size_t series_fills = 0;
        for (const tu::DrawItem& item : items)
            series_fills += item.kind == tu::DrawItem::Kind::fill && item.colour == 53 && item.w == 2 ? 1 : 0;
        EXPECT_EQ(series_fills, 1u) << "one dot";
        EXPECT_EQ(
            fills_at(items, {64 + 654, static_cast<std::int32_t>(bottom - 7 * 368 / 8) - 1, 2, 2}).size(), 1u)
            << "at slot B - 1";
        EXPECT_EQ(text_item(items, "Nothing recorded yet"), nullptr);
    }
    {
        // Without a series the chart still draws its time labels, along with the note that nothing
        // is recorded.
        const std::vector<tu::DrawItem> items = chart({});
        EXPECT_NE(text_item(items, "Nothing recorded yet"), nullptr);
        EXPECT_NE(text_item(items, "-60 min"), nullptr);
        EXPECT_NE(text_item(items, "now"), nullptr);
    }
    // Twelve hours in quarter hours make 48 slots instead of 60. The earlier of two values
    // therefore moves to slot 46 of 0 to 47, and the value 1 on an axis of 0 to 2 lies at half
    // height.
    window.chart_12h = true;
    {
        const std::vector<tu::DrawItem> items = chart({{50, "quarters", {1, 2}}});
        EXPECT_NE(text_item(items, "-12 h"), nullptr);
        EXPECT_NE(text_item(items, "-3 h"), nullptr);
        const std::int32_t x46 = 46 * 654 / 47;
        EXPECT_EQ(
            fills_at(items, {64 + x46, static_cast<std::int32_t>(bottom - 1 * 368 / 2) - 1, 2, 2}).size(), 1u)
            << "48 slots";
    }
}

TEST(GoodsChart, MoreThanEightIntervalsDropOddLabelsButKeepTheirDashes) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    Probe::Painter back(1.0, town.fonts);
    Probe::Painter front(1.0, town.fonts);
    // Filled in by hand to reach interval counts that the axis cases above do not produce.
    Probe::ChartAxis axis;
    axis.step = 1;
    axis.intervals = 10;
    axis.used = 10;
    axis.range = 10;
    Probe::ticks(window, axis, 500, 400, back, front);
    // Ten intervals have eleven ticks. The two outermost coincide with the box and get no dashes,
    // which leaves nine lines.
    EXPECT_EQ(back.items.size(), 9u * 108u) << "a dashed line at every inner tick";
    std::vector<std::string> labels;
    for (const tu::DrawItem& item : front.items) labels.push_back(item.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    // Eight is the last count at which the odd labels stay, so this pins the limit from below.
    axis.intervals = axis.used = 8;
    axis.range = 8;
    Probe::Painter all(1.0, town.fonts);
    Probe::ticks(window, axis, 500, 400, back, all);
    EXPECT_EQ(all.items.size(), 9u) << "eight intervals keep every label";
}

TEST(GoodsFrame, TheScrollBar) {
    GoodsTown town;
    tp::GoodsWindow window = make_window();
    // Sets the three values the bar is worked out from and clears the form, so the widgets found
    // afterwards belong to this call.
    const auto bar = [&](std::uint64_t rows, std::uint64_t visible, std::uint64_t scroll) {
        window.form.clear();
        window.rows = rows;
        window.visible_rows = visible;
        window.scroll = scroll;
        Probe::Painter back(1.0, town.fonts);
        Probe::scroll_bar(window, back);
        return back.items;
    };
    std::vector<tu::DrawItem> items = bar(17, 16, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ((tu::Rect{items[0].x, items[0].y, items[0].w, items[0].h}), (tu::Rect{726, 140, 6, 480}));
    EXPECT_EQ(items[0].faded, 1);
    // The thumb's height is the visible share of the track, 480 * 16 / 17 = 451, and the remaining
    // 29 units are its way from top to bottom.
    EXPECT_EQ((tu::Rect{items[1].x, items[1].y, items[1].w, items[1].h}), (tu::Rect{726, 140, 6, 451}));
    // The free track below the thumb is the widget for paging down. It is wider than the drawn
    // bar, which makes it easier to hit.
    EXPECT_EQ(widget(window, 9)->rect, (tu::Rect{722, 591, 14, 29}));
    // 17 rows with 16 visible allow a single step, so scroll 1 moves the thumb the whole 29 units.
    items = bar(17, 16, 1);
    EXPECT_EQ(items[1].y, 140 + 29) << "at the bottom";
    // The share alone would give 480 * 16 / 5000, about one unit.
    items = bar(5000, 16, 0);
    EXPECT_EQ(items[1].h, 20) << "never shorter than 20";
    // No bar is drawn when the rows just fit, nor when nothing is visible, a count that would
    // otherwise enter the height's calculation.
    EXPECT_TRUE(bar(16, 16, 0).empty());
    EXPECT_TRUE(bar(3, 0, 0).empty());
    EXPECT_EQ(widget(window, 8), nullptr);
}

TEST(GoodsMouse, EveryIdOfTheTable) {
    tp::GoodsWindow window = make_window();
    // Every widget the table names, one at a time over the whole window.
    const auto on = [&window](std::int32_t id, tu::MouseButton button = tu::MouseButton::left) {
        window.form.clear();
        if (id == 1 || id == 2) {
            window.form.cycle_button(id, {0, 0, 744, 690}, "", true);
        } else {
            window.form.row(id, {0, 0, 744, 690}, false);
        }
        return click(window, 10, 10, button);
    };
    // Set by hand since no draw fills the list here. The gaps in the numbers show that the step
    // goes through the entries and does not count up.
    window.islands = {3, 5};
    EXPECT_EQ(on(1), tp::kGoodsNothing);
    EXPECT_TRUE(window.one_island);
    EXPECT_EQ(window.island, 3u);
    EXPECT_EQ(on(2), tp::kGoodsNothing);
    EXPECT_EQ(window.period, 2u);
    on(3);
    EXPECT_TRUE(window.all_goods);
    EXPECT_EQ(on(4), tp::kGoodsClose);
    window.detail = true;
    on(5);
    EXPECT_FALSE(window.detail);
    on(7);
    EXPECT_TRUE(window.chart_12h);
    on(6);
    EXPECT_FALSE(window.chart_12h);
    // With 40 rows and 16 visible the scroll ends at 24. A click beside the thumb moves it by a
    // page of 16: from 20 to 4, then held at 0, then down to 16.
    window.rows = 40;
    window.visible_rows = 16;
    window.scroll = 20;
    on(8);
    EXPECT_EQ(window.scroll, 4u);
    on(8);
    EXPECT_EQ(window.scroll, 0u);
    on(9);
    EXPECT_EQ(window.scroll, 16u);
    // Tab ids start at 10, so 13 opens page 3. The new page starts at its top.
    on(13);
    EXPECT_EQ(window.tab, 3u);
    EXPECT_EQ(window.scroll, 0u);
    window.scroll = 5;
    // The ids from 60 on choose the route order, so 63 gives 3, and the reordered list starts at
    // its top as well.
    on(63);
    EXPECT_EQ(window.route_order, 3u);
    EXPECT_EQ(window.scroll, 0u);
    window.scroll = 5;
    // The ids from 100 on name a ware directly. Page and scroll are kept so that the way back
    // returns to the same place.
    on(100 + 22);
    EXPECT_TRUE(window.detail);
    EXPECT_EQ(window.detail_ware, 22u);
    EXPECT_EQ(window.tab, 3u) << "a detail keeps the page";
    EXPECT_EQ(window.scroll, 5u) << "and the scroll";
    window.detail = false;
    // 355 is the last id of this range and gives 255, the largest ware number of one byte.
    on(355);
    EXPECT_EQ(window.detail_ware, 255u);
    window.detail = false;
    // Ids just outside the ranges, and 400 and 2000, the first entries of two lists that are still
    // empty at this point. They must open nothing and choose no ship.
    for (const std::int32_t idle : {0, 356, 399, 400, 2000, 16}) {
        SCOPED_TRACE(idle);
        EXPECT_EQ(on(idle), tp::kGoodsNothing);
        EXPECT_FALSE(window.detail);
        EXPECT_FALSE(window.chosen_ship);
    }
    // Ids from 400 on are places in this list and not ware numbers: 401 takes the second entry,
    // ware 22.
    window.row_wares = {14, 22};
    on(401);
    EXPECT_TRUE(window.detail);
    EXPECT_EQ(window.detail_ware, 22u);
    window.ship_targets = {{7, 10.0, 11.0}, {9, 30.0, 31.0}};
    // Ids from 2000 on index the ship targets. The result tells the caller to go to a ship, and
    // the window holds which one.
    EXPECT_EQ(on(2001), tp::kGoodsGoToShip);
    EXPECT_EQ(window.chosen_ship, (tp::GoodsWindow::ShipTarget{9, 30.0, 31.0}));
    // One past the two targets, so the index has to be checked against the list.
    EXPECT_EQ(on(2002), tp::kGoodsNothing);
    EXPECT_EQ(on(14, tu::MouseButton::right), tp::kGoodsNothing);
    EXPECT_EQ(window.tab, 3u) << "a right click moves no tab";
}

TEST(GoodsMouse, TheWheel) {
    tp::GoodsWindow window = make_window();
    window.rows = 40;
    window.visible_rows = 16;
    window.scroll = 22;
    // One notch moves three rows, and a negative turn goes down: 22 + 3 is held to 40 - 16 = 24.
    window.wheel(-1);
    EXPECT_EQ(window.scroll, 24u) << "the bottom, not 25";
    window.wheel(2);
    EXPECT_EQ(window.scroll, 18u);
    window.wheel(100);
    EXPECT_EQ(window.scroll, 0u);
    // The smallest int has no positive counterpart and would overflow if it were negated or
    // tripled as an int. It must still end at the bottom.
    window.wheel(std::numeric_limits<int>::min());
    EXPECT_EQ(window.scroll, 24u);
    window.detail = true;
    window.wheel(5);
    EXPECT_EQ(window.scroll, 24u) << "the detail does not scroll";
}

TEST(GoodsParts, GroupsAndTheFurtherGoodsOfThePlayer) {
    GoodsTown town;
    // With no flows booked there are the fixed groups alone. The second argument is the player
    // whose goods are looked at.
    const std::vector<tp::goods_parts::Group> plain = tp::goods_parts::groups_of(town.world, 0);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].key, "stats.group.consumer");
    EXPECT_EQ(plain[3].wares, (std::vector<std::uint8_t>{11, 12, 13}));
    town.book(0, 0, kSpice, ts::GoodsFlow::produced, 5);
    // Food already belongs to a fixed group, so it must not turn up again among the further goods.
    town.book(0, 0, kFood, ts::GoodsFlow::produced, 5);
    town.book(1, 0, 40, ts::GoodsFlow::produced, 5);
    town.book(1, 0, 1, ts::GoodsFlow::produced, 5);
    town.book(0, 2, 30, ts::GoodsFlow::produced, 5);  // the rival's
    const std::vector<tp::goods_parts::Group> dealt = tp::goods_parts::groups_of(town.world, 0);
    ASSERT_EQ(dealt.size(), 5u);
    EXPECT_EQ(dealt[4].key, "stats.group.other");
    EXPECT_EQ(dealt[4].wares, (std::vector<std::uint8_t>{40, kSpice})) << "ascending, without 0 and 1";
    // The same world seen by the rival: its fifth group holds its own good and none of the first
    // player's.
    EXPECT_EQ(tp::goods_parts::groups_of(town.world, 1)[4].wares, (std::vector<std::uint8_t>{30}));
}

}  // namespace

namespace {

// Seventy minutes of the standard town on every page: each shows the
// player's cities only, over the period or the 12 hours of quarters.
TEST(GoodsWindow, TheStandardTownOnEveryPage) {
    GoodsTown town;
    town.standard();
    tp::GoodsWindow window = make_window();
    std::vector<tu::DrawItem> items = town.draw(window);
    // Food over five minutes: 3 t made, 1.5 bought and unloaded, 3.5 eaten.
    EXPECT_EQ(window.rows, 4u + 4u) << "four headings over food, tools, cloth and the spice";
    EXPECT_NE(text_item(items, "Further goods"), nullptr);
    EXPECT_NE(text_item(items, "Spice"), nullptr);
    // The last rate is the balance of the others, 3.0 + 1.5 - 3.5 = +1.0.
    for (const char* rate : {"3.0", "1.5", "3.5", "+1.0"}) EXPECT_NE(text_item(items, rate), nullptr) << rate;

    window.detail = true;
    window.detail_ware = kFood;
    items = town.draw(window);
    // 96 a minute made by farms at 3 an hour and halls at 1: 72 and 24.
    EXPECT_NE(text_item(items, "Farm (2)"), nullptr);
    EXPECT_NE(text_item(items, "Hall (2)"), nullptr);
    EXPECT_NE(text_item(items, "2 of 4 working, 1 without raw material, 1 switched off"), nullptr);
    // 112 / 128 is 87.5 %, rounded down, and 128 units are the 4.0 t.
    EXPECT_NE(text_item(items, "87 % (demand 4.0 t/min)"), nullptr) << "112 eaten of 128 asked";
    // Stays switched on for the rest of the test, so the pages below are drawn with quarter hours
    // too.
    window.chart_12h = true;
    items = town.draw(window);
    EXPECT_EQ(text_item(items, "Nothing recorded yet"), nullptr) << "four quarter hours";
    EXPECT_NE(text_item(items, "-12 h"), nullptr);
    // The detail covers the pages, so it has to be closed before the tabs can be walked through.
    window.detail = false;

    // One entry per page after the goods page, with texts that must appear somewhere on it. On
    // page 3 the +35 is what remains of +100 and -65, and on page 4 a route with an unknown end
    // shows a question mark.
    const struct {
        std::uint8_t tab;
        std::vector<const char*> shown;
    } pages[] = {
        {1,
         {"Farm", "Hall",
          "4 buildings, running costs 33. Utilisation as in each building's window. Click a "
          "row for its good."}},
        {2, {"Settlers", "80", "117 %", "70 %", "Food", "87 %"}},
        {3, {"Cloth", "10", "+100", "+35", "-65"}},
        {4, {"Dolphin", "Aberstadt - Cairnwick", "Albatross", "Cairnwick - ?"}},
        {5, {"Tax income", "Running costs", "Military costs"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(int{page.tab});
        // Sets the page directly, which skips the scroll reset a click on the tab would bring.
        window.tab = page.tab;
        items = town.draw(window);
        for (const char* text : page.shown) EXPECT_NE(text_item(items, text), nullptr) << text;
        // The rival has cities and ships of its own in this world, so its names would show up if a
        // page forgot to filter by player.
        EXPECT_EQ(text_item(items, "Rival"), nullptr);
        EXPECT_EQ(text_item(items, "Rivalburg"), nullptr);
    }
    // Filled while page 4 was drawn, one target for each of the two ships, and still held after
    // the next page.
    EXPECT_EQ(window.ship_targets.size(), 2u);
    // The items left over from the loop are those of page 5, drawn last.
    EXPECT_EQ(text_item(items, "Nothing recorded yet"), nullptr) << "the finances' quarter hours";
}

}  // namespace
