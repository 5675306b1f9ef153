// What a planned building holds back until it is built or given up, how many
// processors a city's raw producers keep busy, and the needs of the content
// packages' buildings.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/package_needs.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace reserving {

// Returned by processors_fed when the slot has no source or no ratio, so that raw supply sets no
// bound on the count.
constexpr std::uint32_t kNoLimit = 4294967295u;
// More than this (20 t) of the source's ware in stock feeds one processor more.
constexpr std::uint32_t kStockBonusAbove = 639;
// A field farm's fields are paid for out of 64 times its producer's gold cost.
constexpr std::int64_t kFieldReserveFactor = 64;
// package_need passes over an entry once its slot's fails count has reached this, which keeps one
// hopeless site from holding up the entries after it.
constexpr std::uint16_t kMissesToSkip = 2;

// The money after a change, held at the i32 range.
std::int32_t moved_money(std::int32_t money, std::int64_t change) {
    // The bounds are i64 so that the sum is clamped before it is narrowed: 2147483000 + 1000 ends
    // as 2147483647 and does not wrap.
    const std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // The gold of a reservation is an i32 cost and at most 64 times another:
    // far inside the i64 range.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{money} + change, lo, hi));
}

// The city is not looked at: a reservation whose five amounts are all zero counts as none, and
// refund then returns at once.
bool empty(const Reservation& r) {
    return r.gold == 0 && r.wood == 0 && r.bricks == 0 && r.tools == 0 && r.cannons == 0;
}

}  // namespace reserving
}  // namespace

// Queues the task first and starts the site search only when push accepts it, so a refused task
// leaves the search record of the current search untouched.
bool Engine::plan_building(AiPlayer& p, std::uint8_t task, const assets::BuildingType& type,
                           std::uint8_t slot, bool forced, bool from_start) {
    if (!push(p, task, forced)) return false;
    start_search(p, type, slot, from_start);
    return true;
}

// Takes the building's gold and goods out of circulation and notes them in the player's one
// reservation, from which refund can return them. `extra` is gold held on top of the building's
// own cost.
void Engine::reserve(AiPlayer& p, const assets::BuildingType& type, std::int64_t extra) {
    // The old reservation goes back first, as the record below is overwritten. This happens even
    // when there turns out to be no current city.
    refund(p);
    City* city = current_city(p);
    if (city == nullptr) return;
    Reservation& r = p.reservation;
    r.city_island = city->island;
    r.city_number = city->number;
    r.gold = extra + type.cost_money;
    // A player number outside the world writes to blank_player, so the reference has a target;
    // refund skips the gold of such a player.
    Player& payer = p.player < world.players.size() ? world.players[p.player] : blank_player;
    payer.gold = reserving::moved_money(payer.gold, -r.gold);
    log(p, "city %u/%u: reserve %lld gold for building %u (money left %d)", unsigned{city->island},
        unsigned{city->number}, static_cast<long long>(r.gold), type.id, payer.gold);
    // What remove_goods returns is recorded, not the type's cost, so refund adds back that same
    // figure.
    r.wood = remove_goods(*city, buildings.wood_ware, type.cost_wood);
    r.bricks = remove_goods(*city, buildings.bricks_ware, type.cost_bricks);
    r.tools = remove_goods(*city, buildings.tools_ware, type.cost_tools);
    r.cannons = remove_goods(*city, buildings.cannons_ware, type.cost_cannons);
}

// Undoes reserve and clears the record, so a second call in a row changes nothing.
void Engine::refund(AiPlayer& p) {
    Reservation& r = p.reservation;
    if (reserving::empty(r)) return;
    if (p.player < world.players.size()) {
        Player& payer = world.players[p.player];
        payer.gold = reserving::moved_money(payer.gold, r.gold);
    }
    // The city is looked up again by its numbers since it may have gone or changed owner after
    // reserve. The gold above is returned in either case.
    City* city = world.city(r.city_island, r.city_number);
    if (city != nullptr && city->owner == p.player) {
        add_goods(*city, buildings.wood_ware, r.wood);
        add_goods(*city, buildings.bricks_ware, r.bricks);
        add_goods(*city, buildings.tools_ware, r.tools);
        add_goods(*city, buildings.cannons_ware, r.cannons);
    }
    // Goods of a city that is gone or changed hands are lost with it.
    r = Reservation{};
}

// Turns the number of built sources into the number of processors they can supply. process_max
// counts processors per source, process_per counts sources per processor.
std::uint32_t Engine::processors_fed(const City& city, const CityPlan& plan, const ComputerSlot& slot) const {
    if (slot.process_from == kNoSlot || slot.process_per == 0) return reserving::kNoLimit;
    const std::uint32_t fed = plan.slots[slot.process_from].built;
    std::uint32_t bonus = 0;
    if (const ComputerSlot* source = computer_slot(slots_in_force(world.balance), slot.process_from)) {
        // A source without a ware of its own is judged by the stock of its product.
        const std::uint8_t ware = source->ware != 0 ? source->ware : source->product;
        if (ware != 0 && stock_of(city, ware) > reserving::kStockBonusAbove) bonus = 1;
    }
    // process_max wins when both ratios are set: 3 sources with a process_max of 2 feed 6
    // processors, plus the bonus.
    if (slot.process_max != 0) return fed * slot.process_max + bonus;
    // Rounds up, so a first source already justifies a processor: with process_per 2, one source
    // gives (1 + 1) / 2 = 1 and three give 2. No source gives 0, and only the stock bonus can add
    // one.
    return (fed + slot.process_per - 1) / slot.process_per + bonus;
}

// The first entry for the ware wins, as in package_order; a ware that no package entry covers
// gives no slot.
std::optional<std::uint8_t> Engine::package_slot(std::uint8_t ware) const {
    for (const PackageNeed& need : package_need_list) {
        if (need.ware == ware) return need.slot;
    }
    return std::nullopt;
}

// Works out the demand of every entry before any is tried, as package_wanted takes the whole list,
// then stops at the first entry that starts something.
bool Engine::package_chains(AiPlayer& p, City& city, CityPlan& plan) {
    if (package_need_list.empty()) return false;
    std::vector<std::uint32_t> demands;
    demands.reserve(package_need_list.size());
    for (const PackageNeed& need : package_need_list) demands.push_back(demand(city, need.ware));
    const std::vector<std::uint32_t> wanted = package_wanted(package_need_list, demands);
    // Entry, demand and wanted count share one index; the second bound covers a shorter result
    // from package_wanted.
    for (std::size_t i = 0; i < package_need_list.size() && i < wanted.size(); ++i) {
        if (wanted[i] == 0) continue;
        if (package_need(p, city, plan, package_need_list[i], wanted[i])) return true;
    }
    return false;
}

// Tries to start one building for the entry, or its missing input, and returns true only when a
// task was queued.
bool Engine::package_need(AiPlayer& p, City& city, CityPlan& plan, const PackageNeed& entry,
                          std::uint32_t wanted) {
    const SlotState& state = plan.slots[entry.slot];
    if (state.built >= wanted || state.fails >= reserving::kMissesToSkip) return false;
    // With rivals a full stock stops further buildings, but the first one is exempt.
    if (rivals() && state.built >= 1 && stock_full(city, entry.ware)) return false;
    const bool input_ready = entry.input_slot == kNoSlot || plan.slots[entry.input_slot].built > 0;
    if (input_ready) {
        if (entry.fertile != 0 && fertility(city.island, entry.fertile) == 0) return false;
        const assets::BuildingType* type = buildings.by_id(entry.building);
        if (type == nullptr || !unlocked(p, *type)) return false;
        std::int64_t fields_reserve = 0;
        if (entry.fields != 0) {
            if (const assets::BuildingType* fields = producer(entry.fields, 0))
                fields_reserve = reserving::kFieldReserveFactor * fields->cost_money;
        }
        // The comparison is strict: with a cost of 400 and 3200 held for fields, 3600 gold is too
        // little and 3601 is enough.
        const std::int64_t money = player_of(p.player).gold;
        if (!affordable(p, city, *type) || fields_reserve + type->cost_money >= money) return false;
        // Planned before it is reserved, so a refused task holds back no gold or goods.
        if (!plan_building(p, entry.task, *type, entry.slot, false, false)) return false;
        reserve(p, *type, fields_reserve);
        return true;
    }
    // A package input waits for its own need; a built-in one is asked for.
    if (entry.input_slot >= kBuiltInSlots) return false;
    // The outcome of need is read from the length of the task queue, so it must be measured before
    // the call.
    const std::size_t before = p.tasks.size();
    need(p, entry.input_slot, 1, false);
    return p.tasks.size() > before;
}

// Takes the wanted count from the caller and so bypasses package_wanted; the checks in
// package_need still apply.
bool Engine::package_order(AiPlayer& p, City& city, CityPlan& plan, std::uint8_t ware, std::uint32_t wanted) {
    for (const PackageNeed& need : package_need_list) {
        if (need.ware == ware) return package_need(p, city, plan, need, wanted);
    }
    return false;
}

}  // namespace tavro::sim::ai
