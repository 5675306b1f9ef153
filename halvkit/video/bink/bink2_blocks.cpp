/*
 * Decodes the coefficient data of one macroblock in one plane and writes it to the picture. For
 * each macroblock the bits come in a fixed order: the pattern of coded blocks, the DC values, then
 * the AC coefficients in groups of four blocks. Each group is dequantised into `coeffs`,
 * transformed, smoothed along its inner edges and then stored (intra) or added to what the
 * destination holds (inter). The pattern passes from one macroblock to the next through `context`,
 * and DC values stay in current_dc and previous_dc, where later neighbours are predicted from
 * them.
 */
#include <algorithm>
#include <bit>

#include "halvkit/core/untraced.h"
#include "halvkit/video/bink/bink2_tables.h"
#include "halvkit/video/bink/bink2_video.h"
#include "halvkit/video/bink/vlc.h"

namespace halvkit::video::bink {

namespace {

using Block = std::array<std::int16_t, 64>;
using Group = std::array<Block, 4>;

constexpr VlcTable kAcRuns0 = make_vlc_table(kAcSkipVlc0);
constexpr VlcTable kAcRuns1 = make_vlc_table(kAcSkipVlc1);

// The two edge flags of g_predict_dc together: 0x20 for nothing to the left, 0x80 for nothing
// above.
constexpr std::uint32_t kBothEdges = 0xA0;
constexpr std::uint32_t kNoVerticalSmoothing = 0x4000;
constexpr std::uint32_t kNoHorizontalSmoothing = 0x8000;
// Besides widening the inter DC range to 2047, this flag switches off smoothing in both directions
// and drops the last bit of an empty luma pattern.
constexpr std::uint32_t kWideInterDc = 0x40000;

// A block's smoothing word has its class in the bits from 13 up and, for inter blocks, the DC
// value in the 13 bits below. Class 3 means no AC coefficients.
constexpr std::uint16_t kClassShift = 13;
constexpr std::uint16_t kNoCoefficients = 3 << kClassShift;

std::uint8_t clamp_sample(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The middle one of three values, which also keeps a gradient between its two neighbours in
// g_predict_dc.
int median3(int a, int b, int c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Counts the ones before a zero, at most `most`; the zero is read too.
int ones_before_zero(Bits& bits, int most) {
    // When `most` ones have been read no zero follows, so the next bit already belongs to the
    // caller.
    int ones = 0;
    while (ones < most && bits.bit()) ++ones;
    return ones;
}

// The count of ones picks a range and the bits after it the place within, with no gaps between
// ranges: 4 ones give 4..5, 5 ones 6..9, 10 ones 130..257. After 11 ones a further bit chooses
// between 258..513 and 514..1025.
int dc_magnitude(Bits& bits) {
    const int ones = ones_before_zero(bits, 11);
    if (ones < 4) return ones;
    if (ones < 11) return (1 << (ones - 3)) + 2 + static_cast<int>(bits.read(ones - 3));
    return bits.bit() ? 514 + static_cast<int>(bits.read(9)) : 258 + static_cast<int>(bits.read(8));
}

// Like dc_magnitude but starting at 1, since a zero coefficient is expressed by the skips: 0 to 2
// ones give 1..3, 3 ones 4..5, 10 ones 258..513, and 11 ones reach up to 2049.
int ac_magnitude(Bits& bits) {
    const int ones = ones_before_zero(bits, 11);
    if (ones < 3) return ones + 1;
    if (ones < 11) return (1 << (ones - 2)) + 2 + static_cast<int>(bits.read(ones - 2));
    return bits.bit() ? 1026 + static_cast<int>(bits.read(10)) : 514 + static_cast<int>(bits.read(9));
}

// A set first bit derives the low four bits from the previous pattern and keeps its upper ones.
// Otherwise four new bits are read, and one more says whether to copy them into the upper half: 5
// * 65537 is 0x50005.
std::uint32_t decode_cbp_chroma(Bits& bits, std::uint32_t previous_pattern) {
    if (bits.bit()) return (previous_pattern & 0xF0000) | bink2g_chroma_cbp_pat[previous_pattern & 15];
    const std::uint32_t m = bits.read(4);
    return bits.bit() ? m * 65537 : m;
}

// The AC coefficients of a group of four blocks, dequantised into their
// places; each block's coefficient class goes to `smoothing` when asked.
int decode_ac(Bits& bits, Group& blocks, std::uint32_t pattern, int q, const QuantMatrix& matrix,
              std::array<std::uint16_t, 4>* smoothing) {
    // Cleared even when nothing is coded, because start_blocks adds only the DC value and then
    // transforms all 64 places.
    for (Block& block : blocks) block.fill(0);
    if ((pattern & 15) == 0) {
        if (smoothing != nullptr) smoothing->fill(kNoCoefficients);
        return 0;
    }
    // The upper half of the pattern only selects the run table. A luma pattern shifted to its
    // group still works here, as the copied bits of a coded group stay at 16 and above.
    const VlcTable& runs = pattern >= 65536 ? kAcRuns1 : kAcRuns0;
    // Four steps of q double the scale: q = 13 uses matrix 1 and a shift of 3.
    const std::array<std::uint16_t, 64>& scale = matrix[static_cast<std::size_t>(q & 3)];
    const int shift = q >> 2;
    for (std::size_t i = 0; i < 4; ++i) {
        if (((pattern >> i) & 1) == 0) {
            if (smoothing != nullptr) (*smoothing)[i] = kNoCoefficients;
            continue;
        }
        Block& block = blocks[i];
        // `s` is the place in scan order; place 0 is the DC value, which start_blocks fills in.
        int s = 1;
        int pending = 0;
        int count = 0;
        for (;;) {
            // One run code can cover several coefficients in a row. With `pending` at 3 after a
            // code, its own coefficient and the next two are read without another code.
            if (pending > 1) {
                --pending;
            } else {
                const int r = read_vlc(bits, runs);
                if (r < 0) return -1;
                // Code 11 is followed by an explicit 6-bit skip. A skip that leads past place 63
                // is how a block ends early.
                s += r == 11 ? static_cast<int>(bits.read(6)) : bink2g_skips[static_cast<std::size_t>(r)];
                if (s > 63) break;
                pending = kNextSkips[static_cast<std::size_t>(r)];
            }
            int level = ac_magnitude(bits);
            if (bits.bit()) level = -level;
            const std::uint8_t m = bink2g_scan[static_cast<std::size_t>(s)];
            // Unsigned, so that shifting a negative product left is well defined; the cast back
            // makes the right shift keep the sign. A product of 200 with shift 1 gives (400 + 64)
            // >> 7 = 3.
            const auto product = static_cast<std::uint32_t>(level * scale[m]);
            block[m] = static_cast<std::int16_t>(static_cast<std::int32_t>((product << shift) + 64) >> 7);
            ++count;
            // A coefficient at the last place ends the block without a closing code.
            if (s >= 63) break;
            ++s;
        }
        if (smoothing != nullptr) {
            // The fewer coefficients, the higher the class: 8 or more give 0, 4 to 7 give 1, 1 to
            // 3 give 2, none gives 3.
            const int kind = (count < 8) + (count < 4) + (count == 0);
            (*smoothing)[i] = static_cast<std::uint16_t>(kind << kClassShift);
        }
    }
    return 0;
}

// The one-dimensional step of the inverse transform, on values 8 apart.
template <int Stride, int Shift>
HALVKIT_UNTRACED void idct_line(std::int16_t* b) {
    // All eight inputs are read before the first write, since the result replaces them in place.
    const int x0 = b[0];
    const int x1 = b[Stride];
    const int x2 = b[2 * Stride];
    const int x3 = b[3 * Stride];
    const int x4 = b[4 * Stride];
    const int x5 = b[5 * Stride];
    const int x6 = b[6 * Stride];
    const int x7 = b[7 * Stride];
    const int a0 = x0 + x4;
    const int a1 = x0 - x4;
    const int a2 = x2 + (x2 >> 2) + (x6 >> 1);
    const int a3 = (x2 >> 1) - x6 - (x6 >> 2);
    const int t = x1 + x3 + x5;
    const int v = x3 - x5 + x7;
    const int o = x1 - x3 - x5;
    const int h = x3 - x5 - x7;
    const int c0 = t + (t >> 2) - (t >> 4) + (v >> 2);
    const int c1 = o + h - (h >> 2) - (h >> 4);
    const int c2 = o - h - (o >> 2) - (o >> 4);
    const int c3 = (t >> 2) - v - (v >> 2) + (v >> 4);
    b[0] = static_cast<std::int16_t>((a0 + a2 + c0) >> Shift);
    b[7 * Stride] = static_cast<std::int16_t>((a0 + a2 - c0) >> Shift);
    b[Stride] = static_cast<std::int16_t>((a1 + a3 + c1) >> Shift);
    b[6 * Stride] = static_cast<std::int16_t>((a1 + a3 - c1) >> Shift);
    b[2 * Stride] = static_cast<std::int16_t>((a1 - a3 + c2) >> Shift);
    b[5 * Stride] = static_cast<std::int16_t>((a1 - a3 - c2) >> Shift);
    b[3 * Stride] = static_cast<std::int16_t>((a0 - a2 + c3) >> Shift);
    b[4 * Stride] = static_cast<std::int16_t>((a0 - a2 - c3) >> Shift);
}

// Columns, then rows; afterwards b[8x + y] is the sample in row y, column x.
void idct(Block& b) {
    // Only the second pass scales down, so the first loses nothing to a final shift; its 6 bits
    // belong with the factor 8 and the rounding 32 in start_blocks.
    for (int j = 0; j < 8; ++j) idct_line<8, 0>(b.data() + j);
    for (int j = 0; j < 8; ++j) idct_line<1, 6>(b.data() + 8 * j);
}

HALVKIT_UNTRACED void transpose(Block& b) {
    for (int r = 0; r < 8; ++r) {
        // Starting right of the diagonal swaps each pair once; a full loop would swap everything
        // back.
        for (int c = r + 1; c < 8; ++c)
            std::swap(b[static_cast<std::size_t>(8 * r + c)], b[static_cast<std::size_t>(8 * c + r)]);
    }
}

// Smooths the edge between A and B along 8 lines; `step` walks along the
// edge, `across` from A0 into B (A0 lies at the edge of A, B0 at B's).
void dering(std::int16_t* a0, std::int16_t* b0, int step, int across, std::uint16_t fa, std::uint16_t fb) {
    // Two blocks of class 0 are left alone. Intra blocks pass plain zeros and so always end here.
    if ((fa | fb) < 0x2000) return;
    // Both blocks are of class 3 in this test, so the classes cancel out. Flipping bit 12 puts the
    // signed 13-bit DC values in unsigned order: -1 becomes 0x0FFF and 0 becomes 0x1000.
    if ((fa & fb) >= 0x6000 && static_cast<int>(fa ^ 0x1000) - static_cast<int>(fb ^ 0x1000) < 33) return;
    // Each side's own class decides whether its second sample (g, f) and its edge sample (c, e)
    // move. With classes up to 3 the mask is read up to index 4.
    const bool g = bink2g_mask[fa >> kClassShift] != 0;
    const bool c = bink2g_mask[(fa >> kClassShift) + 1] != 0;
    const bool f = bink2g_mask[fb >> kClassShift] != 0;
    const bool e = bink2g_mask[(fb >> kClassShift) + 1] != 0;
    for (int line = 0; line < 8; ++line) {
        std::int16_t* p0 = a0 + line * step;
        std::int16_t* p1 = p0 - across;
        std::int16_t* q0 = b0 + line * step;
        std::int16_t* q1 = q0 + across;
        // The step is measured before anything is written. From 100 to 116 d is 16, d8 is 2 and d4
        // is 4, so the edge samples become 104 and 112 and the step halves.
        const auto d = static_cast<std::int16_t>(*q0 - *p0);
        const auto d8 = static_cast<std::int16_t>((d + 4) >> 3);
        const auto d4 = static_cast<std::int16_t>((d + 2) >> 2);
        if (g) *p1 = static_cast<std::int16_t>(*p1 + d8);
        if (c) *p0 = static_cast<std::int16_t>(*p0 + d4);
        if (e) *q0 = static_cast<std::int16_t>(*q0 - d4);
        if (f) *q1 = static_cast<std::int16_t>(*q1 - d8);
    }
}

// A left of B.
void dering_h(Block& a, Block& b, std::uint16_t fa, std::uint16_t fb) {
    dering(a.data() + 7, b.data(), 8, 1, fa, fb);
}

// A above B.
void dering_w(Block& a, Block& b, std::uint16_t fa, std::uint16_t fb) {
    dering(a.data() + 56, b.data(), 1, 8, fa, fb);
}

HALVKIT_UNTRACED void put_block(std::uint8_t* dst, std::int32_t stride, const Block& b) {
    for (int y = 0; y < 8; ++y, dst += stride) {
        for (int x = 0; x < 8; ++x) dst[x] = clamp_sample(b[static_cast<std::size_t>(8 * y + x)]);
    }
}

HALVKIT_UNTRACED void add_residual(std::uint8_t* dst, std::int32_t stride, const Block& b) {
    for (int y = 0; y < 8; ++y, dst += stride) {
        for (int x = 0; x < 8; ++x)
            dst[x] = clamp_sample(static_cast<std::int16_t>(b[static_cast<std::size_t>(8 * y + x)] + dst[x]));
    }
}

// Where block i of a group of four lies: (0, 0), (8, 0), (0, 8), (8, 8).
std::uint8_t* block_at(std::uint8_t* origin, std::int32_t stride, std::size_t i) {
    return origin + static_cast<std::ptrdiff_t>(i / 2) * 8 * stride + static_cast<std::ptrdiff_t>(i % 2) * 8;
}

// Where quadrant g of a macroblock lies: (0, 0), (16, 0), (0, 16), (16, 16).
std::uint8_t* quadrant_at(std::uint8_t* origin, std::int32_t stride, std::size_t g) {
    return origin + static_cast<std::ptrdiff_t>(g / 2) * 16 * stride +
           static_cast<std::ptrdiff_t>(g % 2) * 16;
}

// Adds the DC values and transforms; must follow decode_ac, which clears the blocks. A DC of 800
// alone becomes 800 * 8 + 32 = 6432, and after the shift by 6 every sample is 100, an eighth of
// it.
void start_blocks(Group& blocks, const std::int32_t* dc) {
    for (std::size_t i = 0; i < 4; ++i) {
        blocks[i][0] = static_cast<std::int16_t>(dc[i] * 8 + 32);
        idct(blocks[i]);
    }
}

}  // namespace

// Predicts all blocks coded or none, whichever was nearer to the previous pattern, and reads the
// differences `e` from that. After 0xFFFE the mask is 0xFFFF; if only the first group differs, by
// 0001, the result is 0xFFFE again.
std::uint32_t Bink2Video::g_decode_cbp_luma(std::uint32_t previous_pattern) {
    const int set = std::popcount(previous_pattern & 0xFFFF);
    const std::uint32_t mask = set < 8 ? 0 : 0xFFFF;
    const int v = set < 8 ? set : 16 - set;
    std::uint32_t e = 0;
    if (!bits->bit()) {
        // A previous pattern with more than 3 exceptions is taken as irregular, and all 16 bits
        // are read at once; otherwise a set bit skips a group of four.
        if (v > 3) {
            e = bits->read(16);
        } else {
            for (int group = 0; group < 4; ++group) {
                if (!bits->bit()) e |= bits->read(4) << (4 * group);
            }
        }
    }
    // `e` equal to the mask means an empty pattern, and with this flag the table bit below is not
    // in the stream, so reading it would shift everything after.
    if ((frame_flags & kWideInterDc) != 0 && e == mask) return 0;
    const std::uint32_t pattern = e ^ mask;
    return bits->bit() ? pattern * 65537 : pattern;
}

// Reads the DC differences, 16 for luma or 4 for chroma, and passes them to g_predict_dc. A clear
// first bit means all are zero; a zero magnitude has no sign bit.
void Bink2Video::g_decode_dc(bool luma, int q, std::int32_t lowest, std::int32_t highest,
                             std::uint32_t flags) {
    std::array<std::int32_t, 16> residuals{};
    const int count = luma ? 16 : 4;
    if (bits->bit()) {
        const std::int32_t scale = bink2g_dc_pat[static_cast<std::size_t>(std::max(q, 8))];
        for (int i = 0; i < count; ++i) {
            const int l = dc_magnitude(*bits);
            if (l == 0) continue;
            const std::int32_t value = (scale * l + 512) >> 10;
            residuals[static_cast<std::size_t>(i)] = bits->bit() ? -value : value;
        }
    }
    // The first intra block without neighbours is predicted as 0, so it starts from 1024, which
    // the transform turns into mid grey: (1024 * 8 + 32) >> 6 = 128.
    if (lowest == 0 && (flags & kBothEdges) == kBothEdges) residuals[0] += 1024;
    g_predict_dc(luma, q, lowest, highest, flags, residuals);
}

// Works in stored order, quadrant by quadrant, so that the left, upper and upper left neighbours
// are final before they are used. At the left border `flags` must carry 0x20 and in the top row
// 0x80, as they alone keep the lookups from reaching outside.
void Bink2Video::g_predict_dc(bool luma, int, std::int32_t lowest, std::int32_t highest, std::uint32_t flags,
                              std::array<std::int32_t, 16>& residuals) {
    const int side = luma ? 4 : 2;
    const auto p = static_cast<std::size_t>(plane);
    std::array<std::int32_t, 16>& mine = current_dc[mb_x].dc[p];
    // The DC value of the block at (column, row) of this macroblock's grid,
    // -1 reaching into the macroblocks left and above.
    const auto at = [&](int column, int row) {
        const DciPredict* from = nullptr;
        if (row < 0) {
            from = column < 0 ? &previous_dc[mb_x - 1] : &previous_dc[mb_x];
        } else {
            from = column < 0 ? &current_dc[mb_x - 1] : &current_dc[mb_x];
        }
        // Wraps -1 to the last column or row of the neighbouring macroblock: 3 for luma, 1 for
        // chroma.
        const int c = (column + side) % side;
        const int r = (row + side) % side;
        const auto index =
            static_cast<std::size_t>(luma ? kLumaRepos[static_cast<std::size_t>(r * 4 + c)] : r * 2 + c);
        return from->dc[p][index];
    };
    const int count = side * side;
    for (int i = 0; i < count; ++i) {
        // Stored order to raster place: block 4, first of the second quadrant, lies at column 2,
        // row 0. `at` uses the same table the other way round, so it must be its own inverse.
        const int place = luma ? kLumaRepos[static_cast<std::size_t>(i)] : i;
        const int column = place % side;
        const int row = place / side;
        const bool has_left = !(column == 0 && (flags & 0x20) != 0);
        const bool has_top = !(row == 0 && (flags & 0x80) != 0);
        std::int32_t prediction = 0;
        if (has_left && has_top) {
            const std::int32_t l = at(column - 1, row);
            const std::int32_t t = at(column, row - 1);
            // With 100 left, 120 above and 110 between them the gradient is 110, which is the
            // median; a gradient outside the two neighbours yields the nearer one.
            prediction = median3(l, t, l + t - at(column - 1, row - 1));
        } else if (has_left) {
            prediction = at(column - 1, row);
        } else if (has_top) {
            prediction = at(column, row - 1);
        }
        mine[static_cast<std::size_t>(i)] =
            std::clamp(prediction + residuals[static_cast<std::size_t>(i)], lowest, highest);
    }
}

// Must run even when nothing is smoothed, because the transpose puts the samples into the row
// order that put_block and add_residual expect. Only edges inside the group are touched, first
// between left and right, then between upper and lower blocks, on the samples already changed.
void Bink2Video::g_smooth_edges(const std::array<std::uint16_t, 4>& smoothing) {
    for (Block& block : coeffs) transpose(block);
    if ((frame_flags & (kNoVerticalSmoothing | kWideInterDc)) == 0) {
        dering_h(coeffs[0], coeffs[1], smoothing[0], smoothing[1]);
        dering_h(coeffs[2], coeffs[3], smoothing[2], smoothing[3]);
    }
    if ((frame_flags & (kNoHorizontalSmoothing | kWideInterDc)) == 0) {
        dering_w(coeffs[0], coeffs[2], smoothing[0], smoothing[2]);
        dering_w(coeffs[1], coeffs[3], smoothing[1], smoothing[3]);
    }
}

// Replaces the 16 x 16 blocks' worth of samples at `dst`. Returns -1 on a bad run code, when
// earlier quadrants are already written and `context` has moved on.
int Bink2Video::g_decode_intra_luma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride,
                                    std::uint32_t flags) {
    const std::uint32_t pattern = g_decode_cbp_luma(context);
    context = pattern;
    g_decode_dc(true, q, 0, 2047, flags);
    const std::array<std::int32_t, 16>& dc = current_dc[mb_x].dc[static_cast<std::size_t>(plane)];
    for (std::size_t g = 0; g < 4; ++g) {
        // The shift brings the quadrant's four pattern bits to the bottom, where decode_ac looks
        // for them.
        if (decode_ac(*bits, coeffs, pattern >> (4 * g), q, bink2g_luma_intra_qmat, nullptr) < 0) return -1;
        start_blocks(coeffs, dc.data() + 4 * g);
        g_smooth_edges({0, 0, 0, 0});
        std::uint8_t* quadrant = quadrant_at(dst, stride, g);
        for (std::size_t i = 0; i < 4; ++i) put_block(block_at(quadrant, stride, i), stride, coeffs[i]);
    }
    return 0;
}

int Bink2Video::g_decode_intra_chroma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride,
                                      std::uint32_t flags) {
    const std::uint32_t pattern = decode_cbp_chroma(*bits, context);
    context = pattern;
    g_decode_dc(false, q, 0, 2047, flags);
    const std::array<std::int32_t, 16>& dc = current_dc[mb_x].dc[static_cast<std::size_t>(plane)];
    if (decode_ac(*bits, coeffs, pattern, q, bink2g_chroma_intra_qmat, nullptr) < 0) return -1;
    start_blocks(coeffs, dc.data());
    g_smooth_edges({0, 0, 0, 0});
    for (std::size_t i = 0; i < 4; ++i) put_block(block_at(dst, stride, i), stride, coeffs[i]);
    return 0;
}

// `dst` must already hold the prediction, as the decoded blocks are added to it. Passing both edge
// flags keeps DC prediction inside the macroblock.
int Bink2Video::g_decode_inter_luma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride) {
    const std::uint32_t pattern = g_decode_cbp_luma(context);
    context = pattern;
    const std::int32_t range = (frame_flags & kWideInterDc) != 0 ? 2047 : 1023;
    g_decode_dc(true, q, -range, range, kBothEdges);
    const std::array<std::int32_t, 16>& dc = current_dc[mb_x].dc[static_cast<std::size_t>(plane)];
    for (std::size_t g = 0; g < 4; ++g) {
        std::array<std::uint16_t, 4> smoothing{};
        if (decode_ac(*bits, coeffs, pattern >> (4 * g), q, bink2g_inter_qmat, &smoothing) < 0) return -1;
        // The range of at most 2047 either way fits the 13 bits below the class: a DC of -1 in
        // class 3 gives 0x7FFF.
        for (std::size_t i = 0; i < 4; ++i)
            smoothing[i] = static_cast<std::uint16_t>(smoothing[i] | (dc[4 * g + i] & 0x1FFF));
        start_blocks(coeffs, dc.data() + 4 * g);
        g_smooth_edges(smoothing);
        std::uint8_t* quadrant = quadrant_at(dst, stride, g);
        for (std::size_t i = 0; i < 4; ++i) add_residual(block_at(quadrant, stride, i), stride, coeffs[i]);
    }
    return 0;
}

// The inter luma path for a single group of four blocks, whose pattern needs no shift.
int Bink2Video::g_decode_inter_chroma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride) {
    const std::uint32_t pattern = decode_cbp_chroma(*bits, context);
    context = pattern;
    const std::int32_t range = (frame_flags & kWideInterDc) != 0 ? 2047 : 1023;
    g_decode_dc(false, q, -range, range, kBothEdges);
    const std::array<std::int32_t, 16>& dc = current_dc[mb_x].dc[static_cast<std::size_t>(plane)];
    std::array<std::uint16_t, 4> smoothing{};
    if (decode_ac(*bits, coeffs, pattern, q, bink2g_inter_qmat, &smoothing) < 0) return -1;
    for (std::size_t i = 0; i < 4; ++i)
        smoothing[i] = static_cast<std::uint16_t>(smoothing[i] | (dc[i] & 0x1FFF));
    start_blocks(coeffs, dc.data());
    g_smooth_edges(smoothing);
    for (std::size_t i = 0; i < 4; ++i) add_residual(block_at(dst, stride, i), stride, coeffs[i]);
    return 0;
}

}  // namespace halvkit::video::bink
