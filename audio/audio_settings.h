#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::audio {

// The user's sound settings. Volumes are in hundredths of a decibel, 0 the
// loudest.
struct AudioSettings {
    bool music = true;
    bool effects = true;
    bool random_music = true;
    std::int32_t music_volume = -1000;
    std::int32_t effect_volume = 0;
    std::array<bool, 9> speech = {true, true, true, true, true, true, true, true, true};
    std::array<bool, 9> video = {true, true, true, true, true, true, true, true, true};
    std::vector<std::string> disabled_songs;  // music tracks turned off, by name
    friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

// A volume in hundredths of a decibel as a gain: 1 from 0 up, silence from
// -8000 down, 10^(volume ÷ 2000) between.
float gain_of(std::int32_t volume);

// The sound lines of Halvoria's "Game.dat" over the defaults; lines it cannot
// read leave the settings as they were.
AudioSettings parse_audio_settings(std::string_view text);

}  // namespace tavro::audio
