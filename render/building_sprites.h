#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/sprite_sheet.h"
#include "halvkit/core/result.h"
#include "render/draw_command.h"
#include "render/sprite_atlas.h"
#include "sim/world/world.h"

namespace tavro::render {

class AnimationClock;

// The view of a cell's building: `graphic` + its quarter turn × `Rotate` +
// the frame × `AnimAdd` (animated types only). Sums too large for a sprite
// number end below the diamonds' special numbers.
std::uint32_t building_sprite(const sim::MapCell& cell, const assets::BuildingType& type, std::uint64_t frame,
                              std::uint8_t rotation);
// The open-sea sprite: the waves step along a + 3b + frame. World tile
// (x, y) is drawn as sea_sprite(type, y, x, frame).
std::uint32_t sea_sprite(const assets::BuildingType& type, std::uint64_t a, std::uint64_t b,
                         std::uint64_t frame);
std::uint32_t default_frame(const sim::MapCell& cell, const assets::BuildingType& type,
                            std::uint32_t clock_frame);
// Workshops to markets (production kinds 1 to 7) with two frames or more.
bool has_production_animation(const assets::BuildingType& type);
// The frame of a production building: a market shows its output, a store its
// stock, the others run with their work and stand still while idle.
std::uint32_t production_frame(const assets::BuildingType& type, std::uint32_t clock_frame,
                               const sim::Production* production, std::optional<std::uint8_t> phase);
// The new phase of a cell whose building changed state.
std::uint8_t phase_after_change(const assets::BuildingType& type, std::uint8_t phase, std::uint8_t step,
                                bool backwards);
std::uint32_t animated_sprite(const sim::MapCell& cell, const assets::BuildingType* type, std::uint64_t frame,
                              std::uint8_t rotation);

// How the one-island renderer draws.
struct RenderOptions {
    std::uint8_t zoom = 0;
    std::uint32_t time = 0;  // animation frame counter
    std::uint8_t rotation = 0;
};

std::uint32_t sprite_for_cell(const sim::MapCell& cell, const assets::BuildingType* type,
                              const RenderOptions& options);

// The pieces of one tile.
struct TileSprites {
    DrawCommand commands[2];
    std::uint8_t count = 0;
};

// What a world tile shows, worked out once for both passes: on an island the
// viewer has not found, the ground layer's cell where it has one, else the
// building layer's.
struct ShownCell {
    sim::World::Cell at;                         // the island and cell the world tile names
    const sim::WorldIsland* island = nullptr;    // null: sea
    const sim::MapCell* cell = nullptr;          // null: sea; its graphic may be empty
    const assets::BuildingType* type = nullptr;  // of `cell`, null for an empty graphic
    bool unexplored = false;
    bool from_ground = false;

    bool drawn() const { return cell != nullptr && cell->graphic != sim::MapCell::kEmpty; }
    // Whether its piece stands in pass 1, the tall pieces.
    bool tall() const { return drawn() && type != nullptr && type->high_flag; }
};

// Turns map cells into sprites for one view and animation time. The world
// draw list and picking draw every tile through it.
class TileDrawer {
public:
    // `phases` (may be null): per production record, its animation phase, 255 none.
    TileDrawer(const sim::World& world, const assets::BuildingTable& buildings, const AnimationClock& clock,
               const std::vector<std::uint8_t>* phases, std::uint8_t player, std::uint8_t rotation,
               std::int32_t tile_width);

    // One piece at (px, py), lifted by its type. `island` 0xFFFF: no
    // production look-up; otherwise `map` is that island's.
    DrawCommand cell(const sim::MapCell& map_cell, std::int32_t px, std::int32_t py, std::uint16_t island,
                     const sim::IslandMap* map, std::uint32_t cell_x, std::uint32_t cell_y) const;
    // The pieces of world tile (x, y) in pass 0 (flat) or 1 (tall).
    TileSprites tile(std::uint32_t x, std::uint32_t y, const sim::World::Cell& world_cell, std::int32_t px,
                     std::int32_t py, std::uint8_t pass) const;
    // The same with what the tile shows already worked out by shown().
    TileSprites tile(std::uint32_t x, std::uint32_t y, const ShownCell& shown, std::int32_t px,
                     std::int32_t py, std::uint8_t pass) const;

    // The open sea's piece of world tile (x, y); false without a sea type.
    bool sea(std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py, DrawCommand& piece) const;
    // The open sea's pieces of `count` world tiles from (x, y) on, a tile
    // (dx, dy) and `dpx` pixels further each, written to `pieces` as sea()
    // writes each; false without a sea type. The tiles lie on the map.
    bool sea_run(std::uint32_t x, std::uint32_t y, std::int32_t dx, std::int32_t dy, std::int32_t px,
                 std::int32_t dpx, std::int32_t py, std::size_t count, DrawCommand* pieces) const;

    ShownCell shown(const sim::World::Cell& world_cell) const;
    // The island the cell names when it lies on that island's map, else null (sea).
    const sim::WorldIsland* island_of(const sim::World::Cell& world_cell) const;
    bool unexplored(const sim::WorldIsland& island) const;
    // The lift of a type at this zoom: TW × Posoffs / 64.
    std::int32_t lift(const assets::BuildingType& type) const;
    // The lift of the open sea's type, 0 without one.
    std::int32_t sea_lift() const { return sea_lift_; }

private:
    // cell() with the piece's type already looked up.
    DrawCommand piece(const sim::MapCell& map_cell, const assets::BuildingType* type, std::int32_t px,
                      std::int32_t py, std::uint16_t island, const sim::IslandMap* map, std::uint32_t cell_x,
                      std::uint32_t cell_y) const;

    const sim::World* world_;
    const assets::BuildingTable* buildings_;
    const AnimationClock* clock_;
    const std::vector<std::uint8_t>* phases_;
    std::uint8_t player_;
    std::uint8_t rotation_;
    std::int32_t tile_width_;
    const assets::BuildingType* sea_ = nullptr;
    std::uint32_t sea_frame_ = 0;
    std::int32_t sea_lift_ = 0;
};

// One island map alone, row by row, flat pieces before tall ones; x is
// relative to the map's top corner.
std::vector<DrawCommand> build_draw_list(const sim::IslandMap& map, const assets::BuildingTable& buildings,
                                         const RenderOptions& options);

// Paints a list straight from a sheet onto a background. Commands whose sprite
// is past the sheet or does not decode are counted in `missing` (may be null).
// A picture of 2^31 bytes or more is refused with kind 4.
halvkit::core::Result<RgbaImage> rasterize(const std::vector<DrawCommand>& commands,
                                           const assets::SpriteSheet& sheet, const assets::Palette& palette,
                                           assets::Rgba background, std::uint32_t* missing);

}  // namespace tavro::render
