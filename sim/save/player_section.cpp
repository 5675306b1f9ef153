#include "sim/save/player_section.h"

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// 0 a person, 1 a computer, 2 to 5 a party of a faction that does not settle
// (its behaviour + 1).
std::uint8_t kind_code(const World& world, const Player& player) {
    if (player.faction < world.factions.size()) {
        const auto behaviour = static_cast<std::uint8_t>(world.factions[player.faction].behaviour);
        if (behaviour != 0) return static_cast<std::uint8_t>(behaviour + 1);
    }
    return player.kind == PlayerKind::computer ? 1 : 0;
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

}  // namespace tavro::sim::save
