#pragma once

// The natives, the pirates and the free trader, and the player that owns the
// neutral buildings: party records of the world's player list in slots 6, 5
// and 4, and 15 or later. The edits add them and set how a human or computer
// stands with a party; each returns a refusal or one WorldEdit.

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

using PartyEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

enum class Neutral : std::uint8_t {
    natives = 0,
    pirates = 1,
    trader = 2,
};

// The slot the neutral buildings' player is put in when a world has none.
inline constexpr std::uint8_t kNeutralSlot = 15;

// How one human or computer stands with one party.
struct NeutralRelations {
    bool peace = true;  // always with the trader
    // With the natives and the pirates a trade treaty (the pirates: trade at
    // their nests); with the trader, whether it calls at the player's cities.
    bool trade = true;
    std::uint32_t goodwill = 200;  // the natives', 0 to 1,000,000
    bool lasting = false;          // a peace with the pirates that holds until the player attacks
    friend bool operator==(const NeutralRelations&, const NeutralRelations&) = default;
};

// The slot of the first player of a faction of the neutral behaviour, or 255.
std::uint8_t neutral_player(const sim::World& world);
// 6 for the natives, 5 for the pirates, 4 for anything else.
std::uint8_t party_slot(Neutral party);
// The party-kind slots whose faction has the party's behaviour, ascending.
std::vector<std::uint8_t> party_slots(const sim::World& world, Neutral party);
// The parties the world has: natives, pirates, trader, in that order.
std::vector<Neutral> neutral_parties(const sim::World& world);
// Whether a party player of the natives' behaviour owns a city.
bool has_native_villages(const sim::World& world);
bool can_add_party(const sim::World& world, Neutral party);

PartyEdit add_party(const sim::World& world, Neutral party);
PartyEdit add_neutral(const sim::World& world);
// The neutral buildings' player's slot, added to this world when it has none;
// 255, changing nothing, when no faction or slot is left for it.
std::uint8_t add_neutral_player(sim::World& world);

NeutralRelations neutral_relations(const sim::World& world, std::uint8_t player, Neutral party);
PartyEdit set_neutral_relations(const sim::World& world, std::uint8_t player, Neutral party,
                                const NeutralRelations& relations);

}  // namespace tavro::editor
