#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "halvkit/core/result.h"

namespace mediawrite {

using Bytes = std::vector<std::uint8_t>;

struct VorbisStream {
    std::uint32_t rate = 44100;
    std::uint8_t channels = 1;
    float quality = 0.4f;  // libvorbisenc's variable bit rate quality, -0.1 to 1
    int serial = 1;        // of the Ogg stream; chained files need two
    // Written into the identification header in place of the rate the
    // stream was encoded at (0 Hz, or above what players allow).
    std::optional<std::uint32_t> header_rate = std::nullopt;
};

// An Ogg Vorbis file of `samples`, floats of -1 to 1 interleaved by channel.
halvkit::core::Result<Bytes> vorbis_file(const VorbisStream& stream, std::span<const float> samples);

struct FlacStream {
    std::uint32_t rate = 44100;
    std::uint32_t channels = 1;
    std::uint32_t bits = 16;
    // Put into STREAMINFO after encoding, in place of the rate.
    std::optional<std::uint32_t> streaminfo_rate = std::nullopt;
};

// A FLAC file of `samples`, interleaved, each within the stream's bits.
halvkit::core::Result<Bytes> flac_file(const FlacStream& stream, std::span<const std::int32_t> samples);

}  // namespace mediawrite
