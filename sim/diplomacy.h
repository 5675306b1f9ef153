#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/faction.h"

namespace tavro::sim {

struct Player;

enum Treaty : std::uint8_t {
    treaty_none = 0,
    treaty_offered = 1,
    treaty_received = 2,
    treaty_in_force = 3,
};

// Player a's view of player b.
struct Relation {
    std::uint8_t peace = treaty_in_force;
    std::uint8_t trade = treaty_none;
    std::uint8_t alliance = treaty_none;
    std::uint64_t war_time = 0;
    std::uint32_t tribute = 0;
    std::uint32_t traded = 0;
    std::uint32_t damage = 0;
    friend bool operator==(const Relation&, const Relation&) = default;
};

struct DiplomacyEvent {
    std::uint8_t type = 0;  // 0 = empty slot
    std::uint8_t partner = 255;
    std::uint64_t time = 0;  // game ms
    friend bool operator==(const DiplomacyEvent&, const DiplomacyEvent&) = default;
};

using DiplomacyEvents = std::array<DiplomacyEvent, 32>;

// Relations, treaties and remembered events between the players of a World.
struct Diplomacy {
    std::uint64_t player_count = 0;
    std::vector<Relation> relations;  // a * n + b
    Relation spare;                   // handed out for pairs out of range
    std::vector<DiplomacyEvents> event_lists;
    std::vector<std::uint8_t> last_attacker;  // 255 = nobody
    std::vector<std::uint8_t> player_link;    // one per player from Halvoria's records; 255 none

    // Sizes everything for that many players and gives every pair the default
    // relation of their factions.
    void reset(const std::vector<Player>& players, const std::vector<Faction>& factions);
    void resize(std::uint64_t count);

    const Relation& relation(std::uint8_t a, std::uint8_t b) const;
    // Out of range: `spare`, reset first, so writes change nothing.
    Relation& relation(std::uint8_t a, std::uint8_t b);

    const DiplomacyEvents& events(std::uint8_t player) const;
    void set_events(std::uint8_t player, const DiplomacyEvents& events);

    friend bool operator==(const Diplomacy& a, const Diplomacy& b) {
        return a.player_count == b.player_count && a.relations == b.relations &&
               a.event_lists == b.event_lists && a.last_attacker == b.last_attacker &&
               a.player_link == b.player_link;
    }
};

}  // namespace tavro::sim
