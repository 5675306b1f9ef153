/*
 * Checks the display settings as text and the arithmetic behind the menu's rows.
 * read_display_line() takes one key and value into a DisplaySettings, and write_display() produces
 * the lines that read_back() feeds to it again, so the two have to agree on keys, words and number
 * formats. The other tests call free functions that take plain values: the interface scale for an
 * output, the window sizes on offer, and the steps and slider positions. Many cases lie at the
 * limits, where values are clamped, rounded, wrapped or refused.
 */
#include "app/startup/display_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/app/random_values.h"

namespace tavro::app {
namespace {

TEST(DisplayLines, Edges) {
    struct Case {
        const char* key;
        const char* value;
        bool taken;
        // A null check means that the line is refused and the settings have to stay at their
        // defaults.
        bool (*check)(const DisplaySettings&);
    };
    // Text of the wrong form is refused, while a number out of range is taken and clamped: "-5x-5"
    // becomes 320x240, but "99999999999x100" is refused. Words must match in case. Edge speed goes
    // to the nearest step of 25, so 37 gives 25 and 38 gives 50. Autosave goes to the nearest
    // entry of its list and takes the lower one on a tie: 25 lies between 20 and 30 and gives 20.
    // An interface scale below 50 becomes 0, and 110 is kept.
    const Case cases[] = {
        {"window", "1280X720", false, nullptr},
        {"window", "1280x720px", false, nullptr},
        {"window", "1280 x 720", false, nullptr},
        {"window", "1280x", false, nullptr},
        {"window", "1280x720", true,
         [](const DisplaySettings& d) {
             return d.window == WindowSize{1280, 720};
         }},
        {"window", "100x100", true,
         [](const DisplaySettings& d) {
             return d.window == WindowSize{320, 240};
         }},
        {"window", "99999x99999", true,
         [](const DisplaySettings& d) {
             return d.window == WindowSize{16384, 16384};
         }},
        {"window", "-5x-5", true,
         [](const DisplaySettings& d) {
             return d.window == WindowSize{320, 240};
         }},
        {"window", "99999999999x100", false, nullptr},
        {"ui_scale", "49", true, [](const DisplaySettings& d) { return d.ui_scale == 0; }},
        {"ui_scale", "401", true, [](const DisplaySettings& d) { return d.ui_scale == 400; }},
        {"ui_scale", "110", true, [](const DisplaySettings& d) { return d.ui_scale == 110; }},
        {"ui_scale", "1e2", false, nullptr},
        {"edge_speed", "10", true, [](const DisplaySettings& d) { return d.edge_speed == 25; }},
        {"edge_speed", "37", true, [](const DisplaySettings& d) { return d.edge_speed == 25; }},
        {"edge_speed", "38", true, [](const DisplaySettings& d) { return d.edge_speed == 50; }},
        {"edge_speed", "1000", true, [](const DisplaySettings& d) { return d.edge_speed == 300; }},
        {"autosave", "7", true, [](const DisplaySettings& d) { return d.autosave == 5; }},
        {"autosave", "8", true, [](const DisplaySettings& d) { return d.autosave == 10; }},
        {"autosave", "25", true, [](const DisplaySettings& d) { return d.autosave == 20; }},
        {"autosave", "45", true, [](const DisplaySettings& d) { return d.autosave == 30; }},
        {"autosave", "99", true, [](const DisplaySettings& d) { return d.autosave == 60; }},
        {"autosave", "off", true, [](const DisplaySettings& d) { return d.autosave == 0; }},
        {"autosave", "0", true, [](const DisplaySettings& d) { return d.autosave == 0; }},
        {"autosave", "-4", true, [](const DisplaySettings& d) { return d.autosave == 0; }},
        {"autosave", "Off", false, nullptr},
        {"event_speed", "attacks", true,
         [](const DisplaySettings& d) { return d.event_speed == EventSpeed::attacks; }},
        {"event_speed", "Keep", false, nullptr},
        {"graphics", "classic", true, [](const DisplaySettings& d) { return d.graphics == 1; }},
        {"graphics", "1", false, nullptr},
        {"fullscreen", "true", true, [](const DisplaySettings& d) { return d.fullscreen; }},
        {"vsync", "0", true, [](const DisplaySettings& d) { return !d.vsync; }},
        {"vsync", "OFF", false, nullptr},
        {"vsync", "", false, nullptr},
        {"unknown", "on", false, nullptr},
        {"Fullscreen", "on", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        DisplaySettings settings;
        EXPECT_EQ(read_display_line(settings, c.key, c.value), c.taken);
        if (c.check == nullptr) {
            // A refused line must not leave half of its value behind.
            EXPECT_EQ(settings, DisplaySettings());
        } else {
            EXPECT_TRUE(c.check(settings));
        }
    }
}

DisplaySettings read_back(const std::string& text) {
    DisplaySettings settings;
    for (std::size_t start = 0; start < text.size();) {
        // Relies on each line ending in a newline, because the next start is taken as end + 1.
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("#")) continue;
        const std::size_t equals = line.find(" = ");
        EXPECT_TRUE(line.starts_with("display.")) << line;
        // 8 skips "display." and 3 skips " = ". In "display.autosave = 10" equals is 16, so the
        // key is the 8 characters from 8 and the value starts at 19. EXPECT is used because ASSERT
        // needs a function that returns void.
        EXPECT_TRUE(read_display_line(settings, line.substr(8, equals - 8), line.substr(equals + 3))) << line;
    }
    return settings;
}

TEST(DisplayLines, WrittenTextReadsBack) {
    const std::string defaults = write_display(DisplaySettings());
    // A default window size has no line of its own; reading the text back leaves it at the
    // default.
    EXPECT_EQ(defaults.find("display.window"), std::string::npos);
    EXPECT_NE(defaults.find("display.autosave = 10\n"), std::string::npos);
    EXPECT_EQ(read_back(defaults), DisplaySettings());

    halvkit::core::Random random;
    // The fixed seed gives the same 200 settings on every run, so the round named in a failure can
    // be repeated.
    random.seed(109, 1);
    for (int round = 0; round < 200; ++round) {
        // The round trip holds only for values that the reader keeps as they are. An autosave of
        // 7, for example, would come back as 5.
        const DisplaySettings settings = tavro_test::random_display(random);
        SCOPED_TRACE(round);
        EXPECT_EQ(read_back(write_display(settings)), settings);
    }
}

TEST(DisplayLines, WriteOrderAndWords) {
    DisplaySettings settings;
    settings.window = {1280, 720};
    settings.autosave = 0;
    settings.event_speed = EventSpeed::keep;
    // Written with the word classic, like 1. Reading that word gives 1, so a 7 would not survive a
    // round trip.
    settings.graphics = 7;
    const std::string text = write_display(settings);
    const std::size_t fullscreen = text.find("display.fullscreen = off\n");
    const std::size_t window = text.find("display.window = 1280x720\n");
    const std::size_t scale = text.find("display.ui_scale = 0\n");
    ASSERT_NE(fullscreen, std::string::npos);
    // Offsets in the text stand for the order of the lines.
    EXPECT_LT(fullscreen, window);
    EXPECT_LT(window, scale);
    EXPECT_NE(text.find("display.autosave = off\n"), std::string::npos);
    EXPECT_NE(text.find("display.event_speed = keep\n"), std::string::npos);
    EXPECT_NE(text.find("display.graphics = classic\n"), std::string::npos);
    EXPECT_TRUE(text.starts_with("# Display: full screen"));
}

TEST(UiScale, FitsTheOutput) {
    // The wanted scale is the percentage times the display's factor, 1.0 * 2.0, limited by what
    // fits a layout of 1024 by 768. Here 2048 / 1024 and 1536 / 768 both allow 2.0; the next line
    // has half the pixels and is held to 1.0.
    EXPECT_DOUBLE_EQ(ui_scale_for(100, 2048, 1536, 2.0f), 2.0);
    EXPECT_DOUBLE_EQ(ui_scale_for(100, 1024, 768, 2.0f), 1.0);
    // 0 asks for the largest scale that fits. The width allows 2.0 but the height only 1000 / 768,
    // and the smaller one wins. Negative percentages act the same way.
    EXPECT_DOUBLE_EQ(ui_scale_for(0, 2048, 1000, 2.0f), 1000.0 / 768.0);
    EXPECT_DOUBLE_EQ(ui_scale_for(-5, 1024, 1536, 1.0f), 1.0);
    // A factor that is not a finite positive number counts as 1, so the 150 % alone decides.
    EXPECT_DOUBLE_EQ(ui_scale_for(150, 4096, 3072, std::numeric_limits<float>::quiet_NaN()), 1.5);
    EXPECT_DOUBLE_EQ(ui_scale_for(150, 4096, 3072, -1.0f), 1.5);
    EXPECT_DOUBLE_EQ(ui_scale_for(150, 4096, 3072, std::numeric_limits<float>::infinity()), 1.5);
    // Empty or negative outputs count as one pixel, which keeps the scale above zero.
    EXPECT_DOUBLE_EQ(ui_scale_for(100, 0, -3, 1.0f), 1.0 / 1024.0);
}

TEST(WindowSizes, OfferedForTheDisplay) {
    const std::vector<WindowSize> small = {{1024, 768}, {1280, 720}, {1280, 800}, {1366, 768}};
    EXPECT_EQ(window_sizes_for(1400, 900), small);
    // Nothing fits here, but the smallest size is still offered, so the menu has an entry to show.
    EXPECT_EQ(window_sizes_for(800, 600), (std::vector<WindowSize>{{1024, 768}}));
    EXPECT_EQ(window_sizes_for(0, 0).size(), 10u);
    // One dimension that is not positive is enough to make the display count as unknown, and then
    // all ten sizes are offered.
    EXPECT_EQ(window_sizes_for(5000, -1).size(), 10u);
}

TEST(WindowSizes, StepsThroughTheList) {
    const std::vector<WindowSize> two = {{1024, 768}, {1280, 720}};
    // A size outside the list finds its neighbours in a way that matches comparing areas: 1100 *
    // 700 = 770000 is below 1024 * 768 = 786432, so the next size is the first entry. Nothing is
    // smaller, so the previous one wraps to the last.
    EXPECT_EQ(next_window_size(two, {1100, 700}), (WindowSize{1024, 768}));
    EXPECT_EQ(previous_window_size(two, {1100, 700}), (WindowSize{1280, 720}));
    EXPECT_EQ(next_window_size(two, {1024, 768}), (WindowSize{1280, 720}));
    EXPECT_EQ(next_window_size(two, {1280, 720}), (WindowSize{1024, 768}));
    EXPECT_EQ(previous_window_size(two, {1024, 768}), (WindowSize{1280, 720}));
    EXPECT_EQ(next_window_size(two, {4000, 4000}), (WindowSize{1024, 768}));
    EXPECT_EQ(previous_window_size(two, {100, 100}), (WindowSize{1280, 720}));
    // With an empty list there is nothing to step to, and the current size comes back unchanged.
    EXPECT_EQ(next_window_size({}, {7, 9}), (WindowSize{7, 9}));
    EXPECT_EQ(previous_window_size({}, {7, 9}), (WindowSize{7, 9}));
    const std::vector<WindowSize> all(kWindowSizes.begin(), kWindowSizes.end());
    EXPECT_EQ(previous_window_size(all, {2000, 1300}), (WindowSize{1920, 1200}));
    EXPECT_EQ(next_window_size(all, {2000, 1300}), (WindowSize{2560, 1440}));
}

TEST(UiScaleSteps, WrapAndLeaveValuesOfTheirOwn) {
    EXPECT_EQ(next_ui_scale(0), 75);
    EXPECT_EQ(next_ui_scale(300), 0);
    EXPECT_EQ(previous_ui_scale(0), 300);
    EXPECT_EQ(previous_ui_scale(75), 0);
    // 110 is not one of the steps, so both directions go to an end of the cycle and not to a
    // neighbour: 0 forwards and 300 backwards.
    EXPECT_EQ(next_ui_scale(110), 0);
    EXPECT_EQ(previous_ui_scale(110), 300);
}

TEST(Sliders, EdgeSpeedAndAutosave) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Positions that are not finite give the defaults, 100 here and 10 for autosave, while finite
    // ones outside 0 to 1 are clamped to the ends.
    EXPECT_EQ(edge_speed_at(nan), 100);
    EXPECT_EQ(edge_speed_at(inf), 100);
    EXPECT_EQ(edge_speed_at(-inf), 100);
    EXPECT_EQ(edge_speed_at(-3.0), 25);
    EXPECT_EQ(edge_speed_at(7.0), 300);
    EXPECT_EQ(edge_speed_at(0.5), 175);  // 5.5 rounds away from zero
    EXPECT_EQ(autosave_at(nan), 10);
    EXPECT_EQ(autosave_at(-inf), 10);
    EXPECT_EQ(autosave_at(0.0), 0);
    EXPECT_EQ(autosave_at(1.0), 60);
    // The seven entries 0, 5, 10, 15, 20, 30 and 60 are evenly spaced on the track whatever their
    // minutes: 0.5 * 6 = 3 picks the fourth.
    EXPECT_EQ(autosave_at(0.5), 15);
    EXPECT_EQ(autosave_at(2.0), 60);
    EXPECT_DOUBLE_EQ(edge_speed_position(10), 0.0);
    EXPECT_DOUBLE_EQ(edge_speed_position(25), 0.0);
    EXPECT_DOUBLE_EQ(edge_speed_position(1000), 1.0);
    // 25 is not in the list and counts as 20, which has index 4 of 6.
    EXPECT_DOUBLE_EQ(autosave_position(25), 4.0 / 6.0);
    for (std::int32_t speed = 25; speed <= 300; speed += 25) {
        SCOPED_TRACE(speed);
        // Placing the knob for a value and reading it again must give the same value, or a setting
        // would shift by being shown and released.
        EXPECT_EQ(edge_speed_at(edge_speed_position(speed)), speed);
    }
    for (const std::int32_t minutes : kAutosaveMinutes) {
        SCOPED_TRACE(minutes);
        EXPECT_EQ(autosave_at(autosave_position(minutes)), minutes);
    }
}

TEST(Sliders, AutosaveSteps) {
    // Unlike the interface scale, autosave stops at both ends.
    EXPECT_EQ(next_autosave(60, true), 60);
    EXPECT_EQ(next_autosave(0, false), 0);
    EXPECT_EQ(next_autosave(10, true), 15);
    EXPECT_EQ(next_autosave(10, false), 5);
    EXPECT_EQ(next_autosave(45, true), 60);  // 45 is nearest 30
    // A negative value counts as 0, so one step up gives 5.
    EXPECT_EQ(next_autosave(-100, true), 5);
}

}  // namespace
}  // namespace tavro::app
