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

namespace {

using namespace tavro_test::render;

constexpr int kSize = 96;

// An RGBA32 surface with SDL's software renderer, cleared to black.
struct Canvas {
    SDL_Surface* surface = SDL_CreateSurface(kSize, kSize, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    Canvas() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    ~Canvas() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    tr::RgbaImage picture() {
        SDL_FlushRenderer(renderer);
        tr::RgbaImage image{surface->w, surface->h, {}};
        const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            image.pixels.insert(image.pixels.end(), bytes + static_cast<std::size_t>(y) * surface->pitch,
                                bytes + static_cast<std::size_t>(y) * surface->pitch + surface->w * 4);
        }
        return image;
    }
};

std::int64_t fl(double v) {
    return static_cast<std::int64_t>(std::floor(v));
}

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
                    tr::WorldView sized = view;
                    sized.width = 12;
                    sized.height = 12;
                    tr::project_point(sized, f.x, f.y, px, py);
                    const std::int64_t tw = 64 >> zoom;
                    const std::uint32_t sprite = art.walkers() + 3 + ((direction + 2 * rotation) % 8) * 4;
                    const std::uint32_t shadow = art.shadows();
                    const std::int64_t c = std::int64_t{art.height[sprite]} * cut / 256;
                    const std::int64_t lift = static_cast<std::int64_t>(std::trunc(0.56 * tw / 2));
                    const std::int64_t ox = fl(px) - kSize / 2, oy = fl(py) - kSize * 2 / 3;
                    tr::RgbaImage expected = blank(kSize, kSize);
                    const std::int64_t sh = art.height[shadow];
                    art.paste(expected, shadow, fl(px) - art.width[shadow] / 2 - ox,
                              fl(py) - lift - 1 + sh - sh / 2 - c - oy, 0, true);
                    art.paste(expected, sprite, fl(px) - art.width[sprite] / 2 - ox,
                              fl(py) + tw * 5 / 64 - lift - 1 + tw * -3 / 64 - oy, c);

                    Canvas canvas;
                    ASSERT_NE(canvas.renderer, nullptr) << SDL_GetError();
                    tr::SdlSpriteRenderer renderer(canvas.renderer);
                    ASSERT_TRUE(renderer.upload(art.atlas).ok());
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
