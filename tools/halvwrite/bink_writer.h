#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// ---- Sound ----

// A float as Bink audio packs it: mantissa × 2^(exponent − 23).
struct BinkPackedFloat {
    std::uint8_t exponent = 0;   // 0 to 31
    std::uint32_t mantissa = 0;  // below 2^23
    bool negative = false;
};

// One run of coefficients: 8 of them, or 8 × the run length table's entry
// `length`; `width` bits a magnitude (0: the run is all zeros), and the
// signed magnitudes, one a coefficient of the run.
struct BinkAudioRun {
    std::optional<std::uint8_t> length;
    std::uint8_t width = 0;
    std::vector<std::int32_t> values;
};

// The coefficients of one transform: the first two as floats, the band
// quantiser indices, then runs from coefficient 2 on.
struct BinkAudioChannel {
    BinkPackedFloat first;
    BinkPackedFloat second;
    std::vector<std::uint8_t> quantisers;
    std::vector<BinkAudioRun> runs;
};

// A block: one channel in the DFT variant, one per channel in the DCT one.
struct BinkAudioBlock {
    std::vector<BinkAudioChannel> channels;
};

struct BinkAudioPacket {
    std::vector<BinkAudioBlock> blocks;
    std::uint32_t head = 0;  // the first four bytes, which decoders skip
    // Cut to this many bytes after writing.
    std::optional<std::size_t> cut;
};

// How a track's blocks are laid out: coefficients (and output values) per
// block and channel, the cross-fade length, the transforms per block, and
// the band starts with the block length after the last.
struct BinkAudioLayout {
    int frame_len = 0;
    int overlap = 0;
    int coded_channels = 1;
    std::vector<int> bands;
};

BinkAudioLayout bink_audio_layout(std::uint32_t rate, std::uint8_t channels, bool dct);

// A packet's bytes (without the length in front of it in a frame). Revision
// n writes 7-bit quantiser indices and each run's magnitudes before their
// signs.
Bytes bink_audio_packet(const BinkAudioPacket& packet, bool dct, bool revision_n);

// ---- Pictures ----

enum class BinkBlockType : std::uint8_t { intra = 0, copy = 1, motion = 2, residual = 3 };

// One 8 × 8 block: its DC value (intra 0 to 2047, residual ±1023 or ±2047)
// and its quantised AC levels by scan position, 1 to 63.
struct BinkBlock {
    std::int32_t dc = 0;
    std::array<std::int16_t, 64> ac{};
};

// The blocks of one plane of a macroblock in coding order (luma and alpha
// 16, chroma the first 4).
struct BinkPlaneCode {
    std::array<BinkBlock, 16> blocks{};
    // The pattern's extra bit: its high half repeats the low half, which
    // chooses the second table of AC run codes.
    bool mirror = false;
    // Written as they stand in place of the residuals the DC values need:
    // for an intra macroblock whose neighbours' DC context the writer cannot
    // know, or at a quantiser whose steps the wanted values do not meet.
    std::optional<std::array<std::int32_t, 16>> dc_levels;
};

struct BinkMacroblock {
    BinkBlockType type = BinkBlockType::intra;
    // Intra: its intra quantiser; residual: its inter quantiser. 0 to 36, or
    // beyond for a damaged file.
    std::int32_t quantiser = 8;
    // Motion and residual: one or four vectors (quadrants top-left,
    // top-right, bottom-left, bottom-right) in half luma pixels.
    std::vector<std::array<std::int32_t, 2>> vectors;
    std::array<BinkPlaneCode, 4> planes{};  // Y, V, U, A
    bool chroma_residual = true;            // residual: V and U have residuals
};

enum class BinkBlockFlags : std::uint8_t { none, plain, runs };

// The video data of one frame: its macroblocks row by row over the aligned
// picture, and its flags word.
struct BinkPicture {
    std::uint32_t frame_flags = 0;
    std::vector<BinkMacroblock> macroblocks;
    // Block flags at the start of the first slice (frame flag bit 16 is set
    // for them): plain bits or the run-coded form.
    BinkBlockFlags block_flags = BinkBlockFlags::none;
    // Slice offsets written in place of the real ones.
    std::optional<std::vector<std::uint32_t>> slice_offsets;
};

struct BinkAudioTrack {
    std::uint16_t rate = 22050;
    bool stereo = false;
    bool dct = false;
    std::uint32_t id = 0;
    std::vector<Bytes> packets;  // one a frame from frame 0 on; later frames get none
};

struct BinkFrame {
    bool key = false;
    BinkPicture picture;
    std::optional<Bytes> video;  // written in place of the picture's data
};

struct BinkClip {
    char revision = 'm';
    std::uint32_t width = 64;
    std::uint32_t height = 64;
    std::uint32_t rate_dividend = 30;
    std::uint32_t rate_divider = 1;
    std::uint32_t video_flags = 0;  // bits 0-1 the slices, bit 20 an alpha plane
    std::vector<BinkAudioTrack> tracks;
    std::vector<BinkFrame> frames;
    // The header's size field in place of the file's size minus 8.
    std::optional<std::uint32_t> stored_size;
};

// The slice end rows of a picture, as the format divides it.
std::vector<std::int32_t> bink_slice_ends(const BinkClip& clip);
// Macroblocks across and down.
std::uint32_t bink_columns(const BinkClip& clip);
std::uint32_t bink_rows(const BinkClip& clip);

// A frame's video data. Intra DC values are coded against the format's
// prediction; an intra macroblock outside a key frame needs intra
// neighbours or `dc_levels`. Throws std::invalid_argument for a value that
// cannot be coded.
Bytes bink_video_data(const BinkClip& clip, const BinkPicture& picture, bool key);

// The whole file: header, track tables, frame index with key marks, and the
// frames with their audio packets, each frame padded to a multiple of 4
// bytes.
Bytes bink_file(const BinkClip& clip);

}  // namespace halvwrite
