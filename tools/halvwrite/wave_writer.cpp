/*
 * Builds RIFF WAVE files in memory, from test tones and sample encoding up to the finished
 * container. The file helpers each pair a format chunk with a data chunk and hand both to one
 * container writer, which works out lengths and padding. The 4-bit encoder simulates the decoder
 * as it goes, so its state must pass through the samples in order, separately for each channel.
 */
#include "tools/halvwrite/wave_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "halvkit/audio/music4_tables.h"
#include "halvkit/core/byte_io.h"

namespace halvwrite {

namespace ha = halvkit::audio;
using halvkit::core::ByteWriter;

namespace {

// Shorter ids are filled with spaces and longer ones cut, so the four-byte field keeps its size
// and what follows stays aligned.
void put_id(ByteWriter& w, const std::string& id) {
    for (std::size_t i = 0; i < 4; ++i) w.u8(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

// One channel of the encoder: the decoder's predictor and step index.
struct Music4State {
    std::int32_t predictor = 0;
    std::int32_t index = 0;

    // Tries all 16 codes against the current state and keeps the one with the smallest error; on a
    // tie the lower code stays, as only a strictly smaller miss replaces it. The predictor then
    // takes the decoded value, not the wanted one, so errors do not build up unseen between
    // encoder and decoder.
    std::uint8_t encode(std::int32_t wanted) {
        const std::int32_t step = ha::kMusic4Steps[static_cast<std::size_t>(index)];
        std::uint8_t best = 0;
        std::int32_t best_value = 0;
        // Negative means no candidate yet, so code 0 is accepted whatever its error.
        std::int64_t best_miss = -1;
        for (unsigned code = 0; code < 16; ++code) {
            const std::int32_t value =
                std::clamp(predictor + ha::music4_difference(step, code), -32768, 32767);
            const std::int64_t miss = std::abs(static_cast<std::int64_t>(value) - wanted);
            if (best_miss < 0 || miss < best_miss) {
                best = static_cast<std::uint8_t>(code);
                best_value = value;
                best_miss = miss;
            }
        }
        predictor = best_value;
        // The index must stay within the step table, which the next call reads with it.
        index = std::clamp(index + ha::kMusic4IndexMoves[best], 0, ha::kMusic4LastIndex);
        return best;
    }
};

}  // namespace

WaveChunk wave_format_chunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                            std::uint16_t bits) {
    // Stereo 16-bit gives 2 * 16 / 8 = 4 bytes a frame, stereo 4-bit gives 1. Mono 4-bit would
    // round down to 0 and is raised to 1.
    const std::uint32_t block = std::max<std::uint32_t>(1, std::uint32_t{channels} * bits / 8);
    ByteWriter w;
    w.u16(tag);
    w.u16(channels);
    w.u32(rate);
    w.u32(rate * block);
    w.u16(static_cast<std::uint16_t>(block));
    w.u16(bits);
    return WaveChunk{"fmt ", std::move(w.bytes), std::nullopt, true};
}

WaveChunk wave_data_chunk(Bytes data) {
    return WaveChunk{"data", std::move(data), std::nullopt, true};
}

Bytes riff_wave(const std::vector<WaveChunk>& chunks) {
    ByteWriter body;
    put_id(body, "WAVE");
    for (const WaveChunk& chunk : chunks) {
        put_id(body, chunk.id);
        body.u32(chunk.declared.value_or(static_cast<std::uint32_t>(chunk.data.size())));
        body.append(chunk.data);
        // The pad byte keeps the next chunk on an even offset. It is left out of the chunk's own
        // length but counts in the RIFF length.
        if (chunk.data.size() % 2 == 1 && chunk.pad) body.u8(0);
    }
    ByteWriter file;
    put_id(file, "RIFF");
    // The body is built first because its length precedes it. A 16-byte format chunk and 3 data
    // bytes give 4 + 24 + 12 = 40, in a file of 48 bytes.
    file.u32(static_cast<std::uint32_t>(body.bytes.size()));
    file.append(body.bytes);
    return std::move(file.bytes);
}

Bytes pcm16_bytes(std::span<const std::int16_t> samples) {
    ByteWriter w;
    for (const std::int16_t s : samples) w.u16(static_cast<std::uint16_t>(s));
    return std::move(w.bytes);
}

Bytes wave_pcm16(std::uint32_t rate, std::uint16_t channels, std::span<const std::int16_t> samples) {
    return riff_wave({wave_format_chunk(1, channels, rate, 16), wave_data_chunk(pcm16_bytes(samples))});
}

Bytes wave_pcm8(std::uint32_t rate, std::uint16_t channels, std::span<const std::uint8_t> samples) {
    return riff_wave(
        {wave_format_chunk(1, channels, rate, 8), wave_data_chunk(Bytes(samples.begin(), samples.end()))});
}

Bytes encode_music4(std::span<const std::int16_t> stereo) {
    Bytes codes;
    codes.reserve(stereo.size() / 2);
    Music4State left;
    Music4State right;
    // A last sample without a partner is dropped. Codes 3 and 10 for a frame make the byte 0x3A.
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const std::uint8_t high = left.encode(stereo[i]);
        const std::uint8_t low = right.encode(stereo[i + 1]);
        codes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return codes;
}

Bytes wave_music4(std::uint32_t rate, std::span<const std::int16_t> stereo) {
    return riff_wave({wave_format_chunk(1, 2, rate, 4), wave_data_chunk(encode_music4(stereo))});
}

std::vector<std::int16_t> tone16(double hz, std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                 double amplitude) {
    std::vector<std::int16_t> samples;
    samples.reserve(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // An amplitude of 1 peaks at 32767 either way; above 1 the value may no longer fit 16
        // bits. At 44100 frames a second, 441 Hz repeats every 100 frames.
        const double v =
            std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate) * amplitude * 32767;
        for (std::uint16_t c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
    return samples;
}

std::vector<std::uint8_t> tone8(double hz, std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                double amplitude) {
    std::vector<std::uint8_t> samples;
    samples.reserve(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // Scaling by 127 around 128 keeps full amplitude within 1 to 255.
        const double v =
            std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate) * amplitude * 127;
        for (std::uint16_t c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::uint8_t>(128 + std::lround(v)));
    }
    return samples;
}

}  // namespace halvwrite
