#include "render/world_draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "render/animation.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

constexpr std::uint32_t kSea = 20101;

tr::DrawCommand sprite_at(std::uint32_t sprite, std::int32_t x, std::int32_t y) {
    tr::DrawCommand c;
    c.sprite = sprite;
    c.x = x;
    c.y = y;
    return c;
}

bool same(const tr::DrawCommand& a, const tr::DrawCommand& b) {
    return a.sprite == b.sprite && a.x == b.x && a.y == b.y && a.r == b.r && a.g == b.g && a.b == b.b &&
           a.a == b.a && a.size == b.size && a.mode == b.mode && a.clip == b.clip && a.edges == b.edges;
}

std::ptrdiff_t position(const std::vector<tr::DrawCommand>& list, std::uint32_t sprite) {
    const auto it =
        std::find_if(list.begin(), list.end(), [sprite](const auto& c) { return c.sprite == sprite; });
    return it == list.end() ? -1 : it - list.begin();
}

// The whole world in view, with room above for tall pictures.
tr::Viewport whole(const ts::World& world, unsigned zoom) {
    const int margin = 192 >> zoom;
    const auto side = static_cast<int>(world.width + world.height);
    return {0, -margin, side * (32 >> zoom), side * (16 >> zoom) + margin};
}

tr::WorldView draw_view_of(unsigned zoom, std::uint8_t rotation) {
    return tr::WorldView{static_cast<tr::Zoom>(zoom), rotation, 0, 0};
}

// A 3 × 3 world whose middle tile is an island cell with a house on grass.
ts::World three_by_three(const ta::BuildingTable& table, std::uint8_t owner = 0) {
    return scene_world(table, 3, 3, 1, 1, 1, 1, {Piece{halvwrite::kSampleGround, 0, 0}},
                       {Piece{halvwrite::kSampleHouse, 0, 0, 0, owner}});
}

class WorldPicture : public testing::TestWithParam<std::tuple<unsigned, std::uint8_t>> {};

// Grass, a coast corner, the warehouse from its pieces, the chapel before two
// houses and the waves at frame 3, through the in-memory blitter: exactly
// the decoded sprites pasted where the view's table puts their tiles.
TEST_P(WorldPicture, BlitsAsTheSheetsSpritesPastedTileByTile) {
    const auto [zoom, rotation] = GetParam();
    const SampleArt& art = SampleArt::at(zoom);
    const ts::World world = golden_world(art.buildings);
    tr::AnimationClock clock(art.buildings);
    for (int i = 0; i < 3; ++i) clock.advance(200, 1);
    const tr::Viewport view = whole(world, zoom);
    std::vector<tr::DrawCommand> list;
    tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(zoom, rotation), view,
                              tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height}, list);
    tr::RgbaImage image = blank(view.width, view.height);
    tr::blit_draw_list(list, art.atlas, image, view.x, view.y);
    const tr::RgbaImage expected =
        expected_world(art, world, zoom, rotation, 3, view.width, view.height, view.x, view.y);
    expect_same_picture(image, expected,
                        "world_z" + std::to_string(zoom) + "_r" + std::to_string(int{rotation}));
}

INSTANTIATE_TEST_SUITE_P(EveryZoomAndRotation, WorldPicture,
                         testing::Combine(testing::Values(0u, 1u, 2u),
                                          testing::Values(std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2},
                                                          std::uint8_t{3})));

// Every command of a 3 × 3 world at zoom 0, rotation 0, as the row order and
// the sea's waves give them.
TEST(WorldDrawList, ThreeByThreeWorldCommandByCommand) {
    const SampleArt& art = SampleArt::at(0);
    const ts::World world = three_by_three(art.buildings);
    const tr::AnimationClock clock(art.buildings);
    const auto list = tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(0, 0),
                                                whole(world, 0), tr::SpriteExtent{});
    const std::uint32_t water = ss::kWater.first;
    // Row r holds ia from max(0, r − 2) to min(2, r); x = (2 + ia − ib) × 32, y = 16r + 31;
    // sea tile (x, y) shows wave (y + 3x) mod 8.
    const std::vector<tr::DrawCommand> expected = {
        sprite_at(water + 0, 64, 31),                                       // (0, 0)
        sprite_at(water + 1, 32, 47),        sprite_at(water + 3, 96, 47),  // (0, 1), (1, 0)
        sprite_at(water + 2, 0, 63),         sprite_at(ss::kGrass.first, 64, 63),
        sprite_at(ss::kHouse.first, 64, 63), sprite_at(water + 6, 128, 63),  // (0, 2), (1, 1), (2, 0)
        sprite_at(water + 5, 32, 79),        sprite_at(water + 7, 96, 79),   // (1, 2), (2, 1)
        sprite_at(water + 0, 64, 95),                                        // (2, 2)
    };
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(list[i], expected[i])) << list[i].sprite << " at " << list[i].x << "," << list[i].y;
    }
}

TEST(WorldDrawList, ViewportsOutsideTheWorld) {
    const SampleArt& art = SampleArt::at(0);
    const ts::World world = three_by_three(art.buildings);
    const tr::AnimationClock clock(art.buildings);
    const auto draw = [&](tr::Viewport v) {
        return tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(0, 0), v,
                                         tr::SpriteExtent{});
    };
    EXPECT_TRUE(draw({0, 0, 0, 100}).empty());
    EXPECT_TRUE(draw({0, 0, 100, 0}).empty());
    EXPECT_TRUE(draw({0, 10000, 192, 100}).empty());
    // Far above the world the rows start at 0: the top tile is there.
    const auto above = draw({0, -100000, 192, 100000 + 20});
    ASSERT_FALSE(above.empty());
    EXPECT_EQ(above.front().x, 64);
    EXPECT_EQ(above.front().y, 31);
}

// Cells naming an island past the list, or a cell outside the island's map, are sea.
TEST(WorldDrawList, CellsOffTheirIslandDrawAsSea) {
    const SampleArt& art = SampleArt::at(0);
    ts::World world = three_by_three(art.buildings);
    world.cells[0] = ts::World::Cell{7, 0, 0};
    world.cells[1] = ts::World::Cell{0, 5, 9};
    const tr::AnimationClock clock(art.buildings);
    const auto list = tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(0, 0),
                                                whole(world, 0), tr::SpriteExtent{});
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].sprite, ss::kWater.first);      // tile (0, 0)
    EXPECT_EQ(list[2].sprite, ss::kWater.first + 3);  // tile (1, 0)
}

// Figures go after the flat pieces of their row, before its tall pieces and
// before the next row; equal keys keep their order; rows out of view and
// figures without commands are left out.
TEST(WorldDrawList, FiguresMergeIntoTheirRows) {
    const SampleArt& art = SampleArt::at(0);
    const ts::World world = scene_world(art.buildings, 3, 3, 0, 0, 3, 3, grass(3, 3),
                                        {Piece{halvwrite::kSampleChapel, 1, 1, 0, 0}});
    const tr::AnimationClock clock(art.buildings);
    const auto figure = [](std::int32_t row, std::int32_t depth, std::uint32_t sprite,
                           std::uint8_t count = 1) {
        tr::FigureSprites f;
        f.row = row;
        f.depth = depth;
        f.commands[0] = sprite_at(sprite, 0, 0);
        f.commands[1] = sprite_at(sprite + 1, 0, 0);
        f.count = count;
        return f;
    };
    const std::vector<tr::FigureSprites> figures = {
        figure(2, 50, 9000, 2), figure(2, 40, 9010),   figure(2, 40, 9020), figure(1, 99, 9030),
        figure(9, 0, 9040),     figure(2, 0, 9050, 0), figure(-1, 0, 9060)};
    tr::DrawListScratch scratch;
    std::vector<tr::DrawCommand> list;
    tr::draw_world_rows(world, art.buildings, clock, draw_view_of(0, 0), whole(world, 0),
                        tr::WorldLayers(tr::SpriteExtent{}), figures, list, scratch);
    const auto chapel = position(list, ss::kChapel.first);
    const auto grass_right = [&] {
        // The last flat piece of row 2: tile (2, 0) at x 128.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].x == 128 && list[i].y == 63) return static_cast<std::ptrdiff_t>(i);
        }
        return std::ptrdiff_t{-1};
    }();
    const auto row3 = [&] {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].y == 79) return static_cast<std::ptrdiff_t>(i);
        }
        return std::ptrdiff_t{-1};
    }();
    EXPECT_LT(position(list, 9030), position(list, 9010));  // row 1 first
    EXPECT_LT(grass_right, position(list, 9010));
    EXPECT_LT(position(list, 9010), position(list, 9020));  // equal keys: list order
    EXPECT_LT(position(list, 9020), position(list, 9000));  // by depth
    EXPECT_EQ(position(list, 9001), position(list, 9000) + 1);
    EXPECT_LT(position(list, 9001), chapel);
    EXPECT_LT(chapel, row3);
    EXPECT_EQ(position(list, 9040), -1);
    EXPECT_EQ(position(list, 9050), -1);
    EXPECT_EQ(position(list, 9060), -1);
}

struct Layered {
    const SampleArt& art = SampleArt::at(0);
    tr::BannerTable banners = tr::BannerTable::original(nullptr, {});
    ts::World world = three_by_three(art.buildings, 0);
    tr::AnimationClock clock{art.buildings};
    std::vector<tr::TileMark> marks;
    tr::WorldLayers layers{tr::SpriteExtent{}};

    Layered() {
        world.players.resize(2);
        world.players[0].colour = 1;
        layers.banners = &banners;
        layers.marks = &marks;
    }
    std::vector<tr::DrawCommand> draw() {
        std::vector<tr::DrawCommand> list;
        tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(0, 0), whole(world, 0), layers,
                                  list);
        return list;
    }
};

// The owner's banner colour lies over the row's tiles, before the next row.
TEST(WorldDrawList, OwnerColoursFollowTheirRow) {
    Layered scene;
    scene.layers.show_owners = true;
    const auto list = scene.draw();
    const auto fill = position(list, tr::DrawCommand::kFilled);
    ASSERT_GE(fill, 0);
    const tr::DrawCommand& c = list[static_cast<std::size_t>(fill)];
    EXPECT_EQ(fill, 7);  // after the three tiles of row 2 (the middle tile has two pieces)
    EXPECT_EQ(c.x, 64);
    EXPECT_EQ(c.y, 63);
    EXPECT_EQ(c.size, 64);
    const ta::Rgba blue = tr::BannerTable::kDefaultColours[1];
    EXPECT_EQ((ta::Rgba{c.r, c.g, c.b, c.a}), (ta::Rgba{blue.r, blue.g, blue.b, 110}));
    scene.world.players[0].colour = 99;  // no such banner
    EXPECT_EQ(position(scene.draw(), tr::DrawCommand::kFilled), -1);
}

// A checkered mark drawn in its row is covered by the next rows; a filled one
// lies over everything; of two marks on a cell the first counts.
TEST(WorldDrawList, MarksInTheirRowOrOverEverything) {
    Layered scene;
    scene.marks = {tr::TileMark{0, 0, 0, {1, 2, 3, 4}, 1, 1}, tr::TileMark{0, 0, 0, {9, 9, 9, 9}, 0, 0}};
    auto list = scene.draw();
    const auto checkered = position(list, tr::DrawCommand::kCheckered);
    ASSERT_EQ(checkered, 7);
    EXPECT_EQ(list[7].r, 1);
    EXPECT_EQ(position(list, tr::DrawCommand::kFilled), -1);
    scene.marks = {tr::TileMark{0, 0, 0, {5, 6, 7, 8}, 0, 1}};
    list = scene.draw();
    EXPECT_EQ(position(list, tr::DrawCommand::kFilled), static_cast<std::ptrdiff_t>(list.size()) - 1);
}

// An island the viewing player has not explored shows its ground and marks,
// but no owner colours.
TEST(WorldDrawList, UnexploredIslandsShowTheirGround) {
    Layered scene;
    scene.layers.show_owners = true;
    scene.layers.player = 0;
    scene.marks = {tr::TileMark{0, 0, 0, {5, 6, 7, 8}, 0, 0}};
    auto list = scene.draw();
    EXPECT_EQ(position(list, ss::kHouse.first), -1);
    EXPECT_GE(position(list, ss::kGrass.first), 0);
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const auto& c) { return c.sprite == tr::DrawCommand::kFilled; }),
              1);  // the mark only
    scene.world.islands[0].set_explored(0);
    list = scene.draw();
    EXPECT_GE(position(list, ss::kHouse.first), 0);
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const auto& c) { return c.sprite == tr::DrawCommand::kFilled; }),
              2);
}

// Checker and tint: a tile in both ends checkered in the checker's colour, a
// tinted one in the tint's colour; tiles in neither are untouched.
TEST(WorldDrawList, CheckerAndTintColourTheirTiles) {
    Layered scene;
    tr::TintedTiles checker{{10, 20, 30, 40}, {tr::TilePos{1, 1}}};
    tr::TintedTiles tint{{100, 110, 120, 130}, {tr::TilePos{0, 0}, tr::TilePos{1, 1}}};
    scene.layers.checker = &checker;
    scene.layers.tint = &tint;
    const auto list = scene.draw();
    for (const std::size_t i : {4u, 5u}) {  // ground and house of tile (1, 1)
        EXPECT_EQ(list[i].mode, 5);
        EXPECT_EQ(std::tie(list[i].r, list[i].g, list[i].b, list[i].a),
                  std::tie(checker.colour.r, checker.colour.g, checker.colour.b, checker.colour.a));
    }
    EXPECT_EQ(list[0].mode, 4);  // tile (0, 0)
    EXPECT_EQ(list[0].r, 100);
    EXPECT_EQ(list[0].a, 130);
    EXPECT_EQ(list[1].mode, 0);
}

// The same scene twice gives the same list.
TEST(WorldDrawList, IsDeterministic) {
    const SampleArt& art = SampleArt::at(1);
    const ts::World world = golden_world(art.buildings);
    const tr::AnimationClock clock(art.buildings);
    tr::DrawListScratch scratch;
    std::vector<tr::DrawCommand> first;
    std::vector<tr::DrawCommand> second;
    const tr::WorldLayers layers(tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height});
    tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(1, 3), whole(world, 1), layers, first,
                              scratch);
    tr::build_world_draw_list(world, art.buildings, clock, draw_view_of(1, 3), whole(world, 1), layers,
                              second, scratch);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(same(first[i], second[i])) << i;
}

}  // namespace
