// Castles: a queue of land units trained once a game second, paid with the
// castle's own swords, muskets and cannons, and released beside the castle.
#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/fleet/cargo.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Progress at which a slot counts as fully trained. training_cycle never adds beyond it, so the
// narrowing back to 16 bits loses nothing.
constexpr std::uint16_t kFullTraining = 320;
constexpr std::uint8_t kFirstWeapon = 11;  // swords; muskets and cannons follow
constexpr std::int32_t kExitRings = 8;
constexpr std::uint8_t kQueueUnit = 0, kReleaseUnit = 1, kCancelSlot = 2, kReleaseAll = 3;

// Guards weapon_stock, which indexes without a bounds check. Wares 11, 12 and 13 pass; any other
// ware has no stock in the castle.
bool is_weapon(std::uint32_t ware) {
    return ware >= kFirstWeapon && ware < kFirstWeapon + 3u;
}

// The ware must have passed is_weapon: 11 maps to weapons[0] and 13 to weapons[2], while a smaller
// ware would wrap the unsigned subtraction.
std::uint32_t& weapon_stock(CostBuilding& castle, std::uint32_t ware) {
    return castle.weapons[ware - kFirstWeapon];
}

// The sum is formed in 64 bits and clamped, so a nearly full stock stays at the 32-bit maximum
// instead of wrapping to a small number.
void add_saturated(std::uint32_t& counter, std::uint64_t amount) {
    counter = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{counter} + amount, std::numeric_limits<std::uint32_t>::max()));
}

Target castle_target(const CostBuilding& castle) {
    return Target{Target::kBuilding, castle.island, 0, castle.x, castle.y, 0, 0};
}

// The castle's town: the city of its origin cell.
City* castle_town(World& world, const CostBuilding& castle) {
    // The island index is not tested here. Callers are reached through castle(), which has already
    // checked it against world.islands.
    const IslandMap& map = world.islands[castle.island].map;
    if (castle.x >= map.width || castle.y >= map.height) {
        return nullptr;
    }
    return world.city(castle.island, map.cell(castle.x, castle.y).city);
}

// Square formation offsets in quarter cells for n units, two cells apart,
// centred on the goal.
std::vector<UnitOffset> square_offsets(std::size_t n) {
    // Smallest column count whose square holds n. For n = 5 that is 3 columns, giving one full row
    // and a second row of two.
    std::size_t c = 1;
    while (c * c < n) {
        ++c;
    }
    const auto u = static_cast<std::int64_t>(c - 1);
    // Four quarter cells per row, rounded up to whole rows. With n = 5, v is 8, so the two rows
    // lie at y = -4 and y = 4, while x runs -8, 0, 8.
    const auto v = static_cast<std::int64_t>(4 * ((n + c - 1) / c));
    std::vector<UnitOffset> offsets;
    offsets.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::int64_t x = static_cast<std::int64_t>(j % c) * 8 - 4 * u;
        const std::int64_t y = static_cast<std::int64_t>(j / c) * 8 - v + 4;
        offsets.push_back(UnitOffset{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
    return offsets;
}

}  // namespace

// Matches the stored position exactly, so another tile of the same castle finds nothing. The
// pointer leads into world.cost_buildings and is meant for immediate use.
CostBuilding* Military::castle_at(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    for (CostBuilding& c : world.cost_buildings) {
        if (c.kind == CostBuilding::military && c.island == island && c.x == x && c.y == y) {
            return &c;
        }
    }
    return nullptr;
}

// Ownership is read from the map cell under the castle, so the castle follows a change of the
// ground's owner at once. A position off the map counts as owned by nobody.
std::uint8_t Military::castle_owner(const CostBuilding& castle) const {
    if (castle.island >= world.islands.size()) {
        return kNoPlayer;
    }
    const IslandMap& map = world.islands[castle.island].map;
    if (castle.x >= map.width || castle.y >= map.height) {
        return kNoPlayer;
    }
    return map.cell(castle.x, castle.y).owner;
}

// Adds up living soldiers, castle queue slots whether trained or not, and units aboard ships.
// Counting the queue keeps a player from passing the unit limit by ordering many units before the
// first is released.
std::uint32_t Military::army_size(std::uint8_t player) const {
    std::uint64_t count = 0;
    for (const Soldier& s : world.soldiers) {
        count += s.owner == player && s.activity != kDying ? 1 : 0;
    }
    for (const CostBuilding& c : world.cost_buildings) {
        if (c.kind == CostBuilding::military && castle_owner(c) == player) {
            count += c.queue.size();
        }
    }
    for (const Ship& ship : world.ships) {
        if (ship.owner != player) {
            continue;
        }
        for (const CargoSlot& slot : ship.cargo) {
            // A cargo slot whose ware belongs to group 2 counts as one unit, whatever amount the
            // slot holds.
            count += assets::kWareGroups[slot.ware] == 2 ? 1 : 0;
        }
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// Searches rings of land cells around the building, from the closest outwards, and returns the
// best walkable cell of the first ring that has one. Empty when there is no building or all eight
// rings are blocked.
std::optional<TilePos> Military::exit_cell(std::uint16_t island, std::uint16_t x, std::uint16_t y) const {
    const std::optional<BuildingAt> b = building_at(world, buildings, island, TilePos{x, y});
    if (!b || island >= world.islands.size()) {
        return std::nullopt;
    }
    const std::int64_t ix = world.islands[island].x;
    const std::int64_t iy = world.islands[island].y;
    // Two land cells make a tile. A building two tiles wide at world column 10 gives gx = 20, hx =
    // 24 (one past the end) and middle m = 21, so its first ring runs from column 19 to 24.
    const std::int64_t gx = 2 * (ix + b->origin.x);
    const std::int64_t hx = gx + 2 * std::int64_t{b->width};
    const std::int64_t gy = 2 * (iy + b->origin.y);
    const std::int64_t last_row = 2 * (iy + b->origin.y + std::int64_t{b->height}) - 1;
    const std::int64_t m = (gx + hx - 1) / 2;
    for (std::int64_t j = 1; j <= kExitRings; ++j) {
        const std::int64_t top = gy - j;
        const std::int64_t bottom = last_row + j;
        const std::int64_t left = gx - j;
        const std::int64_t right = hx - 1 + j;
        std::optional<TilePos> best;
        std::int64_t best_cost = 0;
        // Range is tested before the casts, as the ring may reach below zero at the world's edge.
        const auto visit = [&](std::int64_t cx, std::int64_t cy) {
            if (cx < 0 || cy < 0 || cx > std::numeric_limits<std::int32_t>::max() ||
                cy > std::numeric_limits<std::int32_t>::max() ||
                combat.map.cell(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy), 0, nullptr) !=
                    LandMap::kWalkable) {
                return;
            }
            // Measured from the middle of the ring's bottom row, so units prefer to appear below
            // the castle. The strict comparison keeps the first cell visited among equals.
            const std::int64_t cost = land_distance(cx > m ? cx - m : m - cx, bottom - cy);
            if (!best || cost < best_cost) {
                best = TilePos{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
                best_cost = cost;
            }
        };
        for (std::int64_t row = top; row <= bottom; ++row) {
            if (row == top || row == bottom) {
                for (std::int64_t col = left; col <= right; ++col) {
                    visit(col, row);
                }
            } else {
                // Rows between top and bottom touch the ring only at their two ends; the inner
                // cells belong to smaller rings or the building itself.
                visit(left, row);
                visit(right, row);
            }
        }
        if (best) {
            return best;
        }
    }
    return std::nullopt;
}

// Turns a queue slot into a soldier on the given cell and returns the soldier's id, or 0 when the
// slot does not exist. Whether training is finished is for the caller to check.
std::uint32_t Military::release(CostBuilding& castle, std::uint64_t slot, TilePos cell, std::uint8_t owner,
                                const Target& target) {
    if (slot >= castle.queue.size()) {
        return 0;
    }
    // A copy, not a reference, as the slot is erased further down.
    const CastleSlot unit = castle.queue[static_cast<std::size_t>(slot)];
    Soldier s;
    s.id = 0;
    // A land cell is 2048 position units wide and the soldier stands in its middle: cell 21
    // becomes 43008 + 1024 = 44032.
    s.x = cell.x * 2048 + 1024;
    s.y = cell.y * 2048 + 1024;
    s.figure = unit.figure;
    s.owner = owner;
    s.facing = 0;
    s.pose = 1;
    s.island = castle.island;
    s.health = unit.health;
    s.home = castle_target(castle);
    // A target that is no longer valid is dropped, and the soldier starts without one.
    s.target = target.kind != Target::kNothing && target_valid(target) ? target : Target{};
    s.plan_radius = 45;
    s.spare_tag = 0xFFFF;
    s.activity = kIdle;
    world.add_soldier(std::move(s));
    // Erasing shifts later slots down by one, which release_all counts on when it keeps its index
    // still.
    castle.queue.erase(castle.queue.begin() + static_cast<std::ptrdiff_t>(slot));
    return world.soldiers.back().id;
}

// Adds a unit at the back of the queue and pays for it at once if the stock allows. A refusal
// leaves castle and stock untouched, since the checks come before the first change.
bool Military::queue_unit(CostBuilding& castle, std::uint8_t owner, std::uint16_t figure) {
    const assets::FigureType* type = defined_figure(figures, figure);
    const auto family = figures.unit_of(figure);
    if (type == nullptr || type->combat_health == 0 || !family) {
        return false;
    }
    // A limit of zero or less means no limit. Reaching it is the one refusal here that is also
    // reported as an event.
    if (rules.units > 0 && army_size(owner) >= static_cast<std::uint32_t>(rules.units)) {
        MilitaryEvent event;
        event.kind = MilitaryEvent::Kind::unit_limit;
        event.actor_player = owner;
        event.subject_player = owner;
        record(event);
        return false;
    }
    const std::optional<BuildingAt> b =
        building_at(world, buildings, castle.island, TilePos{castle.x, castle.y});
    // The building's first ware capacity serves as the queue length. b is used untested because
    // castle() has already found a building at this position.
    if (castle.queue.size() >= b->type->max_ware[0]) {
        return false;
    }
    CastleSlot slot;
    // The slot keeps the family's first figure, whichever member was ordered, and pay_slots and
    // cancel_slot later look up that one.
    slot.figure = static_cast<std::uint16_t>(family->first);
    slot.training = 1;
    slot.paid = 0;
    slot.health = type->combat_health;
    slot.progress = 0;
    const std::uint32_t ware = type->combat_material;
    const std::uint32_t amount = type->combat_material_amount;
    if (ware == 0 || amount == 0) {
        // A unit without material cost starts out paid. One that finds too little stock joins the
        // queue unpaid, and pay_slots tries again each second.
        slot.paid = 1;
    } else if (is_weapon(ware) && weapon_stock(castle, ware) >= amount) {
        weapon_stock(castle, ware) -= amount;
        slot.paid = 1;
        if (City* town = castle_town(world, castle)) {
            town->ledger.add(static_cast<std::uint8_t>(ware), GoodsFlow::military, amount);
        }
    }
    castle.queue.push_back(slot);
    return true;
}

// Works on slots in training and on finished ones alike. An unpaid slot gives nothing back.
bool Military::cancel_slot(CostBuilding& castle, std::uint8_t slot) {
    if (slot >= castle.queue.size()) {
        return false;
    }
    const CastleSlot& unit = castle.queue[slot];
    const assets::FigureType* type = defined_figure(figures, unit.figure);
    if (unit.paid != 0 && type != nullptr && type->combat_health != 0 && is_weapon(type->combat_material)) {
        // Formed in 64 bits: a package's amounts would wrap the product in 32.
        const std::uint64_t refund =
            std::uint64_t{type->combat_material_amount} * unit.health / type->combat_health;
        add_saturated(weapon_stock(castle, type->combat_material), refund);
        if (City* town = castle_town(world, castle)) {
            town->ledger.add(type->combat_material, GoodsFlow::returned,
                             static_cast<std::uint32_t>(
                                 std::min<std::uint64_t>(refund, std::numeric_limits<std::uint32_t>::max())));
        }
    }
    // Must come last, as unit refers into the queue and is invalid after the erase.
    castle.queue.erase(castle.queue.begin() + slot);
    return true;
}

// Places the finished units on one shared exit cell, then sends them off with a single order.
// False means there was no exit or nobody was ready.
bool Military::release_all(CostBuilding& castle, std::uint8_t owner, const Target& target) {
    const std::optional<TilePos> cell = exit_cell(castle.island, castle.x, castle.y);
    if (!cell) {
        return false;
    }
    released_.clear();
    // Each release takes its slot out, so the next ready one moves to i.
    for (std::size_t i = 0; i < castle.queue.size();) {
        if (castle.queue[i].training == 0) {
            released_.push_back(release(castle, i, *cell, owner, target));
        } else {
            ++i;
        }
    }
    if (released_.empty()) {
        return false;
    }
    // Without a usable target the units stay idle beside the castle, which still counts as
    // success.
    if (target.kind == Target::kNothing || !target_valid(target)) {
        return true;
    }
    SoldierOrder order;
    order.player = owner;
    order.units = released_;
    order.target = target;
    order.formation = 255;
    // Only a group heading for a point on the map needs spreading out; a lone unit goes to the
    // goal itself.
    if (target.kind == Target::kHalfPoint && released_.size() >= 2) {
        order.offsets = square_offsets(released_.size());
    }
    this->order(order);
    return true;
}

// Entry point for player orders. It checks castle, island, ownership and building once, and the
// helpers it calls rely on that.
bool Military::castle(const CastleOrder& order) {
    CostBuilding* c = castle_at(order.island, order.x, order.y);
    if (c == nullptr || order.island >= world.islands.size()) {
        return false;
    }
    const std::uint8_t owner = castle_owner(*c);
    // A castle on nobody's ground answers nobody: its units would vanish.
    if (owner == kNoPlayer || (order.player != kNoPlayer && order.player != owner) ||
        !building_at(world, buildings, order.island, TilePos{order.x, order.y})) {
        return false;
    }
    switch (order.action) {
        case kQueueUnit:
            return queue_unit(*c, owner, order.figure);
        case kReleaseUnit: {
            // Only a finished unit may leave; training is 1 while it is still being drilled.
            if (order.slot >= c->queue.size() || c->queue[order.slot].training != 0) {
                return false;
            }
            const std::optional<TilePos> cell = exit_cell(order.island, order.x, order.y);
            if (!cell) {
                return false;
            }
            release(*c, order.slot, *cell, owner, order.target);
            return true;
        }
        case kCancelSlot:
            return cancel_slot(*c, order.slot);
        case kReleaseAll:
            return release_all(*c, owner, order.target);
        default:
            return false;
    }
}

// Meant to run once per game second, as wait_s counts these calls.
void Military::castles_tick() {
    for (CostBuilding& c : world.cost_buildings) {
        if (c.kind == CostBuilding::military) {
            castle_second(c);
        }
    }
}

void Military::unit_trained(const CostBuilding& castle, std::uint8_t owner) {
    MilitaryEvent event;
    event.kind = MilitaryEvent::Kind::unit_trained;
    event.subject = castle_target(castle);
    event.actor_player = owner;
    event.subject_player = owner;
    record(event);
}

// Spends one budget on the queue from front to back. With 100 to give, a first slot at 260 takes
// 60 and the next gets the remaining 40. The result tells castle_second whether any slot advanced.
bool Military::training_cycle(CostBuilding& castle, std::uint8_t owner) {
    const std::optional<BuildingAt> b =
        building_at(world, buildings, castle.island, TilePos{castle.x, castle.y});
    std::uint64_t budget = b->type->produce_amount;
    // Players that are not human train half as fast again: 100 becomes 150.
    if (owner < world.players.size() && world.players[owner].kind != PlayerKind::human) {
        budget = budget * 3 / 2;
    }
    bool gained = false;
    for (CastleSlot& slot : castle.queue) {
        if (slot.training != 1) {
            continue;
        }
        // Tested before subtracting, so progress beyond the goal gives zero room rather than a
        // huge unsigned number.
        const std::uint64_t room = slot.progress > kFullTraining ? 0 : kFullTraining - slot.progress;
        const std::uint64_t g = std::min(budget, room);
        slot.progress = static_cast<std::uint16_t>(slot.progress + g);
        budget -= g;
        gained = gained || g != 0;
        // A full but unpaid slot stays in training, uses no more budget, and is completed by
        // finish_slots once it is paid.
        if (slot.progress >= kFullTraining && slot.paid != 0) {
            slot.progress = kFullTraining;
            slot.training = 0;
            unit_trained(castle, owner);
        }
    }
    return gained;
}

// Earlier slots get first call on the stock, but a later one can still be paid first if it needs
// another weapon or fewer of them.
void Military::pay_slots(CostBuilding& castle) {
    for (CastleSlot& slot : castle.queue) {
        const assets::FigureType* figure = defined_figure(figures, slot.figure);
        if (slot.paid != 0 || figure == nullptr) {
            continue;
        }
        const assets::FigureType& type = *figure;
        const std::uint32_t ware = type.combat_material;
        if (!is_weapon(ware)) {
            slot.paid = 1;
        } else if (weapon_stock(castle, ware) >= type.combat_material_amount) {
            weapon_stock(castle, ware) -= type.combat_material_amount;
            slot.paid = 1;
        } else if (castle.fetch_pending == 0) {
            // One request at a time per castle: the flag holds back further requests until
            // castle_delivery clears it.
            castle.fetch_pending = 1;
            fetch_requests.push_back(
                FetchRequest{castle.island, castle.x, castle.y, static_cast<std::uint16_t>(ware)});
        }
    }
}

// Catches slots that had filled up earlier and were paid just now by pay_slots, so they need not
// wait for the next training cycle.
void Military::finish_slots(CostBuilding& castle, std::uint8_t owner) {
    for (CastleSlot& slot : castle.queue) {
        if (slot.training == 1 && slot.progress >= kFullTraining && slot.paid != 0) {
            slot.training = 0;
            unit_trained(castle, owner);
        }
    }
}

// Trains, pays, then finishes, in that order. An empty queue returns before the countdown, so
// wait_s stands still while there is nobody to train.
void Military::castle_second(CostBuilding& castle) {
    if (castle.island >= world.islands.size() || castle.queue.empty() ||
        !building_at(world, buildings, castle.island, TilePos{castle.x, castle.y})) {
        return;
    }
    const std::uint8_t owner = castle_owner(castle);
    // Zero means a cycle is due now; otherwise the count drops and the cycle runs when it reaches
    // zero.
    if (castle.wait_s == 0 || --castle.wait_s == 0) {
        const bool gained = training_cycle(castle, owner);
        // A cycle that advanced nobody waits one second longer than usual.
        const std::uint64_t wait = std::uint64_t{world.balance.interval_seconds()} + (gained ? 0 : 1);
        castle.wait_s = static_cast<std::uint16_t>(std::min<std::uint64_t>(wait, 0xFFFF));
    }
    pay_slots(castle);
    finish_slots(castle, owner);
}

void Military::castle_delivery(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t ware,
                               std::uint32_t amount) {
    CostBuilding* castle = castle_at(island, x, y);
    if (castle == nullptr) {
        return;
    }
    // Cleared before looking at ware or amount, so even an empty delivery lets pay_slots ask
    // again.
    castle->fetch_pending = 0;
    if (is_weapon(ware)) {
        add_saturated(weapon_stock(*castle, ware), amount);
    }
}

}  // namespace tavro::sim
