/*
 * Serialises blocks of files into one RDA byte buffer, front to back. Since a block's header
 * follows its data and directory, its offset is known only once those are written, so the link
 * that points to it is patched in afterwards. The returned layout records the offsets, and its
 * setters overwrite fields in place.
 */
#include "tools/halvwrite/rda_writer.h"

#include <string_view>

namespace halvwrite {

namespace {

void append_le(Bytes& out, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites bytes that already exist; at() throws if the field reaches past the end, so the
// buffer must be grown first.
void put_le(Bytes& out, std::uint64_t at, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.at(at + static_cast<std::uint64_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Well-formed UTF-8 to UTF-16; the writer is only given names it made itself.
std::u16string utf16(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        std::uint32_t cp = b;
        int extra = 0;
        if (b >= 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if (b >= 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        }
        ++i;
        // Each further byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9. Text that ends early
        // just stops the loop.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) cp = cp << 6 | (static_cast<std::uint8_t>(text[i]) & 0x3F);
        // Above 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace

void RdaLayout::set_u32(std::uint64_t at, std::uint32_t value) {
    put_le(bytes, at, value, 4);
}

void RdaLayout::set_u64(std::uint64_t at, std::uint64_t value) {
    put_le(bytes, at, value, 8);
}

RdaLayout write_rda_archive(const std::vector<RdaBlock>& blocks) {
    RdaLayout layout;
    Bytes& out = layout.bytes;
    constexpr std::string_view kMagic = "Resource File V2.2";
    out.assign(kMagic.begin(), kMagic.end());
    out.resize(792, 0);
    // With no blocks this value stays, and it equals the file's length.
    layout.set_u64(kRdaFirstBlockField, 792);
    for (const RdaBlock& block : blocks) {
        std::vector<std::uint64_t> offsets;
        for (const RdaFile& file : block.files) {
            offsets.push_back(out.size());
            out.insert(out.end(), file.data.begin(), file.data.end());
        }
        layout.directories.push_back(out.size());
        for (std::size_t i = 0; i < block.files.size(); ++i) {
            const RdaFile& file = block.files[i];
            const std::u16string units = file.name_units.empty() ? utf16(file.name) : file.name_units;
            const std::size_t start = out.size();
            // Longer names are cut at 260 units, which fill the 520-byte field with no terminator.
            for (std::size_t u = 0; u < units.size() && u < 260; ++u) append_le(out, units[u], 2);
            out.resize(start + 520, 0);
            append_le(out, file.offset.value_or(offsets[i]), 8);
            append_le(out, file.data.size(), 8);
            append_le(out, file.size.value_or(file.data.size()), 8);
            out.resize(start + kRdaEntryBytes, 0);
        }
        const std::uint64_t header = out.size();
        if (layout.block_headers.empty()) {
            layout.set_u64(kRdaFirstBlockField, header);
        } else {
            layout.set_u64(layout.block_headers.back() + kRdaBlockNext, header);
        }
        layout.block_headers.push_back(header);
        append_le(out, block.flags, 4);
        append_le(out, block.files.size(), 4);
        append_le(out, block.files.size() * kRdaEntryBytes, 8);
        append_le(out, 0, 8);
        append_le(out, 0, 8);
    }
    // One block with one 5-byte file has its directory at 797 and its header at 1357, so the field
    // at 1381 receives 1389, the file's length.
    if (!layout.block_headers.empty()) layout.set_u64(layout.block_headers.back() + kRdaBlockNext, out.size());
    return layout;
}

}  // namespace halvwrite
