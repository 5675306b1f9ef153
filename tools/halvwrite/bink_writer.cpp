/*
 * Builds Bink 2 files bit by bit from a description of a clip, and throws std::invalid_argument
 * for values it cannot code. bink_file lays out header, index and frame bodies; for a frame
 * without ready video bytes it calls bink_video_data, which runs a PictureWriter over slices, rows
 * and macroblocks. Quantisers, vectors and DC values are written as differences from neighbours,
 * so the writer keeps a state for each macroblock and must visit them in raster order. Sound
 * packets are made apart by bink_audio_packet and reach the file as finished bytes in the tracks.
 */
#include "tools/halvwrite/bink_writer.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "halvkit/video/bink/bink2_tables.h"
#include "tools/halvwrite/smacker_writer.h"

namespace halvwrite {

namespace {

namespace hb = halvkit::video::bink;

using Vector = std::array<std::int32_t, 2>;

// kAlphaPlane is tested in the clip's video flags, the others in a picture's frame flags.
// kWideInterDc has two effects: it widens the DC range of residuals and changes how an empty luma
// pattern is coded.
constexpr std::uint32_t kWideInterDc = 0x40000;
constexpr std::uint32_t kConstantAlpha = 0x80000;
constexpr std::uint32_t kBlockFlags = 0x10000;
constexpr std::uint32_t kNoColumnFlags = 0x4000;
constexpr std::uint32_t kNoRowFlags = 0x8000;
constexpr std::uint32_t kAlphaPlane = 0x100000;

[[noreturn]] void refuse(const std::string& what) {
    throw std::invalid_argument("bink writer: " + what);
}

void put_code(LsbBits& out, std::string_view code) {
    for (const char c : code) out.bit(c == '1');
}

template <std::size_t N>
void put_symbol(LsbBits& out, const std::array<hb::VlcCode, N>& table, int symbol) {
    for (const hb::VlcCode& code : table) {
        if (code.symbol == symbol) {
            put_code(out, code.bits);
            return;
        }
    }
    refuse("no code for symbol " + std::to_string(symbol));
}

void pad_to(LsbBits& out, std::uint64_t multiple) {
    while (out.count % multiple != 0) out.bit(false);
}

// ---- Sound ----

void put_float(LsbBits& out, const BinkPackedFloat& f) {
    if (f.exponent > 31 || f.mantissa >= 1u << 23) refuse("a packed float of more than 29 bits");
    out.bits(f.exponent, 5);
    out.bits(f.mantissa, 23);
    out.bit(f.negative);
}

void put_run(LsbBits& out, const BinkAudioRun& run, bool revision_n) {
    out.bit(run.length.has_value());
    if (run.length) out.bits(*run.length, 4);
    out.bits(run.width, 4);
    if (run.width == 0) return;
    // Revision n puts the signs after the whole list of magnitudes, the other form puts each sign
    // behind its magnitude. For 3, 0, -2 the first gives 3, 0, 2 and then the signs 0, 1; a zero
    // has no sign bit in either.
    if (revision_n) {
        for (const std::int32_t v : run.values) out.bits(static_cast<std::uint32_t>(std::abs(v)), run.width);
        for (const std::int32_t v : run.values) {
            if (v != 0) out.bit(v < 0);
        }
        return;
    }
    for (const std::int32_t v : run.values) {
        out.bits(static_cast<std::uint32_t>(std::abs(v)), run.width);
        if (v != 0) out.bit(v < 0);
    }
}

// ---- Pictures ----

int median(int a, int b, int c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

Vector median(const Vector& a, const Vector& b, const Vector& c) {
    return {median(a[0], b[0], c[0]), median(a[1], b[1], c[1])};
}

// What the writer knows of a macroblock once it is written.
struct MacroblockState {
    // Both quantisers are filled for each macroblock type, either coded or carried over from the
    // prediction, so a later neighbour can predict from either.
    int intra_q = 0;
    int inter_q = 0;
    std::array<Vector, 4> vectors{};
    std::array<std::array<std::int32_t, 16>, 4> dc{};
    // False for a macroblock that is not intra or that gives raw DC levels, whose resulting values
    // are not worked out here. dc_of refuses to predict from such a neighbour.
    bool dc_known = false;
};

// Set where no neighbour may be used: left at column 0, top in the first row of a slice, so
// nothing is predicted across slices.
struct Edges {
    bool left = false;
    bool top = false;
};

// Five bits after the prefix 0000 hold the magnitude less 5, so 5 + 31 = 36 is the largest change.
// A change of -7 becomes 0000, then 2 in five bits, then the sign bit 1; a change of 0 is a single
// 1 with no sign.
void put_dq(LsbBits& out, int delta) {
    const int magnitude = std::abs(delta);
    if (magnitude > 36) refuse("quantiser change " + std::to_string(delta));
    if (magnitude == 0) {
        out.bit(true);
        return;
    }
    if (magnitude == 1) {
        put_code(out, "01");
    } else if (magnitude == 2) {
        put_code(out, "001");
    } else if (magnitude <= 4) {
        put_code(out, "0001");
        out.bit(magnitude == 4);
    } else {
        put_code(out, "0000");
        out.bits(static_cast<std::uint32_t>(magnitude - 5), 5);
    }
    out.bit(delta < 0);
}

void put_ones(LsbBits& out, int count) {
    for (int i = 0; i < count; ++i) out.bit(true);
}

// 0 to 3 in unary; k ones (4 to 10), a zero and k - 3 bits for
// 2^(k - 3) + 2 on; eleven ones and 0 + 8 bits from 258, 1 + 9 bits from 514.
void put_dc_magnitude(LsbBits& out, int value) {
    if (value <= 3) {
        put_ones(out, value);
        out.bit(false);
        return;
    }
    for (int k = 4; k <= 10; ++k) {
        // low is the first value of class k and 2 * low - 2 the first of the next class, so the
        // loop stops at the class that holds the value. For 12, k is 6 and low is 10: six ones, a
        // zero and 2 in three bits.
        const int low = (1 << (k - 3)) + 2;
        if (value >= 2 * low - 2) continue;
        put_ones(out, k);
        out.bit(false);
        out.bits(static_cast<std::uint32_t>(value - low), static_cast<unsigned>(k - 3));
        return;
    }
    put_ones(out, 11);
    if (value < 514) {
        out.bit(false);
        out.bits(static_cast<std::uint32_t>(value - 258), 8);
        return;
    }
    // 514 + 511 = 1025 is the largest magnitude nine bits can reach; dc_level stops its search at
    // the same limit.
    if (value > 1025) refuse("DC magnitude " + std::to_string(value));
    out.bit(true);
    out.bits(static_cast<std::uint32_t>(value - 514), 9);
}

// 1 to 3 in unary; k ones (3 to 10), a zero and k - 2 bits for
// 2^(k - 2) + 2 on; eleven ones and 0 + 9 bits from 514, 1 + 10 bits from
// 1026.
void put_ac_magnitude(LsbBits& out, int value) {
    // Zero has no code because put_ac_block covers zeros with runs. The classes are twice as wide
    // as the DC ones: for 12, k is 5 and low is 10, giving five ones, a zero and 2 in three bits.
    if (value < 1) refuse("AC magnitude 0");
    if (value <= 3) {
        put_ones(out, value - 1);
        out.bit(false);
        return;
    }
    for (int k = 3; k <= 10; ++k) {
        const int low = (1 << (k - 2)) + 2;
        if (value >= 2 * low - 2) continue;
        put_ones(out, k);
        out.bit(false);
        out.bits(static_cast<std::uint32_t>(value - low), static_cast<unsigned>(k - 2));
        return;
    }
    put_ones(out, 11);
    if (value < 1026) {
        out.bit(false);
        out.bits(static_cast<std::uint32_t>(value - 514), 9);
        return;
    }
    if (value > 2049) refuse("AC magnitude " + std::to_string(value));
    out.bit(true);
    out.bits(static_cast<std::uint32_t>(value - 1026), 10);
}

std::uint32_t low_pattern(const BinkPlaneCode& code, int count) {
    std::uint32_t pattern = 0;
    for (int k = 0; k < count; ++k) {
        const auto& ac = code.blocks[static_cast<std::size_t>(k)].ac;
        // Index 0 is left out, as put_dc codes the DC value apart. Coefficients in blocks 0 and 5
        // alone give the pattern 0x21.
        if (std::any_of(ac.begin() + 1, ac.end(), [](std::int16_t v) { return v != 0; })) pattern |= 1u << k;
    }
    return pattern;
}

void put_ac_block(LsbBits& out, const BinkBlock& block, bool second_table) {
    const auto run = [&out, second_table](int symbol) {
        if (second_table) {
            put_symbol(out, hb::kAcSkipVlc1, symbol);
        } else {
            put_symbol(out, hb::kAcSkipVlc0, symbol);
        }
    };
    const auto level = [&out, &block](int s) {
        const int v = block.ac[static_cast<std::size_t>(s)];
        put_ac_magnitude(out, std::abs(v));
        out.bit(v < 0);
    };
    // s is the first coefficient not yet coded. Coefficients 3, 0, -1 from index 1, with zeros
    // after them, give symbol 0 and level 3, symbol 1 and level -1, then symbol 12 for the end.
    int s = 1;
    for (;;) {
        int p = s;
        while (p <= 63 && block.ac[static_cast<std::size_t>(p)] == 0) ++p;
        if (p > 63) {
            run(12);
            return;
        }
        const int gap = p - s;
        const int last = std::min(s + 6, 63);
        // Symbol 13 stands for seven non-zero coefficients in a row, or fewer where index 63 cuts
        // them short, and their levels follow without runs between. From s = 60 it covers 60 to
        // 63.
        bool seven = gap == 0;
        for (int q = s; seven && q <= last; ++q) seven = block.ac[static_cast<std::size_t>(q)] != 0;
        if (seven) {
            run(13);
            for (int q = s; q <= last; ++q) level(q);
            if (last >= 63) return;
            s = last + 1;
            continue;
        }
        if (gap <= 10) {
            run(gap);
        } else {
            run(11);
            out.bits(static_cast<std::uint32_t>(gap), 6);
        }
        level(p);
        if (p >= 63) return;
        s = p + 1;
    }
}

// The block flags' run-coded form, as the reader walks it.
void put_flag_runs(LsbBits& out, const std::vector<std::uint8_t>& flags) {
    const auto count = static_cast<std::int32_t>(flags.size());
    out.bit(true);
    std::int32_t left = count;
    std::int32_t at = 0;
    // Mode 3 means that the last run ended before its longest extension. The next flag must then
    // differ from that run, so its value bit is left out and the base length is one less. In the
    // other modes the value is written.
    int mode = 0;
    while (left > 0) {
        const int width = left < 4 ? 2 : left < 16 ? 4 : 5;
        std::int32_t same = 1;
        while (at + same < count &&
               flags[static_cast<std::size_t>(at + same)] == flags[static_cast<std::size_t>(at)])
            ++same;
        const std::int32_t base = mode == 3 ? width + 1 : width + 2;
        const std::int32_t take = std::min(base, left);
        const std::uint8_t value = flags[static_cast<std::size_t>(at)];
        // If 40 flags begin with 12 ones, width is 5 and take is 7: a 1, the value 1, then the
        // remaining 5 in five bits. The extension keeps the width found before take was
        // subtracted.
        if (same >= take) {
            out.bit(true);
            if (mode != 3) out.bit(value != 0);
            at += take;
            left -= take;
            if (left > 0) {
                const std::int32_t extra = std::min({same - take, (1 << width) - 1, left});
                out.bits(static_cast<std::uint32_t>(extra), static_cast<unsigned>(width));
                at += extra;
                left -= extra;
                // An extension at its largest value leaves open whether the run goes on, so mode 1
                // makes the next step state the value again.
                mode = extra == (1 << width) - 1 ? 1 : 3;
            }
        } else {
            out.bit(false);
            if (mode != 3) out.bit(value != 0);
            mode = 2;
            const std::int32_t literal = left > 4 ? 4 : left - 1;
            for (std::int32_t i = 1; i <= literal; ++i) out.bit(flags[static_cast<std::size_t>(at + i)] != 0);
            at += literal + 1;
            left = left > 4 ? left - 5 : 0;
        }
    }
}

// Flags with long runs of both values and stretches that change often.
std::vector<std::uint8_t> some_flags(std::int32_t count) {
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const std::size_t phase = i % 40;
        flags[i] = static_cast<std::uint8_t>(phase < 12 ? 1 : phase < 20 ? i % 2 : phase < 37 ? 0 : 1);
    }
    return flags;
}

// Codes one picture. write() goes through the slices, put_row() through a row's macroblocks, and
// put_macroblock() codes one and records in states_ what later ones predict from. The helpers take
// the current macroblock from column_, row_ and edges_, so put_row() must set these before each
// call.
class PictureWriter {
public:
    PictureWriter(const BinkClip& clip, const BinkPicture& picture, bool key)
        : clip_(clip),
          picture_(picture),
          key_(key),
          columns_(bink_columns(clip)),
          rows_(bink_rows(clip)),
          states_(std::size_t{columns_} * rows_) {
        if (picture.macroblocks.size() != states_.size())
            refuse("the picture has " + std::to_string(picture.macroblocks.size()) + " macroblocks, not " +
                   std::to_string(states_.size()));
        alpha_ = (clip.video_flags & kAlphaPlane) != 0 && (picture.frame_flags & kConstantAlpha) == 0;
    }

    Bytes write() {
        const std::vector<std::int32_t> ends = bink_slice_ends(clip_);
        const std::size_t slices = ends.size();
        std::vector<Bytes> data;
        std::int32_t start = 0;
        for (std::size_t i = 0; i < slices; ++i) {
            LsbBits out;
            if (i == 0) put_block_flags(out);
            for (std::int32_t y = start; y < ends[i]; y += 32)
                put_row(out, static_cast<std::uint32_t>(y / 32), start);
            data.push_back(std::move(out.bytes));
            start = ends[i];
        }
        Bytes frame;
        const auto word = [&frame](std::uint32_t v) {
            for (int b = 0; b < 4; ++b) frame.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        };
        word(picture_.frame_flags);
        // Offsets count from the start of the frame data, where the flag word and slices - 1
        // offsets take 4 * slices bytes. With two slices and 100 bytes in the first, the second
        // starts at 108.
        std::uint32_t offset =
            static_cast<std::uint32_t>(4 * slices) + static_cast<std::uint32_t>(data[0].size());
        for (std::size_t i = 1; i < slices; ++i) {
            word(picture_.slice_offsets && i - 1 < picture_.slice_offsets->size()
                     ? (*picture_.slice_offsets)[i - 1]
                     : offset);
            offset += static_cast<std::uint32_t>(data[i].size());
        }
        for (const Bytes& slice : data) frame.insert(frame.end(), slice.begin(), slice.end());
        return frame;
    }

private:
    MacroblockState& state(std::uint32_t column, std::uint32_t row) {
        return states_[std::size_t{row} * columns_ + column];
    }

    void put_block_flags(LsbBits& out) const {
        const std::uint32_t flags = picture_.frame_flags;
        if ((flags & kBlockFlags) == 0 || picture_.block_flags == BinkBlockFlags::none) return;
        // The values come from some_flags, not from the picture. A leading 0 bit marks the plain
        // form, where put_flag_runs writes a leading 1.
        const auto one = [&](std::int32_t count) {
            const std::vector<std::uint8_t> values = some_flags(count);
            if (picture_.block_flags == BinkBlockFlags::plain) {
                out.bit(false);
                for (const std::uint8_t v : values) out.bit(v != 0);
            } else {
                put_flag_runs(out, values);
            }
        };
        const auto w = static_cast<std::int32_t>(clip_.width);
        const auto h = static_cast<std::int32_t>(clip_.height);
        // One less than the number of 8-pixel steps in the rounded size: height 480 gives 30 * 2 -
        // 1 = 59 flags, width 640 gives 20 * 4 - 1 = 79. Height rounds up to 16 but width to 32.
        if ((flags & kNoRowFlags) == 0) one((h + 15) / 16 * 2 - 1);
        if ((flags & kNoColumnFlags) == 0) one((w + 31) / 32 * 4 - 1);
    }

    void put_row(LsbBits& out, std::uint32_t row, std::int32_t slice_start) {
        // The pattern contexts and the order of types start afresh in each row, so a row must be
        // coded from column 0 on.
        cbp_.fill(0);
        types_ = {2, 3, 1, 0};
        for (std::uint32_t column = 0; column < columns_; ++column) {
            column_ = column;
            row_ = row;
            edges_ = {column == 0, static_cast<std::int32_t>(row * 32) == slice_start};
            put_macroblock(out, picture_.macroblocks[std::size_t{row} * columns_ + column]);
        }
    }

    void put_type(LsbBits& out, BinkBlockType type) {
        const int t = static_cast<int>(type);
        // types_ holds the four types in an order that adapts: a type not in front moves one place
        // forward when used. From 2 3 1 0, coding type 0 four times gives 001, 000, 01 and 1.
        if (types_[0] == t) {
            out.bit(true);
        } else if (types_[1] == t) {
            put_code(out, "01");
            std::swap(types_[0], types_[1]);
        } else if (types_[3] == t) {
            put_code(out, "001");
            std::swap(types_[2], types_[3]);
        } else {
            put_code(out, "000");
            std::swap(types_[1], types_[2]);
        }
    }

    int predicted_q(bool intra) {
        const auto of = [intra](const MacroblockState& s) { return intra ? s.intra_q : s.inter_q; };
        if (edges_.left && edges_.top) return 16;
        if (edges_.top) return of(state(column_ - 1, row_));
        if (edges_.left) return of(state(column_, row_ - 1));
        return median(of(state(column_ - 1, row_)), of(state(column_, row_ - 1)),
                      of(state(column_ - 1, row_ - 1)));
    }

    // The neighbours' vectors; only those the edges allow are read.
    const std::array<Vector, 4>& left_vectors() { return state(column_ - 1, row_).vectors; }
    const std::array<Vector, 4>& top_vectors() { return state(column_, row_ - 1).vectors; }
    const std::array<Vector, 4>& corner_vectors() { return state(column_ - 1, row_ - 1).vectors; }

    // What each of four vectors is predicted as, once r[0..3] are known.
    std::array<Vector, 4> four_predictions(const std::array<Vector, 4>& r) {
        // The vectors are numbered in rows, so 2 and 3 of the macroblock above and 1 and 3 of the
        // left one lie next to this one.
        std::array<Vector, 4> p{};
        if (edges_.top && edges_.left) {
            p[1] = r[0];
            p[2] = r[0];
        } else if (edges_.top) {
            const auto& l = left_vectors();
            p[0] = median(l[0], l[1], l[3]);
            // In the first row of a slice vector 2 comes before vector 1, whose prediction uses
            // r[2]; in the other cases it does not.
            p[2] = median(l[1], l[3], r[0]);
            p[1] = median(l[1], r[0], r[2]);
        } else if (edges_.left) {
            const auto& t = top_vectors();
            p[0] = median(t[0], t[2], t[3]);
            p[1] = median(t[2], t[3], r[0]);
            p[2] = median(t[2], r[0], r[1]);
        } else {
            const auto& l = left_vectors();
            const auto& t = top_vectors();
            p[0] = median(t[2], corner_vectors()[3], l[1]);
            p[1] = median(t[2], t[3], r[0]);
            p[2] = median(l[1], l[3], r[0]);
        }
        p[3] = median(r[0], r[1], r[2]);
        return p;
    }

    // The vectors an intra macroblock takes: the predictions themselves.
    std::array<Vector, 4> predicted_vectors() {
        // The longest chains are 0, 2, 1, 3 in a slice's first row and 0, 1, 2, 3 in the first
        // column; each round settles the next vector of the chain.
        std::array<Vector, 4> r{};
        // Each vector's prediction needs only those before it in the order
        // the format predicts them, so four rounds settle them all.
        for (int round = 0; round < 4; ++round) r = four_predictions(r);
        return r;
    }

    Vector one_prediction() {
        // Gives the same as p[0] of four_predictions in each of the four edge cases.
        if (edges_.top && edges_.left) return {0, 0};
        if (edges_.top) {
            const auto& l = left_vectors();
            return median(l[0], l[1], l[3]);
        }
        if (edges_.left) {
            const auto& t = top_vectors();
            return median(t[0], t[2], t[3]);
        }
        return median(corner_vectors()[3], top_vectors()[2], left_vectors()[1]);
    }

    static void put_component(LsbBits& out, std::int64_t d) {
        if (d >= 0 && d <= 7) {
            put_symbol(out, hb::kMvVlc, static_cast<int>(d));
            return;
        }
        if (d < 0 && d >= -7) {
            put_symbol(out, hb::kMvVlc, static_cast<int>(d + 15));
            return;
        }
        // Differences beyond 7 either way are folded into b, even for positive and odd for
        // negative, then coded as symbol 15, a count of zeros, a 1 and zeros + 4 bits. For 20, b
        // is 40, zeros is 1 and v is 41 - 32 = 9 in five bits. Twelve zeros need no closing 1, and
        // the 16 bits after them reach a difference of 65535 either way.
        const std::int64_t b = d > 0 ? 2 * d : -2 * d - 1;
        int zeros = 0;
        while (zeros < 12 && (std::int64_t{16} << (zeros + 1)) - 1 <= b) ++zeros;
        const std::int64_t v = b + 1 - (std::int64_t{16} << zeros);
        if (v < 0 || v >= (std::int64_t{1} << (zeros + 4))) refuse("vector difference " + std::to_string(d));
        put_symbol(out, hb::kMvVlc, 15);
        for (int i = 0; i < zeros; ++i) out.bit(false);
        if (zeros < 12) out.bit(true);
        out.bits(static_cast<std::uint64_t>(v), static_cast<unsigned>(zeros + 4));
    }

    void put_vectors(LsbBits& out, const BinkMacroblock& mb, MacroblockState& mine) {
        if (mb.vectors.size() != 1 && mb.vectors.size() != 4) refuse("a macroblock needs 1 or 4 vectors");
        out.bit(mb.vectors.size() == 1);
        std::array<Vector, 4> d{};
        if (mb.vectors.size() == 1) {
            const Vector p = one_prediction();
            d[0] = {mb.vectors[0][0] - p[0], mb.vectors[0][1] - p[1]};
            // A single vector is stored four times, so neighbours can read any of the four places
            // without knowing how it was coded.
            mine.vectors = {mb.vectors[0], mb.vectors[0], mb.vectors[0], mb.vectors[0]};
        } else {
            const std::array<Vector, 4> r{mb.vectors[0], mb.vectors[1], mb.vectors[2], mb.vectors[3]};
            const std::array<Vector, 4> p = four_predictions(r);
            for (std::size_t i = 0; i < 4; ++i) d[i] = {r[i][0] - p[i][0], r[i][1] - p[i][1]};
            mine.vectors = r;
        }
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < mb.vectors.size(); ++i) put_component(out, d[i][c]);
        }
    }

    // The DC value of block (column, row) of this macroblock's grid in a
    // plane, -1 reaching into the macroblocks left and above.
    std::int32_t dc_of(std::size_t plane, bool luma, int column, int row) {
        const int side = luma ? 4 : 2;
        const std::uint32_t mc = column < 0 ? column_ - 1 : column_;
        const std::uint32_t mr = row < 0 ? row_ - 1 : row_;
        const MacroblockState& s = state(mc, mr);
        // The current macroblock is exempt from the test because put_dc reads back values it has
        // just stored there.
        if (!(mc == column_ && mr == row_) && !s.dc_known)
            refuse("an intra macroblock's DC values are predicted from a macroblock that is not intra");
        const int c = (column + side) % side;
        const int r = (row + side) % side;
        // put_dc uses this table from block index to place, while here it goes from place to
        // index, so the code relies on the table being its own inverse.
        return s.dc[plane][luma ? hb::kLumaRepos[static_cast<std::size_t>(r * 4 + c)]
                                : static_cast<std::size_t>(r * 2 + c)];
    }

    // The signed magnitude that codes `wanted` after `prediction`.
    static std::int32_t dc_level(std::int32_t base, std::int32_t wanted, int q, std::int32_t lowest,
                                 std::int32_t highest) {
        // Level l moves the value by scale * l / 1024, rounded: a scale of 2048 would give 6 for l
        // = 3. Searching up from 0 finds the smallest magnitude that lands on wanted, and clamping
        // lets an overshoot hit a limit. Values a coarse scale steps over are refused.
        const std::int32_t scale = hb::bink2g_dc_pat[static_cast<std::size_t>(std::clamp(q, 8, 36))];
        for (std::int32_t l = 0; l <= 1025; ++l) {
            const std::int32_t r = (scale * l + 512) >> 10;
            if (std::clamp(base + r, lowest, highest) == wanted) return l;
            if (std::clamp(base - r, lowest, highest) == wanted) return -l;
        }
        refuse("DC value " + std::to_string(wanted) + " cannot follow " + std::to_string(base));
    }

    void put_dc(LsbBits& out, std::size_t plane, bool luma, int q, bool intra, const BinkPlaneCode& code,
                MacroblockState& mine) {
        const int count = luma ? 16 : 4;
        std::array<std::int32_t, 16> levels{};
        // Given levels are written without prediction and leave mine.dc unset, which is why
        // put_macroblock clears dc_known for them.
        if (code.dc_levels) {
            levels = *code.dc_levels;
        } else if (q >= 0 && q <= 36) {
            // (A quantiser out of range ends the slice before its DC values.)
            const int side = luma ? 4 : 2;
            // A residual is treated as if it lay on both edges, so its DC values are predicted
            // inside the macroblock and do not depend on neighbours.
            const Edges edges = intra ? edges_ : Edges{true, true};
            const std::int32_t range = (picture_.frame_flags & kWideInterDc) != 0 ? 2047 : 1023;
            const std::int32_t lowest = intra ? 0 : -range;
            const std::int32_t highest = intra ? 2047 : range;
            for (int i = 0; i < count; ++i) {
                const int place = luma ? hb::kLumaRepos[static_cast<std::size_t>(i)] : i;
                const int column = place % side;
                const int row = place / side;
                const bool has_left = !(column == 0 && edges.left);
                const bool has_top = !(row == 0 && edges.top);
                std::int32_t prediction = 0;
                if (has_left && has_top) {
                    const std::int32_t l = dc_of(plane, luma, column - 1, row);
                    const std::int32_t t = dc_of(plane, luma, column, row - 1);
                    // A gradient held between its two neighbours: left 100, above 120 and corner
                    // 110 give 110, while a corner of 90 gives median(100, 120, 130) = 120.
                    prediction = median(l, t, l + t - dc_of(plane, luma, column - 1, row - 1));
                } else if (has_left) {
                    prediction = dc_of(plane, luma, column - 1, row);
                } else if (has_top) {
                    prediction = dc_of(plane, luma, column, row - 1);
                }
                // The first block of a slice has no neighbour to follow, so an intra plane starts
                // from 1024, about the middle of 0 to 2047.
                if (intra && i == 0 && edges_.left && edges_.top) prediction += 1024;
                const std::int32_t wanted = code.blocks[static_cast<std::size_t>(i)].dc;
                levels[static_cast<std::size_t>(i)] = dc_level(prediction, wanted, q, lowest, highest);
                // mine is the current entry of states_, so later blocks of this loop see the value
                // through dc_of.
                mine.dc[plane][static_cast<std::size_t>(i)] = wanted;
            }
        }
        const bool any =
            std::any_of(levels.begin(), levels.begin() + count, [](std::int32_t l) { return l != 0; });
        out.bit(any);
        if (!any) return;
        for (int i = 0; i < count; ++i) {
            const std::int32_t l = levels[static_cast<std::size_t>(i)];
            put_dc_magnitude(out, std::abs(l));
            if (l != 0) out.bit(l < 0);
        }
    }

    // With frame flag bit 18 an empty pattern is the mask itself and has no
    // extra bit.
    void put_luma_pattern(LsbBits& out, std::uint32_t& context, std::uint32_t pattern, bool mirror) {
        // The pattern is coded as its difference from an empty or a full one, whichever the last
        // pattern was closer to, with full taken at eight bits set. Up to 3 bits away, each group
        // of four has a flag and is written if not empty; further away the 16 bits go out whole.
        // After 0xFFFF, the pattern 0xFFFE gives e = 1: a 0, then a 0 with 1 in four bits, then
        // three 1 bits.
        const int set = __builtin_popcount(context & 0xFFFF);
        const std::uint32_t mask = set < 8 ? 0 : 0xFFFF;
        const int v = set < 8 ? set : 16 - set;
        const bool shortcut = (picture_.frame_flags & kWideInterDc) != 0;
        const std::uint32_t e = shortcut && pattern == 0 ? mask : pattern ^ mask;
        out.bit(e == 0);
        if (e != 0) {
            if (v > 3) {
                out.bits(e, 16);
            } else {
                for (int group = 0; group < 4; ++group) {
                    const std::uint32_t nibble = (e >> (4 * group)) & 15;
                    out.bit(nibble == 0);
                    if (nibble != 0) out.bits(nibble, 4);
                }
            }
        }
        if (shortcut && e == mask) {
            context = 0;
            return;
        }
        out.bit(mirror);
        // Multiplying by 65537 copies the pattern into the upper 16 bits, from which put_plane
        // picks the second run table.
        context = mirror ? pattern * 65537 : pattern;
    }

    static void put_chroma_pattern(LsbBits& out, std::uint32_t& context, std::uint32_t pattern, bool mirror) {
        const std::uint32_t full = mirror ? pattern * 65537 : pattern;
        // One bit is enough when the pattern is the one the table gives for the last pattern and
        // the upper half is unchanged.
        if (full == ((context & 0xF0000) | hb::bink2g_chroma_cbp_pat[context & 15])) {
            out.bit(true);
        } else {
            out.bit(false);
            out.bits(pattern, 4);
            out.bit(mirror);
        }
        context = full;
    }

    // A plane of an intra macroblock, or the residual of a moved one.
    void put_plane(LsbBits& out, std::size_t plane, bool intra, int q, MacroblockState& mine) {
        const BinkMacroblock& mb = picture_.macroblocks[std::size_t{row_} * columns_ + column_];
        const BinkPlaneCode& code = mb.planes[plane];
        const bool luma = plane == 0 || plane == 3;
        const int count = luma ? 16 : 4;
        std::uint32_t pattern = low_pattern(code, count);
        std::uint32_t& context = cbp_[plane + (intra ? 0 : 4)];
        if (luma) {
            put_luma_pattern(out, context, pattern, code.mirror);
        } else {
            put_chroma_pattern(out, context, pattern, code.mirror);
        }
        // The context now holds the pattern, with its upper copy if mirrored. A coded block of a
        // mirrored pattern still leaves a bit at 65536 or above after the shift, so the comparison
        // below picks the second table just for mirrored patterns.
        pattern = context;
        put_dc(out, plane, luma, q, intra, code, mine);
        const int groups = luma ? 4 : 1;
        for (int g = 0; g < groups; ++g) {
            const std::uint32_t shifted = pattern >> (4 * g);
            for (int i = 0; i < 4; ++i) {
                if (((shifted >> i) & 1) == 0) continue;
                put_ac_block(out, code.blocks[static_cast<std::size_t>(4 * g + i)], shifted >= 65536);
            }
        }
    }

    void put_macroblock(LsbBits& out, const BinkMacroblock& mb) {
        MacroblockState& mine = state(column_, row_);
        // Cleared first, so a copied macroblock leaves zero vectors for its neighbours to predict
        // from.
        mine = MacroblockState{};
        if (!key_) {
            put_type(out, mb.type);
        } else if (mb.type != BinkBlockType::intra) {
            refuse("a key frame holds intra macroblocks only");
        }
        switch (mb.type) {
            case BinkBlockType::intra:
                // An intra macroblock codes no vectors and no residual quantiser, but later
                // macroblocks still predict from them.
                mine.vectors = predicted_vectors();
                mine.inter_q = predicted_q(false);
                put_dq(out, mb.quantiser - predicted_q(true));
                mine.intra_q = mb.quantiser;
                mine.dc_known = true;
                for (const std::size_t plane : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
                    if (mb.planes[plane].dc_levels) mine.dc_known = false;
                    put_plane(out, plane, true, mb.quantiser, mine);
                }
                if (alpha_) put_plane(out, 3, true, mb.quantiser, mine);
                if (alpha_ && mb.planes[3].dc_levels) mine.dc_known = false;
                return;
            case BinkBlockType::copy:
                mine.intra_q = predicted_q(true);
                mine.inter_q = predicted_q(false);
                return;
            case BinkBlockType::motion:
                mine.intra_q = predicted_q(true);
                mine.inter_q = predicted_q(false);
                put_vectors(out, mb, mine);
                return;
            case BinkBlockType::residual:
                mine.intra_q = predicted_q(true);
                put_vectors(out, mb, mine);
                put_dq(out, mb.quantiser - predicted_q(false));
                mine.inter_q = mb.quantiser;
                put_plane(out, 0, false, mb.quantiser, mine);
                out.bit(mb.chroma_residual);
                if (mb.chroma_residual) {
                    put_plane(out, 1, false, mb.quantiser, mine);
                    put_plane(out, 2, false, mb.quantiser, mine);
                } else {
                    // Entries 5 and 6 are the residual contexts of planes 1 and 2; without chroma
                    // the next macroblock starts from empty patterns.
                    cbp_[5] = 0;
                    cbp_[6] = 0;
                }
                if (alpha_) put_plane(out, 3, false, mb.quantiser, mine);
                // Its DC context becomes its pixels' averages, which only a
                // decoder knows.
                mine.dc_known = false;
                return;
        }
    }

    const BinkClip& clip_;
    const BinkPicture& picture_;
    bool key_;
    std::uint32_t columns_;
    std::uint32_t rows_;
    // Declared after columns_ and rows_, since members are initialised in the order of declaration
    // and its size comes from them.
    std::vector<MacroblockState> states_;
    bool alpha_ = false;
    std::array<std::uint32_t, 8> cbp_{};
    std::array<int, 4> types_{};
    std::uint32_t column_ = 0;
    std::uint32_t row_ = 0;
    Edges edges_;
};

std::uint32_t header_size(char revision) {
    return revision == 'i' || revision == 'j' || revision == 'k' || revision == 'n' ? 48 : 44;
}

void put32(Bytes& out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
}

void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

BinkAudioLayout bink_audio_layout(std::uint32_t rate, std::uint8_t channels, bool dct) {
    static constexpr std::array<std::uint32_t, 25> kBandEdges = {
        100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480,  1720, 2000,
        2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 24500};
    BinkAudioLayout l;
    // Without the DCT the channels share one transform, which doubles in length for each halving
    // of the channel count. At 44100 Hz in stereo this gives 12 bits, so frame_len 4096 and
    // overlap 256, against 2048 and 128 with the DCT.
    int bits = rate < 22050 ? 9 : rate < 44100 ? 10 : 11;
    for (std::uint32_t c = channels; !dct && c >= 2; c /= 2) ++bits;
    l.frame_len = 1 << bits;
    l.overlap = l.frame_len / 16;
    l.coded_channels = dct ? channels : 1;
    const std::uint64_t half = ((dct ? std::uint64_t{rate} : std::uint64_t{rate} * channels) + 1) / 2;
    std::size_t count = 25;
    // count is set by the first edge that reaches half the rate. For 22050 Hz mono, half is 11025
    // and the 23rd edge, 12000, reaches it, so the last inner edge used is the 22nd, 9500.
    for (std::size_t k = 1; k <= 24; ++k) {
        if (half <= kBandEdges[k - 1]) {
            count = k;
            break;
        }
    }
    const auto divisor = static_cast<std::uint32_t>(std::max<std::uint64_t>(half, 1));
    // Edges are scaled to frame_len and made even by clearing the lowest bit: 100 * 4096 / 44100
    // is 9 and becomes 8. The list has count + 1 entries.
    l.bands.push_back(2);
    for (std::size_t i = 1; i < count; ++i)
        l.bands.push_back(
            static_cast<int>(kBandEdges[i - 1] * static_cast<std::uint32_t>(l.frame_len) / divisor & ~1u));
    l.bands.push_back(l.frame_len);
    return l;
}

Bytes bink_audio_packet(const BinkAudioPacket& packet, bool dct, bool revision_n) {
    LsbBits out;
    out.bits(packet.head, 32);
    for (const BinkAudioBlock& block : packet.blocks) {
        if (dct) out.bits(0, 2);
        for (const BinkAudioChannel& channel : block.channels) {
            put_float(out, channel.first);
            put_float(out, channel.second);
            for (const std::uint8_t q : channel.quantisers) out.bits(q, revision_n ? 7 : 8);
            for (const BinkAudioRun& run : channel.runs) put_run(out, run, revision_n);
        }
        // The head takes 32 bits and each block is padded, so each block starts on a 32-bit
        // boundary.
        pad_to(out, 32);
    }
    Bytes bytes = std::move(out.bytes);
    if (packet.cut) bytes.resize(std::min(bytes.size(), *packet.cut));
    return bytes;
}

std::uint32_t bink_columns(const BinkClip& clip) {
    return (clip.width + 31) / 32;
}

std::uint32_t bink_rows(const BinkClip& clip) {
    return (clip.height + 31) / 32;
}

std::vector<std::int32_t> bink_slice_ends(const BinkClip& clip) {
    const auto h = static_cast<std::int32_t>(bink_rows(clip) * 32);
    // Revision g splits near half the height, at a multiple of 32, once the padded height reaches
    // 128. For 480 the ends are 256 and 480.
    if (clip.revision == 'g') {
        if (h < 128) return {h};
        return {(static_cast<std::int32_t>(clip.height) / 2 + 16) / 32 * 32, h};
    }
    static constexpr std::array<std::int32_t, 4> kSlices = {2, 3, 4, 8};
    const std::int32_t n = kSlices[clip.video_flags & 3];
    // Each step gives the next slice an even share of what is left, cut to whole rows. Height 480
    // with four slices ends at 128, 256, 384 and 480. Height 32 with eight gives 32 eight times,
    // so the later slices are empty and write() puts no macroblocks in them.
    const std::int32_t total = h + 32 * n - 1;
    std::vector<std::int32_t> ends;
    std::int32_t before = 0;
    for (std::int32_t k = 0; k < n - 1; ++k) {
        before += (total - 32 * k - before) / (n - k) / 32 * 32;
        ends.push_back(before);
    }
    ends.push_back(h);
    return ends;
}

Bytes bink_video_data(const BinkClip& clip, const BinkPicture& picture, bool key) {
    return PictureWriter(clip, picture, key).write();
}

Bytes bink_file(const BinkClip& clip) {
    const std::uint32_t head = header_size(clip.revision);
    const auto tracks = static_cast<std::uint32_t>(clip.tracks.size());
    const auto frames = static_cast<std::uint32_t>(clip.frames.size());
    std::vector<Bytes> bodies;
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        Bytes body;
        for (const BinkAudioTrack& track : clip.tracks) {
            // A track with fewer packets than the clip has frames still gets a length word, 0, so
            // each frame has one for each track.
            const Bytes* packet = f < track.packets.size() ? &track.packets[f] : nullptr;
            put32(body, packet != nullptr ? static_cast<std::uint32_t>(packet->size()) : 0);
            if (packet != nullptr) body.insert(body.end(), packet->begin(), packet->end());
        }
        const BinkFrame& frame = clip.frames[f];
        const Bytes video = frame.video ? *frame.video : bink_video_data(clip, frame.picture, frame.key);
        body.insert(body.end(), video.begin(), video.end());
        // The index keeps the key mark in an offset's lowest bit.
        body.resize((body.size() + 3) / 4 * 4, 0);
        bodies.push_back(std::move(body));
    }
    Bytes out{'K', 'B', '2', static_cast<std::uint8_t>(clip.revision)};
    put32(out, 0);
    put32(out, frames);
    put32(out, 0);
    put32(out, 0);
    put32(out, clip.width);
    put32(out, clip.height);
    put32(out, clip.rate_dividend);
    put32(out, clip.rate_divider);
    put32(out, clip.video_flags);
    put32(out, tracks);
    if (head == 48) put32(out, 0);
    for (std::uint32_t t = 0; t < tracks; ++t) put32(out, 0);
    for (const BinkAudioTrack& track : clip.tracks) {
        put16(out, track.rate);
        put16(out, (track.dct ? 0x1000u : 0u) | (track.stereo ? 0x2000u : 0u));
    }
    for (const BinkAudioTrack& track : clip.tracks) put32(out, track.id);
    // Offsets count from the start of the file: the first body follows the header written so far
    // and an index of four bytes a frame. That header is a multiple of four bytes long, as the
    // bodies are, which leaves the lowest bit free.
    std::uint64_t offset = out.size() + 4 * std::uint64_t{frames};
    for (std::size_t f = 0; f < bodies.size(); ++f) {
        put32(out, static_cast<std::uint32_t>(offset) | (clip.frames[f].key ? 1u : 0u));
        offset += bodies[f].size();
    }
    for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
    // The size leaves out the signature and the size field itself, hence 8 less, and replaces the
    // zero written at byte 4.
    const std::uint32_t stored =
        clip.stored_size ? *clip.stored_size : static_cast<std::uint32_t>(out.size() - 8);
    for (int b = 0; b < 4; ++b)
        out[static_cast<std::size_t>(4 + b)] = static_cast<std::uint8_t>(stored >> (8 * b));
    return out;
}

}  // namespace halvwrite
