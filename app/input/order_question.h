#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/orders/command.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::app {

// The question the player answers before the order goes out, if any:
// demolishing land others need, breaking a peace, attacking a player at
// peace, disbanding a unit, scuttling a ship. Windows-1252.
std::optional<std::string> order_question(const sim::World& world, const assets::BuildingTable& buildings,
                                          const assets::FigureTable& figures, std::uint8_t player,
                                          const sim::Command& order);

// The player who owns what the target aims at; 255 for nobody.
std::uint8_t target_owner(const sim::World& world, const sim::Target& target);

// Whether ships of `player` sent at a kontor of `owner` attack it rather than
// trade there.
bool ship_attacks_kontor(const sim::World& world, std::uint8_t player, std::uint8_t owner, bool attack);

}  // namespace tavro::app
