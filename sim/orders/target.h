#pragma once

#include <cstddef>
#include <cstdint>

#include "halvkit/core/byte_io.h"

namespace tavro::sim {

// What an order of a ship or land unit aims at.
struct Target {
    static constexpr std::uint8_t kNothing = 0;
    static constexpr std::uint8_t kPoint = 1;      // a world cell: x, y
    static constexpr std::uint8_t kCity = 2;       // island index and city number
    static constexpr std::uint8_t kShip = 3;       // id
    static constexpr std::uint8_t kBuilding = 4;   // island index and island cell x, y
    static constexpr std::uint8_t kSoldier = 5;    // id
    static constexpr std::uint8_t kHalfPoint = 6;  // a point in half cells: x, y

    std::uint8_t kind = kNothing;
    std::uint16_t island = 0;
    std::uint8_t city = 0;  // city number on its island
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t id = 0;
    std::uint32_t extra = 0;  // carried along (a Halvoria reference number); not compared

    friend bool operator==(const Target& a, const Target& b) {
        return a.kind == b.kind && a.island == b.island && a.city == b.city && a.x == b.x && a.y == b.y &&
               a.id == b.id;
    }
};

// A city as a target: its island index and number.
constexpr Target city_target(std::uint16_t island, std::uint8_t city) {
    Target t;
    t.kind = Target::kCity;
    t.island = island;
    t.city = city;
    return t;
}

// The 20-byte form of a Target, shared by the orders and the savegames: kind,
// island, city, x, y, id, extra, little-endian.
inline constexpr std::size_t kTargetBytes = 20;
void write_target(halvkit::core::ByteWriter& out, const Target& target);
// Reads the 20 bytes into `target`, each field as it stands (a field past the
// end reads as 0). False when the bytes ran out or the kind is 7 or more.
bool read_target(halvkit::core::ByteReader& in, Target& target);

}  // namespace tavro::sim
