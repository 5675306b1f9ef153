// The goods page and the detail of one good.

#include <algorithm>
#include <limits>

#include "app/windows/goods_layout.h"
#include "app/windows/goods_window.h"
#include "halvkit/core/saturate.h"
#include "sim/towns/goods_statistics.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;
using namespace goods_layout;
using sim::FlowTotals;
using sim::GoodsFlow;

constexpr std::int64_t kMostMinutes = 99999;

std::int64_t produced(const FlowTotals& totals) {
    return hc::saturating_add(flow(totals, GoodsFlow::produced), flow(totals, GoodsFlow::held_back));
}

std::int64_t inflow(const FlowTotals& totals) {
    return flows(totals, 0, 3);
}

std::int64_t outflow(const FlowTotals& totals) {
    return flows(totals, 4, 10);
}

std::int64_t balance_of(const FlowTotals& totals) {
    return hc::saturating_sub(hc::saturating_add(inflow(totals), flow(totals, GoodsFlow::held_back)),
                              outflow(totals));
}

// The minutes a rate is taken over: those the totals cover, at least one.
std::uint32_t rate_minutes(const FlowTotals& totals) {
    return std::max<std::uint32_t>(1, totals.minutes);
}

struct Line {
    std::uint8_t ware = 0;
    bool is_good = false;
    std::string_view heading;
    FlowTotals totals;
    std::uint64_t stock = 0;
};

struct Bar {
    std::string label;
    std::int64_t amount = 0;
};

// One list of the detail: its heading, total and bars from x0 to x1.
struct BarList {
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    std::string_view key;
    std::int64_t total = 0;
    std::vector<Bar> bars;
    std::uint8_t colour = 0;
    int tone = 0;
};

bool moved(const Line& line) {
    return line.stock != 0 || inflow(line.totals) != 0 || outflow(line.totals) != 0;
}

}  // namespace

void GoodsWindow::layout_table(const sim::World& world, std::uint8_t player, Painter& back, Painter& front) {
    form.check(kAllGoods, {584, 654, 146, 24}, ui::tr("stats.all_goods"), all_goods, true);

    const sim::GoodsScope where = scope(player);
    const std::uint32_t minutes = period_minutes();
    std::vector<Line> lines;
    std::uint32_t recorded = 0;
    for (const goods_parts::Group& group : goods_parts::groups_of(world, player)) {
        const std::size_t heading = lines.size();
        lines.push_back(Line{0, false, group.key, {}, 0});
        for (const std::uint8_t ware : group.wares) {
            Line line{ware,
                      true,
                      {},
                      sim::goods_totals(world, where, ware, minutes),
                      sim::goods_stock(world, where, ware)};
            recorded = std::max(recorded, line.totals.minutes);
            if (all_goods || moved(line)) lines.push_back(std::move(line));
        }
        if (lines.size() == heading + 1) lines.pop_back();
    }
    set_rows(lines.size(), 16);

    struct Column {
        std::string_view key;
        std::int32_t x;
        std::int32_t width;
        ui::Align align;
    };
    static constexpr std::array<Column, 9> kColumns = {{
        {"stats.col.good", 16, 120, ui::Align::left},
        {"stats.col.stock", 192, 66, ui::Align::right},
        {"stats.col.produced", 262, 66, ui::Align::right},
        {"stats.col.imported", 328, 66, ui::Align::right},
        {"stats.col.consumed", 398, 66, ui::Align::right},
        {"stats.col.exported", 464, 66, ui::Align::right},
        {"stats.col.balance", 528, 66, ui::Align::right},
        {"stats.col.lasts", 594, 66, ui::Align::right},
        {"stats.col.trend", 668, 52, ui::Align::centre},
    }};
    for (const Column& c : kColumns) front.text({c.x, 114, c.width, 20}, ui::tr(c.key), c.align, dim(), 1);
    layout_list_rule(back);
    if (lines.empty()) front.text({14, 160, 716, 30}, ui::tr("stats.empty"), ui::Align::centre, dim(), 0);

    std::uint64_t goods_shown = 0;
    for (std::uint64_t r = 0; r < visible_rows && scroll + r < rows; ++r) {
        const Line& line = lines[static_cast<std::size_t>(scroll + r)];
        const auto y = static_cast<std::int32_t>(140 + 30 * r);
        if (!line.is_good) {
            front.text({16, y + 4, 400, 26}, ui::tr(line.heading), ui::Align::left, ink(), 3);
            continue;
        }
        if (goods_shown++ % 2 == 1) back.fill({14, y + 1, 706, 28}, style.stripe, true);
        form.row(kFirstGoodRow + line.ware, {14, y + 1, 706, 28}, false);
        back.fill({16, y + 2, 30, 26}, style.edge, false);
        front.sprite({17, y + 3, 28, 24}, ware_icon(world, line.ware));

        const int tone = moved(line) ? ink() : dim();
        const std::uint32_t m = rate_minutes(line.totals);
        front.text({54, y, 138, 30}, ware_name(world, line.ware), ui::Align::left, tone, 3);
        const auto cell = [&](std::int32_t x, std::string text, int cell_tone) {
            front.text({x, y, 66, 30}, std::move(text), ui::Align::right, cell_tone, 3);
        };
        const auto rate_or_dash = [&](std::int64_t amount) {
            return amount == 0 ? std::string("-") : rate_text(amount, m, false);
        };
        cell(192, ui::tr("stats.tons", {std::to_string(line.stock / 32)}), tone);
        cell(262, rate_or_dash(produced(line.totals)), tone);
        cell(328, rate_or_dash(flows(line.totals, 1, 3)), tone);
        cell(398, rate_or_dash(flows(line.totals, 4, 7)), tone);
        cell(464, rate_or_dash(flows(line.totals, 8, 10)), tone);
        const std::int64_t balance = balance_of(line.totals);
        cell(528, rate_text(balance, m, true), balance > 0 ? kGood : (balance < 0 ? kBad : tone));
        const std::optional<std::uint32_t> left = sim::minutes_left(line.stock, line.totals);
        std::string lasts = "-";
        int lasts_tone = tone;
        if (left) {
            lasts = line.stock == 0 ? ui::tr("stats.gone") : lasts_text(left);
            if (*left < 10) lasts_tone = kBad;
        }
        cell(594, std::move(lasts), lasts_tone);

        const std::vector<sim::GoodsSample> samples = sim::goods_history(world, where, line.ware, false);
        std::int64_t widest = 1;
        for (const sim::GoodsSample& s : samples) widest = std::max(widest, abs_of(s.balance()));
        const std::size_t count = std::min<std::size_t>(60, samples.size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t b = samples[samples.size() - count + i].balance();
            const auto slot = static_cast<std::int64_t>(60 - count + i);
            const auto x = static_cast<std::int32_t>(668 + 52 * slot / 60);
            const auto h = hc::clamp_i32(scaled(abs_of(b), 10, widest));
            if (b > 0) front.fill({x, y + 15 - h, 1, h}, style.gain, false);
            if (b < 0) front.fill({x, y + 16, 1, h}, style.loss, false);
        }
        front.fill({668, y + 15, 52, 1}, style.line, false);
    }

    layout_scroll_bar(back);
    back.fill({14, 646, 716, 1}, style.line, false);
    const std::string period_text = std::to_string(minutes);
    const std::string hint = recorded != 0 && recorded < minutes
                                 ? ui::tr("stats.hint_short", {std::to_string(recorded), period_text})
                                 : ui::tr("stats.hint", {period_text});
    front.paragraph({16, 650, 546, 34}, hint, dim(), 1, 17);
}

void GoodsWindow::layout_detail(const sim::World& world, const assets::BuildingTable& buildings,
                                std::uint8_t player, std::uint8_t ware, Painter& back, Painter& front) {
    // 1. The good's figures.
    const sim::GoodsScope where = scope(player);
    const FlowTotals totals = sim::goods_totals(world, where, ware, period_minutes());
    const std::uint32_t m = rate_minutes(totals);
    const std::uint64_t stock = sim::goods_stock(world, where, ware);
    const std::uint64_t room = sim::goods_capacity(world, where);
    const std::int64_t balance = balance_of(totals);
    const std::string per_minute = " " + ui::tr("stats.per_minute");

    // 2. The head.
    back.fill({14, 84, 50, 48}, style.edge, false);
    front.sprite({15, 85, 48, 46}, ware_icon(world, ware));
    front.text({74, 86, 300, 26}, ware_name(world, ware), ui::Align::left, ink(), 0);
    front.text({74, 112, 300, 18},
               ui::tr("stats.stock", {std::to_string(stock / 32), std::to_string(room / 32)}),
               ui::Align::left, dim(), 1);
    front.text({414, 86, 180, 26}, ui::tr("stats.col.balance"), ui::Align::right, ink(), 3);
    front.text({594, 84, 136, 30}, rate_text(balance, m, true) + per_minute, ui::Align::right,
               balance > 0 ? kGood : (balance < 0 ? kBad : ink()), 0);

    // 3. The outlook.
    std::string outlook;
    if (const std::optional<std::uint32_t> left = sim::minutes_left(stock, totals)) {
        outlook = stock == 0 ? ui::tr("stats.gone") : ui::tr("stats.lasts", {lasts_text(left)});
    } else if (balance > 0 && stock < room) {
        const std::int64_t free = hc::saturate_i64(room - stock);
        const std::int64_t product = hc::saturating_mul(free, m);
        const std::int64_t t =
            std::clamp<std::int64_t>(product / balance + (product % balance != 0 ? 1 : 0), 1, kMostMinutes);
        outlook = ui::tr("stats.full_in", {lasts_text(static_cast<std::uint32_t>(t))});
    } else if (room >= 1 && stock >= room) {
        outlook = ui::tr("stats.full");
    }
    if (!outlook.empty()) front.text({414, 112, 316, 18}, std::move(outlook), ui::Align::right, dim(), 1);

    // 4. The bars: production split among the kinds of producers by their rates.
    const std::vector<sim::GoodsProducers> producers = sim::goods_producers(world, buildings, where, ware);
    const std::int64_t made = produced(totals);
    std::int64_t rates = 0;
    for (const sim::GoodsProducers& p : producers)
        rates = hc::saturating_add(rates, hc::saturate_i64(p.per_hour));
    std::vector<Bar> in_bars;
    std::int64_t given = 0;
    for (std::size_t i = 0; i < producers.size(); ++i) {
        const sim::GoodsProducers& p = producers[i];
        std::string name = building_name ? building_name(static_cast<unsigned>(p.building)) : std::string();
        if (name.empty()) name = ui::tr("stats.flow.produced");
        std::int64_t share = 0;
        if (producers.size() == 1 || rates == 0) {
            share = i == 0 ? made : 0;
        } else if (i + 1 == producers.size()) {
            share = made - given;
        } else {
            share = scaled(made, hc::saturate_i64(p.per_hour), rates);
            given += share;
        }
        in_bars.push_back(Bar{ui::tr("stats.producer", {name, std::to_string(p.count)}), share});
    }
    if (producers.empty()) in_bars.push_back(Bar{ui::tr("stats.flow.produced"), made});
    static constexpr std::array<std::string_view, 3> kInKeys = {"stats.flow.bought", "stats.flow.shipped_in",
                                                                "stats.flow.returned"};
    for (std::size_t f = 1; f <= 3; ++f) in_bars.push_back(Bar{ui::tr(kInKeys[f - 1]), flows(totals, f, f)});
    static constexpr std::array<std::string_view, 7> kOutKeys = {
        "stats.flow.residents", "stats.flow.workshops",   "stats.flow.military", "stats.flow.construction",
        "stats.flow.sold",      "stats.flow.shipped_out", "stats.flow.lost"};
    std::vector<Bar> out_bars;
    for (std::size_t f = 4; f <= 10; ++f)
        out_bars.push_back(Bar{ui::tr(kOutKeys[f - 4]), flows(totals, f, f)});
    std::int64_t bar_scale = 1;
    for (const std::vector<Bar>* list : {&in_bars, &out_bars}) {
        for (const Bar& bar : *list) bar_scale = std::max(bar_scale, bar.amount);
    }

    // 5. The two lists.
    back.fill({14, 136, 716, 1}, style.line, false);
    const auto lay_list = [&](const BarList& list) {
        front.text({list.x0, 140, 200, 22}, ui::tr(list.key), ui::Align::left, ink(), 3);
        front.text({list.x1 - 120, 140, 120, 22}, rate_text(list.total, m, false) + per_minute,
                   ui::Align::right, list.tone, 3);
        const std::int32_t w = list.x1 - list.x0;
        const std::int32_t n = w * 46 / 100;
        const std::int32_t o = w * 37 / 100;
        std::int32_t y = 168;
        for (const Bar& bar : list.bars) {
            const int tone = bar.amount != 0 ? ink() : dim();
            front.text({list.x0, y, n - 6, 22}, bar.label, ui::Align::left, tone, 3);
            layout_bar({list.x0 + n, y + 5, o, 12}, scaled(bar.amount, o - 2, bar_scale), list.colour, back,
                       front);
            front.text({list.x1 - 50, y, 50, 22},
                       bar.amount == 0 ? std::string("-") : rate_text(bar.amount, m, false), ui::Align::right,
                       tone, 3);
            y += 22;
        }
        return y;
    };
    const std::int32_t in_bottom = lay_list(BarList{
        16, 356, "stats.inflow", hc::saturating_add(inflow(totals), flow(totals, GoodsFlow::held_back)),
        std::move(in_bars), style.gain, kGood});
    const std::int32_t out_bottom =
        lay_list(BarList{382, 728, "stats.outflow", outflow(totals), std::move(out_bars), style.loss, kBad});
    const std::int32_t l = std::max(in_bottom, out_bottom);
    back.fill({369, 142, 1, l - 140}, style.line, false);
    back.fill({14, l + 4, 716, 1}, style.line, false);

    // 6. The chart's frame.
    layout_history_head(l + 10, front);
    const std::int32_t h = std::max(60, 554 - l);
    front.fill({50, l + 44, 640, 1}, style.line, false);
    front.fill({50, l + 43 + h, 640, 1}, style.line, false);
    front.fill({50, l + 45, 1, h - 2}, style.line, false);
    front.fill({689, l + 45, 1, h - 2}, style.line, false);
    const std::int32_t bottom = l + 43 + h;
    const std::int32_t inner = h - 2;

    // 7. The axes, in whole tons from four up.
    const std::vector<sim::GoodsSample> samples = sim::goods_history(world, where, ware, chart_12h);
    const std::int64_t b = chart_12h ? 48 : 60;
    std::int64_t most_flow = 1;
    std::int64_t most_stock = 1;
    for (const sim::GoodsSample& s : samples) {
        most_flow = std::max({most_flow, hc::saturate_i64(s.in()), hc::saturate_i64(s.out())});
        most_stock = std::max(most_stock, hc::saturate_i64(s.stock));
    }
    const auto axis_top = [](std::int64_t most) {
        return hc::saturating_mul(4, most / 128 + (most % 128 != 0 ? 1 : 0));
    };
    const std::int64_t flow_top = axis_top(most_flow);
    const std::int64_t stock_top = axis_top(most_stock);
    for (std::int64_t i = 0; i <= 4; ++i) {
        const auto y = static_cast<std::int32_t>(bottom - inner * i / 4);
        if (i >= 1 && i <= 3) {
            for (std::int32_t x = 53; x < 682; x += 6) back.fill({x, y, 2, 1}, style.line, false);
        }
        front.text({10, y - 9, 34, 18}, std::to_string(flow_top * i / 4), ui::Align::right, dim(), 1);
        front.text({696, y - 9, 48, 18}, ui::tr("stats.tons", {std::to_string(stock_top * i / 4)}),
                   ui::Align::left, dim(), 1);
    }

    // 8. Stock columns and the two lines.
    const auto shown = std::min<std::int64_t>(b, static_cast<std::int64_t>(samples.size()));
    const std::size_t first = samples.size() - static_cast<std::size_t>(shown);
    const auto x_of = [b](std::int64_t slot) { return slot * 638 / (b - 1); };
    const std::int64_t flow_units = hc::saturating_mul(flow_top, 32);
    const std::int64_t stock_units = hc::saturating_mul(stock_top, 32);
    std::int64_t previous_x = 0;
    std::int64_t previous_in = 0;
    std::int64_t previous_out = 0;
    for (std::int64_t i = 0; i < shown; ++i) {
        const sim::GoodsSample& s = samples[first + static_cast<std::size_t>(i)];
        const std::int64_t x = x_of(b - shown + i);
        const std::int64_t width = i + 1 < shown ? std::max<std::int64_t>(1, x_of(b - shown + i + 1) - x) : 1;
        const auto stock_h = hc::clamp_i32(scaled(hc::saturate_i64(s.stock), inner, stock_units));
        back.fill({hc::clamp_i32(x + 51), bottom - stock_h, hc::clamp_i32(width), stock_h}, style.medium,
                  true);
        const std::int64_t yi = bottom - scaled(hc::saturate_i64(s.in()), inner, flow_units);
        const std::int64_t yo = bottom - scaled(hc::saturate_i64(s.out()), inner, flow_units);
        const auto piece = [&](std::int64_t y, std::int64_t y_prev, std::uint8_t colour) {
            if (i == 0) {
                front.fill({hc::clamp_i32(x + 50), hc::clamp_i32(y - 1), 2, 2}, colour, false);
                return;
            }
            const std::int64_t higher = std::min(y, y_prev) - 1;
            front.fill({hc::clamp_i32(previous_x + 51), hc::clamp_i32(higher),
                        hc::clamp_i32(std::max<std::int64_t>(1, x - previous_x) + 1), 2},
                       colour, false);
            front.fill(
                {hc::clamp_i32(x + 50), hc::clamp_i32(higher), 2, hc::clamp_i32(abs_of(y - y_prev) + 2)},
                colour, false);
        };
        piece(yi, previous_in, style.gain);
        piece(yo, previous_out, style.loss);
        previous_x = x;
        previous_in = yi;
        previous_out = yo;
    }
    if (shown == 0) {
        front.text({50, l + h / 2 + 32, 640, 24}, ui::tr("stats.no_data"), ui::Align::centre, dim(), 1);
    }

    // 9, 10. Time axis and legend.
    layout_time_axis(11, l + 46 + h, 638, front);
    const std::int32_t legend = l + 44 + h;
    back.fill({50, legend + 31, 14, 8}, style.gain, false);
    back.fill({260, legend + 31, 14, 8}, style.loss, false);
    back.fill({470, legend + 31, 14, 8}, style.medium, false);
    front.text({68, legend + 24, 200, 22}, ui::tr("stats.legend_in"), ui::Align::left, dim(), 1);
    front.text({278, legend + 24, 200, 22}, ui::tr("stats.legend_out"), ui::Align::left, dim(), 1);
    front.text({488, legend + 24, 200, 22}, ui::tr("stats.legend_stock"), ui::Align::left, dim(), 1);

    // 11. The facts.
    back.fill({14, 646, 716, 1}, style.line, false);
    std::int32_t fact_y = 650;
    const auto fact = [&](std::string label, std::string value) {
        front.text({20, fact_y, 210, 17}, std::move(label), ui::Align::left, dim(), 1);
        front.text({244, fact_y, 490, 17}, std::move(value), ui::Align::left, ink(), 3);
        fact_y += 17;
    };
    const std::int64_t demand = flow(totals, GoodsFlow::demanded);
    if (demand != 0) {
        const std::int64_t supplied =
            std::min<std::int64_t>(100, scaled(flow(totals, GoodsFlow::residents), 100, demand));
        fact(ui::tr("stats.supply"),
             ui::tr("stats.supply_value", {std::to_string(supplied), rate_text(demand, m, false)}));
    }
    if (!producers.empty()) {
        std::uint64_t all = 0, working = 0, waiting = 0, short_of_raw = 0, off = 0;
        for (const sim::GoodsProducers& p : producers) {
            all += p.count;
            working += p.working;
            waiting += p.waiting_for_room;
            short_of_raw += p.short_of_raw;
            off += p.switched_off;
        }
        std::string value = ui::tr("stats.working", {std::to_string(working), std::to_string(all)});
        const auto add = [&value](std::string_view key, std::uint64_t n) {
            if (n != 0) value += ", " + ui::tr(key, {std::to_string(n)});
        };
        add("stats.waiting_for_room", waiting);
        add("stats.short_of_raw", short_of_raw);
        add("stats.switched_off", off);
        fact(ui::tr("stats.producers"), std::move(value));
    }
}

}  // namespace tavro::app
