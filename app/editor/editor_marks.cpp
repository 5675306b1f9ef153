/*
 * Builds the dots and labels the map editor lays over the map: frames, outlines, the preview of
 * what is in hand and the cross on the selection. For each drawing, editor_mark_items fills a
 * MarkCanvas with the current camera, view and map rectangle, then runs the mark functions in
 * drawing order, and draw_editor_marks hands the items to the renderer. The mark functions read
 * the viewer as const and work in tiles; mark_point turns tiles into screen pixels, and lines
 * become rows of small dots clipped to the map rectangle. They rely on the checks made in
 * editor_mark_items and do not test for a missing session themselves.
 */
#include "app/editor/editor_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/map_viewer.h"
#include "editor/buildings.h"
#include "editor/island_edits.h"
#include "editor/placeholders.h"
#include "editor/special_pieces.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_tools.h"
#include "halvkit/core/text_encoding.h"
#include "render/figure_sprites.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/construction/build_check.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Page = EditorPanel::Page;
using Mode = IslandPlacing::Mode;
using Tool = EditorObjects::Tool;

// Values of the terrain page's tool, as terrain_marks compares them. The first four paint with the
// brush and show its outline; the area tool shows nothing there, because area_mark frames the
// chosen area.
constexpr std::uint8_t kMarksToolLand = 1;
constexpr std::uint8_t kMarksToolWater = 2;
constexpr std::uint8_t kMarksToolCoast = 3;
constexpr std::uint8_t kMarksToolRandom = 4;
constexpr std::uint8_t kMarksToolArea = 8;
// Kinds of an island's deposits; resource_labels calls every other kind ore.
constexpr std::uint8_t kMarksGold = 3;
constexpr std::uint8_t kMarksTreasure = 58;
// The highest value cast to editor::Resource; a larger stored choice is lowered to it before the
// cast.
constexpr std::uint64_t kMarksHighestResource = 4;
// The last brush index object_marks uses. It clamps to this, whereas terrain_marks wraps with a
// mask.
constexpr std::uint64_t kMarksLargestBrush = 7;
// Fine positions of ships and units count 4096 to a tile: 6144 is 1.5 tiles, the middle of tile 1.
constexpr double kMarksFine = 4096.0;
// Far beyond any screen; keeps a broken camera's numbers inside int64.
constexpr double kMarksFar = 1e12;

// Rounded down without a call into the maths library: a frame rounds tens
// of thousands of dots.
std::int64_t marks_floor(double value) {
    // Written as negated comparisons so that NaN, which fails every comparison, also ends here.
    // Casting NaN or a number outside int64 would be undefined.
    if (!(value > -kMarksFar)) return static_cast<std::int64_t>(-kMarksFar);
    if (!(value < kMarksFar)) return static_cast<std::int64_t>(kMarksFar);
    // The cast cuts toward zero, which is too high for negative fractions: -2.5 becomes -2, is
    // found greater than the value and is lowered to -3.
    const auto whole = static_cast<std::int64_t>(value);
    return static_cast<double>(whole) > value ? whole - 1 : whole;
}

// --- dots -------------------------------------------------------------------

// Dot `i` of the `n` steps from a to b on one axis, rounded down; the one
// rounding both ways of dotting share.
std::int64_t marks_along(std::int64_t a, std::int64_t b, double t) {
    return marks_floor(static_cast<double>(a) + t * static_cast<double>(b - a));
}

// Kept apart so that both ways of dotting divide and multiply in the same order. Folding it into
// another expression could round differently and shift a dot by a pixel.
double marks_step(std::int64_t i, std::int64_t n) {
    return static_cast<double>(i) / static_cast<double>(n);
}

std::int64_t marks_dot_at(std::int64_t a, std::int64_t b, std::int64_t i, std::int64_t n) {
    // A line of no steps is the single point a; dividing by n would give NaN. For i = n the
    // fraction is exactly 1, so the last dot falls on b.
    return n == 0 ? a : marks_along(a, b, marks_step(i, n));
}

// The inclusive range of coordinates a dot's point may take on one axis.
struct MarksSpan {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

MarksSpan marks_x_span(const ui::Rect& r) {
    // A dot reaches one pixel to each side of its point, so the point keeps one pixel off the
    // edges. With x 0 and width 100 the span is 1 to 98, and a dot at 98 covers 97 to 99. The sum
    // is made in 64 bits so that it cannot overflow. A rectangle narrower than 3 pixels gives an
    // empty span.
    return {std::int64_t{r.x} + 1, std::int64_t{r.x} + r.w - 2};
}
MarksSpan marks_y_span(const ui::Rect& r) {
    return {std::int64_t{r.y} + 1, std::int64_t{r.y} + r.h - 2};
}

void marks_add_dot(MarkCanvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    ui::DrawItem& dot = canvas.items.emplace_back();
    dot.kind = ui::DrawItem::Kind::fill;
    // The casts are sound only for points inside the spans above; callers test or clip before they
    // add a dot.
    dot.x = static_cast<std::int32_t>(x - 1);
    dot.y = static_cast<std::int32_t>(y - 1);
    dot.w = 3;
    dot.h = 3;
    dot.colour = colour;
}

// The first index of 0..n where a predicate that turns from false to true
// at most once holds (n + 1 for none), found from a guess: the guess is
// good to a step or two, and walking from it is exact whatever it was.
template <typename Holds>
std::int64_t marks_first(std::int64_t n, double guess, const Holds& holds) {
    // A guess that is NaN or not positive starts the walk at 0, and one past the end starts at n +
    // 1. Clamping before the cast keeps the cast defined.
    std::int64_t i = 0;
    if (guess >= static_cast<double>(n + 1)) {
        i = n + 1;
    } else if (guess > 0.0) {
        i = static_cast<std::int64_t>(guess);
    }
    while (i > 0 && holds(i - 1)) --i;
    while (i <= n && !holds(i)) ++i;
    return i;
}

// The indices of 0..n whose coordinate on one axis lies in the span: the
// coordinate moves one way only, so they are one run.
std::pair<std::int64_t, std::int64_t> marks_axis_range(std::int64_t a, std::int64_t b, std::int64_t n,
                                                       MarksSpan span) {
    // On an axis that does not move, all dots share one coordinate, so the run is everything or
    // nothing. {1, 0} is an empty run, its first index being past its last.
    if (a == b || n == 0) {
        const bool inside = a >= span.low && a <= span.high;
        return inside ? std::pair<std::int64_t, std::int64_t>{0, n}
                      : std::pair<std::int64_t, std::int64_t>{1, 0};
    }
    const double d = static_cast<double>(b - a);
    const double steps = static_cast<double>(n);
    const auto at = [&](std::int64_t i) { return marks_dot_at(a, b, i, n); };
    // Both guesses solve a + i / n * d for the index i. The upper one aims at high + 1 because
    // coordinates are rounded down: 64.9 still counts as 64. From 0 to 100 in 10 steps with the
    // span 25 to 64, the guesses are 2.5 and 6.5; the walk settles on 3 (at 30) and 7 (at 70),
    // giving the run 3 to 6.
    const double to_low = (static_cast<double>(span.low) - static_cast<double>(a)) / d * steps;
    const double past_high = (static_cast<double>(span.high) + 1.0 - static_cast<double>(a)) / d * steps;
    if (b > a) {
        const std::int64_t first = marks_first(n, to_low, [&](std::int64_t i) { return at(i) >= span.low; });
        const std::int64_t beyond =
            marks_first(n, past_high, [&](std::int64_t i) { return at(i) > span.high; });
        return {first, beyond - 1};
    }
    // On a falling axis the dots enter the span at its high end and leave at its low end, so the
    // two guesses change places.
    const std::int64_t first = marks_first(n, past_high, [&](std::int64_t i) { return at(i) <= span.high; });
    const std::int64_t beyond = marks_first(n, to_low, [&](std::int64_t i) { return at(i) < span.low; });
    return {first, beyond - 1};
}

// --- reading the viewer -----------------------------------------------------

std::optional<Page> marks_page(const MapViewer& v) {
    // Without a panel there is no page, and marks_on is then false for whichever page it is asked
    // about.
    if (!v.hud || !v.hud->editor_panel) return std::nullopt;
    return v.hud->editor_panel->page;
}

bool marks_on(const MapViewer& v, Page page) {
    return marks_page(v) == page;
}

const sim::World& marks_world(const MapViewer& v) {
    // Needs an open session; editor_mark_items returns before any mark is made when there is none.
    return *v.editor_session->document.world;
}

// The map tile under the mouse when the mouse is not over the HUD.
std::optional<render::TilePos> marks_free_tile(const MapViewer& v) {
    if (!v.input || !v.hud || v.hud->covers(v.input->mouse_x, v.input->mouse_y)) return std::nullopt;
    return v.input->tile_at_mouse();
}

// A frame of w x h tiles centred on the tile as the tools centre a piece.
void marks_centred(MarkCanvas& canvas, const render::TilePos& tile, std::int64_t w, std::int64_t h,
                   std::uint32_t colour) {
    // For even sizes the spare tile lies to the right and below: on tile 10, a width of 3 covers 9
    // to 11 and a width of 4 covers 9 to 12. The 64-bit arithmetic lets a piece at the map's edge
    // start at a negative tile instead of wrapping.
    mark_frame(canvas, static_cast<double>(std::int64_t{tile.x} - (w - 1) / 2),
               static_cast<double>(std::int64_t{tile.y} - (h - 1) / 2), static_cast<double>(w),
               static_cast<double>(h), colour);
}

void marks_tile(MarkCanvas& canvas, const render::TilePos& tile, std::uint32_t colour) {
    mark_frame(canvas, tile.x, tile.y, 1.0, 1.0, colour);
}

// Odd rotations are quarter turns and swap width and height. A missing type counts as a single
// tile, so callers may pass the result of a failed lookup.
std::pair<std::int64_t, std::int64_t> marks_turned(const assets::BuildingType* type, std::uint8_t rotation) {
    std::int64_t w = type != nullptr ? type->size_x : 1;
    std::int64_t h = type != nullptr ? type->size_y : 1;
    if ((rotation & 1) != 0) std::swap(w, h);
    return {w, h};
}

sim::BuildPlan marks_plan(const MapViewer& v, const sim::BuildOrder& order) {
    sim::BuildPlan plan;
    // A planner set in the seams takes the place of the simulation's own. The refusal of a second
    // city is applied after either, so the preview's colours reflect it in both cases.
    if (v.seams.plan_build) {
        v.seams.plan_build(order, false, plan);
    } else {
        sim::plan_build(marks_world(v), v.buildings, order, plan);
    }
    editor::refuse_second_city(marks_world(v), order, plan);
    return plan;
}

// Every planned building of a template in green or red.
void marks_template(const MapViewer& v, MarkCanvas& canvas, const render::TilePos& tile) {
    const std::optional<sim::BuildOrder> order = v.editor_template_order(tile.x, tile.y);
    const sim::World& world = marks_world(v);
    // Without an order, or with an island outside the list, there is nothing to plan, and one red
    // tile shows where the mouse is.
    if (!order || order->island >= world.islands.size()) return marks_tile(canvas, tile, kMarkRefusedRed);
    const sim::WorldIsland& island = world.islands[order->island];
    // The loop keeps the temporary plan alive because it names the member `items` directly.
    // Reaching the list through a function that returns a reference would not extend the plan's
    // life.
    for (const sim::PlannedBuild& placed : marks_plan(v, *order).items) {
        const auto [w, h] = marks_turned(placed.type, placed.rotation);
        // Planned positions count from the island's corner, so its place on the map is added. Each
        // building has its own colour, and one template may show both.
        mark_frame(canvas, static_cast<double>(island.x) + placed.position.x,
                   static_cast<double>(island.y) + placed.position.y, static_cast<double>(w),
                   static_cast<double>(h),
                   placed.refusal == sim::BuildRefusal::ok ? kMarkFitsGreen : kMarkRefusedRed);
    }
}

// The building in hand where the plan puts it, else refused on the tile.
void marks_building(const MapViewer& v, MarkCanvas& canvas, const render::TilePos& tile,
                    const assets::BuildingType& type) {
    const sim::World& world = marks_world(v);
    if (const std::optional<sim::BuildOrder> order = v.editor_object_order(tile.x, tile.y);
        order && order->island < world.islands.size()) {
        const sim::BuildPlan plan = marks_plan(v, *order);
        // Only the plan's first item decides. When it fits, the frame stands where the plan puts
        // the building, which need not be centred on the mouse.
        if (!plan.items.empty() && plan.items.front().refusal == sim::BuildRefusal::ok) {
            const sim::PlannedBuild& placed = plan.items.front();
            const sim::WorldIsland& island = world.islands[order->island];
            // An item without a type of its own is measured as the type in hand, but with the
            // rotation the plan chose.
            const auto [w, h] = marks_turned(placed.type != nullptr ? placed.type : &type, placed.rotation);
            mark_frame(canvas, static_cast<double>(island.x) + placed.position.x,
                       static_cast<double>(island.y) + placed.position.y, static_cast<double>(w),
                       static_cast<double>(h), kMarkFitsGreen);
            return;
        }
    }
    // Reached when there is no order, no usable island, an empty plan or a refusal: the piece is
    // shown in its chosen rotation, centred on the mouse tile.
    const auto [w, h] = marks_turned(&type, v.editor_session->objects.rotation);
    marks_centred(canvas, tile, w, h, kMarkRefusedRed);
}

std::uint32_t marks_resource_colour(const MapViewer& v, const render::TilePos& tile) {
    const sim::World& world = marks_world(v);
    // The bounds must be tested before world.cell is asked for the tile. A cell whose island index
    // is outside the list has no island, and nothing can be put there.
    if (tile.x >= world.width || tile.y >= world.height) return kMarkRefusedRed;
    const sim::World::Cell& cell = world.cell(tile.x, tile.y);
    if (cell.island >= world.islands.size()) return kMarkRefusedRed;
    const auto resource =
        static_cast<editor::Resource>(std::min(v.editor_session->objects.resource, kMarksHighestResource));
    // The cell's own x and y are passed together with its island, not the map tile under the
    // mouse.
    const editor::ResourceRefusal refusal =
        editor::resource_fits(world, v.buildings, cell.island, sim::TilePos{cell.x, cell.y}, resource);
    return refusal == editor::ResourceRefusal::none ? kMarkFitsGreen : kMarkRefusedRed;
}

}  // namespace

// --- drawing pieces ---------------------------------------------------------

MarkPoint mark_point(const MarkCanvas& canvas, double x, double y) {
    // Goes from tiles to the view's pixels at height 0, then through the camera to the screen.
    // Rounding down on both axes gives equal corners equal pixels, so frames of neighbouring tiles
    // meet without gaps.
    std::int32_t px = 0;
    std::int32_t py = 0;
    render::text_figure_point(canvas.view, x, y, 0.0, px, py);
    double sx = 0.0;
    double sy = 0.0;
    canvas.camera.world_to_screen(px, py, sx, sy);
    return {marks_floor(sx), marks_floor(sy)};
}

void dotted_line(MarkCanvas& canvas, MarkPoint a, MarkPoint b, std::uint32_t colour) {
    const double dx = static_cast<double>(b.x - a.x);
    const double dy = static_cast<double>(b.y - a.y);
    const double steps = std::sqrt(dx * dx + dy * dy) / static_cast<double>(kDotSpacing);
    const std::int64_t n =
        steps >= static_cast<double>(kMostDotSteps) ? kMostDotSteps : static_cast<std::int64_t>(steps);
    const MarksSpan xs = marks_x_span(canvas.viewport);
    const MarksSpan ys = marks_y_span(canvas.viewport);
    // Tests every dot of the line one by one. The way below computes which dots are visible
    // instead and yields the same dots in the same order, so a change to one has to be made in the
    // other.
    if (canvas.every_dot) {
        for (std::int64_t i = 0; i <= n; ++i) {
            const std::int64_t x = marks_dot_at(a.x, b.x, i, n);
            const std::int64_t y = marks_dot_at(a.y, b.y, i, n);
            if (x >= xs.low && x <= xs.high && y >= ys.low && y <= ys.high)
                marks_add_dot(canvas, x, y, colour);
        }
        return;
    }
    // Each axis gives the run of dots inside its span, and a dot is visible when it is in both.
    // For a line reaching far off the screen this skips the hidden dots instead of visiting them.
    const auto [x_first, x_last] = marks_axis_range(a.x, b.x, n, xs);
    const auto [y_first, y_last] = marks_axis_range(a.y, b.y, n, ys);
    const std::int64_t first = std::max(x_first, y_first);
    const std::int64_t last = std::min(x_last, y_last);
    // Handled apart because marks_step would divide by zero.
    if (n == 0) {
        if (first <= last) marks_add_dot(canvas, a.x, a.y, colour);
        return;
    }
    for (std::int64_t i = first; i <= last; ++i) {
        const double t = marks_step(i, n);
        marks_add_dot(canvas, marks_along(a.x, b.x, t), marks_along(a.y, b.y, t), colour);
    }
}

void mark_label(MarkCanvas& canvas, double x, double y, std::string text) {
    const MarkPoint at = mark_point(canvas, x, y);
    const ui::Rect& r = canvas.viewport;
    // A label is left out when its anchor lies outside the map rectangle, so it vanishes as a
    // whole. This test also makes the casts to 32 bits below fit.
    if (at.x < r.x || at.y < r.y || at.x > std::int64_t{r.x} + r.w || at.y > std::int64_t{r.y} + r.h) return;
    ui::DrawItem& label = canvas.items.emplace_back();
    label.kind = ui::DrawItem::Kind::text;
    label.x = static_cast<std::int32_t>(at.x);
    label.y = static_cast<std::int32_t>(at.y);
    label.sheet = 0;
    label.colour = 0;
    label.body_colour = -1;
    label.align = ui::Align::centre;
    label.text = std::move(text);
}

void mark_frame(MarkCanvas& canvas, double x, double y, double w, double h, std::uint32_t colour) {
    // All four corners are projected, since a rectangle of tiles need not be upright on the
    // screen. Neighbouring edges share the same computed corner and so always meet, though its dot
    // is added twice.
    const MarkPoint top_left = mark_point(canvas, x, y);
    const MarkPoint top_right = mark_point(canvas, x + w, y);
    const MarkPoint bottom_right = mark_point(canvas, x + w, y + h);
    const MarkPoint bottom_left = mark_point(canvas, x, y + h);
    dotted_line(canvas, top_left, top_right, colour);
    dotted_line(canvas, top_right, bottom_right, colour);
    dotted_line(canvas, bottom_right, bottom_left, colour);
    dotted_line(canvas, bottom_left, top_left, colour);
}

void mark_outline(MarkCanvas& canvas, std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles,
                  std::uint32_t colour) {
    // The binary search in `has` needs the tiles sorted, and a repeated tile would have its edges
    // dotted twice. The list is taken by value, so the caller's order is untouched.
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    // Takes 64-bit coordinates so that the neighbour right of or below the last 32-bit tile does
    // not wrap round to 0 and match a tile there.
    const auto has = [&tiles](std::uint64_t x, std::uint64_t y) {
        if (x > UINT32_MAX || y > UINT32_MAX) return false;
        return std::binary_search(tiles.begin(), tiles.end(),
                                  std::pair{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    };
    for (const auto& [tx, ty] : tiles) {
        const double x = tx;
        const double y = ty;
        const std::uint64_t wx = tx;
        const std::uint64_t wy = ty;
        // Only edges without a neighbour in the set are drawn: tiles (3, 5) and (4, 5) share one
        // edge that is left out on both sides, and six edges remain. Tiles in row or column 0
        // always have an edge on the map's border.
        if (ty == 0 || !has(wx, wy - 1))
            dotted_line(canvas, mark_point(canvas, x, y), mark_point(canvas, x + 1, y), colour);
        if (!has(wx + 1, wy))
            dotted_line(canvas, mark_point(canvas, x + 1, y), mark_point(canvas, x + 1, y + 1), colour);
        if (!has(wx, wy + 1))
            dotted_line(canvas, mark_point(canvas, x + 1, y + 1), mark_point(canvas, x, y + 1), colour);
        if (tx == 0 || !has(wx - 1, wy))
            dotted_line(canvas, mark_point(canvas, x, y + 1), mark_point(canvas, x, y), colour);
    }
}

// --- the marks, in drawing order ----------------------------------------------

void island_labels(const MapViewer& v, MarkCanvas& canvas) {
    // This view switch alone decides about the labels, whichever page is open.
    if (!v.view_switches[1]) return;
    const sim::World& world = marks_world(v);
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const sim::WorldIsland& island = world.islands[i];
        mark_label(canvas, island.x + 0.5 * island.map.width, island.y + 0.5 * island.map.height,
                   ui::tr("editor.prop.island", {std::to_string(i + 1)}));
    }
}

void marker_marks(const MapViewer& v, MarkCanvas& canvas) {
    if (!marks_on(v, Page::markers) && !marks_on(v, Page::marker_name)) return;
    const EditorSession& session = *v.editor_session;
    const std::vector<sim::ScenarioMarker>& markers = marks_world(v).markers;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const sim::ScenarioMarker& marker = markers[i];
        const bool selected = session.marker_selection == i;
        const double x = marker.x;
        const double y = marker.y;
        mark_frame(canvas, x, y, marker.width, marker.height, selected ? kMarkWhite : kMarkLightBlue);
        mark_label(canvas, x + 0.5 * marker.width, y + 0.5 * marker.height,
                   halvkit::core::utf8_to_cp1252(marker.name));
    }
    // The rectangle being dragged is drawn only while both of its ends are known.
    if (!session.marker_stroke_start || !session.marker_stroke_end) return;
    const auto [x0, y0] = *session.marker_stroke_start;
    const auto [x1, y1] = *session.marker_stroke_end;
    // The drag may go in any direction, and both end tiles belong to it: from x 7 to x 3 the frame
    // starts at 3 and is 4 + 1 = 5 wide.
    mark_frame(canvas, static_cast<double>(std::min(x0, x1)), static_cast<double>(std::min(y0, y1)),
               static_cast<double>(std::abs(x0 - x1) + 1), static_cast<double>(std::abs(y0 - y1) + 1),
               kMarkMarkerGreen);
}

void placeholder_marks(const MapViewer& v, MarkCanvas& canvas) {
    const sim::World& world = marks_world(v);
    if (!world.planned_islands) return;
    const std::optional<IslandPlacing>& placing = v.editor_session->placing;
    const bool moving = placing && placing->mode == Mode::moving_placeholder;
    // Means something only together with `moving`; the 0 otherwise is not a reference to the first
    // placeholder.
    const std::uint64_t moved = moving ? placing->index : 0;
    const std::vector<assets::ScenarioPlan::Island>& plan = world.planned_islands->plan.islands;
    for (std::uint64_t i = 0; i < plan.size(); ++i) {
        // The placeholder being moved is skipped because placing_ghost draws it at the mouse.
        // Skipping does not renumber the others, whose labels come from their index.
        if ((moving && moved == i) || !editor::placeholder_open(world, i)) continue;
        const editor::PlaceholderSize size = editor::placeholder_size(plan[i]);
        const double x = plan[i].x;
        const double y = plan[i].y;
        mark_frame(canvas, x, y, size.width, size.height, kMarkYellow);
        mark_label(canvas, x + 0.5 * size.width, y + 0.5 * size.height,
                   ui::tr("editor.placeholder.name", {std::to_string(i + 1)}));
    }
}

void placing_ghost(const MapViewer& v, MarkCanvas& canvas) {
    const std::optional<IslandPlacing>& placing = v.editor_session->placing;
    if (!placing || !v.input) return;
    // Takes the tile directly and not through marks_free_tile, so the ghost does not depend on
    // whether the HUD covers the mouse.
    const std::optional<render::TilePos> tile = v.input->tile_at_mouse();
    if (!tile) return;
    const auto [ox, oy] = v.editor_place_origin(*tile);
    const sim::World& world = marks_world(v);
    const std::uint32_t w = placing->width;
    const std::uint32_t h = placing->height;
    bool free = false;
    // What is being moved must not stand in its own way, so its index is passed as the one to
    // ignore. That index counts placeholders in one mode and islands in the other, which is why
    // the branches stay apart. An island must also keep clear of ships; a placeholder is not
    // tested for them.
    if (placing->mode == Mode::new_placeholder || placing->mode == Mode::moving_placeholder) {
        const std::optional<std::uint64_t> ignore =
            placing->mode == Mode::moving_placeholder ? std::optional(placing->index) : std::nullopt;
        free = editor::free_for_placeholder(world, ox, oy, w, h, ignore);
    } else {
        const std::optional<std::uint64_t> ignore =
            placing->mode == Mode::moving_island ? std::optional(placing->index) : std::nullopt;
        free = editor::free_place(world, ox, oy, w, h, ignore) &&
               !editor::ship_in_way(world, ox, oy, w, h, ignore);
    }
    mark_frame(canvas, static_cast<double>(ox), static_cast<double>(oy), w, h,
               free ? kMarkFitsGreen : kMarkGhostRed);
}

void terrain_marks(const MapViewer& v, MarkCanvas& canvas) {
    const EditorSession& session = *v.editor_session;
    // While something is being placed, the ghost takes the mouse, and a brush mark beneath it
    // would mislead.
    if (!marks_on(v, Page::terrain) || session.placing) return;
    const std::optional<render::TilePos> tile = marks_free_tile(v);
    if (!tile) return;
    const EditorTerrain& terrain = session.terrain;
    const std::uint8_t tool = terrain.tool;
    if (tool == kMarksToolArea) return;
    if (tool == EditorTerrain::kPaste) {
        const editor::TerrainClip& clip = session.clip;
        // An empty clip has no size to show, so it is marked as a single tile.
        const bool empty = clip.width == 0 || clip.height == 0;
        marks_centred(canvas, *tile, empty ? 1 : clip.width, empty ? 1 : clip.height,
                      session.paste_refused ? kMarkRefusedRed : kMarkWhite);
        return;
    }
    const assets::BuildingType* piece = tool == EditorTerrain::kBrush ? v.editor_terrain_piece() : nullptr;
    // A brush piece of one tile is painted over the whole brush area like the plain tools, so it
    // gets the brush outline. A larger piece is set once and gets a frame of its turned size
    // further down.
    const bool painting = tool == kMarksToolLand || tool == kMarksToolWater || tool == kMarksToolCoast ||
                          tool == kMarksToolRandom ||
                          (piece != nullptr && piece->size_x == 1 && piece->size_y == 1);
    if (painting) {
        const sim::World& world = marks_world(v);
        mark_outline(
            canvas,
            editor::brush_tiles(tile->x, tile->y, editor::kBrushSizes[terrain.brush & 7], world.width,
                                world.height, static_cast<editor::BrushShape>(terrain.shape % 3)),
            session.stroke && session.stroke_right ? kMarkOrange : kMarkWhite);
        return;
    }
    if (piece != nullptr) {
        const auto [w, h] = marks_turned(piece, terrain.rotation);
        return marks_centred(canvas, *tile, w, h, kMarkWhite);
    }
    marks_tile(canvas, *tile, kMarkWhite);
}

void object_marks(const MapViewer& v, MarkCanvas& canvas) {
    const EditorSession& session = *v.editor_session;
    if (!marks_on(v, Page::objects) || session.placing) return;
    const std::optional<render::TilePos> tile = marks_free_tile(v);
    if (!tile) return;
    const EditorObjects& objects = session.objects;
    switch (objects.tool) {
        case Tool::ship:
        case Tool::unit:
            return marks_tile(canvas, *tile,
                              v.editor_figure_fits(tile->x, tile->y) == editor::UnitRefusal::none
                                  ? kMarkFitsGreen
                                  : kMarkRefusedRed);
        // Red when no city can claim the tile under the mouse, orange while a stroke gives
        // territory back, else white. Only the tile under the mouse is asked, not the whole brush.
        case Tool::territory: {
            const sim::World& world = marks_world(v);
            std::uint32_t colour = kMarkRefusedRed;
            if (v.editor_claim_city(tile->x, tile->y))
                colour = session.stroke_active && session.territory_back ? kMarkOrange : kMarkWhite;
            return mark_outline(
                canvas,
                editor::brush_tiles(
                    tile->x, tile->y, editor::kBrushSizes[std::min(objects.brush, kMarksLargestBrush)],
                    world.width, world.height, static_cast<editor::BrushShape>(session.terrain.shape % 3)),
                colour);
        }
        case Tool::resource:
            return marks_tile(canvas, *tile, marks_resource_colour(v, *tile));
        case Tool::building_template:
            return marks_template(v, canvas, *tile);
        case Tool::build:
            // Special pieces have their own rule for fitting, so they are asked for before the
            // ordinary building in hand. An id the table does not know is framed as one tile.
            if (const std::optional<editor::SpecialPiece> special = v.editor_special_piece()) {
                const auto [w, h] = marks_turned(v.buildings.by_id(special->building), objects.rotation);
                return marks_centred(canvas, *tile, w, h,
                                     v.editor_special_fits(tile->x, tile->y) == editor::SpecialRefusal::fits
                                         ? kMarkFitsGreen
                                         : kMarkRefusedRed);
            }
            if (const assets::BuildingType* type = v.editor_object_piece())
                return marks_building(v, canvas, *tile, *type);
            return marks_tile(canvas, *tile, kMarkWhite);
        default:
            return marks_tile(canvas, *tile, kMarkWhite);
    }
}

void area_mark(const MapViewer& v, MarkCanvas& canvas) {
    const std::optional<EditorArea>& area = v.editor_session->area;
    if (!marks_on(v, Page::terrain) || !area) return;
    const sim::World& world = marks_world(v);
    // The area remembers its island by index, so it is checked against the present list before
    // use.
    if (area->island >= world.islands.size()) return;
    const sim::WorldIsland& island = world.islands[area->island];
    // Both corners belong to the area: x0 = 4 and x1 = 6 give a width of 3. Converting to double
    // before subtracting keeps the arithmetic signed.
    mark_frame(canvas, static_cast<double>(island.x) + area->x0, static_cast<double>(island.y) + area->y0,
               static_cast<double>(area->x1) - area->x0 + 1, static_cast<double>(area->y1) - area->y0 + 1,
               kMarkSkyBlue);
}

void resource_labels(const MapViewer& v, MarkCanvas& canvas) {
    if (!marks_on(v, Page::objects)) return;
    // The four texts are looked up once here, not again for each deposit of every island.
    const std::string gold = ui::tr("editor.objects.mark.gold");
    const std::string treasure = ui::tr("editor.objects.mark.treasure");
    const std::string ore = ui::tr("editor.objects.mark.ore");
    const std::string deer = ui::tr("editor.objects.mark.deer");
    for (const sim::WorldIsland& island : marks_world(v).islands) {
        const double ix = island.x;
        const double iy = island.y;
        for (const assets::IslandHeader::Deposit& deposit : island.deposits) {
            const double x = ix + deposit.x;
            const double y = iy + deposit.y;
            if (deposit.kind == kMarksTreasure) {
                // A treasure is labelled at the centre of its own tile. Other deposits are
                // labelled one tile further right and down, the middle of a block of 3 by 3 tiles
                // that starts at the deposit.
                mark_label(canvas, x + 0.5, y + 0.5, treasure);
            } else {
                mark_label(canvas, x + 1.5, y + 1.5, deposit.kind == kMarksGold ? gold : ore);
            }
        }
        for (const sim::WorldIsland::DeerSpot& spot : island.slots) {
            if (spot.present != 0) mark_label(canvas, ix + spot.x + 0.5, iy + spot.y + 0.5, deer);
        }
    }
}

void selection_mark(const MapViewer& v, MarkCanvas& canvas) {
    const std::optional<Page> page = marks_page(v);
    if (!page) return;
    // Only the pages that deal with the selected object show its cross; on other pages the
    // selection stays stored but unmarked.
    switch (*page) {
        case Page::selection:
        case Page::fertility:
        case Page::city_name:
        case Page::city_goods:
        case Page::city_trade:
        case Page::city_ware:
        case Page::ship_cargo:
        case Page::ship_route:
            break;
        default:
            return;
    }
    // The multiplication sign in Windows-1252.
    const std::string cross = "\xD7";
    const sim::World& world = marks_world(v);
    const EditorPick& pick = v.editor_session->selection;
    switch (pick.kind) {
        // For a building, index is the island and x and y count from that island's corner. The
        // sea, island and placeholder picks below hold map tiles and need no offset.
        case EditorPick::building:
            if (pick.index < world.islands.size()) {
                const sim::WorldIsland& island = world.islands[pick.index];
                mark_label(canvas, static_cast<double>(island.x) + pick.x + 0.5,
                           static_cast<double>(island.y) + pick.y + 0.5, cross);
            }
            return;
        case EditorPick::ship:
            // Looked up by id at each drawing, so the cross follows a moving ship and disappears
            // once the id is no longer found.
            if (const sim::Ship* ship = world.ship(pick.id)) {
                // A ship without a fine position stands at its tile's centre, as the map draws it.
                if (ship->fine_x == 0 && ship->fine_y == 0) {
                    mark_label(canvas, ship->x + 0.5, ship->y + 0.5, cross);
                } else {
                    mark_label(canvas, ship->fine_x / kMarksFine, ship->fine_y / kMarksFine, cross);
                }
            }
            return;
        case EditorPick::unit:
            if (const sim::Soldier* unit = world.soldier(pick.id)) {
                mark_label(canvas, unit->x / kMarksFine, unit->y / kMarksFine, cross);
                if (unit->patrolling == 0) return;
                for (const sim::Target& target : unit->patrol) {
                    // Patrol points of this kind count in half tiles, and the added 0.25 moves to
                    // the middle of the half: 7 becomes 3.75, between 3.5 and 4. Targets of other
                    // kinds get no label.
                    if (target.kind != sim::Target::kHalfPoint) continue;
                    mark_label(canvas, target.x / 2.0 + 0.25, target.y / 2.0 + 0.25,
                               ui::tr("editor.objects.mark.patrol"));
                }
            }
            return;
        case EditorPick::sea:
        case EditorPick::island:
        case EditorPick::placeholder:
            mark_label(canvas, pick.x + 0.5, pick.y + 0.5, cross);
            return;
        default:
            return;
    }
}

void editor_mark_items(const MapViewer& v, MarkCanvas& canvas) {
    // Cleared before the check, so a canvas used again holds no old marks when there is no
    // session.
    canvas.items.clear();
    if (!v.editor_session || !v.hud) return;
    // Camera, view and map rectangle have to be set before the first mark, because mark_point and
    // the clipping read them. The calls after that are in drawing order, so the cross on the
    // selection is added last.
    canvas.camera = v.camera;
    canvas.view = v.overlay_view();
    canvas.viewport = v.hud->regions.map_view;
    island_labels(v, canvas);
    marker_marks(v, canvas);
    placeholder_marks(v, canvas);
    placing_ghost(v, canvas);
    terrain_marks(v, canvas);
    object_marks(v, canvas);
    area_mark(v, canvas);
    resource_labels(v, canvas);
    selection_mark(v, canvas);
}

void MapViewer::draw_editor_marks() {
    // The marks need the HUD both for the map rectangle and for the renderer. An empty list is not
    // sent to it.
    if (!hud || !hud->ui) return;
    MarkCanvas canvas;
    editor_mark_items(*this, canvas);
    if (!canvas.items.empty()) hud->ui->draw(canvas.items, 0, 0, hud->regions.scale);
}

}  // namespace tavro::app
