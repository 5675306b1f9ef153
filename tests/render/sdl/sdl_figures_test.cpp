// Figures through SDL's software renderer: a walker with its shadow and a crop
// cut, and a hull with its flag, as the figure formulas place the decoded
// sprites.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/figure_sprites.h"
#include "render/sdl/sdl_sprite_renderer.h"
#include "tests/render/figure_art.h"
#include "tests/render/scene.h"
#include "tests/render/sdl/software_surface.h"

namespace {

using namespace tavro_test::render;

constexpr int kSize = 96;

// A picture of kSize x kSize, cleared to black.
struct Canvas : SoftwareSurface {
    Canvas() : SoftwareSurface(kSize, kSize) {}
};

// Runs 3 zooms x 4 rotations x 8 directions x 2 crop cuts, 192 pictures. The expected one is
// pasted from the decoded art with the placement worked out again here, so a change to the figure
// formulas has to be made in both places.
TEST(SdlFigures, WalkersWithShadowAndCropAsTheFormulasPlaceThem) {
    const FigureArt& art = FigureArt::get();
    const tr::WorldLayers layers = art.layers();
    const ts::World world(12, 12);
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            for (std::uint8_t direction = 0; direction < 8; ++direction) {
                for (const std::uint16_t cut : {std::uint16_t{0}, std::uint16_t{128}}) {
                    SCOPED_TRACE(testing::Message()
                                 << zoom << " " << int{rotation} << " " << int{direction} << " " << cut);
                    tr::WorldView view;
                    view.zoom = static_cast<tr::Zoom>(zoom);
                    view.rotation = rotation;
                    tr::FigureInstance f;
                    f.x = 4.6;
                    f.y = 7.2;
                    f.figure = kArtWalker;
                    f.frame = 3;
                    f.direction = direction;
                    f.height = 0.56;
                    f.crop_cut = cut;
                    tr::FigureSprites out;
                    ASSERT_TRUE(tr::land_figure_sprites(f, world, view, layers, out));
                    double px = 0, py = 0;
                    // project_point is given the world's 12 x 12 size, which the view passed to
                    // land_figure_sprites leaves unset.
                    tr::WorldView sized = view;
                    sized.width = 12;
                    sized.height = 12;
                    tr::project_point(sized, f.x, f.y, px, py);
                    const std::int64_t tw = 64 >> zoom;
                    // Four frames per direction, and a quarter turn of the view shifts the
                    // direction by two: direction 7 at rotation 1 is (7 + 2) % 8 = 1, so the
                    // sprite is walkers() + 3 + 4.
                    const std::uint32_t sprite = art.walkers() + 3 + ((direction + 2 * rotation) % 8) * 4;
                    const std::uint32_t shadow = art.shadows();
                    const std::int64_t c = std::int64_t{art.height[sprite]} * cut / 256;
                    // Truncated to whole pixels: 0.56 * 64 / 2 = 17.92 gives 17, and the smaller
                    // zooms give 8 and 4.
                    const std::int64_t lift = static_cast<std::int64_t>(std::trunc(0.56 * tw / 2));
                    // Puts the figure's projected point at column 48, row 64 of the 96-pixel
                    // picture.
                    const std::int64_t ox = floor_pixel(px) - kSize / 2, oy = floor_pixel(py) - kSize * 2 / 3;
                    tr::RgbaImage expected = blank(kSize, kSize);
                    const std::int64_t sh = art.height[shadow];
                    // The shadow is pasted first so that the walker covers it. The crop cut moves
                    // it up by c rows, and sh - sh / 2 takes the larger half of an odd height, 4
                    // of 7.
                    art.paste(expected, shadow, floor_pixel(px) - art.width[shadow] / 2 - ox,
                              floor_pixel(py) - lift - 1 + sh - sh / 2 - c - oy, 0, true);
                    // Multiplying comes before dividing, and the division truncates towards zero:
                    // the two offsets are 5 and -3 at tile width 64, 2 and -1 at 32, 1 and 0 at
                    // 16.
                    art.paste(expected, sprite, floor_pixel(px) - art.width[sprite] / 2 - ox,
                              floor_pixel(py) + tw * 5 / 64 - lift - 1 + tw * -3 / 64 - oy, c);

                    Canvas canvas;
                    ASSERT_NE(canvas.renderer, nullptr) << SDL_GetError();
                    tr::SdlSpriteRenderer renderer(canvas.renderer);
                    ASSERT_TRUE(renderer.upload(art.atlas).ok());
                    // Entries from out.count on are not part of the figure and must not be drawn.
                    renderer.draw(
                        std::vector<tr::DrawCommand>(out.commands.begin(), out.commands.begin() + out.count),
                        static_cast<double>(ox), static_cast<double>(oy), 1.0);
                    expect_same_picture(canvas.picture(), expected,
                                        "sdl_walker_z" + std::to_string(zoom) + "_r" +
                                            std::to_string(rotation) + "_d" + std::to_string(direction) +
                                            "_c" + std::to_string(cut),
                                        1);
                }
            }
        }
    }
}

}  // namespace
