#pragma once

// Turns one figure record into the commands that draw it, with the row and
// depth that place it among the tiles: land figures, effects, the figures
// that buildings carry, and ships with their wake, smoke, flag and splash.

#include <cstdint>
#include <optional>
#include <vector>

#include "render/building_figure.h"
#include "render/camera.h"
#include "render/draw_command.h"
#include "render/effect_figure.h"
#include "render/figure_instance.h"
#include "render/world_draw_list.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets
namespace tavro::sim {
struct Ship;
struct World;
}  // namespace tavro::sim

namespace tavro::render {

// A ship's picture: each part is drawn when it is present.
struct ShipSprites {
    struct Part {
        DrawCommand command;
        bool present = false;
    };
    std::int32_t row = 0;
    std::int32_t depth = 0;
    Part wake;
    Part smoke;
    bool smoke_behind = false;  // the smoke is drawn before the hull
    Part hull;
    Part flag;
    Part splash;

    // In drawing order: wake, smoke behind, hull, flag, smoke in front, splash.
    FigureSprites figure() const;
};

// World pixels (not floored) of a world position: the view's table with the
// view's world size.
void project_point(const WorldView& view, double x, double y, double& px, double& py);
// The point just above a figure's head, for texts and markers.
void text_figure_point(const WorldView& view, double x, double y, double height, std::int32_t& px,
                       std::int32_t& py);
// The world position of a figure at a building: the footprint's centre plus
// the figure's attachment offset turned with the building.
void building_attach_point(const sim::WorldIsland& island, const assets::BuildingType& type,
                           std::uint32_t cell_x, std::uint32_t cell_y, std::uint8_t rotation,
                           const assets::FigureType& figure, double& x, double& y);

// The atlas sprite of a banner's flag at an animation count.
std::optional<std::uint32_t> flag_sprite(const WorldLayers& layers, std::uint64_t banner,
                                         std::uint64_t clock);

// Each returns whether it drew anything; `out` is then filled. The view's
// zoom and rotation count, the world size comes from `world`.
bool land_figure_sprites(const FigureInstance& instance, const sim::World& world, const WorldView& view,
                         const WorldLayers& layers, FigureSprites& out);
bool effect_figure_sprites(const EffectFigure& effect, const sim::World& world, const WorldView& view,
                           const WorldLayers& layers, std::uint64_t real_ms, FigureSprites& out);
bool building_figure_sprites(const BuildingFigure& figure, const sim::World& world,
                             const assets::BuildingTable& buildings, const WorldView& view,
                             const WorldLayers& layers, std::uint64_t game_ms, FigureSprites& out);
// False only when the ship's figure is not a defined ship or the layers lack
// the figure table or the atlas; parts that cannot be drawn are left out.
bool ship_sprites(const sim::Ship& ship, const sim::World& world, const WorldView& view,
                  const WorldLayers& layers, std::uint64_t game_ms, ShipSprites& out);

// The flags, smoke, signs and ore mountains of the buildings, island by
// island, row by row.
std::vector<BuildingFigure> collect_building_figures(const sim::World& world,
                                                     const assets::BuildingTable& buildings,
                                                     const assets::FigureTable& figures);
void collect_island_building_figures(const sim::World& world, const assets::BuildingTable& buildings,
                                     const assets::FigureTable& figures, std::uint16_t island,
                                     std::vector<BuildingFigure>& out);

}  // namespace tavro::render
