/*
 * Collects video requests in order of arrival; available and frame answer false whatever they are
 * given, and frame takes nothing off the queue.
 */
#include "audio/video_controller.h"

namespace tavro::app {

bool VideoController::available(std::uint16_t) const {
    return false;
}

void VideoController::request(std::uint16_t number, std::uint8_t tracks, bool small, bool start,
                              bool over_game) {
    queue_.push_back(VideoRequest{number, tracks, small, start, over_game});
}

bool VideoController::frame(std::uint64_t, bool) {
    return false;
}

}  // namespace tavro::app
