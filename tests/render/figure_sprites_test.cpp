/*
 * Checks which sprites the figure code picks for land figures, ships and figures on buildings, and
 * where and when it draws them. The tests run on a small hand-made figure table and an atlas that
 * has only sprite sizes, so each expected number can be worked out in the test. Layers joins the
 * two with the sheet bases, and a test alters its own Layers, world or view before it calls a
 * sprite function. Figures on buildings take two steps: they are collected from the world once,
 * then asked for their sprites again after each change of the building's state.
 */
#include "render/figure_sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>

#include "assets/figure_table.h"
#include "assets/island_file.h"
#include "render/ship_smoke.h"
#include "render/sprite_atlas.h"
#include "render/tile_rows.h"
#include "sim/world/house.h"
#include "tests/render/render_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro_test::render {
namespace {

namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

// Sheet bases far apart, so a sprite on the wrong sheet shows in its number.
constexpr std::uint32_t kEffects = 1000;
constexpr std::uint32_t kShips = 2000;
constexpr std::uint32_t kCarriers = 3000;
constexpr std::uint32_t kShadows = 4000;
constexpr std::uint32_t kPackage = 5000;

// These numbers index the types of the table that figures() makes, so they must stay below its 120
// entries. An entry that is not filled in, such as 99, serves the tests as an undefined figure.
constexpr std::uint16_t kWalker = 10;
constexpr std::uint16_t kShadow = 11;
constexpr std::uint16_t kShip = 20;  // 21 is its damaged form
constexpr std::uint16_t kPackageShip = 22;
constexpr std::uint16_t kSmoke = 30;
constexpr std::uint16_t kSign = 46;

// The tests expect a sprite at offset + frame × add plus a step per direction. That step is 4 for
// the walker and 6 for the cannon smoke, equal to both count and rotations there. With anim(32, 1,
// 4, 4), frame 2 in direction 3 lies 32 + 2 + 12 = 46 past the figure's gfx. Smoke and signs on
// buildings pass rotations 0, and their expected numbers have no direction part.
ta::FigureAnim anim(std::uint32_t offset, std::uint32_t add, std::uint32_t count, std::uint32_t rotations) {
    ta::FigureAnim a;
    a.offset = offset;
    a.add = add;
    a.count = count;
    a.rotations = rotations;
    a.present = true;
    return a;
}

// The block is the index into the layers' sheet bases, and gfx counts from the base found there.
// Block 3 with gfx 40 starts at 3000 + 40 = 3040.
ta::FigureType figure(std::uint32_t gfx, std::uint8_t block, std::uint32_t rotations) {
    ta::FigureType t;
    t.gfx = gfx;
    t.block = block;
    t.rotations = rotations;
    t.present = true;
    return t;
}

ta::FigureTable figures() {
    ta::FigureTable table;
    table.types.resize(120);
    ta::FigureType walker = figure(40, 3, 4);
    // One animation takes 8 directions × 4 frames = 32 sprites, so the second starts at offset 32,
    // right behind the first. A wrong animation or direction therefore lands on another valid
    // number and shows up only by comparing exact sprites.
    walker.anims = {anim(0, 1, 4, 4), anim(32, 1, 4, 4)};
    walker.shadow = kShadow;
    walker.pos_offset = {6, 10};  // vertical, depth
    table.types[kWalker] = walker;
    table.types[kShadow] = figure(0, 8, 1);  // no animations: one sprite per direction
    ta::FigureType ship = figure(0, 2, 1);
    // With a health of 128 the hull changes below 64 hit points, which lets the damage test check
    // both sides of the limit with 64 and 63.
    ship.health = 128;
    ship.flag_offset = {0.0, 1.0, 2.0};
    table.types[kShip] = ship;
    // The whole hull has one sprite for each of 8 directions, numbers 0 to 7, so the damaged hull
    // starts at 8.
    table.types[kShip + 1] = figure(8, 2, 1);
    table.types[kPackageShip] = figure(40000, 0, 1);
    ta::FigureType smoke = figure(100, 6, 0);
    smoke.anims = {anim(0, 1, 8, 0)};
    smoke.flag_offset = {0.5, 0.25, 1.5};
    table.types[kSmoke] = smoke;
    ta::FigureType sign = figure(120, 6, 0);
    // Three signs of two frames each, at offsets 0, 2 and 4: switched off, idle and stopped. The
    // sprite number alone then tells which state was chosen.
    sign.anims = {anim(0, 1, 2, 0), anim(2, 1, 2, 0), anim(4, 1, 2, 0)};
    table.types[kSign] = sign;
    ta::FigureType splash = figure(200, 6, 0);
    table.types[45] = splash;
    table.unit_families.clear();
    return table;
}

// Every sprite is (5 + number mod 7) wide and (9 + number mod 5) high.
tr::SpriteAtlas sized_atlas() {
    // Because 5 and 7 share no factor, a pair of width and height comes back only after 35
    // numbers. Neighbouring sprites differ in size, so a position worked out from the wrong
    // sprite's size tends to be off as well.
    tr::SpriteAtlas atlas;
    // The highest number in use is the package ship's hull with a base, 5000 + 40000 + 3 = 45003,
    // and the atlas has 46000 entries. A higher base or gfx needs a larger atlas, since the tests
    // index rects directly.
    atlas.rects.resize(kPackage + 41000);
    for (std::size_t i = 0; i < atlas.rects.size(); ++i) {
        atlas.rects[i].width = static_cast<std::uint16_t>(5 + i % 7);
        atlas.rects[i].height = static_cast<std::uint16_t>(9 + i % 5);
    }
    return atlas;
}

// The layers hold pointers to the table and atlas beside them, so a test can change l.table and
// the next call sees it. A copy of this struct would still point into the object it was copied
// from, so each test makes its own. Sheet 0 gets no base here; the hull test sets it where it
// needs one.
struct Layers {
    ta::FigureTable table = figures();
    tr::SpriteAtlas atlas = sized_atlas();
    tr::WorldLayers layers;
    Layers() {
        layers.figures = &table;
        layers.atlas = &atlas;
        layers.ship_base = kShips;
        layers.sheet_base[2] = kShips;
        layers.sheet_base[3] = kCarriers;
        layers.sheet_base[6] = kEffects;
        layers.sheet_base[8] = kShadows;
    }
};

// Integer division in C++ rounds toward zero, but rows must round down so that points above the
// first row get row −1 and not 0. For a = −1 and b = 16 this gives −((1 + 15) / 16) = −1, where
// plain division gives 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Goes through all 96 views and directions with a figure off the tile centre, at a height and with
// a depth offset, so that every rounding step has a fraction to lose. The order of the commands is
// part of the check: the shadow comes first, so that the figure is drawn over it.
TEST(LandFigure, SpriteShadowPlaceAndRowForEveryZoomRotationAndDirection) {
    Layers l;
    const ts::World world(20, 16);
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            for (std::uint8_t direction = 0; direction < 8; ++direction) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << int(rotation) << " dir "
                                                << int(direction));
                tr::WorldView view;
                view.zoom = static_cast<tr::Zoom>(zoom);
                view.rotation = rotation;
                tr::FigureInstance f;
                f.x = 7.3;
                f.y = 5.8;
                f.figure = kWalker;
                f.anim = 1;
                f.frame = 2;
                f.direction = direction;
                f.height = 0.56;
                tr::FigureSprites out;
                ASSERT_TRUE(tr::land_figure_sprites(f, world, view, l.layers, out));
                ASSERT_EQ(out.count, 2);
                const std::int64_t tw = 64 >> zoom;
                // Turning the map by one step turns a figure by two of its eight directions.
                // Direction 7 at rotation 1 gives (7 + 2) % 8 = 1.
                const std::uint32_t d8 = (direction + 2u * rotation) % 8u;
                // For direction 7 at rotation 1 this is 3000 + 40 + 32 + 2 + 1 × 4 = 3078, and the
                // shadow, with one sprite per direction, is 4000 + 1 = 4001.
                const std::uint32_t sprite = kCarriers + 40 + 32 + 2 * 1 + d8 * 4;
                const std::uint32_t shadow = kShadows + d8;
                double px = 0, py = 0;
                // The map size passed here must be that of the world above, because the pixel
                // place of a turned map depends on it.
                world_pixel(zoom, rotation, 20, 16, f.x, f.y, px, py);
                // The height is cut to whole pixels on its own, before it is taken from the depth.
                // At the three zooms 0.56 gives 17.92, 8.96 and 4.48, so the lift is 17, 8 and 4.
                const std::int64_t lift = static_cast<std::int64_t>(std::trunc(0.56 * tw / 2.0));
                // The walker's depth offset of 10 is given for a 64 pixel wide tile and shrinks
                // with the zoom: 10, 5 and then 16 × 10 / 64 = 2, rounded down. It moves the
                // figure's place and its row, not only its sorting depth.
                const std::int64_t depth = static_cast<std::int64_t>(std::floor(py)) + tw * 10 / 64;
                const tr::DrawCommand& s = out.commands[0];
                const tr::DrawCommand& m = out.commands[1];
                const auto w = [&](std::uint32_t n) { return std::int64_t{l.atlas.rects[n].width}; };
                const auto h = [&](std::uint32_t n) { return std::int64_t{l.atlas.rects[n].height}; };
                EXPECT_EQ(m.sprite, sprite);
                EXPECT_EQ(m.x, static_cast<std::int64_t>(std::floor(px)) - w(sprite) / 2);
                // The vertical offset of 6 shifts the sprite but not out.depth, so a figure can be
                // moved on the screen without changing the row it is drawn with. It scales to 6, 3
                // and 1 pixels.
                EXPECT_EQ(m.y, depth - lift - 1 + tw * 6 / 64);
                EXPECT_EQ(m.mode, 0);
                EXPECT_EQ(s.sprite, shadow);
                EXPECT_EQ(s.x, static_cast<std::int64_t>(std::floor(px)) - w(shadow) / 2);
                // The shadow ignores both of the walker's offsets and follows only the ground
                // point and the height. It is the one of the two whose own height enters: a shadow
                // 9 high adds 9 − 4 = 5 pixels.
                EXPECT_EQ(s.y,
                          static_cast<std::int64_t>(std::floor(py)) - lift - 1 + h(shadow) - h(shadow) / 2);
                EXPECT_EQ(s.mode, 1);
                // Shadows are black at half strength, in a mode of their own; the figure itself
                // uses mode 0.
                EXPECT_EQ(s.a, 128);
                EXPECT_EQ(s.r + s.g + s.b, 0);
                EXPECT_EQ(out.depth, depth);
                // A row is half a tile high, so 16, 8 or 4 pixels. One is taken off first, so a
                // foot exactly on a border still belongs to the row above it.
                EXPECT_EQ(out.row, floor_div(depth - 1, 16 >> zoom));
            }
        }
    }
}

// The cut is in 256ths of the sprite's height, rounded down. With heights from 9 to 13 a cut of 1
// hides no row, 128 about half, and 255 all rows but one.
TEST(LandFigure, CropCutsHideFromTheBottomAndLiftTheShadow) {
    Layers l;
    const ts::World world(20, 16);
    tr::FigureInstance f;
    f.x = 4.5;
    f.y = 4.5;
    f.figure = kWalker;
    tr::FigureSprites whole, cut;
    ASSERT_TRUE(tr::land_figure_sprites(f, world, {}, l.layers, whole));
    const std::int64_t h = l.atlas.rects[whole.commands[1].sprite].height;
    for (const std::uint16_t c : {std::uint16_t{1}, std::uint16_t{128}, std::uint16_t{255}}) {
        SCOPED_TRACE(c);
        f.crop_cut = c;
        ASSERT_TRUE(tr::land_figure_sprites(f, world, {}, l.layers, cut));
        const std::int64_t rows = h * c / 256;
        EXPECT_EQ(cut.commands[1].clip, rows);
        // The figure keeps its place and only loses rows through its clip, while the shadow moves
        // up by the same number of rows.
        EXPECT_EQ(cut.commands[1].y, whole.commands[1].y);
        EXPECT_EQ(cut.commands[0].y, whole.commands[0].y - rows);
    }
    // From 256 on nothing of the sprite would be left, so the call fails and must also leave no
    // command behind, even though `cut` still holds two from the call before.
    for (const std::uint16_t c : {std::uint16_t{256}, std::uint16_t{1000}}) {
        f.crop_cut = c;
        EXPECT_FALSE(tr::land_figure_sprites(f, world, {}, l.layers, cut));
        EXPECT_EQ(cut.count, 0);
    }
}

TEST(LandFigure, RowsFollowTheFootLineAndBrokenInputDrawsNothing) {
    Layers l;
    // Without the walker's own offsets the depth is the plain foot line, which keeps the numbers
    // below easy to follow.
    l.table.types[kWalker].pos_offset = {0, 0};
    const ts::World world(20, 16);
    tr::FigureInstance f;
    f.figure = kWalker;
    // Tile (3, 4)'s centre at zoom 0 has depth (3 + 4 + 1) × 16: row 7.
    f.x = 3.5;
    f.y = 4.5;
    tr::FigureSprites out;
    ASSERT_TRUE(tr::land_figure_sprites(f, world, {}, l.layers, out));
    EXPECT_EQ(out.depth, 128);
    // (128 − 1) / 16 is 7 after rounding down; one pixel lower, 128 / 16 gives 8. Depth 128 is
    // thus the last one of row 7.
    EXPECT_EQ(out.row, 7);
    // A 32nd of a tile on each axis adds (1/32 + 1/32) × 16 = 1 to the depth.
    f.x = 3.5 + 1.0 / 32;  // one pixel lower
    f.y = 4.5 + 1.0 / 32;
    ASSERT_TRUE(tr::land_figure_sprites(f, world, {}, l.layers, out));
    EXPECT_EQ(out.depth, 129);
    EXPECT_EQ(out.row, 8);
    f.x = 0.0;
    f.y = 0.0;  // depth 0: row −1
    ASSERT_TRUE(tr::land_figure_sprites(f, world, {}, l.layers, out));
    EXPECT_EQ(out.row, -1);
    // Neither NaN, infinity nor a finite number far too large for a pixel position may reach the
    // conversion to an integer, which is undefined in C++ for such values. Each field is put back
    // before the next check, so that only one of them is bad at a time.
    for (const double bad : {std::nan(""), HUGE_VAL, 1e300}) {
        f.x = bad;
        EXPECT_FALSE(tr::land_figure_sprites(f, world, {}, l.layers, out));
        f.x = 1.0;
        f.height = bad;
        EXPECT_FALSE(tr::land_figure_sprites(f, world, {}, l.layers, out));
        f.height = 0.0;
    }
    f.figure = 99;  // undefined
    EXPECT_FALSE(tr::land_figure_sprites(f, world, {}, l.layers, out));
    f.figure = kWalker;
    // The walker's own sheet is gone, so it can only be drawn through the override. Its gfx of 40
    // still counts, now from the ship sheet: 2000 + 40.
    l.layers.sheet_base[3].reset();
    EXPECT_FALSE(tr::land_figure_sprites(f, world, {}, l.layers, out));
    f.has_sheet = true;
    f.sheet = 2;  // the override names the sheet
    ASSERT_TRUE(tr::land_figure_sprites(f, world, {}, l.layers, out));
    EXPECT_EQ(out.commands[1].sprite, kShips + 40u);
}

// Only player 1 has found island 0. Player 0 has not, and player 7 has no entry that says so,
// which counts as not found. Without a viewer (255) everything shows, and so does a figure whose
// island number names no island in the world, be it 0xFFFF or 5.
TEST(LandFigure, FiguresOnIslandsTheViewerHasNotFoundAreHidden) {
    Layers l;
    const auto table = fx::standard_table();
    ts::World world(20, 16);
    ASSERT_TRUE(world.add_island(fx::make_island(1, 2, 2, 4, 4, table.by_id(fx::kGrass)), &table).ok());
    world.islands[0].explored = {false, true};
    tr::FigureInstance f;
    f.x = 3.5;
    f.y = 3.5;
    f.figure = kWalker;
    f.island = 0;
    tr::FigureSprites out;
    const struct {
        std::uint8_t player;
        std::uint16_t island;
        bool drawn;
    } cases[] = {{255, 0, true}, {0, 0, false}, {1, 0, true}, {7, 0, false}, {0, 0xFFFF, true}, {0, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.player) << " " << c.island);
        l.layers.player = c.player;
        f.island = c.island;
        EXPECT_EQ(tr::land_figure_sprites(f, world, {}, l.layers, out), c.drawn);
    }
}

// Ship positions are whole numbers of 4096ths of a tile, so 6.5 becomes 26624. The tests use
// halves and quarters, which convert without loss. The id 5 is also the key under which the smoke
// test files its smoke.
ts::Ship ship(std::uint16_t figure, double x, double y) {
    ts::Ship s;
    s.id = 5;
    s.figure = figure;
    s.fine_x = static_cast<std::int32_t>(x * 4096);
    s.fine_y = static_cast<std::int32_t>(y * 4096);
    s.direction = 3;
    return s;
}

// A ship without a sheet for its hull still returns true, with the hull and the other parts marked
// absent; only a figure that is no ship or is undefined makes the call fail. The package ship is
// the exception: without a base its sprite number is used as it stands, 40003, and with one it
// becomes 45003.
TEST(Ship, HullSpriteByDamagePackageAndShipSheet) {
    Layers l;
    ts::World world(20, 16);
    tr::ShipSprites out;
    struct Case {
        const char* name;
        std::uint16_t figure;
        std::uint32_t hit_points;
        bool ship_sheet;
        bool package_base;
        std::optional<std::uint32_t> hull;
    };
    const std::uint32_t d = 3;
    const Case cases[] = {
        {"whole", kShip, 128, true, false, kShips + d},
        {"half", kShip, 64, true, false, kShips + d},
        {"damaged", kShip, 63, true, false, kShips + 8 + d},
        {"no hit points counts as whole", kShip, 0, true, false, kShips + d},
        {"no ship sheet", kShip, 128, false, false, std::nullopt},
        {"package ship without a base", kPackageShip, 1, false, false, 40000 + d},
        {"package ship with a base", kPackageShip, 1, false, true, kPackage + 40000 + d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both bases are set anew for every case, so no case depends on the one before it.
        l.layers.sheet_base[2] = c.ship_sheet ? std::optional<std::uint32_t>(kShips) : std::nullopt;
        l.layers.sheet_base[0] = c.package_base ? std::optional<std::uint32_t>(kPackage) : std::nullopt;
        ts::Ship s = ship(c.figure, 6.5, 6.5);
        s.hit_points = c.hit_points;
        ASSERT_TRUE(tr::ship_sprites(s, world, {}, l.layers, 0, out));
        EXPECT_EQ(out.hull.present, c.hull.has_value());
        if (c.hull) {
            EXPECT_EQ(out.hull.command.sprite, *c.hull);
        }
        if (!c.ship_sheet) {
            EXPECT_FALSE(out.flag.present || out.wake.present || out.smoke.present);
        }
    }
    EXPECT_FALSE(tr::ship_sprites(ship(kWalker, 1, 1), world, {}, l.layers, 0, out));
    EXPECT_FALSE(tr::ship_sprites(ship(99, 1, 1), world, {}, l.layers, 0, out));
    // Hit points whose × 128 wraps 32 bits still count as whole.
    l.layers.sheet_base[2] = kShips;
    ts::Ship strong = ship(kShip, 6.5, 6.5);
    // 2^26 × 128 is 2^33, which leaves 0 in 32 bits. A product kept that narrow would make this
    // very strong ship look damaged.
    strong.hit_points = 1u << 26;
    ASSERT_TRUE(tr::ship_sprites(strong, world, {}, l.layers, 0, out));
    EXPECT_EQ(out.hull.command.sprite, kShips + d);
}

// For the first 0.3 seconds the splash stays on frame 35, then it starts at 0 and moves on every
// 110 milliseconds. At 2999999 this gives 2699999 / 110000 = 24 after rounding down.
TEST(Ship, ASinkingShipShowsTheSplashAndGoesDown) {
    Layers l;
    ts::World world(20, 16);
    tr::ShipSprites out, afloat;
    ts::Ship s = ship(kShip, 6.5, 6.5);
    // The same ship before it sinks gives the height from which the way down is measured.
    ASSERT_TRUE(tr::ship_sprites(s, world, {}, l.layers, 0, afloat));
    s.sunk = true;
    s.activity = 4;
    s.duration_us = 3000000;  // the type's own time is 0: 3 s
    const struct {
        std::uint32_t elapsed_us;
        std::uint32_t frame;
    } cases[] = {{1, 35}, {299999, 35}, {300000, 0}, {300000 + 110 * 1000 * 7, 7}, {2999999, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed_us);
        s.elapsed_us = c.elapsed_us;
        ASSERT_TRUE(tr::ship_sprites(s, world, {}, l.layers, 0, out));
        ASSERT_TRUE(out.splash.present);
        EXPECT_EQ(out.splash.command.sprite, kEffects + 200 + 36 * 3 + c.frame);
        // The hull goes down 32 pixels a second at this zoom, rounded down: 9 after 0.3 seconds
        // and 34 after 1.07.
        const std::int64_t down = static_cast<std::int64_t>(c.elapsed_us / 1e6 * 32);
        EXPECT_EQ(out.hull.command.y, afloat.hull.command.y + down);
        // What goes under is clipped, but never more than the sprite has. Sprites here are 9 to 13
        // high, so at 34 pixels down the hull is wholly hidden while its y goes on growing.
        EXPECT_EQ(out.hull.command.clip,
                  std::min<std::int64_t>(down, l.atlas.rects[out.hull.command.sprite].height));
        EXPECT_FALSE(out.wake.present);
    }
    // With no time elapsed there is no splash yet, although the ship is already marked as sunk.
    s.elapsed_us = 0;
    ASSERT_TRUE(tr::ship_sprites(s, world, {}, l.layers, 0, out));
    EXPECT_FALSE(out.splash.present);
}

// Cannon smoke on either side of a ship: its sprite faces two directions to
// that side, it lies at the attachment offset turned by the screen direction
// (exact eighths of a turn), and it goes behind the hull on the far side.
TEST(Ship, CannonSmokeOnEitherSideInEveryDirection) {
    Layers l;
    constexpr std::uint16_t kCannonSmoke = 23;
    ta::FigureType smoke = figure(300, 2, 6);
    // Six frames for each direction; the test asks for frame 3, so a mistake in the direction
    // moves the sprite by a multiple of 6.
    smoke.anims = {anim(0, 1, 6, 6)};
    smoke.flag_offset = {0.75, -0.5, 1.25};
    smoke.pos_offset = {5, 0};
    l.table.types[kCannonSmoke] = smoke;
    // The ship's depth offset of 7 and the smoke's vertical offset of 5 are added before they are
    // scaled. At the smallest zoom 16 × 12 / 64 is 3, while scaling each alone would give 1 + 1 =
    // 2.
    l.table.types[kShip].pos_offset = {0, 7};
    std::unordered_map<std::uint32_t, tr::ShipSmoke> smokes;
    l.layers.ship_smoke = &smokes;
    const ts::World world(20, 16);
    const double r = std::sqrt(0.5);
    // Sines of the eight directions in steps of 45 degrees; the cosine is the sine two steps
    // further on. A table gives exact zeros and ones, where std::sin would leave tiny remainders
    // that could tip a floor to the next pixel.
    const double sine[8] = {0, r, 1, r, 0, -r, -1, -r};
    const auto sin8 = [&](std::uint32_t k) { return sine[k & 7]; };
    const auto cos8 = [&](std::uint32_t k) { return sine[(k + 2) & 7]; };
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            for (std::uint8_t direction = 0; direction < 8; ++direction) {
                for (const bool side : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << int(rotation)
                                                    << " dir " << int(direction) << " side " << side);
                    tr::WorldView view;
                    view.zoom = static_cast<tr::Zoom>(zoom);
                    view.rotation = rotation;
                    smokes[5] = tr::ShipSmoke{kCannonSmoke, side, 3};
                    ts::Ship s = ship(kShip, 8.25, 6.5);
                    s.direction = direction;
                    tr::ShipSprites out;
                    ASSERT_TRUE(tr::ship_sprites(s, world, view, l.layers, 0, out));
                    ASSERT_TRUE(out.smoke.present);
                    const std::uint32_t d = (direction + 2u * rotation) & 7u;
                    // Adding 6 modulo 8 is the same as going back two directions, and the other
                    // side is half a turn away. Direction 0 faces 6 on one side and (0 + 8 − 4 +
                    // 6) & 7 = 2 on the other.
                    const std::uint32_t facing = ((direction + 8u - 4u * side + 6u) & 7u);
                    const std::uint32_t sprite = kShips + 300 + 3 + 6 * ((facing + 2u * rotation) % 8u);
                    EXPECT_EQ(out.smoke.command.sprite, sprite);
                    const std::int64_t tw = 64 >> zoom;
                    double px = 0, py = 0;
                    world_pixel(zoom, rotation, 20, 16, s.fine_x / 4096.0, s.fine_y / 4096.0, px, py);
                    const std::uint32_t alpha = (d + 4u * side) & 7u;
                    // For alpha 0 the offset of (0.75, −0.5) turns into big_x = −0.5 and big_y =
                    // 0.75. At the largest zoom that is −1.25 × 32 = 40 pixels to the left and
                    // 0.25 × 16 = 4 pixels up.
                    const double big_x = sin8(alpha) * 0.75 + sin8(alpha + 2) * -0.5;
                    const double big_y = cos8(alpha) * 0.75 + cos8(alpha + 2) * -0.5;
                    const auto w = std::int64_t{l.atlas.rects[sprite].width};
                    const auto h = std::int64_t{l.atlas.rects[sprite].height};
                    EXPECT_EQ(out.smoke.command.x,
                              static_cast<std::int64_t>(std::floor((big_x - big_y) * tw / 2.0 + px)) - w / 2);
                    EXPECT_EQ(
                        out.smoke.command.y,
                        static_cast<std::int64_t>(std::floor(py - (big_x + big_y) * (32 >> zoom) / 2.0)) -
                            static_cast<std::int64_t>(std::trunc(1.25 * tw / 2.0)) - 1 + tw * (7 + 5) / 64 +
                            h);
                    // Directions 0 to 3 on the screen put the first side behind the hull and 4 to
                    // 7 the second, so each direction has smoke behind on exactly one side.
                    EXPECT_EQ(out.smoke_behind, (d < 4) != side);
                }
            }
        }
    }
    // No smoke for another ship, a sunk one, or a figure off the ship sheet.
    tr::ShipSprites out;
    ts::Ship other = ship(kShip, 8.25, 6.5);
    // The smoke filed under 5 is still there, so only the different id keeps it from this ship.
    // The sunk ship below has id 5 again and loses it only by being sunk.
    other.id = 6;
    ASSERT_TRUE(tr::ship_sprites(other, world, {}, l.layers, 0, out));
    EXPECT_FALSE(out.smoke.present);
    ts::Ship sunk = ship(kShip, 8.25, 6.5);
    sunk.sunk = true;
    ASSERT_TRUE(tr::ship_sprites(sunk, world, {}, l.layers, 0, out));
    EXPECT_FALSE(out.smoke.present);
    smokes[5] = tr::ShipSmoke{kSmoke, false, 0};  // sheet 6
    ASSERT_TRUE(tr::ship_sprites(ship(kShip, 8.25, 6.5), world, {}, l.layers, 0, out));
    EXPECT_FALSE(out.smoke.present);
}

// A building type whose idle sign shows after three short cycles.
ta::BuildingType building_type(std::uint32_t id, std::uint32_t size_x, std::uint32_t size_y,
                               std::int32_t production) {
    // The limit of three cycles is what the workshop's wait and the yard's short_cycles are
    // measured against below.
    ta::BuildingType t;
    t.id = id;
    t.size_x = size_x;
    t.size_y = size_y;
    t.kind = fx::kKindBuilding;
    t.production_kind = production;
    t.max_no_raw = 3;
    return t;
}

// An explored 8 x 8 grass island of player 1 at (2, 2) with building `id` at its (3, 3).
bool add_island_with(ts::World& world, const ta::BuildingTable& table, std::uint32_t id) {
    ts::WorldIsland island = fx::make_island(1, 2, 2, 8, 8, table.by_id(fx::kGrass));
    if (!island.map.load(*table.by_id(id), 3, 3, 0, 0, 1, 0, false, 0).ok()) return false;
    // Both players have explored the island, so a sign that player 0 does not see is hidden by
    // ownership alone.
    island.explored = {true, true};
    return world.add_island(std::move(island), &table).ok();
}

// The list is collected once and kept while the production changes underneath, so each call must
// look up the building's present state. Signs are collected even when there is nothing to show at
// the moment.
TEST(BuildingFigures, CollectedPerKindAndDrawnByTheirBuildingsState) {
    Layers l;
    fx::TableBuilder builder;
    ta::BuildingType workshop = building_type(20321, 2, 2, fx::kProdWorkshop);
    workshop.smoke_figures = {kSmoke, 0};
    builder.add(workshop);
    builder.add(fx::kGrass, 1, 1, fx::kKindGround);
    const ta::BuildingTable& table = builder.table;
    ts::World world(20, 16);
    ASSERT_TRUE(add_island_with(world, table, 20321));
    ts::Production p;
    p.island = 0;
    p.x = 3;
    p.y = 3;
    p.in_use = 1;
    p.on = 1;
    p.rate = 10;
    world.set_production(p);

    const std::vector<tr::BuildingFigure> found = tr::collect_building_figures(world, table, l.table);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].role, tr::BuildingFigureRole::status_sign);
    EXPECT_EQ(found[0].figure, kSign);
    EXPECT_DOUBLE_EQ(found[0].x, 2 + 3 + 1.0);  // the footprint's centre, no offset
    EXPECT_EQ(found[1].role, tr::BuildingFigureRole::smoke);
    EXPECT_DOUBLE_EQ(found[1].x, 2 + 3 + 1.0 + 0.5);
    EXPECT_DOUBLE_EQ(found[1].y, 2 + 3 + 1.0 + 0.25);
    EXPECT_DOUBLE_EQ(found[1].height, 1.5);
    // The phase comes from the map tile (5, 5) and keeps equal buildings from moving in step. Here
    // it is 65 + 35 = 100.
    EXPECT_EQ(found[1].phase, (13 * 5 + 7 * 5) % 256);
    EXPECT_EQ(found[1].owner, 1);

    l.layers.player = 1;
    tr::FigureSprites out;
    const tr::BuildingFigure& sign = found[0];
    const tr::BuildingFigure& smoke = found[1];
    // Smoke while it works, white and half seen through.
    ASSERT_TRUE(tr::building_figure_sprites(smoke, world, table, {}, l.layers, 250, out));
    EXPECT_EQ(out.commands[0].mode, 2);
    EXPECT_EQ(out.commands[0].r, 255);
    EXPECT_EQ(out.commands[0].a, 128);
    // The frame changes every 100 units of the clock: 250 / 100 is 2, plus the phase 100 makes
    // 102, and 102 % 8 = 6, so the sprite is 1106.
    EXPECT_EQ(out.commands[0].sprite, kEffects + 100 + (250 / 100 + smoke.phase) % 8);
    // A running workshop below its idle limit shows no sign; at it, sign 1.
    EXPECT_FALSE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
    p.wait = 3;
    world.set_production(p);
    ASSERT_TRUE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 120 + 2 + (sign.phase % 2));
    // Stopped: sign 2 even while switched on, and no smoke.
    p.flags = 0x80;
    world.set_production(p);
    ASSERT_TRUE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 120 + 4 + (sign.phase % 2));
    p.flags = 0;
    // The wait is still 3 here, yet the sign of a switched-off building is expected, so being off
    // comes before being idle.
    p.on = 0;
    world.set_production(p);
    EXPECT_FALSE(tr::building_figure_sprites(smoke, world, table, {}, l.layers, 0, out));
    ASSERT_TRUE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 120 + 0 + (sign.phase % 2));
    // Only the owner sees its signs.
    l.layers.player = 0;
    EXPECT_FALSE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
}

// A yard has its state in a cost building record instead of a production. Two short cycles stay
// below the limit and show nothing, the third brings up the idle sign, and a cleared flag changes
// it to the switched-off sign although the count is still 3.
TEST(BuildingFigures, AYardShortOfMaterialForLongShowsTheIdleSign) {
    Layers l;
    fx::TableBuilder builder;
    builder.add(building_type(20322, 3, 2, 14));
    builder.add(fx::kGrass, 1, 1, fx::kKindGround);
    const ta::BuildingTable& table = builder.table;
    ts::World world(20, 16);
    ASSERT_TRUE(add_island_with(world, table, 20322));
    ts::CostBuilding record;
    record.x = 3;
    record.y = 3;
    record.flag = 1;
    record.short_cycles = 2;
    world.add_cost_building(record);
    const std::vector<tr::BuildingFigure> found = tr::collect_building_figures(world, table, l.table);
    ASSERT_EQ(found.size(), 1u);
    const tr::BuildingFigure& sign = found[0];
    ASSERT_EQ(sign.role, tr::BuildingFigureRole::status_sign);
    l.layers.player = 1;
    tr::FigureSprites out;
    EXPECT_FALSE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out)) << "working";
    world.cost_buildings[0].short_cycles = 3;
    ASSERT_TRUE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 120 + 2 + (sign.phase % 2));
    world.cost_buildings[0].flag = 0;
    ASSERT_TRUE(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 120 + 0 + (sign.phase % 2));
}

TEST(BuildingFigures, OreMountainsHouseAndMarketSigns) {
    Layers l;
    for (const std::uint16_t n : {std::uint16_t{47}, std::uint16_t{56}, std::uint16_t{57}}) {
        // Each figure takes nine sprites from 300 + n on, so those of 56 and 57 overlap: 356 to
        // 364 and 357 to 365. The role and the figure number have to be checked too, as a sprite
        // number alone may fit both.
        ta::FigureType t = figure(300 + n, 6, 0);
        t.anims = {anim(0, 1, 3, 0), anim(3, 1, 3, 0), anim(6, 1, 3, 0)};
        l.table.types[n] = t;
    }
    fx::TableBuilder builder;
    const auto type = [](std::uint32_t id, std::int32_t production, double unit_offset) {
        ta::BuildingType t;
        t.id = id;
        t.size_x = 2;
        t.size_y = 2;
        t.kind = fx::kKindBuilding;
        t.production_kind = production;
        t.unit_offset = unit_offset;
        return t;
    };
    builder.add(type(20401, 12, 1.5));               // a mine on ore
    builder.add(type(20402, fx::kProdHouse, 0.0));   // a house
    builder.add(type(20403, fx::kProdMarket, 0.0));  // a market without a flag figure
    builder.add(fx::kGrass, 1, 1, fx::kKindGround);
    const ta::BuildingTable& table = builder.table;
    ts::World world(20, 16);
    ts::WorldIsland island = fx::make_island(1, 2, 2, 10, 10, table.by_id(fx::kGrass));
    ASSERT_TRUE(island.map.load(*table.by_id(20401), 1, 1, 0, 0, 255, 0, false, 0).ok());
    ASSERT_TRUE(island.map.load(*table.by_id(20402), 5, 1, 0, 0, 1, 0, false, 0).ok());
    ASSERT_TRUE(island.map.load(*table.by_id(20403), 1, 5, 0, 0, 1, 0, false, 0).ok());
    ta::IslandHeader::Deposit ore;
    ore.kind = 2;
    ore.x = 1;
    ore.y = 1;
    // Only player 0 knows the ore, while only player 1 has found the island. This shows that a
    // mountain depends on knowing the deposit and not on exploration.
    ore.known.insert(0);
    island.deposits.push_back(ore);
    ta::IslandHeader::Deposit elsewhere = ore;
    elsewhere.x = 7;  // on no mine: no mountain
    island.deposits.push_back(elsewhere);
    island.explored = {false, true};  // player 0 has not found the island
    ASSERT_TRUE(world.add_island(std::move(island), &table).ok());
    ts::House house;
    house.island = 0;
    house.x = 5;
    house.y = 1;
    world.add_house(house);
    ts::Production market;
    market.island = 0;
    market.x = 1;
    market.y = 5;
    market.in_use = 1;
    world.set_production(market);

    const std::vector<tr::BuildingFigure> found = tr::collect_building_figures(world, table, l.table);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].role, tr::BuildingFigureRole::house_sign);
    EXPECT_EQ(found[1].role, tr::BuildingFigureRole::market_sign);
    EXPECT_EQ(found[1].figure, 47);
    // The mountain stands last although its mine was placed first, at (1, 1); house and market
    // signs come before the ore. It takes its owner from the mine, 255, and its height from the
    // mine's unit offset.
    const tr::BuildingFigure& mountain = found[2];
    EXPECT_EQ(mountain.role, tr::BuildingFigureRole::ore_mountain);
    EXPECT_EQ(mountain.figure, 57);
    EXPECT_EQ(mountain.owner, 255);
    EXPECT_DOUBLE_EQ(mountain.x, 2 + 1 + 1.0);
    EXPECT_DOUBLE_EQ(mountain.height, 1.5);

    tr::FigureSprites out;
    // The mountain shows on an island the viewer has not explored when it
    // knows the deposit; not to a player who does not, nor without a viewer.
    l.layers.player = 0;
    ASSERT_TRUE(tr::building_figure_sprites(mountain, world, table, {}, l.layers, 450, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 357 + (450 / 100 + mountain.phase) % 3);
    l.layers.player = 1;
    EXPECT_FALSE(tr::building_figure_sprites(mountain, world, table, {}, l.layers, 450, out));
    l.layers.player = 255;
    EXPECT_FALSE(tr::building_figure_sprites(mountain, world, table, {}, l.layers, 450, out));

    // House signs by the disaster bits (the low two) of the house's services.
    l.layers.player = 255;
    const tr::BuildingFigure& sign = found[0];
    // The second bit wins when both are set, so 3 shows the same sign as 2. The value 4 has
    // neither of the two bits and shows none.
    const struct {
        std::uint64_t services;
        std::optional<std::uint32_t> anim;
    } signs[] = {{0, std::nullopt}, {1, 0}, {2, 1}, {3, 1}, {4, std::nullopt}};
    for (const auto& c : signs) {
        SCOPED_TRACE(c.services);
        world.house(0, 5, 1)->services = c.services;
        ASSERT_EQ(tr::building_figure_sprites(sign, world, table, {}, l.layers, 0, out), c.anim.has_value());
        if (c.anim) {
            EXPECT_EQ(out.commands[0].sprite, kEffects + 356 + 3 * *c.anim + sign.phase % 3);
        }
    }
    // The market's sign only while it is stopped, and only to its owner.
    const tr::BuildingFigure& market_sign = found[1];
    l.layers.player = 1;
    EXPECT_FALSE(tr::building_figure_sprites(market_sign, world, table, {}, l.layers, 0, out));
    market.flags = 0x80;
    world.set_production(market);
    ASSERT_TRUE(tr::building_figure_sprites(market_sign, world, table, {}, l.layers, 0, out));
    EXPECT_EQ(out.commands[0].sprite, kEffects + 347 + 6 + market_sign.phase % 3);
    l.layers.player = 0;
    EXPECT_FALSE(tr::building_figure_sprites(market_sign, world, table, {}, l.layers, 0, out));
}

TEST(FigurePoints, TextPointAndAttachPoints) {
    tr::WorldView view;
    view.width = 20;
    view.height = 16;
    std::int32_t x = 0, y = 0;
    tr::text_figure_point(view, 3.5, 4.5, 1.0, x, y);
    // The ground point is at depth 128; a height of 1.0 lifts it by 32 pixels, and one more is
    // taken off as for figures, which gives 95.
    EXPECT_EQ(y, 128 - 33);
    // The map's height of 16 shifts x so that the far corner of the map does not become negative:
    // 32 × 15 = 480.
    EXPECT_EQ(x, 32 * (16 + 3.5 - 4.5));

    const auto table = fx::standard_table();
    ts::WorldIsland island = fx::make_island(1, 10, 20, 8, 8);
    ta::FigureType flag;
    flag.flag_offset = {1.0, 0.5, 0.0};
    const ta::BuildingType& market = *table.by_id(fx::kMarket);  // 3 × 2
    // The flag offset turns about the footprint's centre, (x, y) becoming (−y, x) at each step:
    // (1, 0.5), (−0.5, 1), (−1, −0.5), (0.5, −1). At odd rotations the 3 × 2 footprint lies the
    // other way, so its half sizes swap too. Rotation 1 gives 12 + 1.0 − 0.5 = 12.5.
    const struct {
        std::uint8_t rotation;
        double x, y;
    } cases[] = {{0, 10 + 2 + 1.5 + 1.0, 20 + 3 + 1.0 + 0.5},
                 {1, 10 + 2 + 1.0 - 0.5, 20 + 3 + 1.5 + 1.0},
                 {2, 10 + 2 + 1.5 - 1.0, 20 + 3 + 1.0 - 0.5},
                 {3, 10 + 2 + 1.0 + 0.5, 20 + 3 + 1.5 - 1.0}};
    for (const auto& c : cases) {
        double ax = 0, ay = 0;
        tr::building_attach_point(island, market, 2, 3, c.rotation, flag, ax, ay);
        EXPECT_DOUBLE_EQ(ax, c.x) << int(c.rotation);
        EXPECT_DOUBLE_EQ(ay, c.y) << int(c.rotation);
    }
}

}  // namespace
}  // namespace tavro_test::render
