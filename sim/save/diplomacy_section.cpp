#include "sim/save/diplomacy_section.h"

#include <algorithm>

#include "halvkit/core/untraced.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint64_t kMostPlayers = 256;
constexpr std::uint8_t kStateBits = 3;
constexpr std::uint8_t kLastEventType = 13;
constexpr std::uint64_t kEventSize = 10;

std::uint64_t relation_size(std::uint16_t version) {
    return version >= 2 ? 23 : 22;
}

}  // namespace

std::uint16_t diplomacy_version(const World& world) {
    const std::vector<Relation>& relations = world.diplomacy.relations;
    const bool allied =
        std::any_of(relations.begin(), relations.end(), [](const Relation& r) { return r.alliance != 0; });
    return allied ? 2 : 1;
}

// One row per player of the World, so that the save fits its players even
// where the table was never sized for them; a pair beyond the table reads as
// its relations do, peace in force and nothing else. Untraced: the state hash
// writes every pair of players on every call, in loops that run alike for any
// relations.
HALVKIT_UNTRACED void write_diplomacy(Writer& out, const World& world, std::uint16_t version) {
    const Diplomacy& d = world.diplomacy;
    const auto n =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(world.players.size(), kMostPlayers - 1));
    out.u32(n);
    for (std::uint32_t a = 0; a < n; ++a) {
        const auto player = static_cast<std::uint8_t>(a);
        for (std::uint32_t b = 0; b < n; ++b) {
            const Relation& r = d.relation(player, static_cast<std::uint8_t>(b));
            out.u8(r.peace);
            out.u8(r.trade);
            if (version >= 2) out.u8(r.alliance);
            out.u64(r.war_time);
            out.u32(r.tribute);
            out.u32(r.traded);
            out.u32(r.damage);
        }
        for (const DiplomacyEvent& e : d.events(player)) {
            out.u8(e.type);
            out.u8(e.partner);
            out.u64(e.time);
        }
        out.u8(a < d.last_attacker.size() ? d.last_attacker[a] : kNoPlayer);
    }
}

Diplomacy read_diplomacy(Reader& in, std::uint16_t version) {
    Diplomacy d;
    const std::uint32_t n = in.u32();
    if (!in.ok()) return d;
    // A table the bytes cannot fill is refused before it is made.
    const std::uint64_t block = std::uint64_t{n} * relation_size(version) + 32 * kEventSize + 1;
    if (n >= kMostPlayers || in.remaining() / block < n) {
        in.fail();
        return d;
    }
    d.resize(n);
    for (std::uint64_t a = 0; a < n && in.ok(); ++a) {
        for (std::uint64_t b = 0; b < n; ++b) {
            Relation& r = d.relations[a * n + b];
            r.peace = in.u8() & kStateBits;
            r.trade = in.u8() & kStateBits;
            r.alliance = version >= 2 ? in.u8() & kStateBits : 0;
            r.war_time = in.u64();
            r.tribute = in.u32();
            r.traded = in.u32();
            r.damage = in.u32();
        }
        DiplomacyEvents events{};
        for (DiplomacyEvent& e : events) {
            const std::uint8_t type = in.u8();
            e.type = type <= kLastEventType ? type : 0;
            e.partner = in.u8();
            e.time = in.u64();
        }
        d.set_events(static_cast<std::uint8_t>(a), events);
        d.last_attacker[a] = in.u8();
    }
    return d;
}

}  // namespace tavro::sim::save
