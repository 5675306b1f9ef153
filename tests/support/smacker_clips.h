#pragma once

// Smacker clips made by the writer for the reader's and the player's tests,
// and the pictures a player must show of them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/halvwrite/smacker_writer.h"

namespace tavro_test {

// A stored 6-bit colour value as shown: its top bits repeated below.
inline std::uint8_t smacker_widened(std::uint8_t v) {
    return static_cast<std::uint8_t>(((v & 0x3F) * 4) | ((v >> 4) & 3));
}

// The RGBA picture of a frame's colour indices through a palette: with
// interlacing every odd row black, with line doubling every row twice.
inline std::vector<std::uint8_t> smacker_rgba(const halvwrite::SmackerClip& clip,
                                              const std::vector<std::uint8_t>& pixels,
                                              const halvwrite::SmackerPalette& palette) {
    const bool two = clip.interlaced || clip.doubled;
    const std::size_t rows = two ? 2 * std::size_t{clip.height} : clip.height;
    std::vector<std::uint8_t> out;
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < clip.width; ++x) {
            if (clip.interlaced && y % 2 == 1) {
                out.insert(out.end(), {0, 0, 0, 255});
                continue;
            }
            const halvwrite::SmackerColour& c = palette[pixels[(two ? y / 2 : y) * clip.width + x]];
            out.insert(out.end(), {smacker_widened(c[0]), smacker_widened(c[1]), smacker_widened(c[2]), 255});
        }
    }
    return out;
}

// The palette each frame is shown with, where the frames give palettes.
inline std::vector<halvwrite::SmackerPalette> smacker_palettes(const halvwrite::SmackerClip& clip) {
    std::vector<halvwrite::SmackerPalette> out;
    halvwrite::SmackerPalette current{};
    for (const halvwrite::SmackerFrame& frame : clip.frames) {
        if (frame.palette) current = *frame.palette;
        out.push_back(current);
    }
    return out;
}

// Numbers that look random and are the same on every run.
struct ClipPick {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    std::uint8_t colour() { return static_cast<std::uint8_t>(next() % 256); }
};

inline halvwrite::SmackerPalette varied_palette(std::uint32_t seed) {
    ClipPick pick{seed};
    halvwrite::SmackerPalette p{};
    for (auto& c : p)
        c = {static_cast<std::uint8_t>(pick.next() % 64), static_cast<std::uint8_t>(pick.next() % 64),
             static_cast<std::uint8_t>(pick.next() % 64)};
    return p;
}

// A picture whose rows of 4 × 4 blocks take turns: two-colour blocks, full
// blocks of any pixels, full blocks of pixel pairs (version 4's double
// ones), full blocks of repeated rows (half ones) and solid blocks; the
// lower half is one colour, so its blocks make long runs. `seed` varies the
// pixels, `left` how many block columns of the upper half are drawn anew.
inline std::vector<std::uint8_t> varied_picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed,
                                                std::uint8_t background,
                                                std::vector<std::uint8_t> before = {},
                                                std::uint32_t left = ~0u) {
    ClipPick pick{seed};
    std::vector<std::uint8_t> p = before.empty()
                                      ? std::vector<std::uint8_t>(std::size_t{width} * height, background)
                                      : std::move(before);
    const std::uint32_t upper = height / 2 / 4;
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            if (by < upper && bx >= left) continue;
            std::uint8_t b[4][4];
            const std::uint8_t a = pick.colour();
            const std::uint8_t c = pick.colour();
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    if (by >= upper) {
                        b[y][x] = background;
                        continue;
                    }
                    switch (by % 5) {
                        case 0:
                            b[y][x] = (pick.next() & 1) != 0 ? a : static_cast<std::uint8_t>(a ^ 0x55);
                            break;
                        case 1:
                            b[y][x] = pick.colour();
                            break;
                        case 2:
                            b[y][x] = static_cast<std::uint8_t>((y < 2 ? a : c) + (x < 2 ? 0 : 17));
                            break;
                        case 3:
                            b[y][x] = y % 2 == 1 ? b[y - 1][x] : pick.colour();
                            break;
                        default:
                            b[y][x] = static_cast<std::uint8_t>(bx % 3 * 40 + by);
                            break;
                    }
                }
            }
            for (std::uint32_t y = 0; y < 4; ++y) {
                for (std::uint32_t x = 0; x < 4; ++x) {
                    if (bx * 4 + x < width && by * 4 + y < height)
                        p[std::size_t{by * 4 + y} * width + bx * 4 + x] = b[y][x];
                }
            }
        }
    }
    return p;
}

// Five frames: a palette of literal colours; the palette turned by seven
// entries (copies from the old one) with some changed, the upper half
// partly redrawn (the rest are skip blocks); the same picture again (only
// skip blocks); a third palette changing a few entries (skips and colours)
// and a new upper half; a new lower background.
inline halvwrite::SmackerClip varied_clip(std::uint8_t version, std::uint32_t width, std::uint32_t height) {
    halvwrite::SmackerClip clip;
    clip.version = version;
    clip.width = width;
    clip.height = height;
    const halvwrite::SmackerPalette first = varied_palette(1);
    halvwrite::SmackerPalette turned{};
    for (std::size_t i = 0; i < 256; ++i) turned[i] = first[(i + 7) % 256];
    for (std::size_t i = 40; i < 44; ++i) turned[i] = {63, static_cast<std::uint8_t>(i), 0};
    halvwrite::SmackerPalette third = turned;
    for (std::size_t i = 100; i < 120; i += 3) third[i] = {static_cast<std::uint8_t>(i % 64), 5, 60};

    std::vector<std::uint8_t> picture = varied_picture(width, height, 11, 200);
    clip.frames.push_back({picture, first, {}, {}});
    picture = varied_picture(width, height, 12, 200, picture, width / 8);
    clip.frames.push_back({picture, turned, {}, {}});
    clip.frames.push_back({picture, std::nullopt, {}, {}});
    picture = varied_picture(width, height, 13, 200, picture);
    clip.frames.push_back({picture, third, {}, {}});
    clip.frames.push_back({varied_picture(width, height, 14, 9), std::nullopt, {}, {}});
    return clip;
}

}  // namespace tavro_test
