// The build tasks of the town plan's slots. Each one advances its site
// search by a step per engine step; once the search has finished it takes
// itself off the stack, gives back the reservation and only then builds, so
// that the order pays from the money and stock as they stand. Its success or
// failure moves the slot's counters in the city plan, which decide whether
// and when the slot is tried again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/site_search.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace slot_task {

// Turns finished site searches into build orders and into counters of the city plan. A task with a
// search runs one step of it and hands the outcome to finish_search, which leaves the task on the
// stack until the search is done. From then on the result is read from p.search, which must
// survive the pop and the refund unchanged. A score below 1 is not built on, and a failed or
// successful build is reported through record_result or the slot calls. A new house also clears
// the plan flags of the public services it lacks.
constexpr std::uint8_t kKontorSlot = 0;
constexpr std::uint8_t kGrainFarmSlot = 3;
constexpr std::uint8_t kMarketSlot = 8;
constexpr std::uint8_t kHousesSlot = 9;
constexpr std::uint8_t kCattleSlot = 18;
constexpr std::uint8_t kAlcoholSlot = 33;
constexpr std::uint8_t kCastleSlot = 46;
constexpr std::uint8_t kPirateHousesSlot = 47;
constexpr std::uint8_t kMonumentSlot = 54;
constexpr std::uint8_t kLastBuiltInTask = 55;
constexpr std::uint8_t kWideSlots = 55;  // package workshops from here on may lie along the road
// With fewer strikes than this a slot without a site still asks for roads. A failed land claim
// writes the same number straight into the slot that wanted the land.
constexpr std::uint16_t kGivenUp = 2;

constexpr std::uint32_t kSquare = 20421;
constexpr std::uint32_t kMarketplace = 20809;
constexpr std::uint32_t kMonument = 20851;

// The farm slots whose fields may get land claimed for them.
constexpr std::array<std::uint8_t, 9> kFieldSlots = {3, 11, 13, 15, 17, 18, 20, 28, 29};
constexpr std::array<std::uint8_t, 15> kWorkshopTasks = {10, 11, 12, 17, 19, 27, 29, 31,
                                                         32, 36, 39, 47, 48, 49, 55};
constexpr std::array<std::uint8_t, 8> kFarmTasks = {18, 20, 23, 25, 26, 28, 37, 38};

constexpr std::uint8_t kGrainTask = 13;
constexpr std::uint8_t kWoodTask = 9;
constexpr std::uint8_t kSheepTask = 37;
constexpr std::uint8_t kStonemasonTask = 17;
constexpr std::uint8_t kHunterTask = 10;
constexpr std::uint8_t kWideWorkshopTask = 49;
constexpr std::uint8_t kRumTask = 38;
constexpr std::uint8_t kSugarTask = 20;

// The plan's bits of the public buildings the houses task looks after, and
// the service bits that keep each of them.
constexpr std::uint64_t kChapelFlag = 1u << 3;
constexpr std::uint64_t kSchoolFlag = 1u << 6;
constexpr std::uint64_t kTavernFlag = 1u << 5;
constexpr std::uint64_t kDoctorFlag = 1u << 2;
// Either of the two bits is enough to keep the flag, since house_follow_up clears it only when
// none of the mask is present.
constexpr std::uint64_t kChapelServices = (1u << 2) | (1u << 3);
constexpr std::uint64_t kSchoolServices = (1u << 5) | (1u << 8);
constexpr std::uint64_t kTavernServices = 1u << 4;
constexpr std::uint64_t kDoctorServices = 1u << 9;

template <std::size_t N>
bool listed(const std::array<std::uint8_t, N>& list, std::uint8_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The first public building slot built by the task.
const ComputerSlot* public_slot_of(std::span<const ComputerSlot> slots, std::uint8_t task) {
    // The table is searched in order and the first match wins, so two public slots with the same
    // task would both lead to the earlier one. Null tells task_building that the id is no public
    // task.
    for (const ComputerSlot& slot : slots) {
        if (slot.kind == ComputerSlot::Kind::public_building && slot.task == task) return &slot;
    }
    return nullptr;
}

// The field rings a farm of the task plants round itself.
std::int32_t field_rings(std::uint8_t task) {
    if (task == kGrainTask) return 1;
    if (task == kWoodTask || task == kSheepTask) return 3;
    return 2;
}

// Whether the search's site lies on the island, corners in order: a
// search read from a savegame may hold any corners, and the fields and the
// plaza walk the rectangle between them.
bool site_on_island(const Engine& e, const AiPlayer& p) {
    const Search& s = p.search;
    return s.best_x <= s.end_x && s.best_y <= s.end_y && e.inside(p.city_island, s.best_x, s.best_y) &&
           e.inside(p.city_island, s.end_x, s.end_y);
}

// The sweep's farm that lacks room goes to the new site with its fields;
// without a site, or when the move is refused, it is pulled down.
void move_farm(Engine& e, AiPlayer& p, const assets::BuildingType& farm, std::uint8_t slot, Point from,
               std::int32_t rings_out, std::uint8_t ware) {
    // Expects the found site still in p.search and the old farm's position in from. The slot is
    // marked as going well but not as built, because moving adds no farm.
    const Search& s = p.search;
    if (s.best_score >= 1) {
        // The road tile goes down before the move, as the order asks for the farm to face a road.
        if (s.aux_x >= 0) e.build(p, {item_at(site::kDirtRoad, s.aux_x, s.aux_y, 0)}, false);
        MoveOrder order;
        order.player = p.player;
        order.island = p.city_island;
        order.from = TilePos{from.x, from.y};
        order.to_x = static_cast<std::uint32_t>(s.best_x);
        order.to_y = static_cast<std::uint32_t>(s.best_y);
        order.rotation = 0;
        order.face_road = true;
        // Fields are planted only after the move is accepted. A refusal falls through to the
        // demolition below, just like a missing site.
        if (e.execute(Command{order}).accepted) {
            e.log(p, "moved farm %u from %d,%d to %d,%d", farm.id, from.x, from.y, s.best_x, s.best_y);
            if (site_on_island(e, p))
                e.fill_fields(p, s.best_x, s.best_y, s.end_x, s.end_y, rings_out, ware, farm.radius);
            e.slot_ok(p, slot);
            return;
        }
    }
    e.demolish_tile(p, from.x, from.y);
}

// A farm slot without a site asks for roads while it is not given up, and
// else, with the own AI, for land for its fields.
void farm_without_site(Engine& e, AiPlayer& p, std::uint8_t slot) {
    // The failure is counted first, so the strikes read below already include it.
    e.slot_fail(p, slot);
    const CityPlan* plan = e.current_plan(p);
    if (plan != nullptr && plan->slots[slot].strikes <= 1) {
        e.push(p, Engine::kRoads, true);
        return;
    }
    // Reached when roads are no longer worth asking for. A slot outside the field list ends here
    // with its failure counted and nothing else asked for.
    if (e.rivals() && !p.pirate && listed(kFieldSlots, slot)) e.claim_fields(p, slot);
}

}  // namespace slot_task
}  // namespace

// Finds the method for a task id. Wood and grain are tested first because kFarmTasks does not hold
// them. Public tasks come from the slots in force and are looked up before the switch, so a public
// slot given the number of one of its cases would go to task_public.
void Engine::task_building(AiPlayer& p, std::uint8_t id) {
    if (id == slot_task::kWoodTask || id == slot_task::kGrainTask) {
        task_farm(p, id);
        return;
    }
    if (id <= slot_task::kLastBuiltInTask && slot_task::listed(slot_task::kWorkshopTasks, id)) {
        task_workshop(p);
        return;
    }
    if (id <= slot_task::kLastBuiltInTask && slot_task::listed(slot_task::kFarmTasks, id)) {
        task_farm(p, id);
        return;
    }
    if (slot_task::public_slot_of(slots_in_force(world.balance), id) != nullptr) {
        task_public(p, id);
        return;
    }
    switch (id) {
        case 14:
            task_houses(p);
            return;
        case 16:
        case 30:
        case 52:
            task_mine(p);
            return;
        case 22:
            task_market(p);
            return;
        case 33:
            task_shipyard(p);
            return;
        case 40:
            task_fisher(p);
            return;
        case 50:
            task_military(p);
            return;
        case 59:
            task_shipyard_upgrade(p);
            return;
        case 60:
            task_denkmal(p);
            return;
        default:
            // An id nobody handles is taken off the stack; left there, it would come up again at
            // each step.
            pop(p);
            return;
    }
}

// --- the shared protocol ---------------------------------------------------------

bool Engine::finish_search(AiPlayer& p, bool finished) {
    // The shared end of each search. While it returns false the task stays on the stack and goes
    // on with the next step. Once it returns true the task is gone and its reservation is back, so
    // the caller must carry its work through in the same call.
    if (!finished) return false;
    pop(p);
    refund(p);
    return true;
}

// Counts the failure and, if wanted, asks for more roads, so that a later search has new segments
// to walk. The strikes are read after slot_fail, so this failure counts towards giving up.
void Engine::no_site(AiPlayer& p, std::uint8_t slot, bool roads) {
    slot_fail(p, slot);
    if (!roads) return;
    const CityPlan* plan = current_plan(p);
    if (plan != nullptr && plan->slots[slot].strikes < slot_task::kGivenUp) push(p, kRoads, true);
}

void Engine::record_result(AiPlayer& p, std::uint8_t slot, bool built, std::uint32_t building, std::int32_t x,
                           std::int32_t y) {
    // A success also clears the market slot through market_cleared, whatever building it was.
    if (built) {
        slot_built(p, slot);
        slot_ok(p, slot);
        market_cleared(p);
        return;
    }
    // Under the classic AI a refused build leaves the slot's counters alone; otherwise it counts
    // as a failure.
    if (classic()) return;
    log(p, "city %u/%u: building %u at %d,%d could not be built", unsigned{p.city_island},
        unsigned{p.city_number}, building, x, y);
    slot_fail(p, slot);
}

void Engine::market_cleared(AiPlayer& p) {
    slot_ok(p, slot_task::kMarketSlot);
}

// --- the tasks -----------------------------------------------------------------

void Engine::task_farm(AiPlayer& p, std::uint8_t id) {
    // Grain has its own search; the other farms share one, which is told whether it is looking for
    // the wood farm.
    const bool finished =
        id == slot_task::kGrainTask ? search_grain(p) : search_farm(p, id == slot_task::kWoodTask);
    if (!finish_search(p, finished)) return;
    Search& s = p.search;
    const assets::BuildingType* farm = buildings.by_id(s.building);
    // By now the task is off the stack and its reservation returned, so an unknown building can
    // simply end it.
    if (farm == nullptr) return;
    const std::uint8_t slot = s.slot;
    const std::int32_t move_x = s.move_x;
    // In a farm search move_lack carries the y of the farm to be moved, beside move_x. Both are
    // copied and then cleared, so that a leftover position does not start a second move.
    const std::int32_t move_y = s.move_lack;
    s.move_x = -1;
    s.move_lack = -1;
    const std::int32_t rings_out = slot_task::field_rings(id);
    // The wood farm's fields are trees whatever its type says; other farms plant their own raw
    // ware.
    const std::uint8_t ware = id == slot_task::kWoodTask ? town_ware::kTrees : farm->raw;
    if (move_x >= 0) {
        slot_task::move_farm(*this, p, *farm, slot, Point{move_x, move_y}, rings_out, ware);
        return;
    }
    if (s.best_score < 1) {
        const City* city = current_city(p);
        // A second way to a site for the cattle and grain slots, while food is behind. The order
        // of the tests matters: farm_by_path comes last, so it runs only when the rest holds, and
        // it leaves its find in the search, which is why the score is read again after it.
        const bool by_path = rivals() && !p.pirate &&
                             (slot == slot_task::kCattleSlot || slot == slot_task::kGrainFarmSlot) &&
                             city != nullptr && food_behind(*city) &&
                             farm_by_path(p, *farm, id == slot_task::kGrainTask) && s.best_score > 0;
        if (!by_path) {
            slot_task::farm_without_site(*this, p, slot);
            return;
        }
    }
    std::vector<BuildItem> items;
    // The extra road tile stands before the farm in the same order, and only if the search found
    // one.
    if (s.aux_x >= 0) items.push_back(item_at(site::kDirtRoad, s.aux_x, s.aux_y, 0));
    items.push_back(item_at(farm->id, s.best_x, s.best_y, 0));
    build(p, std::move(items), true);
    // The map is asked instead of the number of items built, because that number could come from
    // the road tile alone. Only the farm's own origin tile at the site counts as success.
    const Tile at = tile(p.city_island, s.best_x, s.best_y);
    const bool built = at.type != nullptr && at.at_origin && at.type->id == farm->id;
    if (!built) {
        record_result(p, slot, false, farm->id, s.best_x, s.best_y);
        return;
    }
    if (slot_task::site_on_island(*this, p))
        fill_fields(p, s.best_x, s.best_y, s.end_x, s.end_y, rings_out, ware, farm->radius);
    slot_built(p, slot);
    // Rum and sugar farms also mark the alcohol slot as built, besides the slot they were started
    // for.
    if (id == slot_task::kRumTask || id == slot_task::kSugarTask)
        p.built_slots[slot_task::kAlcoholSlot] = true;
    slot_ok(p, slot);
    market_cleared(p);
}

void Engine::task_workshop(AiPlayer& p) {
    // The id must be read before finish_search pops it, since the choice of search and the road
    // request below depend on it.
    const std::uint8_t id = top(p);
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    // An unknown building cannot be searched for, so the search is declared finished to get the
    // task popped and the reservation returned.
    if (type == nullptr) {
        finish_search(p, true);
        return;
    }
    bool finished = false;
    if (id == slot_task::kStonemasonTask) {
        finished = search_stonemason(p);
    } else if (id == slot_task::kHunterTask) {
        finished = search_hunter(p);
    } else {
        // A 2 by 2 building covers the same tiles either way round, so laying it along the road is
        // no choice of its own.
        const bool square = type->size_x == 2 && type->size_y == 2;
        finished = search_workshop(
            p, id == slot_task::kWideWorkshopTask || (s.slot >= slot_task::kWideSlots && !square));
    }
    if (!finish_search(p, finished)) return;
    if (s.best_score < 1) {
        log_no_site(p, type->id);
        // The stonemason's failure does not ask for roads; the other workshops' does.
        no_site(p, s.slot, id != slot_task::kStonemasonTask);
        return;
    }
    // Corners are inclusive: a site from x = 5 to x = 7 is 7 - 5 + 1 = 3 wide, which for a type of
    // width 2 means it is turned.
    const bool turned = std::int64_t{s.end_x} - s.best_x + 1 != std::int64_t{type->size_x};
    const bool built = build(p, {item_at(type->id, s.best_x, s.best_y, turned ? 1 : 0)}, true) > 0;
    record_result(p, s.slot, built, type->id, s.best_x, s.best_y);
}

void Engine::task_public(AiPlayer& p, std::uint8_t id) {
    const ComputerSlot* slot = slot_task::public_slot_of(slots_in_force(world.balance), id);
    CityPlan* plan = current_plan(p);
    if (slot == nullptr || plan == nullptr) {
        finish_search(p, true);
        return;
    }
    Search& s = p.search;
    // Set at every step, because start_search clears the mask and search_public has to know which
    // services it is looking for.
    s.mask = slot->services;
    if (!finish_search(p, search_public(p))) return;
    // The flag is set whether or not a building comes of it. It marks the need as dealt with until
    // house_follow_up finds a new house without the service.
    plan->flags |= slot->plan_flag;
    // A score of 0 means no site, which may lead to new roads. A negative score, or too few
    // houses, is handled apart below, where roads would not help.
    if (s.best_score == 0) {
        no_site(p, slot->number, slot->roads_on_fail);
        return;
    }
    if (s.best_score < 0 || s.market_distance < 0 ||
        static_cast<std::uint32_t>(s.market_distance) < slot->min_houses) {
        if (!classic()) slot_fail(p, slot->number);
        return;
    }
    const bool built =
        build(p, {item_at(slot->building, s.best_x, s.best_y, static_cast<std::uint8_t>(s.turned))}, false) >
        0;
    record_result(p, slot->number, built, slot->building, s.best_x, s.best_y);
}

void Engine::task_houses(AiPlayer& p) {
    if (!finish_search(p, search_houses(p))) return;
    const Search& s = p.search;
    const assets::BuildingType* house = buildings.by_id(s.building);
    if (house == nullptr) return;
    if (s.best_score < 1) {
        log_no_site(p, house->id);
        no_site(p, slot_task::kHousesSlot, true);
        return;
    }
    // One of the type's variants, drawn from the computers' stream.
    const std::uint32_t variants = std::max<std::uint32_t>(house->edge_count, 1);
    // Drawn after the site test, so a search without a site takes nothing from the stream.
    const std::uint32_t k = world.random[kComputerStream].below(variants);
    // The variants lie edge_add records apart: from record 100 with a step of 4, k = 2 gives 108.
    // The sum is kept in 64 bits so that one past the 32-bit range is noticed and the plain house
    // is built instead.
    const std::uint64_t record = house->record + std::uint64_t{k} * house->edge_add;
    const assets::BuildingType* variant =
        record <= UINT32_MAX ? buildings.by_record(static_cast<std::uint32_t>(record)) : nullptr;
    if (variant == nullptr) variant = house;
    // A refused house returns without touching the slot's counters, and without the follow-up,
    // which needs the house on the map.
    if (build(p, {item_at(variant->id, s.best_x, s.best_y, 0)}, true) == 0) return;
    record_result(p, slot_task::kHousesSlot, true, variant->id, s.best_x, s.best_y);
    house_follow_up(p);
}

// Must run after the house is built and while p.search still holds its site, because the services
// are read from the house at that spot.
void Engine::house_follow_up(AiPlayer& p) {
    CityPlan* plan = current_plan(p);
    if (plan == nullptr) return;
    const Search& s = p.search;
    // A young town's stage is timed from its latest house.
    if (rivals() && (plan->stage == 0 || plan->stage == 20))
        plan->stage_at = static_cast<std::int64_t>(now());
    // If no house is found there the services are 0, and the flags below are all cleared.
    const std::uint64_t services = house_services(p.city_island, s.best_x, s.best_y);
    // The public needs ask again for what does not reach the new house.
    if ((services & slot_task::kChapelServices) == 0) plan->flags &= ~slot_task::kChapelFlag;
    if ((services & slot_task::kSchoolServices) == 0) plan->flags &= ~slot_task::kSchoolFlag;
    if ((services & slot_task::kTavernServices) == 0) plan->flags &= ~slot_task::kTavernFlag;
    if ((services & slot_task::kDoctorServices) == 0) plan->flags &= ~slot_task::kDoctorFlag;
    for (const ComputerSlot& slot : slots_in_force(world.balance)) {
        // The slots below this number are covered by the four fixed tests above. The others bring
        // their own service bits and plan flag from the table, and again a single matching bit
        // keeps the flag.
        if (slot.number >= kFirstOwnPublicSlot && slot.kind == ComputerSlot::Kind::public_building &&
            (slot.services & services) == 0) {
            plan->flags &= ~slot.plan_flag;
        }
    }
}

void Engine::task_market(AiPlayer& p) {
    if (!finish_search(p, search_market(p))) return;
    CityPlan* plan = current_plan(p);
    if (plan == nullptr) return;
    // Set for a failed search too, so the flag tells that the market task has run to its end, not
    // that a market stands.
    plan->flags |= CityPlan::kMarketPlaced;
    const Search& s = p.search;
    if (s.best_score < 1) {
        // Roads open new sites for a first market; a further one waits.
        no_site(p, slot_task::kMarketSlot, plan->slots[slot_task::kMarketSlot].built == 0);
        return;
    }
    const bool built =
        build(p, {item_at(slot_task::kMarketplace, s.best_x, s.best_y, static_cast<std::uint8_t>(s.turned))},
              false) > 0;
    // Does not go through record_result, whose market_cleared would report the market slot a
    // second time. The classic AI again counts no refusal.
    if (built) {
        slot_built(p, slot_task::kMarketSlot);
        slot_ok(p, slot_task::kMarketSlot);
    } else if (!classic()) {
        slot_fail(p, slot_task::kMarketSlot);
    }
}

void Engine::task_military(AiPlayer& p) {
    if (!finish_search(p, search_military(p))) return;
    const Search& s = p.search;
    const assets::BuildingType* castle = buildings.by_id(s.building);
    if (castle == nullptr) return;
    if (s.best_score < 1) {
        // A negative score is a site found too close to trouble: no try counted.
        if (s.best_score == 0) no_site(p, slot_task::kCastleSlot, true);
        return;
    }
    const bool built =
        build(p, {item_at(castle->id, s.best_x, s.best_y, static_cast<std::uint8_t>(s.turned))}, true) > 0;
    // A refused castle moves no counter, and the plaza is laid only round one that stands.
    if (!built) return;
    castle_plaza(p);
    // The castle is counted as built only with the own AI; slot_ok and the new survey follow in
    // either case.
    if (rivals()) slot_built(p, slot_task::kCastleSlot);
    slot_ok(p, slot_task::kCastleSlot);
    push(p, kSurvey, true);
}

// Paves the ring of tiles right round the castle. For a castle of 4 by 4 the loops cover 6 by 6
// tiles and skip the inner 16, which leaves 20 to look at.
void Engine::castle_plaza(AiPlayer& p) {
    const assets::BuildingType* square = buildings.by_id(slot_task::kSquare);
    if (square == nullptr || !slot_task::site_on_island(*this, p)) return;
    const Search& s = p.search;
    std::vector<BuildItem> items;
    for (std::int32_t y = s.best_y - 1; y <= s.end_y + 1; ++y) {
        for (std::int32_t x = s.best_x - 1; x <= s.end_x + 1; ++x) {
            if (x >= s.best_x && x <= s.end_x && y >= s.best_y && y <= s.end_y) continue;
            const Tile t = tile(p.city_island, x, y);
            // The ring may reach past the island or the city's land; such tiles are left out.
            if (t.type == nullptr || t.city != p.city_number) continue;
            // Only ruins, grass and trees are paved, so roads and buildings beside the castle stay
            // as they are.
            if (t.kind == town_kind::kRuin || t.ware == town_ware::kGrass || t.ware == town_ware::kTrees)
                items.push_back(item_at(square->id, x, y, 0));
        }
    }
    build(p, std::move(items), false);
}

// Neither a missing site nor a refused build counts against the slot; only a monument that was
// built is recorded.
void Engine::task_denkmal(AiPlayer& p) {
    if (!finish_search(p, search_denkmal(p))) return;
    const Search& s = p.search;
    if (s.best_score < 1) return;
    if (build(p, {item_at(slot_task::kMonument, s.best_x, s.best_y, 0)}, true) > 0)
        slot_built(p, slot_task::kMonumentSlot);
}

// Like the monument, this counts no failures, but a success also reports slot_ok. The building
// comes from the search itself, so it is the type the search was started with.
void Engine::task_pirate_houses(AiPlayer& p) {
    if (!finish_search(p, search_pirate_houses(p))) return;
    const Search& s = p.search;
    if (s.best_score < 1) return;
    if (build(p, {item_at(s.building, s.best_x, s.best_y, 0)}, true) == 0) return;
    slot_built(p, slot_task::kPirateHousesSlot);
    slot_ok(p, slot_task::kPirateHousesSlot);
}

void Engine::task_kontor_upgrade(AiPlayer& p) {
    // There is nothing to search for, as the site is the Kontor's own. The call only pops the task
    // and returns the reservation before the order is paid.
    finish_search(p, true);
    const City* city = current_city(p);
    if (city == nullptr || current_plan(p) == nullptr || !city->kontor_x || !city->kontor_y) return;
    const std::uint32_t level = kontor_level(*city);
    // The level doubles as the index of the next Kontor: at level 1 the entry kKontors[1] is built
    // and 2 is stored as the new level. Level 0 has nothing to upgrade, and a level equal to the
    // table's size is the last one.
    if (level < 1 || level >= assets::id::kKontors.size()) return;
    const std::int32_t x = *city->kontor_x;
    const std::int32_t y = *city->kontor_y;
    if (build(p, {item_at(assets::id::kKontors[level], x, y, 0)}, true) > 0) {
        if (CityPlan* plan = current_plan(p))
            plan->slots[slot_task::kKontorSlot].built = static_cast<std::uint16_t>(level + 1);
        slot_ok(p, slot_task::kKontorSlot);
        return;
    }
    // Refused under either AI: the Kontor is tried again only as its counters allow.
    slot_fail(p, slot_task::kKontorSlot);
}

// Builds a market towards land that another slot needs. The market slot counts the building, while
// the outcome is written to the slot that asked, which s.slot names.
void Engine::task_claim_land(AiPlayer& p) {
    if (!finish_search(p, search_claim(p))) return;
    const Search& s = p.search;
    const std::uint8_t slot = s.slot;
    const std::int32_t tx = s.claim_x;
    const std::int32_t ty = s.claim_y;
    // Starts as the failure value; only a market built for a field farm's slot turns it to 0.
    std::uint16_t value = slot_task::kGivenUp;
    const bool built =
        s.best_score >= 1 &&
        build(p, {item_at(slot_task::kMarketplace, s.best_x, s.best_y, static_cast<std::uint8_t>(s.turned))},
              false) > 0;
    if (built) {
        slot_built(p, slot_task::kMarketSlot);
        log(p, "claim market at %d,%d towards %d,%d", s.best_x, s.best_y, tx, ty);
        // For a slot without fields a successful claim leaves its counters as they were.
        if (!slot_task::listed(slot_task::kFieldSlots, slot)) return;
        value = 0;
    } else {
        log(p, "no market site towards %d,%d", tx, ty);
    }
    // A failed claim blocks the slot that asked for it; a successful one for
    // a field farm frees it.
    if (CityPlan* plan = current_plan(p)) {
        // Both counters are overwritten, not raised, so a single failed claim is enough to put the
        // slot at the given-up mark.
        plan->slots[slot].fails = value;
        plan->slots[slot].strikes = value;
    }
}

}  // namespace tavro::sim::ai
