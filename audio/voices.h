#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "audio/audio_settings.h"
#include "audio/message_playback.h"
#include "halvkit/audio/pcm.h"

namespace halvkit::audio {
class Mixer;
}

namespace tavro::audio {

class Effects;
class SoundBank;

// Speaks the game's messages: decides whether a message video is shown
// instead, whether speech is wanted, and queues up to four spoken messages,
// played one after another from "Speech8" or from a package's sound. A
// message that cannot be spoken gives a chime. Main thread only.
class Voices {
public:
    using Sound = std::shared_ptr<const halvkit::audio::Pcm>;
    using VideoCheck = std::function<bool(std::uint16_t video)>;
    // One place in the queue; free when it holds neither.
    struct Slot {
        std::uint16_t speech = 0;
        Sound sound;
        bool free() const { return speech == 0 && !sound; }
    };
    static constexpr std::size_t kSlots = 4;
    static constexpr std::uint16_t kChime = 35;
    static constexpr std::uint32_t kSeed = 1719;

    Voices(halvkit::audio::Mixer& mixer, SoundBank& bank, Effects& effects, std::uint32_t seed = kSeed);

    // The message's audio; answers its flags.
    std::uint16_t message(const MessagePlayback& playback, bool on_screen);
    // Halvoria's message by number; 0 from 112 on.
    std::uint16_t message(std::uint16_t number, bool on_screen);
    // One of `count` speech files from `speech` on, when speech is on and a
    // place is free.
    bool speak(std::uint16_t speech, std::uint8_t count);
    // The same whatever the speech switch says; count at least 1.
    bool queue(std::uint16_t speech, std::uint8_t count);
    bool queue(Sound sound);
    // Starts the next queued speech when none plays; once a frame.
    void update();
    void stop_all();
    std::size_t waiting() const;

    void set_settings(const AudioSettings& settings) { settings_ = settings; }
    const AudioSettings& settings() const { return settings_; }
    void set_video_check(VideoCheck check) { video_check_ = std::move(check); }

    const std::array<Slot, kSlots>& slots() const { return slots_; }
    // The mixer's id of the speech that plays; 0 for none.
    std::uint32_t current() const { return current_; }

    // The message video accepted last; the game screen and the video
    // controller take it and clear `video_pending`.
    std::uint16_t pending_video = 0;
    bool video_pending = false;

private:
    bool show_video(const MessagePlayback& playback, bool on_screen);
    bool speech_wanted(const MessagePlayback& playback, bool on_screen) const;
    Slot* free_slot();
    std::uint16_t draw_speech(std::uint16_t speech, std::uint8_t count);
    Sound sound_of(const Slot& slot) const;

    halvkit::audio::Mixer& mixer_;
    SoundBank& bank_;
    Effects& effects_;
    std::mt19937 random_;
    AudioSettings settings_;
    VideoCheck video_check_;
    std::array<Slot, kSlots> slots_;
    std::size_t head_ = 0;
    std::uint32_t current_ = 0;
};

}  // namespace tavro::audio
