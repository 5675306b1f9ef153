#pragma once

// Which building types are terrain, how they group, and the brush's tiles.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::editor {

enum class TerrainGroup : std::uint8_t { ground = 0, forest, rock, slope, river, beach, surf, sea };

// Whether a building type is a piece of terrain (forest, ground, rock,
// rivers, sea, coast, beach, slopes) rather than a building.
bool is_terrain(const assets::BuildingTable& table, const assets::BuildingType& type);
std::optional<TerrainGroup> terrain_group(const assets::BuildingTable& table,
                                          const assets::BuildingType& type);
// 0 water, 1 beach, 2 land (every kind that is not water or beach).
std::uint8_t terrain_level(const assets::BuildingType& type);
// The pieces of a group that have a size, by ascending id.
std::vector<const assets::BuildingType*> terrain_pieces(const assets::BuildingTable& table,
                                                        TerrainGroup group);

inline constexpr std::array<std::uint32_t, 8> kBrushSizes = {1, 2, 3, 5, 7, 9, 13, 17};

// The tiles of a size x size square about (x, y), starting (size - 1) / 2 up
// and left, clipped to the map.
std::vector<std::pair<std::uint32_t, std::uint32_t>> brush_tiles(std::uint32_t x, std::uint32_t y,
                                                                 std::uint32_t size, std::uint32_t width,
                                                                 std::uint32_t height);

}  // namespace tavro::editor
