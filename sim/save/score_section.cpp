/*
 * Stores the players' score counters and the cities' monument clocks as two lists. scores_version
 * picks the counter width from the values, and the writer and the reader must both be given that
 * same version. Reading fills a Decoded::ScorePart and touches no World.
 */
#include "sim/save/score_section.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kNarrowCounter = 65535;
// An island number of 2 bytes, a city number of 1, a growth value of 4 and a time of 8.
constexpr std::uint32_t kMonumentClockSize = 15;

std::uint32_t counters_size(std::uint16_t version) {
    // Four counters of 4 bytes each, or of 2.
    return version >= 2 ? 16 : 8;
}

}  // namespace

// One wide counter widens them all: 65535 still gives version 1, while a single 70000 gives
// version 2 for every player.
std::uint16_t scores_version(const World& world) {
    const bool wide = std::any_of(world.players.begin(), world.players.end(), [](const Player& p) {
        return std::any_of(p.scores.begin(), p.scores.end(),
                           [](std::uint32_t v) { return v > kNarrowCounter; });
    });
    return wide ? 2 : 1;
}

// `version` must come from scores_version for this World. With version 1 a counter of 70000 would
// lose its upper bits and be stored as 4464.
void write_scores(Writer& out, const World& world, std::uint16_t version) {
    out.list(world.players, counters_size(version), [&](const Player& p) {
        for (const std::uint32_t v : p.scores) {
            if (version >= 2) {
                out.u32(v);
            } else {
                out.u16(static_cast<std::uint16_t>(v));
            }
        }
    });
    // The growth value keeps its sign through the bits of its word.
    out.list(world.cities, kMonumentClockSize, [&](const City& city) {
        out.u16(city.island);
        out.u8(city.number);
        out.i32(city.monument_credit);
        out.i64(city.monument_time);
    });
}

Decoded::ScorePart read_scores(Reader& in, std::uint16_t version) {
    Decoded::ScorePart part;
    in.list(part.counters, counters_size(version), [&](Decoded::ScorePart::Counters& c) {
        for (std::uint32_t& v : c.values) v = version >= 2 ? in.u32() : in.u16();
    });
    in.list(part.city_clocks, kMonumentClockSize, [&](Decoded::ScorePart::CityClock& clock) {
        clock.island = in.u16();
        clock.city = in.u8();
        clock.growth = in.i32();
        clock.growing_since_ms = in.i64();
    });
    return part;
}

}  // namespace tavro::sim::save
