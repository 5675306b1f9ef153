/*
 * Reads and writes the display lines of the settings text and does the arithmetic behind the
 * display menu. Reading limits numbers to their ranges, and speeds and autosave times also snap to
 * the steps the menu offers, so a file edited by hand still gives usable values. The stepping
 * functions walk fixed lists of sizes, scales and times, and the position functions convert
 * between a slider's 0 to 1 and those steps. Nothing here keeps state: the results depend on the
 * arguments and the constant tables alone.
 */
#include "app/startup/display_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "app/startup/config_text.h"

namespace tavro::app {

namespace {

using config_text::read_switch;
using config_text::switch_word;
using config_text::whole_integer;

// The nearest entry of kAutosaveMinutes; of two equally near the smaller.
std::size_t autosave_index(std::int64_t minutes) {
    // Only a strictly smaller distance replaces the best entry, so a tie stays with the earlier
    // one, which is the smaller as long as the table ascends. The 64-bit parameter keeps the
    // subtraction from overflowing for extreme minutes.
    std::size_t best = 0;
    for (std::size_t i = 1; i < kAutosaveMinutes.size(); ++i) {
        if (std::llabs(kAutosaveMinutes[i] - minutes) < std::llabs(kAutosaveMinutes[best] - minutes))
            best = i;
    }
    return best;
}

// Widened before multiplying, so two large 32-bit sides cannot overflow.
std::int64_t area(WindowSize size) {
    return static_cast<std::int64_t>(size.width) * static_cast<std::int64_t>(size.height);
}

void add_line(std::string& text, std::string_view key, std::string_view value) {
    text.append("display.").append(key).append(" = ").append(value).push_back('\n');
}

void add_comment(std::string& text, std::string_view comment) {
    text.append(comment).push_back('\n');
}

}  // namespace

// Expects the key without the "display." that add_line puts in front, and a value already trimmed.
// False means an unknown key or a bad value, and the settings are then unchanged.
bool read_display_line(DisplaySettings& settings, std::string_view key, std::string_view value) {
    // clang-format off
    const std::pair<std::string_view, bool DisplaySettings::*> switches[] = {
        {"fullscreen", &DisplaySettings::fullscreen}, {"free_zoom", &DisplaySettings::free_zoom},
        {"smooth_zoom", &DisplaySettings::smooth_zoom}, {"vsync", &DisplaySettings::vsync},
        {"edge_scroll", &DisplaySettings::edge_scroll}, {"grab_mouse", &DisplaySettings::grab_mouse},
        {"goods_trend", &DisplaySettings::goods_trend}, {"rival_wars", &DisplaySettings::rival_wars},
        {"plant_fields", &DisplaySettings::plant_fields}};
    // clang-format on
    for (const auto& [name, member] : switches) {
        if (key == name) return read_switch(value, settings.*member);
    }
    if (key == "window") {
        const auto x = value.find('x');
        if (x == std::string_view::npos) return false;
        const auto width = whole_integer(value.substr(0, x));
        const auto height = whole_integer(value.substr(x + 1));
        // Both sides are checked before the window is set, so a line with one bad number does not
        // leave half a size.
        if (!width || !height) return false;
        settings.window = {std::clamp(*width, 320, 16384), std::clamp(*height, 240, 16384)};
        return true;
    }
    if (key == "ui_scale") {
        const auto percent = whole_integer(value);
        if (!percent) return false;
        // Anything below 50, negative numbers included, becomes 0, the automatic scale. From 50 to
        // 400 the number is kept as written, even when it is not one of the menu's steps.
        settings.ui_scale = *percent < 50 ? 0 : std::min(*percent, 400);
        return true;
    }
    if (key == "edge_speed") {
        const auto speed = whole_integer(value);
        if (!speed) return false;
        // Rounds to the nearest step of 25 counted from 25: 110 gives (110 - 25 + 12) / 25 = 3 and
        // so 100, while 113 gives 4 and so 125.
        settings.edge_speed = 25 + 25 * ((std::clamp(*speed, 25, 300) - 25 + 12) / 25);
        return true;
    }
    if (key == "event_speed") {
        for (std::size_t i = 0; i < kEventSpeedNames.size(); ++i) {
            if (value == kEventSpeedNames[i]) {
                settings.event_speed = static_cast<EventSpeed>(i);
                return true;
            }
        }
        return false;
    }
    if (key == "graphics") {
        if (value != "modern" && value != "classic") return false;
        settings.graphics = value == "classic" ? 1 : 0;
        return true;
    }
    if (key == "autosave") {
        if (value == "off") {
            settings.autosave = 0;
            return true;
        }
        const auto minutes = whole_integer(value);
        if (!minutes) return false;
        // A number between two steps takes the nearer one, so 12 becomes 10 where the table has 10
        // and 15.
        settings.autosave = kAutosaveMinutes[autosave_index(std::clamp(*minutes, 0, 60))];
        return true;
    }
    return false;
}

std::string write_display(const DisplaySettings& settings) {
    std::string text;
    add_comment(text,
                "# Display: full screen, the window's size, the interface in percent (0 = as large as fits)");
    add_line(text, "fullscreen", switch_word(settings.fullscreen));
    // A size that was never set is left out. Written as 0x0 it would be read back as 320x240, the
    // smallest size the reader allows.
    if (settings.window.width > 0 && settings.window.height > 0) {
        add_line(text, "window",
                 std::to_string(settings.window.width) + "x" + std::to_string(settings.window.height));
    }
    add_line(text, "ui_scale", std::to_string(settings.ui_scale));
    add_comment(text,
                "# The free zoom (off: the original's three levels), drawn smooth between whole scales");
    add_line(text, "free_zoom", switch_word(settings.free_zoom));
    add_line(text, "smooth_zoom", switch_word(settings.smooth_zoom));
    add_line(text, "vsync", switch_word(settings.vsync));
    add_comment(text,
                "# The map scrolls with the mouse at the screen's edge (full screen, or with grab_mouse)");
    add_line(text, "edge_scroll", switch_word(settings.edge_scroll));
    add_comment(text, "# Its speed in percent of the arrow keys' (25 to 300)");
    add_line(text, "edge_speed", std::to_string(settings.edge_speed));
    add_comment(text, "# The mouse cannot leave the window while it has the focus");
    add_line(text, "grab_mouse", switch_word(settings.grab_mouse));
    add_comment(text, "# Under each good of a Kontor's stock how much more comes in or goes out per minute");
    add_line(text, "goods_trend", switch_word(settings.goods_trend));
    add_comment(text, "# Tell when two other players go to war or make peace");
    add_line(text, "rival_wars", switch_word(settings.rival_wars));
    add_comment(
        text,
        "# Which messages set the game back to normal speed: normal (all, original), attacks, keep (none)");
    const auto speed = static_cast<std::size_t>(settings.event_speed);
    // The names are the ones read_display_line compares with, so the line reads back to the same
    // value. One beyond the table is written as the last name.
    add_line(text, "event_speed", kEventSpeedNames[std::min(speed, kEventSpeedNames.size() - 1)]);
    add_comment(text, "# A new farm plants its fields on the open ground around it at once");
    add_line(text, "plant_fields", switch_word(settings.plant_fields));
    add_comment(
        text,
        "# classic: shadows and smoke as the original draws them (every second pixel); modern: blended");
    add_line(text, "graphics", settings.graphics != 0 ? "classic" : "modern");
    add_comment(
        text, "# Keep the game as lastgame every so many minutes of game time (off, 5, 10, 15, 20, 30, 60)");
    add_line(text, "autosave",
             settings.autosave <= 0 ? std::string("off") : std::to_string(settings.autosave));
    return text;
}

// The result is a factor, not a percentage, and never exceeds the scale at which a 1024x768
// interface still fits. At 1920x1080 that limit is min(1080 / 768, 1920 / 1024) = 1.40625, so 150
// percent on a display scale of 2 asks for 3.0 and gets 1.40625.
double ui_scale_for(std::int32_t ui_scale, std::int32_t width, std::int32_t height, float display_scale) {
    // Tiny or negative sizes count as 1, which keeps the scale above zero.
    const double w = width < 2 ? 1.0 : width;
    const double h = height < 2 ? 1.0 : height;
    const double fitting = std::min(h / 768.0, w / 1024.0);
    if (ui_scale <= 0) return fitting;
    // A display scale that is zero, negative or not finite counts as 1.
    const double factor = std::isfinite(display_scale) && display_scale > 0.0f ? display_scale : 1.0;
    return std::min(ui_scale / 100.0 * factor, fitting);
}

std::vector<WindowSize> window_sizes_for(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return {kWindowSizes.begin(), kWindowSizes.end()};
    std::vector<WindowSize> sizes;
    for (const WindowSize size : kWindowSizes) {
        if (size.width <= width && size.height <= height) sizes.push_back(size);
    }
    // The list is never empty, even on a screen smaller than the smallest size, so the menu has a
    // size to step to.
    if (sizes.empty()) sizes.push_back(kWindowSizes.front());
    return sizes;
}

// A listed size gives its successor, and the last one wraps to the first. Another size moves to
// the first entry with a larger area: 900x700 has 630000 pixels and goes to 1024x768 with 786432
// if 800x600 and 1024x768 are listed. That is the nearest one only while the list ascends by area.
WindowSize next_window_size(const std::vector<WindowSize>& sizes, WindowSize current) {
    if (sizes.empty()) return current;
    const auto same = std::find(sizes.begin(), sizes.end(), current);
    if (same != sizes.end()) return std::next(same) == sizes.end() ? sizes.front() : *std::next(same);
    for (const WindowSize size : sizes) {
        if (area(size) > area(current)) return size;
    }
    return sizes.front();
}

WindowSize previous_window_size(const std::vector<WindowSize>& sizes, WindowSize current) {
    if (sizes.empty()) return current;
    const auto same = std::find(sizes.begin(), sizes.end(), current);
    if (same != sizes.end()) return same == sizes.begin() ? sizes.back() : *std::prev(same);
    // Searched from the back, so in an ascending list the first smaller area is the closest below.
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        if (area(*it) < area(current)) return *it;
    }
    return sizes.back();
}

// The last step wraps to the first, and a percentage not in the table also starts again there.
std::int32_t next_ui_scale(std::int32_t percent) {
    const auto found = std::find(kUiScales.begin(), kUiScales.end(), percent);
    if (found == kUiScales.end() || std::next(found) == kUiScales.end()) return kUiScales.front();
    return *std::next(found);
}

// Mirrors next_ui_scale: the first step and an unlisted percentage both lead to the last entry.
std::int32_t previous_ui_scale(std::int32_t percent) {
    const auto found = std::find(kUiScales.begin(), kUiScales.end(), percent);
    if (found == kUiScales.end() || found == kUiScales.begin()) return kUiScales.back();
    return *std::prev(found);
}

std::int32_t edge_speed_at(double position) {
    if (!std::isfinite(position)) return 100;
    // The range 25 to 300 has eleven steps of 25. Position 0.5 gives 5.5, rounds to 6 and becomes
    // 6 * 25 + 25 = 175.
    return static_cast<std::int32_t>(std::lround(std::clamp(position, 0.0, 1.0) * 11.0)) * 25 + 25;
}

// Inverse of edge_speed_at for the stepped speeds: 100 gives 75 / 275, which times 11 is 3 again
// and so 100.
double edge_speed_position(std::int32_t speed) {
    if (speed < 25) return 0.0;
    return (std::min(speed, 300) - 25) / 275.0;
}

std::int32_t autosave_at(double position) {
    if (!std::isfinite(position)) return 10;
    // The index runs from 0 to 6, so the table needs seven entries; adding one means changing the
    // 6.0 here and in autosave_position.
    return kAutosaveMinutes[static_cast<std::size_t>(std::lround(std::clamp(position, 0.0, 1.0) * 6.0))];
}

double autosave_position(std::int32_t minutes) {
    // The knob stands by index, not by minutes, so the steps are evenly spaced although the times
    // are not.
    return static_cast<double>(autosave_index(minutes)) / 6.0;
}

// Stops at both ends instead of wrapping; DisplayMenu::choose sees the unchanged value and reports
// no change.
std::int32_t next_autosave(std::int32_t minutes, bool up) {
    const std::size_t index = autosave_index(minutes);
    if (up) return kAutosaveMinutes[std::min(index + 1, kAutosaveMinutes.size() - 1)];
    return kAutosaveMinutes[index == 0 ? 0 : index - 1];
}

}  // namespace tavro::app
