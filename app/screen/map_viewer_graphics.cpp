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

}  // namespace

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
    preloader = render::start_preloading(std::move(inputs), current);
}

hc::Result<hc::Ok> MapViewer::ensure_graphics(render::Zoom zoom) {
    if (zoom_graphics[level_of(zoom)]) return hc::Ok{};
    if (!preloader) start_preloading();
    const std::uint64_t start = halvkit::platform::real_ticks_ms();
    auto prepared = preloader->take(zoom, [this] {
        if (sound) sound->prefill();
    });
    const std::uint64_t waited = halvkit::platform::real_ticks_ms() - start;
    if (waited > 0) {
        std::fprintf(stderr, "%s: waited %llu ms for it\n", render::zoom_name(zoom),
                     static_cast<unsigned long long>(waited));
    }
    if (!prepared.ok()) return std::move(prepared).error();
    return install_graphics(zoom, std::move(prepared).value());
}

hc::Result<hc::Ok> MapViewer::install_graphics(render::Zoom zoom, render::PreparedGraphics prepared) {
    std::optional<ZoomGraphics>& level = zoom_graphics[level_of(zoom)];
    level.reset();
    HALVKIT_TRY(ZoomGraphics installed,
                render::install_graphics(window->renderer(), zoom, std::move(prepared)));
    level.emplace(std::move(installed));
    if (zoom == camera.view.zoom) graphics_reload_pending = false;
    return hc::Ok{};
}

void MapViewer::adopt_preloaded_graphics() {
    if (!preloader) return;
    while (auto ready = preloader->take_ready()) {
        const render::Zoom zoom = ready->first;
        if (!ready->second.ok()) {
            std::fprintf(stderr, "warning: %s: %s\n", render::zoom_name(zoom),
                         ready->second.error().message.c_str());
            if (zoom == camera.view.zoom) graphics_reload_pending = false;
            continue;
        }
        if (zoom_graphics[level_of(zoom)]) continue;  // installed meanwhile
        if (sound) sound->prefill();
        const auto installed = install_graphics(zoom, std::move(ready->second).value());
        if (!installed.ok()) std::fprintf(stderr, "error: %s\n", installed.error().message.c_str());
    }
}

void MapViewer::zoom_by(double steps, double x, double y) {
    if (steps == 0.0 || !std::isfinite(steps)) return;
    if (settings.display.free_zoom) {
        const double base = zoom_target > 0.0 ? zoom_target : camera.magnification();
        zoom_target = std::clamp(base * std::exp2(-steps / 4.0), 0.2, 8.0);
        zoom_anchor = {x, y};
        return;
    }
    const int level = static_cast<int>(level_of(camera.view.zoom));
    const int next = std::clamp(level + (steps > 0.0 ? 1 : -1), 0, 2);
    if (next == level) return;
    const auto zoom = static_cast<render::Zoom>(next);
    const auto ready = ensure_graphics(zoom);
    if (!ready.ok()) {
        std::fprintf(stderr, "error: %s\n", ready.error().message.c_str());
        return;
    }
    camera.set_zoom(zoom, x, y);
}

}  // namespace tavro::app
