#pragma once

// A computer deep in debt whose cities lose money, for the tests of giving
// up a city.

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ai/engine.h"
#include "tests/sim/ai/strategy_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint32_t kLinenMaker = 20590;  // 1 x 1, makes linen, 50 gold a minute
inline constexpr std::uint32_t kOtherMaker = 20591;  // the same for a ware nobody needs
inline constexpr std::uint8_t kDebtLinen = 19;

// The planner's cities: its home (island 0), the largest (island 1: 20
// residents paying 120, four linen makers costing 200) and two colonies on
// island 2: A (number 2: one resident, four linen makers, 194 a minute lost)
// and B (number 3: three other makers, 150 lost). Its income is -424, so a
// city must lose 106 to be given up.
struct DebtGame {
    StrategyGame s;
    ai::AiPlayer* p = nullptr;

    DebtGame()
        : s(2, {}, false, [](Game& game) {
              TableBuilder b(std::move(game.buildings));
              for (const auto& [id, ware] :
                   {std::pair{kLinenMaker, kDebtLinen}, std::pair{kOtherMaker, std::uint8_t{5}}}) {
                  assets::BuildingType maker = building_type(id, 1, 1, kKindBuilding, kProdWorkshop);
                  maker.ware = ware;
                  maker.interval = 10;
                  maker.produce_amount = 32;
                  maker.running_costs = {50, 10};
                  b.add(maker);
              }
              b.table.food_ware = 14;
              b.table.food_consumption = 1;
              assets::ResidentClass first;
              first.tax = 32;  // 6 gold a minute per resident
              first.needs = {{kDebtLinen, 10}};
              b.table.classes = {first};
              game.buildings = std::move(b.table);
          }) {
        p = &s.planner();
        s.w().players[kStrategyPlanner].gold = -5001;
        city(1, 1, 20, kLinenMaker, 4);
        city(2, 2, 1, kLinenMaker, 4);
        city(2, 3, 0, kOtherMaker, 3);
        for (const auto& [island, number] :
             {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}, std::pair{2, 3}}) {
            s.e().plan_of(*p, static_cast<std::uint16_t>(island), static_cast<std::uint8_t>(number));
        }
    }
    void city(std::uint16_t island, std::uint8_t number, std::uint32_t residents, std::uint32_t maker,
              std::uint32_t makers) {
        if (s.w().city(island, number) == nullptr) {
            City c = make_city(island, number, kStrategyPlanner);
            c.residents = {residents};
            s.w().add_city(c);
        }
        // Each city's makers on a row of their own.
        const auto row = static_cast<std::uint16_t>(7 - number);
        for (std::uint32_t i = 0; i < makers; ++i) {
            const auto x = static_cast<std::uint16_t>(i);
            ASSERT_TRUE(
                s.w()
                    .islands[island]
                    .map.build(*s.g.game.buildings.by_id(maker), x, row, 0, 0, kStrategyPlanner, number)
                    .ok());
            Production prod;
            prod.island = island;
            prod.x = x;
            prod.y = row;
            prod.in_use = 1;
            prod.on = 1;
            s.w().set_production(prod);
        }
    }
    // The islands and numbers of the cities marked for giving up.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> given_up() const {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> marked;
        for (const ai::CityPlan& plan : p->plans) {
            if ((plan.flags & ai::CityPlan::kAbandon) != 0) marked.emplace_back(plan.island, plan.number);
        }
        return marked;
    }
};

}  // namespace tavro::sim::fixture
