#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavro::assets {
struct FigureTable;
}

namespace tavro::sim {

struct World;

// The military upkeep each player owes per game minute, in player order.
std::vector<std::uint32_t> military_upkeep(const World& world, const assets::FigureTable& figures);

// Charges one twelfth of each per-minute amount (the share of five seconds)
// to the player of that index; the money stops at the smallest 32-bit value.
// Amounts for indexes without a player are skipped.
void charge_upkeep(World& world, std::span<const std::uint32_t> per_minute);

}  // namespace tavro::sim
