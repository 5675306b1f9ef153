#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/generation/new_game.h"
#include "sim/generation/world_start.h"
#include "sim/rules.h"

namespace tavro::app {

// What the game screen is created with: the command line fills it, main adds
// the game to open and the world's seed.
struct ViewerOptions {
    // One event of the scripted input that the frame loop replays.
    struct ScriptedInput {
        std::uint8_t kind = 0;  // 0 move, 1 button down, 2 button up, 3 key, 4 wheel, 5 text
        std::int32_t frame = 0;
        float x = 0;
        float y = 0;
        std::int32_t value = 0;       // SDL key code of a key; notches of a wheel, up positive
        std::uint16_t modifiers = 0;  // SDL_KMOD_SHIFT 0x0001, SDL_KMOD_CTRL 0x0040, SDL_KMOD_ALT 0x0100
        bool right = false;           // the right mouse button
        std::string text;
        friend bool operator==(const ScriptedInput&, const ScriptedInput&) = default;
    };

    struct Multiplayer {
        bool join = false;  // false hosts
        std::string host;   // to join; empty when hosting
        std::uint16_t port = 17190;
        std::string name;  // Windows-1252; empty when not given
        std::string password;
    };

    // A building to select at the start: island index and tile.
    struct BuildingRef {
        std::uint16_t island = 0;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
    };

    std::filesystem::path game_file;
    std::int32_t frames = 0;  // frames to run before quitting; 0 runs until the player quits
    std::filesystem::path screenshot;
    std::filesystem::path save_file;
    std::uint8_t zoom = 0;
    bool show_owners = false;
    bool small_zoom_figures = true;
    // The zoom levels off screen are prepared in the background from the
    // start; without, each is prepared when first shown. Tests whose screens
    // live for a moment spare the work.
    bool preload_zooms = true;
    bool original_flags = false;
    bool original_data = false;
    std::int32_t window_width = 0;  // 0 or below: not given
    std::int32_t window_height = 0;
    sim::Rules rules;
    std::optional<sim::NewGameOptions> new_game;
    sim::WorldStart world_start;
    bool seed_named = false;  // the command line named world_start's seed
    bool panel = true;
    bool sound = true;
    bool music = true;
    bool videos = true;
    bool intro = false;
    std::optional<std::uint16_t> video;
    std::string message;
    bool original_mouse = false;
    bool confirm = true;
    std::filesystem::path keys_file;
    std::string language;  // a lower-case language code, or empty
    bool menu = false;
    bool editor = false;
    std::filesystem::path editor_file;
    std::string player_name;  // Windows-1252
    std::vector<ScriptedInput> input;
    std::optional<BuildingRef> select_building;
    std::optional<std::int32_t> select_ship;
    std::optional<std::int32_t> select_unit;
    std::optional<Multiplayer> multiplayer;

    // Copied, moved and destroyed in viewer_options.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    ViewerOptions() = default;
    ViewerOptions(const ViewerOptions& other);
    ViewerOptions(ViewerOptions&& other) noexcept;
    ViewerOptions& operator=(const ViewerOptions& other);
    ViewerOptions& operator=(ViewerOptions&& other) noexcept;
    ~ViewerOptions();
};

}  // namespace tavro::app
