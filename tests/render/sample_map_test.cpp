// The sample game's islands as a new user sees them: the whole ground of
// every island painted, at every zoom and rotation, whatever stands on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "render/animation.h"
#include "render/world_draw_list.h"
#include "tests/render/scene.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace {

using namespace tavro_test::render;

// Every pixel of an island's tiles, as the sample's grass piece covers a tile,
// in an image whose top-left pixel is draw-list pixel (x, y).
struct IslandArea {
    // All fields stay zero for an island without tiles, which the test turns into a failure by
    // requiring a width above 0.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> inside;  // width × height, 1 inside
};

// Works in two passes: the first finds where each occupied cell's grass would be pasted and the
// box around them all, the second marks the grass's opaque pixels inside that box. The positions
// come from this function's own arithmetic and not from the draw list under test.
IslandArea island_area(const SampleArt& art, const ts::World& world, const ts::WorldIsland& island,
                       unsigned zoom, std::uint8_t rotation) {
    // Half a tile's width and height in pixels: 32 and 16 at zoom 0, 16 and 8 at zoom 1, 8 and 4
    // at zoom 2.
    const std::int64_t hw = 32 >> zoom, hh = 16 >> zoom;
    const bool odd = (rotation & 1) != 0;
    // At odd rotations frame_tile derives ib from the world's x, so its range is the world's width
    // instead of its height.
    const std::int64_t b_extent = odd ? world.width : world.height;
    const std::uint32_t grass = art.type(kIds + halvwrite::kSampleGround).gfx;
    const auto w = static_cast<std::int64_t>(art.width[grass]);
    const auto h = static_cast<std::int64_t>(art.height[grass]);
    // Each tile's grass as pasted: left edge and bottom edge (exclusive).
    std::vector<std::pair<std::int64_t, std::int64_t>> tiles;
    for (std::uint32_t y = 0; y < island.map.height; ++y) {
        for (std::uint32_t x = 0; x < island.map.width; ++x) {
            if (island.map.cell(x, y).graphic == ts::MapCell::kEmpty) continue;
            std::int64_t ia = 0, ib = 0;
            frame_tile(rotation, world.width, world.height, island.x + x, island.y + y, ia, ib);
            // At zoom 0 in a world 7 tiles high, ia = ib = 1 gives left (7 - 1 + 0) × 32 = 192 and
            // bottom 2 × 16 + 31 = 63. The b_extent - 1 term keeps the leftmost tile at 0.
            tiles.emplace_back((b_extent - 1 + ia - ib) * hw, (ia + ib) * hh + hw - 1);
        }
    }
    IslandArea area;
    if (tiles.empty()) return area;
    // The maxima can start at 0 because no left or bottom edge is negative; the minima start at
    // the largest value so that the first tile replaces them.
    std::int64_t x0 = std::numeric_limits<std::int64_t>::max(), y0 = x0, x1 = 0, y1 = 0;
    for (const auto& [left, bottom] : tiles) {
        x0 = std::min(x0, left);
        x1 = std::max(x1, left + w);
        y0 = std::min(y0, bottom - h);
        y1 = std::max(y1, bottom);
    }
    area.x = static_cast<int>(x0);
    area.y = static_cast<int>(y0);
    area.width = static_cast<int>(x1 - x0);
    area.height = static_cast<int>(y1 - y0);
    area.inside.assign(static_cast<std::size_t>(area.width) * area.height, 0);
    for (const auto& [left, bottom] : tiles) {
        for (std::int64_t r = 0; r < h; ++r) {
            for (std::int64_t c = 0; c < w; ++c) {
                if (art.rgba[grass][static_cast<std::size_t>(4 * (r * w + c) + 3)] == 0) continue;
                // Row and column are taken relative to the box: with left 192, x0 160 and c 3 the
                // column is 35. Neighbouring sprites may overlap, which merely writes the same 1
                // again.
                area.inside[static_cast<std::size_t>((bottom - h + r - y0) * area.width + left + c - x0)] = 1;
            }
        }
    }
    return area;
}

class SampleMap : public testing::TestWithParam<std::tuple<unsigned, std::uint8_t>> {};

// The map is drawn twice, once over black and once over white: a pixel of an
// island's ground that differs between the two was left unpainted.
TEST_P(SampleMap, EveryIslandsGroundIsPainted) {
    const auto [zoom, rotation] = GetParam();
    const SampleArt& art = SampleArt::at(zoom);
    const ts::sample::Loaded game = ts::sample::load(halvwrite::sample_game(), false);
    ASSERT_TRUE(game.ok()) << game.error();
    const ts::World& world = game.value();
    const ta::BuildingTable& buildings = ts::sample::Installation::get().buildings;
    ASSERT_EQ(world.islands.size(), 4u);
    tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
    layers.player = 0;  // the human player, who has explored only the town's island
    const tr::AnimationClock clock(buildings);
    for (const ts::WorldIsland& island : world.islands) {
        SCOPED_TRACE("island " + std::to_string(island.number));
        const IslandArea area = island_area(art, world, island, zoom, rotation);
        ASSERT_GT(area.width, 0);
        // The viewport is exactly the area's box, so index p means the same pixel in area.inside
        // and in both images.
        const tr::Viewport view{area.x, area.y, area.width, area.height};
        std::vector<tr::DrawCommand> list;
        tr::build_world_draw_list(world, buildings, clock,
                                  tr::WorldView{static_cast<tr::Zoom>(zoom), rotation, 0, 0}, view, layers,
                                  list);
        tr::RgbaImage black = blank(area.width, area.height);
        tr::RgbaImage white = black;
        std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t{255});
        tr::blit_draw_list(list, art.atlas, black, view.x, view.y);
        tr::blit_draw_list(list, art.atlas, white, view.x, view.y);
        std::size_t unpainted = 0;
        // Copied after the blit, so the marks lie over the finished picture.
        tr::RgbaImage marked = black;
        for (std::size_t p = 0; p < area.inside.size(); ++p) {
            if (area.inside[p] == 0) continue;
            // Only the three colour bytes count. A pixel nothing covered is 0, 0, 0 in one image
            // and 255, 255, 255 in the other, while an opaque sprite leaves the same colour in
            // both.
            if (std::equal(black.pixels.begin() + 4 * p, black.pixels.begin() + 4 * p + 3,
                           white.pixels.begin() + 4 * p)) {
                continue;
            }
            ++unpainted;
            marked.pixels[4 * p] = 255;
            marked.pixels[4 * p + 1] = 0;
            marked.pixels[4 * p + 2] = 255;
        }
        // Called for its side effect: the magenta marks make the pictures differ, so both are
        // saved as PNG files. Zoom, rotation and island in the name keep one case from overwriting
        // another's.
        if (unpainted != 0) {
            expect_same_picture(marked, black,
                                "sample_map_z" + std::to_string(zoom) + "_r" + std::to_string(int{rotation}) +
                                    "_island" + std::to_string(island.number));
        }
        // Not fatal, so the remaining islands are still examined.
        EXPECT_EQ(unpainted, 0u);
    }
}

// Three zooms times four rotations make 12 runs, each covering all the islands.
INSTANTIATE_TEST_SUITE_P(EveryZoomAndRotation, SampleMap,
                         testing::Combine(testing::Values(0u, 1u, 2u),
                                          testing::Values(std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2},
                                                          std::uint8_t{3})));

}  // namespace
