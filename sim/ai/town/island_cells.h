#pragma once

// Reading an island's cached tiles by position, as the coast walks and the
// edge tasks do.
#include <cstddef>
#include <cstdint>

#include "sim/ai/engine.h"

namespace tavro::sim::ai {

// The cached tile at (x, y); an empty one off the grid.
inline const Tile& cell_at(const Engine::IslandTiles& cells, std::int64_t x, std::int64_t y) {
    static const Tile none{};
    if (x < 0 || y < 0 || x >= cells.width) return none;
    const std::size_t index = static_cast<std::size_t>(y) * cells.width + static_cast<std::size_t>(x);
    return index < cells.tiles.size() ? cells.tiles[index] : none;
}

// Whether the tile holds something of the player's city.
inline bool own_tile(const Tile& t, const AiPlayer& p) {
    return t.type != nullptr && t.city == p.city_number;
}

}  // namespace tavro::sim::ai
