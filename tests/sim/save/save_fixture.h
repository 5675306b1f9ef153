#pragma once

// Worlds that carry everything the own savegame's sections so far hold, and a
// builder of section streams from hand-made payloads for the readers' error
// cases. Compiled once into the simulation's fixtures.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/byte_io.h"
#include "sim/save/payload.h"
#include "sim/world/world.h"

namespace tavro::sim::fixture {

// The standard table and a World of 64 x 48 tiles on it: two islands (numbers
// 1 and 2) with buildings of every rotation, cells of every byte 3, deer
// spots, a crater and deposits found by players 0, 9 and 40; two players and
// two cities, a shipyard and a castle; a scenario description in two
// languages with briefings and rules, markers, editor notes, a scenario name
// and the edited flag.
struct SavedWorld {
    assets::BuildingTable table;
    World world;

    SavedWorld();
};

// A section stream put together frame by frame.
struct StreamBuilder {
    halvkit::core::ByteWriter out;

    StreamBuilder& section(std::string_view tag, std::uint16_t version, std::uint16_t flags,
                           std::span<const std::uint8_t> payload);
    // Bytes that are no frame.
    StreamBuilder& raw(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return out.bytes; }
};

// A payload as its bytes.
template <typename Write>
std::vector<std::uint8_t> payload_of(const Write& write) {
    halvkit::core::ByteWriter bytes;
    save::Writer writer{bytes};
    write(writer);
    return bytes.bytes;
}

}  // namespace tavro::sim::fixture
