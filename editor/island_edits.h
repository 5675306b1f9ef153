#pragma once

// The islands page's edits: each copies the world, runs the World's island
// operation on the copy and hands the changed copy over as one WorldEdit.
// A refusal answers the operation's error and changes nothing.

#include <cstdint>
#include <memory>
#include <optional>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
struct WorldIsland;
}  // namespace tavro::sim

namespace tavro::editor {

using IslandEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

// The building id of the open-sea ground piece that new water is made of.
inline constexpr std::uint32_t kOpenSea = 21201;
// The largest side of an island of open sea.
inline constexpr std::uint32_t kMaxSeaIslandSide = 1000;

// Puts the island's world position at (x, y); the header keeps 16 bits of
// each, clamped.
void place_at(sim::WorldIsland& island, std::uint32_t x, std::uint32_t y);

// Island arguments are indexes into the world's island list. An island whose
// number is taken gets the lowest free one.
IslandEdit add_island(const sim::World& world, sim::WorldIsland island, std::uint32_t x, std::uint32_t y,
                      const assets::BuildingTable& buildings);
// An island of nothing but open sea, for the terrain tools to shape.
IslandEdit add_sea_island(const sim::World& world, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t height, std::uint8_t climate, const assets::BuildingTable& buildings);
// Open sea added on the four sides; the water along the old edges gets its depth.
IslandEdit grow_island(const sim::World& world, std::uint64_t island, std::uint32_t left, std::uint32_t top,
                       std::uint32_t right, std::uint32_t bottom, const assets::BuildingTable& buildings);
IslandEdit merge_islands(const sim::World& world, std::uint64_t first, std::uint64_t second,
                         const assets::BuildingTable& buildings);
IslandEdit move_island(const sim::World& world, std::uint64_t island, std::uint32_t x, std::uint32_t y,
                       const assets::BuildingTable& buildings);
IslandEdit rotate_island(const sim::World& world, std::uint64_t island,
                         const assets::BuildingTable& buildings);
IslandEdit copy_island(const sim::World& world, std::uint64_t island, std::uint32_t x, std::uint32_t y,
                       const assets::BuildingTable& buildings);
IslandEdit remove_island(const sim::World& world, std::uint64_t island,
                         const assets::BuildingTable& buildings);
IslandEdit resize_world(const sim::World& world, std::uint32_t width, std::uint32_t height,
                        const assets::BuildingTable& buildings);

// Whether the rectangle is not empty, lies on the map, holds only sea or
// cells of `island`, and overlaps no open placeholder.
bool free_place(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                std::uint32_t height, std::optional<std::uint64_t> island);
// Whether a ship lies in the rectangle; with a valid `island`, ships inside
// that island's own rectangle do not count, so that it may move over its harbour.
bool ship_in_way(const sim::World& world, std::int64_t x, std::int64_t y, std::uint32_t width,
                 std::uint32_t height, std::optional<std::uint64_t> island);

struct MapSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    friend bool operator==(const MapSize&, const MapSize&) = default;
};

// The smallest map that still holds every island, ship, land unit, marker
// and open placeholder, at most World::kMaxSide on a side.
MapSize used_size(const sim::World& world);

}  // namespace tavro::editor
