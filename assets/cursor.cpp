/*
 * Extracts one monochrome cursor from the resources of a Windows PE file and turns it into RGBA
 * pixels with a hot spot. read_cursor checks the headers, fills Resources with the section table
 * and then the resource root, and only after that can look anything up. It makes two lookups: the
 * cursor group gives the id of its first image, and that id leads to the bitmap. Reads yield
 * optionals that are tested before use, so a truncated file ends in an error result.
 */
#include "assets/cursor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "halvkit/core/byte_io.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// Set in a directory entry's offset when it leads to another directory, clear when it leads to a
// data entry; the remaining 31 bits are the offset from the resource root.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kResourceCursor = 1;
constexpr std::uint32_t kResourceCursorGroup = 12;

hc::Error damaged_cursor(const char* message) {
    return hc::Error{hc::ErrorKind::damaged, std::string("cursor resource: ") + message};
}

struct Section {
    std::uint32_t virtual_address = 0;
    std::uint32_t extent = 0;
    std::uint32_t raw_offset = 0;
};

// Two kinds of address meet here: directory offsets count from `root`, while a data entry holds a
// virtual address that must go through map().
struct Resources {
    hc::ByteReader file;
    std::vector<Section> sections;
    std::uint64_t root = 0;

    // Turns a virtual address into a file offset using the first section that covers it. With a
    // section at 0x3000 stored at 0x1200, address 0x3010 gives 0x1210. Testing the lower bound
    // first keeps the unsigned subtraction from wrapping.
    std::optional<std::uint64_t> map(std::uint32_t address) const {
        for (const Section& section : sections) {
            if (address >= section.virtual_address &&
                address - section.virtual_address < static_cast<std::uint64_t>(section.extent)) {
                return static_cast<std::uint64_t>(address - section.virtual_address) + section.raw_offset;
            }
        }
        return std::nullopt;
    }

    // The numbered entry `number` of the directory at root + directory; named
    // entries are never compared.
    std::optional<std::uint32_t> entry(std::uint64_t directory, std::uint32_t number) const {
        const std::uint64_t at = root + directory;
        const auto named = file.u16_at(at + 12);
        const auto numbered = file.u16_at(at + 14);
        if (!named || !numbered) return std::nullopt;
        for (std::uint32_t i = 0; i < *numbered; ++i) {
            // Entries are 8 bytes each after a 16-byte header, named ones first, so the numbered
            // ones start after `*named` of them.
            const std::uint64_t item = at + 16 + 8 * (static_cast<std::uint64_t>(*named) + i);
            const auto name = file.u32_at(item);
            const auto offset = file.u32_at(item + 4);
            if (!name || !offset) return std::nullopt;
            if (*name == number) return offset;
        }
        return std::nullopt;
    }

    // The data of resource (type, id) in its first language, whatever that is.
    std::optional<hc::ByteReader> find(std::uint32_t type, std::uint32_t id) const {
        // The tree has three levels: type, id, language. The first two must lead to subdirectories
        // and the third to a data entry; any other shape gives nullopt, just as a missing resource
        // does.
        const auto names = entry(0, type);
        if (!names || (*names & kSubdirectory) == 0) return std::nullopt;
        const auto languages = entry(*names & ~kSubdirectory, id);
        if (!languages || (*languages & kSubdirectory) == 0) return std::nullopt;
        const std::uint64_t at = root + (*languages & ~kSubdirectory);
        const auto named = file.u16_at(at + 12);
        const auto numbered = file.u16_at(at + 14);
        if (!named || !numbered || *named + *numbered == 0) return std::nullopt;
        // 16 bytes of header plus 4 to skip the first entry's name or number.
        const auto first = file.u32_at(at + 20);
        if (!first || (*first & kSubdirectory) != 0) return std::nullopt;
        const auto address = file.u32_at(root + *first);
        const auto size = file.u32_at(root + *first + 4);
        if (!address || !size) return std::nullopt;
        const auto offset = map(*address);
        if (!offset) return std::nullopt;
        const auto data = file.bytes_at(*offset, *size);
        if (!data) return std::nullopt;
        return hc::ByteReader(*data);
    }
};

}  // namespace

hc::Result<CursorImage> read_cursor(std::span<const std::uint8_t> dll, std::uint16_t group_id) {
    Resources resources;
    resources.file = hc::ByteReader(dll);
    const hc::ByteReader& file = resources.file;

    const auto dos = file.u16_at(0);
    if (!dos || *dos != 0x5A4D) return damaged_cursor("not a PE file");
    const auto pe = file.u32_at(0x3C);
    if (!pe) return damaged_cursor("not a PE file");
    const auto signature = file.u32_at(*pe);
    if (!signature || *signature != 0x00004550) return damaged_cursor("not a PE file");

    const std::uint64_t coff = static_cast<std::uint64_t>(*pe) + 4;
    const auto section_count = file.u16_at(coff + 2);
    const auto optional_size = file.u16_at(coff + 16);
    const auto magic = file.u16_at(coff + 20);
    if (!section_count || !optional_size || !magic || (*magic != 0x10B && *magic != 0x20B)) {
        return damaged_cursor("no optional header");
    }
    // The resource entry of the data directory lies 112 bytes into a PE32 optional header and 128
    // into a PE32+ one; the 20 bytes of the COFF header before it make 132 and 148.
    const auto resource_table = file.u32_at(coff + (*magic == 0x10B ? 132 : 148));
    if (!resource_table || *resource_table == 0) return damaged_cursor("no resources");

    // The section table follows the optional header, whose size the file itself states.
    const std::uint64_t table = coff + 20 + *optional_size;
    for (std::uint64_t i = 0; i < *section_count; ++i) {
        const std::uint64_t at = table + 40 * i;
        const auto virtual_size = file.u32_at(at + 8);
        const auto virtual_address = file.u32_at(at + 12);
        const auto raw_size = file.u32_at(at + 16);
        const auto raw_offset = file.u32_at(at + 20);
        if (!virtual_size || !virtual_address || !raw_size || !raw_offset)
            return damaged_cursor("section table cut off");
        // Either size may be the larger, as raw data is padded to the file alignment and virtual
        // size may include bytes not stored.
        resources.sections.push_back(
            Section{*virtual_address, std::max(*virtual_size, *raw_size), *raw_offset});
    }
    const auto root = resources.map(*resource_table);
    if (!root) return damaged_cursor("resources outside the sections");
    resources.root = *root;

    const auto group = resources.find(kResourceCursorGroup, group_id);
    if (!group) {
        return hc::Error{hc::ErrorKind::not_found,
                         "cursor resource " + std::to_string(group_id) + " missing"};
    }
    const auto group_type = group->u16_at(2);
    const auto group_count = group->u16_at(4);
    // The first group entry starts at 6 and keeps its image id 12 bytes in; further images of the
    // group are ignored.
    const auto cursor_id = group->u16_at(18);
    if (group->size() < 4 || !group_type || *group_type != 2 || !group_count || *group_count == 0 ||
        !cursor_id) {
        return damaged_cursor("not a cursor group");
    }

    const auto cursor = resources.find(kResourceCursor, *cursor_id);
    if (!cursor) return damaged_cursor("cursor image missing");
    // Two 16-bit hot spot coordinates precede the bitmap header, so each header field sits 4 bytes
    // later than in a plain bitmap.
    const auto hot_x = cursor->u16_at(0);
    const auto hot_y = cursor->u16_at(2);
    const auto header_size = cursor->u32_at(4);
    const auto width = cursor->u32_at(8);
    const auto stored_height = cursor->u32_at(12);
    const auto bits = cursor->u16_at(18);
    if (!hot_x || !hot_y || !header_size || !width || !stored_height || !bits) {
        return damaged_cursor("cursor header cut off");
    }
    if (*bits != 1) {
        return hc::Error{hc::ErrorKind::unsupported, "cursor resource: only black-and-white cursors"};
    }
    // The stored height counts both masks, one above the other: 64 means a cursor 32 pixels high.
    // A negative height reads as a huge unsigned number and fails the range check below.
    const std::uint32_t height = *stored_height / 2;
    if (*width < 1 || *width > 256 || *stored_height < 2 || *stored_height > 513 || *hot_x >= *width ||
        *hot_y >= height) {
        return damaged_cursor("cursor size");
    }
    // Rows are padded to whole 32-bit words: width 32 takes 4 bytes, width 33 takes 8.
    const std::uint64_t stride = (static_cast<std::uint64_t>(*width) + 31) / 32 * 4;
    const std::uint64_t mask_size = stride * height;
    // After the header come two 4-byte colours, then the XOR mask, then the AND mask of equal
    // size.
    const std::uint64_t colours = 4 + static_cast<std::uint64_t>(*header_size);
    const auto colour_bytes = cursor->bytes_at(colours, 8);
    const auto xor_mask = cursor->bytes_at(colours + 8, mask_size);
    const auto and_mask = cursor->bytes_at(colours + 8 + mask_size, mask_size);
    if (!colour_bytes || !xor_mask || !and_mask) return damaged_cursor("cursor bits cut off");
    const hc::ByteRecord<8> colour_table(colour_bytes->first<8>());
    CursorImage image;
    image.width = *width;
    image.height = height;
    image.hot_x = *hot_x;
    image.hot_y = *hot_y;
    image.rgba.assign(static_cast<std::size_t>(*width) * height * 4, 0);
    for (std::uint32_t row = 0; row < height; ++row) {
        // Bitmaps are stored bottom row first.
        const std::uint64_t stored = (height - 1 - row) * stride;
        for (std::uint32_t x = 0; x < *width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
            const int shift = 7 - static_cast<int>(x % 8);
            const bool x_bit = ((*xor_mask)[stored + x / 8] >> shift & 1) != 0;
            const bool a_bit = ((*and_mask)[stored + x / 8] >> shift & 1) != 0;
            // AND 1 with XOR 1 inverts the screen on Windows; drawn here in colour 0.
            const hc::ByteRecord<4> colour = colour_table.record<4>(x_bit && !a_bit ? 4 : 0);
            std::uint8_t* out = image.rgba.data() + (static_cast<std::size_t>(row) * *width + x) * 4;
            // Colour entries are stored blue, green, red, so the order is reversed for RGBA.
            out[0] = colour.u8(2);
            out[1] = colour.u8(1);
            out[2] = colour.u8(0);
            // Only AND 1 with XOR 0 is transparent.
            out[3] = !a_bit || x_bit ? 255 : 0;
        }
    }
    return image;
}

}  // namespace tavro::assets
