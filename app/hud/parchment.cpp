/*
 * Paints paper by summing four octaves of value noise for each pixel, brightening the sum and
 * looking it up in a ramp of browns. parchment_pixels first fills the octaves' grids from one
 * running generator, then blends the grids at each pixel and passes the result through
 * shifted_value to parchment_colour. The generator's state carries over from grid to grid, so the
 * order of the octaves and the size of each grid decide the picture as much as the seed does.
 */
#include "app/hud/parchment.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavro::app {

namespace {

// One octave of value noise: a grid of values in 0 … 1, one per cell corner.
struct Noise {
    std::int32_t cell = 1;
    // Corners across and down, not cells; values holds them row by row.
    std::int32_t gw = 0;
    std::int32_t gh = 0;
    float weight = 0.0F;
    std::vector<float> values;
};

struct Octave {
    std::int32_t cell;
    float weight;
};
// The weights add up to 1, which keeps the weighted sum within about 0 to 255.
constexpr std::array<Octave, 4> kOctaves{{{64, 0.45F}, {24, 0.3F}, {8, 0.15F}, {2, 0.1F}}};

struct Stop {
    float value;
    float r, g, b;
};
// The values must rise strictly: parchment_colour searches them in order and divides by the gap
// between neighbours.
constexpr std::array<Stop, 5> kRamp{{{0.0F, 150.0F, 112.0F, 70.0F},
                                     {90.0F, 190.0F, 150.0F, 100.0F},
                                     {130.0F, 208.0F, 172.0F, 120.0F},
                                     {170.0F, 222.0F, 196.0F, 150.0F},
                                     {255.0F, 236.0F, 222.0F, 190.0F}}};

// The fixed generator runs through every octave's grid in turn.
std::array<Noise, 4> fill_octaves(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    std::uint32_t state = seed;
    std::array<Noise, 4> noises;
    for (std::size_t o = 0; o < kOctaves.size(); ++o) {
        Noise& noise = noises[o];
        noise.cell = kOctaves[o].cell;
        noise.weight = kOctaves[o].weight;
        // One corner for the cut-off cell and one for its far side: a width of 100 with cell 64
        // gives 3 corners, at 0, 64 and 128, and x = 99 blends the last two.
        noise.gw = w / noise.cell + 2;
        noise.gh = h / noise.cell + 2;
        noise.values.resize(static_cast<std::size_t>(noise.gw) * static_cast<std::size_t>(noise.gh));
        for (float& value : noise.values) {
            // Unsigned arithmetic wraps, which the generator relies on. The top byte is used
            // because the low bits of such a generator repeat after short periods.
            state = state * 1664525U + 1013904223U;
            value = static_cast<float>(state >> 24) / 255.0F;
        }
    }
    return noises;
}

float sample(const Noise& noise, std::int32_t x, std::int32_t y) {
    float fx = static_cast<float>(x) / static_cast<float>(noise.cell);
    float fy = static_cast<float>(y) / static_cast<float>(noise.cell);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    float tx = fx - static_cast<float>(ix);
    float ty = fy - static_cast<float>(iy);
    const std::int32_t x0 = std::min(ix, noise.gw - 1);
    const std::int32_t x1 = std::min(ix + 1, noise.gw - 1);
    const std::int32_t y0 = std::min(iy, noise.gh - 1);
    const std::int32_t y1 = std::min(iy + 1, noise.gh - 1);
    const auto at = [&noise](std::int32_t cx, std::int32_t cy) {
        return noise.values[static_cast<std::size_t>(cy) * static_cast<std::size_t>(noise.gw) +
                            static_cast<std::size_t>(cx)];
    };
    // The smoothing curve 3t² - 2t³ is flat at both ends, so the cell edges do not show as
    // creases; t = 0.25 becomes about 0.156.
    float tx2 = tx * tx;
    float sx = tx2 * (3.0F - 2.0F * tx);
    float ty2 = ty * ty;
    float sy = ty2 * (3.0F - 2.0F * ty);
    float da = (at(x1, y0) - at(x0, y0)) * sx;
    float a = at(x0, y0) + da;
    float db = (at(x1, y1) - at(x0, y1)) * sx;
    float b = at(x0, y1) + db;
    float dn = (b - a) * sy;
    return a + dn;
}

// Flattens the contrast and lifts the middle: 0 becomes 52.8, 128 becomes 168, and sums above
// about 224.7 end at 255.
float shifted_value(float sum) {
    float scaled = (sum - 128.0F) * 0.9F;
    const float v = scaled + 168.0F;
    return std::clamp(v, 0.0F, 255.0F);
}

}  // namespace

std::array<std::uint8_t, 4> parchment_colour(float v) {
    // Starting at 1 leaves a lower stop for the blend. A value of 110 lies halfway between the
    // stops 90 and 130 and gives 199, 161, 110.
    std::size_t hi = 1;
    while (hi + 1 < kRamp.size() && kRamp[hi].value < v) ++hi;
    const Stop& lo = kRamp[hi - 1];
    const Stop& top = kRamp[hi];
    float t = (v - lo.value) / (top.value - lo.value);
    const auto channel = [&t](float from, float to) {
        float step = (to - from) * t;
        return static_cast<std::uint8_t>(from + step);
    };
    return {channel(lo.r, top.r), channel(lo.g, top.g), channel(lo.b, top.b), 255};
}

std::vector<std::uint8_t> parchment_pixels(int width, int height, std::uint32_t seed) {
    const std::int32_t w = std::max(width, 1);
    const std::int32_t h = std::max(height, 1);
    const std::array<Noise, 4> noises = fill_octaves(w, h, seed);
    // Widened before multiplying, so a large picture does not overflow 32 bits.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            float sum = 0.0F;
            for (const Noise& noise : noises) {
                float part = sample(noise, x, y) * 255.0F;
                float weighted = part * noise.weight;
                sum = sum + weighted;
            }
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            const std::array<std::uint8_t, 4> colour = parchment_colour(shifted_value(sum));
            std::copy(colour.begin(), colour.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return pixels;
}

}  // namespace tavro::app
