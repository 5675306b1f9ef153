#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup/display_settings.h"
#include "app/startup/endless_setup.h"
#include "audio/audio_settings.h"

namespace tavro::app {

// What the program remembers between runs in settings.cfg, apart from key
// bindings and savegame names.
struct AppSettings {
    audio::AudioSettings audio;
    std::uint8_t update_check = 0;  // 0 ask, 1 on, 2 off
    std::string skipped_update;     // a release whose offer the user skipped
    bool mission_window = false;
    std::uint8_t tutorial_chapter = 0;  // 0 to 4, the chapter offered next
    std::string player_name;            // Windows-1252
    std::uint64_t player_id = 0;        // 0: none yet
    std::string game_folder;            // UTF-8
    std::string language = "auto";
    std::int32_t sea_creatures_every = 60;  // seconds; 0 off
    bool data_fixes = true;
    std::vector<std::string> remembered_hosts;  // Windows-1252, newest first
    std::vector<std::string> disabled_mods;
    EndlessSetup endless_setup;
    EndlessSetup scenario_setup;
    EndlessSetup multiplayer_setup = EndlessSetup::defaults(SetupScope::multiplayer);
    DisplaySettings display;

    // Copied, moved and destroyed in app_settings.cpp: inline, every
    // file that holds the options would compile its setups' copies again.
    AppSettings() = default;
    AppSettings(const AppSettings& other);
    AppSettings(AppSettings&& other) noexcept;
    AppSettings& operator=(const AppSettings& other);
    AppSettings& operator=(AppSettings&& other) noexcept;
    ~AppSettings();

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// The file's lines applied over the defaults given. Never fails.
AppSettings parse_settings(std::string_view text, const AppSettings& defaults);

// The whole file. A text holding a line feed is left out rather than written
// as a line of its own.
std::string write_settings(const AppSettings& settings);

// The text with one key set, every other line kept. A key or value holding a
// line feed leaves the text as it is.
std::string set_setting_line(std::string_view text, std::string_view key, std::string_view value);

// A new random id, never 0.
std::uint64_t new_player_id();
// 16 lower-case hexadecimal digits.
std::string player_id_text(std::uint64_t id);
// 1 to 16 hexadecimal digits of an id other than 0.
std::optional<std::uint64_t> parse_player_id(std::string_view text);

}  // namespace tavro::app
