#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavro::assets {
struct BuildingTable;
}
namespace tavro::sim {
struct World;
}

namespace tavro::app {

// The terrain page's settings.
struct EditorTerrain {
    static constexpr std::uint8_t kBrush = 0;
    static constexpr std::uint8_t kPaste = 9;

    std::uint8_t tool = kBrush;
    std::uint8_t group = 0;   // ground, forest, rock, slope, river, beach, coast, sea
    std::uint64_t piece = 0;  // index in the group's pieces
    std::uint8_t rotation = 0;
    std::uint8_t brush = 0;  // index into the brush sizes
    std::uint8_t shape = 1;  // round
    std::uint8_t paste_exact = 0;
    std::uint8_t open_edge = 0;

    friend bool operator==(const EditorTerrain&, const EditorTerrain&) = default;
};

// The text that tells a terrain stroke's refusal; empty for a value beyond
// the list, "Nothing changes there." for none.
std::string terrain_refusal(std::uint8_t refusal);

// The island whose beach or land lies at the world tile, if any; none off the map.
std::optional<std::uint16_t> land_island_at(const sim::World& world, const assets::BuildingTable& table,
                                            std::int64_t x, std::int64_t y);

}  // namespace tavro::app
