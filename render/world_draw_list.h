#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "assets/sprite_sheet.h"
#include "render/banner.h"
#include "render/building_figure.h"
#include "render/building_sprites.h"
#include "render/camera.h"
#include "render/draw_command.h"
#include "render/effect_figure.h"
#include "render/figure_instance.h"
#include "render/ship_smoke.h"
#include "render/ship_trail.h"
#include "render/sprite_atlas.h"
#include "render/sprite_source.h"
#include "render/tile_lighting.h"
#include "render/unit_tint.h"
#include "sim/world/world.h"

namespace tavro::render {

class AnimationClock;

// One figure's commands, drawn together after the flat pieces of `row`,
// ordered within the row by `depth`.
struct FigureSprites {
    std::int32_t row = 0;
    std::int32_t depth = 0;
    std::array<DrawCommand, 5> commands{};
    std::uint8_t count = 0;
};

// A mark on one island tile.
struct TileMark {
    std::uint16_t island = 0;
    std::uint16_t x = 0;  // island-local cell
    std::uint16_t y = 0;
    assets::Rgba colour;
    std::uint8_t patterned = 0;  // 1 checkered, 0 filled
    std::uint8_t in_row = 0;     // a checkered mark that later rows cover
};

// World tiles drawn in a colour; `tiles` sorted by x, then y.
struct TintedTiles {
    assets::Rgba colour;
    std::vector<TilePos> tiles;
};

// How far sprites reach beyond their tile to the sides and downwards.
struct SpriteExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The read-only inputs of one frame's draw list; null means absent.
struct WorldLayers {
    SpriteExtent extent;
    const assets::FigureTable* figures = nullptr;
    const SpriteAtlas* atlas = nullptr;
    std::uint32_t ship_base = 0;
    const ShipTrail* ship_trail = nullptr;
    const BannerTable* banners = nullptr;
    const std::vector<std::optional<std::uint32_t>>* banner_flags = nullptr;
    const std::vector<bool>* package_flags = nullptr;
    bool show_owners = false;
    const std::vector<TileMark>* marks = nullptr;
    const TileLighting* lighting = nullptr;
    const TintedTiles* tint = nullptr;
    const TintedTiles* checker = nullptr;
    const std::vector<BuildingFigure>* building_figures = nullptr;
    std::uint8_t player = 255;  // 255: everything counts as explored
    std::vector<const std::vector<FigureInstance>*> land_figures;
    std::array<std::optional<std::uint32_t>, 11> sheet_base{};
    const UnitTint* units = nullptr;
    const UnitTint* package_units = nullptr;
    const UnitTint* templates = nullptr;
    const std::vector<EffectFigure>* effects = nullptr;
    const std::unordered_map<std::uint32_t, ShipSmoke>* ship_smoke = nullptr;
    const std::vector<std::uint8_t>* phases = nullptr;
    const Dither* dither = nullptr;

    WorldLayers() = default;
    explicit WorldLayers(SpriteExtent e) : extent(e) {}
};

// Where a figure goes in the draw order: by row, depth, then the order in
// which the figure passes produced it.
struct FigureKey {
    std::int32_t row = 0;
    std::int32_t depth = 0;
    std::uint32_t index = 0;
};

// A tile of the row being drawn whose piece stands in the tall pass.
struct TallTile {
    TilePos at;
    std::int64_t ia = 0;
    std::int64_t ib = 0;
    std::int32_t left = 0;
    ShownCell shown;
};

// Kept by the caller between frames so that its buffers keep their capacity.
struct DrawListScratch {
    std::vector<TallTile> tall;
    std::vector<FigureSprites> figures;
    std::vector<FigureKey> order;
    std::vector<DrawCommand> row;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> marks;  // key, position in the layers' marks
    std::vector<DrawCommand> overlay;
    std::vector<DrawCommand> outline;
};

// The visible part of the world as one ordered list, back to front. The world
// size comes from `world`; `view` gives the zoom and rotation.
void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           const WorldLayers& layers, std::vector<DrawCommand>& out,
                           DrawListScratch& scratch);
void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           const WorldLayers& layers, std::vector<DrawCommand>& out);
void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           SpriteExtent extent, std::vector<DrawCommand>& out);
std::vector<DrawCommand> build_world_draw_list(const sim::World& world,
                                               const assets::BuildingTable& buildings,
                                               const AnimationClock& clock, const WorldView& view,
                                               const Viewport& viewport, SpriteExtent extent);

// The rows of the draw list with the given figures (in pass order) merged in:
// each after the flat pieces of its row, those outside the visible rows and
// those without commands left out.
void draw_world_rows(const sim::World& world, const assets::BuildingTable& buildings,
                     const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                     const WorldLayers& layers, std::span<const FigureSprites> figures,
                     std::vector<DrawCommand>& out, DrawListScratch& scratch);

}  // namespace tavro::render
