#pragma once

#include <cstdint>
#include <span>

#include "halvkit/audio/pcm.h"
#include "halvkit/core/result.h"

namespace halvkit::audio {

// The most a decoded Ogg Vorbis or FLAC sound holds: 20 minutes at its rate,
// which bounds the memory of one sound (about 200 MB at 44100 Hz stereo).
inline constexpr std::uint64_t kMostSeconds = 1200;
// The highest rate a decoded Ogg Vorbis or FLAC sound may have.
inline constexpr std::uint32_t kHighestRate = 192000;

// A sound file's bytes as a Pcm, by the first four bytes: "RIFF" for WAVE,
// "OggS" for Ogg Vorbis, "fLaC" for FLAC. Never reads past the bytes given.
// An Ogg Vorbis or FLAC sound longer than `most_seconds` (taken within 1 and
// kMostSeconds) is cut there; a caller that keeps less, or a fuzz target
// that reaches the cut within a second, asks for less.
core::Result<Pcm> decode_sound(std::span<const std::uint8_t> bytes,
                               std::uint64_t most_seconds = kMostSeconds);

// A RIFF WAVE file: plain 8- and 16-bit PCM, and the installation's music,
// 4-bit stereo ADPCM in files that declare plain PCM.
core::Result<Pcm> decode_wav(std::span<const std::uint8_t> bytes);

// The installation's 4-bit music: one stereo frame per byte, the high nibble
// the left sample. The format has a non-zero rate.
Pcm decode_music4(const Format& format, std::span<const std::uint8_t> data);

// Plain 8-bit (unsigned) or 16-bit (little-endian signed) PCM.
core::Result<Pcm> decode_pcm(const Format& format, std::span<const std::uint8_t> data);

// The packages' compressed formats, through their reference libraries.
core::Result<Pcm> decode_vorbis(std::span<const std::uint8_t> bytes,
                                std::uint64_t most_seconds = kMostSeconds);
core::Result<Pcm> decode_flac(std::span<const std::uint8_t> bytes, std::uint64_t most_seconds = kMostSeconds);

}  // namespace halvkit::audio
