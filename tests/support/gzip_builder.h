/*
 * Builds a gzip member in memory: a fixed ten-byte header, the optional fields that are asked for,
 * the deflated data, then a trailer. Each optional field sets its bit in the flag byte, out[3], as
 * it is appended.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/halvwrite/zip_writer.h"

namespace tavro_test {

// A gzip member written from RFC 1952, with each optional header field.
struct GzipTestOptions {
    std::optional<std::vector<std::uint8_t>> extra;  // flag 4
    std::optional<std::string> name;                 // flag 8
    std::optional<std::string> comment;              // flag 16
    bool header_crc = false;                         // flag 2
};

inline std::vector<std::uint8_t> make_gzip(const std::vector<std::uint8_t>& data,
                                           const GzipTestOptions& options = {}) {
    std::vector<std::uint8_t> out = {31, 139, 8, 0, 0, 0, 0, 0, 0, 3};
    if (options.extra) {
        out[3] |= 4;
        // The length takes two bytes, low byte first, so 300 becomes 44, 1; extra must not exceed
        // 65535 bytes.
        out.push_back(static_cast<std::uint8_t>(options.extra->size()));
        out.push_back(static_cast<std::uint8_t>(options.extra->size() >> 8));
        out.insert(out.end(), options.extra->begin(), options.extra->end());
    }
    for (const auto& [flag, text] : {std::pair{8, options.name}, std::pair{16, options.comment}}) {
        // An empty string that is present still sets its flag and writes the zero.
        if (!text) continue;
        out[3] |= static_cast<std::uint8_t>(flag);
        out.insert(out.end(), text->begin(), text->end());
        out.push_back(0);
    }
    if (options.header_crc) {
        // Set before the checksum is taken, which covers the flag byte too; only its low 16 bits
        // are stored.
        out[3] |= 2;
        const auto crc = ::crc32(0, out.data(), static_cast<uInt>(out.size()));
        out.push_back(static_cast<std::uint8_t>(crc));
        out.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    const std::vector<std::uint8_t> body = halvwrite::raw_deflate(data);
    out.insert(out.end(), body.begin(), body.end());
    // Both trailer words describe the uncompressed data; the size wraps modulo 2^32.
    const auto crc = static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
    const auto size = static_cast<std::uint32_t>(data.size());
    for (const std::uint32_t word : {crc, size}) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return out;
}

}  // namespace tavro_test
