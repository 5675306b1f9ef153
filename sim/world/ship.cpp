/*
 * Tells from a building type's kind alone whether ships float on it, and defines Ship's special
 * members.
 */
#include "sim/world/ship.h"

#include "assets/building_table.h"

namespace tavro::sim {

bool sailable_building(const assets::BuildingType& type) {
    constexpr std::int32_t kOpenSea = 19;  // MEER
    return type.kind == kOpenSea;
}

}  // namespace tavro::sim

namespace tavro::sim {

// All defaulted, so a field added to Ship needs no line here.
Ship::Ship() = default;
Ship::Ship(const Ship& other) = default;
Ship::Ship(Ship&& other) noexcept = default;
Ship& Ship::operator=(const Ship& other) = default;
Ship& Ship::operator=(Ship&& other) noexcept = default;
Ship::~Ship() = default;

}  // namespace tavro::sim
