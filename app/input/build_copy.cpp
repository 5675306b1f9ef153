/*
 * Turns a dragged area of the map into a layout of buildings that can be ordered again, held by
 * the tool until it is placed. copy_layout finds the player's buildings in the area, and orderable
 * turns each into the type a new order would name or rejects it. take_layout stores the result,
 * while copy_preview runs the same copy without storing it, so the tiles shown match what would be
 * taken. hold_layout accepts a finished layout from elsewhere instead.
 */
#include <algorithm>

#include "app/input/build_tool.h"
#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/paths/catchment.h"
#include "sim/towns/growth.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// The priority of fields and trees in a copy.
constexpr std::int32_t kCropPriority = 1;

// Whether `variant` is one of the look variants of the listed tree.
bool tree_variant(const assets::BuildingType& tree, const assets::BuildingType& variant) {
    // An edge_add below 1 is refused here because it divides further down. Variants lie edge_add
    // records apart: with record 100, edge_add 2 and edge_count 4, the records 100, 102, 104 and
    // 106 match, while 101 fails the remainder and 108 the count.
    if (tree.kind != sim::building_kind::kForest || tree.edge_count < 2 || tree.edge_add < 1) return false;
    // Must come before the subtraction, whose result is kept unsigned and would be huge for a
    // record in front of the tree.
    if (variant.record < tree.record) return false;
    const std::uint64_t apart = variant.record - tree.record;
    return apart % tree.edge_add == 0 && apart / tree.edge_add < tree.edge_count;
}

// The copy's rectangle, clamped to the island map; empty when nothing is left.
struct CopyRect {
    // Both corners belong to the rectangle, so a single tile has x0 equal to x1, and the defaults
    // describe an empty one.
    std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};

}  // namespace

// Leads from the record found on the map to the one a new order names, or to null if it is not to
// be copied. The steps build on each other: the look variant is undone first, and the later tests
// see its base record.
const assets::BuildingType* BuildTool::orderable(const assets::BuildingType& found) const {
    const assets::BuildingType* type = &found;
    if (type->variant_base >= 0) {
        type = table->by_record(static_cast<std::uint32_t>(type->variant_base));
        if (type == nullptr) return nullptr;
    }
    if ((type->kind == sim::building_kind::kWall || type->kind == sim::building_kind::kRoad) &&
        type->cross_base > 0) {
        const assets::BuildingType* plain = table->by_record(static_cast<std::uint32_t>(type->cross_base));
        // The plain piece is taken only if it is of the same kind; otherwise the type found so far
        // stands.
        if (plain != nullptr && plain->kind == type->kind) type = plain;
    }
    // The second lookup works on the result of the first, so a withered field goes to its ripe
    // record and from there to the growing one.
    if (const assets::BuildingType* ripe = sim::ripe_of_withered(*table, *type)) type = ripe;
    if (const assets::BuildingType* growing = sim::growing_record(*table, *type)) type = growing;
    if (type->destroy_flag || type->kind == sim::building_kind::kRuin ||
        type->kind == sim::building_kind::kHq || type->native_flag) {
        return nullptr;
    }
    // Whatever house was found, the copy orders the basic one, and the build list is not consulted
    // for it.
    if (type->production_kind == sim::production_kind::kHouse) return basic_house;
    for (const assets::BuildingType* listed : buildings) {
        if (listed == type) return type;
    }
    for (const assets::BuildingType* listed : buildings) {
        // Returns the variant itself and not the listed tree, so a copied tree keeps its look.
        if (tree_variant(*listed, *type)) return type;
    }
    return nullptr;
}

BuildTool::Layout BuildTool::copy_layout(const sim::World& world, std::uint8_t player,
                                         const Spot& spot) const {
    Layout layout;
    if (spot.island >= world.islands.size()) return layout;
    const sim::IslandMap& map = world.islands[spot.island].map;
    // Without a press on this island the start is the spot itself, and the area is one tile.
    const Spot start = drag_start(spot);
    CopyRect rect;
    // Sorting the corners allows a drag in any direction, and clamping cuts it to the map: from x
    // 5 to -2 the columns are 0 to 5.
    rect.x0 = std::max<std::int64_t>(0, std::min(start.x, spot.x));
    rect.y0 = std::max<std::int64_t>(0, std::min(start.y, spot.y));
    rect.x1 = std::min<std::int64_t>(std::int64_t{map.width} - 1, std::max(start.x, spot.x));
    rect.y1 = std::min<std::int64_t>(std::int64_t{map.height} - 1, std::max(start.y, spot.y));
    if (rect.empty()) return layout;

    std::vector<Found> found;
    for (std::int64_t y = rect.y0; y <= rect.y1; ++y) {
        for (std::int64_t x = rect.x0; x <= rect.x1; ++x) {
            const sim::TilePos tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
            const std::optional<sim::BuildingAt> at = sim::building_at(world, *table, spot.island, tile);
            if (!at) continue;
            // A building is met first at the top-left of its part inside the
            // rectangle; its other tiles are skipped.
            if (std::max<std::int64_t>(at->origin.x, rect.x0) != x ||
                std::max<std::int64_t>(at->origin.y, rect.y0) != y) {
                // A building that begins left of the area is still met once: with its origin at x
                // 3 and the area starting at 5, it counts at column 5.
                continue;
            }
            // The origin can lie outside the rectangle, so the clamping above does not cover it
            // and it is tested before its cell is read.
            if (at->origin.x < 0 || at->origin.y < 0 || std::int64_t{at->origin.x} >= map.width ||
                std::int64_t{at->origin.y} >= map.height)
                continue;
            const sim::MapCell& corner =
                map.cell(static_cast<std::uint32_t>(at->origin.x), static_cast<std::uint32_t>(at->origin.y));
            if (corner.owner != player) continue;
            const assets::BuildingType* ordered = orderable(*at->type);
            if (ordered == nullptr) continue;
            found.push_back(Found{ordered, at->type, at->origin, at->rotation,
                                  static_cast<std::int32_t>(at->width), static_cast<std::int32_t>(at->height),
                                  sim::build_priority(*ordered)});
        }
    }

    // Fields only with a farm of their crop.
    std::erase_if(found, [&](const Found& crop) {
        if (crop.priority != kCropPriority) return false;
        const std::uint8_t ware = sim::crop_ware(*table, *crop.orderable);
        // A crop without a known ware is dropped without looking for a farm.
        if (ware == 0) return true;
        return std::none_of(found.begin(), found.end(), [&](const Found& farm) {
            return farm.priority > kCropPriority && farm.orderable->raw == ware;
        });
    });
    // Stable, so buildings of equal priority stay in the row by row order of the scan.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.priority < b.priority; });
    // The cut follows the sort, so the entries with the highest priority values are the ones
    // dropped.
    if (found.size() > kMaxLayout) found.resize(kMaxLayout);
    if (found.empty()) return layout;

    // The bounds come from the buildings kept and not from the dragged rectangle: empty margins
    // vanish and a building reaching outside counts whole. Origins 2 and 4 with a width of 3 at
    // the second span columns 2 to 6, a width of 5.
    std::int64_t left = found.front().origin.x;
    std::int64_t top = found.front().origin.y;
    std::int64_t right = left;
    std::int64_t bottom = top;
    for (const Found& f : found) {
        left = std::min<std::int64_t>(left, f.origin.x);
        top = std::min<std::int64_t>(top, f.origin.y);
        right = std::max<std::int64_t>(right, std::int64_t{f.origin.x} + f.width - 1);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{f.origin.y} + f.height - 1);
    }
    layout.origin_x = static_cast<std::int32_t>(left);
    layout.origin_y = static_cast<std::int32_t>(top);
    layout.width = static_cast<std::int32_t>(right - left + 1);
    layout.height = static_cast<std::int32_t>(bottom - top + 1);
    layout.items.reserve(found.size());
    for (const Found& f : found) {
        const bool odd = (f.rotation & 1) != 0;
        const auto w = static_cast<std::int32_t>(odd ? f.orderable->size_y : f.orderable->size_x);
        const auto h = static_cast<std::int32_t>(odd ? f.orderable->size_x : f.orderable->size_y);
        // Positions are stored relative to the top-left corner, which lets layout_order put the
        // layout down elsewhere.
        layout.items.push_back(Layout::Item{f.orderable->id, static_cast<std::int32_t>(f.origin.x - left),
                                            static_cast<std::int32_t>(f.origin.y - top), f.rotation, w, h});
    }
    return layout;
}

// The press is cleared after copy_layout, which still reads it through drag_start, and also when
// nothing was found. An empty copy leaves a layout held earlier in place.
bool BuildTool::take_layout(const sim::World& world, std::uint8_t player, const Spot& spot) {
    if (mode != Mode::copy) return false;
    Layout copied = copy_layout(world, player, spot);
    pressed.reset();
    if (copied.items.empty()) return false;
    held = std::move(copied);
    return true;
}

// The tool is in copy mode afterwards even if the layout is refused. Items with an id the table
// lacks are dropped, while width and height stay as given.
bool BuildTool::hold_layout(Layout layout) {
    set_mode(Mode::copy);
    std::erase_if(layout.items,
                  [this](const Layout::Item& item) { return table->by_id(item.id) == nullptr; });
    if (layout.items.empty() || layout.width < 1 || layout.height < 1) return false;
    held = std::move(layout);
    return true;
}

std::vector<sim::TilePos> BuildTool::copy_preview(const sim::World& world, std::uint8_t player,
                                                  const Spot& spot) const {
    std::vector<sim::TilePos> tiles;
    // Once a layout is held the drag no longer selects anything, so there is nothing to mark.
    if (mode != Mode::copy || held || spot.island >= world.islands.size()) return tiles;
    const sim::IslandMap& map = world.islands[spot.island].map;
    const Layout layout = copy_layout(world, player, spot);
    for (const Layout::Item& item : layout.items) {
        // Adding the layout's origin back to the offsets gives the places on the map where the
        // buildings were found.
        const std::int64_t x0 = std::int64_t{layout.origin_x} + item.dx;
        const std::int64_t y0 = std::int64_t{layout.origin_y} + item.dy;
        for (std::int64_t y = y0; y < y0 + item.height; ++y) {
            for (std::int64_t x = x0; x < x0 + item.width; ++x) {
                if (x >= 0 && y >= 0 && x < map.width && y < map.height)
                    tiles.push_back(sim::TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
    }
    return tiles;
}

}  // namespace tavro::app
