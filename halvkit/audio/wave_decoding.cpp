#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "halvkit/audio/music4_tables.h"
#include "halvkit/audio/sound_decoding.h"
#include "halvkit/core/byte_io.h"

namespace halvkit::audio {

using core::ByteReader;
using core::Error;
using core::ErrorKind;
using core::Result;

namespace {

bool has_id(std::span<const std::uint8_t> bytes, std::uint64_t at, const char (&id)[5]) {
    return bytes.size() >= 4 && at <= bytes.size() - 4 && std::memcmp(bytes.data() + at, id, 4) == 0;
}

// What the chunk walk found; a later chunk of a kind replaces an earlier one.
struct WaveChunks {
    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> data;
};

Format read_format(const core::ByteRecord<16>& fmt) {
    return Format{fmt.u16(0), fmt.u16(2), fmt.u32(4), fmt.u16(12), fmt.u16(14)};
}

// The chunks from offset 12 on. A chunk's data is clamped to the bytes that
// follow its header; an odd length is followed by a pad byte, and a padded
// length that runs past the end ends the walk.
WaveChunks walk_chunks(std::span<const std::uint8_t> bytes) {
    const ByteReader reader(bytes);
    WaveChunks found;
    std::uint64_t at = 12;
    while (reader.size() - at >= 8) {
        const std::uint64_t length = *reader.u32_at(at + 4);
        const std::uint64_t start = at + 8;
        const std::uint64_t left = reader.size() - start;
        const std::uint64_t kept = std::min(length, left);
        if (has_id(bytes, at, "fmt ")) {
            if (kept >= 16) found.format = read_format(*reader.record_at<16>(start));
        } else if (has_id(bytes, at, "data")) {
            found.data = *reader.bytes_at(start, kept);
        }
        const std::uint64_t padded = length + (length & 1u);
        if (padded > left) break;
        at = start + padded;
    }
    return found;
}

Error unsupported_channels() {
    return Error{ErrorKind::unsupported, "WAVE: unsupported channels or rate"};
}

bool usable_layout(const Format& format) {
    return (format.channels == 1 || format.channels == 2) && format.rate != 0;
}

// The little-endian 16-bit samples of a byte span, one by one, so that a
// vector is made of them in one pass, without first filling it with zeros.
struct LittleEndian16 {
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::int16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::int16_t;

    const std::uint8_t* at;

    std::int16_t operator*() const { return static_cast<std::int16_t>(at[0] | at[1] << 8); }
    LittleEndian16& operator++() {
        at += 2;
        return *this;
    }
    LittleEndian16 operator++(int) {
        LittleEndian16 before = *this;
        at += 2;
        return before;
    }
    bool operator==(const LittleEndian16&) const = default;
};

// One entry per step index and code: the signed difference as two halves of
// its sign, each within 16 bits, and the next index times 16, which is the
// next row's offset. Adding the halves one after the other with 16-bit
// saturation gives the predictor clamped as the whole difference would.
struct Music4Move {
    std::int16_t first_half;
    std::int16_t second_half;
    std::uint32_t next_row;
};

constexpr std::array<Music4Move, 89 * 16> kMusic4Moves = [] {
    std::array<Music4Move, 89 * 16> table{};
    for (std::size_t index = 0; index < kMusic4Steps.size(); ++index) {
        for (unsigned code = 0; code < 16; ++code) {
            const std::int32_t next =
                std::clamp(static_cast<std::int32_t>(index) + kMusic4IndexMoves[code], 0, kMusic4LastIndex);
            const std::int32_t difference = music4_difference(kMusic4Steps[index], code);
            const std::int32_t half = difference / 2;
            table[index * 16 + code] = {static_cast<std::int16_t>(half),
                                        static_cast<std::int16_t>(difference - half),
                                        static_cast<std::uint32_t>(next) * 16};
        }
    }
    return table;
}();

#if defined(__SSE2__)

// Both channels' predictors in the two low 16-bit lanes of a register, so
// that one saturating add per half moves both; the step indexes stay scalar.
void decode_music4_bytes(std::span<const std::uint8_t> data, std::int16_t* out) {
    std::uint32_t left_row = 0;
    std::uint32_t right_row = 0;
    __m128i predictors = _mm_setzero_si128();
    for (const std::uint8_t byte : data) {
        const Music4Move& left = kMusic4Moves[left_row + (byte >> 4)];
        const Music4Move& right = kMusic4Moves[right_row + (byte & 15u)];
        left_row = left.next_row;
        right_row = right.next_row;
        std::int32_t left_halves = 0;
        std::int32_t right_halves = 0;
        std::memcpy(&left_halves, &left.first_half, 4);
        std::memcpy(&right_halves, &right.first_half, 4);
        // Lanes: left first half, right first half, left second, right second.
        const __m128i halves =
            _mm_unpacklo_epi16(_mm_cvtsi32_si128(left_halves), _mm_cvtsi32_si128(right_halves));
        predictors = _mm_adds_epi16(predictors, halves);
        predictors = _mm_adds_epi16(predictors, _mm_srli_epi64(halves, 32));
        const std::int32_t frame = _mm_cvtsi128_si32(predictors);
        std::memcpy(out, &frame, 4);
        out += 2;
    }
}

#else

void decode_music4_bytes(std::span<const std::uint8_t> data, std::int16_t* out) {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::uint32_t left_row = 0;
    std::uint32_t right_row = 0;
    const auto add = [](std::int32_t predictor, const Music4Move& move) {
        return std::clamp(predictor + move.first_half + move.second_half, -32768, 32767);
    };
    for (const std::uint8_t byte : data) {
        const Music4Move& l = kMusic4Moves[left_row + (byte >> 4)];
        const Music4Move& r = kMusic4Moves[right_row + (byte & 15u)];
        left_row = l.next_row;
        right_row = r.next_row;
        left = add(left, l);
        right = add(right, r);
        out[0] = static_cast<std::int16_t>(left);
        out[1] = static_cast<std::int16_t>(right);
        out += 2;
    }
}

#endif

}  // namespace

Result<Pcm> decode_sound(std::span<const std::uint8_t> bytes, std::uint64_t most_seconds) {
    if (has_id(bytes, 0, "OggS")) return decode_vorbis(bytes, most_seconds);
    if (has_id(bytes, 0, "fLaC")) return decode_flac(bytes, most_seconds);
    if (has_id(bytes, 0, "RIFF")) return decode_wav(bytes);
    return Error{ErrorKind::unsupported, "not a sound file (WAV, Ogg Vorbis or FLAC)"};
}

Result<Pcm> decode_wav(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !has_id(bytes, 0, "RIFF") || !has_id(bytes, 8, "WAVE")) {
        return Error{ErrorKind::damaged, "not a RIFF WAVE file"};
    }
    const WaveChunks chunks = walk_chunks(bytes);
    if (!chunks.format || !chunks.data) return Error{ErrorKind::damaged, "WAVE without fmt or data chunk"};
    const Format& format = *chunks.format;
    if (!usable_layout(format)) return unsupported_channels();
    if (format.tag != 1) {
        return Error{ErrorKind::unsupported, "WAVE: encoding " + std::to_string(format.tag) + ", " +
                                                 std::to_string(format.bits) + " bit"};
    }
    if (format.channels == 2 && format.bits == 4) return decode_music4(format, *chunks.data);
    return decode_pcm(format, *chunks.data);
}

Pcm decode_music4(const Format& format, std::span<const std::uint8_t> data) {
    Pcm pcm{format.rate, 2, std::vector<std::int16_t>(data.size() * 2)};
    decode_music4_bytes(data, pcm.samples.data());
    return pcm;
}

Result<Pcm> decode_pcm(const Format& format, std::span<const std::uint8_t> data) {
    if (!usable_layout(format)) return unsupported_channels();
    Pcm pcm{format.rate, static_cast<std::uint8_t>(format.channels), {}};
    if (format.bits == 16) {
        std::size_t count = data.size() / 2;
        count -= count % format.channels;
        pcm.samples.assign(LittleEndian16{data.data()}, LittleEndian16{data.data() + 2 * count});
    } else if (format.bits == 8) {
        const std::size_t count = data.size() - data.size() % format.channels;
        pcm.samples.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            pcm.samples[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
        }
    } else {
        return Error{ErrorKind::unsupported, "WAVE: " + std::to_string(format.bits) + "-bit PCM"};
    }
    return pcm;
}

}  // namespace halvkit::audio
