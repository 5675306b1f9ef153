/*
 * Lists the entries of an RDA archive by walking its chain of blocks, and hands out the bytes of
 * single entries by name. The walk is written once against a byte source, which must refuse ranges
 * outside the archive; one source reads from a file, the other from memory. An opened archive
 * keeps only its path and entry list, so the file must stay in place for later reads, while an
 * archive made from bytes owns them. An empty path is what tells the two apart when reading.
 */
#include "assets/rda_archive.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "assets/read_error.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kMagic = "Resource File V2.2";
constexpr std::size_t kNameUnits = 260;

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The 520-byte UTF-16 name field as UTF-8. Unpaired surrogates are kept as
// code points of their own rather than dropped, so two such names stay apart.
std::string entry_name(hc::ByteRecord<2 * kNameUnits> field) {
    std::string name;
    // A name may fill all 260 units without a closing zero; the loop bound ends it then.
    for (std::size_t i = 0; i < kNameUnits; ++i) {
        const std::uint32_t unit = field.u16(2 * i);
        if (unit == 0) break;
        std::uint32_t cp = unit;
        // The test on `i + 1` keeps the look ahead inside the field, so a high surrogate in the
        // last unit is kept alone.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < kNameUnits) {
            const std::uint32_t low = field.u16(2 * i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra step of `i` skips the low half.
                cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (cp == '\\') cp = '/';
        halvkit::core::append_utf8(name, cp);
    }
    return name;
}

char folded_path(char c) {
    return c == '\\' ? '/' : hc::ascii_lower(c);
}

bool same_entry_name(std::string_view a, std::string_view b) {
    // Folding replaces one character by one, so names of different length cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded_path(a[i]) != folded_path(b[i])) return false;
    }
    return true;
}

// Subtracting after the first test avoids the sum `offset + count`, which could wrap for values
// taken from a damaged file. With size 100 and offset 90, a count of 10 fits and 11 does not.
bool in_range(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
    return offset <= size && size - offset >= count;
}

}  // namespace

hc::Result<std::vector<RdaArchive::Entry>> read_directory(std::uint64_t size, const RdaByteSource& source) {
    std::uint8_t header[kRdaHeaderSize];
    if (size < kRdaHeaderSize || !source(0, kMagic.size(), header) ||
        std::memcmp(header, kMagic.data(), kMagic.size()) != 0) {
        return damaged("not an RDA archive of version 2.2");
    }
    std::array<std::uint8_t, 8> first;
    if (!source(784, first.size(), first.data())) {
        return damaged("RDA header cut off");
    }
    // The header holds the offset of the first block header; from there each block names the next.
    std::uint64_t h = hc::ByteRecord<8>(first).u64(0);
    if (h >= size) {
        return damaged("RDA archive has no block");
    }

    std::vector<RdaArchive::Entry> entries;
    std::vector<std::uint8_t> directory;
    // Blocks may share one directory, so without this bound a small file could
    // list far more entries than it has bytes.
    std::uint64_t directory_total = 0;
    for (std::uint64_t walked = 0;; ++walked) {
        // Caps the number of blocks walked and makes sure a whole block header fits at `h` before
        // it is read.
        if (walked == kRdaMaxBlocks || h > size - kRdaBlockHeaderSize) {
            return damaged("RDA block chain is broken");
        }
        std::array<std::uint8_t, kRdaBlockHeaderSize> stored;
        if (!source(h, stored.size(), stored.data())) {
            return damaged("RDA block header cut off");
        }
        const hc::ByteRecord<kRdaBlockHeaderSize> block(stored);
        const std::uint32_t flags = block.u32(0);
        const std::uint32_t count = block.u32(4);
        const std::uint64_t directory_size = block.u64(8);
        const std::uint64_t next = block.u64(24);
        // Offsets must rise strictly, so the chain cannot loop.
        if (next <= h) {
            return damaged("RDA block chain runs backwards");
        }
        // A block with one of the four low flag bits set, or without entries, adds nothing to the
        // list, but the walk still goes on through it.
        if ((flags & 0xF) == 0 && count != 0) {
            // The directory lies directly before its block header, so it cannot be larger than
            // `h`; without that test the subtraction below would wrap. Its size must also match
            // the entry count exactly, and all this is settled before memory is set aside for it.
            if (directory_size > h || directory_size != count * kRdaEntrySize ||
                directory_size > kRdaMaxDirectorySize) {
                return damaged("RDA directory has an invalid size");
            }
            directory_total += directory_size;
            if (directory_total > size) {
                return damaged("RDA directories exceed the archive size");
            }
            directory.resize(static_cast<std::size_t>(directory_size));
            if (!source(h - directory_size, directory_size, directory.data())) {
                return damaged("RDA directory cut off");
            }
            hc::ByteReader records(directory);
            while (const auto e = records.record<kRdaEntrySize>()) {
                RdaArchive::Entry entry;
                entry.name = entry_name(e->record<2 * kNameUnits>(0));
                entry.offset = e->u64(520);
                entry.stored_size = e->u64(528);
                entry.size = e->u64(536);
                // An entry that is not plain is still listed, so it does not spoil the archive;
                // only reading it fails. A stored size of 100 against a size of 250 is such a
                // case.
                entry.plain =
                    entry.stored_size == entry.size && in_range(size, entry.offset, entry.stored_size);
                entries.push_back(std::move(entry));
            }
        }
        // A next offset at or past the end of the archive is the regular end of the chain, tested
        // after this block's entries have been taken.
        if (next >= size) break;
        h = next;
    }
    return entries;
}

hc::Result<RdaArchive> RdaArchive::open(const std::filesystem::path& path) {
    const std::string shown = hc::path_to_utf8(path);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return hc::Error{hc::ErrorKind::not_found, shown + ": " + ec.message()};
    }
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return hc::Error{hc::ErrorKind::not_found, shown + " cannot be read"};
    }
    auto entries = read_directory(size, [&](std::uint64_t offset, std::uint64_t count, std::uint8_t* out) {
        // off_t is signed, so the offset is checked against INT64_MAX before the cast.
        if (!in_range(size, offset, count) || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
        if (fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
        return count == 0 || std::fread(out, 1, static_cast<std::size_t>(count), file.get()) == count;
    });
    if (!entries.ok()) {
        return hc::with_context(std::move(entries).error(), shown);
    }
    RdaArchive archive;
    archive.path = path;
    archive.entries = std::move(entries).value();
    return archive;
}

hc::Result<RdaArchive> RdaArchive::from_bytes(std::vector<std::uint8_t> bytes) {
    const std::uint64_t size = bytes.size();
    // The source refers to `bytes` by reference, so the directory must be read completely before
    // `bytes` is moved into the archive below.
    auto entries = read_directory(size, [&](std::uint64_t offset, std::uint64_t count, std::uint8_t* out) {
        if (!in_range(size, offset, count)) return false;
        if (count != 0) std::memcpy(out, bytes.data() + offset, static_cast<std::size_t>(count));
        return true;
    });
    if (!entries.ok()) {
        return std::move(entries).error();
    }
    RdaArchive archive;
    archive.bytes = std::move(bytes);
    archive.entries = std::move(entries).value();
    return archive;
}

const RdaArchive::Entry* RdaArchive::find(std::string_view name) const {
    // If several entries share a name after folding, the first in directory order is returned.
    for (const Entry& entry : entries) {
        if (same_entry_name(entry.name, name)) return &entry;
    }
    return nullptr;
}

hc::Result<std::vector<std::uint8_t>> RdaArchive::read(std::string_view name) const {
    const std::string shown(name);
    const Entry* entry = find(name);
    if (entry == nullptr) {
        return hc::Error{hc::ErrorKind::not_found, shown + " is not in the archive"};
    }
    if (!entry->plain) {
        return damaged(shown + " is compressed or encrypted");
    }
    // Checked before the buffer is allocated, so an oversized entry costs no memory.
    if (entry->size > kRdaMaxEntrySize) {
        return damaged(shown + " is too large");
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(entry->size));
    // An empty entry is answered here, without opening the file.
    if (data.empty()) return data;
    if (path.empty()) {
        if (!in_range(bytes.size(), entry->offset, entry->size)) {
            return damaged(shown + ": the archive is cut off");
        }
        std::memcpy(data.data(), bytes.data() + entry->offset, data.size());
        return data;
    }
    // Each read opens its own stream, so reads from several threads never share a position.
    FilePtr file(std::fopen(path.c_str(), "rb"));
    // The order matters: the stream must exist and the offset must fit before seeking. A short
    // read counts as cut off, which also covers a file that has shrunk since it was opened.
    if (!file || entry->offset > static_cast<std::uint64_t>(INT64_MAX) ||
        fseeko(file.get(), static_cast<off_t>(entry->offset), SEEK_SET) != 0 ||
        std::fread(data.data(), 1, data.size(), file.get()) != data.size()) {
        return damaged(shown + ": the archive is cut off");
    }
    return data;
}

}  // namespace tavro::assets
