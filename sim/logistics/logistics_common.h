#pragma once

// Limits, numbers and small sums that the walker files share.

#include <algorithm>
#include <cstdint>

#include "sim/world/island_map.h"
#include "sim/world/tile_pos.h"

namespace tavro::sim::logistics_common {

inline constexpr std::uint64_t kMost16 = 0xFFFF;
inline constexpr std::uint64_t kMost32 = 0xFFFFFFFF;
inline constexpr std::uint32_t kTon = 32;
inline constexpr std::uint8_t kDeliveryOff = 0x10;

// The production kinds that walkers treat apart (the object tables' numbers).
namespace production_kind {
inline constexpr std::int32_t kWorkshop = 1, kPlantation = 2, kMine = 3, kPasture = 4, kFishery = 6,
                              kMarket = 7, kKontor = 8, kRipe = 9, kQuarry = 11, kClinic = 22, kWell = 26,
                              kMainBuilding = 30;
}  // namespace production_kind

inline bool on_map(const IslandMap& map, TilePos tile) {
    return tile.x >= 0 && tile.y >= 0 && static_cast<std::uint32_t>(tile.x) < map.width &&
           static_cast<std::uint32_t>(tile.y) < map.height;
}

inline std::uint16_t added16(std::uint16_t value, std::uint64_t by) {
    return static_cast<std::uint16_t>(std::min(value + by, kMost16));
}

inline void lower(std::uint32_t& value, std::uint64_t by) {
    value = static_cast<std::uint32_t>(value - std::min<std::uint64_t>(value, by));
}

}  // namespace tavro::sim::logistics_common
