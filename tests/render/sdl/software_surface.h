/*
 * Pairs an SDL surface with the software renderer that draws into it and reads the result back.
 * The constructor reports a failed creation as a test failure; tests draw through renderer, and
 * picture flushes the queued draws before it copies pixels.
 */
#pragma once

// SDL's software renderer drawing into a surface (RGBA32 unless told
// otherwise) cleared to black, and the picture it holds in RGBA.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "render/sprite_atlas.h"

namespace tavro_test::render {

struct SoftwareSurface {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    SoftwareSurface(int w, int h, SDL_PixelFormat format = SDL_PIXELFORMAT_RGBA32) {
        surface = SDL_CreateSurface(w, h, format);
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    ~SoftwareSurface() {
        // The renderer draws into the surface, so it goes first.
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    SoftwareSurface(const SoftwareSurface&) = delete;
    SoftwareSurface& operator=(const SoftwareSurface&) = delete;

    tavro::render::RgbaImage picture() {
        SDL_FlushRenderer(renderer);
        if (surface->format != SDL_PIXELFORMAT_RGBA32) {
            SDL_Surface* converted = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32);
            EXPECT_NE(converted, nullptr) << SDL_GetError();
            // The recursive call reads the member, so the converted surface takes its place for
            // that long. The second swap puts back the surface the renderer still draws into.
            std::swap(surface, converted);
            tavro::render::RgbaImage image = picture();
            std::swap(surface, converted);
            SDL_DestroySurface(converted);
            return image;
        }
        tavro::render::RgbaImage image{surface->w, surface->h, {}};
        const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            // Rows are copied one at a time because pitch may exceed w * 4; the image holds its
            // rows without padding.
            image.pixels.insert(image.pixels.end(), bytes + static_cast<std::size_t>(y) * surface->pitch,
                                bytes + static_cast<std::size_t>(y) * surface->pitch + surface->w * 4);
        }
        return image;
    }
};

}  // namespace tavro_test::render
