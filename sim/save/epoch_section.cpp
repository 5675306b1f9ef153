/*
 * Stores the World's epoch and then the number and epoch of each island, and reads them back into
 * a Decoded::EpochPart without touching the World. The version from epochs_version sets the width
 * of the island numbers, so writer and reader must be given the same one.
 */
#include "sim/save/epoch_section.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint8_t kEpochBits = 7;

// An island entry: its number in one byte (version 1) or two, then its epoch.
std::uint32_t entry_size(std::uint16_t version) {
    return version >= 2 ? 3 : 2;
}

}  // namespace

std::uint16_t epochs_version(const World& world) {
    // Number 255 still fits version 1; 256 would be cut to 0 there, so it asks for 2.
    const bool wide = std::any_of(world.islands.begin(), world.islands.end(),
                                  [](const WorldIsland& island) { return island.number > 255; });
    return wide ? 2 : 1;
}

void write_epochs(Writer& out, const World& world, std::uint16_t version) {
    out.u8(world.island_epoch);
    out.list(world.islands, entry_size(version), [&](const WorldIsland& island) {
        if (version >= 2) {
            out.u16(island.number);
        } else {
            out.u8(static_cast<std::uint8_t>(island.number));
        }
        out.u8(island.epoch);
    });
}

Decoded::EpochPart read_epochs(Reader& in, std::uint16_t version) {
    Decoded::EpochPart part;
    part.epoch = in.u8() & kEpochBits;
    in.list(part.islands, entry_size(version), [&](std::pair<std::uint16_t, std::uint8_t>& entry) {
        entry.first = version >= 2 ? in.u16() : in.u8();
        entry.second = in.u8() & kEpochBits;
    });
    return part;
}

}  // namespace tavro::sim::save
