/*
 * Adds the natives, the pirates, the trader and the neutral buildings' player to a world, and
 * reads and sets how a human or computer stands with the first three. A party exists where a
 * record of kind nobody belongs to a faction of the party's behaviour, and party_slots finds those
 * records for the other functions. The edits check their input, change a copy of the world and
 * return it as a WorldEdit. Of the public functions only add_neutral_player changes the world it
 * is given, and add_neutral runs it on a copy.
 */
#include "editor/neutral_parties.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "editor/players.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using sim::FactionBehaviour;
using sim::Player;
using sim::PlayerKind;

namespace {

constexpr std::uint32_t kMostGoodwill = 1'000'000;
// Reported when a native city has no goodwill entry for the player.
constexpr std::uint32_t kUnknownGoodwill = 200;
constexpr std::uint16_t kNeutralBanner = 5;
constexpr std::size_t kNeutralFaction = 4;  // in the base factions
constexpr std::uint8_t kNoPartyMission = 255;
constexpr std::uint32_t kAllOpen = 0xFFFFFFFFu;

PartyEdit party_edit_of(sim::World copy, const char* kind) {
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), kind));
}

// Whatever is neither natives nor pirates counts as the trader, here as in banner_of, is_trader
// and party_slot; the four have to agree.
FactionBehaviour behaviour_of_party(Neutral party) {
    switch (party) {
        case Neutral::natives:
            return FactionBehaviour::natives;
        case Neutral::pirates:
            return FactionBehaviour::pirates;
        default:
            return FactionBehaviour::free_trader;
    }
}

std::uint16_t banner_of(Neutral party) {
    switch (party) {
        case Neutral::natives:
            return 5;
        case Neutral::pirates:
            return 4;
        default:
            return 6;
    }
}

bool is_trader(Neutral party) {
    return party != Neutral::natives && party != Neutral::pirates;
}

// A gone record of nobody's party: a slot a party may take over.
bool takeable(const Player& record) {
    return record.state == sim::PlayerState::gone && record.kind != PlayerKind::nobody;
}

bool native_city(const sim::World& world, const sim::City& city) {
    // The owner may be a number without a record, which must not be looked up.
    if (city.owner >= world.players.size()) return false;
    const Player& owner = world.players[city.owner];
    return owner.kind == PlayerKind::nobody &&
           sim::behaviour_of(world.factions, owner.faction) == FactionBehaviour::natives;
}

std::optional<std::uint8_t> first_faction_of(const sim::World& world, FactionBehaviour behaviour) {
    for (std::size_t i = 0; i < world.factions.size() && i < sim::kMostFactions; ++i) {
        if (world.factions[i].behaviour == behaviour) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// --- add_party, in its order ----------------------------------------------------

bool party_room(const sim::World& world, Neutral party) {
    // The party must not sit in another slot either, so this looks through the seats before its
    // fixed slot is judged. A slot past the end of the list is free too, since list_with fills the
    // gap.
    if (!party_slots(world, party).empty()) return false;
    const std::uint8_t slot = party_slot(party);
    return slot >= world.players.size() || takeable(world.players[slot]);
}

std::optional<std::uint8_t> party_faction(const sim::World& world, Neutral party) {
    const FactionBehaviour behaviour = behaviour_of_party(party);
    const auto index = static_cast<std::size_t>(behaviour);
    // The base factions lead the list in behaviour order.
    if (index < world.factions.size() && world.factions[index].behaviour == behaviour) {
        return static_cast<std::uint8_t>(index);
    }
    // In a list ordered otherwise, the first faction of that behaviour serves.
    return first_faction_of(world, behaviour);
}

Player party_record(Neutral party, std::uint8_t faction) {
    Player record;
    record.kind = PlayerKind::nobody;
    record.colour = banner_of(party);
    record.faction = faction;
    // The trader starts with no bit set, natives and pirates with all 32.
    record.unlocked[0] = is_trader(party) ? 0 : kAllOpen;
    record.mission = kNoPartyMission;
    record.state = sim::PlayerState::active;
    return record;
}

// Fills up with blank records until the slot exists: four players and slot 6 give seven records,
// of which 4 and 5 stay blank.
std::vector<Player> list_with(const sim::World& world, std::uint8_t slot, Player record) {
    std::vector<Player> list = world.players;
    while (list.size() <= slot) list.push_back(blank_record());
    list[slot] = std::move(record);
    return list;
}

// The party starts with its faction's default relations towards everyone.
void default_relations_of(sim::World& copy, std::uint8_t slot) {
    // A whole fresh table is worked out, but only the party's row and column are taken from it, so
    // the relations among the other players stay. It is built from copy.players, so the new record
    // must already be in place.
    sim::Diplomacy fresh;
    fresh.reset(copy.players, copy.factions);
    // Capped at kNoPlayer so that the count fits the byte and the loop counter can reach it.
    const auto count = static_cast<std::uint8_t>(std::min<std::uint64_t>(fresh.player_count, sim::kNoPlayer));
    for (std::uint8_t i = 0; i < count; ++i) {
        copy.diplomacy.relation(slot, i) = std::as_const(fresh).relation(slot, i);
        copy.diplomacy.relation(i, slot) = std::as_const(fresh).relation(i, slot);
    }
}

// --- add_neutral_player -----------------------------------------------------------

std::optional<std::uint8_t> neutral_faction(sim::World& world) {
    // Prefers the faction with this name, but only if it still behaves as neutral, and then the
    // first neutral one. Only when there is neither does it append the base faction, which changes
    // the world; with a full list it gives nothing.
    if (const auto named = sim::find_faction(world.factions, "halvoria:neutral");
        named && world.factions[*named].behaviour == FactionBehaviour::neutral) {
        return named;
    }
    if (const auto first = first_faction_of(world, FactionBehaviour::neutral)) return first;
    if (world.factions.size() >= sim::kMostFactions) return std::nullopt;
    std::vector<sim::Faction> list = world.factions;
    list.push_back(sim::base_factions()[kNeutralFaction]);
    world.set_factions(std::move(list));
    return static_cast<std::uint8_t>(world.factions.size() - 1);
}

// --- set_neutral_relations, checked in its order -----------------------------------

std::optional<Error> refusal(const sim::World& world, std::uint8_t player, Neutral party,
                             const NeutralRelations& relations) {
    // The range check has to come first, as the player is used as an index right after it.
    if (player >= world.players.size() || !holds_player(world.players[player]) ||
        party_slots(world, party).empty()) {
        return Error{ErrorKind::not_found,
                     "relations only of a human or computer with a party the world has"};
    }
    if (party == Neutral::natives && relations.trade && !relations.peace) {
        return Error{ErrorKind::damaged, "the natives trade only at peace"};
    }
    if (is_trader(party) && !relations.peace) {
        return Error{ErrorKind::damaged, "the trader is at peace with everyone"};
    }
    if (relations.lasting && !(party == Neutral::pirates && relations.peace)) {
        return Error{ErrorKind::damaged, "only a peace with the pirates can be lasting"};
    }
    if (relations.goodwill > kMostGoodwill) return Error{ErrorKind::damaged, "goodwill out of range"};
    return std::nullopt;
}

std::uint8_t treaty(bool in_force) {
    return in_force ? sim::treaty_in_force : sim::treaty_none;
}

// The character holds more than one flag, so the other bits are carried over.
void set_flag(Player& player, std::uint32_t bit, bool on) {
    player.set_character(on ? player.character() | bit : player.character() & ~bit);
}

// The damage and trade counted so far start again at 0, whether the peace is made or ended.
void set_peace(sim::Relation& relation, bool peace) {
    relation.peace = treaty(peace);
    relation.damage = 0;
    relation.traded = 0;
}

bool bought_peace_event(const sim::DiplomacyEvent& event) {
    using T = sim::DiplomacyEventType;
    const auto type = static_cast<T>(event.type);
    return type == T::plunder_victim || type == T::peace_bought || type == T::bribe_paid;
}

// The pirates forget what was paid or plundered of the player; a peace is
// remembered as a bought one, which fades unless it is lasting.
void pirate_memories(sim::World& copy, std::uint8_t pirate, std::uint8_t player, bool peace) {
    sim::DiplomacyEvents events = copy.diplomacy.events(pirate);
    for (sim::DiplomacyEvent& event : events) {
        // The entry is blanked in place, so the others keep their positions; events with other
        // partners or of other types stay.
        if (event.partner == player && bought_peace_event(event)) event = sim::DiplomacyEvent{};
    }
    copy.diplomacy.set_events(pirate, events);
    // Comes last, since the loop above wipes this very type for the player.
    if (peace) copy.diplomacy.add_event(pirate, player, sim::DiplomacyEventType::peace_bought, copy.time_ms);
}

// The lasting flag sits with the player and covers all pirates, while peace is written both ways
// for each pirate slot. Trade is set only from the player's side, which is the side
// neutral_relations reads.
void set_with_pirates(sim::World& copy, std::uint8_t player, const NeutralRelations& relations) {
    set_flag(copy.players[player], Player::kLastingPiratePeace, relations.lasting);
    for (const std::uint8_t pirate : party_slots(copy, Neutral::pirates)) {
        set_peace(copy.diplomacy.relation(player, pirate), relations.peace);
        set_peace(copy.diplomacy.relation(pirate, player), relations.peace);
        copy.diplomacy.relation(player, pirate).trade = treaty(relations.trade);
        pirate_memories(copy, pirate, player, relations.peace);
    }
}

void set_with_natives(sim::World& copy, std::uint8_t player, const NeutralRelations& relations) {
    for (const std::uint8_t native : party_slots(copy, Neutral::natives)) {
        // With the natives, trade as well as peace is written in both directions.
        for (sim::Relation* relation :
             {&copy.diplomacy.relation(player, native), &copy.diplomacy.relation(native, player)}) {
            set_peace(*relation, relations.peace);
            relation->trade = treaty(relations.trade);
        }
    }
    // Runs before the goodwill is written; a city whose list still has no place for the player is
    // passed over. The other native cities all get the same value.
    sim::fit_goodwill(copy);
    for (sim::City& city : copy.cities) {
        if (native_city(copy, city) && player < city.goodwill.size())
            city.goodwill[player] = relations.goodwill;
    }
}

}  // namespace

// Callers take sim::kNoPlayer as the answer for a world that has no such player.
std::uint8_t neutral_player(const sim::World& world) {
    return world.first_of(FactionBehaviour::neutral);
}

// The one slot add_party uses for a new party. A world may have the party elsewhere, so code that
// looks for an existing one goes through party_slots.
std::uint8_t party_slot(Neutral party) {
    switch (party) {
        case Neutral::natives:
            return 6;
        case Neutral::pirates:
            return 5;
        default:
            return 4;
    }
}

// A party can hold several slots. The state is not asked, so a gone record of kind nobody still
// counts as the party, and takeable leaves such a record alone.
std::vector<std::uint8_t> party_slots(const sim::World& world, Neutral party) {
    const FactionBehaviour behaviour = behaviour_of_party(party);
    std::vector<std::uint8_t> slots;
    for (std::size_t slot = 0; slot < world.players.size() && slot < sim::World::kMaxSeats; ++slot) {
        const Player& record = world.players[slot];
        if (record.kind == PlayerKind::nobody &&
            sim::behaviour_of(world.factions, record.faction) == behaviour) {
            slots.push_back(static_cast<std::uint8_t>(slot));
        }
    }
    return slots;
}

std::vector<Neutral> neutral_parties(const sim::World& world) {
    std::vector<Neutral> found;
    for (const Neutral party : {Neutral::natives, Neutral::pirates, Neutral::trader}) {
        if (!party_slots(world, party).empty()) found.push_back(party);
    }
    return found;
}

bool has_native_villages(const sim::World& world) {
    return std::any_of(world.cities.begin(), world.cities.end(),
                       [&](const sim::City& city) { return native_city(world, city); });
}

bool can_add_party(const sim::World& world, Neutral party) {
    return party_room(world, party);
}

PartyEdit add_party(const sim::World& world, Neutral party) {
    if (!party_room(world, party)) {
        return Error{ErrorKind::unsupported, "the world has the party already, or its slot is taken"};
    }
    const std::optional<std::uint8_t> faction = party_faction(world, party);
    if (!faction) return Error{ErrorKind::not_found, "no faction of the party's behaviour"};
    const std::uint8_t slot = party_slot(party);
    sim::World copy = world;
    // The new list goes in first and the party's defaults follow, because default_relations_of
    // works from the copy's players.
    keep_relations(world, copy, list_with(world, slot, party_record(party, *faction)));
    default_relations_of(copy, slot);
    return party_edit_of(std::move(copy), "party_add");
}

PartyEdit add_neutral(const sim::World& world) {
    if (neutral_player(world) != sim::kNoPlayer) {
        return Error{ErrorKind::unsupported, "the world has the neutral buildings' player already"};
    }
    sim::World copy = world;
    if (add_neutral_player(copy) == sim::kNoPlayer) {
        return Error{ErrorKind::limit, "no room for another faction"};
    }
    return party_edit_of(std::move(copy), "neutral_add");
}

// A neutral player already there is returned as it is, so a caller need not ask first.
// sim::kNoPlayer means that there was no seat or no faction for one.
std::uint8_t add_neutral_player(sim::World& world) {
    if (const std::uint8_t found = neutral_player(world); found != sim::kNoPlayer) return found;
    // Slot 255 means nobody: the list never passes 255 records.
    const std::size_t slot = std::max<std::size_t>(kNeutralSlot, world.players.size());
    // Asked before neutral_faction, which may append a faction; this way either failure leaves the
    // world as it was.
    if (slot >= sim::World::kMaxSeats) return sim::kNoPlayer;
    const std::optional<std::uint8_t> faction = neutral_faction(world);
    if (!faction) return sim::kNoPlayer;
    Player record;
    record.kind = PlayerKind::nobody;
    record.colour = kNeutralBanner;
    record.faction = *faction;
    record.state = sim::PlayerState::active;
    record.mission = kNoPartyMission;
    carry_relations(world.diplomacy, world, list_with(world, static_cast<std::uint8_t>(slot), record));
    return static_cast<std::uint8_t>(slot);
}

// An unknown player gets the default answer, and so does a known one asking about natives or
// pirates the world lacks.
NeutralRelations neutral_relations(const sim::World& world, std::uint8_t player, Neutral party) {
    NeutralRelations answer;
    if (player >= world.players.size()) return answer;
    const Player& record = world.players[player];
    if (is_trader(party)) {
        // The trader's answer comes from a flag of the player and not from the diplomacy table:
        // trade is on unless the flag forbids it.
        answer.trade = (record.character() & Player::kNoFreeTrader) == 0;
        return answer;
    }
    const std::vector<std::uint8_t> slots = party_slots(world, party);
    if (slots.empty()) return answer;
    // The first slot speaks for the whole party, which fits set_neutral_relations writing the same
    // to each of its slots.
    const sim::Relation& relation = world.diplomacy.relation(player, slots.front());
    answer.peace = relation.peace == sim::treaty_in_force;
    answer.trade = relation.trade == sim::treaty_in_force;
    if (party == Neutral::pirates) {
        // The flag may still be set when the peace is over, so it counts only together with a
        // peace in force.
        answer.lasting = answer.peace && (record.character() & Player::kLastingPiratePeace) != 0;
        return answer;
    }
    // The first native city stands for all of them. With no native city the goodwill keeps its
    // default.
    for (const sim::City& city : world.cities) {
        if (!native_city(world, city)) continue;
        answer.goodwill = player < city.goodwill.size() ? city.goodwill[player] : kUnknownGoodwill;
        break;
    }
    return answer;
}

PartyEdit set_neutral_relations(const sim::World& world, std::uint8_t player, Neutral party,
                                const NeutralRelations& relations) {
    // Checked before the copy is made; the helpers index by the player without a check of their
    // own and rely on this.
    if (std::optional<Error> refused = refusal(world, player, party, relations)) return std::move(*refused);
    sim::World copy = world;
    switch (party) {
        case Neutral::pirates:
            set_with_pirates(copy, player, relations);
            break;
        case Neutral::natives:
            set_with_natives(copy, player, relations);
            break;
        default:
            // The flag says that there is no trade, so it is the reverse of the wish. The trader's
            // peace and goodwill are not stored.
            set_flag(copy.players[player], Player::kNoFreeTrader, !relations.trade);
            break;
    }
    return party_edit_of(std::move(copy), "relations_change");
}

}  // namespace tavro::editor
