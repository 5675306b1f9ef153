#pragma once

// The ownerless objects the editor lays on islands: special pieces (crop
// fields in every stage, ruins, the unused buildings) and resources (veins
// and gold in ore mountains, treasures under ground, deer spots in forests).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

struct SpecialPiece {
    enum Category : std::uint8_t { growing = 0, ripe = 1, withered = 2, ruin = 3, unused_building = 4 };

    std::uint32_t building = 0;
    std::uint8_t stage = 0;   // the growth phase shown (growing pieces)
    std::uint8_t stages = 1;  // the type's growth phases (growing pieces)
    std::uint8_t category = growing;

    friend bool operator==(const SpecialPiece&, const SpecialPiece&) = default;
};

enum class SpecialRefusal : std::uint8_t {
    fits = 0,
    not_on_island = 1,
    not_on_open_land = 2,
    city_land_or_built = 3,
    land_unit = 4,
};

enum class Resource : std::uint8_t { big_vein = 0, small_vein = 1, gold = 2, treasure = 3, deer = 4 };

enum class ResourceRefusal : std::uint8_t {
    none = 0,
    not_on_island = 1,
    no_ore_mountain = 2,
    no_open_ground = 3,
    no_forest = 4,
    one_already = 5,
    deer_spots_full = 6,
};

std::vector<SpecialPiece> special_pieces(const assets::BuildingTable& buildings);
// Whether the type is one of the special pieces, in any of its stages.
bool is_special(const assets::BuildingTable& buildings, const assets::BuildingType& type);

// Tiles are the island's own.
SpecialRefusal special_fits(const sim::World& world, const assets::BuildingTable& buildings,
                            std::uint16_t island, sim::TilePos tile, const SpecialPiece& piece,
                            std::uint8_t rotation);
halvkit::core::Result<std::unique_ptr<Operation>> place_special(const sim::World& world,
                                                                const assets::BuildingTable& buildings,
                                                                std::uint16_t island, sim::TilePos tile,
                                                                const SpecialPiece& piece,
                                                                std::uint8_t rotation);

std::string_view refusal_name(SpecialRefusal refusal);
std::string_view refusal_name(ResourceRefusal refusal);

ResourceRefusal resource_fits(const sim::World& world, const assets::BuildingTable& buildings,
                              std::uint16_t island, sim::TilePos tile, Resource resource);
halvkit::core::Result<std::unique_ptr<Operation>> place_resource(const sim::World& world,
                                                                 const assets::BuildingTable& buildings,
                                                                 std::uint16_t island, sim::TilePos tile,
                                                                 Resource resource);
// A treasure first, then a deer spot, then the ore mountain's veins and gold.
halvkit::core::Result<std::unique_ptr<Operation>> remove_resource(const sim::World& world,
                                                                  const assets::BuildingTable& buildings,
                                                                  std::uint16_t island, sim::TilePos tile);

}  // namespace tavro::editor
