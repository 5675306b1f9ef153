/*
 * Sizes, lays out and paints the key help box over the map: a framed ground, a row of page tabs,
 * the shown page's sections and a footer. Measures run in unscaled units and become pixels through
 * cut(). help_columns() gives the widths, help_wrapped() breaks the descriptions to them, and
 * help_height() passes the row counts to key_help_rows() and key_help_cell(), so box height and
 * line positions rest on the same wrapping. draw_help() fills the shapes first, then draws what
 * help_items() returns, whose positions count from the box's corner.
 */
#include "app/hud/help_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/hud/hud.h"
#include "halvkit/core/saturate.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "ui/catalogue.h"
#include "ui/text_wrap.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

constexpr std::uint8_t kFrameColour = 215;
constexpr std::uint8_t kGroundColour = 28;
// Given to key_help_cell() in place of a line index to ask for a section's heading. No real line
// has this index.
constexpr std::size_t kHeading = std::numeric_limits<std::size_t>::max();

// trunc(units × s), saturating.
std::int32_t cut(double units, double s) {
    return hc::saturate_i32(std::trunc(units * s));
}

ui::DrawItem text_item(std::int32_t x, std::int32_t y, std::string text, std::int32_t font,
                       std::uint32_t colour, ui::Align align) {
    ui::DrawItem item;
    item.kind = ui::DrawItem::Kind::text;
    item.x = x;
    item.y = y;
    item.sheet = font;
    item.colour = colour;
    item.body_colour = -1;
    item.align = align;
    item.text = std::move(text);
    return item;
}

}  // namespace

// In a box 760 units wide a column is (760 - 28) / 2 = 366. The keys get the width of their widest
// text, but at most 0.4 of the column, 146.4; the descriptions then have 366 - 8 - 146.4 - 12 - 10
// = 189.6. A very narrow box gives widths of 0, not negative ones.
HelpColumns help_columns(const ui::Font* font, const KeyHelpPage& page, double width) {
    HelpColumns m;
    m.column = std::max((width - 28.0) / 2.0, 0.0);
    for (const KeyHelpSection& section : page.sections) {
        for (const KeyHelpLine& line : section.lines)
            m.widest_keys = std::max(m.widest_keys, ui::text_units(font, line.keys));
    }
    m.keys_width = std::min(0.4 * m.column, m.widest_keys);
    // The 8 before the keys and the 12 after them are the offsets help_items() draws with, so a
    // change here needs the same change there.
    m.text_width = std::max(m.column - 8.0 - m.keys_width - 12.0 - 10.0, 0.0);
    return m;
}

// The result has an entry for each section and line in the page's order, which help_items() relies
// on when it indexes it. Without a font nothing can be measured, and a description stays one row.
HelpRows help_wrapped(const ui::Font* font, const KeyHelpPage& page, double text_width) {
    HelpRows rows;
    rows.reserve(page.sections.size());
    std::uint32_t pixels = 1;
    if (font != nullptr) {
        const double wide = std::trunc(font->scale * text_width);
        pixels = wide >= 1.0 ? static_cast<std::uint32_t>(std::min(wide, 4294967295.0)) : 1u;
    }
    for (const KeyHelpSection& section : page.sections) {
        std::vector<std::vector<std::string>>& lines = rows.emplace_back();
        for (const KeyHelpLine& line : section.lines) {
            std::vector<std::string> wrapped;
            if (font != nullptr) {
                wrapped = ui::wrap_text(*font, line.text, pixels);
            } else {
                wrapped.push_back(line.text);
            }
            // help_items() draws the keys together with row 0, so a line with no rows would lose
            // its keys as well as its description.
            if (wrapped.empty()) wrapped.emplace_back();
            lines.push_back(std::move(wrapped));
        }
    }
    return rows;
}

// The returned function refers to rows and must not outlive it. An index outside the page's lines
// counts as one row.
KeyHelpHeight help_height(const HelpRows& rows) {
    return [&rows](std::size_t section, std::size_t line) -> std::size_t {
        if (section >= rows.size() || line >= rows[section].size()) return 1;
        return rows[section][line].size();
    };
}

ui::Rect Hud::help_box() const {
    const double s = menu_open ? menu_scale : regions.scale;
    return help_box(ui ? ui->fonts(s)[1] : nullptr);
}

// The height follows the page with the most rows, so turning pages does not resize the box. At
// scale 1 with 20 rows it is 112 + 20 * 14 = 392, unless the map's height less 16 is smaller;
// help_items() then leaves out the description rows that do not fit.
ui::Rect Hud::help_box(const ui::Font* font) const {
    const double s = menu_open ? menu_scale : regions.scale;
    const ui::Rect& map = regions.map_view;
    const std::int32_t w = std::min(cut(760, s), hc::clamp_i32(std::int64_t{map.w} - cut(16, s)));
    std::size_t rows = 0;
    if (help_pages) {
        const double units = w / std::max(s, 0.01);
        for (const KeyHelpPage& page : *help_pages) {
            const HelpRows wrapped = help_wrapped(font, page, help_columns(font, page, units).text_width);
            rows = std::max(rows, key_help_rows(page, help_height(wrapped)));
        }
    }
    // The cap of 2^20 rows keeps the product within 64 bits at any scale, as a row is less than
    // 2^31 pixels.
    const std::int64_t tall = std::int64_t{cut(112, s)} +
                              static_cast<std::int64_t>(std::min<std::size_t>(rows, 1u << 20)) * cut(14, s);
    const std::int32_t h = hc::clamp_i32(std::min(tall, std::int64_t{map.h} - cut(16, s)));
    return ui::Rect{hc::clamp_i32(std::int64_t{map.x} + (std::int64_t{map.w} - w) / 2),
                    hc::clamp_i32(std::int64_t{map.y} + (std::int64_t{map.h} - h) / 2), w, h};
}

// In a box 760 wide at scale 1 the pitch is (760 + 4 - 28) / 5 = 147, a tab is 143 wide with a gap
// of 4, and the first starts (764 - 735) / 2 = 14 in from the edge. What the division leaves over
// is thus split between both ends.
ui::Rect Hud::help_tab(const ui::Rect& box, std::size_t index) const {
    const double s = menu_open ? menu_scale : regions.scale;
    const std::int64_t t4 = cut(4, s);
    const std::int64_t pitch = (std::int64_t{box.w} + t4 - 2 * std::int64_t{cut(14, s)}) / 5;
    const std::int64_t x0 = std::int64_t{box.x} + (std::int64_t{box.w} + t4 - 5 * pitch) / 2;
    const auto i = static_cast<std::int64_t>(std::min<std::size_t>(index, kKeyHelpPageCount));
    return ui::Rect{hc::clamp_i32(x0 + i * pitch), hc::clamp_i32(std::int64_t{box.y} + cut(40, s)),
                    hc::clamp_i32(pitch - t4), cut(20, s)};
}

void Hud::draw_help() {
    if (!help_pages || !ui) return;
    const double s = menu_open ? menu_scale : regions.scale;
    const ui::Rect box = help_box();
    const std::int32_t t3 = cut(3, s);
    // The frame is a larger rectangle that the ground fill then covers except for its rim, so it
    // has to come first.
    ui->fill(
        ui::Rect{hc::clamp_i32(std::int64_t{box.x} - t3), hc::clamp_i32(std::int64_t{box.y} - t3),
                 hc::clamp_i32(std::int64_t{box.w} + 2 * t3), hc::clamp_i32(std::int64_t{box.h} + 2 * t3)},
        kFrameColour);
    ui->fill(box, kGroundColour);
    const ui::Rect first = help_tab(box, 0);
    const std::int64_t pitch = help_tab(box, 1).x - std::int64_t{first.x};
    const std::int32_t t4 = cut(4, s);
    // Below scale 1 a one-unit line truncates to 0 pixels and would vanish.
    const std::int32_t thin = std::max(cut(1, s), 1);
    ui->fill(ui::Rect{first.x, hc::clamp_i32(std::int64_t{first.y} + first.h), hc::clamp_i32(5 * pitch - t4),
                      thin},
             kFrameColour);
    const std::size_t shown = std::min<std::size_t>(help_page, kKeyHelpPageCount - 1);
    for (std::size_t i = 0; i < kKeyHelpPageCount; ++i) {
        const ui::Rect tab = help_tab(box, i);
        ui->fill(tab, kFrameColour);
        const bool current = i == shown;
        // The shown tab has a thicker rim and none at its foot: at scale 1 its ground starts 2
        // pixels down and runs to the tab's bottom edge, while another tab's starts 1 down and
        // stops 1 short.
        const std::int32_t b = current ? cut(2, s) : thin;
        const std::int32_t inner_h = current ? tab.h - b : tab.h - 2 * b;
        ui->fill(ui::Rect{tab.x + b, tab.y + b, tab.w - 2 * b, inner_h}, kGroundColour);
    }
    ui->draw(help_items(box, ui->fonts(s)), box.x, box.y, s);
}

std::vector<ui::DrawItem> Hud::help_items(const ui::Rect& box, const ui::Fonts& fonts) const {
    std::vector<ui::DrawItem> items;
    if (!help_pages) return items;
    const double s = menu_open ? menu_scale : regions.scale;
    const ui::Font* font = fonts[1];
    const std::int32_t w = box.w;
    const std::int32_t h = box.h;
    items.push_back(text_item(w / 2, cut(28, s), ui::tr("keys.title"), 0, 4, ui::Align::centre));

    const std::int32_t t4 = cut(4, s);
    const ui::Rect first = help_tab(box, 0);
    const std::int64_t pitch = help_tab(box, 1).x - std::int64_t{first.x};
    const double unit_s = std::max(s, 0.01);
    const double top = std::round(cut(40, s) / unit_s);
    const double tall = std::round(cut(20, s) / unit_s);
    const std::int32_t title_y =
        cut(ui::text_bottom(font, static_cast<std::int32_t>(top), static_cast<std::int32_t>(tall - 4)), s);
    const std::size_t shown = std::min<std::size_t>(help_page, kKeyHelpPageCount - 1);
    for (std::size_t i = 0; i < kKeyHelpPageCount; ++i) {
        const double room = std::max((pitch - t4) / unit_s - 8.0, 0.0);
        // help_tab() answers in screen pixels; taking off box.x makes the centre relative to the
        // box like the other items.
        const std::int64_t centre =
            std::int64_t{first.x} + static_cast<std::int64_t>(i) * pitch + (pitch - t4) / 2 - box.x;
        items.push_back(text_item(hc::clamp_i32(centre), title_y,
                                  ui::fit_text(font, (*help_pages)[i].title, room, false), 1,
                                  i == shown ? 3u : 1u, ui::Align::centre));
    }

    const KeyHelpPage& page = (*help_pages)[shown];
    const HelpColumns m = help_columns(font, page, w / unit_s);
    const HelpRows wrapped = help_wrapped(font, page, m.text_width);
    const KeyHelpHeight height = help_height(wrapped);
    // The last height a description row may start at, which keeps the rows clear of the footer 10
    // units above the bottom.
    const std::int64_t last_y = std::int64_t{h} - cut(24, s);
    for (std::size_t si = 0; si < page.sections.size(); ++si) {
        const auto [hc_column, hc_row] = key_help_cell(page, si, kHeading, height);
        items.push_back(text_item(cut(static_cast<double>(hc_column) * m.column + 14, s),
                                  cut(static_cast<double>(hc_row) * 14 + 84 + 1, s), page.sections[si].title,
                                  0, 4, ui::Align::left));
        const KeyHelpSection& section = page.sections[si];
        for (std::size_t li = 0; li < section.lines.size(); ++li) {
            const auto [column, row] = key_help_cell(page, si, li, height);
            const double kx = static_cast<double>(column) * m.column + 14 + 8;
            const double y0 = static_cast<double>(row) * 14 + 84;
            const std::vector<std::string>& rows = wrapped[si][li];
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const std::int32_t y = cut(static_cast<double>(r) * 14 + y0, s);
                if (y > last_y) break;
                if (r == 0)
                    items.push_back(text_item(cut(kx, s), y,
                                              ui::fit_text(font, section.lines[li].keys, m.keys_width, false),
                                              1, 4, ui::Align::left));
                items.push_back(text_item(cut(m.keys_width + kx + 12, s), y, rows[r], 1, 4, ui::Align::left));
            }
        }
    }
    items.push_back(text_item(w / 2, hc::clamp_i32(std::int64_t{h} - cut(10, s)), ui::tr("keys.footer"), 1, 4,
                              ui::Align::centre));
    return items;
}

}  // namespace tavro::app
