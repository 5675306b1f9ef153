#pragma once

// WebM files for tests, fuzz corpora and benchmarks: AV1 pictures encoded by
// libaom, Opus sound by libopus, in a Matroska container of our own writing,
// laid out as common muxers do.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/mediawrite/media_writer.h"

namespace mediawrite {

// EBML elements: an ID as it stands in the file (marker bits included), a
// size and the content.
namespace ebml {

// The smallest variable-length size that holds `size`.
Bytes size_field(std::uint64_t size);
Bytes id_field(std::uint32_t id);
Bytes element(std::uint32_t id, std::span<const std::uint8_t> content);
// With the size field of eight bytes whose value bits are all 1.
Bytes unknown_size_element(std::uint32_t id, std::span<const std::uint8_t> content);
Bytes uint_element(std::uint32_t id, std::uint64_t value);
Bytes string_element(std::uint32_t id, const std::string& text);
void append(Bytes& to, std::span<const std::uint8_t> bytes);

}  // namespace ebml

enum class ChromaLayout { i420, i422, i444, mono };

// One picture's planes, each row after row without padding; chroma planes
// are halved across for 4:2:0 and 4:2:2 and down for 4:2:0 (rounding up),
// and empty for monochrome.
struct YuvPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ChromaLayout layout = ChromaLayout::i420;
    std::vector<std::uint16_t> y;
    std::vector<std::uint16_t> u;
    std::vector<std::uint16_t> v;

    std::uint32_t chroma_width() const;
    std::uint32_t chroma_height() const;
};

// A picture of the layout and size with every plane at its middle value.
YuvPicture blank_picture(std::uint32_t width, std::uint32_t height, ChromaLayout layout, unsigned bits = 8);

struct Av1Stream {
    std::uint32_t width = 64;
    std::uint32_t height = 64;
    ChromaLayout layout = ChromaLayout::i420;
    unsigned bits = 8;
    // The sequence header's matrix coefficients (H.273); none leaves the
    // colour description out.
    std::optional<int> matrix = std::nullopt;
    bool full_range = false;
    // Lossless, so that decoded planes equal the source; otherwise at
    // 2 Mbit/s in real time.
    bool lossless = true;
    // Every picture a key frame, encoded at the quickest setting: for large
    // pictures, where motion search costs most.
    bool intra_only = false;
};

struct Av1Clip {
    Bytes codec_private;        // av1C: its four bytes and the sequence header
    std::vector<Bytes> frames;  // one temporal unit each, without temporal delimiters
};

halvkit::core::Result<Av1Clip> av1_clip(const Av1Stream& stream, std::span<const YuvPicture> pictures);

struct OpusStream {
    std::uint8_t channels = 1;  // above two through the surround encoder (mapping family 1)
    // Written in place of the encoder's own look-ahead.
    std::optional<std::uint16_t> pre_skip = std::nullopt;
    std::int16_t output_gain = 0;    // 1/256 dB
    std::uint32_t frame_size = 960;  // sample frames per packet at 48 kHz
    std::int32_t bitrate = 0;        // 0: the encoder's choice
};

struct OpusTrack {
    Bytes head;  // OpusHead
    std::vector<Bytes> packets;
    std::uint16_t pre_skip = 0;
    std::uint32_t frame_size = 0;
};

// `samples` interleaved by channel at 48 kHz, -1 to 1; the last packet is
// filled up with silence.
halvkit::core::Result<OpusTrack> opus_track(const OpusStream& stream, std::span<const float> samples);

struct WebmTrack {
    std::uint64_t number = 1;
    std::uint64_t type = 1;  // 1 picture, 2 sound
    std::string codec = "V_AV1";
    Bytes codec_private;
    std::uint64_t default_duration = 0;  // nanoseconds; 0 leaves it out
    std::uint64_t pixel_width = 0;
    std::uint64_t pixel_height = 0;
    std::uint8_t channels = 0;      // of the Audio settings; 0 leaves them out
    std::uint64_t codec_delay = 0;  // nanoseconds, for sound tracks
    std::uint64_t seek_pre_roll = 0;
    bool encoded = false;  // carries ContentEncodings
};

struct WebmBlock {
    std::uint64_t track = 1;
    std::int16_t timestamp = 0;  // relative to the cluster's
    Bytes payload;
    bool keyframe = true;
    // Xiph lacing: the payload split into two frames.
    bool laced = false;
    // In a BlockGroup with DiscardPadding (nanoseconds) when set.
    std::optional<std::int64_t> discard_padding = std::nullopt;
    bool in_group = false;
};

struct WebmCluster {
    std::uint64_t timestamp = 0;
    bool unknown_size = false;
    std::vector<WebmBlock> blocks;
};

struct WebmFile {
    // None leaves DocType out of the EBML header.
    std::optional<std::string> doc_type = "webm";
    std::uint64_t timestamp_scale = 1000000;
    std::vector<WebmTrack> tracks;
    std::vector<WebmCluster> clusters;
    bool cluster_before_tracks = false;
    bool unknown_segment_size = false;
    bool cues_and_tags = true;
};

Bytes webm_file(const WebmFile& file);

// The usual clip: the pictures as track 1 in clusters of `per_cluster`
// frames of `frame_ns` each (DefaultDuration when `default_duration`), the
// sound tracks as tracks 2, 3, … with their packets in time order beside the
// pictures and each track's last packet in a BlockGroup with DiscardPadding
// (when `discard_ns` is positive).
struct ClipLayout {
    std::uint64_t frame_ns = 40000000;
    bool default_duration = true;
    std::size_t per_cluster = 8;
    std::int64_t discard_ns = 0;
    bool unknown_cluster_size = false;
};

WebmFile webm_clip(const Av1Stream& stream, const Av1Clip& pictures, std::span<const OpusTrack> sound,
                   const ClipLayout& layout = {});

}  // namespace mediawrite
