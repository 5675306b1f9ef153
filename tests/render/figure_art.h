#pragma once

// Figure sheets written in code for the pictures of figures: a walker of 8
// directions × 4 frames, its shadow, ship hulls and flags, a sinking splash
// and smoke, each sprite in colours of its own. Expected pictures are made
// here by pasting the decoded sprites where the figure formulas put them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/figure_table.h"
#include "assets/sprite_sheet.h"
#include "render/banner.h"
#include "render/sprite_atlas.h"
#include "render/world_draw_list.h"
#include "tests/render/render_fixture.h"

namespace tavro_test::render {

inline constexpr std::uint16_t kArtWalker = 10;
inline constexpr std::uint16_t kArtShadow = 11;
inline constexpr std::uint16_t kArtShip = 20;
inline constexpr std::uint16_t kArtSmoke = 30;
inline constexpr std::uint16_t kArtSplash = 45;

// Sprite i of a sheet: w × h with a transparent top-left corner, colour
// indexes from `first` up, one per row.
inline std::vector<hw::SpriteRecord> art_sheet(std::uint32_t count, std::uint32_t w0, std::uint32_t h0,
                                               std::uint8_t first) {
    std::vector<hw::SpriteRecord> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t w = w0 + (i % 3) * 2;
        const std::uint32_t h = h0 + i % 4;
        out.push_back(hw::encode_rle8(picture(w, h, [&](std::uint32_t x, std::uint32_t y) {
            if (x + y < 2) return std::optional<std::uint8_t>{};
            return std::optional<std::uint8_t>(static_cast<std::uint8_t>(first + (i * 5 + y) % 60));
        })));
    }
    return out;
}

struct FigureArt {
    ta::Palette palette = test_palette();
    // walkers, shadows, ships, effects
    std::array<ta::SpriteSheet, 4> sheets;
    tr::SpriteAtlas atlas;
    ta::FigureTable table;
    std::vector<std::optional<std::uint32_t>> flags;
    std::vector<bool> package_flags = {true};
    tr::BannerTable banners = tr::BannerTable::original(nullptr, {});
    // Decoded sprites by atlas number.
    std::vector<Bytes> rgba;
    std::vector<unsigned> width, height;

    std::uint32_t walkers() const { return atlas.first_number[0]; }
    std::uint32_t shadows() const { return atlas.first_number[1]; }
    std::uint32_t ships() const { return atlas.first_number[2]; }
    std::uint32_t effects() const { return atlas.first_number[3]; }

    FigureArt() {
        sheets[0] = sheet_of(art_sheet(32, 9, 14, 10));
        sheets[1] = sheet_of(std::vector<hw::SpriteRecord>{hw::encode_rle8(picture(12, 5, [](auto x, auto y) {
            const double dx = (x + 0.5 - 6) / 6, dy = (y + 0.5 - 2.5) / 2.5;
            return dx * dx + dy * dy <= 1 ? std::optional<std::uint8_t>(200) : std::nullopt;
        }))});
        sheets[2] = sheet_of(art_sheet(8 + 8, 20, 11, 80));      // 8 hulls, then 8 flag frames
        sheets[3] = sheet_of(art_sheet(8 + 36 * 8, 6, 6, 140));  // 8 smoke frames, then the splash
        const std::array<const ta::SpriteSheet*, 4> list = {&sheets[0], &sheets[1], &sheets[2], &sheets[3]};
        atlas = tr::SpriteAtlas::build(list, palette, 1024).value();
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            for (std::size_t i = 0; i < sheets[s].sprites.size(); ++i) {
                const ta::IndexedImage image = sheets[s].decode(i, 0).value();
                rgba.push_back(image.to_rgba(palette));
                width.push_back(image.width);
                height.push_back(image.height);
            }
        }

        table.types.resize(120);
        table.unit_families.clear();
        ta::FigureType& walker = table.types[kArtWalker];
        walker.present = true;
        walker.block = 3;
        walker.rotations = 4;
        walker.shadow = kArtShadow;
        walker.pos_offset = {-3, 5};
        ta::FigureAnim walk;
        walk.count = 4;
        walk.add = 1;
        walk.rotations = 4;
        walk.present = true;
        walker.anims = {walk};
        table.types[kArtShadow].present = true;
        table.types[kArtShadow].block = 8;
        ta::FigureType& ship = table.types[kArtShip];
        ship.present = true;
        ship.block = 2;
        ship.rotations = 1;
        ship.health = 100;
        ship.flag_offset = {0.0, 0.75, 1.5};
        ship.pos_offset = {2, -4};
        ta::FigureType& smoke = table.types[kArtSmoke];
        smoke.present = true;
        smoke.block = 6;
        smoke.anims = {walk};
        smoke.anims[0].count = 8;
        smoke.anims[0].speed = 100;
        smoke.anims[0].rotations = 0;  // smoke looks the same from every side
        smoke.flag_offset = {0.25, -0.5, 1.25};
        ta::FigureType& splash = table.types[kArtSplash];
        splash.present = true;
        splash.block = 6;
        splash.gfx = 8;
        flags = {ships() + 8};
    }

    tr::WorldLayers layers() const {
        tr::WorldLayers l(tr::SpriteExtent{atlas.max_width, atlas.max_height});
        l.figures = &table;
        l.atlas = &atlas;
        l.ship_base = ships();
        l.sheet_base[2] = ships();
        l.sheet_base[3] = walkers();
        l.sheet_base[6] = effects();
        l.sheet_base[8] = shadows();
        l.banners = &banners;
        l.banner_flags = &flags;
        l.package_flags = &package_flags;
        return l;
    }

    static const FigureArt& get() {
        static const FigureArt art;
        return art;
    }

    // Pastes sprite `number` with its bottom edge at (x, y), rows cut off at
    // the bottom; `shadow` mixes black at α 128 instead, `alpha` mixes the
    // sprite in at that α.
    void paste(tr::RgbaImage& image, std::uint32_t number, std::int64_t x, std::int64_t y,
               std::int64_t cut = 0, bool shadow = false, int alpha = 255) const {
        const unsigned w = width[number], h = height[number];
        for (unsigned r = 0; r + cut < h; ++r) {
            for (unsigned c = 0; c < w; ++c) {
                const std::uint8_t* s = rgba[number].data() + 4 * (std::size_t{r} * w + c);
                if (s[3] == 0) continue;
                const std::int64_t px = x + c, py = y - h + r;
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                std::uint8_t* d = image.pixels.data() + 4 * (py * image.width + px);
                for (int k = 0; k < 3; ++k) {
                    const int v = shadow ? 0 : s[k];
                    const int a = shadow ? 128 : alpha;
                    d[k] = static_cast<std::uint8_t>((d[k] * (255 - a) + v * a) / 255);
                }
            }
        }
    }
};

}  // namespace tavro_test::render
