/*
 * Checks the plain values that describe something to draw, without drawing anything. A default
 * item must be in a known state, a tint must tell whether it can be applied, and one colour number
 * must be read as a palette index, a packed colour or the item's own colour.
 */
#include "ui/draw_item.h"

#include <gtest/gtest.h>

#include <climits>

namespace tu = tavro::ui;
namespace ta = tavro::assets;

TEST(DrawItem, DefaultIsTheStateEveryEmitterStartsFrom) {
    const tu::DrawItem item;
    EXPECT_EQ(item.kind, tu::DrawItem::Kind::sprite);
    EXPECT_EQ(item.x, 0);
    EXPECT_EQ(item.colour, 0u);
    EXPECT_EQ(item.body_colour, -1);
    EXPECT_EQ(item.align, tu::Align::left);
    EXPECT_EQ(item.faded, 0);
    EXPECT_EQ(item.dithered, 0);
    EXPECT_TRUE(item.text.empty());
    EXPECT_FALSE(item.tint.has_value());
    EXPECT_EQ(item.crop_height, 0);
    // A kind beyond the six is kept as it is, for the renderer to skip.
    tu::DrawItem odd;
    odd.kind = static_cast<tu::DrawItem::Kind>(9);
    EXPECT_EQ(static_cast<int>(odd.kind), 9);
}

TEST(DrawItem, TintIsUsableWithAMaskOrAFurtherVariant) {
    tu::ColourTint tint;
    EXPECT_FALSE(tint.usable());
    tint.variant_count = 2;
    // Variants count from zero, so with two of them number 2 is one past the end and number 1 is
    // the last.
    tint.own_variant = 2;
    EXPECT_FALSE(tint.usable());
    tint.own_variant = 1;
    EXPECT_TRUE(tint.usable());
    tint.variant_count = 0;
    // An offset of zero counts as present, so the mask alone is enough even without variants.
    tint.shape_offset = 0;
    EXPECT_TRUE(tint.usable());
}

TEST(DrawItem, ColourNumbersReadAsPaletteIndexPackedColourOrOwn) {
    using Kind = tu::ItemColour::Kind;
    // Bit 24 marks a packed colour: 0x0112A0FE gives 12, A0, FE, while 0xFE345678 has that bit
    // clear and is clamped to index 255. Negative numbers mean the own colour. The value has 64
    // bits so that 0xFF345678 stays positive.
    const struct {
        std::int64_t value;
        Kind kind;
        int index;
        ta::Rgba rgb;
    } cases[] = {
        {0, Kind::palette, 0, {}},
        {17, Kind::palette, 17, {}},
        {255, Kind::palette, 255, {}},
        {256, Kind::palette, 255, {}},
        // The red byte alone, without bit 24, is an index beyond the palette.
        {0x00FF0000, Kind::palette, 255, {}},
        {0x01FF0000, Kind::packed, 0, {255, 0, 0, 255}},
        {0x01000000, Kind::packed, 0, {0, 0, 0, 255}},
        {0x0112A0FE, Kind::packed, 0, {0x12, 0xA0, 0xFE, 255}},
        // A fill colour is unsigned: the top bits set still read as packed.
        {0xFF345678, Kind::packed, 0, {0x34, 0x56, 0x78, 255}},
        {0xFE345678, Kind::palette, 255, {}},
        {-1, Kind::own, 0, {}},
        {INT32_MIN, Kind::own, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const tu::ItemColour colour = tu::item_colour(c.value);
        EXPECT_EQ(colour.kind, c.kind);
        EXPECT_EQ(colour.index, c.index);
        EXPECT_EQ(colour.rgb, c.rgb);
    }
    tu::DrawItem fill;
    fill.colour = 0x01FF0000;
    EXPECT_EQ(tu::item_colour(fill.colour).rgb, (ta::Rgba{255, 0, 0, 255}));
}

TEST(DrawItem, TextColourNumbersAreClamped) {
    EXPECT_EQ(tu::text_colour_number(0), 0u);
    EXPECT_EQ(tu::text_colour_number(15), 15u);
    // Numbers past the table stop at its last entry, 15.
    EXPECT_EQ(tu::text_colour_number(16), 15u);
    EXPECT_EQ(tu::text_colour_number(UINT32_MAX), 15u);
}
