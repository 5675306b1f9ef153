// The population and finances pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/windows/goods_window.h"
#include "tests/app/windows/goods_fixture.h"

namespace {

namespace ts = tavro::sim;
namespace tu = tavro::ui;
using namespace tavro_test::goods;

// A page for the summary tabs. It closes the ledger apart from the history, because
// close_minutes() also records a sample in every city, which would change the growth and the
// averages under test.
struct SummaryPage : GoodsPage {
    using GoodsPage::GoodsPage;
    // Closes the goods minute of every city, no history.
    void close_goods() {
        for (ts::City& c : world.cities) c.ledger.close_minute(c.stock);
    }
};

// Text and colour in one pair, so that one comparison checks both. A missing text gives "(none)"
// and 99, which a case can expect on purpose with shown("(none)", 99).
std::pair<std::string, std::uint32_t> text(const std::vector<tu::DrawItem>& items, std::int32_t x,
                                           std::int32_t y, std::int32_t height) {
    const tu::DrawItem* t = text_at(items, x, baseline(y, height));
    return t != nullptr ? std::pair{t->text, t->colour} : std::pair{std::string("(none)"), 99u};
}

std::pair<std::string, std::uint32_t> shown(const char* s, int tone) {
    return {s, static_cast<std::uint32_t>(tone)};
}

TEST(PopulationPage, ClassesTotalGrowthSupplyAndChart) {
    SummaryPage p(2);
    // Left over as if from a page with a list; the draw has to reset it.
    p.window.rows = 9;
    ts::City& home = p.city(0, 0);
    home.residents = {100};
    // 167 / 128 is 1.304, shown as 130 %, while the bar stops at its full width.
    home.class_satisfaction = {167};  // above 128: 130 %
    p.book(0, 0, kFood, ts::GoodsFlow::residents, 104);
    p.book(0, 0, kFood, ts::GoodsFlow::demanded, 80);
    // The second need lies on the other island, so the supply must cover all of the player's
    // cities: 50 of 100 is 50 %.
    p.book(1, 0, 15, ts::GoodsFlow::residents, 50);
    p.book(1, 0, 15, ts::GoodsFlow::demanded, 100);
    p.book(0, 0, kTools, ts::GoodsFlow::demanded, 100);  // no consumer good
    p.close_goods();
    ts::CitySample sample;
    // 88 people in each sample against 100 now gives the growth of +12. Three samples are
    // recorded, so the text names 3 minutes.
    sample.figures[static_cast<std::size_t>(ts::CityFigure::inhabitants)] = 88;
    sample.classes[0] = 40;
    for (int i = 0; i < 3; ++i) home.history.close_minute(sample);
    const std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(p.window.rows, 0u) << "the page does not scroll";

    const struct {
        const char* what;
        std::int32_t x, y, height;
        std::pair<std::string, std::uint32_t> text;
    } cases[] = {
        {"first class", 34, 140, 26, shown("Settlers", kInk)},
        {"its people", 196, 140, 26, shown("100", kInk)},
        {"its satisfaction", 304, 140, 26, shown("130 %", kInk)},
        {"tax byte 128", 400, 140, 26, shown("32 %", kInk)},
        {"an empty class", 34, 166, 26, shown("Citizens", kDim)},
        {"without people", 196, 166, 26, shown("0", kDim)},
        {"no satisfaction", 304, 166, 26, shown("(none)", 99)},
        {"no tax", 400, 166, 26, shown("(none)", 99)},
        {"all inhabitants", 196, 198, 26, shown("100", kInk)},
        {"growth", 210, 198, 26, shown("+12 in the last 3 min", kGood)},
        {"food", 424, 140, 22, shown("Food", kInk)},
        {"130 % shows 100", 730, 140, 22, shown("100 %", kInk)},
        {"half supplied", 730, 162, 22, shown("50 %", kBad)},
        {"tools are no need", 424, 184, 22, shown("(none)", 99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(items, c.x, c.y, c.height), c.text);
    }
    ASSERT_EQ(fills_at(items, {211, 148, 88, 10}).size(), 1u) << "a full satisfaction bar";
    EXPECT_EQ(fills_at(items, {211, 148, 88, 10})[0]->colour, 44u);
    ASSERT_EQ(fills_at(items, {535, 146, 144, 10}).size(), 1u) << "a full supply bar";
    EXPECT_EQ(fills_at(items, {535, 146, 144, 10})[0]->colour, 44u);
    // Half of the full 144 units, in the loss colour.
    EXPECT_EQ(fills_at(items, {535, 168, 72, 10})[0]->colour, 45u);
    EXPECT_TRUE(fills_at(items, {210, 166 + 7, 90, 12}).empty()) << "no bar for an empty class";
    // The chart below the longer column: the class of zeros has no line.
    EXPECT_EQ(fills_at(items, {412, 140, 1, 84}).size(), 1u);
    EXPECT_EQ(texts_with(items, "Citizens").size(), 1u) << "only its row";
    EXPECT_EQ(texts_with(items, "Settlers").size(), 2u) << "its row and the legend";
    EXPECT_EQ(text_at(items, 16, baseline(234, 24))->text, "History");
}

TEST(PopulationPage, AGameJustBegun) {
    SummaryPage p(2);
    // People live here but no minute has been closed, so there is neither a sample to grow from
    // nor any supply.
    p.city(0, 0).residents = {5};
    const std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(text(items, 210, 198, 26).first, "(none)") << "no growth without samples";
    EXPECT_EQ(texts_with(items, "Nothing recorded yet").size(), 2u) << "the supply and the chart";
    EXPECT_EQ(texts_with(items, "Settlers").size(), 2u) << "an empty chart keeps its legend";
}

// Each case has one farm costing 25 and no taxes, so the balance is sales - purchases - 25: 30 -
// 12 - 25 = -7, 30 - 25 = 5 and 25 - 25 = 0.
TEST(FinancesPage, NowAveragesAndTheirTones) {
    const struct {
        const char* what;
        std::int64_t sales, purchases;
        const char* balance;
        int tone;
    } balances[] = {
        {"a loss", 30, 12, "-7", kBad},
        {"a gain", 30, 0, "+5", kGood},
        {"even", 25, 0, "0", kDim},
    };
    for (const auto& b : balances) {
        SCOPED_TRACE(b.what);
        SummaryPage p(5);
        // Changes this page's own table, which is built anew for each case.
        tavro::sim::fixture::type_of(p.table, kFarm).running_costs = {25, 3};
        p.producer(kFarm, 0, 0, true, 1, 0, 1);
        p.city(0, 0).sales = b.sales * 480;
        p.city(0, 0).purchases = b.purchases * 480;
        const std::vector<tu::DrawItem> items = p.draw();
        EXPECT_EQ(text(items, 420, 140, 24), shown("0", kDim)) << "no taxes";
        EXPECT_EQ(text(items, 420, 164, 24), shown("25", kBad)) << "costs";
        EXPECT_EQ(text(items, 34, 188, 24).first, "Military costs");
        EXPECT_EQ(text(items, 420, 264, 24), shown(b.balance, b.tone));
        // A dash, not "0": without samples there is nothing to divide by.
        EXPECT_EQ(text(items, 560, 140, 24), shown("-", kDim)) << "nothing recorded: no average";
        EXPECT_EQ(text(items, 560, 188, 24), shown("-", kDim));
        EXPECT_EQ(text(items, 560, 264, 24), shown("-", kDim));
    }
}

TEST(FinancesPage, AveragesOverTheMinutesRecordedAndOneIsland) {
    SummaryPage p(5);
    p.window.period = 3;  // 60 minutes, 10 recorded
    for (int i = 0; i < 10; ++i) {
        ts::CitySample s;
        // Taxes run from 0 to 9 and add up to 45; costs, sales and purchases stay at 20, 10 and 2.
        s.figures = {i, 20, 10, 2, 0};
        p.city(0, 0).history.close_minute(s);
    }
    p.city(1, 0).history.close_minute(ts::CitySample{{1000, 0, 0, 0, 0}, {}});  // another island
    std::vector<tu::DrawItem> items = p.draw();
    EXPECT_EQ(text(items, 560, 114, 20), shown("Avg. 60 min", kDim));
    // The sum over the cities is divided by the 10 minutes of the longer history, though the
    // second city has only one: 104.5, rounded down.
    EXPECT_EQ(text(items, 560, 140, 24), shown("104", kGood)) << "(45 + 1000) / 10";
    EXPECT_EQ(text(items, 560, 164, 24), shown("20", kBad));
    EXPECT_EQ(text(items, 560, 188, 24), shown("-", kDim)) << "military costs have no average";
    EXPECT_EQ(text(items, 560, 264, 24), shown("-", kDim)) << "nor the balance of all islands";

    p.window.one_island = true;
    p.window.island = 0;
    items = p.draw();
    EXPECT_EQ(text(items, 560, 140, 24), shown("4", kGood)) << "45 / 10, not / 60";
    // The lines below move up by one, so the balance is at 240 here and at 264 for all islands.
    EXPECT_EQ(text(items, 34, 188, 24).first, "Sales") << "no military line";
    EXPECT_EQ(text(items, 560, 188, 24), shown("10", kGood));
    EXPECT_EQ(text(items, 560, 212, 24), shown("2", kBad));
    EXPECT_EQ(text(items, 34, 240, 24).first, "Balance");
    // Taken from the rounded averages, so that the column adds up: 14 - 22 = -8, where the exact
    // figures would give -7.5.
    EXPECT_EQ(text(items, 560, 240, 24), shown("-8", kBad)) << "(4 + 10) - (20 + 2)";
    EXPECT_NE(text_item(items, "Tax income"), nullptr);
    EXPECT_EQ(texts_with(items, "Balance").size(), 2u) << "the line and the chart's legend";
}

}  // namespace
