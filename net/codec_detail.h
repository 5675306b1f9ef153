#pragma once

// The reader behind decode, for tests: every read checks what is left, and
// the first fault clears `ok` for good.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "sim/orders/command.h"

namespace tavro::net::detail {

struct In {
    explicit In(std::span<const std::uint8_t> bytes) : reader(bytes) {}

    halvkit::core::ByteReader reader;
    bool ok = true;

    void fail() { ok = false; }

    // 0 with the flag cleared when the bytes run short.
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    // A byte that must be 0 or 1.
    bool boolean();
    // A u32 count of what follows: 0 with the flag cleared when it is above
    // the limit or above the unread bytes (everything counted takes at least
    // one byte each). Also 0 once the flag is clear.
    std::uint32_t count(std::uint32_t limit);
    std::string string(std::uint32_t limit);
    std::vector<std::uint8_t> bytes(std::uint32_t limit);
    // A list of at most 1024 orders; the first one that does not read is a fault.
    std::vector<sim::Command> commands();
    // The same into `out`, whose room is reused.
    void commands(std::vector<sim::Command>& out);

    bool at_end() const { return reader.remaining() == 0; }
};

}  // namespace tavro::net::detail
