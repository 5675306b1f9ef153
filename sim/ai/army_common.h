#pragma once

// What the computer players' army rounds share: which soldiers stand, the
// reach round a Kontor that counts as near, and a city as an order's target.

#include <cstddef>
#include <cstdint>

#include "sim/forces/military.h"
#include "sim/orders/target.h"
#include "sim/world/city.h"
#include "sim/world/soldier.h"

namespace tavro::sim::ai {

inline constexpr std::int32_t kNearKontor = 8;       // tiles
inline constexpr std::size_t kNearKontorLimit = 16;  // soldiers
inline constexpr std::int32_t kMarketProduction = 7;
inline constexpr std::int32_t kFinePerTile = 4096;

// Alive, and not healing inside a building.
inline bool standing(const Soldier& s) {
    return s.activity != Military::kDying && s.activity != Military::kHealing;
}

inline Target at_city(const City& city) {
    Target t;
    t.kind = Target::kCity;
    t.island = city.island;
    t.city = city.number;
    return t;
}

// A city as a mission's value: island × 256 + number.
inline std::uint32_t city_key(const City& city) {
    return std::uint32_t{city.island} * 256 + city.number;
}

}  // namespace tavro::sim::ai
