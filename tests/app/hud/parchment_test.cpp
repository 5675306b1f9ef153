/*
 * Checks the paper texture and the colour ramp it is painted with. Two helpers work out one pixel
 * independently: sequence repeats the generator's values, and top_left weighs one value per octave
 * and sends the sum through parchment_colour. The outcome is compared byte for byte with
 * parchment_pixels, so a change to the grid sizes, the weights or the order in which octaves draw
 * their values has to be made in both places.
 */
#include "app/hud/parchment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using tavro::app::parchment_colour;
using tavro::app::parchment_pixels;
using Colour = std::array<std::uint8_t, 4>;

// The generator's values in the order the octaves take them.
std::vector<float> sequence(std::uint32_t seed, std::size_t count) {
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i) {
        // The product wraps at 32 bits and the top byte becomes the value: seed 3 steps to
        // 1018897798, whose top byte is 60.
        seed = seed * 1664525U + 1013904223U;
        values.push_back(static_cast<float>(seed >> 24) / 255.0F);
    }
    return values;
}

TEST(Parchment, SizesBelowOneGiveOnePixel) {
    for (const auto& [w, h] : {std::pair{0, 0}, {-5, 1}, {1, -1}}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(parchment_pixels(w, h, 3).size(), 4U);
        EXPECT_EQ(parchment_pixels(w, h, 3), parchment_pixels(1, 1, 3));
    }
}

TEST(Parchment, EveryPixelIsOpaqueAndOnThePaperRamp) {
    // Neither side is a multiple of an octave's cell size, so cells cut off at the edges are
    // covered too.
    const std::vector<std::uint8_t> pixels = parchment_pixels(131, 77, 3);
    ASSERT_EQ(pixels.size(), 131U * 77U * 4U);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_GE(pixels[i], 150);
        ASSERT_LE(pixels[i], 236);
        ASSERT_GE(pixels[i + 1], 112);
        ASSERT_LE(pixels[i + 1], 222);
        ASSERT_GE(pixels[i + 2], 70);
        ASSERT_LE(pixels[i + 2], 190);
        ASSERT_EQ(pixels[i + 3], 255);
    }
    EXPECT_EQ(pixels, parchment_pixels(131, 77, 3));
    EXPECT_NE(pixels, parchment_pixels(131, 77, 4));
}

// Pixel (0, 0) samples each octave's first grid value; the octaves take their
// grids one after another from the same sequence.
Colour top_left(int w, int h, std::uint32_t seed) {
    const std::array<int, 4> cells{64, 24, 8, 2};
    const std::array<float, 4> weights{0.45F, 0.3F, 0.15F, 0.1F};
    std::size_t total = 0;
    std::array<std::size_t, 4> firsts{};
    for (std::size_t o = 0; o < 4; ++o) {
        firsts[o] = total;
        // For 100 x 30 the grids hold 6, 18, 70 and 884 values, so the octaves start at 0, 6, 24
        // and 94.
        total += static_cast<std::size_t>(w / cells[o] + 2) * static_cast<std::size_t>(h / cells[o] + 2);
    }
    const std::vector<float> values = sequence(seed, total);
    float sum = 0.0F;
    for (std::size_t o = 0; o < 4; ++o) {
        const float part = values[firsts[o]] * 255.0F;
        sum = sum + part * weights[o];
    }
    // The weights add up to 1, so the shifted value runs from about 52.8 to 282.3 and needs the
    // clamp at its upper end.
    const float scaled = (sum - 128.0F) * 0.9F;
    return parchment_colour(std::clamp(scaled + 168.0F, 0.0F, 255.0F));
}

TEST(Parchment, TheTopLeftPixelSumsEachOctavesFirstValue) {
    EXPECT_EQ(sequence(3, 1)[0], 60.0F / 255.0F);
    for (const auto& [w, h] : {std::pair{1, 1}, {744, 690}, {100, 30}}) {
        SCOPED_TRACE(w);
        const std::vector<std::uint8_t> pixels = parchment_pixels(w, h, 3);
        EXPECT_EQ((Colour{pixels[0], pixels[1], pixels[2], pixels[3]}), top_left(w, h, 3));
    }
}

TEST(Parchment, TheRampMeetsAtItsStops) {
    struct Case {
        float value;
        Colour colour;
    };
    // 45 lies halfway between the colours at 0 and 90, but 130 is off the straight line from 90 to
    // 170, which would give 206, 173, 125.
    const Case cases[] = {
        {0.0F, {150, 112, 70, 255}},    {45.0F, {170, 131, 85, 255}},   {90.0F, {190, 150, 100, 255}},
        {90.5F, {190, 150, 100, 255}},  {130.0F, {208, 172, 120, 255}}, {170.0F, {222, 196, 150, 255}},
        {255.0F, {236, 222, 190, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parchment_colour(c.value), c.colour);
    }
}

}  // namespace
