#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::core {

// Whether compression is available; always true in this build.
bool has_zlib();

// A complete zlib-format stream of the data. Levels below 1 count as 1 and
// above 9 as 9: storing without compression is never wanted.
Result<std::vector<std::uint8_t>> zlib_deflate(std::span<const std::uint8_t> data, int level);

// How an exact inflate reserves its output.
enum class InflateReserve {
    // At most 1 MiB before any data has come out, then doubling: for a size
    // read from the data itself, which may claim far more than it holds.
    as_data_comes,
    // The whole size at once: for a size the caller has already bounded by
    // limits of its own (an archive's total under its byte limit).
    whole,
};

// Exactly `size` bytes from a zlib-format stream; anything else (a shorter or
// longer stream, bytes behind its end, a bad checksum) is a damaged stream.
// A size that deflate data of this length cannot reach is refused before any
// memory is reserved.
Result<std::vector<std::uint8_t>> zlib_inflate(std::span<const std::uint8_t> data, std::size_t size,
                                               InflateReserve reserve = InflateReserve::as_data_comes);

// As zlib_inflate, for raw deflate data without header or trailer (zip
// entries, gzip bodies).
Result<std::vector<std::uint8_t>> raw_inflate(std::span<const std::uint8_t> data, std::size_t size,
                                              InflateReserve reserve = InflateReserve::as_data_comes);

// Whether deflate data of `packed` bytes can unpack to `size` bytes at all:
// it never expands by more than 1032 to 1, and the input is at most
// 2^32 - 1 bytes.
bool inflate_size_possible(std::uint64_t packed, std::uint64_t size);

// A zlib-format stream unpacked into the caller's buffers one after the
// other, for readers that use the data as it comes (an image's rows): no
// buffer for the whole output. The input may arrive in consecutive segments
// (an image's data chunks); they must outlive the reader.
class InflateReader {
public:
    explicit InflateReader(std::vector<std::span<const std::uint8_t>> segments);
    ~InflateReader();
    InflateReader(const InflateReader&) = delete;
    InflateReader& operator=(const InflateReader&) = delete;

    // Fills `out` with the next bytes of the stream. False when the stream
    // is damaged or ends first; the reader then stays failed.
    bool read(std::span<std::uint8_t> out);

    // Whether the stream ends exactly here: its checksum right and no input
    // byte left behind it.
    bool at_end();

private:
    struct Stream;
    bool feed();

    std::unique_ptr<Stream> stream_;
    std::vector<std::span<const std::uint8_t>> segments_;
    std::size_t next_segment_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

// At most the first `size` bytes of a zlib-format stream; a stream that ends
// or is cut off earlier gives what it holds. Size 0 gives no bytes.
Result<std::vector<std::uint8_t>> zlib_inflate_prefix(std::span<const std::uint8_t> data, std::size_t size);

}  // namespace halvkit::core
