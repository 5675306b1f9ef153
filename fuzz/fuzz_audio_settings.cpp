#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audio/audio_settings.h"

namespace tsound = tavro::audio;

// Reading never fails and keeps the volumes in range; a line added at the
// end overrides whatever came before it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tsound::AudioSettings read = tsound::parse_audio_settings(text);
    if (read.music_volume < -4000 || read.music_volume > 0) std::abort();
    if (read.effect_volume < -4000 || read.effect_volume > 0) std::abort();
    if (!read.disabled_songs.empty()) std::abort();
    if (!(tsound::parse_audio_settings(text) == read)) std::abort();
    const tsound::AudioSettings later = tsound::parse_audio_settings(
        std::string(text) + "\n\tVolume: -123, -45\r\n\tSpeach: 4, 1\r\nMusik: 0\n");
    if (later.music_volume != -123 || later.effect_volume != -45 || later.speech[4] || later.music)
        std::abort();
    return 0;
}
