#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// A chunk exactly as it should lie in the file, faults included.
struct RawChunk {
    // The bytes of the 16-byte name field: shorter ones are padded with zeros,
    // so "" makes an unnamed chunk and 16 bytes a name without terminator.
    std::string name_field;
    Bytes payload;
    // The length field when it should not tell the payload's size.
    std::optional<std::uint32_t> length_field;
};

// Writes chunk files independently of the program's own ChunkWriter, so each
// can check the other.
struct ChunkFileWriter {
    Bytes bytes;
    std::uint32_t sum = 0;  // of the payloads so far, as the "WIFF" chunk holds it

    // The name is written as given, up to all 16 bytes of the field.
    void add(std::string_view name, std::span<const std::uint8_t> payload);
    void add_raw(const RawChunk& chunk);
    // "WIFF" with the sum of the payloads before it; its own payload does not count.
    void add_wiff();
    // Bytes after the last chunk, such as a cut-off header.
    void add_trailing(std::span<const std::uint8_t> tail);
};

}  // namespace halvwrite
