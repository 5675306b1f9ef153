/*
 * Reads, predicts and applies the motion vectors of a 32 × 32 macroblock, which is handled as four
 * quadrants. g_decode_mv reads the coded differences; g_predict_mv adds predictions from
 * neighbouring macroblocks and stores the sums in current_mv[mb_x]. Both compensation methods read
 * that entry, so they must run after it, with mb_x unchanged. For each quadrant they copy
 * reference samples into a small clamped window, then filter from the window into the destination.
 */
#include <algorithm>
#include <cstring>

#include "halvkit/core/untraced.h"
#include "halvkit/video/bink/bink2_tables.h"
#include "halvkit/video/bink/bink2_video.h"
#include "halvkit/video/bink/vlc.h"

namespace halvkit::video::bink {

namespace {

constexpr VlcTable kMvCodes = make_vlc_table(kMvVlc);

using Vector = std::array<std::int32_t, 2>;

// Vectors are not limited, so their sums wrap instead of overflowing.
std::int32_t wrapped_sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Median of three: for 5, 1, 3 the two inner terms are min(5, 1) = 1 and min(5, 3) = 3, and the
// larger, 3, is the result.
std::int32_t med(std::int32_t a, std::int32_t b, std::int32_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Each component is taken by itself, so the result may equal none of the inputs: (0, 9), (5, 0),
// (9, 5) give (5, 5).
Vector med(const Vector& a, const Vector& b, const Vector& c) {
    return {med(a[0], b[0], c[0]), med(a[1], b[1], c[1])};
}

Vector plus(const Vector& d, const Vector& prediction) {
    return {wrapped_sum(d[0], prediction[0]), wrapped_sum(d[1], prediction[1])};
}

// One component: 0 to 7, -7 to -1, or an escape of up to 16 more bits.
bool read_component(Bits& bits, std::int32_t& out) {
    const int symbol = read_vlc(bits, kMvCodes);
    if (symbol < 0) return false;
    if (symbol < 8) {
        out = symbol;
    } else if (symbol < 15) {
        out = symbol - 15;
    } else {
        // Zero bits widen the escape. The count stops at 12 without reading a closing one bit.
        int zeros = 0;
        while (zeros < 12 && !bits.bit()) ++zeros;
        // Escapes go on where the short codes end: with no zeros, a read value of 0 gives b = 15
        // and the vector -8, and a read value of 1 gives b = 16 and 8. Odd b is negative.
        const std::int32_t b = (16 << zeros) + static_cast<std::int32_t>(bits.read(zeros + 4)) - 1;
        out = (b & 1) == 0 ? b / 2 : -(b + 1) / 2;
    }
    return true;
}

// Reference samples around (sx, sy) with every coordinate clamped into the
// picture, so that the filters need no checks of their own.
template <int Size>
void fetch(std::uint8_t (&window)[Size][Size], const std::uint8_t* src, std::int32_t stride, std::int64_t sx,
           std::int64_t sy, std::int32_t width, std::int32_t height) {
    const bool inside_columns = sx >= 0 && sx + Size <= width;
    // A picture of one row has no chroma row of its own: row 0 stands in.
    const std::int64_t last_row = std::max(height - 1, 0);
    // std::clamp is undefined when its upper bound is below the lower one, so an empty width must
    // not give -1.
    const std::int64_t last_column = std::max(width - 1, 0);
    for (int r = 0; r < Size; ++r) {
        const std::int64_t row = std::clamp<std::int64_t>(sy + r, 0, last_row);
        const std::uint8_t* line = src + row * stride;
        if (inside_columns) {
            std::memcpy(window[r], line + sx, Size);
            continue;
        }
        // Edge samples repeat outwards: with sx = -2, columns 0, 1 and 2 of the window all hold
        // picture column 0.
        for (int c = 0; c < Size; ++c) window[r][c] = line[std::clamp<std::int64_t>(sx + c, 0, last_column)];
    }
}

// The six-tap half-pixel filter (1, -4, 19, 19, -4, 1) / 32.
inline int six_tap(int s0, int s1, int s2, int s3, int s4, int s5) {
    // The weights sum to one, so six samples of 100 give (1900 + 100 - 400 + 8) >> 4 = 100. Byte
    // inputs can yield -64 to 319, hence the clamping in the callers.
    return ((((s2 + s3) * 19) >> 1) + ((s0 + s5) >> 1) - 2 * (s1 + s4) + 8) >> 4;
}

std::uint8_t clamp_byte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// One 16 × 16 luma quadrant from its 21 × 21 window (2 samples before, 3
// after) at half-pixel phases fx, fy.
HALVKIT_UNTRACED void luma_quadrant(const std::uint8_t (&w)[21][21], int fx, int fy, std::uint8_t* dst,
                                    std::int32_t stride) {
    if (fx == 0 && fy == 0) {
        for (int y = 0; y < 16; ++y) std::memcpy(dst + y * stride, &w[y + 2][2], 16);
        return;
    }
    if (fy == 0) {
        for (int y = 0; y < 16; ++y) {
            // Output x lies between s[x + 2] and s[x + 3], the two centre taps, so the row needs 2
            // samples before and 3 after.
            const std::uint8_t* s = w[y + 2];
            for (int x = 0; x < 16; ++x)
                dst[y * stride + x] =
                    clamp_byte(six_tap(s[x], s[x + 1], s[x + 2], s[x + 3], s[x + 4], s[x + 5]));
        }
        return;
    }
    if (fx == 0) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int c = x + 2;
                dst[y * stride + x] = clamp_byte(
                    six_tap(w[y][c], w[y + 1][c], w[y + 2][c], w[y + 3][c], w[y + 4][c], w[y + 5][c]));
            }
        }
        return;
    }
    // Both phases are half: filter across first, for all 21 rows, as 16 output rows need 5 extra
    // for the vertical taps. The intermediate values stay signed and unclamped, since cutting them
    // to bytes here would change the second pass.
    std::int16_t h[21][16];
    for (int r = 0; r < 21; ++r) {
        const std::uint8_t* s = w[r];
        for (int x = 0; x < 16; ++x)
            h[r][x] =
                static_cast<std::int16_t>(six_tap(s[x], s[x + 1], s[x + 2], s[x + 3], s[x + 4], s[x + 5]));
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            dst[y * stride + x] =
                clamp_byte(six_tap(h[y][x], h[y + 1][x], h[y + 2][x], h[y + 3][x], h[y + 4][x], h[y + 5][x]));
    }
}

// One 8 × 8 chroma quadrant from its 9 × 9 window at quarter-pixel phases:
// a, b the samples at (x, y) and (x + 1, y), c, d those below them.
HALVKIT_UNTRACED void chroma_quadrant(const std::uint8_t (&w)[9][9], int fx, int fy, std::uint8_t* dst,
                                      std::int32_t stride) {
    // Bilinear filter. The weights add up to 4 in one direction and 16 in two, so the result stays
    // within a byte without clamping: 100 and 104 at fx = 1 give (300 + 104 + 2) >> 2 = 101.
    for (int y = 0; y < 8; ++y, dst += stride) {
        const std::uint8_t* row = w[y];
        const std::uint8_t* below = w[y + 1];
        if (fx == 0 && fy == 0) {
            std::memcpy(dst, row, 8);
        } else if (fy == 0) {
            for (int x = 0; x < 8; ++x)
                dst[x] = static_cast<std::uint8_t>(((4 - fx) * row[x] + fx * row[x + 1] + 2) >> 2);
        } else if (fx == 0) {
            for (int x = 0; x < 8; ++x)
                dst[x] = static_cast<std::uint8_t>(((4 - fy) * row[x] + fy * below[x] + 2) >> 2);
        } else {
            for (int x = 0; x < 8; ++x) {
                const int top = (4 - fx) * row[x] + fx * row[x + 1];
                const int bottom = (4 - fx) * below[x] + fx * below[x + 1];
                dst[x] = static_cast<std::uint8_t>(((4 - fy) * top + fy * bottom + 8) >> 4);
            }
        }
    }
}

}  // namespace

// Returns -1 on an invalid code. The stream holds the horizontal parts of all vectors first, then
// the vertical parts, so the component loop must stay the outer one.
int Bink2Video::g_decode_mv(MVectors& mv) {
    mv.num_vectors = bits->bit() ? 1 : 4;
    for (std::size_t component = 0; component < 2; ++component) {
        for (std::int32_t i = 0; i < mv.num_vectors; ++i) {
            if (!read_component(*bits, mv.v[static_cast<std::size_t>(i)][component])) return -1;
        }
    }
    return 0;
}

// Turns differences into vectors. A set edge flag means there is no neighbour on that side in this
// slice, and the branches must not index it: at mb_x = 0, current_mv[mb_x - 1] lies before the
// row. Quadrants count 0, 1 along the top and 2, 3 along the bottom.
void Bink2Video::g_predict_mv(std::uint32_t flags, MVectors mv) {
    const bool top = (flags & 0x80) != 0;
    const bool left = (flags & 0x20) != 0;
    MVectors& out = current_mv[mb_x];
    const auto& d = mv.v;
    if (mv.num_vectors == 1) {
        Vector r = d[0];
        if (top && !left) {
            const auto& l = current_mv[mb_x - 1].v;
            r = plus(d[0], med(l[0], l[1], l[3]));
        } else if (left && !top) {
            const auto& t = previous_mv[mb_x].v;
            r = plus(d[0], med(t[0], t[2], t[3]));
        } else if (!left && !top) {
            const auto& l = current_mv[mb_x - 1].v;
            const auto& t = previous_mv[mb_x].v;
            const auto& tl = previous_mv[mb_x - 1].v;
            // These three quadrants touch the macroblock's top left corner: the last of the one
            // diagonally above, the lower left of the one above and the upper right of the left
            // one.
            r = plus(d[0], med(tl[3], t[2], l[1]));
        }
        // One vector fills all four places, so neighbours and compensation can index quadrants
        // without checking num_vectors.
        out.v = {r, r, r, r};
        out.num_vectors = 1;
        return;
    }
    std::array<Vector, 4> r{};
    if (top && left) {
        r[0] = d[0];
        r[1] = plus(d[1], r[0]);
        r[2] = plus(d[2], r[0]);
    } else if (top) {
        const auto& l = current_mv[mb_x - 1].v;
        r[0] = plus(d[0], med(l[0], l[1], l[3]));
        // Quadrant 2 comes before 1 here because 1 is predicted from it. In the left edge case
        // below the dependency runs the other way.
        r[2] = plus(d[2], med(l[1], l[3], r[0]));
        r[1] = plus(d[1], med(l[1], r[0], r[2]));
    } else if (left) {
        const auto& t = previous_mv[mb_x].v;
        r[0] = plus(d[0], med(t[0], t[2], t[3]));
        r[1] = plus(d[1], med(t[2], t[3], r[0]));
        r[2] = plus(d[2], med(t[2], r[0], r[1]));
    } else {
        const auto& l = current_mv[mb_x - 1].v;
        const auto& t = previous_mv[mb_x].v;
        const auto& tl = previous_mv[mb_x - 1].v;
        r[0] = plus(d[0], med(t[2], tl[3], l[1]));
        r[1] = plus(d[1], med(t[2], t[3], r[0]));
        r[2] = plus(d[2], med(l[1], l[3], r[0]));
    }
    // The last quadrant is predicted only from its own macroblock, so it has to come after the
    // other three.
    r[3] = plus(d[3], med(r[0], r[1], r[2]));
    out.v = r;
    out.num_vectors = mv.num_vectors;
}

void Bink2Video::g_mcompensate_luma(std::int32_t x, std::int32_t y, std::uint8_t* dst, std::int32_t stride,
                                    const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                    std::int32_t height_) {
    const MVectors& mv = current_mv[mb_x];
    std::uint8_t window[21][21];
    for (std::size_t q = 0; q < 4; ++q) {
        const std::int32_t mx = mv.v[q][0];
        const std::int32_t my = mv.v[q][1];
        const std::int32_t ox = 16 * static_cast<std::int32_t>(q % 2);
        const std::int32_t oy = 16 * static_cast<std::int32_t>(q / 2);
        // Luma vectors count half pixels. The shift rounds down, so -3 splits into -2 whole pixels
        // and a phase of 1, that is -1.5. The sum is 64-bit because vectors have no limit.
        const std::int64_t sx = std::int64_t{x} + ox + (mx >> 1);
        const std::int64_t sy = std::int64_t{y} + oy + (my >> 1);
        fetch(window, src, src_stride, sx - 2, sy - 2, width, height_);
        luma_quadrant(window, mx & 1, my & 1, dst + oy * stride + ox, stride);
    }
}

void Bink2Video::g_mcompensate_chroma(std::int32_t x, std::int32_t y, std::uint8_t* dst, std::int32_t stride,
                                      const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                      std::int32_t height_) {
    const MVectors& mv = current_mv[mb_x];
    std::uint8_t window[9][9];
    for (std::size_t q = 0; q < 4; ++q) {
        const std::int32_t mx = mv.v[q][0];
        const std::int32_t my = mv.v[q][1];
        const std::int32_t ox = 8 * static_cast<std::int32_t>(q % 2);
        const std::int32_t oy = 8 * static_cast<std::int32_t>(q / 2);
        // The same vector counts quarter pixels in the half-size chroma planes: -3 becomes -1 and
        // a phase of 1, that is -0.75, half the luma shift.
        fetch(window, src, src_stride, std::int64_t{x} + ox + (mx >> 2), std::int64_t{y} + oy + (my >> 2),
              width, height_);
        chroma_quadrant(window, mx & 3, my & 3, dst + oy * stride + ox, stride);
    }
}

}  // namespace halvkit::video::bink
