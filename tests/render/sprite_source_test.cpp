/*
 * Checks sprite sources, objects that give a count, a size and RGBA pixels by sprite number. The
 * free functions come first, decoding and halving, then the sources built on them, then sources
 * that wrap other sources: dithered, placed and redirected. Most tests build small pictures or
 * fake sprites, ask a source for them by number and compare the bytes with a value worked out
 * separately in the test. The dither command test instead rewrites draw commands so that they
 * point at the checkered copies. The last test reads nine kinds of source from eight threads, and
 * so relies on const calls on one shared source not disturbing each other.
 */
#include "render/sprite_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "render/package_image_source.h"
#include "render/sprite_atlas.h"
#include "render/tint.h"
#include "render/unit_tint.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_graphics.h"

namespace {

using namespace tavro_test::render;

// Three sprites: a 3 × 2 picture with one hole, a 1 × 1 pixel and a 4 × 3 gradient.
std::vector<hw::Picture> three_pictures() {
    // The odd sides, 3 wide, 1 × 1 and 3 high, make halving round up. The gradient's pixel (0, 0)
    // has index 0 yet is opaque, which is where run-length and raw records differ.
    return {
        picture(3, 2,
                [](std::uint32_t x, std::uint32_t y) -> std::optional<std::uint8_t> {
                    if (x == 1 && y == 0) return std::nullopt;
                    // Runs from 1 to 22, so index 0 does not occur and the hole at (1, 0) is the
                    // one transparent pixel.
                    return static_cast<std::uint8_t>(10 * x + y + 1);
                }),
        picture(1, 1, [](std::uint32_t, std::uint32_t) { return std::optional<std::uint8_t>(200); }),
        picture(4, 3,
                [](std::uint32_t x, std::uint32_t y) { return std::optional<std::uint8_t>(40 * y + 9 * x); }),
    };
}

// Record i is made from picture i, and the tests depend on that order when they use one index for
// both.
std::vector<hw::SpriteRecord> records_of(const std::vector<hw::Picture>& pictures) {
    std::vector<hw::SpriteRecord> records;
    for (const hw::Picture& p : pictures) records.push_back(hw::encode_rle8(p));
    return records;
}

// Lets a test compare the result in one expression. The size arrives through ow and oh, so read
// them in a later statement, once the call is done.
Bytes halved(const Bytes& rgba, unsigned w, unsigned h, unsigned& ow, unsigned& oh) {
    Bytes out;
    tr::halve_rgba(rgba, w, h, out, ow, oh);
    return out;
}

Bytes pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
}

}  // namespace

TEST(DecodeRgba, PaletteColoursOpaqueAndZeroWhereTransparent) {
    const ta::Palette palette = test_palette();
    const auto pictures = three_pictures();
    std::vector<hw::SpriteRecord> records = records_of(pictures);
    // Sprite 3 is the same gradient as sprite 2, stored raw, and sprite 4 is the one that must
    // fail. The loop below stops before both, as they need expectations of their own.
    records.push_back(hw::encode_raw(pictures[2]));
    records.push_back(unterminated_sprite(2, 2));
    const ta::SpriteSheet sheet = sheet_of(records);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Starts with three stray bytes, so the comparison also fails if decoding appends to the
        // buffer instead of replacing what it holds.
        Bytes rgba{1, 2, 3};
        unsigned w = 0;
        unsigned h = 0;
        ASSERT_TRUE(tr::decode_rgba(sheet, palette, i, rgba, w, h));
        EXPECT_EQ(w, pictures[i].width);
        EXPECT_EQ(h, pictures[i].height);
        EXPECT_EQ(rgba, rgba_of(pictures[i], palette));
    }
    // A raw sprite draws every index but 0.
    hw::Picture raw_picture = pictures[2];
    // Rebuilds the mask by the raw rule. The gradient 40 × y + 9 × x is 0 at (0, 0) alone, so that
    // is the one pixel to turn transparent.
    for (std::size_t i = 0; i < raw_picture.pixels.size(); ++i)
        raw_picture.opaque[i] = raw_picture.pixels[i] != 0;
    Bytes raw;
    unsigned w = 0;
    unsigned h = 0;
    ASSERT_TRUE(tr::decode_rgba(sheet, palette, 3, raw, w, h));
    EXPECT_EQ(raw, rgba_of(raw_picture, palette));
    // Byte 3 is the alpha of the first pixel, whose index is 0.
    EXPECT_EQ(raw[3], 0);
    // A sprite that does not decode leaves the buffer alone.
    Bytes kept{7, 7, 7, 7};
    EXPECT_FALSE(tr::decode_rgba(sheet, palette, 4, kept, w, h));
    EXPECT_EQ(kept, (Bytes{7, 7, 7, 7}));

    // A true-colour sprite brings its own colours.
    hw::TrueColourPicture tc{2, 1, {0x00102030, 0x00A0B0C0}, {1, 0}};
    // Colours are packed as 0x00RRGGBB: 0x00102030 becomes the bytes 0x10, 0x20, 0x30 and alpha
    // 255. The second pixel is marked transparent, so its colour is dropped too and all four bytes
    // are 0.
    const std::vector<hw::SpriteRecord> true_colour = {hw::encode_rle32(tc)};
    const ta::SpriteSheet tc_sheet = sheet_of(true_colour);
    Bytes rgba;
    ASSERT_TRUE(tr::decode_rgba(tc_sheet, palette, 0, rgba, w, h));
    EXPECT_EQ(rgba, (Bytes{0x10, 0x20, 0x30, 255, 0, 0, 0, 0}));
}

TEST(HalveRgba, ABlockNeedsTwoOpaquePixelsAndGivesTheirIntegerMean) {
    struct Case {
        const char* name;
        unsigned w;
        unsigned h;
        Bytes in;
        unsigned ow;
        unsigned oh;
        Bytes out;
    };
    // In the second case the alpha of 7 still counts as opaque: the reds give (10 + 11 + 12) / 3 =
    // 11, and the result gets alpha 255. In the third, 3 / 2, 6 / 2 and 11 / 2 give 1, 3 and 5.
    const Case cases[] = {
        {"one opaque pixel is not enough", 1, 1, pixel(9, 9, 9, 255), 1, 1, pixel(0, 0, 0, 0)},
        {"three of four, alpha not averaged",
         2,
         2,
         {10, 0, 0, 255, 11, 0, 0, 7, 0, 0, 0, 0, 12, 0, 0, 255},
         1,
         1,
         pixel(11, 0, 0, 255)},
        {"mean rounds down", 2, 1, {1, 2, 3, 255, 2, 4, 8, 255}, 1, 1, pixel(1, 3, 5, 255)},
        {"nothing", 0, 0, {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a size no case expects, so the empty picture passes only if the call really
        // writes 0 for both sides.
        unsigned ow = 99;
        unsigned oh = 99;
        EXPECT_EQ(halved(c.in, c.w, c.h, ow, oh), c.out);
        EXPECT_EQ(ow, c.ow);
        EXPECT_EQ(oh, c.oh);
    }

    // 3 × 3, every pixel opaque with red = 10 × index: the right column and
    // the bottom row come from blocks of two pixels, the corner from one.
    Bytes nine(9 * 4, 0);
    // Row y starts at red 30 × y, so the top left block holds indexes 0, 1, 3 and 4 with reds 0,
    // 10, 30 and 40, whose mean is 20.
    for (unsigned i = 0; i < 9; ++i) {
        nine[4 * i] = static_cast<std::uint8_t>(10 * i);
        nine[4 * i + 3] = 255;
    }
    unsigned ow = 0;
    unsigned oh = 0;
    const Bytes out = halved(nine, 3, 3, ow, oh);
    ASSERT_EQ(ow, 2u);
    ASSERT_EQ(oh, 2u);
    // Sides round up, so 3 becomes 2. Blocks cut off by the edge average the pixels they do have,
    // (20 + 50) / 2 = 35, and the corner with its single pixel falls under the minimum of two and
    // stays clear.
    const Bytes expected = {
        (0 + 10 + 30 + 40) / 4,
        0,
        0,
        255,
        (20 + 50) / 2,
        0,
        0,
        255,  // top row
        (60 + 70) / 2,
        0,
        0,
        255,
        0,
        0,
        0,
        0,  // bottom row: the corner has one pixel
    };
    EXPECT_EQ(out, expected);
}

TEST(SheetSources, SizesAndPixelsOfPlainAndHalvedSheets) {
    const ta::Palette palette = test_palette();
    const auto pictures = three_pictures();
    std::vector<hw::SpriteRecord> records = records_of(pictures);
    // Broken data with a valid size: a source must report 5 × 3 for it and still refuse its
    // pixels.
    records.push_back(unterminated_sprite(5, 3));
    const ta::SpriteSheet sheet = sheet_of(records);
    const tr::SheetSource plain(sheet, palette);
    const tr::HalfSizeSource half(sheet, palette);
    EXPECT_EQ(plain.count(), 4u);
    EXPECT_EQ(half.count(), 4u);
    struct Case {
        unsigned index;
        unsigned w;
        unsigned h;
        unsigned hw;
        unsigned hh;
        bool decodes;
    };
    // The columns are the index, the plain size, the half size and whether pixels come back. Half
    // sizes round up, so 5 × 3 becomes 3 × 2, while an index outside the sheet gives 0 × 0 from
    // both sources.
    const Case cases[] = {
        {0, 3, 2, 2, 1, true},           {1, 1, 1, 1, 1, true}, {2, 4, 3, 2, 2, true},
        {3, 5, 3, 3, 2, false},  // the record's size, though it does not decode
        {4, 0, 0, 0, 0, false},  // past the sheet
        {0xFFFFFFFF, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A size left unwritten would stay 9 and fail the rows that expect 0.
        unsigned w = 9;
        unsigned h = 9;
        plain.size(c.index, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        half.size(c.index, w, h);
        EXPECT_EQ(w, c.hw);
        EXPECT_EQ(h, c.hh);
        const auto p = pixels_of(plain, c.index);
        const auto q = pixels_of(half, c.index);
        EXPECT_EQ(p.has_value(), c.decodes);
        EXPECT_EQ(q.has_value(), c.decodes);
        // Needed before the lines below: pictures has just three entries, and p and q are empty
        // for the other indexes, so neither may be read.
        if (!c.decodes) continue;
        const Bytes full = rgba_of(pictures[c.index], palette);
        EXPECT_EQ(*p, full);
        unsigned ow = 0;
        unsigned oh = 0;
        EXPECT_EQ(*q, halved(full, c.w, c.h, ow, oh));
        // Ties the byte count to the size from the table, four bytes per pixel: sprite 0 halves to
        // 2 × 1, which is 8 bytes.
        EXPECT_EQ(q->size(), std::size_t{c.hw} * c.hh * 4);
    }
}

TEST(DitheredSource, TwoCheckeredCopiesOfEverySprite) {
    std::vector<Sprite> five;
    // The widths run from 3 to 7, so a wrong sprite shows up in the size alone.
    for (unsigned i = 0; i < 5; ++i) five.push_back(solid(3 + i, 2, static_cast<std::uint8_t>(i)));
    // Sprite 4 fails in the source, so its second copy, number 4 + 5 = 9, has to fail as well.
    five[4].ok = false;
    const FakeSource source(five);
    const tr::DitheredSource dithered(source);
    EXPECT_EQ(dithered.count(), 10u);
    struct Case {
        unsigned index;
        unsigned plain;
        unsigned phase;
    };
    // With five sprites, numbers 0 to 4 are copy 0 and 5 to 9 are copy 1. Index 7 is therefore
    // sprite 7 − 5 = 2 in phase 1.
    for (const Case& c : {Case{2, 2, 0}, Case{7, 2, 1}, Case{0, 0, 0}, Case{5, 0, 1}}) {
        SCOPED_TRACE(c.index);
        unsigned w = 0;
        unsigned h = 0;
        dithered.size(c.index, w, h);
        EXPECT_EQ(w, five[c.plain].width);
        EXPECT_EQ(h, five[c.plain].height);
        const auto p = pixels_of(dithered, c.index);
        ASSERT_TRUE(p.has_value());
        // Starts from the source's own pixels because dithering clears alpha and leaves the colour
        // bytes as they were.
        Bytes expected = five[c.plain].rgba;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                // Copy 0 keeps x + y even, copy 1 keeps x + y odd.
                if ((x + y) % 2 != c.phase) pixel_at(expected, w, x, y)[3] = 0;
            }
        }
        EXPECT_EQ(*p, expected);
    }
    // Sprite 7 is copy 1 of sprite 2: (0, 0) is cleared, (1, 0) keeps its alpha.
    const Bytes seven = *pixels_of(dithered, 7);
    EXPECT_EQ(seven[3], 0);
    EXPECT_EQ(seven[7], 255);
    EXPECT_FALSE(pixels_of(dithered, 9).has_value());
    const FakeSource nothing;
    // With a count of 0 even index 0 is out of range, so no pixels come back.
    const tr::DitheredSource empty(nothing);
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_FALSE(pixels_of(empty, 0).has_value());
}

TEST(PlacedSources, TheLastPlacementAtOrBelowAnIndexDecides) {
    std::vector<Sprite> ten;
    for (unsigned i = 0; i < 10; ++i) ten.push_back(solid(1 + i, 1, static_cast<std::uint8_t>(i)));
    std::vector<Sprite> three;
    for (unsigned i = 0; i < 3; ++i) three.push_back(solid(20 + i, 2, static_cast<std::uint8_t>(100 + i)));
    const FakeSource a(ten);
    const FakeSource b(three);
    tr::PlacedSources placed;
    placed.place(0, a);
    placed.place(5, b);
    // The count is the furthest end of any placement, here the larger of 0 + 10 and 5 + 3.
    EXPECT_EQ(placed.count(), 10u);
    struct Case {
        unsigned index;
        const FakeSource* source;
        unsigned inner;
    };
    // The last placement at or below 8 is b at 5, but 8 − 5 = 3 is past b's three sprites. The
    // search does not fall back to a, although a has a sprite 8, so 8 and 9 are gaps.
    const Case cases[] = {{0, &a, 0},      {4, &a, 4},      {5, &b, 0},      {7, &b, 2},
                          {8, nullptr, 0}, {9, nullptr, 0}, {40, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const tr::PlacedSources::Placed* found = placed.find(c.index);
        unsigned w = 9;
        unsigned h = 9;
        placed.size(c.index, w, h);
        Bytes rgba{1, 2, 3};
        const bool ok = placed.pixels(c.index, rgba);
        // A gap is not a failure: the call returns true, empties the buffer and reports a size of
        // 0 × 0. A caller has to look at the size or the buffer to tell a gap from a picture.
        EXPECT_TRUE(ok);
        if (c.source == nullptr) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(h, 0u);
            EXPECT_TRUE(rgba.empty());
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->source, c.source);
        EXPECT_EQ(w, c.source->sprites[c.inner].width);
        EXPECT_EQ(rgba, c.source->sprites[c.inner].rgba);
    }

    // With equal first numbers the placement made last is used, and hides
    // the earlier, longer one from its start on.
    tr::PlacedSources again;
    again.place(5, a);
    again.place(5, b);
    again.place(2, b);
    // Hidden sprites still count: a at 5 reaches 5 + 10 = 15, although b covers it and numbers 8
    // to 14 show nothing.
    EXPECT_EQ(again.count(), 15u);
    EXPECT_EQ(again.find(6)->source, &b);
    EXPECT_EQ(again.find(9), nullptr);
    EXPECT_EQ(again.find(3)->source, &b);
    EXPECT_EQ(again.find(4)->source, &b);
    ASSERT_EQ(again.placed().size(), 3u);
    // The list is ordered by first number, and equal ones keep the order in which they were
    // placed: b at 2, a at 5, b at 5. A hidden placement stays in the list.
    EXPECT_EQ(again.placed()[1].source, &a);
}

TEST(RedirectedSprites, OverlapsAndRedirectsPastTheSourceAreDropped) {
    std::vector<Sprite> forty;
    // A width and height pair comes back after 21 sprites, so size alone cannot tell all 40 apart.
    // The third argument differs for each of them.
    for (unsigned i = 0; i < 40; ++i)
        forty.push_back(solid(1 + i % 7, 1 + i % 3, static_cast<std::uint8_t>(i)));
    const FakeSource source(forty);
    using R = ta::SpriteRedirect;
    struct Case {
        const char* name;
        std::vector<R> redirects;
        std::vector<R> kept;
        std::vector<std::pair<unsigned, unsigned>> shows;
    };
    // A redirect is {first, count, target}: {4, 3, 20} shows 20, 21 and 22 in place of 4, 5 and 6.
    // A bad one is dropped whole, not trimmed, so with {5, 2, 30} gone sprite 7 shows itself. Both
    // the range and the target must end within the 40 sprites, so 39 + 2 = 41 is too far. In 32
    // bits 0xFFFFFFFF + 2 would wrap to 1 and look valid.
    const Case cases[] = {
        {"the overlapping second is dropped",
         {{4, 3, 20}, {5, 2, 30}},
         {{4, 3, 20}},
         {{3, 3}, {4, 20}, {5, 21}, {6, 22}, {7, 7}}},
        {"a target reaching past the source", {{10, 2, 39}, {1, 1, 38}}, {{1, 1, 38}}, {{10, 10}, {1, 38}}},
        {"a range reaching past the source", {{39, 2, 0}}, {}, {{39, 39}}},
        {"an empty redirect", {{3, 0, 9}}, {}, {{3, 3}}},
        {"sorted by sprite",
         {{30, 2, 0}, {2, 2, 10}},
         {{2, 2, 10}, {30, 2, 0}},
         {{3, 11}, {31, 1}, {32, 32}}},
        {"of equal starts the first listed stays", {{8, 1, 1}, {8, 4, 2}}, {{8, 1, 1}}, {{8, 1}, {9, 9}}},
        {"sums are 64-bit", {{0xFFFFFFFF, 2, 0}, {0, 2, 0xFFFFFFFF}}, {}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tr::RedirectedSprites redirected(source, c.redirects);
        EXPECT_EQ(redirected.redirects(), c.kept);
        // Redirecting changes what a number shows, not how many numbers there are.
        EXPECT_EQ(redirected.count(), 40u);
        for (const auto& [index, shown] : c.shows) {
            EXPECT_EQ(redirected.target(index), shown) << index;
            unsigned w = 0;
            unsigned h = 0;
            redirected.size(index, w, h);
            EXPECT_EQ(w, forty[shown].width);
            EXPECT_EQ(h, forty[shown].height);
            EXPECT_EQ(pixels_of(redirected, index), forty[shown].rgba);
        }
    }
}

TEST(Dither, PointsHalfTransparentCommandsAtTheCopyOfTheirParity) {
    tr::SpriteAtlas atlas;
    // Every sprite is 3 high. The parity takes the height from the atlas, so a sprite number used
    // in the cases needs a rectangle here.
    atlas.rects.assign(40, tr::AtlasRect{0, 0, 0, 4, 3});
    tr::Dither dither;
    // Each sheet is {first, count, base}. Sprites 12 to 14 lie in both, which lets a case show
    // that the earlier entry wins.
    dither.sheets = {{10, 5, 20}, {12, 5, 30}};
    struct Case {
        const char* name;
        tr::DrawCommand in;
        tr::DrawCommand out;
    };
    const auto command = [](std::uint32_t sprite, std::int32_t x, std::int32_t y, std::uint8_t a,
                            std::uint8_t mode) {
        tr::DrawCommand c;
        c.sprite = sprite;
        c.x = x;
        c.y = y;
        // A value that dithering has no reason to touch, so the byte comparison can notice if it
        // changes.
        c.r = 9;
        c.a = a;
        c.mode = mode;
        return c;
    };
    // Copy 0 of a sprite is at base + (sprite − first), and copy 1 is count further on: 11 goes to
    // 20 + 5 + 1 = 26 or 20 + 1 = 21. Mode 1 stays and gets alpha 255, while mode 2 becomes mode 0
    // and keeps its alpha. Negative places count too: −2 + 0 − 3 = −5 is odd, though −5 % 2 is −1
    // in C++.
    const Case cases[] = {
        // x + y − height = 0 + 3 − 3: even, copy 1 at base + count.
        {"mode 1 even", command(11, 0, 3, 100, 1), command(26, 0, 3, 255, 1)},
        {"mode 1 odd", command(11, 1, 3, 100, 1), command(21, 1, 3, 255, 1)},
        {"mode 2 even", command(14, -2, -1, 100, 2), command(29, -2, -1, 100, 0)},
        {"mode 2 odd", command(10, -2, 0, 100, 2), command(20, -2, 0, 100, 0)},
        {"the first sheet in list order", command(12, 0, 3, 7, 1), command(27, 0, 3, 255, 1)},
        {"mode 0", command(11, 0, 3, 100, 0), command(11, 0, 3, 100, 0)},
        {"mode 3", command(11, 0, 3, 100, 3), command(11, 0, 3, 100, 3)},
        {"in no sheet", command(17, 0, 3, 100, 1), command(17, 0, 3, 100, 1)},
        {"below every sheet", command(2, 0, 3, 100, 1), command(2, 0, 3, 100, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // apply edits the command in place, so it works on a copy and the case stays as listed.
        tr::DrawCommand d = c.in;
        dither.apply(d, atlas);
        EXPECT_EQ(std::memcmp(&d, &c.out, sizeof d), 0)
            << d.sprite << " a " << int{d.a} << " mode " << int{d.mode};
    }
    tr::DrawCommand d = command(11, 0, 3, 100, 1);
    // A Dither without sheets leaves the command as it is.
    tr::Dither{}.apply(d, atlas);
    EXPECT_EQ(d.sprite, 11u);
}

TEST(SpriteSources, EightThreadsGetTheSerialBytesFromEveryKind) {
    // Declared first so that the folder outlives the image source that is given a file inside it.
    tavro_test::TempFolder folder("render_sources");
    const ta::Palette palette = test_palette();
    const ta::SpriteSheet sheet = sheet_of(hw::sample_map_sprites(0));
    const tr::SheetSource plain(sheet, palette);
    const tr::HalfSizeSource half(sheet, palette);
    const tr::DitheredSource dithered(plain);
    tr::PlacedSources placed;
    placed.place(0, plain);
    // From number 100 on, the half-size sheet hides the plain one, so this source passes calls on
    // to two different kinds.
    placed.place(100, half);
    const tr::RedirectedSprites redirected(plain, {{0, 8, 12}, {32, 3, 60}});
    const std::vector<ta::Rgba> colours = {{216, 51, 8, 255}, {0, 0, 241, 255}, {90, 90, 100, 255}};
    const tr::TintedFlagSource flags(plain, 37, 8, colours, true);
    // The carrier's 32 sprites as four colour blocks of 8.
    const tr::TintedUnitSource units(
        plain, {tr::UnitImageGroup{37, 8, 4, 3, 0, true, 1}},
        {{216, 51, 8, 255}, {0, 0, 241, 255}, {255, 219, 57, 255}, {255, 255, 255, 255}},
        {{{0, 230, 90, 255}, 0}, {{130, 40, 190, 255}, 2}, {{90, 90, 100, 255}, 1}});
    const tr::TintedTemplateSource templates(plain, {tr::UnitImageGroup{0, 20, 1, 0, 0, false, 0}}, colours);
    ta::PackageImage image;
    image.count = 6;
    image.width = 9;
    image.height = 7;
    image.files[0] = folder.path / "image.png";
    // Room for the six 9 × 7 pictures in three columns and two rows: 3 × 9 = 27 wide and 2 × 7 =
    // 14 high.
    Bytes png_pixels(27 * 14 * 4);
    // The factor 31 is odd, so the byte pattern repeats only after 256 bytes, or 64 pixels, and
    // alpha varies along with the colours.
    for (std::size_t i = 0; i < png_pixels.size(); ++i) png_pixels[i] = static_cast<std::uint8_t>(i * 31 + 3);
    ASSERT_TRUE(halvkit::core::write_png_rgba(image.files[0], 27, 14, png_pixels).ok());
    const tr::PackageImageSource package(image, 1, false);
    // An empty message means that the image was accepted. Without this check a load error would
    // surface later as a puzzling pixel mismatch.
    ASSERT_EQ(package.message(), "");

    const std::vector<const tr::SpriteSource*> kinds = {&plain, &half,  &dithered,  &placed, &redirected,
                                                        &flags, &units, &templates, &package};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(k);
        const tr::SpriteSource& source = *kinds[k];
        // An empty source would pass without a single read, and the threads below would take a
        // remainder by 0.
        ASSERT_GT(source.count(), 0u);
        std::vector<std::optional<Bytes>> serial;
        // The reference is read on one thread, before the others start. Failed sprites are stored
        // as empty values and must fail the same way in every thread.
        for (unsigned i = 0; i < source.count(); ++i) serial.push_back(pixels_of(source, i));
        // Sized in full before any thread starts, so the outer vector does not move. Each thread
        // writes to its own element, which is why no lock is needed.
        std::vector<std::vector<std::optional<Bytes>>> seen(8);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 8; ++t) {
            threads.emplace_back([&source, &seen, t] {
                const unsigned n = source.count();
                seen[t].resize(n);
                // Every thread starts elsewhere, so that they meet on every sprite.
                for (unsigned step = 0; step < n; ++step) {
                    // Visits each sprite once per thread, wrapping at the end: with n = 10, thread
                    // 3 starts at 21 % 10 = 1 and finishes at 0.
                    const unsigned i = (step + t * 7) % n;
                    seen[t][i] = pixels_of(source, i);
                }
            });
        }
        // All threads have to be joined before seen is read. The comparison then runs on the
        // test's own thread.
        for (std::thread& t : threads) t.join();
        for (unsigned t = 0; t < 8; ++t) EXPECT_EQ(seen[t], serial) << "thread " << t;
    }
}
