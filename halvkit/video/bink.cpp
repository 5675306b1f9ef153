/*
 * Opens a KB2 container, checks its header and frame index once, and then serves frames, pictures
 * and sound from the tables kept. Both ways of opening end in the same parse; afterwards frame
 * bytes come from the open stream or from the buffer in memory. A frame holds one length-prefixed
 * packet per audio track and then the video data, so decoding a picture first walks over the
 * sound. Pictures depend on the order of calls, as `position` moves on by one per decoded frame,
 * while audio runs through the frames without touching it.
 */
#include "halvkit/video/bink.h"

#include <algorithm>
#include <array>
#include <string>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "halvkit/video/bink/bink_audio.h"

namespace halvkit::video {

namespace {

using core::Error;
using core::ErrorKind;

// Bounds on what a header may claim, checked before tables or planes are sized from it. Sides are
// in pixels, a frame's duration is in microseconds, and samples are counted over all channels of a
// track.
constexpr std::uint32_t kBinkMostSide = 4096;
constexpr std::uint32_t kBinkMostFrames = 1'000'000;
constexpr std::uint64_t kBinkMostFrameUs = 1'000'000;
constexpr std::uint32_t kBinkMostTracks = 256;
constexpr std::uint64_t kBinkMostSamples = 67'108'864;

Error bink_failure(ErrorKind kind, std::string text) {
    return Error{kind, "Bink: " + std::move(text)};
}

// Revisions i, j, k and n have one more header word.
std::uint64_t header_size(char revision) {
    return revision == 'i' || revision == 'j' || revision == 'k' || revision == 'n' ? 48 : 44;
}

// Microseconds per frame, rounded down: dividend 30000 and divider 1001 give 1001000000 / 30000 =
// 33366. The product is taken in 64 bits because it would not fit 32.
std::uint64_t frame_us_of(std::uint32_t dividend, std::uint32_t divider) {
    if (dividend == 0) return 0;
    return std::uint64_t{divider} * 1'000'000 / dividend;
}

// Walks over one audio packet per track, handing each to `each` (its track
// and its bytes after the length); the offset after the last is where the
// video data begins.
template <typename Each>
core::Result<std::size_t> walk_packets(std::span<const std::uint8_t> frame, std::size_t count, Each&& each) {
    const core::ByteReader packets(frame);
    std::size_t at = 0;
    for (std::size_t t = 0; t < count; ++t) {
        // A length that could be read means that at + 4 lies within the frame, so the subtraction
        // below cannot wrap; a packet may fill the frame exactly.
        const std::optional<std::uint32_t> length = packets.u32_at(at);
        if (!length || *length > frame.size() - at - 4)
            return bink_failure(ErrorKind::damaged, "audio packet past the frame");
        // The callback ends the walk by returning false, as the one in audio() does when a track
        // outgrows its limit.
        if (!each(t, frame.subspan(at + 4, *length)))
            return bink_failure(ErrorKind::damaged, "more sound than the video lasts");
        at += 4 + std::size_t{*length};
    }
    return at;
}

// The terms of the colour conversion for every sample value (the rounding
// term in the chroma ones), and the clamp to 0..255 of every sum they make
// after the shift.
struct Colours {
    // Added to a shifted sum to make it an index: -1024 becomes 0 and 1023 becomes 2047.
    static constexpr std::int32_t kOffset = 1024;
    std::array<std::int32_t, 256> luma{};
    std::array<std::int32_t, 256> red{};
    std::array<std::int32_t, 256> green_u{};
    std::array<std::int32_t, 256> green_v{};
    std::array<std::int32_t, 256> blue{};
    std::array<std::uint8_t, 2 * kOffset> clamped{};
};

// Fills the tables at compile time in 16.16 fixed point: 76309 / 65536 is about 1.164, which
// stretches luma 16..235 to 0..255. The rounding half, 32768, must enter each channel once, so
// green has it in green_u alone. Luma 235 with neutral chroma 128 gives 76309 * 219 + 32768 =
// 16744439, which shifted by 16 is 255.
constexpr Colours make_colours() {
    Colours c;
    for (std::int32_t i = 0; i < 256; ++i) {
        const auto at = static_cast<std::size_t>(i);
        c.luma[at] = 76309 * (i - 16);
        c.red[at] = 104597 * (i - 128) + 32768;
        c.green_u[at] = -25675 * (i - 128) + 32768;
        c.green_v[at] = -53279 * (i - 128);
        c.blue[at] = 132201 * (i - 128) + 32768;
    }
    for (std::int32_t v = -Colours::kOffset; v < Colours::kOffset; ++v)
        c.clamped[static_cast<std::size_t>(v + Colours::kOffset)] = static_cast<std::uint8_t>(v < 0     ? 0
                                                                                              : v > 255 ? 255
                                                                                                        : v);
    return c;
}

// Luma and chroma sums stay within ±600 after the shift.
constexpr Colours kColours = make_colours();

}  // namespace

Bink::Bink() = default;
Bink::Bink(Bink&&) noexcept = default;
Bink& Bink::operator=(Bink&&) noexcept = default;
Bink::~Bink() = default;

// Reads in two steps: the fixed 44 bytes, then as much as the counts in them say the tables take.
// The bytes read go through parse and are dropped; the stream is kept for the frames.
core::Result<Bink> Bink::open_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return bink_failure(ErrorKind::not_found, "cannot open " + core::path_to_utf8(path.filename()));
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return bink_failure(ErrorKind::io, "cannot determine the file size");
    in.seekg(0, std::ios::beg);
    const auto size = static_cast<std::uint64_t>(length);
    // A shorter file gives a shorter head, which parse then refuses as too short.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize)));
    if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
        return bink_failure(ErrorKind::io, "cannot read the header");
    if (head.size() == kHeaderSize) {
        const core::ByteReader header(head);
        // Capped one past the limits, so that wild counts cannot ask for more than about 4 MB
        // here; parse reads the uncapped counts again and refuses them.
        const std::uint64_t frames = std::min<std::uint64_t>(*header.u32_at(8), kBinkMostFrames + 1);
        const std::uint64_t count = std::min<std::uint64_t>(*header.u32_at(40), kBinkMostTracks + 1);
        const std::uint64_t needed = std::min<std::uint64_t>(
            size, header_size(static_cast<char>(head[3])) + 4 * frames + 12 * count + 4);
        if (needed > kHeaderSize) {
            // resize keeps the 44 bytes already read, and the stream stands right behind them.
            head.resize(static_cast<std::size_t>(needed));
            if (!in.read(reinterpret_cast<char*>(head.data() + kHeaderSize),
                         static_cast<std::streamsize>(needed - kHeaderSize)))
                return bink_failure(ErrorKind::io, "cannot read the frame index");
        }
    }
    Bink bink;
    // parse gets the size of the whole file, not of the head, to find where the last frame ends.
    HALVKIT_TRY(std::ignore, bink.parse(head, size));
    // The open stream is what makes frame_bytes read from the file instead of from `data`.
    bink.file = std::move(in);
    return bink;
}

core::Result<Bink> Bink::open(std::vector<std::uint8_t> bytes) {
    Bink bink;
    bink.data = std::move(bytes);
    HALVKIT_TRY(std::ignore, bink.parse(bink.data, bink.data.size()));
    return bink;
}

// Fills the fields from the header and tables; `bytes` may be just the start of a file of
// `file_size` bytes. Each length check comes before the reads it covers, which is why the results
// of u16_at and u32_at are used without a test.
core::Result<core::Ok> Bink::parse(std::span<const std::uint8_t> bytes, std::uint64_t file_size) {
    if (bytes.size() < kHeaderSize) return bink_failure(ErrorKind::damaged, "file too short");
    const core::ByteReader in(bytes);
    if (bytes[0] != 'K' || bytes[1] != 'B' || bytes[2] != '2') {
        if (bytes[0] == 'B' && bytes[1] == 'I' && bytes[2] == 'K')
            return bink_failure(ErrorKind::damaged, "Bink 1 videos are not supported");
        return bink_failure(ErrorKind::damaged, "no KB2 signature");
    }
    const auto letter = static_cast<char>(bytes[3]);
    const std::uint32_t stored_size = *in.u32_at(4);
    width = *in.u32_at(20);
    height = *in.u32_at(24);
    frame_count = *in.u32_at(8);
    if (width < 1 || width > kBinkMostSide || height < 1 || height > kBinkMostSide || frame_count < 1 ||
        frame_count > kBinkMostFrames)
        return bink_failure(ErrorKind::damaged, "implausible size or frame count");
    rate_dividend = *in.u32_at(28);
    rate_divider = *in.u32_at(32);
    // A frame must last from 1 microsecond to 1 second. The first comparison catches durations
    // that would round down to 0, the second the long ones.
    const std::uint64_t divider_us = std::uint64_t{rate_divider} * 1'000'000;
    if (rate_dividend == 0 || rate_divider == 0 || divider_us < rate_dividend ||
        divider_us / rate_dividend > kBinkMostFrameUs)
        return bink_failure(ErrorKind::damaged, "implausible frame rate");
    if (letter < 'g' || letter > 'n')
        return bink_failure(ErrorKind::damaged,
                            std::string("revision ") + letter + " is not supported (only g to n)");
    revision = letter;
    video_flags = *in.u32_at(36);
    const std::uint32_t count = *in.u32_at(40);
    if (count > kBinkMostTracks)
        return bink_failure(ErrorKind::damaged, "implausible number of audio tracks");

    // Three arrays of 4 bytes per track follow the header: one not read here, then rate and flags,
    // then the ids. The frame index begins after them, so with 2 tracks and a 48-byte header it is
    // at 48 + 24 = 72.
    const std::uint64_t tables = header_size(revision);
    const std::uint64_t index = tables + 12 * std::uint64_t{count};
    if (bytes.size() < index + 4 * std::uint64_t{frame_count})
        return bink_failure(ErrorKind::damaged, "file too short for its frame index");
    tracks.clear();
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::uint64_t at = tables + 4 * std::uint64_t{count} + 4 * std::uint64_t{t};
        BinkTrack track;
        track.rate = *in.u16_at(at);
        const std::uint16_t flags = *in.u16_at(at + 2);
        track.dct = (flags & 0x1000) != 0;
        track.stereo = (flags & 0x2000) != 0;
        track.id = *in.u32_at(tables + 8 * std::uint64_t{count} + 4 * std::uint64_t{t});
        if (track.rate == 0)
            return bink_failure(ErrorKind::damaged, "audio track " + std::to_string(t) + " has no rate");
        tracks.push_back(track);
    }

    // The stored size leaves out the first 8 bytes of the file. Taking the smaller value makes a
    // file that was cut short fail the index check below instead of a later read.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{stored_size} + 8, file_size);
    frame_offsets.assign(frame_count, 0);
    frame_sizes.assign(frame_count, 0);
    key_frames.assign(frame_count, false);
    for (std::uint32_t i = 0; i < frame_count; ++i) {
        // The lowest bit marks a key frame and the rest is the offset: 0x1001 is a key frame at
        // 0x1000. The bit has to be masked off the following entry too, or the size would be one
        // too large.
        const std::uint32_t entry = *in.u32_at(index + 4 * std::uint64_t{i});
        const std::uint64_t offset = entry & ~1u;
        const std::uint64_t following =
            i + 1 < frame_count ? *in.u32_at(index + 4 * (std::uint64_t{i} + 1)) & ~1u : end;
        // Offsets must rise strictly and stay within `end`, so no frame is empty and frame_bytes
        // can rely on the stored ranges.
        if (following <= offset || following > end)
            return bink_failure(ErrorKind::damaged, "damaged frame index at frame " + std::to_string(i));
        frame_offsets[i] = offset;
        frame_sizes[i] = static_cast<std::uint32_t>(following - offset);
        // The first frame counts as a key frame whatever its bit says, as there is no picture
        // before it.
        key_frames[i] = i == 0 || (entry & 1) != 0;
    }
    video = std::make_unique<bink::Bink2Video>(static_cast<std::int32_t>(width),
                                               static_cast<std::int32_t>(height), revision, video_flags);
    position = 0;
    return core::Ok{};
}

// In file mode the span points into frame_buffer, which next() and audio() refill through this
// method. Although const, calls share that buffer and the stream's position, so they must not run
// at the same time on one reader.
core::Result<std::span<const std::uint8_t>> Bink::frame_bytes(std::uint32_t index) const {
    if (index >= frame_sizes.size())
        return bink_failure(ErrorKind::damaged, "frame " + std::to_string(index) + " past the end");
    const std::uint32_t size = frame_sizes[index];
    if (file.is_open()) {
        frame_buffer.resize(size);
        // Drops the failure state an earlier read may have left, which would otherwise make this
        // seek and read fail as well.
        file.clear();
        file.seekg(static_cast<std::streamoff>(frame_offsets[index]));
        if (!file ||
            !file.read(reinterpret_cast<char*>(frame_buffer.data()), static_cast<std::streamsize>(size)))
            return bink_failure(ErrorKind::io, "cannot read frame " + std::to_string(index));
        return std::span<const std::uint8_t>(frame_buffer);
    }
    const auto view = core::ByteReader(data).bytes_at(frame_offsets[index], size);
    if (!view) return bink_failure(ErrorKind::damaged, "frame " + std::to_string(index) + " past the end");
    return *view;
}

core::Result<std::size_t> Bink::skip_audio(std::span<const std::uint8_t> frame) const {
    return walk_packets(frame, tracks.size(),
                        [](std::size_t, std::span<const std::uint8_t>) { return true; });
}

// Reads the frame, steps over its sound and decodes the rest into the planes of `video`. With
// nothing opened frame_count is 0, so the first check returns before `video` is used.
core::Result<core::Ok> Bink::next() {
    if (position >= frame_count) return bink_failure(ErrorKind::invalid, "no more frames");
    HALVKIT_TRY(const std::span<const std::uint8_t> frame, frame_bytes(position));
    HALVKIT_TRY(const std::size_t start, skip_audio(frame));
    auto decoded = video->decode(frame.subspan(start), key_frames[position]);
    if (!decoded.ok()) {
        Error error = std::move(decoded).error();
        error.message += " (frame " + std::to_string(position) + ")";
        return error;
    }
    ++position;
    return core::Ok{};
}

// Converts the decoder's current planes, with chroma stored at half the width and height, into
// tightly packed rows of 4 bytes per pixel.
void Bink::to_rgba(std::vector<std::uint8_t>& out) const {
    out.resize(std::size_t{width} * 4 * height);
    if (video == nullptr) {
        // Nothing opened: a black picture of the size.
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    const bink::Plane& luma = video->current[0];
    const bink::Plane& u_plane = video->current[1];
    const bink::Plane& v_plane = video->current[2];
    const bink::Plane& alpha = video->current[3];
    const Colours& c = kColours;
    std::uint8_t* to = out.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* ys = luma.data.data() + std::size_t{y} * static_cast<std::size_t>(luma.stride);
        const std::uint8_t* us =
            u_plane.data.data() + std::size_t{y / 2} * static_cast<std::size_t>(u_plane.stride);
        const std::uint8_t* vs =
            v_plane.data.data() + std::size_t{y / 2} * static_cast<std::size_t>(v_plane.stride);
        const std::uint8_t* as =
            alpha.data.empty() ? nullptr
                               : alpha.data.data() + std::size_t{y} * static_cast<std::size_t>(alpha.stride);
        // Two pixels share their chroma samples.
        for (std::uint32_t x = 0; x < width; x += 2) {
            const std::int32_t red = c.red[vs[x / 2]];
            const std::int32_t green = c.green_u[us[x / 2]] + c.green_v[vs[x / 2]];
            const std::int32_t blue = c.blue[us[x / 2]];
            // With an odd width the last pair is a single pixel: for width 5, x runs 0, 2, 4 and
            // the last round writes one.
            const std::uint32_t pair = std::min(width - x, 2u);
            for (std::uint32_t i = 0; i < pair; ++i, to += 4) {
                const std::int32_t l = c.luma[ys[x + i]];
                to[0] = c.clamped[((l + red) >> 16) + Colours::kOffset];
                to[1] = c.clamped[((l + green) >> 16) + Colours::kOffset];
                to[2] = c.clamped[((l + blue) >> 16) + Colours::kOffset];
                // Without an alpha plane the picture is opaque.
                to[3] = as != nullptr ? as[x + i] : 255;
            }
        }
    }
}

// Decodes one track from the first frame to the last with a decoder of its own, so the playing
// position is unaffected. A frame that cannot be read or walked fails the whole call.
core::Result<audio::Pcm> Bink::audio(std::size_t track) const {
    if (track >= tracks.size()) return audio::Pcm{22050, 1, {}};
    const BinkTrack& chosen = tracks[track];
    const std::uint8_t channels = chosen.stereo ? 2 : 1;
    bink::BinkAudio decoder(chosen.rate, channels, chosen.dct, revision);
    // Sound may outlast the video by one second. 300 frames of 33366 us last 10009 ms, so 44100 Hz
    // stereo may have 88200 * 11009 / 1000 = 970993 samples, both channels counted.
    const std::uint64_t lasts_ms =
        std::uint64_t{frame_count} * frame_us_of(rate_dividend, rate_divider) / 1000;
    const std::uint64_t limit = std::min<std::uint64_t>(
        std::uint64_t{chosen.rate} * channels * (lasts_ms + 1000) / 1000, kBinkMostSamples);
    audio::Pcm pcm{chosen.rate, channels, {}};
    for (std::uint32_t f = 0; f < frame_count; ++f) {
        HALVKIT_TRY(const std::span<const std::uint8_t> frame, frame_bytes(f));
        const auto decoded =
            walk_packets(frame, tracks.size(), [&](std::size_t t, std::span<const std::uint8_t> packet) {
                // Packets of other tracks, and those too short for a 4-byte field, are passed over
                // without ending the walk.
                if (t != track || packet.size() < 4) return true;
                // A packet that fails keeps the samples decoded before its failure.
                std::ignore = decoder.decode(packet, pcm.samples, static_cast<std::size_t>(limit));
                return pcm.samples.size() <= limit;
            });
        if (!decoded.ok()) return decoded.error();
    }
    return pcm;
}

}  // namespace halvkit::video
