/*
 * Checks how grey pixels are turned into shades of a banner colour, from the single level up to
 * whole sprites. tint_shade() maps one level, tint_rgba() applies it to the pure greys of a
 * buffer, and original_flag_to_template() first turns coloured flag art into greys that can be
 * tinted. TintedFlagSource chains these steps over a sheet, giving a run of frames per colour.
 * tint_shape() instead picks its pixels by the rows of a second sprite and scales their brightness
 * by a reference taken from the image.
 */
#include "render/tint.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/render/render_fixture.h"

namespace {

using namespace tavro_test::render;
using ta::Rgba;

// Levels fill the sprite row by row from the top left and must not outnumber its pixels. Pixels
// without a level stay black with alpha 0.
Sprite grey_sprite(unsigned w, unsigned h, const std::vector<std::uint8_t>& levels) {
    Sprite s{w, h, Bytes(std::size_t{w} * h * 4, 0), true};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        s.rgba[4 * i] = levels[i];
        s.rgba[4 * i + 1] = levels[i];
        s.rgba[4 * i + 2] = levels[i];
        s.rgba[4 * i + 3] = 255;
    }
    return s;
}

// A shape whose row y is opaque from start to end (inclusive); negative start: an empty row.
Sprite shape_of(unsigned w, const std::vector<std::pair<int, int>>& rows) {
    Sprite s{w, static_cast<unsigned>(rows.size()), Bytes(std::size_t{w} * rows.size() * 4, 0), true};
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // A negative start fails the test x >= 0 at once and leaves the row empty. Only alpha is
        // written, as the shape's colours do not matter; an end of w or more would spill into the
        // next row.
        for (int x = rows[y].first; x >= 0 && x <= rows[y].second; ++x) s.rgba[4 * (y * w + x) + 3] = 255;
    }
    return s;
}

// Works on its own copy and returns it, so calls can be chained over several pixels. The index
// counts pixels, not bytes, and alpha is left as it was.
Bytes shaded(Bytes rgba, std::size_t at, std::uint8_t v, Rgba colour) {
    const Rgba c = tr::tint_shade(v, colour);
    rgba[4 * at] = c.r;
    rgba[4 * at + 1] = c.g;
    rgba[4 * at + 2] = c.b;
    return rgba;
}

}  // namespace

// Level 128 gives the colour itself. Below it the colour is scaled towards black, 200 × 64 / 128 =
// 100; above it, towards white, 0 + 255 × 72 / 127 = 144.6 for level 200, cut to 144. The result
// has alpha 255 even where the colour's own alpha is 0.
TEST(TintShade, GreyLevelsBecomeShadesOfTheColour) {
    struct Case {
        std::uint8_t v;
        Rgba colour;
        Rgba out;
    };
    const Case cases[] = {
        {128, {216, 51, 8, 255}, {216, 51, 8, 255}},    {0, {216, 51, 8, 255}, {0, 0, 0, 255}},
        {255, {216, 51, 8, 255}, {255, 255, 255, 255}}, {200, {0, 0, 0, 0}, {144, 144, 144, 255}},
        {64, {200, 100, 50, 255}, {100, 50, 25, 255}},  {129, {0, 10, 255, 255}, {2, 11, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.v});
        EXPECT_EQ(tr::tint_shade(c.v, c.colour), c.out);
    }
}

TEST(TintRgba, OnlyOpaquePureGreysChange) {
    const Rgba colour{216, 51, 8, 255};
    // One step in blue is enough to keep the second pixel, and alpha 0 keeps the third. Alpha 9
    // already counts as opaque, and the tint leaves that alpha in place.
    Bytes rgba = {100, 100, 100, 255, 100, 100, 101, 255, 50, 50, 50, 0, 128, 128, 128, 9};
    tr::tint_rgba(rgba, colour);
    const Rgba a = tr::tint_shade(100, colour);
    EXPECT_EQ(rgba, (Bytes{a.r, a.g, a.b, 255, 100, 100, 101, 255, 50, 50, 50, 0, 216, 51, 8, 9}));
}

TEST(OriginalFlagToTemplate, LumaScaledIntoTheTemplatesGreys) {
    // White becomes 255 × 0.48 + 5 = 127.4, so 127, and black becomes 5. The greys thus end just
    // under 128, where tinting gives the full colour. The transparent pixel is left alone.
    Bytes rgba = {255, 255, 255, 255, 0, 0, 0, 255, 216, 51, 8, 255, 216, 51, 8, 0};
    tr::original_flag_to_template(rgba);
    // 216 × 0.299 + 51 × 0.587 + 8 × 0.114 = 95.433; × 0.48 + 5 = 50.8.
    EXPECT_EQ(rgba, (Bytes{127, 127, 127, 255, 5, 5, 5, 255, 51, 51, 51, 255, 216, 51, 8, 0}));
}

TEST(TintedFlagSource, OneAnimationPerColour) {
    std::vector<Sprite> sheet;
    for (unsigned i = 0; i < 12; ++i)
        sheet.push_back(grey_sprite(2, 1, {static_cast<std::uint8_t>(10 * i), 200}));
    sheet[3].rgba[0] = 90;  // not grey: only the template step turns it grey
    sheet[11].ok = false;
    // The sources below take the first sprite, the number of frames and the colours. Index i
    // stands for colour i / frames and sprite first + i % frames, so 9 is colour 1 and sprite 2 +
    // 1 = 3.
    const FakeSource source(sheet);
    const std::vector<Rgba> colours = {{216, 51, 8, 255}, {0, 0, 241, 255}, {255, 219, 57, 255}};
    const tr::TintedFlagSource plain(source, 2, 8, colours, false);
    const tr::TintedFlagSource templated(source, 2, 8, colours, true);
    EXPECT_EQ(plain.count(), 24u);
    // Sprite 9 is frame 1 in the second colour: wrapped sprite 3.
    Bytes expected = sheet[3].rgba;
    tr::tint_rgba(expected, colours[1]);
    EXPECT_EQ(pixels_of(plain, 9), expected);
    expected = sheet[3].rgba;
    // The template step has to come before the tint. It turns (90, 30, 30) with luma 47.94 into
    // grey 28, which tint_rgba() then recolours; in the plain source that pixel stays reddish.
    tr::original_flag_to_template(expected);
    tr::tint_rgba(expected, colours[1]);
    EXPECT_EQ(pixels_of(templated, 9), expected);
    unsigned w = 0;
    unsigned h = 0;
    plain.size(23, w, h);
    EXPECT_EQ(w, 2u);
    EXPECT_TRUE(pixels_of(plain, 23).has_value());
    EXPECT_FALSE(pixels_of(plain, 24).has_value());  // past the colours
    const tr::TintedFlagSource late(source, 4, 8, colours, false);
    EXPECT_FALSE(pixels_of(late, 7).has_value());  // wrapped sprite 11 fails
    // With no frames there is nothing to divide an index by, so the count is 0 and a request
    // fails.
    const tr::TintedFlagSource no_frames(source, 0, 0, colours, false);
    EXPECT_EQ(no_frames.count(), 0u);
    EXPECT_FALSE(pixels_of(no_frames, 0).has_value());
    // w still holds 2 from the call above, so this shows that size() writes 0 for an index out of
    // range.
    no_frames.size(0, w, h);
    EXPECT_EQ(w, 0u);
}

// An empty shape row between two filled ones gets the columns both have in common: 1 to 3 and 2 to
// 4 give 2 to 3. Columns past the image's width are cut off, and image rows below the shape stay
// unchanged.
TEST(TintShape, RecoloursTheImageUnderTheShapesRows) {
    const Rgba colour{0, 0, 241, 255};
    struct Case {
        const char* name;
        Sprite image;
        Sprite shape;
        // Per image pixel the shade it gets, or -1 for unchanged.
        std::vector<int> shades;
    };
    // Every image pixel is grey 80, so the reference is 80 and each collected pixel gets 136.
    const Sprite flat = grey_sprite(5, 5, std::vector<std::uint8_t>(25, 80));
    // clang-format off
    const Case cases[] = {
        {"a gap of one row is bridged", flat, shape_of(5, {{1, 3}, {-1, -1}, {2, 4}}),
         {-1, 136, 136, 136, -1,
          -1, -1, 136, 136, -1,
          -1, -1, 136, 136, 136,
          -1, -1, -1, -1, -1,
          -1, -1, -1, -1, -1}},
        {"a gap of two rows is bridged", flat, shape_of(5, {{0, 2}, {-1, -1}, {-1, -1}, {1, 4}}),
         {136, 136, 136, -1, -1,
          -1, 136, 136, -1, -1,
          -1, 136, 136, -1, -1,
          -1, 136, 136, 136, 136,
          -1, -1, -1, -1, -1}},
        {"spans reach past the image", grey_sprite(3, 2, std::vector<std::uint8_t>(6, 80)), shape_of(5, {{2, 4}}),
         {-1, -1, 136,
          -1, -1, -1}},
        {"an empty shape", flat, Sprite{}, std::vector<int>(25, -1)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        const tr::RgbaView shape = c.shape.width == 0 ? tr::RgbaView{} : view_of(c.shape);
        tr::tint_shape(view_of(c.image), shape, colour, out);
        Bytes expected = c.image.rgba;
        for (std::size_t i = 0; i < c.shades.size(); ++i) {
            if (c.shades[i] >= 0)
                expected = shaded(expected, i, static_cast<std::uint8_t>(c.shades[i]), colour);
        }
        EXPECT_EQ(out, expected);
    }

    // The reference is the luma at three quarters of the sorted collected ones.
    const Sprite ramp = grey_sprite(4, 1, {160, 40, 120, 80});
    // Sorted, the lumas are 40, 80, 120 and 160; three quarters of four is index 3, so the
    // reference is 160.
    const Sprite full = shape_of(4, {{0, 3}});
    Bytes out;
    tr::tint_shape(view_of(ramp), view_of(full), colour, out);
    Bytes expected = ramp.rgba;
    const std::uint8_t shades[] = {136, 34, 102, 68};  // lround(luma × 136 / 160)
    for (std::size_t i = 0; i < 4; ++i) expected = shaded(expected, i, shades[i], colour);
    EXPECT_EQ(out, expected);

    // Black pixels: the reference is at least 1.
    const Sprite black = grey_sprite(2, 1, {0, 0});
    tr::tint_shape(view_of(black), view_of(full), colour, out);
    // All lumas are 0, and a reference of 0 would mean dividing by zero. With 1 the shade is 0 ×
    // 136 / 1 = 0. The shape is four columns wide here and the image two.
    EXPECT_EQ(out, (Bytes{0, 0, 0, 255, 0, 0, 0, 255}));

    // Transparent pixels are not collected; with none collected the copy stays.
    Sprite holes = grey_sprite(3, 1, {90, 90, 90});
    holes.rgba[3] = 0;
    holes.rgba[11] = 0;
    tr::tint_shape(view_of(holes), view_of(full), colour, out);
    // The middle pixel is the one collected, so it is its own reference and gets 136.
    expected = shaded(holes.rgba, 1, 136, colour);
    EXPECT_EQ(out, expected);
    Sprite clear = grey_sprite(2, 1, {90, 90});
    clear.rgba[3] = 0;
    clear.rgba[7] = 0;
    tr::tint_shape(view_of(clear), view_of(full), colour, out);
    // The buffer is reused between calls of different sizes, so comparing it whole also shows that
    // tint_shape() leaves nothing of the previous result behind.
    EXPECT_EQ(out, clear.rgba);
}
