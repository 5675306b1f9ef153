/*
 * Draws the user interface with SDL: sprites, shadows, text, patterned and plain fills, and
 * pictures handed in as pixels. Sheets are loaded for one art size and fonts for three; sprite and
 * text textures are made on first use and cached, failures included. draw() goes through the items
 * in order, gets a texture from sprite() or text() and lays it through put(), which leaves out
 * what misses the output measured by find_output() beforehand. next_frame() has to run between
 * frames for the caches to age. The textures belong to one SDL renderer, so release_textures()
 * comes before a change of renderer.
 */
#include "render/sdl/sdl_ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "assets/package_icons.h"
#include "halvkit/core/saturate.h"
#include "halvkit/core/untraced.h"
#include "halvkit/platform/sdl_calls.h"
#include "render/package_image_source.h"
#include "render/sdl/sdl_sprite_renderer.h"
#include "render/tint.h"
#include "render/unit_tint.h"
#include "ui/interface_sprites.h"

namespace tavro::render {

using halvkit::platform::sdl;

namespace {

using halvkit::core::clamp_i32;

constexpr std::array<std::array<const char*, 3>, SdlUiRenderer::kSheetCount> kSheetFiles = {{
    {"TOOLGFX/TOOLS6.BSH", "TOOLGFX/TOOLS8.BSH", "TOOLGFX/TOOLS.BSH"},
    {"TOOLGFX/START6.BSH", "TOOLGFX/START8.BSH", "TOOLGFX/START.BSH"},
    {"TOOLGFX/SYMBOL.BSH", "TOOLGFX/SYMBOL.BSH", "TOOLGFX/SYMBOL.BSH"},
    {"TOOLGFX/BAUHAUS6.BSH", "TOOLGFX/BAUHAUS8.BSH", "TOOLGFX/BAUHAUS.BSH"},
    {"TOOLGFX/BAUSHIP6.BSH", "TOOLGFX/BAUSHIP8.BSH", "TOOLGFX/BAUSHIP.BSH"},
}};

// By font number, then art size.
constexpr std::array<std::array<const char*, 3>, SdlUiRenderer::kFontCount> kFontFiles = {{
    {"TOOLGFX/ZEI14V.ZEI", "TOOLGFX/ZEI16V.ZEI", "TOOLGFX/ZEI20V.ZEI"},
    {"TOOLGFX/ZEI9A.ZEI", "TOOLGFX/ZEI11A.ZEI", "TOOLGFX/ZEI14A.ZEI"},
    {"TOOLGFX/ZEI20V.ZEI", "TOOLGFX/ZEI24V.ZEI", "TOOLGFX/ZEI28V.ZEI"},
    {"TOOLGFX/ZEI9A.ZEI", "TOOLGFX/ZEI11A.ZEI", "TOOLGFX/ZEI14V.ZEI"},
}};

// A text texture wider than the renderer's largest texture side is not
// made; renderers that do not say get this side.
constexpr std::int64_t kDefaultTextureLimit = 8192;

// Marks a colour given as red, green and blue in its low 24 bits rather than as a palette index:
// 0x01FF8000 is 255, 128, 0. Indices end at 255 and do not reach this bit; -1 has it set, which is
// why is_packed also asks for a positive value.
constexpr std::int32_t kPackedBit = 0x01000000;

bool is_packed(std::int64_t colour) {
    return colour > 0 && (colour & kPackedBit) != 0;
}

bool keeps_own_colours(int mode) {
    return mode == 0 || mode == 4 || mode == 5;
}

// Whether pixel (row i, column j) stays in the checkerboard of a mode.
bool kept(int mode, std::uint32_t i, std::uint32_t j) {
    // The modes come in pairs, 2 with 3 and 4 with 5, holding the two halves of the same
    // checkerboard. A caller therefore adds a parity of 0 or 1 to 2 or 4 to choose the half.
    const bool even = (i + j) % 2 == 0;
    switch (mode) {
        case 2:
        case 4:
            return even;
        case 3:
        case 5:
            return !even;
        default:
            return true;
    }
}

// The parity of a position rounded half away from zero.
int parity_of(double v) {
    if (!std::isfinite(v)) return 0;
    // The remainder keeps its sign, so it is compared with 0 rather than 1: 2.5 rounds to 3 and
    // leaves 1, -3 leaves -1, and both count as odd.
    return std::fmod(std::round(v), 2.0) != 0.0 ? 1 : 0;
}

std::uint32_t packed(assets::Rgba c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

RgbaView view_of(const std::vector<std::uint8_t>& pixels, const assets::IndexedImage& image) {
    // The view borrows the vector's bytes, which must outlive it; no pixels give an empty view.
    if (pixels.empty()) return {};
    return RgbaView{pixels.data(), image.width, image.height};
}

// The pixel walks of a sprite's making, the same for every sprite of a
// size but for each pixel's opacity: untraced, as they tell a fuzzer
// nothing and a drawn page makes dozens of sprites.

// The image's opaque pixels that the mode keeps, in one colour.
HALVKIT_UNTRACED void silhouette(const assets::IndexedImage& image, int mode, assets::Rgba c,
                                 std::vector<std::uint8_t>& rgba) {
    for (std::uint32_t i = 0; i < image.height; ++i) {
        for (std::uint32_t j = 0; j < image.width; ++j) {
            const std::size_t at = std::size_t{i} * image.width + j;
            // Images with RGBA bytes are judged by alpha, the others by their opaque table.
            // Skipped pixels are not written, so the caller hands in a buffer already cleared to
            // transparent.
            if (!image.rgba.empty() ? image.rgba[4 * at + 3] == 0 : image.opaque[at] == 0) continue;
            if (!kept(mode, i, j)) continue;
            rgba[4 * at] = c.r;
            rgba[4 * at + 1] = c.g;
            rgba[4 * at + 2] = c.b;
            rgba[4 * at + 3] = 255;
        }
    }
}

// Clears the pixels the mode's checkerboard leaves out; the modes without
// one keep every pixel.
HALVKIT_UNTRACED void thin_out(std::uint32_t width, std::uint32_t height, int mode,
                               std::vector<std::uint8_t>& rgba) {
    if (mode < 2 || mode > 5) return;
    for (std::uint32_t i = 0; i < height; ++i) {
        for (std::uint32_t j = 0; j < width; ++j) {
            if (!kept(mode, i, j)) rgba[4 * (std::size_t{i} * width + j) + 3] = 0;
        }
    }
}

SDL_FRect frect(double x, double y, double w, double h) {
    return SDL_FRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                     static_cast<float>(h)};
}

}  // namespace

ui::ArtSize art_size_for(double scale) {
    // The margin lets a scale that rounding left just short, such as 0.7812499, still count as the
    // larger art. Scales between two steps take the smaller art and enlarge it: 0.9 takes art800.
    if (scale + 0.000001 >= 1.0) return ui::ArtSize::art1024;
    if (scale + 0.000001 >= 0.78125) return ui::ArtSize::art800;
    return ui::ArtSize::art640;
}

double art_scale_of(ui::ArtSize art) {
    switch (art) {
        case ui::ArtSize::art640:
            return 0.625;
        case ui::ArtSize::art800:
            return 0.78125;
        default:
            return 1.0;
    }
}

// A sheet or font that is missing or unreadable does not stop the rest: its place stays empty, and
// sheet() answers null for it, as font() does when no larger font can step in. Sheets are loaded
// for the given art only, fonts for all three, because text picks its art by the scale at drawing
// time.
SdlUiRenderer::SdlUiRenderer(SDL_Renderer* renderer, const assets::GameDirectory& directory,
                             const assets::Palette& palette, ui::ArtSize art, bool fix_accents)
    : renderer_(renderer), palette_(palette), art_(art) {
    const auto column = static_cast<std::size_t>(art);
    for (std::size_t slot = 0; slot < kSheetCount; ++slot) {
        const auto path = directory.resolve(kSheetFiles[slot][column]);
        if (!path) continue;
        auto sheet = assets::SpriteSheet::load(*path);
        if (sheet.ok()) sheets_[slot] = std::move(sheet).value();
    }
    for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t i = 0; i < kFontCount; ++i) {
            auto loaded = ui::Font::load(directory, kFontFiles[i][a]);
            // Font 3 falls back to font 1's file of the same art.
            if (!loaded.ok() && i == 3) loaded = ui::Font::load(directory, kFontFiles[1][a]);
            if (!loaded.ok()) continue;
            ui::Font& font = fonts_[a][i].emplace(std::move(loaded).value());
            font.scale = art_scale_of(static_cast<ui::ArtSize>(a));
            if (fix_accents) font.fix_accents();
        }
    }
    for (std::uint32_t k = 0; k < text_colours_.size(); ++k)
        text_colours_[k] = ui::text_recolour(palette_, k);
    set_renderer(renderer);
}

SdlUiRenderer::~SdlUiRenderer() {
    release_textures();
}

// Swaps the pointer and the size limit but touches no texture. Those in the caches belong to the
// previous renderer, and SDL destroys them along with it, so release_textures() has to run first.
void SdlUiRenderer::set_renderer(SDL_Renderer* renderer) {
    renderer_ = renderer;
    const std::int64_t limit = renderer != nullptr ? renderer_texture_limit(renderer) : 0;
    texture_limit_ = limit > 0 ? limit : kDefaultTextureLimit;
}

const ui::Font* SdlUiRenderer::font(int index, ui::ArtSize art) const {
    if (index < 0 || index >= static_cast<int>(kFontCount)) return nullptr;
    const auto a = std::min<std::size_t>(static_cast<std::size_t>(art), 2);
    const auto i = static_cast<std::size_t>(index);
    // A font missing in the wanted art is replaced by the one in the third column; its own scale
    // tells the callers how far to shrink it.
    if (fonts_[a][i]) return &*fonts_[a][i];
    if (fonts_[2][i]) return &*fonts_[2][i];
    return nullptr;
}

ui::Fonts SdlUiRenderer::fonts(double scale) const {
    const ui::ArtSize art = art_size_for(scale);
    ui::Fonts result{};
    for (std::size_t i = 0; i < kFontCount; ++i) result[i] = font(static_cast<int>(i), art);
    return result;
}

double SdlUiRenderer::art_scale() const {
    return art_scale_of(art_);
}

const assets::SpriteSheet* SdlUiRenderer::sheet(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(kSheetCount) || !sheets_[static_cast<std::size_t>(slot)]) {
        return nullptr;
    }
    return &*sheets_[static_cast<std::size_t>(slot)];
}

const assets::PackageIcon* SdlUiRenderer::icon_for(int sheet_slot, int index) {
    // From kFirstIconNumber on, an index names a package's icon by itself and the slot does not
    // count. Below it, an icon may take the place of the sheet's sprite at that slot and index.
    if (index >= assets::kFirstIconNumber) return assets::package_icon_at(ui::package_icons(), index);
    return ui::interface_icon(sheet_slot, index);
}

std::pair<std::int32_t, std::int32_t> SdlUiRenderer::sprite_size(int sheet_slot, int index) const {
    if (const assets::PackageIcon* icon = icon_for(sheet_slot, index)) {
        // Icons are given at full size and shrink with the art, but not below one pixel: 40 × 24
        // at 0.625 becomes 25 × 15. Sheet sprites were loaded for their art and report their size
        // unchanged.
        const double factor = std::min(art_scale(), 1.0);
        const auto side = [&](std::uint32_t v) {
            return std::max<std::int32_t>(1, halvkit::core::saturate_i32(std::round(v * factor)));
        };
        return {side(icon->width), side(icon->height)};
    }
    const assets::SpriteSheet* s = sheet(sheet_slot);
    if (s == nullptr || index < 0 || static_cast<std::size_t>(index) >= s->sprites.size()) return {0, 0};
    const assets::SpriteInfo& info = s->sprites[static_cast<std::size_t>(index)];
    return {clamp_i32(info.width), clamp_i32(info.height)};
}

void SdlUiRenderer::destroy(Texture& texture) const {
    if (texture.texture != nullptr) sdl().DestroyTexture(texture.texture);
    texture = Texture{};
}

SdlUiRenderer::Texture SdlUiRenderer::make(const std::vector<std::uint8_t>& rgba, int width, int height) {
    // The row length of width × 4 has to fit an int, and SDL reads the whole picture without
    // knowing how long the buffer is. On failure the result has no texture and a size of 0 × 0.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4) return {};
    const std::uint64_t needed = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (rgba.size() < needed) return {};
    SDL_Texture* texture =
        sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return {};
    if (!sdl().UpdateTexture(texture, nullptr, rgba.data(), width * 4)) {
        sdl().DestroyTexture(texture);
        return {};
    }
    sdl().SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    sdl().SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    return Texture{texture, width, height};
}

// An empty result means the sprite itself could not be decoded, which sheet_pixels notices by the
// length. With a shape offset a second sprite is handed to the tinting, otherwise the sprite's
// variants from the same sheet are.
std::vector<std::uint8_t> SdlUiRenderer::tinted(const assets::SpriteSheet& s, int index,
                                                const ui::ColourTint& tint) const {
    const auto decoded = [&](std::int64_t i) -> std::optional<assets::IndexedImage> {
        if (i < 0 || static_cast<std::uint64_t>(i) >= s.sprites.size()) return std::nullopt;
        auto image = s.decode(static_cast<std::size_t>(i), 0);
        if (!image.ok()) return std::nullopt;
        return std::move(image).value();
    };
    std::vector<std::uint8_t> out;
    const std::optional<assets::IndexedImage> own = decoded(index);
    if (!own) return out;
    const std::vector<std::uint8_t> own_pixels = own->to_rgba(palette_);
    if (tint.shape_offset) {
        const std::optional<assets::IndexedImage> shape = decoded(std::int64_t{index} + *tint.shape_offset);
        const std::vector<std::uint8_t> shape_pixels =
            shape ? shape->to_rgba(palette_) : std::vector<std::uint8_t>{};
        tint_shape(view_of(own_pixels, *own), shape ? view_of(shape_pixels, *shape) : RgbaView{}, tint.colour,
                   out);
        return out;
    }
    std::vector<std::vector<std::uint8_t>> pixels(tint.variant_count);
    std::vector<RgbaView> views(tint.variant_count);
    for (std::size_t v = 0; v < tint.variant_count; ++v) {
        // Variants lie variant_step apart around the sprite: index 10 as variant 1 with step 4
        // finds variant 0 at 6 and variant 2 at 14. One that falls outside the sheet or cannot be
        // decoded leaves an empty view.
        const std::int64_t i =
            std::int64_t{index} + (static_cast<std::int64_t>(v) - tint.own_variant) * tint.variant_step;
        if (static_cast<std::int64_t>(v) == tint.own_variant) {
            views[v] = view_of(own_pixels, *own);
            continue;
        }
        if (const auto image = decoded(i)) {
            pixels[v] = image->to_rgba(palette_);
            views[v] = view_of(pixels[v], *image);
        }
    }
    tint_variant(views, tint.own_variant, tint.reference_variant, tint.colour, out);
    return out;
}

SdlUiRenderer::Texture SdlUiRenderer::package_icon(const assets::PackageIcon& icon, int mode, int colour,
                                                   std::optional<assets::Rgba> tint) {
    IconPixels icon_pixels = package_icon_pixels(icon, art_scale());
    if (!icon_pixels.message.empty()) {
        std::fprintf(stderr, "mods: icon %s: %s\n", icon.id.c_str(), icon_pixels.message.c_str());
        return {};
    }
    std::vector<std::uint8_t>& rgba = icon_pixels.pixels;
    const std::uint32_t w = icon_pixels.width;
    const assets::Rgba silhouette = palette_.colours[static_cast<std::size_t>(std::clamp(colour, 0, 255))];
    if (keeps_own_colours(mode) && tint) tint_rgba(rgba, *tint);
    for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
        // Row and column come from the byte offset: at width 25, byte 104 is pixel 26, so row 1,
        // column 1. The width is taken as at least 1 to keep the division defined.
        const auto i = static_cast<std::uint32_t>(p / 4 / std::max<std::uint32_t>(w, 1));
        const auto j = static_cast<std::uint32_t>(p / 4 % std::max<std::uint32_t>(w, 1));
        std::uint8_t* px = rgba.data() + p;
        if (!keeps_own_colours(mode)) {
            px[0] = silhouette.r;
            px[1] = silhouette.g;
            px[2] = silhouette.b;
            // A silhouette has no soft edge: opacity is cut at half, so 128 becomes solid and 127
            // disappears.
            px[3] = px[3] >= 128 ? 255 : 0;
        }
        if (!kept(mode, i, j)) px[3] = 0;
    }
    return make(rgba, clamp_i32(icon_pixels.width), clamp_i32(icon_pixels.height));
}

std::optional<std::vector<std::uint8_t>> SdlUiRenderer::sheet_pixels(
    int slot, int index, int mode, int colour, const std::optional<ui::ColourTint>& tint) const {
    const assets::SpriteSheet* s = sheet(slot);
    if (s == nullptr || index < 0 || static_cast<std::size_t>(index) >= s->sprites.size())
        return std::nullopt;
    auto decoded = s->decode(static_cast<std::size_t>(index), 0);
    if (!decoded.ok()) return std::nullopt;
    const assets::IndexedImage& image = decoded.value();
    std::vector<std::uint8_t> rgba;
    if (!keeps_own_colours(mode)) {
        const assets::Rgba c = palette_.colours[static_cast<std::size_t>(std::clamp(colour, 0, 255))];
        rgba.assign(image.pixels.size() * 4, 0);
        silhouette(image, mode, c, rgba);
        return rgba;
    }
    rgba = tint ? tinted(*s, index, *tint) : image.to_rgba(palette_);
    // A failed tint gives an empty buffer; the check turns that into no sprite and keeps thin_out
    // within the bytes it has.
    if (rgba.size() < std::size_t{image.width} * image.height * 4) return std::nullopt;
    thin_out(image.width, image.height, mode, rgba);
    return rgba;
}

SdlUiRenderer::Texture SdlUiRenderer::sprite(int sheet_slot, int index, int mode, int colour,
                                             const std::optional<ui::ColourTint>& tint) {
    const bool by_number = index >= assets::kFirstIconNumber;
    const assets::PackageIcon* icon = icon_for(sheet_slot, index);
    const bool tinting = keeps_own_colours(mode) && tint && tint->usable();
    // The key leaves out the slot for icons by number and the palette index for modes with their
    // own colours. Neither changes the pixels there, so such draws share one texture.
    SpriteKey key;
    key.sheet = by_number ? -1 : sheet_slot;
    key.index = index;
    key.mode = mode;
    key.colour = keeps_own_colours(mode) ? 0 : colour;
    if (tinting) {
        key.tint_colour = packed(tint->colour);
        key.step = tint->variant_step;
        key.count = tint->variant_count;
        key.own = tint->own_variant;
        key.shading = tint->reference_variant;
        // A separate flag, because a shape offset of 0 is not the same as none.
        key.shape = tint->shape_offset ? 1 : 0;
        key.shape_offset = tint->shape_offset.value_or(0);
    }
    if (const auto it = sprites_.find(key); it != sprites_.end()) {
        // Being asked for counts as use, which protects the sprite from trim_sprites() for this
        // frame.
        it->second.last_used = frame_;
        return it->second.texture;
    }
    Texture made;
    if (icon != nullptr) {
        made = package_icon(*icon, mode, colour,
                            tinting && icon->tint ? std::optional<assets::Rgba>(tint->colour) : std::nullopt);
    } else if (!by_number) {
        const assets::SpriteSheet* s = sheet(sheet_slot);
        if (const auto pixels =
                sheet_pixels(sheet_slot, index, mode, colour, tinting ? tint : std::nullopt)) {
            const assets::SpriteInfo& info = s->sprites[static_cast<std::size_t>(index)];
            made = make(*pixels, clamp_i32(info.width), clamp_i32(info.height));
        }
    }
    // A failure is kept too, so it is not tried again every frame.
    sprites_.emplace(key, CachedSprite{made, frame_});
    sprite_bytes_ += std::uint64_t(made.width) * std::uint64_t(made.height) * 4;
    return made;
}

SdlUiRenderer::Texture SdlUiRenderer::text(const std::string& text, int font_index, ui::ArtSize art, int slot,
                                           int colour) {
    slot = std::clamp(slot, 0, 15);
    const bool packed_colour = is_packed(colour);
    // -1 stands for no body colour and selects the table prepared for the slot.
    if (!packed_colour) colour = std::clamp(colour, -1, 255);
    // Font and art share one number: font 2 in the art of value 1 gives 6. The colour is made
    // unsigned before it joins the slot, as the sign bits of -1 would otherwise overwrite the
    // upper half.
    const TextCache<Texture>::Key key{
        text, clamp_i32(std::int64_t{font_index} + 4 * std::int64_t{static_cast<std::uint8_t>(art)}),
        (std::int64_t{slot} << 32) | static_cast<std::uint32_t>(colour)};
    if (const Texture* cached = texts_.find(key)) return *cached;
    Texture made;
    if (const ui::Font* f = font(font_index, art)) {
        const std::uint64_t width = std::uint64_t{f->width(text)} + 2;
        const std::uint64_t height = std::uint64_t{f->cell_height} + f->extra_height;
        const auto limit = static_cast<std::uint64_t>(texture_limit_);
        if (width <= limit && height > 0 && height <= limit) {
            assets::IndexedImage image;
            image.width = static_cast<std::uint32_t>(width);
            image.height = static_cast<std::uint32_t>(height);
            image.pixels.assign(width * height, 0);
            image.opaque.assign(width * height, 0);
            ui::RecolourTable table = colour >= 0 && !packed_colour
                                          ? ui::text_recolour(palette_, static_cast<std::uint32_t>(slot),
                                                              static_cast<std::uint8_t>(colour))
                                          : text_colours_[static_cast<std::size_t>(slot)];
            std::optional<assets::Palette> changed;
            if (packed_colour) {
                // The body goes to a spare palette entry that takes the exact colour.
                const std::uint8_t spare = table[7] == 254 ? 253 : 254;
                // Entry 254 is passed over when table entry 7 uses it, because recolouring it
                // would change those pixels too. The change is made in a copy, so palette_ stays
                // as it was for other sprites and text.
                table[1] = spare;
                changed = palette_;
                changed->colours[spare] = assets::Rgba{static_cast<std::uint8_t>(colour >> 16),
                                                       static_cast<std::uint8_t>(colour >> 8),
                                                       static_cast<std::uint8_t>(colour), 255};
            }
            f->draw(image, text, 0, static_cast<std::int32_t>(height), table);
            made = make(image.to_rgba(changed ? *changed : palette_), static_cast<int>(width),
                        static_cast<int>(height));
            // A larger art's font stands in: it is shrunk, so smoothly.
            if (made.texture != nullptr && f->scale > art_scale_of(art)) {
                sdl().SetTextureScaleMode(made.texture, SDL_SCALEMODE_LINEAR);
            }
        }
    }
    return texts_.insert(key, made, [this](Texture& t) { destroy(t); });
}

void SdlUiRenderer::next_frame() {
    ++texts_.frame;
    // The counter moves on before the trim, so sprites of the frame just finished may go as well
    // when memory is over the limit.
    ++frame_;
    if (sprite_bytes_ > kSpriteBytesLimit) trim_sprites(kSpriteBytesTrimmed);
}

// Drops sprites from the longest unused on until the limit is met. Sprites used in the current
// frame end the loop even above the limit, since the order puts them last. Erasing from a std::map
// leaves the other iterators valid, which is why they can be sorted and walked here.
void SdlUiRenderer::trim_sprites(std::size_t limit) {
    if (sprite_bytes_ <= limit) return;
    std::vector<std::map<SpriteKey, CachedSprite>::iterator> order;
    order.reserve(sprites_.size());
    for (auto it = sprites_.begin(); it != sprites_.end(); ++it) order.push_back(it);
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a->second.last_used < b->second.last_used; });
    for (const auto& it : order) {
        if (sprite_bytes_ <= limit || it->second.last_used == frame_) break;
        const std::uint64_t bytes =
            std::uint64_t(it->second.texture.width) * std::uint64_t(it->second.texture.height) * 4;
        sprite_bytes_ -= std::min(bytes, sprite_bytes_);
        destroy(it->second.texture);
        sprites_.erase(it);
    }
}

void SdlUiRenderer::release_textures() {
    forget_package_icons();
    texts_.clear([this](Texture& t) { destroy(t); });
    texts_.capacity = TextCache<Texture>::kCapacity;
    texts_.frame = 0;
    for (auto& [id, texture] : images_) destroy(texture);
    images_.clear();
    destroy(pattern_);
}

// Clears every cached sprite and not just icons by number: an icon can also sit under an ordinary
// slot and index, and the key does not tell it from a sheet sprite.
void SdlUiRenderer::forget_package_icons() {
    for (auto& [key, cached] : sprites_) destroy(cached.texture);
    sprites_.clear();
    sprite_bytes_ = 0;
}

void SdlUiRenderer::put(const Texture& texture, const SDL_FRect* source, const SDL_FRect& target,
                        std::uint8_t alpha, SDL_FlipMode flip) const {
    // What lies wholly off the output cannot be seen; SDL is not asked to
    // place it, however far away it is.
    const SDL_FRect& out = view_;
    // Comparisons with NaN are false, so without this test such a target would pass the checks
    // below.
    const bool finite = std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.w) &&
                        std::isfinite(target.h);
    if (!finite || target.x >= out.x + out.w || target.y >= out.y + out.h || target.x + target.w <= out.x ||
        target.y + target.h <= out.y) {
        return;
    }
    // The alpha stays with the texture, which the cache shares between items, so it is set for
    // each drawing.
    sdl().SetTextureAlphaMod(texture.texture, alpha);
    if (flip == SDL_FLIP_NONE) {
        sdl().RenderTexture(renderer_, texture.texture, source, &target);
    } else {
        sdl().RenderTextureRotated(renderer_, texture.texture, source, &target, 0.0, nullptr, flip);
    }
}

void SdlUiRenderer::find_output() {
    int w = 0;
    int h = 0;
    if (!sdl().GetRenderOutputSize(renderer_, &w, &h)) {
        w = h = static_cast<int>(texture_limit_);
    }
    view_ = frect(0, 0, w, h);
}

void SdlUiRenderer::draw_sprite_item(const ui::DrawItem& item, double x, double y, double scale, int p) {
    // Screen pixels per art pixel: art at 0.78125 shown at scale 1.25 gives 1.6.
    const double s = scale / art_scale();
    const bool dithered = item.dithered != 0;
    const bool faded = item.faded != 0;
    const auto whole = [&](const Texture& t, std::uint8_t alpha) {
        put(t, nullptr, frect(x, y, std::round(t.width * s), std::round(t.height * s)), alpha);
    };
    const auto colour = static_cast<int>(std::min<std::uint32_t>(item.colour, 255));
    switch (item.kind) {
        case ui::DrawItem::Kind::sprite: {
            const Texture t = sprite(item.sheet, item.index, dithered ? 4 + p : 0, 0, item.tint);
            if (t.texture == nullptr) return;
            const std::uint8_t alpha = faded ? 128 : 255;
            if (item.w > 0 && item.h > 0 && t.width > 0 && t.height > 0) {
                // The smaller ratio fits the whole sprite into the box, enlarging it if need be,
                // and the rest is split evenly: 40 × 20 in 60 × 60 gives factor 1.5, so 60 × 30
                // placed 15 lower. The box is in screen pixels and is not scaled.
                const double f = std::min(double(item.w) / t.width, double(item.h) / t.height);
                const double dw = std::round(t.width * f);
                const double dh = std::round(t.height * f);
                put(t, nullptr,
                    frect(x + std::trunc((item.w - dw) / 2), y + std::trunc((item.h - dh) / 2), dw, dh),
                    alpha);
            } else if (item.crop_height > 0 || item.crop_width > 0) {
                const double a = art_scale();
                // Crops are given in full-size art and brought to the loaded one: first 16 and
                // count 32 at 0.625 start at 10 for a length of 20. A count of 0 or less takes the
                // whole side, and both ends are held inside the texture.
                const auto span = [&](std::int32_t first, std::int32_t count, std::int32_t size,
                                      double& start, double& length) {
                    start = 0;
                    length = size;
                    if (count <= 0) return;
                    start = std::min<double>(size, std::max(first, 0) * a);
                    length = std::min<double>(size - start, count * a);
                };
                double top = 0, rows = 0, left = 0, columns = 0;
                span(item.crop_top, item.crop_height, t.height, top, rows);
                span(item.crop_left, item.crop_width, t.width, left, columns);
                const SDL_FRect source = frect(left, top, columns, rows);
                put(t, &source,
                    frect(x + std::round(left * s), y + std::round(top * s), std::round(columns * s),
                          std::round(rows * s)),
                    alpha);
            } else {
                whole(t, faded ? 127 : 255);
            }
            return;
        }
        case ui::DrawItem::Kind::shadow: {
            const Texture t = sprite(item.sheet, item.index, dithered ? 2 + p : 1, colour, std::nullopt);
            if (t.texture != nullptr) whole(t, faded ? 55 : 110);
            return;
        }
        case ui::DrawItem::Kind::hatch: {
            const Texture t = sprite(item.sheet, item.index, 2 + p, colour, std::nullopt);
            if (t.texture != nullptr) whole(t, 255);
            return;
        }
        default:
            return;
    }
}

void SdlUiRenderer::draw_text_item(const ui::DrawItem& item, double x, double y, double scale) {
    // For text, sheet holds the font number, colour the recolouring slot and body_colour the
    // colour or -1 passed on to text().
    if (item.sheet < 0 || item.sheet >= static_cast<int>(kFontCount)) return;
    const ui::ArtSize art = art_size_for(scale);
    const ui::Font* f = font(item.sheet, art);
    if (f == nullptr) return;
    const int slot = static_cast<int>(std::min<std::uint32_t>(item.colour, 15));
    const Texture t = text(item.text, item.sheet, art, slot, item.body_colour);
    if (t.texture == nullptr) return;
    // The font's own scale counts, not the art asked for, so a larger font standing in comes out
    // at the right size.
    const double k = scale / f->scale;
    const double w = t.width * k;
    const double h = std::round(t.height * k);
    double left = x;
    if (item.align == ui::Align::right) left = x - w;
    if (item.align == ui::Align::centre) left = x - std::trunc(w / 2);
    // y is the bottom edge of the text. The height was rounded before it is taken off, so the top
    // starts on a whole pixel.
    put(t, nullptr, frect(left, y - h, std::round(w), h), 255);
}

void SdlUiRenderer::pattern_fill(const ui::Rect& rect, assets::Rgba colour) {
    if (rect.w <= 0 || rect.h <= 0) return;
    if (pattern_.texture == nullptr) {
        // One column wider than a tile, so that a tile can start at column 0 or 1. Tiles of 64, an
        // even number, join without a break in the checkerboard.
        SDL_Texture* made = checker_texture(renderer_, 65, 64);
        if (made == nullptr) return;
        sdl().SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        sdl().SetTextureScaleMode(made, SDL_SCALEMODE_NEAREST);
        pattern_ = Texture{made, 65, 64};
    }
    sdl().SetTextureColorMod(pattern_.texture, colour.r, colour.g, colour.b);
    // The shift by an odd height keeps the lower left pixel clear: with height 4 it reads texel
    // (0, 3), with height 5 texel (1, 4), and both sums are odd.
    const float parity = static_cast<float>(rect.h & 1);
    // Tiles outside the render output cannot be seen: only those inside are
    // laid, in the grid of the whole rectangle.
    const SDL_FRect& out = view_;
    // Steps from the rectangle's edge to the tile that holds the first visible pixel: an edge at
    // -200 with the output starting at 0 gives 192, so the tile begins at -8.
    const auto first_tile = [](double from, double visible) {
        return visible > from ? std::floor((visible - from) / 64) * 64 : 0.0;
    };
    const double x0 = rect.x, y0 = rect.y;
    const double right = std::min<double>(x0 + rect.w, out.x + out.w);
    const double bottom = std::min<double>(y0 + rect.h, out.y + out.h);
    for (double row = first_tile(y0, out.y); y0 + row < bottom; row += 64) {
        const double th = std::min(64.0, rect.h - row);
        for (double col = first_tile(x0, out.x); x0 + col < right; col += 64) {
            const double tw = std::min(64.0, rect.w - col);
            const SDL_FRect source{parity, 0, static_cast<float>(tw), static_cast<float>(th)};
            put(pattern_, &source, frect(x0 + col, y0 + row, tw, th), 255);
        }
    }
}

void SdlUiRenderer::draw(const std::vector<ui::DrawItem>& items, int origin_x, int origin_y, double scale) {
    // Positions and sizes divide by the scale.
    if (!(std::isfinite(scale) && scale > 0)) return;
    find_output();
    for (const ui::DrawItem& item : items) {
        const std::int64_t x = std::int64_t{origin_x} + item.x;
        const std::int64_t y = std::int64_t{origin_y} + item.y;
        // The parity is that of the position at scale 1: x 15 and y 20 at scale 1.25 are 12 and
        // 16, which gives 0. An odd position keeps the odd pixels of the sprite, so position and
        // pixel add up to even, and dithered sprites of full-size art lie on one checkerboard
        // across the interface.
        const int parity = (parity_of(x / scale) + parity_of(y / scale)) % 2;
        switch (item.kind) {
            case ui::DrawItem::Kind::sprite:
            case ui::DrawItem::Kind::shadow:
            case ui::DrawItem::Kind::hatch:
                draw_sprite_item(item, static_cast<double>(x), static_cast<double>(y), scale, parity);
                break;
            case ui::DrawItem::Kind::text:
                draw_text_item(item, static_cast<double>(x), static_cast<double>(y), scale);
                break;
            case ui::DrawItem::Kind::fill: {
                const ui::ItemColour c = ui::item_colour(item.colour);
                const assets::Rgba rgb =
                    c.kind == ui::ItemColour::Kind::packed ? c.rgb : palette_.colours[c.index];
                const ui::Rect box{clamp_i32(x), clamp_i32(y), item.w, item.h};
                if (item.dithered != 0) {
                    pattern_fill(box, rgb);
                } else if (item.w > 0 && item.h > 0) {
                    sdl().SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                    sdl().SetRenderDrawColor(renderer_, rgb.r, rgb.g, rgb.b, item.faded != 0 ? 128 : 255);
                    const SDL_FRect r = frect(static_cast<double>(x), static_cast<double>(y), item.w, item.h);
                    sdl().RenderFillRect(renderer_, &r);
                }
                break;
            }
            case ui::DrawItem::Kind::shade:
                pattern_fill(ui::Rect{clamp_i32(x), clamp_i32(y), item.w, item.h},
                             assets::Rgba{0, 0, 0, 255});
                break;
            default:
                break;
        }
    }
}

// Widens a sprite without stretching its parts: the head is the sprite without its last third, the
// middle third is repeated, and the last third closes at the right edge. At factor 1 a sprite 90
// wide in 200 gets its head up to 60, middles at 60, 90, 120 and 150, and the tail at 170 over the
// rest of the last one.
void SdlUiRenderer::draw_widened(int sheet_slot, int index, const ui::Rect& rect, double scale) {
    if (!(std::isfinite(scale) && scale > 0) || rect.w <= 0 || rect.h <= 0) return;
    const Texture t = sprite(sheet_slot, index, 0, 0, std::nullopt);
    if (t.texture == nullptr || t.width < 3) return;
    const double s = scale / art_scale();
    find_output();
    const SDL_Rect clip{rect.x, rect.y, rect.w, rect.h};
    // Cuts off pieces that overshoot the rectangle. At the end the clip is cleared, whatever was
    // set before the call.
    sdl().SetRenderClipRect(renderer_, &clip);
    const double height = t.height * s;
    if (t.width * s >= rect.w) {
        put(t, nullptr, frect(rect.x, rect.y, t.width * s, height), 255);
    } else {
        const int third = t.width / 3;
        const double ts = third * s;
        const SDL_FRect head = frect(0, 0, t.width - third, t.height);
        put(t, &head, frect(rect.x, rect.y, (t.width - third) * s, height), 255);
        const double start = rect.x + (t.width - third) * s;
        const double end = double(rect.x) + rect.w - ts;
        // Pieces under 1/8 pixel wide would be too many to lay; only those
        // inside the clip and the output are laid, each keeping its mirroring.
        if (ts >= 0.125) {
            const SDL_FRect& out = view_;
            const double visible_left = std::max<double>(rect.x, out.x);
            const double visible_right = std::min<double>(double(rect.x) + rect.w, out.x + out.w);
            const std::int64_t first =
                visible_left > start ? static_cast<std::int64_t>(std::floor((visible_left - start) / ts)) : 0;
            const SDL_FRect middle = frect(third, 0, third, t.height);
            for (std::int64_t k = first;; ++k) {
                const double at = start + static_cast<double>(k) * ts;
                if (!(at < end) || at >= visible_right) break;
                // Even pieces are mirrored so that each seam meets its own column again: with a
                // width that divides by three, the head ends on the column the mirrored middle
                // begins with. Counting k from the end of the head keeps this when leading pieces
                // are skipped.
                put(t, &middle, frect(at, rect.y, ts, height), 255,
                    k % 2 == 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            }
        }
        const SDL_FRect tail = frect(t.width - third, 0, third, t.height);
        put(t, &tail, frect(end, rect.y, ts, height), 255);
    }
    sdl().SetRenderClipRect(renderer_, nullptr);
}

// Continues a sprite downwards to the bottom of the rectangle. The sprite itself is not drawn
// here, so the caller lays it at the rectangle's top; the first piece begins over its last rows,
// the cap. At factor 1, with height 100 and cap 10 in a rectangle 250 high, pieces of 40 rows
// start at 90, 130, 170 and 210, and the cap closes at 240.
void SdlUiRenderer::draw_lengthened(int sheet_slot, int index, const ui::Rect& rect, double scale, int cap) {
    if (!(std::isfinite(scale) && scale > 0) || rect.w <= 0 || rect.h <= 0) return;
    const Texture t = sprite(sheet_slot, index, 0, 0, std::nullopt);
    if (t.texture == nullptr || t.height < 4) return;
    // A cap of at most a quarter leaves the repeated part, half the height less the cap, at least
    // one row.
    const int c = std::clamp(cap, 0, t.height / 4);
    const double s = scale / art_scale();
    const double bottom = double(rect.y) + rect.h;
    if (rect.y + t.height * s >= bottom - 0.5) return;
    find_output();
    const SDL_Rect clip{rect.x, rect.y, rect.w, rect.h};
    sdl().SetRenderClipRect(renderer_, &clip);
    const double width = t.width * s;
    const int half = t.height / 2;
    const int rows = half - c;
    const double piece = rows * s;
    const double start = rect.y + t.height * s - c * s;
    const double end = bottom - c * s;
    if (piece >= 0.125) {
        const SDL_FRect& out = view_;
        const double visible_top = std::max<double>(rect.y, out.y);
        const double visible_bottom = std::min<double>(bottom, out.y + out.h);
        const std::int64_t first =
            visible_top > start ? static_cast<std::int64_t>(std::floor((visible_top - start) / piece)) : 0;
        // Taken from the sprite's middle down to the cap; the first piece is mirrored and so
        // begins with the row just above the cap, which is where the visible sprite leaves off.
        const SDL_FRect source = frect(0, half, t.width, rows);
        for (std::int64_t k = first;; ++k) {
            const double at = start + static_cast<double>(k) * piece;
            if (!(at < end) || at >= visible_bottom) break;
            put(t, &source, frect(rect.x, at, width, piece), 255,
                k % 2 == 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        }
    }
    if (c > 0) {
        const SDL_FRect source = frect(0, t.height - c, t.width, c);
        put(t, &source, frect(rect.x, end, width, c * s), 255);
    }
    sdl().SetRenderClipRect(renderer_, nullptr);
}

void SdlUiRenderer::fill(const ui::Rect& rect, std::uint8_t index) {
    const assets::Rgba& c = palette_.colours[index];
    sdl().SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    const SDL_FRect r = frect(rect.x, rect.y, rect.w, rect.h);
    sdl().RenderFillRect(renderer_, &r);
}

// Pictures are kept by id. A new size makes a new texture, while the same size uploads the pixels
// again only when the caller says they changed; otherwise the older pixels are shown.
void SdlUiRenderer::image(int id, const std::vector<std::uint8_t>& rgba, int width, int height,
                          const ui::Rect& rect, bool changed) {
    auto it = images_.find(id);
    if (it != images_.end() && (it->second.width != width || it->second.height != height)) {
        destroy(it->second);
        images_.erase(it);
        it = images_.end();
    }
    if (it == images_.end()) {
        // Without a texture it is kept as 0 × 0, so a real size makes it anew.
        it = images_.emplace(id, make(rgba, width, height)).first;
    } else if (changed && it->second.texture != nullptr &&
               rgba.size() >= std::uint64_t(width) * std::uint64_t(height) * 4) {
        // Reached only when the buffer covers the picture, because SDL reads height rows of width
        // × 4 bytes; a shorter one leaves the old picture.
        sdl().UpdateTexture(it->second.texture, nullptr, rgba.data(), width * 4);
    }
    find_output();
    if (it->second.texture != nullptr) put(it->second, nullptr, frect(rect.x, rect.y, rect.w, rect.h), 255);
}

}  // namespace tavro::render
