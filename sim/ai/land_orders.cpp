// Land orders of the island watch: gathering and healing in peace, the
// defence of the own towns and the attack on an enemy town or its soldiers.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/army_common.h"
#include "sim/ai/engine.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/world/house.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// With a full health of 200, 149 gives 149 * 128 / 200 = 95 and counts as hurt, while 150 gives 96
// and does not.
constexpr std::uint64_t kHurt = 95;  // in 128ths of full health, and below
constexpr std::int32_t kOrderKontor = 8;
// Caps the houses alone: markets and kontors are all taken first, and houses are added only while
// the list is shorter than this.
constexpr std::size_t kMostGoals = 16;
constexpr std::size_t kFirstGoalSoldiers = 4;
constexpr std::size_t kNextGoalSoldiers = 2;

bool on_island(const Soldier& s, std::uint16_t island) {
    return s.island == island && standing(s);
}

// A soldier already sent against a soldier or a building is left out, so repeated calls do not
// pull it off its target.
bool free_for_attack(const Soldier& s) {
    return s.target.kind == Target::kNothing || s.target.kind == Target::kPoint ||
           s.target.kind == Target::kHalfPoint;
}

// Distance along the axes, not the straight line. Widening the first operand makes the subtraction
// run in 64 bits, so the result can go negative before abs.
std::int64_t apart(const Soldier& a, const Soldier& b) {
    return std::abs(std::int64_t{a.x} - b.x) + std::abs(std::int64_t{a.y} - b.y);
}

}  // namespace

// The order comes back without units; defend and attack_orders fill them in before they execute
// it.
SoldierOrder Engine::soldier_attack(const AiPlayer& p, const Soldier& enemy) const {
    SoldierOrder order;
    order.player = p.player;
    order.target.kind = Target::kSoldier;
    order.target.id = enemy.id;
    order.attack = true;
    order.attack_move = rivals();
    order.formation = 255;
    return order;
}

// Without a city of the player on the island, the soldiers there are dismissed. With one, hurt
// soldiers are sent to the doctor one by one and the rest are gathered by a single order at the
// kontor.
void Engine::peacetime_orders(AiPlayer& p, std::uint16_t island) {
    const City* own = nullptr;
    for (const City& c : world.cities) {
        // There is no break, so of several own cities on the island the last in the list counts.
        if (c.owner == p.player && c.island == island) own = &c;
    }
    if (own == nullptr) {
        for (const Soldier& s : world.soldiers) {
            if (s.owner == p.player && on_island(s, island)) {
                // One dismissal per call: a group left behind shrinks by one soldier each time
                // this runs, and the walk over the list ends right after the command.
                execute(Command{dismissal(p, s)});
                return;
            }
        }
        return;
    }
    // The kontor coordinates are optional and are dereferenced below. Without them there is
    // neither gathering nor healing.
    if (!own->kontor_x || !own->kontor_y || island >= world.islands.size()) return;
    const CityPlan& plan = plan_of(p, own->island, own->number);
    const WorldIsland& isle = world.islands[island];
    SoldierOrder gather;
    gather.player = p.player;
    for (const Soldier& s : world.soldiers) {
        if (s.owner != p.player || s.island != island || s.activity == Military::kRunning || !standing(s))
            continue;
        // Stands in when the figure table is absent, lacks the figure or gives it no health. It
        // avoids a division by zero, and a living soldier then scores at least 128, so it is not
        // taken for hurt.
        std::uint64_t full = 1;
        if (sim.figures != nullptr && s.figure < sim.figures->types.size() &&
            sim.figures->types[s.figure].health != 0) {
            full = sim.figures->types[s.figure].health;
        }
        // The doctor heals; the Kontor does not.
        if (plan.doctor_tile && s.health != 0 && std::uint64_t{s.health} * 128 / full <= kHurt) {
            // This comes before the test of the soldier's target, so a hurt soldier goes to the
            // doctor whatever it was doing. The continue keeps it out of the gathering order,
            // which would call it back.
            SoldierOrder heal;
            heal.player = p.player;
            heal.units = {s.id};
            heal.target.kind = Target::kBuilding;
            heal.target.island = island;
            heal.target.x = plan.doctor_tile->x;
            heal.target.y = plan.doctor_tile->y;
            heal.formation = 255;
            execute(Command{heal});
            continue;
        }
        // Depends on the order of the Target kinds: a soldier whose kind ranks after kPoint keeps
        // what it is doing. Reordering the enum would change who is gathered.
        if (s.target.kind > Target::kPoint) continue;
        gather.units.push_back(s.id);
    }
    if (gather.units.empty()) return;
    gather.target.kind = Target::kHalfPoint;
    // Half tiles, with the odd value meaning the middle of a tile: isle.x 100 and kontor_x 5 give
    // 211, which is 105.5 tiles.
    gather.target.x = static_cast<std::uint32_t>(2 * (std::int64_t{isle.x} + *own->kontor_x) + 1);
    gather.target.y = static_cast<std::uint32_t>(2 * (std::int64_t{isle.y} + *own->kontor_y) + 1);
    gather.formation = 255;
    execute(Command{gather});
}

// Only enemies standing on land of the player's own cities count as intruders; others on the
// island are ignored. Returns true when at least one order was accepted, so false can also mean
// that all soldiers were already busy.
bool Engine::defend(AiPlayer& p, std::uint16_t island, const std::vector<std::uint8_t>& enemies) {
    if (island >= world.islands.size()) return false;
    const WorldIsland& isle = world.islands[island];
    const IslandMap& map = isle.map;
    const auto enemy = [&](std::uint8_t owner) {
        return std::find(enemies.begin(), enemies.end(), owner) != enemies.end();
    };
    std::vector<const Soldier*> intruders;
    for (const Soldier& s : world.soldiers) {
        if (!on_island(s, island) || !enemy(s.owner)) continue;
        // From fine world coordinates to a tile of the island's map. The bounds test must come
        // before the map is read.
        const std::int64_t x = s.x / kFinePerTile - isle.x;
        const std::int64_t y = s.y / kFinePerTile - isle.y;
        if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
        const std::uint8_t number =
            map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).city;
        // 255 marks a cell that belongs to no city.
        if (number == 255) continue;
        const City* c = world.city(island, number);
        if (c != nullptr && c->owner == p.player) intruders.push_back(&s);
    }
    if (intruders.empty()) return false;
    // One order for each intruder that is somebody's nearest. They are collected first and
    // executed after the walks over world.soldiers, because the intruders are held as pointers
    // into that list.
    std::vector<std::pair<const Soldier*, SoldierOrder>> orders;
    for (const Soldier& s : world.soldiers) {
        if (s.owner != p.player || !on_island(s, island)) continue;
        if (s.target.kind == Target::kSoldier) continue;
        if (s.target.kind == Target::kBuilding) {
            // A soldier on its way to a building of its own side, such as the doctor, is left
            // alone. If the tile is foreign or empty by now, it is called to the defence.
            const Tile t =
                tile(island, static_cast<std::int32_t>(s.target.x), static_cast<std::int32_t>(s.target.y));
            if (t.type != nullptr && t.owner == p.player) continue;
        }
        const Soldier* nearest = nullptr;
        for (const Soldier* i : intruders) {
            // The strict comparison lets the earlier intruder win a tie, which keeps the choice
            // repeatable.
            if (nearest == nullptr || apart(s, *i) < apart(s, *nearest)) nearest = i;
        }
        auto at = std::find_if(orders.begin(), orders.end(),
                               [nearest](const auto& o) { return o.first == nearest; });
        if (at == orders.end()) {
            orders.emplace_back(nearest, soldier_attack(p, *nearest));
            // Taken anew because emplace_back may move the vector's storage.
            at = orders.end() - 1;
        }
        at->second.units.push_back(s.id);
    }
    bool any = false;
    for (const auto& [target, order] : orders) {
        if (execute(Command{order}).accepted) any = true;
    }
    return any;
}

// Goes for the buildings of one enemy city if it finds goals there, otherwise for the enemy
// soldier nearest to the middle of its own troop. Returns whether an order was accepted.
bool Engine::attack_orders(AiPlayer& p, std::uint16_t island, const std::vector<std::uint8_t>& enemies) {
    if (island >= world.islands.size()) return false;
    const IslandMap& map = world.islands[island].map;
    const auto enemy = [&](std::uint8_t owner) {
        return std::find(enemies.begin(), enemies.end(), owner) != enemies.end();
    };
    std::vector<std::uint32_t> ids;
    std::vector<const Soldier*> own;
    for (const Soldier& s : world.soldiers) {
        if (s.owner == p.player && on_island(s, island) && free_for_attack(s)) {
            ids.push_back(s.id);
            own.push_back(&s);
        }
    }
    if (ids.empty()) return false;

    std::vector<std::pair<std::int32_t, std::int32_t>> goals;
    bool stopped = false;
    for (const City& city : world.cities) {
        if (city.island != island || !enemy(city.owner)) continue;
        goals.clear();
        // Markets and kontors go in ahead of the houses, and the order matters: the first goal
        // gets the largest group.
        for (const Production& r : world.productions) {
            if (r.in_use == 0 || r.island != island || r.x >= map.width || r.y >= map.height) continue;
            const Tile t = tile(island, r.x, r.y);
            if (t.type == nullptr || t.city != city.number || t.type->destroy_flag) continue;
            if (t.prod_kind == kMarketProduction || t.prod_kind == kOrderKontor) goals.emplace_back(r.x, r.y);
        }
        for (const House& h : world.houses) {
            if (goals.size() >= kMostGoals) break;
            if (h.island == island && h.city == city.number) goals.emplace_back(h.x, h.y);
        }
        // In classic mode the first enemy city settles the matter even when it has no goals; the
        // call then gives no orders and never turns to enemy soldiers. Otherwise a city without
        // goals is passed over for the next.
        if (classic()) {
            stopped = true;
            break;
        }
        reachable_goals(p, island, city, ids, goals);
        if (!goals.empty()) {
            stopped = true;
            break;
        }
    }
    if (stopped) {
        bool any = false;
        std::size_t next = 0;
        for (std::size_t g = 0; g < goals.size() && next < ids.size(); ++g) {
            // Nine soldiers and four goals give groups of 4, 2, 2 and 1. With twelve soldiers and
            // three goals the groups are 4, 2 and 2, and the last four get no order.
            const std::size_t n =
                std::min(g == 0 ? kFirstGoalSoldiers : kNextGoalSoldiers, ids.size() - next);
            SoldierOrder order;
            order.player = p.player;
            order.units.assign(ids.begin() + static_cast<std::ptrdiff_t>(next),
                               ids.begin() + static_cast<std::ptrdiff_t>(next + n));
            next += n;
            order.target.kind = Target::kBuilding;
            order.target.island = island;
            order.target.x = static_cast<std::uint32_t>(goals[g].first);
            order.target.y = static_cast<std::uint32_t>(goals[g].second);
            order.attack = true;
            order.attack_move = rivals();
            order.formation = 255;
            if (execute(Command{order}).accepted) any = true;
        }
        return any;
    }

    std::int64_t sum_x = 0;
    std::int64_t sum_y = 0;
    for (const Soldier* s : own) {
        sum_x += s->x;
        sum_y += s->y;
    }
    // Not zero: own grows together with ids, and an empty ids has already returned.
    const auto n = static_cast<std::int64_t>(own.size());
    const std::int64_t cx = sum_x / n;
    const std::int64_t cy = sum_y / n;
    const Soldier* nearest = nullptr;
    std::int64_t best = 0;
    std::size_t k = 0;
    for (const Soldier& s : world.soldiers) {
        if (!on_island(s, island) || !enemy(s.owner)) continue;
        ++k;
        const std::int64_t d = std::abs(s.x - cx) + std::abs(s.y - cy);
        if (nearest == nullptr || d < best) {
            nearest = &s;
            best = d;
        }
    }
    if (nearest == nullptr) return false;
    SoldierOrder order = soldier_attack(p, *nearest);
    // A quarter more than the enemies counted on the island, rounded down: 8 enemies draw 10
    // soldiers, 3 draw only 3. They are taken in list order, not by distance.
    const std::size_t count = std::min(ids.size(), k + k / 4);
    order.units.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count));
    return execute(Command{order}).accepted;
}

}  // namespace tavro::sim::ai
