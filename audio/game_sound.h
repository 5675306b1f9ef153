#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio_settings.h"

namespace tavro::assets {
struct GameDirectory;
}

namespace tavro::app {

// The one object through which the game plays sound. It has no audio output
// yet: it keeps the settings and callbacks it is given and plays nothing.
class GameSound {
public:
    using Listener = std::function<void(std::uint32_t message, std::uint16_t flags,
                                        std::optional<std::pair<double, double>> place,
                                        std::optional<std::uint8_t> player, std::string_view text)>;

    GameSound(const assets::GameDirectory& installation, bool effects_allowed, bool music_allowed);

    void set_settings(const audio::AudioSettings& settings) { settings_ = settings; }
    const audio::AudioSettings& settings() const { return settings_; }
    // The music tracks; none without music.
    std::vector<std::string> tracks() const { return {}; }
    std::string playing() const { return {}; }
    // Tops the output queue up; safe while the main thread waits.
    void prefill() {}
    void set_video_check(std::function<bool(std::uint16_t)> check) { video_check_ = std::move(check); }
    void set_listener(Listener listener) { listener_ = std::move(listener); }

    bool effects_allowed() const { return effects_allowed_; }
    bool music_allowed() const { return music_allowed_; }

private:
    audio::AudioSettings settings_;
    bool effects_allowed_;
    bool music_allowed_;
    std::function<bool(std::uint16_t)> video_check_;
    Listener listener_;
};

}  // namespace tavro::app
