#pragma once

// The 12-byte frame around each section of a savegame stream and each part of
// the running state: tag, version, flags, payload length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "halvkit/core/byte_io.h"

namespace tavro::sim::save {

// Flag bit 0: a reader that does not know this tag or version must refuse.
inline constexpr std::uint16_t kRequired = 1;
inline constexpr std::size_t kFrameHeader = 12;

// Four ASCII characters as a tag, the first in the low byte.
constexpr std::uint32_t tag_code(const char (&four)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(four[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[3])) << 24;
}

// The tag as four characters, low byte first, "?" for each byte that is not
// printable ASCII.
std::string tag_name(std::uint32_t tag);

// Writes the frame with a length placeholder, lets `payload` append the
// payload, then stores its length.
template <typename Payload>
void write_frame(halvkit::core::ByteWriter& out, std::uint32_t tag, std::uint16_t version,
                 std::uint16_t flags, Payload&& payload) {
    out.u32(tag);
    out.u16(version);
    out.u16(flags);
    const std::size_t at = out.bytes.size();
    out.u32(0);
    payload();
    out.patch_u32(at, static_cast<std::uint32_t>(out.bytes.size() - at - 4));
}

struct Frame {
    std::uint32_t tag = 0;
    std::uint16_t version = 0;
    std::uint16_t flags = 0;
    std::span<const std::uint8_t> payload;
};

// The frame at the reader's position; the reader moves past its payload.
// None, with the position kept, when the header or the payload is cut off.
std::optional<Frame> read_frame(halvkit::core::ByteReader& in);

}  // namespace tavro::sim::save
