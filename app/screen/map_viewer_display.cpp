/*
 * Puts changed display settings into effect: apply_display stores the whole record first, then
 * updates the window, HUD, graphics and camera, and ends by laying out the screen and saving. The
 * fullscreen toggle takes the same path, so its result is saved too. Without a window the settings
 * are still stored and saved.
 */
#include <system_error>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"

namespace tavro::app {

namespace fs = std::filesystem;

void MapViewer::toggle_fullscreen() {
    DisplaySettings display = settings.display;
    display.fullscreen = !(window ? window->fullscreen() : settings.display.fullscreen);
    apply_display(display);
    // An open display window shows the state it was opened with.
    if (hud && hud->display_open) open_display_menu();
}

void MapViewer::apply_display(const DisplaySettings& display) {
    // Copied before the overwrite, since the comparisons below need the old values.
    const DisplaySettings previous = settings.display;
    settings.display = display;
    if (window) {
        if (window->fullscreen() != display.fullscreen) window->set_fullscreen(display.fullscreen);
        const WindowSize& size = display.window;
        if (!display.fullscreen && size.width > 0 && size.height > 0 && size != previous.window) {
            window->set_window_size(size.width, size.height);
        }
        if (display.vsync != previous.vsync) window->set_vsync(display.vsync);
    }
    if (hud) hud->goods_trend = display.goods_trend;
    // New graphics start the preloader again over the new options.
    if (display.graphics != previous.graphics) reload_graphics();
    if (display.free_zoom != previous.free_zoom) {
        zoom_target = 0.0;
        if (!display.free_zoom) {
            int width = 0;
            int height = 0;
            if (window) window->output_size(width, height);
            camera.set_scale(static_cast<double>(pixel_scale), width / 2.0, height / 2.0);
        }
    }
    lay_out();
    // Read back from the window, so the menu shows the mode it reports rather than the one asked
    // for.
    if (hud) hud->options_model.fullscreen = window ? window->fullscreen() : display.fullscreen;
    save_settings();
}

fs::path MapViewer::own_scenario_folder() const {
    fs::path folder = data_folder() / "scenarios";
    // A folder that can't be created raises no error here; the path is returned either way.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

}  // namespace tavro::app
