#include "audio/video_controller.h"

namespace tavro::app {

bool VideoController::available(std::uint16_t) const {
    return false;
}

void VideoController::request(std::uint16_t, std::uint8_t, bool, bool, bool) {}

bool VideoController::frame(std::uint64_t, bool) {
    return false;
}

}  // namespace tavro::app
