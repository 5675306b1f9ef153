/*
 * Works out how well a ware thrives on an island and whether one tile of it is fertile.
 * island_fertility answers 128, 64 or 0 from the island's header, its climate and its deposits.
 * tile_fertile_at weakens that by the ground and the drought, then looks the tile up in a fixed
 * pattern for the resulting level. Nothing is changed and no chance is involved, so the same input
 * gives the same answer.
 */
#include "sim/towns/fertility.h"

#include <algorithm>

#include "assets/building_table.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kFullFertility = 128;
// Crop bits count from this ware: 45 is bit 0, 58 is bit 13.
constexpr std::uint8_t kFirstCrop = 45;
constexpr std::uint8_t kLastPlantationCrop = 51;
constexpr std::uint8_t kLastNatural = 58;

// Wares the drought leaves alone: grass, trees and fish.
bool drought_proof(std::uint8_t ware) {
    return ware == 52 || ware == 53 || ware == 57;
}

std::uint32_t level_of(std::uint32_t share) {
    if (share > 107) return 4;
    if (share > 75) return 3;
    if (share > 41) return 2;
    if (share >= 19) return 1;
    return 0;
}

}  // namespace

// The island's index counts from 1, and 0 means none. The result points into `climates` and lives
// no longer than that data.
const Climate* island_climate(std::span<const Climate> climates, const WorldIsland& island) {
    const std::size_t number = island.climate_index;
    if (number == 0 || number > climates.size()) {
        return nullptr;
    }
    return &climates[number - 1];
}

std::uint32_t climate_crops(std::span<const Climate> climates, const WorldIsland& island) {
    if (const Climate* climate = island_climate(climates, island)) {
        return climate->crops;
    }
    // Bit 0 of the basic climate byte tells south from north.
    return original_climate_crops(static_cast<std::uint8_t>(island.header().climate & 1));
}

std::uint8_t island_fertility(std::span<const Climate> climates, const WorldIsland& island,
                              std::uint8_t ware) {
    if (ware >= kFirstCrop && ware <= kLastNatural) {
        const std::uint32_t bit = 1u << (ware - kFirstCrop);
        // The island's own bit outranks the climate, which alone gives only half.
        if ((island.header().fertility & bit) != 0) return 128;
        return (climate_crops(climates, island) & bit) != 0 ? 64 : 0;
    }
    std::uint8_t answer = 0;
    for (const assets::IslandHeader::Deposit& deposit : island.header().deposits) {
        if (deposit.kind != ware) continue;
        if (deposit.flag == 0) return 128;
        // Only half for now: a later deposit of the same ware with flag 0 still raises it to 128.
        answer = 64;
    }
    return answer;
}

bool tile_fertile_at(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                     std::uint8_t ware, std::int32_t x, std::int32_t y, std::uint8_t drought) {
    if (island >= world.islands.size() || x < 0 || y < 0) {
        return false;
    }
    const WorldIsland& isle = world.islands[island];
    const IslandMap& map = isle.map;
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    if (ux >= map.width || uy >= map.height) {
        return false;
    }
    const MapCell& ground = map.ground_cell(ux, uy);
    const assets::BuildingType* type =
        ground.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(buildings, ground.graphic);
    const bool plantation_crop = ware >= kFirstCrop && ware <= kLastPlantationCrop;
    const std::uint32_t growth = type == nullptr || (plantation_crop && world.rule_copy.fertile_fields)
                                     ? kFullFertility
                                     : type->edge_growth;
    const std::uint32_t fertility = island_fertility(world.balance.climates, isle, ware);
    // Growth 96 and fertility 64 give a share of 48, level 2. A drought of 64 then takes off 24,
    // and the remaining 24 is level 1.
    std::uint32_t share = std::min((growth * fertility) >> 7, kFullFertility);
    if (!drought_proof(ware)) {
        share -= (share * drought) >> 7;
    }
    // The pattern repeats every 4 tiles to the east and every 8 to the south; ware and island
    // number shift it, so different crops do not share the same tiles throughout.
    const std::uint64_t position = (ux & 3) + std::uint64_t{ware} + 4 * std::uint64_t{uy} + isle.number;
    return kPatterns[level_of(share)][position & 31] != 0;
}

bool tile_fertile(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                  std::uint8_t ware, std::int32_t x, std::int32_t y) {
    // An unknown island gets drought 0 here and is turned down by tile_fertile_at.
    const std::uint8_t drought = island < world.islands.size() ? world.islands[island].drought : 0;
    return tile_fertile_at(world, buildings, island, ware, x, y, drought);
}

}  // namespace tavro::sim
