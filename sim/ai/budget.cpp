// The computer players' money model: before a building, a ship or a colony
// is paid, its cost, upkeep and gain are set against what the player holds
// and earns, now, when the spend delivers and at the end of the horizon,
// with a cushion for the costs the towns' taxes do not cover. Also the money
// figures settling and town building read: the colony money, the reserve for
// a colony under way, a class's taxes, the price the player pays for a ware
// and the value of a crop's ware for the home city. It draws nothing at
// random and changes nothing but its own caches.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/goods_statistics.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

using Wide = __int128;

constexpr std::int32_t kColonyMoney = 3000;
constexpr std::uint32_t kWarehouse = 22101;  // the first Kontor: what a colony costs at least
// The tax setting at which class_taxes leaves the amount unscaled.
constexpr std::uint64_t kNormalTaxSetting = 128;
constexpr std::uint64_t kMinuteMs = 60000;
// Indexed by the value of Spend, so the order must follow that enumeration; kLimitNames depends on
// BudgetLimit in the same way.
constexpr std::array<const char*, 9> kSpendNames = {
    "building", "ship", "colony", "room colony", "goal colony", "unit", "tower", "war", "army"};
constexpr std::array<const char*, 4> kLimitNames = {"none", "now", "delivery", "horizon"};

// Sums are made in 128 bits and held to the 64-bit range here, so an extreme figure stays at the
// limit instead of changing sign.
std::int64_t held64(Wide v) {
    return static_cast<std::int64_t>(std::clamp<Wide>(v, std::numeric_limits<std::int64_t>::min(),
                                                      std::numeric_limits<std::int64_t>::max()));
}

// Per ton; the ledger counts 1/32 t.
std::uint64_t base_price(std::uint8_t ware) {
    return ware < assets::kBasePrices.size() ? assets::kBasePrices[ware] : 0;
}

GoodsScope scope_of(const AiPlayer& p) {
    GoodsScope scope;
    scope.player = p.player;
    return scope;
}

}  // namespace

// --- Budget ---------------------------------------------------------------------

std::int64_t Budget::cushion() const {
    // Outflow of 300 against reliable taxes of 180 leaves 120 uncovered; over 10 cushion minutes
    // that is 1200. Taxes above the outflow give 0, never a negative cushion that would permit
    // debt.
    const Wide uncovered = std::max<Wide>(0, Wide{outflow} - reliable);
    return held64(uncovered * cushion_minutes);
}

// The balance after the given minutes if the spend is made now. Upkeep runs from the start, value
// only after delivery. Cash 5000, cost 3000, income 50, upkeep 20, value 100 and delivery 30 give,
// at minute 60, 2000 + 60 * 30 + 30 * 100 = 6800.
std::int64_t Budget::at(const Commitment& c, std::uint32_t minutes) const {
    const Wide t = minutes;
    const Wide delivered = minutes > c.delivery ? Wide{minutes - c.delivery} : Wide{0};
    return held64(Wide{cash} - reserved - c.cost + t * (Wide{income} - c.upkeep) + delivered * c.value);
}

// Three points are enough: the balance runs in a straight line up to delivery and in another after
// it, so its lowest value lies at the start, the bend or the end. The first point below the
// cushion names the limit; a balance equal to the cushion passes.
BudgetLimit Budget::refusal(const Commitment& c) const {
    const std::int64_t k = cushion();
    if (at(c, 0) < k) return BudgetLimit::now;
    // A delivery later than the horizon is tested at the horizon, as nothing beyond it is weighed.
    if (at(c, std::min(horizon, c.delivery)) < k) return BudgetLimit::delivery;
    if (at(c, horizon) < k) return BudgetLimit::horizon;
    return BudgetLimit::none;
}

// --- the player's figures -------------------------------------------------------

Budget Engine::gold_budget(const AiPlayer& p) const {
    Budget b;
    // Cash and reserve are read afresh at each call, so money spent earlier at the same game time
    // is already missing. Only the three flow figures below come from the cache.
    b.cash = player_of(p.player).gold;
    b.reserved = reserved(p);
    b.horizon = world.balance.horizon_minutes();
    b.cushion_minutes = world.balance.cushion_minutes();
    if (budgets.size() <= p.player) budgets.resize(std::size_t{p.player} + 1);
    // A reference into budgets, so none of the calls made before the cache is filled may grow that
    // vector.
    BudgetCache& cache = budgets[p.player];
    if (!cache.valid || cache.time != now()) {
        const std::int64_t earned = earned_income(p);
        running_costs(world, buildings, *town_scratch);
        // Refers to the shared scratch, not a copy: it must not be refilled until both the gap and
        // the outflow have been worked out from it.
        const std::vector<std::int32_t>& costs = town_scratch->costs;
        const std::int64_t gap = young_colonies_gap(p, costs);
        cache.valid = true;
        cache.time = now();
        // The gap lowers the income and also raises the outflow, and so the cushion. Earnings of
        // 200 with a gap of 60 count as 140, while the outflow grows by 60.
        cache.income = earned - gap;
        cache.outflow = outflow(p, costs) + gap;
        cache.reliable = reliable_income(p);
    }
    b.income = cache.income;
    b.outflow = cache.outflow;
    b.reliable = cache.reliable;
    return b;
}

// Any one of the three marks means a colony is under way. Its money is then held back from every
// spend weighed through gold_budget, a second colony included.
std::int64_t Engine::reserved(const AiPlayer& p) const {
    const Settlement& s = p.settlement;
    const bool under_way = s.active || s.ship != 0 || s.colony_crop != 0;
    return rivals() && !p.pirate && under_way ? colony_money(p) : 0;
}

// The balance can only lower the sum for these two goals: a setting of 2000 gives 2000, one of
// 5000 still gives 3000.
std::int32_t Engine::colony_money(const AiPlayer& p) const {
    if (rivals() && (p.goal == Goal::gold || p.goal == Goal::land)) {
        return static_cast<std::int32_t>(
            std::min<std::uint32_t>(world.balance.land_colony_money(), std::uint32_t{kColonyMoney}));
    }
    return kColonyMoney;
}

std::int64_t Engine::outflow(const AiPlayer& p) const {
    return outflow(p, running_costs(world, buildings));
}

// Expects costs in the order of world.cities. Callers that already have the running costs pass
// them in, which saves a second pass over the World.
std::int64_t Engine::outflow(const AiPlayer& p, const std::vector<std::int32_t>& costs) const {
    std::int64_t sum = military_cost(p);
    for (std::size_t i = 0; i < world.cities.size() && i < costs.size(); ++i) {
        if (world.cities[i].owner == p.player) sum += costs[i];
    }
    // What the towns bought of their residents' goods, a minute.
    std::vector<std::uint8_t>& wares = town_scratch->wares;
    consumer_goods(buildings, wares);
    const GoodsScope scope = scope_of(p);
    const std::uint32_t horizon = world.balance.horizon_minutes();
    for (const std::uint8_t ware : wares) {
        const FlowTotals totals = goods_totals(world, scope, ware, horizon);
        // No recorded minutes means nothing to average, and the division below would be by 0.
        // Otherwise 900 paid over 30 minutes counts as 30 a minute.
        if (totals.minutes == 0) continue;
        const std::uint64_t paid = totals.flows[static_cast<std::size_t>(GoodsFlow::paid)] / totals.minutes;
        sum = held64(Wide{sum} + paid);
    }
    return sum;
}

// Leaves out the taxes of a town short of food, so a shortage raises the cushion at once, before
// the income itself falls.
std::int64_t Engine::reliable_income(const AiPlayer& p) const {
    std::int64_t sum = 0;
    for (const City& city : world.cities) {
        if (city.owner == p.player && population(city, 0) != 0 && !food_short(city)) {
            sum += tax_income(city, buildings);
        }
    }
    return sum;
}

std::int64_t Engine::young_colonies_gap(const AiPlayer& p) const {
    return young_colonies_gap(p, running_costs(world, buildings));
}

std::int64_t Engine::warehouse_cost() const {
    const assets::BuildingType* warehouse = buildings.by_id(kWarehouse);
    return warehouse == nullptr ? 0 : warehouse->running_costs[0];
}

// Treats each young colony as if it already lost the amount a colony is expected to cost, so that
// low early costs do not pass for lasting income. The home city is exempt however short its
// ledger.
std::int64_t Engine::young_colonies_gap(const AiPlayer& p, const std::vector<std::int32_t>& costs) const {
    if (!rivals() || p.pirate) return 0;
    std::int64_t floor = colony_deficit(p);
    if (buildings.by_id(kWarehouse) != nullptr) floor = std::max(floor, warehouse_cost());
    std::int64_t gap = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner != p.player || !young_colony(city)) continue;
        if (p.has_home && city.island == p.home_island && city.number == p.home_number) continue;
        const std::int64_t cost = i < costs.size() ? costs[i] : 0;
        // With a floor of 60, taxes of 20 and costs of 30, the colony loses 10 and the gap is 50,
        // which brings it to a loss of 60. At costs of 100 it already loses more than the floor
        // and adds nothing.
        gap = held64(Wide{gap} + std::max<Wide>(0, Wide{floor} + tax_income(city, buildings) - cost));
    }
    return gap;
}

std::uint64_t Engine::class_taxes(const City& city, std::size_t resident_class,
                                  std::uint64_t residents) const {
    const std::uint64_t tax =
        resident_class < buildings.classes.size() ? buildings.classes[resident_class].tax : 0;
    const std::uint64_t setting =
        resident_class < city.tax_rates.size() ? city.tax_rates[resident_class] : kNormalTaxSetting;
    // Evaluated left to right in whole numbers: 320 residents at tax 2 give 3840 / 32 = 120, and a
    // setting of 64 halves that to 60. An unknown class pays 0, a missing rate counts as normal.
    return residents * tax * 6 / 32 * setting / kNormalTaxSetting;
}

bool Engine::young_colony(const City& city) const {
    return city.ledger.minutes < world.balance.horizon_minutes();
}

// --- spends ---------------------------------------------------------------------

bool Engine::can_commit(const AiPlayer& p, const Commitment& commitment, Spend spend) const {
    // Only a check: a yes neither pays nor reserves anything, so a second question before the
    // payment sees the same cash.
    const Budget b = gold_budget(p);
    const BudgetLimit limit = b.refusal(commitment);
    if (limit == BudgetLimit::none) return true;
    if (logging()) log_refusal(p, b, commitment, spend, limit);
    return false;
}

// One line a game minute per kind of spend.
void Engine::log_refusal(const AiPlayer& p, const Budget& b, const Commitment& c, Spend spend,
                         BudgetLimit limit) const {
    if (refusal_log_minutes.size() <= p.player) refusal_log_minutes.resize(std::size_t{p.player} + 1);
    const auto kind = static_cast<std::size_t>(spend);
    // Counted from 1, because a new entry holds 0 and a refusal in the very first minute would
    // otherwise look already logged.
    const std::uint64_t minute = now() / kMinuteMs + 1;
    std::uint64_t& logged = refusal_log_minutes[p.player][kind];
    if (logged == minute) return;
    logged = minute;
    log(p,
        "budget refuses %s (%s): cash %lld reserved %lld cost %lld upkeep %lld value %lld net %lld cushion "
        "%lld "
        "war %d at0 %lld atD %lld atH %lld",
        kSpendNames[kind], kLimitNames[static_cast<std::size_t>(limit)], static_cast<long long>(b.cash),
        static_cast<long long>(b.reserved), static_cast<long long>(c.cost), static_cast<long long>(c.upkeep),
        static_cast<long long>(c.value), static_cast<long long>(b.income),
        static_cast<long long>(b.cushion()), 0, static_cast<long long>(b.cash - b.reserved - c.cost),
        static_cast<long long>(b.at(c, std::min(b.horizon, c.delivery))),
        static_cast<long long>(b.at(c, b.horizon)));
}

// Uses the average the player really paid within the horizon, or the base price if nothing was
// bought. Amounts are in 1/32 t: with 320 bought for 500, 64 cost 100; at a base price of 40 per
// ton they cost 80.
std::uint64_t Engine::price_paid(const AiPlayer& p, std::uint8_t ware, std::uint64_t amount) const {
    using UWide = unsigned __int128;
    const FlowTotals totals = goods_totals(world, scope_of(p), ware, world.balance.horizon_minutes());
    const std::uint64_t bought = totals.flows[static_cast<std::size_t>(GoodsFlow::bought)];
    // The product of a large ledger would wrap to a small price in 64 bits.
    const UWide price = bought != 0
                            ? UWide{amount} * totals.flows[static_cast<std::size_t>(GoodsFlow::paid)] / bought
                            : UWide{amount} * base_price(ware) / kUnitsPerTon;
    return static_cast<std::uint64_t>(std::min<UWide>(price, std::numeric_limits<std::uint64_t>::max()));
}

// What the ware would bring the home city per minute by letting residents ascend: the added taxes
// less the price of the other goods the higher class needs. A ware of 0, or one with no goods
// ahead, is worth 0.
std::int64_t Engine::gate_value(const AiPlayer& p, std::uint8_t ware) const {
    if (ware == 0 || !p.has_home || goods_ahead(p.player, ware) == 0) return 0;
    const City* home = home_city(p);
    const std::size_t classes = buildings.classes.size();
    // An ascent needs a class to leave and one to enter, so fewer than two classes give no value.
    if (home == nullptr || classes < 2) return 0;
    Wide sum = 0;
    for (std::size_t i = 1; i < classes && i - 1 < home->residents.size(); ++i) {
        if (ascent_extra(*home, i, ware) == 0) continue;
        // Half the class below would ascend and pay the higher class's taxes.
        const std::uint64_t half = home->residents[i - 1] / 2;
        // Only the difference counts, since those who ascend stop paying the lower class's taxes:
        // 150 after and 90 before add 60.
        sum += Wide{class_taxes(*home, i, half)} - Wide{class_taxes(*home, i - 1, half)};
        for (const assets::ResidentClass::Need& need : buildings.classes[i].needs) {
            // The ware itself is left out of the purchases, as the colony is meant to supply it.
            if (need.ware == ware) continue;
            const std::uint64_t more =
                std::min(ascent_extra(*home, i, need.ware), goods_ahead(p.player, need.ware));
            sum -= price_paid(p, need.ware, more);
        }
    }
    // Can be negative when the other goods cost more than the taxes gained; the commitment then
    // loses money after delivery.
    return held64(sum);
}

// Crops without an entry give 0, which gate_value turns into no gain; the colony is then judged on
// cost and upkeep alone.
std::uint8_t gated_ware(std::uint8_t crop) {
    switch (crop) {
        case 46:
            return 15;
        case 47:
            return 16;
        case 48:
        case 50:
            return 18;
        case 51:
            return 17;
        default:
            return 0;
    }
}

Commitment Engine::colony_commitment(const AiPlayer& p, std::uint8_t crop) const {
    Commitment c;
    c.cost = colony_money(p);
    // The same floor young_colonies_gap applies once the colony stands, so planning and later
    // accounts expect the same loss.
    c.upkeep = std::max(warehouse_cost(), colony_deficit(p));
    c.value = gate_value(p, gated_ware(crop));
    // Half the horizon passes before the value counts: with a horizon of 60 minutes, the gain is
    // credited for the last 30 only.
    c.delivery = world.balance.horizon_minutes() / 2;
    return c;
}

}  // namespace tavro::sim::ai
