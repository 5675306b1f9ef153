/*
 * Writes and reads the record of each seat, folding a player's kind and faction into one leading
 * byte. Writing takes the behaviour from the World's factions, while reading has no World and can
 * only turn the byte back into a kind and a base faction. The remaining fields must keep the same
 * order in write_players and read_players.
 */
#include "sim/save/player_section.h"

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// A floor for the count check, not the size of an entry: with an empty name an entry takes 25
// bytes.
constexpr std::uint32_t kSmallestEntry = 8;
constexpr std::uint8_t kComputerCode = 1;
constexpr std::uint8_t kFirstPartyCode = 2;
constexpr std::uint8_t kLastPartyCode = 5;

// A behaviour other than 0 wins over the player's kind, so behaviour 2 gives code 3 even for a
// computer player. A faction index beyond the list leaves the kind to decide.
std::uint8_t kind_code(const World& world, const Player& player) {
    if (player.faction < world.factions.size()) {
        const auto behaviour = static_cast<std::uint8_t>(world.factions[player.faction].behaviour);
        if (behaviour != 0) return static_cast<std::uint8_t>(behaviour + 1);
    }
    return player.kind == PlayerKind::computer ? kComputerCode : 0;
}

// Any other code is a person's seat.
void take_kind_code(Player& player, std::uint8_t code) {
    // Undoes the + 1 of kind_code: code 3 becomes faction 2 with nobody in the seat.
    if (code >= kFirstPartyCode && code <= kLastPartyCode) {
        player.kind = PlayerKind::nobody;
        player.faction = static_cast<std::uint8_t>(code - 1);
    } else if (code == kComputerCode) {
        player.kind = PlayerKind::computer;
    }
}

}  // namespace

void write_players(Writer& out, const World& world) {
    out.u32(static_cast<std::uint32_t>(world.players.size()));
    for (const Player& player : world.players) {
        out.u8(kind_code(world, player));
        out.u16(player.colour);
        out.i32(player.gold);
        out.string(player.name);
        out.u32(player.unlocked[0]);
        out.u8(player.built_once_a);
        out.u8(player.built_once_b);
        out.u16(player.group13_limit);
        out.u16(player.group13_count);
        out.u16(player.group14_limit);
        out.u16(player.group14_count);
    }
}

std::vector<Player> read_players(Reader& in) {
    std::vector<Player> players;
    in.list(players, kSmallestEntry, [&](Player& player) {
        take_kind_code(player, in.u8());
        player.colour = in.u16();
        player.gold = in.i32();
        in.string(player.name);
        player.unlocked[0] = in.u32();
        player.built_once_a = in.u8();
        player.built_once_b = in.u8();
        player.group13_limit = in.u16();
        player.group13_count = in.u16();
        player.group14_limit = in.u16();
        player.group14_count = in.u16();
    });
    if (players.size() > World::kMaxSeats) in.fail();
    return players;
}

bool has_neutral_player(const World& world) {
    for (const Player& player : world.players) {
        if (behaviour_of(world.factions, player.faction) == FactionBehaviour::neutral) return true;
    }
    return false;
}

}  // namespace tavro::sim::save
