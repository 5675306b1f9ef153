#pragma once

// The mixer's inner loops: a stretch of output frames of one voice in which
// every read position has its next frame inside the sound, so that no frame
// of it wraps, ends or stands at the last frame.

#include <cstddef>
#include <cstdint>

namespace halvkit::audio {

struct VoiceRun {
    const std::int16_t* samples = nullptr;
    std::uint8_t channels = 1;    // 1 or 2
    std::uint64_t position = 0;   // 16.16 frames
    std::uint64_t step = 0;       // 16.16 frames per output frame
    std::int32_t left_gain = 0;   // 0 to 4096
    std::int32_t right_gain = 0;  // 0 to 4096
    std::size_t count = 0;        // output frames
};

// Adds the run's frames to `accumulator` (two values a frame) by the general
// rule: s = a + ((b − a) × f >> 16) between frame k and k + 1, each side
// s × gain ÷ 4096 truncated toward zero.
void add_run_exact(const VoiceRun& run, std::int32_t* accumulator);

// The same, with vector code for the steps of the installation's rates at
// 44100 Hz (65536 and 32768); gives exactly add_run_exact's values.
void add_run(const VoiceRun& run, std::int32_t* accumulator);

// One frame by the general rule between the frames k and `next`, for the
// last frame of a sound.
void add_frame_exact(const std::int16_t* samples, std::uint8_t channels, std::uint64_t position,
                     std::uint64_t next, std::int32_t left_gain, std::int32_t right_gain,
                     std::int32_t* accumulator);

// The accumulated values saturated to 16 bits.
void saturate(const std::int32_t* accumulator, std::int16_t* out, std::size_t values);

}  // namespace halvkit::audio
