#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"

namespace halvkit::video {

// A reader of WebM videos: one AV1 picture track and up to eight Opus sound
// tracks in a Matroska container. Opening walks the file once, locating the
// picture frames and sound packets without reading them; pictures are then
// decoded one at a time through dav1d, and a sound track whole through
// libopus. Every error message begins with "WebM: ".
class Webm {
public:
    // A usable Opus track: its Matroska track number and channel count.
    struct AudioTrack {
        std::uint64_t number = 0;
        std::uint8_t channels = 0;
    };

    // Where a block's payload lies in the source.
    struct Frame {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
    };

    // One sound track's Opus identification header and packets, with the
    // samples (at 48 kHz) to drop from the end of each packet.
    struct Packets {
        std::vector<std::uint8_t> head;
        std::vector<Frame> frames;
        std::vector<std::uint32_t> discards;
    };

    // The file's bytes: all of them in memory, or an open file read at
    // offsets as they are needed.
    struct Source {
        std::vector<std::uint8_t> bytes;
        std::ifstream file;
        std::uint64_t size = 0;

        // Fills `out` with `count` bytes at `offset`; false when they are not
        // all there.
        bool read(std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& out);
    };

    // The AV1 decoder and the picture it returned last.
    struct Decoder;

    // The fixed-point factors (16 fractional bits) of the conversion from
    // YUV to RGB: the luma offset and factor, and the chroma factors of red,
    // blue and (subtracted) green.
    struct Factors {
        std::int32_t y0 = 0;
        std::int32_t yk = 0;
        std::int32_t cr_r = 0;
        std::int32_t cb_b = 0;
        std::int32_t cr_g = 0;
        std::int32_t cb_g = 0;
    };
    // For the matrix of luma weights `kr` and `kb`, in full or limited range.
    static Factors factors(double kr, double kb, bool full_range);

    Webm();
    Webm(Webm&& other) noexcept;
    Webm& operator=(Webm&& other) noexcept;
    ~Webm();
    Webm(const Webm&) = delete;
    Webm& operator=(const Webm&) = delete;

    static core::Result<Webm> open_file(const std::filesystem::path& path);
    static core::Result<Webm> open(std::vector<std::uint8_t> bytes);

    // Sound track `track` (an index into `audio_tracks`) decoded whole: 48 kHz,
    // one or two channels.
    core::Result<audio::Pcm> audio(std::size_t track) const;
    // Decodes frame `position` and advances; a frame without a picture of its
    // own leaves the previous one.
    core::Result<core::Ok> next();
    void rewind();
    // The held picture as width × height RGBA pixels, opaque black where
    // there is none.
    void to_rgba(std::vector<std::uint8_t>& out) const;

    std::unique_ptr<Source> source;
    std::unique_ptr<Decoder> decoder;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;
    std::uint64_t frame_us = 0;
    std::vector<AudioTrack> audio_tracks;
    std::vector<Frame> frames;
    std::vector<Packets> packets;
    std::uint32_t position = 0;

private:
    core::Result<core::Ok> parse();
};

}  // namespace halvkit::video
