/*
 * Checks sprites cut from package PNGs, and reduced package icons, against pixels worked out here
 * from the same picture in memory. A `Picture` is made with a chosen alpha pattern, written or
 * encoded as a PNG and named in a `PackageImage` or `PackageIcon`. For sprites, `cell` cuts the
 * expected pixels from the picture and `halve` reduces them once per missing level, before
 * `expect_sprite` compares them with the source. For icons, the expected box averages are summed
 * in the test itself. Failing input is covered too: the message is compared in full, along with
 * the empty result that goes with it.
 */
#include "render/package_image_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace tavro_test::render;
namespace hc = halvkit::core;

// A w × h PNG picture whose pixel (x, y) is (x, y, x + y, alpha(x, y)).
struct Picture {
    std::uint32_t w;
    std::uint32_t h;
    // Row by row from the top with no padding, so pixel (x, y) starts at byte 4 * (y * w + x).
    Bytes rgba;
};

Picture make_picture(std::uint32_t w, std::uint32_t h, std::uint8_t (*alpha)(std::uint32_t, std::uint32_t)) {
    Picture p{w, h, Bytes(std::size_t{w} * h * 4)};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* q = p.rgba.data() + 4 * (std::size_t{y} * w + x);
            // Colours follow the position, so a cell cut at the wrong column or row shows up as
            // different bytes. The pictures made here are small enough that x + y stays below 256.
            q[0] = static_cast<std::uint8_t>(x);
            q[1] = static_cast<std::uint8_t>(y);
            q[2] = static_cast<std::uint8_t>(x + y);
            q[3] = alpha(x, y);
        }
    }
    return p;
}

std::uint8_t opaque(std::uint32_t, std::uint32_t) {
    return 255;
}
// Alternating alphas on both sides of the 128 threshold.
std::uint8_t threshold(std::uint32_t x, std::uint32_t y) {
    // (0, 0) gives 127, which is clear; (1, 0) gives 128 + 7 = 135. (18, 2) gives 128 + 128 % 128
    // = 128, the lowest alpha that still counts as opaque.
    return (x + y) % 3 == 0 ? 127 : 128 + (x * 7 + y) % 128;
}
// The top five rows of every 8-pixel cell are (almost) transparent.
std::uint8_t clear_top(std::uint32_t, std::uint32_t y) {
    // 127 rather than 0, so that these rows count as clear only if the threshold is applied before
    // looking for clear rows.
    return y % 8 < 5 ? 127 : 255;
}

// Hands the path back so that a call can be assigned straight to `files` or `icon.file`. The check
// is an EXPECT because gtest's ASSERT macros need a function returning void.
std::filesystem::path write(const std::filesystem::path& path, const Picture& p) {
    EXPECT_TRUE(hc::write_png_rgba(path, p.w, p.h, p.rgba).ok());
    return path;
}

// Cell (column, row) of a picture as a sprite, alpha made 0 or 255, from the picture itself.
Sprite cell(const Picture& p, std::uint32_t left, std::uint32_t top, std::uint32_t w, std::uint32_t h) {
    // Starts as all zeros, so a pixel skipped below loses its colour as well as its alpha.
    Sprite s{w, h, Bytes(std::size_t{w} * h * 4, 0), true};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // There is no bounds check here: the cell must lie wholly inside the picture.
            const std::uint8_t* q = p.rgba.data() + 4 * ((std::size_t{top} + y) * p.w + left + x);
            if (q[3] < 128) continue;
            std::uint8_t* o = s.rgba.data() + 4 * (std::size_t{y} * w + x);
            o[0] = q[0];
            o[1] = q[1];
            o[2] = q[2];
            o[3] = 255;
        }
    }
    return s;
}

// Uses the renderer's own `halve_rgba`, so the tests built on this check which file is reduced and
// how many times, not the arithmetic of one halving.
Sprite halve(const Sprite& s) {
    Sprite out;
    out.ok = true;
    tr::halve_rgba(s.rgba, s.width, s.height, out.rgba, out.width, out.height);
    return out;
}

// `pixels_of` gives an optional, so a source that refuses the sprite compares unequal to any
// expected bytes, even an empty list.
void expect_sprite(const tr::PackageImageSource& source, unsigned i, const Sprite& expected) {
    SCOPED_TRACE(i);
    unsigned w = 0;
    unsigned h = 0;
    source.size(i, w, h);
    EXPECT_EQ(w, expected.width);
    EXPECT_EQ(h, expected.height);
    EXPECT_EQ(pixels_of(source, i), expected.rgba);
}

}  // namespace

TEST(PackageImageSource, CellsInReadingOrderWithAlphaThreshold) {
    tavro_test::TempFolder folder("package_cells");
    const Picture png = make_picture(27, 17, threshold);
    ta::PackageImage image;
    // The grid has room for 3 × 2 = 6 cells, but the count of 5 is what limits the source: index 5
    // must be refused although its pixels exist.
    image.count = 5;
    image.width = 9;
    image.height = 8;
    image.files[0] = write(folder.path / "cells.png", png);
    const tr::PackageImageSource source(image, 0, true);
    EXPECT_EQ(source.message(), "");
    ASSERT_EQ(source.count(), 5u);
    // Three columns of 9 (27 / 9), two rows of 8 (17 / 8, the last row of pixels unused).
    for (unsigned i = 0; i < 5; ++i) expect_sprite(source, i, cell(png, (i % 3) * 9, (i / 3) * 8, 9, 8));
    // Starts at 9, so the 0 expected below has to be written by `size`.
    unsigned w = 9;
    unsigned h = 9;
    source.size(5, w, h);
    EXPECT_EQ(w, 0u);
    EXPECT_FALSE(pixels_of(source, 5).has_value());
}

TEST(PackageImageSource, MissingLevelsAreHalvedFromTheNextLargerFile) {
    tavro_test::TempFolder folder("package_zoom");
    const Picture large = make_picture(32, 8, opaque);
    // Has another alpha pattern than the large picture, so sprites taken from the wrong file do
    // not match.
    const Picture medium = make_picture(16, 4, threshold);
    ta::PackageImage image;
    image.count = 4;
    image.width = 8;
    image.height = 8;
    image.files[0] = write(folder.path / "large.png", large);
    struct Case {
        const char* name;
        bool with_medium;
        std::size_t zoom;
        // Which picture the expected cells are cut from, and how many times each is then halved.
        // With files at levels 0 and 1, zoom 3 starts from level 1 and is halved 3 - 1 = 2 times.
        bool from_medium;
        int halvings;
    };
    const Case cases[] = {
        {"zoom 0", false, 0, false, 0},
        {"zoom 1 from the large file", false, 1, false, 1},
        {"zoom 2 from the large file", false, 2, false, 2},
        {"zoom 1 from its own file", true, 1, true, 0},
        {"zoom 2 from the medium file", true, 2, true, 1},
        {"zoom 3 from the medium file", true, 3, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `image` is shared by the cases, so the entry is set each time; an empty path means the
        // level has no file of its own.
        image.files[1] = c.with_medium ? write(folder.path / "medium.png", medium) : std::filesystem::path();
        const tr::PackageImageSource source(image, c.zoom, true);
        ASSERT_EQ(source.message(), "");
        const Picture& from = c.from_medium ? medium : large;
        // The width and height in `image` are those of zoom 0. In the level 1 file the same four
        // sprites are 8 / 2 = 4 pixels a side.
        const std::uint32_t side = c.from_medium ? 4 : 8;
        for (unsigned i = 0; i < 4; ++i) {
            Sprite expected = cell(from, i * side, 0, side, side);
            for (int k = 0; k < c.halvings; ++k) expected = halve(expected);
            expect_sprite(source, i, expected);
        }
    }
}

TEST(PackageImageSource, ProblemsLeaveEmptySpritesAndAMessage) {
    tavro_test::TempFolder folder("package_problems");
    const auto small = write(folder.path / "small.png", make_picture(16, 8, opaque));
    const auto broken = folder.path / "broken.png";
    Bytes png = hc::encode_png_rgba(2, 2, Bytes(16, 9));
    png[png.size() - 1] ^= 0xFF;  // the IEND chunk's CRC
    ASSERT_TRUE(hc::write_file(broken, png).ok());
    const auto missing = folder.path / "missing.png";
    // The reasons are taken from the functions that fail, so the test depends on how the message
    // is put together and not on the wording of an error.
    const std::string read_error = hc::read_file(missing).error().message;
    const std::string decode_error = hc::decode_png(png).error().message;
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::uint32_t count;
        std::uint32_t w;
        std::uint32_t h;
        // The whole expected message; empty means that the image loads without a problem.
        std::string message;
    };
    const std::string path = hc::path_to_utf8(small);
    // The small picture holds 16 / 8 = 2 cells, so asking for 3 fails and asking for 2 is the
    // limit that passes. A width or height of 0 must end in the same message, not in a division by
    // zero. With no file at all the path part is empty, and the message begins with the colon.
    const Case cases[] = {
        {"fewer sprites", small, 3, 8, 8, path + ": fewer sprites than when the package was loaded"},
        {"as many sprites", small, 2, 8, 8, ""},
        {"sprite width 0", small, 1, 0, 8, path + ": fewer sprites than when the package was loaded"},
        {"sprite height 0", small, 1, 8, 0, path + ": fewer sprites than when the package was loaded"},
        {"a missing file", missing, 2, 8, 8, hc::path_to_utf8(missing) + ": " + read_error},
        {"a damaged file", broken, 1, 1, 1, hc::path_to_utf8(broken) + ": " + decode_error},
        {"no file at all", {}, 1, 1, 1, ": " + hc::read_file(std::filesystem::path()).error().message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ta::PackageImage image;
        image.count = c.count;
        image.width = c.w;
        image.height = c.h;
        image.files[0] = c.file;
        const tr::PackageImageSource source(image, 0, false);
        EXPECT_EQ(source.message(), c.message);
        // The count stays as the package gave it even when nothing could be loaded, so sprite
        // numbers keep their range.
        EXPECT_EQ(source.count(), c.count);
        if (c.message.empty()) continue;
        for (unsigned i = 0; i < c.count; ++i) {
            unsigned w = 9;
            unsigned h = 9;
            source.size(i, w, h);
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(h, 0u);
            // An empty sprite is still a successful call that gives no bytes; only an index past
            // the count is refused, as checked after the loop.
            EXPECT_EQ(pixels_of(source, i), Bytes{});
        }
        EXPECT_FALSE(pixels_of(source, c.count).has_value());
    }
}

TEST(PackageImageSource, ClearTopRowsAreDroppedUnlessForAFlag) {
    tavro_test::TempFolder folder("package_trim");
    const Picture png = make_picture(16, 8, clear_top);
    Picture blank = png;
    for (std::uint32_t y = 0; y < 8; ++y) {
        // Clears the right-hand cell completely, while the left one keeps its three opaque bottom
        // rows.
        for (std::uint32_t x = 8; x < 16; ++x) blank.rgba[4 * (y * 16 + x) + 3] = 0;
    }
    ta::PackageImage image;
    image.count = 2;
    image.width = 8;
    image.height = 8;
    image.files[0] = write(folder.path / "trim.png", blank);
    // The last argument is the only difference between the two sources: true keeps the clear rows,
    // so even the blank sprite stays 8 × 8.
    const tr::PackageImageSource flag(image, 0, true);
    const tr::PackageImageSource plain(image, 0, false);
    expect_sprite(flag, 0, cell(blank, 0, 0, 8, 8));
    expect_sprite(flag, 1, cell(blank, 8, 0, 8, 8));
    // The top five rows go; the bottom stays where it was.
    expect_sprite(plain, 0, cell(blank, 0, 5, 8, 3));
    // A sprite transparent throughout is 0 × 0.
    expect_sprite(plain, 1, Sprite{0, 0, {}, true});
}

TEST(PackageIconPixels, ReductionAveragesBoxesWeightedByAlpha) {
    tavro_test::TempFolder folder("package_icons");
    const Picture picture = make_picture(5, 3, threshold);
    ta::PackageIcon icon;
    icon.file = write(folder.path / "icon.png", picture);

    // At scale 1 or more the picture is given as it is.
    for (double scale : {1.0, 2.5, std::nan("")}) {
        // The bytes must match exactly, alphas of 127 included: icons do not get the 0 or 255
        // alpha that sprites do. A scale that is not a number also means no reduction.
        const tr::IconPixels same = tr::package_icon_pixels(icon, scale);
        EXPECT_EQ(same.message, "");
        EXPECT_EQ(same.width, 5u);
        EXPECT_EQ(same.height, 3u);
        EXPECT_EQ(same.pixels, picture.rgba);
    }

    struct Case {
        double scale;
        std::uint32_t w;
        std::uint32_t h;
    };
    // Sides are rounded to the nearest pixel and are at least 1: 5 × 0.5 = 2.5 gives 3 and 3 × 0.4
    // = 1.2 gives 1, while 0.001 and -3 both end at 1 × 1.
    for (const Case& c : {Case{0.001, 1, 1}, Case{0.5, 3, 2}, Case{0.4, 2, 1}, Case{-3.0, 1, 1}}) {
        SCOPED_TRACE(c.scale);
        const tr::IconPixels reduced = tr::package_icon_pixels(icon, c.scale);
        ASSERT_EQ(reduced.width, c.w);
        ASSERT_EQ(reduced.height, c.h);
        Bytes expected(std::size_t{c.w} * c.h * 4, 0);
        for (std::uint32_t ry = 0; ry < c.h; ++ry) {
            for (std::uint32_t rx = 0; rx < c.w; ++rx) {
                // Each box starts where the one before ends, so every source pixel is counted
                // once. Reducing 5 columns to 3 gives the boxes 0 to 1, 1 to 3 and 3 to 5, ends
                // excluded.
                const std::uint32_t x0 = rx * 5 / c.w;
                const std::uint32_t x1 = std::max((rx + 1) * 5 / c.w, x0 + 1);
                const std::uint32_t y0 = ry * 3 / c.h;
                const std::uint32_t y1 = std::max((ry + 1) * 3 / c.h, y0 + 1);
                std::uint64_t a = 0;
                std::uint64_t sums[3] = {0, 0, 0};
                for (std::uint32_t y = y0; y < y1; ++y) {
                    for (std::uint32_t x = x0; x < x1; ++x) {
                        const std::uint8_t* p = picture.rgba.data() + 4 * (y * 5 + x);
                        a += p[3];
                        for (int k = 0; k < 3; ++k) sums[k] += std::uint64_t{p[k]} * p[3];
                    }
                }
                std::uint8_t* o = expected.data() + 4 * (ry * c.w + rx);
                // At scale 0.5 the second box of the top row holds (1, 0) with alpha 135 and (2,
                // 0) with alpha 142. Red is (1 × 135 + 2 × 142) / 277 = 1, rounded down. `a`
                // cannot be 0, as `threshold` gives at least 127.
                for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(sums[k] / a);
                // Alpha is a plain average over the box: 277 / 2 = 138 in the same example.
                o[3] = static_cast<std::uint8_t>(a / ((x1 - x0) * (y1 - y0)));
            }
        }
        EXPECT_EQ(reduced.pixels, expected);
    }
}

TEST(PackageIconPixels, LargeBoxesDoNotOverflowAndEmbeddedBytesComeFirst) {
    // 400 × 400 opaque pixels of one colour: 160000 × 255 × 250 passes 2^32.
    Picture big{400, 400, Bytes(400 * 400 * 4)};
    for (std::size_t i = 0; i < big.rgba.size(); i += 4) {
        big.rgba[i] = 250;
        big.rgba[i + 1] = 240;
        big.rgba[i + 2] = 230;
        big.rgba[i + 3] = 255;
    }
    const Bytes png = hc::encode_png_rgba(400, 400, big.rgba);
    ta::PackageIcon icon;
    // Nothing can be read from here, so the empty message below shows that the embedded bytes were
    // used without trying the file.
    icon.file = "/nonexistent/never/read.png";
    icon.embedded = png;
    const tr::IconPixels one = tr::package_icon_pixels(icon, 0.001);
    EXPECT_EQ(one.message, "");
    EXPECT_EQ(one.pixels, (Bytes{250, 240, 230, 255}));

    // A fully transparent box stays transparent.
    const Bytes clear_png = hc::encode_png_rgba(4, 4, Bytes(64, 0));
    // The alphas of the box add up to 0, so the weighted average has nothing to divide by; the
    // result must be four zero bytes.
    icon.embedded = clear_png;
    EXPECT_EQ(tr::package_icon_pixels(icon, 0.25).pixels, Bytes(4, 0));

    // Without embedded bytes the file is read, and its failure is reported.
    icon.embedded = {};
    const tr::IconPixels missing = tr::package_icon_pixels(icon, 0.5);
    EXPECT_TRUE(missing.pixels.empty());
    EXPECT_EQ(missing.message, "/nonexistent/never/read.png: " + hc::read_file(icon.file).error().message);
    const Bytes junk = {1, 2, 3};
    // Embedded bytes that do not decode are reported under the icon's file path too, and the file
    // is not tried in their place.
    icon.embedded = junk;
    EXPECT_EQ(tr::package_icon_pixels(icon, 1.0).message,
              "/nonexistent/never/read.png: " + hc::decode_png(junk).error().message);
}
