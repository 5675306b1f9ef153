// The land and water brushes: the wanted tiles go into a land mask around
// them, the mask is widened until every cell has a coast piece, and then the
// pieces that no longer fit are laid anew.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/island_shape_ids.h"
#include "editor/sea_depth.h"
#include "editor/terrain_stroke.h"
#include "halvkit/core/random.h"
#include "sim/generation/shapes/island_shape.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

namespace ids = assets::id::island_shape;
using Refusal = TerrainStroke::Refusal;

// Beach kinds 23 to 27 lie outside this range, so wherever the mask asks for land, a beach counts
// as land.
bool water_kind(std::int32_t kind) {
    return kind >= 19 && kind <= 22;
}

template <std::size_t N>
bool listed(const std::array<std::uint32_t, N>& list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// One call's window and its five maps.
struct Shaping {
    Shaping(TerrainStroke& stroke, const sim::World& world, const assets::BuildingTable& table,
            std::uint16_t island, bool land, bool quiet)
        : stroke(stroke), world(world), table(table), island(island), land(land), quiet(quiet) {}

    TerrainStroke& stroke;
    const sim::World& world;
    const assets::BuildingTable& table;
    std::uint16_t island = 0;
    bool land = true;  // the kind being painted
    bool quiet = false;
    std::int64_t w = 0, h = 0;
    bool left = false, top = false, right = false, bottom = false;  // touches the map's edge
    // The window's corners in island cells, both ends included. Until shape_window sets them, x1
    // and y1 lie below x0 and y0, so in_window holds for no cell.
    std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1, stride = 0;
    // One byte per window cell, row by row, indexed through at(). land_map is the planned land,
    // locked marks cells that must keep what they have, fitted those that had a coast piece before
    // painting, painted the wanted tiles that were accepted, and affected the cells repair_mask
    // may flip.
    std::vector<std::uint8_t> land_map, locked, fitted, painted, affected;

    const sim::IslandMap& map() const { return world.islands[island].map; }
    bool in_window(std::int64_t x, std::int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    // There is no bounds check, so the cell must be one that in_window accepts; any other gives
    // the index of a different cell or one past the maps.
    std::size_t at(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>((y - y0) * stride + (x - x0));
    }
    // Reads the island's map, not the mask. Until lay_coast stamps, that is the state before this
    // call, which check_mask relies on for its comparison.
    const assets::BuildingType* piece(std::int64_t x, std::int64_t y) const {
        const sim::MapCell& cell = map().cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        return cell.graphic == sim::MapCell::kEmpty ? nullptr : sim::type_of_graphic(table, cell.graphic);
    }
    // An empty cell counts as water, the same as kinds 19 to 22.
    bool present_land(std::int64_t x, std::int64_t y) const {
        const assets::BuildingType* type = piece(x, y);
        return type != nullptr && !water_kind(type->kind);
    }
    // Beyond a side on the map's edge the outermost cell goes on; beyond any
    // other side lies water.
    bool land_at(std::int64_t x, std::int64_t y) const {
        // With w = 40 and the right side on the map's edge, x = 41 is read as x = 39, so a coast
        // running off the map continues straight; without that edge it is water.
        if (x < 0) {
            if (!left) return false;
            x = 0;
        } else if (x >= w) {
            if (!right) return false;
            x = w - 1;
        }
        if (y < 0) {
            if (!top) return false;
            y = 0;
        } else if (y >= h) {
            if (!bottom) return false;
            y = h - 1;
        }
        // The planned state counts inside the window and the present map outside it, so cells on
        // the window's border still see their real neighbours.
        return in_window(x, y) ? land_map[at(x, y)] != 0 : present_land(x, y);
    }
    // Bit i stands for the neighbour at kDirX[i], kDirY[i]. The bits are read from the mask as it
    // is now, so the result changes as soon as a neighbour is flipped.
    std::uint8_t mask(std::int64_t x, std::int64_t y) const {
        std::uint8_t bits = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            if (land_at(x + kDirX[i], y + kDirY[i])) bits = static_cast<std::uint8_t>(bits | (1u << i));
        }
        return bits;
    }
    std::optional<sim::shapes::CoastPiece> coast(std::int64_t x, std::int64_t y) const {
        return sim::shapes::coast_tile(land_at(x, y), mask(x, y));
    }
    bool fits(std::int64_t x, std::int64_t y) const { return coast(x, y).has_value(); }
    // Without open_edges land must keep one cell from each side: on a 40 wide island x may be 1 to
    // 38. With open_edges a side lying on the map's edge drops that margin, so x = 0 is allowed
    // when left is set.
    bool edge_allows_land(std::int64_t x, std::int64_t y) const {
        const bool open = stroke.open_edges;
        return (x >= 1 || (open && left)) && (x <= w - 2 || (open && right)) && (y >= 1 || (open && top)) &&
               (y <= h - 2 || (open && bottom));
    }
    // Only turning a cell into land is bound by the edge rule; water may go right up to the
    // island's side. The cell must be inside the window, since at() is called before any test.
    bool may_change(std::int64_t x, std::int64_t y, bool value) const {
        const std::size_t i = at(x, y);
        return affected[i] != 0 && locked[i] == 0 && (!value || edge_allows_land(x, y));
    }
};

// The window: the tiles' bounding box and four cells around it, on the island.
bool shape_window(Shaping& s, std::span<const TerrainStroke::ShapeTile> tiles) {
    const sim::WorldIsland& owner = s.world.islands[s.island];
    s.w = owner.map.width;
    s.h = owner.map.height;
    // Whether the island's rectangle reaches the world's border on each side; land_at and
    // edge_allows_land treat such a side differently from one facing the sea.
    s.left = owner.x == 0;
    s.top = owner.y == 0;
    s.right = std::int64_t{owner.x} + s.w >= std::int64_t{s.world.width};
    s.bottom = std::int64_t{owner.y} + s.h >= std::int64_t{s.world.height};
    // Reads the first tile unasked, so the list must not be empty; shape_tiles turns empty lists
    // away.
    std::int64_t lx = tiles[0].x, ly = tiles[0].y, hx = tiles[0].x, hy = tiles[0].y;
    for (const TerrainStroke::ShapeTile& tile : tiles) {
        lx = std::min<std::int64_t>(lx, tile.x);
        ly = std::min<std::int64_t>(ly, tile.y);
        hx = std::max<std::int64_t>(hx, tile.x);
        hy = std::max<std::int64_t>(hy, tile.y);
    }
    // Tiles from x = 10 to 12 give a window from 6 to 16, a stride of 11, clipped to the island.
    s.x0 = std::max<std::int64_t>(lx - 4, 0);
    s.y0 = std::max<std::int64_t>(ly - 4, 0);
    s.x1 = std::min<std::int64_t>(hx + 4, s.w - 1);
    s.y1 = std::min<std::int64_t>(hy + 4, s.h - 1);
    // Happens when the tiles lie well off the island: x = 50 on a 40 wide island gives x0 = 46 and
    // x1 = 39.
    if (s.x0 > s.x1 || s.y0 > s.y1) return false;
    s.stride = s.x1 - s.x0 + 1;
    const auto cells = static_cast<std::size_t>(s.stride * (s.y1 - s.y0 + 1));
    for (std::vector<std::uint8_t>* map : {&s.land_map, &s.locked, &s.fitted, &s.painted, &s.affected}) {
        map->assign(cells, 0);
    }
    return true;
}

// The present land, the cells that must stay, and which cells fit now.
void mask_window(Shaping& s) {
    for (std::int64_t y = s.y0; y <= s.y1; ++y) {
        for (std::int64_t x = s.x0; x <= s.x1; ++x) {
            const std::size_t i = s.at(x, y);
            s.land_map[i] = s.present_land(x, y) ? 1 : 0;
            // The window's outermost line is locked unless it is also the island's own border.
            // Cells beyond it are not rechecked, so changing the line could leave them with a
            // coast that no longer matches.
            const bool rim = (x == s.x0 && s.x0 > 0) || (y == s.y0 && s.y0 > 0) ||
                             (x == s.x1 && s.x1 < s.w - 1) || (y == s.y1 && s.y1 < s.h - 1);
            s.locked[i] = rim || s.stroke.refusal(s.island, x, y) != Refusal::none ? 1 : 0;
        }
    }
    // Needs its own pass: fits() looks at all eight neighbours, and during the first pass the
    // cells further on would still read as water.
    for (std::int64_t y = s.y0; y <= s.y1; ++y) {
        for (std::int64_t x = s.x0; x <= s.x1; ++x) s.fitted[s.at(x, y)] = s.fits(x, y) ? 1 : 0;
    }
}

// The wanted tiles into the mask, and the cells the repair may change;
// false when none could be painted.
bool paint_wanted(Shaping& s, std::span<const TerrainStroke::ShapeTile> tiles) {
    bool any = false;
    for (const TerrainStroke::ShapeTile& tile : tiles) {
        // The window is clipped to the island, so tiles off the island are dropped here without a
        // refusal.
        if (!s.in_window(tile.x, tile.y)) continue;
        const std::size_t i = s.at(tile.x, tile.y);
        if (s.locked[i] == 0 && (!tile.land || s.edge_allows_land(tile.x, tile.y))) {
            s.land_map[i] = tile.land ? 1 : 0;
            s.painted[i] = 1;
            any = true;
        } else if (!s.quiet) {
            // Wanted tiles lie four cells inside any rim line, so a rejected tile that has no
            // refusal of its own was land too close to the edge.
            const Refusal refused = s.stroke.refusal(s.island, tile.x, tile.y);
            s.stroke.note(refused != Refusal::none ? refused : Refusal::edge);
        }
    }
    if (!any) return false;
    for (std::int64_t y = s.y0; y <= s.y1; ++y) {
        for (std::int64_t x = s.x0; x <= s.x1; ++x) {
            if (s.painted[s.at(x, y)] == 0) continue;
            // In quiet mode the repair may touch just the painted tiles themselves. Otherwise one
            // painted tile at (10, 10) opens the block from (9, 9) to (11, 11), as far as locked
            // allows.
            if (s.quiet) {
                s.affected[s.at(x, y)] = 1;
                continue;
            }
            for (std::int64_t ny = std::max(y - 1, s.y0); ny <= std::min(y + 1, s.y1); ++ny) {
                for (std::int64_t nx = std::max(x - 1, s.x0); nx <= std::min(x + 1, s.x1); ++nx) {
                    s.affected[s.at(nx, ny)] = 1;
                }
            }
        }
    }
    return true;
}

// Widens what is too narrow for a coast piece, in at most 16 passes; a pass
// turns a cell back to the other kind only when it has changed nothing else.
void repair_mask(Shaping& s) {
    const auto value = static_cast<std::uint8_t>(s.land ? 1 : 0);
    // Flips take effect at once, so later cells in the same pass already see them. The limit
    // guarantees an end even if cells keep being flipped back and forth; what still does not fit
    // is left for check_mask to judge.
    for (int pass = 0; pass < 16; ++pass) {
        bool changed = false;
        for (std::int64_t y = s.y0; y <= s.y1; ++y) {
            for (std::int64_t x = s.x0; x <= s.x1; ++x) {
                if (s.fits(x, y)) continue;
                bool stuck = false;
                // The cell itself is tried first. If it is of the other kind but may not change,
                // it is stuck and the remaining hope is to change its neighbours.
                if (s.land_at(x, y) != s.land) {
                    if (s.may_change(x, y, s.land)) {
                        s.land_map[s.at(x, y)] = value;
                        changed = true;
                        continue;
                    }
                    stuck = true;
                }
                // Turns each neighbour of the other kind that may change, so when painting land a
                // one-cell spit grows thicker instead of vanishing.
                for (std::size_t d = 0; d < 8; ++d) {
                    const std::int64_t nx = x + kDirX[d], ny = y + kDirY[d];
                    if (!s.in_window(nx, ny) || s.land_at(nx, ny) == s.land) continue;
                    if (s.may_change(nx, ny, s.land)) {
                        s.land_map[s.at(nx, ny)] = value;
                        changed = true;
                    }
                }
                // Last resort, at most once per pass because it sets changed. Painted tiles are
                // exempt, so the wanted shape is not undone. In quiet mode the affected cells are
                // exactly the painted ones, so this step cannot happen there.
                if (!stuck && !changed && s.painted[s.at(x, y)] == 0 && s.may_change(x, y, !s.land)) {
                    s.land_map[s.at(x, y)] = static_cast<std::uint8_t>(value ^ 1);
                    changed = true;
                }
            }
        }
        if (!changed) break;
    }
}

// Whether every cell that fitted still fits (in quiet mode also every
// changed cell); refused with `shape` otherwise. Sets whether the mask moved.
bool check_mask(Shaping& s, bool& moved) {
    moved = false;
    for (std::int64_t y = s.y0; y <= s.y1; ++y) {
        for (std::int64_t x = s.x0; x <= s.x1; ++x) {
            const std::size_t i = s.at(x, y);
            const bool differs = (s.land_map[i] != 0) != s.present_land(x, y);
            // A cell that already had no coast piece before the stroke is tolerated, so old
            // irregular spots do not block painting nearby.
            if ((s.fitted[i] != 0 || (s.quiet && differs)) && !s.fits(x, y)) {
                s.stroke.note(Refusal::shape);
                return false;
            }
        }
    }
    // Compares with the map, which is still untouched at this point; after lay_coast the answer
    // would be meaningless.
    for (std::int64_t y = s.y0; y <= s.y1 && !moved; ++y) {
        for (std::int64_t x = s.x0; x <= s.x1 && !moved; ++x) {
            moved = (s.land_map[s.at(x, y)] != 0) != s.present_land(x, y);
        }
    }
    return true;
}

// The first of the ids that the table holds.
const assets::BuildingType* first_held(const assets::BuildingTable& table,
                                       std::initializer_list<std::uint32_t> ids) {
    for (const std::uint32_t id : ids) {
        if (const assets::BuildingType* type = table.by_id(id)) return type;
    }
    return nullptr;
}

// Tries every id once, wrapping at the end: with five ids and start 3 the order is 3, 4, 0, 1, 2.
// A table lacking some pieces therefore still gets one that it holds.
template <std::size_t N>
const assets::BuildingType* first_held_from(const assets::BuildingTable& table,
                                            const std::array<std::uint32_t, N>& list, std::uint64_t start) {
    for (std::uint64_t k = 0; k < N; ++k) {
        if (const assets::BuildingType* type = table.by_id(list[(start + k) % N])) return type;
    }
    return nullptr;
}

// The piece a cell needs, or null when what lies there stays.
const assets::BuildingType* coast_piece(const Shaping& s, const assets::BuildingType* present,
                                        std::uint8_t present_rotation, bool is_land,
                                        const std::optional<sim::shapes::CoastPiece>& coast,
                                        std::uint64_t hash, std::uint8_t& rotation) {
    const assets::BuildingTable& table = s.table;
    rotation = 0;
    // No coast piece exists for this surrounding, so just the kind is put right: planned land that
    // is empty or water becomes plain ground, planned water that holds no water piece becomes
    // shallow water.
    if (!coast) {
        const bool water_piece = present != nullptr && water_kind(present->kind);
        if (is_land && (present == nullptr || water_piece)) return table.by_id(kPlainGround);
        if (!is_land && !water_piece) return table.by_id(ids::kShallowWater);
        return nullptr;
    }
    rotation = coast->rotation;
    const std::uint32_t id = present == nullptr ? 0 : present->id;
    const std::int32_t kind = present == nullptr ? -1 : present->kind;
    // A piece of the right sort stays only if it also faces the right way; this keeps existing
    // variety instead of drawing a new piece for each cell.
    const bool turned = present != nullptr && present_rotation == coast->rotation;
    switch (coast->kind) {
        case sim::shapes::CoastKind::interior:
            rotation = 0;
            // Inland cells that hold water or a beach kind become plain ground, except kind 24,
            // which stays, as do forest, rock and other land.
            if (present == nullptr || (kind >= 19 && kind <= 23) || (kind >= 25 && kind <= 27)) {
                return table.by_id(kPlainGround);
            }
            return nullptr;
        case sim::shapes::CoastKind::beach:
            if (turned && (listed(ids::kBeach, id) || kind == 24 || kind == 27)) return nullptr;
            return first_held_from(table, ids::kBeach, hash % 9);
        case sim::shapes::CoastKind::outer_corner:
            if (turned && listed(ids::kOuterCorner, id)) return nullptr;
            // The hash picks one of two and the other is the fallback: an odd hash tries index 1,
            // then 0.
            return first_held(table, {ids::kOuterCorner[hash & 1], ids::kOuterCorner[(hash & 1) ^ 1]});
        case sim::shapes::CoastKind::inner_corner:
            if (turned && listed(ids::kInnerCorner, id)) return nullptr;
            // Covers all four indices once: a hash ending in 2 gives 2, 3, 0, 1. The hash is
            // unsigned, so subtracting one from 0 wraps and still yields 3.
            return first_held(table, {ids::kInnerCorner[hash & 3], ids::kInnerCorner[(hash + 1) & 3],
                                      ids::kInnerCorner[(hash & 3) ^ 2], ids::kInnerCorner[(hash - 1) & 3]});
        case sim::shapes::CoastKind::open_water:
            rotation = 0;
            // Any piece of kind 19 stays, whatever its id or rotation, so existing deep water is
            // not flattened to shallow.
            if (kind == 19) return nullptr;
            return table.by_id(ids::kShallowWater);
        case sim::shapes::CoastKind::surf:
            if (turned && (listed(ids::kSurf, id) || kind == 22)) return nullptr;
            return first_held_from(table, ids::kSurf, hash % 5);
        case sim::shapes::CoastKind::surf_corner:
            if (turned && listed(ids::kSurfCorner, id)) return nullptr;
            return table.by_id(ids::kSurfCorner[0]);
        case sim::shapes::CoastKind::surf_bay:
            if (turned && listed(ids::kSurfBay, id)) return nullptr;
            return first_held(table, {ids::kSurfBay[hash & 1], ids::kSurfBay[(hash & 1) ^ 1]});
    }
    return nullptr;
}

// Lays beach, surf, sea and plain ground where the present pieces no longer
// fit the mask.
void lay_coast(Shaping& s, std::uint64_t seed) {
    for (std::int64_t y = s.y0; y <= s.y1; ++y) {
        for (std::int64_t x = s.x0; x <= s.x1; ++x) {
            if (s.locked[s.at(x, y)] != 0) continue;
            const bool is_land = s.land_at(x, y);
            // Depends on nothing but the island cell and the seed, so the same seed gives the same
            // choice for a cell whatever order or window it is reached in.
            const std::uint64_t hash = halvkit::core::splitmix64(
                ((static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint64_t>(y)) ^ seed);
            // Water gets a phase from 0 to 5, taken from bits 20 and up so it is not tied to the
            // low bits that choose the piece.
            const auto phase = static_cast<std::uint8_t>(is_land ? 0 : (hash >> 20) % 6);
            const sim::MapCell& cell =
                s.map().cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            std::uint8_t rotation = 0;
            // Whether the cell is land comes from the mask, while the present piece comes from the
            // map; their mismatch is what makes a new piece necessary. A null result also covers
            // an id missing from the table, and the cell then stays.
            const assets::BuildingType* piece =
                coast_piece(s, s.piece(x, y), static_cast<std::uint8_t>(cell.rotation & 3), is_land,
                            sim::shapes::coast_tile(is_land, s.mask(x, y)), hash, rotation);
            if (piece != nullptr) (void)s.stroke.stamp(s.island, x, y, *piece, rotation, phase);
        }
    }
}

// The sea depth six cells around the window.
void deepen_around(Shaping& s, std::uint64_t seed) {
    // Runs on the world after lay_coast has written the new coast. The six cells of margin reach
    // past the window, and stamp refuses any tile off the island.
    for (const SeaTile& tile :
         sea_depth(s.world, s.table, s.island, s.x0 - 6, s.y0 - 6, s.x1 + 6, s.y1 + 6, seed)) {
        if (const assets::BuildingType* type = s.table.by_id(tile.id)) {
            (void)s.stroke.stamp(s.island, tile.x, tile.y, *type, tile.rotation, tile.phase);
        }
    }
}

}  // namespace

bool TerrainStroke::shape(std::uint16_t island, Tiles tiles, bool land, std::uint64_t seed) {
    std::vector<ShapeTile> wanted;
    wanted.reserve(tiles.size());
    for (const auto& [x, y] : tiles) wanted.push_back(ShapeTile{x, y, land});
    return shape_tiles(island, wanted, land, seed, false);
}

// Each tile is wanted as what it already is, so painting changes nothing and the repair alone does
// the work. With land as the kind, it can fill water cells among the tiles but does not take land
// away.
bool TerrainStroke::tidy_coast(std::uint16_t island, Tiles tiles, std::uint64_t seed) {
    if (island >= world.islands.size()) return false;
    const sim::IslandMap& map = world.islands[island].map;
    std::vector<ShapeTile> wanted;
    wanted.reserve(tiles.size());
    for (const auto& [x, y] : tiles) {
        if (x >= map.width || y >= map.height) continue;
        const sim::MapCell& cell = map.cell(x, y);
        const assets::BuildingType* type =
            cell.graphic == sim::MapCell::kEmpty ? nullptr : sim::type_of_graphic(buildings, cell.graphic);
        wanted.push_back(ShapeTile{x, y, type != nullptr && !water_kind(type->kind)});
    }
    return shape_tiles(island, wanted, true, seed, true);
}

bool TerrainStroke::shape_tiles(std::uint16_t island, std::span<const ShapeTile> tiles, bool land,
                                std::uint64_t seed, bool quiet) {
    if (island >= world.islands.size() || tiles.empty()) return false;
    Shaping s(*this, world, buildings, island, land, quiet);
    if (!shape_window(s, tiles)) return false;
    mask_window(s);
    // Up to check_mask everything happens in the mask, so each of these early returns leaves the
    // map untouched.
    if (!paint_wanted(s, tiles)) return false;
    repair_mask(s);
    bool moved = false;
    if (!check_mask(s, moved)) return false;
    // The flag is cleared so that it tells whether this call wrote anything, then merged with the
    // earlier state to keep the stroke's own record.
    const bool changed_before = changed;
    changed = false;
    // Coast work swaps water, beach and land for each other, which stamp would otherwise refuse
    // with Refusal::level. It is false again on return, so a caller that needs it must set it
    // afterwards.
    any_level = true;
    lay_coast(s, seed);
    // If no cell changed between land and water, the depth around the window can stay as it is;
    // quiet mode has it redone regardless.
    if (moved || quiet) deepen_around(s, seed);
    any_level = false;
    const bool wrote = changed;
    changed = wrote || changed_before;
    return wrote;
}

}  // namespace tavro::editor
