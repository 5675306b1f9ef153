#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "halvkit/video/bink.h"

// A Bink 2 file in memory: at most 16 frames decode, each picture converts
// to exactly its size, and every track decodes whole to its rate and
// channels (or fails with a message).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hv = halvkit::video;
    auto opened = hv::Bink::open(std::vector<std::uint8_t>(data, data + size));
    if (!opened.ok()) {
        if (opened.error().message.rfind("Bink: ", 0) != 0) std::abort();
        return 0;
    }
    hv::Bink& bink = opened.value();
    if (bink.frame_sizes.size() != bink.frame_count || bink.video == nullptr) std::abort();
    std::vector<std::uint8_t> rgba;
    for (int f = 0; f < 16 && bink.position < bink.frame_count; ++f) {
        const std::uint32_t before = bink.position;
        if (!bink.next().ok()) {
            if (bink.position != before) std::abort();
            break;
        }
        bink.to_rgba(rgba);
        if (rgba.size() != std::size_t{bink.width} * bink.height * 4) std::abort();
    }
    for (std::size_t t = 0; t < bink.tracks.size(); ++t) {
        auto sound = bink.audio(t);
        if (!sound.ok()) continue;
        const halvkit::audio::Pcm& pcm = sound.value();
        if (pcm.rate != bink.tracks[t].rate || pcm.channels != (bink.tracks[t].stereo ? 2 : 1)) std::abort();
        if (pcm.samples.size() % pcm.channels != 0) std::abort();
    }
    return 0;
}
