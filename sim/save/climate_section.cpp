/*
 * Stores the climates of the World's balance and, after them, the islands that have one, as pairs
 * of island index and climate number. climates_version picks the lowest layout that holds the
 * shares and ground in use, and write_climates and read_climates must both be given that number.
 * Reading tests the pairs against the climates of the same section; whether the island exists is
 * left to check, which has the World at hand.
 */
#include "sim/save/climate_section.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint32_t kClimateSize = 16;
constexpr std::uint32_t kClimateNameSize = 8;
constexpr std::uint32_t kClimateShareSize = 5;
constexpr std::uint32_t kClimateIslandSize = 3;

// A map's entries in key order.
template <typename Map, typename Entry>
void write_climate_map(Writer& out, const Map& map, const Entry& entry) {
    out.u32(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) entry(key, value);
}

// A u32 count that the bytes after it hold at `minimum` bytes an entry, then
// the entries; a count they cannot hold reads none.
template <typename Entry>
void read_climate_entries(Reader& in, std::uint32_t minimum, const Entry& entry) {
    const std::uint32_t count = in.u32();
    if (in.remaining() / minimum < count) {
        in.fail();
        return;
    }
    // The minimum bounds the count only; entries with longer strings need more bytes than that, so
    // the loop also stops once the reader has failed.
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) entry();
}

void write_climate(Writer& out, const Climate& climate, std::uint16_t version) {
    out.string(climate.id);
    out.u8(climate.like);
    write_climate_map(out, climate.names, [&](const std::string& language, const std::string& name) {
        out.string(language);
        out.string(name);
    });
    out.u32(climate.crops);
    out.u32s(climate.trees);
    out.u8(climate.share);
    // Each version adds its field at the end of the record and keeps those before it, so version 3
    // carries ground as well, even when it is empty.
    if (version >= 2) out.u32s(climate.ground);
    if (version >= 3) {
        write_climate_map(out, climate.shares, [&](const std::string& kind, std::uint8_t percent) {
            out.string(kind);
            out.u8(percent);
        });
    }
}

// A key read twice keeps its first value.
void read_climate(Reader& in, Climate& climate, std::uint16_t version) {
    in.string(climate.id);
    climate.like = in.u8();
    read_climate_entries(in, kClimateNameSize, [&] {
        std::string language = in.string();
        std::string name = in.string();
        climate.names.emplace(std::move(language), std::move(name));
    });
    climate.crops = in.u32();
    in.u32s(climate.trees);
    climate.share = in.u8();
    if (version >= 2) in.u32s(climate.ground);
    if (version >= 3) {
        read_climate_entries(in, kClimateShareSize, [&] {
            std::string kind = in.string();
            const std::uint8_t percent = in.u8();
            climate.shares.emplace(std::move(kind), percent);
        });
    }
}

void check_climates(Reader& in, const Decoded::ClimatePart& part) {
    if (!valid(part.climates)) in.fail();
    for (const auto& [island, climate] : part.islands) {
        // Climate numbers count from 1: with three climates, 1 to 3 pass and 4 fails. 0 means
        // none, and write_climates leaves such islands out, so it does not belong here.
        if (climate == 0 || climate > part.climates.size()) in.fail();
    }
}

}  // namespace

// The highest need is asked for first: a World with both shares and ground must get 3, as 2 would
// leave the shares out. No climates at all give 1.
std::uint16_t climates_version(const World& world) {
    const std::vector<Climate>& climates = world.balance.climates;
    if (std::any_of(climates.begin(), climates.end(), [](const Climate& c) { return !c.shares.empty(); }))
        return 3;
    if (std::any_of(climates.begin(), climates.end(), [](const Climate& c) { return !c.ground.empty(); }))
        return 2;
    return 1;
}

void write_climates(Writer& out, const World& world, std::uint16_t version) {
    out.list(world.balance.climates, kClimateSize,
             [&](const Climate& climate) { write_climate(out, climate, version); });
    std::vector<std::pair<std::uint16_t, std::uint8_t>> islands;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        // Islands without a climate are skipped, so the position in the list says nothing and each
        // entry needs the island's index.
        if (world.islands[i].climate_index != 0)
            islands.emplace_back(static_cast<std::uint16_t>(i), world.islands[i].climate_index);
    }
    out.list(islands, kClimateIslandSize, [&](const std::pair<std::uint16_t, std::uint8_t>& entry) {
        out.u16(entry.first);
        out.u8(entry.second);
    });
}

Decoded::ClimatePart read_climates(Reader& in, std::uint16_t version) {
    Decoded::ClimatePart part;
    in.list(part.climates, kClimateSize, [&](Climate& climate) { read_climate(in, climate, version); });
    in.list(part.islands, kClimateIslandSize, [&](std::pair<std::uint16_t, std::uint8_t>& entry) {
        entry.first = in.u16();
        entry.second = in.u8();
    });
    // Runs last because the islands' entries are compared with the number of climates read.
    check_climates(in, part);
    return part;
}

}  // namespace tavro::sim::save
