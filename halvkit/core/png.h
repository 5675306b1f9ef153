#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::core {

// An image as 8-bit RGBA, rows from top to bottom without padding.
struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Images beyond these are refused from the header, before any pixel memory
// is reserved.
inline constexpr std::uint32_t kPngMaxSide = 16384;
inline constexpr std::uint64_t kPngMaxPixels = 67108864;

// Width and height from the first 33 bytes of a PNG file; no pixels.
Result<PngImage> png_size(std::span<const std::uint8_t> bytes);

// Every non-interlaced colour type and bit depth, converted to 8-bit RGBA
// (16-bit samples keep their high byte). Every chunk's CRC is checked.
Result<PngImage> decode_png(std::span<const std::uint8_t> bytes);

// A complete PNG file of an RGBA image (no row filters, zlib level 6). Bytes
// missing from a too short `rgba` are written as 0.
std::vector<std::uint8_t> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba);

// Refuses a buffer that is not exactly width × height × 4 bytes, then writes
// the encoded file.
Result<Ok> write_png_rgba(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> rgba);

namespace detail {
// A zlib stream of stored (uncompressed) blocks: the encoder's way out when
// compression fails.
std::vector<std::uint8_t> zlib_stored_stream(std::span<const std::uint8_t> data);
}  // namespace detail

}  // namespace halvkit::core
