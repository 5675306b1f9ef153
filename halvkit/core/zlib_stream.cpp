/*
 * Wraps zlib for whole buffers and for reading piece by piece. The two exact inflates share
 * inflate_exactly and differ only in the window bits they pass; the prefix variant stops at the
 * wanted size or when the input runs out. InflateReader keeps one z_stream between calls: read()
 * and at_end() drive it, feed() refills its input from the segments, and failed_ and ended_ carry
 * the outcome from one call to the next.
 */
#include "halvkit/core/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace halvkit::core {

namespace {

// Zlib counts the input and output of one call in 32 bits, so larger buffers are handed over in
// pieces.
constexpr std::uint64_t kMaxChunk = std::numeric_limits<std::uint32_t>::max();
// Deflate cannot expand data by more than 1032 to 1.
constexpr std::uint64_t kMaxExpansion = 1032;
constexpr std::uint64_t kExpansionSlack = 64;
constexpr std::size_t kFirstBuffer = 1048576;

Error damaged_stream() {
    return Error{ErrorKind::damaged, "zlib: damaged stream"};
}
Error cannot_unpack() {
    return Error{ErrorKind::damaged, "zlib: cannot unpack"};
}

// Zlib takes a non-const input pointer but never writes through it.
Bytef* input_pointer(std::span<const std::uint8_t> data) {
    return const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));
}

// Negative window_bits select raw deflate, positive ones the zlib format. The size check also
// guarantees that in_size fits zlib's 32-bit counter.
Result<std::vector<std::uint8_t>> inflate_exactly(std::span<const std::uint8_t> data, std::size_t size,
                                                  int window_bits, InflateReserve reserve) {
    const std::uint64_t in_size = data.size();
    if (!inflate_size_possible(in_size, size)) {
        return damaged_stream();
    }
    std::vector<std::uint8_t> out(reserve == InflateReserve::whole ? size : std::min(size, kFirstBuffer));

    z_stream stream{};
    stream.next_in = input_pointer(data);
    stream.avail_in = static_cast<uInt>(in_size);
    if (inflateInit2(&stream, window_bits) != Z_OK) {
        return cannot_unpack();
    }
    std::size_t produced = 0;
    Bytef scratch = 0;
    int code = Z_OK;
    do {
        // Grows only once the buffer is full: for 5 MiB it goes 1, 2, 4, then 5. At the full size
        // it stays put, and inflate runs on with no space to reach the end of the stream.
        if (produced == out.size() && out.size() < size) {
            out.resize(std::min(2 * produced, size));
        }
        const std::size_t space = std::min<std::uint64_t>(out.size() - produced, kMaxChunk);
        // Zlib refuses a null output pointer, which an empty vector may give, so size 0 points at
        // scratch with no space.
        stream.next_out = out.empty() ? &scratch : out.data() + produced;
        stream.avail_out = static_cast<uInt>(space);
        code = inflate(&stream, Z_NO_FLUSH);
        produced += space - stream.avail_out;
    } while (code == Z_OK);
    const bool input_left = stream.avail_in != 0;
    inflateEnd(&stream);

    // For size 10, a stream of 8 bytes ends with produced at 8, and one of 12 never reaches
    // Z_STREAM_END for lack of space; both are refused.
    if (code != Z_STREAM_END || input_left || produced != size) {
        return damaged_stream();
    }
    return out;
}

}  // namespace

// The limit on packed is tested first, which keeps the 64-bit product from overflowing. Ten packed
// bytes allow up to 10 * 1032 + 64 = 10384.
bool inflate_size_possible(std::uint64_t packed, std::uint64_t size) {
    return packed <= kMaxChunk && size <= packed * kMaxExpansion + kExpansionSlack;
}

bool has_zlib() {
    return true;
}

Result<std::vector<std::uint8_t>> zlib_deflate(std::span<const std::uint8_t> data, int level) {
    level = std::clamp(level, 1, 9);
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(data.size())));
    // Goes in as the room available and comes back as the bytes written, to which out is then cut.
    uLongf length = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
        return Error{ErrorKind::damaged, "zlib: compression failed"};
    }
    out.resize(length);
    return out;
}

Result<std::vector<std::uint8_t>> zlib_inflate(std::span<const std::uint8_t> data, std::size_t size,
                                               InflateReserve reserve) {
    return inflate_exactly(data, size, 15, reserve);
}

Result<std::vector<std::uint8_t>> raw_inflate(std::span<const std::uint8_t> data, std::size_t size,
                                              InflateReserve reserve) {
    // Raw data carries no checksum, so a caller that needs one compares it itself, as read_zip
    // does.
    return inflate_exactly(data, size, -15, reserve);
}

Result<std::vector<std::uint8_t>> zlib_inflate_prefix(std::span<const std::uint8_t> data, std::size_t size) {
    // Both sizes go to zlib in a single piece here, so each must fit 32 bits.
    if (static_cast<std::uint64_t>(data.size()) > kMaxChunk || static_cast<std::uint64_t>(size) > kMaxChunk) {
        return Error{ErrorKind::invalid, "zlib: too large"};
    }
    if (size == 0) {
        return std::vector<std::uint8_t>{};
    }
    std::vector<std::uint8_t> out(size);
    z_stream stream{};
    stream.next_in = input_pointer(data);
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(size);
    if (inflateInit(&stream) != Z_OK) {
        return cannot_unpack();
    }
    int code = Z_OK;
    // Stops as soon as the output is full, so the stream's checksum may go unread.
    while (stream.avail_out > 0 && code == Z_OK) {
        code = inflate(&stream, Z_NO_FLUSH);
    }
    const std::size_t produced = size - stream.avail_out;
    inflateEnd(&stream);
    // Z_BUF_ERROR means the input ran out, which is no failure for a prefix: the bytes produced so
    // far are returned.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
        return damaged_stream();
    }
    out.resize(produced);
    return out;
}

struct InflateReader::Stream {
    z_stream z{};
    bool initialised = false;
};

InflateReader::InflateReader(std::vector<std::span<const std::uint8_t>> segments)
    : stream_(std::make_unique<Stream>()), segments_(std::move(segments)) {
    // A failed start sets failed_, so read() and at_end() return false without calling zlib.
    stream_->initialised = inflateInit(&stream_->z) == Z_OK;
    failed_ = !stream_->initialised;
}

InflateReader::~InflateReader() {
    if (stream_->initialised) inflateEnd(&stream_->z);
}

// Hands zlib the next input, at most 2^32 - 1 bytes at a time; false when
// none is left.
bool InflateReader::feed() {
    while (next_segment_ < segments_.size()) {
        // A reference, so the subspan below shortens the stored segment itself; once used up it is
        // skipped as empty on the next call. Callers must have avail_in at 0, or unread input
        // would be replaced.
        std::span<const std::uint8_t>& segment = segments_[next_segment_];
        if (segment.empty()) {
            ++next_segment_;
            continue;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(segment.size(), kMaxChunk));
        stream_->z.next_in = input_pointer(segment);
        stream_->z.avail_in = static_cast<uInt>(take);
        segment = segment.subspan(take);
        return true;
    }
    return false;
}

bool InflateReader::read(std::span<std::uint8_t> out) {
    z_stream& z = stream_->z;
    while (!out.empty() && !failed_) {
        // More bytes are wanted than the stream holds. Ending exactly at the last wanted byte is
        // no failure.
        if (ended_) {
            failed_ = true;
            break;
        }
        if (z.avail_in == 0) feed();
        const std::size_t space = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), kMaxChunk));
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(space);
        const int code = inflate(&z, Z_NO_FLUSH);
        // Drops the part just filled: if 100 bytes are wanted and the first segment yields 60, the
        // next turn asks for 40.
        out = out.subspan(space - z.avail_out);
        if (code == Z_STREAM_END) {
            ended_ = true;
        } else if (code != Z_OK && !(code == Z_BUF_ERROR && z.avail_in == 0 && feed())) {
            // Reached when zlib reports an error or needs more input and feed() has none left.
            failed_ = true;
        }
    }
    return !failed_;
}

bool InflateReader::at_end() {
    z_stream& z = stream_->z;
    Bytef scratch = 0;
    while (!ended_ && !failed_) {
        if (z.avail_in == 0) feed();
        z.next_out = &scratch;
        // With no output space inflate can only finish the end of the stream and check its
        // checksum. Data still unread makes it stall and leaves the reader failed, so this is
        // called after the last read().
        z.avail_out = 0;
        const int code = inflate(&z, Z_NO_FLUSH);
        if (code == Z_STREAM_END) {
            ended_ = true;
        } else if (code != Z_OK && !(code == Z_BUF_ERROR && z.avail_in == 0 && feed())) {
            failed_ = true;
        }
    }
    if (failed_ || z.avail_in != 0) return false;
    // Empty segments behind the end are allowed; a single leftover byte is not.
    for (std::size_t i = next_segment_; i < segments_.size(); ++i) {
        if (!segments_[i].empty()) return false;
    }
    return true;
}

}  // namespace halvkit::core
