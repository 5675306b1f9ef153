#pragma once

#include <cstdint>

namespace tavro::app {

// How much mixed sound the game keeps queued on the audio output, in steps
// the frame takes one after another.

// The queue target after a frame: up at once to twice a slow frame (at most
// half a second), down by a quarter of the frame time a frame, never below
// 50 ms.
std::uint32_t next_queue_target(std::uint32_t previous_ms, std::uint32_t frame_ms);

// The frames of a target at 44100 Hz.
std::uint64_t target_frames(std::uint32_t target_ms);

// The frames to mix so that the queue reaches the target; 0 when it does.
std::uint64_t frames_missing(std::uint64_t target, std::uint64_t queued);

// The frames that fill the queue to half a second; 0 when it holds that
// already (less one frame).
std::uint64_t prefill_frames(std::uint64_t queued);

// Milliseconds of the queued frames at 44100 Hz.
std::uint64_t queued_milliseconds(std::uint64_t queued);

}  // namespace tavro::app
