#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::app {

// Which messages set the game back to normal speed: all, attacks only, none.
enum class EventSpeed : std::uint8_t { normal = 0, attacks = 1, keep = 2 };
inline constexpr std::array<std::string_view, 3> kEventSpeedNames = {"normal", "attacks", "keep"};

struct WindowSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The lines of settings.cfg that begin with "display.".
struct DisplaySettings {
    bool fullscreen = false;
    WindowSize window;          // 0 by 0: no size remembered
    std::int32_t ui_scale = 0;  // percent; 0 or less: as large as fits
    bool free_zoom = true;
    bool smooth_zoom = true;
    bool vsync = true;
    bool edge_scroll = true;
    std::int32_t edge_speed = 100;  // percent of the arrow keys' speed
    bool grab_mouse = false;
    bool goods_trend = true;
    bool rival_wars = true;
    EventSpeed event_speed = EventSpeed::normal;
    bool plant_fields = false;
    std::uint8_t graphics = 0;   // 0 modern, 1 classic
    std::int32_t autosave = 10;  // minutes of game time; 0 off
    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// What the display menu shows and changes: the settings, the window's size
// now and the sizes offered.
struct DisplayModel {
    DisplaySettings settings;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<WindowSize> sizes;
    friend bool operator==(const DisplayModel&, const DisplayModel&) = default;
};

// clang-format off
inline constexpr std::array<WindowSize, 10> kWindowSizes = {{
    {1024, 768}, {1280, 720}, {1280, 800}, {1366, 768}, {1600, 900},
    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}}};
// clang-format on
inline constexpr std::array<std::int32_t, 9> kUiScales = {0, 75, 100, 125, 150, 175, 200, 250, 300};
inline constexpr std::array<std::int32_t, 7> kAutosaveMinutes = {0, 5, 10, 15, 20, 30, 60};

// Takes one line; `key` is the text after "display.". True when the key is
// known and the value was taken.
bool read_display_line(DisplaySettings& settings, std::string_view key, std::string_view value);

// The display block of settings.cfg.
std::string write_display(const DisplaySettings& settings);

// Pixels per interface unit for a renderer output of that size.
double ui_scale_for(std::int32_t ui_scale, std::int32_t width, std::int32_t height, float display_scale);

// The window sizes offered for a usable display area (all for an unknown one).
std::vector<WindowSize> window_sizes_for(std::int32_t width, std::int32_t height);
WindowSize next_window_size(const std::vector<WindowSize>& sizes, WindowSize current);
WindowSize previous_window_size(const std::vector<WindowSize>& sizes, WindowSize current);

std::int32_t next_ui_scale(std::int32_t percent);
std::int32_t previous_ui_scale(std::int32_t percent);

// Between a slider position from 0 to 1 and the edge speed.
std::int32_t edge_speed_at(double position);
double edge_speed_position(std::int32_t speed);

// Between a slider position from 0 to 1 and the autosave interval.
std::int32_t autosave_at(double position);
double autosave_position(std::int32_t minutes);
std::int32_t next_autosave(std::int32_t minutes, bool up);

}  // namespace tavro::app
