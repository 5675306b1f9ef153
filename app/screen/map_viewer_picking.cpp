/*
 * Answers what the mouse can hit on the map by asking the renderer for the sprites of a unit or
 * the tiles at a pixel. Both questions go through picking_layers, which fills the shared
 * hit_layers anew on each call. While the zoom level has no prepared graphics it gives null, and
 * the answer is then no sprites or an empty list.
 */
#include <algorithm>

#include "app/screen/map_viewer.h"
#include "render/figure_sprites.h"
#include "render/picking.h"

namespace tavro::app {

namespace {

// A ship of this figure travels over land as a trade cart.
constexpr std::uint16_t kCartFigure = 37;
// The mode in which figures draw their shadows.
constexpr std::uint8_t kShadowMode = 1;

}  // namespace

const render::WorldLayers* MapViewer::picking_layers() const {
    const ZoomGraphics* level = graphics();
    if (level == nullptr || !level->prepared) return nullptr;
    // The returned pointer leads to this one member, so the next call overwrites what an earlier
    // caller still holds.
    world_layers(*level, hit_layers);
    return &hit_layers;
}

std::optional<MapInput::UnitSprites> MapViewer::unit_sprites(const ui::UnitRef& ref) const {
    const render::WorldLayers* layers = picking_layers();
    if (layers == nullptr) return std::nullopt;
    const sim::World& world = state->world;
    const render::WorldView view{camera.view.zoom, camera.view.rotation, world.width, world.height};
    std::optional<render::FigureInstance> figure;
    if (ref.kind == ui::UnitRef::kSoldier) {
        figure = soldier_figures.find(ref.id);
    } else {
        const sim::Ship* ship = world.ship(ref.id);
        if (ship == nullptr) return std::nullopt;
        if (ship->figure == kCartFigure) {
            // A cart without a figure leaves the optional empty, and the check below then answers
            // with nothing.
            if (const render::FigureInstance* cart = cart_figures.find(ref.id)) figure = *cart;
        } else {
            render::ShipSprites drawn;
            if (!render::ship_sprites(*ship, world, view, *layers, animation_clock.game_ms, drawn)) {
                return std::nullopt;
            }
            MapInput::UnitSprites sprites;
            sprites.key_a = drawn.row;
            sprites.key_b = drawn.depth;
            for (const render::ShipSprites::Part* part : {&drawn.hull, &drawn.flag}) {
                // Only the parts present are packed together, so a ship without a flag gives one
                // command.
                if (part->present) sprites.commands[sprites.count++] = part->command;
            }
            if (sprites.count == 0) return std::nullopt;
            return sprites;
        }
    }
    if (!figure) return std::nullopt;
    render::FigureSprites drawn;
    if (!render::land_figure_sprites(*figure, world, view, *layers, drawn)) return std::nullopt;
    MapInput::UnitSprites sprites;
    sprites.key_a = drawn.row;
    sprites.key_b = drawn.depth;
    // The count is held to the size of the array, so the loop never reads past its end.
    const std::size_t count = std::min<std::size_t>(drawn.count, drawn.commands.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Shadows are left out, so pointing at a unit's shadow does not hit the unit.
        if (drawn.commands[i].mode == kShadowMode) continue;
        sprites.commands[sprites.count++] = drawn.commands[i];
    }
    if (sprites.count == 0) return std::nullopt;
    return sprites;
}

void MapViewer::tiles_at_pixel(int x, int y, std::vector<render::TileHit>& hits) const {
    // Cleared before the early return, so the caller never sees hits of an earlier pixel.
    hits.clear();
    const render::WorldLayers* layers = picking_layers();
    if (layers == nullptr) return;
    const sim::World& world = state->world;
    const render::WorldView view{camera.view.zoom, camera.view.rotation, world.width, world.height};
    // graphics() and its prepared part can be used unchecked here, because picking_layers returned
    // null otherwise.
    render::tiles_at_pixel(world, buildings, animation_clock, view, *layers, graphics()->prepared->hit_mask,
                           x, y, hits);
}

}  // namespace tavro::app
