/*
 * Puts one zoom level's prepared graphics on a sprite renderer and hands the two back together.
 * The level arrives either owned or kept, and that alone decides whether the atlas pixels are
 * dropped during the upload or left for reuse. Both routes end with the graphics held by shared
 * pointer beside the renderer, and a failed upload returns before that pair leaves the function.
 */
#include "render/sdl/install_graphics.h"

#include <chrono>
#include <cstdio>

namespace tavro::render {

namespace hc = halvkit::core;

const char* zoom_name(Zoom zoom) {
    static constexpr const char* kNames[3] = {"GFX", "MGFX", "SGFX"};
    return kNames[zoom_shift(zoom)];
}

hc::Result<InstalledGraphics> install_graphics(SDL_Renderer* renderer, Zoom zoom, PreparedLevel prepared,
                                               std::unique_ptr<SdlSpriteRenderer> made) {
    if (!prepared.own && !prepared.kept) return hc::Error{hc::ErrorKind::invalid, "no graphics prepared"};
    InstalledGraphics installed;
    installed.renderer = made ? std::move(made) : std::make_unique<SdlSpriteRenderer>(renderer);
    const auto start = std::chrono::steady_clock::now();
    // A level made for an earlier screen took nothing to make now.
    const bool made_earlier = prepared.made_earlier;
    if (prepared.own) {
        // The renderer remembers the atlas's address, so the upload can come before the move:
        // moving the pointer leaves the atlas itself where it is.
        HALVKIT_TRY(std::ignore, installed.renderer->upload_dropping(prepared.own->graphics.atlas));
        installed.prepared = std::move(prepared.own);
    } else {
        HALVKIT_TRY(std::ignore, installed.renderer->upload(prepared.kept->graphics.atlas));
        installed.prepared = std::move(prepared.kept);
    }
    const SpriteAtlas& atlas = installed.prepared->graphics.atlas;
    const auto upload =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(stderr,
                 "%s: %zu sprites in %zu page(s) of %u px, figure masks %zu KB, %s %u ms, upload %llu ms\n",
                 zoom_name(zoom), atlas.rects.size(), atlas.pages.size(), atlas.page_size,
                 static_cast<std::size_t>(installed.prepared->hit_mask.bytes() / 1024),
                 made_earlier ? "kept, made earlier in" : "made in", installed.prepared->milliseconds,
                 static_cast<unsigned long long>(upload.count()));
    return installed;
}

}  // namespace tavro::render
