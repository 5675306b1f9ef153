#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

#include "halvkit/core/result.h"
#include "render/draw_command.h"
#include "render/sprite_atlas.h"

namespace tavro::render {

// The atlas of one zoom level as SDL textures, drawing draw lists with as
// few geometry calls as their order allows. Main thread only.
class SdlSpriteRenderer {
public:
    static constexpr std::uint16_t kCheckerKey = 0xFFFE;
    static constexpr std::uint16_t kNoTexture = 0xFFFF;
    // The checker texture: pixel (column, row) white where column + row is even.
    static constexpr int kCheckerWidth = 65;
    static constexpr int kCheckerHeight = 32;

    explicit SdlSpriteRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlSpriteRenderer();
    SdlSpriteRenderer(const SdlSpriteRenderer&) = delete;
    SdlSpriteRenderer& operator=(const SdlSpriteRenderer&) = delete;

    // Makes one texture per page; kind 6 with SDL's text when one cannot be
    // made or filled, and then nothing stays. The atlas must outlive the
    // renderer's use of it, unchanged; its pixels may be dropped afterwards.
    halvkit::core::Result<halvkit::core::Ok> upload(const SpriteAtlas& atlas);
    // The same, dropping the atlas's pixels: each page's buffer, once copied,
    // is offered to SDL for the next page's texture, so that a renderer that
    // keeps textures in memory fills them without touching fresh memory
    // (halvkit/platform/sdl_memory.h). Afterwards, also after a failure, the
    // atlas holds no pixels.
    halvkit::core::Result<halvkit::core::Ok> upload_dropping(SpriteAtlas& atlas);
    // Makes one page texture ahead of the upload, for pages `page_size`
    // pixels square, while the atlas is still being packed; the upload fills
    // the textures made ahead rather than making its own. False when SDL
    // refuses, which the upload then meets itself.
    bool make_page_ahead(std::uint32_t page_size);
    std::size_t pages_ahead() const { return ahead_.size(); }
    // Draw-list point (px, py) lands on (px × scale − origin_x, py × scale − origin_y).
    // Returns the sprite quads queued; `batches()` tells the geometry calls.
    std::uint64_t draw(const std::vector<DrawCommand>& commands, double origin_x, double origin_y,
                       double scale);
    // The checker overlay of a mode-5 sprite just drawn at (x0, y0)–(x1, y1);
    // false when it cannot be drawn.
    bool draw_checker(const DrawCommand& command, int rows, float x0, float y0, float x1, float y1);
    void flush(std::uint16_t key);
    void release();

    std::uint64_t batches() const { return batches_; }
    bool checker_failed() const { return checker_failed_; }
    std::size_t page_textures() const { return page_textures_.size(); }

private:
    SDL_Texture* page_texture(bool blue_first, int width, int height);
    halvkit::core::Result<halvkit::core::Ok> upload_pages(const SpriteAtlas& atlas, SpriteAtlas* dropping);
    void quad(float x0, float y0, float x1, float y1, SDL_FColor colour, float u0, float v0, float u1,
              float v1);
    SDL_FPoint at(double px, double py) const;

    SDL_Renderer* renderer_;
    const SpriteAtlas* atlas_ = nullptr;
    std::vector<SDL_Texture*> page_textures_;
    std::vector<SDL_Texture*> ahead_;  // made ahead, all ahead_size_ square
    std::uint32_t ahead_size_ = 0;
    SDL_Texture* checker_ = nullptr;
    SDL_Texture* mask_ = nullptr;
    SDL_Texture* scratch_ = nullptr;
    bool checker_failed_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::uint64_t batches_ = 0;
    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    double scale_ = 1.0;
};

// A texture in SDL_PIXELFORMAT_RGBA32 (bytes red, green, blue, alpha, as the
// atlas keeps them) filled with the checker pattern; null when SDL refuses.
SDL_Texture* checker_texture(SDL_Renderer* renderer, int width, int height);

// Whether the renderer takes textures whose bytes are blue, green, red,
// alpha but not the atlas's red-first order.
bool blue_first_pages(SDL_Renderer* renderer);

// The largest texture side the renderer reports; 0 when it does not say.
std::int64_t renderer_texture_limit(SDL_Renderer* renderer);

}  // namespace tavro::render
