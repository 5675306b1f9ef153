#pragma once

// SDL's software renderer drawing into an RGBA32 surface cleared to black,
// and the picture it holds.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "render/sprite_atlas.h"

namespace tavro_test::render {

struct SoftwareSurface {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    SoftwareSurface(int w, int h) {
        surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_RGBA32);
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    ~SoftwareSurface() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    SoftwareSurface(const SoftwareSurface&) = delete;
    SoftwareSurface& operator=(const SoftwareSurface&) = delete;

    tavro::render::RgbaImage picture() {
        SDL_FlushRenderer(renderer);
        tavro::render::RgbaImage image{surface->w, surface->h, {}};
        const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            image.pixels.insert(image.pixels.end(), bytes + static_cast<std::size_t>(y) * surface->pitch,
                                bytes + static_cast<std::size_t>(y) * surface->pitch + surface->w * 4);
        }
        return image;
    }
};

}  // namespace tavro_test::render
