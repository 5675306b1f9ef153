#pragma once

// Which building types are terrain, how they group, the piece on a tile and
// a piece drawn at random.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

enum class TerrainGroup : std::uint8_t { ground = 0, forest, rock, slope, river, beach, coast, sea };

// A piece as the tools pass it around: a building id and quarter turns.
struct TerrainPiece {
    std::uint32_t id = 0;
    std::uint8_t rotation = 0;

    // The id in the low 32 bits, the rotation in the next 8.
    std::uint64_t word() const { return std::uint64_t{id} | (std::uint64_t{rotation} << 32); }
    static TerrainPiece from_word(std::uint64_t word) {
        return TerrainPiece{static_cast<std::uint32_t>(word), static_cast<std::uint8_t>(word >> 32)};
    }
    friend bool operator==(const TerrainPiece&, const TerrainPiece&) = default;
};

// What removed objects become, and one of the meadow pieces.
inline constexpr std::uint32_t kPlainGround = 22722;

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

// The terrain piece on a world tile: every tile of a larger piece gives its
// id. Nothing off the map, on the open sea, on an empty cell or on anything
// that is no terrain.
std::optional<TerrainPiece> terrain_at(const sim::World& world, const assets::BuildingTable& table,
                                       std::uint32_t x, std::uint32_t y);

// The type of a piece that the fill and replace tools may lay: terrain of
// exactly one tile.
halvkit::core::Result<const assets::BuildingType*> single_piece(const assets::BuildingTable& table,
                                                                TerrainPiece piece);

// A one-tile piece of the group drawn by one SplitMix64 step of `seed`, with
// a rotation when the piece turns; the climate's lowest bit set means the
// south. Nothing when the group has no such piece.
std::optional<TerrainPiece> random_piece(const assets::BuildingTable& table, TerrainGroup group,
                                         std::uint8_t climate, std::uint64_t seed);

inline constexpr std::array<std::uint32_t, 8> kBrushSizes = {1, 2, 3, 5, 7, 9, 13, 17};

}  // namespace tavro::editor
