/*
 * Generates islands from the pinned requests, lays each into a world of its own and draws them one
 * above the other into one picture; a second picture shows a sea island changed by the editor's
 * tools. The first pass builds the worlds and adds up the picture's size, the second draws each
 * world on a shared canvas and copies its rows out. Warnings about pieces do not stop the drawing,
 * but they make the result false.
 */
#include "tools/stage/shapes_sample.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assets/island_shape_ids.h"
#include "editor/sea_depth.h"
#include "editor/terrain_clip.h"
#include "editor/terrain_stroke.h"
#include "editor/terrain_tools.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/sdl/install_graphics.h"
#include "render/world_draw_list.h"
#include "render/world_graphics.h"
#include "sim/generation/shapes/island_shape.h"
#include "sim/world/world.h"
#include "tests/sim/generation/shapes/pinned_islands.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/world_canvas.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace hc = halvkit::core;
namespace ids = ta::id::island_shape;

// The pixels of an island at the smallest zoom: a tile is 16 × 8, and the
// tallest pieces stand a tile above their ground.
constexpr int kShapeMargin = 32;
// Every tile along either side adds half a tile's width, 8 pixels, in the slanted view. A 60 x 60
// island needs 120 * 8 + 64 = 1024 pixels.
int shape_picture_width(const ta::IslandHeader& h) {
    return (h.width + h.height) * 8 + 2 * kShapeMargin;
}
// Half a tile's height, 4 pixels, for each tile along either side: 60 x 60 gives 120 * 4 + 64 =
// 544.
int shape_picture_height(const ta::IslandHeader& h) {
    return (h.width + h.height) * 4 + 2 * kShapeMargin;
}

// The numbers are printed for comparison by eye and do not affect the result.
struct ShapeCounts {
    std::size_t coast = 0, surf = 0, water = 0, mountains = 0, rivers = 0, mouths = 0, trees = 0, ground = 0;
};

// Sorts each tile of the first layer into at most one group, the first that matches. Tiles that
// match none are not counted, so the groups may add up to less than the layer's size.
ShapeCounts count_pieces(const ta::Island& island) {
    ShapeCounts c;
    const auto in = [](std::uint32_t id, const auto& list) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (const ta::IslandTile& tile : island.layers.at(0)) {
        // Tiles store their id without the offset of 20000 used by the named ids: a stored 2701
        // becomes 22701 and counts as ground.
        const std::uint32_t id = std::uint32_t{tile.id} + 20000;
        if (in(id, ids::kBeach) || in(id, ids::kOuterCorner) || in(id, ids::kInnerCorner)) {
            ++c.coast;
        } else if (in(id, ids::kSurf) || in(id, ids::kSurfCorner) || in(id, ids::kSurfBay)) {
            ++c.surf;
        } else if (id == ids::kShallowWater || id == ids::kMiddleWater || id == ids::kMiddleWaterEdge ||
                   id == ids::kDeepWater || id == ids::kDeepWaterEdge) {
            ++c.water;
        } else if (id == ids::kVolcano || in(id, ids::kBigMountain) || in(id, ids::kSmallMountain)) {
            ++c.mountains;
        } else if (in(id, ids::kRiver) || in(id, ids::kRiverBend)) {
            ++c.rivers;
        } else if (id == ids::kBeachMouth) {
            ++c.mouths;
        } else if (in(id, ids::kForestNorth) || in(id, ids::kForestSouth)) {
            ++c.trees;
        } else if (id >= 22701 && id <= 22800) {
            ++c.ground;
        }
    }
    return c;
}

// A 60 x 60 island of open sea after the editor's brushes: land under two
// round brushes, a bay cut by the water brush and a turned copy of part of
// the land pasted beside it, each one stroke.
std::optional<ts::World> edited_island(const ta::BuildingTable& buildings) {
    // Nothing can be laid without the shallow water type, so a building table that lacks it yields
    // no world.
    const ta::BuildingType* sea = buildings.by_id(ids::kShallowWater);
    if (sea == nullptr) return std::nullopt;
    ts::World world(60, 60);
    ts::WorldIsland island;
    island.number = 1;
    island.width = 60;
    island.height = 60;
    island.map = ts::IslandMap(60, 60);
    for (std::int32_t y = 0; y < 60; ++y) {
        // Fills all 3600 tiles with the same sea piece, since the brushes work on an island that
        // already has tiles.
        for (std::int32_t x = 0; x < 60; ++x) (void)island.map.load(*sea, x, y, 0, 0, 255, 255, true, 0);
    }
    if (!world.add_island(std::move(island), &buildings).ok()) return std::nullopt;
    tavro::editor::TerrainStroke stroke(world, buildings);
    // The open sea's depths first, as a grown island gets them.
    for (const tavro::editor::SeaTile& tile :
         tavro::editor::sea_depth(world, buildings, 0, 0, 0, 59, 59, 0)) {
        // Ids the building table does not know are left out, and those tiles keep the shallow
        // water laid above.
        if (const ta::BuildingType* type = buildings.by_id(tile.id)) {
            (void)stroke.stamp(0, tile.x, tile.y, *type, tile.rotation, tile.phase);
        }
    }
    (void)stroke.finish("terrain_depth");
    // Applies one round brush as a stroke of its own and tells whether it changed anything. The
    // refusal is read before finish closes the stroke, and finish runs in both cases so that the
    // next brush starts a new one.
    const auto brush = [&](std::int64_t x, std::int64_t y, std::uint32_t size, bool land,
                           std::uint64_t seed) {
        const auto tiles = tavro::editor::brush_tiles(x, y, size, world.width, world.height,
                                                      tavro::editor::BrushShape::round);
        const bool shaped = stroke.shape(0, tiles, land, seed);
        if (!shaped)
            std::printf("  the brush at %lld, %lld changed nothing (refusal %s)\n", static_cast<long long>(x),
                        static_cast<long long>(y),
                        std::string(tavro::editor::refusal_key(stroke.first_refusal)).c_str());
        (void)stroke.finish("terrain_land");
        return shaped;
    };
    // The two land brushes come before the water brush, which cuts its bay into what they laid.
    // The && stops at the first brush that changes nothing and skips those after it.
    bool ok = brush(24, 26, 17, true, 1) && brush(31, 22, 13, true, 2) && brush(17, 28, 5, false, 3);
    // Copied only after the brushes are done, so the piece contains the finished coast.
    const tavro::editor::TerrainClip clip =
        tavro::editor::turned(tavro::editor::copy_terrain(world, buildings, 0, 14, 16, 34, 32), buildings);
    // The paste stands left of && and so is tried even after a brush has failed.
    ok = stroke.paste(0, 36, 34, clip, 4, false) && ok;
    (void)stroke.finish("terrain_paste");
    // This is only reported. The world is returned all the same, so its picture can show what
    // happened.
    if (!ok) std::printf("  the edited island: a brush or the paste changed nothing\n");
    return world;
}

}  // namespace

bool draw_island_shapes(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                        const ta::FigureTable& figures, const ta::Palette& palette,
                        const std::filesystem::path& folder) {
    std::printf("Islands of their own shape, drawn at the smallest zoom by the software renderer:\n");
    // The worlds are kept because the size of the whole picture is known only after all have been
    // measured, while the drawing needs that size.
    std::vector<ts::World> worlds;
    int width = 0;
    int height = 0;
    bool known = true;
    for (const ts::shapes::ShapeRequest& request : ts::shapes::fixture::pinned_requests()) {
        const ta::Island island = ts::shapes::make_island(request);
        const ShapeCounts c = count_pieces(island);
        std::printf(
            "  %u x %u: %zu pieces; coast %zu, surf %zu, open water %zu, mountains %zu, river pieces %zu, "
            "mouths %zu, trees %zu, ground %zu\n",
            island.header.width, island.header.height, island.layers.at(0).size(), c.coast, c.surf, c.water,
            c.mountains, c.rivers, c.mouths, c.trees, c.ground);
        ts::World world(island.header.width, island.header.height);
        ts::WorldIsland laid;
        laid.header() = island.header;
        std::vector<std::string> warnings;
        laid.map = ts::IslandMap::from_island(island, buildings, &warnings, nullptr);
        for (const std::string& w : warnings) std::printf("    warning: %s\n", w.c_str());
        // One warning in any island makes the final result false, but the remaining islands are
        // still laid and drawn.
        known = known && warnings.empty();
        auto added = world.add_island(std::move(laid), &buildings);
        if (!added.ok()) {
            std::fprintf(stderr, "tavrolan-stage: island shape: %s\n", added.error().message.c_str());
            return false;
        }
        // The pictures are stacked, so the widest one sets the width while the heights add up.
        width = std::max(width, shape_picture_width(island.header));
        height += shape_picture_height(island.header);
        worlds.push_back(std::move(world));
    }

    const tr::Zoom zoom = tr::Zoom::small;
    const int canvas_height = shape_picture_height(worlds[1].islands[0].header());
    SoftwareCanvas canvas;
    if (!canvas.open(width, canvas_height)) return false;
    const auto painter = WorldPainter::make(canvas, directory, palette, zoom, figures, buildings);
    if (!painter) return false;

    // The pictures one above the other, each cut from the canvas.
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                                      0);
    // Every fourth byte, starting at 3, is alpha. Setting it makes the area beside narrower
    // islands opaque black instead of transparent.
    for (std::size_t alpha = 3; alpha < picture.size(); alpha += 4) picture[alpha] = 255;
    // A world of one island drawn at the canvas's top left, the island's
    // picture size wide and high.
    const auto draw_island = [&](const ts::World& world, int w, int ht) {
        tr::Camera camera;
        camera.set_world_size(world.width, world.height);
        camera.set_screen(w, ht, 1.0);
        camera.view.zoom = zoom;
        // With the screen set to the picture's own size, centring on the middle tile puts the
        // island in the top left part of the canvas; a 60 x 60 world centres on tile 30, 30.
        camera.center_on(tr::TilePos{world.width / 2, world.height / 2});
        painter->draw(canvas, world, camera);
        return canvas.pixels();
    };
    int top = 0;
    for (const ts::World& world : worlds) {
        const ta::IslandHeader& h = world.islands[0].header();
        const int w = shape_picture_width(h);
        const int ht = shape_picture_height(h);
        const std::vector<std::uint8_t> pixels = draw_island(world, w, ht);
        for (int y = 0; y < ht; ++y) {
            // Source and target rows are both width pixels long here, but only w pixels are
            // copied, so what lies to the right on the canvas stays out of the picture.
            const auto from = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
            std::copy(from, from + static_cast<std::ptrdiff_t>(w) * 4,
                      picture.begin() + (static_cast<std::ptrdiff_t>(top + y) * width) * 4);
        }
        // The next island starts directly below this one; the sum of these steps is the height
        // computed in the first pass.
        top += ht;
    }
    // The edited sea island into a picture of its own.
    bool edited = false;
    if (std::optional<ts::World> world = edited_island(buildings)) {
        const ta::IslandHeader& h = world->islands[0].header();
        const int w = shape_picture_width(h);
        const int ht = shape_picture_height(h);
        const std::vector<std::uint8_t> pixels = draw_island(*world, w, ht);
        std::vector<std::uint8_t> shot(static_cast<std::size_t>(w) * static_cast<std::size_t>(ht) * 4, 0);
        for (int y = 0; y < ht; ++y) {
            const auto from = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
            // Unlike the stacked picture, this one is exactly w pixels wide, so the target
            // advances by w and the source by width.
            std::copy(from, from + static_cast<std::ptrdiff_t>(w) * 4,
                      shot.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
        }
        const auto edited_png = folder / "shapes_edited.png";
        // Becomes true only when this file was written. Without an edited world it stays false and
        // so does the result, though shapes.png is still attempted.
        edited = hc::write_png_rgba(edited_png, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(ht),
                                    shot)
                     .ok();
        if (edited)
            std::printf("  the sea island after the editor's brushes: %s\n",
                        hc::path_to_utf8(edited_png).c_str());
    }
    const auto png = folder / "shapes.png";
    auto written = hc::write_png_rgba(png, static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height), picture);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("  written to %s\n", hc::path_to_utf8(png).c_str());
    return known && edited;
}
