#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"
#include "halvkit/video/bit_reader.h"

namespace halvkit::video {

// A Huffman table of byte values: a leaf holds its value, an inner node
// kInner plus the index of its "1" child, whose "0" child is the node right
// after it. Node 0 is the root; an absent table is the single leaf 0.
struct ByteTree {
    static constexpr std::uint32_t kInner = 0x80000000u;
    std::vector<std::int32_t> nodes{0};

    // A plain walk: the sound's differences are coded with few short codes
    // that a branch predictor learns, where the masks of `walk` cost more.
    std::uint32_t decode(detail::BitReader& bits) const {
        std::size_t at = 0;
        auto node = static_cast<std::uint32_t>(nodes[at]);
        while ((node & kInner) != 0) {
            at = bits.bit() != 0 ? node & ~kInner : at + 1;
            node = static_cast<std::uint32_t>(nodes[at]);
        }
        return node;
    }
};

// Reads a table stored with its presence bit and its closing bit.
bool read_stored_byte_tree(detail::BitReader& bits, ByteTree& tree);
// Reads one subtree at `depth` into the table.
bool read_byte_tree(detail::BitReader& bits, ByteTree& tree, int depth);

// A reader of Smacker videos (versions 2 and 4): 8-bit paletted pictures
// decoded frame after frame, converted to RGBA on request, and whole audio
// tracks. Every error message begins with "Smacker: ".
class Smacker {
public:
    static constexpr std::size_t kTracks = 7;
    static constexpr std::size_t kHeaderSize = 104;

    struct AudioTrack {
        bool present = false;
        bool compressed = false;
        bool stereo = false;
        bool sixteen_bit = false;
        std::uint32_t rate = 0;
    };

    // A Huffman table of 16-bit values whose three cache slots are leaves
    // holding the values decoded last, most recent first.
    struct BigTree {
        std::vector<std::uint32_t> nodes{0, 0, 0, 0};
        std::array<std::uint32_t, 3> last{1, 2, 3};

        void reset() {
            for (const std::uint32_t slot : last) nodes[slot] = 0;
        }
        std::uint32_t decode(detail::BitReader& bits) {
            const std::uint32_t node = bits.walk(nodes.data(), ByteTree::kInner);
            if (node != nodes[last[0]]) {
                nodes[last[2]] = nodes[last[1]];
                nodes[last[1]] = nodes[last[0]];
                nodes[last[0]] = node;
            }
            return node;
        }
    };

    Smacker() = default;
    Smacker(Smacker&&) = default;
    Smacker& operator=(Smacker&&) = default;
    Smacker(const Smacker&) = delete;
    Smacker& operator=(const Smacker&) = delete;

    // Reads the header, frame table and tables; frames are read from the
    // file, which stays open, as they are decoded.
    static core::Result<Smacker> open_file(const std::filesystem::path& path);
    // The same over a whole file in memory.
    static core::Result<Smacker> open(std::vector<std::uint8_t> bytes);

    core::Result<core::Ok> parse(std::span<const std::uint8_t> data, std::uint64_t file_size);
    // Valid until the next call.
    core::Result<std::span<const std::uint8_t>> frame_bytes(std::uint32_t index) const;
    // Decodes frame `position`; a failure leaves `position` to try again.
    core::Result<core::Ok> next();
    void rewind();
    void decode_palette(std::span<const std::uint8_t> data);
    core::Result<core::Ok> decode_video(std::span<const std::uint8_t> data);
    void to_rgba(std::vector<std::uint8_t>& out) const;
    // A whole audio track as signed 16-bit samples at its rate.
    core::Result<audio::Pcm> audio(std::size_t track) const;

    std::vector<std::uint8_t> bytes;
    mutable std::ifstream file;
    mutable std::vector<std::uint8_t> frame_buffer;
    std::uint8_t version = 2;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;
    std::uint32_t frame_us = 0;
    bool ring_frame = false;
    bool interlaced = false;
    bool doubled = false;
    std::array<AudioTrack, kTracks> tracks{};
    std::vector<std::uint64_t> frame_offsets;
    std::vector<std::uint32_t> frame_sizes;
    std::vector<std::uint8_t> frame_types;
    std::array<BigTree, 4> trees{};
    std::uint32_t position = 0;
    std::uint32_t padded_width = 0;
    std::uint32_t padded_height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
};

// Reads the tree of a big table: its leaves' values come from the two byte
// tables, and the leaves holding an escape value become cache slots.
struct BigTreeReader {
    detail::BitReader& bits;
    ByteTree low;
    ByteTree high;
    std::array<std::uint32_t, 3> escapes{};
    std::array<bool, 3> met{};
    std::uint64_t limit = 0;

    bool read(std::vector<std::uint32_t>& nodes, std::array<std::uint32_t, 3>& last, int depth);
};

}  // namespace halvkit::video
