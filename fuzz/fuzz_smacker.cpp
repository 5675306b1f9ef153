#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "halvkit/video/smacker.h"

namespace {

void expect_smacker_message(const halvkit::core::Error& error) {
    if (std::string_view(error.message).rfind("Smacker: ", 0) != 0) std::abort();
}

}  // namespace

// A Smacker file opens or fails with the reader's message; its first 16
// frames decode or fail the same way, the picture converts at its size, and
// every audio track decodes to whole sample frames or fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto opened = halvkit::video::Smacker::open(std::vector<std::uint8_t>(data, data + size));
    if (!opened.ok()) {
        expect_smacker_message(opened.error());
        return 0;
    }
    halvkit::video::Smacker& smacker = opened.value();
    for (int f = 0; f < 16 && smacker.position < smacker.frame_count; ++f) {
        const auto decoded = smacker.next();
        if (!decoded.ok()) {
            expect_smacker_message(decoded.error());
            break;
        }
    }
    std::vector<std::uint8_t> rgba;
    smacker.to_rgba(rgba);
    const std::size_t rows =
        smacker.interlaced || smacker.doubled ? 2 * std::size_t{smacker.height} : smacker.height;
    if (rgba.size() != std::size_t{smacker.width} * rows * 4) std::abort();
    for (std::size_t track = 0; track <= halvkit::video::Smacker::kTracks; ++track) {
        const auto pcm = smacker.audio(track);
        if (!pcm.ok()) {
            expect_smacker_message(pcm.error());
            continue;
        }
        const halvkit::audio::Pcm& sound = pcm.value();
        if (sound.channels != 1 && sound.channels != 2) std::abort();
        if (sound.samples.size() % sound.channels != 0) std::abort();
    }
    return 0;
}
