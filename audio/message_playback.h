#pragma once

#include <cstdint>
#include <memory>

#include "halvkit/audio/pcm.h"

namespace tavro::audio {

// What plays when a message arrives.
struct MessagePlayback {
    // Bit 0: the video also when the message's place is on screen; bit 3: on
    // screen, the video one time in four; bit 5: no speech on screen. Other
    // bits pass through to the caller.
    static constexpr std::uint16_t kVideoAlways = 1;
    static constexpr std::uint16_t kVideoSometimes = 8;
    static constexpr std::uint16_t kQuietOnScreen = 32;

    std::uint8_t category = 0;  // 0 to 8: selects the speech and video switches
    std::uint16_t flags = 0;
    std::uint16_t speech = 0;       // the first "Speech8" file; the others follow in steps of two
    std::uint8_t speech_count = 0;  // 0: no speech
    std::uint16_t video = 0;        // the first message video; the others follow one by one
    std::uint8_t video_count = 0;   // 0: no video
    std::shared_ptr<const halvkit::audio::Pcm> sound;  // a package's own speech, in place of Speech8
    friend bool operator==(const MessagePlayback&, const MessagePlayback&) = default;
};

// The messages of Halvoria.
inline constexpr std::uint16_t kOriginalMessages = 112;

// The built-in audio of Halvoria's message by number (its video number equal
// to its speech number, no package sound); null from 112 on.
const MessagePlayback* message_audio(std::uint16_t number);

}  // namespace tavro::audio
