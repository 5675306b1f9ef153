/*
 * Cuts a rectangle out of an island's map as a grid of land flags plus a list of whole pieces, and
 * makes turned and mirrored copies of such a clip. The two transforms need no world: they move
 * flags and piece origins by coordinate arithmetic and take footprint sizes from the type table.
 * Each result is a fresh clip, left empty when the input is unusable, with its pieces ordered by
 * row and then column.
 */
#include "editor/terrain_clip.h"

#include <algorithm>
#include <optional>

#include "assets/building_table.h"
#include "editor/terrain_pieces.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

// Forest, ground, rock, rivers on land and slopes: what a clip carries.
bool copied_kind(std::int32_t kind) {
    // Kinds 22 and 24 also count as river in terrain_group but stay out here, since terrain_level
    // puts them below the level of land pieces.
    switch (kind) {
        case 10:
        case 11:
        case 15:
        case 16:
        case 17:
        case 31:
        case 32:
        case 33:
            return true;
        default:
            return false;
    }
}

struct Footprint {
    std::uint64_t w = 0;
    std::uint64_t h = 0;
};

Footprint footprint(const assets::BuildingType& type, std::uint8_t rotation) {
    // An odd number of quarter turns swaps the sides: a 2 by 3 type at rotation 1 covers 3 by 2.
    const bool odd = (rotation & 1) != 0;
    return {odd ? type.size_y : type.size_x, odd ? type.size_x : type.size_y};
}

// Whether the piece's footprint lies wholly inside the clip.
bool inside(const TerrainClip& clip, const TerrainClip::Piece& piece, const assets::BuildingType& type) {
    const Footprint f = footprint(type, piece.rotation);
    // The sums are 64 bits wide, so an origin near the 32-bit limit cannot wrap round and pass as
    // inside.
    return std::uint64_t{piece.x} + f.w <= clip.width && std::uint64_t{piece.y} + f.h <= clip.height;
}

bool sound(const TerrainClip& clip) {
    // The transforms index land by width and height, so a clip whose flag count disagrees with
    // them must be turned away first.
    return clip.width != 0 && clip.height != 0 &&
           clip.land.size() == std::uint64_t{clip.width} * std::uint64_t{clip.height};
}

void sort_pieces(std::vector<TerrainClip::Piece>& pieces) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const TerrainClip::Piece& a, const TerrainClip::Piece& b) {
                         return a.y != b.y ? a.y < b.y : a.x < b.x;
                     });
}

}  // namespace

TerrainClip copy_terrain(const sim::World& world, const assets::BuildingTable& table, std::uint16_t island,
                         std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    TerrainClip clip;
    if (island >= world.islands.size()) return clip;
    const sim::IslandMap& map = world.islands[island].map;
    if (map.width == 0 || map.height == 0) return clip;
    // Only the far corner is clamped. A rectangle that starts beyond the island then has x0 > x1
    // or y0 > y1 and gives the empty clip.
    x1 = std::min<std::uint32_t>(x1, map.width - 1u);
    y1 = std::min<std::uint32_t>(y1, map.height - 1u);
    if (x0 > x1 || y0 > y1) return clip;
    clip.width = x1 - x0 + 1;
    clip.height = y1 - y0 + 1;
    clip.land.assign(std::size_t{clip.width} * clip.height, 0);
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = x0; x <= x1; ++x) {
            const sim::MapCell& cell = map.cell(x, y);
            const assets::BuildingType* type =
                cell.graphic == sim::MapCell::kEmpty ? nullptr : sim::type_of_graphic(table, cell.graphic);
            if (type == nullptr) continue;
            // Kinds 19 to 22, the ones at terrain_level 0, are not land. Cells that are empty or
            // of unknown type keep the 0 from assign.
            clip.land[std::size_t{y - y0} * clip.width + (x - x0)] =
                type->kind < 19 || type->kind > 22 ? 1 : 0;
            if (!copied_kind(type->kind) || !is_terrain(table, *type)) continue;
            const sim::SubTile origin = map.sub_tile(table, x, y);
            // Only the cell that is its own origin records the piece, so a piece over four cells
            // is listed once. A piece starting left of or above the rectangle is never listed,
            // though its cells still set land flags.
            if (origin.type != type || origin.x != x || origin.y != y) continue;
            const auto rotation = static_cast<std::uint8_t>(cell.rotation & 3);
            const Footprint f = footprint(*type, rotation);
            // With x1 = 5, a piece two wide at x = 5 would end at 6 and is dropped.
            if (f.w == 0 || f.h == 0 || x + f.w - 1 > x1 || y + f.h - 1 > y1) continue;
            clip.pieces.push_back(TerrainClip::Piece{type->id, rotation, x - x0, y - y0});
        }
    }
    return clip;
}

TerrainClip turned(const TerrainClip& clip, const assets::BuildingTable& table) {
    TerrainClip out;
    if (!sound(clip)) return out;
    out.width = clip.height;
    out.height = clip.width;
    out.land.assign(clip.land.size(), 0);
    for (std::uint32_t y = 0; y < clip.height; ++y) {
        for (std::uint32_t x = 0; x < clip.width; ++x) {
            // In a clip 3 wide and 2 high, (2, 0) moves to column 1 of row 2, index 2 * 2 + 1 = 5
            // of the new grid.
            out.land[std::size_t{x} * out.width + (clip.height - 1 - y)] =
                clip.land[std::size_t{y} * clip.width + x];
        }
    }
    for (const TerrainClip::Piece& piece : clip.pieces) {
        const assets::BuildingType* type = table.by_id(piece.id);
        // Being inside the clip also keeps the subtraction for the new x from going below zero.
        if (type == nullptr || !inside(clip, piece, *type)) continue;
        // The footprint's height before the turn. Its bottom row becomes the leftmost column: in a
        // clip 5 high, a piece on rows 1 and 2 lands on columns 3 and 2, so its new x is 5 - 2 - 1
        // = 2.
        const std::uint32_t extent = (piece.rotation & 1) != 0 ? type->size_x : type->size_y;
        out.pieces.push_back(TerrainClip::Piece{type->id, static_cast<std::uint8_t>((piece.rotation + 1) & 3),
                                                clip.height - extent - piece.y, piece.x});
    }
    sort_pieces(out.pieces);
    return out;
}

TerrainClip mirrored(const TerrainClip& clip, const assets::BuildingTable& table) {
    TerrainClip out;
    if (!sound(clip)) return out;
    out.width = clip.width;
    out.height = clip.height;
    out.land.assign(clip.land.size(), 0);
    for (std::uint32_t y = 0; y < clip.height; ++y) {
        for (std::uint32_t x = 0; x < clip.width; ++x) {
            out.land[std::size_t{y} * clip.width + (clip.width - 1 - x)] =
                clip.land[std::size_t{y} * clip.width + x];
        }
    }
    for (const TerrainClip::Piece& piece : clip.pieces) {
        const assets::BuildingType* type = table.by_id(piece.id);
        if (type == nullptr || type->size_x != 1 || type->size_y != 1 || !inside(clip, piece, *type))
            continue;
        const std::optional<TerrainGroup> group = terrain_group(table, *type);
        if (group == TerrainGroup::slope || group == TerrainGroup::river) continue;
        // Mirroring swaps rotations 1 and 3 and leaves 0 and 2: (4 - 1) & 3 = 3, (4 - 0) & 3 = 0.
        // A type without rotations keeps its stored value.
        const auto rotation =
            static_cast<std::uint8_t>(type->rotations != 0 ? (4 - piece.rotation) & 3 : piece.rotation);
        out.pieces.push_back(TerrainClip::Piece{type->id, rotation, clip.width - 1 - piece.x, piece.y});
    }
    sort_pieces(out.pieces);
    return out;
}

}  // namespace tavro::editor
