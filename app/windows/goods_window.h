#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/draw_item.h"
#include "ui/font.h"
#include "ui/form.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
struct GoodsScope;
}  // namespace tavro::sim

namespace tavro::app {

// The look of the goods window: its widgets' style and the palette indices
// of its own drawing.
struct GoodsStyle {
    // Of its four text tones the window's texts use the first (`ink`) and
    // the third (`dim`).
    ui::FormStyle form;
    std::uint8_t edge = 0;       // window edge, squares behind icons, zero lines, cross, arrows
    std::uint8_t highlight = 0;  // inner light edge
    std::uint8_t line = 0;       // separators, chart frames, dashes, bar borders, scroll thumb
    std::uint8_t stripe = 0;     // alternate rows, bar backgrounds, scroll track
    std::uint8_t gain = 0;       // positive bars, inflow
    std::uint8_t loss = 0;       // negative bars, outflow
    std::uint8_t medium = 0;     // the detail chart's stock, middle values
    std::array<std::uint8_t, 8> series{};
};

// What a mouse step asks of the window's owner.
using GoodsAction = std::uint8_t;
inline constexpr GoodsAction kGoodsNothing = 0;
inline constexpr GoodsAction kGoodsClose = 1;
inline constexpr GoodsAction kGoodsGoToShip = 2;

namespace goods_parts {

// Goods shown together under one heading.
struct Group {
    std::string_view key;  // the heading's catalogue key
    std::vector<std::uint8_t> wares;
};

// Consumer goods, building materials, raw materials, weapons.
const std::array<Group, 4>& groups();
// The four groups and, when the player's cities dealt in other wares, a
// fifth of those in ascending order.
std::vector<Group> groups_of(const sim::World& world, std::uint8_t player);

}  // namespace goods_parts

// The goods balance window: statistics of the player's cities over a chosen
// period, on six pages and the detail of one good, laid out anew from the
// World at every draw. Coordinates are UI units in its 744 x 690 frame.
class GoodsWindow {
public:
    // The periods in game minutes.
    static constexpr std::array<std::uint32_t, 4> kWindows{1, 5, 15, 60};

    // A ship of the routes page: its id and its tile.
    struct ShipTarget {
        std::uint32_t ship = 0;
        double x = 0.0;
        double y = 0.0;
        friend bool operator==(const ShipTarget&, const ShipTarget&) = default;
    };

    // The drawing of one layer, given in UI units and kept in pixels.
    struct Painter {
        std::vector<ui::DrawItem> items;
        double scale = 1.0;
        const ui::Fonts& fonts;

        Painter(double painter_scale, const ui::Fonts& painter_fonts)
            : scale(painter_scale), fonts(painter_fonts) {}

        void fill(ui::Rect r, std::uint8_t colour, bool translucent);
        void text(ui::Rect r, std::string s, ui::Align align, int tone, int font);
        void sprite(ui::Rect r, int sprite);
        void paragraph(ui::Rect r, const std::string& s, int tone, int font, int line_height);
        // Font `font` of the four, or null.
        const ui::Font* font_at(int font) const;
    };

    // One line of a history chart, samples oldest first.
    struct Series {
        std::uint8_t colour = 0;
        std::string label;
        std::vector<std::int64_t> values;
    };

    GoodsWindow(GoodsStyle style, std::vector<std::string> ware_names, int ware_sprite_base,
                std::function<std::string(unsigned)> building_name);

    GoodsStyle style;
    std::vector<std::string> ware_names;  // the installation's WARE texts
    int ware_sprite_base = 192;
    std::function<std::string(unsigned)> building_name;  // as the build menu names a building id
    std::vector<std::string> class_names;                // fallbacks, filled by the owner
    ui::Form form;
    std::uint8_t tab = 0;  // 0 goods, 1 producers, 2 population, 3 trade, 4 routes, 5 finances
    std::uint16_t island = 0;
    bool one_island = false;
    std::uint8_t period = 1;  // into kWindows
    bool all_goods = false;
    std::uint64_t scroll = 0;
    std::uint64_t rows = 0;
    std::uint64_t visible_rows = 16;
    std::uint8_t detail_ware = 0;
    bool detail = false;
    bool chart_12h = false;
    std::vector<std::uint16_t> islands;   // refreshed by every draw
    std::vector<std::uint8_t> row_wares;  // the producers page's goods by row
    std::uint8_t route_order = 0;
    std::vector<ShipTarget> ship_targets;  // the routes page's ships by row
    std::optional<ShipTarget> chosen_ship;

    // The window at its top left corner, in pixels.
    std::vector<ui::DrawItem> draw(const sim::World& world, const assets::BuildingTable& buildings,
                                   const assets::FigureTable& figures, std::uint8_t player,
                                   const ui::Fonts& fonts);
    // A press or release at a pixel of the window, acted on by the layout
    // of the last draw.
    GoodsAction mouse(int x, int y, bool down, ui::MouseButton button);
    // Positive notches scroll towards the top.
    void wheel(int notches);
    // Forgets a press still held on a widget.
    void cancel_press();

    // A per-minute rate in tons with one decimal, rounded half up: "0" below
    // half a tenth, "-" when no minute is covered; a positive amount gets "+"
    // when asked for.
    static std::string rate_text(std::int64_t amount, std::uint32_t minutes, bool plus);
    // How long something lasts: minutes below 100, whole hours from there.
    static std::string lasts_text(std::optional<std::uint32_t> minutes);
    std::string ware_name(const sim::World& world, std::uint8_t ware) const;
    std::string class_name(const assets::BuildingTable& buildings, std::size_t class_index) const;
    int ware_icon(const sim::World& world, std::uint8_t ware) const;

private:
    friend struct GoodsWindowProbe;  // the tests' view of the layout steps

    sim::GoodsScope scope(std::uint8_t player) const;
    std::uint32_t period_minutes() const;

    void layout_head(const sim::World& world, std::uint8_t player, Painter& back, Painter& front);
    void layout_tabs();
    void layout_scroll_bar(Painter& back);
    void layout_chart(int top, const std::vector<Series>& series, Painter& back, Painter& front);
    // A chart's value axis: from `minimum` in `used` steps (`intervals` of
    // them needed by the values).
    struct ChartAxis {
        std::int64_t minimum = 0;
        std::int64_t step = 1;
        std::int64_t intervals = 0;
        std::int64_t used = 1;
        std::int64_t range = 1;
    };
    static ChartAxis chart_axis(std::int64_t lo, std::int64_t hi);
    void layout_ticks(const ChartAxis& axis, int bottom, int inner, Painter& back, Painter& front) const;
    void layout_lines(const std::vector<Series>& series, const ChartAxis& axis, int bottom, int inner,
                      Painter& front) const;
    void layout_legend(int y, const std::vector<Series>& series, Painter& back, Painter& front) const;
    // The heading and the span buttons above a history chart.
    void layout_history_head(int top, Painter& front);
    // The chart's time labels: slot s lies at x0 + s × width / (B − 1).
    void layout_time_axis(int x0, int y, int width, Painter& front) const;
    // The frame of the list pages: headings' rule, empty text, rule and hint.
    void layout_list_rule(Painter& back) const;
    void layout_list_end(const std::string& hint, Painter& back, Painter& front);
    // Makes the row count and clamps the scroll to it.
    void set_rows(std::uint64_t count, std::uint64_t visible);

    void layout_table(const sim::World& world, std::uint8_t player, Painter& back, Painter& front);
    void layout_detail(const sim::World& world, const assets::BuildingTable& buildings, std::uint8_t player,
                       std::uint8_t ware, Painter& back, Painter& front);
    void layout_producers(const sim::World& world, const assets::BuildingTable& buildings,
                          const assets::FigureTable& figures, std::uint8_t player, Painter& back,
                          Painter& front);
    void layout_trade(const sim::World& world, std::uint8_t player, Painter& back, Painter& front);
    void layout_routes(const sim::World& world, std::uint8_t player, Painter& back, Painter& front);
    void layout_population(const sim::World& world, const assets::BuildingTable& buildings,
                           std::uint8_t player, Painter& back, Painter& front);
    void layout_finances(const sim::World& world, const assets::BuildingTable& buildings,
                         const assets::FigureTable& figures, std::uint8_t player, Painter& back,
                         Painter& front);
};

}  // namespace tavro::app
