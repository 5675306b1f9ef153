// Mines, land claims and the small money rules of a computer player. A mine
// goes only where a deposit of the city's island lies inside the city's land
// or can be brought inside it by a new market, which the mine need then
// plans as a land claim; a farm slot without room claims open land the same
// way. Around that: the gold kept back for a shipyard or a colony, the checks
// that tie a city to the home city, the shipyard log and the unloading of
// ships that lie at a city.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/colony_tables.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace mines {

constexpr std::uint8_t kOre = 2;
constexpr std::uint8_t kGold = 3;
constexpr std::uint8_t kCloth = 19;
// The slot numbers here index CityPlan::slots; the two mine slots are also looked up through
// slot_building.
constexpr std::uint8_t kGrainFarmSlot = 3;
constexpr std::uint8_t kCottonSlot = 11;
constexpr std::uint8_t kWeavingHutSlot = 12;
constexpr std::uint8_t kCattleSlot = 18;
constexpr std::uint8_t kIronMineSlot = 22;
constexpr std::uint8_t kShipyardSlot = 25;
constexpr std::uint8_t kSheepSlot = 28;
constexpr std::uint8_t kWeavingMillSlot = 35;
constexpr std::uint8_t kGoldMineSlot = 48;
constexpr std::uint32_t kMarketplace = 20809;
constexpr std::uint32_t kSmallShipyard = 22115;

constexpr std::uint8_t kMineFits = 0;    // deposit access: a slope of the city
constexpr std::uint8_t kByClaim = 1;     // a free slope a market could bring in
constexpr std::uint8_t kGivenUp = 2;     // the misses that give a mine slot up
constexpr std::uint32_t kOreHeld = 256;  // 8 t of ore in store: no mine wanted here
constexpr std::uint16_t kSmallVein = 3839;
// Unlock numbers count from one while bits count from zero, so number 28 is bit 27 of the player's
// first unlock word.
constexpr std::uint32_t kSmallVeinUnlock = 1u << 27;  // unlock number 28
constexpr std::uint8_t kSmallMountain = 1;
constexpr std::uint32_t kFullLevel = 2;  // the civilisation level for more than one iron mine
constexpr std::uint16_t kMostYardMisses = 3;
constexpr std::int64_t kKontorCushion = 2000;
constexpr std::int32_t kKontorMoney = 7999;
constexpr std::uint16_t kFarmGivenUp = 2;  // strikes

// The ore that lets the mines run out: less than 80 t over the islands.
constexpr std::uint64_t kOreLow = 2560;
// From this top_stage on, a player without an iron mine counts as short of ore when none of its
// islands has any.
constexpr std::uint8_t kMinedStage = 32;

// Indexed by the numeric value of Engine::YardWait, so the entries must stay in the order of that
// enum.
constexpr std::array<const char*, 18> kYardTexts = {
    "builds one",
    "builds one",
    "no home city",
    "ships enough",
    "a ship lies idle",
    "bought a ship instead",
    "its yard is not found",
    "money short for a ship",
    "an order is pending at its yard",
    "a ship waits at its yard",
    "survey on top, no yard wanted",
    "not in the home city",
    "a yard in another city",
    "cities not all surveyed",
    "no weaving mill or hut in the home city",
    "attempts used up",
    "not unlocked",
    "not affordable",
};

// A reason beyond the table falls back to the first text instead of reading past the array.
const char* yard_text(Engine::YardWait reason) {
    const auto index = static_cast<std::size_t>(reason);
    return index < kYardTexts.size() ? kYardTexts[index] : kYardTexts[0];
}

// The slot gives up for this city.
void give_up(SlotState& state, std::uint8_t attempts) {
    // The mine needs stop once fails reaches the slot's attempts, so the count is lifted straight
    // to that number, or to 2 if that is more: 5 attempts give 5, 1 attempt gives 2.
    state.fails = std::max<std::uint16_t>(attempts, kGivenUp);
}

// What the scan of the island's deposits found: a deposit a mine fits at
// now, or the first point a claim market would reach.
struct DepositScan {
    bool reachable = false;
    // A negative claim_x means that no claim point has been found yet; reachable_deposit and
    // plan_mine both test for it.
    std::int32_t claim_x = -1;
    std::int32_t claim_y = -1;
};

// Scans the island's deposits that count for the mine, in order, until one
// is reachable.
template <typename Counts>
DepositScan scan_deposits(const Engine& e, const AiPlayer& p, const WorldIsland& island, Counts&& counts) {
    // The claim point is handed by reference into every test and is filled only while still unset.
    // The first claimable deposit therefore keeps its place while the loop goes on looking for one
    // that needs no claim.
    DepositScan scan;
    for (const assets::IslandHeader::Deposit& deposit : island.deposits) {
        if (!counts(deposit)) continue;
        if (e.reachable_deposit(p, deposit, scan.claim_x, scan.claim_y)) {
            scan.reachable = true;
            break;
        }
    }
    return scan;
}

// What the mine need does with the scan: gives the slot up when nothing can
// be reached, claims the land towards a deposit outside the city, or plans
// the mine.
bool plan_mine(Engine& e, AiPlayer& p, const SlotBuilding& m, const DepositScan& scan) {
    // Three outcomes follow from the scan. Only the first, with neither a reachable deposit nor a
    // claim point, closes the slot; a missing unlock or too little money returns false and leaves
    // the miss count alone, so the need can be tried again.
    CityPlan* plan = e.current_plan(p);
    const City* city = e.current_city(p);
    if (plan == nullptr || city == nullptr) return false;
    if (!scan.reachable && scan.claim_x < 0) {
        give_up(plan->slots[m.slot->number], m.attempts);
        return false;
    }
    const assets::BuildingType* type = e.buildings.by_id(m.building);
    if (type == nullptr || !e.unlocked(p, *type)) return false;
    // Claiming comes before the price check of the mine, because at this point only the market has
    // to be paid for, and claim_land checks that price itself.
    if (!scan.reachable) return e.claim_land(p, m.slot->number, scan.claim_x, scan.claim_y);
    if (!e.affordable(p, *city, *type)) return false;
    // Money is reserved only when the building was really planned, but the need reports true
    // either way.
    if (e.plan_building(p, m.slot->task, *type, m.slot->number, false, true)) e.reserve(p, *type, 0);
    return true;
}

}  // namespace mines
}  // namespace

// Joins the slot table in force with the changes of the balance. An unknown number, or a slot that
// is neither producer nor tower, comes back with a null slot, which callers must test before using
// the rest.
SlotBuilding slot_building(const Balance& balance, std::uint8_t number) {
    SlotBuilding m;
    const ComputerSlot* slot = computer_slot(slots_in_force(balance), number);
    if (slot == nullptr ||
        (slot->kind != ComputerSlot::Kind::producer && slot->kind != ComputerSlot::Kind::tower))
        return m;
    m.slot = slot;
    m.building = slot->building;
    m.attempts = slot->attempts;
    if (const ComputerProducer* change = producer_change(balance.computer_producers, number)) {
        // A change may set just one of the two values; the other keeps what the table says.
        m.building = change->building.value_or(m.building);
        m.attempts = change->attempts.value_or(m.attempts);
    }
    return m;
}

// --- the deposit test and the mine needs ----------------------------------------------

bool Engine::reachable_deposit(const AiPlayer& p, const assets::IslandHeader::Deposit& deposit,
                               std::int32_t& x, std::int32_t& y) const {
    // In the classic game every deposit passes, so the mine needs get no claim point from here and
    // plan no claims.
    if (classic()) return true;
    std::int32_t ax = -1;
    std::int32_t ay = -1;
    const std::uint8_t access = deposit_access(p, deposit, ax, ay);
    if (access == mines::kMineFits) return true;
    // Only an unset point is written, which keeps the claim aimed at the first deposit in island
    // order.
    if (access == mines::kByClaim && x < 0) {
        x = ax;
        y = ay;
    }
    return false;
}

// Plans an iron mine for the current city, or a claim towards one. The cheap refusals come first,
// the scan of the deposits last.
bool Engine::need_iron_mine(AiPlayer& p, std::uint32_t wanted) {
    const City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    const SlotBuilding m = slot_building(world.balance, mines::kIronMineSlot);
    if (city == nullptr || plan == nullptr || m.slot == nullptr || city->island >= world.islands.size())
        return false;
    SlotState& state = plan->slots[mines::kIronMineSlot];
    // Below the full level one mine is the limit whatever the caller wants: wanted 3 still stops
    // at 1 built.
    const std::uint32_t limit = civ_level(p) >= mines::kFullLevel ? wanted : 1;
    if (state.built >= limit || state.fails >= m.attempts) return false;
    if (stock_of(*city, mines::kOre) >= mines::kOreHeld) {
        // Enough ore in store closes the slot instead of just skipping this call: later calls
        // already stop at the fails check above, even if the stock has dropped since, for as long
        // as that count stands.
        mines::give_up(state, m.attempts);
        return false;
    }
    const bool small_veins = (player_of(p.player).unlocked[0] & mines::kSmallVeinUnlock) != 0;
    const mines::DepositScan scan = mines::scan_deposits(
        *this, p, world.islands[city->island], [small_veins](const assets::IslandHeader::Deposit& d) {
            if (d.kind != mines::kOre || d.value == 0) return false;
            // Any one of the three is enough. Without the flag and the unlock, a value of 3840
            // counts and 3839 does not.
            return d.value > mines::kSmallVein || d.flag == mines::kSmallMountain || small_veins;
        });
    return mines::plan_mine(*this, p, m, scan);
}

// Unlike iron, gold is limited to one mine per city, and neither the level, the stock nor the size
// of the vein matters; any deposit with something left will do.
bool Engine::need_gold_mine(AiPlayer& p) {
    const City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    const SlotBuilding m = slot_building(world.balance, mines::kGoldMineSlot);
    if (city == nullptr || plan == nullptr || m.slot == nullptr || city->island >= world.islands.size())
        return false;
    const SlotState& state = plan->slots[mines::kGoldMineSlot];
    if (state.built != 0 || state.fails >= m.attempts) return false;
    const mines::DepositScan scan = mines::scan_deposits(
        *this, p, world.islands[city->island],
        [](const assets::IslandHeader::Deposit& d) { return d.kind == mines::kGold && d.value != 0; });
    return mines::plan_mine(*this, p, m, scan);
}

// --- land claims --------------------------------------------------------------------

bool Engine::claim_land(AiPlayer& p, std::uint8_t slot, std::int32_t x, std::int32_t y) {
    const City* city = current_city(p);
    const assets::BuildingType* market = buildings.by_id(mines::kMarketplace);
    // The price is checked before anything is queued, so a claim that can't be paid leaves the
    // player's tasks and search untouched.
    if (city == nullptr || market == nullptr || !affordable(p, *city, *market)) return false;
    if (!push(p, kClaimLand, false)) return false;
    // Starting a search clears its target: the target comes after.
    start_search(p, *market, slot, true);
    const std::int32_t nearest = market_distance(p, x, y);
    p.search.claim_x = x;
    p.search.claim_y = y;
    p.search.market_distance = nearest;
    // Reserved last, once the task has been accepted, so that a refused push holds back no gold.
    reserve(p, *market, 0);
    log(p, "claim land towards %d,%d for slot %u (nearest market %d)", x, y, unsigned{slot}, nearest);
    return true;
}

// Gets open land for a farm slot: first by a path, and by a new market if that does not work out.
// Returns false when field_land finds no point.
bool Engine::claim_fields(AiPlayer& p, std::uint8_t slot) {
    std::int32_t x = -1;
    std::int32_t y = -1;
    if (!field_land(p, x, y)) return false;
    log(p, "fields: open land at %d,%d for slot %u", x, y, unsigned{slot});
    const City* city = current_city(p);
    const assets::BuildingType* market = buildings.by_id(mines::kMarketplace);
    // The path is tried only when a market would be affordable too. If the money is short,
    // claim_land below meets the same check and returns false.
    if (city != nullptr && market != nullptr && affordable(p, *city, *market) && claim_by_path(p, x, y)) {
        slot_ok(p, slot);
        return true;
    }
    return claim_land(p, slot, x, y);
}

// --- savings ----------------------------------------------------------------------------

std::int64_t Engine::yard_savings(AiPlayer& p) {
    // Gives the price of the small shipyard while the home city could still get its first yard,
    // and 0 as soon as one condition fails. A fleet already at its target needs no savings.
    if (classic() || p.has_yard) return 0;
    const City* home = home_city(p);
    if (home == nullptr) return 0;
    if (static_cast<std::int64_t>(own_ships(p).size()) >= p.fleet_target) return 0;
    // The plan is that of the home city, whichever city is current at the time.
    const CityPlan& plan = plan_of(p, home->island, home->number);
    const SlotState& yard = plan.slots[mines::kShipyardSlot];
    const bool weaver =
        plan.slots[mines::kWeavingMillSlot].built != 0 || plan.slots[mines::kWeavingHutSlot].built != 0;
    // Three misses still keep the gold back, the fourth frees it. One weaving building of either
    // kind is enough.
    if (yard.built != 0 || yard.fails > mines::kMostYardMisses || !weaver) return 0;
    const assets::BuildingType* small = buildings.by_id(mines::kSmallShipyard);
    if (small == nullptr || !unlocked(p, *small)) return 0;
    return small->cost_money;
}

std::int64_t Engine::colony_savings(AiPlayer& p) {
    if (classic() || p.pirate || p.settlement.exploring) return 0;
    if (player_of(p.player).no_further_cities) return 0;
    // A named settling ship counts as settling even before the settlement is active; otherwise a
    // crop wanted from a colony is reason enough to save.
    const bool settling = p.settlement.active || p.settlement.ship != 0;
    if (!settling && p.settlement.colony_crop == 0) return 0;
    return colony_money(p);
}

// --- the colony checks -----------------------------------------------------------------

bool Engine::colony_kontor(AiPlayer& p, City& city) {
    // Lets a city's kontor catch up with the player's other cities. The highest level among those
    // is the ceiling, so a city already level with them, or the player's only city, gets nothing
    // here.
    std::uint32_t highest = 0;
    for (const City& other : world.cities) {
        const bool same = other.island == city.island && other.number == city.number;
        if (other.owner == p.player && !same) highest = std::max(highest, kontor_level(other));
    }
    const std::uint32_t level = kontor_level(city);
    if (level == 0 || level >= highest) return false;
    // Levels count from one and the table from zero, so the current level is the index of the next
    // kontor: level 1 reads entry 1, the second. The cap keeps the index inside the table.
    const std::size_t index = std::min<std::size_t>(level, assets::id::kKontors.size() - 1);
    const assets::BuildingType* next = buildings.by_id(assets::id::kKontors[index]);
    if (next == nullptr || !unlocked(p, *next) || !affordable(p, city, *next)) return false;
    const std::int32_t gold = player_of(p.player).gold;
    if (std::int64_t{gold} < std::int64_t{next->cost_money} + mines::kKontorCushion) return false;
    // With no capacity the test below would read 0 >= 0 and call an empty store full.
    if (city.capacity == 0) return false;
    bool filling = gold > mines::kKontorMoney;
    for (const std::uint32_t stock : city.stock) {
        // One ware at three quarters of the capacity is enough: with capacity 400, a stock of 300
        // gives 4800 >= 4800. The products are formed in 64 bits so they can't overflow.
        if (std::uint64_t{stock} * 16 >= std::uint64_t{city.capacity} * 12) filling = true;
    }
    return filling && need_kontor(p, level + 1);
}

bool Engine::grows(std::uint16_t island, std::uint8_t ware) const {
    const std::uint32_t f = fertility(island, ware);
    // Ore passes from 64 upwards, whereas any other ware needs exactly 128.
    return ware == mines::kOre ? f > 63 : f == 128;
}

bool Engine::crop_available(const AiPlayer& p, std::uint8_t ware) const {
    for (const City& city : world.cities) {
        // With rivals only the player's own cities count; without them the cities of all computer
        // players do. The owner is checked against the player list before it is used as an index.
        const bool counts = rivals() ? city.owner == p.player
                                     : city.owner < world.players.size() &&
                                           world.players[city.owner].kind == PlayerKind::computer;
        if (counts && grows(city.island, ware)) return true;
    }
    return false;
}

// Tells whether the home city will want a ware for which no crop grows on any island that counts.
// One uncovered ware is enough for true.
bool Engine::colony_crop_missing(AiPlayer& p) {
    if (classic() || p.pirate || p.settlement.active || p.settlement.exploring) return false;
    if (own_city_count(p.player) >= city_limit() || player_of(p.player).no_further_cities) return false;
    const City* home = home_city(p);
    if (home == nullptr || population(*home, 1) == 0 || population(*home, 0) < 300) return false;
    for (const CropNeed& need : kCropNeeds) {
        if (demand_ahead(*home, need.ware) == 0) continue;
        const bool grown = std::any_of(need.crops.begin(), need.crops.end(), [&](std::uint8_t crop) {
            // The crops of a need are alternatives, so one that grows covers it; a 0 marks an
            // unused entry.
            return crop != 0 && crop_available(p, crop);
        });
        if (!grown) return true;
    }
    return false;
}

// What the home city lacks of food or cloth after the surplus of the player's other cities. It is
// 0 for other wares, and as long as neither of the ware's two farm slots has been given up at
// home.
std::uint32_t Engine::home_shortfall(AiPlayer& p, std::uint8_t ware) {
    if (classic() || p.pirate || own_city_count(p.player) == 0) return 0;
    const City* home = home_city(p);
    if (home == nullptr || population(*home, 0) == 0) return 0;
    const CityPlan& plan = plan_of(p, home->island, home->number);
    const auto given_up = [&plan](std::uint8_t slot) {
        return plan.slots[slot].strikes >= mines::kFarmGivenUp;
    };
    const std::uint64_t wanted = demand(*home, ware);
    std::uint64_t target = 0;
    if (ware == buildings.food_ware) {
        if (!given_up(mines::kCattleSlot) && !given_up(mines::kGrainFarmSlot)) return 0;
        // Food aims a quarter above demand: 100 wanted makes a target of 125. Cloth aims at the
        // demand itself.
        target = wanted + wanted / 4;
    } else if (ware == mines::kCloth) {
        if (!given_up(mines::kSheepSlot) && !given_up(mines::kCottonSlot)) return 0;
        target = wanted;
    } else {
        return 0;
    }
    const std::uint64_t made = supply(*home, ware);
    if (made >= target) return 0;
    std::uint64_t shortfall = target - made;
    for (const City& other : world.cities) {
        if (other.owner != p.player || &other == home) continue;
        const std::uint64_t surplus = supply(other, ware);
        const std::uint64_t used = demand(other, ware);
        // Taking at most what is left keeps the unsigned value from wrapping below zero. With
        // target 125 and 85 made, 40 are missing; a surplus of 30 elsewhere leaves 10, one of 50
        // leaves 0.
        if (surplus > used) shortfall -= std::min(shortfall, surplus - used);
    }
    return held32(shortfall);
}

// Stage 32 goes with 40 and 41, not with its neighbours. A stage not listed, a low one included,
// gets 8.
std::uint32_t Engine::colony_fields(std::uint8_t stage) {
    switch (stage) {
        case 21:
        case 30:
        case 31:
        case 33:
            return 4;
        case 32:
        case 40:
        case 41:
            return 6;
        case 50:
        case 51:
            return 10;
        default:
            return 8;
    }
}

bool Engine::ore_running_out(const AiPlayer& p) const {
    if (classic() || p.pirate) return false;
    const bool mine = std::any_of(p.plans.begin(), p.plans.end(), [](const CityPlan& plan) {
        return plan.slots[mines::kIronMineSlot].built != 0;
    });
    // Without a mine there is no vein to watch, so the question becomes whether a city's island
    // has ore at all.
    if (!mine) return p.top_stage >= mines::kMinedStage && !crop_available(p, mines::kOre);
    // A rule value of 2 makes veins endless, 0 leaves it to the world's flag, and any other value
    // means they run out.
    const bool endless = sim.rules.ore_veins == 2 ||
                         (sim.rules.ore_veins == 0 && (world.flags & World::kEndlessVeinsFlag) != 0);
    const bool deep = player_of(p.player).deep_mines;
    // Islands already counted, so that two cities on one island don't add its deposits twice.
    std::vector<std::uint16_t> islands;
    std::uint64_t left = 0;
    for (const City& city : world.cities) {
        if (city.owner != p.player || city.island >= world.islands.size() ||
            std::find(islands.begin(), islands.end(), city.island) != islands.end())
            continue;
        islands.push_back(city.island);
        for (const assets::IslandHeader::Deposit& d : world.islands[city.island].deposits) {
            if (d.kind != mines::kOre || d.value == 0) continue;
            // One such deposit settles it: with endless veins and deep mines the ore can't run
            // out, whatever the others hold.
            if (endless && deep && d.flag != mines::kSmallMountain) return false;
            left += d.value;
        }
    }
    return left < mines::kOreLow;
}

// --- the shipyard log and the unloading ----------------------------------------------------

void Engine::log_yard(const AiPlayer& p, YardWait reason) const {
    // Logs a reason only when it differs from the last one stored for this player, which keeps
    // repeated checks from filling the log. New entries start at 0, so a reason of value 0 is not
    // logged first.
    if (!logging() || classic() || p.pirate) return;
    if (yard_log.size() <= p.player) yard_log.resize(std::size_t{p.player} + 1, 0);
    std::uint8_t& stored = yard_log[p.player];
    const auto value = static_cast<std::uint8_t>(reason);
    if (value == stored) return;
    // This reason is dropped once another has been stored; otherwise checks made in other cities
    // would keep replacing it.
    if (reason == YardWait::not_in_home_city && stored != 0) return;
    stored = value;
    log(p, "yard: %s (fleet target %d, surveyed %u of %u)", mines::yard_text(reason), p.fleet_target,
        p.surveyed_cities, p.city_count);
}

// Unloads at most one ship per call: the first idle one with cargo that lies at the city. The
// settling ship is passed over, so its cargo stays aboard.
void Engine::unload_ship(AiPlayer& p, City& city) {
    if (!city.kontor_x || !city.kontor_y) return;
    for (Ship* ship : own_ships(p)) {
        if (ship->target.kind != Target::kNothing || ship->id == p.settlement.ship) continue;
        std::uint64_t aboard = 0;
        for (const CargoSlot& slot : ship->cargo) {
            if (slot.ware != 0) aboard += slot.amount;
        }
        if (aboard == 0 || !ship_at_city(*ship, city)) continue;
        unload_at(city, *ship, false, false);
        return;
    }
}

}  // namespace tavro::sim::ai
