#pragma once

// Fresh islands for the islands page: a generated shape or a template island
// (Halvoria's or a content package's), ready to be placed with add_island.
// Nothing here touches a world.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/island_file.h"
#include "halvkit/core/result.h"
#include "sim/generation/package_islands.h"
#include "sim/generation/shapes/island_shape.h"

namespace tavro::assets {
struct BuildingTable;
struct ChunkFile;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {
struct WorldIsland;
}

namespace tavro::editor {

// The crop bits 0, 7, 8 and 12: what every fresh island grows.
inline constexpr std::uint32_t kFreshCrops = 4481;
// Bits of the header's byte 3 that belong to a running game: a drought
// begins, and the second island flag.
inline constexpr std::uint8_t kDroughtStartBit = 0x01;
inline constexpr std::uint8_t kFlag2Bit = 0x04;

struct NewIsland {
    static constexpr std::uint8_t kShape = 1;  // any other kind is a template island

    std::uint8_t kind = kShape;
    std::uint8_t climate = 0;          // only bit 0 counts
    std::uint8_t package_climate = 0;  // 0 none, else 1 + the package climate's index
    std::uint8_t size_class = 0;       // used as at most 4
    // The generator's seed for a shape; for a template, what picks it.
    std::uint64_t seed = 0;
    std::span<const sim::PackageIsland> package_islands;
};

// The new island under `number`. Unknown building ids and template
// mismatches become warnings.
halvkit::core::Result<sim::WorldIsland> make_island(const NewIsland& request, std::uint16_t number,
                                                    const assets::BuildingTable& buildings,
                                                    const assets::GameDirectory* game,
                                                    std::vector<std::string>* warnings);

// The generator's request for a shape of the requested class.
sim::shapes::ShapeRequest shape_request(const NewIsland& request, std::uint16_t number);

// Which template a template request takes: below Halvoria's count of the
// climate and class one of Halvoria's, from there on the package islands of
// that climate and class in list order.
std::uint16_t template_choice(const NewIsland& request);

// The file's first island; `name` tells the file in the refusal of one
// without an island or without tiles.
halvkit::core::Result<assets::Island> first_island(const assets::ChunkFile& file, const std::string& name);

// The record made ready for a fresh start on the map under `number`.
halvkit::core::Result<sim::WorldIsland> finish_island(assets::Island island, const NewIsland& request,
                                                      std::uint16_t number,
                                                      const assets::BuildingTable& buildings,
                                                      std::vector<std::string>* warnings);

}  // namespace tavro::editor
