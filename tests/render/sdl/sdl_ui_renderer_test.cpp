#include "render/sdl/sdl_ui_renderer.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/package_image_source.h"
#include "render/tint.h"
#include "render/unit_tint.h"
#include "tests/render/scene.h"
#include "tests/render/sdl/software_surface.h"
#include "tests/render/sdl/ui_fixture.h"
#include "ui/interface_sprites.h"

namespace {

using namespace tavro_test::render;
using tu::ArtSize;
using Item = tu::DrawItem;

// The picture the software renderer should show, made pixel by pixel from
// the decoded sprites and fonts: black at first, then sprites blended over it.
struct Expected {
    tr::RgbaImage image;

    Expected(int w, int h) : image(blank(w, h)) {}

    void blend(int x, int y, ta::Rgba c, std::uint8_t alpha) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
        std::uint8_t* d = image.pixels.data() + 4 * (std::size_t(y) * image.width + x);
        const std::uint8_t s[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<std::uint8_t>(std::lround((s[k] * alpha + d[k] * (255 - alpha)) / 255.0));
    }

    // The sprite's pixels (i row, j column) that `keep` lets through, at
    // (x, y), in their own colours or in `colour`.
    void paste(const DecodedSprite& s, int x, int y, std::uint8_t alpha = 255,
               const std::function<bool(int, int)>& keep = {},
               std::optional<ta::Rgba> colour = std::nullopt) {
        for (int i = 0; i < s.height; ++i) {
            for (int j = 0; j < s.width; ++j) {
                const std::uint8_t* p = s.at(j, i);
                if (p[3] == 0 || (keep && !keep(i, j))) continue;
                blend(x + j, y + i, colour.value_or(ta::Rgba{p[0], p[1], p[2], 255}),
                      static_cast<std::uint8_t>(p[3] * alpha / 255));
            }
        }
    }

    // Columns [c0, c1) and rows [r0, r1) of the sprite with their top left
    // at (x, y), mirrored across or upside down; only inside the clip.
    void piece(const DecodedSprite& s, int c0, int c1, int r0, int r1, int x, int y, bool across, bool upside,
               const tu::Rect& clip) {
        for (int i = r0; i < r1; ++i) {
            for (int j = c0; j < c1; ++j) {
                const int sj = across ? c1 - 1 - (j - c0) : j;
                const int si_ = upside ? r1 - 1 - (i - r0) : i;
                const int px = x + j - c0, py = y + i - r0;
                if (px < clip.x || py < clip.y || px >= clip.x + clip.w || py >= clip.y + clip.h) continue;
                const std::uint8_t* p = s.at(sj, si_);
                if (p[3] != 0) blend(px, py, ta::Rgba{p[0], p[1], p[2], 255}, p[3]);
            }
        }
    }
};

const ta::Palette& palette() {
    return UiInstallation::get().palette;
}

Item sprite_item(Item::Kind kind, int sheet, int index, int x, int y) {
    Item i;
    i.kind = kind;
    i.sheet = sheet;
    i.index = index;
    i.x = x;
    i.y = y;
    return i;
}

bool even(int i, int j) {
    return (i + j) % 2 == 0;
}
bool odd(int i, int j) {
    return (i + j) % 2 != 0;
}

// A fixture per drawing: a software surface, a renderer over the sample.
struct Drawing {
    SoftwareSurface surface;
    tr::SdlUiRenderer ui;
    Drawing(int w, int h, ArtSize art = ArtSize::art1024, const ta::Palette& colours = palette())
        : surface(w, h), ui(surface.renderer, UiInstallation::get().directory, colours, art, false) {}
};

}  // namespace

// Sprites, silhouettes and checkered silhouettes, plain, faded and
// dithered; the dithering's parity comes from the item's place.
TEST(SdlUiPicture, SpriteKindsPlainFadedAndDithered) {
    const DecodedSprite picture = decoded(0, 2, si::kControlPictures.first);
    const ta::Rgba silhouette = palette().colours[200];
    const struct {
        const char* name;
        Item::Kind kind;
        int x, y;
        bool faded, dithered;
        std::uint8_t alpha;
        std::function<bool(int, int)> keep;
        bool own_colours;
    } cases[] = {
        {"sprite", Item::Kind::sprite, 5, 6, false, false, 255, {}, true},
        {"faded sprite", Item::Kind::sprite, 5, 6, true, false, 127, {}, true},
        {"dithered sprite at (3, 4): mode 5", Item::Kind::sprite, 3, 4, false, true, 255, odd, true},
        {"dithered sprite at (4, 4): mode 4", Item::Kind::sprite, 4, 4, false, true, 255, even, true},
        {"shadow", Item::Kind::shadow, 5, 6, false, false, 110, {}, false},
        {"faded shadow", Item::Kind::shadow, 5, 6, true, false, 55, {}, false},
        {"dithered shadow at (3, 4): mode 3", Item::Kind::shadow, 3, 4, false, true, 110, odd, false},
        {"hatch at (3, 4): mode 3", Item::Kind::hatch, 3, 4, false, false, 255, odd, false},
        {"hatch at (4, 4): mode 2", Item::Kind::hatch, 4, 4, true, false, 255, even, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(40, 40);
        Item item = sprite_item(c.kind, 0, static_cast<int>(si::kControlPictures.first), c.x, c.y);
        item.colour = 200;
        item.faded = c.faded;
        item.dithered = c.dithered;
        d.ui.draw({item}, 0, 0, 1.0);
        Expected expected(40, 40);
        expected.paste(picture, c.x, c.y, c.alpha, c.keep,
                       c.own_colours ? std::nullopt : std::optional<ta::Rgba>(silhouette));
        expect_same_picture(d.surface.picture(), expected.image, std::string("ui_") + c.name, 2);
    }
    // The origin moves the item, and with it the dithering's parity.
    Drawing d(40, 40);
    Item item = sprite_item(Item::Kind::sprite, 0, static_cast<int>(si::kControlPictures.first), 3, 4);
    item.dithered = 1;
    d.ui.draw({item}, 1, 0, 1.0);
    Expected expected(40, 40);
    expected.paste(picture, 4, 4, 255, even);
    expect_same_picture(d.surface.picture(), expected.image, "ui_dithered_with_origin");
}

// At scale 2 on the 1024 art every pixel becomes four; a fitted sprite keeps
// its proportions, centred in its box.
TEST(SdlUiPicture, SpritesScaleAndFitIntoTheirBox) {
    const DecodedSprite picture = decoded(0, 2, si::kControlPictures.first + 3);
    Drawing twice(60, 60);
    twice.ui.draw(
        {sprite_item(Item::Kind::sprite, 0, static_cast<int>(si::kControlPictures.first) + 3, 2, 3)}, 0, 0,
        2.0);
    Expected expected(60, 60);
    for (int i = 0; i < picture.height; ++i) {
        for (int j = 0; j < picture.width; ++j) {
            const std::uint8_t* p = picture.at(j, i);
            if (p[3] == 0) continue;
            for (int k = 0; k < 4; ++k)
                expected.blend(2 + 2 * j + k % 2, 3 + 2 * i + k / 2, {p[0], p[1], p[2], 255}, 255);
        }
    }
    expect_same_picture(twice.surface.picture(), expected.image, "ui_sprite_at_scale_2");

    // The 20 × 20 square in a 100 × 50 box: 50 × 50 from x + 25.
    const DecodedSprite square = decoded(2, 2, 2);
    ASSERT_EQ(square.width, 20);
    ASSERT_EQ(square.height, 20);
    for (const bool faded : {false, true}) {
        SCOPED_TRACE(faded);
        Drawing d(140, 80);
        Item item = sprite_item(Item::Kind::sprite, 2, 2, 10, 20);
        item.w = 100;
        item.h = 50;
        item.faded = faded;
        d.ui.draw({item}, 0, 0, 1.0);
        Expected box(140, 80);
        const std::uint8_t* c = square.at(0, 0);
        for (int y = 20; y < 70; ++y) {
            for (int x = 35; x < 85; ++x) box.blend(x, y, {c[0], c[1], c[2], 255}, faded ? 128 : 255);
        }
        expect_same_picture(d.surface.picture(), box.image, "ui_fitted_square", 2);
    }
}

// A crop shows the part of the sprite it names, where it lies in the whole
// sprite; crop values count in pixels of the 1024 art.
TEST(SdlUiPicture, CropsAtTheArtSizes) {
    const struct {
        ArtSize art;
        double scale;
        int top, rows, left, columns;  // in the loaded art's pixels
    } cases[] = {
        {ArtSize::art1024, 1.0, 32, 28, 160, 64},  // only 28 rows remain below row 32
        {ArtSize::art800, 0.78125, 25, 22, 125, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.art));
        const DecodedSprite strip = decoded(3, static_cast<unsigned>(c.art), si::kBuildIconBase + 1);
        Drawing d(260, 80, c.art);
        Item item = sprite_item(Item::Kind::sprite, 3, si::kBuildIconBase + 1, 4, 5);
        item.crop_top = 32;
        item.crop_height = 32;
        item.crop_left = 160;
        item.crop_width = 64;
        d.ui.draw({item}, 0, 0, c.scale);
        Expected expected(260, 80);
        expected.paste(strip, 4, 5, 255, [&](int i, int j) {
            return i >= c.top && i < c.top + c.rows && j >= c.left && j < c.left + c.columns;
        });
        expect_same_picture(d.surface.picture(), expected.image, "ui_crop", 2);
    }
    // A negative top counts as 0; a width alone crops only across.
    const DecodedSprite strip = decoded(3, 2, si::kBuildIconBase + 1);
    Drawing d(260, 80);
    Item item = sprite_item(Item::Kind::sprite, 3, si::kBuildIconBase + 1, 4, 5);
    item.crop_top = -40;
    item.crop_left = 175;
    item.crop_width = 30;
    d.ui.draw({item}, 0, 0, 1.0);
    Expected expected(260, 80);
    expected.paste(strip, 4, 5, 255, [](int, int j) { return j >= 175 && j < 205; });
    expect_same_picture(d.surface.picture(), expected.image, "ui_crop_across");
}

// Texts: the slot's own colours, a palette entry or an exact colour for the
// body; the edge always in the slot's edge colour.
TEST(SdlUiPicture, TextColours) {
    const std::string text = "Abc 12";
    ta::Palette with_254 = palette();
    // An exact edge colour of slot 6 at entry 254: the body must go to 253.
    with_254.colours[254] = tu::kColours[6].edge;
    const struct {
        const char* name;
        std::int32_t slot;
        std::int32_t colour;
        const ta::Palette* colours;
        ta::Rgba body;
    } cases[] = {
        {"slot colours", 3, -1, &palette(),
         palette().colours[tu::nearest_colour(palette(), tu::kColours[3].body.r, tu::kColours[3].body.g,
                                              tu::kColours[3].body.b)]},
        {"a palette entry", 3, 77, &palette(), palette().colours[77]},
        {"packed pure red", 3, 0x01FF0000, &palette(), {255, 0, 0, 255}},
        {"packed red, entry 7 names 254", 6, 0x01FF0000, &with_254, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(120, 40, ArtSize::art1024, *c.colours);
        const tu::Font* font = d.ui.font(1, ArtSize::art1024);
        ASSERT_NE(font, nullptr);
        Item item;
        item.kind = Item::Kind::text;
        item.sheet = 1;
        item.colour = static_cast<std::uint32_t>(c.slot);
        item.body_colour = c.colour;
        item.text = text;
        item.x = 7;
        item.y = 30;
        item.faded = 1;  // texts ignore it
        d.ui.draw({item}, 0, 0, 1.0);
        // The glyphs drawn with their own indices: 1 is the body, 7 the edge.
        ta::IndexedImage glyphs;
        glyphs.width = font->width(text) + 2;
        glyphs.height = font->cell_height + font->extra_height;
        glyphs.pixels.assign(std::size_t{glyphs.width} * glyphs.height, 0);
        glyphs.opaque.assign(glyphs.pixels.size(), 0);
        tu::RecolourTable identity;
        for (int i = 0; i < 256; ++i) identity[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        font->draw(glyphs, text, 0, static_cast<std::int32_t>(glyphs.height), identity);
        const ta::Rgba edge =
            c.colours->colours[tu::nearest_colour(*c.colours, tu::kColours[c.slot].edge.r,
                                                  tu::kColours[c.slot].edge.g, tu::kColours[c.slot].edge.b)];
        Expected expected(120, 40);
        const int top = 30 - static_cast<int>(glyphs.height);
        for (std::uint32_t y = 0; y < glyphs.height; ++y) {
            for (std::uint32_t x = 0; x < glyphs.width; ++x) {
                const std::size_t at = std::size_t{y} * glyphs.width + x;
                if (glyphs.opaque[at] == 0) continue;
                const std::uint8_t index = glyphs.pixels[at];
                const ta::Rgba colour = index == 1 ? c.body : (index == 7 ? edge : c.colours->colours[index]);
                expected.blend(7 + static_cast<int>(x), top + static_cast<int>(y), colour, 255);
            }
        }
        expect_same_picture(d.surface.picture(), expected.image, std::string("ui_text_") + c.name);
    }
}

// Fills: a packed colour ignores the palette, numbers beyond it take its
// last entry, fading halves; a checkered fill's parity follows the height.
TEST(SdlUiPicture, FillsAndShades) {
    const struct {
        const char* name;
        std::uint32_t colour;
        bool faded, dithered;
        int w, h;
        ta::Rgba rgb;
    } cases[] = {
        {"palette entry", 40, false, false, 30, 20, palette().colours[40]},
        {"packed", 0x01123456, false, false, 30, 20, {0x12, 0x34, 0x56, 255}},
        {"beyond the palette", 300, false, false, 30, 20, palette().colours[255]},
        {"faded", 40, true, false, 30, 20, palette().colours[40]},
        {"checkered, even height", 40, false, true, 70, 66, palette().colours[40]},
        {"checkered, odd height", 40, true, true, 70, 67, palette().colours[40]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(90, 80);
        Item fill;
        fill.kind = Item::Kind::fill;
        fill.x = 3;
        fill.y = 4;
        fill.w = c.w;
        fill.h = c.h;
        fill.colour = c.colour;
        fill.faded = c.faded;
        fill.dithered = c.dithered;
        d.ui.draw({fill}, 5, 2, 1.0);
        Expected expected(90, 80);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                if (c.dithered && (x + y + c.h) % 2 != 0) continue;
                expected.blend(8 + x, 6 + y, c.rgb, c.faded && !c.dithered ? 128 : 255);
            }
        }
        expect_same_picture(d.surface.picture(), expected.image, std::string("ui_fill_") + c.name, 1);
    }
    // A shade: black on every other pixel of what lies beneath.
    Drawing d(40, 40);
    Item under;
    under.kind = Item::Kind::fill;
    under.w = under.h = 40;
    under.colour = 0x01FFFFFF;
    Item shade;
    shade.kind = Item::Kind::shade;
    shade.x = 5;
    shade.y = 5;
    shade.w = 20;
    shade.h = 9;
    d.ui.draw({under, shade}, 0, 0, 1.0);
    Expected expected(40, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool shaded = x >= 5 && x < 25 && y >= 5 && y < 14 && (x - 5 + y - 5 + 9) % 2 == 0;
            expected.blend(x, y, shaded ? ta::Rgba{0, 0, 0, 255} : ta::Rgba{255, 255, 255, 255}, 255);
        }
    }
    expect_same_picture(d.surface.picture(), expected.image, "ui_shade");
    // Other kinds are passed over and the rest is drawn.
    Drawing rest(10, 10);
    Item odd_kind = under;
    odd_kind.kind = static_cast<Item::Kind>(6);
    Item small = under;
    small.w = small.h = 2;
    rest.ui.draw({odd_kind, small}, 0, 0, 1.0);
    EXPECT_EQ(rest.surface.picture().pixels[4 * 2], 0) << "pixel (2, 0) is untouched";
    EXPECT_EQ(rest.surface.picture().pixels[0], 255);
}

// A wide gadget: its head, copies of its middle third, every other one
// mirrored and the first mirrored, and its tail at the end.
TEST(SdlUiPicture, WidenedGadgets) {
    const DecodedSprite bar = decoded(0, 2, si::kBar24);
    ASSERT_EQ(bar.width, 24);
    const tu::Rect clip{5, 3, 60, 12};
    Drawing d(80, 20);
    d.ui.draw_widened(0, si::kBar24, clip, 1.0);
    Expected expected(80, 20);
    expected.piece(bar, 0, 16, 0, 12, 5, 3, false, false, clip);
    bool mirrored = true;
    for (int start = 16; start < 60 - 8; start += 8, mirrored = !mirrored) {
        expected.piece(bar, 8, 16, 0, 12, 5 + start, 3, mirrored, false, clip);
    }
    expected.piece(bar, 16, 24, 0, 12, 5 + 60 - 8, 3, false, false, clip);
    expect_same_picture(d.surface.picture(), expected.image, "ui_widened");

    // At least as wide as the rectangle: drawn once, cut by the clip.
    const DecodedSprite wide = decoded(0, 2, si::kBar40);
    const tu::Rect narrow{5, 3, 30, 8};
    Drawing once(80, 20);
    once.ui.draw_widened(0, si::kBar40, narrow, 1.0);
    Expected cut(80, 20);
    cut.piece(wide, 0, 40, 0, 12, 5, 3, false, false, narrow);
    expect_same_picture(once.surface.picture(), cut.image, "ui_widened_once");

    // Narrower than 3 pixels, or no usable scale: nothing.
    Drawing nothing(80, 20);
    nothing.ui.draw_widened(0, si::kBar2, clip, 1.0);
    for (const double scale : {0.0, -1.0, std::nan(""), HUGE_VAL})
        nothing.ui.draw_widened(0, si::kBar24, clip, scale);
    expect_same_picture(nothing.surface.picture(), blank(80, 20), "ui_widened_nothing");
}

// A tall gadget drawn on down: copies of the rows below its middle, every
// other one upside down and the first upside down, then its last rows.
TEST(SdlUiPicture, LengthenedGadgets) {
    const DecodedSprite bar = decoded(0, 2, si::kBar32Rows);
    ASSERT_EQ(bar.height, 32);
    const tu::Rect rect{4, 2, 12, 80};
    // A cap of 20 is held to a quarter of the height: 8 rows.
    for (const int cap : {20, 8}) {
        SCOPED_TRACE(cap);
        Drawing d(20, 90);
        d.ui.draw_lengthened(0, si::kBar32Rows, rect, 1.0, cap);
        Expected expected(20, 90);
        bool upside = true;
        for (int y = 24; y < 80 - 8; y += 8, upside = !upside)
            expected.piece(bar, 0, 12, 16, 24, 4, 2 + y, false, upside, rect);
        expected.piece(bar, 0, 12, 24, 32, 4, 2 + 72, false, false, rect);
        expect_same_picture(d.surface.picture(), expected.image, "ui_lengthened");
    }
    // Without a cap the copies run to the bottom.
    Drawing open(20, 90);
    open.ui.draw_lengthened(0, si::kBar32Rows, rect, 1.0, -3);
    Expected expected(20, 90);
    bool upside = true;
    for (int y = 32; y < 80; y += 16, upside = !upside)
        expected.piece(bar, 0, 12, 16, 32, 4, 2 + y, false, upside, rect);
    expect_same_picture(open.surface.picture(), expected.image, "ui_lengthened_without_cap");
    // No taller than the sprite, or a sprite under 4 rows: nothing.
    Drawing nothing(20, 90);
    nothing.ui.draw_lengthened(0, si::kBar32Rows, tu::Rect{4, 2, 12, 32}, 1.0, 4);
    nothing.ui.draw_lengthened(0, si::kBar3Rows, rect, 1.0, 0);
    expect_same_picture(nothing.surface.picture(), blank(20, 90), "ui_lengthened_nothing");
}

// The two dithered modes of one sprite are two cache entries whose pixels
// together make the sprite, without a pixel in common.
TEST(SdlUiPicture, DitheredModesAreComplementary) {
    const DecodedSprite picture = decoded(0, 2, si::kVariants.first + 1);
    Drawing four(30, 30), five(30, 30);
    four.ui.sprite(0, static_cast<int>(si::kVariants.first) + 1, 4, 0, std::nullopt);
    four.ui.sprite(0, static_cast<int>(si::kVariants.first) + 1, 5, 0, std::nullopt);
    EXPECT_EQ(four.ui.cached_sprites(), 2u);
    Item item = sprite_item(Item::Kind::sprite, 0, static_cast<int>(si::kVariants.first) + 1, 2, 2);
    item.dithered = 1;
    four.ui.draw({item}, 0, 0, 1.0);
    // One pixel further the parity turns: mode 5.
    item.x = 3;
    five.ui.draw({item}, 0, 0, 1.0);
    const tr::RgbaImage a = four.surface.picture();
    const tr::RgbaImage b = five.surface.picture();
    std::size_t shown = 0;
    for (int i = 0; i < picture.height; ++i) {
        for (int j = 0; j < picture.width; ++j) {
            const std::size_t at = 4 * (std::size_t(2 + i) * 30 + 2 + j);
            const bool in_a = a.pixels[at] | a.pixels[at + 1] | a.pixels[at + 2];
            const bool in_b = b.pixels[at + 4] | b.pixels[at + 5] | b.pixels[at + 6];
            EXPECT_FALSE(in_a && in_b) << i << ", " << j;
            if (picture.at(j, i)[3] != 0) {
                EXPECT_TRUE(in_a || in_b) << i << ", " << j;
                ++shown;
            }
        }
    }
    EXPECT_GT(shown, 100u);
}

TEST(SdlUiPicture, CallerImages) {
    const auto solid_rgba = [](int w, int h, std::uint8_t r) {
        Bytes b(static_cast<std::size_t>(4 * w * h));
        for (std::size_t i = 0; i < b.size(); i += 4) {
            b[i] = r;
            b[i + 1] = 10;
            b[i + 2] = 20;
            b[i + 3] = 255;
        }
        return b;
    };
    const auto shows = [](Drawing& d, std::uint8_t r) {
        const tr::RgbaImage p = d.surface.picture();
        return p.pixels[4 * (10 * 20 + 10)] == r && p.pixels[4 * (13 * 20 + 13)] == r;
    };
    Drawing d(20, 20);
    const tu::Rect rect{10, 10, 4, 4};
    d.ui.image(9, solid_rgba(2, 2, 100), 2, 2, rect, false);
    EXPECT_TRUE(shows(d, 100));
    d.ui.image(9, solid_rgba(2, 2, 150), 2, 2, rect, false);
    EXPECT_TRUE(shows(d, 100)) << "unchanged: the first pixels";
    d.ui.image(9, solid_rgba(2, 2, 150), 2, 2, rect, true);
    EXPECT_TRUE(shows(d, 150));
    d.ui.image(9, solid_rgba(3, 1, 200), 3, 1, rect, false);
    EXPECT_TRUE(shows(d, 200)) << "a new size is made anew";
    Drawing fresh(20, 20);
    fresh.ui.image(9, Bytes(8, 90), 4, 4, rect, false);
    EXPECT_TRUE(shows(fresh, 0)) << "too few bytes: nothing";
    fresh.ui.image(9, solid_rgba(4, 4, 60), 4, 4, rect, true);
    EXPECT_TRUE(shows(fresh, 60)) << "made when the bytes are there";
    fresh.ui.image(10, {}, 0, 0, rect, true);
}

// A variant tint and a shape tint, computed here from the decoded sprites.
TEST(SdlUiPicture, TintedSprites) {
    const ta::Rgba colour{220, 40, 30, 255};
    std::vector<DecodedSprite> variants;
    std::vector<tr::RgbaView> views;
    for (std::uint32_t v = 0; v < si::kVariants.count; ++v)
        variants.push_back(decoded(0, 2, si::kVariants.first + v));
    for (const DecodedSprite& s : variants)
        views.push_back(tr::RgbaView{s.rgba.data(), std::uint32_t(s.width), std::uint32_t(s.height)});
    // The grey variant is the one that takes the colour.
    DecodedSprite variant_expected = variants[0];
    variant_expected.rgba.clear();
    tr::tint_variant(views, 0, 1, colour, variant_expected.rgba);
    const DecodedSprite shield = decoded(0, 2, si::kShapeImage);
    const DecodedSprite mask = decoded(0, 2, si::kShapeMask);
    DecodedSprite shape_expected = shield;
    shape_expected.rgba.clear();
    tr::tint_shape(
        tr::RgbaView{shield.rgba.data(), std::uint32_t(shield.width), std::uint32_t(shield.height)},
        tr::RgbaView{mask.rgba.data(), std::uint32_t(mask.width), std::uint32_t(mask.height)}, colour,
        shape_expected.rgba);
    ASSERT_NE(variant_expected.rgba, variants[0].rgba) << "the tint changes the picture";
    ASSERT_NE(shape_expected.rgba, shield.rgba);

    tu::ColourTint by_variants;
    by_variants.colour = colour;
    by_variants.variant_step = 1;
    by_variants.variant_count = 4;
    by_variants.own_variant = 0;
    by_variants.reference_variant = 1;
    tu::ColourTint by_shape;
    by_shape.colour = colour;
    by_shape.shape_offset = 1;
    Drawing d(60, 30);
    Item a = sprite_item(Item::Kind::sprite, 0, static_cast<int>(si::kVariants.first), 1, 2);
    a.tint = by_variants;
    Item b = sprite_item(Item::Kind::sprite, 0, static_cast<int>(si::kShapeImage), 30, 2);
    b.tint = by_shape;
    d.ui.draw({a, b}, 0, 0, 1.0);
    Expected expected(60, 30);
    expected.paste(variant_expected, 1, 2);
    expected.paste(shape_expected, 30, 2);
    expect_same_picture(d.surface.picture(), expected.image, "ui_tints");
}

// A built-in icon by its number, at the art scale of the 800 art.
TEST(SdlUiPicture, BuiltInIconsAtTheArtScale) {
    const std::vector<ta::PackageIcon> icons = tu::builtin_icons();
    ASSERT_FALSE(icons.empty());
    tu::set_package_icons(icons);
    const tr::IconPixels pixels = tr::package_icon_pixels(icons[0], 0.78125);
    Drawing d(60, 60, ArtSize::art800);
    EXPECT_EQ(d.ui.sprite_size(0, 100000), (std::pair<std::int32_t, std::int32_t>{41, 39}));
    d.ui.draw({sprite_item(Item::Kind::sprite, 4, 100000, 3, 5)}, 0, 0, 0.78125);
    // The same icon in the 1024 art keeps its size.
    Drawing full(60, 60);
    EXPECT_EQ(full.ui.sprite_size(2, 100000), (std::pair<std::int32_t, std::int32_t>{53, 50}));
    tu::set_package_icons({});
    ASSERT_EQ(pixels.width, 41u);
    Expected expected(60, 60);
    const DecodedSprite icon{41, static_cast<int>(pixels.height), pixels.pixels, {}};
    expected.paste(icon, 3, 5);
    expect_same_picture(d.surface.picture(), expected.image, "ui_builtin_icon", 2);
}

// Right-aligned and centred texts move left by their drawn width and by
// half of it, truncated; found through the recorded drawing calls.
TEST(SdlUiRenderer, TextAlignmentMovesByTheDrawnWidth) {
    FakeTextures fake;
    tr::SdlUiRenderer ui(fake.renderer(), UiInstallation::get().directory, palette(), ArtSize::art1024,
                         false);
    const tu::Font& font = *ui.font(0, ArtSize::art1024);
    // A text 30 pixels wide: its texture is 32 wide, 41.5 at scale 83 ÷ 64.
    std::string text;
    for (unsigned c = '!'; c <= '~' && text.empty(); ++c) {
        const std::uint32_t advance = font.width(std::string(1, static_cast<char>(c)));
        if (advance != 0 && 30 % advance == 0) text.assign(30 / advance, static_cast<char>(c));
    }
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(font.width(text), 30u);
    const double scale = 83.0 / 64.0;
    const struct {
        tu::Align align;
        float left;
    } cases[] = {{tu::Align::left, 100.0f}, {tu::Align::right, 58.5f}, {tu::Align::centre, 80.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        fake.drawn.clear();
        Item item;
        item.kind = Item::Kind::text;
        item.text = text;
        item.align = c.align;
        item.x = 100;
        item.y = 50;
        ui.draw({item}, 0, 0, scale);
        ASSERT_EQ(fake.drawn.size(), 1u);
        const SDL_FRect& r = fake.drawn[0].target;
        EXPECT_EQ(r.x, c.left);
        EXPECT_EQ(r.w, 42.0f) << "41.5 rounded";
        EXPECT_EQ(r.y + r.h, 50.0f);
        EXPECT_EQ(r.h, std::round(20 * scale));
    }
    // A font beyond 3 draws nothing.
    fake.drawn.clear();
    Item none;
    none.kind = Item::Kind::text;
    none.text = text;
    none.sheet = 4;
    ui.draw({none}, 0, 0, 1.0);
    EXPECT_TRUE(fake.drawn.empty());
}
