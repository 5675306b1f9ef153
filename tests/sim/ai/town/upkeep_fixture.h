#pragma once

// The town fixture's additions for the upkeep, survey and sweep tests: the
// buildings of the wool and cotton chains, fields, a mine, towers, shipyards
// and a Kontor that can be razed, and a town game whose table holds them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::fixture::upkeep {

using namespace fixture::town;

inline constexpr std::uint32_t kWeavingHut = 20507;  // 2 x 2: cloth from wool
inline constexpr std::uint32_t kWeavingMill = 20531;
inline constexpr std::uint32_t kCottonFarm = 20640;  // 2 x 2 plantation: wool from cotton, radius 3
inline constexpr std::uint32_t kCottonField = 20641;
inline constexpr std::uint32_t kGrainField = 20642;
inline constexpr std::uint32_t kOreMine = 22401;  // 1 x 1 here, 5 idle rounds use its vein up
inline constexpr std::uint32_t kWoodTower = 21405;
inline constexpr std::uint32_t kLargeYard = 22111;
inline constexpr std::uint32_t kRazedKontor = 22102;  // a Kontor of the first level that was razed
inline constexpr std::uint32_t kBrewery = 20643;      // 1 x 1: alcohol from grain
inline constexpr std::uint32_t kPier = 20644;
inline constexpr std::uint32_t kRazedMarket = 20645;  // 1 x 1, to be built again as the marketplace
inline constexpr std::uint8_t kCottonWare = 49;
inline constexpr std::uint8_t kGrainWare = 45;
inline constexpr std::int32_t kTowerPiece = 6;  // TURM

// The town table with the additions.
inline void add_upkeep_types(assets::BuildingTable& table) {
    TableBuilder b(std::move(table));
    const auto add = [&b](std::uint32_t id, std::uint32_t w, std::uint32_t h, std::int32_t kind,
                          std::int32_t prod, std::uint8_t ware, std::uint8_t raw, std::uint8_t radius) {
        assets::BuildingType t = building_type(id, w, h, kind, prod);
        t.ware = ware;
        t.raw = raw;
        t.radius = radius;
        b.add(t);
        return &type_of(b.table, id);
    };
    add(kWeavingHut, 2, 2, ai::town_kind::kBuilding, kProdWorkshop, town::kCloth, ai::town_ware::kWool, 0);
    add(kWeavingMill, 2, 2, ai::town_kind::kBuilding, kProdWorkshop, town::kCloth, ai::town_ware::kWool, 0);
    add(kCottonFarm, 2, 2, ai::town_kind::kBuilding, kProdPlantation, ai::town_ware::kWool, kCottonWare, 3);
    add(kCottonField, 1, 1, ai::town_kind::kBuilding, ai::town_prod::kRaw, kCottonWare, 0, 0);
    add(kGrainField, 1, 1, ai::town_kind::kBuilding, ai::town_prod::kRaw, kGrainWare, 0, 0);
    add(kOreMine, 1, 1, ai::town_kind::kBuilding, 3, 2, 0, 0)->max_no_raw = 5;
    add(kWoodTower, 1, 1, kTowerPiece, 0, 0, 0, 0);
    add(kLargeYard, 2, 2, ai::town_kind::kBuilding, ai::town_prod::kShipyard, 0, 0, 0);
    add(kBrewery, 1, 1, ai::town_kind::kBuilding, kProdWorkshop, ai::town_ware::kAlcohol, kGrainWare, 0);
    add(kPier, 1, 1, 30, 0, 0, 0, 0);
    add(kRazedMarket, 1, 1, ai::town_kind::kBuilding, ai::town_prod::kMarket, ai::town_ware::kAll, 0, 0)
        ->destroy_flag = true;
    type_of(b.table, kRazedKontor).destroy_flag = true;
    type_of(b.table, kPavedRoad).upgrade_flag = true;
    for (std::uint32_t level = 0; level < 7; ++level) type_of(b.table, kKontor1 + level).upgrade_flag = true;
    type_of(b.table, kStoneTower).kind = kTowerPiece;
    table = std::move(b.table);
}

struct UpkeepGame : TownGame {
    explicit UpkeepGame(const std::vector<std::string>& rows = plain_rows(), Rules rules = {},
                        const std::function<void(assets::BuildingTable&)>& adjust = {})
        : TownGame(rows, std::move(rules), [&adjust](assets::BuildingTable& table) {
              add_upkeep_types(table);
              if (adjust) adjust(table);
          }) {}

    ai::CityPlan& plan() { return *e().current_plan(p()); }
    // A production record at the building's origin, as producers keep.
    Production& record_at(std::int32_t x, std::int32_t y) {
        if (w().production(kIsland, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)) ==
            nullptr) {
            Production record;
            record.island = kIsland;
            record.x = static_cast<std::uint16_t>(x);
            record.y = static_cast<std::uint16_t>(y);
            record.in_use = 1;
            w().set_production(record);
        }
        const std::uint32_t index =
            *w().production_index(kIsland, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        return w().productions[index];
    }
    std::uint32_t id_at(std::int32_t x, std::int32_t y) {
        const ai::Tile t = e().tile(kIsland, x, y);
        return t.type == nullptr ? 0 : t.type->id;
    }
    // The ids of the items of every build order issued since the watch began.
    std::vector<BuildItem> built_items() const {
        std::vector<BuildItem> items;
        for (const BuildOrder& order : builds)
            items.insert(items.end(), order.items.begin(), order.items.end());
        return items;
    }
};

// The fixture's usual town: the Kontor at (2, 5), a market at (20, 5) and a
// road along row 8 from (2, 8) to (37, 8).
struct UpkeepTown : UpkeepGame {
    explicit UpkeepTown(const std::vector<std::string>& rows = plain_rows(), Rules rules = {})
        : UpkeepGame(rows, std::move(rules)) {
        kontor(2, 5);
        row(8, 2, 37);
        market(20, 5);
    }
};

}  // namespace tavro::sim::fixture::upkeep
