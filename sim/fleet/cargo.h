#pragma once

// The arithmetic of a ship's holds that trading, routes, shipyards and cheats
// share. Amounts are in 32nds of a ton; a hold carries one ware. Putting goods
// in and taking them out are members of the Fleet, which knows the figures.

#include <cstddef>
#include <cstdint>

namespace tavro::assets {
struct FigureTable;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::sim {

struct Ship;

inline constexpr std::uint32_t kShipSlotSize = 1600;  // 50 tons
inline constexpr std::uint32_t kCartSlotSize = 320;   // 10 tons
inline constexpr std::uint8_t kAllSlots = 255;

std::uint32_t slot_size(const Ship& ship);
// The ship's cargo slots, capped by its figure's hold count when the figure
// is defined and names one.
std::size_t usable_holds(const Ship& ship, const assets::FigureTable& figures);
// The entries a route stop of this ship uses: its usable holds up to 8, and
// never fewer than 3.
std::size_t usable_route_entries(const Ship& ship, const assets::FigureTable& figures);
// Gives the ship at least n slots, or moves the goods of slots n and beyond
// into empty slots below n; no slot is removed.
void fit_holds(Ship& ship, std::uint64_t n);
// The usable slot with the most goods, the later one among equals; 0 when none holds any.
std::size_t fullest_hold(const Ship& ship, const assets::FigureTable& figures);

}  // namespace tavro::sim
