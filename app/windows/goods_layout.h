#pragma once

// What the goods window's pages share: the form's ids, the fixed tones and
// the arithmetic on recorded amounts, which stops at the i64 range.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/windows/goods_window.h"
#include "halvkit/core/saturate.h"
#include "sim/towns/goods_ledger.h"

namespace tavro::app::goods_layout {

// Tones of figures good and bad for the player.
inline constexpr int kGood = 12;
inline constexpr int kBad = 13;

// The form's ids, as the window's mouse acts on them.
inline constexpr std::int32_t kIslandSelector = 1;
inline constexpr std::int32_t kPeriodSelector = 2;
inline constexpr std::int32_t kAllGoods = 3;
inline constexpr std::int32_t kClose = 4;
inline constexpr std::int32_t kOverview = 5;
inline constexpr std::int32_t kSixtyMinutes = 6;
inline constexpr std::int32_t kTwelveHours = 7;
inline constexpr std::int32_t kPageUp = 8;
inline constexpr std::int32_t kPageDown = 9;
inline constexpr std::int32_t kFirstTab = 10;
inline constexpr std::int32_t kTabs = 6;
inline constexpr std::int32_t kFirstRouteHeading = 60;
inline constexpr std::int32_t kRouteHeadings = 4;
inline constexpr std::int32_t kFirstGoodRow = 100;
inline constexpr std::int32_t kLastGoodRow = 355;
inline constexpr std::int32_t kFirstProducerRow = 400;
inline constexpr std::int32_t kLastProducerRow = 1999;
inline constexpr std::int32_t kFirstShipRow = 2000;

// The window's two text tones: normal and dimmed.
inline int ink(const GoodsStyle& style) {
    return static_cast<int>(style.form.tone_colours[0]);
}

inline int dim(const GoodsStyle& style) {
    return static_cast<int>(style.form.tone_colours[2]);
}

// A bar in a one-unit frame over a translucent background, `filled` units of
// it in the colour.
void draw_bar(const GoodsStyle& style, ui::Rect frame, std::int64_t filled, std::uint8_t colour,
              GoodsWindow::Painter& back, GoodsWindow::Painter& front);

inline std::int64_t flow(const sim::FlowTotals& totals, sim::GoodsFlow which) {
    return halvkit::core::saturate_i64(totals.flows[static_cast<std::size_t>(which)]);
}

// Flows `first` to `last`, both included.
inline std::int64_t flows(const sim::FlowTotals& totals, std::size_t first, std::size_t last) {
    std::int64_t sum = 0;
    for (std::size_t f = first; f <= last && f < totals.flows.size(); ++f)
        sum = halvkit::core::saturating_add(sum, halvkit::core::saturate_i64(totals.flows[f]));
    return sum;
}

inline std::int64_t abs_of(std::int64_t v) {
    return v < 0 ? halvkit::core::saturating_sub(0, v) : v;
}

// amount × by / over in whole numbers, the product held at the i64 range.
inline std::int64_t scaled(std::int64_t amount, std::int64_t by, std::int64_t over) {
    return halvkit::core::saturating_mul(amount, by) / std::max<std::int64_t>(1, over);
}

}  // namespace tavro::app::goods_layout
