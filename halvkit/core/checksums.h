#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvkit::core {

// CRC-32 as zlib, gzip, PNG and zip use it; 0 for no bytes. Folds with the
// processor's carry-less multiply where the machine has it, else by table.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// XXH64 exactly as xxHash publishes it. Several pieces are hashed by
// chaining: each piece's seed is the previous piece's hash, the first's 0.
std::uint64_t xxh64(std::span<const std::uint8_t> bytes, std::uint64_t seed);

// SHA-256 (FIPS 180-4), digest in its standard byte order.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

namespace detail {

// The two ways crc32 can take, so that a test covers both on any machine.
enum class Crc32Method { table, folding };

// Whether this machine has the carry-less multiply the folding needs.
bool crc32_folding_available();

// CRC-32 by the given method; folding falls back to the table where the
// machine cannot fold.
std::uint32_t crc32_by(Crc32Method method, std::span<const std::uint8_t> bytes);

}  // namespace detail

}  // namespace halvkit::core
