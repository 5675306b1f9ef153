#pragma once

// The city page's edits: the territory brush, names, goods, trade lists and
// owners. Each checks its request against the world, changes nothing, and
// answers a refusal or the Operation that makes the change.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct TradeSetting;
struct World;
}  // namespace tavro::sim

namespace tavro::editor {

using CityEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

// One brush step of the territory brush: only the tiles it changed, so that
// a long stroke costs no copies of the world.
class ClaimEdit final : public Operation {
public:
    struct Change {
        std::uint16_t x = 0;  // island-local
        std::uint16_t y = 0;
        std::uint8_t claim_before = 255;
        std::uint8_t claim_after = 255;
        std::uint8_t city_before = 255;
        std::uint8_t city_after = 255;
        std::uint8_t owner_before = 255;
        std::uint8_t owner_after = 255;
        friend bool operator==(const Change&, const Change&) = default;
    };

    ClaimEdit(std::uint16_t island, std::vector<Change> changes);
    ~ClaimEdit() override;

    void apply(sim::World& world) override;
    void revert(sim::World& world) override;
    std::uint64_t memory() const override;
    std::string_view kind() const override { return "territory"; }

    std::uint16_t island() const { return island_; }
    const std::vector<Change>& changes() const { return changes_; }

private:
    void write(sim::World& world, bool after) const;

    std::uint16_t island_ = 0;
    std::vector<Change> changes_;
};

// Cities are named by island index and their number on the island; players
// by their slot.
//
// Claims (or, with `erase`, releases) the island-local tiles for the city.
CityEdit claim_land(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                    std::uint8_t city, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tiles,
                    bool erase);
CityEdit rename_city(const sim::World& world, std::uint16_t island, std::uint8_t city, std::string_view name);
// The city's store capacity; 0 when it has no store or does not exist.
std::uint32_t city_room(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city);
// The stock of one trade good, held at the city's room.
CityEdit set_city_goods(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city, std::uint8_t ware, std::uint32_t amount);
// One ware's entry of the trade list as the setting's ware, mode, price and
// amount say; its player, island and city are not read.
CityEdit set_city_trade(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city, const sim::TradeSetting& setting);
// A native village gets its standard offer again; any other city stops
// trading, keeping its prices and amounts.
CityEdit reset_city_trade(const sim::World& world, std::uint16_t island, std::uint8_t city);
CityEdit change_city_owner(const sim::World& world, std::uint16_t island, std::uint8_t city,
                           std::uint8_t player);

}  // namespace tavro::editor
