#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"

namespace halvkit::video {

// The reader of WebM videos (AV1 pictures, Opus sound), behind the clip
// interface of the video player. This version cannot decode them: opening
// always fails.
class Webm {
public:
    // A usable Opus track: its Matroska track number and channel count.
    struct AudioTrack {
        std::uint64_t number = 0;
        std::uint8_t channels = 0;
    };

    Webm() = default;
    Webm(Webm&&) noexcept;
    Webm& operator=(Webm&&) noexcept;
    ~Webm();
    Webm(const Webm&) = delete;
    Webm& operator=(const Webm&) = delete;

    static core::Result<Webm> open_file(const std::filesystem::path& path);
    static core::Result<Webm> open(std::vector<std::uint8_t> bytes);

    core::Result<audio::Pcm> audio(std::size_t track) const;
    core::Result<core::Ok> next();
    void rewind() { position = 0; }
    void to_rgba(std::vector<std::uint8_t>& out) const;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;
    std::uint64_t frame_us = 0;
    std::vector<AudioTrack> audio_tracks;
    std::uint32_t position = 0;
};

}  // namespace halvkit::video
