#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/package_sounds.h"
#include "halvkit/audio/pcm.h"

namespace halvkit::audio {
class Mixer;
}

namespace tavro::audio {

class SoundBank;

// The positional effects of one frame: requested at screen-relative places
// (-1 to 1 across the view, 0 its middle) and started together when the frame
// ends, attenuated and panned by their place, at most so many a frame and
// never two voices of one sound at once. Effect numbers 0 to 92 are the
// installation's samples, 1000 and up the packages' sounds.
class Effects {
public:
    using Sound = std::shared_ptr<const halvkit::audio::Pcm>;
    struct Request {
        std::uint16_t effect = 0;
        float x = 0.0f;
        float y = 0.0f;
        friend bool operator==(const Request&, const Request&) = default;
    };
    static constexpr std::uint16_t kFirstPackageSound = assets::kFirstPackageSound;

    Effects(halvkit::audio::Mixer& mixer, SoundBank& bank, std::size_t request_limit = 10,
            std::size_t copies_limit = 1);

    // Queued for this frame unless the frame has its requests already or the
    // number names no sample file.
    void request(std::uint16_t effect, float x, float y);
    // Gain and pan of a place; none off screen (|x| or |y| of 1 or more).
    // The listener sits half a screen in front of the middle.
    static std::optional<std::pair<float, float>> placement(float x, float y);
    // Starts the frame's requests, when enabled, and forgets them.
    void flush();

    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    void set_gain(float gain) { gain_ = gain; }
    float gain() const { return gain_; }
    // The sound of effect 1000 + i at i, empty where none.
    void set_package_sounds(std::vector<Sound> sounds) { package_sounds_ = std::move(sounds); }
    // The package sound that stands in for sample i at i, empty where none.
    void set_sample_replacements(std::vector<Sound> sounds) { sample_replacements_ = std::move(sounds); }
    const std::vector<Sound>& package_sounds() const { return package_sounds_; }
    const std::vector<Sound>& sample_replacements() const { return sample_replacements_; }

    const std::vector<Request>& requests() const { return requests_; }
    // The sounds with a voice started and, at the last flush, still playing.
    std::size_t playing_sounds() const { return playing_.size(); }

private:
    Sound sound_of(std::uint16_t effect);
    void start(const Request& request);
    void forget_ended();

    halvkit::audio::Mixer& mixer_;
    SoundBank& bank_;
    std::size_t request_limit_;
    std::size_t copies_limit_;
    bool enabled_ = true;
    float gain_ = 1.0f;
    std::vector<Request> requests_;
    // By the sound's identity; an entry lives only while one of its voices
    // plays, and the voices keep their sounds alive.
    std::map<const halvkit::audio::Pcm*, std::vector<std::uint32_t>> playing_;
    std::vector<Sound> package_sounds_;
    std::vector<Sound> sample_replacements_;
};

}  // namespace tavro::audio
