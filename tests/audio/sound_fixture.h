#pragma once

// Sound files and installations for the sound players' tests, written by
// the format writers, and a way to let the mixer's clock run.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halvkit/audio/mixer.h"
#include "halvkit/core/files.h"
#include "tools/halvwrite/wave_writer.h"

namespace tavro_test::sound {

// A mono 16-bit tone of `frames` frames at `rate`.
inline std::vector<std::uint8_t> tone_file(std::size_t frames, std::uint32_t rate = 22050, double hz = 440) {
    return halvwrite::wave_pcm16(rate, 1, halvwrite::tone16(hz, rate, 1, frames, 0.5));
}

inline void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(halvkit::core::write_file(file, bytes).ok()) << file;
}

inline std::shared_ptr<const halvkit::audio::Pcm> tone(std::size_t frames, std::uint32_t rate = 22050) {
    return std::make_shared<const halvkit::audio::Pcm>(
        halvkit::audio::Pcm{rate, 1, halvwrite::tone16(440, rate, 1, frames, 0.5)});
}

// Mixes and drops `frames` frames, so that voices move on and end.
inline void run(halvkit::audio::Mixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out(2 * frames);
    mixer.mix(out.data(), frames);
}

// The voice that plays the id, or null.
inline const halvkit::audio::Mixer::Voice* voice_of(const halvkit::audio::Mixer& mixer, std::uint32_t id) {
    for (const auto& voice : mixer.voices()) {
        if (voice.sound && voice.id == id) return &voice;
    }
    return nullptr;
}

// The two gains the mixer gives a voice of this group at this volume and pan.
inline std::pair<std::int32_t, std::int32_t> gains_for(const halvkit::audio::Mixer& mixer, float volume,
                                                       float pan, halvkit::audio::Group group) {
    halvkit::audio::Mixer::Voice voice;
    voice.group = static_cast<std::uint8_t>(group);
    mixer.gains(voice, volume, pan);
    return {voice.left_gain, voice.right_gain};
}

}  // namespace tavro_test::sound
