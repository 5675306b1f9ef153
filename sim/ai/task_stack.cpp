// Every computer or pirate record works through a stack of task ids; the task
// on top runs once a step. An empty stack is the root task: it follows the
// running colonisation attempt, takes the player's cities up one after the
// other and, for a player without any, starts an attempt or hands its fleet
// to the pirates. Also the build slots' bookkeeping, the ship jobs carried
// over from a Halvoria file and the choice of the home city.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::int32_t kBudgetFewCities = 16;
constexpr std::int32_t kBudgetManyCities = 8;
constexpr std::uint32_t kFewCities = 3;
constexpr std::int64_t kRecordAge = 3600000;  // ms after which a record is made anew
constexpr std::uint32_t kHomeResidents = 50;
constexpr std::uint32_t kHomeUpperResidents = 9;  // of class 2 and up
constexpr std::uint16_t kFailsPerStrike = 2;
constexpr std::uint16_t kStrikesToGiveUp = 2;
constexpr std::uint32_t kIslandCursorMask = 15;
constexpr std::uint8_t kHandToPirates = 11;
constexpr std::uint32_t kCitiesPerIsland = 32;  // a Halvoria job names island × 32 + city

std::int32_t budget_for(std::uint32_t city_count) {
    return city_count < kFewCities ? kBudgetFewCities : kBudgetManyCities;
}

bool stacked(const AiPlayer& p, std::uint8_t id) {
    return std::find(p.tasks.begin(), p.tasks.end(), id) != p.tasks.end();
}

}  // namespace

std::uint8_t Engine::top(const AiPlayer& p) {
    return p.tasks.empty() ? kRootTask : p.tasks.back();
}

void Engine::pop(AiPlayer& p) {
    if (!p.tasks.empty()) p.tasks.pop_back();
}

bool Engine::push(AiPlayer& p, std::uint8_t id, bool forced) {
    if (p.tasks.size() >= kMaxTasks || (!forced && p.push_budget <= 0) || stacked(p, id)) return false;
    p.tasks.push_back(id);
    if (!forced) --p.push_budget;
    return true;
}

void Engine::clear_stack(AiPlayer& p) {
    p.tasks.clear();
}

TaskRun task_run(std::uint8_t id, bool pirate, bool tutorial) {
    switch (id) {
        case Engine::kRootTask:
            return tutorial ? TaskRun::nothing : TaskRun::root;
        case Engine::kNoTask:
            return TaskRun::pop;
        case Engine::kSettleArea:
            return TaskRun::settle_area;
        case Engine::kSettleSite:
            return TaskRun::settle_site;
        case Engine::kSettleLand:
            return TaskRun::settle_land;
        case Engine::kDevelop:
            if (tutorial) return TaskRun::tutorial_money;
            return pirate ? TaskRun::pirate_develop : TaskRun::develop;
        case Engine::kRoads:
            return TaskRun::roads;
        case Engine::kLayout:
            return TaskRun::layout;
        case Engine::kSurvey:
            return TaskRun::survey;
        case Engine::kKontorUpgrade:
            return TaskRun::kontor_upgrade;
        case Engine::kPaving:
            return TaskRun::paving;
        case Engine::kTowers:
            return TaskRun::towers;
        case Engine::kAbandon:
            return TaskRun::abandon;
        case Engine::kPirateHouses:
            return pirate ? TaskRun::pirate_houses : TaskRun::pop;
        case Engine::kClaimLand:
            return TaskRun::claim_land;
        default:
            return id > Engine::kLastBuildSlotTask ? TaskRun::pop : TaskRun::building;
    }
}

bool city_task(std::uint8_t id, bool tutorial) {
    return !tutorial && id >= Engine::kDevelop;
}

void Engine::run_task(AiPlayer& p) {
    const std::uint8_t t = top(p);
    // A tutorial's own computer runs without a city test and without tidying.
    const bool tutorial = world.tutorial != 0 && !p.pirate;
    if (city_task(t, tutorial)) {
        if (!city_valid(p, true)) return;
        if (!p.pirate) sweep(p);
    }
    dispatch(p, task_run(t, p.pirate, tutorial), t);
}

void Engine::dispatch(AiPlayer& p, TaskRun run, std::uint8_t id) {
    switch (run) {
        case TaskRun::nothing:
            return;
        case TaskRun::pop:
            pop(p);
            return;
        case TaskRun::root:
            root(p);
            return;
        case TaskRun::settle_area:
            task_settle_area(p);
            return;
        case TaskRun::settle_site:
            task_settle_site(p);
            return;
        case TaskRun::settle_land:
            task_settle_land(p);
            return;
        case TaskRun::develop:
            task_develop(p);
            return;
        case TaskRun::pirate_develop:
            pirate_develop(p);
            return;
        case TaskRun::tutorial_money:
            pop(p);
            tutorial_money(p);
            return;
        case TaskRun::roads:
            task_roads(p);
            return;
        case TaskRun::layout:
            task_layout(p);
            return;
        case TaskRun::survey:
            task_survey(p);
            return;
        case TaskRun::kontor_upgrade:
            task_kontor_upgrade(p);
            return;
        case TaskRun::paving:
            task_paving(p);
            return;
        case TaskRun::towers:
            task_towers(p);
            return;
        case TaskRun::abandon:
            task_abandon(p);
            return;
        case TaskRun::pirate_houses:
            task_pirate_houses(p);
            return;
        case TaskRun::claim_land:
            task_claim_land(p);
            return;
        case TaskRun::building:
            task_building(p, id);
            return;
    }
}

bool Engine::city_valid(AiPlayer& p, bool drop) {
    const City* city = current_city(p);
    if (city != nullptr && city->owner == p.player) return true;
    if (drop) drop_city(p);
    return false;
}

// The city worked on is lost: what was held back for it goes back and its
// tasks go; the root task finds the next.
void Engine::drop_city(AiPlayer& p) {
    refund(p);
    clear_stack(p);
    p.has_city = false;
    p.push_budget = 0;
}

void Engine::root(AiPlayer& p) {
    if (!colonisation_step(p)) return;
    const auto t =
        static_cast<std::int64_t>(std::min<std::uint64_t>(now(), std::numeric_limits<std::int64_t>::max()));
    if (p.started_at < t - kRecordAge) init_player(p);
    if (p.has_city && p.push_budget > 0) {
        push(p, kDevelop, false);
        return;
    }
    take_up_next_city(p);
    if (!p.has_city) without_city(p);
}

// The running colonisation attempt; false when the root task ends here.
bool Engine::colonisation_step(AiPlayer& p) {
    Settlement& s = p.settlement;
    if (!s.active) return true;
    if (s.sailing) {
        const Ship* ship = settle_ship(p);
        if (ship == nullptr) {
            end_settlement(p);
            return true;
        }
        if (ship->target.kind == Target::kNothing && !under_way(*ship)) {
            push(p, kSettleLand, true);
            return false;
        }
        // The classic AI waits for its ship; the own AI works on its cities.
        return rivals();
    }
    pick_island(p);
    if (!p.tasks.empty()) return false;
    if (s.exploring) {
        s.ship = 0;
        s.last_crop = s.crop;
        s.crop = 0;
        s.active = false;
        return true;
    }
    return p.has_city;
}

// Round robin over the World's cities from the cursor on.
void Engine::take_up_next_city(AiPlayer& p) {
    const std::size_t n = world.cities.size();
    p.has_city = false;
    if (n == 0) return;
    std::size_t cursor = p.city_cursor;
    for (std::size_t k = 0; k < n; ++k) {
        cursor = cursor + 1 >= n ? 0 : cursor + 1;
        if (world.cities[cursor].owner == p.player) break;
    }
    p.city_cursor = static_cast<std::uint32_t>(cursor);
    const City& city = world.cities[cursor];
    if (city.owner != p.player) return;

    p.has_city = true;
    p.city_island = city.island;
    p.city_number = city.number;
    p.settled = true;
    p.push_budget = budget_for(p.city_count);
    CityPlan& plan = plan_of(p, city.island, city.number);
    if ((plan.flags & CityPlan::kAbandon) != 0) {
        push(p, kAbandon, false);
        return;
    }
    p.layout_done = false;
    // The city is surveyed anew.
    plan.flags &= ~(CityPlan::kAbandon | CityPlan::kSurveyed);
    kontor_restore(p);
    if (!p.has_city) return;
    if (p.tasks.size() >= kMaxTasks || p.push_budget <= 0 || stacked(p, kDevelop)) return;
    // Pushed so that the layout runs first, then the survey, then develop.
    push(p, kDevelop, false);
    const CityPlan* current = current_plan(p);
    if (current != nullptr && (current->flags & CityPlan::kSurveyed) == 0) push(p, kSurvey, true);
    if (!p.layout_done) push(p, kLayout, true);
}

// A player without a city to work on starts a colonisation attempt, and one
// that found no island for it gives its fleet to the pirates.
void Engine::without_city(AiPlayer& p) {
    Settlement& s = p.settlement;
    // Tested before the fleet is listed, which would allocate in every step
    // of an attempt under way.
    if (s.active) return;
    const std::vector<Ship*> ships = own_ships(p);
    if (ships.empty()) return;
    if (!s.exploring) {
        s.island_cursor = static_cast<std::uint16_t>(draw() & kIslandCursorMask);
        s.need = p.pirate ? kPirateColonyNeed : kColonyNeed;
        s.min_need = kLeastNeed;
        s.crop = p.pirate ? 0 : first_crop(world.balance.computer_orders, p.player);
        s.active = true;
        pick_island(p);
    }
    if (s.exploring && world.first_of(FactionBehaviour::pirates) != kNoPlayer)
        give_fleet_to_pirates(p, ships);
}

void Engine::give_fleet_to_pirates(AiPlayer& p, const std::vector<Ship*>& ships) {
    // By id: an order may change the World's list of ships.
    std::vector<std::uint32_t> ids;
    ids.reserve(ships.size());
    for (const Ship* ship : ships) ids.push_back(ship->id);
    for (const std::uint32_t id : ids) {
        ShipCommand order;
        order.player = p.player;
        order.ship = id;
        order.kind = kHandToPirates;
        execute(order);
        log(p, "no island for a city: ship %u goes to the pirates", id);
    }
}

void Engine::slot_built(AiPlayer& p, std::uint8_t slot) {
    if (CityPlan* plan = current_plan(p)) ++plan->slots[slot].built;
    p.built_slots[slot] = true;
}

void Engine::slot_ok(AiPlayer& p, std::uint8_t slot) {
    if (CityPlan* plan = current_plan(p)) {
        plan->slots[slot].fails = 0;
        plan->slots[slot].strikes = 0;
    }
}

std::uint16_t Engine::slot_fail(AiPlayer& p, std::uint8_t slot) {
    CityPlan* plan = current_plan(p);
    if (plan == nullptr) return kStrikesToGiveUp;
    SlotState& s = plan->slots[slot];
    if (s.fails < std::numeric_limits<std::uint16_t>::max()) ++s.fails;
    if (s.fails >= kFailsPerStrike && s.strikes < kStrikesToGiveUp) {
        ++s.strikes;
        s.fails = 0;
        if (s.strikes == kStrikesToGiveUp) {
            log(p, "city %u/%u: no site for slot %u after repeated tries", plan->island, plan->number, slot);
        }
    }
    return s.strikes >= kStrikesToGiveUp ? s.strikes : 0;
}

std::int32_t Engine::slot_present(const AiPlayer& p, std::uint8_t slot) {
    if (p.surveyed_cities < p.city_count) return -1;
    return p.built_slots[slot] ? 1 : 0;
}

void Engine::take_original_jobs(AiPlayer& p) {
    constexpr std::uint8_t kMost8 = std::numeric_limits<std::uint8_t>::max();
    for (Ship& ship : world.ships) {
        if (ship.owner != p.player || !ship.job || ship.job->pending == 0) continue;
        ShipJob& job = *ship.job;
        job.pending = 0;
        ShipNote& n = note(p, ship.id);
        switch (job.kind) {
            case 1:
            case 2:
            case 5:
            case 6:
                if (const std::optional<std::uint16_t> island =
                        world.island_index(job.value / kCitiesPerIsland)) {
                    n.mission = static_cast<std::uint8_t>(job.kind);
                    n.target = job.value % kCitiesPerIsland + std::uint32_t{*island} * 256;
                    n.timer = job.timer;
                }
                break;
            case 0: {
                const std::optional<std::uint16_t> island = world.island_index(job.value);
                if (island && ship.route_active && !ship.route_once) {
                    n.patrol = true;
                    n.patrol_island = *island;
                    n.timer = job.timer;
                } else {
                    n.reserved = static_cast<std::uint8_t>(std::min<std::uint16_t>(job.value, kMost8));
                }
                break;
            }
            default:
                break;
        }
    }
}

void Engine::choose_home(AiPlayer& p) {
    const auto own = [&](const City& c) { return c.owner == p.player; };
    const auto big = [&](const City& c) { return own(c) && population(c, 0) >= kHomeResidents; };
    const bool only_big = rivals() && !p.pirate && std::any_of(world.cities.begin(), world.cities.end(), big);
    std::optional<std::size_t> chosen;
    std::uint32_t best_land = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (!(only_big ? big(city) : own(city))) continue;
        const std::uint32_t land = plan_of(p, city.island, city.number).land;
        if (population(city, 2) > kHomeUpperResidents || land > best_land) {
            chosen = i;
            best_land = land;
        }
    }
    if (!chosen) {
        p.has_home = false;
        return;
    }
    const City& home = world.cities[*chosen];
    p.has_home = true;
    p.home_island = home.island;
    p.home_number = home.number;
    // One before the home city, so that the root task takes it up next.
    p.city_cursor = static_cast<std::uint32_t>(*chosen == 0 ? world.cities.size() - 1 : *chosen - 1);
}

}  // namespace tavro::sim::ai
