#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::core {

// Whether compression is available; always true in this build.
bool has_zlib();

// A complete zlib-format stream of the data. Levels below 1 count as 1 and
// above 9 as 9: storing without compression is never wanted.
Result<std::vector<std::uint8_t>> zlib_deflate(std::span<const std::uint8_t> data, int level);

// Exactly `size` bytes from a zlib-format stream; anything else (a shorter or
// longer stream, bytes behind its end, a bad checksum) is a damaged stream.
// A size that deflate data of this length cannot reach is refused before any
// memory is reserved, and the output grows only as bytes really come out.
Result<std::vector<std::uint8_t>> zlib_inflate(std::span<const std::uint8_t> data, std::size_t size);

// As zlib_inflate, for raw deflate data without header or trailer (zip
// entries, gzip bodies).
Result<std::vector<std::uint8_t>> raw_inflate(std::span<const std::uint8_t> data, std::size_t size);

// At most the first `size` bytes of a zlib-format stream; a stream that ends
// or is cut off earlier gives what it holds. Size 0 gives no bytes.
Result<std::vector<std::uint8_t>> zlib_inflate_prefix(std::span<const std::uint8_t> data, std::size_t size);

}  // namespace halvkit::core
