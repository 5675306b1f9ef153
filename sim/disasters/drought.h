#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;
struct Rules;

// What a drought did to an island.
struct IslandEvent {
    enum class Kind : std::uint8_t {
        drought_started = 0,
        drought_over = 1,
        crops_withered = 2,
        crops_recovered = 3
    };

    Kind kind = Kind::drought_started;
    std::uint16_t island = 0;
    std::uint32_t count = 0;  // withered or recovered: the number of tiles

    friend bool operator==(const IslandEvent&, const IslandEvent&) = default;
};

// Set in World::drought_pattern once its phase (the low five bits) is drawn.
inline constexpr std::uint16_t kDroughtPhaseDrawn = 256;

// The game's drought level, 0 to 3, from the rules or else the game.
std::uint8_t drought_level(const World& world, const Rules& rules);

// Starts a drought of that strength on an existing island.
void start_drought(World& world, std::uint16_t island, std::uint8_t strength, std::uint64_t duration_ms,
                   std::vector<IslandEvent>* events);

// One turn of every island whose flag in `due` is set (every island when
// `due` is null): droughts start, wither crops and end. `reserved` answers
// whether a walker holds a tile.
void advance_island_events(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                           const std::function<bool(std::uint16_t island, TilePos tile)>& reserved,
                           std::vector<IslandEvent>* events, const std::vector<bool>* due);

}  // namespace tavro::sim
