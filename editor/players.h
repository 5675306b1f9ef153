#pragma once

// The players of a map: the humans and computers in the slots 0 to 3 and 7 to
// 14 of the world's player list, their values, their relations with each
// other, and the slot a test game is played from. Each edit checks the request
// and returns a refusal or one WorldEdit of the changed copy.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::sim {
struct Diplomacy;
struct Player;
struct World;
}  // namespace tavro::sim

namespace tavro::editor {

using PlayerEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

// A map holds at most this many humans and computers.
inline constexpr std::size_t kMostPlayers = 12;

// What the players page edits of one player.
struct PlayerValues {
    std::uint8_t kind = 0;  // 0 human, 1 computer
    std::uint16_t banner = 0;
    std::int32_t money = 0;  // gold at the start
    std::string name;        // empty: shown by the name of its colour
    std::uint16_t monuments = 0;
    std::uint16_t arches = 0;
    std::uint8_t faction = 0;  // index into the world's factions
    friend bool operator==(const PlayerValues&, const PlayerValues&) = default;
};

// The standing of one player towards another.
struct Relations {
    bool peace = true;
    bool trade = false;  // a trade treaty
    friend bool operator==(const Relations&, const Relations&) = default;
};

// The slots that hold a human or computer that is not gone: 0 to 3, 7 to 14.
std::vector<std::uint8_t> player_slots(const sim::World& world);
// The banners a player may carry: 0 to 3 and 7 to 14; 4 to 6 are the parties'.
std::vector<std::uint16_t> player_banners();
// The factions of the settlers' behaviour among the first 255, in list order.
std::vector<std::uint8_t> slot_factions(const sim::World& world);
PlayerValues player_values(const sim::Player& player);

PlayerEdit set_player(const sim::World& world, std::uint8_t slot, const PlayerValues& values);
// A computer in the first free player slot, blank records filling the gap.
PlayerEdit add_player(const sim::World& world);
// Takes out the player of the highest slot; the first four slots stay.
PlayerEdit remove_last_player(const sim::World& world);

// Player a's standing towards b; a pair outside the relations reads as peace
// without trade.
Relations relations(const sim::World& world, std::uint8_t a, std::uint8_t b);
// Sets both directions.
PlayerEdit set_relations(const sim::World& world, std::uint8_t a, std::uint8_t b, Relations relations);

// Makes the slot the only human of the world (the copy a test game is played
// on): other humans become computers. False, changing nothing, when the slot
// holds no player.
bool test_as(sim::World& world, std::uint8_t slot);

// Gives the new world the player list and carries the relations of the old
// one over for the slots both have; new players start at the defaults.
void keep_relations(const sim::World& old_world, sim::World& new_world, std::vector<sim::Player> players);

// What the players' and the parties' edits share.
//
// A human or computer that is not gone.
bool holds_player(const sim::Player& player);
// What a slot inside the list holds when nobody plays it: a gone record
// without a mission, every other value zero.
sim::Player blank_record();
// Whether a city, ship or land unit of the world belongs to the slot.
bool owns_anything(const sim::World& world, std::uint8_t slot);
// keep_relations from the relations the world had before, for an edit that
// changes the world in place.
void carry_relations(const sim::Diplomacy& old_relations, sim::World& world,
                     std::vector<sim::Player> players);

}  // namespace tavro::editor
