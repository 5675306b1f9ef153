/*
 * Decodes Bink 2 frames into planar pictures, with the last picture kept as the reference. decode
 * swaps the two pictures, reads the frame header and hands each slice to g_decode_slice, which
 * walks it in rows of 32 × 32 macroblocks. decode_macroblock then updates the quantisers and
 * builds the samples by intra decoding, copying, or motion compensation with or without coded
 * differences. Prediction needs just the current and the previous macroblock row, held in pairs of
 * buffers that swap_rows exchanges. The bit reader is shared through bits, so every read must
 * happen in stream order.
 */
#include "halvkit/video/bink/bink2_video.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "halvkit/core/untraced.h"
#include "halvkit/video/bink/bink2_tables.h"

namespace halvkit::video::bink {

namespace {

using core::Error;
using core::ErrorKind;

// Edge bits for one macroblock. g_predict_mv tests the same two values as plain numbers, so a
// change here must be made there too.
constexpr std::uint32_t kLeftEdge = 0x20;
constexpr std::uint32_t kTopEdge = 0x80;
// From here to kConstantAlpha the bits belong to the first word of a frame; kAlphaPlane is tested
// in video_flags instead, which hold for the whole video.
constexpr std::uint32_t kBlockFlags = 0x10000;
constexpr std::uint32_t kNoColumnFlags = 0x4000;
constexpr std::uint32_t kNoRowFlags = 0x8000;
constexpr std::uint32_t kConstantAlpha = 0x80000;
constexpr std::uint32_t kAlphaPlane = 0x100000;

Error picture_failure(std::string text) {
    return Error{ErrorKind::damaged, "Bink 2: " + std::move(text)};
}

int median_of(int a, int b, int c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// A quantiser change: 0, or a magnitude of 1 to 36 and its sign.
int decode_dq(Bits& bits) {
    // Each one bit ends the search early, so small changes are shortest. The bits 0, 0, 0, 1, then
    // 1, then a sign bit of 1 give -(3 + 1) = -4.
    if (bits.bit()) return 0;
    int magnitude = 0;
    if (bits.bit()) {
        magnitude = 1;
    } else if (bits.bit()) {
        magnitude = 2;
    } else if (bits.bit()) {
        magnitude = 3 + static_cast<int>(bits.read(1));
    } else {
        magnitude = 5 + static_cast<int>(bits.read(5));
    }
    return bits.bit() ? -magnitude : magnitude;
}

// The flags are read only to keep the position: nothing uses their values.
void get_block_flags(Bits& bits, std::vector<std::uint8_t>& flags, std::int32_t count) {
    // A coded run can reach past the end, as its length is not limited to what is left; put drops
    // the surplus.
    const auto put = [&flags, count](std::int32_t at, std::uint8_t value) {
        if (at >= 0 && at < count) flags[static_cast<std::size_t>(at)] = value;
    };
    // A first bit of 0 means plain storage, one bit for each flag. Otherwise runs and groups of up
    // to five literal flags alternate as the stream directs.
    if (!bits.bit()) {
        for (std::int32_t i = 0; i < count; ++i) put(i, static_cast<std::uint8_t>(bits.read(1)));
        return;
    }
    std::int32_t left = count;
    // mode tells how the last step ended: 1 after a run whose extra length was the largest
    // possible, 3 after a shorter run, 2 after literals. After a shorter run the next flag must
    // differ, so it is flipped and not read.
    int mode = 0;
    std::uint8_t value = 0;
    while (left > 0) {
        const std::int32_t at = count - left;
        if (bits.bit()) {
            // The size of the length field depends on the flags left before the run. With 20 left
            // and a value read, width is 5 and the run 7; an extra length of 3 makes it 10 flags
            // and, being below 31, sets mode 3.
            const int width = left < 4 ? 2 : left < 16 ? 4 : 5;
            std::int32_t run = 0;
            if (mode == 3) {
                value ^= 1;
                run = width + 1;
            } else {
                value = static_cast<std::uint8_t>(bits.read(1));
                run = width + 2;
            }
            run = std::min(run, left);
            left -= run;
            std::int32_t more = 0;
            if (left > 0) {
                more = static_cast<std::int32_t>(bits.read(width));
                left -= more;
                mode = more == (1 << width) - 1 ? 1 : 3;
            }
            for (std::int32_t i = 0; i < run + more; ++i) put(at + i, value);
        } else {
            if (mode == 3) {
                value ^= 1;
            } else {
                value = static_cast<std::uint8_t>(bits.read(1));
            }
            mode = 2;
            put(at, value);
            // One flag is already placed, so at most four more follow. With 3 left, two are read
            // and the loop ends.
            const std::int32_t literal = left > 4 ? 4 : left - 1;
            for (std::int32_t i = 0; i < literal; ++i)
                put(at + 1 + i, static_cast<std::uint8_t>(bits.read(1)));
            left = left > 4 ? left - 5 : 0;
        }
    }
}

// The sum over the block's 8 columns of its rows averaged in pairs: about 8
// times the block's mean, the scale of DC values.
HALVKIT_UNTRACED std::int32_t average_block(const std::uint8_t* src, std::int32_t stride) {
    // Rounds up at each of the three levels, so the pairing matters: a column with a single 1 and
    // seven zeros still averages to 1. A flat block of 100 gives 8 × 100 = 800.
    const auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
    std::int32_t sum = 0;
    for (int c = 0; c < 8; ++c) {
        const auto at = [src, stride, c](int row) { return int{src[row * stride + c]}; };
        const int p = avg(avg(at(3), at(2)), avg(at(1), at(0)));
        const int q = avg(avg(at(7), at(6)), avg(at(5), at(4)));
        sum += avg(p, q);
    }
    return sum;
}

void average_luma(const std::uint8_t* src, std::int32_t stride, std::array<std::int32_t, 16>& dc) {
    for (std::size_t k = 0; k < 16; ++k) {
        // kLumaRepos gives the raster place of block k in the 4 × 4 grid: place 6 is row 1, column
        // 2, so 8 rows down and 16 samples across.
        const int place = kLumaRepos[k];
        dc[k] = average_block(src + (place / 4) * 8 * stride + (place % 4) * 8, stride);
    }
}

// A 16 × 16 chroma area has four blocks in raster order; entries 4 to 15 of dc are left as they
// were.
void average_chroma(const std::uint8_t* src, std::int32_t stride, std::array<std::int32_t, 16>& dc) {
    for (std::size_t k = 0; k < 4; ++k)
        dc[k] = average_block(
            src + static_cast<std::int32_t>(k / 2) * 8 * stride + static_cast<std::int32_t>(k % 2) * 8,
            stride);
}

void copy_rows(std::uint8_t* dst, std::int32_t stride, const std::uint8_t* src, std::int32_t src_stride,
               int size) {
    for (int row = 0; row < size; ++row)
        std::memcpy(dst + row * stride, src + row * src_stride, static_cast<std::size_t>(size));
}

}  // namespace

Bink2Video::Bink2Video(std::int32_t width_, std::int32_t height_, char revision_, std::uint32_t video_flags_)
    : width(width_),
      height(height_),
      revision(revision_),
      video_flags(video_flags_),
      has_alpha((video_flags_ & kAlphaPlane) != 0) {
    const std::int32_t w = aligned_width();
    const std::int32_t h = aligned_height();
    // Both pictures need the same layout, as decode swaps them whole. Without alpha, plane 3 stays
    // empty, which later shows up as a null pointer.
    for (std::array<Plane, 4>* picture : {&current, &previous}) {
        Plane& y = (*picture)[0];
        y.stride = w + 32;
        y.data.assign(static_cast<std::size_t>(y.stride) * static_cast<std::size_t>(h + 32), 0);
        for (const std::size_t c : {std::size_t{1}, std::size_t{2}}) {
            Plane& chroma = (*picture)[c];
            chroma.stride = w / 2 + 32;
            chroma.data.assign(static_cast<std::size_t>(chroma.stride) * static_cast<std::size_t>(h / 2 + 32),
                               0);
        }
        if (has_alpha) {
            Plane& a = (*picture)[3];
            a.stride = w + 32;
            a.data.assign(static_cast<std::size_t>(a.stride) * static_cast<std::size_t>(h + 32), 255);
        }
    }
    const auto columns = static_cast<std::size_t>(w / 32);
    for (std::size_t k = 0; k < 2; ++k) {
        quant_rows[k].assign(columns, QuantPredict{});
        dc_rows[k].assign(columns, DciPredict{});
        mv_rows[k].assign(columns, MVectors{});
    }
    // These pointers lead into the row vectors and are what swap_rows exchanges, so the vectors
    // must not be resized afterwards.
    current_q = quant_rows[0].data();
    previous_q = quant_rows[1].data();
    current_dc = dc_rows[0].data();
    previous_dc = dc_rows[1].data();
    current_mv = mv_rows[0].data();
    previous_mv = mv_rows[1].data();
    // A height of 480 gives 30 × 2 - 1 = 59 row flags. The maximum with 0 keeps an empty picture
    // from asking for a negative count.
    row_flags.assign(static_cast<std::size_t>(std::max((height + 15) / 16 * 2 - 1, 0)), 0);
    column_flags.assign(static_cast<std::size_t>(std::max((width + 31) / 32 * 4 - 1, 0)), 0);
}

// Fills ends with the row at which each slice stops and returns the number of slices; a slice
// starts where the one before it stops.
int Bink2Video::slice_ends(std::array<std::int32_t, 8>& ends) const {
    const std::int32_t h = aligned_height();
    if (revision == 'g') {
        if (h < 128) {
            ends[0] = h;
            return 1;
        }
        // Near the middle, rounded to a macroblock row: a height of 480 gives 240 + 16 = 256,
        // already a multiple of 32.
        ends[0] = (height / 2 + 16) & ~31;
        ends[1] = h;
        return 2;
    }
    const std::int32_t n = kKb2hNumSlices[video_flags & 3];
    // Shares the remaining rows among the remaining slices, in steps of 32. With h = 480 and n =
    // 4, total is 607 and the ends are 128, 256, 384 and 480.
    const std::int32_t total = h + 32 * n - 1;
    std::int32_t before = 0;
    for (std::int32_t k = 0; k < n - 1; ++k) {
        const std::int32_t end = before + (((total - 32 * k - before) / (n - k)) & ~31);
        // In a low picture the later slices may be empty, with equal ends. The clamp keeps the
        // ends in order and inside the picture.
        ends[static_cast<std::size_t>(k)] = std::clamp(end, before, h);
        before = ends[static_cast<std::size_t>(k)];
    }
    ends[static_cast<std::size_t>(n - 1)] = h;
    return n;
}

// A frame that is not a key frame needs a good reference, so it is refused until a key frame has
// been decoded, and again after a damaged slice.
core::Result<core::Ok> Bink2Video::decode(std::span<const std::uint8_t> data, bool key) {
    if (revision < 'g') return picture_failure(std::string("revision ") + revision + " is not supported");
    if (!key && !key_seen) return picture_failure("a frame before the first key frame");
    if (data.size() <= 3) return picture_failure("frame too short");
    // The last picture becomes the reference, and the older buffer is reused for the new one.
    std::swap(current, previous);

    const auto word = [data](std::size_t at) {
        return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
               std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
    };
    frame_flags = word(0);
    Bits reader(data);
    // reader is local, so bits must not outlive it. This resets the pointer on every way out,
    // including the early returns.
    struct Release {
        Bits*& held;
        ~Release() { held = nullptr; }
    } release{bits};
    bits = &reader;

    std::array<std::int32_t, 8> ends{};
    const int slices = slice_ends(ends);
    if (data.size() < std::size_t{4} * static_cast<std::size_t>(slices))
        return picture_failure("frame too short for its slices");
    // The header has one 32-bit word for each slice: the frame flags, then the byte offsets of the
    // second and later slices. With two slices, decoding starts at byte 8.
    reader.seek(32 * std::int64_t{slices});

    std::fill(row_flags.begin(), row_flags.end(), std::uint8_t{0});
    std::fill(column_flags.begin(), column_flags.end(), std::uint8_t{0});
    if ((frame_flags & kBlockFlags) != 0) {
        if ((frame_flags & kNoRowFlags) == 0)
            get_block_flags(reader, row_flags, static_cast<std::int32_t>(row_flags.size()));
        if ((frame_flags & kNoColumnFlags) == 0)
            get_block_flags(reader, column_flags, static_cast<std::int32_t>(column_flags.size()));
    }

    Planes planes;
    // The previous pointers stay at the top of their planes, while the current ones are set to the
    // start of each slice and move down with the rows. Thus y is needed to address the reference
    // but not the destination.
    for (std::size_t p = 0; p < 4; ++p) {
        planes.current_stride[p] = current[p].stride;
        planes.previous_stride[p] = previous[p].stride;
        planes.previous[p] = previous[p].data.empty() ? nullptr : previous[p].data.data();
    }
    std::int32_t start = 0;
    for (int i = 0; i < slices; ++i) {
        for (std::size_t p = 0; p < 4; ++p) {
            const std::int32_t row = p == 1 || p == 2 ? start / 2 : start;
            planes.current[p] =
                current[p].data.empty()
                    ? nullptr
                    : current[p].data.data() + static_cast<std::ptrdiff_t>(row) * current[p].stride;
        }
        const std::int32_t end = ends[static_cast<std::size_t>(i)];
        const int result = g_decode_slice(planes, key, start, end);
        // A slice ends where the next one begins, or at the end of the data. Seeking there skips
        // whatever the slice left unread.
        const std::uint64_t next = i + 1 < slices ? word(4 * static_cast<std::size_t>(i + 1)) : data.size();
        if (result < 0 || next > data.size()) {
            key_seen = false;
            return picture_failure("damaged slice " + std::to_string(i));
        }
        reader.seek(static_cast<std::int64_t>(next * 8));
        start = end;
    }
    key_seen = true;
    return core::Ok{};
}

// planes is passed by value because its current pointers advance here. start and end are luma
// rows; an empty range decodes nothing.
int Bink2Video::g_decode_slice(Planes planes, bool key, std::int32_t start, std::int32_t end) {
    const bool alpha = has_alpha && (frame_flags & kConstantAlpha) == 0;
    const std::int32_t w = aligned_width();
    // With constant alpha no alpha is coded: the top byte of the frame flags fills the slice's
    // rows, and the macroblocks skip the plane.
    if (has_alpha && !alpha) {
        for (std::int32_t row = 0; row < end - start; ++row)
            std::memset(planes.current[3] + static_cast<std::ptrdiff_t>(row) * planes.current_stride[3],
                        static_cast<int>(frame_flags >> 24), static_cast<std::size_t>(w));
    }
    const auto columns = static_cast<std::size_t>(w / 32);
    // Clears what the slice above left behind, so quantisers and vectors do not carry over into
    // this one.
    std::fill(previous_q, previous_q + columns, QuantPredict{});
    std::fill(previous_mv, previous_mv + columns, MVectors{});
    for (std::int32_t y = start; y < end; y += 32) {
        std::fill(current_q, current_q + columns, QuantPredict{});
        std::fill(current_mv, current_mv + columns, MVectors{});
        std::array<std::uint32_t, 8> cbp{};
        // Order of guesses for the macroblock type, restarted on each row. A type that is used
        // moves one place forward: after the bits 0, 1 the type is 3 and the list is 3, 2, 1, 0,
        // so a single 1 bit then repeats it. Key frames read no type and use 0.
        std::array<int, 4> types = {2, 3, 1, 0};
        for (std::int32_t x = 0; x < w; x += 32) {
            mb_x = x / 32;
            int type = 0;
            if (!key) {
                if (bits->bit()) {
                    type = types[0];
                } else if (bits->bit()) {
                    type = types[1];
                    std::swap(types[0], types[1]);
                } else if (bits->bit()) {
                    type = types[3];
                    std::swap(types[2], types[3]);
                } else {
                    type = types[2];
                    std::swap(types[1], types[2]);
                }
            }
            current_dc[mb_x].block_type = type;
            const std::uint32_t flags = (x == 0 ? kLeftEdge : 0) | (y == start ? kTopEdge : 0);
            if (decode_macroblock(planes, alpha, x, y, flags, type, cbp) < 0) return -1;
            // Types 1 to 3 take their DC values from the finished samples, so this must follow
            // decode_macroblock.
            if (type != 0) average_macroblock(planes, alpha, x);
        }
        for (std::size_t p = 0; p < 4; ++p) {
            if (planes.current[p] == nullptr) continue;
            planes.current[p] +=
                static_cast<std::ptrdiff_t>(p == 1 || p == 2 ? 16 : 32) * planes.current_stride[p];
        }
        swap_rows();
    }
    return 0;
}

void Bink2Video::swap_rows() {
    std::swap(current_q, previous_q);
    std::swap(current_dc, previous_dc);
    std::swap(current_mv, previous_mv);
}

// Predicts from the left, the above and the diagonal neighbour, where the edge flags allow it; the
// first macroblock of a slice starts from 16. Neighbours of 10, 14 and 12 give the median 12.
int Bink2Video::predict_q(bool intra, std::uint32_t flags) const {
    const auto of = [intra](const QuantPredict& q) { return int{intra ? q.intra_q : q.inter_q}; };
    if ((flags & kLeftEdge) != 0 && (flags & kTopEdge) != 0) return 16;
    if ((flags & kTopEdge) != 0) return of(current_q[mb_x - 1]);
    if ((flags & kLeftEdge) != 0) return of(previous_q[mb_x]);
    return median_of(of(current_q[mb_x - 1]), of(previous_q[mb_x]), of(previous_q[mb_x - 1]));
}

int Bink2Video::g_update_intra_q(std::int8_t& quantiser, int delta, std::uint32_t flags) {
    quantiser = static_cast<std::int8_t>(predict_q(true, flags) + delta);
    // The unsigned cast checks both ends at once: -1 becomes 255 and fails like 37 does, leaving 0
    // to 36.
    return static_cast<std::uint8_t>(quantiser) > 36 ? -1 : 0;
}

int Bink2Video::g_update_inter_q(std::int8_t& quantiser, int delta, std::uint32_t flags) {
    quantiser = static_cast<std::int8_t>(predict_q(false, flags) + delta);
    return static_cast<std::uint8_t>(quantiser) > 36 ? -1 : 0;
}

// Decodes one macroblock, returning -1 on damaged data. Each type updates both quantisers, even
// the one it does not use, because later neighbours predict from both. cbp carries over along the
// row, with entries 0 to 3 for intra and 4 to 7 for inter planes.
int Bink2Video::decode_macroblock(const Planes& planes, bool alpha, std::int32_t x, std::int32_t y,
                                  std::uint32_t flags, int block_type, std::array<std::uint32_t, 8>& cbp) {
    QuantPredict& q = current_q[mb_x];
    std::uint8_t* luma = planes.current[0] + x;
    std::uint8_t* u = planes.current[1] + x / 2;
    std::uint8_t* v = planes.current[2] + x / 2;
    std::uint8_t* a = alpha ? planes.current[3] + x : nullptr;
    switch (block_type) {
        case 0: {
            // Intra macroblocks store a vector too, since their neighbours will predict from it.
            g_predict_mv(flags, MVectors{});
            if (g_update_inter_q(q.inter_q, 0, flags) < 0) return -1;
            if (g_update_intra_q(q.intra_q, decode_dq(*bits), flags) < 0) return -1;
            const int quantiser = q.intra_q;
            plane = 0;
            if (g_decode_intra_luma(cbp[0], quantiser, luma, planes.current_stride[0], flags) < 0) return -1;
            // Plane number 1 goes with v, which comes first in the stream, and 2 with u, although
            // planes holds them the other way round. average_macroblock fills dc in the same
            // order.
            plane = 1;
            if (g_decode_intra_chroma(cbp[1], quantiser, v, planes.current_stride[2], flags) < 0) return -1;
            plane = 2;
            if (g_decode_intra_chroma(cbp[2], quantiser, u, planes.current_stride[1], flags) < 0) return -1;
            if (alpha) {
                plane = 3;
                if (g_decode_intra_luma(cbp[3], quantiser, a, planes.current_stride[3], flags) < 0) return -1;
            }
            return 0;
        }
        case 1:
            if (g_update_intra_q(q.intra_q, 0, flags) < 0 || g_update_inter_q(q.inter_q, 0, flags) < 0)
                return -1;
            // No vector is stored, so the entry keeps the reset value given at the start of the
            // row.
            copy_macroblock(planes, alpha, x, y);
            return 0;
        case 2: {
            if (g_update_intra_q(q.intra_q, 0, flags) < 0 || g_update_inter_q(q.inter_q, 0, flags) < 0)
                return -1;
            MVectors mv;
            if (g_decode_mv(mv) < 0) return -1;
            g_predict_mv(flags, mv);
            compensate_macroblock(planes, alpha, x, y);
            return 0;
        }
        default: {
            if (g_update_intra_q(q.intra_q, 0, flags) < 0) return -1;
            MVectors mv;
            if (g_decode_mv(mv) < 0) return -1;
            g_predict_mv(flags, mv);
            // The quantiser change follows the vectors in the stream. Compensation then writes the
            // prediction to the same place that the inter decoders are given below.
            if (g_update_inter_q(q.inter_q, decode_dq(*bits), flags) < 0) return -1;
            compensate_macroblock(planes, alpha, x, y);
            const int quantiser = q.inter_q;
            plane = 0;
            if (g_decode_inter_luma(cbp[4], quantiser, luma, planes.current_stride[0]) < 0) return -1;
            if (bits->bit()) {
                plane = 1;
                if (g_decode_inter_chroma(cbp[5], quantiser, v, planes.current_stride[2]) < 0) return -1;
                plane = 2;
                if (g_decode_inter_chroma(cbp[6], quantiser, u, planes.current_stride[1]) < 0) return -1;
            } else {
                // Without coded chroma the patterns are cleared, so the next macroblock in the row
                // does not start from older ones.
                cbp[5] = 0;
                cbp[6] = 0;
            }
            if (alpha) {
                plane = 3;
                if (g_decode_inter_luma(cbp[7], quantiser, a, planes.current_stride[3]) < 0) return -1;
            }
            return 0;
        }
    }
}

void Bink2Video::copy_macroblock(const Planes& planes, bool alpha, std::int32_t x, std::int32_t y) {
    const auto from = [&planes](std::size_t p, std::int32_t px, std::int32_t py) {
        return planes.previous[p] + static_cast<std::ptrdiff_t>(py) * planes.previous_stride[p] + px;
    };
    copy_rows(planes.current[0] + x, planes.current_stride[0], from(0, x, y), planes.previous_stride[0], 32);
    for (const std::size_t p : {std::size_t{2}, std::size_t{1}})
        copy_rows(planes.current[p] + x / 2, planes.current_stride[p], from(p, x / 2, y / 2),
                  planes.previous_stride[p], 16);
    if (alpha)
        copy_rows(planes.current[3] + x, planes.current_stride[3], from(3, x, y), planes.previous_stride[3],
                  32);
}

void Bink2Video::compensate_macroblock(const Planes& planes, bool alpha, std::int32_t x, std::int32_t y) {
    // Columns are limited to the aligned width but rows to the real height, so vectors pointing
    // below the picture repeat its last real row.
    const std::int32_t w = aligned_width();
    g_mcompensate_luma(x, y, planes.current[0] + x, planes.current_stride[0], planes.previous[0],
                       planes.previous_stride[0], w, height);
    for (const std::size_t p : {std::size_t{2}, std::size_t{1}})
        g_mcompensate_chroma(x / 2, y / 2, planes.current[p] + x / 2, planes.current_stride[p],
                             planes.previous[p], planes.previous_stride[p], w / 2, height / 2);
    if (alpha)
        g_mcompensate_luma(x, y, planes.current[3] + x, planes.current_stride[3], planes.previous[3],
                           planes.previous_stride[3], w, height);
}

void Bink2Video::average_macroblock(const Planes& planes, bool alpha, std::int32_t x) {
    DciPredict& dc = current_dc[mb_x];
    average_luma(planes.current[0] + x, planes.current_stride[0], dc.dc[0]);
    average_chroma(planes.current[2] + x / 2, planes.current_stride[2], dc.dc[1]);
    average_chroma(planes.current[1] + x / 2, planes.current_stride[1], dc.dc[2]);
    if (alpha) average_luma(planes.current[3] + x, planes.current_stride[3], dc.dc[3]);
}

}  // namespace halvkit::video::bink
