#pragma once

// What the treaty window and the interface's offer buttons ask about one
// player's standing with the others. Reads the World, changes nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sim {
struct World;
}

namespace tavro::app::diplomacy {

// A partner's treaty offers that wait for the player's answer.
struct Offer {
    std::uint8_t player = 0;
    bool trade = false;
    bool peace = false;
    bool alliance = false;
    friend bool operator==(const Offer&, const Offer&) = default;
};

// Every other human or computer player still in the game, in player order.
std::vector<std::uint8_t> partners(const sim::World& world, std::uint8_t player);
// The partners with at least one offer to the player; none for a player
// outside the diplomacy table.
std::vector<Offer> open_offers(const sim::World& world, std::uint8_t player);
// The partners without a peace treaty in force with the player.
std::vector<std::uint8_t> enemies(const sim::World& world, std::uint8_t player);
// "<player> is at war with …" or "<player> is at peace"; empty without the
// player's record.
std::string wars_text(const sim::World& world, std::uint8_t player);
// The hover text of an offer from the partner of that name.
std::string offer_text(const Offer& offer, const std::string& name);
// The place of partner slot `index` of `count` in the treaty window's
// strip, packed as y << 32 | x.
std::uint64_t strip_slot(std::uint64_t index, std::uint64_t count);

}  // namespace tavro::app::diplomacy
