// The fleet's tick: every ship runs its steps tile by tile, turns, waits or
// sinks, and decides what to do whenever its activity ends.

#include <algorithm>
#include <array>
#include <limits>

#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Carries each ship through timed activities: a tick's microseconds are spent on the current one,
// and whenever it ends the ship decides again, with the unspent time passed on to what follows. A
// decision runs the next step of the way, turns, waits, or handles the target: arrival, then the
// next target, then a new plan. All ships draw on one planning budget per tick, in list order. The
// squares grid is built before the ships move and declared stale after, and sunk ships are erased
// only once the loop over the ships has ended.
enum Activity : std::uint8_t { deciding = 0, running = 1, turning = 2, waiting = 3, sinking = 4 };

// Bounds the activities a ship can end in one tick, so that very short ones cannot hold up the
// loop; time still left after the last round is dropped.
constexpr int kRoundsPerTick = 64;
// Sits just above the low 32 bits, which hold the wait in milliseconds, so an arrival value tells
// a wait from no wait by this bit alone.
constexpr std::uint64_t kWaitFlag = std::uint64_t{1} << 32;
// Fine positions count 4096 to a tile.
constexpr std::int64_t kFine = 4096;
constexpr std::int32_t kHalfTile = 2048;
constexpr std::uint32_t kIdleMs = 1000;
constexpr std::uint32_t kYieldMs = 500;
constexpr std::uint32_t kNoWayUs = 2'000'000;
constexpr std::uint32_t kBlockedUs = 10'000'000;
constexpr std::int64_t kReplanUs = 2'000'000;
constexpr std::int32_t kFollowRadius = 40;
constexpr std::int32_t kPlanRadius = 80;
constexpr std::uint8_t kGiveUpAfter = 3;
constexpr std::int32_t kComplaintRadius = 16;
constexpr std::int32_t kIslandMargin = 5;
constexpr std::uint32_t kHomecomingMs = 8000;
constexpr std::uint32_t kTraderMs = 8000;
constexpr std::uint32_t kCityStopMs = 3000;
constexpr std::uint32_t kShipStopMs = 2000;
constexpr std::uint8_t kCarriedUnits = 2;  // the ware group of land units aboard

struct Knot {
    std::int64_t x;
    std::int64_t y;
};
// How damage and load stretch a ship's tile time, in 128ths.
constexpr std::array<Knot, 5> kConditionCurve = {{{0, 384}, {25, 256}, {64, 192}, {96, 160}, {128, 128}}};
// The first column is the share of the hold in use, also in 128ths: half full (64) gives 160, a
// quarter more time per tile, and full gives double.
constexpr std::array<Knot, 5> kLoadCurve = {{{0, 128}, {38, 140}, {64, 160}, {96, 192}, {128, 256}}};

// The straight line of the segment `at` taken at v.
std::int64_t on_segment(const std::array<Knot, 5>& curve, std::size_t at, std::int64_t v) {
    // The division comes last and truncates toward zero. A condition of 50 on the segment from 25
    // to 64 gives 256 + 25 * -64 / 39 = 256 - 41 = 215.
    const Knot& a = curve[at];
    const Knot& b = curve[at + 1];
    return a.y + (v - a.x) * (b.y - a.y) / (b.x - a.x);
}

std::int64_t condition_factor(std::int64_t q) {
    if (q == 0) return kConditionCurve[0].y;
    // Each bound is one past a knot, so a knot's own value ends the lower segment and yields the
    // knot's y exactly: 25 gives 256, 64 gives 192.
    const std::size_t at = q < 26 ? 0 : q < 65 ? 1 : q < 97 ? 2 : 3;
    return on_segment(kConditionCurve, at, q);
}

std::int64_t load_factor(std::int64_t load) {
    // Loads above 128 count as full. The segment may still be picked by the uncapped load, since
    // anything from 97 up falls in the last one.
    const std::int64_t capped = std::min<std::int64_t>(load, 128);
    if (capped == 0) return kLoadCurve[0].y;
    const std::size_t at = load < 39 ? 0 : load < 65 ? 1 : load < 97 ? 2 : 3;
    return on_segment(kLoadCurve, at, capped);
}

std::uint8_t ware_group(std::uint32_t ware) {
    if (ware >= 2 && ware <= 24) return 1;
    if (ware >= 25 && ware <= 44) return 2;
    if (ware >= 45 && ware <= 58) return 3;
    return 0;
}

// Saturates instead of wrapping: a time beyond 32 bits becomes the largest that fits, about 71
// minutes.
std::uint32_t held_us(std::uint64_t us) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(us, std::numeric_limits<std::uint32_t>::max()));
}

void wait_us(Ship& ship, std::uint64_t us) {
    ship.activity = waiting;
    ship.elapsed_us = 0;
    // At least one microsecond, so that every wait uses up some of the tick and a ship cannot pass
    // through waits for nothing.
    ship.duration_us = std::max<std::uint32_t>(held_us(us), 1);
}

// A running ship's place after the time spent of its run.
void move_along(Ship& ship) {
    // Measured from the start of the run rather than added up tick by tick, so rounding does not
    // gather. With the whole duration spent, m is exactly run_cells * 4096 and the ship stands in
    // the middle of its last tile. The product needs 64 bits.
    const std::uint64_t m = std::uint64_t{ship.elapsed_us} * ship.run_cells * kFine /
                            std::max<std::uint64_t>(ship.duration_us, 1);
    const DirectionStep& d = kByDirection[ship.direction & 7];
    ship.fine_x = static_cast<std::int32_t>(ship.run_start_x + d.dx * static_cast<std::int64_t>(m));
    ship.fine_y = static_cast<std::int32_t>(ship.run_start_y + d.dy * static_cast<std::int64_t>(m));
    // The tile is unsigned, so a negative fine position is held at tile 0 instead of wrapping to
    // the far side.
    ship.x = static_cast<std::uint16_t>(ship.fine_x < 0 ? 0 : ship.fine_x / kFine);
    ship.y = static_cast<std::uint16_t>(ship.fine_y < 0 ? 0 : ship.fine_y / kFine);
}

}  // namespace

bool under_way(const Ship& ship) {
    // A turning ship counts too, as it stands still only between two runs of its way.
    return ship.activity == running || ship.activity == turning;
}

void Fleet::tick(std::uint32_t ms) {
    plan_budget = kPlansPerTick;
    tick_ms = ms;
    build_squares();
    tick_ids.clear();
    // The ids are taken before any ship moves, so a ship appended during the loop gets its first
    // time in the next tick.
    for (const Ship& ship : world.ships) tick_ids.push_back(ship.id);
    const std::uint32_t us = held_us(std::uint64_t{ms} * 1000);
    // Ships are only appended during the tick, so each keeps its place in
    // the list; the id is looked up only when that place holds another ship.
    for (std::size_t i = 0; i < tick_ids.size(); ++i) {
        const std::uint32_t id = tick_ids[i];
        Ship* ship = i < world.ships.size() && world.ships[i].id == id ? &world.ships[i] : world.ship(id);
        if (ship != nullptr) advance(*ship, us);
    }
    grid_valid = false;
    const auto gone = [](const Ship& ship) { return ship.owner == kNoPlayer && ship.sunk; };
    // Both marks are needed: a ship without an owner that has not sunk stays. Erasing shifts
    // places in the list, which the loop above relies on.
    if (std::any_of(world.ships.begin(), world.ships.end(), gone)) world.erase_ships(gone);
    trader_tick(ms);
    yards_tick(ms);
    pirates_tick(ms);
    explore_tick();
}

void Fleet::build_squares() {
    grid_width = (world.width + 7) / kSquare + 1;
    grid_height = (world.height + 7) / kSquare + 1;
    const std::size_t squares = std::size_t{grid_width} * grid_height;
    if (grid_head.size() != squares) {
        // Made zero as new room is, not filled value by value: a game made
        // afresh for every short run builds the grid in its first tick.
        grid_head.clear();
        grid_head.resize(squares);
    } else {
        // Only the squares used last time are cleared, so a rebuild costs by the number of ships
        // and not by the size of the map.
        for (const std::size_t s : grid_used) grid_head[s] = 0;
    }
    grid_used.clear();
    grid_next.assign(world.ships.size(), 0);
    // From the last ship back, so that each chain runs in list order.
    for (std::size_t i = world.ships.size(); i-- > 0;) {
        const Ship& ship = world.ships[i];
        // A ship beyond the last square is counted in it, so the index stays inside the grid.
        const std::uint32_t sx = std::min<std::uint32_t>(grid_width - 1, ship.x / kSquare);
        const std::uint32_t sy = std::min<std::uint32_t>(grid_height - 1, ship.y / kSquare);
        const std::size_t s = std::size_t{sy} * grid_width + sx;
        // An empty head means the square is met for the first time in this build, so each is
        // listed once for the next clearing.
        if (grid_head[s] == 0) grid_used.push_back(s);
        grid_next[i] = grid_head[s];
        // Stored as index + 1, so that 0 can mean the end of a chain. With ships 0 and 2 in one
        // square, the head becomes 3, then 1, and grid_next[0] is 3: the chain reads ship 0, ship
        // 2, end.
        grid_head[s] = static_cast<std::uint32_t>(i + 1);
    }
    // Ships appended later in the tick have an index from this count on and are in no chain.
    grid_ships = world.ships.size();
    grid_valid = true;
}

void Fleet::advance(Ship& ship, std::uint32_t us) {
    std::uint32_t left = us;
    for (int round = 0; round < kRoundsPerTick; ++round) {
        if (ship.activity == deciding) {
            decide(ship);
            // A decision that starts nothing becomes an idle wait, so the next round has a
            // duration to count down.
            if (ship.activity == deciding) start_wait(ship, kIdleMs);
            continue;
        }
        const std::uint32_t gap = ship.duration_us > ship.elapsed_us ? ship.duration_us - ship.elapsed_us : 0;
        if (left < gap) {
            ship.elapsed_us += left;
            if (ship.activity == running) move_along(ship);
            return;
        }
        ship.elapsed_us = ship.duration_us;
        // The rest of the tick goes to the next activity. With 100,000 us to spend and 30,000
        // missing from a run, the following one starts with 70,000 already available, so speed
        // does not depend on tick length.
        left -= gap;
        if (ship.activity == running) move_along(ship);
        if (ship.activity == sinking) {
            // Giving up the owner is what lets the tick erase the ship, provided it is also marked
            // as sunk.
            ship.owner = kNoPlayer;
            return;
        }
        ship.activity = deciding;
        decide(ship);
        if (ship.activity == deciding) start_wait(ship, kIdleMs);
        if (left == 0) return;
    }
}

bool Fleet::start_next_run(Ship& ship) {
    if (ship.step_index >= ship.steps.size()) return false;
    const std::uint8_t b = ship.steps[ship.step_index];
    // A step of 0x32 means direction 3 for 2 cells; only three of the high bits are used, which
    // keeps the direction within 0 to 7.
    const auto d = static_cast<std::uint8_t>((b >> 4) & 7);
    const auto cells = static_cast<std::uint8_t>(b & 15);
    const assets::FigureType* type = type_of(ship);
    if (ship.direction != d && type != nullptr && type->turn_time > 0) {
        const unsigned clockwise = (d - ship.direction) & 7u;
        const unsigned counter = (ship.direction - d) & 7u;
        // One eighth of a turn the shorter way round, adding 7 being one step back; a half turn
        // goes counter-clockwise. From 1 to 6, clockwise is 5 and counter is 3, so the ship goes
        // to 0, then 7, then 6.
        ship.direction = static_cast<std::uint8_t>((ship.direction + (clockwise < counter ? 1 : 7)) & 7);
        // The eighth that reaches the wanted direction costs no time and leads straight into the
        // run; the earlier ones each take turn_time. The step is not used up while turning, so the
        // decision after each eighth finds it again.
        if (ship.direction != d) {
            ship.activity = turning;
            ship.turn_to = d;
            ship.elapsed_us = 0;
            ship.duration_us = held_us(std::uint64_t{type->turn_time} * 1000);
            return true;
        }
    }
    ship.direction = d;
    // Runs start in the middle of the tile, where the last full run ended, so the ship does not
    // jump.
    ship.fine_x = ship.x * static_cast<std::int32_t>(kFine) + kHalfTile;
    ship.fine_y = ship.y * static_cast<std::int32_t>(kFine) + kHalfTile;
    ship.run_start_x = ship.fine_x;
    ship.run_start_y = ship.fine_y;
    ship.activity = running;
    ship.run_cells = cells;
    ship.elapsed_us = 0;
    ship.duration_us = run_us(ship, d, cells);
    ship.turn_to = 255;
    // Moved on as the run starts, so during the last run no steps are left and the decision at its
    // end turns to the target.
    ++ship.step_index;
    return true;
}

void Fleet::start_wait(Ship& ship, std::uint32_t ms) {
    wait_us(ship, std::uint64_t{ms} * 1000);
}

std::uint32_t Fleet::run_us(const Ship& ship, std::uint8_t direction, std::uint8_t cells) const {
    const bool diagonal = (direction & 1) != 0;
    if (ship.figure == Ship::kTradeCart) {
        return held_us(std::uint64_t{cart_run_us(ship, diagonal)} * std::max<std::uint8_t>(cells, 1));
    }
    // These values stand when the ship has no figure type, or where its type holds a zero for
    // speed, health or holds: full condition, and every slot counted.
    std::uint64_t speed = 500;
    std::int64_t condition = 128;
    std::size_t holds = ship.cargo.size();
    std::int64_t slowdown = 100;
    if (const assets::FigureType* type = type_of(ship)) {
        if (type->speed != 0) speed = type->speed;
        if (type->health != 0) {
            condition = static_cast<std::int64_t>(
                std::min<std::uint64_t>(std::uint64_t{ship.hit_points} * 128 / type->health, 128));
        }
        if (type->holds != 0) holds = std::min<std::size_t>(holds, type->holds);
        slowdown = type->load_slowdown;
    }
    std::uint64_t carried = 0;
    for (std::size_t i = 0; i < holds; ++i) {
        const CargoSlot& slot = ship.cargo[i];
        if (slot.ware == 0) continue;
        // Units of this group take up half their amount, rounded down.
        carried += ware_group(slot.ware) == kCarriedUnits ? slot.amount >> 1 : slot.amount;
    }
    const auto load = static_cast<std::int64_t>(
        carried * 128 / std::max<std::uint64_t>(std::uint64_t{holds} * kShipSlotSize, 1));
    const std::int64_t weight = load_factor(load);
    // The slowdown is a percentage of the load's effect only. A full hold weighs 256, so a
    // slowdown of 50 gives 128 + 128 * 50 / 100 = 192, which damage then multiplies in 128ths.
    std::int64_t factor = ((128 + (weight - 128) * slowdown / 100) * condition_factor(condition)) >> 7;
    // The cap of 384 limits damage and load together to three times the unhindered time; the shift
    // leaves a factor of 32 for a sound, empty ship.
    factor = std::max<std::int64_t>(std::min<std::int64_t>(factor, 384) >> 2, 1);
    // The diagonal base is longer by the square root of two. At factor 32 and speed 500 a straight
    // tile takes 32 * 6,250,000 / 500 = 400,000 us, a diagonal one 565,685.
    const std::uint64_t base = diagonal ? 8'838'835 : 6'250'000;
    const std::uint64_t scaled = static_cast<std::uint64_t>(factor) * base;
    const std::uint64_t tile = scaled < speed ? 0 : scaled / speed;
    return std::max<std::uint32_t>(held_us(tile * cells), 1);
}

// --- deciding -------------------------------------------------------------------

void Fleet::decide(Ship& ship) {
    if (ship.figure == Ship::kTradeCart) {
        decide_cart(ship);
        return;
    }
    if (ship.sunk) return;
    update_island(ship);
    if (ship.white_flag) {
        // A surrendered ship ends its way and takes no new one.
        if (ship.step_index < ship.steps.size() && start_next_run(ship)) return;
        start_wait(ship, kIdleMs);
        return;
    }
    // Checked before anything uses the target; dropping it may at once put the next valid one from
    // the queue in its place.
    if (ship.target.kind != Target::kNothing && !target_valid(ship.target)) drop_target(ship);
    if (naval_combat(ship)) return;

    if (ship.step_index < ship.steps.size()) {
        if (ship.target.kind == Target::kShip) {
            const std::int64_t now_us = static_cast<std::int64_t>(world.time_ms) * 1000;
            // A followed ship moves, so the way is planned again at most every two seconds. When
            // the time has not come, the budget is spent or the target is already reached, the old
            // way is run on.
            if (now_us >= ship.replan_at_us && plan_budget != 0 && !at_target(ship, ship.target)) {
                ship.replan_at_us = now_us + kReplanUs;
                plan_and_go(ship, kFollowRadius);
            } else {
                run_on(ship);
            }
            return;
        }
        if (ship_ahead(ship)) {
            // One time in sixteen the ship gives up its way and pauses, which can break up two
            // ships dodging each other; otherwise it tries a detour. The number is drawn only when
            // a ship is ahead, so any change to this condition shifts the world's random sequence.
            if ((world.random[6].next() & 15) == 0) {
                ship.steps.clear();
                ship.step_index = 0;
                start_wait(ship, kYieldMs);
                return;
            }
            local_detour(ship);
        }
        run_on(ship);
        return;
    }

    std::uint64_t arrival = 0;
    if (ship.target.kind != Target::kNothing) {
        if (at_target(ship, ship.target)) arrival = arrive_at_target(ship);
        // Arriving drops the target but may take the next from the queue, so it has to be looked
        // at again. If there is none, a wait owed from the arrival comes before choosing a new
        // one.
        if (ship.target.kind == Target::kNothing) {
            if ((arrival & kWaitFlag) != 0) {
                wait_or_run(ship, arrival);
                return;
            }
            choose_next_target(ship);
            if (ship.target.kind == Target::kNothing) {
                wait_or_run(ship, arrival);
                return;
            }
        }
    } else {
        choose_next_target(ship);
        if (ship.target.kind == Target::kNothing) {
            wait_or_run(ship, arrival);
            return;
        }
    }
    // A new target does not cancel the stay at the old one: the ship waits first and plans
    // afterwards. If it already stands at the new target, no way is planned, and the arrival is
    // handled at a later decision.
    if ((arrival & kWaitFlag) != 0 || at_target(ship, ship.target)) {
        wait_or_run(ship, arrival);
        return;
    }
    plan_and_go(ship, kPlanRadius);
}

void Fleet::wait_or_run(Ship& ship, std::uint64_t arrival) {
    if ((arrival & kWaitFlag) != 0) {
        ship.steps.clear();
        ship.step_index = 0;
        wait_us(ship, (arrival & 0xFFFFFFFFu) * 1000);
        return;
    }
    run_on(ship);
}

void Fleet::plan_and_go(Ship& ship, std::int32_t radius) {
    // Out of budget is not a failure: the ship waits one tick's length, at least a millisecond,
    // and its failure count stays as it was.
    if (plan_budget == 0) {
        wait_us(ship, std::uint64_t{std::max<std::uint32_t>(tick_ms, 1)} * 1000);
        return;
    }
    --plan_budget;
    const std::uint8_t result = plan(ship, radius);
    if (result == 0) {
        ship.plan_radius = static_cast<std::uint8_t>(radius);
        run_on(ship);
        return;
    }
    if (ship.plan_failures < 255) ++ship.plan_failures;
    if (ship.plan_failures >= kGiveUpAfter) {
        record(ShipEvent::Kind::no_way, ship);
        // The city has to be told before the order is finished, since that replaces the target.
        if (ship.target.kind == Target::kCity) gave_up_city(ship.target);
        if (ship.route_active) {
            route_next_stop(ship);
        } else {
            finish_order(ship);
        }
    }
    wait_us(ship, result == 2 ? kBlockedUs : kNoWayUs);
}

void Fleet::run_on(Ship& ship) {
    if (!start_next_run(ship)) start_wait(ship, kIdleMs);
}

void Fleet::take_queue(Ship& ship) {
    std::size_t taken = 0;
    // Targets no longer valid are thrown away on the way to the first valid one. While a route is
    // active the queue is left untouched.
    while (taken < ship.queue.size() && !ship.route_active) {
        const Target next = ship.queue[taken++];
        if (target_valid(next)) {
            ship.target = next;
            ship.order_target = next;
            break;
        }
    }
    ship.queue.erase(ship.queue.begin(), ship.queue.begin() + static_cast<std::ptrdiff_t>(taken));
}

void Fleet::drop_target(Ship& ship) {
    // Called while the target is still set, since the lines below overwrite it.
    trader_leave(ship);
    ship.previous_target = ship.target;
    ship.target = Target{};
    ship.plan_failures = 0;
    take_queue(ship);
}

void Fleet::finish_order(Ship& ship) {
    drop_target(ship);
}

// --- arriving -------------------------------------------------------------------

std::uint64_t Fleet::arrive_at_target(Ship& ship) {
    // A copy, because dropping the target at the end overwrites the ship's own.
    const Target t = ship.target;
    record(ShipEvent::Kind::arrived, ship);
    std::uint64_t wait = 0;
    const std::uint8_t pirate = pirates();
    City* city = t.kind == Target::kCity ? world.city(t.island, t.city) : nullptr;
    // The test against kNoPlayer keeps a game without pirates from matching ships and cities that
    // have no owner.
    if (t.kind == Target::kCity && !ship.route_active && pirate != kNoPlayer && ship.owner == pirate &&
        city != nullptr && city->owner == pirate) {
        wait = pirates_home(ship, *city);
    } else if (ship.free_trader == 1 && t.kind == Target::kCity && !ship.route_active) {
        if (city != nullptr) {
            // Cleared even when no trade comes about, while the stay is granted only after a
            // trade.
            city->trader_coming = 0;
            if (trader_trade(ship, *city)) wait = kWaitFlag | kTraderMs;
        }
    } else if (ship.route_active) {
        const std::uint8_t at = ship.route_stop % 8;
        // Goods are handled only if the place reached is the route's current stop.
        if (ship.route.stops[at].target == t) {
            if (t.kind == Target::kCity && route_city_stop(ship, ship.route.stops[at]))
                wait = kWaitFlag | kCityStopMs;
            if (t.kind == Target::kShip && route_ship_stop(ship, ship.route.stops[at]))
                wait = kWaitFlag | kShipStopMs;
        }
        const bool later =
            ship.route_stop < 7 &&
            std::any_of(ship.route.stops.begin() + ship.route_stop + 1, ship.route.stops.end(),
                        [](const RouteStop& stop) { return stop.target.kind != Target::kNothing; });
        if (ship.route_once && !later) {
            // Ended before the target is dropped, because the queue is taken up only when no route
            // is active.
            ship.route_active = false;
            ship.order_target = t;
        }
    }
    drop_target(ship);
    return wait;
}

// The pirates unload their trade goods into their own town as far as its
// store takes them, then rest.
std::uint64_t Fleet::pirates_home(Ship& ship, City& city) {
    for (CargoSlot& slot : ship.cargo) {
        if (slot.ware == 0 || !world.goods.is_trade(slot.ware)) continue;
        city.ensure_ware(slot.ware);
        const std::uint32_t stock = city.stock[slot.ware];
        std::uint32_t room = city.capacity > stock ? city.capacity - stock : 0;
        // Less than 32 of room counts as none. With a capacity of 100, a stock of 70 takes
        // nothing, while a stock of 60 takes 40 of a slot of 50 and leaves 10 aboard.
        if (room < 32) room = 0;
        const std::uint32_t amount = std::min(room, slot.amount);
        city.stock[slot.ware] += amount;
        city.ledger.add(slot.ware, GoodsFlow::shipped_in, amount);
        slot.amount -= amount;
        if (slot.amount == 0) slot = CargoSlot{};
    }
    return kWaitFlag | kHomecomingMs;
}

void Fleet::gave_up_city(const Target& target) {
    City* city = world.city(target.island, target.city);
    if (city == nullptr || !city->kontor_x || !city->kontor_y) return;
    // The count is kept by the city, over all ships that give up on it; the fourth time sets it
    // back to 0 and leads to the complaint.
    if (++city->give_up_count <= 3) return;
    city->give_up_count = 0;
    if (city->island >= world.islands.size()) return;
    const WorldIsland& island = world.islands[city->island];
    complain_of_ships(city->owner, static_cast<std::int32_t>(island.x + *city->kontor_x),
                      static_cast<std::int32_t>(island.y + *city->kontor_y), kComplaintRadius);
}

void Fleet::complain_of_ships(std::uint8_t player, std::int32_t x, std::int32_t y, std::int32_t radius) {
    const std::size_t players = world.players.size();
    if (player >= players || world.players[player].kind != PlayerKind::computer) return;
    marked_.assign(players, 0);
    const std::int64_t cx = std::int64_t{x} * kFine;
    const std::int64_t cy = std::int64_t{y} * kFine;
    // 409,600 is 4096 fine units times the 100 of the weights below, so the radius is in tiles.
    const std::int64_t limit = std::int64_t{radius} * 409'600;
    for (const Ship& ship : world.ships) {
        if (ship.figure == Ship::kTradeCart || ship.owner >= players || ship.owner == player) continue;
        const std::int64_t dx = std::llabs(ship.fine_x - cx);
        const std::int64_t dy = std::llabs(ship.fine_y - cy);
        // An estimate of distance without a root: the longer side plus about a third of the
        // shorter. For radius 16, 15 tiles by 3 gives 1500 + 99 = 1599 and is within 1600; 15 by 4
        // gives 1632 and is not.
        if (std::max(dx, dy) * 100 + std::min(dx, dy) * 33 <= limit) marked_[ship.owner] = 1;
    }
    for (std::size_t p = 0; p < players; ++p) {
        const auto other = static_cast<std::uint8_t>(p);
        // The complaint goes to a human player whose peace with this one is in force, and to the
        // first such in player order alone, so one call adds one event at most.
        if (marked_[p] == 0 || world.players[p].kind != PlayerKind::human ||
            world.diplomacy.relation(player, other).peace != treaty_in_force) {
            continue;
        }
        world.diplomacy.add_event(player, other, DiplomacyEventType::ships_nearby, world.time_ms);
        return;
    }
}

void Fleet::update_island(Ship& ship) {
    std::uint16_t near = kNoIsland;
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        const std::int64_t x = ship.x;
        const std::int64_t y = ship.y;
        // The box reaches five tiles beyond the island on each side: at island.x 100 and width 50
        // it holds x from 95 to 154. Where boxes overlap, the first island in the list counts.
        if (island.x <= x + kIslandMargin && x < std::int64_t{island.x} + island.map.width + kIslandMargin &&
            island.y <= y + kIslandMargin && y < std::int64_t{island.y} + island.map.height + kIslandMargin) {
            near = static_cast<std::uint16_t>(i);
            break;
        }
    }
    // The rest runs only when the ship crosses into or out of a box, which keeps this cheap enough
    // for every decision.
    if (near == ship.near_island) return;
    ship.near_island = near;
    if (near == kNoIsland || ship.owner >= world.players.size()) return;
    const PlayerKind kind = world.players[ship.owner].kind;
    if (kind != PlayerKind::human && kind != PlayerKind::computer) return;
    WorldIsland& island = world.islands[near];
    // The list may be shorter than the number of players; a missing entry counts as unexplored.
    if (ship.owner < island.explored.size() && island.explored[ship.owner]) return;
    island.set_explored(ship.owner);
    record(ShipEvent::Kind::island_discovered, ship, near);
    for (const City& city : world.cities) {
        if (city.island != near) continue;
        const FactionBehaviour behaviour = world.behaviour_of_player(city.owner);
        if (behaviour == FactionBehaviour::pirates)
            record(ShipEvent::Kind::hideout_found, ship, near, city.number);
        if (behaviour == FactionBehaviour::natives)
            record(ShipEvent::Kind::village_found, ship, near, city.number);
    }
}

void Fleet::record(ShipEvent::Kind kind, const Ship& ship, std::uint16_t island, std::uint8_t other) {
    // The owner is copied now, so the event still names the right player after the ship has lost
    // its owner.
    ShipEvent event;
    event.kind = kind;
    event.ship = ship.id;
    event.player = ship.owner;
    event.island = island;
    event.other = other;
    events.push_back(event);
}

}  // namespace tavro::sim
