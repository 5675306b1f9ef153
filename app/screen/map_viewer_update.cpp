#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hp = halvkit::platform;

bool TickGate::operator()() {
    if (!first && limited && now() >= deadline) return false;
    first = false;
    if (capture) capture();
    return true;
}

void MapViewer::animate_zoom(unsigned dt_ms) {
    if (zoom_target <= 0.0) return;
    const double current = camera.magnification();
    const double target = zoom_target;
    const double k = 1.0 - std::exp(-static_cast<double>(dt_ms) / 45.0);
    double next = std::exp(std::log(current) + (std::log(target) - std::log(current)) * k);
    if (dt_ms > 999 || std::fabs(std::log(target / next)) < 0.004) {
        zoom_target = 0.0;
        next = target;
    }
    show_magnification(next, zoom_anchor.first, zoom_anchor.second);
}

void MapViewer::show_magnification(double magnification, double x, double y) {
    const render::Zoom level = render::zoom_for_magnification(magnification).zoom;
    if (level != camera.view.zoom) {
        const auto ready = ensure_graphics(level);
        if (!ready.ok()) {
            std::fprintf(stderr, "error: %s\n", ready.error().message.c_str());
            zoom_target = 0.0;
            return;
        }
    }
    camera.set_magnification(magnification, x, y);
}

void MapViewer::scale_by(int direction, double x, double y) {
    if (settings.display.free_zoom) {
        zoom_by(direction >= 1 ? -4.0 : 4.0, x, y);
        return;
    }
    const double next = std::clamp(std::round(camera.scale) + (direction > 0 ? 1.0 : -1.0), 1.0, 4.0);
    camera.set_scale(next, x, y);
}

void MapViewer::place_listener() {
    if (!sound) return;
    const render::Viewport viewport = camera.viewport();
    const render::WorldView view = camera.view;
    const double middle_x = viewport.x + viewport.width / 2.0;
    const double middle_y = viewport.y + viewport.height / 2.0;
    const double half_width = std::max(viewport.width / 2.0, 1.0);
    const double half_height = std::max(viewport.height / 2.0, 1.0);
    // A point between tile centres lies between their pictures by the same
    // fractions; the map's edge keeps the tiles whole, never negative.
    auto map = [=](double x, double y) {
        // Far beyond any world, positions are held where the sums stay finite.
        constexpr double kFarthest = 1 << 30;
        x = std::isfinite(x) ? std::clamp(x, -kFarthest, kFarthest) : 0.0;
        y = std::isfinite(y) ? std::clamp(y, -kFarthest, kFarthest) : 0.0;
        const double tx = std::max(std::floor(x), 0.0);
        const double ty = std::max(std::floor(y), 0.0);
        const double fx = x - tx;
        const double fy = y - ty;
        const auto column = static_cast<std::uint32_t>(tx);
        const auto row = static_cast<std::uint32_t>(ty);
        std::int64_t x00 = 0, y00 = 0, x10 = 0, y10 = 0, x01 = 0, y01 = 0;
        render::world_tile_center(view, column, row, x00, y00);
        render::world_tile_center(view, column + 1, row, x10, y10);
        render::world_tile_center(view, column, row + 1, x01, y01);
        const double px = x00 + fx * static_cast<double>(x10 - x00) + fy * static_cast<double>(x01 - x00);
        const double py = y00 + fx * static_cast<double>(y10 - y00) + fy * static_cast<double>(y01 - y00);
        return std::make_pair(static_cast<float>((px - middle_x) / half_width),
                              static_cast<float>((py - middle_y) / half_height));
    };
    const double scale = camera.scale;
    const double magnification = camera.magnification();
    const audio::SceneryReach reach = audio::scenery_reach(
        scale / magnification * viewport.width, scale / magnification * viewport.height, magnification);
    sound->set_view(std::move(map), static_cast<float>(viewport.width), static_cast<float>(viewport.height),
                    reach);
}

TickGate MapViewer::tick_gate() {
    TickGate gate;
    gate.limited = !hp::fixed_clock();
    gate.now = seams.steady_now ? seams.steady_now : [] { return std::chrono::steady_clock::now(); };
    gate.deadline = gate.now() + std::chrono::milliseconds(25);
    gate.capture = [this] { capture_figures(); };
    return gate;
}

void MapViewer::capture_figures() {
    if (seams.before_tick) seams.before_tick();
    soldier_figures.capture(state->world);
    walker_figures.capture(state->simulation.logistics, state->world);
    ship_trail.capture(state->world);
}

void MapViewer::advance_figures(unsigned dt_ms, unsigned game_ms) {
    const sim::World& world = state->world;
    ship_trail.trail.fraction = tick_fraction.first;
    const auto& [low, high] = visible_box;
    soldier_figures.sync(world, buildings, figures, tick_fraction.first,
                         render::TileBox{low.x, low.y, high.x, high.y});
    soldier_figures.advance(dt_ms, figures);
    walker_figures.update(state->simulation.logistics, world, buildings, figures, game_ms,
                          tick_fraction.first);
    cart_figures.update(world, buildings, figures, ship_trail, game_ms);
    combat_effects.frame(world, figures, tick_fraction.first);
}

void MapViewer::update(unsigned dt_ms) {
    animate_zoom(dt_ms);
    if (editor_session) {
        animation_clock.advance(dt_ms, 1);
        tick_fraction = {1.0, 1.0};
        return;
    }
    if (video) video->follow_pause(state->simulation.paused != 0);
    if (net_session) {
        // The session may install the host's game: the state is read anew after it.
        TickGate gate = tick_gate();
        update_multiplayer(dt_ms, std::ref(gate));
    } else {
        if (pending_load) {
            if (hud && !hud->question) hud->ask_choice(ui::tr("dialog.choose_player"), pending_load->options);
        } else {
            TickGate gate = tick_gate();
            state->simulation.advance(dt_ms, std::ref(gate));
            const double fraction = std::min(static_cast<double>(state->simulation.backlog_ms) / 50.0, 0.999);
            tick_fraction = {fraction, fraction};
        }
        update_multiplayer(dt_ms, {});
    }
    sim::Simulation& simulation = state->simulation;
    apply_script_output();
    if (simulation.paused == 0) {
        place_listener();
        apply_production_events();
        apply_game_events();
        animation_clock.advance(dt_ms, simulation.speed);
        update_ambient();
        advance_figures(dt_ms, dt_ms * simulation.speed);
        if (sound) {
            const std::array<const std::vector<render::FigureInstance>*, 4> lists = {
                &soldier_figures.instances, &walker_figures.instances, &cart_figures.instances,
                &ambient.walker_figures};
            sound->figures(lists, combat_effects.figures(), figures, state->world.time_ms, simulation.speed,
                           visible_box);
        }
    }
    apply_construction();
    autosave_if_due();
}

void MapViewer::request_screenshot() {
    pending_screenshot = std::make_pair(next_screenshot_path(), true);
}

fs::path MapViewer::next_screenshot_path() const {
    const fs::path folder = data_folder() / "screenshots";
    std::string stem = "tavrolan";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr) {
        char text[64];
        if (std::strftime(text, sizeof text, "tavrolan-%Y%m%d-%H%M%S", &local) != 0) stem = text;
    }
    fs::path candidate = folder / (stem + ".png");
    for (int counter = 2; counter <= 999; ++counter) {
        std::error_code error;
        const bool exists = fs::exists(candidate, error);
        if (error || !exists) break;
        candidate = folder / (stem + "-" + std::to_string(counter) + ".png");
    }
    return candidate;
}

hc::Result<hc::Ok> MapViewer::save_screenshot(const fs::path& file) {
    if (!window || !window->renderer())
        return hc::Error{hc::ErrorKind::platform, "no window to take a picture of"};
    SDL_Surface* read = SDL_RenderReadPixels(window->renderer(), nullptr);
    if (read == nullptr) return hp::sdl_error("SDL_RenderReadPixels");
    // RGBA32 names the byte order R, G, B, A on every machine.
    SDL_Surface* converted = SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(read);
    if (converted == nullptr) return hp::sdl_error("SDL_ConvertSurface");
    const auto width = static_cast<std::uint32_t>(converted->w);
    const auto height = static_cast<std::uint32_t>(converted->h);
    const std::size_t row = std::size_t{width} * 4;
    std::vector<std::uint8_t> pixels(row * height);
    const auto* source = static_cast<const std::uint8_t*>(converted->pixels);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::copy_n(source + static_cast<std::size_t>(y) * static_cast<std::size_t>(converted->pitch), row,
                    pixels.data() + y * row);
    }
    SDL_DestroySurface(converted);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    if (file.has_parent_path()) {
        std::error_code ignored;
        fs::create_directories(file.parent_path(), ignored);
    }
    return hc::write_png_rgba(file, width, height, pixels);
}

void MapViewer::present() {
    if (pending_screenshot) {
        const auto [path, notice] = std::move(*pending_screenshot);
        pending_screenshot.reset();
        screenshot_error.reset();
        const auto saved = save_screenshot(path);
        if (!saved.ok()) screenshot_error = saved.error().message;
        if (notice) {
            if (!saved.ok()) {
                presenter.notify(
                    ui::tr("notice.screenshot_failed", {ui::error_text(saved.error(), "screenshot")}),
                    "notice.screenshot_failed", hp::ticks_ms());
            } else {
                const std::string name = hc::path_to_utf8(path.filename());
                presenter.notify(ui::tr("notice.screenshot_saved", {hc::utf8_to_cp1252(name)}),
                                 "notice.screenshot_saved " + name, hp::ticks_ms());
            }
        }
    }
    if (window) {
        // A scripted run's frames are steps of the fixed clock: unless a
        // device plays its sound in real time, nothing gains by holding them.
        window->set_free_running(hp::fixed_clock() && !(sound && sound->plays_in_real_time()));
        window->present();
    }
    if (hud && hud->ui) hud->ui->next_frame();
    reached("presented");
}

}  // namespace tavro::app
