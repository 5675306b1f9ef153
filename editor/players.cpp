/*
 * Reads and edits the player slots of a world, their values and the treaties between them. A slot
 * is an index into the world's player list, and kSlotOrder decides which slots can hold a human or
 * computer and in what order they fill. Each edit checks the request first, then changes a copy of
 * the world and returns that copy inside a WorldEdit, so a refusal leaves nothing behind. Adding
 * and removing go through carry_relations, because the diplomacy tables depend on the number of
 * players. Only test_as changes the given world's players in place.
 */
#include "editor/players.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "sim/generation/new_players.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using sim::Player;
using sim::PlayerKind;

namespace {

// The upper bound for monuments and for arches alike.
constexpr std::uint16_t kMostAwarded = 99;
constexpr std::int32_t kLeastMoney = -99'000;
constexpr std::int32_t kMostMoney = 9'999'000;
constexpr std::size_t kPlayerNameLimit = 40;
// The slots that always stay.
constexpr std::uint8_t kFixedSlots = 4;
constexpr std::uint8_t kNoMission = 255;

// The player slots in the order they are filled.
constexpr std::uint8_t kSlotOrder[] = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};

// Takes the copy by value and moves it on, so a caller that moves its world in pays for no second
// copy.
PlayerEdit player_edit_of(sim::World copy, const char* kind) {
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), kind));
}

Error no_player_in(std::uint8_t slot) {
    return Error{ErrorKind::not_found, "no human or computer in slot " + std::to_string(slot)};
}

// --- set_player, checked in its order ------------------------------------------

bool valid_player_name(const std::string& name) {
    // An empty name is accepted without asking valid_name.
    return name.empty() || sim::valid_name(name, kPlayerNameLimit);
}

bool is_player_banner(std::uint16_t banner) {
    const std::vector<std::uint16_t> banners = player_banners();
    return std::find(banners.begin(), banners.end(), banner) != banners.end();
}

bool values_in_range(const PlayerValues& values) {
    return values.money >= kLeastMoney && values.money <= kMostMoney && values.monuments <= kMostAwarded &&
           values.arches <= kMostAwarded;
}

bool faction_allowed(const sim::World& world, const Player& player, std::uint8_t faction) {
    // The present faction stays allowed even if it is not of the settlers' behaviour; otherwise no
    // other value of such a player could be edited.
    if (faction == player.faction) return true;
    const std::vector<std::uint8_t> allowed = slot_factions(world);
    return std::find(allowed.begin(), allowed.end(), faction) != allowed.end();
}

// Relies on set_player's checks: the slot is used as an index and the kind is cast without a test.
// The banner is left to take_banner instead of being written to the colour here.
void write_values(sim::World& copy, std::uint8_t slot, const PlayerValues& values) {
    (void)sim::take_banner(copy, slot, values.banner);
    Player& player = copy.players[slot];
    player.kind = static_cast<PlayerKind>(values.kind);
    player.gold = values.money;
    player.name = values.name;
    // Monuments belong to group14_limit and arches to group13_limit. player_values reads the same
    // pairs, so both places must change together.
    player.group14_limit = values.monuments;
    player.group13_limit = values.arches;
    player.faction = values.faction;
}

// --- add_player ----------------------------------------------------------------

// A slot a new player may take: beyond the list, or holding neither a player
// nor a party that still plays (whose cities and ships would change hands).
bool slot_free(const sim::World& world, std::uint8_t slot) {
    // list_with_slot later lengthens the list to reach such a slot.
    if (slot >= world.players.size()) return true;
    const Player& record = world.players[slot];
    // A gone player's slot is free, and so is a gone party's; a party that is not gone blocks its
    // slot.
    return !holds_player(record) &&
           !(record.kind == PlayerKind::nobody && record.state != sim::PlayerState::gone);
}

std::optional<std::uint8_t> new_slot(const sim::World& world) {
    for (const std::uint8_t slot : kSlotOrder) {
        // With slots 0 to 3 held and a list of four, the answer is 7, because the order skips 4 to
        // 6.
        if (slot_free(world, slot)) return slot;
    }
    return std::nullopt;
}

std::vector<Player> list_with_slot(const sim::World& world, std::uint8_t slot) {
    // Padded up to and including the slot: a list of four and slot 7 gain blank records at 4 to 7,
    // which makes eight. add_player then overwrites the last one.
    std::vector<Player> list = world.players;
    while (list.size() <= slot) list.push_back(blank_record());
    return list;
}

// Starts from the first computer in slot order, so the new one shares its remaining values such as
// gold; without a computer it starts from a default record. The slots must come from player_slots
// of the same world, since they index the list unchecked.
Player new_computer(const sim::World& world, const std::vector<std::uint8_t>& slots) {
    Player player;
    for (const std::uint8_t slot : slots) {
        if (world.players[slot].kind == PlayerKind::computer) {
            player = world.players[slot];
            break;
        }
    }
    player.kind = PlayerKind::computer;
    player.state = sim::PlayerState::active;
    // From here on, what belongs to the copied player alone is cleared. The colour is still the
    // copied one until add_player sets it.
    player.name.clear();
    player.won = 0;
    player.mission = kNoMission;
    player.faction = 0;
    return player;
}

std::uint16_t free_banner(const sim::World& world, const std::vector<std::uint8_t>& slots) {
    for (const std::uint16_t banner : player_banners()) {
        const bool used = std::any_of(slots.begin(), slots.end(), [&](std::uint8_t slot) {
            // Only the colours of the given slots count as used.
            return world.players[slot].colour == banner;
        });
        if (!used) return banner;
    }
    // Reached when every banner is taken; the new player then shares banner 0.
    return 0;
}

// The goodwill a player has in a village when a map opens with it.
constexpr std::uint32_t kFreshGoodwill = 200;

// Every village gets an entry for the new player, and a slot that a gone
// player held does not pass that player's goodwill on to the new one.
void fresh_goodwill(sim::World& world, std::uint8_t slot) {
    // Must run first, so that the cities' goodwill lists fit the new number of players before the
    // slot is written.
    sim::fit_goodwill(world);
    for (sim::City& city : world.cities) {
        // Only cities whose owner behaves as natives are villages here. The owner is tested
        // against the list before it is used to look up a behaviour.
        if (city.owner >= world.players.size() ||
            world.behaviour_of_player(city.owner) != sim::FactionBehaviour::natives) {
            continue;
        }
        if (slot < city.goodwill.size()) city.goodwill[slot] = kFreshGoodwill;
    }
}

// --- remove_last_player --------------------------------------------------------

void drop_blank_tail(const sim::World& world, std::vector<Player>& list) {
    // Trims records from the end but never below the four fixed slots. With a list of eight whose
    // slots 4 to 7 are all gone and own nothing, four records remain.
    while (list.size() > kFixedSlots) {
        const Player& last = list.back();
        const auto slot = static_cast<std::uint8_t>(list.size() - 1);
        // A party's record stops the trimming even when it is gone, as does a slot that still owns
        // something, because its number is in use as an owner.
        if (last.state != sim::PlayerState::gone || last.kind == PlayerKind::nobody ||
            owns_anything(world, slot)) {
            break;
        }
        list.pop_back();
    }
}

std::vector<Player> list_without(const sim::World& world, std::uint8_t slot) {
    std::vector<Player> list = world.players;
    const std::uint8_t neutral = world.first_of(sim::FactionBehaviour::neutral);
    // Without a neutral party behind the slot, the list can simply be cut there.
    if (neutral == sim::kNoPlayer || neutral <= slot) {
        list.resize(slot);
        drop_blank_tail(world, list);
    } else {
        // A neutral party sits behind the slot and must keep its index, which cities and ships
        // store as their owner. With the party in slot 9, removing slot 8 blanks the record and
        // leaves the length as it is.
        list[slot] = blank_record();
    }
    return list;
}

// --- set_relations -------------------------------------------------------------

void write_relation(sim::Relation& relation, Relations relations) {
    relation.peace = relations.peace ? sim::treaty_in_force : sim::treaty_none;
    relation.trade = relations.trade ? sim::treaty_in_force : sim::treaty_none;
    // The running figures restart at 0, even when the treaties themselves stay the same.
    relation.damage = 0;
    relation.traded = 0;
}

}  // namespace

std::vector<std::uint8_t> player_slots(const sim::World& world) {
    std::vector<std::uint8_t> slots;
    // Slots 4 to 6 are not in the order and so are never listed. The order rises, so the last
    // entry is also the highest slot, which remove_last_player relies on.
    for (const std::uint8_t slot : kSlotOrder) {
        if (slot < world.players.size() && holds_player(world.players[slot])) slots.push_back(slot);
    }
    return slots;
}

std::vector<std::uint16_t> player_banners() {
    // Banner numbers are the same as the slot numbers, widened to 16 bits.
    return {kSlotOrder, kSlotOrder + std::size(kSlotOrder)};
}

std::vector<std::uint8_t> slot_factions(const sim::World& world) {
    std::vector<std::uint8_t> found;
    for (std::size_t i = 0; i < world.factions.size() && i < sim::kMostFactions; ++i) {
        if (world.factions[i].behaviour == sim::FactionBehaviour::settlers) {
            found.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return found;
}

// The counterpart of write_values: values read here and written back unchanged leave these fields
// as they were.
PlayerValues player_values(const Player& player) {
    PlayerValues values;
    values.kind = static_cast<std::uint8_t>(player.kind);
    values.banner = player.colour;
    values.money = player.gold;
    values.name = player.name;
    values.monuments = player.group14_limit;
    values.arches = player.group13_limit;
    values.faction = player.faction;
    return values;
}

PlayerEdit set_player(const sim::World& world, std::uint8_t slot, const PlayerValues& values) {
    // Must come first, because the faction check below reads the player in this slot.
    if (slot >= world.players.size() || !holds_player(world.players[slot])) return no_player_in(slot);
    // Compared as a number, before write_values casts it back to the enumeration.
    if (values.kind > static_cast<std::uint8_t>(PlayerKind::computer)) {
        return Error{ErrorKind::damaged, "a slot of the editor is a human's or a computer's"};
    }
    if (!valid_player_name(values.name)) return Error{ErrorKind::damaged, "a player cannot be named so"};
    if (!is_player_banner(values.banner)) {
        return Error{ErrorKind::damaged, "no player's banner " + std::to_string(values.banner)};
    }
    if (!values_in_range(values)) return Error{ErrorKind::damaged, "a value out of range"};
    if (!faction_allowed(world, world.players[slot], values.faction)) {
        return Error{ErrorKind::damaged,
                     "no faction of the settlers' behaviour " + std::to_string(values.faction)};
    }
    // The whole world is copied only once nothing can be refused any more.
    sim::World copy = world;
    write_values(copy, slot, values);
    return player_edit_of(std::move(copy), "player_change");
}

PlayerEdit add_player(const sim::World& world) {
    const std::vector<std::uint8_t> slots = player_slots(world);
    const std::optional<std::uint8_t> slot = new_slot(world);
    // Two separate limits: parties that still play can block slots, so none may be free although
    // fewer than kMostPlayers are present.
    if (slots.size() >= kMostPlayers || !slot) {
        return Error{ErrorKind::limit, "a map holds at most " + std::to_string(kMostPlayers) + " players"};
    }
    std::vector<Player> list = list_with_slot(world, *slot);
    Player player = new_computer(world, slots);
    player.colour = free_banner(world, slots);
    list[*slot] = std::move(player);
    sim::World copy = world;
    // This installs the longer list in the copy; fresh_goodwill has to follow, as it works from
    // the copy's players.
    keep_relations(world, copy, std::move(list));
    fresh_goodwill(copy, *slot);
    return player_edit_of(std::move(copy), "player_add");
}

PlayerEdit remove_last_player(const sim::World& world) {
    const std::vector<std::uint8_t> slots = player_slots(world);
    // The empty test guards back(), which is undefined on an empty vector.
    if (slots.empty() || slots.back() < kFixedSlots) {
        return Error{ErrorKind::unsupported, "the first four slots stay"};
    }
    const std::uint8_t slot = slots.back();
    // Otherwise cities, ships or soldiers would be left with an owner that no longer plays.
    if (owns_anything(world, slot)) {
        return Error{ErrorKind::unsupported, "the player still owns a city, ship or soldier"};
    }
    std::vector<Player> list = list_without(world, slot);
    sim::World copy = world;
    keep_relations(world, copy, std::move(list));
    return player_edit_of(std::move(copy), "player_remove");
}

void keep_relations(const sim::World& old_world, sim::World& new_world, std::vector<Player> players) {
    carry_relations(old_world.diplomacy, new_world, std::move(players));
}

// Both parts matter: a neutral party is no player, and a blank record has the kind of a human but
// is gone.
bool holds_player(const Player& player) {
    return (player.kind == PlayerKind::human || player.kind == PlayerKind::computer) &&
           player.state != sim::PlayerState::gone;
}

Player blank_record() {
    Player player;
    // The kind is human, not nobody, because drop_blank_tail stops at a record of kind nobody and
    // would never trim a blank one.
    player.kind = PlayerKind::human;
    player.state = sim::PlayerState::gone;
    player.mission = kNoMission;
    return player;
}

bool owns_anything(const sim::World& world, std::uint8_t slot) {
    // The lambda is generic because cities, ships and soldiers are different types that each have
    // an owner.
    const auto owned = [slot](const auto& item) { return item.owner == slot; };
    return std::any_of(world.cities.begin(), world.cities.end(), owned) ||
           std::any_of(world.ships.begin(), world.ships.end(), owned) ||
           std::any_of(world.soldiers.begin(), world.soldiers.end(), owned);
}

// The relations, the remembered events and the last attackers of the slots
// both lists have are carried over: a new player or party starts at the
// defaults of its faction, and nobody forgets what happened before the edit.
void carry_relations(const sim::Diplomacy& old_relations, sim::World& world, std::vector<Player> players) {
    // Copied first because the old relations may be the world's own, which the steps below
    // overwrite.
    const sim::Diplomacy before = old_relations;
    world.players = std::move(players);
    sim::Diplomacy& now = world.diplomacy;
    // The new players must already be in the world, since reset builds its tables from them. An
    // unchanged count keeps the tables as they are.
    if (now.player_count != world.players.size()) now.reset(world.players, world.factions);
    // The smaller count bounds both directions: growing from 4 to 8 keeps four slots, and so does
    // shrinking from 8 to 4.
    const std::uint64_t kept = std::min(before.player_count, now.player_count);
    for (std::uint64_t a = 0; a < kept; ++a) {
        for (std::uint64_t b = 0; b < kept; ++b) {
            // The table is flat with one row per player, so the row length differs between old and
            // new. Growing from 4 to 8, the relation of 1 to 2 moves from 1 * 4 + 2 = 6 to 1 * 8 +
            // 2 = 10; a straight copy would mix up the pairs.
            now.relations[a * now.player_count + b] = before.relations[a * before.player_count + b];
        }
    }
    const auto carry = [kept](const auto& from, auto& to) {
        // The sizes are tested as well, so a list shorter than the player count is not overrun.
        for (std::uint64_t i = 0; i < kept && i < from.size() && i < to.size(); ++i) to[i] = from[i];
    };
    carry(before.event_lists, now.event_lists);
    carry(before.last_attacker, now.last_attacker);
    carry(before.player_link, now.player_link);
}

Relations relations(const sim::World& world, std::uint8_t a, std::uint8_t b) {
    // Reads only the side of `a` towards `b`, and does not check the slots. Any treaty state other
    // than in force reads as false.
    const sim::Relation& relation = world.diplomacy.relation(a, b);
    return Relations{relation.peace == sim::treaty_in_force, relation.trade == sim::treaty_in_force};
}

PlayerEdit set_relations(const sim::World& world, std::uint8_t a, std::uint8_t b, Relations relations) {
    const auto playing = [&](std::uint8_t slot) {
        return slot < world.players.size() && holds_player(world.players[slot]);
    };
    if (!playing(a) || !playing(b)) {
        return Error{ErrorKind::not_found, "relations only between humans and computers"};
    }
    if (a == b) return Error{ErrorKind::damaged, "a player has no relations with himself"};
    // Ending the peace therefore means ending the trade treaty in the same request.
    if (relations.trade && !relations.peace) return Error{ErrorKind::damaged, "a trade treaty needs peace"};
    sim::World copy = world;
    // Each direction has its own record, and both are written so that the two sides agree.
    write_relation(copy.diplomacy.relation(a, b), relations);
    write_relation(copy.diplomacy.relation(b, a), relations);
    return player_edit_of(std::move(copy), "relations_change");
}

bool test_as(sim::World& world, std::uint8_t slot) {
    const std::vector<std::uint8_t> slots = player_slots(world);
    // Checked before the first write, so a false answer leaves the world unchanged.
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) return false;
    for (const std::uint8_t other : slots) {
        Player& player = world.players[other];
        if (other == slot) {
            player.kind = PlayerKind::human;
        } else if (player.kind == PlayerKind::human) {
            // Leaves one human among the listed slots: with humans in 0 and 1, testing as 1 turns
            // 0 into a computer.
            player.kind = PlayerKind::computer;
        }
    }
    return true;
}

}  // namespace tavro::editor
