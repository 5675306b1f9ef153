// The needs of a computer city's build lists: each answers whether the city
// needs a building of its kind now. A need that plans one pushes its slot's
// task, starts the site search and holds back the building's costs; a need
// that cannot plan either lets the walk go on or holds it there to wait.
// Every sum of money or costs compared with the gold is formed in 64 bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/balance.h"
#include "sim/simulation.h"
#include "sim/towns/house_services.h"
#include "sim/towns/upkeep.h"
#include "sim/world/house.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace needs {

// The wait byte of a producer slot.
constexpr std::uint8_t kWaitMoney = 1;
// This value holds the walk while the building is still locked, and also while its cost cannot be
// met; kWaitMoney covers only the second case.
constexpr std::uint8_t kWaitUnlock = 2;
// Here a site search that could not be planned lets the walk go on, where the other wait values
// hold it.
constexpr std::uint8_t kWaitPlaced = 3;

// Slot numbers index the plan's slots and find the entry in the slot list. The task numbers
// further down are a separate numbering and must not be mixed with them.
constexpr std::uint8_t kKontorSlot = 0;
constexpr std::uint8_t kWoodcutterSlot = 1;
constexpr std::uint8_t kBakerySlot = 5;
constexpr std::uint8_t kStonemasonSlot = 7;
constexpr std::uint8_t kMarketSlot = 8;
constexpr std::uint8_t kHousesSlot = 9;
constexpr std::uint8_t kChapelSlot = 10;
constexpr std::uint8_t kSmelterSlot = 23;
constexpr std::uint8_t kToolsmithSlot = 24;
constexpr std::uint8_t kStoneRoadsSlot = 26;
constexpr std::uint8_t kWoodTowerSlot = 39;
constexpr std::uint8_t kStoneTowerSlot = 40;
constexpr std::uint8_t kPirateTowerSlot = 41;
constexpr std::uint8_t kSwordsSlot = 43;
constexpr std::uint8_t kMusketsSlot = 44;
constexpr std::uint8_t kCannonsSlot = 45;
constexpr std::uint8_t kCastleSlot = 46;
constexpr std::uint8_t kGallowsSlot = 51;
constexpr std::uint8_t kFireBrigadeSlot = 53;
constexpr std::uint8_t kMonumentSlot = 54;

constexpr std::uint8_t kMarketTask = 22;
constexpr std::uint8_t kHousesTask = 14;
constexpr std::uint8_t kCastleTask = 50;
constexpr std::uint8_t kMonumentTask = 60;

constexpr std::uint32_t kHouse = 20605;
constexpr std::uint32_t kMarketplace = 20809;
constexpr std::uint32_t kMonument = 20851;
constexpr std::uint32_t kCastle = 20311;
constexpr std::uint32_t kLargeCastle = 20313;
constexpr std::uint32_t kFortress = 20315;
constexpr std::uint32_t kSquare = 20421;
constexpr std::uint32_t kWoodenWatchtower = 21405;
constexpr std::uint32_t kWatchtower = 20305;
constexpr std::uint32_t kPirateTower = 22241;
constexpr std::uint32_t kPavedRoad = 20401;
// Indexed by the level the city has now, which yields the next one: level 1 leads to 22103.
constexpr std::array<std::uint32_t, 4> kKontors = {22101, 22103, 22105, 22107};

constexpr std::uint16_t kMostMisses = 1;  // more misses than this give a slot up here
constexpr std::uint32_t kMostCastles = 3;
constexpr std::uint32_t kMostKontorLevel = 4;
constexpr std::uint32_t kFirstGateClass = 2;
constexpr std::int64_t kLuxuryCost = 1000;
constexpr std::uint32_t kHouseFood = 17;  // above half a ton
constexpr std::uint64_t kHouseFoodMinutes = 15;
// At a rival money percentage of 100 this gives 1000 gold, the same cushion the classic AI keeps.
constexpr std::uint64_t kCushionPerPercent = 10;
constexpr std::int64_t kClassicCushion = 1000;
constexpr std::uint32_t kMostWoodcutters = 3;
constexpr std::uint32_t kHousesPerWoodcutter = 4;
constexpr std::int64_t kRoadGold = 2000;
constexpr std::int64_t kRoadStretch = 7;
constexpr std::uint8_t kOre = 2;

// Tower slots of the list pass through the same need as producers, and such a slot may also serve
// as the gate of a swap.
bool producer_kind(const ComputerSlot& slot) {
    return slot.kind == ComputerSlot::Kind::producer || slot.kind == ComputerSlot::Kind::tower;
}

}  // namespace needs
}  // namespace

// --- the producer need ---------------------------------------------------------

std::uint8_t Engine::apply_swap(const AiPlayer& p, const City& city, std::uint8_t number) const {
    // Gives the slot to build in place of the asked one on this island, or the asked number
    // unchanged. The swap needs a fertility of exactly 128 for the other crop; a lower value is
    // not enough.
    const std::span<const ComputerSlot> slots = slots_in_force(world.balance);
    const ComputerSlot* slot = computer_slot(slots, number);
    if (slot == nullptr || slot->instead == kNoSlot || fertility(city.island, slot->instead_crop) != 128)
        return number;
    // Without a gate slot the fertility alone decides.
    if (slot->instead_unlocked == kNoSlot) return slot->instead;
    const ComputerSlot* gate = computer_slot(slots, slot->instead_unlocked);
    if (gate == nullptr || !needs::producer_kind(*gate)) return number;
    std::uint32_t id = gate->building;
    // The balance may replace the gate's building, so the unlock test has to look at the
    // replacement, as need does when it builds that slot.
    if (const ComputerProducer* change = producer_change(world.balance.computer_producers, gate->number)) {
        if (change->building) id = *change->building;
    }
    const assets::BuildingType* type = buildings.by_id(id);
    return type != nullptr && unlocked(p, *type) ? slot->instead : number;
}

// Lowers the wanted count and never raises it, so a wanted count of 0 stays 0.
std::uint32_t Engine::effective_count(const City& city, const CityPlan& plan, const ComputerSlot& slot,
                                      const ComputerProducer* change, std::uint32_t wanted) const {
    std::uint32_t count = wanted;
    // Such a slot stays at one building until its raw material is well stocked and enough slots
    // that follow it are in use. Users are counted by slot, so three buildings of one kind count
    // once.
    if (slot.single_below_stock != 0) {
        std::uint32_t users = 0;
        for (const ComputerSlot& other : slots_in_force(world.balance)) {
            if (other.after == slot.number && plan.slots[other.number].built != 0) ++users;
        }
        if (stock_of(city, slot.raw) < std::uint32_t{slot.single_below_stock} * kUnitsPerTon ||
            users < slot.single_below_users) {
            count = std::min<std::uint32_t>(count, 1);
        }
    }
    // If the balance moves the slot behind another one than its source, the cap by fed processors
    // no longer applies.
    const bool after_moved = change != nullptr && change->after && *change->after != slot.process_from;
    if (rivals() && slot.process_from != kNoSlot && !after_moved)
        count = std::min(count, processors_fed(city, plan, slot));
    return count;
}

// A building with fields must leave money for them as well: a field cost of 5 reserves 64 * 5 =
// 320, so a building of 400 needs more than 720 gold. The reserve is written even when the answer
// is false.
bool Engine::cost_test(const AiPlayer& p, const City& city, const assets::BuildingType& type,
                       std::uint8_t fields, std::int64_t& reserve) const {
    reserve = 0;
    if (fields == 0) return affordable(p, city, type);
    if (const assets::BuildingType* farm = producer(fields, 0)) reserve = 64 * std::int64_t{farm->cost_money};
    return affordable(p, city, type) && std::int64_t{type.cost_money} + reserve < player_of(p.player).gold;
}

// The tests run from the plan's own counters through supply and soil to unlocking and cost. A true
// answer means the walk stops here, either because a building was planned or because the slot
// waits, so a caller who must know which has to compare the task list.
bool Engine::need(AiPlayer& p, std::uint8_t kind, std::uint32_t count, bool) {
    // Counted for the tests that watch who asks.
    ++seam_calls[static_cast<std::size_t>(Seam::need)];
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return false;
    // The swap comes before every lookup, so that the counters, the balance changes and the
    // planned task all belong to the slot that is really built.
    const std::uint8_t number = apply_swap(p, *city, kind);
    const ComputerSlot* slot = computer_slot(slots_in_force(world.balance), number);
    // Mines branch off before the kind is tested, because they have needs of their own.
    if (slot != nullptr && slot->mine == 3) return need_gold_mine(p);
    if (slot != nullptr && slot->mine == 2) return need_iron_mine(p, count);
    if (slot == nullptr || !needs::producer_kind(*slot)) return false;

    const ComputerProducer* change = producer_change(world.balance.computer_producers, number);
    std::uint32_t building = slot->building;
    std::uint8_t attempts = slot->attempts;
    std::uint8_t fertile = slot->fertile;
    std::uint8_t after = slot->after;
    std::uint8_t wait = slot->wait;
    // Each value is replaced separately; one the balance leaves empty keeps the slot's own
    // setting.
    if (change != nullptr) {
        building = change->building.value_or(building);
        attempts = change->attempts.value_or(attempts);
        fertile = change->fertile.value_or(fertile);
        after = change->after.value_or(after);
        wait = change->wait.value_or(wait);
    }

    const SlotState& state = plan->slots[number];
    if (state.built >= effective_count(*city, *plan, *slot, change, count) || state.fails >= attempts)
        return false;
    // The classic AI may build its bakery before the slot it normally follows, unless the balance
    // names a predecessor explicitly.
    const bool classic_bakery =
        number == needs::kBakerySlot && classic() && !(change != nullptr && change->after);
    if (after != kNoSlot && plan->slots[after].built == 0 && !classic_bakery) return false;
    // Each source building supports process_max of these. With a maximum of 2 and one source, a
    // count of 2 passes and 3 is refused. The count tested is the one asked for, not the lowered
    // one.
    if (slot->process_max != 0 && slot->process_from != kNoSlot &&
        std::uint64_t{slot->process_max} * plan->slots[slot->process_from].built < count) {
        return false;
    }
    if (slot->raw_stock != 0 && stock_of(*city, slot->raw) <= std::uint32_t{slot->raw_stock} * kUnitsPerTon)
        return false;
    // Any fertility above zero will do here, unlike in apply_swap.
    if (fertile != 0 && fertility(city->island, fertile) == 0) return false;
    // A slot without a fixed building takes whatever type produces its ware from its raw material.
    const assets::BuildingType* type =
        building != 0 ? buildings.by_id(building) : producer(slot->ware, slot->raw);
    if (type == nullptr) return false;
    // The first building is allowed even with a full store; only further ones are refused.
    if (rivals() && state.built > 0 && stock_full(*city, type->ware)) return false;
    if (!unlocked(p, *type)) return wait == needs::kWaitUnlock;
    std::int64_t fields_reserve = 0;
    if (!cost_test(p, *city, *type, slot->fields, fields_reserve))
        return wait == needs::kWaitMoney || wait == needs::kWaitUnlock;
    const bool planned = plan_building(p, slot->task, *type, number, false, slot->mountain != 0);
    // Costs are held back only once the task exists, since otherwise goods would be locked up for
    // a building nobody is going to place.
    if (planned) reserve(p, *type, fields_reserve);
    return planned || wait != needs::kWaitPlaced;
}

// --- markets, houses and public buildings ----------------------------------------

bool Engine::need_market(AiPlayer& p, std::uint32_t wanted) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return false;
    const SlotState& state = plan->slots[needs::kMarketSlot];
    // Enough markets do not settle the need by themselves: the placed flag must be set too.
    if (state.built >= wanted && (plan->flags & CityPlan::kMarketPlaced) != 0) return false;
    if (state.fails > needs::kMostMisses) return false;
    const assets::BuildingType* type = buildings.by_id(needs::kMarketplace);
    if (type == nullptr) return false;
    if (affordable(p, *city, *type)) {
        // If the task is not accepted, nothing is searched or held back, yet the walk still stops
        // here and asks again later.
        if (push(p, needs::kMarketTask, true)) {
            start_search(p, *type, needs::kMarketSlot, false);
            reserve(p, *type, 0);
        }
        return true;
    }
    // Outside the classic AI a town without a woodcutter does not wait for the market's goods but
    // lets the walk reach its other needs.
    return classic() || plan->slots[needs::kWoodcutterSlot].built > 0;
}

// A house must pass the money, savings and food tests in turn. The food tests may lead to a
// different building being planned first.
bool Engine::need_houses(AiPlayer& p, std::uint32_t wanted) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return false;
    const SlotState& state = plan->slots[needs::kHousesSlot];
    if (state.built >= wanted || state.fails > needs::kMostMisses) return false;
    const assets::BuildingType* house = buildings.by_id(needs::kHouse);
    if (house == nullptr || !unlocked(p, *house)) return false;
    const std::int64_t gold = player_of(p.player).gold;
    if (!affordable(p, *city, *house)) {
        if (classic()) return false;
        // Wood is what a young town runs out of: one more woodcutter for it.
        const std::uint32_t woodcutters = plan->slots[needs::kWoodcutterSlot].built;
        // True only if wood is short while gold and tools suffice, as a woodcutter would not help
        // with the other two.
        const bool wood_short = stock_of(*city, buildings.wood_ware) < house->cost_wood &&
                                gold >= house->cost_money &&
                                stock_of(*city, buildings.tools_ware) >= house->cost_tools;
        // Eight houses give 8 / 4 = 2, so a town with two woodcutters may ask for a third. From
        // twelve houses on the limit stays at 3, which allows a fourth and no more.
        if (!wood_short || woodcutters > std::min<std::uint32_t>(state.built / needs::kHousesPerWoodcutter,
                                                                 needs::kMostWoodcutters))
            return false;
        // The answer of need is also true for a slot that merely waits, so the growth of the task
        // list is what shows that a woodcutter was planned.
        const std::size_t before = p.tasks.size();
        need(p, needs::kWoodcutterSlot, woodcutters + 1, false);
        if (p.tasks.size() <= before) return false;
        log(p, "city %u/%u: houses wait for wood, woodcutter %u", unsigned{city->island},
            unsigned{city->number}, woodcutters + 1);
        return true;
    }
    if (stock_of(*city, buildings.food_ware) < needs::kHouseFood) return false;
    const std::int64_t cushion =
        rivals() ? static_cast<std::int64_t>(needs::kCushionPerPercent * world.balance.rival_money_percent())
                 : needs::kClassicCushion;
    if (gold <= cushion) return false;
    // The yard and the colony are tested one after the other, not added up. With savings of 3000
    // and 2000 and a cushion of 1000, 4000 gold is enough.
    const std::int64_t yard = yard_savings(p);
    if (yard != 0 && gold < yard + cushion) return false;
    const std::int64_t colony = colony_savings(p);
    if (colony != 0 && gold < colony + cushion) return false;
    if (rivals() && food_short(*city)) {
        // Once more food is under way the house is put off, and the walk is held.
        if (more_food(p, *city, *plan, false)) return true;
        // The residents the new house and the present ones would have.
        const auto per_house = [this](std::size_t k) -> std::uint64_t {
            return k < buildings.classes.size() ? buildings.classes[k].max_per_house : 0;
        };
        // The count starts with the house to be built, then adds a full house for each one
        // standing in this city.
        std::uint64_t residents = per_house(0);
        for (const House& h : world.houses) {
            if (h.island == city->island && h.city == city->number) residents += per_house(h.resident_class);
        }
        // Full houses are the estimate, but it never falls below the people who live here now.
        residents = std::max<std::uint64_t>(residents, population(*city, 0));
        // With 100 residents and a consumption of 32 this is 100 * 32 * 6 / 256 = 75, and fifteen
        // minutes of it ask for 1125 units in stock. The wide type keeps the product from
        // overflowing, and the result is capped at 32 bits before it is multiplied again.
        const auto food = static_cast<unsigned __int128>(residents) * buildings.food_consumption * 6 / 256;
        if (std::min<unsigned __int128>(food, kMost32) * needs::kHouseFoodMinutes >
            stock_of(*city, buildings.food_ware))
            return false;
    }
    if (plan_building(p, needs::kHousesTask, *house, needs::kHousesSlot, false, false)) reserve(p, *house, 0);
    return true;
}

// Finds the first class from 2 up that cannot do without the slot's services. 0 means no class
// depends on them, and need_public then skips its ascent test.
std::uint32_t Engine::gate_class(const ComputerSlot& slot) const {
    House probe;
    // The probe house has every service except those of the slot, so a class that fails with it
    // fails because of this building.
    probe.services = ~slot.services;
    for (std::size_t k = needs::kFirstGateClass; k < buildings.classes.size(); ++k) {
        if (!has_services(probe, buildings, static_cast<std::uint8_t>(k)))
            return static_cast<std::uint32_t>(k);
    }
    return 0;
}

// For the own AI a public building is tied to the class it opens: if the city is not ready for
// that ascent, the missing ware is pursued in place of the building.
bool Engine::need_public(AiPlayer& p, std::uint8_t number, std::uint32_t wanted, bool covered) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return false;
    const ComputerSlot* slot = computer_slot(slots_in_force(world.balance), number);
    if (slot == nullptr || slot->kind != ComputerSlot::Kind::public_building) return false;
    // A chapel, gallows or fire brigade is asked for again wherever houses lack it.
    const bool repeated =
        number == needs::kChapelSlot || number == needs::kGallowsSlot || number == needs::kFireBrigadeSlot;
    // With the flag set, reaching the wanted count ends the need below. For the repeated kinds it
    // is left as it stands, so the count alone cannot end theirs.
    if (!covered && !repeated) plan->flags |= slot->plan_flag;
    const SlotState& state = plan->slots[number];
    if (state.fails > needs::kMostMisses) return false;
    if (state.built >= wanted && (plan->flags & slot->plan_flag) != 0) return false;
    const assets::BuildingType* type = buildings.by_id(slot->building);
    if (type == nullptr || !unlocked(p, *type) || !affordable(p, *city, *type)) return false;
    if (rivals()) {
        // Buildings of 1000 gold or more wait until the city lacks no ware; cheaper ones are not
        // held up by this.
        if (std::int64_t{type->cost_money} >= needs::kLuxuryCost && lacking_ware(*city, false) != 0)
            return false;
        const std::uint32_t gate = gate_class(*slot);
        if (gate != 0 && !ascent_ready(p, *city, gate)) {
            // With no ware to blame there is nothing to work on, so the walk goes on. Otherwise a
            // workshop is tried first, and a colony only if that fails.
            const std::uint8_t missing = source_missing(p, *city, gate);
            if (missing == 0) return false;
            if (workshop_for(p, *city, missing)) return true;
            return want_colony(p, static_cast<std::uint8_t>(std::min<std::uint32_t>(gate, 4)), true, false);
        }
    }
    if (plan_building(p, slot->task, *type, number, false, false)) reserve(p, *type, 0);
    return true;
}

// --- the Kontor, the castle and the monument ----------------------------------------

bool Engine::need_kontor(AiPlayer& p, std::uint32_t wanted) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    // The upper bound also guards the table: the level is below wanted and wanted is at most 4, so
    // the index further down stays between 1 and 3.
    if (wanted > needs::kMostKontorLevel || city == nullptr || plan == nullptr) return false;
    const std::uint32_t level = kontor_level(*city);
    // Level 0 ends the need, as this method only upgrades a Kontor that already stands.
    if (level == 0 || level >= wanted || plan->slots[needs::kKontorSlot].fails > needs::kMostMisses)
        return false;
    const assets::BuildingType* type = buildings.by_id(needs::kKontors[level]);
    if (type == nullptr || !unlocked(p, *type)) return false;
    if (affordable(p, *city, *type) && push(p, kKontorUpgrade, false)) {
        start_search(p, *type, needs::kKontorSlot, false);
        reserve(p, *type, 0);
    }
    return true;  // an unaffordable level waits for its goods
}

// A castle is built either to house a growing army or, failing that, because the player is behind.
// Both ways are limited to the home city and to three castles in all.
bool Engine::need_castle(AiPlayer& p) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr || (world.flags & World::kNoMilitaryFlag) != 0) return false;
    if (home_city(p) != city || p.castles.size() >= needs::kMostCastles ||
        plan->slots[needs::kCastleSlot].fails >= 2)
        return false;
    const std::size_t castles = p.castles.size();
    bool for_army = false;
    const std::uint64_t per_castle = world.balance.castle_inhabitants();
    // Each castle needs its own share of inhabitants: at 500 per castle the first asks for 500 and
    // the second for 1000. From the second on, the army must also be below its target.
    if (rivals() && per_castle != 0 && population(*city, 0) >= per_castle * (castles + 1))
        for_army = castles == 0 || weighted_army(p.player) < army_target(p);
    if (castles > 0 && !for_army) {
        // A second castle only while some person keeps no peace with the player.
        bool unsafe = false;
        for (std::size_t i = 0; i < world.players.size(); ++i) {
            if (world.players[i].kind == PlayerKind::human &&
                !at_peace(p.player, static_cast<std::uint8_t>(i)))
                unsafe = true;
        }
        // Without the army as a reason, two castles are the limit.
        if (castles > 1 || !unsafe) return false;
    }
    const assets::BuildingType* type = nullptr;
    // The order decides: the first unlocked type is taken. If that one cannot be paid for, the
    // need ends without falling back to a smaller castle.
    for (const std::uint32_t id : {needs::kFortress, needs::kLargeCastle, needs::kCastle}) {
        const assets::BuildingType* candidate = buildings.by_id(id);
        if (candidate != nullptr && unlocked(p, *candidate)) {
            type = candidate;
            break;
        }
    }
    if (type == nullptr || !affordable(p, *city, *type)) return false;
    if (for_army) {
        // The army's castle must leave the balance's reserve untouched, so that gold remains once
        // it is paid.
        const std::int64_t wanted_gold = std::int64_t{type->cost_money} + world.balance.castle_reserve();
        if (player_of(p.player).gold < wanted_gold) return false;
    } else if (!behind(p)) {
        return false;
    }
    const assets::BuildingType* square = buildings.by_id(needs::kSquare);
    // The tiles that frame the building, corners included: a castle of 5 by 4 has 10 + 8 + 4 = 22
    // of them, the same as 7 * 6 - 5 * 4.
    const std::uint64_t ring = 2 * std::uint64_t{type->size_x} + 2 * std::uint64_t{type->size_y} + 4;
    const std::uint64_t extra = square != nullptr ? ring * square->cost_bricks : 0;
    // Affordability covered only the castle's own bricks, so they are tested again together with
    // those for the square around it.
    if (stock_of(*city, buildings.bricks_ware) < extra + type->cost_bricks) return false;
    if (plan_building(p, needs::kCastleTask, *type, needs::kCastleSlot, false, false)) {
        reserve(p, *type, 0);
        // The square's bricks are held back with the castle's, so a refund returns them too.
        p.reservation.bricks += remove_goods(*city, buildings.bricks_ware, held32(extra));
    }
    return true;
}

bool Engine::need_denkmal(AiPlayer& p) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return false;
    const Player& player = player_of(p.player);
    // The player's own count and limit decide here, not the number built in this city's plan.
    if (player.group14_count >= player.group14_limit ||
        plan->slots[needs::kMonumentSlot].fails > needs::kMostMisses)
        return false;
    const assets::BuildingType* type = buildings.by_id(needs::kMonument);
    if (type == nullptr || !unlocked(p, *type) || !affordable(p, *city, *type)) return false;
    if (plan_building(p, needs::kMonumentTask, *type, needs::kMonumentSlot, false, false))
        reserve(p, *type, 0);
    return true;
}

// --- towers, roads, tools and weapons ------------------------------------------------

bool Engine::need_tower(AiPlayer& p, std::uint8_t kind, std::uint32_t wanted) {
    // Kinds 0 and 1 are the wooden and the stone tower; any other value gives the pirates' one.
    // Slot and building are chosen by the same rule and have to stay in step.
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr) return false;
    const std::uint8_t number = kind == 0   ? needs::kWoodTowerSlot
                                : kind == 1 ? needs::kStoneTowerSlot
                                            : needs::kPirateTowerSlot;
    const std::uint32_t id = kind == 0   ? needs::kWoodenWatchtower
                             : kind == 1 ? needs::kWatchtower
                                         : needs::kPirateTower;
    const SlotState& state = plan->slots[number];
    if (state.built >= wanted || state.fails >= 2) return false;
    const assets::BuildingType* type = buildings.by_id(id);
    if (type == nullptr || !unlocked(p, *type)) return false;
    if (!p.pirate) {
        if (!affordable(p, *city, *type)) return false;
        // The budget must carry the present military cost and one more tower: with 200 to pay and
        // 10 per tower, 210 is enough and 209 is not.
        if (rivals() && sim.figures != nullptr && pays_upkeep(world, player_of(p.player))) {
            const std::int64_t upkeep = std::int64_t{military_cost(p)} + sim.figures->tower_upkeep;
            if (army_budget(p) < upkeep) return false;
        }
    }
    // Unlike the market, a task that is not accepted lets the walk go on.
    if (!push(p, kTowers, false)) return false;
    start_search(p, *type, number, false);
    if (!p.pirate) reserve(p, *type, 0);  // the pirates build their towers unpaid
    return true;
}

// Paving is a use for surplus: the stock must hold bricks worth three quarters of the city's
// capacity, and a stretch of seven tiles must cost less than the gold and the bricks at hand.
// Nothing is held back for it, and no site search is started.
bool Engine::need_stone_roads(AiPlayer& p) {
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    const assets::BuildingType* road = buildings.by_id(needs::kPavedRoad);
    if (city == nullptr || plan == nullptr || road == nullptr ||
        plan->slots[needs::kStoneRoadsSlot].fails >= 2)
        return false;
    const std::int64_t gold = player_of(p.player).gold;
    const std::uint64_t bricks = stock_of(*city, buildings.bricks_ware);
    if (bricks < std::uint64_t{city->capacity} * 3 / 4 || gold <= needs::kRoadGold ||
        needs::kRoadStretch * road->cost_money >= gold ||
        static_cast<std::uint64_t>(needs::kRoadStretch) * road->cost_bricks >= bricks) {
        return false;
    }
    return unlocked(p, *road) && push(p, kPaving, false);
}

// Without a stonemason in the plan the roads are not even considered, whatever bricks lie in
// stock.
bool Engine::roads_if_mason(AiPlayer& p) {
    CityPlan* plan = current_plan(p);
    return plan != nullptr && plan->slots[needs::kStonemasonSlot].built > 0 && need_stone_roads(p);
}

// The toolsmith is asked for only if the smelter's need answers false. A smelter that merely waits
// for money therefore keeps the toolsmith back as well.
bool Engine::iron_tools(AiPlayer& p) {
    const City* city = current_city(p);
    if (city == nullptr || stock_of(*city, needs::kOre) <= kUnitsPerTon) return false;
    return need(p, needs::kSmelterSlot, 2, false) || need(p, needs::kToolsmithSlot, 1, false);
}

bool Engine::weapons(AiPlayer& p) {
    City* city = current_city(p);
    if ((world.flags & World::kNoMilitaryFlag) != 0 || city == nullptr || home_city(p) != city) return false;
    // Swords and muskets are asked for only with a castle standing, and either of them holds back
    // the cannons while it is planned or waiting. Without a castle the cannons are the only weapon
    // considered.
    if (!p.castles.empty() &&
        (need(p, needs::kSwordsSlot, 1, false) || need(p, needs::kMusketsSlot, 1, false)))
        return true;
    return need(p, needs::kCannonsSlot, 1, false);
}

}  // namespace tavro::sim::ai
