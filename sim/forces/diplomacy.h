#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/event_buffer.h"
#include "sim/world/faction.h"

namespace tavro::sim {

struct City;
struct Player;
struct World;
struct DiplomacyOrder;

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

// What a player remembers about another; each has a value that fades with
// its age (`diplomacy_event_value`).
enum class DiplomacyEventType : std::uint8_t {
    none = 0,  // an empty slot
    trade_ended = 1,
    trade_offered = 2,
    war_declared = 3,
    peace_offered = 4,
    city_nearby = 5,
    plunder_victim = 6,
    peace_bought = 7,
    bribed_against = 8,
    plunder_done = 9,
    ships_nearby = 10,
    bribe_paid = 11,
    alliance_offered = 12,
    alliance_ended = 13,
};

struct DiplomacyEvent {
    std::uint8_t type = 0;  // a DiplomacyEventType; 0 = empty slot
    std::uint8_t partner = 255;
    std::uint64_t time = 0;  // game ms
    friend bool operator==(const DiplomacyEvent&, const DiplomacyEvent&) = default;
};

using DiplomacyEvents = std::array<DiplomacyEvent, 32>;

// A change of relations told to the interface and the computer players.
struct DiplomacyNotice {
    enum class Kind : std::uint8_t {
        peace_ended = 0,
        peace_offered = 1,
        peace_signed = 2,
        trade_ended = 3,
        trade_offered = 4,
        trade_signed = 5,
        founding_answer = 6,  // 6 to 8: a computer player's three answers to a founding question
        alliance_offered = 9,
        alliance_signed = 10,
        alliance_ended = 11,
        help_asked = 12,
    };

    Kind kind = Kind::peace_ended;
    std::uint8_t to = 255;     // the player the change is addressed to
    std::uint8_t from = 255;   // the player who made it
    std::uint16_t island = 0;  // the founding answers' city
    std::uint8_t city = 0;
    std::uint8_t third = 255;  // a third player

    friend bool operator==(const DiplomacyNotice&, const DiplomacyNotice&) = default;
};

// Relations, treaties and remembered events between the players of a World.
struct Diplomacy {
    std::uint64_t player_count = 0;
    std::vector<Relation> relations;  // a * n + b
    Relation spare;                   // handed out for pairs out of range
    std::vector<DiplomacyEvents> event_lists;
    std::vector<std::uint8_t> last_attacker;  // 255 = nobody
    std::vector<std::uint8_t> player_link;    // one per player from Halvoria's records; 255 none
    EventBuffer<DiplomacyNotice> notices;     // not part of the relations: never compared
    // The moods' marks per island, kept for their memory so that a running
    // game allocates nothing; never compared.
    mutable std::vector<std::uint8_t> island_marks;

    // Sizes everything for that many players and gives every pair the default
    // relation of their factions.
    void reset(const std::vector<Player>& players, const std::vector<Faction>& factions);
    void resize(std::uint64_t count);

    const Relation& relation(std::uint8_t a, std::uint8_t b) const;
    // Out of range: `spare`, reset first, so writes change nothing.
    Relation& relation(std::uint8_t a, std::uint8_t b);

    // Whether the two players are enemies: they keep no peace. Never for a
    // player and itself, nor for a player outside the table.
    bool hostile(std::uint8_t player, std::uint8_t other) const;
    // `hostile` for every pair of the first n players, into table[a * n + b]
    // (a player number taken modulo 256, as `hostile` takes it).
    void hostility(std::size_t n, std::vector<std::uint8_t>& table) const;
    // Whether an alliance is in force between the two; never for a player and
    // itself, nor for a player outside the table.
    bool allied(std::uint8_t player, std::uint8_t other) const;
    // Whether a trade treaty is in force between the two; a player always
    // trades with itself, a player outside the table with nobody else.
    bool may_trade(std::uint8_t player, std::uint8_t other) const;

    const DiplomacyEvents& events(std::uint8_t player) const;
    void set_events(std::uint8_t player, const DiplomacyEvents& events);

    // Player a moves one treaty with b toward `treaty`; true when it changed.
    // A refusal changes nothing, pushes no notice and records no event.
    bool set_peace(const World& world, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                   std::uint64_t now);
    bool set_trade(const World& world, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                   std::uint64_t now);
    bool set_alliance(const World& world, std::uint8_t a, std::uint8_t b, std::uint8_t treaty,
                      std::uint64_t now);

    // Player a remembers what `partner` did at `now`.
    void add_event(std::uint8_t a, std::uint8_t partner, DiplomacyEventType type, std::uint64_t now);
    // The damage b did to a, and the goods a and b traded, as a counts them.
    void add_damage(std::uint8_t a, std::uint8_t b, std::uint32_t amount);
    void add_trade(std::uint8_t a, std::uint8_t b, std::uint32_t amount);

    // The periodic decay of one player's counters (every 5000 ms): tribute,
    // trade and damage lose 1/256 each.
    void decay(std::uint8_t player);

    // How well a thinks of b: positive friendly, negative hostile. `offered`
    // is a tribute b offers right now, counted as paid.
    std::int32_t mood(const World& world, std::uint8_t a, std::uint8_t b, std::uint32_t offered,
                      std::uint64_t now) const;

    friend bool operator==(const Diplomacy& a, const Diplomacy& b) {
        return a.player_count == b.player_count && a.relations == b.relations &&
               a.event_lists == b.event_lists && a.last_attacker == b.last_attacker &&
               a.player_link == b.player_link;
    }
};

// The value of an event of that type at that age (game ms): its first value
// for 12.8 s, then falling along its knots to 0.
std::int32_t diplomacy_event_value(DiplomacyEventType type, std::uint64_t age);

// A city's development: 32 per level of its highest inhabited class (of the
// first five) plus that class's share of the residents in 32nds, a share of
// 21/32 or more counting as complete (31).
std::uint32_t city_development(const City& city);

// Carries out a diplomacy order; true when it changed something.
bool apply_diplomacy(World& world, const DiplomacyOrder& order);

}  // namespace tavro::sim
