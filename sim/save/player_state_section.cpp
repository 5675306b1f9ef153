/*
 * Picks the lowest version that holds what the World's players carry and writes or reads their
 * entries in that layout. A higher version only adds fields at the end of an entry, so both
 * directions handle the common fields first and then each group the version includes. The entries
 * don't say their version, so the reader must be given the one they were written in.
 */
#include "sim/save/player_state_section.h"

#include <algorithm>
#include <array>

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// The size of an entry in versions 1 to 5.
constexpr std::array<std::uint32_t, kNewestPlayerState> kEntrySize = {23, 33, 34, 42, 43};
constexpr auto kLastState = static_cast<std::uint8_t>(PlayerState::gone);

// One value other than 0 among these five is enough to need version 2.
bool has_character(const Player& p) {
    return p.state_int != 0 || p.state_short_a != 0 || p.state_short_b != 0 || p.state_bytes[0] != 0 ||
           p.state_bytes[1] != 0;
}

template <typename Test>
bool any_player(const World& world, const Test& test) {
    return std::any_of(world.players.begin(), world.players.end(), test);
}

}  // namespace

std::uint16_t player_state_version(const World& world) {
    // Asked from the newest version down, because one player decides for all. If the gates were
    // asked about first, a World with closed gates and a cheat switch would be saved as version 3
    // and lose the switch.
    if (any_player(world, [](const Player& p) { return p.cheat_switch() != 0; })) return 5;
    if (any_player(world, [](const Player& p) { return p.player_id != 0; })) return 4;
    if (any_player(world, [](const Player& p) { return p.gates_closed() != 0; })) return 3;
    if (any_player(world, has_character)) return 2;
    return 1;
}

void write_player_state(Writer& out, const World& world, std::uint16_t version) {
    out.list(world.players, kEntrySize[0], [&](const Player& p) {
        out.u8(p.mission);
        out.u8(static_cast<std::uint8_t>(p.state));
        out.boolean(p.won != 0);
        out.u16(p.victories);
        out.u8(p.bankrupt_rounds);
        out.u8(p.empty_rounds);
        out.i64(p.purchases);
        out.i64(p.sales);
        if (version >= 2) {
            out.u32(p.character());
            out.u16(p.state_short_a);
            out.u16(p.state_short_b);
            out.u8(p.state_bytes[0]);
            out.u8(p.state_bytes[1]);
        }
        if (version >= 3) out.boolean(p.gates_closed() != 0);
        if (version >= 4) out.u64(p.player_id);
        if (version >= 5) out.u8(p.cheat_switch());
    });
}

std::vector<Player> read_player_state(Reader& in, std::uint16_t version) {
    // Keeps `layout - 1` inside kEntrySize: version 0 is read as 1, version 9 as 5.
    const std::uint16_t layout = std::clamp<std::uint16_t>(version, 1, kNewestPlayerState);
    std::vector<Player> players;
    // At version 5 an entry takes 43 bytes, so with 100 bytes left a count of 2 passes and 3 is
    // refused.
    in.list(players, kEntrySize[layout - 1], [&](Player& p) {
        p.mission = in.u8();
        const std::uint8_t state = in.u8();
        if (state > kLastState) in.fail();
        // Capped before the cast, so the player holds no standing above the last one even when the
        // reader has failed.
        p.state = static_cast<PlayerState>(std::min(state, kLastState));
        p.won = in.boolean() ? 1 : 0;
        p.victories = in.u16();
        p.bankrupt_rounds = in.u8();
        p.empty_rounds = in.u8();
        p.purchases = in.i64();
        p.sales = in.i64();
        if (layout >= 2) {
            p.set_character(in.u32());
            p.state_short_a = in.u16();
            p.state_short_b = in.u16();
            p.state_bytes[0] = in.u8();
            p.state_bytes[1] = in.u8();
        }
        if (layout >= 3) p.gates_closed() = in.boolean() ? 1 : 0;
        if (layout >= 4) p.player_id = in.u64();
        if (layout >= 5) p.cheat_switch() = in.u8();
    });
    return players;
}

}  // namespace tavro::sim::save
