#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/paths/catchment.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::app {

// The circles the map lights for a selected building: its own first, then
// those of the player's other buildings of the type on the island, each with
// the island tile it belongs to.
struct CatchmentCircles {
    const assets::BuildingType* type = nullptr;
    std::vector<sim::Catchment> circles;
    std::vector<sim::TilePos> positions;
};

// Whether the map shows what a building of the type serves: houses never do,
// nor buildings without a radius.
bool shows_catchment(const assets::BuildingType& type);

// The circles of the player's building at island tile (x, y), and with
// `same_type` those of the player's other buildings of its type on the island.
// None for a tile without such a building.
std::optional<CatchmentCircles> catchment_circles(const sim::World& world, const assets::BuildingTable& table,
                                                  std::uint8_t player, std::uint16_t island, std::uint16_t x,
                                                  std::uint16_t y, bool same_type);

// The Kontor tile of the foreign city whose Kontor or market stands at island
// tile (x, y), when the player may trade with that city's owner.
std::optional<sim::TilePos> foreign_trade_kontor(const sim::World& world, const assets::BuildingTable& table,
                                                 std::uint8_t player, std::uint16_t island, std::uint16_t x,
                                                 std::uint16_t y);

}  // namespace tavro::app
