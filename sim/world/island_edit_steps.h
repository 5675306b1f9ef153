#pragma once

// What the island operations share: their refusals, the records of an
// island they carry along, and the cells a placed island takes. Internal to
// the World's island operations.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"
#include "sim/world/world.h"

namespace tavro::sim::island_edit {

// "no island " and the index: the index is not below the number of islands.
halvkit::core::Error no_island(std::uint64_t index);

// The operation's prefix followed by the reason of the island's use.
halvkit::core::Error refused(std::string_view prefix, std::uint8_t use);

// Drops the tower records of the island (fallen ones: a standing tower makes
// the island used), keeping the order of the others.
void erase_towers(World& world, std::uint16_t island);

// Sets both stored positions; the header keeps 16 bits of each.
void set_position(WorldIsland& island, std::uint64_t x, std::uint64_t y);

// Writes the world cells that the island claims (`mask`, as claim_cells
// leaves it) as cells of island `index`.
void write_cells(World& world, std::uint16_t index, const WorldIsland& island, const std::vector<bool>& mask);

// Whether the claims hold one byte per tile, the only form turned, grown and
// joined with the tiles.
inline bool claims_per_tile(const WorldIsland& island) {
    return island.claims.size() == static_cast<std::size_t>(island.map.width) * island.map.height;
}

// Whether the last eruption is recorded on the island, and forgetting it.
inline bool last_eruption_on(const VolcanoState& volcanoes, std::uint16_t island) {
    return volcanoes.last_recorded && volcanoes.last_island == island;
}
inline void clear_last_eruption(VolcanoState& volcanoes) {
    volcanoes.last_recorded = false;
    volcanoes.skip_last = false;
}

// Calls move(x, y) with the cell of every record of the island in the list.
template <typename Records, typename Move>
void move_records(Records& records, std::uint16_t island, const Move& move) {
    for (auto& record : records) {
        if (record.island == island) {
            move(record.x, record.y);
        }
    }
}

// Drops every record of the island from the list.
template <typename Records>
void erase_records(Records& records, std::uint16_t island) {
    std::erase_if(records, [island](const auto& record) { return record.island == island; });
}

// A u16 coordinate moved by a non-negative offset, kept in 16 bits.
inline std::uint16_t shifted(std::uint16_t value, std::uint64_t by, std::uint64_t cap = 0xFFFF) {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(value + by, cap));
}

}  // namespace tavro::sim::island_edit
