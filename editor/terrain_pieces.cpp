#include "editor/terrain_pieces.h"

#include <algorithm>

#include "assets/building_table.h"
#include "sim/world/island_map.h"

namespace tavro::editor {

namespace {

std::optional<TerrainGroup> group_of_kind(std::int32_t kind) {
    switch (kind) {
        case 10:
            return TerrainGroup::forest;
        case 11:
            return TerrainGroup::ground;
        case 15:
            return TerrainGroup::rock;
        case 16:
        case 17:
        case 22:
        case 24:
            return TerrainGroup::river;
        case 19:
            return TerrainGroup::sea;
        case 20:
        case 21:
            return TerrainGroup::surf;
        case 23:
        case 25:
        case 26:
        case 27:
            return TerrainGroup::beach;
        case 31:
        case 32:
        case 33:
            return TerrainGroup::slope;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool is_terrain(const assets::BuildingTable& table, const assets::BuildingType& type) {
    return terrain_group(table, type).has_value();
}

std::optional<TerrainGroup> terrain_group(const assets::BuildingTable& table,
                                          const assets::BuildingType& type) {
    const std::optional<TerrainGroup> group = group_of_kind(type.kind);
    if (!group || sim::territory_building(table, type)) return std::nullopt;
    return group;
}

std::uint8_t terrain_level(const assets::BuildingType& type) {
    if (type.kind >= 19 && type.kind <= 22) return 0;
    if (type.kind >= 23 && type.kind <= 27) return 1;
    return 2;
}

std::vector<const assets::BuildingType*> terrain_pieces(const assets::BuildingTable& table,
                                                        TerrainGroup group) {
    std::vector<const assets::BuildingType*> pieces;
    for (const assets::BuildingType& type : table.types) {
        if (type.id != 0 && type.size_x != 0 && type.size_y != 0 && terrain_group(table, type) == group) {
            pieces.push_back(&type);
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    return pieces;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> brush_tiles(std::uint32_t x, std::uint32_t y,
                                                                 std::uint32_t size, std::uint32_t width,
                                                                 std::uint32_t height) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    if (size == 0) return tiles;
    const std::int64_t back = (std::int64_t{size} - 1) / 2;
    for (std::int64_t ty = std::int64_t{y} - back; ty < std::int64_t{y} - back + size; ++ty) {
        for (std::int64_t tx = std::int64_t{x} - back; tx < std::int64_t{x} - back + size; ++tx) {
            if (tx >= 0 && ty >= 0 && tx < width && ty < height) {
                tiles.emplace_back(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
            }
        }
    }
    return tiles;
}

}  // namespace tavro::editor
