/*
 * Makes no interface, so callers of create must handle null; layout leaves the full size to the
 * map.
 */
#include "app/hud.h"

namespace tavro::app {

std::unique_ptr<Hud> Hud::create(SDL_Renderer*, const assets::GameDirectory&, const assets::Palette&,
                                 const assets::TextTable*, bool) {
    return nullptr;
}

std::pair<std::int32_t, std::int32_t> Hud::layout(std::int32_t width, std::int32_t height, double) {
    return {width, height};
}

void Hud::set_available(std::function<bool(std::uint32_t)> predicate) {
    available = std::move(predicate);
}

// Keeps only the pointer, so the units must outlive its use.
void Hud::set_selection(const ui::UnitSelection* units) {
    selection = units;
}

}  // namespace tavro::app
