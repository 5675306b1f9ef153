#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/package_sounds.h"
#include "audio/audio_settings.h"
#include "audio/effects.h"
#include "audio/music.h"
#include "audio/music_track.h"
#include "audio/scenery_reach.h"
#include "audio/sound_bank.h"
#include "audio/voices.h"
#include "halvkit/audio/mixer.h"
#include "render/ambient.h"
#include "render/camera.h"
#include "render/effect_figure.h"
#include "render/figure_instance.h"

namespace halvkit::platform {
class AudioOutput;
}
namespace tavro::assets {
struct GameDirectory;
struct FigureTable;
}  // namespace tavro::assets
namespace tavro::sim {
struct World;
struct ConstructionEvent;
struct ShipEvent;
struct MilitaryEvent;
struct Target;
}  // namespace tavro::sim

namespace tavro::app {

class MessageTable;

// The one object through which the game plays sound. It owns the audio
// output (44100 Hz, stereo, 16 bits), the mixer, the sound bank, the
// effects, the voices and the music; it takes the user's settings and the
// packages' sounds and music, plays the sound of videos, and once a frame
// starts the frame's effects, advances speech and music and tops the output
// queue up. The game's events reach it through the operations below `set_view`.
// While the output is closed every sound operation does nothing; messages
// still answer and reach the listener. Main thread only.
class GameSound {
public:
    using Listener = std::function<void(std::uint32_t message, std::uint16_t flags,
                                        std::optional<std::pair<double, double>> place,
                                        std::optional<std::uint8_t> banner, std::string_view text)>;
    // From a world position in tiles to the listener's space: -1 to 1 across
    // the view, 0 its middle.
    using ViewMap = std::function<std::pair<float, float>(double, double)>;
    using Box = std::pair<render::Point, render::Point>;
    using Sound = std::shared_ptr<const halvkit::audio::Pcm>;
    using FigureKey = std::pair<std::uint16_t, std::uint8_t>;  // figure type, animation

    static constexpr std::uint32_t kRate = 44100;
    static constexpr std::size_t kVoices = 48;
    static constexpr std::uint32_t kSeed = 1719;
    static constexpr std::uint16_t kClick = 34;
    static constexpr std::uint16_t kTestEffect = 57;

    GameSound(const assets::GameDirectory& installation, bool effects_allowed, bool music_allowed);
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // The settings with effects (and their speech) or music cleared where the
    // program was started without them.
    audio::AudioSettings audible() const;
    // Opens the output and makes the music player; true when it is open.
    bool open_device();
    void apply();
    void set_settings(const audio::AudioSettings& settings);
    const audio::AudioSettings& settings() const { return settings_; }
    void set_package_sounds(std::span<const assets::PackageSound> sounds);
    void set_package_music(std::vector<audio::MusicTrack> tracks);
    // The game's own table of messages; until then the built-in one.
    void set_messages(const MessageTable* messages);
    // The titles of the peace tracks that can be chosen.
    std::vector<std::string> tracks() const;
    std::string playing() const;
    void play_track(const std::string& name);
    // The options window's sample, when effects are on.
    void test_effects();
    void set_video_check(std::function<bool(std::uint16_t)> check);
    void set_listener(Listener listener) { listener_ = std::move(listener); }

    // Once a frame after drawing, in every mode.
    void frame(std::uint64_t clock_ms, unsigned dt_ms);
    // Half a second queued, before work that holds the frames up.
    void prefill();
    void top_up(std::uint32_t target_ms);
    std::uint64_t queued_ms() const;
    // A video's sound tracks; speech and music pause until `stop_video`.
    void start_video(std::vector<Sound> tracks);
    void stop_video();

    // The view the listener stands in, from the camera, each frame.
    void set_view(ViewMap map, float width, float height, audio::SceneryReach reach);
    // An effect at a world position in tiles; one of `count` from `first` on.
    void at(std::uint16_t effect, double x, double y);
    void at(std::uint16_t first, std::uint8_t count, double x, double y);
    // The click of a button of the interface.
    void click();
    // The acknowledgement of an order, from the unit at x, y (tiles).
    void order(bool ships, bool attack, double x, double y);
    // A game message's voice and sound; tells the listener and answers the
    // message's flags. `banner` is that of the player the message concerns.
    std::uint16_t message(std::uint32_t number, std::optional<std::pair<double, double>> place,
                          std::optional<std::uint8_t> banner, std::string_view text, bool voiced);
    void speak(std::uint16_t speech, std::uint8_t count);
    // Silences every voice that speaks.
    void stop_voices();
    void construction(const sim::World& world, const std::vector<sim::ConstructionEvent>& events);
    void combat(const sim::World& world, const assets::FigureTable& table,
                const std::vector<sim::MilitaryEvent>& events, std::uint8_t player, std::uint64_t clock);
    void ships(const sim::World& world, const assets::FigureTable& table,
               const std::vector<sim::ShipEvent>& events, std::uint8_t player, std::uint64_t clock);
    void scenery(const std::vector<render::AmbientSound>& sounds);
    // The sounds of the visible figures' animations.
    void figures(std::span<const std::vector<render::FigureInstance>* const> lists,
                 const std::vector<render::EffectFigure>& effects, const assets::FigureTable& table,
                 std::uint64_t clock, std::uint32_t speed, const Box& box);

    bool has_output() const { return output_ != nullptr; }
    // Whether what is mixed is played at the pace of real time.
    bool plays_in_real_time() const;
    halvkit::audio::Mixer& mixer() { return mixer_; }
    audio::SoundBank& bank() { return bank_; }
    audio::Effects& effects() { return effects_; }
    const audio::Effects& effects() const { return effects_; }
    audio::Voices& voices() { return voices_; }
    const audio::Voices& voices() const { return voices_; }
    // None while the output is closed.
    audio::Music* music() { return music_.get(); }
    const audio::Music* music() const { return music_.get(); }
    bool effects_allowed() const { return effects_allowed_; }
    bool music_allowed() const { return music_allowed_; }
    const std::vector<audio::MusicTrack>& package_music() const { return package_music_; }
    const std::vector<assets::PackageSound>& package_sounds() const { return package_sounds_; }
    const MessageTable& messages() const { return *messages_; }
    const ViewMap& view_map() const { return screen_map_; }
    float view_width() const { return view_width_; }
    float view_height() const { return view_height_; }
    audio::SceneryReach reach() const { return reach_; }
    std::uint32_t variant_counter() const { return variant_counter_; }
    std::uint32_t queue_target() const { return queue_target_; }
    bool video_mode() const { return video_mode_; }
    const std::vector<std::uint32_t>& video_voices() const { return video_voices_; }
    const std::map<FigureKey, std::uint64_t>& figure_memory() const { return figure_memory_; }

private:
    // A new music player over a new scan; true when MUSIC8 has peace tracks.
    bool make_music();
    void mix_and_push(std::uint64_t frames);
    std::uint32_t next_variant_hash();
    std::uint8_t variant(std::uint8_t count);
    std::optional<std::pair<float, float>> mapped(double x, double y) const;
    bool on_screen(std::optional<std::pair<double, double>> place) const;
    void shot_heard(double x, double y, std::uint64_t clock);
    std::optional<std::pair<double, double>> place_of(const sim::World& world,
                                                      const sim::Target& target) const;
    // Whether the kind was heard (or passed over as heard) in this call.
    bool figure_marked(std::uint16_t figure, std::uint8_t anim) const;
    void figure_sound(const assets::FigureTable& table, std::uint16_t figure, std::uint8_t anim, double x,
                      double y, std::uint64_t clock);

    const assets::GameDirectory& installation_;
    std::unique_ptr<halvkit::platform::AudioOutput> output_;
    halvkit::audio::Mixer mixer_;
    audio::SoundBank bank_;
    audio::Effects effects_;
    audio::Voices voices_;
    std::unique_ptr<audio::Music> music_;
    std::vector<audio::MusicTrack> package_music_;
    std::vector<assets::PackageSound> package_sounds_;
    audio::AudioSettings settings_;
    bool effects_allowed_;
    bool music_allowed_;
    ViewMap screen_map_;
    Listener listener_;
    const MessageTable* messages_;
    float view_width_ = 1024.0f;
    float view_height_ = 768.0f;
    audio::SceneryReach reach_;
    std::uint32_t variant_counter_ = 0;
    std::vector<std::int16_t> mix_buffer_;
    std::uint32_t queue_target_ = 50;
    std::vector<std::uint32_t> video_voices_;
    bool video_mode_ = false;
    std::map<FigureKey, std::uint64_t> figure_memory_;
    // The pairs marked in the present `figures` call, one bit each by figure
    // type and animation, and the bits to clear after it.
    std::vector<std::uint64_t> figures_seen_;
    std::vector<std::uint32_t> figures_marked_;
};

}  // namespace tavro::app
