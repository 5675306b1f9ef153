// The goods page and the detail of one good.

#include <algorithm>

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
using Painter = GoodsWindow::Painter;
using sim::FlowTotals;
using sim::GoodsFlow;

// Upper limit of the fill time in detail_outlook. It keeps a huge quotient within what the cast to
// 32 bits can hold.
constexpr std::int64_t kMostMinutes = 99999;

// Held-back output counts as produced here, although the flow ranges used by inflow and outflow
// leave it out. The table's production cell and flow_bars both rely on this sum.
std::int64_t produced(const FlowTotals& totals) {
    return hc::saturating_add(flow(totals, GoodsFlow::produced), flow(totals, GoodsFlow::held_back));
}

// The bounds are inclusive flow numbers: 0 to 3 is production followed by the three inflows that
// flow_bars labels bought, shipped in and returned. Held-back output lies outside this range, so
// callers that want it add it themselves.
std::int64_t inflow(const FlowTotals& totals) {
    return flows(totals, 0, 3);
}

// Flows 4 to 10 are the seven outflows, in the order in which flow_bars names them in kOutKeys.
std::int64_t outflow(const FlowTotals& totals) {
    return flows(totals, 4, 10);
}

// Adds held-back output to the inflow before subtracting, so the balance agrees with the
// production figure and with the heading total of the inflow list. The arithmetic saturates
// instead of wrapping.
std::int64_t balance_of(const FlowTotals& totals) {
    return hc::saturating_sub(hc::saturating_add(inflow(totals), flow(totals, GoodsFlow::held_back)),
                              outflow(totals));
}

// The minutes a rate is taken over: those the totals cover, at least one.
std::uint32_t rate_minutes(const FlowTotals& totals) {
    // Totals that cover no minutes count as one. A zero here would also make the product in
    // detail_outlook zero, and each fill time would then come out as one minute.
    return std::max<std::uint32_t>(1, totals.minutes);
}

// Zero is neither good nor bad, so the caller chooses its tone: the row's own tone in the table,
// plain ink in the detail's head.
int tone_of(std::int64_t v, int otherwise) {
    return v > 0 ? kGood : (v < 0 ? kBad : otherwise);
}

// A row of the goods page: a group's heading or one good.
struct Line {
    // Valid only when is_good is set. On a heading row it is 0 as a filler, so test is_good before
    // using it as a ware number.
    std::uint8_t ware = 0;
    bool is_good = false;
    // A view that owns no characters: the group key behind it has to stay in place until
    // layout_table has drawn the row.
    std::string_view heading;
    FlowTotals totals;
    std::uint64_t stock = 0;
};

// Tests inflow and outflow separately and not the balance, so a good that gains 50 and loses 50
// with no stock still counts as moved. Decides both whether table_lines keeps a good and whether
// good_cells draws it in full ink.
bool moved(const Line& line) {
    return line.stock != 0 || inflow(line.totals) != 0 || outflow(line.totals) != 0;
}

struct Table {
    std::vector<Line> lines;
    std::uint32_t recorded = 0;  // the most minutes any good's totals cover
};

// The groups' headings and goods with something to show (every good with
// `all_goods`); a heading without goods is dropped.
Table table_lines(const sim::World& world, const sim::GoodsScope& scope, std::uint32_t minutes,
                  bool all_goods) {
    Table table;
    for (const goods_parts::Group& group : goods_parts::groups_of(world, scope.player)) {
        // Remembers where this group's heading goes, so that the check after the inner loop can
        // tell whether any good followed it.
        const std::size_t heading = table.lines.size();
        table.lines.push_back(Line{0, false, group.key, {}, 0});
        for (const std::uint8_t ware : group.wares) {
            Line line{ware,
                      true,
                      {},
                      sim::goods_totals(world, scope, ware, minutes),
                      sim::goods_stock(world, scope, ware)};
            // Taken before the filter, so goods that are not listed also count towards the
            // recorded minutes shown in the hint.
            table.recorded = std::max(table.recorded, line.totals.minutes);
            if (all_goods || moved(line)) table.lines.push_back(std::move(line));
        }
        // With the heading at index 5, a size of 6 means that no good was added, and the heading
        // is the last line and can be popped. A group without wares ends the same way.
        if (table.lines.size() == heading + 1) table.lines.pop_back();
    }
    return table;
}

// Positions here and in good_cells are separate numbers that have to agree. Moving a column means
// changing its x in both places, and for the trend column also the 668 and 52 in good_trend.
void table_headings(const GoodsStyle& style, Painter& front) {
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
    for (const Column& c : kColumns)
        front.text({c.x, 114, c.width, 20}, ui::tr(c.key), c.align, dim(style), 1);
}

// A good's name and cells: stock, the four flows, balance and how long it lasts.
void good_cells(const GoodsWindow& window, const sim::World& world, const Line& line, std::int32_t y,
                Painter& front) {
    // Goods that are listed only because all goods are wanted appear dim, which sets them apart
    // from goods with stock or flows.
    const int tone = moved(line) ? ink(window.style) : dim(window.style);
    const std::uint32_t m = rate_minutes(line.totals);
    front.text({54, y, 138, 30}, window.ware_name(world, line.ware), ui::Align::left, tone, 3);
    const auto cell = [&](std::int32_t x, std::string text, int cell_tone) {
        front.text({x, y, 66, 30}, std::move(text), ui::Align::right, cell_tone, 3);
    };
    // A flow of exactly zero shows a dash. The balance cell below does not go through this helper,
    // so a zero balance is still written as a rate.
    const auto rate_or_dash = [m](std::int64_t amount) {
        return amount == 0 ? std::string("-") : GoodsWindow::rate_text(amount, m, false);
    };
    // Stock is kept in units of 1/32 ton and the division drops the rest: 95 units show as 2 tons.
    cell(192, ui::tr("stats.tons", {std::to_string(line.stock / 32)}), tone);
    cell(262, rate_or_dash(produced(line.totals)), tone);
    // Starts at flow 1 because production has its own column. The next two cells split the
    // outflows into 4 to 7, which are used up at home, and 8 to 10, which are sold, shipped out or
    // lost.
    cell(328, rate_or_dash(flows(line.totals, 1, 3)), tone);
    cell(398, rate_or_dash(flows(line.totals, 4, 7)), tone);
    cell(464, rate_or_dash(flows(line.totals, 8, 10)), tone);
    const std::int64_t balance = balance_of(line.totals);
    cell(528, GoodsWindow::rate_text(balance, m, true), tone_of(balance, tone));
    // Without a value the cell keeps its dash in the row's tone. With one, an empty stock is
    // reported as gone whatever the number, and fewer than 10 minutes turns the cell to the bad
    // tone.
    const std::optional<std::uint32_t> left = sim::minutes_left(line.stock, line.totals);
    std::string lasts = "-";
    int lasts_tone = tone;
    if (left) {
        lasts = line.stock == 0 ? ui::tr("stats.gone") : GoodsWindow::lasts_text(left);
        if (*left < 10) lasts_tone = kBad;
    }
    cell(594, std::move(lasts), lasts_tone);
}

// The balance of the last minutes as strokes up and down from a base line.
void good_trend(const GoodsStyle& style, const std::vector<sim::GoodsSample>& samples, std::int32_t y,
                Painter& front) {
    // Starts at 1 so that the scaling never divides by zero, even when each balance is zero. The
    // maximum runs over all samples passed in, including ones older than the 60 drawn.
    std::int64_t widest = 1;
    for (const sim::GoodsSample& s : samples) widest = std::max(widest, abs_of(s.balance()));
    const std::size_t count = std::min<std::size_t>(60, samples.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t b = samples[samples.size() - count + i].balance();
        // Aligns the samples to the right, so the newest sits in slot 59 and a short history
        // leaves the left side empty. With 10 samples the first goes to slot 50, at x = 668 + 52 *
        // 50 / 60 = 711. As 60 slots share 52 pixels, some neighbours fall on the same column.
        const auto slot = static_cast<std::int64_t>(60 - count + i);
        const auto x = static_cast<std::int32_t>(668 + 52 * slot / 60);
        const auto h = hc::clamp_i32(scaled(abs_of(b), 10, widest));
        // An upward stroke ends at y + 14 and a downward one starts at y + 16, which leaves y + 15
        // free for the base line. A balance of zero draws no stroke.
        if (b > 0) front.fill({x, y + 15 - h, 1, h}, style.gain, false);
        if (b < 0) front.fill({x, y + 16, 1, h}, style.loss, false);
    }
    front.fill({668, y + 15, 52, 1}, style.line, false);
}

// The short form appears when something was recorded but less than the chosen period, for example
// 20 of 60 minutes. With nothing recorded at all the ordinary hint is used.
std::string table_hint(std::uint32_t recorded, std::uint32_t minutes) {
    const std::string period = std::to_string(minutes);
    return recorded != 0 && recorded < minutes
               ? ui::tr("stats.hint_short", {std::to_string(recorded), period})
               : ui::tr("stats.hint", {period});
}

// The figures of the detail's good over the period.
struct GoodFigures {
    FlowTotals totals;
    // Divisor for rates, kept at one or more by rate_minutes.
    std::uint32_t m = 1;
    std::uint64_t stock = 0;
    // Capacity in the same 1/32 ton units as stock, so the two can be compared and subtracted
    // directly. It is asked for the scope as a whole, without naming the ware.
    std::uint64_t room = 0;
    std::int64_t balance = 0;
};

// Uses the same totals, rate minutes and balance helpers as the table, so the detail and the
// good's row agree for the same scope and period.
GoodFigures good_figures(const sim::World& world, const sim::GoodsScope& scope, std::uint8_t ware,
                         std::uint32_t minutes) {
    GoodFigures f;
    f.totals = sim::goods_totals(world, scope, ware, minutes);
    f.m = rate_minutes(f.totals);
    f.stock = sim::goods_stock(world, scope, ware);
    f.room = sim::goods_capacity(world, scope);
    f.balance = balance_of(f.totals);
    return f;
}

std::string per_minute(std::string rate) {
    return rate + " " + ui::tr("stats.per_minute");
}

void detail_head(const GoodsWindow& window, const sim::World& world, std::uint8_t ware, const GoodFigures& f,
                 Painter& back, Painter& front) {
    const GoodsStyle& style = window.style;
    // The icon is inset by one pixel on each side, so this fill remains visible as a thin frame
    // around it.
    back.fill({14, 84, 50, 48}, style.edge, false);
    front.sprite({15, 85, 48, 46}, window.ware_icon(world, ware));
    front.text({74, 86, 300, 26}, window.ware_name(world, ware), ui::Align::left, ink(style), 0);
    front.text({74, 112, 300, 18},
               ui::tr("stats.stock", {std::to_string(f.stock / 32), std::to_string(f.room / 32)}),
               ui::Align::left, dim(style), 1);
    front.text({414, 86, 180, 26}, ui::tr("stats.col.balance"), ui::Align::right, ink(style), 3);
    front.text({594, 84, 136, 30}, per_minute(GoodsWindow::rate_text(f.balance, f.m, true)), ui::Align::right,
               tone_of(f.balance, ink(style)), 0);
}

// How long the stock lasts, when the store fills, or that it is full.
std::string detail_outlook(const GoodFigures& f) {
    // Running out takes precedence: once minutes_left gives a value, neither the filling nor the
    // full text is considered.
    if (const std::optional<std::uint32_t> left = sim::minutes_left(f.stock, f.totals))
        return f.stock == 0 ? ui::tr("stats.gone") : ui::tr("stats.lasts", {GoodsWindow::lasts_text(left)});
    // Both conditions protect the arithmetic below: the balance is a divisor, and the unsigned
    // difference of room and stock would wrap if the stock were larger.
    if (f.balance > 0 && f.stock < f.room) {
        // Free room divided by the balance per minute, multiplying first to keep precision and
        // rounding up. With 1200 units free, 60 minutes and a balance of 700 the product is 72000,
        // which gives 102 and a remainder, so 103 minutes.
        const std::int64_t product = hc::saturating_mul(hc::saturate_i64(f.room - f.stock), f.m);
        const std::int64_t t = std::clamp<std::int64_t>(
            product / f.balance + (product % f.balance != 0 ? 1 : 0), 1, kMostMinutes);
        return ui::tr("stats.full_in", {GoodsWindow::lasts_text(static_cast<std::uint32_t>(t))});
    }
    // A scope with no room at all is not called full. It falls through to the empty text, for
    // which layout_detail draws nothing.
    if (f.room >= 1 && f.stock >= f.room) return ui::tr("stats.full");
    return {};
}

struct Bar {
    std::string label;
    std::int64_t amount = 0;
};

struct FlowBars {
    std::vector<Bar> in;
    std::vector<Bar> out;
    // Starting at 1 keeps it usable as a divisor when all amounts are zero.
    std::int64_t scale = 1;  // the largest amount of both lists
};

// Production split among the kinds of producers by their rates (the parts
// add up to it), the other inflows and the outflows.
FlowBars flow_bars(const GoodsWindow& window, const std::vector<sim::GoodsProducers>& producers,
                   const FlowTotals& totals) {
    FlowBars bars;
    const std::int64_t made = produced(totals);
    std::int64_t rates = 0;
    for (const sim::GoodsProducers& p : producers)
        rates = hc::saturating_add(rates, hc::saturate_i64(p.per_hour));
    std::int64_t given = 0;
    for (std::size_t i = 0; i < producers.size(); ++i) {
        const sim::GoodsProducers& p = producers[i];
        // The name callback may be unset. That case and an empty name both fall back to the
        // general production label.
        std::string name =
            window.building_name ? window.building_name(static_cast<unsigned>(p.building)) : "";
        if (name.empty()) name = ui::tr("stats.flow.produced");
        std::int64_t share = 0;
        // With no rates to split by, the first producer gets the whole amount and the others zero.
        // This also avoids dividing by a zero sum.
        if (producers.size() == 1 || rates == 0) {
            share = i == 0 ? made : 0;
        } else if (i + 1 == producers.size()) {
            // The last producer takes what is left, so rounding cannot make the parts miss the
            // total: shares of 33 and 33 out of 100 leave it 34.
            share = made - given;
        } else {
            share = scaled(made, hc::saturate_i64(p.per_hour), rates);
            given += share;
        }
        bars.in.push_back(Bar{ui::tr("stats.producer", {name, std::to_string(p.count)}), share});
    }
    // Production keeps a row even without producers, so an amount made earlier in the period still
    // shows and the rows match the heading total.
    if (producers.empty()) bars.in.push_back(Bar{ui::tr("stats.flow.produced"), made});
    static constexpr std::array<std::string_view, 3> kInKeys = {"stats.flow.bought", "stats.flow.shipped_in",
                                                                "stats.flow.returned"};
    // Each label is found by its flow number less one, so the order of kInKeys must follow the
    // numbering of the flows. The outflow keys below depend on it in the same way, less four.
    for (std::size_t f = 1; f <= 3; ++f) bars.in.push_back(Bar{ui::tr(kInKeys[f - 1]), flows(totals, f, f)});
    static constexpr std::array<std::string_view, 7> kOutKeys = {
        "stats.flow.residents", "stats.flow.workshops",   "stats.flow.military", "stats.flow.construction",
        "stats.flow.sold",      "stats.flow.shipped_out", "stats.flow.lost"};
    for (std::size_t f = 4; f <= 10; ++f)
        bars.out.push_back(Bar{ui::tr(kOutKeys[f - 4]), flows(totals, f, f)});
    // One scale for both lists makes the length of an inflow bar comparable with that of an
    // outflow bar.
    for (const std::vector<Bar>* list : {&bars.in, &bars.out}) {
        for (const Bar& bar : *list) bars.scale = std::max(bars.scale, bar.amount);
    }
    return bars;
}

// One list of bars from x0 to x1 under its heading and total; gives its bottom.
struct BarList {
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    std::string_view key;
    std::int64_t total = 0;
    // Borrowed, not owned. It has to be set and stay alive during bar_list, which reads through it
    // directly.
    const std::vector<Bar>* bars = nullptr;
    std::uint8_t colour = 0;
    int tone = 0;
};

std::int32_t bar_list(const GoodsStyle& style, const BarList& list, std::int64_t scale, std::uint32_t m,
                      Painter& back, Painter& front) {
    front.text({list.x0, 140, 200, 22}, ui::tr(list.key), ui::Align::left, ink(style), 3);
    front.text({list.x1 - 120, 140, 120, 22}, per_minute(GoodsWindow::rate_text(list.total, m, false)),
               ui::Align::right, list.tone, 3);
    // Splits the width into label, bar and value. For the inflow list, 356 - 16 = 340 gives labels
    // 156 wide and bars 125 wide, so a bar ends at 297 and its value starts at 306.
    const std::int32_t w = list.x1 - list.x0;
    const std::int32_t n = w * 46 / 100;
    const std::int32_t o = w * 37 / 100;
    std::int32_t y = 168;
    for (const Bar& bar : *list.bars) {
        const int tone = bar.amount != 0 ? ink(style) : dim(style);
        front.text({list.x0, y, n - 6, 22}, bar.label, ui::Align::left, tone, 3);
        // The length is scaled to two pixels less than the bar's box, and since scale is the
        // largest amount, no bar exceeds that.
        draw_bar(style, {list.x0 + n, y + 5, o, 12}, scaled(bar.amount, o - 2, scale), list.colour, back,
                 front);
        front.text({list.x1 - 50, y, 50, 22},
                   bar.amount == 0 ? "-" : GoodsWindow::rate_text(bar.amount, m, false), ui::Align::right,
                   tone, 3);
        y += 22;
    }
    return y;
}

// Both lists with the divider and the rule below them; gives that rule's place.
std::int32_t flow_lists(const GoodsStyle& style, const FlowBars& bars, const GoodFigures& f, Painter& back,
                        Painter& front) {
    back.fill({14, 136, 716, 1}, style.line, false);
    // Held-back output is added because the production bars contain it. Without it the heading
    // would show less than its rows add up to.
    const std::int64_t in_total = hc::saturating_add(inflow(f.totals), flow(f.totals, GoodsFlow::held_back));
    const std::int32_t in_bottom =
        bar_list(style, BarList{16, 356, "stats.inflow", in_total, &bars.in, style.gain, kGood}, bars.scale,
                 f.m, back, front);
    const std::int32_t out_bottom =
        bar_list(style, BarList{382, 728, "stats.outflow", outflow(f.totals), &bars.out, style.loss, kBad},
                 bars.scale, f.m, back, front);
    // The longer list decides where the chart begins. The seven outflows alone reach 168 + 7 * 22
    // = 322, and more than seven inflow rows push it further down.
    const std::int32_t l = std::max(in_bottom, out_bottom);
    back.fill({369, 142, 1, l - 140}, style.line, false);
    back.fill({14, l + 4, 716, 1}, style.line, false);
    return l;
}

// The chart's box and its two value axes, in whole tons from four up.
struct DetailAxes {
    // The y of the box's lower border, from which columns and lines are measured upwards.
    std::int32_t bottom = 0;
    // Height in pixels between the two horizontal borders, which stands for the full value of
    // either axis.
    std::int32_t inner = 0;
    std::int64_t flow_top = 4;   // tons a minute
    std::int64_t stock_top = 4;  // tons
};

DetailAxes detail_axes(const GoodsStyle& style, const std::vector<sim::GoodsSample>& samples, std::int32_t l,
                       std::int32_t h, Painter& back, Painter& front) {
    front.fill({50, l + 44, 640, 1}, style.line, false);
    front.fill({50, l + 43 + h, 640, 1}, style.line, false);
    front.fill({50, l + 45, 1, h - 2}, style.line, false);
    front.fill({689, l + 45, 1, h - 2}, style.line, false);
    DetailAxes axes;
    axes.bottom = l + 43 + h;
    axes.inner = h - 2;
    // Both maxima start at 1, so an empty or all-zero history still gets axes of four tons.
    std::int64_t most_flow = 1;
    std::int64_t most_stock = 1;
    for (const sim::GoodsSample& s : samples) {
        most_flow = std::max({most_flow, hc::saturate_i64(s.in()), hc::saturate_i64(s.out())});
        most_stock = std::max(most_stock, hc::saturate_i64(s.stock));
    }
    // Rounds units up to a multiple of four tons, which is 128 units. A maximum of 300 gives 2 and
    // a remainder, so 3 steps and an axis of 12 tons. The multiple of four keeps the labels whole:
    // 0, 3, 6, 9 and 12.
    const auto top = [](std::int64_t most) {
        return hc::saturating_mul(4, most / 128 + (most % 128 != 0 ? 1 : 0));
    };
    axes.flow_top = top(most_flow);
    axes.stock_top = top(most_stock);
    for (std::int64_t i = 0; i <= 4; ++i) {
        const auto y = static_cast<std::int32_t>(axes.bottom - axes.inner * i / 4);
        // Dotted lines are drawn only at the three inner steps, as the lowest and highest fall on
        // the box's borders.
        if (i >= 1 && i <= 3) {
            for (std::int32_t x = 53; x < 682; x += 6) back.fill({x, y, 2, 1}, style.line, false);
        }
        front.text({10, y - 9, 34, 18}, std::to_string(axes.flow_top * i / 4), ui::Align::right, dim(style),
                   1);
        front.text({696, y - 9, 48, 18}, ui::tr("stats.tons", {std::to_string(axes.stock_top * i / 4)}),
                   ui::Align::left, dim(style), 1);
    }
    return axes;
}

// The newest samples: stock as columns behind, inflow and outflow as lines.
void detail_samples(const GoodsStyle& style, const std::vector<sim::GoodsSample>& samples, std::int64_t b,
                    const DetailAxes& axes, Painter& back, Painter& front) {
    const auto shown = std::min<std::int64_t>(b, static_cast<std::int64_t>(samples.size()));
    const std::size_t first = samples.size() - static_cast<std::size_t>(shown);
    // Spreads b slots over 638 pixels, with slot 0 at the left edge and slot b - 1 at 638. It
    // needs b to be at least 2; layout_detail passes 48 or 60.
    const auto x_of = [b](std::int64_t slot) { return slot * 638 / (b - 1); };
    // Turns the axis tops from tons back into the 1/32 ton units of the samples, so both sides of
    // the scaling match.
    const std::int64_t flow_units = hc::saturating_mul(axes.flow_top, 32);
    const std::int64_t stock_units = hc::saturating_mul(axes.stock_top, 32);
    const std::int32_t bottom = axes.bottom;
    std::int64_t previous_x = 0;
    std::int64_t previous_in = 0;
    std::int64_t previous_out = 0;
    for (std::int64_t i = 0; i < shown; ++i) {
        const sim::GoodsSample& s = samples[first + static_cast<std::size_t>(i)];
        // A short history is aligned to the right: 20 samples in 60 slots fill slots 40 to 59,
        // starting at x = 432.
        const std::int64_t x = x_of(b - shown + i);
        // Each column reaches to the start of the next, so rounding leaves no gaps between them.
        // The newest has no successor and is one pixel wide.
        const std::int64_t width = i + 1 < shown ? std::max<std::int64_t>(1, x_of(b - shown + i + 1) - x) : 1;
        const auto stock_h = hc::clamp_i32(scaled(hc::saturate_i64(s.stock), axes.inner, stock_units));
        back.fill({hc::clamp_i32(x + 51), bottom - stock_h, hc::clamp_i32(width), stock_h}, style.medium,
                  true);
        const std::int64_t yi = bottom - scaled(hc::saturate_i64(s.in()), axes.inner, flow_units);
        const std::int64_t yo = bottom - scaled(hc::saturate_i64(s.out()), axes.inner, flow_units);
        // Unlike the history chart's, a level piece runs at the higher point.
        const auto piece = [&](std::int64_t y, std::int64_t y_prev, std::uint8_t colour) {
            // The first sample has no predecessor and the previous values are still zero, so it
            // gets a single dot instead of a connecting piece.
            if (i == 0) {
                front.fill({hc::clamp_i32(x + 50), hc::clamp_i32(y - 1), 2, 2}, colour, false);
                return;
            }
            // Screen y grows downwards, so the smaller value is the higher point. For a fall from
            // 380 to 400 the level piece starts at row 379, and the upright at the new x covers 22
            // rows, down to 400, thus spanning both points.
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
        // Updated after both pieces, because the inflow and the outflow line share the previous x.
        previous_x = x;
        previous_in = yi;
        previous_out = yo;
    }
}

// The swatches must use the same style colours as detail_samples: gain for inflow, loss for
// outflow and medium for stock.
void detail_legend(const GoodsStyle& style, std::int32_t y, Painter& back, Painter& front) {
    back.fill({50, y + 31, 14, 8}, style.gain, false);
    back.fill({260, y + 31, 14, 8}, style.loss, false);
    back.fill({470, y + 31, 14, 8}, style.medium, false);
    front.text({68, y + 24, 200, 22}, ui::tr("stats.legend_in"), ui::Align::left, dim(style), 1);
    front.text({278, y + 24, 200, 22}, ui::tr("stats.legend_out"), ui::Align::left, dim(style), 1);
    front.text({488, y + 24, 200, 22}, ui::tr("stats.legend_stock"), ui::Align::left, dim(style), 1);
}

// The supply of the inhabitants and the producers' states, each when there
// is something to say; label and value.
std::vector<std::pair<std::string, std::string>> detail_facts(
    const FlowTotals& totals, const std::vector<sim::GoodsProducers>& producers, std::uint32_t m) {
    std::vector<std::pair<std::string, std::string>> facts;
    const std::int64_t demand = flow(totals, GoodsFlow::demanded);
    // Demand is the divisor of the supply share, so no demand means no such line. Residents
    // receiving 450 of 600 demanded gives 75 percent, and the result is capped at 100.
    if (demand != 0) {
        const std::int64_t supplied =
            std::min<std::int64_t>(100, scaled(flow(totals, GoodsFlow::residents), 100, demand));
        facts.emplace_back(ui::tr("stats.supply"),
                           ui::tr("stats.supply_value",
                                  {std::to_string(supplied), GoodsWindow::rate_text(demand, m, false)}));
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
        // Appends a state only when some producer is in it, so the text stays short when all are
        // working.
        const auto add = [&value](std::string_view key, std::uint64_t n) {
            if (n != 0) value += ", " + ui::tr(key, {std::to_string(n)});
        };
        add("stats.waiting_for_room", waiting);
        add("stats.short_of_raw", short_of_raw);
        add("stats.switched_off", off);
        facts.emplace_back(ui::tr("stats.producers"), std::move(value));
    }
    return facts;
}

}  // namespace

void GoodsWindow::layout_table(const sim::World& world, std::uint8_t player, Painter& back, Painter& front) {
    form.check(kAllGoods, {584, 654, 146, 24}, ui::tr("stats.all_goods"), all_goods, true);
    const sim::GoodsScope where = scope(player);
    const std::uint32_t minutes = period_minutes();
    const Table table = table_lines(world, where, minutes, all_goods);
    // Has to come before the drawing loop, which takes its limits from visible_rows, scroll and
    // rows and uses them to index this table's lines.
    set_rows(table.lines.size(), 16);

    table_headings(style, front);
    layout_list_rule(back);
    if (table.lines.empty())
        front.text({14, 160, 716, 30}, ui::tr("stats.empty"), ui::Align::centre, dim(style), 0);

    // The stripes count the goods shown, so they start afresh at the first.
    std::uint64_t goods_shown = 0;
    for (std::uint64_t r = 0; r < visible_rows && scroll + r < rows; ++r) {
        const Line& line = table.lines[static_cast<std::size_t>(scroll + r)];
        const auto y = static_cast<std::int32_t>(140 + 30 * r);
        if (!line.is_good) {
            front.text({16, y + 4, 400, 26}, ui::tr(line.heading), ui::Align::left, ink(style), 3);
            continue;
        }
        // Headings have already left the loop pass by now, so only goods advance the counter. The
        // second, fourth and so on of the visible goods get a stripe.
        if (goods_shown++ % 2 == 1) back.fill({14, y + 1, 706, 28}, style.stripe, true);
        // The row's id comes from the ware and not from its position, so it stays with the same
        // good when the list is scrolled or filtered.
        form.row(kFirstGoodRow + line.ware, {14, y + 1, 706, 28}, false);
        back.fill({16, y + 2, 30, 26}, style.edge, false);
        front.sprite({17, y + 3, 28, 24}, ware_icon(world, line.ware));
        good_cells(*this, world, line, y, front);
        good_trend(style, sim::goods_history(world, where, line.ware, false), y, front);
    }

    layout_scroll_bar(back);
    back.fill({14, 646, 716, 1}, style.line, false);
    front.paragraph({16, 650, 546, 34}, table_hint(table.recorded, minutes), dim(style), 1, 17);
}

void GoodsWindow::layout_detail(const sim::World& world, const assets::BuildingTable& buildings,
                                std::uint8_t player, std::uint8_t ware, Painter& back, Painter& front) {
    const sim::GoodsScope where = scope(player);
    const GoodFigures f = good_figures(world, where, ware, period_minutes());
    detail_head(*this, world, ware, f, back, front);
    const std::string outlook = detail_outlook(f);
    if (!outlook.empty()) front.text({414, 112, 316, 18}, outlook, ui::Align::right, dim(style), 1);

    const std::vector<sim::GoodsProducers> producers = sim::goods_producers(world, buildings, where, ware);
    // Returns the bottom of the bar lists. The chart, its axes and the legend are placed relative
    // to it, so this has to run before them.
    const std::int32_t l = flow_lists(style, flow_bars(*this, producers, f.totals), f, back, front);

    layout_history_head(l + 10, front);
    // While there is space the chart takes up what the lists leave, which keeps its lower border
    // at 554 + 43 = 597. With l at 322 the height is 232. Long lists cannot squeeze it below 60;
    // the chart then moves down instead.
    const std::int32_t h = std::max(60, 554 - l);
    const std::vector<sim::GoodsSample> samples = sim::goods_history(world, where, ware, chart_12h);
    const DetailAxes axes = detail_axes(style, samples, l, h, back, front);
    detail_samples(style, samples, chart_12h ? 48 : 60, axes, back, front);
    if (samples.empty()) {
        // The text box is 24 high and starts 12 above the middle of the chart's box, which centres
        // it vertically.
        front.text({50, l + h / 2 + 32, 640, 24}, ui::tr("stats.no_data"), ui::Align::centre, dim(style), 1);
    }
    layout_time_axis(11, l + 46 + h, 638, front);
    detail_legend(style, l + 44 + h, back, front);

    back.fill({14, 646, 716, 1}, style.line, false);
    // At most two facts come back, so the rows at 650 and 667 are the only ones used.
    std::int32_t y = 650;
    for (const auto& [label, value] : detail_facts(f.totals, producers, f.m)) {
        front.text({20, y, 210, 17}, label, ui::Align::left, dim(style), 1);
        front.text({244, y, 490, 17}, value, ui::Align::left, ink(style), 3);
        y += 17;
    }
}

}  // namespace tavro::app
