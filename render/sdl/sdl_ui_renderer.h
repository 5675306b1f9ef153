#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/game_directory.h"
#include "assets/package_icon.h"
#include "assets/sprite_sheet.h"
#include "render/sdl/text_cache.h"
#include "ui/draw_item.h"
#include "ui/font.h"

namespace tavro::render {

// Draws the interface's item lists on an SDL renderer: the installation's
// interface sheets and fonts, package icons, caller images and fills, with
// sprites and texts kept as textures. Main thread only.
class SdlUiRenderer {
public:
    // A texture made here: static, RGBA32, blended, nearest scaling unless said.
    struct Texture {
        SDL_Texture* texture = nullptr;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    static constexpr std::size_t kSheetCount = 5;
    static constexpr std::size_t kFontCount = 4;
    static constexpr std::uint64_t kSpriteBytesLimit = 100663296;   // 96 MiB
    static constexpr std::uint64_t kSpriteBytesTrimmed = 75497472;  // 72 MiB

    // Loads the sheets of `art` and the fonts of every art size; what is
    // missing or unreadable stays empty.
    SdlUiRenderer(SDL_Renderer* renderer, const assets::GameDirectory& directory,
                  const assets::Palette& palette, ui::ArtSize art, bool fix_accents);
    ~SdlUiRenderer();
    SdlUiRenderer(const SdlUiRenderer&) = delete;
    SdlUiRenderer& operator=(const SdlUiRenderer&) = delete;

    // The renderer after a re-creation; release the textures before.
    void set_renderer(SDL_Renderer* renderer);

    // Font `index` of that art size, else of the 1024 art; null outside 0..3.
    const ui::Font* font(int index, ui::ArtSize art) const;
    // The fonts of the art size for a UI scale.
    ui::Fonts fonts(double scale) const;
    double art_scale() const;
    // A sprite's size in pixels as it is drawn at the art scale; (0, 0) when there is none.
    std::pair<std::int32_t, std::int32_t> sprite_size(int sheet, int index) const;

    Texture sprite(int sheet, int index, int mode, int colour, const std::optional<ui::ColourTint>& tint);
    std::vector<std::uint8_t> tinted(const assets::SpriteSheet& sheet, int index,
                                     const ui::ColourTint& tint) const;
    Texture package_icon(const assets::PackageIcon& icon, int mode, int colour,
                         std::optional<assets::Rgba> tint);
    Texture make(const std::vector<std::uint8_t>& rgba, int width, int height);
    Texture text(const std::string& text, int font, ui::ArtSize art, int slot, int colour);

    // Once per drawn frame: advances both caches' frames and trims the sprites.
    void next_frame();
    // Drops the least recently used sprites while they hold more than
    // `limit` bytes, never one of the current frame.
    void trim_sprites(std::size_t limit);
    // Drops every texture, before the SDL renderer is made again or after
    // its textures were lost; sheets and fonts stay.
    void release_textures();
    // Drops the sprite textures, after the package icons changed.
    void forget_package_icons();

    // Draws the items in order, offset by the origin; sprite and text sizes
    // follow the UI scale.
    void draw(const std::vector<ui::DrawItem>& items, int origin_x, int origin_y, double scale);
    // A horizontal gadget stretched to the rectangle's width.
    void draw_widened(int sheet, int index, const ui::Rect& rect, double scale);
    // A vertical gadget, drawn at its own size at the top of the rectangle,
    // extended down to its bottom; `cap` rows of the sprite's end close it.
    void draw_lengthened(int sheet, int index, const ui::Rect& rect, double scale, int cap);
    void fill(const ui::Rect& rect, std::uint8_t index);
    // A caller's RGBA picture stretched into the rectangle, kept under `id`.
    void image(int id, const std::vector<std::uint8_t>& rgba, int width, int height, const ui::Rect& rect,
               bool changed);

    std::uint64_t sprite_bytes() const { return sprite_bytes_; }
    std::size_t cached_sprites() const { return sprites_.size(); }
    std::size_t cached_texts() const { return texts_.size(); }
    std::uint64_t frame() const { return frame_; }
    ui::ArtSize art() const { return art_; }

private:
    struct SpriteKey {
        std::int32_t sheet = 0;
        std::int32_t index = 0;
        std::int32_t mode = 0;
        std::int32_t colour = 0;
        std::uint32_t tint_colour = 0;
        std::int32_t step = 0;
        std::uint8_t count = 0;
        std::uint8_t own = 0;
        std::uint8_t shading = 0;
        std::uint8_t shape = 0;
        std::int32_t shape_offset = 0;
        friend auto operator<=>(const SpriteKey&, const SpriteKey&) = default;
    };
    struct CachedSprite {
        Texture texture;
        std::uint64_t last_used = 0;
    };

    // The package icon drawn for a sprite: by its number from 100000 on,
    // else the one that replaces that interface sprite; null for none.
    static const assets::PackageIcon* icon_for(int sheet, int index);
    const assets::SpriteSheet* sheet(int slot) const;
    std::optional<std::vector<std::uint8_t>> sheet_pixels(int slot, int index, int mode, int colour,
                                                          const std::optional<ui::ColourTint>& tint) const;
    void destroy(Texture& texture) const;
    // Draws the texture's source part into the destination at that alpha.
    void put(const Texture& texture, const SDL_FRect* source, const SDL_FRect& target, std::uint8_t alpha,
             SDL_FlipMode flip = SDL_FLIP_NONE) const;
    void draw_sprite_item(const ui::DrawItem& item, double x, double y, double scale, int parity);
    void draw_text_item(const ui::DrawItem& item, double x, double y, double scale);
    void pattern_fill(const ui::Rect& rect, assets::Rgba colour);
    // Takes the render output's size, where anything drawn can be seen.
    void find_output();

    SDL_Renderer* renderer_;
    assets::Palette palette_;
    ui::ArtSize art_;
    std::array<std::optional<assets::SpriteSheet>, kSheetCount> sheets_;
    std::array<std::array<std::optional<ui::Font>, kFontCount>, 3> fonts_;
    std::array<ui::RecolourTable, 16> text_colours_{};
    std::map<SpriteKey, CachedSprite> sprites_;
    std::uint64_t sprite_bytes_ = 0;
    std::uint64_t frame_ = 0;
    TextCache<Texture> texts_;
    std::map<std::int32_t, Texture> images_;
    Texture pattern_;
    std::int64_t texture_limit_ = 8192;
    SDL_FRect view_{};  // the render output of the drawing under way
};

// The art size whose interface graphics suit a UI scale.
ui::ArtSize art_size_for(double scale);
// The art pixels per UI unit of an art size: 0.625, 0.78125 or 1.0.
double art_scale_of(ui::ArtSize art);

}  // namespace tavro::render
