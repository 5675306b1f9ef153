#pragma once

// Tearing buildings down by order, what a player would lose with them, and
// the territory of an island's cities that demolition, capture and the
// Builder share.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/construction/construction.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct DemolishOrder;

// The building kinds that count as real buildings; roads, walls, gates,
// squares, fields, trees, bridges and piers do not.
inline constexpr std::array<std::int32_t, 8> kRealBuildings = {6, 7, 14, 28, 34, 35, 36, 37};

struct DemolishResult {
    std::uint64_t removed = 0;  // buildings taken down
    BuildBill refund;           // goods put into the city's store, money given to the player
    friend bool operator==(const DemolishResult&, const DemolishResult&) = default;
};

// What an order would take from its city with the land it leaves uncovered.
struct DemolishLoss {
    std::uint64_t houses = 0;
    std::uint64_t buildings = 0;  // other real buildings
    friend bool operator==(const DemolishLoss&, const DemolishLoss&) = default;
};

// The origins of the buildings the order takes down, in the order of removal.
std::vector<TilePos> plan_demolish(const World& world, const assets::BuildingTable& buildings,
                                   const DemolishOrder& order);

// The houses and real buildings on the land the order would leave without
// territory.
DemolishLoss demolish_loss(const World& world, const assets::BuildingTable& buildings,
                           const DemolishOrder& order);

// Carries the order out, giving back `refund_percent` (at most 100) of the
// building costs.
DemolishResult execute_demolish(World& world, const assets::BuildingTable& buildings,
                                const DemolishOrder& order, std::vector<ConstructionEvent>* events,
                                std::uint32_t refund_percent);

// Per tile of the island (row by row), bit c: city c (below 32) claims it.
// Buildings whose origins are listed are left out; with `with_claims` the
// land the editor gave counts too. Empty for an unknown island.
std::vector<std::uint32_t> territory_coverage(const World& world, const assets::BuildingTable& buildings,
                                              std::uint16_t island, const std::vector<TilePos>& excluded,
                                              bool with_claims);

// The same from the buildings alone.
std::vector<std::uint32_t> building_coverage(const World& world, const assets::BuildingTable& buildings,
                                             std::uint16_t island);

// Bit c: city c (below 32) of a human or computer player keeps a market,
// Kontor or watch tower outside the listed origins.
std::uint32_t standing_cities(const World& world, const assets::BuildingTable& buildings,
                              std::uint16_t island, const std::vector<TilePos>& excluded);

// Gives `percent` of a building's costs back: goods to its city's store as far
// as it has room, money to the player; adds what was given to `bill`.
void refund(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint8_t player,
            const assets::BuildingType& type, std::uint8_t city, std::uint32_t percent, BuildBill& bill);

}  // namespace tavro::sim
