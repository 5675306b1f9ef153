#pragma once

// Sheets, palettes and in-memory sprite sources for the render tests, made in
// code.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/png.h"
#include "render/sprite_atlas.h"
#include "render/sprite_source.h"
#include "render/tint.h"
#include "tools/halvwrite/sprite_writer.h"

namespace tavro_test::render {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace hw = halvwrite;

using Bytes = std::vector<std::uint8_t>;

// Index i is (i, 255 − i, 3i mod 256).
inline ta::Palette test_palette() {
    ta::Palette palette;
    for (unsigned i = 0; i < 256; ++i) {
        palette.colours[i] = ta::Rgba{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                      static_cast<std::uint8_t>((3 * i) % 256), 255};
    }
    return palette;
}

// A picture whose pixel (x, y) is `index(x, y)`, transparent where that gives none.
inline hw::Picture picture(
    std::uint32_t w, std::uint32_t h,
    const std::function<std::optional<std::uint8_t>(std::uint32_t, std::uint32_t)>& index) {
    hw::Picture p(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            if (const auto i = index(x, y)) p.set(x, y, *i);
        }
    }
    return p;
}

inline ta::SpriteSheet sheet_of(std::span<const hw::SpriteRecord> records) {
    auto file = ta::ChunkFile::from_bytes(hw::sprite_sheet_file(records));
    EXPECT_TRUE(file.ok());
    auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
    EXPECT_TRUE(sheet.ok()) << (sheet.ok() ? "" : sheet.error().message);
    return std::move(sheet).value();
}

// Run-length data that never ends: loads, but does not decode.
inline hw::SpriteRecord unterminated_sprite(std::uint32_t w, std::uint32_t h) {
    return hw::SpriteRecord{w, h, 1, {0x00, 0x01, 0x05}};
}

// The RGBA of a picture through a palette, from the picture itself.
inline Bytes rgba_of(const hw::Picture& p, const ta::Palette& palette) {
    Bytes out(std::size_t{p.width} * p.height * 4, 0);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        if (p.opaque[i] == 0) continue;
        const ta::Rgba& c = palette.colours[p.pixels[i]];
        out[4 * i] = c.r;
        out[4 * i + 1] = c.g;
        out[4 * i + 2] = c.b;
        out[4 * i + 3] = 255;
    }
    return out;
}

struct Sprite {
    unsigned width = 0;
    unsigned height = 0;
    Bytes rgba;
    bool ok = true;
};

// A sprite whose every pixel is opaque and differs from its neighbours.
inline Sprite solid(unsigned w, unsigned h, std::uint8_t seed) {
    Sprite s{w, h, Bytes(std::size_t{w} * h * 4, 0), true};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        s.rgba[4 * i] = static_cast<std::uint8_t>(seed + i);
        s.rgba[4 * i + 1] = static_cast<std::uint8_t>(seed * 7 + 1);
        s.rgba[4 * i + 2] = static_cast<std::uint8_t>(i * 13 + 5);
        s.rgba[4 * i + 3] = 255;
    }
    return s;
}

// RGBA sprites held in memory. Counts every pixels call; can be told to throw.
class FakeSource : public tr::SpriteSource {
public:
    std::vector<Sprite> sprites;
    std::optional<unsigned> throw_at;
    std::function<void()> thrower = [] { throw std::runtime_error("source failed"); };
    mutable std::atomic<unsigned> calls{0};

    FakeSource() = default;
    explicit FakeSource(std::vector<Sprite> list) : sprites(std::move(list)) {}

    unsigned count() const override { return static_cast<unsigned>(sprites.size()); }
    void size(unsigned index, unsigned& width, unsigned& height) const override {
        width = sprites.at(index).width;
        height = sprites.at(index).height;
    }
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override {
        ++calls;
        if (throw_at && *throw_at == index) thrower();
        const Sprite& s = sprites.at(index);
        if (!s.ok) return false;
        rgba = s.rgba;
        return true;
    }
};

// The view of a sprite's pixels.
inline tr::RgbaView view_of(const Sprite& s) {
    return tr::RgbaView{s.rgba.data(), s.width, s.height};
}

// The pixels a source gives for one sprite, or none.
inline std::optional<Bytes> pixels_of(const tr::SpriteSource& source, unsigned index) {
    Bytes out;
    if (!source.pixels(index, out)) return std::nullopt;
    return out;
}

inline std::uint8_t* pixel_at(Bytes& rgba, unsigned width, unsigned x, unsigned y) {
    return rgba.data() + 4 * (std::size_t{y} * width + x);
}

// World pixels of a position on a map of w x h tiles, written out from the
// rotation's table.
inline void world_pixel(unsigned zoom, std::uint8_t rotation, double w, double h, double x, double y,
                        double& px, double& py) {
    double a = x, b = y;
    switch (rotation & 3) {
        case 1:
            a = h - y, b = x;
            break;
        case 2:
            a = w - x, b = h - y;
            break;
        case 3:
            a = y, b = w - x;
            break;
        default:
            break;
    }
    const double extent = (rotation & 1) ? w : h;
    px = (64 >> zoom) / 2.0 * (extent + a - b);
    py = (32 >> zoom) / 2.0 * (a + b);
}

// The whole pixel a world pixel position falls in.
inline std::int64_t floor_pixel(double v) {
    return static_cast<std::int64_t>(std::floor(v));
}

}  // namespace tavro_test::render
