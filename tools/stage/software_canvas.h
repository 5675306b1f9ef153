#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// SDL's software renderer drawing into an RGBA surface, and the picture it holds.
struct SoftwareCanvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    SoftwareCanvas() = default;
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;
    ~SoftwareCanvas() {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_DestroySurface(surface);
    }

    // False, with SDL's reason on standard error, when either cannot be made.
    bool open(int width, int height) {
        surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGBA32);
        if (surface != nullptr) renderer = SDL_CreateSoftwareRenderer(surface);
        if (renderer == nullptr)
            std::fprintf(stderr, "tavrolan-stage: software renderer: %s\n", SDL_GetError());
        return renderer != nullptr;
    }

    // The rows of the picture, without the surface's padding.
    std::vector<std::uint8_t> pixels() const {
        SDL_FlushRenderer(renderer);
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels);
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(surface->w) * surface->h * 4);
        for (int y = 0; y < surface->h; ++y) {
            out.insert(out.end(), row + static_cast<std::size_t>(y) * surface->pitch,
                       row + static_cast<std::size_t>(y) * surface->pitch + surface->w * 4);
        }
        return out;
    }
};
