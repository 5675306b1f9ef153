/*
 * Keeps the sprite graphics of each zoom level ready. A preloader prepares levels in the
 * background; adopt_preloaded_graphics takes finished ones once a frame, ensure_graphics waits for
 * one that is needed now, and both hand it to install_graphics, which fills zoom_graphics.
 * Meanwhile make_texture_ahead creates page textures in renderers_ahead, one a call, for the
 * installation to use up.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/screen/map_viewer.h"
#include "halvkit/platform/clock.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

std::size_t level_of(render::Zoom zoom) {
    return render::zoom_shift(zoom);
}

// The software renderer keeps its textures in memory: made at the upload,
// each in the buffer of the page copied just before, they touch no fresh
// memory, which costs more than making them ahead saves.
bool page_textures_ahead(const MapViewer& viewer) {
    return !viewer.software_renderer;
}

}  // namespace

void MapViewer::reached(std::string_view step) {
    if (seams.milestone) seams.milestone(this, step);
}

// Null until the current zoom's level is installed. The pointer leads into zoom_graphics, so it
// must not be kept across a reload or a new installation of that level.
const ZoomGraphics* MapViewer::graphics() const {
    const auto& level = zoom_graphics[level_of(camera.view.zoom)];
    return level ? &*level : nullptr;
}

render::GraphicsOptions MapViewer::graphics_options() const {
    render::GraphicsOptions made;
    made.halve_missing_sheets = options.small_zoom_figures;
    made.page_size = render::atlas_page_size(window ? window->max_texture_size() : 0);
    made.dither = settings.display.graphics != 0;
    made.images = package_images;
    made.redirects = sprite_redirects;
    made.flags = package_flags;
    made.template_sprites = assets::tint_template_sprites(own_units, figures, own_ships);
    return made;
}

void MapViewer::start_preloading() {
    const render::Zoom current = camera.view.zoom;
    if (seams.prepare_graphics) {
        auto made = std::make_unique<render::GraphicsPreloader>(seams.prepare_graphics, true);
        made->request(render::preload_order(current));
        preloader = std::move(made);
        return;
    }
    // The worker reads only these copies, never the screen's own members.
    auto inputs = std::make_shared<render::GraphicsInputs>(
        render::GraphicsInputs{directory, palette, graphics_options(), banners, figures});
    // Renderers made ahead were sized for the previous plan. The page counts get a new object as
    // well, so a count still written for the earlier plan cannot mix with these.
    for (auto& made : renderers_ahead) made.reset();
    planned_pages = std::make_shared<render::PlannedPages>();
    // Read before inputs is moved away below.
    planned_page_size = inputs->options.page_size;
    preloader = render::start_preloading(std::move(inputs), current, planned_pages, options.preload_zooms);
}

hc::Result<hc::Ok> MapViewer::ensure_graphics(render::Zoom zoom) {
    if (zoom_graphics[level_of(zoom)]) return hc::Ok{};
    if (!preloader) start_preloading();
    const std::uint64_t start = halvkit::platform::real_ticks_ms();
    // The callback puts the waiting time to use: it keeps the sound supplied and makes page
    // textures the installation will need anyway.
    auto prepared = preloader->take(zoom, [this, zoom] {
        if (sound) sound->prefill();
        if (page_textures_ahead(*this)) make_texture_ahead(zoom);
    });
    const std::uint64_t waited = halvkit::platform::real_ticks_ms() - start;
    if (waited > 0) {
        std::fprintf(stderr, "%s: waited %llu ms for it\n", render::zoom_name(zoom),
                     static_cast<unsigned long long>(waited));
    }
    if (!prepared.ok()) return std::move(prepared).error();
    return install_graphics(zoom, std::move(prepared).value());
}

hc::Result<hc::Ok> MapViewer::install_graphics(render::Zoom zoom, render::PreparedLevel prepared) {
    std::optional<ZoomGraphics>& level = zoom_graphics[level_of(zoom)];
    // The old level goes first, so a failed installation leaves the slot empty and ensure_graphics
    // will try again. The renderer made ahead is handed over, which leaves its own slot null.
    level.reset();
    if (seams.milestone) reached(std::string("installing ") + render::zoom_name(zoom));
    HALVKIT_TRY(ZoomGraphics installed,
                render::install_graphics(window->renderer(), zoom, std::move(prepared),
                                         std::move(renderers_ahead[level_of(zoom)])));
    level.emplace(std::move(installed));
    if (seams.milestone) reached(std::string("installed ") + render::zoom_name(zoom));
    if (zoom == camera.view.zoom) graphics_reload_pending = false;
    return hc::Ok{};
}

// Returns false when there is nothing to make: no plan, no window, level installed, page count
// still 0, or enough pages. With 5 planned and 3 made, a call makes the fourth.
bool MapViewer::make_texture_ahead(render::Zoom zoom) {
    if (!planned_pages || !window || zoom_graphics[level_of(zoom)]) return false;
    const std::uint32_t pages = planned_pages->pages[level_of(zoom)].load();
    std::unique_ptr<render::SdlSpriteRenderer>& made = renderers_ahead[level_of(zoom)];
    if (pages == 0 || (made && made->pages_ahead() >= pages)) return false;
    if (!made) made = std::make_unique<render::SdlSpriteRenderer>(window->renderer());
    // One a call: a wait goes on feeding the sound in between, a frame is kept short.
    return made->make_page_ahead(planned_page_size);
}

void MapViewer::adopt_preloaded_graphics() {
    if (!preloader) return;
    while (auto ready = preloader->take_ready()) {
        const render::Zoom zoom = ready->first;
        if (!ready->second.ok()) {
            std::fprintf(stderr, "warning: %s: %s\n", render::zoom_name(zoom),
                         ready->second.error().message.c_str());
            // With the flag cleared, run() stops going on without this level and asks
            // ensure_graphics for it, whose failure ends the run.
            if (zoom == camera.view.zoom) graphics_reload_pending = false;
            continue;
        }
        if (zoom_graphics[level_of(zoom)]) continue;  // installed meanwhile
        if (sound) sound->prefill();
        const auto installed = install_graphics(zoom, std::move(ready->second).value());
        if (!installed.ok()) std::fprintf(stderr, "error: %s\n", installed.error().message.c_str());
    }
    // A level still being prepared in the background gets one of its page
    // textures a frame, the nearest first, rather than all at once when it
    // is installed.
    if (!page_textures_ahead(*this)) return;
    for (const render::Zoom zoom : render::preload_order(camera.view.zoom)) {
        if (make_texture_ahead(zoom)) break;
    }
}

void MapViewer::zoom_by(double steps, double x, double y) {
    if (steps == 0.0 || !std::isfinite(steps)) return;
    if (settings.display.free_zoom) {
        // Steps build on a target not yet reached, so quick wheel turns add up. Four steps are a
        // factor of two: from 1.0, steps of 4 aim at 2^-1 = 0.5 and steps of -4 at 2.0.
        const double base = zoom_target > 0.0 ? zoom_target : camera.magnification();
        zoom_target = std::clamp(base * std::exp2(-steps / 4.0), 0.2, 8.0);
        zoom_anchor = {x, y};
        return;
    }
    const int level = static_cast<int>(level_of(camera.view.zoom));
    // Here just the sign of steps counts: one call moves one level within 0 to 2, and at either
    // end nothing happens.
    const int next = std::clamp(level + (steps > 0.0 ? 1 : -1), 0, 2);
    if (next == level) return;
    const auto zoom = static_cast<render::Zoom>(next);
    // The level is secured before the camera changes, so after a failure the old zoom stays in
    // use.
    const auto ready = ensure_graphics(zoom);
    if (!ready.ok()) {
        std::fprintf(stderr, "error: %s\n", ready.error().message.c_str());
        return;
    }
    camera.set_zoom(zoom, x, y);
}

}  // namespace tavro::app
