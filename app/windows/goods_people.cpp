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
using sim::CityFigure;
using sim::GoodsFlow;

constexpr std::size_t kMostClasses = 8;

bool in_scope(const sim::City& city, const sim::GoodsScope& scope) {
    return city.owner == scope.player && (!scope.one_island || city.island == scope.island);
}

// A class's people and their satisfaction and tax bytes, weighted by them.
struct ClassSums {
    std::uint64_t inhabitants = 0;
    std::uint64_t satisfaction_weight = 0;
    std::uint64_t tax_weight = 0;
};

std::uint8_t byte_or_normal(const std::vector<std::uint8_t>& bytes, std::size_t c) {
    return c < bytes.size() ? bytes[c] : std::uint8_t{128};
}

std::string signed_text(std::int64_t v) {
    return (v > 0 ? "+" : "") + std::to_string(v);
}

}  // namespace

void GoodsWindow::layout_population(const sim::World& world, const assets::BuildingTable& buildings,
                                    std::uint8_t player, Painter& back, Painter& front) {
    rows = 0;
    const sim::GoodsScope where = scope(player);
    const std::uint32_t minutes = period_minutes();

    // 1. Totals.
    const std::size_t n = std::min(buildings.classes.size(), kMostClasses);
    const std::vector<std::uint32_t> workers = sim::city_workers(world, buildings);
    std::array<ClassSums, kMostClasses> sums{};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const sim::City& city = world.cities[i];
        if (!in_scope(city, where)) continue;
        total += sim::city_einwohner(city, i < workers.size() ? workers[i] : 0);
        for (std::size_t c = 0; c < n; ++c) {
            const std::uint64_t people = c < city.residents.size() ? city.residents[c] : 0;
            sums[c].inhabitants += people;
            sums[c].satisfaction_weight += people * byte_or_normal(city.class_satisfaction, c);
            sums[c].tax_weight += people * byte_or_normal(city.tax_rates, c);
        }
    }

    // 2. Headings.
    front.text({16, 114, 120, 20}, ui::tr("stats.pop.class"), ui::Align::left, dim(), 1);
    front.text({106, 114, 90, 20}, ui::tr("stats.pop.inhabitants"), ui::Align::right, dim(), 1);
    front.text({210, 114, 130, 20}, ui::tr("stats.pop.satisfaction"), ui::Align::left, dim(), 1);
    front.text({344, 114, 56, 20}, ui::tr("stats.pop.tax"), ui::Align::right, dim(), 1);
    front.text({424, 114, 306, 20}, ui::tr("stats.pop.supply"), ui::Align::left, dim(), 1);
    back.fill({14, 136, 716, 1}, style.line, false);

    // 3. The classes.
    for (std::size_t c = 0; c < n; ++c) {
        const ClassSums& s = sums[c];
        const auto y = static_cast<std::int32_t>(140 + 26 * c);
        const int tone = s.inhabitants != 0 ? ink() : dim();
        if (c % 2 == 1) back.fill({14, y + 1, 390, 24}, style.stripe, true);
        back.fill({18, y + 8, 10, 10}, style.series[c], false);
        front.text({34, y, 112, 26}, class_name(buildings, c), ui::Align::left, tone, 3);
        front.text({146, y, 50, 26}, std::to_string(s.inhabitants), ui::Align::right, tone, 3);
        if (s.inhabitants == 0) continue;
        const std::uint64_t satisfied = s.satisfaction_weight * 100 / (s.inhabitants * 128);
        const std::uint8_t colour =
            satisfied >= 100 ? style.gain : (satisfied >= 70 ? style.medium : style.loss);
        layout_bar({210, y + 7, 90, 12},
                   static_cast<std::int64_t>(std::min<std::uint64_t>(satisfied, 100) * 88 / 100), colour,
                   back, front);
        front.text({304, y, 46, 26}, std::to_string(satisfied) + " %", ui::Align::left,
                   satisfied < 70 ? kBad : tone, 3);
        const std::uint64_t tax = s.tax_weight / s.inhabitants / 4;
        front.text({350, y, 50, 26}, ui::tr("stats.percent", {std::to_string(tax)}), ui::Align::right, tone,
                   3);
    }

    // 4. All inhabitants and their growth.
    const auto y_end = static_cast<std::int32_t>(140 + 26 * n);
    back.fill({14, y_end + 2, 390, 1}, style.line, false);
    const std::int32_t yt = y_end + 6;
    front.text({34, yt, 112, 26}, ui::tr("stats.pop.total"), ui::Align::left, ink(), 3);
    front.text({146, yt, 50, 26}, std::to_string(total), ui::Align::right, ink(), 3);
    const std::vector<sim::CitySample> by_minute = sim::city_history(world, where, false);
    if (!by_minute.empty()) {
        const std::int64_t d =
            hc::saturating_sub(hc::saturate_i64(total),
                               by_minute.front().figures[static_cast<std::size_t>(CityFigure::inhabitants)]);
        front.text({210, yt, 190, 26},
                   ui::tr("stats.pop.growth", {signed_text(d), std::to_string(by_minute.size())}),
                   ui::Align::left, d > 0 ? kGood : (d < 0 ? kBad : dim()), 3);
    }

    // 5. The supply of the consumer goods.
    std::int32_t y = 140;
    bool supplied_any = false;
    for (const std::uint8_t ware : goods_parts::groups()[0].wares) {
        const sim::FlowTotals totals = sim::goods_totals(world, where, ware, minutes);
        const std::int64_t demand = flow(totals, GoodsFlow::demanded);
        if (demand == 0) continue;
        const std::int64_t used = flow(totals, GoodsFlow::residents);
        const std::int64_t s = hc::saturating_mul(used, 100) / demand;
        const std::int64_t shown = std::min<std::int64_t>(s, 100);
        supplied_any = true;
        front.text({424, y, 104, 22}, ware_name(world, ware), ui::Align::left, ink(), 3);
        const std::uint8_t colour = s >= 90 ? style.gain : (s >= 60 ? style.medium : style.loss);
        layout_bar({534, y + 5, 146, 12}, shown * 144 / 100, colour, back, front);
        front.text({684, y, 46, 22}, std::to_string(shown) + " %", ui::Align::right, s < 60 ? kBad : ink(),
                   3);
        y += 22;
    }
    if (!supplied_any) {
        front.text({424, y, 306, 22}, ui::tr("stats.no_data"), ui::Align::left, dim(), 1);
        y += 22;
    }

    // 6. The rules between the columns and above the chart.
    const std::int32_t top = std::max(y_end + 32, y);
    back.fill({412, 140, 1, top - 140}, style.line, false);
    back.fill({14, top + 6, 716, 1}, style.line, false);

    // 7. The classes over time.
    const std::vector<sim::CitySample> history = sim::city_history(world, where, chart_12h);
    std::vector<Series> series;
    for (std::size_t c = 0; c < n; ++c) {
        Series line{style.series[c], class_name(buildings, c), {}};
        bool any = false;
        for (const sim::CitySample& sample : history) {
            line.values.push_back(sample.classes[c]);
            any = any || sample.classes[c] != 0;
        }
        if (!history.empty() && !any) continue;
        series.push_back(std::move(line));
    }
    layout_chart(top + 10, series, back, front);

    // 8. The hint.
    layout_list_end(ui::tr("stats.pop.hint", {std::to_string(minutes)}), back, front);
}

void GoodsWindow::layout_finances(const sim::World& world, const assets::BuildingTable& buildings,
                                  const assets::FigureTable& figures, std::uint8_t player, Painter& back,
                                  Painter& front) {
    rows = 0;
    const sim::GoodsScope where = scope(player);
    const std::uint32_t minutes = period_minutes();

    // 1, 2. Now.
    const std::vector<std::int32_t> costs_by_city = sim::running_costs(world, buildings);
    std::int64_t taxes = 0, costs = 0, sales = 0, purchases = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const sim::City& city = world.cities[i];
        if (!in_scope(city, where)) continue;
        taxes = hc::saturating_add(taxes, sim::tax_income(city, buildings));
        costs = hc::saturating_add(costs, i < costs_by_city.size() ? costs_by_city[i] : 0);
        sales = hc::saturating_add(sales, city.sales / sim::town_numbers::kTradePeriod);
        purchases = hc::saturating_add(purchases, city.purchases / sim::town_numbers::kTradePeriod);
    }
    std::int64_t military = 0;
    if (!one_island) {
        const std::vector<std::uint32_t> upkeep = sim::military_upkeep(world, figures);
        military = player < upkeep.size() ? upkeep[player] : 0;
    }

    // 3. Averages over the newest minutes of the period.
    const std::vector<sim::CitySample> by_minute = sim::city_history(world, where, false);
    const std::size_t m = std::min<std::size_t>(minutes, by_minute.size());
    std::array<std::int64_t, 4> average{};
    for (std::size_t f = 0; f < average.size() && m != 0; ++f) {
        std::int64_t sum = 0;
        for (std::size_t i = by_minute.size() - m; i < by_minute.size(); ++i) sum += by_minute[i].figures[f];
        average[f] = sum / static_cast<std::int64_t>(m);
    }

    // 4. Headings.
    front.text({310, 114, 110, 20}, ui::tr("stats.fin.now"), ui::Align::right, dim(), 1);
    front.text({430, 114, 130, 20}, ui::tr("stats.fin.average", {std::to_string(minutes)}), ui::Align::right,
               dim(), 1);
    back.fill({14, 136, 716, 1}, style.line, false);

    // 5. The lines.
    std::int32_t y = 140;
    const auto value_text = [&](std::int32_t x, std::optional<std::int64_t> v, int sign) {
        if (!v) {
            front.text({x, y, 100, 24}, "-", ui::Align::right, dim(), 3);
            return;
        }
        const std::int64_t towards = hc::saturating_mul(sign == 0 ? 1 : sign, *v);
        const int tone = *v == 0 ? dim() : (towards > 0 ? kGood : kBad);
        front.text({x, y, 100, 24}, sign == 0 ? signed_text(*v) : std::to_string(*v), ui::Align::right, tone,
                   3);
    };
    const auto line = [&](std::string_view key, std::int64_t now, std::optional<std::int64_t> mean, int sign,
                          std::uint8_t colour) {
        back.fill({18, y + 8, 10, 8}, colour, false);
        front.text({34, y, 260, 24}, ui::tr(key), ui::Align::left, ink(), 3);
        value_text(320, now, sign);
        value_text(460, m == 0 ? std::nullopt : mean, sign);
        y += 24;
    };
    const auto figure = [&](CityFigure f) { return average[static_cast<std::size_t>(f)]; };
    line("stats.fin.taxes", taxes, figure(CityFigure::taxes), 1, style.series[0]);
    line("stats.fin.costs", costs, figure(CityFigure::costs), -1, style.series[1]);
    if (!one_island) line("stats.fin.military", military, std::nullopt, -1, style.line);
    line("stats.fin.sales", sales, figure(CityFigure::sales), 1, style.series[2]);
    line("stats.fin.purchases", purchases, figure(CityFigure::purchases), -1, style.series[3]);
    back.fill({34, y + 1, 526, 1}, style.line, false);
    y += 4;
    const std::int64_t balance = hc::saturating_sub(
        hc::saturating_add(sales, taxes), hc::saturating_add(hc::saturating_add(purchases, costs), military));
    std::optional<std::int64_t> balance_average;
    if (one_island) {
        balance_average = (figure(CityFigure::taxes) + figure(CityFigure::sales)) -
                          (figure(CityFigure::costs) + figure(CityFigure::purchases));
    }
    line("stats.fin.balance", balance, balance_average, 0, style.edge);

    // 6. The chart.
    back.fill({14, y + 6, 716, 1}, style.line, false);
    const std::vector<sim::CitySample> history = sim::city_history(world, where, chart_12h);
    std::array<Series, 5> lines = {
        Series{style.series[0], ui::tr("stats.fin.taxes"), {}},
        Series{style.series[1], ui::tr("stats.fin.costs"), {}},
        Series{style.series[2], ui::tr("stats.fin.sales"), {}},
        Series{style.series[3], ui::tr("stats.fin.purchases"), {}},
        Series{style.edge, ui::tr("stats.fin.balance_short"), {}},
    };
    for (const sim::CitySample& s : history) {
        const auto at = [&s](CityFigure f) { return std::int64_t{s.figures[static_cast<std::size_t>(f)]}; };
        for (std::size_t f = 0; f < 4; ++f) lines[f].values.push_back(s.figures[f]);
        lines[4].values.push_back(at(CityFigure::sales) + at(CityFigure::taxes) - at(CityFigure::purchases) -
                                  at(CityFigure::costs));
    }
    layout_chart(
        y + 10,
        std::vector<Series>(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end())),
        back, front);

    // 7. The hint.
    layout_list_end(ui::tr("stats.fin.hint"), back, front);
}

}  // namespace tavro::app
