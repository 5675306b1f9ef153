/*
 * Gathers one audio track of a Smacker video into 16-bit samples. Smacker::audio walks the frames
 * through frame_bytes without touching `position` or the picture, steps over palettes and other
 * tracks' chunks, and hands the wanted payloads to append_chunk, which checks the claimed size
 * against a limit drawn from the video's length before it copies or decodes. A compressed chunk
 * brings its own tables and start values, so nothing but the output vector is carried from one to
 * the next.
 */
#include <algorithm>
#include <string>

#include "halvkit/core/byte_io.h"
#include "halvkit/video/smacker.h"

namespace halvkit::video {

namespace {

using core::Error;
using core::ErrorKind;

// No track holds more than this many samples, whatever its chunks claim.
constexpr std::uint64_t kMostSamples = 0x4000000;
constexpr std::uint32_t kMostUnpacked = 0x100000;

Error damaged(const char* text) {
    return Error{ErrorKind::damaged, std::string("Smacker: ") + text};
}

// The video's length plus one second, at the track's rate.
std::uint64_t sample_limit(const Smacker& smacker, const Smacker::AudioTrack& track, std::uint8_t channels) {
    // Counts the samples of both channels together: 100 frames of 100,000 us give 11,000 ms, and
    // at 22050 Hz in stereo 485,100 samples.
    const std::uint64_t ms = std::uint64_t{smacker.frame_count} * smacker.frame_us / 1000 + 1000;
    return std::min(std::uint64_t{track.rate} * ms * channels / 1000, kMostSamples);
}

void append_plain(const Smacker::AudioTrack& track, std::span<const std::uint8_t> payload,
                  std::vector<std::int16_t>& out) {
    if (track.sixteen_bit) {
        for (std::size_t i = 0; i + 1 < payload.size(); i += 2)
            out.push_back(static_cast<std::int16_t>(payload[i] | payload[i + 1] << 8));
        return;
    }
    // Unsigned bytes are centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    for (const std::uint8_t b : payload) out.push_back(static_cast<std::int16_t>((b - 128) * 256));
}

// A chunk of Huffman-coded differences: per channel one byte table (8-bit)
// or two (16-bit, low and high byte), the start values last channel first,
// then the differences channel after channel.
core::Result<core::Ok> append_compressed(const Smacker::AudioTrack& track, std::uint8_t channels,
                                         std::uint32_t unpacked, std::span<const std::uint8_t> stream,
                                         std::vector<std::int16_t>& out) {
    detail::BitReader bits(stream);
    if (bits.bit() == 0) return core::Ok{};
    const bool stereo = bits.bit() != 0;
    const bool sixteen_bit = bits.bit() != 0;
    // The channel count comes from the track, so a chunk that says otherwise would be read with
    // the wrong number of tables.
    if (stereo != track.stereo || sixteen_bit != track.sixteen_bit)
        return damaged("audio chunk does not match its track");
    std::array<ByteTree, 4> tables;
    const std::size_t per_channel = sixteen_bit ? 2 : 1;
    for (std::size_t t = 0; t < per_channel * channels; ++t) {
        if (!read_stored_byte_tree(bits, tables[t])) return damaged("damaged audio tree");
    }
    const std::uint32_t samples = sixteen_bit ? unpacked / 2 : unpacked;
    if (samples < channels) return core::Ok{};
    std::array<std::uint32_t, 2> current{};
    for (std::size_t c = channels; c-- > 0;) {
        if (sixteen_bit) {
            const std::uint32_t high = bits.bits(8);
            current[c] = high << 8 | bits.bits(8);
        } else {
            current[c] = bits.bits(8);
        }
    }
    const auto sample = [sixteen_bit](std::uint32_t v) {
        return sixteen_bit ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                           : static_cast<std::int16_t>((static_cast<std::int32_t>(v) - 128) * 256);
    };
    // The start values are themselves the first samples, so the loop below counts from `channels`.
    for (std::size_t c = 0; c < channels; ++c) out.push_back(sample(current[c]));
    std::size_t c = 0;
    for (std::uint32_t j = channels; j < samples && !bits.overrun(); ++j) {
        if (sixteen_bit) {
            const std::uint32_t low = tables[2 * c].decode(bits);
            const std::uint32_t d = low + 256 * tables[2 * c + 1].decode(bits);
            // Sums wrap at 16 bits, which is how differences go down: 0xFFFF lowers the value by
            // 1. The 8-bit case wraps at 256, so 250 + 10 gives 4.
            current[c] = (current[c] + d) & 0xFFFF;
        } else {
            current[c] = (current[c] + tables[c].decode(bits)) & 0xFF;
        }
        out.push_back(sample(current[c]));
        c = c + 1 == channels ? 0 : c + 1;
    }
    if (bits.overrun()) return damaged("audio chunk cut short");
    return core::Ok{};
}

core::Result<core::Ok> append_chunk(const Smacker::AudioTrack& track, std::uint8_t channels,
                                    std::uint64_t limit, std::span<const std::uint8_t> payload,
                                    std::vector<std::int16_t>& out) {
    const std::size_t t = payload.size();
    std::uint64_t expected = t;
    // A compressed chunk states its unpacked size in bytes in its first four. It is checked before
    // decoding, so a false claim costs no memory; a chunk shorter than that counts as 0 here and
    // is refused below.
    if (track.compressed) expected = t >= 4 ? *core::ByteReader(payload).u32_at(0) : 0;
    if (out.size() + (track.sixteen_bit ? expected / 2 : expected) > limit)
        return damaged("more sound than the video lasts");
    if (!track.compressed) {
        append_plain(track, payload, out);
        return core::Ok{};
    }
    if (t < 4) return damaged("audio chunk too short");
    if (expected > kMostUnpacked) return damaged("audio chunk too large");
    if (t == 4) return core::Ok{};
    return append_compressed(track, channels, static_cast<std::uint32_t>(expected), payload.subspan(4), out);
}

}  // namespace

core::Result<audio::Pcm> Smacker::audio(std::size_t number) const {
    if (number >= kTracks)
        return Error{ErrorKind::invalid, "Smacker: no audio track " + std::to_string(number)};
    const AudioTrack& track = tracks[number];
    audio::Pcm pcm;
    pcm.rate = track.rate;
    pcm.channels = track.stereo ? 2 : 1;
    // An absent track is no error: the result has its rate and channels but no samples.
    if (!track.present) return pcm;
    const std::uint64_t limit = sample_limit(*this, track, pcm.channels);
    for (std::uint32_t f = 0; f < frame_count; ++f) {
        HALVKIT_TRY(const std::span<const std::uint8_t> frame, frame_bytes(f));
        const std::uint8_t type = frame_types[f];
        std::size_t p = 0;
        // This may point past the frame; the test of `p` below then gives no length, and the
        // subtraction that would wrap is not reached.
        if ((type & 1) != 0 && !frame.empty()) p = std::size_t{frame[0]} * 4;
        const core::ByteReader chunks(frame);
        for (std::size_t k = 0; k < kTracks; ++k) {
            if ((type & (2u << k)) == 0) continue;
            const std::optional<std::uint32_t> length = p <= frame.size() ? chunks.u32_at(p) : std::nullopt;
            if (!length || *length < 4 || *length > frame.size() - p)
                return damaged("audio chunk past the frame");
            if (k == number) {
                HALVKIT_TRY(std::ignore, append_chunk(track, pcm.channels, limit,
                                                      frame.subspan(p + 4, *length - 4), pcm.samples));
            }
            p += *length;
        }
    }
    // Drops a sample left without its partner, so 7 stereo samples become 6.
    pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % pcm.channels);
    return pcm;
}

}  // namespace halvkit::video
