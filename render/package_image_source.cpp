/*
 * Turns PNG bytes into RGBA pixels, for sprite sheets and for single icons. A sheet is cut into
 * equal cells, made fully opaque or fully clear, halved down to the zoom level wanted and trimmed
 * at the top; an icon is shrunk by averaging boxes of pixels. A failed read or decode ends the
 * work early with a message that names the path, so the caller gets empty pixels and has to look
 * at the message to learn why.
 */
#include "render/package_image_source.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"

namespace tavro::render {

namespace hc = halvkit::core;

namespace {

// After this many halvings any sprite is down to one pixel.
constexpr std::size_t kMaxHalvings = 32;

// Cuts from the top only, so the bottom row of the sprite stays its bottom row. A sprite without a
// pixel of nonzero alpha becomes 0 by 0.
void drop_clear_top_rows(PackageImageSource::Sprite& sprite) {
    const std::size_t row_bytes = std::size_t{sprite.width} * 4;
    std::uint32_t clear = 0;
    while (clear < sprite.height) {
        const std::uint8_t* row = sprite.pixels.data() + clear * row_bytes;
        bool any = false;
        for (std::size_t x = 0; x < sprite.width && !any; ++x) any = row[4 * x + 3] != 0;
        if (any) break;
        ++clear;
    }
    if (clear == sprite.height) {
        sprite = PackageImageSource::Sprite{};
        return;
    }
    sprite.pixels.erase(sprite.pixels.begin(),
                        sprite.pixels.begin() + static_cast<std::ptrdiff_t>(clear * row_bytes));
    sprite.height -= clear;
}

}  // namespace

PackageImageSource::PackageImageSource(const assets::PackageImage& image, std::size_t zoom, bool flag)
    : count_(image.count) {
    // Zooms above 2 start from level 2, and a level without a file falls back towards 0, which is
    // used whatever it holds. The difference is made up by halving: zoom 2 with a file at level 0
    // alone gives two halvings.
    std::size_t level = std::min<std::size_t>(zoom, 2);
    while (level > 0 && image.files[level].empty()) --level;
    const std::size_t halvings = std::min(zoom - level, kMaxHalvings);
    const std::filesystem::path& path = image.files[level];

    auto bytes = hc::read_file(path);
    if (!bytes.ok()) {
        message_ = hc::path_to_utf8(path) + ": " + bytes.error().message;
        return;
    }
    auto png = hc::decode_png(bytes.value());
    if (!png.ok()) {
        message_ = hc::path_to_utf8(path) + ": " + png.error().message;
        return;
    }
    const hc::PngImage& picture = png.value();
    const std::uint64_t w = assets::package_sprite_width(image, level);
    const std::uint64_t h = assets::package_sprite_height(image, level);
    // A cell of no pixels holds no sprite.
    const std::uint64_t columns = w == 0 ? 0 : picture.width / w;
    const std::uint64_t rows = h == 0 ? 0 : picture.height / h;
    // This also catches a cell size of zero. Past this point a nonzero count means at least one
    // column, so the divisions by `columns` below are defined and each cell lies inside the
    // picture.
    if (columns * rows < image.count) {
        message_ = hc::path_to_utf8(path) + ": fewer sprites than when the package was loaded";
        return;
    }

    sprites_.resize(image.count);
    std::vector<std::uint8_t> halved;
    for (std::uint64_t i = 0; i < image.count; ++i) {
        Sprite& sprite = sprites_[static_cast<std::size_t>(i)];
        sprite.width = static_cast<std::uint32_t>(w);
        sprite.height = static_cast<std::uint32_t>(h);
        sprite.pixels.assign(static_cast<std::size_t>(w * h * 4), 0);
        // Cells are numbered along the rows: with 4 columns, sprite 6 is in column 2 of row 1.
        const std::uint64_t left = (i % columns) * w;
        const std::uint64_t top = (i / columns) * h;
        for (std::uint64_t y = 0; y < h; ++y) {
            const std::uint8_t* from = picture.pixels.data() + 4 * ((top + y) * picture.width + left);
            std::uint8_t* to = sprite.pixels.data() + 4 * y * w;
            for (std::uint64_t x = 0; x < w; ++x) {
                // Alpha is cut at the middle: 127 leaves the zeros of the fill above, 128 becomes
                // 255.
                if (from[4 * x + 3] < 128) continue;
                to[4 * x] = from[4 * x];
                to[4 * x + 1] = from[4 * x + 1];
                to[4 * x + 2] = from[4 * x + 2];
                to[4 * x + 3] = 255;
            }
        }
        for (std::size_t k = 0; k < halvings; ++k) {
            unsigned hw = 0;
            unsigned hh = 0;
            halve_rgba(sprite.pixels, sprite.width, sprite.height, halved, hw, hh);
            // Swapping hands the old buffer back as scratch space for the next halving.
            sprite.pixels.swap(halved);
            sprite.width = hw;
            sprite.height = hh;
        }
        // Trimming changes the height sprite by sprite, so sprites of one package may differ in
        // height here.
        if (!flag) drop_clear_top_rows(sprite);
    }
}

void PackageImageSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    if (index >= sprites_.size()) return;
    width = sprites_[index].width;
    height = sprites_[index].height;
}

bool PackageImageSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    if (index >= count_) return false;
    // An index within the package succeeds with no pixels when the sheet could not be cut,
    // matching the 0 by 0 that `size` reports. False is kept for numbers the package does not
    // have.
    if (index >= sprites_.size()) {
        rgba.clear();
        return true;
    }
    rgba = sprites_[index].pixels;
    return true;
}

IconPixels package_icon_pixels(const assets::PackageIcon& icon, double scale) {
    IconPixels result;
    std::vector<std::uint8_t> read;
    std::span<const std::uint8_t> bytes = icon.embedded;
    if (bytes.empty()) {
        auto file = hc::read_file(icon.file);
        if (!file.ok()) {
            result.message = hc::path_to_utf8(icon.file) + ": " + file.error().message;
            return result;
        }
        // `bytes` is only a view, so the file's content is kept in `read` until decoding is done.
        read = std::move(file).value();
        bytes = read;
    }
    auto png = hc::decode_png(bytes);
    if (!png.ok()) {
        result.message = hc::path_to_utf8(icon.file) + ": " + png.error().message;
        return result;
    }
    hc::PngImage& picture = png.value();
    // Written as a negation so that a scale that is not a number also takes the full-size path.
    if (!(scale < 1.0)) {
        result.width = picture.width;
        result.height = picture.height;
        result.pixels = std::move(picture.pixels);
        return result;
    }
    const std::uint64_t w = picture.width;
    const std::uint64_t h = picture.height;
    // A side is rounded to the nearest pixel but kept at 1 or more: 5 at scale 0.5 gives 3, and 10
    // at scale 0.04 gives 1. An empty side also gives 1, which is why the source size is tested
    // again before the sampling loop.
    const auto reduced = [scale](std::uint64_t side) -> std::uint64_t {
        const double d = static_cast<double>(side) * scale;
        return d >= 1.0 ? static_cast<std::uint64_t>(std::max(std::lround(d), 1L)) : 1;
    };
    const std::uint64_t rw = reduced(w);
    const std::uint64_t rh = reduced(h);
    result.width = static_cast<std::uint32_t>(rw);
    result.height = static_cast<std::uint32_t>(rh);
    result.pixels.assign(static_cast<std::size_t>(rw * rh * 4), 0);
    if (w == 0 || h == 0) return result;
    for (std::uint64_t ry = 0; ry < rh; ++ry) {
        // The end of one box is the start of the next, so the boxes cover the side without gaps or
        // overlap: 5 rows reduced to 2 give rows 0 to 1 and rows 2 to 4.
        const std::uint64_t y0 = ry * h / rh;
        const std::uint64_t y1 = std::max((ry + 1) * h / rh, y0 + 1);
        for (std::uint64_t rx = 0; rx < rw; ++rx) {
            const std::uint64_t x0 = rx * w / rw;
            const std::uint64_t x1 = std::max((rx + 1) * w / rw, x0 + 1);
            // 64-bit sums: a box of a large icon overflows 32 bits.
            std::uint64_t alpha = 0;
            std::uint64_t sum[3] = {0, 0, 0};
            for (std::uint64_t y = y0; y < y1; ++y) {
                for (std::uint64_t x = x0; x < x1; ++x) {
                    const std::uint8_t* p = picture.pixels.data() + 4 * (y * w + x);
                    alpha += p[3];
                    // Colours are weighted by alpha so that clear pixels do not tint the result.
                    // An opaque pixel of red 255 beside a clear one gives red 65025 / 255 = 255
                    // with alpha 255 / 2 = 127.
                    sum[0] += std::uint64_t{p[0]} * p[3];
                    sum[1] += std::uint64_t{p[1]} * p[3];
                    sum[2] += std::uint64_t{p[2]} * p[3];
                }
            }
            // A wholly clear box keeps the zeros of the fill, and the divisions below need a
            // nonzero alpha.
            if (alpha == 0) continue;
            std::uint8_t* q = result.pixels.data() + 4 * (ry * rw + rx);
            q[0] = static_cast<std::uint8_t>(sum[0] / alpha);
            q[1] = static_cast<std::uint8_t>(sum[1] / alpha);
            q[2] = static_cast<std::uint8_t>(sum[2] / alpha);
            q[3] = static_cast<std::uint8_t>(alpha / ((x1 - x0) * (y1 - y0)));
        }
    }
    return result;
}

}  // namespace tavro::render
