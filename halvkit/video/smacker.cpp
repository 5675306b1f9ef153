/*
 * Opens a Smacker video from a file or from memory and decodes it frame by frame. Both ways of
 * opening end in parse, which checks the header and builds the frame table and the Huffman tables.
 * next then fetches the frame at `position`, applies its palette changes, steps over its sound and
 * lets decode_video paint 4x4 blocks. Pixels and palette carry over between frames, so these must
 * be decoded in order from the start or from a rewind. to_rgba converts the present state and
 * changes nothing in the reader.
 */
#include "halvkit/video/smacker.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"

namespace halvkit::video {

namespace {

using core::Error;
using core::ErrorKind;

constexpr std::uint32_t kMostSide = 4096;
constexpr std::uint32_t kMostFrames = 1'000'000;
constexpr std::uint32_t kMostFrameUs = 1'000'000;
// Limits the recursion of both tree readers, so that a long run of 1 bits in damaged data cannot
// exhaust the stack.
constexpr int kDeepest = 256;
constexpr std::size_t kMostByteTreeNodes = 4096;

// Block runs: 1 to 59, then the powers of two from 128 to 2048.
constexpr std::array<std::uint32_t, 64> kRuns = [] {
    std::array<std::uint32_t, 64> runs{};
    for (std::uint32_t i = 0; i < 59; ++i) runs[i] = i + 1;
    for (std::uint32_t i = 59; i < 64; ++i) runs[i] = 128u << (i - 59);
    return runs;
}();

Error failure(ErrorKind kind, std::string text) {
    return Error{kind, "Smacker: " + std::move(text)};
}

// A 6-bit colour value widened to 8 bits, its top bits repeated below.
std::uint8_t widen(std::uint8_t v) {
    // Full scale stays full scale: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130. Bits above
    // the sixth are masked off.
    return static_cast<std::uint8_t>(((v & 0x3F) * 4) | ((v >> 4) & 3));
}

// Reads a big table: its presence bit, the two byte tables, the escapes, the
// tree and its closing bit; escapes that no leaf holds get a leaf of their
// own, reachable only as a cache slot.
bool read_big_tree(detail::BitReader& bits, std::uint32_t size, Smacker::BigTree& tree) {
    // An absent table keeps this default: root leaf 0 with the slots at nodes 1 to 3, so decoding
    // takes no bits and gives 0.
    tree = Smacker::BigTree{};
    if (bits.bit() == 0) return !bits.overrun();
    BigTreeReader reader{bits, {}, {}, {}, {}, std::uint64_t{size} / 4 + 16};
    if (!read_stored_byte_tree(bits, reader.low) || !read_stored_byte_tree(bits, reader.high)) return false;
    for (std::uint32_t& escape : reader.escapes) escape = bits.bits(16);
    tree.nodes.clear();
    if (!reader.read(tree.nodes, tree.last, 0)) return false;
    bits.bit();
    if (bits.overrun()) return false;
    // Without a leaf of its own the slot would keep its default index, and decode could write a
    // cached value over a node of the tree.
    for (std::size_t k = 0; k < reader.met.size(); ++k) {
        if (reader.met[k]) continue;
        tree.last[k] = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes.push_back(0);
    }
    return true;
}

}  // namespace

bool read_stored_byte_tree(detail::BitReader& bits, ByteTree& tree) {
    tree.nodes.assign(1, 0);
    if (bits.bit() == 0) return !bits.overrun();
    tree.nodes.clear();
    if (!read_byte_tree(bits, tree, 0)) return false;
    bits.bit();
    return !bits.overrun();
}

// Stores the tree in the order it is read: a 1 bit opens an inner node, a 0 bit a leaf followed by
// its 8-bit value. The bits 1, 0 A, 0 B become the nodes kInner | 2, A, B.
bool read_byte_tree(detail::BitReader& bits, ByteTree& tree, int depth) {
    if (depth > kDeepest || bits.overrun() || tree.nodes.size() > kMostByteTreeNodes) return false;
    if (bits.bit() == 0) {
        tree.nodes.push_back(static_cast<std::int32_t>(bits.bits(8)));
        return true;
    }
    const std::size_t at = tree.nodes.size();
    // Holds the inner node's place so that its "0" child lands right after it; the index of the
    // "1" child is known once that first subtree is complete.
    tree.nodes.push_back(0);
    if (!read_byte_tree(bits, tree, depth + 1)) return false;
    tree.nodes[at] =
        static_cast<std::int32_t>(ByteTree::kInner | static_cast<std::uint32_t>(tree.nodes.size()));
    return read_byte_tree(bits, tree, depth + 1);
}

// Builds the same node layout as read_byte_tree, with 16-bit leaves that leave the kInner bit
// free. The first leaf matching an escape is recorded as that cache slot; further leaves with the
// same escape are plain zeros.
bool BigTreeReader::read(std::vector<std::uint32_t>& nodes, std::array<std::uint32_t, 3>& slots, int depth) {
    if (depth > kDeepest || bits.overrun() || nodes.size() > limit) return false;
    if (bits.bit() == 0) {
        // Two statements, because the low byte's code comes first in the stream and the operands
        // of a single | could be evaluated in either order.
        std::uint32_t value = low.decode(bits);
        value |= high.decode(bits) << 8;
        for (std::size_t k = 0; k < escapes.size(); ++k) {
            if (value != escapes[k]) continue;
            if (!met[k]) {
                met[k] = true;
                slots[k] = static_cast<std::uint32_t>(nodes.size());
            }
            value = 0;
            break;
        }
        nodes.push_back(value);
        return true;
    }
    const std::size_t at = nodes.size();
    nodes.push_back(0);
    if (!read(nodes, slots, depth + 1)) return false;
    nodes[at] = ByteTree::kInner | static_cast<std::uint32_t>(nodes.size());
    return read(nodes, slots, depth + 1);
}

core::Result<Smacker> Smacker::open_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure(ErrorKind::not_found, "cannot open " + core::path_to_utf8(path.filename()));
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return failure(ErrorKind::io, "cannot determine the file size");
    in.seekg(0, std::ios::beg);
    const auto size = static_cast<std::uint64_t>(length);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize)));
    if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
        return failure(ErrorKind::io, "cannot read the header");
    if (head.size() == kHeaderSize) {
        const core::ByteReader header(head);
        // The count is capped one above what parse accepts, which bounds the buffer while parse
        // still sees the header's own count and refuses it. Bit 0 of the flags adds the ring
        // frame's entry, and an entry takes 5 bytes: 10 frames and a ring frame need 55.
        const std::uint64_t entries =
            std::min<std::uint64_t>(*header.u32_at(12), kMostFrames + 1) + (*header.u8_at(20) & 1u);
        const std::uint64_t end =
            std::min<std::uint64_t>(kHeaderSize + 5 * entries + *header.u32_at(52), size);
        if (end > kHeaderSize) {
            head.resize(static_cast<std::size_t>(end));
            if (!in.read(reinterpret_cast<char*>(head.data() + kHeaderSize),
                         static_cast<std::streamsize>(end - kHeaderSize)))
                return failure(ErrorKind::io, "cannot read the frame table");
        }
    }
    Smacker smacker;
    HALVKIT_TRY(std::ignore, smacker.parse(head, size));
    smacker.file = std::move(in);
    return smacker;
}

core::Result<Smacker> Smacker::open(std::vector<std::uint8_t> data) {
    Smacker smacker;
    smacker.bytes = std::move(data);
    HALVKIT_TRY(std::ignore, smacker.parse(smacker.bytes, smacker.bytes.size()));
    return smacker;
}

core::Result<core::Ok> Smacker::parse(std::span<const std::uint8_t> data, std::uint64_t file_size) {
    const core::ByteReader in(data);
    // With the whole header present the fixed offsets below are in range, which is why their
    // results are dereferenced without a test.
    if (data.size() < kHeaderSize) return failure(ErrorKind::damaged, "file too short");
    const std::span<const std::uint8_t> signature = data.first(4);
    if (signature[0] != 'S' || signature[1] != 'M' || signature[2] != 'K' ||
        (signature[3] != '2' && signature[3] != '4'))
        return failure(ErrorKind::damaged, "no SMK2/SMK4 signature");
    version = signature[3] == '2' ? 2 : 4;

    width = *in.u32_at(4);
    height = *in.u32_at(8);
    frame_count = *in.u32_at(12);
    if (width < 1 || width > kMostSide || height < 1 || height > kMostSide || frame_count < 1 ||
        frame_count > kMostFrames)
        return failure(ErrorKind::damaged, "implausible size or frame count");

    // A positive rate counts milliseconds and a negative one units of 10 microseconds: 66 gives
    // 66000 and -3333 gives 33330. Zero keeps 100 ms. The 64-bit type holds even the negated
    // smallest value.
    const auto rate = static_cast<std::int32_t>(*in.u32_at(16));
    std::int64_t us = 100'000;
    if (rate > 0) us = std::int64_t{rate} * 1000;
    if (rate < 0) us = -std::int64_t{rate} * 10;
    if (us > kMostFrameUs) return failure(ErrorKind::damaged, "implausible frame rate");
    frame_us = static_cast<std::uint32_t>(us);

    const std::uint8_t flags = *in.u8_at(20);
    ring_frame = (flags & 1) != 0;
    interlaced = (flags & 2) != 0;
    doubled = (flags & 4) != 0;

    for (std::size_t k = 0; k < kTracks; ++k) {
        const std::uint32_t d = *in.u32_at(72 + 4 * k);
        AudioTrack& track = tracks[k];
        track.rate = d & 0xFFFFFF;
        track.stereo = (d >> 28 & 1) != 0;
        track.sixteen_bit = (d >> 29 & 1) != 0;
        track.present = (d >> 30 & 1) != 0;
        track.compressed = (d >> 31 & 1) != 0;
        if (track.present && (d & (3u << 26)) != 0)
            return failure(ErrorKind::unsupported,
                           "audio track " + std::to_string(k) + " uses an unknown compression");
    }

    // The ring frame has a table entry but is not part of frame_count, so next and audio stop
    // before it.
    const std::uint64_t entries = std::uint64_t{frame_count} + (ring_frame ? 1 : 0);
    const std::uint32_t table_size = *in.u32_at(52);
    const std::uint64_t tables_at = kHeaderSize + 5 * entries;
    if (data.size() < tables_at + table_size)
        return failure(ErrorKind::damaged, "file too short for its frame table");

    frame_sizes.resize(static_cast<std::size_t>(entries));
    frame_types.resize(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < entries; ++i) {
        // The low two bits are not part of the length: 0x1003 means 0x1000 bytes. The types stand
        // in one run after the sizes, hence the 4 * entries.
        frame_sizes[i] = *in.u32_at(kHeaderSize + 4 * i) & ~3u;
        frame_types[i] = *in.u8_at(kHeaderSize + 4 * entries + i);
    }

    detail::BitReader bits(data.subspan(static_cast<std::size_t>(tables_at), table_size));
    for (std::size_t t = 0; t < trees.size(); ++t) {
        if (!read_big_tree(bits, *in.u32_at(56 + 4 * t), trees[t]) || bits.overrun())
            return failure(ErrorKind::damaged, "damaged Huffman table " + std::to_string(t));
    }

    frame_offsets.resize(static_cast<std::size_t>(entries));
    std::uint64_t offset = tables_at + table_size;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint64_t end = offset + frame_sizes[i];
        if (end > file_size)
            return failure(ErrorKind::damaged, "frame " + std::to_string(i) + " past the end");
        frame_offsets[i] = offset;
        offset = end;
    }

    // Rounded up to whole 4x4 blocks: 321 becomes 324, while 320 stays.
    padded_width = (width + 3) & ~3u;
    padded_height = (height + 3) & ~3u;
    pixels.assign(std::size_t{padded_width} * padded_height, 0);
    position = 0;
    return core::Ok{};
}

// From a file the view points into `frame_buffer`, which audio uses through this method too, so a
// call there also ends an earlier view. From memory it points into `bytes`.
core::Result<std::span<const std::uint8_t>> Smacker::frame_bytes(std::uint32_t index) const {
    const auto unreadable = [index] {
        return failure(ErrorKind::io, "cannot read frame " + std::to_string(index));
    };
    if (index >= frame_sizes.size()) return unreadable();
    const std::uint32_t size = frame_sizes[index];
    if (file.is_open()) {
        frame_buffer.resize(size);
        // A read that failed earlier leaves the stream in a failed state, in which a seek does
        // nothing.
        file.clear();
        file.seekg(static_cast<std::streamoff>(frame_offsets[index]));
        if (!file ||
            !file.read(reinterpret_cast<char*>(frame_buffer.data()), static_cast<std::streamsize>(size)))
            return unreadable();
        return std::span<const std::uint8_t>(frame_buffer);
    }
    const auto view = core::ByteReader(bytes).bytes_at(frame_offsets[index], size);
    if (!view) return unreadable();
    return *view;
}

core::Result<core::Ok> Smacker::next() {
    if (position >= frame_count) return failure(ErrorKind::invalid, "no more frames");
    HALVKIT_TRY(const std::span<const std::uint8_t> frame, frame_bytes(position));
    const std::uint8_t type = frame_types[position];
    std::size_t p = 0;
    if ((type & 1) != 0) {
        if (frame.empty()) return failure(ErrorKind::damaged, "palette chunk missing");
        // The first byte counts units of 4 bytes and includes itself: 3 means 12 bytes, of which
        // 11 go to decode_palette. Zero could not even cover that byte.
        const std::size_t length = std::size_t{frame[0]} * 4;
        if (length == 0 || length > frame.size())
            return failure(ErrorKind::damaged, "palette chunk past the frame");
        decode_palette(frame.subspan(1, length - 1));
        p = length;
    }
    const core::ByteReader chunks(frame);
    // Bits 1 to 7 of the type stand for tracks 0 to 6. A chunk's length includes its own 4 bytes,
    // and `p` stays within the frame, so the subtraction below cannot wrap.
    for (std::size_t k = 0; k < kTracks; ++k) {
        if ((type & (2u << k)) == 0) continue;
        const std::optional<std::uint32_t> length = chunks.u32_at(p);
        if (!length || *length < 4 || *length > frame.size() - p)
            return failure(ErrorKind::damaged, "audio chunk past the frame");
        p += *length;
    }
    HALVKIT_TRY(std::ignore, decode_video(frame.subspan(p)));
    ++position;
    return core::Ok{};
}

// Frames code changes to what is already there, so the first one needs the blank picture and
// palette that a new reader has.
void Smacker::rewind() {
    position = 0;
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
    for (auto& entry : palette) entry = {0, 0, 0};
}

void Smacker::decode_palette(std::span<const std::uint8_t> data) {
    // Copies take their colours from the palette before this chunk, even where an entry has just
    // been overwritten.
    const auto old = palette;
    std::size_t a = 0;
    std::size_t at = 0;
    while (at < data.size() && a <= 255) {
        const std::uint8_t b = data[at++];
        if ((b & 0x80) != 0) {
            a += (b & 0x7F) + 1u;
        } else if (b >= 0x40) {
            if (at >= data.size()) return;
            std::size_t from = data[at++];
            // Copies 1 to 64 old entries: the bytes 0x43, 10 take old[10] to old[13]. The loop
            // below ends early when source or target reaches the end of the table.
            std::size_t left = (b & 0x3F) + 1u;
            while (left > 0 && a <= 255 && from <= 255) {
                palette[a++] = old[from++];
                --left;
            }
        } else {
            if (data.size() - at < 2) return;
            palette[a++] = {widen(b), widen(data[at]), widen(data[at + 1])};
            at += 2;
        }
    }
}

core::Result<core::Ok> Smacker::decode_video(std::span<const std::uint8_t> data) {
    // The cache slots start a frame at 0 while the trees keep their shape; values left from the
    // frame before would turn the codes into other colours.
    for (BigTree& tree : trees) tree.reset();
    BigTree& mono_map = trees[0];
    BigTree& mono_colours = trees[1];
    BigTree& full = trees[2];
    BigTree& types = trees[3];
    detail::BitReader bits(data);
    const std::size_t stride = padded_width;
    const std::uint32_t across = padded_width / 4;
    const std::uint32_t blocks = across * (padded_height / 4);
    std::uint32_t block = 0;
    // The top left pixel of the block and its column, kept as the blocks go
    // along instead of divided out for each of them.
    std::uint8_t* row = pixels.data();
    std::uint32_t column = 0;
    while (block < blocks) {
        // Bits 0 and 1 give the kind, bits 2 to 7 the run's index and the high byte the solid
        // colour: 0x2A0B is kind 3, index 2 for 3 blocks, colour 0x2A.
        const std::uint32_t type = types.decode(bits);
        const std::uint32_t kind = type & 3;
        const std::uint32_t run = kRuns[(type >> 2) & 0x3F];
        const auto solid = static_cast<std::uint8_t>(type >> 8);
        // 0 normal, 1 double, 2 half
        int mode = 0;
        // Read once for the run, ahead of its blocks: 0 is normal, 1 then 0 double, 1 then 1 half.
        if (version == 4 && kind == 1 && bits.bit() != 0) mode = bits.bit() != 0 ? 2 : 1;
        const std::uint32_t end = std::min(block + run, blocks);
        for (; block < end; ++block) {
            std::uint8_t* out = row + std::size_t{column} * 4;
            if (++column == across) {
                column = 0;
                row += 4 * stride;
            }
            switch (kind) {
                case 0: {
                    const std::uint32_t colours = mono_colours.decode(bits);
                    const auto c0 = static_cast<std::uint8_t>(colours);
                    const auto c1 = static_cast<std::uint8_t>(colours >> 8);
                    std::uint32_t map = mono_map.decode(bits);
                    for (int row = 0; row < 4; ++row, out += stride) {
                        for (int x = 0; x < 4; ++x, map >>= 1) out[x] = (map & 1) != 0 ? c1 : c0;
                    }
                    break;
                }
                case 1:
                    if (mode == 1) {
                        // A value covers two rows, its low byte the left 2x2 pixels and its high
                        // byte the right.
                        for (int half = 0; half < 2; ++half) {
                            const std::uint32_t v = full.decode(bits);
                            for (int row = 0; row < 2; ++row, out += stride) {
                                out[0] = out[1] = static_cast<std::uint8_t>(v);
                                out[2] = out[3] = static_cast<std::uint8_t>(v >> 8);
                            }
                        }
                    } else {
                        // The right pair is stored before the left one, so the order of these
                        // decodes matters. Normal blocks take 8 values; half blocks take 4 and
                        // copy a row to the one below.
                        const int rows = mode == 2 ? 2 : 4;
                        for (int row = 0; row < rows; ++row) {
                            const std::uint32_t right = full.decode(bits);
                            const std::uint32_t left = full.decode(bits);
                            out[2] = static_cast<std::uint8_t>(right);
                            out[3] = static_cast<std::uint8_t>(right >> 8);
                            out[0] = static_cast<std::uint8_t>(left);
                            out[1] = static_cast<std::uint8_t>(left >> 8);
                            if (mode == 2) {
                                std::copy(out, out + 4, out + stride);
                                out += stride;
                            }
                            out += stride;
                        }
                    }
                    break;
                case 2:
                    // The block keeps the pixels of the frame before.
                    break;
                default:
                    for (int row = 0; row < 4; ++row, out += stride) std::fill(out, out + 4, solid);
                    break;
            }
        }
        // Past the end the reader gives zeros, so painting stays within the picture and this check
        // after a run stops the frame.
        if (bits.overrun())
            return failure(ErrorKind::damaged, "frame " + std::to_string(position) + " is cut short");
    }
    return core::Ok{};
}

void Smacker::to_rgba(std::vector<std::uint8_t>& out) const {
    // Each colour index's four bytes, so that a pixel is one copy.
    std::array<std::uint32_t, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::array<std::uint8_t, 4> rgba{palette[i][0], palette[i][1], palette[i][2], 255};
        std::memcpy(&colours[i], rgba.data(), 4);
    }
    const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
    const bool two_rows = interlaced || doubled;
    // Either flag doubles the height: interlaced puts a black row under each row, doubled repeats
    // it, and with both set the black rows win.
    const std::size_t rows = two_rows ? std::size_t{height} * 2 : height;
    out.resize(std::size_t{width} * rows * 4);
    std::uint8_t* to = out.data();
    for (std::size_t row = 0; row < rows; ++row) {
        if (interlaced && (row & 1) != 0) {
            for (std::uint32_t x = 0; x < width; ++x, to += 4) std::memcpy(to, black.data(), 4);
            continue;
        }
        const std::uint8_t* from = pixels.data() + (two_rows ? row / 2 : row) * padded_width;
        for (std::uint32_t x = 0; x < width; ++x, to += 4) std::memcpy(to, &colours[from[x]], 4);
    }
}

}  // namespace halvkit::video
