#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <vector>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"
#include "halvkit/video/bink/bink2_video.h"

namespace halvkit::video {

// One audio track of a Bink 2 file.
struct BinkTrack {
    std::uint32_t rate = 0;
    bool stereo = false;
    bool dct = false;
    std::uint32_t id = 0;
};

// A reader of Bink 2 videos (revisions g to n): the header and frame index
// are checked and kept, frames are read one at a time and decoded forwards,
// the picture is converted to RGBA on request, and whole audio tracks are
// decoded at once. Every error message begins with "Bink: ", or with the
// decoders' "Bink 2: " and "Bink audio: ".
class Bink {
public:
    static constexpr std::size_t kHeaderSize = 44;

    Bink();
    Bink(Bink&&) noexcept;
    Bink& operator=(Bink&&) noexcept;
    ~Bink();
    Bink(const Bink&) = delete;
    Bink& operator=(const Bink&) = delete;

    // Reads the header and the frame index; the frames stay in the file,
    // which stays open.
    static core::Result<Bink> open_file(const std::filesystem::path& path);
    // The same over a whole file in memory, which the reader keeps.
    static core::Result<Bink> open(std::vector<std::uint8_t> bytes);

    // Valid until the next call.
    core::Result<std::span<const std::uint8_t>> frame_bytes(std::uint32_t index) const;
    // Where the video data begins, after one audio packet per track.
    core::Result<std::size_t> skip_audio(std::span<const std::uint8_t> frame) const;
    // Decodes frame `position`; a failure leaves `position` where it was.
    core::Result<core::Ok> next();
    void rewind() { position = 0; }
    void to_rgba(std::vector<std::uint8_t>& out) const;
    // A whole track as signed 16-bit samples at its rate; past the last
    // track an empty mono sound.
    core::Result<audio::Pcm> audio(std::size_t track) const;

    std::vector<std::uint8_t> data;
    mutable std::ifstream file;
    mutable std::vector<std::uint8_t> frame_buffer;
    char revision = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;
    std::uint32_t rate_dividend = 0;
    std::uint32_t rate_divider = 1;
    std::uint32_t video_flags = 0;
    std::vector<BinkTrack> tracks;
    std::vector<std::uint64_t> frame_offsets;
    std::vector<std::uint32_t> frame_sizes;
    std::vector<bool> key_frames;
    std::uint32_t position = 0;
    std::unique_ptr<bink::Bink2Video> video;

private:
    core::Result<core::Ok> parse(std::span<const std::uint8_t> bytes, std::uint64_t file_size);
};

}  // namespace halvkit::video
