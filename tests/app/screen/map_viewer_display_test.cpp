#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "tests/app/viewer_fixture.h"
#include "tests/halvkit/platform/sdl_recorder.h"

namespace map_viewer_display_cases {

namespace fs = std::filesystem;
using halvkit::platform::testing::SdlRecorder;
using tavro::app::DisplaySettings;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro_test::viewer::DataFolder;

// The sample game in a window, with a stand-in interface, whose window
// calls a recorder sees.
struct Display {
    DataFolder data;
    std::unique_ptr<MapViewer> viewer;

    Display() {
        MapViewer::Seams seams;
        seams.make_hud = [] { return std::make_unique<Hud>(); };
        viewer = tavro_test::viewer::sample_viewer(tavro_test::viewer::sample_options(), std::move(seams));
    }
};

// The window's setters each display setting calls.
const std::vector<std::string> kWindowCalls = {"SetWindowFullscreen", "SetWindowSize", "SetRenderVSync"};

// Settings that change nothing touch neither the window nor the graphics,
// yet lay out and save; each changed setting calls only its own setter.
TEST(ApplyDisplay, EachSettingChangesOnlyItsOwn) {
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    const struct Case {
        const char* what;
        void (*change)(DisplaySettings&);
        std::vector<std::string> calls;
        bool graphics_again;
    } cases[] = {
        {"nothing", [](DisplaySettings&) {}, {}, false},
        {"the window's size",
         [](DisplaySettings& s) {
             s.window = {400, 300};
         },
         {"SetWindowSize"},
         false},
        {"a size of nothing",
         [](DisplaySettings& s) {
             s.window = {0, 300};
         },
         {},
         false},
        {"vsync", [](DisplaySettings& s) { s.vsync = !s.vsync; }, {"SetRenderVSync"}, false},
        {"the graphics", [](DisplaySettings& s) { s.graphics = 1; }, {}, true},
        {"free zoom", [](DisplaySettings& s) { s.free_zoom = !s.free_zoom; }, {}, false},
        {"full screen", [](DisplaySettings& s) { s.fullscreen = true; }, {"SetWindowFullscreen"}, false},
        {"the goods' trends", [](DisplaySettings& s) { s.goods_trend = !s.goods_trend; }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Display d;
        ASSERT_TRUE(d.viewer);
        MapViewer& viewer = *d.viewer;
        viewer.settings.display.window = {320, 240};
        DisplaySettings next = viewer.settings.display;
        c.change(next);
        const auto* preloader = viewer.preloader.get();
        viewer.hud->screen_width = 0;
        fs::remove(d.data.path / "settings.cfg");

        SdlRecorder recorder;
        viewer.apply_display(next);

        for (const std::string& call : kWindowCalls) {
            const bool made = std::find(c.calls.begin(), c.calls.end(), call) != c.calls.end();
            EXPECT_EQ(recorder.count(call), made ? 1u : 0u) << call;
        }
        EXPECT_EQ(viewer.settings.display, next);
        EXPECT_EQ(viewer.preloader.get() != preloader, c.graphics_again) << "the preloader starts again";
        EXPECT_EQ(viewer.graphics_reload_pending, c.graphics_again);
        EXPECT_EQ(viewer.hud->goods_trend, next.goods_trend);
        EXPECT_GT(viewer.hud->screen_width, 0) << "laid out";
        EXPECT_TRUE(fs::exists(d.data.path / "settings.cfg")) << "saved";
    }
}

// Free zoom switched off brings the map back to the base scale about the
// window's middle and drops the zoom under way.
TEST(ApplyDisplay, FreeZoomOffTakesTheBaseScale) {
    Display d;
    ASSERT_TRUE(d.viewer);
    MapViewer& viewer = *d.viewer;
    viewer.settings.display.free_zoom = true;
    viewer.camera.set_scale(2.5, 100, 100);
    viewer.zoom_target = 3.0;
    DisplaySettings next = viewer.settings.display;
    next.free_zoom = false;
    viewer.apply_display(next);
    EXPECT_EQ(viewer.camera.scale, static_cast<double>(viewer.pixel_scale));
    EXPECT_EQ(viewer.zoom_target, 0.0);
}

// Full screen turns the window's present state over, and an open display
// window is shown again with the new state.
TEST(ToggleFullscreen, ReopensAnOpenDisplayWindow) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        Display d;
        ASSERT_TRUE(d.viewer);
        MapViewer& viewer = *d.viewer;
        ASSERT_FALSE(viewer.window->fullscreen());
        viewer.hud->display_open = open;
        viewer.hud->display_model = {};
        viewer.hud->display_model.width = -1;
        SdlRecorder recorder;
        viewer.toggle_fullscreen();
        EXPECT_EQ(recorder.count("SetWindowFullscreen"), 1u);
        EXPECT_TRUE(viewer.settings.display.fullscreen);
        EXPECT_EQ(viewer.hud->display_open, open);
        if (open) {
            EXPECT_EQ(viewer.hud->display_model, viewer.display_model());
        } else {
            EXPECT_EQ(viewer.hud->display_model.width, -1) << "a closed window is left alone";
        }
    }
}

// The own scenarios' folder is made when missing; a file in its place is
// passed over and the path still comes back.
TEST(OwnScenarioFolder, MadeWhenMissing) {
    const DataFolder data;
    auto viewer = tavro_test::viewer::bare_viewer();
    const fs::path folder = data.path / "scenarios";
    EXPECT_EQ(viewer->own_scenario_folder(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    fs::remove(folder);
    data.write("scenarios", "in the way");
    EXPECT_EQ(viewer->own_scenario_folder(), folder);
    EXPECT_TRUE(fs::is_regular_file(folder));
}

}  // namespace map_viewer_display_cases
