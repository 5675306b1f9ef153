#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// One resource of a PE file. Resources with the same type and name or id
// share a language directory, in the order given.
struct PeResource {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    // Written as a named entry (and `id` ignored) when set.
    std::optional<std::string> name;
    std::uint16_t language = 0x409;
    Bytes data;
};

struct PeOptions {
    bool pe32_plus = false;
    // Where the resource section lies in memory; a code section comes first.
    std::uint32_t resource_address = 0x2000;
};

// A PE32 or PE32+ library with a small code section and a resource section.
Bytes pe_file(std::span<const PeResource> resources, const PeOptions& options = {});

// A black-and-white cursor. The masks hold one byte (0 or 1) per pixel, top
// row first; the resource stores them as bit rows, bottom row first.
struct CursorPicture {
    std::uint32_t width = 32;
    std::uint32_t height = 32;
    std::uint16_t hot_x = 0;
    std::uint16_t hot_y = 0;
    std::uint16_t bits_per_pixel = 1;
    // The two colours of the colour table, as 0x00RRGGBB.
    std::uint32_t colour0 = 0x000000;
    std::uint32_t colour1 = 0xFFFFFF;
    std::vector<std::uint8_t> xor_mask;
    std::vector<std::uint8_t> and_mask;
};

// The resource (type 1) of one cursor: hot spot, bitmap header, two colours, masks.
Bytes cursor_resource(const CursorPicture& cursor);
// A cursor group (type 12) naming the cursors `ids` in order.
Bytes cursor_group_resource(std::span<const CursorPicture> cursors, std::span<const std::uint16_t> ids);
// The resources of cursor group `group_id` whose cursors get the ids
// first_cursor_id, first_cursor_id + 1, ...
std::vector<PeResource> cursor_group(std::uint16_t group_id, std::uint16_t first_cursor_id,
                                     std::span<const CursorPicture> cursors);

}  // namespace halvwrite
