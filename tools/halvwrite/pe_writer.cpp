/*
 * Builds a small PE image in memory with a one-byte code section and a resource section, and
 * encodes cursors as resources to put in it. cursor_group turns pictures into numbered cursor
 * resources and a group that refers to them; pe_file passes such a list to resource_section and
 * wraps the result in headers. The resource section is measured first and filled afterwards,
 * because its directories point forward to entries, strings and data. Numbers are stored with the
 * low byte first.
 */
#include "tools/halvwrite/pe_writer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "halvkit/core/byte_io.h"

namespace halvwrite {

namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kCodeAddress = 0x1000;
// Marks an offset that leads to another directory rather than to a data entry. The flag below has
// the same value but sits in the name field, where it marks a string offset instead of a number.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kNamed = 0x80000000u;

// Overwrites bytes in place and never grows the buffer, so `at` and the byte after it must already
// exist.
void put_u16(Bytes& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Rounds up to a multiple of `to`, which must not be 0: 0x201 becomes 0x400 for 0x200, while 0x200
// stays as it is.
std::uint32_t align(std::uint32_t v, std::uint32_t to) {
    return (v + to - 1) / to * to;
}

struct NameKey {
    bool named = false;
    std::string name;
    std::uint32_t id = 0;
    // Named entries come before numbered ones, each in ascending order.
    bool operator<(const NameKey& other) const {
        if (named != other.named) return named;
        // For named keys the id plays no part, so resources with the same type and name share one
        // directory even when their ids differ.
        return named ? name < other.name : id < other.id;
    }
};

// The .rsrc section's bytes for a section placed at `address`.
Bytes resource_section(std::span<const PeResource> resources, std::uint32_t address) {
    // Three levels as the format wants them: type, name, language. The maps sort the first two;
    // resources with the same type and key keep the order given.
    std::map<std::uint32_t, std::map<NameKey, std::vector<const PeResource*>>> tree;
    for (const PeResource& resource : resources) {
        NameKey key{resource.name.has_value(), resource.name.value_or(""), resource.id};
        tree[resource.type][key].push_back(&resource);
    }

    // Layout: every directory, then the data entries, then the name strings,
    // then the data.
    std::size_t size = 16 + 8 * tree.size();
    // This pass must count exactly what the writing pass below uses: 16 bytes for a directory and
    // 8 for each of its entries. One numbered resource needs 3 × 24 = 72 bytes of directories, so
    // its data entry starts at 72 and its data at 88.
    std::size_t leaves = 0;
    for (const auto& [type, names] : tree) {
        size += 16 + 8 * names.size();
        for (const auto& [key, list] : names) {
            size += 16 + 8 * list.size();
            leaves += list.size();
        }
    }
    const std::size_t entries_start = size;
    size += 16 * leaves;
    const std::size_t strings_start = size;
    for (const auto& [type, names] : tree) {
        for (const auto& [key, list] : names) {
            // A two-byte length and two bytes a character, with no terminator.
            if (key.named) size += 2 + 2 * key.name.size();
        }
    }
    size = (size + 3) / 4 * 4;
    // Zero-filled, so fields that are not written below stay 0.
    Bytes out(size, 0);

    std::size_t next_directory = 0;
    std::size_t next_entry = entries_start;
    std::size_t next_string = strings_start;
    // Claims the next free directory, fills in its two counts and returns its offset. The entries
    // after the header are left to the caller.
    auto directory = [&](std::size_t named, std::size_t numbered) {
        const std::size_t at = next_directory;
        put_u16(out, at + 12, static_cast<std::uint16_t>(named));
        put_u16(out, at + 14, static_cast<std::uint16_t>(numbered));
        next_directory += 16 + 8 * (named + numbered);
        return at;
    };

    const std::size_t root = directory(0, tree.size());
    std::size_t type_slot = root + 16;
    for (const auto& [type, names] : tree) {
        const std::size_t named = static_cast<std::size_t>(
            std::count_if(names.begin(), names.end(), [](const auto& item) { return item.first.named; }));
        const std::size_t names_at = directory(named, names.size() - named);
        put_u32(out, type_slot, type);
        put_u32(out, type_slot + 4, kSubdirectory | static_cast<std::uint32_t>(names_at));
        type_slot += 8;
        std::size_t name_slot = names_at + 16;
        for (const auto& [key, list] : names) {
            const std::size_t languages_at = directory(0, list.size());
            if (key.named) {
                put_u32(out, name_slot, kNamed | static_cast<std::uint32_t>(next_string));
                put_u16(out, next_string, static_cast<std::uint16_t>(key.name.size()));
                for (std::size_t i = 0; i < key.name.size(); ++i) {
                    // The cast through an unsigned byte keeps characters above 0x7F from being
                    // sign-extended.
                    put_u16(out, next_string + 2 + 2 * i, static_cast<std::uint8_t>(key.name[i]));
                }
                next_string += 2 + 2 * key.name.size();
            } else {
                put_u32(out, name_slot, key.id);
            }
            put_u32(out, name_slot + 4, kSubdirectory | static_cast<std::uint32_t>(languages_at));
            name_slot += 8;
            std::size_t language_slot = languages_at + 16;
            for (const PeResource* resource : list) {
                put_u32(out, language_slot, resource->language);
                put_u32(out, language_slot + 4, static_cast<std::uint32_t>(next_entry));
                language_slot += 8;
                // Appending may move the buffer, which is why positions are kept as offsets and
                // not as pointers.
                const std::size_t data_at = out.size();
                out.insert(out.end(), resource->data.begin(), resource->data.end());
                out.resize((out.size() + 3) / 4 * 4, 0);
                // Data entries hold an address in the loaded image, so the section's address is
                // added; the directory and string offsets above count from the section's start.
                put_u32(out, next_entry, address + static_cast<std::uint32_t>(data_at));
                // The true length, without the padding added above.
                put_u32(out, next_entry + 4, static_cast<std::uint32_t>(resource->data.size()));
                next_entry += 16;
            }
        }
    }
    return out;
}

}  // namespace

Bytes pe_file(std::span<const PeResource> resources, const PeOptions& options) {
    const Bytes rsrc = resource_section(resources, options.resource_address);
    const std::uint32_t pe_offset = 0x80;
    const std::uint16_t optional_size = options.pe32_plus ? 240 : 224;
    // The section table follows the signature, the 20-byte file header and the optional header.
    // For PE32 that is 0x80 + 4 + 20 + 224 = 0x178; two 40-byte section headers end at 0x1C8, so
    // the headers take 0x200 bytes, code starts at 0x200 and resources at 0x400.
    const std::uint32_t section_table = pe_offset + 4 + 20 + optional_size;
    const std::uint32_t headers_size = align(section_table + 2 * 40, kFileAlignment);
    const std::uint32_t code_offset = headers_size;
    const std::uint32_t code_size = kFileAlignment;
    const std::uint32_t rsrc_offset = code_offset + code_size;
    const std::uint32_t rsrc_size = align(static_cast<std::uint32_t>(rsrc.size()), kFileAlignment);

    Bytes out(rsrc_offset + rsrc_size, 0);
    out[0] = 'M';
    out[1] = 'Z';
    put_u32(out, 0x3C, pe_offset);
    put_u32(out, pe_offset, 0x00004550);

    const std::size_t coff = pe_offset + 4;
    put_u16(out, coff, options.pe32_plus ? 0x8664 : 0x14C);
    put_u16(out, coff + 2, 2);
    put_u16(out, coff + 16, optional_size);
    put_u16(out, coff + 18, 0x2102);  // executable, DLL, 32-bit machine

    const std::size_t optional = coff + 20;
    put_u16(out, optional, options.pe32_plus ? 0x20B : 0x10B);
    put_u32(out, optional + 4, code_size);
    put_u32(out, optional + 16, kCodeAddress);
    put_u32(out, optional + 32, 0x1000);  // section alignment
    put_u32(out, optional + 36, kFileAlignment);
    // Counts the resource section as the last one in memory, so `resource_address` has to lie
    // above the code section.
    put_u32(out, optional + 56, options.resource_address + align(rsrc_size, 0x1000));  // image size
    put_u32(out, optional + 60, headers_size);
    put_u16(out, optional + 68, 2);  // Windows GUI subsystem
    // The two formats differ in the fields before this table. Its 16 entries of 8 bytes fill the
    // rest: 96 + 128 = 224 and 112 + 128 = 240.
    const std::size_t directories = optional + (options.pe32_plus ? 112 : 96);
    put_u32(out, directories - 4, 16);  // number of data directories
    // Entry 2 of the table is the one for resources.
    put_u32(out, directories + 2 * 8, options.resource_address);
    put_u32(out, directories + 2 * 8 + 4, static_cast<std::uint32_t>(rsrc.size()));

    auto section = [&](std::size_t at, const char* name, std::uint32_t virtual_size, std::uint32_t address,
                       std::uint32_t raw_size, std::uint32_t raw_offset, std::uint32_t flags) {
        // The name field has 8 bytes and the copy does not check, so longer names would run into
        // the size that follows.
        for (std::size_t i = 0; name[i] != 0; ++i) out[at + i] = static_cast<std::uint8_t>(name[i]);
        put_u32(out, at + 8, virtual_size);
        put_u32(out, at + 12, address);
        put_u32(out, at + 16, raw_size);
        put_u32(out, at + 20, raw_offset);
        put_u32(out, at + 36, flags);
    };
    // The size in memory is the single code byte, while the size in the file is the padded block.
    section(section_table, ".text", 1, kCodeAddress, code_size, code_offset, 0x60000020);
    section(section_table + 40, ".rsrc", static_cast<std::uint32_t>(rsrc.size()), options.resource_address,
            rsrc_size, rsrc_offset, 0x40000040);
    out[code_offset] = 0xC3;  // a lone return
    std::copy(rsrc.begin(), rsrc.end(), out.begin() + rsrc_offset);
    return out;
}

Bytes cursor_resource(const CursorPicture& cursor) {
    halvkit::core::ByteWriter out;
    out.u16(cursor.hot_x);
    out.u16(cursor.hot_y);
    out.u32(40);
    out.u32(cursor.width);
    // The height counts both masks, stacked one above the other.
    out.u32(cursor.height * 2);
    out.u16(1);  // planes
    out.u16(cursor.bits_per_pixel);
    for (int i = 0; i < 6; ++i) out.u32(0);  // compression, image size, resolution, colour counts
    // Low byte first, so a colour written as 0xRRGGBB is stored as blue, green, red.
    for (const std::uint32_t colour : {cursor.colour0, cursor.colour1}) {
        out.u8(static_cast<std::uint8_t>(colour));
        out.u8(static_cast<std::uint8_t>(colour >> 8));
        out.u8(static_cast<std::uint8_t>(colour >> 16));
        out.u8(0);
    }
    // Rows are padded to whole 32-bit units: a width of 32 takes 4 bytes and 33 takes 8.
    const std::size_t stride = (std::size_t{cursor.width} + 31) / 32 * 4;
    for (const auto* mask : {&cursor.xor_mask, &cursor.and_mask}) {
        for (std::uint32_t stored = 0; stored < cursor.height; ++stored) {
            // Bitmap rows are stored from the bottom up, while the masks here start at the top.
            const std::uint32_t row = cursor.height - 1 - stored;
            Bytes bits(stride, 0);
            for (std::uint32_t x = 0; x < cursor.width; ++x) {
                const std::size_t at = std::size_t{row} * cursor.width + x;
                // A mask that is too short reads as 0 for the missing pixels. The leftmost pixel
                // is the highest bit, so x = 9 sets 0x40 in the second byte.
                if (at < mask->size() && (*mask)[at] != 0)
                    bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            out.bytes.insert(out.bytes.end(), bits.begin(), bits.end());
        }
    }
    return std::move(out.bytes);
}

Bytes cursor_group_resource(std::span<const CursorPicture> cursors, std::span<const std::uint16_t> ids) {
    halvkit::core::ByteWriter out;
    out.u16(0);
    out.u16(2);
    out.u16(static_cast<std::uint16_t>(ids.size()));
    // One entry for each id; pictures beyond the last id are ignored.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // An id without a picture gets an entry of zeros, as a damaged group would.
        const CursorPicture cursor =
            i < cursors.size() ? cursors[i] : CursorPicture{0, 0, 0, 0, 0, 0, 0, {}, {}};
        out.u16(static_cast<std::uint16_t>(cursor.width));
        out.u16(static_cast<std::uint16_t>(cursor.height * 2));
        out.u16(1);
        out.u16(cursor.bits_per_pixel);
        // Encodes the cursor just to learn its length, which includes the four hot spot bytes.
        out.u32(i < cursors.size() ? static_cast<std::uint32_t>(cursor_resource(cursor).size()) : 0u);
        out.u16(ids[i]);
    }
    return std::move(out.bytes);
}

std::vector<PeResource> cursor_group(std::uint16_t group_id, std::uint16_t first_cursor_id,
                                     std::span<const CursorPicture> cursors) {
    std::vector<PeResource> resources;
    std::vector<std::uint16_t> ids;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        // Ids run on from the first: 5 with two cursors gives 5 and 6. The group written below
        // lists the same ids, which is how it finds its pictures.
        ids.push_back(static_cast<std::uint16_t>(first_cursor_id + i));
        resources.push_back(PeResource{1, ids.back(), std::nullopt, 0x409, cursor_resource(cursors[i])});
    }
    // Type 12 is a cursor group and type 1 above a single cursor. Coming last here does not
    // matter, as resource_section sorts by type.
    resources.push_back(PeResource{12, group_id, std::nullopt, 0x409, cursor_group_resource(cursors, ids)});
    return resources;
}

}  // namespace halvwrite
