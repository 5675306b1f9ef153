// The develop task: the computer player's regular visit to its current city.
// Every 5.1 game seconds it refreshes the city's settings and hands out the
// classic gifts; in between it keeps a scenario's peace, answers the ship
// ordering's wish for a shipyard, or runs one step of the town stage.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace town_develop {

constexpr std::uint64_t kRefreshPeriod = 5100;  // ms of game time
constexpr std::uint8_t kAllied = 3;             // the relation the scenario's peace asks of every person
// The lowest mood that still counts as friendly: -30 keeps the peace, -31 ends it.
constexpr std::int32_t kLeastPeaceMood = -30;

constexpr std::uint8_t kWeavingHutSlot = 12;
constexpr std::uint8_t kWeavingMillSlot = 35;
constexpr std::uint8_t kShipyardSlot = 25;
// Once the yard slot has this many fails, shipyard_choice stops proposing a first yard or an
// upgrade in that city.
constexpr std::uint16_t kMostYardMisses = 4;
constexpr std::uint32_t kLargeYard = 22111;
constexpr std::uint32_t kSmallYard = 22115;
constexpr std::uint8_t kOwnYardTask = 33;
constexpr std::uint8_t kClassicYardTask = 59;

}  // namespace town_develop

void Engine::task_develop(AiPlayer& p) {
    const std::uint64_t last = static_cast<std::uint64_t>(std::max<std::int64_t>(p.developed_at, 0));
    // The first test guards the unsigned subtraction, which would wrap to a huge span if the
    // stored time lay ahead of the clock. With a last visit at 10000 the refresh comes due at
    // 15100, not at 15099. This branch returns without reaching pop.
    if (now() >= last && now() - last >= town_develop::kRefreshPeriod) {
        refresh_city(p);
        return;
    }
    pop(p);
    City* city = current_city(p);
    CityPlan* plan = existing_plan(p);
    if (city == nullptr || plan == nullptr) return;
    // While the peace holds, neither the yard nor the stage gets its turn, and a wish for a yard
    // stays set for later.
    if (peaceful(p)) return;
    if (p.yard_wanted) {
        // Cleared before the attempt, so one wish leads to one attempt. If no yard can be chosen,
        // the stage still runs in the same step.
        p.yard_wanted = false;
        if (!p.has_yard && need_shipyard(p)) return;
    }
    run_stage(p, *city, *plan);
}

void Engine::refresh_city(AiPlayer& p) {
    City* city = current_city(p);
    CityPlan* plan = existing_plan(p);
    if (city != nullptr && plan != nullptr) {
        buy_settings(p, *city, *plan);
        sell_settings(p, *city, *plan);
        production_switches(p, *city);
        shed_producers(p, *city);
        shed_public(p, *city);
        tax_rates(p, *city);
        material_lock(p, *city);
    }
    // Stamped even when there was no city or plan, so the refresh waits a full period again
    // instead of coming up on the next step.
    p.developed_at = static_cast<std::int64_t>(std::min<std::uint64_t>(now(), INT64_MAX));
    if (!gifts()) return;
    steady_gift(p);
    if (!threatened(p) && behind(p)) subsidy(p, 1);
}

// True while the scenario's peace still binds this player. The first active human who is no longer
// allied or whose mood is too low ends it by clearing the flag, which this function does not set
// again. Without any such human the peace simply goes on.
bool Engine::peaceful(AiPlayer& p) {
    if (p.player >= world.players.size()) return false;
    Player& me = world.players[p.player];
    if (!me.scenario_peace) return false;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        const auto other = static_cast<std::uint8_t>(i);
        const Player& person = world.players[i];
        if (other == p.player || person.kind != PlayerKind::human || person.state != PlayerState::active)
            continue;
        const bool friendly =
            world.diplomacy.relation(p.player, other).peace == town_develop::kAllied &&
            world.diplomacy.mood(world, p.player, other, 0, now()) >= town_develop::kLeastPeaceMood;
        if (friendly) continue;
        me.scenario_peace = false;
        log(p, "the scenario's peace is over");
        return false;
    }
    return true;
}

bool Engine::need_shipyard(AiPlayer& p) {
    const YardChoice choice = shipyard_choice(p);
    // Logged even when no type was chosen, so the log also tells why no yard is planned.
    if (choice.reason != YardWait::none) log_yard(p, choice.reason);
    if (choice.type == nullptr) return false;
    // Goods are reserved only for a plan that was accepted. The result is true either way, so the
    // caller leaves out the town stage once a type has been chosen.
    if (plan_building(p, choice.task, *choice.type, town_develop::kShipyardSlot, false, false))
        reserve(p, *choice.type, 0);
    return true;
}

// Decides which yard to build, if any; a null type means none. The tests run from the general to
// the particular, and the first one that fails sets the reason that need_shipyard logs.
Engine::YardChoice Engine::shipyard_choice(AiPlayer& p) {
    YardChoice choice;
    const City* city = current_city(p);
    const CityPlan* plan = existing_plan(p);
    if (city == nullptr || plan == nullptr) return choice;
    // A player who already has ships builds a yard in the home city only; one without ships may do
    // so in the current city.
    if (!own_ships(p).empty() && home_city(p) != city) {
        choice.reason = YardWait::not_in_home_city;
        return choice;
    }
    // Either of the two weavers is enough.
    if (plan->slots[town_develop::kWeavingHutSlot].built == 0 &&
        plan->slots[town_develop::kWeavingMillSlot].built == 0) {
        choice.reason = YardWait::no_weaver;
        return choice;
    }
    const SlotState& slot = plan->slots[town_develop::kShipyardSlot];
    if (slot.fails >= town_develop::kMostYardMisses) {
        choice.reason = YardWait::attempts_used;
        return choice;
    }
    const assets::BuildingType* large = buildings.by_id(town_develop::kLargeYard);
    const assets::BuildingType* small = buildings.by_id(town_develop::kSmallYard);
    const bool large_open = large != nullptr && unlocked(p, *large);
    // A slot with a yard is left here in all cases, with a type only for an upgrade, so the tests
    // for a first yard below can count on an empty slot.
    if (slot.built != 0) {
        // Only a small yard grows into a large one, its refund counted.
        if (slot.built == 1 && large_open && small != nullptr &&
            yard_upgrade_affordable(p, *city, *large, *small)) {
            choice.type = large;
            choice.task = rivals() ? town_develop::kOwnYardTask : town_develop::kClassicYardTask;
        }
        return choice;
    }
    const std::int32_t present = slot_present(p, town_develop::kShipyardSlot);
    if (present == -1) {
        choice.reason = YardWait::cities_unsurveyed;
        return choice;
    }
    if (present == 1) {
        choice.reason = YardWait::yard_elsewhere;
        return choice;
    }
    // The small yard must be open even if the large one is, since it is what the choice below
    // falls back on.
    if (small == nullptr || !unlocked(p, *small)) {
        choice.reason = YardWait::not_unlocked;
        return choice;
    }
    // The large yard is tried while the slot has at most one fail; from the second on the small
    // one is taken even if there is money for the large.
    const assets::BuildingType* chosen =
        large_open && slot.fails <= 1 && affordable(p, *city, *large) ? large : small;
    // A large yard has passed this test already, so it matters for the small one.
    if (!affordable(p, *city, *chosen)) {
        choice.reason = YardWait::not_affordable;
        return choice;
    }
    choice.reason = YardWait::builds_one;
    choice.type = chosen;
    choice.task = town_develop::kOwnYardTask;
    return choice;
}

// Tells whether the large yard can be paid for once the small one's refund is added to what is at
// hand.
bool Engine::yard_upgrade_affordable(const AiPlayer& p, const City& city, const assets::BuildingType& large,
                                     const assets::BuildingType& small) const {
    if (affordable(p, city, large)) return true;
    const std::uint64_t percent = refund_percentage(sim.rules);
    if (!rivals() || percent == 0) return false;
    // Rounds down for each cost by itself: at 50 percent, a cost of 5 gives back 2.
    const auto credit = [percent](std::uint64_t cost) { return cost * percent / 100; };
    const std::int64_t gold = player_of(p.player).gold;
    const std::uint64_t small_money = static_cast<std::uint64_t>(std::max(small.cost_money, 0));
    // With 300 gold and a small yard of 400 at 50 percent, 300 + 200 just covers a large yard
    // costing 500.
    if (gold + static_cast<std::int64_t>(credit(small_money)) < std::int64_t{large.cost_money}) return false;
    const std::array<std::pair<std::uint8_t, std::pair<std::uint32_t, std::uint32_t>>, 4> materials = {{
        {buildings.wood_ware, {large.cost_wood, small.cost_wood}},
        {buildings.bricks_ware, {large.cost_bricks, small.cost_bricks}},
        {buildings.tools_ware, {large.cost_tools, small.cost_tools}},
        {buildings.cannons_ware, {large.cost_cannons, small.cost_cannons}},
    }};
    for (const auto& [ware, costs] : materials) {
        // Every material must suffice by itself; a surplus of one does not make up for a lack of
        // another. The sum is done in 64 bits.
        if (std::uint64_t{stock_of(city, ware)} + credit(costs.second) < costs.first) return false;
    }
    return true;
}

}  // namespace tavro::sim::ai
