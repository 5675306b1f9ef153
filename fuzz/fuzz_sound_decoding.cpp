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
// frames, the compressed formats' rates and the length asked for at most),
// and the mixer plays it, looping, at any rate.
//
// The compressed formats are cut at one second here instead of 20 minutes: a
// few bytes of FLAC or Vorbis can stand for minutes of sound, and writing
// those samples was nearly all of an input's time, while every path of the
// decoders (the cut among them) is reached within a second. The mixer's
// paths (runs, the last frame, the wrap of a loop) are reached within its
// 300 frames.
namespace {
constexpr std::uint64_t kSoundFuzzSeconds = 1;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto decoded = hsound::decode_sound(bytes, kSoundFuzzSeconds);
    if (!decoded.ok()) {
        if (decoded.error().message.empty()) std::abort();
        return 0;
    }
    const hsound::Pcm& pcm = decoded.value();
    if (pcm.rate == 0 || (pcm.channels != 1 && pcm.channels != 2)) std::abort();
    if (pcm.samples.size() % pcm.channels != 0) std::abort();
    const bool riff = size >= 4 && data[0] == 'R';
    if (!riff && (pcm.rate > hsound::kHighestRate || pcm.samples.empty() ||
                  pcm.samples.size() / pcm.channels > std::uint64_t{pcm.rate} * kSoundFuzzSeconds)) {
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
