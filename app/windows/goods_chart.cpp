// The history chart of the population and finances pages, and the parts it
// shares with the detail of a good.

#include <algorithm>
#include <limits>

#include "app/windows/goods_layout.h"
#include "app/windows/goods_window.h"
#include "halvkit/core/saturate.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;
using namespace goods_layout;

// The chart's samples: 48 quarter hours or 60 minutes.
std::int64_t slots(bool quarters) {
    // Callers divide by this count less one, so it must stay above 1; the last slot then lands
    // exactly on the chart's full width.
    return quarters ? 48 : 60;
}

// A point of a line: the sample's x and the value's y, in UI units.
struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// A line through the points: a dot at the first, then for each further
// point a piece level with the previous one and a rise at its own x; `dx`
// is the x of the chart's slot 0.
void draw_line(const std::vector<Point>& points, std::int64_t dx, std::uint8_t colour,
               GoodsWindow::Painter& front) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        if (i == 0) {
            front.fill({hc::clamp_i32(dx + p.x), hc::clamp_i32(p.y - 1), 2, 2}, colour, false);
            continue;
        }
        const Point& q = points[i - 1];
        // Starts right of the previous point's column and runs through both columns of the new
        // one: from x 0 to 13 it covers 1 to 14, so the rise joins without a gap.
        front.fill({hc::clamp_i32(q.x + dx + 1), hc::clamp_i32(q.y - 1),
                    hc::clamp_i32(std::max<std::int64_t>(1, p.x - q.x) + 1), 2},
                   colour, false);
        // The two extra units cover the line's own thickness, so equal values still give a 2 by 2
        // piece and the line stays unbroken.
        front.fill({hc::clamp_i32(p.x + dx), hc::clamp_i32(std::min(p.y, q.y) - 1), 2,
                    hc::clamp_i32(abs_of(p.y - q.y) + 2)},
                   colour, false);
    }
}

}  // namespace

void GoodsWindow::layout_history_head(int top, Painter& front) {
    front.text({16, top, 200, 24}, ui::tr("stats.history"), ui::Align::left, ink(style), 3);
    form.button(kSixtyMinutes, {534, top, 90, 24}, ui::tr("stats.chart_60min"), true, !chart_12h);
    form.button(kTwelveHours, {634, top, 90, 24}, ui::tr("stats.chart_12h"), true, chart_12h);
}

// Places five labels on real sample slots with the same slot-to-x rule as layout_lines. With 48
// slots they are 0, 11, 23, 35 and 47, which at width 654 gives x 0, 153, 320, 487 and 654.
void GoodsWindow::layout_time_axis(int x0, int y, int width, Painter& front) const {
    const std::int64_t b = slots(chart_12h);
    for (std::int64_t i = 0; i <= 4; ++i) {
        const std::int64_t s = i * (b - 1) / 4;
        const std::int64_t x = s * width / (b - 1);
        std::string label;
        if (i < 4) {
            const std::int64_t q = 4 - i;
            label = chart_12h ? ui::tr("stats.axis_hours", {std::to_string(3 * q)})
                              : ui::tr("stats.axis_minutes", {std::to_string(15 * q)});
        } else {
            label = ui::tr("stats.axis_now");
        }
        front.text({hc::clamp_i32(x0 + x), y, 80, 18}, std::move(label),
                   i == 0 ? ui::Align::left : ui::Align::centre, dim(style), 1);
    }
}

// Picks a step of 1, 2, 5 or 10 times a power of ten that covers the span in about four intervals.
// For 0 to 230, a quarter rounded up is 58, p is 10, and 10, 20 and 50 fall short, so the step is
// 100, with three intervals and a range of 300.
GoodsWindow::ChartAxis GoodsWindow::chart_axis(std::int64_t lo, std::int64_t hi) {
    ChartAxis axis;
    const std::int64_t f = std::max<std::int64_t>(1, hc::saturating_add(hc::saturating_sub(hi, lo), 3) / 4);
    // Ends as the largest power of ten not above f; comparing with f / 10 keeps the multiplication
    // from overflowing.
    std::int64_t p = 1;
    while (p <= f / 10) p *= 10;
    // Stands when even 5 * p is below f; it saturates because p can reach 10^18.
    axis.step = hc::saturating_mul(10, p);
    for (const std::int64_t candidate : {p, 2 * p, 5 * p}) {
        if (candidate >= f) {
            axis.step = candidate;
            break;
        }
    }
    if (lo < 0) {
        // Rounded down: toward zero, one step further where something was cut.
        const std::int64_t down = lo / axis.step * axis.step;
        // For -30 to 100 the step is 50: the division gives 0, which lies above -30, so the
        // minimum becomes -50 and the span 150.
        axis.minimum = down > lo ? hc::saturating_sub(down, axis.step) : down;
    }
    const std::int64_t span = hc::saturating_sub(hi, axis.minimum);
    axis.intervals = span / axis.step + (span % axis.step != 0 ? 1 : 0);
    // At least one interval, so that the range, a divisor for ticks and lines, is never zero.
    axis.used = std::max<std::int64_t>(1, axis.intervals);
    axis.range = hc::saturating_mul(axis.used, axis.step);
    return axis;
}

void GoodsWindow::layout_ticks(const ChartAxis& axis, int bottom, int inner, Painter& back,
                               Painter& front) const {
    for (std::int64_t j = 0; j <= axis.used; ++j) {
        const std::int64_t value = hc::saturating_add(axis.minimum, hc::saturating_mul(j, axis.step));
        // Multiplies before dividing to keep precision; the last tick comes out exactly `inner`
        // above the bottom.
        const std::int64_t y = bottom - hc::saturating_mul(hc::saturating_mul(j, axis.step), inner) /
                                            std::max<std::int64_t>(1, axis.range);
        // The outermost ticks get no dashes because the frame already runs there. Zero is an inner
        // tick only when the axis goes below it, and then stands out in the edge colour.
        if (j > 0 && j < axis.used) {
            const std::uint8_t colour = value == 0 ? style.edge : style.line;
            for (std::int32_t m = 0; m <= 107; ++m)
                back.fill({67 + 6 * m, hc::clamp_i32(y), 2, 1}, colour, false);
        }
        if (axis.intervals > 8 && j % 2 == 1) continue;
        front.text({4, hc::clamp_i32(y - 9), 54, 18}, std::to_string(value), ui::Align::right, dim(style), 1);
    }
}

void GoodsWindow::layout_lines(const std::vector<Series>& series, const ChartAxis& axis, int bottom,
                               int inner, Painter& front) const {
    const std::int64_t b = slots(chart_12h);
    const std::int64_t range = std::max<std::int64_t>(1, axis.range);
    std::vector<Point> points;
    for (const Series& line : series) {
        const auto shown = std::min<std::int64_t>(static_cast<std::int64_t>(line.values.size()), b);
        // Skips the oldest samples when there are more than slots: 50 values on 48 slots start at
        // index 2.
        const std::size_t first = line.values.size() - static_cast<std::size_t>(shown);
        points.clear();
        for (std::int64_t i = 0; i < shown; ++i) {
            const std::int64_t v = line.values[first + static_cast<std::size_t>(i)];
            // Aligns the newest sample with the right edge, so a short history leaves the left
            // empty: 10 values on 60 slots take 50 to 59.
            const std::int64_t slot = b - shown + i;
            const std::int64_t above = hc::saturating_mul(hc::saturating_sub(v, axis.minimum), inner) / range;
            points.push_back(Point{slot * 654 / (b - 1), bottom - above});
        }
        draw_line(points, 64, line.colour, front);
    }
}

void GoodsWindow::layout_legend(int y, const std::vector<Series>& series, Painter& back,
                                Painter& front) const {
    if (series.empty()) return;
    // Capping the divisor at 666 keeps each column at least one unit wide; three series get 222
    // each.
    const auto w = static_cast<std::int32_t>(666 / std::min<std::size_t>(series.size(), 666));
    std::int64_t x = 64;
    for (const Series& line : series) {
        back.fill({hc::clamp_i32(x), y + 28, 14, 8}, line.colour, false);
        front.text({hc::clamp_i32(x + 18), y + 22, w - 22, 20}, line.label, ui::Align::left, dim(style), 1);
        x += w;
    }
}

void GoodsWindow::layout_chart(int top, const std::vector<Series>& series, Painter& back, Painter& front) {
    layout_history_head(top, front);

    // Up to a top of 520 the chart's bottom edge stays at 601; further down the height holds at
    // 50, which keeps `inner` positive.
    const std::int32_t h = std::max(50, 570 - top);
    front.fill({64, top + 32, 656, 1}, style.line, false);
    front.fill({64, top + 31 + h, 656, 1}, style.line, false);
    front.fill({64, top + 33, 1, h - 2}, style.line, false);
    front.fill({719, top + 33, 1, h - 2}, style.line, false);
    const std::int32_t bottom = top + 31 + h;
    const std::int32_t inner = h - 2;

    const std::int64_t b = slots(chart_12h);
    // Starting from 0 and 1 keeps zero on the scale and gives chart_axis a span even when there
    // are no samples.
    std::int64_t lo = 0;
    std::int64_t hi = 1;
    std::int64_t most = 0;
    for (const Series& line : series) {
        for (const std::int64_t v : line.values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        most = std::max(most, std::min<std::int64_t>(static_cast<std::int64_t>(line.values.size()), b));
    }

    const ChartAxis axis = chart_axis(lo, hi);
    layout_ticks(axis, bottom, inner, back, front);
    layout_lines(series, axis, bottom, inner, front);
    // The frame, ticks and time axis are drawn even without samples; only the lines are absent.
    if (most == 0) {
        front.text({64, top + h / 2 + 20, 656, 24}, ui::tr("stats.no_data"), ui::Align::centre, dim(style),
                   1);
    }
    // Labels are centred in boxes 80 wide, so starting at 25 puts their middle at 65, next to the
    // lines' origin of 64.
    layout_time_axis(25, top + 32 + h + 2, 654, front);
    layout_legend(top + 32 + h, series, back, front);
}

}  // namespace tavro::app
