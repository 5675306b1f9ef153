// Figures drawn into pictures: the commands of a figure blitted must give
// exactly its decoded sprites pasted where the figure formulas put them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "render/figure_sprites.h"
#include "sim/world/house.h"
#include "sim/world/world.h"
#include "tests/render/figure_art.h"
#include "tests/render/scene.h"

namespace {

using namespace tavro_test::render;

// Side of the square test map, in cells. Positions used below, about 5 to 7, stay inside it, and
// with equal sides the map keeps its measure when turned.
constexpr std::uint32_t kWorldSize = 12;

// sin(k π/4), exact.
double sin8(std::uint32_t k) {
    // The table holds exact zeros and ones, where std::sin near π leaves a tiny remainder that
    // could tip a floored pixel by one.
    constexpr double r = 0.70710678118654752440;
    constexpr double table[8] = {0, r, 1, r, 0, -r, -1, -r};
    // The mask wraps the index, so sin8(k + 2) serves as the cosine: k = 7 gives entry 1.
    return table[k & 7];
}

// World pixels of a position on the square map.
void pixel(unsigned zoom, std::uint8_t rotation, double x, double y, double& px, double& py) {
    world_pixel(zoom, rotation, kWorldSize, kWorldSize, x, y, px, py);
}

// `zoom` runs from 0 to 2 in these tests, with a tile width of 64 >> zoom pixels: 64, 32, 16.
tr::WorldView view_of(unsigned zoom, std::uint8_t rotation) {
    tr::WorldView v;
    v.zoom = static_cast<tr::Zoom>(zoom);
    v.rotation = rotation;
    return v;
}

// Only the first `count` entries of the command array belong to the figure, so the rest must not
// reach the blitter.
std::vector<tr::DrawCommand> commands(const tr::FigureSprites& f) {
    return std::vector<tr::DrawCommand>(f.commands.begin(), f.commands.begin() + f.count);
}

// The tuple holds zoom, map rotation and crop cut, in the order the test unpacks them and the
// suite below supplies them.
class WalkerPicture : public testing::TestWithParam<std::tuple<unsigned, std::uint8_t, std::uint16_t>> {};

// A walker in every direction: its shadow in black at α 128 under it, then
// the sprite the animation names; with a crop cut of 128 only its upper half
// and the shadow raised by that much.
TEST_P(WalkerPicture, ShadowAndSpriteWhereTheFormulasPutThem) {
    const auto [zoom, rotation, cut] = GetParam();
    const FigureArt& art = FigureArt::get();
    const tr::WorldLayers layers = art.layers();
    const ts::World world(kWorldSize, kWorldSize);
    const std::int64_t tw = 64 >> zoom;
    for (std::uint8_t direction = 0; direction < 8; ++direction) {
        SCOPED_TRACE(int{direction});
        // Frame 2 and a position off the pixel grid make a wrong frame step or a wrong rounding
        // show up in the picture.
        tr::FigureInstance f;
        f.x = 5.37;
        f.y = 6.81;
        f.figure = kArtWalker;
        f.frame = 2;
        f.direction = direction;
        f.height = 0.56;
        f.crop_cut = cut;
        tr::FigureSprites out;
        ASSERT_TRUE(tr::land_figure_sprites(f, world, view_of(zoom, rotation), layers, out));

        double px = 0, py = 0;
        pixel(zoom, rotation, f.x, f.y, px, py);
        // Base, then frame times `add`, then direction times the 4 frames per direction. A quarter
        // turn of the map counts as two of the eight directions: direction 3 at rotation 1 gives
        // (3 + 2) % 8 = 5, so sprite 5 * 4 + 2 = 22.
        const std::uint32_t sprite = art.walkers() + 0 + 0 + 2 * 1 + ((direction + 2 * rotation) % 8) * 4;
        const std::uint32_t shadow = art.shadows();
        const std::int64_t h = art.height[sprite];
        // The cut is in 256ths of the sprite height: these walker frames are 16 rows high, so 128
        // takes off 8.
        const std::int64_t c = h * cut / 256;
        // One unit of height is half a tile width on screen, truncated: 17.92, 8.96 and 4.48
        // become 17, 8 and 4 over the three zooms.
        const std::int64_t lift = static_cast<std::int64_t>(std::trunc(0.56 * tw / 2));
        // The second part of `pos_offset`, 5, scales with the tile width in whole numbers: 5, 2
        // and 1 pixels. It moves both the sprite and the depth.
        const std::int64_t d = floor_pixel(py) + tw * 5 / 64;
        // The small picture starts 40 pixels left of the anchor and 60 above it. Expected and
        // actual must share this origin to be comparable.
        const std::int64_t ox = floor_pixel(px) - 40, oy = floor_pixel(py) - 60;
        tr::RgbaImage expected = blank(80, 80);
        const std::int64_t sh = art.height[shadow];
        // Pasted before the walker so that it lies underneath. paste() takes a bottom edge, so
        // adding sh - sh / 2 centres the shadow on the ground point: with 5 rows the bottom is 3
        // lower. It ignores `pos_offset` and keeps its own rows uncut.
        art.paste(expected, shadow, floor_pixel(px) - art.width[shadow] / 2 - ox,
                  floor_pixel(py) - lift - 1 + sh - sh / 2 - c - oy, 0, true);
        // The bottom edge passed is that of the uncut sprite; paste() drops the lowest c rows, so
        // the upper part stays where it was. The first part of `pos_offset`, -3, shifts the sprite
        // vertically but not the depth, and truncates towards zero: -3, -1, 0.
        art.paste(expected, sprite, floor_pixel(px) - art.width[sprite] / 2 - ox,
                  d - lift - 1 + tw * -3 / 64 - oy, c);

        tr::RgbaImage actual = blank(80, 80);
        tr::blit_draw_list(commands(out), art.atlas, actual, static_cast<int>(ox), static_cast<int>(oy));
        expect_same_picture(actual, expected,
                            "walker_z" + std::to_string(zoom) + "_r" + std::to_string(rotation) + "_d" +
                                std::to_string(direction) + "_c" + std::to_string(cut));
        // Depth comes from the ground point, so neither lift nor crop may change it.
        EXPECT_EQ(out.depth, d);
    }
}

// 3 zooms, 4 rotations and 2 cuts make 24 cases, each going through 8 directions.
INSTANTIATE_TEST_SUITE_P(EveryZoomRotationAndCut, WalkerPicture,
                         testing::Combine(testing::Values(0u, 1u, 2u),
                                          testing::Values(std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2},
                                                          std::uint8_t{3}),
                                          testing::Values(std::uint16_t{0}, std::uint16_t{128})));

// Player 0 exists so that a ship can name an owner; without one no flag is expected, as the splash
// test shows.
ts::World ship_world() {
    ts::World world(kWorldSize, kWorldSize);
    world.players.resize(1);
    world.players[0].colour = 0;
    return world;
}

// A hull in each of 8 directions with its owner's flag at the mast.
TEST(ShipPicture, HullsInEightDirectionsWithTheirFlags) {
    const FigureArt& art = FigureArt::get();
    const tr::WorldLayers layers = art.layers();
    const ts::World world = ship_world();
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (std::uint8_t rotation : {std::uint8_t{0}, std::uint8_t{3}}) {
            const std::int64_t tw = 64 >> zoom, half = (32 >> zoom) / 2;
            for (std::uint8_t direction = 0; direction < 8; ++direction) {
                SCOPED_TRACE(testing::Message() << zoom << " " << int{rotation} << " " << int{direction});
                ts::Ship ship;
                ship.id = 1;
                ship.figure = kArtShip;
                ship.owner = 0;
                ship.direction = direction;
                // Fine positions count 4096 to a cell, so this is about 5.30; the expected side
                // divides by 4096.0 to keep the fraction.
                ship.fine_x = 4096 * 5 + 1234;
                ship.fine_y = 4096 * 6 + 777;
                tr::ShipSprites parts;
                ASSERT_TRUE(tr::ship_sprites(ship, world, view_of(zoom, rotation), layers, 0, parts));
                ASSERT_TRUE(parts.hull.present);
                ASSERT_TRUE(parts.flag.present);

                double px = 0, py = 0;
                pixel(zoom, rotation, ship.fine_x / 4096.0, ship.fine_y / 4096.0, px, py);
                // Same turning rule as for walkers, but with one sprite per direction: direction 5
                // at rotation 3 gives 11 & 7 = 3, the fourth hull.
                const std::uint32_t d = (direction + 2u * rotation) & 7;
                const std::int64_t k = floor_pixel(py) + tw * -4 / 64;
                const std::uint32_t hull = art.ships() + 0 + 1 * d;
                const std::uint32_t flag = art.ships() + 8;
                // The flag's offset lies along a heading a quarter turn on from the hull's, hence
                // the extra 2.
                const std::uint32_t g = (direction + 2u * rotation + 2) & 7;
                const double f = 0.75;
                const std::int64_t ox = floor_pixel(px) - 60, oy = floor_pixel(py) - 80;
                tr::RgbaImage expected = blank(120, 120);
                // Both parts of the ship's `pos_offset` act vertically here, -4 through k and 2 on
                // top, while the depth below takes the -4 alone.
                art.paste(expected, hull, floor_pixel(px) - art.width[hull] / 2 - ox,
                          k + tw * 2 / 64 - 1 - oy);
                // The 0.75 cell offset is projected before flooring, since px and py carry
                // fractions. Direction 0 at rotation 0 and zoom 0 has g = 2: 0.75 * 32 = 24 pixels
                // right and 0.75 * 16 = 12 up. The mast height 1.5 then lifts it 48 more. Adding
                // the flag's height turns paste()'s bottom edge into a top edge, so the flag hangs
                // down from the mast point.
                art.paste(expected, flag,
                          floor_pixel(px + (sin8(g) - sin8(g + 2)) * f * tw / 2) - art.width[flag] / 2 - ox,
                          floor_pixel(py - (sin8(g + 2) + sin8(g)) * f * half) -
                              static_cast<std::int64_t>(std::trunc(1.5 * tw / 2)) - 1 + tw * -4 / 64 +
                              art.height[flag] - oy);
                tr::RgbaImage actual = blank(120, 120);
                tr::blit_draw_list(commands(parts.figure()), art.atlas, actual, static_cast<int>(ox),
                                   static_cast<int>(oy));
                expect_same_picture(actual, expected,
                                    "ship_z" + std::to_string(zoom) + "_r" + std::to_string(rotation) + "_d" +
                                        std::to_string(direction));
                EXPECT_EQ(parts.depth, k);
            }
        }
    }
}

// A sinking hull a tenth of a second in: moved down and clipped, behind the
// splash's last frame.
TEST(ShipPicture, SplashEarlyInTheSinking) {
    const FigureArt& art = FigureArt::get();
    const tr::WorldLayers layers = art.layers();
    const ts::World world = ship_world();
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        const std::int64_t tw = 64 >> zoom;
        ts::Ship ship;
        ship.figure = kArtShip;
        ship.direction = 5;
        ship.fine_x = 4096 * 5;
        ship.fine_y = 4096 * 6;
        ship.sunk = true;
        ship.activity = 4;
        ship.elapsed_us = 100000;
        ship.duration_us = 3000000;
        tr::ShipSprites parts;
        ASSERT_TRUE(tr::ship_sprites(ship, world, view_of(zoom, 0), layers, 0, parts));
        ASSERT_TRUE(parts.splash.present);
        ASSERT_FALSE(parts.flag.present);  // no owner
        double px = 0, py = 0;
        pixel(zoom, 0, 5, 6, px, py);
        const std::uint32_t hull = art.ships() + 5;
        // The splash starts at `gfx` 8 in the effects sheet, with 36 frames per direction:
        // direction 5, frame 35 is sprite 8 + 180 + 35 = 223.
        const std::uint32_t splash = art.effects() + 8 + 36 * 5 + 35;
        // Sinking goes at half a tile width per second: 0.1 s gives 3.2, 1.6 and 0.8 pixels,
        // truncated to 3, 1 and 0, so at the farthest zoom the hull has not moved yet.
        const std::int64_t s = static_cast<std::int64_t>(std::trunc(100000 / 1e6 * tw / 2));
        const std::int64_t ox = floor_pixel(px) - 60, oy = floor_pixel(py) - 80;
        tr::RgbaImage expected = blank(120, 120);
        // Moving down by s and cutting s rows cancel at the lower edge, which stays put while the
        // hull slips beneath it.
        art.paste(expected, hull, floor_pixel(px) - art.width[hull] / 2 - ox,
                  floor_pixel(py) + tw * -4 / 64 + tw * 2 / 64 - 1 + s - oy,
                  std::min<std::int64_t>(s, art.height[hull]));
        // Pasted last to cover the hull, and placed from the bare ground point without the ship's
        // `pos_offset`.
        art.paste(expected, splash, floor_pixel(px) - art.width[splash] / 2 - ox, floor_pixel(py) - 1 - oy);
        tr::RgbaImage actual = blank(120, 120);
        tr::blit_draw_list(commands(parts.figure()), art.atlas, actual, static_cast<int>(ox),
                           static_cast<int>(oy));
        expect_same_picture(actual, expected, "splash_z" + std::to_string(zoom));
    }
}

// A working workshop's smoke: white seen through at α 128, over its frame.
TEST(BuildingFigurePicture, SmokeOfAWorkingWorkshop) {
    const FigureArt& art = FigureArt::get();
    tr::WorldLayers layers = art.layers();
    ts::World world(kWorldSize, kWorldSize);
    ts::Production p;
    p.island = 0;
    p.x = 2;
    p.y = 3;
    p.in_use = 1;
    p.on = 1;
    p.rate = 5;
    world.set_production(p);
    // Island and cell match the production record above, which ties the smoke to its workshop; the
    // drawn position is separate.
    tr::BuildingFigure smoke;
    smoke.role = tr::BuildingFigureRole::smoke;
    smoke.x = 4.75;
    smoke.y = 5.5;
    smoke.height = 1.25;
    smoke.figure = kArtSmoke;
    smoke.owner = 0;
    smoke.phase = 77;
    smoke.island = 0;
    smoke.cell_x = 2;
    smoke.cell_y = 3;
    const ta::BuildingTable none;
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << zoom << " " << int{rotation});
            const std::int64_t tw = 64 >> zoom;
            tr::FigureSprites out;
            ASSERT_TRUE(
                tr::building_figure_sprites(smoke, world, none, view_of(zoom, rotation), layers, 1234, out));
            ASSERT_EQ(out.count, 1);
            EXPECT_EQ(out.commands[0].mode, 2);
            double px = 0, py = 0;
            pixel(zoom, rotation, smoke.x, smoke.y, px, py);
            // At 100 ms a frame, time 1234 is step 12; the phase adds 77 and 89 % 8 picks frame 1.
            // Map rotation plays no part, as the animation has 0 rotations.
            const std::uint32_t sprite = art.effects() + (1234 / 100 + 77) % 8;
            const std::int64_t ox = floor_pixel(px) - 40, oy = floor_pixel(py) - 80;
            tr::RgbaImage expected = blank(80, 100);
            // A grey ground shows the mixing.
            for (std::size_t i = 0; i < expected.pixels.size(); i += 4) expected.pixels[i] = 90;
            // Copied before the paste, so both pictures mix over the same ground.
            tr::RgbaImage actual = expected;
            // Height 1.25 lifts the smoke by 40, 20 or 10 pixels.
            art.paste(expected, sprite, floor_pixel(px) - art.width[sprite] / 2 - ox,
                      floor_pixel(py) - static_cast<std::int64_t>(std::trunc(1.25 * tw / 2)) - 1 - oy, 0,
                      false, 128);
            tr::blit_draw_list(commands(out), art.atlas, actual, static_cast<int>(ox), static_cast<int>(oy));
            expect_same_picture(actual, expected,
                                "smoke_z" + std::to_string(zoom) + "_r" + std::to_string(rotation));
        }
    }
    // Switched off: no smoke.
    p.on = 0;
    // Island and cell are unchanged, so the switch is the record's only difference.
    world.set_production(p);
    tr::FigureSprites out;
    EXPECT_FALSE(tr::building_figure_sprites(smoke, world, none, {}, layers, 0, out));
}

}  // namespace
