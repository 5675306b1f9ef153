#pragma once

// A computer city set to a town stage: the upkeep town's table, the Kontor
// and a road, the plan at the stage with its land and its time in the stage,
// and the residents by class, the gold and the balance's money percent the
// stage's transitions read. Its build lists are empty.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "tests/sim/ai/town/upkeep_fixture.h"

namespace tavro::sim::fixture::stages {

using namespace fixture::upkeep;

inline constexpr std::uint64_t kNow = 10'000'000;  // ms of game time

struct StageGame : UpkeepGame {
    explicit StageGame(bool classic = false, Rules rules = {},
                       const std::function<void(assets::BuildingTable&)>& adjust = {})
        : UpkeepGame(plain_rows(), with(classic, rules), adjust) {
        kontor(2, 5);
        row(8, 2, 37);
        w().time_ms = kNow;
        // Every build list empty: a step shows its stage's own work alone.
        for (std::size_t list = 0; list + 1 < kComputerLists; ++list)
            w().balance.computer_orders.push_back({static_cast<ComputerList>(list), {}});
        e().plan_of(p(), kIsland, 0);
    }

    static Rules with(bool classic, Rules rules) {
        rules.bugs.classic_ai = classic;
        return rules;
    }

    // The plan at the stage entered `ms_in` ms ago, with its land.
    ai::CityPlan& at_stage(std::uint8_t stage, std::uint32_t land, std::uint64_t ms_in = 0) {
        ai::CityPlan& pl = plan();
        pl.stage = stage;
        pl.land = land;
        pl.stage_at = static_cast<std::int64_t>(w().time_ms) - static_cast<std::int64_t>(ms_in);
        return pl;
    }
    // Residents by class, pioneers first.
    void people(std::array<std::uint32_t, 5> by_class) {
        city().residents.assign(by_class.begin(), by_class.end());
    }
    void gold(std::int32_t amount) { w().players[kComputer].gold = amount; }
    void money_percent(std::uint32_t percent) { w().balance.general[69] = percent; }
    // Runs one stage step of the current city.
    void step() { e().run_stage(p(), city(), plan()); }
};

inline constexpr std::uint32_t kSmallYard = 22115;

// The stage game with both yards in the table: the small one at 1000 gold
// and 5 t of wood, the large one at 2000 gold and 8 t of wood.
struct YardGame : StageGame {
    explicit YardGame(bool classic = false, std::uint8_t refund = 0)
        : StageGame(classic, rules_with(refund), [](assets::BuildingTable& table) {
              fixture::TableBuilder b(std::move(table));
              b.add(fixture::building_type(kSmallYard, 2, 2, ai::town_kind::kBuilding,
                                           ai::town_prod::kShipyard));
              table = std::move(b.table);
              yard(table, kSmallYard, 1000, 5 * 32);
              yard(table, kLargeYard, 2000, 8 * 32);
          }) {
        plan().slots[12].built = 1;  // a weaving hut
        p().surveyed_cities = 1;
        p().city_count = 1;
    }
    static Rules rules_with(std::uint8_t refund) {
        Rules rules;
        rules.refund = refund;
        rules.refund_percent = 50;
        return rules;
    }
    static void yard(assets::BuildingTable& table, std::uint32_t id, std::int32_t money, std::uint32_t wood) {
        assets::BuildingType& t = fixture::type_of(table, id);
        t.cost_money = money;
        t.cost_wood = wood;
    }
    ai::Engine::YardWait reason() { return e().shipyard_choice(p()).reason; }
};

}  // namespace tavro::sim::fixture::stages
