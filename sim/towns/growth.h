#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct MapCell;

// A growing crop tile.
struct GrowthEntry {
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t class_ = 0;  // growth class 0 to 31
    std::uint8_t phase = 0;   // the class's phase when the entry last grew or was made
    std::uint8_t stage = 0;   // stages grown so far
    friend bool operator==(const GrowthEntry&, const GrowthEntry&) = default;
};

// The growth clocks of the 32 classes and one entry per growing tile. Class c
// grows its crops one stage every 40 s + 7 s × c of game time.
struct GrowthState {
    static constexpr std::size_t kClasses = 32;

    std::array<std::uint32_t, kClasses> timers{};  // ms into the running period
    std::array<std::uint8_t, kClasses> phases{};   // 0 to 7, advanced at each period end
    std::vector<GrowthEntry> entries;

    // The length of a class's period in ms.
    static constexpr std::uint32_t period(std::size_t growth_class) {
        return 40000 + 7000 * static_cast<std::uint32_t>(growth_class);
    }

    friend bool operator==(const GrowthState&, const GrowthState&) = default;
};

// A crop is three consecutive records of the building table: growing
// (production kind 10), ripe (kind 9, whose ware is the crop) and withered
// (kind 10 with the withered flag). These answer null or 0 where the relation
// does not hold.
const assets::BuildingType* ripe_record(const assets::BuildingTable& table, const assets::BuildingType& type);
const assets::BuildingType* growing_record(const assets::BuildingTable& table,
                                           const assets::BuildingType& type);
const assets::BuildingType* withered_record(const assets::BuildingTable& table,
                                            const assets::BuildingType& type);
const assets::BuildingType* ripe_of_withered(const assets::BuildingTable& table,
                                             const assets::BuildingType& type);
std::uint8_t crop_ware(const assets::BuildingTable& table, const assets::BuildingType& type);

// Advances the growth clocks and the due crops by `ms`; answers the number of
// tiles that ripened.
std::uint32_t advance_growth(World& world, const assets::BuildingTable& buildings, std::uint32_t ms);

// A farm worker takes the ripe crop of `ware`; the tile grows anew (withered
// when a drought leaves it infertile). False, changing nothing, when the tile
// holds no such crop.
bool harvest_tile(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint16_t x,
                  std::uint16_t y, std::uint8_t ware);

// A drought withers a ripe tile. The tile's old entries are dropped now, or,
// when `dropped` is given, the tile is listed there for forget_growth.
bool wither_tile(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint16_t x,
                 std::uint16_t y, std::vector<TilePos>* dropped);

// A withered tile grows again from its first stage; old entries as wither_tile.
bool recover_tile(World& world, const assets::BuildingTable& buildings, std::uint16_t island, std::uint16_t x,
                  std::uint16_t y, std::vector<TilePos>* dropped);

// Appends the entry of a newly growing tile; it waits for its class's next
// period end.
void push_growth(World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y,
                 std::uint32_t growth_class);

// Drops the entries of the listed tiles of the island among the first `count`
// entries, so that entries made since a mark survive. Sorts `positions`.
void forget_growth(World& world, std::uint16_t island, std::vector<TilePos>& positions, std::uint64_t count);

// The entry a tile showing `cell` should have; none unless it grows.
std::optional<GrowthEntry> missing_growth_entry(const GrowthState& state, const assets::BuildingTable& table,
                                                std::uint16_t island, std::uint16_t x, std::uint16_t y,
                                                const MapCell& cell);

// Gives every growing tile without an entry its entry, islands in order, rows,
// then columns.
void add_missing_growth(World& world, const assets::BuildingTable& buildings);

}  // namespace tavro::sim
