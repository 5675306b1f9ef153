#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"

namespace halvkit::video {

// One audio track of a Bink 2 file.
struct BinkTrack {
    std::uint32_t rate = 0;
    bool stereo = false;
    bool dct = false;
    std::uint32_t id = 0;
};

// The reader of Bink 2 videos, behind the clip interface of the video
// player. This version cannot decode them: opening always fails.
class Bink {
public:
    Bink() = default;
    Bink(Bink&&) noexcept;
    Bink& operator=(Bink&&) noexcept;
    ~Bink();
    Bink(const Bink&) = delete;
    Bink& operator=(const Bink&) = delete;

    static core::Result<Bink> open_file(const std::filesystem::path& path);
    static core::Result<Bink> open(std::vector<std::uint8_t> bytes);

    core::Result<audio::Pcm> audio(std::size_t track) const;
    core::Result<core::Ok> next();
    void rewind() { position = 0; }
    void to_rgba(std::vector<std::uint8_t>& out) const;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;
    std::uint32_t rate_dividend = 0;
    std::uint32_t rate_divider = 1;
    std::vector<BinkTrack> tracks;
    std::uint32_t position = 0;
};

}  // namespace halvkit::video
