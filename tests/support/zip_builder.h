/*
 * Builds a zip archive in memory from a description of its entries. make_zip goes over the entries
 * twice: first it writes each local header with its data and notes the offset and the packed
 * bytes, then it writes the central directory from those notes, and the end record closes the
 * archive. An optional field left empty takes the computed value. One that is set replaces just
 * the number written, and the bytes it describes stay as they are.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/raw_deflate.h"

namespace tavro_test {

// Zip archives written byte by byte from the format, for the tests of the
// readers: every field can be set to something wrong.

// One entry of a test archive.
struct ZipTestEntry {
    std::string name;
    std::vector<std::uint8_t> data;
    // The number goes into both headers whatever it is, so an entry can name a method its bytes do
    // not follow.
    std::uint16_t method = 8;  // 8 is deflated, anything else is written as it is
    std::uint16_t made_by = 3 << 8 | 20;
    // The upper 16 bits hold the Unix mode, here a regular file with permissions 0644.
    std::uint32_t external = 0100644u << 16;
    std::uint16_t flags = 0;
    bool descriptor = false;                // sizes and CRC behind the data instead of in the local header
    std::vector<std::uint8_t> local_extra;  // an extra field in the local header
    std::optional<std::uint16_t> local_extra_length;
    // These replace values in the central directory alone; the local header and the descriptor do
    // not take them, so the two places can be made to disagree.
    std::optional<std::uint32_t> crc, packed_size, size, local_offset;
};

struct ZipTestArchive {
    // Not explicit, so a plain vector of entries can be handed to make_zip.
    ZipTestArchive(std::vector<ZipTestEntry> entries_ = {}, std::string comment_ = "")
        : entries(std::move(entries_)), comment(std::move(comment_)) {}

    std::vector<ZipTestEntry> entries;
    std::string comment;
    std::optional<std::uint16_t> disk, directory_disk, entries_here, entries_total;
    std::optional<std::uint32_t> directory_size, directory_offset;
};

struct ZipWriter {
    std::vector<std::uint8_t> out;
    // Low byte first, whatever the host's own order. Bits above the 16th are dropped: 0x12345 is
    // written as 45 23.
    void u16(std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void bytes(const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    void text(std::string_view t) { out.insert(out.end(), t.begin(), t.end()); }
};

inline std::vector<std::uint8_t> make_zip(const ZipTestArchive& archive) {
    ZipWriter w;
    std::vector<std::uint32_t> offsets;
    std::vector<std::vector<std::uint8_t>> packed;
    for (const ZipTestEntry& e : archive.entries) {
        packed.push_back(e.method == 8 ? tavro_test::raw_deflate(e.data) : e.data);
        // An entry without data gives 0, which is the CRC of no bytes.
        const auto crc =
            static_cast<std::uint32_t>(::crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
        // Taken before the signature is written, so it points at the start of the local header.
        offsets.push_back(static_cast<std::uint32_t>(w.out.size()));
        w.u32(0x04034b50);
        w.u16(20);
        w.u16(e.flags | (e.descriptor ? 8 : 0));
        w.u16(e.method);
        w.u32(0);
        w.u32(e.descriptor ? 0 : crc);
        w.u32(e.descriptor ? 0 : static_cast<std::uint32_t>(packed.back().size()));
        w.u32(e.descriptor ? 0 : static_cast<std::uint32_t>(e.data.size()));
        w.u16(static_cast<std::uint32_t>(e.name.size()));
        w.u16(e.local_extra_length.value_or(static_cast<std::uint16_t>(e.local_extra.size())));
        w.text(e.name);
        w.bytes(e.local_extra);
        w.bytes(packed.back());
        if (e.descriptor) {
            w.u32(0x08074b50);
            w.u32(crc);
            w.u32(static_cast<std::uint32_t>(packed.back().size()));
            w.u32(static_cast<std::uint32_t>(e.data.size()));
        }
    }
    // With one entry named "a" of 3 bytes, method 0 and no extra field or descriptor, the local
    // part takes 30 + 1 + 3 bytes. The directory then starts at 34 and has 46 + 1 = 47 bytes.
    const auto directory_offset = static_cast<std::uint32_t>(w.out.size());
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const ZipTestEntry& e = archive.entries[i];
        w.u32(0x02014b50);
        w.u16(e.made_by);
        w.u16(20);
        w.u16(e.flags | (e.descriptor ? 8 : 0));
        w.u16(e.method);
        w.u32(0);
        w.u32(e.crc.value_or(
            static_cast<std::uint32_t>(::crc32(0, e.data.data(), static_cast<uInt>(e.data.size())))));
        w.u32(e.packed_size.value_or(static_cast<std::uint32_t>(packed[i].size())));
        w.u32(e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
        w.u16(static_cast<std::uint32_t>(e.name.size()));
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u32(e.external);
        w.u32(e.local_offset.value_or(offsets[i]));
        w.text(e.name);
    }
    const auto directory_size = static_cast<std::uint32_t>(w.out.size() - directory_offset);
    const auto count = static_cast<std::uint16_t>(archive.entries.size());
    w.u32(0x06054b50);
    w.u16(archive.disk.value_or(0));
    w.u16(archive.directory_disk.value_or(0));
    w.u16(archive.entries_here.value_or(count));
    w.u16(archive.entries_total.value_or(count));
    w.u32(archive.directory_size.value_or(directory_size));
    w.u32(archive.directory_offset.value_or(directory_offset));
    w.u16(static_cast<std::uint32_t>(archive.comment.size()));
    w.text(archive.comment);
    return w.out;
}

}  // namespace tavro_test
