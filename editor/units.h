#pragma once

// Ships on the water, land units on the islands and trade carts on the roads
// by a city's Kontor or market, as a map starts with them: where each may
// stand, the records a placement makes, a ship's holds, and the removals,
// which also clear what other ships and units aimed at the removed one. Each
// edit returns a refusal or one WorldEdit of the changed copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct City;
struct World;
}  // namespace tavro::sim

namespace tavro::editor {

using UnitEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

// Why a ship, unit or cart may not stand on a tile.
enum class UnitRefusal : std::uint8_t {
    none = 0,
    outside = 1,
    no_water = 2,
    no_ground = 3,
    taken = 4,
    no_owner = 5,
    no_type = 6,
    no_road = 7,
    no_store = 8,
    no_cart_place = 9,
};

std::string_view refusal_name(UnitRefusal refusal);

// Positions are world tiles.
UnitRefusal ship_fits(const sim::World& world, const assets::BuildingTable& buildings, std::int64_t x,
                      std::int64_t y);
UnitRefusal unit_fits(const sim::World& world, const assets::BuildingTable& buildings, std::int64_t x,
                      std::int64_t y);
UnitRefusal cart_fits(const sim::World& world, const assets::BuildingTable& buildings, std::uint8_t owner,
                      std::int64_t x, std::int64_t y);

UnitEdit place_ship(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::uint8_t owner, std::uint16_t figure,
                    std::int64_t x, std::int64_t y, std::uint8_t direction);
UnitEdit place_unit(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::uint8_t owner, std::uint16_t figure,
                    std::int64_t x, std::int64_t y, std::uint8_t direction);
UnitEdit place_cart(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::uint8_t owner, std::int64_t x, std::int64_t y,
                    std::uint8_t direction);

// Puts `amount` (in 1/32 t) of `ware` into the hold; ware or amount 0 empties it.
UnitEdit set_ship_cargo(const sim::World& world, std::uint32_t ship, std::uint64_t hold, std::uint8_t ware,
                        std::uint32_t amount);

UnitEdit remove_ship(const sim::World& world, std::uint32_t ship);
UnitEdit remove_unit(const sim::World& world, std::uint32_t unit);

}  // namespace tavro::editor
