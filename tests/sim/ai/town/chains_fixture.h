#pragma once

// The needs town for the food, luxury and processing chains: a city of 200
// pioneers with no food in store and none made, so that it is short of food;
// the butcher and its cattle farm beside the needs town's fisher, bakery,
// mill and grain farm, each with a chosen output a minute (where none is
// measured) and a chosen running cost; the luxury producers of the six crops;
// a tailor; the mine types; and helpers for the island's crops and deposits,
// measured producers and the player's stages.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "sim/world/world.h"
#include "tests/sim/ai/town/mines_fixture.h"
#include "tests/sim/ai/town/needs_fixture.h"

namespace tavro::sim::fixture::chains {

using namespace fixture::needs;

inline constexpr std::uint32_t kButcher = 20701;       // food from meat
inline constexpr std::uint32_t kCattleFarm = 20702;    // meat from grass, radius 3
inline constexpr std::uint32_t kSpiceFarm = 20703;     // spices from their crop
inline constexpr std::uint32_t kTobaccoWorks = 20704;  // tobacco goods from tobacco
inline constexpr std::uint32_t kWineFarm = 20705;      // alcohol from grapes
inline constexpr std::uint32_t kCocoaFarm = 20706;
inline constexpr std::uint32_t kSugarFarm = 20707;                   // sugar from cane
inline constexpr std::uint32_t kRumWorks = 20708;                    // alcohol from sugar
inline constexpr std::uint32_t kTailor = 20709;                      // clothes from cloth
inline constexpr std::uint32_t kTobaccoFarm = fixture::kPlantation;  // tobacco from its crop
inline constexpr std::uint32_t kFlourMill = needs::kMill;

inline constexpr std::uint8_t kFood = ai::town_ware::kFood;
inline constexpr std::uint8_t kMeat = ai::town_ware::kMeat;
inline constexpr std::uint8_t kGrassWare = ai::town_ware::kGrass;
inline constexpr std::uint8_t kClothes = 20;
inline constexpr std::uint8_t kSpicesCrop = 47;
inline constexpr std::uint8_t kTobaccoCrop = 46;
inline constexpr std::uint8_t kSugarCrop = 48;
inline constexpr std::uint8_t kWineCrop = 50;
inline constexpr std::uint8_t kCocoaCrop = 51;
inline constexpr std::uint32_t kPioneers = 200;

// Slots and their tasks.
inline constexpr std::uint8_t kGrainSlot = 3;
inline constexpr std::uint8_t kMillSlot = 4;
inline constexpr std::uint8_t kBakerySlot = 5;
inline constexpr std::uint8_t kCottonSlot = 11;
inline constexpr std::uint8_t kWineSlot = 13;
inline constexpr std::uint8_t kSpicesSlot = 15;
inline constexpr std::uint8_t kCocoaSlot = 17;
inline constexpr std::uint8_t kCattleSlot = 18;
inline constexpr std::uint8_t kButcherSlot = 19;
inline constexpr std::uint8_t kTobaccoSlot = 20;
inline constexpr std::uint8_t kIronSlot = 22;
inline constexpr std::uint8_t kTailorSlot = 27;
inline constexpr std::uint8_t kSheepSlot = 28;
inline constexpr std::uint8_t kSugarSlot = 29;
inline constexpr std::uint8_t kFisherSlot = 31;
inline constexpr std::uint8_t kGoldSlot = 48;
inline constexpr std::uint8_t kGrainTask = 13;
inline constexpr std::uint8_t kBakeryTask = 11;
inline constexpr std::uint8_t kMillTask = 12;
inline constexpr std::uint8_t kCottonTask = 18;
inline constexpr std::uint8_t kWineTask = 20;
inline constexpr std::uint8_t kSpicesTask = 23;
inline constexpr std::uint8_t kCocoaTask = 25;
inline constexpr std::uint8_t kCattleTask = 26;
inline constexpr std::uint8_t kButcherTask = 27;
inline constexpr std::uint8_t kTobaccoTask = 28;
inline constexpr std::uint8_t kTailorTask = 36;
inline constexpr std::uint8_t kSheepTask = 37;
inline constexpr std::uint8_t kSugarTask = 38;
inline constexpr std::uint8_t kFisherTask = 40;
inline constexpr std::uint8_t kWeavingHutTask = 19;

inline void add_chain_types(assets::BuildingTable& table) {
    mines::add_mine_types(table);
    TableBuilder b(std::move(table));
    const auto add = [&b](std::uint32_t id, std::int32_t prod, std::uint8_t ware, std::uint8_t raw,
                          std::uint8_t radius) {
        assets::BuildingType t = building_type(id, 2, 2, ai::town_kind::kBuilding, prod);
        t.ware = ware;
        t.raw = raw;
        t.radius = radius;
        t.cost_money = kCost;
        b.add(t);
    };
    add(kButcher, kProdWorkshop, kFood, kMeat, 0);
    add(kCattleFarm, 4, kMeat, kGrassWare, 3);
    add(kSpiceFarm, kProdPlantation, ai::town_ware::kSpices, kSpicesCrop, 3);
    add(kTobaccoWorks, kProdWorkshop, 15, ai::town_ware::kTobacco, 0);
    add(kWineFarm, kProdPlantation, ai::town_ware::kAlcohol, kWineCrop, 3);
    add(kCocoaFarm, kProdPlantation, ai::town_ware::kCocoa, kCocoaCrop, 3);
    add(kSugarFarm, kProdPlantation, ai::town_ware::kSugar, kSugarCrop, 3);
    add(kRumWorks, kProdWorkshop, ai::town_ware::kAlcohol, ai::town_ware::kSugar, 0);
    add(kTailor, kProdWorkshop, kClothes, kCloth, 0);
    table = std::move(b.table);
}

struct ChainTown : NeedsTown {
    explicit ChainTown(Rules rules = {}, const std::function<void(assets::BuildingTable&)>& adjust = {})
        : NeedsTown(std::move(rules), [&adjust](assets::BuildingTable& table) {
              add_chain_types(table);
              if (adjust) adjust(table);
          }) {
        city().residents = {kPioneers, 0};
        stock(kFood) = 0;
        // What the tables leave at 0 would make or cost nothing.
        for (const std::uint32_t id : {kFisher, kButcher, kBakery, kCattleFarm, kFlourMill, kGrainFarm})
            output(id, 10);
        food_costs(1, 1, 1);
        p().top_stage = 21;
        w().islands[kIsland].header().fertility = 0;
    }

    assets::BuildingType& table_type(std::uint32_t id) { return type_of(g.game.buildings, id); }
    // The output a minute of the type where none of its buildings is measured.
    void output(std::uint32_t id, std::uint32_t per_minute) {
        table_type(id).interval = 60;
        table_type(id).produce_amount = 2 * per_minute;
    }
    void running(std::uint32_t id, std::int32_t cost) { table_type(id).running_costs[0] = cost; }
    // The running costs of the fisher, of the butcher with its two cattle
    // farms and of the bakery with its two mills and four grain farms.
    void food_costs(std::int32_t fisher, std::int32_t butcher, std::int32_t bakery) {
        running(kFisher, fisher);
        running(kCattleFarm, 0);
        running(kButcher, butcher);
        running(kFlourMill, 0);
        running(kGrainFarm, 0);
        running(kBakery, bakery);
    }
    // Each chain costing 4095 a minute, so that its score is its output
    // while none of its main producers stands.
    void food_scores(std::uint32_t fisher, std::uint32_t butcher, std::uint32_t bakery) {
        output(kFisher, fisher);
        output(kButcher, butcher);
        output(kBakery, bakery);
        running(kFisher, 4095);
        running(kButcher, 95);
        running(kCattleFarm, 2000);
        running(kBakery, 95);
        running(kFlourMill, 1000);
        running(kGrainFarm, 500);
    }
    // A building of the type in the city whose output was measured: `work`
    // over `seconds`.
    void measured(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint16_t work,
                  std::uint16_t seconds) {
        put(id, x, y);
        Production record;
        record.island = kIsland;
        record.x = static_cast<std::uint16_t>(x);
        record.y = static_cast<std::uint16_t>(y);
        record.in_use = 1;
        record.work = work;
        record.time = seconds;
        w().set_production(record);
    }
    // The island surely grows just these crops.
    void grows_only(std::initializer_list<std::uint8_t> crops) {
        w().islands[kIsland].header().fertility = 0;
        for (const std::uint8_t crop : crops) fertile(crop);
    }
    void deposits(std::initializer_list<assets::IslandHeader::Deposit> list) {
        w().islands[kIsland].deposits.assign(list.begin(), list.end());
    }
    // A mountain of the city at (10, 9) with its slope at (9, 9), where a
    // mine fits.
    void mountain() {
        for (const auto& [id, x] : {std::pair{town::kRock, 10}, std::pair{town::kSlope, 9}})
            EXPECT_TRUE(map().load(type(id), x, 9, 0, 0, kComputer, 0, true, 0).ok());
    }
    // The player's stage level and its highest stage.
    void grown_to(std::uint8_t level, std::uint8_t top_stage) {
        p().era = level;
        p().top_stage = top_stage;
    }
    // The tasks pushed since the last look, and the stack emptied.
    std::vector<std::uint8_t> taken() {
        std::vector<std::uint8_t> t = tasks();
        tasks().clear();
        return t;
    }
    halvkit::core::Random& stream() { return w().random[ai::Engine::kComputerStream]; }
};

}  // namespace tavro::sim::fixture::chains
