/*
 * Gets the world's graphics onto a canvas's renderer and draws worlds with them. Installation has
 * two stages, preparing the sheets from the game directory and handing them to the renderer, and
 * either can fail. Drawing turns the world into a list of commands for the camera's view, clears
 * the canvas and plays the list. WorldPainter bundles both and keeps the graphics and buffers from
 * one picture to the next.
 */
#include "tools/stage/world_canvas.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <utility>

#include "render/world_graphics.h"

namespace tr = tavro::render;

std::optional<tr::InstalledGraphics> install_world_graphics(SoftwareCanvas& canvas,
                                                            const tavro::assets::GameDirectory& directory,
                                                            const tavro::assets::Palette& palette,
                                                            tr::Zoom zoom, const tr::BannerTable& banners,
                                                            const tavro::assets::FigureTable& figures) {
    tr::GraphicsOptions options;
    // The atlas pages are sized by what this renderer can hold, so the graphics are prepared for
    // this canvas and the size must be set before that.
    options.page_size = tr::atlas_page_size(tr::renderer_texture_limit(canvas.renderer));
    auto prepared = tr::prepare_world_graphics(directory, palette, zoom, tr::kWorldFigureSheets, options,
                                               &banners, &figures);
    if (!prepared.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", prepared.error().message.c_str());
        return std::nullopt;
    }
    auto installed = tr::install_graphics(canvas.renderer, zoom, std::move(prepared).value());
    if (!installed.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", installed.error().message.c_str());
        return std::nullopt;
    }
    return std::move(installed).value();
}

void draw_world(SoftwareCanvas& canvas, const tr::InstalledGraphics& installed,
                const tavro::sim::World& world, const tavro::assets::BuildingTable& buildings,
                const tr::AnimationClock& clock, const tr::Camera& camera, const tr::WorldLayers& layers,
                std::vector<tr::DrawCommand>& commands, tr::DrawListScratch& scratch) {
    // The list is built from the camera's view, while its origin and scale come in only when the
    // list is played.
    tr::build_world_draw_list(world, buildings, clock, camera.view, camera.viewport(), layers, commands,
                              scratch);
    SDL_SetRenderDrawColor(canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer);
    double ox = 0, oy = 0;
    camera.screen_origin(ox, oy);
    installed.renderer->draw(commands, ox, oy, camera.scale);
}

// The building table is kept by reference and must outlive the painter. The graphics are still
// empty after this; make() fills them in.
WorldPainter::WorldPainter(const tavro::assets::FigureTable& figures,
                           const tavro::assets::BuildingTable& table)
    : buildings(table), banners(tr::BannerTable::original(&figures, {})), clock(table) {}

std::unique_ptr<WorldPainter> WorldPainter::make(SoftwareCanvas& canvas,
                                                 const tavro::assets::GameDirectory& directory,
                                                 const tavro::assets::Palette& palette, tr::Zoom zoom,
                                                 const tavro::assets::FigureTable& figures,
                                                 const tavro::assets::BuildingTable& buildings) {
    auto painter = std::make_unique<WorldPainter>(figures, buildings);
    // The painter exists before the graphics because its own banners go into them.
    painter->installed = install_world_graphics(canvas, directory, palette, zoom, painter->banners, figures);
    if (!painter->installed) return nullptr;
    // The layers now point at this painter's graphics and banners and at the caller's figures. The
    // painter must therefore not be copied or moved to another address, and the figures must
    // outlive it.
    tr::use_graphics(painter->layers, painter->installed->prepared->graphics, &figures, &painter->banners);
    return painter;
}

// Needs a painter from make(): `installed` is read without a check, and it is empty in one built
// directly with the constructor.
void WorldPainter::draw(SoftwareCanvas& canvas, const tavro::sim::World& world, const tr::Camera& camera) {
    draw_world(canvas, *installed, world, buildings, clock, camera, layers, commands, scratch);
}
