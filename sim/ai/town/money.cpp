// The money a computer town is run on: whether the player must save on
// running costs, the own AI's tax rates, and the gifts the classic AI takes
// from the world (the steady gift, the subsidy, a tutorial's pocket money).
// Rates and gifts are set on the city and the player directly.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/balance.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace money {

// Gold has to fall below this, not just below zero, before a low civil income alone makes
// saving_costs answer true.
constexpr std::int32_t kDeepDebt = -1000;
constexpr std::uint8_t kLowestRate = 64;
constexpr std::uint8_t kHighestRate = 192;
// The rate search walks from 64 to 192 in these steps, so a rate set by tax_rates is a multiple of
// 8. The highest rate it asks about is 192 + 8 = 200, which still fits the byte it is cast to.
constexpr std::uint8_t kRateStep = 8;
constexpr std::uint8_t kFullSatisfaction = 128;
constexpr std::uint8_t kNormalRate = 128;
constexpr std::uint8_t kRichRate = 96;
constexpr std::int32_t kRichGold = 4000;
// In debt a rate climbs while the class stays this content, up to the first
// step of 185 or more.
constexpr std::uint8_t kDebtRateTop = 185;
constexpr std::uint8_t kDebtSatisfaction = 112;
constexpr std::uint64_t kSubsidyPeople = 50;
constexpr std::size_t kSubsidyClass = 2;
constexpr std::uint32_t kMostSubsidyStock = 95;
constexpr std::int64_t kTutorialPeriod = 1000;

// The sum is formed in 64 bits and held at the 32-bit range, so 2147483000 gold plus a gift of
// 1000 stops at 2147483647 instead of wrapping into debt.
std::int32_t with_gold(std::int32_t gold, std::int64_t change) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{gold} + change,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// n times a number of tons, in stock units, held at the u32 range.
std::uint32_t tons_times(std::int32_t n, std::int64_t tons) {
    // A negative product is held at 0, since as an unsigned amount it would turn into a huge
    // delivery.
    const std::int64_t units = std::int64_t{n} * tons * kUnitsPerTon;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(units, 0, kMost32));
}

}  // namespace money
}  // namespace

// Each populated city of the player must reach the minimum by itself: a rich city does not make up
// for a poor one. A player without such cities passes.
bool Engine::incomes_ok(const AiPlayer& p, std::int32_t minimum) const {
    // Although the method is const, this refills the shared town_scratch, so costs read from an
    // earlier call must not be kept across it. The list runs parallel to world.cities, and a city
    // beyond its end counts as free of costs.
    running_costs(world, buildings, *town_scratch);
    const std::vector<std::int32_t>& costs = town_scratch->costs;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner != p.player || population(city, 0) == 0) continue;
        const std::int64_t cost = i < costs.size() ? costs[i] : 0;
        if (std::int64_t{tax_income(city, buildings)} - cost < minimum) return false;
    }
    return true;
}

// There are two ways to a true answer: deep debt that civil income cannot carry, or an army budget
// too small for one more unit while the player is set on war.
bool Engine::saving_costs(const AiPlayer& p) const {
    if (classic() || p.pirate) return false;
    const std::int32_t gold = player_of(p.player).gold;
    const std::int32_t upkeep = military_cost(p);
    if (gold < money::kDeepDebt && civil_income(p) < upkeep) return true;
    // The deep debt test comes before this line, so it works without figures too. With no upkeep
    // to pay, the budget is not looked at, however small it is.
    if (sim.figures == nullptr || upkeep == 0) return false;
    if (p.goal != Goal::military && p.war_target == 255) return false;
    // The estimate for one further unit is added to the present upkeep: with a budget of 100, an
    // upkeep of 90 and an estimate of 15, 100 is less than 105 and the player saves.
    return std::int64_t{army_budget(p)} < std::int64_t{upkeep} + unit_upkeep_estimate(p);
}

ComputerGifts Engine::cheats() const {
    const Balance& b = world.balance;
    // Balance values are unsigned while gold is signed. Without the cap a value above the signed
    // range would turn negative, and a limit such as steady_below would then hardly ever be met.
    const auto i32 = [](std::uint32_t v) {
        return static_cast<std::int32_t>(
            std::min<std::uint32_t>(v, std::numeric_limits<std::int32_t>::max()));
    };
    ComputerGifts g;
    g.steady_below = i32(b.steady_below());
    g.steady_money = i32(b.steady_money());
    g.founding_below = i32(b.founding_below());
    g.founding_money = i32(b.founding_money());
    g.founding_bricks = i32(b.founding_bricks());
    g.subsidy_poor_below = i32(b.subsidy_poor_below());
    g.subsidy_poor_money = i32(b.subsidy_poor_money());
    g.subsidy_below = i32(b.subsidy_below());
    g.subsidy_money = i32(b.subsidy_money());
    g.subsidy_wood = i32(b.subsidy_wood());
    g.subsidy_tools = i32(b.subsidy_tools());
    g.colony_wood_below = i32(b.colony_wood_below());
    g.colony_wood = i32(b.colony_wood());
    g.colony_tools_below = i32(b.colony_tools_below());
    g.colony_tools = i32(b.colony_tools());
    g.colony_food_below = i32(b.colony_food_below());
    g.colony_food = i32(b.colony_food());
    g.colony_bricks_below = i32(b.colony_bricks_below());
    g.colony_bricks = i32(b.colony_bricks());
    return g;
}

// For each class with residents this finds the rate its satisfaction allows, corrects it by the
// gold in hand, lets it climb in debt and stores it only if it changed.
void Engine::tax_rates(AiPlayer& p, City& city) {
    if (!rivals()) return;
    const std::int32_t gold = player_of(p.player).gold;
    // Negative gold alone is not debt here: civil income must also fail to cover the military
    // cost, so a player that is already recovering keeps the ordinary rates.
    const bool debt = gold < 0 && civil_income(p) < military_cost(p);
    // The index k is used on all three lists, so the shortest one bounds it.
    const std::size_t classes =
        std::min({buildings.classes.size(), city.tax_rates.size(), city.residents.size()});
    for (std::size_t k = 0; k < classes; ++k) {
        // A class without residents keeps the rate it had.
        if (city.residents[k] == 0) continue;
        const assets::ResidentClass& resident_class = buildings.classes[k];
        const auto content = [&](std::uint32_t rate) {
            return satisfaction_of(city, resident_class, static_cast<std::uint8_t>(rate));
        };
        std::uint32_t best = money::kLowestRate;
        for (std::uint32_t r = money::kLowestRate; r <= money::kHighestRate; r += money::kRateStep) {
            // The test looks one step ahead, which leaves a margin. If 144 still gives full
            // satisfaction and 152 does not, best ends at 136. If no step passes, best stays at
            // 64.
            if (content(r + money::kRateStep) >= money::kFullSatisfaction) best = r;
        }
        std::uint32_t rate = best;
        // A class that is hard to please is not followed all the way down. With best at 80 the
        // rate is 128 while gold is under 4000, and 96 from 4000 on; a best of 112 is kept by the
        // richer player.
        if (best < money::kNormalRate)
            rate = gold < money::kRichGold ? money::kNormalRate
                                           : std::max<std::uint32_t>(best, money::kRichRate);
        if (debt && rate < money::kDebtRateTop) {
            const std::uint32_t from = rate;
            // Debt means gold below zero, so the climb starts at 128 or more. From 128 it tries
            // 136, 144 and so on to 192, the first step past 185. A step that fails is passed over
            // without ending the loop, and the highest one that passes wins.
            for (std::uint32_t r = from + money::kRateStep;; r += money::kRateStep) {
                if (content(r) >= money::kDebtSatisfaction) rate = r;
                if (r >= money::kDebtRateTop) break;
            }
        }
        if (city.tax_rates[k] == rate) continue;
        city.tax_rates[k] = static_cast<std::uint8_t>(rate);
        // The stored satisfaction is brought in line with the new rate at once, so later readers
        // do not see the value that belonged to the old one.
        if (k < city.class_satisfaction.size()) city.class_satisfaction[k] = content(rate);
        log(p, "city %u/%u: tax of class %zu at %u", unsigned{city.island}, unsigned{city.number}, k,
            unsigned{rate});
    }
}

// One call pays one gift at most, even if the gold is still below the limit afterwards. Unlike
// subsidy, it does not ask gifts() itself, so that choice lies with the caller.
void Engine::steady_gift(AiPlayer& p) {
    if (p.player >= world.players.size()) return;
    const ComputerGifts g = cheats();
    Player& player = world.players[p.player];
    if (player.gold < g.steady_below) player.gold = money::with_gold(player.gold, g.steady_money);
}

// The factor n scales the money and the goods alike, but not the limits they are tested against.
void Engine::subsidy(AiPlayer& p, std::int32_t n) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr || !gifts() || p.player >= world.players.size()) return;
    const ComputerGifts g = cheats();
    Player& player = world.players[p.player];
    // Only one of the two sums is paid in a call. The poorer tier is tested first and asks for no
    // civ level.
    if (player.gold < g.subsidy_poor_below) {
        player.gold = money::with_gold(player.gold, std::int64_t{n} * g.subsidy_poor_money);
    } else if (player.gold < g.subsidy_below && civ_level(p) != 0) {
        player.gold = money::with_gold(player.gold, std::int64_t{n} * g.subsidy_money);
    }
    constexpr std::uint8_t kWoodcutterSlot = 1;
    if (p.era >= 1 && p.built_slots[kWoodcutterSlot]) {
        // The limit is a single gift while the delivery is n gifts: with n at 3 and a gift of 5
        // tons, a stock of 4 tons is sent 15 more, and a stock of 5 tons gets nothing.
        const auto top_up = [&](std::uint8_t ware, std::int32_t tons) {
            if (std::int64_t{stock_of(*city, ware)} < std::int64_t{tons} * kUnitsPerTon)
                add_goods(*city, ware, money::tons_times(n, tons));
        };
        top_up(buildings.wood_ware, g.subsidy_wood);
        if (p.era >= 2) top_up(buildings.tools_ware, g.subsidy_tools);
    }
    // This ends only the gifts listed per slot; the money, wood and tools above have been given by
    // then.
    if (population(*city, money::kSubsidyClass) < money::kSubsidyPeople) return;
    for (const ComputerSlot& slot : slots_in_force(world.balance)) {
        // The built count must be above subsidy_above, not equal to it. Zero tons marks a slot
        // that carries no gift.
        if (slot.subsidy_tons == 0 || plan->slots[slot.number].built <= slot.subsidy_above) continue;
        // A stock of 95 units still receives the full gift, while 96 units receive none.
        if (stock_of(*city, slot.subsidy_ware) > money::kMostSubsidyStock) continue;
        if (slot.subsidy_people != 0 && population(*city, slot.subsidy_class) < slot.subsidy_people) continue;
        add_goods(*city, slot.subsidy_ware, money::tons_times(n, slot.subsidy_tons));
    }
}

void Engine::tutorial_money(AiPlayer& p) {
    if (elapsed_since(p.developed_at) <= money::kTutorialPeriod) return;
    // The clock restarts before the gold is looked at, so a player too rich for the gift also
    // waits a full period until the next try. The time is unsigned and is capped to fit the signed
    // field.
    p.developed_at =
        static_cast<std::int64_t>(std::min<std::uint64_t>(now(), std::numeric_limits<std::int64_t>::max()));
    steady_gift(p);
}

}  // namespace tavro::sim::ai
