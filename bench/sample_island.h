#pragma once

// What the drawing benchmarks draw on: the sample's building table, one
// square island covered with a single ground piece, and the sample's map
// sprites in an atlas per zoom level.

#include <cstdint>
#include <memory>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "render/camera.h"
#include "render/sprite_atlas.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sprite_writer.h"

namespace tavro_bench {

inline tavro::assets::BuildingTable sample_haeuser() {
    namespace ta = tavro::assets;
    return ta::BuildingTable::from_cod(
               ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()))
        .value();
}

// A square island of `side` cells at (origin, origin) whose cells `fill`
// lays before the island joins the world.
template <class Fill>
void add_square_island(tavro::sim::World& world, const tavro::assets::BuildingTable& table,
                       std::uint32_t side, std::uint32_t origin, Fill fill) {
    namespace ts = tavro::sim;
    ts::WorldIsland island;
    island.number = 1;
    island.width = side;
    island.height = side;
    island.x = origin;
    island.y = origin;
    island.header().x = static_cast<std::uint16_t>(island.x);
    island.header().y = static_cast<std::uint16_t>(island.y);
    island.map = ts::IslandMap(side, side);
    fill(island.map);
    (void)world.add_island(std::move(island), &table);
}

// The sample's map sprites, one atlas per zoom level.
inline void build_map_atlases(tavro::render::SpriteAtlas (&atlas)[3]) {
    namespace ta = tavro::assets;
    ta::Palette palette;
    palette.colours = halvwrite::sample_palette();
    for (unsigned z = 0; z < 3; ++z) {
        auto file = ta::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(halvwrite::sample_map_sprites(z)));
        const ta::SpriteSheet sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value()).value();
        atlas[z] = tavro::render::SpriteAtlas::build(sheet, palette, 2048).value();
    }
}

// A 1920 × 1080 camera over the middle of a square world of `side` tiles.
inline tavro::render::Camera camera_over_middle(std::uint32_t side, unsigned zoom, double scale) {
    tavro::render::Camera camera;
    camera.set_world_size(side, side);
    camera.set_screen(1920, 1080, scale);
    camera.view.zoom = static_cast<tavro::render::Zoom>(zoom);
    camera.center_on(tavro::render::TilePos{side / 2, side / 2});
    return camera;
}

}  // namespace tavro_bench
