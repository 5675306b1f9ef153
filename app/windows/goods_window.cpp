/*
 * Lays out the frame, tabs, selectors and scroll bar of the goods balance window and turns clicks
 * and wheel steps into changes of its state. A draw clears the form, fills a back and a front
 * Painter while adding widgets, and returns back, widgets and front as one list. Mouse input is
 * matched by widget id against that last layout, so islands, row_wares, ship_targets and
 * visible_rows must still be those of the draw on screen. Handlers change only members; the next
 * draw makes the change visible.
 */
#include "app/windows/goods_window.h"

#include <algorithm>
#include <utility>

#include "app/windows/display_names.h"
#include "app/windows/goods_layout.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "sim/towns/goods_statistics.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/interface_sprites.h"
#include "ui/panel.h"
#include "ui/text_wrap.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;
using namespace goods_layout;

constexpr std::int32_t kWidth = 744;
constexpr std::int32_t kHeight = 690;

// Indexed by tab number, so the order has to match the switch in draw() and the ids counted up
// from kFirstTab.
constexpr std::array<std::string_view, kTabs> kTabKeys = {"stats.tab.goods",      "stats.tab.producers",
                                                          "stats.tab.population", "stats.tab.trade",
                                                          "stats.tab.routes",     "stats.tab.finances"};

std::string decimal(std::uint64_t v) {
    return std::to_string(v);
}

}  // namespace

namespace goods_parts {

const std::array<Group, 4>& groups() {
    // Built once and kept for the program's life, so the reference handed out stays valid.
    static const std::array<Group, 4> list = {
        Group{"stats.group.consumer", {14, 15, 16, 17, 18, 19, 20, 21}},
        Group{"stats.group.building", {22, 23, 24}},
        Group{"stats.group.raw", {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        Group{"stats.group.weapons", {11, 12, 13}},
    };
    return list;
}

std::vector<Group> groups_of(const sim::World& world, std::uint8_t player) {
    const std::array<Group, 4>& fixed = groups();
    std::vector<Group> result(fixed.begin(), fixed.end());
    // With 256 entries any 8-bit ware is a valid index, so the loops below need no range check.
    std::array<bool, 256> grouped{};
    for (const Group& g : fixed) {
        for (const std::uint8_t ware : g.wares) grouped[ware] = true;
    }
    // Collects over all the player's cities first, so a ware dealt in by several cities appears
    // once in the result.
    std::array<bool, 256> dealt{};
    for (const sim::City& city : world.cities) {
        if (city.owner != player) continue;
        // A ledger may be shorter than 256 wares, and a longer one is cut because wares past 255
        // fit neither the table nor the 8-bit list.
        const std::size_t end = std::min<std::size_t>(256, city.ledger.wares.size());
        for (std::size_t ware = 2; ware < end; ++ware) {
            if (city.ledger.wares[ware].seen && !grouped[ware]) dealt[ware] = true;
        }
    }
    Group other{"stats.group.other", {}};
    // Walking the table by index is what gives the fifth group its ascending order.
    for (std::size_t ware = 2; ware < dealt.size(); ++ware) {
        if (dealt[ware]) other.wares.push_back(static_cast<std::uint8_t>(ware));
    }
    if (!other.wares.empty()) result.push_back(std::move(other));
    return result;
}

}  // namespace goods_parts

// Gives null for a number outside the list, so callers must cope with a missing font; paragraph()
// tests for it, text() hands it on to the ui helpers.
const ui::Font* GoodsWindow::Painter::font_at(int font) const {
    return font >= 0 && font < static_cast<int>(fonts.size()) ? fonts[static_cast<std::size_t>(font)]
                                                              : nullptr;
}

// Scales both edges and takes their difference instead of scaling the width. A rectangle with x 2
// and w 1 ends at the scaled 3, exactly where one starting at x 3 begins, so neighbours meet
// without gap or overlap.
void GoodsWindow::Painter::fill(ui::Rect r, std::uint8_t colour, bool translucent) {
    if (r.w <= 0 || r.h <= 0) return;
    const std::int32_t x0 = ui::to_pixels(r.x, scale);
    const std::int32_t y0 = ui::to_pixels(r.y, scale);
    // The far edge is summed in 64 bits, as x + w could overflow 32.
    const std::int64_t x1 = ui::to_pixels(std::int64_t{r.x} + r.w, scale);
    const std::int64_t y1 = ui::to_pixels(std::int64_t{r.y} + r.h, scale);
    ui::DrawItem& item = items.emplace_back();
    item.kind = ui::DrawItem::Kind::fill;
    item.x = x0;
    item.y = y0;
    // At least one pixel remains, so one-unit lines do not vanish at small scales.
    item.w = hc::clamp_i32(std::max<std::int64_t>(1, x1 - x0));
    item.h = hc::clamp_i32(std::max<std::int64_t>(1, y1 - y0));
    item.colour = colour;
    item.faded = translucent ? 1 : 0;
}

// The text is cut to the width in UI units first; only the anchor is then scaled. The anchor is
// the left edge, middle or right edge by alignment: the centred title in x 0, w 744 is anchored at
// 372.
void GoodsWindow::Painter::text(ui::Rect r, std::string s, ui::Align align, int tone, int font) {
    const ui::Font* f = font_at(font);
    ui::DrawItem& item = items.emplace_back();
    item.kind = ui::DrawItem::Kind::text;
    item.text = ui::fit_text(f, s, std::max(0, r.w), false);
    item.sheet = font;
    item.colour = static_cast<std::uint32_t>(tone);
    item.body_colour = -1;
    item.align = align;
    std::int64_t anchor = r.x;
    if (align == ui::Align::centre) anchor = std::int64_t{r.x} + r.w / 2;
    if (align == ui::Align::right) anchor = std::int64_t{r.x} + r.w;
    item.x = ui::to_pixels(anchor, scale);
    item.y = ui::to_pixels(ui::text_bottom(f, r.y, r.h), scale);
}

void GoodsWindow::Painter::sprite(ui::Rect r, int sprite) {
    ui::DrawItem& item = items.emplace_back();
    item.kind = ui::DrawItem::Kind::sprite;
    item.sheet = 0;
    item.index = sprite;
    ui::place(item, ui::to_pixels(r, scale));
}

// Wraps the text and emits one text() call per line, stopping at the first line that would not fit
// whole. A height of 34 with lines of 17 shows two lines: the second ends exactly at 34, a third
// would end at 51.
void GoodsWindow::Painter::paragraph(ui::Rect r, const std::string& s, int tone, int font, int line_height) {
    const ui::Font* f = font_at(font);
    std::vector<std::string> lines;
    if (f == nullptr) {
        // Without a font nothing can be measured, so the text stays one unwrapped line.
        lines.push_back(s);
    } else {
        const double width = std::max(0.0, r.w * f->scale);
        // The upper bound keeps the conversion defined, since a double beyond the range of the
        // 32-bit type must not be cast to it.
        lines = ui::wrap_text(*f, s, static_cast<std::uint32_t>(std::min(width, 4294967295.0)));
    }
    const std::int64_t end = std::int64_t{r.y} + r.h;
    std::int64_t y = r.y;
    for (const std::string& line : lines) {
        // A line height of zero or less draws nothing; y would otherwise not advance towards the
        // end.
        if (line_height <= 0 || y + line_height > end) break;
        text(ui::Rect{r.x, hc::clamp_i32(y), r.w, line_height}, line, ui::Align::left, tone, font);
        y += line_height;
    }
}

GoodsWindow::GoodsWindow(GoodsStyle window_style, std::vector<std::string> names, int sprite_base,
                         std::function<std::string(unsigned)> building_names)
    : style(window_style),
      ware_names(std::move(names)),
      ware_sprite_base(sprite_base),
      building_name(std::move(building_names)),
      form(window_style.form) {}

sim::GoodsScope GoodsWindow::scope(std::uint8_t player) const {
    return sim::GoodsScope{player, island, one_island};
}

std::uint32_t GoodsWindow::period_minutes() const {
    // The index is held to the last entry, so a period of 4 or more set from outside reads as 60
    // minutes.
    return kWindows[std::min<std::size_t>(period, kWindows.size() - 1)];
}

std::vector<ui::DrawItem> GoodsWindow::draw(const sim::World& world, const assets::BuildingTable& buildings,
                                            const assets::FigureTable& figures, std::uint8_t player,
                                            const ui::Fonts& fonts) {
    // Refreshed before any layout, because the head shows the count and mouse() steps through this
    // same list.
    islands = sim::goods_islands(world, player);
    // The chosen island may have dropped out of the player's list since the last draw; the window
    // then falls back to all islands.
    if (one_island && std::find(islands.begin(), islands.end(), island) == islands.end()) one_island = false;
    // Widgets of the previous draw must go before the layouts add theirs, or old ids would still
    // answer clicks.
    form.clear();
    Painter back(form.scale, fonts);
    Painter front(form.scale, fonts);
    layout_head(world, player, back, front);
    // The detail takes the place of tabs and page, so the tab buttons do not exist while it is
    // open; the way back is the kOverview widget from the head.
    if (detail) {
        layout_detail(world, buildings, player, detail_ware, back, front);
    } else {
        layout_tabs();
        switch (tab) {
            case 0:
                layout_table(world, player, back, front);
                break;
            case 1:
                layout_producers(world, buildings, figures, player, back, front);
                break;
            case 2:
                layout_population(world, buildings, player, back, front);
                break;
            case 3:
                layout_trade(world, player, back, front);
                break;
            case 4:
                layout_routes(world, player, back, front);
                break;
            case 5:
                layout_finances(world, buildings, figures, player, back, front);
                break;
            // An unknown tab number leaves the page empty below the tabs.
            default:
                break;
        }
    }
    // The order of joining is the order of layers: back under the widgets, front over them. Texts
    // and arrows that belong on a button therefore go to front.
    std::vector<ui::DrawItem> items = std::move(back.items);
    std::vector<ui::DrawItem> widgets = form.draw(fonts);
    items.insert(items.end(), std::make_move_iterator(widgets.begin()),
                 std::make_move_iterator(widgets.end()));
    items.insert(items.end(), std::make_move_iterator(front.items.begin()),
                 std::make_move_iterator(front.items.end()));
    return items;
}

void GoodsWindow::layout_head(const sim::World& world, std::uint8_t player, Painter& back, Painter& front) {
    // The side strips are 4 shorter than the window and start at 2, so they meet the top and
    // bottom strips without painting the corners twice.
    back.fill({0, 0, kWidth, 2}, style.edge, false);
    back.fill({0, kHeight - 2, kWidth, 2}, style.edge, false);
    back.fill({0, 2, 2, kHeight - 4}, style.edge, false);
    back.fill({kWidth - 2, 2, 2, kHeight - 4}, style.edge, false);
    back.fill({2, 2, kWidth - 4, 1}, style.highlight, false);
    back.fill({2, 3, 1, kHeight - 5}, style.highlight, false);
    back.fill({2, kHeight - 3, kWidth - 4, 1}, style.line, false);
    back.fill({kWidth - 3, 3, 1, kHeight - 5}, style.line, false);

    front.text({0, 10, kWidth, 30}, ui::tr("stats.title"), ui::Align::centre, ink(style), 0);

    form.row(kClose, {704, 8, 30, 30}, false);
    // Two diagonals of 15 overlapping squares form the cross inside the 30 x 30 close widget.
    for (std::int32_t i = 0; i <= 14; ++i) {
        front.fill({711 + i, 15 + i, 3, 3}, style.edge, false);
        front.fill({711 + i, 29 - i, 3, 3}, style.edge, false);
    }

    // Also remains the label when one island is chosen but no city of the player is found on it.
    std::string place = ui::tr("stats.all_islands", {decimal(islands.size())});
    if (one_island) {
        for (const sim::City& city : world.cities) {
            // The first of the player's cities on the island in world order gives the name.
            if (city.owner == player && city.island == island) {
                place = city_name(city);
                break;
            }
        }
    }
    form.cycle_button(kIslandSelector, {188, 44, 368, 28}, std::move(place), !islands.empty());
    // Column k is 2k + 1 high and centred on y 58, the middle of the button. The left triangle has
    // its tip at x 197, the right one at x 547, so they point outwards.
    for (std::int32_t k = 0; k <= 6; ++k) {
        front.fill({197 + k, 58 - k, 1, 2 * k + 1}, style.edge, false);
        front.fill({547 - k, 58 - k, 1, 2 * k + 1}, style.edge, false);
    }

    front.text({634, 38, 90, 16}, ui::tr("stats.period"), ui::Align::centre, dim(style), 1);
    form.cycle_button(kPeriodSelector, {634, 56, 90, 22},
                      ui::tr("stats.minutes", {decimal(period_minutes())}), true);

    if (detail) {
        form.row(kOverview, {14, 44, 150, 28}, false);
        for (std::int32_t k = 0; k <= 5; ++k) front.fill({18 + k, 58 - k, 1, 2 * k + 1}, style.edge, false);
        front.text({30, 44, 134, 28}, ui::tr("stats.overview"), ui::Align::left, ink(style), 3);
    }
}

void GoodsWindow::layout_tabs() {
    for (std::int32_t k = 0; k < kTabs; ++k) {
        // A step of 120 with a width of 116 leaves gaps of 4; the sixth tab ends at 730, level
        // with the right end of the list rules.
        form.button(kFirstTab + k, {14 + 120 * k, 84, 116, 26}, ui::tr(kTabKeys[static_cast<std::size_t>(k)]),
                    true, tab == k);
    }
}

// The track is 30 units for each visible row, and the thumb takes the share of it that is visible.
// With 40 rows, 16 visible and scroll 12 the track is 480, the thumb 480 * 16 / 40 = 192 and its
// offset (480 - 192) * 12 / 24 = 144.
void GoodsWindow::layout_scroll_bar(Painter& back) {
    if (visible_rows == 0 || rows <= visible_rows) return;
    // The lists are short; their counts are held well inside 32 bits.
    const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(rows, 1u << 20));
    const auto visible = static_cast<std::int64_t>(std::min<std::uint64_t>(visible_rows, count));
    const auto first = static_cast<std::int64_t>(std::min<std::uint64_t>(scroll, count - visible));
    const std::int64_t track = 30 * visible;
    // The minimum of 20 keeps the thumb visible in long lists; the offset is computed from the
    // thumb after this, so it still reaches the track's end.
    const std::int64_t thumb = std::max<std::int64_t>(track * visible / count, 20);
    const std::int64_t position = (track - thumb) * first / (count - visible);
    const auto t = hc::clamp_i32(track);
    const auto p = hc::clamp_i32(position);
    const auto h = hc::clamp_i32(thumb);
    // The two click areas cover the track above and below the thumb, 14 wide around a bar of 6.
    // The thumb itself has no widget and cannot be dragged.
    form.row(kPageUp, {722, 140, 14, p}, false);
    form.row(kPageDown,
             {722, hc::clamp_i32(140 + position + thumb), 14, hc::clamp_i32(track - thumb - position)},
             false);
    back.fill({726, 140, 6, t}, style.stripe, true);
    back.fill({726, hc::clamp_i32(140 + position), 6, h}, style.line, false);
}

void GoodsWindow::set_rows(std::uint64_t count, std::uint64_t visible) {
    rows = count;
    visible_rows = visible;
    // Lists can shrink between draws and paging down in mouse() adds without a limit, so the
    // scroll is pulled back here. With 40 rows and 16 visible it ends at 24.
    scroll = std::min(scroll, rows > visible_rows ? rows - visible_rows : 0);
}

void GoodsWindow::layout_list_rule(Painter& back) const {
    back.fill({14, 136, 716, 1}, style.line, false);
}

namespace goods_layout {

// `filled` is a width in UI units, not a share; a full bar is frame.w - 2, the space between the
// borders. At zero or below only the empty frame shows, as fill() drops empty rectangles.
void draw_bar(const GoodsStyle& style, ui::Rect frame, std::int64_t filled, std::uint8_t colour,
              GoodsWindow::Painter& back, GoodsWindow::Painter& front) {
    back.fill(frame, style.stripe, true);
    front.fill({frame.x, frame.y, frame.w, 1}, style.line, false);
    front.fill({frame.x, frame.y + frame.h - 1, frame.w, 1}, style.line, false);
    front.fill({frame.x, frame.y + 1, 1, frame.h - 2}, style.line, false);
    front.fill({frame.x + frame.w - 1, frame.y + 1, 1, frame.h - 2}, style.line, false);
    front.fill({frame.x + 1, frame.y + 1, hc::clamp_i32(filled), frame.h - 2}, colour, false);
}

}  // namespace goods_layout

void GoodsWindow::layout_list_end(const std::string& hint, Painter& back, Painter& front) {
    back.fill({14, 646, 716, 1}, style.line, false);
    front.paragraph({16, 650, 716, 34}, hint, dim(style), 1, 17);
}

// Decodes the clicked widget's id, which carries the tab, ware or row as an offset from the first
// id of its range. The result is kGoodsNothing even when state has changed; only closing and going
// to a ship need the owner.
GoodsAction GoodsWindow::mouse(int x, int y, bool down, ui::MouseButton button) {
    const std::optional<std::int32_t> clicked = form.mouse(x, y, down, button);
    if (!clicked) return kGoodsNothing;
    const std::int32_t id = *clicked;
    const bool right = form.click_button == ui::MouseButton::right;
    const auto open_detail = [this](std::uint8_t ware) {
        detail_ware = ware;
        detail = true;
    };
    if (id == kIslandSelector) {
        // The selector runs through n + 1 positions: 0 is all islands, 1 to n are the entries of
        // the list. With three islands a left click on the third gives (3 + 1) % 4 = 0, and a
        // right click on all islands gives (0 + 3) % 4 = 3.
        const std::uint64_t n = islands.size();
        std::uint64_t position = 0;
        if (one_island) {
            const auto at = std::find(islands.begin(), islands.end(), island);
            if (at != islands.end()) position = 1 + static_cast<std::uint64_t>(at - islands.begin());
        }
        position = right ? (position + n) % (n + 1) : (position + 1) % (n + 1);
        if (position == 0) {
            one_island = false;
        } else {
            island = islands[position - 1];
            one_island = true;
        }
        scroll = 0;
    } else if (id == kPeriodSelector) {
        // Adding 3 modulo 4 is a step back without going below zero. The 4 is the size of kWindows
        // and must change with it.
        period = static_cast<std::uint8_t>((period + (right ? 3 : 1)) % 4);
    } else if (id == kAllGoods) {
        all_goods = !all_goods;
    } else if (id == kClose) {
        return kGoodsClose;
    } else if (id == kOverview) {
        detail = false;
    } else if (id == kSixtyMinutes || id == kTwelveHours) {
        chart_12h = id == kTwelveHours;
    } else if (id == kPageUp) {
        // The comparison comes first because the unsigned subtraction would wrap round near the
        // top.
        scroll = scroll > visible_rows ? scroll - visible_rows : 0;
    } else if (id == kPageDown) {
        // May pass the last page; set_rows() does the clamping.
        scroll += visible_rows;
    } else if (id >= kFirstTab && id < kFirstTab + kTabs) {
        tab = static_cast<std::uint8_t>(id - kFirstTab);
        // The old offset belongs to another list, so a new page starts at its top.
        scroll = 0;
    } else if (id >= kFirstRouteHeading && id < kFirstRouteHeading + kRouteHeadings) {
        route_order = static_cast<std::uint8_t>(id - kFirstRouteHeading);
        scroll = 0;
    } else if (id >= kFirstGoodRow && id <= kLastGoodRow) {
        open_detail(static_cast<std::uint8_t>(id - kFirstGoodRow));
    } else if (id >= kFirstProducerRow && id <= kLastProducerRow) {
        const auto row = static_cast<std::size_t>(id - kFirstProducerRow);
        // Producer rows carry only a row number; row_wares translates it, and a row beyond it is
        // ignored.
        if (row < row_wares.size()) open_detail(row_wares[row]);
    } else if (id >= kFirstShipRow) {
        const auto row = static_cast<std::size_t>(id - kFirstShipRow);
        if (row < ship_targets.size()) {
            // Stored before returning, so the owner can read the target on kGoodsGoToShip.
            chosen_ship = ship_targets[row];
            return kGoodsGoToShip;
        }
    }
    return kGoodsNothing;
}

// Moves three rows per notch and clamps at once, using the row counts of the last layout. The
// detail ignores the wheel, which keeps the list's position unchanged behind it.
void GoodsWindow::wheel(int notches) {
    if (detail) return;
    // Negating in unsigned 64-bit arithmetic also works for the smallest int, which has no
    // positive counterpart.
    const std::uint64_t magnitude = notches < 0
                                        ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{notches})
                                        : static_cast<std::uint64_t>(notches);
    const std::uint64_t d = 3 * magnitude;
    if (notches > 0) {
        scroll = scroll > d ? scroll - d : 0;
    } else {
        const std::uint64_t last = rows > visible_rows ? rows - visible_rows : 0;
        scroll = std::min(scroll + d, last);
    }
}

void GoodsWindow::cancel_press() {
    form.pressing = false;
    form.pressed = -1;
}

// Amounts count 32 to the ton. An amount of 100 over 5 minutes has per = 160 and tenths = (1000 +
// 80) / 160 = 6, giving 0.6; an amount of 8 gives (80 + 80) / 160 = 1, exactly the half that
// rounds up.
std::string GoodsWindow::rate_text(std::int64_t amount, std::uint32_t minutes, bool plus) {
    if (minutes == 0) return "-";
    const std::uint64_t size = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                          : static_cast<std::uint64_t>(amount);
    const std::uint64_t m = minutes;
    // Split so that no amount can overflow: size = q × 32m + r with r below 32m.
    const std::uint64_t per = m * 32;
    const std::uint64_t tenths = size / per * 10 + (size % per * 10 + m * 16) / per;
    // Tested before the sign is chosen, so a tiny loss reads "0" and not "-0.0".
    if (tenths == 0) return "0";
    std::string text;
    if (amount < 0) {
        text = "-";
    } else if (plus) {
        text = "+";
    }
    text += std::to_string(tenths / 10);
    text += ui::tr("stats.decimal_point");
    text += std::to_string(tenths % 10);
    return text;
}

// No value gives an empty text. Hours are cut, not rounded: 100 and 119 minutes both read as 1
// hour.
std::string GoodsWindow::lasts_text(std::optional<std::uint32_t> minutes) {
    if (!minutes) return {};
    if (*minutes == 0) return ui::tr("stats.under_minute");
    if (*minutes < 100) return ui::tr("stats.minutes", {decimal(*minutes)});
    return ui::tr("stats.hours", {decimal(*minutes / 60)});
}

// The world's own goods come before the installation's names; a ware known to neither shows its
// number.
std::string GoodsWindow::ware_name(const sim::World& world, std::uint8_t ware) const {
    if (const assets::OwnGood* own = world.goods.own(ware)) return own->name(ui::current_language());
    if (ware < ware_names.size()) return ware_names[ware];
    return decimal(ware);
}

std::string GoodsWindow::class_name(const assets::BuildingTable& buildings, std::size_t class_index) const {
    if (class_index < buildings.classes.size()) {
        std::string name = assets::class_name(buildings.classes[class_index], ui::current_language());
        // A class in the table may lack a name, so an empty one falls through to class_names and
        // then to the number, counted from 1.
        if (!name.empty()) return name;
    }
    if (class_index < class_names.size()) return class_names[class_index];
    return decimal(std::uint64_t{class_index} + 1);
}

int GoodsWindow::ware_icon(const sim::World& world, std::uint8_t ware) const {
    return ui::ware_sprite(ware_sprite_base, world.goods, ware);
}

}  // namespace tavro::app
