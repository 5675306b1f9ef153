/*
 * Writes a ZIP archive in memory: each entry's local header and data, then the central directory,
 * then the end record. Offsets and packed data gathered in the first pass feed the second.
 * Optional fields of the archive and its entries replace single header values without changing the
 * bytes laid out, so headers can be made to disagree with the content on purpose.
 */
#include "tools/halvwrite/zip_writer.h"

#include <zlib.h>

#include <cstdlib>

namespace halvwrite {

namespace {

struct LittleEndian {
    Bytes out;
    // Takes 32 bits but writes only the low 16, lowest byte first; u32 relies on this order, so
    // 0x04034b50 comes out as 50 4B 03 04.
    void u16(std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void bytes(const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
    void text(std::string_view t) { out.insert(out.end(), t.begin(), t.end()); }
};

std::uint32_t crc_of(const Bytes& data) {
    return static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
}

}  // namespace

Bytes raw_deflate(std::span<const std::uint8_t> data) {
    // Negative window bits select a bare deflate stream without zlib's header and checksum, which
    // is what ZIP method 8 holds.
    z_stream s{};
    // zlib failing here is a broken build, not a fault of the data.
    if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    // deflateBound needs the initialised stream. A buffer of that size lets one Z_FINISH call
    // complete; with less room deflate would not return Z_STREAM_END and the program would abort.
    Bytes out(deflateBound(&s, static_cast<uLong>(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes make_zip(const ZipArchive& archive) {
    LittleEndian w;
    std::vector<std::uint32_t> offsets;
    std::vector<Bytes> packed;
    for (const ZipArchiveEntry& e : archive.entries) {
        // Only method 8 compresses; with another number the data is stored as it is under that
        // number.
        packed.push_back(e.method == 8 ? raw_deflate(e.data) : e.data);
        const std::uint32_t crc = crc_of(e.data);
        // Must be noted before the local header is written, as the directory points at the
        // header's first byte.
        offsets.push_back(static_cast<std::uint32_t>(w.out.size()));
        w.u32(0x04034b50);
        w.u16(20);
        // Bit 3 tells readers that checksum and sizes follow the data, which is why those three
        // header fields are then 0.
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
    const auto directory_offset = static_cast<std::uint32_t>(w.out.size());
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const ZipArchiveEntry& e = archive.entries[i];
        w.u32(0x02014b50);
        w.u16(e.made_by);
        w.u16(20);
        w.u16(e.flags | (e.descriptor ? 8 : 0));
        w.u16(e.method);
        w.u32(0);
        // The directory carries the real checksum and sizes even for entries with a descriptor,
        // unless an override is set.
        w.u32(e.crc.value_or(crc_of(e.data)));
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
    // Taken before the end record is appended, so it covers the directory entries alone.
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
    return std::move(w.out);
}

ZipArchiveEntry zip_file(std::string name, std::string_view text, std::uint32_t mode) {
    ZipArchiveEntry entry;
    entry.name = std::move(name);
    entry.data.assign(text.begin(), text.end());
    // The high 16 bits of the external attributes hold the Unix mode: 040755 becomes 0x41ED0000.
    entry.external = mode << 16;
    return entry;
}

ZipArchiveEntry zip_folder(std::string name) {
    ZipArchiveEntry entry = zip_file(std::move(name), {}, 040755);
    // Stored, because deflating even empty data yields a few bytes. The name is used as given, so
    // the caller supplies the trailing slash that marks a folder.
    entry.method = 0;
    return entry;
}

}  // namespace halvwrite
