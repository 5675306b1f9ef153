#include "render/building_sprites.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "render/animation.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

ta::BuildingType animated(std::int32_t production_kind, std::uint32_t frames) {
    ta::BuildingType t;
    t.production_kind = production_kind;
    t.anim_count = frames;
    t.anim_add = 1;
    return t;
}

ts::Production record(std::uint8_t on, std::uint8_t rate, std::uint8_t phase, std::uint16_t output,
                      std::uint16_t work) {
    ts::Production p;
    p.in_use = 1;
    p.on = on;
    p.rate = rate;
    p.phase = phase;
    p.output = output;
    p.work = work;
    return p;
}

TEST(BuildingSprites, ProductionFrames) {
    ta::BuildingType market = animated(7, 8);
    ta::BuildingType store = animated(1, 5);
    store.store_anim_flag = true;
    store.max_store = 32 * 10;
    ta::BuildingType empty_store = store;
    empty_store.max_store = 0;
    const ta::BuildingType workshop = animated(1, 6);
    const ta::BuildingType still = animated(1, 1);
    struct Case {
        const char* name;
        const ta::BuildingType* type;
        std::uint32_t clock;
        std::optional<ts::Production> production;
        std::optional<std::uint8_t> phase;
        std::uint32_t frame;
    };
    const Case cases[] = {
        {"market at 511 of 512", &market, 3, record(1, 0, 0, 0, 511), std::nullopt, 7},
        {"market at 0", &market, 3, record(1, 0, 0, 0, 0), std::nullopt, 0},
        {"market at 256: (7 × 256 + 256) >> 9", &market, 3, record(1, 0, 0, 0, 256), std::nullopt, 4},
        {"market without a record", &market, 3, std::nullopt, std::nullopt, 0},
        {"store half full rounds to the nearest frame", &store, 9, record(1, 128, 0, 160, 0), std::nullopt,
         2},
        {"store full", &store, 9, record(1, 128, 0, 320, 0), std::nullopt, 4},
        {"store above its capacity", &store, 9, record(1, 128, 0, 60000, 0), std::nullopt, 4},
        {"store of capacity 0", &empty_store, 9, record(1, 128, 0, 160, 0), std::nullopt, 0},
        {"working runs with the clock", &workshop, 10, record(1, 100, 3, 0, 0), std::nullopt, 1},
        {"idle stands at its phase", &workshop, 10, record(1, 0, 3, 0, 0), std::nullopt, 3},
        {"switched off stands at its phase", &workshop, 10, record(0, 100, 3, 0, 0), std::nullopt, 3},
        {"the screen's phase wins", &workshop, 10, record(1, 100, 3, 0, 0), 5, 3},
        {"without a record: the clock", &workshop, 10, std::nullopt, std::nullopt, 4},
        {"one frame", &still, 10, record(1, 100, 3, 0, 0), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tr::production_frame(*c.type, c.clock, c.production ? &*c.production : nullptr, c.phase),
                  c.frame);
    }
}

TEST(BuildingSprites, PhaseAfterChange) {
    ta::BuildingType running = animated(1, 4);
    running.anim_cont_flag = true;
    const ta::BuildingType restarting = animated(1, 4);
    const ta::BuildingType still = animated(1, 1);
    EXPECT_EQ(tr::phase_after_change(running, 1, 3, true), 14);
    EXPECT_EQ(tr::phase_after_change(restarting, 1, 3, true), 14);
    EXPECT_EQ(tr::phase_after_change(running, 14, 3, false), 1);
    EXPECT_EQ(tr::phase_after_change(restarting, 14, 3, false), 0);
    EXPECT_EQ(tr::phase_after_change(still, 5, 3, true), 0);
}

TEST(BuildingSprites, SpritesOfCells) {
    ta::BuildingType t = animated(0, 3);
    t.rotations = 4;
    t.anim_add = 10;
    ts::MapCell cell;
    cell.graphic = 100;
    cell.rotation = 3;
    cell.stage = 2;
    EXPECT_EQ(tr::building_sprite(cell, t, 2, 2), 100u + 1 * 4 + 2 * 10);
    EXPECT_EQ(tr::default_frame(cell, t, 5), (5u + 2) % 3);
    EXPECT_EQ(tr::animated_sprite(cell, &t, 2, 0), 100u + 3 * 4 + ((2 + 2) % 3) * 10);
    EXPECT_EQ(tr::animated_sprite(cell, nullptr, 2, 0), 100u);
    tr::RenderOptions options{0, 4, 1};
    t.anim_frame = 1;
    EXPECT_EQ(tr::sprite_for_cell(cell, &t, options), 100u + 0 * 4 + ((4 + 1 + 2) % 3) * 10);
    // Without turns or frames every rotation and clock shows the same sprite.
    const ta::BuildingType plain;
    for (std::uint8_t r = 0; r < 4; ++r) EXPECT_EQ(tr::building_sprite(cell, plain, 7, r), 100u);
    // A sum past the sprite numbers ends below the diamonds.
    ta::BuildingType huge = animated(0, 255);
    huge.anim_add = 0xFFFFFFFFu;
    EXPECT_LT(tr::building_sprite(cell, huge, 254, 0), tr::DrawCommand::kCheckered);
}

// A cell whose graphic has no type is drawn raw, unlifted, in the flat pass.
TEST(BuildingSprites, CellsWithoutATypeDrawTheirRawGraphic) {
    const SampleArt& art = SampleArt::at(0);
    ts::World world = scene_world(art.buildings, 2, 2, 0, 0, 1, 1, {}, {});
    world.islands[0].map.cells[0].graphic = 5000;
    const tr::AnimationClock clock(art.buildings);
    const tr::TileDrawer drawer(world, art.buildings, clock, nullptr, 255, 0, 64);
    const tr::TileSprites flat = drawer.tile(0, 0, world.cell(0, 0), 10, 20, 0);
    ASSERT_EQ(flat.count, 1);
    EXPECT_EQ(flat.commands[0].sprite, 5000u);
    EXPECT_EQ(flat.commands[0].y, 20);
    EXPECT_EQ(drawer.tile(0, 0, world.cell(0, 0), 10, 20, 1).count, 0);
}

// A run of open sea gives the pieces that the tiles give one by one, for
// waves of any count and every direction of a row.
TEST(BuildingSprites, SeaRunsAsSingleTiles) {
    const SampleArt& art = SampleArt::at(0);
    const ts::World world = scene_world(art.buildings, 12, 12, 0, 0, 1, 1, {}, {});
    for (const std::uint32_t frames : {0u, 1u, 2u, 3u, 5u, 8u}) {
        ta::BuildingTable table = art.buildings;
        ASSERT_GE(table.sea_resource, 0);
        ta::BuildingType& sea = table.types[static_cast<std::size_t>(table.sea_resource)];
        sea.anim_count = frames;
        sea.anim_add = 7;
        tr::AnimationClock clock(table);
        clock.advance(1250, 1);
        const tr::TileDrawer drawer(world, table, clock, nullptr, 255, 0, 32);
        for (const auto& [dx, dy] :
             {std::pair{1, -1}, std::pair{-1, -1}, std::pair{-1, 1}, std::pair{1, 1}}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, step " << dx << "," << dy);
            std::vector<tr::DrawCommand> run(6);
            ASSERT_TRUE(drawer.sea_run(5, 5, dx, dy, 40, 32, 90, run.size(), run.data()));
            for (std::size_t i = 0; i < run.size(); ++i) {
                const auto k = static_cast<std::int32_t>(i);
                tr::DrawCommand one;
                ASSERT_TRUE(drawer.sea(static_cast<std::uint32_t>(5 + dx * k),
                                       static_cast<std::uint32_t>(5 + dy * k), 40 + 32 * k, 90, one));
                EXPECT_EQ(run[i].sprite, one.sprite) << i;
                EXPECT_EQ(run[i].x, one.x) << i;
                EXPECT_EQ(run[i].y, one.y) << i;
            }
        }
    }
}

TEST(IslandPicture, RasterizesFromTheSheet) {
    const SampleArt& art = SampleArt::at(1);
    std::uint32_t missing = 99;
    auto empty = tr::rasterize({}, art.sheet, art.palette, {1, 2, 3, 4}, &missing);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value().width, 0);
    EXPECT_EQ(missing, 0u);
    tr::DrawCommand beyond;
    beyond.sprite = 100000;
    auto none = tr::rasterize({beyond}, art.sheet, art.palette, {1, 2, 3, 4}, &missing);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().pixels.empty());
    EXPECT_EQ(missing, 1u);

    // A 2 × 2 island of grass with the house: its list painted on a background.
    ts::IslandMap map(2, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            ASSERT_TRUE(
                map.load(art.type(kIds + halvwrite::kSampleGround), x, y, 0, 0, 255, 255, true, 0).ok());
        }
    }
    ASSERT_TRUE(map.load(art.type(kIds + halvwrite::kSampleHouse), 1, 1, 0, 0, 0, 0, false, 0).ok());
    const auto list = tr::build_draw_list(map, art.buildings, tr::RenderOptions{1, 0, 0});
    ASSERT_EQ(list.size(), 5u);  // three grass cells, then grass and house
    auto picture = tr::rasterize(list, art.sheet, art.palette, {1, 2, 3, 255}, &missing);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(missing, 0u);
    // The expected picture: the sprites pasted where the list puts them.
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const tr::DrawCommand& c = list[i];
        const std::int64_t l = c.x, t = c.y - std::int64_t{art.height[c.sprite]};
        const std::int64_t r = l + art.width[c.sprite], b = c.y;
        left = i == 0 ? l : std::min(left, l), top = i == 0 ? t : std::min(top, t);
        right = i == 0 ? r : std::max(right, r), bottom = i == 0 ? b : std::max(bottom, b);
    }
    tr::RgbaImage expected{static_cast<int>(right - left), static_cast<int>(bottom - top), {}};
    expected.pixels.resize(static_cast<std::size_t>(expected.width) * expected.height * 4);
    for (std::size_t i = 0; i < expected.pixels.size(); i += 4) {
        expected.pixels[i] = 1, expected.pixels[i + 1] = 2, expected.pixels[i + 2] = 3,
        expected.pixels[i + 3] = 255;
    }
    for (const tr::DrawCommand& c : list) paste(expected, art, c.sprite, c.x, c.y, left, top);
    expect_same_picture(picture.value(), expected, "island_picture");
}

TEST(IslandPicture, RefusesPicturesOf2To31Bytes) {
    const SampleArt& art = SampleArt::at(2);
    tr::DrawCommand a;
    a.sprite = 0;
    tr::DrawCommand b = a;
    b.x = 30000;
    b.y = 30000;
    auto picture = tr::rasterize({a, b}, art.sheet, art.palette, {}, nullptr);
    ASSERT_FALSE(picture.ok());
    EXPECT_EQ(picture.error().kind, halvkit::core::ErrorKind::limit);
}

}  // namespace
