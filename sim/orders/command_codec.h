#pragma once

// The byte-exact form in which orders travel between computers: a tag byte
// (the alternative's index) and the fields in order, little-endian, without
// padding. Reading accepts only what writing can produce, so a damaged or
// hostile message never yields an order with an out-of-range kind, a list of
// more than 4096 entries or a string of more than 255 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/orders/command.h"

namespace tavro::sim {

inline constexpr std::uint32_t kMaxOrderList = 4096;
inline constexpr std::uint32_t kMaxOrderString = 255;

// Appends the tag and the fields. A map editor's placement mark is not
// written: a read build order never has it.
void write_command(halvkit::core::ByteWriter& out, const Command& order);
// One order from the reader's position; the reader stands behind it. None
// when the bytes break the form; the position is then undefined.
std::optional<Command> read_command(halvkit::core::ByteReader& in);
// The same into `order`, which is left holding no meaningful order when
// this answers false.
bool read_command(halvkit::core::ByteReader& in, Command& order);
// The same appended to `orders`; nothing is appended when this answers false.
bool append_command(halvkit::core::ByteReader& in, std::vector<Command>& orders);
// `count` orders one after the other, as many calls of append_command would
// read them; false at the first that does not read, with the orders before
// it appended and the position undefined.
bool append_commands(halvkit::core::ByteReader& in, std::vector<Command>& orders, std::uint32_t count);

void write_scheduled(halvkit::core::ByteWriter& out, const ScheduledCommand& scheduled);
std::optional<ScheduledCommand> read_scheduled(halvkit::core::ByteReader& in);

std::vector<std::uint8_t> encode_command(const Command& order);
// Exactly one order and nothing after it.
std::optional<Command> decode_command(std::span<const std::uint8_t> bytes);
// The size of the order's binary form when it survives the trip (it reads
// back as one order of exactly those bytes, equal to the order); none for an
// order that would not, such as one with an overlong name or list, an
// out-of-range kind, or a map editor's placement.
std::optional<std::size_t> command_size(const Command& order);

}  // namespace tavro::sim
