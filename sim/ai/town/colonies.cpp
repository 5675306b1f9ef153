// Colonies: which crop a computer player's next city is for, when it wants
// one at all, which ship carries it and how that ship is loaded at home with
// wood, tools and bricks or food before the settlement opens; the building
// cargo it is given when the site is chosen, and a ship's goods unloaded
// into a city. Around that the shared tests: the city limit, whether the
// player wants room, and what its older cities lose.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "assets/ware_numbers.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/colony_tables.h"
#include "sim/fleet/fleet.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace colonies {

// Amounts count in units, 32 to the ton by this line's own figure, so the targets below come to 50
// t of wood, 50 t of tools, 15 t of food and 20 t of bricks.
constexpr std::uint32_t kHoldTop = 1600;  // 50 t
constexpr std::uint32_t kWoodTarget = 1600;
constexpr std::uint32_t kToolsTarget = 1600;
constexpr std::uint32_t kFoodTarget = 480;
constexpr std::uint32_t kBricksTarget = 640;
constexpr std::size_t kLeastFreeHolds = 2;

// A plan for kNoCrop is a real plan, while a colony_crop of 0 means no plan at all. The value is
// turned into 0 before it goes to colony_commitment or prepare_colony_ship.
constexpr std::uint8_t kNoCrop = 255;  // a colony without a crop
constexpr std::uint8_t kIronOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint8_t kTobacco = 46;
constexpr std::uint8_t kSpices = 47;
constexpr std::uint8_t kSugarCane = 48;
constexpr std::uint8_t kCotton = 49;
constexpr std::uint8_t kGrapes = 50;
constexpr std::uint8_t kCocoa = 51;
constexpr std::uint8_t kIronMineSlot = 22;
constexpr std::uint8_t kGoldMineSlot = 48;
constexpr std::uint8_t kHouseSlot = 9;

constexpr std::uint8_t kGoodsGroup = 1;
constexpr std::uint8_t kFirstPackageGood = 59;

// Serves twice in city_limit: as the fixed answer without the computer_cities rule, and as the
// floor of the computed limit with it.
constexpr std::uint32_t kFourCities = 4;
constexpr std::uint32_t kMoreThanThree = 3;
constexpr std::uint8_t kRoomStage = 32;
constexpr std::int64_t kWaitAfterEnd = 60000;        // ms
// Compared with <=, so the wait is over once 600000 ms have passed; kNextColonyWait below works
// the same way and ends at 1200000 ms.
constexpr std::int64_t kRoomWait = 599999;           // ms
constexpr std::int64_t kNextColonyWait = 1199999;    // ms
constexpr std::int32_t kClassicColonyMoney = 15001;  // below it a poor classic player waits
constexpr std::int32_t kClassicRoomMoney = 20000;
constexpr std::int32_t kClassicIncomePerCity = 50;
constexpr std::int32_t kClassicRoomIncomePerCity = 100;
constexpr std::uint32_t kFewestCannonsBeyond = 25;

// The plan's stock test and the loads: the classic AI carries half again.
constexpr std::uint32_t kClassicLoad = 960;
constexpr std::uint32_t kOwnLoad = 640;
constexpr std::uint32_t kClassicFood = 480;
constexpr std::uint32_t kOwnFood = 320;
// These four reach load_ware as first_held and are tested before a transfer, not after it. A
// classic city with 480 wood gives a step of 160 and is left with 320, below the mark. Outside
// classic play a stock below the mark still loads, as long as it isn't zero.
constexpr std::uint32_t kWoodHeld = 480;  // the city keeps this much before it loads
constexpr std::uint32_t kToolsHeld = 576;
constexpr std::uint32_t kBricksHeld = 480;
constexpr std::uint32_t kFoodHeld = 288;
constexpr std::uint32_t kClassicStep = 160;  // what the classic AI moves at a time
constexpr std::uint32_t kClassicFoodStep = 96;

// Crops by plantation slot; the late ones count from the player's level 3.
struct SlotCrop {
    std::uint8_t slot;
    std::uint8_t crop;
    // Skips the row in colony_candidates while civ_level is below kLateLevel. The same crop can
    // still enter the list through the goal, the home city's needs or kCropsInTurn.
    bool late;
};
constexpr std::array<SlotCrop, 6> kSlotCrops = {{
    {15, kSpices, false},
    {21, kTobacco, false},
    {13, kGrapes, false},
    {17, kCocoa, false},
    {11, kCotton, true},
    {29, kSugarCane, true},
}};
constexpr std::uint32_t kLateLevel = 3;
constexpr std::array<std::uint8_t, 6> kCropsInTurn = {kSpices, kTobacco, kGrapes,
                                                      kCocoa,  kCotton,  kSugarCane};

// The good a colony for the crop lets the home city's residents buy, 0 none.
std::uint8_t luxury_of(std::uint8_t crop) {
    // colony_income treats this ware as already supplied, and colony_upgrade looks for the first
    // class that asks for it. Iron ore and kNoCrop fall to the default, which makes their upgrade
    // worth 0.
    switch (crop) {
        case kGold:
            return 21;
        case kTobacco:
            return 15;
        case kSpices:
            return 16;
        case kSugarCane:
        case kGrapes:
            return 18;
        case kCotton:
            return 19;
        case kCocoa:
            return 17;
        default:
            return 0;
    }
}

using Wide = __int128;

// Saturates instead of wrapping, so a huge sum still compares in the right direction when ranks
// are sorted out.
std::int64_t held64(Wide v) {
    constexpr Wide kLow = std::numeric_limits<std::int64_t>::min();
    constexpr Wide kHigh = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(v, kLow, kHigh));
}

// The product of two factors that may each pass the i64 range, held there.
std::int64_t held_product(Wide a, Wide b) {
    constexpr Wide kHigh = std::numeric_limits<std::int64_t>::max();
    if (a == 0 || b == 0) return 0;
    // The bound is tested by division because the product itself could pass even 128 bits. If b is
    // beyond the 64-bit maximum, the limit is 0 and a nonzero a goes straight to the end of the
    // range that fits the sign.
    const Wide limit = kHigh / (b < 0 ? -b : b);
    if ((a < 0 ? -a : a) > limit)
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    return held64(a * b);
}

// The same ware may lie in several holds, so the amounts are summed over the whole cargo, in 64
// bits.
std::uint64_t aboard(const Ship& ship, std::uint8_t ware) {
    std::uint64_t total = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware) total += slot.amount;
    }
    return total;
}

// Whole tons for the log, rounded down: 100 units show as 3. Ware 0 marks an empty hold and counts
// as nothing.
std::uint32_t tons_aboard(const Ship& ship, std::uint8_t ware) {
    return ware == 0 ? 0 : held32(aboard(ship, ware) / kUnitsPerTon);
}

// Fills the holds that hold the ware or nothing, in order, until the ship
// carries the target.
void top_up(Ship& ship, std::uint8_t ware, std::uint32_t target) {
    if (ware == 0) return;  // a table without the ware
    // What is already aboard counts towards the target. With 400 wood in the first hold and a
    // target of 1600, that hold takes the missing 1200 and the loop ends. The goods are simply
    // added; no city's stock is charged here.
    std::uint64_t total = aboard(ship, ware);
    for (CargoSlot& slot : ship.cargo) {
        if (total >= target) return;
        if (slot.ware != ware && slot.ware != 0) continue;
        // A hold may already be above the top, and the unsigned subtraction would then wrap to an
        // enormous room.
        const std::uint32_t room = slot.amount < kHoldTop ? kHoldTop - slot.amount : 0;
        const auto added = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, target - total));
        slot.ware = ware;
        slot.amount += added;
        total += added;
    }
}

// Moving, or with a place to go to.
bool busy(const Ship& ship) {
    return ship.target.kind != Target::kNothing || under_way(ship);
}

// The last plan of the city in the player's list, none without one.
const CityPlan* plan_of_city(const AiPlayer& p, const City& city) {
    // Searched from the back so that a later plan for the same island and number wins over an
    // earlier one. The result points into p.plans and lasts no longer than that entry.
    for (auto it = p.plans.rbegin(); it != p.plans.rend(); ++it) {
        if (it->island == city.island && it->number == city.number) return &*it;
    }
    return nullptr;
}

bool stocked(const City& city, std::uint8_t ware) {
    return stock_of(city, ware) != 0;
}

}  // namespace colonies
}  // namespace

// --- the crops ---------------------------------------------------------------------------

std::vector<std::uint8_t> Engine::colony_candidates(const AiPlayer& p) const {
    // The crop of the last settlement is barred from every source below, the goal included,
    // because they all go through add.
    const std::uint8_t last = p.settlement.last_crop;
    std::vector<std::uint8_t> list;
    // Keeps the order of arrival and drops 0 and repeats. Order matters: choose_colony_crop takes
    // the front, and colony_plan lets the earlier crop win when ranks are equal.
    const auto add = [&](std::uint8_t crop) {
        if (crop != 0 && crop != last && std::find(list.begin(), list.end(), crop) == list.end())
            list.push_back(crop);
    };
    add(goal_crop(p));
    const City* home = home_city(p);
    if (rivals() && home != nullptr) {
        struct Row {
            const CropNeed* need;
            std::uint64_t key;
        };
        constexpr std::uint64_t kMet = std::numeric_limits<std::uint64_t>::max();
        std::array<Row, kCropNeeds.size()> rows{};
        for (std::size_t i = 0; i < kCropNeeds.size(); ++i) {
            const std::uint8_t ware = kCropNeeds[i].ware;
            const std::uint64_t wanted = demand_ahead(*home, ware);
            const bool unmet = wanted > 0 && supply(*home, ware) < wanted;
            // The key is how far the stock covers the coming demand, in 256ths. Stock 20 against a
            // demand of 40 gives 128 and sorts before stock 100 against 50, which gives 512. The
            // test for wanted > 0 also keeps the division from meeting a zero.
            rows[i] = Row{&kCropNeeds[i], unmet ? std::uint64_t{stock_of(*home, ware)} * 256 / wanted : kMet};
        }
        // Stable, so needs with equal cover stay in the order of kCropNeeds.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
        for (const Row& row : rows) {
            if (row.key == kMet) continue;
            // The crops of a row are alternatives for one need: if the player has one of them
            // available, this step proposes none of the row.
            const bool grown = std::any_of(row.need->crops.begin(), row.need->crops.end(),
                                           [&](std::uint8_t c) { return c != 0 && crop_available(p, c); });
            if (grown) continue;
            for (const std::uint8_t crop : row.need->crops) add(crop);
        }
    }
    for (const std::uint8_t crop : colonies::kCropsInTurn) {
        if (!crop_available(p, crop)) add(crop);
    }
    const std::uint32_t level = civ_level(p);
    for (const colonies::SlotCrop& row : colonies::kSlotCrops) {
        if (row.late && level < colonies::kLateLevel) continue;
        // This asks for the plantation slot, not for the crop, so a crop that passes
        // crop_available can still join the list here when its slot is absent.
        if (slot_present(p, row.slot) != 0) continue;
        add(row.crop);
    }
    return list;
}

std::uint8_t Engine::choose_colony_crop(const AiPlayer& p) const {
    const std::vector<std::uint8_t> list = colony_candidates(p);
    // 0 says that no candidate is left, and it is passed on as a colony without a crop.
    return list.empty() ? 0 : list.front();
}

ColonyChain Engine::colony_chain(const AiPlayer& p, std::uint8_t crop) const {
    ColonyChain chain;
    const auto slot_type = [&](std::uint8_t slot) {
        return buildings.by_id(slot_building(world.balance, slot).building);
    };
    // The fields are pushed before the building that works up their crop. Keep that order:
    // colony_income reads entries[0].count as the number of fields that take land.
    const std::int64_t fields = colony_fields(p.top_stage);
    switch (crop) {
        case colonies::kIronOre:
            chain.push(slot_type(colonies::kIronMineSlot), 1);
            break;
        case colonies::kGold:
            chain.push(slot_type(colonies::kGoldMineSlot), 1);
            break;
        case colonies::kTobacco:
            chain.push(producer(6, colonies::kTobacco), fields);
            chain.push(producer(15, 6), 1);
            break;
        case colonies::kSpices:
            chain.push(producer(16, colonies::kSpices), fields);
            break;
        case colonies::kSugarCane:
            chain.push(producer(5, colonies::kSugarCane), fields);
            chain.push(producer(18, 5), 1);
            break;
        case colonies::kCotton:
            chain.push(producer(4, colonies::kCotton), fields);
            chain.push(producer(19, 4), 1);
            break;
        case colonies::kGrapes:
            chain.push(producer(18, colonies::kGrapes), fields);
            break;
        case colonies::kCocoa:
            chain.push(producer(17, colonies::kCocoa), fields);
            break;
        // Unknown crops, 0 and kNoCrop get an empty chain, which costs no upkeep and takes no
        // land.
        default:
            break;
    }
    return chain;
}

std::int64_t Engine::chain_upkeep(const AiPlayer& p, std::uint8_t crop) const {
    colonies::Wide sum = 0;
    for (const ColonyChain::Entry& entry : colony_chain(p, crop)) {
        // A building type that was not found leaves a null entry, which is passed over and so
        // costs nothing in the rank.
        if (entry.type != nullptr) sum += colonies::Wide{entry.count} * entry.type->running_costs[0];
    }
    return colonies::held64(sum);
}

// --- the rank ----------------------------------------------------------------------------

std::optional<std::uint16_t> Engine::colony_island(const AiPlayer& p, const City& home,
                                                   std::uint8_t crop) const {
    const Point from = city_point(home);
    // Holds the island with the shortest sailing time from home so far. The comparison is strict,
    // so on a tie the lower island index stays; the result is empty when no island passes the
    // tests.
    std::optional<std::uint16_t> best;
    std::uint32_t best_seconds = 0;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const auto island = static_cast<std::uint16_t>(i);
        // Without a crop, soil doesn't matter and the island goes on to the other tests.
        if (crop != 0 && crop != colonies::kNoCrop && !grows(island, crop)) continue;
        if (rivals()) {
            const std::vector<bool>& explored = world.islands[i].explored;
            // An explored list too short to hold this player counts as unexplored, which also
            // guards the index.
            if (p.player >= explored.size() || !explored[p.player]) continue;
        }
        if (!island_allowed(p, island)) continue;
        const std::uint32_t seconds = sail_seconds(p, from, island_point(world.islands[i]));
        if (!best || seconds < best_seconds) {
            best = island;
            best_seconds = seconds;
        }
    }
    return best;
}

std::int64_t Engine::colony_income(const AiPlayer& p, const City& home, std::uint8_t crop,
                                   std::optional<std::uint16_t> island) {
    const CityPlan* plan = colonies::plan_of_city(p, home);
    // The estimate scales the home city's own plan to the new island, so without an island, a plan
    // or a land figure there is nothing to scale, and the division below would fail on zero land.
    if (!island || plan == nullptr || plan->land == 0) return 0;
    const ColonyChain chain = colony_chain(p, crop);
    const std::int64_t first = chain.size == 0 ? 0 : chain.entries[0].count;
    const colonies::Wide taken = colonies::Wide{first} * world.balance.colony_luxury_tiles();
    const colonies::Wide free = free_land(*island, 255, nullptr);
    // Fields that need more than the free land leave 0 tiles, not a negative number that would
    // wrap in the cast.
    const auto left = static_cast<std::uint32_t>(std::clamp<colonies::Wide>(free - taken, 0, free));
    // becomes_colony wants a city, but none is founded yet, so an empty one stands in. If it says
    // yes, no house income is counted for the island.
    static const City kNoCity;
    if (becomes_colony(p, kNoCity, left, 0)) return 0;
    // Houses in proportion to land: 40 built on 400 tiles at home and 100 tiles left over here
    // give 10 houses. The product comes before the division so that small shares aren't lost.
    const std::uint64_t houses = std::uint64_t{plan->slots[colonies::kHouseSlot].built} * left / plan->land;
    const std::uint8_t food = buildings.food_ware;
    const std::uint8_t good = colonies::luxury_of(crop);
    const std::vector<assets::ResidentClass>& classes = buildings.classes;
    if (classes.empty()) return 0;
    // Starts from the highest class and falls back to the one just below the first class with a
    // need the home city has no stock of. If class 3 lacks something, class 2 is taxed; if class 0
    // does, it stays at 0. Food and the colony's own luxury are not held against a class.
    std::size_t c = classes.size() - 1;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        const bool lacks = std::any_of(
            classes[k].needs.begin(), classes[k].needs.end(), [&](const assets::ResidentClass::Need& need) {
                return need.ware != food && need.ware != good && !colonies::stocked(home, need.ware);
            });
        if (lacks) {
            c = k == 0 ? 0 : k - 1;
            break;
        }
    }
    // class_taxes is asked for one full house of the class and then multiplied, so the figure
    // assumes that the houses fill up.
    return colonies::held_product(class_taxes(home, c, classes[c].max_per_house), houses);
}

std::int64_t Engine::colony_upgrade(const City& home, std::uint8_t crop) const {
    const std::uint8_t good = colonies::luxury_of(crop);
    const std::vector<assets::ResidentClass>& classes = buildings.classes;
    if (good == 0 || classes.size() < 2) return 0;
    const std::uint8_t food = buildings.food_ware;
    // Starts at 1 because the gain is measured against the class below, and the bound on
    // residents.size() keeps residents[k - 1] valid. The first class that wants the good decides
    // the result; higher classes aren't looked at.
    for (std::size_t k = 1; k < classes.size() && k <= home.residents.size(); ++k) {
        const std::vector<assets::ResidentClass::Need>& needs = classes[k].needs;
        const bool wants =
            std::any_of(needs.begin(), needs.end(),
                        [&](const assets::ResidentClass::Need& need) { return need.ware == good; });
        if (!wants) continue;
        std::uint64_t others = 0;
        std::uint64_t held = 0;
        for (const assets::ResidentClass::Need& need : needs) {
            if (need.ware == good || need.ware == food) continue;
            ++others;
            if (colonies::stocked(home, need.ware)) ++held;
        }
        // A class with no house size would divide by zero, hence at least 1.
        const std::uint64_t below = std::max<std::uint64_t>(classes[k - 1].max_per_house, 1);
        std::uint64_t houses = home.residents[k - 1] / below;
        // Only part of the houses is expected to rise if other needs are open too: 30 houses with
        // 2 of 3 other wares in stock count as 20. Food is left out of both counts.
        if (others != 0) houses = held * houses / others;
        const colonies::Wide gain = colonies::Wide{class_taxes(home, k, classes[k].max_per_house)} -
                                    class_taxes(home, k - 1, classes[k - 1].max_per_house);
        return colonies::held_product(gain, houses);
    }
    return 0;
}

std::int64_t Engine::colony_rank(const AiPlayer& p, std::uint8_t crop) {
    const City* home = home_city(p);
    if (home == nullptr) return 0;
    // Without a fitting island the income is 0, but upgrade and upkeep still count, so the rank
    // may be negative. A colony without a crop ranks by its income alone.
    const std::int64_t income = colony_income(p, *home, crop, colony_island(p, *home, crop));
    const std::int64_t upgrade = colony_upgrade(*home, crop);
    return colonies::held64(colonies::Wide{upgrade} + income - chain_upkeep(p, crop));
}

// --- the plan ----------------------------------------------------------------------------

void Engine::colony_plan(AiPlayer& p, bool active) {
    ++seam_calls[static_cast<std::size_t>(Seam::colony_plan)];
    if (colony_plan_stamps.size() <= p.player) colony_plan_stamps.resize(std::size_t{p.player} + 1, 0);
    Settlement& s = p.settlement;
    // Returns before the stamp is set, so an inactive call without a plan doesn't use up this
    // moment's run for an active call that follows.
    if (!active && s.colony_crop == 0) return;
    // At least 1, because 0 is what a fresh stamp holds. The plan is worked out at most once per
    // player and time value, however often it is asked for.
    const std::uint64_t t = std::max<std::uint64_t>(now(), 1);
    if (colony_plan_stamps[p.player] == t) return;
    colony_plan_stamps[p.player] = t;
    if (s.colony_ship != 0) {
        const Ship* ship = world.ship(s.colony_ship);
        if (ship == nullptr || ship->owner != p.player || ship->sunk) s.colony_ship = 0;
    }
    // Once a ship is booked or the settlement is under way, the plan stays as it is.
    if (s.active || s.ship != 0) return;

    std::vector<std::uint8_t> crops = colony_candidates(p);
    // Keeps the list from being empty, which crops.front() in the log line further down relies on.
    if (crops.empty()) crops.push_back(colonies::kNoCrop);
    Budget budget = gold_budget(p);
    // The running plan's own money comes off the reserve first; otherwise the plan would be
    // weighed against itself and could be refused for money set aside for it.
    if (s.colony_crop != 0) budget.reserved -= colony_money(p);
    bool keep = false;
    std::vector<ColonyCandidate> list;
    list.reserve(crops.size());
    for (const std::uint8_t crop : crops) {
        const std::uint8_t code = crop == colonies::kNoCrop ? 0 : crop;
        ColonyCandidate c;
        c.crop = crop;
        c.affordable = budget.refusal(colony_commitment(p, code)) == BudgetLimit::none;
        if (c.affordable) {
            c.rank = colony_rank(p, crop);
            // keep means that the crop already planned is still a candidate and still affordable,
            // even if another one now ranks higher.
            if (crop == s.colony_crop) keep = true;
        }
        list.push_back(c);
    }
    const ColonyCandidate* best = nullptr;
    for (const ColonyCandidate& c : list) {
        // Strictly greater, so the earlier candidate wins a tie. best points into list, which must
        // not grow after this.
        if (c.affordable && (best == nullptr || c.rank > best->rank)) best = &c;
    }
    // An inactive call can confirm the old crop but not start a new one, so it drops the plan as
    // soon as that crop falls out. Crop, start time and ship are cleared together.
    if (best == nullptr || (!active && !keep)) {
        if (s.colony_crop != 0) log(p, "colony plan dropped (crop %u)", unsigned{s.colony_crop});
        s.colony_crop = 0;
        s.colony_since = 0;
        s.colony_ship = 0;
        return;
    }

    const City* home = home_city(p);
    const std::uint32_t h = classic() ? colonies::kClassicLoad : colonies::kOwnLoad;
    const std::uint32_t food = classic() ? colonies::kClassicFood : colonies::kOwnFood;
    // Either second load will do here, for example 640 wood, 640 tools and then 640 bricks or 320
    // food outside classic play. colony_load_in_stock is stricter and asks for the one that its
    // mode names.
    const bool stock =
        home != nullptr && stock_of(*home, buildings.wood_ware) >= h &&
        stock_of(*home, buildings.tools_ware) >= h &&
        (stock_of(*home, buildings.bricks_ware) >= h || stock_of(*home, buildings.food_ware) >= food);
    if (active) {
        if (best->crop != s.colony_crop) {
            // With a ship already kept and the old crop still affordable, a better rank alone
            // doesn't change the plan.
            if (keep && s.colony_ship != 0) return;
            log(p, "colony plan: crop %u rank %lld (first %u rank %lld)", unsigned{best->crop},
                static_cast<long long>(best->rank), unsigned{crops.front()},
                static_cast<long long>(colony_rank(p, crops.front())));
            if (!keep) s.colony_ship = 0;
            s.colony_crop = best->crop;
            s.colony_since = t;
        }
        // A ship is picked only while the load is in stock. A kept ship without a load falls
        // through to the release at the end, and so does an inactive call in the same state.
        if (stock || s.colony_ship == 0) {
            if (stock && s.colony_ship == 0) {
                const std::uint32_t ship = colony_ship_candidate(p);
                if (ship != 0) {
                    s.colony_ship = ship;
                    log(p, "colony plan: ship %u kept", ship);
                }
            }
            return;
        }
    } else if (stock || s.colony_ship == 0) {
        return;
    }
    log(p, "colony plan: ship %u released (no load)", s.colony_ship);
    s.colony_ship = 0;
}

// --- whether a colony is wanted -------------------------------------------------------------

bool Engine::want_colony(AiPlayer& p, std::uint8_t mode, bool force, bool food_mode) {
    Settlement& s = p.settlement;
    const bool settler = rivals() && !p.pirate;
    const std::int32_t money = player_of(p.player).gold;
    const std::uint32_t cities = own_city_count(p.player);
    if (player_of(p.player).no_further_cities || elapsed_since(s.changed_at) < colonies::kWaitAfterEnd)
        return false;
    // A settler who has neither a booked ship nor an active settlement skips this money test,
    // because colony_plan checks the budget for it further down.
    if (rivals() && (!settler || s.ship != 0 || s.active) && money < colony_money(p)) return false;
    // Both must be low to refuse: with three cities, a net income of up to 150 and less than 15001
    // gold. Either one above its mark lets the player go on.
    if (classic() && cities >= 2 &&
        std::int64_t{net_income(p)} <= std::int64_t{colonies::kClassicIncomePerCity} * cities &&
        money < colonies::kClassicColonyMoney)
        return false;
    if (s.active && !s.sailing && rivals() && !s.exploring) {
        // For a settlement that is loaded but not yet sailing, the answer is whether pick_island
        // queued a task, seen from the growth of the list.
        const std::size_t before = p.tasks.size();
        pick_island(p);
        return p.tasks.size() > before;
    }
    if (s.active) return false;
    if (sim.rules.computer_cities ? cities >= city_limit() : cities > colonies::kMoreThanThree) return false;
    if (rivals() && cities > 1 && elapsed_since(s.changed_at) <= colonies::kNextColonyWait) return false;

    if (!force) {
        // At most seven entries are written: one, two, two, one and the goal. A longer list needs
        // a larger array.
        std::array<std::uint8_t, 8> wanted{};
        std::size_t n = 0;
        wanted[n++] = colonies::kGrapes;
        if (mode >= 2) {
            wanted[n++] = assets::ware::kTobaccoField;
            wanted[n++] = assets::ware::kSpiceField;
        }
        if (mode >= 3) {
            wanted[n++] = assets::ware::kCocoaField;
            wanted[n++] = assets::ware::kSugarField;
        }
        if (mode >= 4) wanted[n++] = assets::ware::kGold;
        if (const std::uint8_t goal = goal_crop(p); goal != 0) wanted[n++] = goal;
        const bool all_grown = std::all_of(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(n),
                                           [&](std::uint8_t ware) { return crop_available(p, ware); });
        // With every listed crop available, a colony is still wanted if the player needs room.
        // force skips this whole test.
        if (all_grown && !wants_room(p)) return false;
    }
    if (settler) {
        colony_plan(p, true);
        if (s.colony_crop == 0 && s.ship == 0) return false;
    }
    const std::uint32_t ship = colony_ship_candidate(p);
    if (ship == 0) {
        s.ship = 0;
        s.load_started = 0;
        return false;
    }
    // colony_ship_candidate returns the booked ship when there is one, so equality means that
    // loading has begun; otherwise a new ship is about to be booked.
    const bool settling = ship == s.ship;
    // Outside classic play a booked ship goes on if the full load is in stock or if some of it is
    // already aboard. If neither holds, the booking is cancelled at the end.
    if (!settling || classic() || colony_load_in_stock(p, s.load_mode) || colony_loading(p)) {
        if (settling) {
            const std::uint8_t crop = settler && s.colony_crop != 0
                                          ? (s.colony_crop == colonies::kNoCrop ? 0 : s.colony_crop)
                                          : choose_colony_crop(p);
            return prepare_colony_ship(p, crop, food_mode);
        }
        if (classic() || colony_load_in_stock(p, food_mode)) {
            log(p, "colony (mode %u): ship %u goes home to load", unsigned{mode}, ship);
            s.ship = ship;
            // A nonzero start time is what lets continue_colony_load take over. Classic play
            // leaves it 0 and loads through repeated calls of this method.
            s.load_started = classic() ? 0 : std::max<std::uint64_t>(now(), 1);
            s.load_mode = food_mode;
            Ship* sent = world.ship(ship);
            const City* home = home_city(p);
            if (sent != nullptr && home != nullptr) send_to_city(p, *sent, *home);
            return true;
        }
        return false;
    }
    s.ship = 0;
    s.load_started = 0;
    return false;
}

std::uint32_t Engine::city_limit() const {
    if (!sim.rules.computer_cities) return colonies::kFourCities;
    std::uint64_t islands = 0;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        if (island_size(static_cast<std::uint16_t>(i)) != 0) ++islands;
    }
    std::uint64_t players = 0;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        const auto id = static_cast<std::uint8_t>(i);
        if (is_settler(id) && playing(id)) ++players;
    }
    const std::uint32_t most = kCityLimitMost[std::min<std::size_t>(game_level(), kCityLimitMost.size() - 1)];
    // Islands with a size, shared among the settlers still playing: 30 islands for 4 players give
    // 7. The result is then held between four and the level's maximum, so no entry of
    // kCityLimitMost may be below four.
    const std::uint64_t limit = islands / std::max<std::uint64_t>(players, 1);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(limit, colonies::kFourCities, most));
}

bool Engine::wants_room(const AiPlayer& p) const {
    const Settlement& s = p.settlement;
    const std::uint32_t cities = own_city_count(p.player);
    if (!sim.rules.computer_cities || p.pirate || world.tutorial != 0) return false;
    if (cities == 0 || p.top_stage < colonies::kRoomStage || s.active) return false;
    if (elapsed_since(s.changed_at) <= colonies::kRoomWait || cities >= city_limit()) return false;
    // A booked ship keeps the wish alive without another look at the money, which may since have
    // been spent on it.
    if (s.ship != 0) return true;
    if (rivals()) return can_commit(p, colony_commitment(p, 0), Spend::room_colony);
    if (player_of(p.player).gold < colonies::kClassicRoomMoney) return false;
    return std::int64_t{net_income(p)} >= std::int64_t{colonies::kClassicRoomIncomePerCity} * cities;
}

std::int64_t Engine::colony_deficit(const AiPlayer& p) const {
    const std::vector<std::int32_t> costs = running_costs(world, buildings);
    const City* home = home_city(p);
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner != p.player || &city == home) continue;
        // Young colonies are left out when rivals() holds, so their start-up losses don't count.
        if (rivals() && young_colony(city)) continue;
        const std::int64_t cost = i < costs.size() ? costs[i] : 0;
        const std::int64_t taxes = tax_income(city, buildings);
        if (taxes < cost) {
            ++count;
            sum += cost - taxes;
        }
    }
    // The mean over the losing cities alone: shortfalls of 40 and 20 next to a city in profit give
    // 30, not 20. The home city is not among them.
    return count == 0 ? 0 : sum / count;
}

// --- the ship ------------------------------------------------------------------------------

std::uint32_t Engine::colony_ship_candidate(AiPlayer& p) {
    Settlement& s = p.settlement;
    if (s.ship != 0) {
        const Ship* ship = world.ship(s.ship);
        if (ship != nullptr && ship->owner == p.player) return s.ship;
        s.ship = 0;
    }
    if (s.colony_ship != 0) {
        const Ship* ship = world.ship(s.colony_ship);
        // A planned ship that can't go now is passed over, but its booking stays; clearing it is
        // left to colony_plan.
        if (ship != nullptr && ship->owner == p.player && !ship->sunk && !ship->hold) return s.colony_ship;
    }
    const std::vector<Ship*> ships = own_ships(p);
    // A player with a single ship keeps it for supplies while food is running out.
    if (rivals() && !p.pirate && ships.size() <= 1 && food_runs_out(p)) return 0;
    const Ship* best = nullptr;
    for (const Ship* ship : ships) {
        if (ship->hold || ship->white_flag) continue;
        const ShipNote& n = note(p, ship->id);
        if (n.mission != 0) continue;
        // Idle means no target, no movement and no active route. A ship on a supply run may be
        // taken although it is busy.
        const bool idle = !colonies::busy(*ship) && !ship->route_active;
        if (!idle && !n.supply_run) continue;
        if (best == nullptr || ship->cannons < best->cannons) best = ship;
    }
    // The ship with the fewest cannons is taken, the first in the list on a tie. If even that one
    // has 25 or more, all are warships for this purpose and 0 is returned.
    return best != nullptr && best->cannons < colonies::kFewestCannonsBeyond ? best->id : 0;
}

bool Engine::colony_load_in_stock(const AiPlayer& p, bool food_mode) const {
    const City* home = home_city(p);
    if (home == nullptr) return false;
    const std::uint32_t h = classic() ? colonies::kClassicLoad : colonies::kOwnLoad;
    if (stock_of(*home, buildings.wood_ware) < h || stock_of(*home, buildings.tools_ware) < h) return false;
    if (food_mode)
        return stock_of(*home, buildings.food_ware) >=
               (classic() ? colonies::kClassicFood : colonies::kOwnFood);
    return stock_of(*home, buildings.bricks_ware) >= h;
}

bool Engine::colony_loading(const AiPlayer& p) const {
    const Ship* ship = p.settlement.ship == 0 ? nullptr : world.ship(p.settlement.ship);
    if (ship == nullptr) return false;
    // Wood, tools or bricks aboard show that loading has begun; food alone doesn't.
    return std::any_of(ship->cargo.begin(), ship->cargo.end(), [&](const CargoSlot& slot) {
        return slot.amount != 0 && slot.ware != 0 &&
               (slot.ware == buildings.wood_ware || slot.ware == buildings.tools_ware ||
                slot.ware == buildings.bricks_ware);
    });
}

bool Engine::prepare_colony_ship(AiPlayer& p, std::uint8_t crop, bool food_mode) {
    Settlement& s = p.settlement;
    if (s.active) {
        pick_island(p);
        return true;
    }
    if (s.exploring) {
        // While exploring, the answer is false until 60000 ms have passed since the last change;
        // then the flag is dropped and loading may start.
        if (elapsed_since(s.changed_at) <= colonies::kWaitAfterEnd - 1) return false;
        s.exploring = false;
    }
    Ship* ship = settle_ship(p);
    City* current = current_city(p);
    if (ship == nullptr || current == nullptr) return false;
    // A player who is behind gets one gift per call, and the method returns at once, so the ship
    // is not handled until a later call finds no stock below its mark.
    if (gifts() && behind(p) && !threatened(p)) {
        const ComputerGifts g = cheats();
        const auto below = [&](std::uint8_t ware, std::int32_t tons) {
            return std::int64_t{stock_of(*current, ware)} < std::int64_t{tons} * kUnitsPerTon;
        };
        const auto give = [&](std::uint8_t ware, std::int32_t tons) {
            add_goods(*current, ware,
                      static_cast<std::uint32_t>(std::max<std::int64_t>(tons, 0) * kUnitsPerTon));
            return true;
        };
        // Inhabited cities decide the last gift: with more than one it is bricks, otherwise food.
        std::uint32_t peopled = 0;
        for (const City& city : world.cities) {
            if (city.owner == p.player && population(city, 0) != 0) ++peopled;
        }
        if (below(buildings.wood_ware, g.colony_wood_below)) return give(buildings.wood_ware, g.colony_wood);
        if (below(buildings.tools_ware, g.colony_tools_below))
            return give(buildings.tools_ware, g.colony_tools);
        if (peopled > 1 && below(buildings.bricks_ware, g.colony_bricks_below))
            return give(buildings.bricks_ware, g.colony_bricks);
        if (peopled <= 1 && below(buildings.food_ware, g.colony_food_below))
            return give(buildings.food_ware, g.colony_food);
    }
    // Loading happens at the home city when rivals() holds and there is one, otherwise at the
    // current city.
    City* home = rivals() ? home_city(p) : nullptr;
    City& city = home != nullptr ? *home : *current;
    if (!colonies::busy(*ship)) {
        if (ship_at_city(*ship, city)) {
            load_colony_ship(p, city, *ship, food_mode, crop);
        } else {
            send_to_city(p, *ship, city);
        }
    }
    // True means that the matter is in hand, even if the ship is still travelling or not yet full;
    // whether the load is complete shows in the settlement's active flag.
    return true;
}

std::uint32_t Engine::colony_load(std::uint32_t amount) const {
    return classic() ? amount : static_cast<std::uint32_t>(std::uint64_t{amount} * 2 / 3);
}

// True means that enough was aboard before the call. A call that orders a transfer returns false,
// so a load is confirmed by the next call at the earliest.
bool Engine::load_ware(AiPlayer& p, const City& city, const Ship& ship, std::uint8_t ware,
                       std::uint32_t target, std::uint32_t first_held, std::uint32_t classic_amount) {
    if (ware == 0) return false;
    const std::uint64_t carried = colonies::aboard(ship, ware);
    // Outside classic play a tenth may be missing: a target of 640 is met at 576.
    const std::uint64_t enough = classic() ? target : target - target / 10;
    if (carried >= enough) return true;
    const std::uint32_t stock = stock_of(city, ware);
    if (stock < first_held && (classic() || stock == 0)) return false;
    CargoTransfer transfer;
    transfer.player = p.player;
    transfer.ship = ship.id;
    transfer.ware = ware;
    transfer.to_ship = true;
    // Classic play moves a fixed step. Otherwise the whole gap is ordered as far as the stock
    // goes: 100 aboard, target 640 and stock 300 order 300. The gap can't be negative, since
    // carried is below enough.
    transfer.amount = classic()
                          ? classic_amount
                          : static_cast<std::uint32_t>(std::min<std::uint64_t>(target - carried, stock));
    transfer.slot = 255;
    transfer.city = 0;
    execute(transfer);
    return false;
}

bool Engine::load_colony_ship(AiPlayer& p, City& city, Ship& ship, bool food_mode, std::uint8_t crop) {
    // The id is kept because the ship is looked up afresh after every load; an executed transfer
    // might have changed or removed it.
    const std::uint32_t id = ship.id;
    // Clears foreign goods out of the holds first to make room, but leaves the four colony wares
    // aboard and keeps what the city can't take.
    if (rivals()) unload_at(city, ship, true, false);
    const std::uint32_t h = classic() ? colonies::kClassicLoad : colonies::kOwnLoad;
    // Each load gives its order whether or not the one before is done.
    bool done = load_ware(p, city, ship, buildings.wood_ware, h, colonies::kWoodHeld, colonies::kClassicStep);
    const Ship* loaded = world.ship(id);
    if (loaded == nullptr) return false;
    done =
        load_ware(p, city, *loaded, buildings.tools_ware, h, colonies::kToolsHeld, colonies::kClassicStep) &&
        done;
    loaded = world.ship(id);
    if (loaded == nullptr) return false;
    if (food_mode) {
        const std::uint32_t food = classic() ? colonies::kClassicFood : colonies::kOwnFood;
        done = load_ware(p, city, *loaded, buildings.food_ware, food, colonies::kFoodHeld,
                         colonies::kClassicFoodStep) &&
               done;
    } else {
        done = load_ware(p, city, *loaded, buildings.bricks_ware, h, colonies::kBricksHeld,
                         colonies::kClassicStep) &&
               done;
    }
    loaded = world.ship(id);
    if (!done || loaded == nullptr) return false;
    log(p, "colony ship %u loaded: wood %u tools %u bricks %u food %u", id,
        colonies::tons_aboard(*loaded, buildings.wood_ware),
        colonies::tons_aboard(*loaded, buildings.tools_ware),
        colonies::tons_aboard(*loaded, buildings.bricks_ware),
        colonies::tons_aboard(*loaded, buildings.food_ware));
    Settlement& s = p.settlement;
    s.need = kColonyNeed;
    s.min_need = kLeastNeed;
    s.crop = crop;
    // Marks the load as complete and hands over to the choice of an island. Clearing load_started
    // ends the calls of continue_colony_load.
    s.active = true;
    s.load_started = 0;
    return true;
}

void Engine::continue_colony_load(AiPlayer& p) {
    ++seam_calls[static_cast<std::size_t>(Seam::continue_colony_load)];
    const Settlement& s = p.settlement;
    if (classic() || s.active || s.load_started == 0) return;
    Ship* ship = settle_ship(p);
    City* home = home_city(p);
    if (ship == nullptr || home == nullptr || colonies::busy(*ship)) return;
    const std::uint32_t id = ship->id;
    // A ship that is neither busy nor at home has stopped on the way, so it is sent again and
    // loading waits for a later call.
    if (!ship_at_city(*ship, *home)) {
        log(p, "colony ship %u: not at home yet (at %u,%u, target %d, route %d)", id, unsigned{ship->x},
            unsigned{ship->y}, ship->target.kind != Target::kNothing ? 1 : 0, ship->route_active ? 1 : 0);
        send_to_city(p, *ship, *home);
        return;
    }
    if (load_colony_ship(p, *home, *ship, s.load_mode, choose_colony_crop(p))) return;
    const Ship* loading = world.ship(id);
    if (loading == nullptr) return;
    log(p, "colony ship %u: loading, aboard wood %u tools %u bricks %u food %u, holds %zu", id,
        colonies::tons_aboard(*loading, buildings.wood_ware),
        colonies::tons_aboard(*loading, buildings.tools_ware),
        colonies::tons_aboard(*loading, buildings.bricks_ware),
        colonies::tons_aboard(*loading, buildings.food_ware), loading->cargo.size());
}

// --- cargo -------------------------------------------------------------------------------

void Engine::free_colony_cargo(AiPlayer&, Ship& ship, bool settler) {
    const std::uint8_t wood = buildings.wood_ware;
    const std::uint8_t tools = buildings.tools_ware;
    const std::uint8_t food = buildings.food_ware;
    const std::uint8_t bricks = buildings.bricks_ware;
    const auto colony_ware = [&](std::uint8_t w) {
        return w == wood || w == tools || w == food || w == bricks;
    };
    const auto usable = std::count_if(ship.cargo.begin(), ship.cargo.end(), [&](const CargoSlot& slot) {
        return slot.ware == 0 || colony_ware(slot.ware);
    });
    // With fewer than two holds that are empty or carry a colony ware, the ship is given nothing.
    if (ship.cargo.empty() || static_cast<std::size_t>(usable) < colonies::kLeastFreeHolds) return;
    // Must be read before the food is topped up, or the food just added would count as carried and
    // a settler would get no bricks.
    const bool carried = colonies::aboard(ship, food) != 0 || colonies::aboard(ship, bricks) != 0;
    // Wood and tools come first and fill a hold each when starting from nothing, so a ship with
    // just two empty holds has no room left for food or bricks.
    colonies::top_up(ship, wood, colonies::kWoodTarget);
    colonies::top_up(ship, tools, colonies::kToolsTarget);
    colonies::top_up(ship, food, colonies::kFoodTarget);
    if (!settler || !carried) colonies::top_up(ship, bricks, colonies::kBricksTarget);
}

void Engine::unload_at(City& city, Ship& ship, bool keep_colony_wares, bool empty_slots) {
    const std::uint8_t colony_wares[] = {buildings.wood_ware, buildings.tools_ware, buildings.bricks_ware,
                                         buildings.food_ware};
    for (CargoSlot& slot : ship.cargo) {
        // A copy, because the hold may be reset below while the ware is still needed.
        const std::uint8_t ware = slot.ware;
        const bool goods = ware != 0 && (assets::kWareGroups[ware] == colonies::kGoodsGroup ||
                                         ware >= colonies::kFirstPackageGood);
        if (!goods) continue;
        if (keep_colony_wares &&
            std::find(std::begin(colony_wares), std::end(colony_wares), ware) != std::end(colony_wares)) {
            continue;
        }
        // Must come before the reference into stock, so that the city has an entry for the ware.
        city.ensure_ware(ware);
        std::uint32_t& stock = city.stock[ware];
        // A stock at or above capacity leaves no room instead of wrapping to a huge one.
        const std::uint32_t room = stock < city.capacity ? city.capacity - stock : 0;
        const std::uint32_t moved = std::min(slot.amount, room);
        stock += moved;
        city.ledger.add(ware, GoodsFlow::shipped_in, moved);
        slot.amount -= moved;
        // With empty_slots the rest that found no room is thrown away: 300 aboard and room for 100
        // store 100 and lose 200. Without it the 200 stay in the hold. The ledger records just the
        // 100.
        if (empty_slots || slot.amount == 0) slot = CargoSlot{};
    }
}

}  // namespace tavro::sim::ai
