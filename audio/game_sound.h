#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio_settings.h"
#include "audio/scenery_reach.h"
#include "render/ambient.h"
#include "render/camera.h"
#include "render/effect_figure.h"
#include "render/figure_instance.h"

namespace tavro::assets {
struct GameDirectory;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
struct ConstructionEvent;
struct ShipEvent;
struct MilitaryEvent;
}  // namespace tavro::sim

namespace tavro::app {

// The one object through which the game plays sound. It has no audio output
// yet: it plays nothing, but keeps what it is told, so that the game
// screen's calls can be followed.
class GameSound {
public:
    using Listener = std::function<void(std::uint32_t message, std::uint16_t flags,
                                        std::optional<std::pair<double, double>> place,
                                        std::optional<std::uint8_t> banner, std::string_view text)>;
    // From a world position in tiles to the listener's space: -1 to 1 across
    // the view, 0 its middle.
    using ViewMap = std::function<std::pair<float, float>(double, double)>;
    using Box = std::pair<render::Point, render::Point>;

    // The figures' sounds asked for last.
    struct FiguresCall {
        std::size_t lists = 0;
        std::size_t figures = 0;
        std::size_t effects = 0;
        std::uint64_t clock = 0;
        std::uint32_t speed = 0;
        Box box;
    };
    // What the sound was told since it was made.
    struct Told {
        ViewMap view;
        float view_width = 0.0f;
        float view_height = 0.0f;
        audio::SceneryReach reach;
        std::optional<FiguresCall> figures;
        std::uint64_t frames = 0;
        std::uint64_t frame_clock = 0;
        std::size_t constructions = 0;  // construction events
        std::size_t scenery = 0;        // ambient sounds
        std::size_t ships = 0;          // ship events
        std::size_t combat = 0;         // military events
        std::vector<std::uint32_t> messages;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> speeches;
        std::vector<std::string> tracks;  // asked to play
        std::uint64_t effect_tests = 0;
        std::uint64_t clicks = 0;  // interface clicks
        // The acknowledgements of orders: ships or land units, an attack,
        // and where the first unit stands, in tiles.
        struct Order {
            bool ships = false;
            bool attack = false;
            double x = 0.0;
            double y = 0.0;
            friend bool operator==(const Order&, const Order&) = default;
        };
        std::vector<Order> orders;
        std::uint64_t video_stops = 0;  // a video's sound stopped with its clip
        std::uint64_t voice_stops = 0;  // every speaking voice silenced
    };

    GameSound(const assets::GameDirectory& installation, bool effects_allowed, bool music_allowed);

    void set_settings(const audio::AudioSettings& settings) { settings_ = settings; }
    const audio::AudioSettings& settings() const { return settings_; }
    // The music tracks; none without music.
    std::vector<std::string> tracks() const { return {}; }
    std::string playing() const { return {}; }
    // Tops the output queue up; safe while the main thread waits.
    void prefill() {}
    void set_video_check(std::function<bool(std::uint16_t)> check) { video_check_ = std::move(check); }
    // Ends the sound of the video that plays, if any.
    void stop_video() { ++told_.video_stops; }
    // Silences every voice that speaks.
    void stop_voices() { ++told_.voice_stops; }
    void set_listener(Listener listener) { listener_ = std::move(listener); }

    // The view the listener stands in, from the camera, each frame.
    void set_view(ViewMap map, float width, float height, audio::SceneryReach reach);
    // The sounds of the visible figures' animations.
    void figures(std::span<const std::vector<render::FigureInstance>* const> lists,
                 const std::vector<render::EffectFigure>& effects, const assets::FigureTable& table,
                 std::uint64_t clock, std::uint32_t speed, const Box& box);
    // Mixes and queues the frame's sound.
    void frame(std::uint64_t clock_ms, unsigned dt_ms);
    void construction(const sim::World& world, const std::vector<sim::ConstructionEvent>& events);
    void scenery(const std::vector<render::AmbientSound>& sounds);
    void ships(const sim::World& world, const assets::FigureTable& table,
               const std::vector<sim::ShipEvent>& events, std::uint8_t player, std::uint64_t clock);
    void combat(const sim::World& world, const assets::FigureTable& table,
                const std::vector<sim::MilitaryEvent>& events, std::uint8_t player, std::uint64_t clock);
    // A game message's voice and sound; tells the listener and answers the
    // message's flags. Without a message table every message has none.
    // `banner` is that of the player the message concerns.
    std::uint16_t message(std::uint32_t number, std::optional<std::pair<double, double>> place,
                          std::optional<std::uint8_t> banner, std::string_view text, bool voiced);
    void speak(std::uint16_t speech, std::uint8_t count);
    void play_track(const std::string& name);
    // A sample effect, when effects are on.
    void test_effects();
    // The click of a button of the interface.
    void click() { ++told_.clicks; }
    // The acknowledgement of an order, from the unit at x, y (tiles).
    void order(bool ships, bool attack, double x, double y) { told_.orders.push_back({ships, attack, x, y}); }

    const Told& told() const { return told_; }
    // A video a message asked for: kVideoRequested with the video's number
    // in the low 16 bits, until the game screen takes it.
    static constexpr std::uint32_t kVideoRequested = 0x10000;
    std::uint32_t request_word = 0;
    bool effects_allowed() const { return effects_allowed_; }
    bool music_allowed() const { return music_allowed_; }

private:
    audio::AudioSettings settings_;
    bool effects_allowed_;
    bool music_allowed_;
    std::function<bool(std::uint16_t)> video_check_;
    Listener listener_;
    Told told_;
};

}  // namespace tavro::app
