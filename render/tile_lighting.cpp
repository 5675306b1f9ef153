/*
 * Decides which map tiles are dimmed while a player's territory, circles around chosen centres or
 * the reach of harbours is highlighted. `territory`, `circle` and `harbours_only` clear the old
 * state and set mode and player; `add_circle` and `harbour` then add to it. `dimmed` answers for
 * one tile from that state, and `lit_sea` gives a box around the sea tiles it can light, so the
 * two must follow the same conditions. `harbour` sets no mode, and in mode `off` nothing is
 * dimmed, so a mode has to be chosen as well.
 */
#include "render/tile_lighting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "sim/fleet/harbour_reach.h"
#include "sim/paths/catchment.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::render {

void TileLighting::Circle::set(const sim::Catchment& catchment) {
    x = catchment.centre.x;
    y = catchment.centre.y;
    radius = catchment.radius;
    extra_x = catchment.even_x;
    extra_y = catchment.even_y;
    widths = sim::circle_half_widths(radius);
    // The midpoint rule makes a plus sign of small circles; they light squares.
    if (radius <= 1) std::fill(widths.begin(), widths.end(), radius);
}

bool TileLighting::Circle::contains(std::int64_t tx, std::int64_t ty) const {
    if (widths.empty()) return false;
    std::int64_t dy = ty - y;
    // The extra rows beyond the centre count as the centre row. With y 10 and `extra_y` 1, rows 10
    // and 11 are both row 0 and row 12 is row 1, which stretches the circle around an even-sized
    // centre.
    if (dy > 0) dy -= extra_y;
    const auto row = static_cast<std::uint64_t>(std::llabs(dy));
    if (row > radius || row >= widths.size()) return false;
    std::int64_t dx = tx - x;
    if (dx > 0) dx -= extra_x;
    return std::llabs(dx) <= widths[row];
}

TileLighting::Box TileLighting::Circle::bounds() const {
    if (widths.empty()) return Box{};
    // Rows beyond the radius or the widths hold nothing (see contains).
    const std::size_t rows = std::min<std::size_t>(radius, widths.size() - 1);
    // The widest row sets the box's width; taking the maximum does not rely on that being the
    // first one.
    const std::int64_t half = *std::max_element(widths.begin(), widths.begin() + rows + 1);
    const auto extent = static_cast<std::int64_t>(rows);
    // Both corners are inclusive, and the extra is added only on the far side, as in `contains`: x
    // 20, half-width 3 and `extra_x` 1 give 17 to 24.
    return Box{std::int64_t{x} - half, std::int64_t{y} - extent, std::int64_t{x} + half + extra_x,
               std::int64_t{y} + extent + extra_y};
}

void TileLighting::Box::add(const Box& other) {
    if (other.min_x > other.max_x || other.min_y > other.max_y) return;
    // An empty box takes over the other whole, because its inverted corners must not enter the
    // minimum and maximum.
    if (min_x > max_x || min_y > max_y) {
        *this = other;
        return;
    }
    min_x = std::min(min_x, other.min_x);
    min_y = std::min(min_y, other.min_y);
    max_x = std::max(max_x, other.max_x);
    max_y = std::max(max_y, other.max_y);
}

// Leaves `mode` and `player` alone; the callers set them right after.
void TileLighting::clear_all() {
    circles.clear();
    outline = Circle{};
    foreign_borders = false;
    light_sea = false;
    harbour_world = nullptr;
    harbour_buildings = nullptr;
    harbour_island = 0;
    harbours.clear();
    reaches_.clear();
}

void TileLighting::territory(std::uint8_t lit_player) {
    clear_all();
    mode = territory_mode;
    player = lit_player;
}

void TileLighting::circle(std::uint8_t lit_player, const sim::Catchment& catchment) {
    clear_all();
    mode = circles_mode;
    player = lit_player;
    add_circle(catchment);
}

void TileLighting::add_circle(const sim::Catchment& catchment) {
    mode = circles_mode;
    circles.emplace_back().set(catchment);
}

// Circles mode without a circle: `in_circle` then finds nothing, so the player's own land is
// dimmed too, except where a harbour's reach lights it.
void TileLighting::harbours_only(std::uint8_t lit_player) {
    clear_all();
    mode = circles_mode;
    player = lit_player;
}

// Keeps `reaches_` parallel to `harbours`, one entry each, so that `dimmed` need not look up a
// reach for every tile. World and building table are held by address and must outlive their use
// here.
void TileLighting::harbour(const sim::World& world, const assets::BuildingTable& buildings,
                           std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    harbour_world = &world;
    harbour_buildings = &buildings;
    // Another island drops the harbours gathered so far. On the same island, a list whose length
    // no longer matches has its reaches worked out again before the new one is added.
    if (island != harbour_island || reaches_.size() != harbours.size()) {
        if (island != harbour_island) harbours.clear();
        harbour_island = island;
        reaches_.clear();
        for (const Harbour& h : harbours)
            reaches_.push_back(sim::building_reach(world, buildings, island, h.x, h.y));
    }
    harbours.push_back(Harbour{x, y});
    reaches_.push_back(sim::building_reach(world, buildings, island, x, y));
}

bool TileLighting::in_circle(std::int64_t x, std::int64_t y, std::uint32_t width,
                             std::uint32_t height) const {
    if (width == 0 || height == 0) return false;
    const std::int64_t x_end = x + width;
    const std::int64_t y_end = y + height;
    for (const Circle& c : circles) {
        // Only the tiles of the rectangle within the circle's square.
        const std::int64_t y0 = std::max<std::int64_t>(y, std::int64_t{c.y} - c.radius);
        // The ends are exclusive, hence the + 1. A rectangle of rows 5 to 7 and a circle at y 10
        // with radius 3 leave only row 7 to test.
        const std::int64_t y1 = std::min<std::int64_t>(y_end, std::int64_t{c.y} + c.radius + c.extra_y + 1);
        const std::int64_t x0 = std::max<std::int64_t>(x, std::int64_t{c.x} - c.radius);
        const std::int64_t x1 = std::min<std::int64_t>(x_end, std::int64_t{c.x} + c.radius + c.extra_x + 1);
        for (std::int64_t ty = y0; ty < y1; ++ty) {
            for (std::int64_t tx = x0; tx < x1; ++tx) {
                if (c.contains(tx, ty)) return true;
            }
        }
    }
    return false;
}

// The order of the tests matters: harbour reach can light a tile before the ownership and circle
// rules below would dim it.
bool TileLighting::dimmed(std::int64_t x, std::int64_t y, const sim::MapCell* cell,
                          const Footprint& footprint) const {
    if (mode == off) return false;
    if (harbour_world != nullptr) {
        // Another player's land stays dimmed even within reach of a harbour. Owner 255 is let
        // through to the reach test, and so is a null cell.
        if (cell != nullptr && cell->owner != 255 && cell->owner != player) return true;
        if (reaches_.size() == harbours.size()) {
            for (const std::optional<sim::BuildingReach>& reach : reaches_) {
                if (reach && sim::in_reach(*reach, x, y)) return false;
            }
        } else if (harbour_buildings != nullptr && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN &&
                   y <= INT32_MAX) {
            // The list was changed by hand: look every harbour up.
            for (const Harbour& h : harbours) {
                if (sim::building_in_reach(*harbour_world, *harbour_buildings, harbour_island, h.x, h.y,
                                           static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
                    return false;
                }
            }
        }
    }
    // Without a cell, only circles can still light the tile, and only with `light_sea` set;
    // territory mode dims it.
    if (cell == nullptr) {
        if (mode == circles_mode && light_sea) {
            for (const Circle& c : circles) {
                if (c.contains(x, y)) return false;
            }
        }
        return true;
    }
    if (cell->owner != player) return true;
    if (mode == territory_mode) return false;
    // One lit tile of the footprint is enough, so a building whose tiles all pass the same
    // footprint is lit as a whole.
    return !in_circle(footprint.x, footprint.y, footprint.width, footprint.height);
}

bool TileLighting::dimmed(std::int64_t x, std::int64_t y, const sim::MapCell* cell) const {
    return dimmed(x, y, cell, Footprint{x, y, 1, 1});
}

TileLighting::Box TileLighting::lit_sea() const {
    // Nothing is dimmed in this mode, so the box spans the whole range. Its width does not fit in
    // 64 signed bits; compare against the corners instead of subtracting them.
    if (mode == off) return Box{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
    Box box;
    const auto add_reach = [&box](const sim::BuildingReach& reach) {
        const std::array<std::int64_t, 4> b = sim::reach_bounds(reach);
        box.add(Box{b[0], b[1], b[2], b[3]});
    };
    if (harbour_world != nullptr) {
        if (reaches_.size() == harbours.size()) {
            for (const std::optional<sim::BuildingReach>& reach : reaches_) {
                if (reach) add_reach(*reach);
            }
        } else if (harbour_buildings != nullptr) {
            // Same fallback as in `dimmed`, so that the box also covers harbours from a list
            // changed by hand.
            for (const Harbour& h : harbours) {
                const std::optional<sim::BuildingReach> reach =
                    sim::building_reach(*harbour_world, *harbour_buildings, harbour_island, h.x, h.y);
                if (reach) add_reach(*reach);
            }
        }
    }
    if (mode == circles_mode && light_sea) {
        for (const Circle& c : circles) box.add(c.bounds());
    }
    return box;
}

}  // namespace tavro::render
