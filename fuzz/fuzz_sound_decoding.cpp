#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "halvkit/audio/mixer.h"
#include "halvkit/audio/sound_decoding.h"

namespace hsound = halvkit::audio;

// A decoded sound keeps the Pcm's promises (1 or 2 channels, a rate, whole
// frames, the compressed formats' rates and 20 minutes at most), and the
// mixer plays it, looping, at any rate.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto decoded = hsound::decode_sound(bytes);
    if (!decoded.ok()) {
        if (decoded.error().message.empty()) std::abort();
        return 0;
    }
    const hsound::Pcm& pcm = decoded.value();
    if (pcm.rate == 0 || (pcm.channels != 1 && pcm.channels != 2)) std::abort();
    if (pcm.samples.size() % pcm.channels != 0) std::abort();
    const bool riff = size >= 4 && data[0] == 'R';
    if (!riff && (pcm.rate > hsound::kHighestRate || pcm.samples.empty() ||
                  pcm.samples.size() / pcm.channels > std::uint64_t{pcm.rate} * hsound::kMostSeconds)) {
        std::abort();
    }
    const bool heard = !pcm.samples.empty();
    hsound::Mixer mixer(44100, 2);
    const std::uint32_t id = mixer.play(std::make_shared<const hsound::Pcm>(std::move(decoded).value()),
                                        {hsound::Group::music, 1, 0.3f, true});
    if (heard && id == 0) std::abort();
    std::vector<std::int16_t> out(2 * 300);
    mixer.mix(out.data(), 300);
    return 0;
}
