#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvkit::core {

// CRC-32 as zlib, gzip, PNG and zip use it; 0 for no bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// XXH64 exactly as xxHash publishes it. Several pieces are hashed by
// chaining: each piece's seed is the previous piece's hash, the first's 0.
std::uint64_t xxh64(std::span<const std::uint8_t> bytes, std::uint64_t seed);

// SHA-256 (FIPS 180-4), digest in its standard byte order.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

}  // namespace halvkit::core
