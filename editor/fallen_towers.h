#pragma once

// Internal to the editor: the tower records of one island, for the edits
// that take buildings away.

#include <cstddef>
#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// As forget_fallen_towers of the whole world, for the records of one island;
// every record of an island index beyond the island count is dropped.
std::size_t forget_fallen_towers(sim::World& world, const assets::BuildingTable& buildings,
                                 std::uint16_t island);

}  // namespace tavro::editor
