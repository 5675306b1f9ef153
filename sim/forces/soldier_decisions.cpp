// What a soldier does when its activity ends: fire, plan a way, run, arrive,
// wander or rest; and how it dies.
#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/core/sort.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/rules.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::size_t kMilitaryStream = 7;
constexpr std::uint32_t kHealingUs = 10000000;
constexpr std::uint32_t kDismissedDyingUs = 1450000;
// These three radii are the search ranges handed to the planner. plan_to also stores the radius in
// a byte, where anything above 255 would be cut to 255.
constexpr std::int32_t kEngageRadius = 16;
constexpr std::int32_t kChaseRadius = 40;
constexpr std::int32_t kOrderRadius = 45;
constexpr std::int64_t kChaseEveryMs = 3000;
constexpr std::int32_t kCloseRange = 8;   // quarter cells: fighters at arm's length
constexpr std::uint32_t kMaxCounted = 7;  // candidates a soldier tries to reach in one decision
constexpr std::uint8_t kMaxFailures = 4;
constexpr std::int32_t kProdHealing = 22;

// Turns a position into a decision cell, half a map cell wide: decide divides by 4096 to get the
// map cell. Position 5000 lies in decision cell 2 and in map cell 1.
std::int32_t decision_cell(std::int32_t position) {
    return position / 2048;
}

// The row goes into the upper half, so sorted keys run row by row. The cast to 32 unsigned bits
// keeps a negative x from spilling into the row's half.
std::uint64_t cell_key_of(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32 | static_cast<std::uint32_t>(x);
}

// Needs the cells in ascending key order, as occupied_cells returns them; on an unsorted list the
// binary search would miss entries.
bool in_sorted(const std::vector<std::uint64_t>& cells, std::int32_t x, std::int32_t y) {
    return std::binary_search(cells.begin(), cells.end(), cell_key_of(x, y));
}

// Takes 64-bit coordinates so that the difference of two 32-bit ones cannot overflow, and caps the
// result so that it fits the return type.
std::int32_t cell_distance(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        land_distance(x0 > x1 ? x0 - x1 : x1 - x0, y0 > y1 ? y0 - y1 : y1 - y0), 0x7FFFFFFF));
}

}  // namespace

// Dying and healing soldiers take up no room: they neither slow others, nor block a route, nor
// claim a cell.
bool Military::soldier_blocks(const Soldier& soldier) const {
    return soldier.activity != kDying && soldier.activity != kHealing;
}

// The time grows with the cells and the ground factor and shrinks with the speed. One straight
// cell at factor 32 and speed 200 takes 32 * 3125000 / 200 = 500000 microseconds. A soldier
// without a figure type gets speed 200 and speed class 0, and a speed of 0 is raised to 1 to avoid
// dividing by zero.
std::uint32_t Military::run_us(const Soldier& soldier, std::uint8_t direction, std::uint8_t cells) const {
    const assets::FigureType* figure = type_of(soldier);
    const std::uint64_t speed = figure != nullptr ? std::max<std::uint32_t>(1, figure->speed) : 200;
    const std::uint8_t speed_class = figure != nullptr ? figure->speed_type : 0;
    const std::int32_t cx = decision_cell(soldier.x);
    const std::int32_t cy = decision_cell(soldier.y);
    std::uint8_t factor = 32;
    (void)combat.map.cell(cx, cy, speed_class, &factor);
    std::uint64_t f = factor;
    soldiers_near(cx, cy, 2, near_scratch_);
    for (const std::uint32_t i : near_scratch_) {
        const Soldier& other = world.soldiers[i];
        // Only a neighbour with a lower id slows this soldier, so of two soldiers running side by
        // side one keeps its pace and they draw apart. The slowdown is a quarter, from 32 to 40
        // for instance, and is applied once however many neighbours there are.
        if (other.id < soldier.id && soldier_blocks(other) &&
            cell_distance(decision_cell(other.x), decision_cell(other.y), cx, cy) < 3) {
            f = std::min<std::uint64_t>(126, f + f / 4);
            break;
        }
    }
    // Odd directions are the diagonals, whose cells are longer by the square root of two: 3125000
    // * 1.41421 is about 4419417.
    const std::uint64_t per_cell = (direction & 1) != 0 ? 4419417 : 3125000;
    const std::uint64_t us = std::uint64_t{cells} * f * per_cell / speed;
    // At least one microsecond, so that a run never has a duration of zero.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(us, 1, 0xFFFFFFFF));
}

// Takes the next byte of the path and turns it into a run. False means that the path is used up
// and the soldier is unchanged, which run_or_rest answers with a rest.
bool Military::start_next_run(Soldier& soldier) {
    if (soldier.path_index >= soldier.path.size()) {
        return false;
    }
    const std::uint8_t b = soldier.path[soldier.path_index];
    // Bits 4 to 6 of the byte hold the direction and the low four bits the number of cells: 0x35
    // is five cells in direction 3.
    soldier.run_direction = static_cast<std::uint8_t>((b >> 4) & 7);
    soldier.facing = soldier.run_direction;
    soldier.run_cells = b & 15;
    soldier.pose = 0;
    soldier.activity = kRunning;
    // The run starts from the middle of the decision cell, so position 5000 becomes 2 * 2048 +
    // 1024 = 5120. The start is stored from the corrected values, so these lines must come first.
    soldier.x = decision_cell(soldier.x) * 2048 + 1024;
    soldier.y = decision_cell(soldier.y) * 2048 + 1024;
    soldier.run_start_x = soldier.x;
    soldier.run_start_y = soldier.y;
    soldier.elapsed_us = 0;
    soldier.duration_us = run_us(soldier, soldier.run_direction, soldier.run_cells);
    ++soldier.path_index;
    return true;
}

bool Military::plan(Soldier& soldier, std::int32_t radius, bool shoot) {
    const Target target = soldier.target;
    return plan_to(soldier, target, radius, shoot);
}

// Searches a way to the target and stores it as the soldier's path. True does not always mean a
// new path: when the route has no moves, the planner's complete flag is returned, and the old path
// and the failure count stay as they were. Callers therefore go on through run_or_rest, which
// rests when there is nothing left to run.
bool Military::plan_to(Soldier& soldier, const Target& target, std::int32_t radius, bool shoot) {
    const assets::FigureType* figure = type_of(soldier);
    const std::optional<CellRect> rect = target_cells(target);
    if (figure == nullptr || !rect) {
        return false;
    }
    // Every search that gets this far costs one plan, whether or not it succeeds. The count stops
    // at zero instead of wrapping round, because decide reads zero as no plans left.
    plan_budget = plan_budget > 0 ? plan_budget - 1 : 0;
    const std::int32_t cx = decision_cell(soldier.x);
    const std::int32_t cy = decision_cell(soldier.y);
    LandPlan request;
    request.start = TilePos{cx, cy};
    request.range = radius;
    // After a failure the request is shifted by half the radius on both axes, with the signs drawn
    // at random, so a retry does not repeat the same search. Radius 45 gives 22 or -22.
    if (soldier.failures > 0) {
        const std::uint32_t r = world.random[kMilitaryStream].next();
        request.offset_x = radius / ((r & 1) != 0 ? 2 : -2);
        request.offset_y = radius / ((r & 2) != 0 ? 2 : -2);
    }
    request.speed_class = figure->speed_type;
    request.max_run = figure->max_steps;
    request.player = soldier.owner;
    soldiers_near(cx, cy, 8, near_scratch_);
    for (const std::uint32_t i : near_scratch_) {
        const Soldier& other = world.soldiers[i];
        const std::int32_t ox = decision_cell(other.x);
        const std::int32_t oy = decision_cell(other.y);
        // The soldier itself must be left out, or its own starting cell would count as occupied.
        if (other.id != soldier.id && soldier_blocks(other) && cell_distance(ox, oy, cx, cy) <= 8) {
            request.occupied.push_back(TilePos{ox, oy});
        }
    }
    request.aim = rect->nearest(cx, cy);
    request.first_goal = shoot;
    const LandMap* map = &combat.map;
    const CellRect goal = *rect;
    if (shoot) {
        // The combat range is in quarter cells while the goal test works in whole decision cells:
        // a range of 30 gives a reach of 7.
        const auto reach = static_cast<std::uint32_t>(figure->combat_range / 4);
        request.is_goal = [map, goal, reach](std::int32_t x, std::int32_t y) {
            if (goal.distance(x, y) > reach) {
                return false;
            }
            // Being near enough is not sufficient for a firing position: the line of sight to the
            // nearest cell of the target must be free too. The cheaper distance test runs first.
            const TilePos c = goal.nearest(x, y);
            return line_of_sight(*map, x, y, c.x, c.y, goal);
        };
    } else {
        // This is the same distance that arrived tests for targets without a rule of their own.
        // The two must agree, or a soldier could finish its path and still not count as having
        // arrived.
        const auto close = static_cast<std::uint32_t>(friendly_goal(soldier, target));
        request.is_goal = [goal, close](std::int32_t x, std::int32_t y) {
            return goal.distance(x, y) <= close;
        };
    }
    const LandRoute route = planner.plan(combat.map, request);
    if (!route.moves.empty()) {
        soldier.path.assign(route.moves.begin(), route.moves.end());
        soldier.path_index = 0;
        soldier.plan_radius = static_cast<std::uint8_t>(std::clamp(radius, 0, 255));
        soldier.failures = 0;
        return true;
    }
    return route.complete;
}

// How close the soldier must come to a target it does not attack: 1 for a building that heals it,
// 0 for a point that is open and free, and 7 for everything else. A point that is blocked or
// already taken also gives 7, since nobody could reach it exactly and the soldier would go on
// trying.
std::int32_t Military::friendly_goal(const Soldier& soldier, const Target& target) const {
    if (heals_at(soldier, target)) {
        return 1;
    }
    if (target.kind == Target::kHalfPoint) {
        // The target's unsigned coordinates are capped before the cast, so a huge value cannot
        // turn negative.
        const auto x = static_cast<std::int32_t>(std::min<std::uint32_t>(target.x, 0x7FFFFFFF));
        const auto y = static_cast<std::int32_t>(std::min<std::uint32_t>(target.y, 0x7FFFFFFF));
        if (combat.map.cell(x, y, 0, nullptr) != LandMap::kWalkable) {
            return 7;
        }
        soldiers_near(x, y, 0, near_scratch_);
        for (const std::uint32_t i : near_scratch_) {
            const Soldier& other = world.soldiers[i];
            if (other.id != soldier.id && soldier_blocks(other)) {
                return 7;
            }
        }
        return 0;
    }
    return 7;
}

bool Military::heals_at(const Soldier& soldier, const Target& target) const {
    if (target.kind != Target::kBuilding) {
        return false;
    }
    const auto at = building_of(world, buildings, target);
    if (!at || at->type->production_kind != kProdHealing) {
        return false;
    }
    // Ownership is read from the map cell at the building's origin, so a soldier heals only where
    // that cell belongs to its own player.
    const MapCell& origin = world.islands[target.island].map.cell(static_cast<std::uint32_t>(at->origin.x),
                                                                  static_cast<std::uint32_t>(at->origin.y));
    return origin.owner == soldier.owner;
}

// Answers true only when both islands are known and differ. A soldier without an island, and
// targets such as ships or points, give false, so engage does not skip them for this reason.
bool Military::on_other_island(const Soldier& soldier, const Target& target) const {
    if (soldier.island == kNoIsland) {
        return false;
    }
    if (target.kind == Target::kBuilding) {
        return target.island != soldier.island;
    }
    if (target.kind == Target::kSoldier) {
        const Soldier* other = world.soldier(target.id);
        return other != nullptr && other->island != kNoIsland && other->island != soldier.island;
    }
    return false;
}

// Lists the cells that soldiers claim: the destination for those sent to a point, the cell they
// stand on for those without a target. Soldiers with another kind of target claim nothing, as they
// are expected to move on. The soldier with the id leave_out is skipped, so that its own claim
// does not stand in its way.
std::vector<std::uint64_t> Military::occupied_cells(std::uint32_t leave_out) const {
    std::vector<std::uint64_t> cells;
    for (const Soldier& s : world.soldiers) {
        if (!soldier_blocks(s) || s.owner == kNoPlayer || s.id == leave_out) {
            continue;
        }
        if (s.target.kind == Target::kHalfPoint) {
            cells.push_back(
                cell_key_of(static_cast<std::int32_t>(s.target.x), static_cast<std::int32_t>(s.target.y)));
        } else if (s.target.kind == Target::kNothing) {
            cells.push_back(cell_key_of(decision_cell(s.x), decision_cell(s.y)));
        }
    }
    // free_cell looks the cells up by binary search and depends on this order.
    halvkit::core::sort_ascending(cells);
    return cells;
}

// Returns the wanted cell if it is open, otherwise the open cell nearest to it within six cells
// each way. Equal distances are settled by nearness to the second point, and after that by the
// first one found. If nothing is open the wanted cell itself comes back, so the caller must
// compare to learn whether a free one was found.
TilePos Military::free_cell(std::int32_t x, std::int32_t y, std::int32_t near_x, std::int32_t near_y,
                            const std::vector<std::uint64_t>& occupied) const {
    const auto open = [&](std::int32_t cx, std::int32_t cy) {
        return combat.map.cell(cx, cy, 0, nullptr) == LandMap::kWalkable && !in_sorted(occupied, cx, cy);
    };
    if (open(x, y)) {
        return TilePos{x, y};
    }
    TilePos best{x, y};
    std::int32_t best_own = std::numeric_limits<std::int32_t>::max();
    std::int32_t best_near = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t i = -6; i <= 6; ++i) {
        for (std::int32_t j = -6; j <= 6; ++j) {
            const std::int64_t cx64 = std::int64_t{x} + j;
            const std::int64_t cy64 = std::int64_t{y} + i;
            // The sum is checked in 64 bits before the narrowing, since x or y near either end of
            // the range would otherwise overflow.
            if (cx64 < 0 || cy64 < 0 || cx64 > 0x7FFFFFFF || cy64 > 0x7FFFFFFF) {
                continue;
            }
            const auto cx = static_cast<std::int32_t>(cx64);
            const auto cy = static_cast<std::int32_t>(cy64);
            if (!open(cx, cy)) {
                continue;
            }
            const std::int32_t own = cell_distance(cx, cy, x, y);
            const std::int32_t near = cell_distance(cx, cy, near_x, near_y);
            if (own < best_own || (own == best_own && near < best_near)) {
                best = TilePos{cx, cy};
                best_own = own;
                best_near = near;
            }
        }
    }
    return best;
}

// Moves on to the first queued target that is still valid and drops the invalid ones before it for
// good. If none is left, the soldier ends up without a target.
void Military::next_queued(Soldier& soldier) {
    soldier.target = Target{};
    while (!soldier.queue.empty()) {
        const Target next = soldier.queue.front();
        soldier.queue.erase(soldier.queue.begin());
        if (target_valid(next)) {
            soldier.target = next;
            return;
        }
    }
}

// True means that the current target has been dealt with: the soldier started healing, went
// aboard, or was given another target or none. The caller must read soldier.target again
// afterwards. False leaves the soldier still on its way.
bool Military::arrived(Soldier& soldier) {
    const std::optional<CellRect> rect = target_cells(soldier.target);
    if (!rect) {
        return false;
    }
    const std::int32_t cx = decision_cell(soldier.x);
    const std::int32_t cy = decision_cell(soldier.y);
    const std::uint32_t d = rect->distance(cx, cy);
    const Target target = soldier.target;
    if (heals_at(soldier, target)) {
        if (d > 1) {
            return false;
        }
        soldier.target = Target{};
        soldier.activity = kHealing;
        soldier.elapsed_us = 0;
        soldier.duration_us = kHealingUs;
        soldier.path.clear();
        soldier.path_index = 0;
        return true;
    }
    if (target.kind == Target::kShip) {
        // An own ship can be boarded from up to 9 cells away. If boarding fails, the general
        // distance of 7 applies, so a soldier standing closer gives the ship up for its next
        // queued target.
        Ship* ship = world.ship(target.id);
        if (ship != nullptr && ship->owner == soldier.owner && ship->figure != Ship::kTradeCart) {
            if (d > 9) {
                return false;
            }
            if (board(soldier, *ship)) {
                return true;
            }
        }
    }
    if (d > static_cast<std::uint32_t>(friendly_goal(soldier, target))) {
        return false;
    }
    // Two soldiers should not come to rest on the same cell. If one without a target already
    // stands here, the newcomer gets the nearest free cell as its new point.
    if (target.kind == Target::kHalfPoint && !soldier.patrolling) {
        bool shared = false;
        soldiers_near(cx, cy, 0, near_scratch_);
        for (const std::uint32_t i : near_scratch_) {
            const Soldier& other = world.soldiers[i];
            if (other.id != soldier.id && soldier_blocks(other) && other.owner != kNoPlayer &&
                other.target.kind == Target::kNothing) {
                shared = true;
                break;
            }
        }
        if (shared) {
            const TilePos c = free_cell(cx, cy, cx, cy, occupied_cells(soldier.id));
            // The same cell coming back means that nothing nearby is free, so the soldier stays
            // and shares it.
            if (c.x != cx || c.y != cy) {
                soldier.target = Target{Target::kHalfPoint,
                                        0,
                                        0,
                                        static_cast<std::uint32_t>(c.x),
                                        static_cast<std::uint32_t>(c.y),
                                        0,
                                        0};
                return true;
            }
        }
    }
    // Only reaching the current patrol point turns the patrol round; other targets fall through to
    // the queue. A patrol made once ends at point 1, otherwise the legs alternate between 0 and 1.
    // An empty next point sends the soldier back to point 0.
    if (soldier.patrolling && target == soldier.patrol[soldier.patrol_leg & 1]) {
        if ((soldier.patrol_leg & 1) == 1 && soldier.patrol_once) {
            soldier.patrolling = 0;
            soldier.target = Target{};
        } else {
            const auto leg = static_cast<std::uint8_t>(1 - (soldier.patrol_leg & 1));
            soldier.patrol_leg = soldier.patrol[leg].kind == Target::kNothing ? 0 : leg;
            soldier.target = soldier.patrol[soldier.patrol_leg];
        }
        return true;
    }
    next_queued(soldier);
    return true;
}

// Gives an idle soldier a new point near its home in about one call out of four. The first draw
// comes before the home is looked at, so the random stream advances even when nothing follows.
bool Military::wander(Soldier& soldier) {
    halvkit::core::Random& random = world.random[kMilitaryStream];
    const std::uint32_t r = random.next();
    if ((r & 3) != 0 || soldier.home.kind == Target::kNothing) {
        return false;
    }
    const std::optional<CellRect> home = target_cells(soldier.home);
    if (!home) {
        return false;
    }
    // The home is in half cells and the search in map cells, hence the division here and the
    // doubling of the chosen point. With min_x 40 the centre value is 29, and the candidates run
    // from 29 down to 13 in steps of two.
    const std::int64_t tx = std::int64_t{home->min_x} / 2 + 9;
    const std::int64_t ty = std::int64_t{home->min_y} / 2 + 9;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint32_t a = random.below(9);
        const std::uint32_t b = random.below(9);
        const std::int64_t x = tx - std::int64_t{a} * 2;
        const std::int64_t y = ty - std::int64_t{b} * 2;
        if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) {
            continue;
        }
        const auto xi = static_cast<std::int32_t>(x);
        const auto yi = static_cast<std::int32_t>(y);
        const assets::BuildingType* type = combat.map.building(xi, yi);
        if (combat.map.island_at(xi, yi) == soldier.island && type != nullptr &&
            (type->kind == 1 || type->kind == 11)) {
            soldier.target = Target{Target::kHalfPoint,
                                    0,
                                    0,
                                    static_cast<std::uint32_t>(x * 2),
                                    static_cast<std::uint32_t>(y * 2),
                                    0,
                                    0};
            return true;
        }
    }
    return false;
}

// Starts the soldier's death and clears its path, target and queue. A dismissed soldier gets a
// fixed dying time and touches neither the scores nor the event log.
void Military::kill(Soldier& soldier, std::uint8_t by_player, bool dismissed) {
    // A soldier hit again while dying must not be counted or reported a second time.
    if (soldier.activity == kDying) {
        return;
    }
    soldier.activity = kDying;
    soldier.path.clear();
    soldier.path_index = 0;
    soldier.elapsed_us = 0;
    const assets::FigureType* figure = type_of(soldier);
    if (dismissed) {
        soldier.duration_us = kDismissedDyingUs;
    } else {
        const std::uint64_t ms = figure != nullptr ? figure->combat_die_time : 2500;
        // The table gives milliseconds. The product is formed in 64 bits and capped, so a long
        // time cannot wrap round to a short one.
        soldier.duration_us = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms * 1000, 0xFFFFFFFF));
    }
    soldier.dismissed = dismissed ? 1 : 0;
    soldier.target = Target{};
    soldier.queue.clear();
    if (!dismissed) {
        soldier.pose = 3;
    }
    const bool by_settler = valid_fighter_player(by_player);
    if (by_settler && soldier.owner < world.diplomacy.last_attacker.size()) {
        world.diplomacy.last_attacker[soldier.owner] = by_player;
    }
    if (dismissed) {
        return;
    }
    const auto bump = [](std::uint32_t& counter) {
        // The counter stops at its highest value instead of starting again from zero.
        if (counter != 0xFFFFFFFF) {
            ++counter;
        }
    };
    if (soldier.owner < world.players.size()) {
        bump(world.players[soldier.owner].scores[1]);
    }
    if (by_settler) {
        bump(world.players[by_player].scores[0]);
    }
    MilitaryEvent event;
    event.kind = MilitaryEvent::Kind::soldier_killed;
    event.subject = Target{Target::kSoldier, 0, 0, 0, 0, soldier.id, 0};
    event.actor_player = by_player < world.players.size() ? by_player : kNoPlayer;
    event.subject_player = soldier.owner;
    event.x = soldier.x;
    event.y = soldier.y;
    record(event);
}

bool Military::valid_fighter_player(std::uint8_t player) const {
    return player < world.players.size() && world.players[player].kind != PlayerKind::nobody;
}

// Whether the soldier may go after enemies without an order. Computer players may unless they are
// settlers, and with classic_ai those may as well. Pirates and natives may whoever plays them.
// Everyone else needs a patrol or the aggressive setting.
bool Military::free_to_hunt(const Soldier& soldier) const {
    if (soldier.owner < world.players.size()) {
        const FactionBehaviour behaviour = world.behaviour_of_player(soldier.owner);
        if (world.players[soldier.owner].kind == PlayerKind::computer) {
            if (rules.bugs.classic_ai || behaviour != FactionBehaviour::settlers) {
                return true;
            }
        } else if (behaviour == FactionBehaviour::pirates || behaviour == FactionBehaviour::natives) {
            return true;
        }
    }
    return soldier.patrolling != 0 || soldier.aggressive != 0;
}

// Engaging (step 7): true when it chose what to fire at or stored a plan;
// `done` when the soldier was turned away.
bool Military::engage(Soldier& soldier, const assets::FigureType& figure, Target& chosen, bool& done) {
    const Fighter me = combat.fighter(Target{Target::kSoldier, 0, 0, 0, 0, soldier.id, 0});
    if (!me.valid) {
        return false;
    }
    // The search reaches 64 beyond the soldier's own range, so that it also finds enemies it would
    // first have to walk up to.
    const std::span<const Candidate> candidates = combat.rank(me, combat.hostiles(me.target), me.range + 64);
    // Firing from where it stands comes before any movement: the first ranked enemy in reach that
    // it can turn its fire on is taken. While the soldier is still reloading, this pass is
    // skipped.
    if (now() >= soldier.next_shot_ms) {
        for (const Candidate& c : candidates) {
            if (c.in_reach && fire_direction(soldier, figure, c.target).first) {
                chosen = c.target;
                return true;
            }
        }
    }
    const auto range = static_cast<std::int64_t>(figure.combat_range);
    const bool peaceful = soldier.target.kind != Target::kNothing && !attackable(soldier, soldier.target);
    const bool hunting = free_to_hunt(soldier);
    // A soldier on hold never walks to a fight. One that is not free to hunt does so only as a
    // close fighter without a peaceful errand, and then only for enemies within 8 cells, as the
    // loop below checks.
    if (soldier.hold || (!hunting && (range > kCloseRange || peaceful)) || candidates.empty()) {
        return false;
    }
    const std::int32_t cx = decision_cell(soldier.x);
    const std::int32_t cy = decision_cell(soldier.y);
    std::uint32_t counted = 0;
    for (const Candidate& c : candidates) {
        if (range <= kCloseRange && !hunting) {
            const std::optional<CellRect> rect = target_cells(c.target);
            if (!rect || rect->distance(cx, cy) > 8) {
                continue;
            }
        }
        // Only candidates that passed the distance test count towards the limit, so distant
        // enemies do not use it up.
        if (counted == kMaxCounted) {
            return false;
        }
        ++counted;
        if (range <= kCloseRange && on_other_island(soldier, c.target)) {
            // plan_to draws one number after a failure. Drawing it here as well moves the random
            // stream on by the same amount although the search is skipped.
            if (soldier.failures > 0) {
                (void)world.random[kMilitaryStream].next();
            }
            continue;
        }
        // The last plans of the budget are kept for soldiers following orders. Setting done makes
        // decide stop here instead of trying its later steps.
        if (plan_budget < kPlansKeptFromFights) {
            turned_away(soldier);
            done = true;
            return false;
        }
        // True with chosen left empty tells decide that there is a way to run and nothing to fire
        // at yet.
        if (plan_to(soldier, c.target, kEngageRadius, true)) {
            return true;
        }
    }
    return false;
}

// Step 8: the path is still running; a moving target is chased now and then.
bool Military::keep_running(Soldier& soldier) {
    if (soldier.path_index >= soldier.path.size()) {
        return false;
    }
    const Target target = soldier.target;
    if ((target.kind == Target::kSoldier || target.kind == Target::kShip) && now() >= soldier.next_chase_ms) {
        // The time is set before the search, so a failed chase also waits three seconds. Its
        // result does not matter: without a new route the old path stays and the soldier keeps
        // running along it.
        soldier.next_chase_ms = now() + kChaseEveryMs;
        const std::optional<CellRect> rect = target_cells(target);
        if (rect && rect->distance(decision_cell(soldier.x), decision_cell(soldier.y)) >= 8) {
            (void)plan_to(soldier, target, kChaseRadius, false);
        }
    }
    return true;
}

// A plan to the soldier's goal; after four failures in a row the goal is
// given up for the next queued one. False when the soldier rests.
bool Military::plan_or_give_up(Soldier& soldier, const Target& goal, bool shoot) {
    if (plan_to(soldier, goal, kOrderRadius, shoot)) {
        return true;
    }
    // The failure is counted for any goal, but only the soldier's own target is given up. An enemy
    // picked on the way must not cost it its order. The next queued target is planned at a later
    // decision, since the soldier rests first.
    if (++soldier.failures >= kMaxFailures && goal == soldier.target) {
        next_queued(soldier);
        soldier.failures = 0;
    }
    rest(soldier);
    return false;
}

// Steps 9 and 10: the path is used up. True when a run should start.
bool Military::go_on_after_arrival(Soldier& soldier, bool& done) {
    // Targets to be attacked are not arrived at; the plan further down leads to a firing position
    // instead.
    if (soldier.target.kind != Target::kNothing && !attackable(soldier, soldier.target)) {
        // Healing, or having lost its owner on arrival, ends the decision, as no further plan
        // applies to such a soldier.
        if (arrived(soldier) && (soldier.activity == kHealing || soldier.owner == kNoPlayer)) {
            done = true;
            return false;
        }
    }
    if (soldier.target.kind == Target::kNothing) {
        const bool natives = world.acts_as(soldier.owner, FactionBehaviour::natives);
        // The clock moved back rather than the shot forward: a saved shot
        // time near the end of the range must not overflow.
        if (now() - 2000 < soldier.last_shot_ms || !natives || !wander(soldier)) {
            return true;
        }
    }
    // A copy, because plan_or_give_up may replace soldier.target while it still holds the goal by
    // reference.
    const Target goal = soldier.target;
    if (!plan_or_give_up(soldier, goal, attackable(soldier, goal))) {
        done = true;
        return false;
    }
    return true;
}

void Military::run_or_rest(Soldier& soldier) {
    if (!start_next_run(soldier)) {
        rest(soldier);
    }
}

// Step 12: fire when in range, otherwise walk to a firing position.
void Military::fire_or_approach(Soldier& soldier, const assets::FigureType& figure, const Target& chosen) {
    if (attack(soldier, figure, chosen)) {
        return;
    }
    // A soldier on hold that cannot fire stays where it is instead of walking into range.
    if (soldier.hold) {
        rest(soldier);
        return;
    }
    if (plan_or_give_up(soldier, chosen, true)) {
        run_or_rest(soldier);
    }
}

// Picks the soldier's next activity, and the order of the checks is the order of priority: an
// ordered enemy close by, then any other enemy, then the path in hand, and last the arrival and a
// new plan. Each branch that acts returns at once, so that a later step cannot overwrite its
// choice.
void Military::decide(Soldier& soldier) {
    const assets::FigureType* figure = type_of(soldier);
    if (figure == nullptr || soldier.activity == kDying || soldier.activity == kHealing) {
        idle_wait(soldier);
        return;
    }
    soldier.x = decision_cell(soldier.x) * 2048 + 1024;
    soldier.y = decision_cell(soldier.y) * 2048 + 1024;
    const std::uint16_t island = combat.map.island_at(soldier.x / 4096, soldier.y / 4096);
    // Away from any island the last known one is kept.
    if (island != kNoIsland) {
        soldier.island = island;
    }
    // Without plans left the soldier is turned away before its target or path is touched, so it
    // can take up the same order later.
    if (plan_budget == 0) {
        turned_away(soldier);
        return;
    }
    if (soldier.target.kind != Target::kNothing && !target_valid(soldier.target)) {
        next_queued(soldier);
        // The path led to the target that has just been dropped, so it must go as well, or
        // keep_running would follow it.
        soldier.path.clear();
        soldier.path_index = 0;
    }
    const std::int32_t cx = decision_cell(soldier.x);
    const std::int32_t cy = decision_cell(soldier.y);
    if (attackable(soldier, soldier.target)) {
        const std::optional<CellRect> rect = target_cells(soldier.target);
        // An ordered enemy nearer than 19 cells goes before all ranked ones. Farther away, engage
        // may first choose something on the way.
        if (rect && rect->distance(cx, cy) < 19) {
            fire_or_approach(soldier, *figure, soldier.target);
            return;
        }
    }
    Target chosen;
    bool done = false;
    const bool engaged = engage(soldier, *figure, chosen, done);
    if (done) {
        return;
    }
    if (engaged) {
        // An empty choice means that engage stored a plan instead of finding something to fire at.
        if (chosen.kind != Target::kNothing) {
            fire_or_approach(soldier, *figure, chosen);
        } else {
            run_or_rest(soldier);
        }
        return;
    }
    if (keep_running(soldier)) {
        run_or_rest(soldier);
        return;
    }
    if (go_on_after_arrival(soldier, done)) {
        run_or_rest(soldier);
    }
}

}  // namespace tavro::sim
