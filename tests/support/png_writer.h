/*
 * Builds PNG files in memory as byte vectors. A picture starts as a zeroed `Raw` from `blank`,
 * takes its samples through `set`, and goes to `make_png`, which filters the rows, deflates them
 * into one stream and cuts that across IDAT chunks. `chunk`, `ihdr` and `file_of` also work alone,
 * so a caller can assemble a file from chunks of its own choosing. Nothing here checks that depth,
 * colour type or sizes make a legal PNG.
 */
#pragma once

// A PNG writer of the tests' own, independent of the kit: it lays out the
// chunks, applies any mix of row filters and packs with zlib itself, so the
// kit's decoder is checked (and measured) on files it did not write.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace tavro_test::png {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Most significant byte first, the order PNG uses for its integers: 0x01020304 becomes 01 02 03
// 04.
inline void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk with its length and a CRC from zlib (not the kit's).
inline Bytes chunk(std::string_view type, const Bytes& data) {
    Bytes out;
    // The length counts the data alone, while the CRC below covers the type and the data.
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(::crc32(0, body.data(), static_cast<uInt>(body.size()))));
    return out;
}

inline Bytes file_of(const std::vector<Bytes>& chunks) {
    Bytes out(std::begin(kSignature), std::end(kSignature));
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// The parameter order is not the byte order: interlace comes first among the defaults but is
// written last.
inline Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour_type,
                  std::uint8_t interlace = 0, std::uint8_t compression = 0, std::uint8_t filter = 0) {
    Bytes d;
    put32(d, w);
    put32(d, h);
    d.insert(d.end(), {depth, colour_type, compression, filter, interlace});
    return chunk("IHDR", d);
}

// A zlib stream of the data; empty should zlib fail.
inline Bytes deflated(const Bytes& raw, int level = 9) {
    // Starts as the worst-case size, which the buffer needs; compress2 then replaces it with the
    // size used.
    uLongf length = compressBound(raw.size());
    Bytes out(length);
    if (compress2(out.data(), &length, raw.data(), raw.size(), level) != Z_OK) return {};
    out.resize(length);
    return out;
}

inline unsigned channels_of(std::uint8_t colour_type) {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// Unfiltered image data: packed rows of samples, as the PNG standard lays them out.
struct Raw {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 8;
    std::uint8_t colour_type = 6;
    Bytes rows;

    // Rounded up to whole bytes, as each row starts on a new byte: 3 samples of 4 bits are 12
    // bits, so 2 bytes.
    std::size_t row_bytes() const { return (std::size_t{width} * channels_of(colour_type) * depth + 7) / 8; }
    // The distance in bytes to the matching byte of the pixel on the left, at least 1 when pixels
    // are smaller than a byte.
    std::size_t unit() const { return std::max<std::size_t>(1, channels_of(colour_type) * depth / 8); }

    // `index` counts samples, not pixels: channel c of pixel x is at x * channels + c. `value`
    // must fit in `depth` bits, or below 8 bits it spills into neighbouring samples.
    void set(std::uint32_t y, std::size_t index, std::uint32_t value) {
        std::uint8_t* row = rows.data() + y * row_bytes();
        if (depth == 16) {
            row[2 * index] = static_cast<std::uint8_t>(value >> 8);
            row[2 * index + 1] = static_cast<std::uint8_t>(value);
        } else if (depth == 8) {
            row[index] = static_cast<std::uint8_t>(value);
        } else {
            const std::size_t bit = index * depth;
            // The leftmost sample sits in the highest bits: at depth 2, index 5 starts at bit 10,
            // so it goes into byte 1 with shift 4 and mask 0x30.
            const unsigned shift = 8 - depth - bit % 8;
            const unsigned mask = ((1u << depth) - 1) << shift;
            row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | (value << shift));
        }
    }
};

inline Raw blank(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour_type) {
    Raw raw{w, h, depth, colour_type, {}};
    raw.rows.assign(raw.row_bytes() * h, 0);
    return raw;
}

// Picks the neighbour nearest to a + b - c. Ties go to a, then b; a decoder must use the same
// order to undo the filter.
inline std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The rows with a filter byte each; filter_of(y) picks each row's filter.
template <typename FilterOf>
Bytes filtered(const Raw& raw, FilterOf filter_of) {
    const std::size_t n = raw.row_bytes();
    const std::size_t unit = raw.unit();
    const Bytes zeros(n);
    Bytes out;
    out.reserve((n + 1) * raw.height);
    for (std::uint32_t y = 0; y < raw.height; ++y) {
        const std::uint8_t* row = raw.rows.data() + y * n;
        // The first row has no row above it, so it is predicted from zeros.
        const std::uint8_t* up = y == 0 ? zeros.data() : row - n;
        const int filter = filter_of(y);
        out.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < n; ++i) {
            // Neighbours come from the unfiltered rows, since a decoder has already restored those
            // bytes when it needs them.
            const int a = i >= unit ? row[i - unit] : 0;
            const int b = up[i];
            const int c = i >= unit ? up[i - unit] : 0;
            int predicted = 0;
            switch (filter) {
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    // Summed as int, so 200 and 100 give 150 without wrapping at 8 bits.
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = paeth(a, b, c);
                    break;
                default:
                    break;
            }
            // The difference wraps modulo 256: 5 predicted as 10 is stored as 251.
            out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
        }
    }
    return out;
}

struct Options {
    int filter = 0;  // 0 to 4, or -1 for all five in turn
    // Must be at least 1, as the stream's size is divided by it.
    int idat_parts = 1;
    Bytes plte;
    // An empty value still writes a tRNS chunk without data; only nullopt leaves it out.
    std::optional<Bytes> trns;
    // When not empty, row y takes filter pattern[y % size] instead.
    std::vector<int> pattern = {};
    int level = 9;
};

// A PNG file written by the test itself.
inline Bytes make_png(const Raw& raw, const Options& options = {}) {
    const Bytes packed =
        deflated(filtered(raw,
                          [&](std::uint32_t y) {
                              if (!options.pattern.empty()) {
                                  return options.pattern[y % options.pattern.size()];
                              }
                              return options.filter < 0 ? static_cast<int>(y % 5) : options.filter;
                          }),
                 options.level);
    std::vector<Bytes> chunks{ihdr(raw.width, raw.height, raw.depth, raw.colour_type)};
    // The standard wants PLTE before tRNS, and both before the first IDAT.
    if (!options.plte.empty()) chunks.push_back(chunk("PLTE", options.plte));
    if (options.trns) chunks.push_back(chunk("tRNS", *options.trns));
    // The added 1 keeps the step above zero and the chunks within `idat_parts`: 10 bytes in 4
    // parts give 3, 3, 3 and 1, but in 5 parts only four chunks.
    const std::size_t part = packed.size() / static_cast<std::size_t>(options.idat_parts) + 1;
    for (std::size_t at = 0; at < packed.size(); at += part) {
        const std::size_t end = std::min(packed.size(), at + part);
        chunks.push_back(chunk("IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(at),
                                             packed.begin() + static_cast<std::ptrdiff_t>(end))));
    }
    chunks.push_back(chunk("IEND", {}));
    return file_of(chunks);
}

}  // namespace tavro_test::png
