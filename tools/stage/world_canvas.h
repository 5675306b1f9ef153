#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/sdl/install_graphics.h"
#include "render/world_draw_list.h"
#include "sim/world/world.h"
#include "tools/stage/software_canvas.h"

// The world's graphics at `zoom` with its figure sheets, prepared for the
// canvas's renderer and installed on it; none, with the reason on standard
// error, when either step fails.
std::optional<tavro::render::InstalledGraphics> install_world_graphics(
    SoftwareCanvas& canvas, const tavro::assets::GameDirectory& directory,
    const tavro::assets::Palette& palette, tavro::render::Zoom zoom,
    const tavro::render::BannerTable& banners, const tavro::assets::FigureTable& figures);

// The world as the camera sees it, drawn on the canvas cleared to black.
// `commands` and `scratch` are the draw list's, kept between pictures.
void draw_world(SoftwareCanvas& canvas, const tavro::render::InstalledGraphics& installed,
                const tavro::sim::World& world, const tavro::assets::BuildingTable& buildings,
                const tavro::render::AnimationClock& clock, const tavro::render::Camera& camera,
                const tavro::render::WorldLayers& layers, std::vector<tavro::render::DrawCommand>& commands,
                tavro::render::DrawListScratch& scratch);

// What drawing worlds on one canvas needs, kept between pictures: the
// graphics installed at one zoom, the banners and layers that point into
// them, the clock and the draw list's buffers. Made on the heap, since the
// layers hold the banners' address.
struct WorldPainter {
    // None, with the reason on standard error, when the graphics fail.
    static std::unique_ptr<WorldPainter> make(SoftwareCanvas& canvas,
                                              const tavro::assets::GameDirectory& directory,
                                              const tavro::assets::Palette& palette, tavro::render::Zoom zoom,
                                              const tavro::assets::FigureTable& figures,
                                              const tavro::assets::BuildingTable& buildings);
    WorldPainter(const tavro::assets::FigureTable& figures, const tavro::assets::BuildingTable& buildings);

    void draw(SoftwareCanvas& canvas, const tavro::sim::World& world, const tavro::render::Camera& camera);

    const tavro::assets::BuildingTable& buildings;
    tavro::render::BannerTable banners;
    std::optional<tavro::render::InstalledGraphics> installed;
    tavro::render::WorldLayers layers;
    tavro::render::AnimationClock clock;
    std::vector<tavro::render::DrawCommand> commands;
    tavro::render::DrawListScratch scratch;
};
