#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/island_file.h"
#include "sim/generation/world_settings.h"

namespace tavro::sim::shapes {

// What one island of its own shape is to look like. The world generator fills
// it from the landscape; the map editor fills the sides, climate, size class,
// number, mountains and seed.
struct ShapeRequest {
    std::uint16_t width = 0;   // used clamped to 16..1000
    std::uint16_t height = 0;  // used clamped to 16..1000
    std::uint8_t climate = 0;  // 0 north, 1 south
    // Building ids of a package climate's trees and ground; empty: the
    // built-in forest and ground.
    std::vector<std::uint32_t> trees;
    std::vector<std::uint32_t> ground;
    std::uint8_t size_class = 0;  // written as at most 4
    // Written to the header and every tile; selects the random stream.
    std::uint8_t number = 0;
    std::uint8_t big_mountains = 0;    // 4 x 4
    std::uint8_t small_mountains = 0;  // 3 x 3
    std::uint8_t volcano = 0;          // non-zero: one volcano
    std::uint8_t lakes = 0;
    std::uint8_t lake_mountains = 255;  // at most this many lakes get a mountain beside them
    Roughness coast = Roughness::natural;
    bool branched = false;
    std::uint8_t forest = 1;  // 0 little, 1 normal, 2 much
    // Wanted land in per mille of the outline's inner cells; 0: the default.
    std::uint16_t land_share = 0;
    std::uint64_t seed = 0;
};

enum class CoastKind : std::uint8_t {
    interior = 0,      // land with land on all eight sides
    beach = 1,         // land with one straight water side
    outer_corner = 2,  // land with two adjacent water sides
    inner_corner = 3,  // land with land on all four sides and one water diagonal
    open_water = 4,    // water with no land among its eight neighbours
    surf = 5,          // water with one straight land side
    surf_corner = 6,   // water whose only land neighbour is one diagonal
    surf_bay = 7,      // water with two adjacent land sides and land between them
};

struct CoastPiece {
    CoastKind kind = CoastKind::interior;
    std::uint8_t rotation = 0;  // 0..3

    friend bool operator==(const CoastPiece&, const CoastPiece&) = default;
};

// The coast or water piece that shows a tile of that land value whose eight
// neighbours' land is `mask` (bit 0 north, then clockwise); none when no piece
// of Halvoria's can show it.
std::optional<CoastPiece> coast_tile(bool land, std::uint8_t mask);

// The island the request describes, in Halvoria's island format: an INSEL5
// header and one tile layer. The same request always gives the same island,
// on every machine and from any thread.
assets::Island make_island(const ShapeRequest& request);

}  // namespace tavro::sim::shapes
