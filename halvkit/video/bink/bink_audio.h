#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/video/bink/bink_transform.h"
#include "halvkit/video/bink/bits.h"

namespace halvkit::video::bink {

// Turns the packets of one Bink audio track, in order, into interleaved
// signed 16-bit samples: run-length coded coefficients in frequency bands,
// an inverse real DFT (all channels in one transform) or a DCT-III (one per
// channel), and a cross-fade of each block into the one before. One decoder
// serves one track from its first packet on; decoders of the same block size
// share their transform's tables. Every error message begins with
// "Bink audio: ".
class BinkAudio {
public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // Never fails; a track it cannot decode is refused by the first decode.
    BinkAudio(std::uint32_t rate, std::uint8_t channel_count, bool dct, char revision);

    // Appends the packet's samples to `out`. Blocks stop once `out` holds
    // more than `limit` samples; the block that passed it stays. On a
    // failure the blocks before the failing one stay appended.
    core::Result<core::Ok> decode(std::span<const std::uint8_t> packet, std::vector<std::int16_t>& out,
                                  std::size_t limit = kNoLimit);
    // One block into `coeffs`, transformed and faded; false when the block
    // is cut short or damaged.
    bool decode_block(Bits& bits, std::uint64_t coded_channels);

    bool use_dct = false;
    bool revision_n = false;
    std::uint64_t block_channels = 1;
    std::uint8_t channels = 1;
    std::int32_t frame_len = 0;
    std::int32_t overlap_len = 0;
    std::int32_t block_size = 0;
    std::int32_t band_count = 0;
    float root = 0;
    bool first = true;
    std::array<std::uint32_t, 26> bands{};
    std::array<float, 96> quant{};
    std::array<std::array<float, 256>, 2> previous{};
    // Both empty and the transform null for a track the decoder refuses.
    std::array<std::vector<float>, 2> coeffs;
    const BinkTransform* transform = nullptr;

private:
    // Mono or stereo, in blocks of at most 4096 values.
    bool supported() const;
    bool read_coefficients(Bits& bits, float* x, const std::array<float, 25>& q);
    void append_samples(std::vector<std::int16_t>& out) const;
};

}  // namespace halvkit::video::bink
