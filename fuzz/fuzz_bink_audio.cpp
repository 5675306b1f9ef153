#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "halvkit/video/bink/bink_audio.h"

// The input: the sample rate (32 bits), the channel count, a DCT flag and
// the revision letter, then packets, each a 16-bit length and that many
// bytes (the rest for the last). All numbers little-endian. Output grows by
// whole blocks, stays within the limit plus one block, and a failure keeps
// what came before.
//
// An input pays for its own packets only: the transform tables, which hang
// on the block size alone, are made once per process and shared, a track the
// decoder refuses gets none, and the transform's loops, alike for every
// block of a size, are left out of the coverage tracing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hb = halvkit::video::bink;
    if (size < 7) return 0;
    const std::uint32_t rate = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                               std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
    const std::uint8_t channels = data[4];
    const bool dct = (data[5] & 1) != 0;
    const auto revision = static_cast<char>(data[6]);
    hb::BinkAudio audio(rate, channels, dct, revision);
    const std::size_t block = static_cast<std::size_t>(audio.frame_len - audio.overlap_len) *
                              (dct ? std::max<std::size_t>(channels, 1) : 1);
    constexpr std::size_t kLimit = 200'000;
    std::vector<std::int16_t> out;
    std::size_t at = 7;
    while (size - at >= 2) {
        const std::size_t length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        const std::span<const std::uint8_t> packet(data + at + 2, length);
        at += 2 + length;
        const std::size_t before = out.size();
        const auto decoded = audio.decode(packet, out, kLimit);
        if (out.size() < before || (out.size() - before) % block != 0) std::abort();
        if (!decoded.ok() && decoded.error().message.rfind("Bink audio: ", 0) != 0) std::abort();
        if (out.size() > kLimit + block) std::abort();
        if (out.size() > kLimit) break;
    }
    return 0;
}
