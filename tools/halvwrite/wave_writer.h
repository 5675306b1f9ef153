#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// One chunk of a RIFF WAVE file. The length written is the data's unless
// `declared` says otherwise (beyond the file's end, say); odd data is
// followed by a pad byte unless `pad` is off.
struct WaveChunk {
    std::string id;  // four characters
    Bytes data;
    std::optional<std::uint32_t> declared;
    bool pad = true;
};

// The 16 bytes of a "fmt " chunk: tag, channels, rate, bytes a second,
// block align and bits per sample.
WaveChunk wave_format_chunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                            std::uint16_t bits);
WaveChunk wave_data_chunk(Bytes data);
// "RIFF", the length of what follows, "WAVE" and the chunks in order.
Bytes riff_wave(const std::vector<WaveChunk>& chunks);

// Little-endian 16-bit samples.
Bytes pcm16_bytes(std::span<const std::int16_t> samples);
// Plain PCM files, samples interleaved.
Bytes wave_pcm16(std::uint32_t rate, std::uint16_t channels, std::span<const std::int16_t> samples);
Bytes wave_pcm8(std::uint32_t rate, std::uint16_t channels, std::span<const std::uint8_t> samples);

// The installation's 4-bit stereo music: for each sample the code whose
// decoded value lands nearest it, following the decoder's predictor and step
// index per channel; one byte a frame, the left code in the high nibble.
Bytes encode_music4(std::span<const std::int16_t> stereo);
// In a file that declares plain PCM of 2 channels and 4 bits.
Bytes wave_music4(std::uint32_t rate, std::span<const std::int16_t> stereo);

// A sine tone of `amplitude` (of full scale) in every channel, interleaved.
std::vector<std::int16_t> tone16(double hz, std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                 double amplitude);
// The same as unsigned 8-bit samples around 128.
std::vector<std::uint8_t> tone8(double hz, std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                double amplitude);

}  // namespace halvwrite
