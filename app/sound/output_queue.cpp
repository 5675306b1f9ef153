/*
 * Works out in whole numbers how long the queue of mixed sound should be and how many frames are
 * still to be mixed.
 */
#include "app/sound/output_queue.h"

#include <algorithm>

namespace tavro::app {

namespace {

constexpr std::uint64_t kRate = 44100;
constexpr std::uint32_t kLeastTarget = 50;
constexpr std::uint32_t kMostTarget = 500;
constexpr std::uint64_t kPrefillFrames = 22050;

}  // namespace

std::uint32_t next_queue_target(std::uint32_t previous_ms, std::uint32_t frame_ms) {
    // The product is taken in 64 bits so that a huge frame time cannot wrap before the cap.
    const std::uint64_t slow = std::min<std::uint64_t>(2 * std::uint64_t{frame_ms}, kMostTarget);
    const std::uint32_t sink = frame_ms / 4;
    // The test keeps the unsigned difference from wrapping below 0. A target of 200 after a 40 ms
    // frame sinks to 190, as twice the frame is only 80.
    const std::uint32_t sunk = previous_ms > sink ? previous_ms - sink : 0;
    return static_cast<std::uint32_t>(
        std::max<std::uint64_t>(kLeastTarget, std::max<std::uint64_t>(slow, sunk)));
}

std::uint64_t target_frames(std::uint32_t target_ms) {
    return std::uint64_t{target_ms} * kRate / 1000;
}

std::uint64_t frames_missing(std::uint64_t target, std::uint64_t queued) {
    return queued >= target ? 0 : target - queued;
}

std::uint64_t prefill_frames(std::uint64_t queued) {
    return queued < kPrefillFrames ? kPrefillFrames - queued : 0;
}

std::uint64_t queued_milliseconds(std::uint64_t queued) {
    return queued * 1000 / kRate;
}

}  // namespace tavro::app
