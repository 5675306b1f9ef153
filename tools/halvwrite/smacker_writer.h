#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// Bits packed into bytes lowest bit first; values of several bits go in
// lowest bit first too.
struct LsbBits {
    Bytes bytes;
    std::uint64_t count = 0;

    void bit(bool set) {
        if (count % 8 == 0) bytes.push_back(0);
        if (set) bytes.back() = static_cast<std::uint8_t>(bytes.back() | 1u << (count % 8));
        ++count;
    }
    void bits(std::uint64_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) bit(((value >> i) & 1) != 0);
    }
};

// Colours as the format stores them: red, green and blue of 0 to 63.
using SmackerColour = std::array<std::uint8_t, 3>;
using SmackerPalette = std::array<SmackerColour, 256>;

// One entry of a palette chunk, written as it stands.
struct SmackerPaletteOp {
    enum class Kind : std::uint8_t { skip, copy, colour };
    Kind kind = Kind::skip;
    std::uint8_t count = 1;  // skip: 1 to 128 entries; copy: 1 to 64
    std::uint8_t from = 0;   // copy: the first entry of the palette before the chunk
    SmackerColour colour{};  // colour: the next entry
};

struct SmackerFrame {
    std::vector<std::uint8_t> pixels;       // width × height colour indices, rows top to bottom
    std::optional<SmackerPalette> palette;  // the palette from this frame on, coded against the one before
    // Written in place of the palette's own chunk when not empty.
    std::vector<SmackerPaletteOp> palette_ops;
    // A chunk payload of the track in this frame in place of the track's own.
    std::array<std::optional<Bytes>, 7> audio;
};

struct SmackerTrack {
    bool present = true;
    bool compressed = false;
    bool stereo = false;
    bool sixteen_bit = true;
    std::uint32_t rate = 22050;
    std::uint32_t other_compression = 0;  // the descriptor's bits 26 and 27
    // Interleaved; an 8-bit track's samples are 0 to 255.
    std::vector<std::int16_t> samples;
    // Spread in whole sample frames over this many chunks, one a frame from
    // frame 0 on; 0: one in every frame.
    std::uint32_t chunks = 0;
};

// How a big table's three escape values appear: never as leaves (so the
// cache slots are leaves of their own), or as leaves that the coder uses
// whenever a value was among the three decoded last.
enum class SmackerEscapes : std::uint8_t { unused, cached };

struct SmackerDamage {
    std::optional<std::uint32_t> cut_frame;         // its video data cut to a quarter
    std::optional<std::uint32_t> chunk_past_frame;  // its first audio chunk claims 4 bytes past the frame
    std::optional<std::size_t> table;               // the table data end in the middle of this big table
};

struct SmackerClip {
    std::uint8_t version = 4;  // 2 or 4
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t rate = 100;  // the header's frame rate field
    bool ring_frame = false;
    bool interlaced = false;
    bool doubled = false;
    bool sub_modes = true;  // version 4's double and half full blocks
    std::array<SmackerEscapes, 4> escapes{SmackerEscapes::unused, SmackerEscapes::cached,
                                          SmackerEscapes::cached, SmackerEscapes::cached};
    std::uint8_t size_flags = 0;  // the two low bits of every frame size
    std::vector<SmackerFrame> frames;
    std::vector<SmackerTrack> tracks;  // up to 7, by number
    SmackerDamage damage;
};

// A payload that differs from what the samples make.
struct SmackerChunkForm {
    std::optional<std::uint32_t> unpacked;  // the size a compressed chunk claims
    bool data = true;                       // a compressed chunk's first bit
    std::optional<bool> stereo;             // its stereo bit, else the track's
};

// One audio chunk's payload (without its length) of the track's kind.
Bytes smacker_audio_payload(const SmackerTrack& track, std::span<const std::int16_t> samples,
                            const SmackerChunkForm& form = {});

// The whole file: header, frame table, the four big tables made from the
// values the frames code, and the frames.
Bytes smacker_file(const SmackerClip& clip);

}  // namespace halvwrite
