// The population and finances pages: the scope's people and gold, now, over
// the period and as a chart.

#include <algorithm>

#include "app/windows/goods_layout.h"
#include "app/windows/goods_window.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/goods_statistics.h"
#include "sim/towns/town_numbers.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;
using namespace goods_layout;
using Painter = GoodsWindow::Painter;
using Series = GoodsWindow::Series;
using sim::CityFigure;
using sim::GoodsFlow;

// The size of by_class. Class indexes on these pages stay below it, also where they pick a colour
// from style.series or a figure from a sample.
constexpr std::size_t kMostClasses = 8;

// Both pages choose cities through this test, so people and gold refer to the same set of cities.
bool in_scope(const sim::City& city, const sim::GoodsScope& scope) {
    return city.owner == scope.player && (!scope.one_island || city.island == scope.island);
}

// Gives "+5", "0" and "-5": zero gets no sign, and std::to_string writes the minus itself.
std::string signed_text(std::int64_t v) {
    return (v > 0 ? "+" : "") + std::to_string(v);
}

// A class's people and their satisfaction and tax bytes, weighted by them.
struct ClassSums {
    std::uint64_t inhabitants = 0;
    // Each city adds its people times its byte. The division by the people waits until class_rows,
    // so large cities count for more than small ones.
    std::uint64_t satisfaction_weight = 0;
    std::uint64_t tax_weight = 0;
};

// The total is counted separately from the classes. It includes workers, so it need not equal the
// sum of the inhabitants in by_class.
struct People {
    std::uint64_t total = 0;  // workers included
    std::size_t classes = 0;  // at most eight
    std::array<ClassSums, kMostClasses> by_class{};
};

// A city without a byte for the class counts as 128, which class_rows turns into 100 %
// satisfaction or a tax of 32 %.
std::uint8_t byte_or_normal(const std::vector<std::uint8_t>& bytes, std::size_t c) {
    return c < bytes.size() ? bytes[c] : std::uint8_t{128};
}

// Adds up the cities of the scope in one pass. The sums stay undivided, so nothing is rounded
// before the last city is in.
People count_people(const sim::World& world, const assets::BuildingTable& buildings,
                    const sim::GoodsScope& scope) {
    People people;
    // Classes beyond the array's size are ignored, which keeps the indexing of by_class in range.
    people.classes = std::min(buildings.classes.size(), kMostClasses);
    // Asked once for the whole world and indexed like world.cities. The size check below covers a
    // shorter result.
    const std::vector<std::uint32_t> workers = sim::city_workers(world, buildings);
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const sim::City& city = world.cities[i];
        if (!in_scope(city, scope)) continue;
        people.total += sim::city_einwohner(city, i < workers.size() ? workers[i] : 0);
        for (std::size_t c = 0; c < people.classes; ++c) {
            // Widened to 64 bits before the multiplications below. A city with no entry for the
            // class adds nobody.
            const std::uint64_t n = c < city.residents.size() ? city.residents[c] : 0;
            ClassSums& sums = people.by_class[c];
            sums.inhabitants += n;
            // With 100 people at 128 and 300 at 64 the weight is 12800 + 19200 = 32000, which
            // class_rows shows as 62 %.
            sums.satisfaction_weight += n * byte_or_normal(city.class_satisfaction, c);
            sums.tax_weight += n * byte_or_normal(city.tax_rates, c);
        }
    }
    return people;
}

void population_headings(const GoodsStyle& style, Painter& back, Painter& front) {
    front.text({16, 114, 120, 20}, ui::tr("stats.pop.class"), ui::Align::left, dim(style), 1);
    // Ends at 196, as the figures in class_rows do at 146 + 50. The tax heading likewise ends at
    // 400 with its column.
    front.text({106, 114, 90, 20}, ui::tr("stats.pop.inhabitants"), ui::Align::right, dim(style), 1);
    front.text({210, 114, 130, 20}, ui::tr("stats.pop.satisfaction"), ui::Align::left, dim(style), 1);
    front.text({344, 114, 56, 20}, ui::tr("stats.pop.tax"), ui::Align::right, dim(style), 1);
    front.text({424, 114, 306, 20}, ui::tr("stats.pop.supply"), ui::Align::left, dim(style), 1);
    back.fill({14, 136, 716, 1}, style.line, false);
}

// Each class's people, and for a class with people its satisfaction and tax.
void class_rows(const GoodsWindow& window, const assets::BuildingTable& buildings, const People& people,
                Painter& back, Painter& front) {
    const GoodsStyle& style = window.style;
    for (std::size_t c = 0; c < people.classes; ++c) {
        const ClassSums& s = people.by_class[c];
        // Classes keep fixed places, even those without people, so the rows do not jump when a
        // class dies out.
        const auto y = static_cast<std::int32_t>(140 + 26 * c);
        const int tone = s.inhabitants != 0 ? ink(style) : dim(style);
        if (c % 2 == 1) back.fill({14, y + 1, 390, 24}, style.stripe, true);
        // The colour is the one class_series gives the same class, so the square serves as the key
        // to the chart.
        back.fill({18, y + 8, 10, 10}, style.series[c], false);
        front.text({34, y, 112, 26}, window.class_name(buildings, c), ui::Align::left, tone, 3);
        front.text({146, y, 50, 26}, std::to_string(s.inhabitants), ui::Align::right, tone, 3);
        // An empty class has no average, and the divisions below would divide by zero.
        if (s.inhabitants == 0) continue;
        // 128 counts as 100 %. The multiplication comes first because whole-number division would
        // otherwise lose the fraction.
        const std::uint64_t satisfied = s.satisfaction_weight * 100 / (s.inhabitants * 128);
        const std::uint8_t colour =
            satisfied >= 100 ? style.gain : (satisfied >= 70 ? style.medium : style.loss);
        // The bar stops at 100 % and fills the 88 units inside its frame, while the text beside it
        // shows the uncapped figure.
        draw_bar(style, {210, y + 7, 90, 12},
                 static_cast<std::int64_t>(std::min<std::uint64_t>(satisfied, 100) * 88 / 100), colour, back,
                 front);
        front.text({304, y, 46, 26}, std::to_string(satisfied) + " %", ui::Align::left,
                   satisfied < 70 ? kBad : tone, 3);
        // The mean byte divided by 4 gives the percentage: a mean of 128 is shown as 32.
        const std::uint64_t tax = s.tax_weight / s.inhabitants / 4;
        front.text({350, y, 50, 26}, ui::tr("stats.percent", {std::to_string(tax)}), ui::Align::right, tone,
                   3);
    }
}

// All inhabitants, and their growth over the minutes recorded.
void population_total(const GoodsStyle& style, const People& people,
                      const std::vector<sim::CitySample>& by_minute, std::int32_t y_end, Painter& back,
                      Painter& front) {
    back.fill({14, y_end + 2, 390, 1}, style.line, false);
    const std::int32_t yt = y_end + 6;
    front.text({34, yt, 112, 26}, ui::tr("stats.pop.total"), ui::Align::left, ink(style), 3);
    front.text({146, yt, 50, 26}, std::to_string(people.total), ui::Align::right, ink(style), 3);
    // Without a recorded minute there is nothing to compare with, so the total stands alone.
    if (by_minute.empty()) return;
    // Compares with the oldest recorded minute, not with the start of the chosen period: 1250
    // people now and 1200 then give +50. The unsigned total is brought into the i64 range before
    // the subtraction.
    const std::int64_t d =
        hc::saturating_sub(hc::saturate_i64(people.total),
                           by_minute.front().figures[static_cast<std::size_t>(CityFigure::inhabitants)]);
    front.text({210, yt, 190, 26},
               ui::tr("stats.pop.growth", {signed_text(d), std::to_string(by_minute.size())}),
               ui::Align::left, d > 0 ? kGood : (d < 0 ? kBad : dim(style)), 3);
}

// How much of what they asked for the inhabitants got of each consumer good
// in the period; gives the bottom of the column.
std::int32_t supply_rows(const GoodsWindow& window, const sim::World& world, const sim::GoodsScope& scope,
                         std::uint32_t minutes, Painter& back, Painter& front) {
    const GoodsStyle& style = window.style;
    // Moves down only when a row is drawn, so goods that are left out make no gaps.
    std::int32_t y = 140;
    for (const std::uint8_t ware : goods_parts::groups()[0].wares) {
        const sim::FlowTotals totals = sim::goods_totals(world, scope, ware, minutes);
        const std::int64_t demand = flow(totals, GoodsFlow::demanded);
        // Without demand there is no share to show.
        if (demand == 0) continue;
        // 45 received of 60 asked for gives 75, drawn in the medium colour.
        const std::int64_t s = scaled(flow(totals, GoodsFlow::residents), 100, demand);
        // More than was asked for is shown as 100 %; the colours are chosen by the uncapped value.
        const std::int64_t shown = std::min<std::int64_t>(s, 100);
        front.text({424, y, 104, 22}, window.ware_name(world, ware), ui::Align::left, ink(style), 3);
        const std::uint8_t colour = s >= 90 ? style.gain : (s >= 60 ? style.medium : style.loss);
        // The frame of 146 holds 144 units, so 75 % fills 108.
        draw_bar(style, {534, y + 5, 146, 12}, shown * 144 / 100, colour, back, front);
        front.text({684, y, 46, 22}, std::to_string(shown) + " %", ui::Align::right,
                   s < 60 ? kBad : ink(style), 3);
        y += 22;
    }
    // y still at its start means that no good had any demand. The message takes a row of its own,
    // so the returned bottom lies below it.
    if (y == 140) {
        front.text({424, y, 306, 22}, ui::tr("stats.no_data"), ui::Align::left, dim(style), 1);
        y += 22;
    }
    return y;
}

// One line per class, without the classes whose history is all 0.
std::vector<Series> class_series(const GoodsWindow& window, const assets::BuildingTable& buildings,
                                 std::size_t classes, const std::vector<sim::CitySample>& history) {
    std::vector<Series> series;
    for (std::size_t c = 0; c < classes; ++c) {
        Series line{window.style.series[c], window.class_name(buildings, c), {}};
        bool any = false;
        for (const sim::CitySample& sample : history) {
            // Zeros are stored too, so that the series of a class keeps one value per sample and
            // lines up with the others.
            line.values.push_back(sample.classes[c]);
            any = any || sample.classes[c] != 0;
        }
        // With no history yet the classes are kept as series without values, rather than all being
        // dropped.
        if (!history.empty() && !any) continue;
        series.push_back(std::move(line));
    }
    return series;
}

// Gold a minute now: taxes, running costs, sales and purchases of the
// scope's cities, and the player's military costs over all islands.
struct Money {
    std::int64_t taxes = 0;
    // Costs, purchases and military costs are kept as amounts spent, not as negative numbers.
    // money_lines subtracts them for the balance and turns the sign for the tone.
    std::int64_t costs = 0;
    std::int64_t sales = 0;
    std::int64_t purchases = 0;
    std::int64_t military = 0;
};

Money money_now(const sim::World& world, const assets::BuildingTable& buildings,
                const assets::FigureTable& figures, const sim::GoodsScope& scope) {
    Money money;
    // One entry per city of the world, in the order of world.cities, so it is indexed by i and not
    // by a count of the cities in scope.
    const std::vector<std::int32_t> costs = sim::running_costs(world, buildings);
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const sim::City& city = world.cities[i];
        if (!in_scope(city, scope)) continue;
        money.taxes = hc::saturating_add(money.taxes, sim::tax_income(city, buildings));
        money.costs = hc::saturating_add(money.costs, i < costs.size() ? costs[i] : 0);
        // The city's figure covers a trade period and is brought down to a minute. The division is
        // done city by city, so each drops its own remainder.
        money.sales = hc::saturating_add(money.sales, city.sales / sim::town_numbers::kTradePeriod);
        money.purchases =
            hc::saturating_add(money.purchases, city.purchases / sim::town_numbers::kTradePeriod);
    }
    // This upkeep is known per player, not per island. With one island chosen it stays 0 and
    // money_lines leaves out its line.
    if (!scope.one_island) {
        const std::vector<std::uint32_t> upkeep = sim::military_upkeep(world, figures);
        money.military = scope.player < upkeep.size() ? upkeep[scope.player] : 0;
    }
    return money;
}

// The averages of figures 0 to 3 over the newest minutes of the period that
// are recorded; none without any.
std::optional<std::array<std::int64_t, 4>> money_averages(const std::vector<sim::CitySample>& by_minute,
                                                          std::uint32_t minutes) {
    // A short history lowers the count: 20 recorded minutes in a period of 60 are divided by 20,
    // not by 60.
    const std::size_t m = std::min<std::size_t>(minutes, by_minute.size());
    // Guards the division below, and lets the page show dashes instead of zeros.
    if (m == 0) return std::nullopt;
    std::array<std::int64_t, 4> average{};
    for (std::size_t f = 0; f < average.size(); ++f) {
        std::int64_t sum = 0;
        // The newest samples stand at the end. With 100 recorded and m = 60 the loop runs from 40
        // to 99.
        for (std::size_t i = by_minute.size() - m; i < by_minute.size(); ++i) sum += by_minute[i].figures[f];
        // The cast keeps the division signed; dividing by an unsigned size would turn a negative
        // sum into a huge number.
        average[f] = sum / static_cast<std::int64_t>(m);
    }
    return average;
}

// The lines of gold now and on average, and their balance; gives the bottom
// of the balance's line.
std::int32_t money_lines(const GoodsStyle& style, const Money& money,
                         const std::optional<std::array<std::int64_t, 4>>& average, bool one_island,
                         Painter& back, Painter& front) {
    // Ends at 420 like the column of current values at 320 + 100. The heading of the averages is
    // drawn by layout_finances, which knows the period.
    front.text({310, 114, 110, 20}, ui::tr("stats.fin.now"), ui::Align::right, dim(style), 1);
    back.fill({14, 136, 716, 1}, style.line, false);
    std::int32_t y = 140;
    // sign tells how a positive value affects the player: 1 for income, -1 for spending. 0 marks
    // the balance, which is also written with its plus.
    const auto value_text = [&](std::int32_t x, std::optional<std::int64_t> v, int sign) {
        if (!v) {
            front.text({x, y, 100, 24}, "-", ui::Align::right, dim(style), 3);
            return;
        }
        // Decides the tone only. Costs of 300 become -300 and are shown as bad, though the text
        // still reads 300.
        const std::int64_t towards = hc::saturating_mul(sign == 0 ? 1 : sign, *v);
        const int tone = *v == 0 ? dim(style) : (towards > 0 ? kGood : kBad);
        front.text({x, y, 100, 24}, sign == 0 ? signed_text(*v) : std::to_string(*v), ui::Align::right, tone,
                   3);
    };
    const auto line = [&](std::string_view key, std::int64_t now, std::optional<std::int64_t> mean, int sign,
                          std::uint8_t colour) {
        back.fill({18, y + 8, 10, 8}, colour, false);
        front.text({34, y, 260, 24}, ui::tr(key), ui::Align::left, ink(style), 3);
        value_text(320, now, sign);
        value_text(460, average ? mean : std::nullopt, sign);
        // Both lambdas share y by reference, so the order of the calls below is the order of the
        // lines on the page.
        y += 24;
    };
    const auto figure = [&average](CityFigure f) -> std::optional<std::int64_t> {
        if (!average) return std::nullopt;
        return (*average)[static_cast<std::size_t>(f)];
    };
    line("stats.fin.taxes", money.taxes, figure(CityFigure::taxes), 1, style.series[0]);
    line("stats.fin.costs", money.costs, figure(CityFigure::costs), -1, style.series[1]);
    // The samples are not read for a military average, so that column gets a dash.
    if (!one_island) line("stats.fin.military", money.military, std::nullopt, -1, style.line);
    line("stats.fin.sales", money.sales, figure(CityFigure::sales), 1, style.series[2]);
    line("stats.fin.purchases", money.purchases, figure(CityFigure::purchases), -1, style.series[3]);
    back.fill({34, y + 1, 526, 1}, style.line, false);
    y += 4;
    // Sales 50 and taxes 200 against purchases 30, costs 100 and military 40 give a balance of 80.
    const std::int64_t balance = hc::saturating_sub(
        hc::saturating_add(money.sales, money.taxes),
        hc::saturating_add(hc::saturating_add(money.purchases, money.costs), money.military));
    std::optional<std::int64_t> balance_average;
    // For all islands the current balance includes military costs, which have no average. A mean
    // without them would not be comparable, so a dash is shown.
    if (one_island && average) {
        balance_average = (*figure(CityFigure::taxes) + *figure(CityFigure::sales)) -
                          (*figure(CityFigure::costs) + *figure(CityFigure::purchases));
    }
    line("stats.fin.balance", balance, balance_average, 0, style.edge);
    return y;
}

// Taxes, costs, sales, purchases and their balance over the chart's history.
std::vector<Series> money_series(const GoodsStyle& style, const std::vector<sim::CitySample>& history) {
    // The first four must stay in the order of figures 0 to 3, because the loop below fills them
    // by that index. The balance is last, at index 4.
    std::vector<Series> series = {
        Series{style.series[0], ui::tr("stats.fin.taxes"), {}},
        Series{style.series[1], ui::tr("stats.fin.costs"), {}},
        Series{style.series[2], ui::tr("stats.fin.sales"), {}},
        Series{style.series[3], ui::tr("stats.fin.purchases"), {}},
        Series{style.edge, ui::tr("stats.fin.balance_short"), {}},
    };
    for (const sim::CitySample& s : history) {
        // Widens each figure to 64 bits, so the balance is computed in that width.
        const auto at = [&s](CityFigure f) { return std::int64_t{s.figures[static_cast<std::size_t>(f)]}; };
        for (std::size_t f = 0; f < 4; ++f) series[f].values.push_back(s.figures[f]);
        // Military costs are not part of this line, so for all islands it can differ from the
        // balance shown in the table.
        series[4].values.push_back(at(CityFigure::sales) + at(CityFigure::taxes) - at(CityFigure::purchases) -
                                   at(CityFigure::costs));
    }
    return series;
}

}  // namespace

// Draws two columns of differing height, the classes on the left and the supply on the right, and
// sets the chart below the longer one.
void GoodsWindow::layout_population(const sim::World& world, const assets::BuildingTable& buildings,
                                    std::uint8_t player, Painter& back, Painter& front) {
    // The page has no scrollable list, so the row count of a list page shown before must not
    // remain.
    rows = 0;
    const sim::GoodsScope where = scope(player);
    const std::uint32_t minutes = period_minutes();
    const People people = count_people(world, buildings, where);
    population_headings(style, back, front);
    class_rows(*this, buildings, people, back, front);
    // The same spacing as in class_rows, so this is where the row after the last class would
    // start.
    const auto y_end = static_cast<std::int32_t>(140 + 26 * people.classes);
    // Passes false where the chart passes chart_12h, so the growth does not depend on the chart's
    // setting.
    population_total(style, people, sim::city_history(world, where, false), y_end, back, front);
    const std::int32_t supply_end = supply_rows(*this, world, where, minutes, back, front);

    // The total's line starts at y_end + 6 and is 26 high, hence 32. Five classes give 270 + 32 =
    // 302; ten supplied goods end at 360, so top is 360.
    const std::int32_t top = std::max(y_end + 32, supply_end);
    back.fill({412, 140, 1, top - 140}, style.line, false);
    back.fill({14, top + 6, 716, 1}, style.line, false);
    layout_chart(top + 10,
                 class_series(*this, buildings, people.classes, sim::city_history(world, where, chart_12h)),
                 back, front);
    layout_list_end(ui::tr("stats.pop.hint", {std::to_string(minutes)}), back, front);
}

// Works out the current gold and the averages separately, lets money_lines draw them side by side,
// and places the chart under the balance.
void GoodsWindow::layout_finances(const sim::World& world, const assets::BuildingTable& buildings,
                                  const assets::FigureTable& figures, std::uint8_t player, Painter& back,
                                  Painter& front) {
    rows = 0;
    const sim::GoodsScope where = scope(player);
    const std::uint32_t minutes = period_minutes();
    const Money money = money_now(world, buildings, figures, where);
    // Built from the same history as the growth on the population page, whichever span the chart
    // shows.
    const std::optional<std::array<std::int64_t, 4>> average =
        money_averages(sim::city_history(world, where, false), minutes);
    front.text({430, 114, 130, 20}, ui::tr("stats.fin.average", {std::to_string(minutes)}), ui::Align::right,
               dim(style), 1);
    // The returned bottom varies, since the military line is there for all islands but not for
    // one. The rule and the chart are placed from it.
    const std::int32_t y = money_lines(style, money, average, one_island, back, front);

    back.fill({14, y + 6, 716, 1}, style.line, false);
    layout_chart(y + 10, money_series(style, sim::city_history(world, where, chart_12h)), back, front);
    layout_list_end(ui::tr("stats.fin.hint"), back, front);
}

}  // namespace tavro::app
