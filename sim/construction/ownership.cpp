/*
 * Answers questions about what a player owns or may build without changing anything. Cities and
 * ships are searched until one fits. Availability is read from the player's unlock bits first, and
 * then, for four groups, from counters.
 */
#include "sim/construction/ownership.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim {

bool owns_city(const World& world, std::uint8_t player) {
    return std::any_of(world.cities.begin(), world.cities.end(),
                       [&](const City& c) { return c.owner == player; });
}

bool owns_ship(const World& world, std::uint8_t player) {
    return std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& s) {
        return s.owner == player && !s.sunk && s.figure != Ship::kTradeCart;
    });
}

bool building_available(const Player& player, const assets::BuildingType& type) {
    const unsigned group = type.unlock_level;
    if (group == 0) {
        return true;
    }
    // Groups count from 1 and bits from 0, with 32 bits to a word: group 40 is bit 39, found in
    // word 1 at bit 7.
    const unsigned bit = group - 1;
    if ((player.unlocked[bit / 32] >> (bit % 32) & 1u) == 0) {
        return false;
    }
    switch (group) {
        case 11:
            return player.built_once_a == 0;
        case 12:
            return player.built_once_b == 0;
        case 13:
            return player.group13_count < player.group13_limit;
        case 14:
            return player.group14_count < player.group14_limit;
        default:
            return true;
    }
}

}  // namespace tavro::sim
