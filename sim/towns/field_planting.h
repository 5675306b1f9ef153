#pragma once

#include <cstdint>
#include <optional>

#include "sim/orders/command.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

struct World;

// A free tile of a farm's catchment, with its squared distance from the
// catchment's centre block.
struct Spot {
    std::int32_t distance = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Spot&, const Spot&) = default;
};

// The order that plants the field `field_id` on every free spot of the
// catchment of the farm covering the tile `farm`, nearest spots first; `seed`
// varies the variants of trees. Empty when the farm does not farm that field;
// an order without items when no spot is free.
std::optional<BuildOrder> plant_fields_order(const World& world, const assets::BuildingTable& table,
                                             std::uint8_t player, std::uint16_t island, TilePos farm,
                                             std::uint32_t field_id, std::uint32_t seed);

}  // namespace tavro::sim
