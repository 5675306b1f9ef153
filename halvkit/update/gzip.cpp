// One gzip member (RFC 1952), unpacked whole in memory.
#include <algorithm>

#include "halvkit/core/checksums.h"
#include "halvkit/core/zlib_stream.h"
#include "halvkit/update/package.h"

namespace halvkit::update {

namespace hc = halvkit::core;

namespace {

constexpr std::size_t kGzipHeaderSize = 10;
constexpr std::size_t kGzipTrailerSize = 8;
// The fixed header plus the trailer, 10 + 8, with nothing between them.
constexpr std::size_t kGzipMinimumSize = 18;
constexpr std::uint8_t kGzipDeflate = 8;
constexpr std::uint8_t kFlagHeaderCrc = 2;
constexpr std::uint8_t kFlagExtraField = 4;
constexpr std::uint8_t kFlagName = 8;
constexpr std::uint8_t kFlagComment = 16;
constexpr std::uint8_t kFirstUnknownFlag = 32;

hc::Error cut_off() {
    return hc::Error{hc::ErrorKind::damaged, "gzip: cut off"};
}

// Little-endian, from at least four bytes: 120, 86, 52, 18 give 0x12345678. Each byte is widened
// before its shift, since a promoted int could overflow at 24 bits.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Runs before anything else reads the input: the size test here is what lets `skip_header` index
// the fixed header and subtract the trailer's size without wrapping.
hc::Result<hc::Ok> check_start(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kGzipMinimumSize || bytes[0] != 31 || bytes[1] != 139) {
        return hc::Error{hc::ErrorKind::damaged, "gzip: not a gzip file"};
    }
    if (bytes[2] != kGzipDeflate)
        return hc::Error{hc::ErrorKind::unsupported, "gzip: not packed with deflate"};
    // A field announced by a flag not known here could not be skipped, so the start of the data
    // would be misjudged.
    if (bytes[3] >= kFirstUnknownFlag) return hc::Error{hc::ErrorKind::damaged, "gzip: unknown header flags"};
    return hc::Ok{};
}

// Where the deflate data begins: past the fixed header and the optional
// fields its flags announce, none of which may reach into the trailer.
hc::Result<std::uint64_t> skip_header(std::span<const std::uint8_t> bytes) {
    const std::uint8_t flags = bytes[3];
    const std::uint64_t trailer = bytes.size() - kGzipTrailerSize;
    std::uint64_t at = kGzipHeaderSize;
    if ((flags & kFlagExtraField) != 0) {
        // The two length bytes sit at 10 and 11, so with the 8-byte trailer the input needs at
        // least 20 bytes.
        if (bytes.size() <= 19) return cut_off();
        const std::uint64_t length =
            static_cast<std::uint64_t>(bytes[10]) | static_cast<std::uint64_t>(bytes[11]) << 8;
        // A length of 5 moves `at` from 10 to 17. It may now lie past the trailer; the checks
        // below catch that.
        at += 2 + length;
    }
    // The name comes before the comment in the file, so the order of this list matters.
    for (const std::uint8_t text_flag : {kFlagName, kFlagComment}) {
        if ((flags & text_flag) == 0) continue;
        if (at >= trailer) return cut_off();
        const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(trailer), std::uint8_t{0});
        // No zero byte before the trailer means the text never ended.
        if (end == bytes.begin() + static_cast<std::ptrdiff_t>(trailer)) return cut_off();
        at = static_cast<std::uint64_t>(end - bytes.begin()) + 1;
    }
    if ((flags & kFlagHeaderCrc) != 0) at += 2;
    // Equality passes and leaves an empty body.
    if (at > trailer) return cut_off();
    return at;
}

}  // namespace

hc::Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes, std::uint64_t max_bytes) {
    HALVKIT_TRY(std::ignore, check_start(bytes));
    HALVKIT_TRY(const std::uint64_t start, skip_header(bytes));
    const std::span<const std::uint8_t> trailer = bytes.last(kGzipTrailerSize);
    const std::uint32_t stated_crc = read_u32(trailer.first(4));
    const std::uint32_t stated_size = read_u32(trailer.subspan(4));
    // Tested before inflating, so an oversized claim is refused before any output is reserved.
    if (stated_size > max_bytes) {
        return hc::Error{hc::ErrorKind::limit,
                         "gzip: its data is larger than " + std::to_string(max_bytes / 1048576) + " MiB"};
    }
    // `skip_header` keeps `start` at or before the trailer, so this length cannot wrap.
    const auto body = bytes.subspan(start, bytes.size() - kGzipTrailerSize - start);
    // The stated size is within the caller's limit (and one the body can
    // reach), so the output is reserved whole rather than grown.
    auto output = hc::raw_inflate(body, stated_size, hc::InflateReserve::whole);
    if (!output.ok()) {
        return hc::Error{output.error().kind, "gzip: " + output.error().message};
    }
    // The checksum covers the unpacked bytes, so it can only be compared after inflating.
    if (hc::crc32(output.value()) != stated_crc) {
        return hc::Error{hc::ErrorKind::damaged, "gzip: damaged (checksum)"};
    }
    return std::move(output).value();
}

}  // namespace halvkit::update
