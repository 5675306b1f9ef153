/*
 * Stores the World's factions and one faction index per player, and reads both back.
 * write_factions and read_factions walk the same fields in the same order, so a change to one
 * needs the same change in the other. The version handed to both must agree too, because it alone
 * decides whether a scripted byte follows each faction.
 */
#include "sim/save/faction_section.h"

#include <algorithm>
#include <type_traits>

#include "sim/save/player_section.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// The fields of fixed width after the id: 1 byte of behaviour, two scalings of five u16 each and 2
// bytes of reach, 1 + 20 + 2 = 23.
constexpr std::uint32_t kSmallestFaction = 23;
constexpr std::size_t kMostFactions = 255;
constexpr auto kLastBehaviour = static_cast<std::uint8_t>(FactionBehaviour::neutral);

// One field list for both directions: a Writer or a Reader over the five
// values in their order.
template <typename Io, typename S>
void io_scaling(Io& io, S& scaling) {
    for (auto* value : {&scaling.base, &scaling.per, &scaling.from, &scaling.min, &scaling.max}) {
        if constexpr (std::is_const_v<S>) {
            io.u16(*value);
        } else {
            *value = io.u16();
        }
    }
}

}  // namespace

bool has_own_factions(const World& world) {
    // Made once: the state hash asks at every call and must not allocate.
    static const std::vector<Faction> base = base_factions();
    return world.factions != base || has_neutral_player(world);
}

std::uint16_t factions_version(const World& world) {
    const bool scripted = std::any_of(world.factions.begin(), world.factions.end(),
                                      [](const Faction& f) { return f.scripted; });
    return scripted ? 2 : 1;
}

void write_factions(Writer& out, const World& world, std::uint16_t version) {
    out.list(world.factions, kSmallestFaction, [&](const Faction& faction) {
        out.string(faction.id);
        out.u8(static_cast<std::uint8_t>(faction.behaviour));
        io_scaling(out, faction.nest_scaling);
        io_scaling(out, faction.ship_scaling);
        out.u16(faction.reach_players);
        if (version > 1) out.boolean(faction.scripted);
    });
    out.u32(static_cast<std::uint32_t>(world.players.size()));
    for (const Player& player : world.players) {
        // The index is replaced by 0 because read_factions fails on a player whose index is not
        // below the number of factions.
        out.u8(player.faction < world.factions.size() ? player.faction : std::uint8_t{0});
    }
}

Decoded::FactionPart read_factions(Reader& in, std::uint16_t version) {
    Decoded::FactionPart part;
    in.list(part.factions, kSmallestFaction, [&](Faction& faction) {
        in.string(faction.id);
        const std::uint8_t behaviour = in.u8();
        // Failing does not leave the lambda, so the next line still clamps the byte and the enum
        // never takes a value above neutral.
        if (behaviour > kLastBehaviour) in.fail();
        faction.behaviour = static_cast<FactionBehaviour>(std::min(behaviour, kLastBehaviour));
        io_scaling(in, faction.nest_scaling);
        io_scaling(in, faction.ship_scaling);
        faction.reach_players = in.u16();
        if (version > 1) faction.scripted = in.boolean();
    });
    in.u8s(part.player_factions);
    const bool fits = !part.factions.empty() && part.factions.size() <= kMostFactions &&
                      std::all_of(part.player_factions.begin(), part.player_factions.end(),
                                  [&](std::uint8_t f) { return f < part.factions.size(); });
    if (!fits) in.fail();
    // The part is returned after a failure as well; whether it may be used has to be asked of the
    // reader.
    return part;
}

}  // namespace tavro::sim::save
