/*
 * Runs the viewer's main loop and what belongs to one frame of it: input, timing, drawing, cursor,
 * mouse grab, window title, and recovery when the render device is reset or lost. run() feeds
 * scripted and real SDL events through dispatch_event, which offers them to a video first, and on
 * to handle_event, which deals with window and device events and passes the rest to the input
 * handler. It then shows the covering video, the menu or the map, and after the last frame writes
 * the requested save and screenshot.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/diagnostics.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/world/game_identity.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hp = halvkit::platform;

// Kind 0 is a move, 1 and 2 press and release a button, 3 is a key press, 4 a wheel step, and any
// other value is text. The event starts zeroed, so fields not set here, such as the window id, are
// 0.
SDL_Event scripted_event(const ViewerOptions::ScriptedInput& entry) {
    SDL_Event event{};
    switch (entry.kind) {
        case 0:
            event.type = SDL_EVENT_MOUSE_MOTION;
            event.motion.x = entry.x;
            event.motion.y = entry.y;
            break;
        case 1:
        case 2:
            event.type = entry.kind == 1 ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
            event.button.button = entry.right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
            event.button.down = entry.kind == 1;
            event.button.clicks = 1;
            event.button.x = entry.x;
            event.button.y = entry.y;
            break;
        case 3:
            event.type = SDL_EVENT_KEY_DOWN;
            event.key.key = static_cast<SDL_Keycode>(entry.value);
            event.key.scancode = SDL_GetScancodeFromKey(event.key.key, nullptr);
            event.key.mod = entry.modifiers;
            event.key.down = true;
            event.key.repeat = false;
            break;
        case 4:
            event.type = SDL_EVENT_MOUSE_WHEEL;
            event.wheel.x = 0.0f;
            event.wheel.y = static_cast<float>(entry.value);
            event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            event.wheel.mouse_x = entry.x;
            event.wheel.mouse_y = entry.y;
            break;
        default:
            // The text stays valid while the options live, which outlast the frame.
            event.type = SDL_EVENT_TEXT_INPUT;
            event.text.text = entry.text.c_str();
            break;
    }
    return event;
}

// Plays one frame's entries in the order they stand in options.input. Each goes through SDL's own
// queue, so it takes the route of a real mouse or keyboard, and real events already queued are
// handled along with it.
void MapViewer::push_scripted_input(std::int32_t frame) {
    bool any = false;
    for (const ViewerOptions::ScriptedInput& entry : options.input) {
        if (entry.frame != frame) continue;
        // Each entry is handled under its own modifiers before the next one is
        // pushed, so a later move or wheel never sees an earlier entry's keys.
        SDL_SetModState(entry.modifiers);
        SDL_Event event = scripted_event(entry);
        if (!SDL_PushEvent(&event)) {
            std::fprintf(stderr, "warning: scripted input: %s\n", SDL_GetError());
            continue;
        }
        any = true;
        SDL_Event polled;
        while (SDL_PollEvent(&polled)) dispatch_event(polled);
    }
    // The modifier state is global to SDL, so it is cleared again; otherwise the last entry's
    // Shift or Ctrl would still count as held in later frames.
    if (any) SDL_SetModState(SDL_KMOD_NONE);
}

int MapViewer::run() {
    std::uint64_t last_frame = hp::ticks_ms();
    const std::uint64_t started = hp::real_ticks_ms();
    title_refreshed = last_frame;
    std::uint32_t frame = 0;
    std::uint32_t title_frames = 0;

    if (!options.save_file.empty()) {
        std::string extension = options.save_file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".gam") {
            // A trial export whose bytes are not kept: a game that cannot be written as .gam stops
            // the run here, before the first frame, rather than after all frames were played.
            const auto exported = sim::write_savegame(state->world, buildings, &state->simulation);
            if (!exported.ok()) {
                std::fprintf(stderr, "error: --save %s: %s\n", hc::path_to_utf8(options.save_file).c_str(),
                             exported.error().message.c_str());
                return 1;
            }
        }
    }
    if (options.editor && !editor_session) start_editor();
    update_title(0.0);
    // A scripted run of a game read from a file shows where it starts, so
    // that a run that saved and one that loaded that save can be compared;
    // so does the editor, whose world never ticks.
    const bool read_game = !options.game_file.empty() && !options.new_game && !options.menu;
    if (options.frames != 0 && (read_game || editor_session)) {
        std::fprintf(stderr, "state hash at start: %016llx\n",
                     static_cast<unsigned long long>(state->simulation.state_hash()));
    }

    bool covering = false;
    while (running) {
        adopt_preloaded_graphics();
        push_scripted_input(static_cast<std::int32_t>(frame));
        if (termination_requested()) running = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) dispatch_event(event);
        hp::advance_fixed_clock();
        const std::uint64_t now = hp::ticks_ms();
        // A long stall counts as one second at most: after a gap of 5000 ms the frame gets dt
        // 1000, and as last_frame becomes now, the other 4000 ms are dropped, not caught up later.
        const auto dt = static_cast<unsigned>(std::min<std::uint64_t>(now - last_frame, 1000));

        const bool in_game = hud && !hud->menu_open;
        covering = video && video->frame(now, in_game) && video->full_window();
        update_cursor(covering);
        follow_mouse_grab(covering);
        if (covering) {
            // The others play on while a video covers the screen.
            if (net_session) update(dt);
            draw_video();
        } else if (hud && hud->menu_open) {
            apply_menu();
            // A multiplayer game runs on under the menu.
            if (net_session) update(dt);
            render();
        } else {
            // While a reload is under way and the current zoom has no graphics yet, the frame goes
            // on without them until adopt_preloaded_graphics installs the level. Otherwise
            // ensure_graphics sees to it that the level is there, waiting for it if need be, and a
            // failure ends the run.
            if (!(graphics_reload_pending && !zoom_graphics[render::zoom_shift(camera.view.zoom)])) {
                const auto ready = ensure_graphics(camera.view.zoom);
                if (!ready.ok()) {
                    std::fprintf(stderr, "error: %s\n", ready.error().message.c_str());
                    return 1;
                }
                graphics_reload_pending = false;
            }
            if (input) {
                input->follow_selection();
                input->end_blueprint_outside_build();
                input->sync_text_input();
                input->scroll_with_keys(dt);
                if (settings.display.edge_scroll) input->scroll_at_edges(dt, settings.display.edge_speed);
            }
            if (editor_session) {
                apply_editor();
            } else if (hud) {
                // The exchange leaves hud->orders empty, so an order is submitted once, and what
                // the interface adds later waits for the next frame.
                std::vector<sim::Command> orders = std::exchange(hud->orders, {});
                if (input && !orders.empty()) input->submit_orders(std::move(orders), false);
                update_blueprint_window();
                update_template_window();
                apply_options();
            }
            update(dt);
            if (!editor_session) check_end_screen(now);
            render();
        }
        if (sound) sound->frame(state->world.time_ms, dt);

        // For half a second frames are just counted. Then the rate is worked out over the whole
        // stretch: 30 counted frames plus this one in 500 ms give 31 * 1000 / 500 = 62 fps.
        if (now - title_refreshed < 500) {
            ++title_frames;
        } else {
            update_title(static_cast<double>(title_frames + 1) * 1000.0 /
                         static_cast<double>(now - title_refreshed));
            title_frames = 0;
            title_refreshed = now;
        }
        ++frame;
        // A limit of 3 draws frames 0, 1 and 2, as the counter is already raised when it is
        // compared.
        if (options.frames != 0 && frame >= static_cast<std::uint32_t>(options.frames)) break;
        last_frame = now;
    }

    if (!running && options.frames == 0) save_settings();
    finish_autosave(true);
    if (options.frames != 0) {
        std::uint64_t took = hp::real_ticks_ms() - started;
        if (took == 0) took = 1;
        std::fprintf(stderr,
                     "%u frames in %llu ms (%.1f fps), %zu sprites in %zu batches in the last frame\n", frame,
                     static_cast<unsigned long long>(took), frame * 1000.0 / static_cast<double>(took),
                     static_cast<std::size_t>(drawn_sprites), static_cast<std::size_t>(drawn_batches));
        std::fprintf(stderr, "state hash at end: %016llx\n",
                     static_cast<unsigned long long>(state->simulation.state_hash()));
    }
    if (!options.save_file.empty()) {
        const auto saved = save_game(options.save_file);
        if (!saved.ok()) {
            std::fprintf(stderr, "error: %s\n", saved.error().message.c_str());
            return 1;
        }
        std::fprintf(stderr, "game saved: %s\n", hc::path_to_utf8(options.save_file).c_str());
    }
    if (!options.screenshot.empty()) {
        // The request is set before one extra draw, which shows the video or the map as the last
        // frame did; an error left in screenshot_error makes the run return 1.
        pending_screenshot = std::make_pair(options.screenshot, false);
        if (covering) {
            draw_video();
        } else {
            render();
        }
        if (screenshot_error) {
            std::fprintf(stderr, "error: %s\n", screenshot_error->c_str());
            return 1;
        }
    }
    return 0;
}

void MapViewer::dispatch_event(const SDL_Event& event) {
    if (!video) {
        handle_event(event);
        return;
    }
    // A small video sits in the interface's minimap.
    std::optional<SDL_Rect> minimap;
    if (hud) {
        const ui::Rect m = hud->minimap_rect();
        if (m.w > 0 && m.h > 0) minimap = SDL_Rect{m.x, m.y, m.w, m.h};
    }
    switch (video->route(event, minimap)) {
        case VideoRouting::pass_on:
            handle_event(event);
            break;
        case VideoRouting::toggle_pause_video:
            toggle_pause_video();
            break;
        case VideoRouting::left_released:
            // This release does not reach handle_event, so the flag is cleared by hand; a press
            // the map saw earlier would otherwise go on counting as held.
            if (input) input->left_down = false;
            break;
        case VideoRouting::swallowed:
            break;
    }
}

void MapViewer::draw_video() {
    int width = 0;
    int height = 0;
    if (window) window->output_size(width, height);
    video->draw(width, height);
    present();
}

// The pause is submitted as an order, not written into the simulation, and carries the current
// speed unchanged. Otherwise the video's answer to the present pause state picks pausing or
// resuming.
void MapViewer::toggle_pause_video() {
    const sim::Simulation& simulation = state->simulation;
    // A player who may not change the speed can only ask for a pause.
    if (net_session && !net_session->may_change_speed()) {
        commands.submit(sim::GameSpeedOrder{local_player, sim::GameSpeedOrder::kPause, simulation.speed});
        return;
    }
    if (!video) return;
    const bool pause = video->toggle_pause(simulation.paused != 0);
    commands.submit(sim::GameSpeedOrder{
        local_player, pause ? sim::GameSpeedOrder::kPause : sim::GameSpeedOrder::kResume, simulation.speed});
}

void MapViewer::check_end_screen(std::uint64_t now_ms) {
    if (!hud) return;
    const bool video_on = video && (video->playing() || video->waiting());
    const auto outcome = presenter.end_screen_due(now_ms, video_on, state->simulation.paused != 0);
    // A scenario numbered 0 has no end screen.
    if (outcome && sim::game_identity(state->world).mission != 0) show_end_screen(*outcome, false);
}

void MapViewer::handle_event(const SDL_Event& polled) {
    // A copy, because the conversion below rewrites mouse positions in place and the caller's
    // event is const.
    SDL_Event event = polled;
    if (window && window->renderer()) SDL_ConvertEventToRenderCoordinates(window->renderer(), &event);
    if (window) {
        // A result of 2 means the renderer itself must be made again, 1 just its textures. Either
        // way the event ends here and does not reach the input handler.
        const std::uint8_t reset = window->render_reset(event);
        if (reset == 2) {
            recreate_renderer();
            return;
        }
        if (reset == 1) {
            std::fputs("the render device was reset: textures are made again\n", stderr);
            recreate_textures();
            return;
        }
    }
    switch (event.type) {
        case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
            follow_display_scale();
            break;
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED: {
            int width = 0;
            int height = 0;
            if (window) window->output_size(width, height);
            camera.set_screen(width, height, camera.scale);
            lay_out();
            follow_display_scale();
            remember_window_size();
            break;
        }
        case SDL_EVENT_QUIT:
            std::fputs("quit: the window was closed\n", stderr);
            running = false;
            break;
        default:
            if (seams.input_seen) seams.input_seen(event);
            if (input) input->handle_event(event);
            break;
    }
}

// A full-screen or maximised window leaves the stored size alone, so the settings keep the size of
// the plain window.
void MapViewer::remember_window_size() {
    if (!window) return;
    int width = 0;
    int height = 0;
    window->window_size(width, height);
    if (window->fullscreen() || window->maximized()) return;
    settings.display.window.width = width;
    settings.display.window.height = height;
}

void MapViewer::follow_display_scale() {
    if (!window) return;
    const auto scale = static_cast<std::uint32_t>(render::pixel_scale_for(window->display_scale(), 4));
    if (scale == pixel_scale) return;
    int width = 0;
    int height = 0;
    window->output_size(width, height);
    if (settings.display.free_zoom) {
        // Free zoom keeps its proportion to the pixels: magnification 1.5 at pixel scale 1 becomes
        // 1.5 * 2 / 1 = 3.0 at pixel scale 2. A pending zoom_target was worked out for the old
        // scale, so it is dropped.
        const double magnification = camera.magnification();
        const std::uint32_t old = pixel_scale;
        pixel_scale = scale;
        zoom_target = 0.0;
        show_magnification(magnification * scale / old, width / 2.0, height / 2.0);
    } else {
        // Without free zoom the map scale moves by the difference of the pixel scales and stays
        // within 1 to 4: map scale 2 becomes 3 when the pixel scale goes from 1 to 2, while 4
        // stays 4.
        const double next =
            std::clamp(std::round(camera.scale) + scale - static_cast<double>(pixel_scale), 1.0, 4.0);
        camera.set_scale(next, width / 2.0, height / 2.0);
        pixel_scale = scale;
    }
    lay_out();
    std::fprintf(stderr, "display scale %.2f: map scale %.2f\n", static_cast<double>(window->display_scale()),
                 camera.scale);
}

// Drops the installed zoom levels and has them prepared again in the background. The flag lets
// run() go on without the current level instead of blocking in ensure_graphics.
void MapViewer::reload_graphics() {
    for (auto& level : zoom_graphics) level.reset();
    graphics_reload_pending = true;
    start_preloading();
}

void MapViewer::recreate_textures() {
    if (map_canvas) map_canvas->release();
    reload_graphics();
    if (hud && hud->ui) hud->ui->release_textures();
    if (video) video->recreate_texture();
}

// Needs a window, which handle_event has checked. SDL destroys textures together with the renderer
// that made them, so their owners let go first, then the new renderer is made, and then the owners
// are given its pointer.
void MapViewer::recreate_renderer() {
    std::fputs("the render device was lost: the renderer is made again\n", stderr);
    for (auto& level : zoom_graphics) level.reset();
    if (hud && hud->ui) hud->ui->release_textures();
    for (auto& made : renderers_ahead) made.reset();
    if (video) video->release_texture();
    if (map_canvas) map_canvas->release();
    const auto made = window->recreate_renderer();
    if (!made.ok()) {
        std::fprintf(stderr, "error: %s\n", made.error().message.c_str());
        running = false;
        return;
    }
    if (hud && hud->ui) hud->ui->set_renderer(window->renderer());
    if (video) video->set_renderer(window->renderer());
    if (map_canvas) map_canvas->set_renderer(window->renderer());
    // The new renderer may be of another kind than the old one. This has to be known before the
    // reload, since textures are made ahead only when it is not the software renderer.
    software_renderer = window->renderer_name() == "software";
    std::fprintf(stderr, "renderer: %s\n", window->renderer_name().c_str());
    reload_graphics();
}

// A covering video comes before picking, and an open menu suppresses the picking shape. The hud
// may be null, which gives the plain pointer.
hp::MouseCursors::Shape cursor_shape(bool video_covers, Hud* hud) {
    using Shape = hp::MouseCursors::Shape;
    if (video_covers) return Shape::hidden;
    if (hud && !hud->menu_open && hud->picking()) return Shape::pick;
    return Shape::pointer;
}

void MapViewer::update_cursor(bool video_covers) {
    if (cursors) cursors->show(cursor_shape(video_covers, hud.get()));
}

void MapViewer::follow_mouse_grab(bool video_covers) {
    if (!window) return;
    const DisplaySettings& display = settings.display;
    // Edge scrolling confines the mouse only while it may scroll.
    const bool edge_paused = input && input->edge_scroll_paused();
    // Without the grab_mouse setting the pointer is held in full screen alone; in a window it must
    // stay free to leave across the edge.
    window->set_mouse_grab(display.grab_mouse ||
                           (display.edge_scroll && !edge_paused && !video_covers && window->fullscreen()));
}

std::string MapViewer::game_title() const {
    const sim::GameIdentity identity = sim::game_identity(state->world);
    if (!identity.name.empty()) return hc::cp1252_to_utf8(directory.expand(identity.name));
    return hc::path_to_utf8(options.game_file.stem());
}

void MapViewer::update_title(double fps) {
    title_fps = fps;
    const std::uint64_t now = hp::ticks_ms();
    if (hud && hud->menu_open && !debug_title_wanted) {
        title_refreshed = 0;
        last_title = "Tavrolan" + session_title();
        if (window) window->set_title(last_title);
        return;
    }
    const sim::Simulation& simulation = state->simulation;
    const std::uint64_t clock = state->world.time_ms;
    std::string title = debug_title_wanted ? debug_title(fps) : "Tavrolan - " + game_title();
    // Game time as hours, minutes and seconds: 3725000 ms is 3725 s, shown as 01:02:05.
    const std::uint64_t seconds = clock / 1000;
    char time[64];
    std::snprintf(
        time, sizeof time, " | %02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
        static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    title += time;
    // The catalogue's texts are Windows-1252; the system wants UTF-8.
    if (simulation.paused != 0) {
        title += " | " + hc::cp1252_to_utf8(ui::tr("title.paused"));
    } else if (simulation.speed != 1) {
        title += " | " + hc::cp1252_to_utf8(ui::tr("title.speed", {std::to_string(simulation.speed)}));
    }
    // An ended or waiting session is not too slow: the title says why.
    const bool held = net_session && (net_session->ended || net_session->stalled);
    // The rate is game time per clock time since the last refresh. A title_refreshed of 0 means
    // there is no refresh to measure from, an equal time would divide by zero, and a game clock
    // behind title_clock would wrap around in the unsigned subtraction.
    if (simulation.paused == 0 && !held && title_refreshed != 0 && title_refreshed < now &&
        clock >= title_clock) {
        const double rate =
            static_cast<double>(clock - title_clock) / static_cast<double>(now - title_refreshed);
        // A tenth of lag is tolerated: at speed 2, 1700 ms of game time in 1000 ms gives 1.7,
        // which is below 1.8 and is shown, while 1900 ms is not.
        if (rate < 0.9 * simulation.speed) {
            char formatted[32];
            std::snprintf(formatted, sizeof formatted, "%.1f", rate);
            title += " | " + hc::cp1252_to_utf8(ui::tr("title.too_slow", {formatted}));
        }
    }
    title_refreshed = now;
    title_clock = clock;
    title += session_title();
    if (window) window->set_title(title);
    last_title = title;
}

DisplayModel MapViewer::display_model() const {
    DisplayModel model;
    model.settings = settings.display;
    int usable_width = 0;
    int usable_height = 0;
    if (window) {
        window->window_size(model.width, model.height);
        window->usable_area(usable_width, usable_height);
    }
    model.sizes = window_sizes_for(usable_width, usable_height);
    return model;
}

// The model is taken afresh at each opening, so the menu starts from the present settings and
// window size.
void MapViewer::open_display_menu() {
    if (!hud) return;
    hud->display_model = display_model();
    hud->display_open = true;
}

}  // namespace tavro::app
