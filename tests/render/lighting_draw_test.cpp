// The lighting in the draw list: dimmed tiles in pictures, and the edges of
// the outlined circle and of other players' land.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "render/tile_lighting.h"
#include "render/world_draw_list.h"
#include "sim/paths/catchment.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

// Covers the whole world at a zoom, with a margin above y = 0 for graphics that rise over the
// topmost tiles. A 7 × 7 world at zoom 0 has side 14, which gives a width of 448 and a height of
// 224 + 192 = 416, starting at y = -192. Each zoom step halves these numbers.
tr::Viewport whole_view(const ts::World& world, unsigned zoom) {
    const int margin = 192 >> zoom;
    const auto side = static_cast<int>(world.width + world.height);
    return {0, -margin, side * (32 >> zoom), side * (16 >> zoom) + margin};
}

tr::WorldView lit_view_of(unsigned zoom, std::uint8_t rotation) {
    return tr::WorldView{static_cast<tr::Zoom>(zoom), rotation, 0, 0};
}

// The building-layer cell of a world tile, null for the sea.
const ts::MapCell* cell_at(const ts::World& world, std::uint32_t x, std::uint32_t y) {
    // x and y must lie inside the world; callers check that first. The cell carries its own island
    // coordinates, which index the island's map. The returned pointer refers into the world and is
    // good only as long as its maps are unchanged.
    const ts::World::Cell& c = world.cell(x, y);
    if (c.island == ts::kNoIsland) return nullptr;
    const ts::MapCell& cell = world.islands[c.island].map.cell(c.x, c.y);
    // Land without a graphic counts as sea here, so callers see one null for both.
    return cell.graphic == ts::MapCell::kEmpty ? nullptr : &cell;
}

class LitWorldPicture : public testing::TestWithParam<std::tuple<unsigned, std::uint8_t>> {};

// The golden world drawn under `lighting` three animation steps in.
tr::RgbaImage draw_lit(const SampleArt& art, const ts::World& world, const tr::TileLighting& lighting,
                       unsigned zoom, std::uint8_t rotation, const tr::Viewport& view) {
    tr::AnimationClock clock(art.buildings);
    // The number of steps must equal the 3 that the tests pass to expected_world, or animated
    // tiles would differ between the two pictures.
    for (int i = 0; i < 3; ++i) clock.advance(200, 1);
    tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
    layers.lighting = &lighting;
    std::vector<tr::DrawCommand> list;
    tr::build_world_draw_list(world, art.buildings, clock, lit_view_of(zoom, rotation), view, layers, list);
    tr::RgbaImage image = blank(view.width, view.height);
    tr::blit_draw_list(list, art.atlas, image, view.x, view.y);
    return image;
}

// Player 0's territory lit, everything else at 158/255 of its colour.
TEST_P(LitWorldPicture, TerritoryLitTheRestDimmed) {
    const auto [zoom, rotation] = GetParam();
    const SampleArt& art = SampleArt::at(zoom);
    const ts::World world = golden_world(art.buildings);
    tr::TileLighting lighting;
    lighting.territory(0);
    const tr::Viewport view = whole_view(world, zoom);
    const tr::RgbaImage image = draw_lit(art, world, lighting, zoom, rotation, view);
    const auto dimmed = [&world](std::uint32_t x, std::uint32_t y) {
        const ts::MapCell* cell = cell_at(world, x, y);
        // Worked out from the cells and not asked of the lighting, so the expected picture is
        // independent of the code under test. Sea and empty land have no owner and are dimmed too.
        return cell == nullptr || cell->owner != 0;
    };
    const tr::RgbaImage expected =
        expected_world(art, world, zoom, rotation, 3, view.width, view.height, view.x, view.y, dimmed);
    expect_same_picture(image, expected,
                        "lit_z" + std::to_string(zoom) + "_r" + std::to_string(int{rotation}));
}

// Catchment circles out at sea that light it: only their tiles stay lit,
// all the land and the other sea dimmed.
TEST_P(LitWorldPicture, SeaLitInsideCirclesOnly) {
    const auto [zoom, rotation] = GetParam();
    const SampleArt& art = SampleArt::at(zoom);
    const ts::World world = golden_world(art.buildings);
    tr::TileLighting lighting;
    ts::Catchment corner;
    // This circle reaches past the east edge of the world and the one at (0, 6) past the west and
    // south edges, so the lighting must also cope with circles that are cut off.
    corner.centre = ts::TilePos{6, 5};
    corner.radius = 1;
    lighting.circle(0, corner);
    ts::Catchment wide;
    wide.centre = ts::TilePos{0, 6};
    wide.radius = 1;
    wide.even_x = 1;
    lighting.add_circle(wide);
    lighting.light_sea = true;
    const tr::Viewport view = whole_view(world, zoom);
    const tr::RgbaImage image = draw_lit(art, world, lighting, zoom, rotation, view);
    std::size_t lit_sea = 0;
    const auto dimmed = [&](std::uint32_t x, std::uint32_t y) {
        // Land is expected to be dimmed without asking the lighting, so the picture would differ
        // if a circle lit any of it. For the sea the answer is the lighting's own.
        if (cell_at(world, x, y) != nullptr) return true;
        const bool dim = lighting.dimmed(x, y, nullptr);
        if (!dim) ++lit_sea;
        return dim;
    };
    const tr::RgbaImage expected =
        expected_world(art, world, zoom, rotation, 3, view.width, view.height, view.x, view.y, dimmed);
    // The count rises while expected_world calls the lambda, so this check must come after it. It
    // keeps the test from passing on a picture in which the sea is dark throughout.
    EXPECT_GT(lit_sea, 4u);
    expect_same_picture(image, expected,
                        "sea_lit_z" + std::to_string(zoom) + "_r" + std::to_string(int{rotation}));
}

// Three zooms with four rotations run each picture test twelve times.
INSTANTIATE_TEST_SUITE_P(EveryZoomAndRotation, LitWorldPicture,
                         testing::Combine(testing::Values(0u, 1u, 2u),
                                          testing::Values(std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2},
                                                          std::uint8_t{3})));

// Each outline command stands for one tile and holds its edges as bits, so the bits are summed for
// the edges and the commands counted for the tiles. A 3 × 3 square has 4 corner tiles with 2 edges
// and 4 side tiles with 1: 12 edges in 8 commands, and nothing for the middle tile.
std::size_t edge_count(const std::vector<tr::DrawCommand>& list, std::size_t& commands) {
    std::size_t edges = 0;
    commands = 0;
    for (const tr::DrawCommand& c : list) {
        if (c.sprite != tr::DrawCommand::kOutline) continue;
        ++commands;
        edges += static_cast<std::size_t>(std::popcount(c.edges));
    }
    return edges;
}

// A radius-1 outline is a 3 × 3 square: 8 tiles with edges, 12 edges; the
// borders of player 0's land, seen by player 1, run round its tiles.
TEST(LightingEdges, OutlineAndForeignBordersInEveryRotation) {
    const SampleArt& art = SampleArt::at(0);
    const ts::World world = golden_world(art.buildings);
    const tr::AnimationClock clock(art.buildings);
    // The border of player 0's land, counted from the cells.
    std::size_t border = 0;
    for (std::uint32_t y = 0; y < world.height; ++y) {
        for (std::uint32_t x = 0; x < world.width; ++x) {
            const ts::MapCell* cell = cell_at(world, x, y);
            if (cell == nullptr || cell->owner != 0) continue;
            const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            for (int k = 0; k < 4; ++k) {
                // Signed 64-bit values let the neighbour of column or row 0 become -1, which the
                // range check catches; unsigned arithmetic would wrap round.
                const std::int64_t nx = std::int64_t{x} + dx[k], ny = std::int64_t{y} + dy[k];
                const ts::MapCell* other =
                    nx < 0 || ny < 0 || nx >= world.width || ny >= world.height
                        ? nullptr
                        : cell_at(world, static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny));
                // The world's end, sea, empty land, another owner and another city all make a
                // border. Where two cities of player 0 touch, the edge is counted once from each
                // side.
                if (other == nullptr || other->owner != 0 || other->city != cell->city) ++border;
            }
        }
    }
    ASSERT_GT(border, 0u);
    // Turning the view changes which side of a tile an edge is drawn on but not how many there
    // are, so the same totals hold for the four rotations.
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(int{rotation});
        tr::TileLighting lighting;
        lighting.territory(1);
        ts::Catchment c;
        c.centre = ts::TilePos{3, 3};
        c.radius = 1;
        lighting.set_outline(c);
        tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
        layers.lighting = &lighting;
        std::vector<tr::DrawCommand> list;
        tr::build_world_draw_list(world, art.buildings, clock, lit_view_of(0, rotation), whole_view(world, 0),
                                  layers, list);
        std::size_t commands = 0;
        EXPECT_EQ(edge_count(list, commands), 12u);
        EXPECT_EQ(commands, 8u);

        // The outline is removed so that only border edges are left to count. The same list is
        // used again for each build, so the totals also require that a build replaces the old
        // commands.
        lighting.outline = {};
        lighting.foreign_borders = true;
        tr::build_world_draw_list(world, art.buildings, clock, lit_view_of(0, rotation), whole_view(world, 0),
                                  layers, list);
        EXPECT_EQ(edge_count(list, commands), border);
        // The viewer's own land has no border drawn.
        lighting.territory(0);
        // The flag is set again after territory, so the 0 expected below cannot come from borders
        // being switched off.
        lighting.foreign_borders = true;
        tr::build_world_draw_list(world, art.buildings, clock, lit_view_of(0, rotation), whole_view(world, 0),
                                  layers, list);
        EXPECT_EQ(edge_count(list, commands), 0u);
    }
}

// Outlines over the sea and the coast, and cut by the world's edge, where
// the sea's tiles go in runs: every tile of the square inside the world with
// an edge towards the outside has them, in every rotation.
TEST(LightingEdges, OutlineOverTheSeaInEveryRotation) {
    const SampleArt& art = SampleArt::at(1);
    const ts::World world = golden_world(art.buildings);
    const tr::AnimationClock clock(art.buildings);
    struct Case {
        const char* name;
        ts::TilePos centre;
        std::size_t edges;
        std::size_t tiles;
    };
    // The part of the square inside the world gets a closed outline, with the world's end counting
    // as outside. At (6, 6) a 2 × 2 piece remains, with 8 edges on 4 tiles; at (0, 3) a 2 × 3
    // piece, with 10 edges on 6 tiles. At (5, 5) the square is whole.
    const Case cases[] = {
        {"sea and the island's corner", ts::TilePos{5, 5}, 12, 8},
        {"the world's corner", ts::TilePos{6, 6}, 8, 4},
        {"the world's west edge", ts::TilePos{0, 3}, 10, 6},
    };
    for (const Case& c : cases) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(std::string(c.name) + ", rotation " + std::to_string(int{rotation}));
            tr::TileLighting lighting;
            lighting.territory(0);
            // Lit sea is the case in which its tiles may be joined into runs, and an outlined tile
            // still has to get its own edges there.
            lighting.light_sea = true;
            ts::Catchment circle;
            circle.centre = c.centre;
            circle.radius = 1;
            lighting.set_outline(circle);
            tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
            layers.lighting = &lighting;
            std::vector<tr::DrawCommand> list;
            tr::build_world_draw_list(world, art.buildings, clock, lit_view_of(1, rotation),
                                      whole_view(world, 1), layers, list);
            std::size_t commands = 0;
            EXPECT_EQ(edge_count(list, commands), c.edges);
            EXPECT_EQ(commands, c.tiles);
        }
    }
}

}  // namespace
