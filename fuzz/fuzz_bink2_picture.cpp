#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "halvkit/video/bink/bink2_video.h"

// The input: width and height (16 bits each, the width taken modulo 160 and
// the height modulo 320, plus 1), the revision letter, the video flags (32
// bits), then frames, each a 16-bit length, a key mark and that many bytes of
// video data (the rest for the last). All numbers little-endian. Every frame
// either decodes or fails with a message, and a failure leaves no reference
// picture but a key frame's.
//
// A frame decodes macroblock after macroblock until its picture is done or
// its bits fail (missing bits read as zeros), so its cost grows with the
// picture's area. No larger picture is needed: five macroblock columns and
// ten rows hold the left and top edges, inner macroblocks, every slice count
// with no slice empty (eight need 256 rows) and the longest runs of the
// block flags; larger sizes come from file headers in fuzz_bink. The pixel
// kernels (inverse transforms, filters, stores), which run alike for every
// block, are left out of the coverage tracing.
namespace {
constexpr std::uint32_t kBink2PictureWidths = 160;
constexpr std::uint32_t kBink2PictureHeights = 320;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hb = halvkit::video::bink;
    if (size < 9) return 0;
    const auto width = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[0] | data[1] << 8) % kBink2PictureWidths + 1);
    const auto height = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[2] | data[3] << 8) % kBink2PictureHeights + 1);
    const auto revision = static_cast<char>(data[4]);
    const std::uint32_t flags = std::uint32_t{data[5]} | std::uint32_t{data[6]} << 8 |
                                std::uint32_t{data[7]} << 16 | std::uint32_t{data[8]} << 24;
    hb::Bink2Video video(width, height, revision, flags);
    std::size_t at = 9;
    for (int frame = 0; frame < 8 && size - at >= 3; ++frame) {
        const std::size_t length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 3);
        const bool key = (data[at + 2] & 1) != 0;
        const std::span<const std::uint8_t> bytes(data + at + 3, length);
        at += 3 + length;
        const auto decoded = video.decode(bytes, key);
        if (!decoded.ok()) {
            if (decoded.error().message.rfind("Bink 2: ", 0) != 0) std::abort();
            if (video.key_seen && decoded.error().message.rfind("Bink 2: damaged slice", 0) == 0)
                std::abort();
        } else if (!video.key_seen) {
            std::abort();
        }
        if (video.bits != nullptr) std::abort();
    }
    return 0;
}
