// A computer city's trade list, kept as a person keeps it: ware by ware
// through the trade setting orders of the trade panel. Each refresh works out
// what the city should buy and sell and orders only where the list differs,
// so a city whose wants stay the same hears no order at all. A setting the
// simulation refuses is simply asked for again at the next refresh.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/world/house.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace trade {

constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kSell = 1;
constexpr std::uint8_t kBuy = 2;

constexpr std::uint8_t kOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint8_t kIron = 10;
constexpr std::uint8_t kSwords = 11;
constexpr std::uint8_t kMuskets = 12;
constexpr std::uint8_t kTobaccoGoods = 15;
constexpr std::uint8_t kSpices = 16;
constexpr std::uint8_t kCocoa = 17;
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kCloth = 19;
constexpr std::uint8_t kClothes = 20;
constexpr std::uint8_t kJewellery = 21;

constexpr std::uint8_t kStonemasonSlot = 7;
constexpr std::uint8_t kSmelterSlot = 23;
constexpr std::uint8_t kToolsmithSlot = 24;

// The luxury goods a city may lack, in the order equal lacks keep.
constexpr std::array<std::uint8_t, 5> kLuxuries = {kAlcohol, kTobaccoGoods, kSpices, kCocoa, kClothes};
// The goods a city sells once some city of the player makes them: the
// slot that makes each.
struct Made {
    std::uint8_t slot;
    std::uint8_t ware;
};
constexpr std::array<Made, 5> kMadeGoods = {
    {{21, kTobaccoGoods}, {15, kSpices}, {33, kAlcohol}, {17, kCocoa}, {27, kClothes}}};

constexpr std::uint32_t kWoodLow = 639;
constexpr std::uint32_t kWoodWant = 800;
constexpr std::uint32_t kGoldLow = 351;
constexpr std::uint32_t kGoldWant = 440;
constexpr std::size_t kGoldListed = 4;  // a stock list shorter than this holds no gold yet
constexpr std::int32_t kMetalMoney = 2000;
constexpr std::uint32_t kLuxuryFloor = 640;
constexpr std::uint32_t kLuxuryLeast = 672;
constexpr std::uint32_t kTriggerStep = 256;
constexpr std::uint32_t kLeastKeep = 544;

// The most wants and offers one city can have: every rule adds one ware.
constexpr std::size_t kMostEntries = 24;

// Demand times a factor, formed wide and held at the top of 32 bits: the
// demands are estimates whose products could wrap to a tiny target.
std::uint32_t times(std::uint32_t demand, std::uint64_t factor) {
    return held32(std::uint64_t{demand} * factor);
}

// The luxury target: ten (or, for jewellery, four) times the demand, or a
// little over 20 t where that is less than 20 t.
std::uint32_t luxury_target(std::uint32_t demand, std::uint64_t factor) {
    const std::uint32_t t = times(demand, factor);
    return t >= kLuxuryFloor ? t : kLuxuryLeast;
}

// The limit an entry holds after the order, as the city stores it.
std::int32_t stored(std::uint32_t amount) {
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(amount, std::numeric_limits<std::int32_t>::max()));
}

// A city whose list the computer keeps: one with a Kontor, and no natives'
// village, whose barter offer is its own.
bool keeps_trade(const Engine& e, const City& city) {
    return e.kontor_level(city) != 0 && city.kontor_x && city.kontor_y &&
           e.world.behaviour_of_player(city.owner) != FactionBehaviour::natives;
}

// The Kontor's number of wares it may sell (0) and buy (1); 0 for a type
// the table does not have.
std::uint64_t kontor_limit(const World& world, const assets::BuildingTable& buildings, const City& city,
                           std::size_t side) {
    const assets::BuildingType* type = kontor_of(world, buildings, city);
    return type == nullptr ? 0 : type->max_ware[side];
}

// Brings the city's list in line on one side: a ware with an amount is set
// to it unless it stands so already, a ware without one that is traded on
// that side is cleared. `amount_of` gives the amount, none for no setting.
template <typename AmountOf>
void apply_settings(Engine& e, const AiPlayer& p, const City& city, std::uint8_t mode, AmountOf&& amount_of) {
    for (const std::uint8_t ware : e.world.goods.wares) {
        const City::Trade entry = ware < city.trade.size() ? city.trade[ware] : City::Trade{};
        const bool traded = mode == kBuy ? entry.buy != 0 : entry.sell != 0;
        const std::int32_t limit = mode == kBuy ? entry.buy_up_to : entry.keep;
        const std::optional<std::uint32_t> amount = amount_of(ware);
        TradeSetting order;
        order.player = p.player;
        order.island = city.island;
        order.city = city.number;
        order.ware = ware;
        if (amount) {
            if (traded && limit == stored(*amount)) continue;
            order.mode = mode;
            order.amount = *amount;
        } else {
            if (!traded) continue;
            order.mode = kNone;
        }
        e.execute(Command{order});
    }
}

}  // namespace trade
}  // namespace

// --- what the city buys ------------------------------------------------------------

void Engine::buy_settings(AiPlayer& p, City& city, CityPlan& plan) {
    if (!trade::keeps_trade(*this, city)) return;
    struct Want {
        std::uint8_t ware = 0;
        std::uint32_t amount = 0;
    };
    struct Lack {
        std::uint8_t ware = 0;
        std::uint64_t ratio = 0;
    };
    std::array<Want, trade::kMostEntries> wants{};
    std::size_t size = 0;
    std::uint64_t counted = 0;
    const std::uint64_t limit = trade::kontor_limit(world, buildings, city, 1);
    const auto wanted = [&](std::uint8_t w) {
        return std::any_of(wants.begin(), wants.begin() + static_cast<std::ptrdiff_t>(size),
                           [w](const Want& x) { return x.ware == w; });
    };
    const auto push_want = [&](std::uint8_t w, std::uint32_t amount, bool counts) {
        if (size < wants.size()) wants[size++] = Want{w, amount};
        if (counts) ++counted;
    };
    // The want adder: a ware the city holds less of than the target is
    // bought up to the target and a quarter.
    const auto add_want = [&](std::uint8_t w, std::uint32_t target, bool counts) {
        if (counts && counted >= limit) return;
        if (wanted(w) || stock_of(city, w) >= target) return;
        push_want(w, held32(std::uint64_t{target} + target / 4), counts);
    };
    const auto built = [&plan](std::uint8_t slot) { return plan.slots[slot].built; };
    const std::uint32_t level = civ_level(p);

    const std::uint8_t food = buildings.food_ware;
    if (plan.stage != 1)
        add_want(food, std::max<std::uint32_t>(trade::times(demand(city, food), 8), 256), true);
    add_want(buildings.tools_ware, built(trade::kToolsmithSlot) != 0 || population(city, 0) < 2 ? 320 : 640,
             true);
    if (built(trade::kSmelterSlot) <= 1 && stock_of(city, buildings.wood_ware) <= trade::kWoodLow &&
        counted < limit)
        push_want(buildings.wood_ware, trade::kWoodWant, true);
    if (built(trade::kStonemasonSlot) <= 1) add_want(buildings.bricks_ware, 320 * level + 320, true);
    if (population(city, 0) >= 25)
        add_want(trade::kCloth, std::max<std::uint32_t>(trade::times(demand(city, trade::kCloth), 8), 320),
                 true);
    if (rivals()) {
        std::array<Lack, trade::kLuxuries.size()> lacks{};
        std::size_t lack_count = 0;
        for (const std::uint8_t w : trade::kLuxuries) {
            const std::uint32_t d = demand(city, w);
            if (d > 0 && supply(city, w) < d)
                lacks[lack_count++] = Lack{w, std::uint64_t{stock_of(city, w)} * 256 / d};
        }
        std::stable_sort(lacks.begin(), lacks.begin() + static_cast<std::ptrdiff_t>(lack_count),
                         [](const Lack& a, const Lack& b) { return a.ratio < b.ratio; });
        for (std::size_t i = 0; i < lack_count; ++i)
            add_want(lacks[i].ware, trade::luxury_target(demand(city, lacks[i].ware), 10), true);
    }
    if (population(city, 1) >= 170) {
        if (player_of(p.player).gold > trade::kMetalMoney) {
            const std::uint32_t scale = ore_running_out(p) ? 2 : 1;
            add_want(trade::kOre, (built(trade::kSmelterSlot) != 0 ? 15 : 10) * 32 * scale, true);
            add_want(trade::kIron, (built(trade::kToolsmithSlot) != 0 ? 15 : 10) * 32 * scale, true);
        }
        for (const std::uint8_t w : {trade::kSpices, trade::kTobaccoGoods, trade::kAlcohol})
            add_want(w, trade::luxury_target(demand(city, w), 10), true);
    }
    if (population(city, 2) >= 350)
        add_want(trade::kCocoa, trade::luxury_target(demand(city, trade::kCocoa), 10), true);
    if (population(city, 3) >= 400) {
        add_want(trade::kClothes, trade::luxury_target(demand(city, trade::kClothes), 10), true);
        if ((city.stock.size() < trade::kGoldListed || stock_of(city, trade::kGold) <= trade::kGoldLow) &&
            counted < limit)
            push_want(trade::kGold, trade::kGoldWant, true);
        add_want(trade::kJewellery, trade::luxury_target(demand(city, trade::kJewellery), 4), false);
    }

    const std::uint32_t capacity = city.capacity;
    trade::apply_settings(*this, p, city, trade::kBuy, [&](std::uint8_t w) -> std::optional<std::uint32_t> {
        for (std::size_t i = 0; i < size; ++i) {
            if (wants[i].ware != w) continue;
            const std::uint32_t amount = wants[i].amount;
            return capacity != 0 && capacity < amount ? capacity : amount;
        }
        return std::nullopt;
    });
}

// --- what the city sells -------------------------------------------------------------

void Engine::sell_settings(AiPlayer& p, City& city, CityPlan&) {
    if (!trade::keeps_trade(*this, city)) return;
    if (!player_of(p.player).may_sell) return;
    struct Offer {
        std::uint8_t ware = 0;
        std::uint32_t keep = 0;
    };
    std::array<Offer, trade::kMostEntries> offers{};
    std::size_t size = 0;
    std::uint64_t counted = 0;
    const std::uint64_t limit = trade::kontor_limit(world, buildings, city, 0);
    // The offer adder: a ware the city holds more of than the trigger is
    // sold down to what it keeps, unless the city buys it.
    const auto add_offer = [&](std::uint8_t w, std::uint32_t keep, std::uint64_t trigger, bool counts) {
        if (counts && counted >= limit) return;
        if (w < city.trade.size() && city.trade[w].buy != 0) return;
        if (stock_of(city, w) <= trigger) return;
        if (size < offers.size()) offers[size++] = Offer{w, keep};
        if (counts) ++counted;
    };
    const std::uint32_t level = civ_level(p);
    const auto ahead = [&](std::uint8_t w) {
        return std::max<std::uint32_t>(trade::times(rivals() ? demand_ahead(city, w) : demand(city, w), 15),
                                       trade::kLeastKeep);
    };
    for (const trade::Made& made : trade::kMadeGoods) {
        if (!p.built_slots[made.slot]) continue;
        const std::uint32_t keep = ahead(made.ware);
        add_offer(made.ware, keep, std::uint64_t{keep} + trade::kTriggerStep, true);
    }
    if (p.built_slots[trade::kToolsmithSlot])
        add_offer(buildings.tools_ware, 480 * level + 480, 480 * level + 736, true);
    add_offer(trade::kOre, 320 * (level + 1), 320 * (level + 1) + trade::kTriggerStep, true);
    add_offer(trade::kIron, 480 * (level + 1), 480 * (level + 1) + trade::kTriggerStep, true);
    add_offer(trade::kGold, 800, 960, true);
    add_offer(trade::kJewellery, 800, 960, true);
    add_offer(trade::kCloth, trade::kLeastKeep, 800, true);
    for (const std::uint8_t w : {buildings.bricks_ware, buildings.wood_ware})
        add_offer(w, 480 * (level + 1), 480 * (level + 1) + trade::kTriggerStep, true);
    const std::uint32_t food_keep = ahead(buildings.food_ware);
    add_offer(buildings.food_ware, food_keep, std::uint64_t{food_keep} + trade::kTriggerStep, false);

    trade::apply_settings(*this, p, city, trade::kSell, [&](std::uint8_t w) -> std::optional<std::uint32_t> {
        for (std::size_t i = 0; i < size; ++i) {
            if (offers[i].ware == w) return offers[i].keep;
        }
        return std::nullopt;
    });
}

// --- the wares a player needs ------------------------------------------------------------

std::array<bool, 256> Engine::needed_wares(const AiPlayer& p, bool next_level) const {
    std::array<bool, 256> needed{};
    for (const std::uint8_t w :
         {buildings.wood_ware, buildings.tools_ware, buildings.bricks_ware, buildings.food_ware})
        needed[w] = true;
    const auto consumed = [&](std::size_t k) {
        for (const assets::ResidentClass::Need& need : buildings.classes[k].needs) needed[need.ware] = true;
    };
    for (const City& city : world.cities) {
        if (city.owner != p.player) continue;
        std::optional<std::size_t> highest;
        for (std::size_t k = 0; k < buildings.classes.size() && k < city.residents.size(); ++k) {
            if (city.residents[k] == 0) continue;
            consumed(k);
            highest = k;
        }
        if (next_level && highest && *highest + 1 < buildings.classes.size()) consumed(*highest + 1);
    }
    needed[trade::kSwords] = true;
    if (p.goal == Goal::military || p.war_target != 255) {
        needed[trade::kMuskets] = true;
        needed[buildings.cannons_ware] = true;
    }
    // The workshops that turn one ware into another: what they make asks
    // for what they use, until nothing more is asked.
    std::vector<const assets::BuildingType*> makers;
    for (const Production& record : world.productions) {
        if (record.island >= world.islands.size()) continue;
        const IslandMap& map = world.islands[record.island].map;
        if (record.x >= map.width || record.y >= map.height) continue;
        const MapCell& cell = map.cell(record.x, record.y);
        if (cell.graphic == MapCell::kEmpty) continue;
        const City* owner = world.city(record.island, cell.city);
        if (owner == nullptr || owner->owner != p.player) continue;
        const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
        if (type == nullptr || type->raw == 0 ||
            std::find(makers.begin(), makers.end(), type) != makers.end())
            continue;
        makers.push_back(type);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const assets::BuildingType* type : makers) {
            if (needed[type->ware] && !needed[type->raw]) {
                needed[type->raw] = true;
                changed = true;
            }
        }
    }
    return needed;
}

}  // namespace tavro::sim::ai
