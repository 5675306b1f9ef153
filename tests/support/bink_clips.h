/*
 * Builds seeded video clips and audio blocks for the writer, and works out from the same video
 * blocks the pixels a decoder has to reproduce. A BinkPick feeds numbers to the generators, which
 * fill clip structures; decode_clip then walks the frames in order and hands each finished picture
 * to the next frame as its reference. Depending on its type, a macroblock is copied, predicted by
 * motion, rebuilt from its coefficients, or predicted and then corrected by them. The pictures go
 * on to rgba for colour output or to compare_pictures for a check against other planes. The sound
 * helpers only generate input; no expected samples are computed for them.
 */
#pragma once

// Bink 2 clips made by the writer for the reader's, the decoders' and the
// player's tests, and the pictures they must decode to, computed here from
// the writer's blocks by a plain reading of the format: dequantisation, the
// inverse transform, the edge smoothing and the motion filters, pixel by
// pixel with no shortcuts.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "halvkit/core/png.h"
#include "halvkit/video/bink/bink2_tables.h"
#include "tools/halvwrite/bink_writer.h"

namespace tavro_test {

namespace bink_oracle {

namespace hb = halvkit::video::bink;

// One picture: the aligned luma and alpha planes and the chroma planes of
// half their size, in the order Y, U, V, A, without spare rows or columns.
struct Picture {
    std::int32_t width = 0;   // aligned
    std::int32_t height = 0;  // aligned
    // The alpha plane stays empty for a clip without alpha, and rgba tests for that, so it must
    // not be filled just in case.
    std::array<std::vector<std::uint8_t>, 4> planes;

    // Only planes 1 and 2 are halved; alpha has the full luma size.
    std::int32_t plane_width(std::size_t p) const { return p == 1 || p == 2 ? width / 2 : width; }
    // Planes are stored row by row without padding. The index is not checked, so callers must keep
    // x and y inside the plane; motion reads go through reference for that reason.
    std::uint8_t& at(std::size_t p, std::int32_t x, std::int32_t y) {
        return planes[p][static_cast<std::size_t>(y) * static_cast<std::size_t>(plane_width(p)) +
                         static_cast<std::size_t>(x)];
    }
    std::uint8_t at(std::size_t p, std::int32_t x, std::int32_t y) const {
        return planes[p][static_cast<std::size_t>(y) * static_cast<std::size_t>(plane_width(p)) +
                         static_cast<std::size_t>(x)];
    }
};

// The starting reference for the first frame: black-level zeros in the colour planes and, where
// the clip has alpha, fully opaque alpha. Sizes are whole macroblocks of 32 by 32, so a clip one
// macroblock wide is 32 wide here even if its visible width is less.
inline Picture blank_picture(const halvwrite::BinkClip& clip) {
    Picture p;
    p.width = static_cast<std::int32_t>(halvwrite::bink_columns(clip) * 32);
    p.height = static_cast<std::int32_t>(halvwrite::bink_rows(clip) * 32);
    const auto luma = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    p.planes[0].assign(luma, 0);
    p.planes[1].assign(luma / 4, 0);
    p.planes[2].assign(luma / 4, 0);
    if ((clip.video_flags & 0x100000) != 0) p.planes[3].assign(luma, 255);
    return p;
}

// Keeps the low 16 bits and reads them as signed, so values wrap rather than saturate: 40000
// becomes -25536. The transform and the filters need this wrap at fixed points to agree bit for
// bit.
inline std::int16_t low16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF));
}

// The one-dimensional step, as the format writes it.
inline std::array<std::int32_t, 8> transform_line(const std::array<std::int32_t, 8>& x) {
    // The even inputs give a0 to a3 and the odd ones c0 to c3; outputs k and 7 - k share the same
    // even part and differ in the sign of the odd part. Right shifts round down, also for negative
    // values, so merging or reordering shifted terms can change a result by one.
    const std::int32_t a0 = x[0] + x[4];
    const std::int32_t a1 = x[0] - x[4];
    const std::int32_t a2 = x[2] + (x[2] >> 2) + (x[6] >> 1);
    const std::int32_t a3 = (x[2] >> 1) - x[6] - (x[6] >> 2);
    const std::int32_t t = x[1] + x[3] + x[5];
    const std::int32_t v = x[3] - x[5] + x[7];
    const std::int32_t o = x[1] - x[3] - x[5];
    const std::int32_t h = x[3] - x[5] - x[7];
    const std::int32_t c0 = t + (t >> 2) - (t >> 4) + (v >> 2);
    const std::int32_t c1 = o + h - (h >> 2) - (h >> 4);
    const std::int32_t c2 = o - h - (o >> 2) - (o >> 4);
    const std::int32_t c3 = (t >> 2) - v - (v >> 2) + (v >> 4);
    return {a0 + a2 + c0, a1 + a3 + c1, a1 - a3 + c2, a0 - a2 + c3,
            a0 - a2 - c3, a1 - a3 - c2, a1 + a3 - c1, a0 + a2 - c0};
}

// The samples of one block, [row][column], from its DC value and levels.
using Samples = std::array<std::array<std::int16_t, 8>, 8>;

// Works on b with the block column as the major index: the first pass runs along picture rows, the
// second along picture columns, and the copy at the end transposes into [row][column]. The passes
// cannot be swapped, because each wraps to 16 bits and only the second shifts.
inline Samples block_samples(const halvwrite::BinkBlock& block, int q, const hb::QuantMatrix& matrix) {
    std::array<std::int32_t, 64> b{};
    for (int s = 1; s < 64; ++s) {
        const std::int32_t level = block.ac[static_cast<std::size_t>(s)];
        if (level == 0) continue;
        const std::size_t m = hb::bink2g_scan[static_cast<std::size_t>(s)];
        // The quantiser picks one of four matrix rows by q % 4 and doubles the scale for every
        // further four steps: q = 9 takes row 1 and multiplies by 4. The product is formed in 64
        // bits, cut to 32 after the rounding 64 is added, and then shifted down by 7.
        const std::int64_t scaled =
            std::int64_t{level} * matrix[static_cast<std::size_t>(q % 4)][m] * (std::int64_t{1} << (q / 4));
        b[m] = low16(static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled + 64)) >> 7);
    }
    // The added 32 is the rounding for the final shift by 6, put in once here because the DC value
    // reaches every sample. A block with only a DC value comes out flat at (dc + 4) >> 3, so 800
    // gives 100 and 2040 gives 255.
    b[0] = low16(block.dc * 8 + 32);
    for (int j = 0; j < 8; ++j) {
        std::array<std::int32_t, 8> x{};
        for (int k = 0; k < 8; ++k) x[static_cast<std::size_t>(k)] = b[static_cast<std::size_t>(8 * k + j)];
        const auto y = transform_line(x);
        for (int k = 0; k < 8; ++k)
            b[static_cast<std::size_t>(8 * k + j)] = low16(y[static_cast<std::size_t>(k)]);
    }
    for (int j = 0; j < 8; ++j) {
        std::array<std::int32_t, 8> x{};
        for (int k = 0; k < 8; ++k) x[static_cast<std::size_t>(k)] = b[static_cast<std::size_t>(8 * j + k)];
        const auto y = transform_line(x);
        // The only place where the scale is removed; the first pass keeps its full precision.
        for (int k = 0; k < 8; ++k)
            b[static_cast<std::size_t>(8 * j + k)] = low16(y[static_cast<std::size_t>(k)] >> 6);
    }
    Samples out{};
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column)
            out[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                static_cast<std::int16_t>(b[static_cast<std::size_t>(8 * column + row)]);
    }
    return out;
}

// Position 0 is skipped because the DC value is held apart from the levels and must not influence
// the smoothing class.
inline int coded_levels(const halvwrite::BinkBlock& block) {
    return static_cast<int>(
        std::count_if(block.ac.begin() + 1, block.ac.end(), [](std::int16_t v) { return v != 0; }));
}

// The smoothing flag of a residual block: its class by the number of its
// coded levels, and its DC value in the low 13 bits.
inline std::uint16_t smoothing_flag(const halvwrite::BinkBlock& block) {
    // No levels give class 3, one to three give 2, four to seven give 1, and eight or more give 0;
    // smoother blocks get stronger filtering. A block with no levels and a DC of -8 has the flag
    // 0x6000 | 0x1FF8 = 0x7FF8.
    const int n = coded_levels(block);
    const int kind = n == 0 ? 3 : n < 4 ? 2 : n < 8 ? 1 : 0;
    return static_cast<std::uint16_t>((kind << 13) | (block.dc & 0x1FFF));
}

// Smooths the edge between two blocks; `vertical` for A left of B.
inline void smooth_pair(Samples& a, Samples& b, std::uint16_t fa, std::uint16_t fb, bool vertical) {
    // Both blocks are of class 0, so neither side may change. Intra blocks end here as well, since
    // code_plane gives them flag 0.
    if ((fa | fb) < 0x2000) return;
    // Applies only when both blocks are of class 3, that is, flat. Flipping bit 12, the sign bit
    // of the 13-bit DC value, makes negative values sort below positive ones as unsigned numbers:
    // -1 becomes 0x0FFF and 0 becomes 0x1000. With A at 100 and B at 80 the difference is 20 and
    // the edge is left alone.
    if ((fa & fb) >= 0x6000 &&
        int{static_cast<std::uint16_t>(fa ^ 0x1000)} - int{static_cast<std::uint16_t>(fb ^ 0x1000)} < 33)
        return;
    const int ca = fa >> 13;
    const int cb = fb >> 13;
    // Class 1 lets only the sample at the edge move; class 2 and above also move the one behind
    // it. Each side is decided by its own block.
    const bool near_a = ca >= 2;
    const bool edge_a = ca >= 1;
    const bool near_b = cb >= 2;
    const bool edge_b = cb >= 1;
    for (int line = 0; line < 8; ++line) {
        // a1 and a0 are the last two samples of A before the edge, b0 and b1 the first two of B
        // after it. They are references, so the changes below go straight into the blocks.
        std::int16_t& a1 =
            vertical ? a[static_cast<std::size_t>(line)][6] : a[6][static_cast<std::size_t>(line)];
        std::int16_t& a0 =
            vertical ? a[static_cast<std::size_t>(line)][7] : a[7][static_cast<std::size_t>(line)];
        std::int16_t& b0 =
            vertical ? b[static_cast<std::size_t>(line)][0] : b[0][static_cast<std::size_t>(line)];
        std::int16_t& b1 =
            vertical ? b[static_cast<std::size_t>(line)][1] : b[1][static_cast<std::size_t>(line)];
        // The step across the edge is taken once, before any sample changes, so the four updates
        // do not affect each other. With a0 = 0 and b0 = 16, d4 is 4 and d8 is 2: a0 rises to 4,
        // b0 falls to 12, and the samples behind them move by 2.
        const int d = low16(b0 - a0);
        const int d8 = (d + 4) >> 3;
        const int d4 = (d + 2) >> 2;
        if (near_a) a1 = low16(a1 + d8);
        if (edge_a) a0 = low16(a0 + d4);
        if (edge_b) b0 = low16(b0 - d4);
        if (near_b) b1 = low16(b1 - d8);
    }
}

inline std::uint8_t clamped(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Puts a group of four blocks, at (0, 0), (8, 0), (0, 8), (8, 8) from the
// origin: replacing the picture (intra) or added to it.
inline void put_group(Picture& picture, std::size_t p, std::int32_t x, std::int32_t y,
                      const std::array<Samples, 4>& blocks, bool add) {
    // i % 2 selects the left or right block and i / 2 the upper or lower one, the same numbering
    // smooth_pair's callers rely on.
    for (std::size_t i = 0; i < 4; ++i) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                std::uint8_t& pixel = picture.at(p, x + 8 * static_cast<std::int32_t>(i % 2) + c,
                                                 y + 8 * static_cast<std::int32_t>(i / 2) + r);
                const int sample = blocks[i][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                // A residual is added to the predicted pixel already in the picture, so prediction
                // must have been written first. The sum wraps to 16 bits before it is clamped to a
                // byte.
                pixel = clamped(add ? low16(sample + pixel) : sample);
            }
        }
    }
}

// The middle value by two comparisons: for 3, 9, 5 the smaller of the first two is 3, the larger
// is 9, min(9, 5) is 5, and max(3, 5) gives 5.
inline int median3(int a, int b, int c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The DC values that coded levels give, each predicted from the blocks of
// its own macroblock before it (as residual blocks are): from the left, the
// block above, or the median of both and their sum less the one above-left.
inline std::array<std::int32_t, 16> dc_from_levels(const std::array<std::int32_t, 16>& levels, bool luma,
                                                   int q, std::int32_t lowest, std::int32_t highest) {
    const int side = luma ? 4 : 2;
    // Quantisers below 8 share the scale of 8.
    const std::int32_t scale = hb::bink2g_dc_pat[static_cast<std::size_t>(std::max(q, 8))];
    // Two views of the same values: by_place in raster order for finding neighbours, out in coding
    // order for the caller. For chroma only the first four entries are filled and the rest stay 0.
    std::array<std::int32_t, 16> by_place{};
    std::array<std::int32_t, 16> out{};
    for (int i = 0; i < side * side; ++i) {
        // Luma levels arrive in the table's order, not in raster order; a neighbour that has not
        // been computed yet would be read as 0, so the loop must follow coding order.
        const int place = luma ? hb::kLumaRepos[static_cast<std::size_t>(i)] : i;
        const int column = place % side;
        const int row = place / side;
        const auto at = [&](int c, int r) { return by_place[static_cast<std::size_t>(r * side + c)]; };
        int prediction = 0;
        if (column > 0 && row > 0) {
            prediction = median3(at(column - 1, row), at(column, row - 1),
                                 at(column - 1, row) + at(column, row - 1) - at(column - 1, row - 1));
        } else if (column > 0) {
            prediction = at(column - 1, row);
        } else if (row > 0) {
            prediction = at(column, row - 1);
        }
        const std::int32_t l = levels[static_cast<std::size_t>(i)];
        // Rounds the magnitude and applies the sign afterwards, so levels 3 and -3 give steps of
        // equal size. A scale of 4096 would turn a level of 3 into (12288 + 512) >> 10 = 12.
        const std::int32_t step = (scale * std::abs(l) + 512) >> 10;
        const std::int32_t value = std::clamp(prediction + (l < 0 ? -step : step), lowest, highest);
        // The clamped value is what later blocks predict from, so clamping only at the end would
        // give different results.
        by_place[static_cast<std::size_t>(row * side + column)] = value;
        out[static_cast<std::size_t>(i)] = value;
    }
    return out;
}

// The blocks of one plane of a macroblock, written into the picture.
inline void code_plane(Picture& picture, std::size_t p, std::int32_t x, std::int32_t y,
                       halvwrite::BinkPlaneCode code, int q, bool intra, std::uint32_t frame_flags) {
    const bool luma = p == 0 || p == 3;
    if (code.dc_levels) {
        // Flag 0x40000 widens the DC range from ±1023 to ±2047, and further down the same flag
        // turns off smoothing in both directions.
        const std::int32_t range = (frame_flags & 0x40000) != 0 ? 2047 : 1023;
        const std::array<std::int32_t, 16> dc = dc_from_levels(*code.dc_levels, luma, q, -range, range);
        for (std::size_t k = 0; k < 16; ++k) code.blocks[k].dc = dc[k];
    }
    const hb::QuantMatrix& matrix = !intra ? hb::bink2g_inter_qmat
                                    : luma ? hb::bink2g_luma_intra_qmat
                                           : hb::bink2g_chroma_intra_qmat;
    const int groups = luma ? 4 : 1;
    // Blocks are held in groups of four that cover 16 by 16 samples. Luma and alpha have four
    // groups, blocks 4g to 4g + 3 each, while chroma has a single one.
    for (int g = 0; g < groups; ++g) {
        std::array<Samples, 4> blocks{};
        std::array<std::uint16_t, 4> flags{};
        for (std::size_t i = 0; i < 4; ++i) {
            const halvwrite::BinkBlock& block = code.blocks[static_cast<std::size_t>(4 * g) + i];
            blocks[i] = block_samples(block, q, matrix);
            flags[i] = intra ? 0 : smoothing_flag(block);
        }
        const bool no_smoothing = (frame_flags & 0x40000) != 0;
        // Edges between left and right blocks are smoothed before those between upper and lower
        // ones, and the second step reads what the first has changed, so the order decides the
        // samples where the edges cross. Edges between groups are not touched. Flag 0x4000 leaves
        // out the first direction and 0x8000 the second.
        if (!no_smoothing && (frame_flags & 0x4000) == 0) {
            smooth_pair(blocks[0], blocks[1], flags[0], flags[1], true);
            smooth_pair(blocks[2], blocks[3], flags[2], flags[3], true);
        }
        if (!no_smoothing && (frame_flags & 0x8000) == 0) {
            smooth_pair(blocks[0], blocks[2], flags[0], flags[2], false);
            smooth_pair(blocks[1], blocks[3], flags[1], flags[3], false);
        }
        put_group(picture, p, x + 16 * (g % 2), y + 16 * (g / 2), blocks, !intra);
    }
}

// A reference sample with its coordinates clamped into the picture.
inline int reference(const Picture& before, std::size_t p, std::int64_t x, std::int64_t y, std::int32_t width,
                     std::int32_t height) {
    // The coordinates are 64-bit so that adding a vector cannot overflow before the clamp. The
    // inner max keeps the bounds valid when a chroma height is 0, as for a clip one row high,
    // since std::clamp needs its low bound not to exceed the high one.
    return before.at(p, static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, width - 1)),
                     static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, std::max(height - 1, 0))));
}

inline int six_tap(const std::array<int, 6>& s) {
    // The weights are 0.5, -2, 9.5, 9.5, -2 and 0.5 sixteenths, which add up to one: six samples
    // of 100 give (1900 + 100 - 400 + 8) >> 4 = 100. The two halvings round down separately.
    // Results may leave the byte range, so the caller clamps.
    return ((((s[2] + s[3]) * 19) >> 1) + ((s[0] + s[5]) >> 1) - 2 * (s[1] + s[4]) + 8) >> 4;
}

// A macroblock predicted from the picture before, quadrant by quadrant.
inline void move_macroblock(Picture& picture, const Picture& before, std::size_t p, std::int32_t x,
                            std::int32_t y, const std::array<std::array<std::int32_t, 2>, 4>& vectors,
                            std::int32_t real_height) {
    const bool luma = p == 0 || p == 3;
    // The width is that of the aligned plane but the height is the clip's real one: rows below the
    // visible picture are never used as a reference, and the last visible row is repeated instead.
    const std::int32_t width = picture.plane_width(p);
    const std::int32_t height = luma ? real_height : real_height / 2;
    const int size = luma ? 16 : 8;
    for (std::size_t q = 0; q < 4; ++q) {
        const std::int32_t mx = vectors[q][0];
        const std::int32_t my = vectors[q][1];
        const std::int32_t ox = size * static_cast<std::int32_t>(q % 2);
        const std::int32_t oy = size * static_cast<std::int32_t>(q / 2);
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                int value = 0;
                if (luma) {
                    // Luma vectors count half samples. The arithmetic shift rounds down and the
                    // low bit adds the half back, so -3 is -2 whole samples plus a half, or -1.5.
                    const std::int64_t sx = std::int64_t{x} + ox + (mx >> 1) + c;
                    const std::int64_t sy = std::int64_t{y} + oy + (my >> 1) + r;
                    // Reads from two samples left of the position to three right of it, which puts
                    // the half position between s[2] and s[3].
                    const auto row_filter = [&](std::int64_t row) {
                        std::array<int, 6> s{};
                        for (int k = 0; k < 6; ++k)
                            s[static_cast<std::size_t>(k)] =
                                reference(before, p, sx - 2 + k, row, width, height);
                        return six_tap(s);
                    };
                    if ((mx & 1) == 0 && (my & 1) == 0) {
                        value = reference(before, p, sx, sy, width, height);
                    } else if ((my & 1) == 0) {
                        value = row_filter(sy);
                    } else if ((mx & 1) == 0) {
                        std::array<int, 6> s{};
                        for (int k = 0; k < 6; ++k)
                            s[static_cast<std::size_t>(k)] =
                                reference(before, p, sx, sy - 2 + k, width, height);
                        value = six_tap(s);
                    } else {
                        // With both parts at a half, six rows are filtered sideways first and
                        // their results then downwards. The intermediate values are not clamped to
                        // bytes, since that would lose overshoot which the second pass still
                        // needs.
                        std::array<int, 6> s{};
                        for (int k = 0; k < 6; ++k)
                            s[static_cast<std::size_t>(k)] = low16(row_filter(sy - 2 + k));
                        value = six_tap(s);
                    }
                } else {
                    // The same vector counts quarter samples in the half-size chroma planes: -3 is
                    // -1 whole sample plus one quarter, or -0.75.
                    const std::int64_t sx = std::int64_t{x} + ox + (mx >> 2) + c;
                    const std::int64_t sy = std::int64_t{y} + oy + (my >> 2) + r;
                    const int fx = mx & 3;
                    const int fy = my & 3;
                    const int a = reference(before, p, sx, sy, width, height);
                    const int b = reference(before, p, sx + 1, sy, width, height);
                    const int cc = reference(before, p, sx, sy + 1, width, height);
                    const int d = reference(before, p, sx + 1, sy + 1, width, height);
                    const int top = (4 - fx) * a + fx * b;
                    const int bottom = (4 - fx) * cc + fx * d;
                    // The four weights add up to 16, and the rounding happens once, after both
                    // directions. With fx = 1, fy = 0, a = 100 and b = 140, top is 440 and the
                    // result (1760 + 8) >> 4 = 110.
                    value = ((4 - fy) * top + fy * bottom + 8) >> 4;
                }
                picture.at(p, x + ox + c, y + oy + r) = clamped(value);
            }
        }
    }
}

// The picture a frame decodes to after `before`.
inline Picture decode_picture(const halvwrite::BinkClip& clip, const halvwrite::BinkPicture& frame,
                              const Picture& before) {
    // A copy, so that the reference stays unchanged while this picture is written; macroblocks
    // that read pixels beside their own place must see the old ones.
    Picture picture = before;
    const bool has_alpha = (clip.video_flags & 0x100000) != 0;
    const bool alpha = has_alpha && (frame.frame_flags & 0x80000) == 0;
    // Flag 0x80000 replaces the coded alpha plane by one value from the top byte of the flags:
    // 0x80080000 fills it with 128. The filled plane then serves as the reference for the next
    // frame.
    if (has_alpha && !alpha)
        std::fill(picture.planes[3].begin(), picture.planes[3].end(),
                  static_cast<std::uint8_t>(frame.frame_flags >> 24));
    const std::uint32_t columns = halvwrite::bink_columns(clip);
    // The planes in coding order (Y, V, U, A) by their index in a picture.
    constexpr std::array<std::size_t, 4> kPictureOf = {0, 2, 1, 3};
    for (std::size_t i = 0; i < frame.macroblocks.size(); ++i) {
        const halvwrite::BinkMacroblock& mb = frame.macroblocks[i];
        const auto x = static_cast<std::int32_t>(i % columns) * 32;
        const auto y = static_cast<std::int32_t>(i / columns) * 32;
        // No vectors mean no movement, a single one serves all four quadrants, and otherwise there
        // must be one for each quadrant.
        std::array<std::array<std::int32_t, 2>, 4> vectors{};
        for (std::size_t q = 0; q < 4; ++q)
            vectors[q] = mb.vectors.empty() ? std::array<std::int32_t, 2>{}
                                            : mb.vectors[mb.vectors.size() == 1 ? 0 : q];
        for (std::size_t c = 0; c < 4; ++c) {
            // c indexes the macroblock's planes and p the picture's. They differ for the two
            // chroma planes, so mixing them up would swap the colours.
            const std::size_t p = kPictureOf[c];
            if (p == 3 && !alpha) continue;
            const bool luma = p == 0 || p == 3;
            const std::int32_t px = luma ? x : x / 2;
            const std::int32_t py = luma ? y : y / 2;
            const int size = luma ? 32 : 16;
            switch (mb.type) {
                case halvwrite::BinkBlockType::intra:
                    code_plane(picture, p, px, py, mb.planes[c], mb.quantiser, true, frame.frame_flags);
                    break;
                case halvwrite::BinkBlockType::copy:
                    for (int r = 0; r < size; ++r) {
                        for (int cc = 0; cc < size; ++cc)
                            picture.at(p, px + cc, py + r) = before.at(p, px + cc, py + r);
                    }
                    break;
                case halvwrite::BinkBlockType::motion:
                    move_macroblock(picture, before, p, px, py, vectors,
                                    static_cast<std::int32_t>(clip.height));
                    break;
                case halvwrite::BinkBlockType::residual:
                    move_macroblock(picture, before, p, px, py, vectors,
                                    static_cast<std::int32_t>(clip.height));
                    // The residual goes on top of the prediction just written. Chroma keeps the
                    // bare prediction when the macroblock carries no chroma residual; luma and a
                    // coded alpha plane are always corrected.
                    if (luma || mb.chroma_residual)
                        code_plane(picture, p, px, py, mb.planes[c], mb.quantiser, false, frame.frame_flags);
                    break;
            }
        }
    }
    return picture;
}

// Every frame's picture, in order.
inline std::vector<Picture> decode_clip(const halvwrite::BinkClip& clip) {
    std::vector<Picture> out;
    Picture before = blank_picture(clip);
    for (const halvwrite::BinkFrame& frame : clip.frames) {
        // The finished picture, smoothing included, becomes the next reference, so an error in one
        // frame would carry on until intra macroblocks overwrite it.
        before = decode_picture(clip, frame.picture, before);
        out.push_back(before);
    }
    return out;
}

// The RGBA bytes of a picture's visible part.
inline std::vector<std::uint8_t> rgba(const halvwrite::BinkClip& clip, const Picture& picture) {
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(clip.height); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(clip.width); ++x) {
            // Luma is taken relative to 16 and chroma to 128. Each chroma sample serves a square
            // of four pixels without interpolation.
            const int l = picture.at(0, x, y) - 16;
            const int u = picture.at(1, x / 2, y / 2) - 128;
            const int v = picture.at(2, x / 2, y / 2) - 128;
            // The factors are scaled by 65536, and 32768 adds the half for rounding. A grey pixel
            // with luma 235 gives 76309 * 219 + 32768, which shifts down to 255.
            const auto channel = [](std::int64_t value) { return clamped(static_cast<int>(value >> 16)); };
            out.push_back(channel(std::int64_t{76309} * l + 104597 * v + 32768));
            out.push_back(channel(std::int64_t{76309} * l - 25675 * u - 53279 * v + 32768));
            out.push_back(channel(std::int64_t{76309} * l + 132201 * u + 32768));
            out.push_back(picture.planes[3].empty() ? 255 : picture.at(3, x, y));
        }
    }
    return out;
}

// The planes' first difference, or an empty text; on a difference both
// pictures are written as grey PNGs, plane by plane, for a person to look at.
inline std::string compare_pictures(const Picture& got, const Picture& wanted, const std::string& label) {
    for (std::size_t p = 0; p < 4; ++p) {
        if (got.planes[p] == wanted.planes[p]) continue;
        std::string text = "plane " + std::to_string(p) + " differs";
        const std::int32_t w = got.plane_width(p);
        // Position and images need planes of equal size and a width above zero, as the width is
        // used as a divisor. Otherwise the text names the plane only.
        if (got.planes[p].size() == wanted.planes[p].size() && w > 0) {
            for (std::size_t i = 0; i < got.planes[p].size(); ++i) {
                if (got.planes[p][i] == wanted.planes[p][i]) continue;
                text += " first at (" + std::to_string(i % static_cast<std::size_t>(w)) + ", " +
                        std::to_string(i / static_cast<std::size_t>(w)) +
                        "): " + std::to_string(got.planes[p][i]) + ", computed " +
                        std::to_string(wanted.planes[p][i]);
                break;
            }
            // The label is part of the file name, so comparisons that should keep their images
            // need different labels. Only the first differing plane is written, because the
            // function returns after it.
            const auto folder = std::filesystem::temp_directory_path() / "tavro_golden";
            std::filesystem::create_directories(folder);
            const auto grey = [&](const std::vector<std::uint8_t>& plane, const std::string& kind) {
                std::vector<std::uint8_t> rgba;
                for (const std::uint8_t v : plane) rgba.insert(rgba.end(), {v, v, v, 255});
                const auto path =
                    folder / ("bink_" + label + "_plane" + std::to_string(p) + "_" + kind + ".png");
                (void)halvkit::core::write_png_rgba(
                    path, static_cast<std::uint32_t>(w),
                    static_cast<std::uint32_t>(plane.size() / static_cast<std::size_t>(w)), rgba);
                return path.string();
            };
            text += "; see " + grey(got.planes[p], "actual") + " and " + grey(wanted.planes[p], "expected");
        }
        return text;
    }
    return {};
}

}  // namespace bink_oracle

// ---- Clips ----

// Numbers that look random and are the same on every run.
struct BinkPick {
    std::uint32_t state;
    std::uint32_t next() {
        // Unsigned arithmetic wraps at 32 bits by definition, which keeps the sequence equal on
        // every platform. The low eight bits are dropped because in this kind of generator they
        // repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0 to n - 1; n must be above zero. Every call advances the state, so an added or
    // removed draw changes everything generated after it from the same seed.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// A plane whose blocks are all flat at DC values in steps of 4.
inline halvwrite::BinkPlaneCode flat_plane(std::int32_t dc) {
    halvwrite::BinkPlaneCode code;
    for (halvwrite::BinkBlock& block : code.blocks) block.dc = dc;
    return code;
}

inline halvwrite::BinkMacroblock flat_macroblock(std::int32_t y, std::int32_t u, std::int32_t v, int q = 8) {
    halvwrite::BinkMacroblock mb;
    mb.quantiser = q;
    // The planes go in coding order, with V before U, unlike the parameters. The alpha DC of 2040
    // decodes to 255, fully opaque.
    mb.planes = {flat_plane(y), flat_plane(v), flat_plane(u), flat_plane(2040)};
    return mb;
}

// A few levels at scattered scan positions, more in every fourth block,
// seven in a row now and then, and none in some.
inline void scatter_levels(halvwrite::BinkBlock& block, BinkPick& pick, int spread) {
    block.ac.fill(0);
    // Kind 0 leaves the block empty, kind 5 draws twelve levels from the whole scan, and the
    // others draw one to five from its first 20 positions. Positions may repeat and a drawn level
    // may be 0, so these counts are upper limits.
    const int kind = pick.below(6);
    if (kind == 0) return;
    const int count = kind == 5 ? 12 : 1 + pick.below(5);
    for (int k = 0; k < count; ++k) {
        const int s = 1 + pick.below(kind == 5 ? 63 : 20);
        block.ac[static_cast<std::size_t>(s)] =
            static_cast<std::int16_t>(pick.below(2 * spread + 1) - spread);
    }
    if (kind == 4) {
        // The start is at most 50, so the last of the seven positions is at most 56 and stays
        // inside the block.
        const int s = 1 + pick.below(50);
        for (int k = 0; k < 7; ++k)
            block.ac[static_cast<std::size_t>(s + k)] = static_cast<std::int16_t>(1 + k);
    }
}

// An intra macroblock of blocks with their own DC values (steps of 4 at
// quantisers up to 8) and scattered AC levels.
inline halvwrite::BinkMacroblock textured_macroblock(BinkPick& pick, int q, bool alpha_too = false) {
    halvwrite::BinkMacroblock mb;
    mb.quantiser = q;
    for (std::size_t c = 0; c < 4; ++c) {
        halvwrite::BinkPlaneCode& code = mb.planes[c];
        // code_plane does not read this choice, so the expected pixels are the same either way.
        code.mirror = pick.below(3) == 0;
        const std::size_t count = c == 0 || c == 3 ? 16 : 4;
        for (std::size_t k = 0; k < count; ++k) {
            // DC values from 160 to 1916 give flat levels from 20 to 240, which leaves the AC
            // levels some room before clamping.
            code.blocks[k].dc = 4 * (40 + pick.below(440));
            scatter_levels(code.blocks[k], pick, c == 3 && !alpha_too ? 0 : 40);
        }
    }
    return mb;
}

// A residual plane: DC values in steps of 4 within ±400, scattered levels.
inline halvwrite::BinkPlaneCode residual_plane(BinkPick& pick, std::size_t count) {
    halvwrite::BinkPlaneCode code;
    code.mirror = pick.below(3) == 0;
    for (std::size_t k = 0; k < count; ++k) {
        // A DC of ±400 shifts the prediction by about 50 in either direction.
        code.blocks[k].dc = 4 * (pick.below(201) - 100);
        scatter_levels(code.blocks[k], pick, 12);
    }
    return code;
}

inline halvwrite::BinkPicture key_picture(
    const halvwrite::BinkClip& clip,
    const std::function<halvwrite::BinkMacroblock(std::uint32_t, std::uint32_t)>& make) {
    halvwrite::BinkPicture picture;
    // Row by row from the left, the order in which decode_picture turns an index back into a
    // position. The callback receives the column first, then the row.
    for (std::uint32_t r = 0; r < halvwrite::bink_rows(clip); ++r) {
        for (std::uint32_t c = 0; c < halvwrite::bink_columns(clip); ++c)
            picture.macroblocks.push_back(make(c, r));
    }
    return picture;
}

// A residual plane at any quantiser: its DC values coded as small levels.
inline halvwrite::BinkPlaneCode residual_levels_plane(BinkPick& pick, std::size_t count) {
    // The DC values drawn here remain in the blocks, but code_plane replaces them with those
    // computed from dc_levels.
    halvwrite::BinkPlaneCode code = residual_plane(pick, count);
    std::array<std::int32_t, 16> levels{};
    for (std::size_t k = 0; k < count; ++k) levels[k] = pick.below(3) == 0 ? 0 : pick.below(13) - 6;
    code.dc_levels = levels;
    return code;
}

inline std::array<std::int32_t, 2> some_vector(BinkPick& pick) {
    // One vector in eight may reach 150 luma samples away, far enough to leave a small picture and
    // meet the clamped border; the rest stay within 10. Braced lists are evaluated from left to
    // right, so the horizontal part is drawn first with every compiler.
    if (pick.below(8) == 0) return {pick.below(601) - 300, pick.below(601) - 300};
    return {pick.below(41) - 20, pick.below(41) - 20};
}

// A clip of `frames` frames: a key frame of textured intra macroblocks,
// then frames of copied, moved and residual macroblocks, a key frame again
// every `key_every`; frame flags vary from frame to frame (smoothing
// directions, block flags in both forms, the wide DC range, constant alpha).
inline halvwrite::BinkClip varied_bink_clip(char revision, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t video_flags, std::size_t frames, std::uint32_t seed,
                                            std::size_t key_every = 5) {
    halvwrite::BinkClip clip;
    clip.revision = revision;
    clip.width = width;
    clip.height = height;
    clip.video_flags = video_flags;
    BinkPick pick{seed};
    const bool has_alpha = (video_flags & 0x100000) != 0;
    for (std::size_t f = 0; f < frames; ++f) {
        halvwrite::BinkFrame frame;
        // Frame 0 is a key frame, so nothing depends on the blank start picture; with a spacing of
        // 5 the next ones are 5 and 10. The spacing must not be zero.
        frame.key = f % key_every == 0;
        std::uint32_t flags = 0;
        if (pick.below(3) == 0) flags |= 0x4000;
        if (pick.below(3) == 0) flags |= 0x8000;
        if (pick.below(2) == 0) {
            flags |= 0x10000;
            frame.picture.block_flags =
                pick.below(2) == 0 ? halvwrite::BinkBlockFlags::plain : halvwrite::BinkBlockFlags::runs;
        }
        if (pick.below(4) == 0) flags |= 0x40000;
        // The constant alpha value is drawn only together with its flag; without the flag the top
        // byte stays 0.
        if (has_alpha && pick.below(3) == 0)
            flags |= 0x80000u | (static_cast<std::uint32_t>(pick.below(256)) << 24);
        frame.picture.frame_flags = flags;
        frame.picture = [&] {
            // Starts from the flags and the block flag form already set above, so these must be in
            // place before the macroblocks are added.
            halvwrite::BinkPicture picture = frame.picture;
            for (std::uint32_t r = 0; r < halvwrite::bink_rows(clip); ++r) {
                for (std::uint32_t c = 0; c < halvwrite::bink_columns(clip); ++c) {
                    if (frame.key) {
                        // Quantisers stay within 0 to 8 because these blocks carry plain DC values
                        // in steps of 4.
                        picture.macroblocks.push_back(textured_macroblock(pick, pick.below(9), true));
                        continue;
                    }
                    halvwrite::BinkMacroblock mb;
                    const int kind = pick.below(10);
                    mb.type = kind < 2   ? halvwrite::BinkBlockType::copy
                              : kind < 5 ? halvwrite::BinkBlockType::motion
                                         : halvwrite::BinkBlockType::residual;
                    if (mb.type != halvwrite::BinkBlockType::copy) {
                        const std::size_t count = pick.below(2) == 0 ? 1 : 4;
                        for (std::size_t v = 0; v < count; ++v) mb.vectors.push_back(some_vector(pick));
                    }
                    if (mb.type == halvwrite::BinkBlockType::residual) {
                        mb.quantiser = pick.below(37);
                        mb.chroma_residual = pick.below(3) != 0;
                        for (std::size_t p = 0; p < 4; ++p) {
                            const std::size_t count = p == 0 || p == 3 ? 16 : 4;
                            // Above 8 the DC values are given as levels, the form that works at
                            // any quantiser; up to 8 either form may be drawn.
                            mb.planes[p] = mb.quantiser <= 8 && pick.below(2) == 0
                                               ? residual_plane(pick, count)
                                               : residual_levels_plane(pick, count);
                        }
                    }
                    picture.macroblocks.push_back(std::move(mb));
                }
            }
            return picture;
        }();
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}

// ---- Sound ----

inline constexpr std::array<int, 16> kBinkRunLengths = {2,  3,  4,  5,  6,  8,  9,  10,
                                                        11, 12, 13, 14, 15, 16, 32, 64};
// The shape of an audio track.
struct BinkTrackShape {
    std::uint32_t rate = 22050;
    std::uint8_t channels = 1;
    bool dct = false;
    char revision = 'm';
};

// The track's layout as the writer works it out from its rate and channels.
using Layout = halvwrite::BinkAudioLayout;

inline Layout layout_of(const BinkTrackShape& t) {
    return halvwrite::bink_audio_layout(t.rate, t.channels, t.dct);
}

inline halvwrite::BinkPackedFloat some_float(BinkPick& pick) {
    // Three draws, made from left to right because the list is braced; the middle one keeps 23
    // bits.
    return {static_cast<std::uint8_t>(8 + pick.below(7)), pick.next() & 0x7FFFFF, pick.below(2) == 0};
}

// A channel of runs of every length form and widths 0 to 6.
inline halvwrite::BinkAudioChannel some_channel(BinkPick& pick, const Layout& l, int lowest_q = 20,
                                                int q_spread = 16) {
    halvwrite::BinkAudioChannel c;
    c.first = some_float(pick);
    c.second = some_float(pick);
    // The bands are held as borders, so there is one quantiser fewer than entries. Writing b + 1 <
    // size also copes with an empty list, where size - 1 would wrap.
    for (std::size_t b = 0; b + 1 < l.bands.size(); ++b)
        c.quantisers.push_back(static_cast<std::uint8_t>(lowest_q + pick.below(q_spread)));
    // The first two coefficients travel as packed floats, so the runs begin at the third.
    int i = 2;
    while (i < l.frame_len) {
        halvwrite::BinkAudioRun run;
        if (pick.below(3) != 0) run.length = static_cast<std::uint8_t>(pick.below(16));
        // A run without a length covers one unit of eight. The last run is cut at the frame's end
        // and holds fewer values: with a frame of 256, a run of 16 units from 250 stops at 256 and
        // has six.
        const int end = std::min(i + 8 * (run.length ? kBinkRunLengths[*run.length] : 1), l.frame_len);
        run.width = static_cast<std::uint8_t>(pick.below(4) == 0 ? 0 : 1 + pick.below(6));
        if (run.width > 0) {
            // The largest magnitude for the width: 3 bits allow -7 to 7. A width of 0 stores no
            // values at all.
            const int most = (1 << run.width) - 1;
            for (int p = i; p < end; ++p)
                run.values.push_back(pick.below(4) == 0 ? 0 : pick.below(2 * most + 1) - most);
        }
        c.runs.push_back(std::move(run));
        i = end;
    }
    return c;
}

inline halvwrite::BinkAudioBlock some_block(BinkPick& pick, const Layout& l) {
    halvwrite::BinkAudioBlock block;
    // The count comes from the layout rather than the track's shape, so the block always matches
    // what the layout says is coded.
    for (int ch = 0; ch < l.coded_channels; ++ch) block.channels.push_back(some_channel(pick, l));
    return block;
}

}  // namespace tavro_test
