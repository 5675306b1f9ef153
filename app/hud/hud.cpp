#include "app/hud/hud.h"

#include "render/sdl/sdl_ui_renderer.h"

namespace tavro::app {

Hud::Hud() = default;
Hud::~Hud() = default;

std::unique_ptr<Hud> Hud::create(SDL_Renderer*, const assets::GameDirectory&, const assets::Palette&,
                                 const assets::TextTable*, bool) {
    return nullptr;
}

std::pair<std::int32_t, std::int32_t> Hud::layout(std::int32_t width, std::int32_t height, double) {
    regions.map = ui::Rect{0, 0, width, height};
    return {width, height};
}

void Hud::set_available(std::function<bool(std::uint32_t)> predicate) {
    available = std::move(predicate);
}

void Hud::set_selection(const Selection& next) {
    const bool same = next.kind != Selection::Kind::none && selection.kind == next.kind &&
                      selection.island == next.island && selection.x == next.x && selection.y == next.y &&
                      selection.ship == next.ship;
    const std::int32_t serial = same ? selection.serial : ++selection_serial;
    selection = next;
    selection.serial = serial;
}

}  // namespace tavro::app
