#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "halvkit/core/result.h"

namespace halvkit::platform {

// Push-style sound output on the default playback device: the caller mixes
// signed 16-bit stereo frames (left, right; 4 bytes a frame) and queues them;
// the device plays silence when the queue runs dry. Holds its own reference
// on SDL's audio subsystem and must be destroyed before the SdlSystem.
class AudioOutput {
public:
    static core::Result<std::unique_ptr<AudioOutput>> open(unsigned sample_rate);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    std::uint32_t sample_rate() const { return sample_rate_; }
    // Whether the device plays at the pace of real time: every driver but
    // SDL's dummy, which throws the sound away.
    bool real_time() const;
    // Frames queued and not yet played; 0 when SDL cannot tell.
    std::size_t queued_frames() const;
    // Queues `frames` interleaved stereo frames; a failed queue is ignored.
    void push(const std::int16_t* samples, std::size_t frames);

private:
    AudioOutput(SDL_AudioStream* stream, std::uint32_t sample_rate)
        : stream_(stream), sample_rate_(sample_rate) {}

    SDL_AudioStream* stream_;
    std::uint32_t sample_rate_;
};

}  // namespace halvkit::platform
