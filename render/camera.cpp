/*
 * Converts between map tiles, world pixels and screen pixels for a turned and zoomed diamond map,
 * and keeps the camera over it. A tile is first turned into a frame cell (ia, ib), then projected
 * to world pixels; picking runs the same path backwards. The camera holds its centre in world
 * pixels of the current view, so a change of zoom or rotation has to recompute it, which
 * turn_around() and set_magnification() do around a fixed screen spot. Most changes end in
 * clamp(); place() leaves the centre where it was put.
 */
#include "render/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

// Pixels this far out are refused before any conversion to an integer: no
// tile lies there, and the picking loop below could not advance.
constexpr double kFarOff = 1073741824.0;  // 2^30

// The map as the view sees it: its extents after the turn, swapped at odd rotations, and half a
// tile's width and height in pixels.
struct Frame {
    double a_extent = 0.0;  // A
    double b_extent = 0.0;  // B
    double hw = 0.0;
    double hh = 0.0;
};

Frame frame_of(const WorldView& view) {
    const unsigned shift = zoom_shift(view.zoom);
    Frame f;
    const bool odd = (view.rotation & 1) != 0;
    f.a_extent = odd ? view.height : view.width;
    f.b_extent = odd ? view.width : view.height;
    f.hw = static_cast<double>(64 >> shift) * 0.5;
    f.hh = static_cast<double>(32 >> shift) * 0.5;
    return f;
}

// Tile → whole frame cell (ia, ib), in 64 bits so no extent can overflow.
void tile_to_cell(const WorldView& view, std::uint32_t tx, std::uint32_t ty, std::int64_t& ia,
                  std::int64_t& ib) {
    const std::int64_t w = view.width;
    const std::int64_t h = view.height;
    // The exact inverse of cell_to_tile(), and the two must change together. On a 100 × 60 map at
    // rotation 1, tile (10, 5) becomes cell (54, 10), and cell_to_tile() gives back x = 10, y = 59
    // - 54 = 5.
    switch (view.rotation & 3) {
        case 0:
            ia = tx;
            ib = ty;
            break;
        case 1:
            ia = h - 1 - ty;
            ib = tx;
            break;
        case 2:
            ia = w - 1 - tx;
            ib = h - 1 - ty;
            break;
        default:
            ia = ty;
            ib = w - 1 - tx;
            break;
    }
}

// Frame cell → tile; the cell lies inside the frame.
TilePos cell_to_tile(const WorldView& view, std::int64_t ia, std::int64_t ib) {
    const std::int64_t w = view.width;
    const std::int64_t h = view.height;
    switch (view.rotation & 3) {
        case 0:
            return {static_cast<std::uint32_t>(ia), static_cast<std::uint32_t>(ib)};
        case 1:
            return {static_cast<std::uint32_t>(ib), static_cast<std::uint32_t>(h - 1 - ia)};
        case 2:
            return {static_cast<std::uint32_t>(w - 1 - ia), static_cast<std::uint32_t>(h - 1 - ib)};
        default:
            return {static_cast<std::uint32_t>(w - 1 - ib), static_cast<std::uint32_t>(ia)};
    }
}

bool inside(const Frame& f, std::int64_t ia, std::int64_t ib) {
    return ia >= 0 && ib >= 0 && static_cast<double>(ia) < f.a_extent && static_cast<double>(ib) < f.b_extent;
}

// Pixel → frame coordinates (a, b).
void frame_at(const Frame& f, double px, double py, double& a, double& b) {
    // Solves the projection u = B + a - b, v = a + b for a and b. With B = 60 and hw = 32, pixel
    // (1920, 0) has u = 60 and v = 0, which is the map's top corner, a = b = 0.
    const double u = px / f.hw;
    const double v = py / f.hh;
    a = (u + v - f.b_extent) / 2.0;
    b = (v - u + f.b_extent) / 2.0;
}

bool near_enough(double a, double b) {
    return std::isfinite(a) && std::isfinite(b) && std::fabs(a) < kFarOff && std::fabs(b) < kFarOff;
}

double clamp_scale(double s) {
    // std::clamp would let a NaN through, so it is caught first. The lower bound keeps the scale
    // above 0, which the divisions by it rely on.
    return std::isfinite(s) ? std::clamp(s, 0.5, 8.0) : 1.0;
}

// Cell of the vertical line through a pixel at height t (picking with lifts).
void cell_on_line(double t, double u, std::int64_t& ia, std::int64_t& ib) {
    // Here u is a - b, and t is a + b - 1, so whole values of t fall on cell centres: t = 0 and u
    // = 0 give cell (0, 0).
    ib = static_cast<std::int64_t>(std::floor((t - u) / 2.0 + 0.5));
    ia = static_cast<std::int64_t>(std::floor((t + u) / 2.0 + 0.5));
}

}  // namespace

unsigned zoom_shift(Zoom zoom) {
    return std::min<unsigned>(static_cast<unsigned>(zoom), 2);
}

Point world_pixel_of(const WorldView& view, double x, double y) {
    const Frame f = frame_of(view);
    const double w = view.width;
    const double h = view.height;
    double a = x;
    double b = y;
    switch (view.rotation & 3) {
        case 1:
            // Points turn with h - y, not the h - 1 - y of whole cells. With h = 60 and rotation
            // 1, the span from y = 5 to 6 lands on 55 down to 54, which is cell 54 as in
            // tile_to_cell().
            a = h - y;
            b = x;
            break;
        case 2:
            a = w - x;
            b = h - y;
            break;
        case 3:
            a = y;
            b = w - x;
            break;
        default:
            break;
    }
    return {(f.b_extent + a - b) * f.hw, (a + b) * f.hh};
}

Point world_point_at(const WorldView& view, double px, double py) {
    const Frame f = frame_of(view);
    double a = 0.0;
    double b = 0.0;
    frame_at(f, px, py, a, b);
    const double w = view.width;
    const double h = view.height;
    switch (view.rotation & 3) {
        case 1:
            return {b, h - a};
        case 2:
            return {w - a, h - b};
        case 3:
            return {w - b, a};
        default:
            return {a, b};
    }
}

std::optional<TilePos> world_tile_at(const WorldView& view, double px, double py) {
    const Frame f = frame_of(view);
    double a = 0.0;
    double b = 0.0;
    frame_at(f, px, py, a, b);
    if (!near_enough(a, b)) return std::nullopt;
    const auto ia = static_cast<std::int64_t>(std::floor(a));
    const auto ib = static_cast<std::int64_t>(std::floor(b));
    if (!inside(f, ia, ib)) return std::nullopt;
    return cell_to_tile(view, ia, ib);
}

std::optional<TilePos> world_ground_tile_at(const WorldView& view, double px, double py,
                                            std::int32_t max_lift, const TileLift& lift) {
    const Frame f = frame_of(view);
    double a = 0.0;
    double b = 0.0;
    frame_at(f, px, py, a, b);
    if (!near_enough(a, b)) return std::nullopt;

    const double u = px / f.hw - f.b_extent;
    const double t0 = py / f.hh - 1.0;
    // A tile lifted by some pixels shows that much higher, so its unlifted place is below the
    // pixel. The loop walks down the vertical line from the pixel by at most max_lift; a negative
    // limit leaves only the start.
    const double t1 = t0 + static_cast<double>(std::max(max_lift, 0)) / f.hh;
    std::optional<TilePos> match;
    double t = t0;
    while (t <= t1) {
        std::int64_t ia = 0;
        std::int64_t ib = 0;
        cell_on_line(t, u, ia, ib);
        if (inside(f, ia, ib)) {
            const TilePos tile = cell_to_tile(view, ia, ib);
            // Goes down from the pixel by the tile's own lift. If that lands in the same cell, its
            // lifted surface is under the pixel. A later match replaces an earlier one, so the
            // tile lowest on the screen wins, the one drawn over the others.
            const double lifted = static_cast<double>(lift ? lift(tile) : 0) / f.hh + t0;
            std::int64_t la = 0;
            std::int64_t lb = 0;
            cell_on_line(lifted, u, la, lb);
            if (la == ia && lb == ib) match = tile;
        }
        // The height at which the line leaves this cell, through either of its two lower edges.
        // From cell (0, 0) with u = 0.5 these are 1.5 and 0.5, so the walk goes on at 0.5 in cell
        // (1, 0).
        double next =
            std::min(2.0 * static_cast<double>(ib) + 1.0 + u, 2.0 * static_cast<double>(ia) + 1.0 - u);
        // Rounding can put the crossing at or before t; without this push the loop would stay in
        // place for ever.
        next = std::max(next, t + 1e-9);
        // Far from 0 a billionth is below the doubles' spacing.
        if (!(next > t)) next = std::nextafter(t, std::numeric_limits<double>::infinity());
        t = next;
    }
    if (match) return match;
    return world_tile_at(view, px, py);
}

void world_tile_center(const WorldView& view, std::uint32_t tx, std::uint32_t ty, std::int64_t& px,
                       std::int64_t& py) {
    const unsigned shift = zoom_shift(view.zoom);
    const std::int64_t b_extent = (view.rotation & 1) != 0 ? view.width : view.height;
    std::int64_t ia = 0;
    std::int64_t ib = 0;
    tile_to_cell(view, tx, ty, ia, ib);
    // The centre lies at (ia + 0.5, ib + 0.5); the halves cancel in x and add up to 1 in y, so
    // whole numbers are enough.
    px = std::int64_t{32 >> shift} * (b_extent + ia - ib);
    py = std::int64_t{16 >> shift} * (ia + ib + 1);
}

void world_pixel_size(const WorldView& view, std::int64_t& width, std::int64_t& height) {
    const unsigned shift = zoom_shift(view.zoom);
    const std::int64_t sum = std::int64_t{view.width} + view.height;
    width = sum * (32 >> shift);
    height = sum * (16 >> shift);
}

std::int32_t tile_elevation(const sim::World& world, const assets::BuildingTable* buildings,
                            std::uint8_t player, std::uint32_t tx, std::uint32_t ty, Zoom zoom) {
    if (buildings == nullptr || tx >= world.width || ty >= world.height) return 0;
    if (world.cells.size() != std::size_t{world.width} * world.height) return 0;
    const sim::World::Cell& cell = world.cell(tx, ty);
    std::int32_t index = -1;
    bool sea = true;
    if (cell.island != sim::kNoIsland && cell.island < world.islands.size()) {
        const sim::WorldIsland& island = world.islands[cell.island];
        const sim::IslandMap& map = island.map;
        if (cell.x < map.width && cell.y < map.height &&
            map.cells.size() == std::size_t{map.width} * map.height) {
            const sim::MapCell* chosen = &map.cell(cell.x, cell.y);
            // An island the player has not explored shows its ground.
            const bool unexplored =
                player != sim::kNoPlayer && (player >= island.explored.size() || !island.explored[player]);
            if (unexplored && map.ground.size() == map.cells.size()) {
                const sim::MapCell& ground = map.ground_cell(cell.x, cell.y);
                if (ground.graphic != sim::MapCell::kEmpty) chosen = &ground;
            }
            if (chosen->graphic != sim::MapCell::kEmpty) {
                // Set before the owner look-up, so an island cell whose sprite has no known type
                // gets lift 0 and not the sea's.
                sea = false;
                if (chosen->graphic >= buildings->sprite_owner.size()) return 0;
                index = buildings->sprite_owner[chosen->graphic];
            }
        }
    }
    if (sea) index = buildings->sea_resource;
    if (index < 0 || static_cast<std::size_t>(index) >= buildings->types.size()) return 0;
    const std::int64_t lift = std::int64_t{64 >> zoom_shift(zoom)} * buildings->types[index].pos_offset / 64;
    return static_cast<std::int32_t>(lift);
}

ZoomScale zoom_for_magnification(double m) {
    if (!std::isfinite(m)) return {Zoom::large, 1.0};
    m = std::clamp(m, 0.2, 8.0);
    // Picks the largest zoom whose scale is still at least 0.75, so sprites are not shrunk much.
    // 0.5 becomes medium at 1.0, 0.3 becomes small at 1.2, and the lowest value, 0.2, small at
    // 0.8.
    if (m >= 0.75) return {Zoom::large, m};
    if (2.0 * m >= 0.75) return {Zoom::medium, 2.0 * m};
    return {Zoom::small, 4.0 * m};
}

bool whole_scale(double s) {
    return s >= 1.0 && std::fabs(s - std::round(s)) < 1e-6;
}

std::int32_t pixel_scale_for(double f, std::int32_t max) {
    if (!std::isfinite(f) || f < 1.0) f = 1.0;
    if (f > 64.0) f = 64.0;
    const auto n = static_cast<std::int32_t>(std::round(f));
    if (n <= 0) return 1;
    return std::min(n, max < 2 ? 1 : max);
}

void Camera::set_world_size(std::uint32_t width, std::uint32_t height) {
    // A map of at least one tile has a pixel size above 0, which turn_around() divides by.
    view.width = std::max<std::uint32_t>(width, 1);
    view.height = std::max<std::uint32_t>(height, 1);
    clamp();
}

void Camera::clamp() {
    const Frame f = frame_of(view);
    double a = 0.0;
    double b = 0.0;
    frame_at(f, center_x, center_y, a, b);
    // Written so that a NaN ends at 0 too.
    a = a > 0.0 ? std::min(a, f.a_extent) : 0.0;
    b = b > 0.0 ? std::min(b, f.b_extent) : 0.0;
    // The limits were applied to the frame coordinates, so the centre stays inside the diamond
    // itself, not just inside the rectangle around it.
    center_x = (f.b_extent + a - b) * f.hw;
    center_y = (a + b) * f.hh;
}

void Camera::set_screen(std::int32_t width, std::int32_t height, double new_scale) {
    screen_width = width < 2 ? 1 : width;
    screen_height = height < 2 ? 1 : height;
    scale = clamp_scale(new_scale);
    clamp();
}

double Camera::magnification() const {
    return scale / static_cast<double>(1u << zoom_shift(view.zoom));
}

Viewport Camera::viewport() const {
    // The origin is rounded down and the size up with one to spare, so part pixels at both edges
    // are covered. Centre 100, scale 2 and a 101 pixel screen span 74.75 to 125.25; the result is
    // 74 with width 52.
    return {halvkit::core::saturate_i32(std::floor(center_x - screen_width / (2.0 * scale))),
            halvkit::core::saturate_i32(std::floor(center_y - screen_height / (2.0 * scale))),
            halvkit::core::saturate_i32(std::ceil(screen_width / scale) + 1.0),
            halvkit::core::saturate_i32(std::ceil(screen_height / scale) + 1.0)};
}

void Camera::screen_origin(double& ox, double& oy) const {
    ox = center_x * scale - screen_width * 0.5;
    oy = center_y * scale - screen_height * 0.5;
    // Rounds just as the direct branch of render_plan() does, so both name the same origin.
    if (whole_scale(scale)) {
        ox = std::round(ox);
        oy = std::round(oy);
    }
}

RenderPlan Camera::render_plan(std::int64_t budget, std::int32_t max_side) const {
    const double ox = center_x * scale - screen_width * 0.5;
    const double oy = center_y * scale - screen_height * 0.5;
    RenderPlan plan;
    if (whole_scale(scale)) {
        plan.direct = true;
        plan.factor = halvkit::core::saturate_i32(std::round(scale));
        plan.x = halvkit::core::saturate_i32(std::round(ox));
        plan.y = halvkit::core::saturate_i32(std::round(oy));
        plan.width = screen_width;
        plan.height = screen_height;
        return plan;
    }
    // A larger n means a finer canvas with more pixels. Scale 2.5 on a 1000 pixel wide screen
    // starts at n = 3 with width 1202, then 802 at n = 2 and 402 at n = 1. The first that fits is
    // taken, and n = 1 even if it does not fit.
    std::int32_t n = halvkit::core::saturate_i32(std::ceil(scale));
    if (n < 2) n = 1;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double k = 1.0;
    for (; n >= 1; --n) {
        k = scale / n;
        width = static_cast<std::int64_t>(std::ceil(screen_width / k)) + 2;
        height = static_cast<std::int64_t>(std::ceil(screen_height / k)) + 2;
        // Dividing the budget avoids an overflow of the product; height is at least 2 here.
        const bool fits_budget = budget <= 0 || width <= budget / height;  // width × height ≤ budget
        const bool fits_side = max_side <= 0 || std::max(width, height) <= max_side;
        if ((fits_budget && fits_side) || n == 1) break;
    }
    plan.direct = false;
    plan.factor = n;
    plan.canvas_scale = k;
    plan.x = halvkit::core::saturate_i32(std::floor(ox / k));
    plan.y = halvkit::core::saturate_i32(std::floor(oy / k));
    plan.width = halvkit::core::saturate_i32(static_cast<double>(width));
    plan.height = halvkit::core::saturate_i32(static_cast<double>(height));
    // The canvas starts on a whole pixel at or before the screen's edge, so the offset is 0 or
    // negative: with k = 1.25 and ox = 101, x is 80 and the offset 100 - 101 = -1.
    plan.offset_x = plan.x * k - ox;
    plan.offset_y = plan.y * k - oy;
    return plan;
}

void Camera::center_on(TilePos tile) {
    std::int64_t px = 0;
    std::int64_t py = 0;
    world_tile_center(view, tile.x, tile.y, px, py);
    center_x = static_cast<double>(px);
    center_y = static_cast<double>(py);
    clamp();
}

void Camera::scroll(double dx, double dy) {
    // A NaN would otherwise reach clamp() and throw the view to the map's top corner.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    center_x += dx / scale;
    center_y += dy / scale;
    clamp();
}

void Camera::screen_to_world(double sx, double sy, double& wx, double& wy) const {
    wx = (sx - screen_width * 0.5) / scale + center_x;
    wy = (sy - screen_height * 0.5) / scale + center_y;
}

void Camera::world_to_screen(double wx, double wy, double& sx, double& sy) const {
    sx = (wx - center_x) * scale + screen_width * 0.5;
    sy = (wy - center_y) * scale + screen_height * 0.5;
}

void Camera::place(double wx, double wy, double sx, double sy) {
    const double x = wx - (sx - screen_width * 0.5) / scale;
    const double y = wy - (sy - screen_height * 0.5) / scale;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    center_x = x;
    center_y = y;
}

std::optional<TilePos> Camera::tile_at_screen(double sx, double sy) const {
    double wx = 0.0;
    double wy = 0.0;
    screen_to_world(sx, sy, wx, wy);
    return world_tile_at(view, wx, wy);
}

Point Camera::point_at_screen(double sx, double sy) const {
    double wx = 0.0;
    double wy = 0.0;
    screen_to_world(sx, sy, wx, wy);
    return world_point_at(view, wx, wy);
}

std::optional<TilePos> Camera::ground_tile_at_screen(double sx, double sy, const TileLift& lift) const {
    double wx = 0.0;
    double wy = 0.0;
    screen_to_world(sx, sy, wx, wy);
    // A lift is the tile width × pos_offset / 64, so a search one tile width deep reaches offsets
    // up to 64.
    return world_ground_tile_at(view, wx, wy, 64 >> zoom_shift(view.zoom), lift);
}

void Camera::turn_around(const WorldView& old_view, double sx, double sy) {
    double px = 0.0;
    double py = 0.0;
    // The view has already changed here, but the centre is still in the old view's pixels.
    // screen_to_world() uses only centre and scale, so its result has to be read with old_view.
    screen_to_world(sx, sy, px, py);
    const std::optional<TilePos> tile = world_tile_at(old_view, px, py);
    if (!tile) {
        std::int64_t old_w = 0;
        std::int64_t old_h = 0;
        std::int64_t new_w = 0;
        std::int64_t new_h = 0;
        world_pixel_size(old_view, old_w, old_h);
        world_pixel_size(view, new_w, new_h);
        // With no tile under the spot, the centre keeps its relative place in the world picture. A
        // turn alone leaves the picture's size the same, so only the clamp can then move it.
        center_x *= static_cast<double>(new_w) / static_cast<double>(old_w);
        center_y *= static_cast<double>(new_h) / static_cast<double>(old_h);
        clamp();
        return;
    }
    std::int64_t old_cx = 0;
    std::int64_t old_cy = 0;
    std::int64_t new_cx = 0;
    std::int64_t new_cy = 0;
    world_tile_center(old_view, tile->x, tile->y, old_cx, old_cy);
    world_tile_center(view, tile->x, tile->y, new_cx, new_cy);
    const unsigned old_shift = zoom_shift(old_view.zoom);
    const unsigned new_shift = zoom_shift(view.zoom);
    double off_x = 0.0;
    double off_y = 0.0;
    // At the same rotation the spot keeps its place within the tile, as a fraction of the tile's
    // size: 16 pixels right of the centre at shift 0 is 0.25, or 8 pixels at shift 1. After a turn
    // the tile's centre goes under the spot instead.
    if ((old_view.rotation & 3) == (view.rotation & 3)) {
        off_x = (px - static_cast<double>(old_cx)) / (64 >> old_shift);
        off_y = (py - static_cast<double>(old_cy)) / (32 >> old_shift);
    }
    const double qx = static_cast<double>(new_cx) + off_x * (64 >> new_shift);
    const double qy = static_cast<double>(new_cy) + off_y * (32 >> new_shift);
    center_x = qx - (sx - screen_width * 0.5) / scale;
    center_y = qy - (sy - screen_height * 0.5) / scale;
    clamp();
}

void Camera::set_zoom(Zoom zoom, double sx, double sy) {
    const WorldView old_view = view;
    view.zoom = static_cast<Zoom>(zoom_shift(zoom));
    turn_around(old_view, sx, sy);
}

void Camera::set_rotation(std::uint8_t rotation, double sx, double sy) {
    const WorldView old_view = view;
    view.rotation = rotation & 3;
    turn_around(old_view, sx, sy);
}

void Camera::set_scale(double new_scale, double sx, double sy) {
    const double s = clamp_scale(new_scale);
    const double rx = sx - screen_width * 0.5;
    const double ry = sy - screen_height * 0.5;
    // Keeps centre + rx / scale, the world pixel under the spot, the same: with rx = 100 and scale
    // 1 to 2 the centre moves by 100 - 50 = 50. Near the map's edge the clamp can still shift it.
    center_x += rx / scale - rx / s;
    center_y += ry / scale - ry / s;
    scale = s;
    clamp();
}

void Camera::set_magnification(double magnification, double sx, double sy) {
    const ZoomScale chosen = zoom_for_magnification(magnification);
    if (zoom_shift(chosen.zoom) == zoom_shift(view.zoom)) {
        set_scale(chosen.scale, sx, sy);
        return;
    }
    // Taken in map coordinates before the zoom changes, because world pixels mean another place
    // afterwards. It works beside the map too, since world_point_at() has no bounds.
    const Point spot = point_at_screen(sx, sy);
    view.zoom = chosen.zoom;
    scale = clamp_scale(chosen.scale);
    const Point pixel = world_pixel_of(view, spot.x, spot.y);
    center_x = pixel.x - (sx - screen_width * 0.5) / scale;
    center_y = pixel.y - (sy - screen_height * 0.5) / scale;
    clamp();
}

}  // namespace tavro::render
