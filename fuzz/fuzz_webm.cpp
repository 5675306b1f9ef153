#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "halvkit/video/webm.h"

namespace {

void expect_webm_message(const halvkit::core::Error& error) {
    if (std::string_view(error.message).rfind("WebM: ", 0) != 0) std::abort();
}

}  // namespace

// A WebM file opens or fails with the reader's message; its first 8 frames
// decode or fail the same way, the picture converts at its size, and every
// sound track decodes to whole frames of one or two channels or fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto opened = halvkit::video::Webm::open(std::vector<std::uint8_t>(data, data + size));
    if (!opened.ok()) {
        expect_webm_message(opened.error());
        return 0;
    }
    halvkit::video::Webm& webm = opened.value();
    if (webm.frame_count == 0 || webm.frame_count != webm.frames.size() || webm.width == 0 ||
        webm.width > 4096 || webm.height == 0 || webm.height > 4096 || webm.audio_tracks.size() > 8 ||
        webm.packets.size() != webm.audio_tracks.size())
        std::abort();
    for (int f = 0; f < 8 && webm.position < webm.frame_count; ++f) {
        const auto decoded = webm.next();
        if (!decoded.ok()) {
            expect_webm_message(decoded.error());
            break;
        }
    }
    std::vector<std::uint8_t> rgba;
    webm.to_rgba(rgba);
    if (rgba.size() != std::size_t{webm.width} * webm.height * 4) std::abort();
    for (std::size_t track = 0; track <= webm.audio_tracks.size(); ++track) {
        const auto pcm = webm.audio(track);
        if (!pcm.ok()) {
            expect_webm_message(pcm.error());
            continue;
        }
        const halvkit::audio::Pcm& sound = pcm.value();
        if (sound.rate != 48000 || (sound.channels != 1 && sound.channels != 2)) std::abort();
        if (sound.samples.size() % sound.channels != 0) std::abort();
    }
    return 0;
}
