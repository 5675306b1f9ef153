/*
 * Each call from the game is written into one record, told_, which callers read back through
 * told(). Event calls add to running totals or append to lists, while the view, the frame clock
 * and the figures call keep just their latest values. Only message passes anything on, to the
 * listener if one is set.
 */
#include "audio/game_sound.h"

#include "sim/construction/construction.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"

namespace tavro::app {

// The installation is not read, and the two permissions are merely stored: no method here tests
// them before recording.
GameSound::GameSound(const assets::GameDirectory&, bool effects_allowed, bool music_allowed)
    : effects_allowed_(effects_allowed), music_allowed_(music_allowed) {}

void GameSound::set_view(ViewMap map, float width, float height, audio::SceneryReach reach) {
    told_.view = std::move(map);
    told_.view_width = width;
    told_.view_height = height;
    told_.reach = reach;
}

void GameSound::figures(std::span<const std::vector<render::FigureInstance>* const> lists,
                        const std::vector<render::EffectFigure>& effects, const assets::FigureTable&,
                        std::uint64_t clock, std::uint32_t speed, const Box& box) {
    // The figure count starts at 0 and is summed over the lists, a null list counting as none;
    // lists of 3, null and 2 figures give lists 3, figures 5.
    FiguresCall call{lists.size(), 0, effects.size(), clock, speed, box};
    for (const auto* list : lists) call.figures += list ? list->size() : 0;
    told_.figures = call;
}

void GameSound::frame(std::uint64_t clock_ms, unsigned) {
    ++told_.frames;
    told_.frame_clock = clock_ms;
}

void GameSound::construction(const sim::World&, const std::vector<sim::ConstructionEvent>& events) {
    told_.constructions += events.size();
}

void GameSound::scenery(const std::vector<render::AmbientSound>& sounds) {
    told_.scenery += sounds.size();
}

void GameSound::ships(const sim::World&, const assets::FigureTable&,
                      const std::vector<sim::ShipEvent>& events, std::uint8_t, std::uint64_t) {
    told_.ships += events.size();
}

void GameSound::combat(const sim::World&, const assets::FigureTable&,
                       const std::vector<sim::MilitaryEvent>& events, std::uint8_t, std::uint64_t) {
    told_.combat += events.size();
}

std::uint16_t GameSound::message(std::uint32_t number, std::optional<std::pair<double, double>> place,
                                 std::optional<std::uint8_t> banner, std::string_view text, bool) {
    // The number is recorded before the listener runs, so a listener that looks at told() already
    // finds it. The text is handed on without being kept.
    told_.messages.push_back(number);
    if (listener_) listener_(number, 0, place, banner, text);
    return 0;
}

void GameSound::speak(std::uint16_t speech, std::uint8_t count) {
    told_.speeches.emplace_back(speech, count);
}

void GameSound::play_track(const std::string& name) {
    told_.tracks.push_back(name);
}

void GameSound::test_effects() {
    ++told_.effect_tests;
}

}  // namespace tavro::app
