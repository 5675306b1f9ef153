#pragma once

#include <cstdint>
#include <vector>

namespace halvkit::audio {

// A decoded sound: 16-bit samples, interleaved left and right when stereo.
// Every producer keeps it to 1 or 2 channels, a non-zero rate and a whole
// number of frames; once decoded it is shared as a pointer to const and never
// changed.
struct Pcm {
    std::uint32_t rate = 0;
    std::uint8_t channels = 0;
    std::vector<std::int16_t> samples;
};

// The part of a WAVE file's "fmt " chunk that decoding uses.
struct Format {
    std::uint16_t tag = 0;  // encoding, 1 for plain PCM
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits = 0;  // per sample
};

}  // namespace halvkit::audio
