#pragma once

// The map input of the order world under a host that records every
// operation the keys reach, with key presses made as SDL delivers them and
// the platform clock fixed.

#include <SDL3/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "halvkit/platform/clock.h"
#include "tests/app/input/map_input_fixture.h"

namespace tavro_test::input {

inline std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Each call as a word, with its arguments where it has any.
struct KeyHost : QuietHost {
    std::vector<std::string> calls;
    tavro::render::TilePos home{40, 50};

    void zoom_by(double steps, double x, double y) override {
        calls.push_back("zoom " + number_text(steps) + " " + number_text(x) + "," + number_text(y));
    }
    void scale_by(int steps, double x, double y) override {
        calls.push_back("scale " + std::to_string(steps) + " " + number_text(x) + "," + number_text(y));
    }
    void quick_save() override { calls.emplace_back("quick_save"); }
    void quick_load() override { calls.emplace_back("quick_load"); }
    void request_screenshot() override { calls.emplace_back("screenshot"); }
    void quit() override { calls.emplace_back("quit"); }
    void toggle_owners() override { calls.emplace_back("owners"); }
    void toggle_fertility() override { calls.emplace_back("fertility"); }
    void toggle_fps() override { calls.emplace_back("fps"); }
    void toggle_coordinates() override { calls.emplace_back("coordinates"); }
    void save_template() override { calls.emplace_back("template"); }
    void toggle_unit_arms() override { calls.emplace_back("arms"); }
    void reload_packages() override { calls.emplace_back("packages"); }
    void toggle_fullscreen() override { calls.emplace_back("fullscreen"); }
    void toggle_pause_video() override { calls.emplace_back("pause_video"); }
    void editor_key(tavro::ui::KeyAction action, std::uint8_t slot) override {
        calls.push_back("editor " + std::to_string(static_cast<int>(action)) + " " + std::to_string(slot));
    }
    void apply_hud(const tapp::Hud::Action& action) override {
        actions.push_back(action);
        calls.push_back("hud " + std::to_string(static_cast<int>(action.kind)) + " " +
                        std::to_string(action.value));
    }
    tavro::render::TilePos home_tile() const override { return home; }
};

struct KeyRig : InputRig {
    KeyHost keys;

    void SetUp() override {
        InputRig::SetUp();
        make_input(keys);
        halvkit::platform::use_fixed_clock(1);
    }
    void TearDown() override {
        halvkit::platform::use_fixed_clock(0);
        InputRig::TearDown();
    }

    // A key-down event of the key code, its scancode on a US layout and the
    // modifiers.
    void press(SDL_Keycode key, SDL_Keymod mods = SDL_KMOD_NONE, bool repeat = false) {
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key.key = key;
        event.key.scancode = SDL_GetScancodeFromKey(key, nullptr);
        event.key.mod = mods;
        event.key.down = true;
        event.key.repeat = repeat;
        input->handle_event(event);
    }
    // The platform clock moves on by `ms`.
    static void wait_ms(std::uint64_t ms) {
        for (std::uint64_t i = 0; i < ms; ++i) halvkit::platform::advance_fixed_clock();
    }
    void select(std::vector<UnitRef> units) { input->selection.set(state.world, std::move(units)); }
};

}  // namespace tavro_test::input
