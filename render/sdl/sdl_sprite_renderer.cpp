/*
 * Turns an atlas into page textures and draws lists of sprites, diamonds and outlines. An upload
 * fills one texture per page, in a byte order the renderer takes, and remembers the atlas, whose
 * rectangles draw() needs later. draw() walks the commands in order and collects quads in one
 * shared vertex and index list; a change of texture sends the list off through flush(), so the
 * drawing order is kept. Sprites of mode 5 add an overlay cut out in an off-screen texture.
 * release() forgets textures and atlas, which also lets a failed overlay be tried again.
 */
#include "render/sdl/sdl_sprite_renderer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "halvkit/platform/sdl_calls.h"
#include "halvkit/platform/sdl_memory.h"

namespace tavro::render {

namespace hc = halvkit::core;
using halvkit::platform::sdl;

namespace {

SDL_FColor colour_of(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return SDL_FColor{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

hc::Error sdl_error(const char* call) {
    return hc::Error{hc::ErrorKind::platform, std::string(call) + ": " + SDL_GetError()};
}

void destroy(SDL_Texture*& texture) {
    if (texture != nullptr) sdl().DestroyTexture(texture);
    texture = nullptr;
}

// Copies an RGBA page into a blue-first streaming texture of its size,
// swapping red and blue on the way.
bool fill_blue_first(SDL_Texture* texture, const RgbaImage& page) {
    void* locked = nullptr;
    int pitch = 0;
    if (!sdl().LockTexture(texture, nullptr, &locked, &pitch)) return false;
    const std::size_t width = static_cast<std::size_t>(page.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(page.height); ++y) {
        const std::uint8_t* from = page.pixels.data() + y * width * 4;
        std::uint8_t* to = static_cast<std::uint8_t*>(locked) + y * static_cast<std::size_t>(pitch);
        // Two pixels a step: the page's upload is a screen's dearest part
        // in the unoptimised sanitizer build, where nothing is vectorised.
        std::size_t x = 0;
        for (; x + 2 <= width; x += 2) {
            std::uint64_t v = 0;
            std::memcpy(&v, from + 4 * x, 8);
            // Green and alpha stay in place while red and blue trade bytes, in both pixels at
            // once. On a little-endian machine the bytes 10 20 30 40 (hex) load as 0x40302010; the
            // masks leave 0x40002000, bring 0x30 down and 0x10 up, and 0x40102030 is stored as 30
            // 20 10 40.
            v = (v & 0xFF00FF00FF00FF00u) | ((v >> 16) & 0x000000FF000000FFu) |
                ((v & 0x000000FF000000FFu) << 16);
            std::memcpy(to + 4 * x, &v, 8);
        }
        for (; x < width; ++x) {
            std::uint32_t v = 0;
            std::memcpy(&v, from + 4 * x, 4);
            v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
            std::memcpy(to + 4 * x, &v, 4);
        }
    }
    sdl().UnlockTexture(texture);
    return true;
}

}  // namespace

// White texels are opaque and the others fully transparent, so a colour modulation tints the
// pattern and blending lets the ground show through. For instance (0, 0) and (1, 1) are white
// while (1, 0) is clear. The caller owns the texture.
SDL_Texture* checker_texture(SDL_Renderer* renderer, int width, int height) {
    SDL_Texture* texture =
        sdl().CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return nullptr;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x + y) % 2 != 0) continue;
            std::uint8_t* p = pixels.data() + 4 * (static_cast<std::size_t>(y) * width + x);
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    if (!sdl().UpdateTexture(texture, nullptr, pixels.data(), width * 4)) {
        sdl().DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

bool blue_first_pages(SDL_Renderer* renderer) {
    const SDL_PropertiesID properties = sdl().GetRendererProperties(renderer);
    if (properties == 0) return false;
    const auto* formats = static_cast<const SDL_PixelFormat*>(
        sdl().GetPointerProperty(properties, SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
    if (formats == nullptr) return false;
    bool blue_first = false;
    // The list ends with the unknown format. A red-first entry settles it at once, even after a
    // blue-first one, since such a renderer takes the atlas bytes as they are.
    for (; *formats != SDL_PIXELFORMAT_UNKNOWN; ++formats) {
        if (*formats == SDL_PIXELFORMAT_RGBA32) return false;
        if (*formats == SDL_PIXELFORMAT_BGRA32) blue_first = true;
    }
    return blue_first;
}

std::int64_t renderer_texture_limit(SDL_Renderer* renderer) {
    const SDL_PropertiesID properties = sdl().GetRendererProperties(renderer);
    if (properties == 0) return 0;
    return sdl().GetNumberProperty(properties, SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0);
}

SdlSpriteRenderer::~SdlSpriteRenderer() {
    release();
}

void SdlSpriteRenderer::release() {
    for (SDL_Texture*& t : page_textures_) destroy(t);
    page_textures_.clear();
    for (SDL_Texture*& t : ahead_) destroy(t);
    ahead_.clear();
    destroy(checker_);
    destroy(mask_);
    destroy(scratch_);
    checker_failed_ = false;
    atlas_ = nullptr;
}

// The format and access have to match the way upload_pages fills the texture: locking needs a
// streaming texture, while SDL_UpdateTexture serves a static one.
SDL_Texture* SdlSpriteRenderer::page_texture(bool blue_first, int width, int height) {
    return sdl().CreateTexture(renderer_, blue_first ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32,
                               blue_first ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width,
                               height);
}

bool SdlSpriteRenderer::make_page_ahead(std::uint32_t page_size) {
    // Textures made ahead share one size, as ahead_size_ speaks for the whole list; another size
    // is refused until that list is empty again.
    if (page_size == 0 || page_size > 65535 || (!ahead_.empty() && page_size != ahead_size_)) return false;
    const auto side = static_cast<int>(page_size);
    SDL_Texture* texture = page_texture(blue_first_pages(renderer_), side, side);
    if (texture == nullptr) return false;
    ahead_.push_back(texture);
    ahead_size_ = page_size;
    return true;
}

hc::Result<hc::Ok> SdlSpriteRenderer::upload(const SpriteAtlas& atlas) {
    return upload_pages(atlas, nullptr);
}

hc::Result<hc::Ok> SdlSpriteRenderer::upload_dropping(SpriteAtlas& atlas) {
    auto uploaded = upload_pages(atlas, &atlas);
    halvkit::platform::withdraw_offer();
    atlas.drop_pixels();
    return uploaded;
}

hc::Result<hc::Ok> SdlSpriteRenderer::upload_pages(const SpriteAtlas& atlas, SpriteAtlas* dropping) {
    // release() would destroy the textures made ahead, so they are taken out around it. Once back
    // in ahead_, they are freed by the release() of any later failure.
    std::vector<SDL_Texture*> ahead = std::exchange(ahead_, {});
    const std::uint32_t ahead_size = ahead_size_;
    release();
    ahead_ = std::move(ahead);
    // A renderer that keeps its pixels blue first (SDL's software renderer on
    // most screens) gets its pages that way: swapped here, straight into the
    // texture, rather than converted by SDL through a fresh page-sized buffer
    // every page.
    const bool blue_first = blue_first_pages(renderer_);
    for (std::size_t k = 0; k < atlas.pages.size(); ++k) {
        const RgbaImage& page = atlas.pages[k];
        // Textures made ahead are matched to pages by position. One of the wrong size stays in
        // ahead_ and is destroyed after the loop; a used one is replaced by null there, so it has
        // one owner.
        const bool made_ahead = k < ahead_.size() && page.width == static_cast<std::int32_t>(ahead_size) &&
                                page.height == page.width;
        SDL_Texture* texture = made_ahead ? std::exchange(ahead_[k], nullptr)
                                          : page_texture(blue_first, page.width, page.height);
        if (texture == nullptr) {
            hc::Error error = sdl_error("SDL_CreateTexture");
            release();
            return error;
        }
        // Recorded before it is filled, so that release() on the failure paths below frees it too.
        page_textures_.push_back(texture);
        // SDL reads width × height × 4 bytes without knowing the buffer's length; an atlas whose
        // pixels were dropped earlier is caught here.
        const std::size_t needed =
            static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height) * 4;
        if (page.pixels.size() < needed) {
            release();
            return hc::Error{hc::ErrorKind::platform, "SDL_UpdateTexture: the atlas page holds no pixels"};
        }
        const bool filled = blue_first
                                ? fill_blue_first(texture, page)
                                : sdl().UpdateTexture(texture, nullptr, page.pixels.data(), page.width * 4);
        if (!filled) {
            hc::Error error = sdl_error(blue_first ? "SDL_LockTexture" : "SDL_UpdateTexture");
            release();
            return error;
        }
        sdl().SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        sdl().SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
        // The pixels may be given away only now that the texture holds its own copy.
        if (dropping != nullptr) halvkit::platform::offer_to_sdl(std::move(dropping->pages[k].pixels));
    }
    // Textures made ahead for pages that a plan made again did not need.
    for (SDL_Texture*& t : ahead_) destroy(t);
    ahead_.clear();
    checker_ = checker_texture(renderer_, kCheckerWidth, kCheckerHeight);
    if (checker_ != nullptr) {
        sdl().SetTextureBlendMode(checker_, SDL_BLENDMODE_BLEND);
        sdl().SetTextureScaleMode(checker_, SDL_SCALEMODE_NEAREST);
    }
    atlas_ = &atlas;
    return hc::Ok{};
}

SDL_FPoint SdlSpriteRenderer::at(double px, double py) const {
    return SDL_FPoint{static_cast<float>(px * scale_ - origin_x_),
                      static_cast<float>(py * scale_ - origin_y_)};
}

void SdlSpriteRenderer::quad(float x0, float y0, float x1, float y1, SDL_FColor colour, float u0, float v0,
                             float u1, float v1) {
    const int base = static_cast<int>(vertices_.size());
    vertices_.push_back(SDL_Vertex{{x0, y0}, colour, {u0, v0}});
    vertices_.push_back(SDL_Vertex{{x1, y0}, colour, {u1, v0}});
    vertices_.push_back(SDL_Vertex{{x1, y1}, colour, {u1, v1}});
    vertices_.push_back(SDL_Vertex{{x0, y1}, colour, {u0, v1}});
    for (const int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SdlSpriteRenderer::flush(std::uint16_t key) {
    if (indices_.empty()) return;
    // kNoTexture falls past the page list and leaves the texture null. SDL then blends by the
    // renderer's draw mode rather than a texture's, hence the blend mode call before drawing.
    SDL_Texture* texture = nullptr;
    if (key == kCheckerKey) {
        texture = checker_;
    } else if (key < page_textures_.size()) {
        texture = page_textures_[key];
    }
    if (texture == nullptr) sdl().SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    sdl().RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                         indices_.data(), static_cast<int>(indices_.size()));
    ++batches_;
    vertices_.clear();
    indices_.clear();
}

std::uint64_t SdlSpriteRenderer::draw(const std::vector<DrawCommand>& commands, double origin_x,
                                      double origin_y, double scale) {
    batches_ = 0;
    if (atlas_ == nullptr || page_textures_.empty()) return 0;
    vertices_.clear();
    indices_.clear();
    origin_x_ = origin_x;
    origin_y_ = origin_y;
    scale_ = scale;
    const auto s = static_cast<float>(scale);
    const double page_size = atlas_->page_size;
    std::uint16_t key = 0;
    std::uint64_t count = 0;
    // Serves the checker key as well as no texture. The queued batch goes out under its old key
    // first, which keeps overlapping shapes in list order.
    const auto untextured = [&](std::uint16_t wanted) {
        if (key != wanted) flush(key);
        key = wanted;
    };
    for (const DrawCommand& c : commands) {
        if (c.sprite == DrawCommand::kFilled) {
            untextured(kNoTexture);
            // The point is the lower left of the diamond's box, which is d wide and d / 2 high. At
            // scale 1 and origin 0, size 64 at (100, 200) gives the corners (132, 168), (164,
            // 184), (132, 200) and (100, 184).
            const SDL_FPoint p = at(c.x, c.y);
            const float d = c.size * s;
            const SDL_FColor colour = colour_of(c.r, c.g, c.b, c.a);
            const int base = static_cast<int>(vertices_.size());
            vertices_.push_back(SDL_Vertex{{p.x + d / 2, p.y - d / 2}, colour, {0, 0}});
            vertices_.push_back(SDL_Vertex{{p.x + d, p.y - d / 4}, colour, {0, 0}});
            vertices_.push_back(SDL_Vertex{{p.x + d / 2, p.y}, colour, {0, 0}});
            vertices_.push_back(SDL_Vertex{{p.x, p.y - d / 4}, colour, {0, 0}});
            for (const int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
            continue;
        }
        if (c.sprite == DrawCommand::kOutline) {
            untextured(kNoTexture);
            if (c.size < 2) continue;
            const int n = c.size / 2;
            const SDL_FColor colour = colour_of(c.r, c.g, c.b, 255);
            for (int i = 0; i < n; ++i) {
                const std::int64_t t = std::int64_t{c.y} - n + i;
                // Dashes come from the map row, not from the diamond, so adjoining outlines agree:
                // from row 0 on, two rows are drawn and two left out.
                if ((t / 2) % 2 != 0) continue;
                // k counts rows from the nearer tip, and the edge moves out two pixels for each.
                // With size 64, n is 32: i = 0 has columns x + 30 and x + 32, and i = 15 has x and
                // x + 62.
                const int k = i < n / 2 ? i : n - 1 - i;
                const bool upper = i < n / 2;
                const std::uint8_t left_bit = upper ? DrawCommand::kUpperLeft : DrawCommand::kLowerLeft;
                const std::uint8_t right_bit = upper ? DrawCommand::kUpperRight : DrawCommand::kLowerRight;
                for (const auto& [bit, column] : {std::pair{left_bit, std::int64_t{c.x} + n - 2 - 2 * k},
                                                  std::pair{right_bit, std::int64_t{c.x} + n + 2 * k}}) {
                    if ((c.edges & bit) == 0) continue;
                    const SDL_FPoint p = at(static_cast<double>(column), static_cast<double>(t));
                    quad(p.x, p.y, p.x + 2 * s, p.y + s, colour, 0, 0, 0, 0);
                }
            }
            continue;
        }
        if (c.sprite == DrawCommand::kCheckered) {
            if (checker_ == nullptr) continue;
            untextured(kCheckerKey);
            const int n = c.size / 2;
            const SDL_FColor colour = colour_of(c.r, c.g, c.b, c.a);
            // One checker row per diamond row, as wide as the filled
            // diamond's: the texture's texels then fall on the draw list's
            // own pixels.
            for (int i = 0; i < n; ++i) {
                const std::int64_t t = std::int64_t{c.y} - n + i;
                const int k = i < n / 2 ? i : n - 1 - i;
                // The span grows by four pixels a row: for size 64 it is 2 wide at x + 31 beside a
                // tip and 62 wide at x + 1 in the middle, which with the parity shift needs 63 of
                // the texture's 65 columns.
                const std::int64_t first = std::int64_t{c.x} + n - 2 * k - 1;
                const int width = 4 * k + 2;
                // Adding 2 before the second remainder keeps negative sums at 0 or 1. Starting the
                // texture at that column makes a pixel white where map x + y is even, so
                // neighbouring diamonds share one pattern.
                const int parity = static_cast<int>(((first + t) % 2 + 2) % 2);
                const SDL_FPoint p = at(static_cast<double>(first), static_cast<double>(t));
                quad(p.x, p.y, p.x + width * s, p.y + s, colour, static_cast<float>(parity) / kCheckerWidth,
                     0, static_cast<float>(parity + width) / kCheckerWidth, 1.0f / kCheckerHeight);
            }
            continue;
        }
        const AtlasRect& r = atlas_->rect(c.sprite);
        if (r.width == 0 || r.height == 0) continue;
        if (r.page != key) {
            flush(key);
            key = r.page;
        }
        // The clip takes rows off the bottom: a sprite 30 high with clip 10 shows its upper 20,
        // and a clip of 30 or more shows nothing.
        const int visible = r.height - std::min<int>(r.height, c.clip);
        if (visible == 0) continue;
        const SDL_FPoint top_left = at(c.x, std::int64_t{c.y} - r.height);
        const float x1 = top_left.x + r.width * s;
        const float y1 = top_left.y + visible * s;
        const auto u0 = static_cast<float>(r.x / page_size);
        const auto v0 = static_cast<float>(r.y / page_size);
        const auto u1 = static_cast<float>((r.x + r.width) / page_size);
        const auto v1 = static_cast<float>((r.y + visible) / page_size);
        SDL_FColor colour{1, 1, 1, 1};
        switch (c.mode) {
            case 1:
            case 4:
                colour = colour_of(c.r, c.g, c.b, c.a);
                break;
            case 2:
                colour = SDL_FColor{1, 1, 1, c.a / 255.0f};
                break;
            case 3:
                colour = colour_of(c.r, c.g, c.b, 255);
                break;
            default:
                break;
        }
        quad(top_left.x, top_left.y, x1, y1, colour, u0, v0, u1, v1);
        ++count;
        if (c.mode != 5) continue;
        // draw_checker draws at once and not through the batch, so the sprite below it has to be
        // out first.
        flush(key);
        if (!draw_checker(c, visible, top_left.x, top_left.y, x1, y1)) {
            // Without the overlay the sprite is laid once more, in a colour halfway to white at
            // half opacity. The quad joins the current page's batch and is not counted as a
            // sprite.
            const SDL_FColor lighter{(c.r / 255.0f + 1) / 2, (c.g / 255.0f + 1) / 2, (c.b / 255.0f + 1) / 2,
                                     0.5f};
            quad(top_left.x, top_left.y, x1, y1, lighter, u0, v0, u1, v1);
        }
    }
    flush(key);
    return count;
}

bool SdlSpriteRenderer::draw_checker(const DrawCommand& command, int rows, float x0, float y0, float x1,
                                     float y1) {
    // One failure sets a flag that keeps the overlay from being tried again for each sprite;
    // release() clears it.
    if (checker_failed_ || atlas_ == nullptr) return false;
    const AtlasRect& r = atlas_->rect(command.sprite);
    if (r.page >= page_textures_.size()) return false;
    if (mask_ == nullptr || scratch_ == nullptr) {
        // Both textures are sized for the largest sprite of the atlas and then reused. The mask
        // has one spare column for the parity shift.
        const int mw = atlas_->max_width < 2 ? 1 : atlas_->max_width;
        const int mh = atlas_->max_height < 2 ? 1 : atlas_->max_height;
        mask_ = checker_texture(renderer_, mw + 1, mh);
        scratch_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, mw, mh);
        if (mask_ == nullptr || scratch_ == nullptr) {
            destroy(mask_);
            destroy(scratch_);
            checker_failed_ = true;
            return false;
        }
        sdl().SetTextureScaleMode(mask_, SDL_SCALEMODE_NEAREST);
        sdl().SetTextureScaleMode(scratch_, SDL_SCALEMODE_NEAREST);
        sdl().SetTextureBlendMode(scratch_, SDL_BLENDMODE_BLEND);
    }
    // Keeps the destination where the source is opaque: the sprite cuts the
    // coloured checker to its own shape.
    const SDL_BlendMode keep =
        sdl().ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                     SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    SDL_Texture* page = page_textures_[r.page];
    // The current target may itself be a texture, so it is remembered and set again on both ways
    // out.
    SDL_Texture* previous = sdl().GetRenderTarget(renderer_);
    const bool ready = sdl().SetRenderTarget(renderer_, scratch_) && sdl().SetTextureBlendMode(page, keep) &&
                       sdl().SetTextureBlendMode(mask_, SDL_BLENDMODE_NONE);
    if (!ready) {
        // The page texture is shared with the ordinary batches, which rely on its usual blend
        // mode; it is put back on failure too.
        sdl().SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        sdl().SetRenderTarget(renderer_, previous);
        checker_failed_ = true;
        return false;
    }
    sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    sdl().RenderClear(renderer_);
    sdl().SetTextureColorMod(mask_, command.r, command.g, command.b);
    // Same pattern as the checkered diamonds, taken at the sprite's upper left pixel: x 10, y 50
    // and height 21 give 39, so the mask is read from column 1 and that pixel is clear.
    const std::int64_t corner = std::int64_t{command.x} + command.y - r.height;
    const auto parity = static_cast<float>((corner % 2 + 2) % 2);
    const SDL_FRect mask_source{parity, 0, static_cast<float>(r.width), static_cast<float>(rows)};
    const SDL_FRect target{0, 0, static_cast<float>(r.width), static_cast<float>(rows)};
    // The mask overwrites the area without blending, then the page multiplies what is there by its
    // own alpha, leaving the checker only where the sprite has pixels. The last copy brings it to
    // its size on screen.
    sdl().RenderTexture(renderer_, mask_, &mask_source, &target);
    const SDL_FRect sprite{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                           static_cast<float>(rows)};
    sdl().RenderTexture(renderer_, page, &sprite, &target);
    sdl().SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
    sdl().SetRenderTarget(renderer_, previous);
    const SDL_FRect shown{x0, y0, x1 - x0, y1 - y0};
    sdl().RenderTexture(renderer_, scratch_, &target, &shown);
    return true;
}

}  // namespace tavro::render
