#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// Zip archives written byte by byte from the format, for the sample's
// packages and the tests of the readers: every field can be set to something
// wrong.

// A raw deflate stream (no zlib header), as zip entries and gzip bodies
// carry it, made by zlib itself.
Bytes raw_deflate(std::span<const std::uint8_t> data);

// One entry of an archive.
struct ZipArchiveEntry {
    std::string name;
    Bytes data;
    std::uint16_t method = 8;  // 8 is deflated, anything else is written as it is
    std::uint16_t made_by = 3 << 8 | 20;
    std::uint32_t external = 0100644u << 16;  // a Unix mode in the upper half
    std::uint16_t flags = 0;
    bool descriptor = false;  // sizes and CRC behind the data instead of in the local header
    Bytes local_extra;        // an extra field in the local header
    std::optional<std::uint16_t> local_extra_length;
    std::optional<std::uint32_t> crc, packed_size, size, local_offset;  // in place of the true values
};

struct ZipArchive {
    ZipArchive(std::vector<ZipArchiveEntry> entries_ = {}, std::string comment_ = "")
        : entries(std::move(entries_)), comment(std::move(comment_)) {}

    std::vector<ZipArchiveEntry> entries;
    std::string comment;
    std::optional<std::uint16_t> disk, directory_disk, entries_here, entries_total;
    std::optional<std::uint32_t> directory_size, directory_offset;
};

Bytes make_zip(const ZipArchive& archive);

// A deflated file of the text with the Unix mode.
ZipArchiveEntry zip_file(std::string name, std::string_view text, std::uint32_t mode = 0100644);
// A folder entry ("name/").
ZipArchiveEntry zip_folder(std::string name);

}  // namespace halvwrite
