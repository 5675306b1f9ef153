#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

// One chunk of a chunk file: a name of 1 to 16 bytes and where its payload lies.
struct Chunk {
    std::string name;
    std::uint64_t offset = 0;  // of the payload, in the file's bytes
    std::uint64_t size = 0;
};

// Halvoria's container for savegames, scenarios, sprite sheets, palettes and
// island templates: chunks of a 16-byte name, a 32-bit length and a payload,
// one after the other, without a file header.
struct ChunkFile {
    std::vector<std::uint8_t> bytes;
    std::vector<Chunk> chunks;

    static halvkit::core::Result<ChunkFile> from_bytes(std::vector<std::uint8_t> bytes);
    static halvkit::core::Result<ChunkFile> load(const std::filesystem::path& path);

    // The first chunk with exactly this name, or null.
    const Chunk* find(std::string_view name) const;

    std::span<const std::uint8_t> payload(const Chunk& chunk) const {
        return {bytes.data() + chunk.offset, static_cast<std::size_t>(chunk.size)};
    }
};

// Sum of the payload's whole little-endian 32-bit words, modulo 2^32; the 1 to 3
// bytes after the last whole word do not count.
std::uint32_t payload_checksum(std::span<const std::uint8_t> payload);

// Builds a chunk file; "WIFF" closes it with the checksum of the payloads before it.
struct ChunkWriter {
    std::vector<std::uint8_t> bytes;
    std::uint32_t sum = 0;

    // Names longer than 15 bytes are cut, so the name field always ends in a zero.
    void add(std::string_view name, std::span<const std::uint8_t> payload);
    void add_checksum();
};

}  // namespace tavro::assets
