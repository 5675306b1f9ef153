// The orders a player gives land units: group orders with formations, free
// offsets and queued goals; single commands (stop, hold, dismiss, patrols);
// and the end of a peace that an attack brings.
#include <algorithm>
#include <limits>

#include "assets/figure_table.h"
#include "halvkit/core/sort.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Reaching the limit is not reported: give_goal drops the extra goal and the order still counts as
// carried out.
constexpr std::size_t kMostQueued = 15;  // a queue this long takes no further goal
// Kind 0 has no name here and falls to the default branch of command, where it means stop. kHold
// has to stay the largest kind, since command refuses everything above it.
constexpr std::uint8_t kDismiss = 1, kPatrolPoint = 2, kPatrol = 3, kHold = 4;

// Rounds toward minus infinity, where plain division would round toward zero. So -1 and -4 both
// give -1, -5 gives -2 and 3 gives 0, which keeps the steps equally wide on both sides of the
// goal.
std::int64_t floor_quarter(std::int64_t v) {
    return v >= 0 ? v / 4 : -((-v + 3) / 4);
}

// A formation place: the goal's coordinate plus twice the slot's offset,
// never below 0 nor above what a target holds.
std::uint32_t place_coordinate(std::uint32_t goal, std::int32_t offset) {
    // Worked out in 64 bits, so a goal of 3 with an offset of -5 gives -7 and is held at 0 instead
    // of wrapping to a huge coordinate.
    const std::int64_t v = std::int64_t{goal} + std::int64_t{offset} * 2;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::uint32_t>::max()));
}

// The casts drop the sign, so callers clamp both coordinates to 0 or more first.
Target half_point(std::int64_t x, std::int64_t y) {
    return Target{
        Target::kHalfPoint, 0, 0, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0};
}

}  // namespace

// Fills chosen_ with the soldiers that may obey, in the order's sequence, each starting with the
// plain target as its goal. Dying, healing and ownerless soldiers are left out, and so are other
// players' soldiers unless the order itself names no player.
void Military::select_units(const SoldierOrder& order) {
    chosen_.clear();
    for (std::uint32_t position = 0; position < order.units.size(); ++position) {
        const Soldier* soldier = world.soldier(order.units[position]);
        if (soldier == nullptr || soldier->activity == kDying || soldier->activity == kHealing ||
            soldier->owner == kNoPlayer || (order.player != kNoPlayer && soldier->owner != order.player)) {
            continue;
        }
        // Kept as an index into world.soldiers, so it holds only while no soldier is erased or
        // reordered. The position in the order is kept beside it because offset_goals needs it.
        const auto index = static_cast<std::uint32_t>(soldier - world.soldiers.data());
        chosen_.push_back(Chosen{index, position, order.target});
    }
    // An id named twice moves its soldier once, at its first place.
    taken_ids_.clear();
    for (const Chosen& c : chosen_) {
        taken_ids_.push_back(c.index);
    }
    // Only this copy is sorted, to bring equal indices together; chosen_ keeps its sequence.
    // Without duplicates the table over all soldiers is never filled.
    halvkit::core::sort_ascending(taken_ids_);
    if (std::adjacent_find(taken_ids_.begin(), taken_ids_.end()) == taken_ids_.end()) {
        return;
    }
    // Here the scratch list has one mark per soldier; formation_goals refills the same list with
    // one mark per slot.
    slot_taken_.assign(world.soldiers.size(), 0);
    std::erase_if(chosen_, [&](const Chosen& c) {
        if (slot_taken_[c.index] != 0) {
            return true;
        }
        slot_taken_[c.index] = 1;
        return false;
    });
}

// Hands out places greedily: each soldier in turn takes the nearest slot still free, so earlier
// soldiers choose first. Those left over when the slots run out keep the order's target as their
// goal.
void Military::formation_goals(const SoldierOrder& order) {
    const auto& slots = figures.formations[order.formation];
    slot_taken_.assign(slots.size(), 0);
    std::size_t free_slots = slots.size();
    for (Chosen& c : chosen_) {
        if (free_slots == 0) {
            return;
        }
        const Soldier& soldier = world.soldiers[c.index];
        // A half point spans 2048 position units, so the division brings the soldier into the unit
        // of the goal and the slots.
        const std::int64_t cx = soldier.x / 2048;
        const std::int64_t cy = soldier.y / 2048;
        std::size_t best = slots.size();
        std::int64_t best_distance = 0;
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (slot_taken_[s] != 0) {
                continue;
            }
            const std::int64_t px = std::int64_t{order.target.x} + std::int64_t{slots[s].x} * 2;
            const std::int64_t py = std::int64_t{order.target.y} + std::int64_t{slots[s].y} * 2;
            const std::int64_t d = land_distance(px > cx ? px - cx : cx - px, py > cy ? py - cy : cy - py);
            // The strict comparison gives a tie to the lower slot number. At least one slot is
            // free here, so best ends up as a real index.
            if (best == slots.size() || d < best_distance) {
                best = s;
                best_distance = d;
            }
        }
        slot_taken_[best] = 1;
        --free_slots;
        c.goal = half_point(place_coordinate(order.target.x, slots[best].x),
                            place_coordinate(order.target.y, slots[best].y));
    }
}

void Military::offset_goals(const SoldierOrder& order) {
    // The map is two half points wide per unit of width, so a width of 100 allows 0 to 199. The
    // outer max keeps the upper bound from falling below 0 on an empty world, which std::clamp
    // does not permit.
    const std::int64_t right = std::max<std::int64_t>(0, std::int64_t{world.width} * 2 - 1);
    const std::int64_t bottom = std::max<std::int64_t>(0, std::int64_t{world.height} * 2 - 1);
    for (Chosen& c : chosen_) {
        // Looked up by place in the order, not in chosen_, because dropped soldiers leave gaps.
        // order has checked that there is one offset for each unit named.
        const UnitOffset offset = order.offsets[c.position];
        c.goal = half_point(std::clamp<std::int64_t>(order.target.x + floor_quarter(offset.dx), 0, right),
                            std::clamp<std::int64_t>(order.target.y + floor_quarter(offset.dy), 0, bottom));
    }
}

void Military::give_goal(Soldier& soldier, const SoldierOrder& order, const Target& goal) {
    // A queued goal is appended only for a soldier that is busy and not patrolling. Otherwise it
    // replaces everything, as an unqueued one does, and so does an empty goal, which clears the
    // queue.
    const bool busy = soldier.target.kind != Target::kNothing || !soldier.queue.empty();
    if (order.queued && busy && soldier.patrolling == 0 && goal.kind != Target::kNothing) {
        if (soldier.queue.size() <= kMostQueued) {
            soldier.queue.push_back(goal);
        }
        return;
    }
    soldier.queue.clear();
    soldier.aggressive = order.attack_move ? 1 : 0;
    soldier.hold = 0;
    soldier.target = goal;
    soldier.path.clear();
    soldier.path_index = 0;
    soldier.failures = 0;
    soldier.patrolling = 0;
    // Marks the wait as used up, so the next advance lets the soldier decide at once instead of
    // sitting out its rest. A run under way is not cut short.
    if (soldier.activity == kWaiting) {
        soldier.elapsed_us = soldier.duration_us;
    }
}

// Both refusals come before any soldier or relation is touched, so a false result leaves the world
// as it was.
bool Military::order(const SoldierOrder& order) {
    select_units(order);
    if (chosen_.empty()) {
        return false;
    }
    if (order.target.kind != Target::kNothing && !target_valid(order.target)) {
        return false;
    }
    // With a player named in the order, select_units kept only that player's soldiers, so the
    // first one's owner speaks for the group.
    if (order.attack) {
        declare_war_by_attack(world.soldiers[chosen_.front().index].owner, order.target);
    }
    // Formation 255 means none, and only then do the offsets count. An unknown or empty formation,
    // or a wrong number of offsets, sends everybody to the target itself.
    if (order.target.kind == Target::kHalfPoint) {
        if (order.formation != 255 && order.formation < figures.formations.size() &&
            !figures.formations[order.formation].empty()) {
            formation_goals(order);
        } else if (order.formation == 255 && order.offsets.size() == order.units.size()) {
            offset_goals(order);
        }
    }
    for (const Chosen& c : chosen_) {
        give_goal(world.soldiers[c.index], order, c.goal);
    }
    return true;
}

bool Military::command(const SoldierCommand& order) {
    Soldier* soldier = world.soldier(order.unit);
    if (soldier == nullptr || soldier->activity == kDying || soldier->activity == kHealing ||
        soldier->owner == kNoPlayer || (order.player != kNoPlayer && order.player != soldier->owner) ||
        order.kind > kHold) {
        return false;
    }
    Soldier& s = *soldier;
    switch (order.kind) {
        case kDismiss: {
            const assets::FigureType* figure = type_of(s);
            if (figure != nullptr && figure->kind >= 0 &&
                static_cast<std::size_t>(figure->kind) < figures.soldier_disband_cost.size() &&
                s.owner < world.players.size()) {
                std::int32_t& gold = world.players[s.owner].gold;
                // The cost is taken even from a player who cannot pay it: 10 gold less a cost of
                // 50 leaves -40.
                const std::int64_t left =
                    std::int64_t{gold} - figures.soldier_disband_cost[static_cast<std::size_t>(figure->kind)];
                gold = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(left, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
            }
            kill(s, kNoPlayer, true);
            return true;
        }
        case kPatrolPoint:
            // A patrol has two points, slots 0 and 1. An empty target is accepted and clears the
            // slot; setting a point does not start the patrol.
            if (order.slot > 1 || (order.target.kind != Target::kNothing && !target_valid(order.target))) {
                return false;
            }
            s.patrol[order.slot] = order.target;
            return true;
        case kPatrol:
            // Only the flag goes, so the soldier keeps the target and path it has.
            if (!order.on) {
                s.patrolling = 0;
                return true;
            }
            // The first point is where the patrol begins, so it cannot start without one.
            if (s.patrol[0].kind == Target::kNothing) {
                return false;
            }
            s.patrolling = 1;
            s.patrol_once = order.one_way ? 1 : 0;
            s.patrol_leg = 0;
            s.target = s.patrol[0];
            s.path.clear();
            s.path_index = 0;
            return true;
        // The path goes with the target, or the soldier would keep following stale steps.
        default:  // stop or hold
            s.target = Target{};
            s.queue.clear();
            s.aggressive = 0;
            s.hold = order.kind == kHold ? 1 : 0;
            s.patrolling = 0;
            s.path.clear();
            s.path_index = 0;
            return true;
    }
}

// Ends the peace between the attacker and the target's owner, and returns false when there is
// nothing to end. The range checks stand before the relation lookup so that it reads a pair the
// table holds. A pair already without peace is turned away, so repeated attacks do not record
// peace_broken again.
bool Military::declare_war_by_attack(std::uint8_t attacker, const Target& target) {
    const std::uint8_t owner = owner_of(target);
    if (attacker == kNoPlayer || owner == kNoPlayer || attacker == owner || !valid_fighter_player(owner) ||
        world.behaviour_of_player(owner) == FactionBehaviour::free_trader ||
        attacker >= world.diplomacy.player_count || owner >= world.diplomacy.player_count ||
        world.diplomacy.relation(attacker, owner).peace == treaty_none) {
        return false;
    }
    world.diplomacy.set_peace(world, attacker, owner, treaty_none, static_cast<std::uint64_t>(now()));
    MilitaryEvent event;
    event.kind = MilitaryEvent::Kind::peace_broken;
    event.subject = target;
    event.actor_player = attacker;
    event.subject_player = owner;
    record(event);
    return true;
}

}  // namespace tavro::sim
