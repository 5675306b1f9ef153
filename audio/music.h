#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_settings.h"
#include "audio/music_track.h"
#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"

namespace halvkit::audio {
class Mixer;
}
namespace tavro::assets {
struct GameDirectory;
}

namespace tavro::audio {

class SoundBank;

// The game's background music: MUSIC8's tracks and the packages', a peace
// list and a battle list, battle music after shots near the middle of the
// screen and peace music some time after the last one, fades when the mode
// changes, random or list order, the player's disabled tracks and the music
// volume. Each track is decoded on a thread of its own, so the frame never
// waits for a file. Main thread only, but for the decodes.
class Music {
public:
    // The track being decoded.
    struct Loading {
        std::string name;
        std::future<halvkit::core::Result<halvkit::audio::Pcm>> result;
    };
    static constexpr std::size_t kHistory = 8;

    Music(halvkit::audio::Mixer& mixer, SoundBank& bank, std::vector<std::string> tracks,
          std::vector<std::string> battle_tracks, std::uint32_t seed, std::vector<MusicTrack> package_tracks);

    // The track names of the installation's MUSIC8 folder: those beginning
    // with "fight" in any case are battle tracks. Both lists sorted.
    static void scan(const assets::GameDirectory& installation, std::vector<std::string>& tracks,
                     std::vector<std::string>& battle_tracks);

    void set_settings(const AudioSettings& settings);
    // One shot at a screen-relative place (-1 to 1 across the view) on a view
    // of that size in pixels.
    void shot(float x, float y, float width, float height, std::uint64_t now_ms);
    // Once a frame.
    void update(std::uint64_t now_ms, std::uint32_t frame_ms);
    // A peace track the player chose, by name in any case.
    void play(const std::string& name);
    // Drops a pending decode and stops the playing track at once.
    void stop();
    void fade_out();
    // The track that plays; empty for none.
    std::string playing() const;
    // Waits for a pending decode and starts it.
    void finish_loading();

    // The parts of the frame step.
    std::optional<std::string> pick(std::uint64_t now_ms);
    void start(const std::string& name);
    void take_loaded(bool wait);

    const std::vector<std::string>& tracks() const { return tracks_; }
    const std::vector<std::string>& battle_tracks() const { return battle_tracks_; }
    const std::vector<MusicTrack>& package_tracks() const { return package_tracks_; }
    const std::map<std::string, std::filesystem::path>& replaced() const { return replaced_; }
    const std::vector<bool>& enabled() const { return enabled_; }
    const AudioSettings& settings() const { return settings_; }
    std::uint32_t channel() const { return channel_; }
    const std::string& current() const { return current_; }
    const std::vector<std::string>& history() const { return history_; }
    std::optional<std::size_t> last_index() const { return last_index_; }
    bool battle() const { return battle_; }
    std::uint64_t last_shot_ms() const { return last_shot_ms_; }
    bool fading() const { return fading_; }
    std::int32_t fade_ms() const { return fade_ms_; }
    // The name of the track being decoded, if any.
    std::optional<std::string> loading() const;

private:
    void merge_package_tracks(std::vector<MusicTrack> package_tracks);
    void silence();
    void start_fade();
    void end_battle_after_quiet(std::uint64_t now_ms);
    bool advance_fade(std::uint32_t frame_ms);
    std::optional<std::string> pick_battle(std::uint64_t now_ms);
    std::optional<std::string> pick_peace();
    std::optional<std::filesystem::path> file_of(const std::string& name) const;
    float volume() const;

    halvkit::audio::Mixer& mixer_;
    SoundBank& bank_;
    std::vector<std::string> tracks_;
    std::vector<std::string> battle_tracks_;
    std::vector<MusicTrack> package_tracks_;
    std::map<std::string, std::filesystem::path> replaced_;
    std::vector<bool> enabled_;
    std::mt19937 random_;
    AudioSettings settings_;
    std::uint32_t channel_ = 0;
    std::string current_;
    std::vector<std::string> history_;
    std::optional<std::size_t> last_index_;
    bool battle_ = false;
    std::uint64_t last_shot_ms_ = 0;
    bool fading_ = false;
    std::int32_t fade_ms_ = 0;
    std::optional<Loading> loading_;
};

}  // namespace tavro::audio
