/*
 * Makes each change to the islands or the map's size as a whole changed copy of the world, and
 * answers questions about free ground and the extent in use. The edit functions do their own
 * checks, such as for the open-sea piece or a free island number, then pass a lambda to on_copy,
 * which copies, changes and wraps. A new sea island goes through add_island like one that was made
 * elsewhere, and growing adds a second pass that lays water along the old edges. The queries at
 * the end only read, and the edits here do not call them.
 */
#include "editor/island_edits.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "assets/building_table.h"
#include "editor/new_island.h"
#include "editor/placeholders.h"
#include "editor/sea_depth.h"
#include "editor/terrain_stroke.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

constexpr std::uint16_t kHeaderMost = 65535;
constexpr std::uint64_t kGrowSeed = 0x17195EA;
// The water band laid anew along an old edge reaches this far to each side.
constexpr std::int64_t kBandReach = 6;

Error no_free_number() {
    return Error{ErrorKind::limit, "no island number is free"};
}

Result<const assets::BuildingType*> open_sea(const assets::BuildingTable& buildings) {
    // On success the pointer is never null, so callers dereference it without a check of their
    // own.
    const assets::BuildingType* sea = buildings.by_id(kOpenSea);
    if (sea == nullptr) return Error{ErrorKind::not_found, "no open sea in the buildings"};
    return sea;
}

// Copy, run the operation on the copy, and wrap the changed copy.
template <typename Change>
IslandEdit on_copy(const sim::World& world, std::string_view kind, Change&& change) {
    sim::World copy = world;
    // The change runs before on_copy returns, which is why the callers' lambdas may capture their
    // arguments by reference. An error leaves here, and the copy goes with it before a WorldEdit
    // is made.
    HALVKIT_TRY(std::ignore, change(copy));
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), std::string(kind)));
}

// A rectangle of world cells, wide enough that no edge overflows.
struct Area {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;  // exclusive
    std::int64_t y1 = 0;

    // With x0 at 10 and x1 at 15 the columns 10 to 14 are inside; equal edges hold nothing.
    bool holds(std::int64_t x, std::int64_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Area area_of(std::int64_t x, std::int64_t y, std::uint32_t width, std::uint32_t height) {
    // The sides widen to 64 bits in the sum, so x 4294967295 and width 10 give 4294967305 instead
    // of wrapping to 9.
    return {x, y, x + width, y + height};
}

// The sea island's grid: open sea in both layers, its animation phase running
// along the world's diagonals.
sim::IslandMap sea_map(const assets::BuildingType& sea, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height) {
    sim::IslandMap map(width, height);
    // A piece without animation counts as one frame, which avoids a modulo by zero and leaves
    // every stage at 0.
    const std::uint64_t frames = sea.anim_count == 0 ? 1 : sea.anim_count;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            // The phase comes from world cells, not island cells, so two sea islands side by side
            // continue one pattern.
            const std::uint64_t world_x = std::uint64_t{x} + column;
            const std::uint64_t world_y = std::uint64_t{y} + row;
            sim::MapCell cell;
            cell.graphic = static_cast<std::uint16_t>(sea.gfx);
            cell.rotation = 0;
            // The remainder is taken first, then cut to four bits. World cell (5, 2) with 6 frames
            // gives 2 + 15 = 17, stage 5; a step down adds 1 and a step right adds 3 before the
            // remainder.
            cell.stage = static_cast<std::uint8_t>((world_y + 3 * world_x) % frames & 0x0F);
            cell.owner = sim::kNoPlayer;
            cell.city = sim::kNoCity;
            cell.variant = 0;
            map.cell(column, row) = cell;
            // The ground layer is indexed row by row: column 3 of row 2 in a map 10 wide is entry
            // 23.
            map.ground[static_cast<std::size_t>(row) * width + column] = cell;
            map.touch(column, row);
        }
    }
    return map;
}

sim::WorldIsland sea_island(const assets::BuildingType& sea, std::uint16_t number, std::uint32_t x,
                            std::uint32_t y, std::uint32_t width, std::uint32_t height,
                            std::uint8_t climate) {
    sim::WorldIsland island;
    island.chunk = "INSEL5";
    island.number = number;
    // Nothing is lost in these casts, because add_sea_island has already held both sides to
    // kMaxSeaIslandSide.
    island.width = static_cast<std::uint16_t>(width);
    island.height = static_cast<std::uint16_t>(height);
    // Only provisional: add_island sets the real position through place_at. The x and y given here
    // serve the animation phase alone.
    island.header().x = 0;
    island.header().y = 0;
    island.template_number = 0xFFFF;
    island.size_class = 0;
    // Only the lowest bit is kept, so 2 becomes 0 and 3 becomes 1.
    island.climate = climate & 1;
    island.fertility = kFreshCrops;
    island.no_template = true;
    island.map = sea_map(sea, x, y, width, height);
    return island;
}

// One band of water along an old edge, in the grown island's cells.
struct Band {
    std::int64_t x0, y0, x1, y1;
};

// Finds the old border rows and columns from the new size and the added sides. In a grown map 60
// high with 10 rows added above and 10 below, the old rows are 10 to 49, and the bands run from 4
// to 16 and from 43 to 55. Bounds are signed because a small growth reaches past the map: 2 rows
// on top give a band starting at -4.
std::vector<Band> old_edges(const sim::IslandMap& grown, std::uint32_t left, std::uint32_t top,
                            std::uint32_t right, std::uint32_t bottom) {
    const std::int64_t last_x = std::int64_t{grown.width} - 1;
    const std::int64_t last_y = std::int64_t{grown.height} - 1;
    std::vector<Band> bands;
    // A side that did not grow has no old edge inside the island, so it gets no band.
    if (top != 0)
        bands.push_back({0, std::int64_t{top} - kBandReach, last_x, std::int64_t{top} + kBandReach});
    if (bottom != 0) {
        const std::int64_t edge = last_y - bottom;
        bands.push_back({0, edge - kBandReach, last_x, edge + kBandReach});
    }
    if (left != 0) {
        // Each band spans the whole island, so cells near a corner where two sides grew lie in
        // both bands.
        bands.push_back({std::int64_t{left} - kBandReach, 0, std::int64_t{left} + kBandReach, last_y});
    }
    if (right != 0) {
        const std::int64_t edge = last_x - right;
        bands.push_back({edge - kBandReach, 0, edge + kBandReach, last_y});
    }
    return bands;
}

// Lays the sea depth along the old edges into the copy. The stroke's own
// record of the change is not needed: the copy is the edit.
void deepen_old_edges(sim::World& copy, std::uint64_t island, std::uint32_t left, std::uint32_t top,
                      std::uint32_t right, std::uint32_t bottom, const assets::BuildingTable& buildings) {
    const auto index = static_cast<std::uint16_t>(island);
    // Needs the copy already grown, since the bands are worked out from the new width and height.
    const std::vector<Band> bands = old_edges(copy.islands[island].map, left, top, right, bottom);
    if (bands.empty()) return;
    TerrainStroke stroke(copy, buildings);
    for (const Band& band : bands) {
        // The seed depends only on the island's index, so all bands of one edit share it and
        // repeating the edit uses it again.
        const std::vector<SeaTile> tiles =
            sea_depth(copy, buildings, index, band.x0, band.y0, band.x1, band.y1, kGrowSeed ^ island);
        for (const SeaTile& tile : tiles) {
            // A tile whose id is not in the building table is passed over, and the others are
            // still laid.
            if (const assets::BuildingType* piece = buildings.by_id(tile.id)) {
                stroke.stamp(index, tile.x, tile.y, *piece, tile.rotation, tile.phase);
            }
        }
    }
    (void)stroke.finish("island_grow");
}

// Applied while the value is still 64 bits wide; narrowing first could turn a huge extent into a
// small one.
std::uint64_t capped(std::uint64_t value) {
    return std::min<std::uint64_t>(value, sim::World::kMaxSide);
}

}  // namespace

void place_at(sim::WorldIsland& island, std::uint32_t x, std::uint32_t y) {
    island.x = x;
    island.y = y;
    // An x of 70000 stays whole in the island's own field but becomes 65535 here, where a plain
    // cast would give 4464.
    island.header().x = static_cast<std::uint16_t>(std::min<std::uint64_t>(x, kHeaderMost));
    island.header().y = static_cast<std::uint16_t>(std::min<std::uint64_t>(y, kHeaderMost));
}

IslandEdit add_island(const sim::World& world, sim::WorldIsland island, std::uint32_t x, std::uint32_t y,
                      const assets::BuildingTable& buildings) {
    // A number nobody uses is kept. It is replaced only when an island of this world has it, and
    // the edit is refused when none is left.
    if (world.island_index(island.number)) {
        const std::optional<std::uint16_t> number = world.free_island_number();
        if (!number) return no_free_number();
        island.number = *number;
    }
    place_at(island, x, y);
    // The lambda moves the island out of the parameter, so it can be run only once.
    return on_copy(world, "island_new",
                   [&](sim::World& copy) { return copy.add_island(std::move(island), &buildings); });
}

IslandEdit add_sea_island(const sim::World& world, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t height, std::uint8_t climate,
                          const assets::BuildingTable& buildings) {
    HALVKIT_TRY(const assets::BuildingType* sea, open_sea(buildings));
    const std::optional<std::uint16_t> number = world.free_island_number();
    if (!number) return no_free_number();
    // Checked before sea_island is called, so no grid is built for a refused size and the 16-bit
    // sides there are sure to fit.
    if (width < 1 || width > kMaxSeaIslandSide || height < 1 || height > kMaxSeaIslandSide) {
        return Error{ErrorKind::invalid, "an island of that size cannot be made"};
    }
    return add_island(world, sea_island(*sea, *number, x, y, width, height, climate), x, y, buildings);
}

IslandEdit grow_island(const sim::World& world, std::uint64_t island, std::uint32_t left, std::uint32_t top,
                       std::uint32_t right, std::uint32_t bottom, const assets::BuildingTable& buildings) {
    HALVKIT_TRY(const assets::BuildingType* sea, open_sea(buildings));
    return on_copy(world, "island_grow", [&](sim::World& copy) -> Result<Ok> {
        // A refused growth returns here, so the depth pass below runs only on an island that is
        // there and has its new size.
        HALVKIT_TRY(std::ignore, copy.grow_island(island, left, top, right, bottom, *sea, &buildings));
        deepen_old_edges(copy, island, left, top, right, bottom, buildings);
        return Ok{};
    });
}

IslandEdit merge_islands(const sim::World& world, std::uint64_t first, std::uint64_t second,
                         const assets::BuildingTable& buildings) {
    HALVKIT_TRY(const assets::BuildingType* sea, open_sea(buildings));
    return on_copy(world, "island_merge",
                   [&](sim::World& copy) { return copy.merge_islands(first, second, *sea, &buildings); });
}

IslandEdit move_island(const sim::World& world, std::uint64_t island, std::uint32_t x, std::uint32_t y,
                       const assets::BuildingTable& buildings) {
    return on_copy(world, "island_move",
                   [&](sim::World& copy) { return copy.move_island(island, x, y, &buildings); });
}

IslandEdit rotate_island(const sim::World& world, std::uint64_t island,
                         const assets::BuildingTable& buildings) {
    return on_copy(world, "island_turn",
                   [&](sim::World& copy) { return copy.rotate_island(island, &buildings); });
}

IslandEdit copy_island(const sim::World& world, std::uint64_t island, std::uint32_t x, std::uint32_t y,
                       const assets::BuildingTable& buildings) {
    // Taken from the unchanged world, yet just as free in the copy, because the copy's first
    // change is the one that uses it.
    const std::optional<std::uint16_t> number = world.free_island_number();
    if (!number) return no_free_number();
    return on_copy(world, "island_copy",
                   [&](sim::World& copy) { return copy.copy_island(island, x, y, *number, &buildings); });
}

IslandEdit remove_island(const sim::World& world, std::uint64_t island,
                         const assets::BuildingTable& buildings) {
    return on_copy(world, "island_remove",
                   [&](sim::World& copy) { return copy.remove_island(island, &buildings); });
}

IslandEdit resize_world(const sim::World& world, std::uint32_t width, std::uint32_t height,
                        const assets::BuildingTable& buildings) {
    // Caught before the copy, so that asking for the present size costs nothing and leaves no
    // empty step to undo.
    if (width == world.width && height == world.height) {
        return Error{ErrorKind::damaged, "the map has this size already"};
    }
    return on_copy(world, "world_size",
                   [&](sim::World& copy) { return copy.resize(width, height, &buildings); });
}

bool free_place(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                std::uint32_t height, std::optional<std::uint64_t> island) {
    // Negative positions must be gone before the scan, which casts rows and columns to unsigned.
    if (width == 0 || height == 0 || x < 0 || y < 0) return false;
    const Area area = area_of(x, y, width, height);
    // The far edges are exclusive, so x 90 with width 10 still fits a map 100 wide.
    if (area.x1 > world.width || area.y1 > world.height) return false;
    for (std::int64_t row = area.y0; row < area.y1; ++row) {
        for (std::int64_t column = area.x0; column < area.x1; ++column) {
            const std::uint16_t owner =
                world.cell(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)).island;
            // Comparing with an empty optional is always unequal, so without an island every owned
            // cell blocks the place. With one, its own cells count as sea, which lets it move by
            // less than its own size.
            if (owner != sim::kNoIsland && owner != island) return false;
        }
    }
    return !on_placeholder(world, x, y, width, height, std::nullopt);
}

bool ship_in_way(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                 std::uint32_t height, std::optional<std::uint64_t> island) {
    const Area area = area_of(x, y, width, height);
    std::optional<Area> harbour;
    // An index beyond the list leaves the harbour unset, and then every ship in the rectangle
    // counts.
    if (island && *island < world.islands.size()) {
        const sim::WorldIsland& own = world.islands[*island];
        harbour = area_of(own.x, own.y, own.map.width, own.map.height);
    }
    return std::any_of(world.ships.begin(), world.ships.end(), [&](const sim::Ship& ship) {
        // Say an island 20 wide and high moves from (10, 10) to (15, 10). A ship at (16, 12) is in
        // both rectangles and is ignored; one at (31, 12) is only in the new one and is in the
        // way.
        return area.holds(ship.x, ship.y) && !(harbour && harbour->holds(ship.x, ship.y));
    });
}

MapSize used_size(const sim::World& world) {
    // Starting at 1 gives an empty world a map of one cell instead of none.
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    // Takes exclusive edges, which equal the size needed: an island at 30 with width 20 asks for
    // 50. Things that stand on one cell therefore pass their position plus 1.
    const auto cover = [&](std::uint64_t right, std::uint64_t bottom) {
        width = std::max(width, right);
        height = std::max(height, bottom);
    };
    for (const sim::WorldIsland& island : world.islands) {
        cover(std::uint64_t{island.x} + island.map.width, std::uint64_t{island.y} + island.map.height);
    }
    for (const sim::Ship& ship : world.ships) cover(std::uint64_t{ship.x} + 1, std::uint64_t{ship.y} + 1);
    const auto cell_of = [](std::int32_t fine) {
        // Land units have finer positions, 4096 to a cell: 8191 is in cell 1 and asks for 2, while
        // 8192 is in cell 2 and asks for 3. Negative values are raised to 0 before the cast, which
        // would otherwise make them enormous.
        return (static_cast<std::uint64_t>(std::max<std::int32_t>(fine, 0)) >> 12) + 1;
    };
    for (const sim::Soldier& unit : world.soldiers) cover(cell_of(unit.x), cell_of(unit.y));
    for (const sim::ScenarioMarker& marker : world.markers) {
        cover(std::uint64_t{marker.x} + marker.width, std::uint64_t{marker.y} + marker.height);
    }
    if (world.planned_islands) {
        const auto& list = world.planned_islands->plan.islands;
        for (std::uint64_t index = 0; index < list.size(); ++index) {
            // Placeholders that are no longer open take no room, so they do not hold the map
            // large.
            if (!placeholder_open(world, index)) continue;
            const PlaceholderSize size = placeholder_size(list[index]);
            cover(std::uint64_t{list[index].x} + size.width, std::uint64_t{list[index].y} + size.height);
        }
    }
    return {static_cast<std::uint32_t>(capped(width)), static_cast<std::uint32_t>(capped(height))};
}

}  // namespace tavro::editor
