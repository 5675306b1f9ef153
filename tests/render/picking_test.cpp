/*
 * Checks which sprite pixels, and then which map tiles, lie under a given pixel. Sprites are
 * packed into an atlas, a hit mask is made from their alpha, and a draw command is tested against
 * both. Masks collected during packing are compared with masks built from the finished atlas, so
 * either way of making them can be relied on to agree. The last tests pass a small world through
 * `tiles_at_pixel` and take their expectations from the unpacked art.
 */
#include "render/picking.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/animation.h"
#include "render/world_draw_list.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

// A 4 × 3 sprite whose top-left pixel is transparent, and a second one.
struct SmallAtlas {
    FakeSource source;
    tr::SpriteAtlas atlas;
    // Covers sprites from number 1 on, so sprite 0 has no mask bits here and counts as hit even at
    // its transparent corner.
    tr::SpriteHitMask mask;
    SmallAtlas() {
        Sprite a = solid(4, 3, 10);
        // Byte 3 is the alpha of the first pixel; its colour stays.
        a.rgba[3] = 0;
        source.sprites = {a, solid(2, 2, 20)};
        const tr::SpriteSource* list[] = {&source};
        atlas = tr::SpriteAtlas::build(list, 64, nullptr).value();
        mask = tr::SpriteHitMask::build(atlas, 1);
    }
};

// `x` is the left column and `y` the row just below the sprite, so a sprite of height 3 at y = 20
// covers rows 17 to 19. `clip` counts rows hidden from the bottom up.
tr::DrawCommand at(std::uint32_t sprite, std::int32_t x, std::int32_t y, std::uint16_t clip = 0) {
    tr::DrawCommand c;
    c.sprite = sprite;
    c.x = x;
    c.y = y;
    c.clip = clip;
    return c;
}

TEST(Picking, CommandsHitTheirOpaquePixels) {
    SmallAtlas s;
    const tr::SpriteHitMask full = tr::SpriteHitMask::build(s.atlas, 0);
    // Sprite 0 at (10, 20): rows 17 to 19, columns 10 to 13.
    EXPECT_FALSE(tr::command_hit(at(0, 10, 20), s.atlas, full, 10, 17));  // the transparent corner
    EXPECT_TRUE(tr::command_hit(at(0, 10, 20), s.atlas, full, 11, 17));
    EXPECT_TRUE(tr::command_hit(at(0, 10, 20), s.atlas, full, 13, 19));
    EXPECT_FALSE(tr::command_hit(at(0, 10, 20), s.atlas, full, 14, 19));
    EXPECT_FALSE(tr::command_hit(at(0, 10, 20), s.atlas, full, 13, 20));
    // A clip cuts the bottom rows; a clip of the height hides everything.
    EXPECT_FALSE(tr::command_hit(at(0, 10, 20, 1), s.atlas, full, 12, 19));
    EXPECT_TRUE(tr::command_hit(at(0, 10, 20, 1), s.atlas, full, 12, 18));
    EXPECT_FALSE(tr::command_hit(at(0, 10, 20, 3), s.atlas, full, 12, 17));
    // The clip shortens the rectangle from below: the top stays at 17 and the height becomes 3 - 1
    // = 2.
    EXPECT_EQ(tr::command_bounds(at(0, 10, 20, 1), s.atlas), (tr::PixelRect{10, 17, 4, 2}));
    EXPECT_FALSE(tr::command_bounds(at(0, 10, 20, 3), s.atlas).has_value());
    EXPECT_FALSE(tr::command_bounds(at(tr::DrawCommand::kFilled, 10, 20), s.atlas).has_value());
    EXPECT_FALSE(tr::command_hit(at(tr::DrawCommand::kFilled, 10, 20), s.atlas, full, 12, 19));
    // Numbers below the mask's first hit wherever they are drawn; negative mask pixels never hit.
    EXPECT_TRUE(tr::command_hit(at(0, 10, 20), s.atlas, s.mask, 10, 17));
    EXPECT_FALSE(s.mask.visible(1, -1, 0));
    // Sprite 1 is 2 × 2, so column 2 is just past its right edge.
    EXPECT_FALSE(s.mask.visible(1, 2, 0));
    // The atlas has only sprites 0 and 1; a number past the end of the mask counts as visible,
    // like one below its first.
    EXPECT_TRUE(s.mask.visible(7, 100, 100));
}

TEST(Picking, MasksMadeWhilePackingAreThoseOfThePackedAtlas) {
    // Odd sizes, so that sprites share words of the mask, with every third
    // pixel transparent; one sprite produces nothing, so the packing plans
    // twice.
    FakeSource source;
    for (unsigned i = 0; i < 600; ++i) {
        // Widths run from 1 to 37 and heights from 1 to 23. Sprite 3, used at the end, is 1 + 21 =
        // 22 wide and 1 + 15 = 16 high.
        Sprite s = solid(1 + i * 7 % 37, 1 + i * 5 % 23, static_cast<std::uint8_t>(i));
        for (std::size_t p = 0; p < s.rgba.size() / 4; p += 3) s.rgba[4 * p + 3] = 0;
        source.sprites.push_back(std::move(s));
    }
    source.sprites[50].ok = false;
    const tr::SpriteSource* list[] = {&source};
    // The masks must not depend on how the work is shared out, so one worker and eight have to
    // give the same result.
    for (const unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        tr::HitMaskBuilder masks;
        tr::AtlasThreads threads;
        threads.workers = workers;
        auto built = tr::SpriteAtlas::build(list, 128, nullptr, threads, &masks);
        ASSERT_TRUE(built.ok());
        // Taken only after the build has succeeded, since the builder is filled while the atlas is
        // packed.
        const tr::SpriteHitMask made = masks.take();
        const tr::SpriteHitMask after = tr::SpriteHitMask::build(built.value(), 0);
        EXPECT_EQ(made.first, after.first);
        // An ASSERT, because the loop below indexes both lists by the length of one.
        ASSERT_EQ(made.entries.size(), after.entries.size());
        for (std::size_t n = 0; n < made.entries.size(); ++n) {
            ASSERT_EQ(made.entries[n].offset, after.entries[n].offset) << n;
        }
        EXPECT_EQ(made.bits, after.bits);
        // Pixel 0 was made transparent and pixel 1 left opaque, which shows that the two equal
        // masks are not both simply empty or full.
        EXPECT_FALSE(made.visible(3, 0, 0));
        EXPECT_TRUE(made.visible(3, 1, 0));
    }
}

// Members are initialised in the order they are declared, and the later ones read `art`, so it has
// to stay first.
struct ChapelScene {
    const SampleArt& art = SampleArt::at(0);
    // Grass with a house at (1, 1) and the tall chapel in front of it at (1, 2).
    ts::World world = scene_world(
        art.buildings, 4, 4, 0, 0, 4, 4, grass(4, 4),
        {Piece{halvwrite::kSampleHouse, 1, 1, 0, 0}, Piece{halvwrite::kSampleChapel, 1, 2, 0, 0}});
    tr::AnimationClock clock{art.buildings};
    tr::SpriteHitMask mask = tr::SpriteHitMask::build(art.atlas, 0);
    tr::WorldLayers layers{tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height}};
    ChapelScene() { layers.atlas = &art.atlas; }

    std::vector<tr::TileHit> hits(std::int32_t px, std::int32_t py) const {
        std::vector<tr::TileHit> out;
        tr::tiles_at_pixel(world, art.buildings, clock, tr::WorldView{tr::Zoom::large, 0, 0, 0}, layers, mask,
                           px, py, out);
        return out;
    }
    // Reads the art itself and not the mask, so that expectations do not rest on the code being
    // tested. Positions outside the sprite, negative ones included, are not opaque.
    bool opaque(std::uint32_t sprite, std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= art.width[sprite] || y >= art.height[sprite]) return false;
        return art.rgba[sprite][4 * (y * art.width[sprite] + x) + 3] != 0;
    }
};

// Where the view puts the house and the chapel at zoom 0, rotation 0 in a 4 × 4 world.
constexpr std::int32_t kHouseLeft = (3 + 1 - 1) * 32, kHouseBottom = 2 * 16 + 31;
// The house comes to left 96 and bottom 63, the chapel to left 64 and bottom 55. A bottom is the
// row just past the sprite, so its top row is the bottom minus the height.
constexpr std::int32_t kChapelLeft = (3 + 1 - 2) * 32, kChapelBottom = 3 * 16 + 31 - 24;

TEST(Picking, TheTallChapelComesBeforeTheHouseBehindIt) {
    const ChapelScene scene;
    const std::uint32_t house = ss::kHouse.first;
    const std::uint32_t chapel = ss::kChapel.first;
    // Found by searching for the first pixel where both sprites are opaque, so the test does not
    // depend on the exact shape of the art.
    std::optional<std::pair<int, int>> both;
    for (int y = kChapelBottom - static_cast<int>(scene.art.height[chapel]); y < kChapelBottom && !both;
         ++y) {
        for (int x = kChapelLeft; x < kChapelLeft + static_cast<int>(scene.art.width[chapel]) && !both; ++x) {
            // Negative when the row lies above the house; `opaque` then answers false.
            const int hy = y - (kHouseBottom - static_cast<int>(scene.art.height[house]));
            if (scene.opaque(chapel, x - kChapelLeft, y - (kChapelBottom - scene.art.height[chapel])) &&
                scene.opaque(house, x - kHouseLeft, hy)) {
                both = std::pair{x, y};
            }
        }
    }
    ASSERT_TRUE(both.has_value());
    const auto hits = scene.hits(both->first, both->second);
    // Further hits may follow; only the order of the first two matters, with the chapel in front.
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(hits[0], (tr::TileHit{1, 2, 0, 1, 2, 3, 1}));
    EXPECT_EQ(hits[1], (tr::TileHit{1, 1, 0, 1, 1, 2, 0}));
}

TEST(Picking, TheHousesTransparentCornerIsNotTheHouse) {
    const ChapelScene scene;
    const std::uint32_t house = ss::kHouse.first;
    // The test means something only if the art really is transparent in this corner.
    ASSERT_FALSE(scene.opaque(house, 0, 0));
    const auto hits = scene.hits(kHouseLeft, kHouseBottom - static_cast<int>(scene.art.height[house]));
    // Other tiles may be hit through the corner, so the list need not be empty.
    for (const tr::TileHit& h : hits) EXPECT_FALSE(h.x == 1 && h.y == 1);
    // In the middle of the house's ground diamond, below its walls, the house's tile is hit.
    const auto centre = scene.hits(kHouseLeft + 32, kHouseBottom - 2);
    ASSERT_FALSE(centre.empty());
    EXPECT_EQ(centre[0].x, 1u);
    EXPECT_EQ(centre[0].y, 1u);
    // A pixel left of and above the whole map gives an empty list.
    EXPECT_TRUE(scene.hits(-5, -5).empty());
}

}  // namespace
