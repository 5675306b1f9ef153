/*
 * Carries the soldiers, towers and castles through one slice of game time. tick walks a list of
 * soldier ids, beginning with the one turned away first in the previous tick, and advance spends
 * the time on each soldier's activities, asking decide for a new one when the last has ended.
 * During that walk a grid of buckets, holding indices into the soldier list, speeds up
 * soldiers_near; once the list no longer matches, searches scan it instead. Removal of the dead,
 * castles, towers, hits and the fading of building damage follow in that order. save and load keep
 * the clocks and the resume id, so these rhythms continue in a loaded game.
 */
#include "sim/forces/military.h"

#include <algorithm>
#include <limits>
#include <string>

#include "assets/figure_table.h"
#include "halvkit/core/sort.h"
#include "halvkit/core/untraced.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// A soldier that stays idle rests this long, spread by its id.
std::uint32_t idle_wait_us(const Soldier& soldier) {
    // The low three bits of the id spread the rests from 1 s to 1.175 s, so soldiers that halt
    // together do not all decide at the same moment. Id 5 rests 1,125,000 microseconds.
    return 1000000 + (soldier.id & 7) * 25000;
}

constexpr std::uint32_t kMaxStepsPerAdvance = 16;
constexpr std::uint32_t kDamageDecayMs = 10000;
constexpr std::uint32_t kCastleSecondMs = 1000;
constexpr std::uint32_t kTowerThinkUs = 1000000;
constexpr std::int32_t kGridShift = 15;  // 16 cells of 2048 position units

// Direction 0 points to smaller y, 2 to larger x, 4 to larger y and 6 to smaller x. Diagonals move
// a full step on both axes.
constexpr std::int32_t kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::int32_t kStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

}  // namespace

Military::Military(World& world_, const assets::BuildingTable& buildings_,
                   const assets::FigureTable& figures_, const Rules& rules_, Combat& combat_)
    : world(world_), buildings(buildings_), figures(figures_), rules(rules_), combat(combat_) {}

// Capped before the cast, so a huge game time cannot turn negative.
std::int64_t Military::now() const {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(world.time_ms, std::numeric_limits<std::int64_t>::max()));
}

void Military::record(const MilitaryEvent& event) {
    events.push_back(event);
}

MilitaryEvent Military::own_event(MilitaryEvent::Kind kind, const Soldier& soldier) {
    MilitaryEvent event;
    event.kind = kind;
    event.actor = Target{Target::kSoldier, 0, 0, 0, 0, soldier.id, 0};
    event.actor_player = soldier.owner;
    event.subject_player = soldier.owner;
    event.x = soldier.x;
    event.y = soldier.y;
    return event;
}

// Null for a figure number outside the table or an entry not present, so callers have to check
// before reading it.
const assets::FigureType* Military::type_of(const Soldier& soldier) const {
    if (soldier.figure >= figures.types.size() || !figures.types[soldier.figure].present) {
        return nullptr;
    }
    return &figures.types[soldier.figure];
}

// The same spread as idle_wait_us, in milliseconds: id 3 gives 1075 here and 1,075,000 there.
// Change both together.
std::uint32_t Military::idle_ms(const Soldier& soldier) {
    return 1000 + (soldier.id & 7) * 25;
}

void Military::idle_wait(Soldier& soldier) {
    soldier.activity = kWaiting;
    soldier.elapsed_us = 0;
    soldier.duration_us = idle_wait_us(soldier);
}

void Military::rest(Soldier& soldier) {
    if (soldier.pose == 0 || soldier.pose == 2) {
        soldier.pose = 1;
    }
    idle_wait(soldier);
}

void Military::start_wait(Soldier& soldier, std::uint32_t ms) {
    soldier.activity = kWaiting;
    soldier.elapsed_us = 0;
    // Multiplied in 64 bits and capped to what the field holds. The lower bound of 1 gives even a
    // wait of 0 ms some length.
    soldier.duration_us =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(std::uint64_t{ms} * 1000, 1, 0xFFFFFFFF));
}

// Only the first soldier turned away in a tick is noted; the next tick starts with it. Its wait is
// as long as the whole tick, so it cannot decide a second time within the same one.
void Military::turned_away(Soldier& soldier) {
    if (resume_id == kNobody) {
        resume_id = soldier.id;
    }
    start_wait(soldier, std::max<std::uint32_t>(1, tick_ms));
}

void Military::tick(std::uint32_t ms, std::vector<ConstructionEvent>* out) {
    plan_budget = kPlansPerTick;
    tick_ms = ms;

    tick_order.clear();
    tick_places.clear();
    // With ids rising along the list no two soldiers share one, and until the
    // erasure below soldiers are only added at the end: a soldier still at
    // its place is the one its id finds, without a search.
    bool rising = true;
    for (std::uint32_t i = 0; i < world.soldiers.size(); ++i) {
        const std::uint32_t id = world.soldiers[i].id;
        rising = rising && (i == 0 || tick_order.back() < id);
        tick_order.push_back(id);
        tick_places.push_back(i);
    }
    // With ids 1, 2, 3, 4 and a resume id of 3 the walk goes 3, 4, 1, 2. Both lists turn by the
    // same amount, so each id keeps its place beside it. If that soldier is gone, the walk keeps
    // the list's order.
    const auto resume = std::find(tick_order.begin(), tick_order.end(), resume_id);
    if (resume != tick_order.end()) {
        const auto first = resume - tick_order.begin();
        std::rotate(tick_order.begin(), resume, tick_order.end());
        std::rotate(tick_places.begin(), tick_places.begin() + first, tick_places.end());
    }
    // Cleared before the walk so that this tick's first turned-away soldier can claim it.
    resume_id = kNobody;
    const auto find = [this, rising](std::uint32_t id, std::uint32_t place) {
        // A place can be out of date, so the id there is compared too. Without rising ids two
        // soldiers might share one, and the shortcut could pick a different soldier than the
        // search.
        if (rising && place < world.soldiers.size() && world.soldiers[place].id == id) {
            return &world.soldiers[place];
        }
        return world.soldier(id);
    };

    grid_build();
    const std::uint32_t us =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{ms} * 1000, 0xFFFFFFFF));
    for (std::size_t k = 0; k < tick_order.size(); ++k) {
        const std::uint32_t id = tick_order[k];
        Soldier* soldier = find(id, tick_places[k]);
        if (soldier == nullptr) {
            continue;
        }
        advance(*soldier, us);
        // A soldier added during the advance may have moved the list.
        soldier = find(id, tick_places[k]);
        if (soldier != nullptr) {
            grid_moved(*soldier);
        }
    }
    // Erasing shifts the indices stored in the buckets while the list may keep its address, so the
    // grid is switched off first. Searches from here on scan the list.
    grid_base = nullptr;
    // Owner kNoPlayer is the mark end_activity leaves on the dead. They are erased only now,
    // because the walk relies on places that do not shift.
    world.erase_soldiers([](const Soldier& s) { return s.owner == kNoPlayer; });

    castle_clock_ms += ms;
    // Runs once per full second: with the clock at 0, a tick of 2500 ms calls castles_tick twice
    // and leaves 500 ms for later.
    while (castle_clock_ms >= kCastleSecondMs) {
        castle_clock_ms -= kCastleSecondMs;
        castles_tick();
    }
    towers_tick(ms);
    resolve_hits(out);
    damage_clock_ms += ms;
    // Regenerates at most once a tick; time beyond one period stays on the clock.
    if (damage_clock_ms >= kDamageDecayMs) {
        damage_clock_ms -= kDamageDecayMs;
        regenerate();
    }
}

void Military::towers_tick(std::uint32_t ms) {
    const std::uint64_t us = std::uint64_t{ms} * 1000;
    for (std::size_t i = 0; i < world.towers.size(); ++i) {
        Tower& tower = world.towers[i];
        if (tower.think_us > us) {
            tower.think_us = static_cast<std::uint32_t>(tower.think_us - us);
            continue;
        }
        // The overshoot is carried into the next interval, so the rhythm does not drift: with
        // 300,000 microseconds left and a tick of 500,000, the next thought is due in 800,000.
        // After a very long tick the result is held at 0, and the tower still thinks only once per
        // tick.
        const std::int64_t left =
            std::int64_t{tower.think_us} - static_cast<std::int64_t>(us) + kTowerThinkUs;
        tower.think_us = static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, 0xFFFFFFFF));
        tower_think(world.towers[i]);
    }
}

// Takes 32 off each damage entry and removes those that reach 0, so damage of 40 falls to 8 and is
// gone the next time. The comparison first keeps the unsigned amount from wrapping.
void Military::regenerate() {
    for (BuildingDamage& d : world.building_damage) {
        d.amount = d.amount > 32 ? d.amount - 32 : 0;
    }
    std::erase_if(world.building_damage, [](const BuildingDamage& d) { return d.amount == 0; });
}

void Military::follow_run(Soldier& soldier) {
    if (soldier.activity != kRunning) {
        return;
    }
    // The position is worked out from the run's start each time, so rounding does not add up over
    // many ticks. A quarter of the way through a run of 2 cells, d is 1024. The bound of 1
    // prevents a division by zero.
    const std::int64_t d = std::int64_t{soldier.elapsed_us} * soldier.run_cells * 2048 /
                           std::max<std::int64_t>(1, soldier.duration_us);
    const std::uint8_t dir = soldier.run_direction & 7;
    soldier.x = static_cast<std::int32_t>(soldier.run_start_x + d * kStepX[dir]);
    soldier.y = static_cast<std::int32_t>(soldier.run_start_y + d * kStepY[dir]);
}

// The activity ended; false when the soldier is gone for good.
bool Military::end_activity(Soldier& soldier) {
    if (soldier.activity == kDying) {
        // The record stays in the list, ownerless, until tick erases it.
        soldier.owner = kNoPlayer;
        return false;
    }
    if (soldier.activity == kHealing) {
        const assets::FigureType* figure = type_of(soldier);
        soldier.health = figure != nullptr ? figure->combat_health : 0;
        soldier.pose = 1;
        record(own_event(MilitaryEvent::Kind::soldier_healed, soldier));
    }
    soldier.activity = kIdle;
    return true;
}

// Time left when an activity ends goes to the next one: with 200 microseconds remaining and 500
// given, the new activity starts with 300 already to spend.
void Military::advance(Soldier& soldier, std::uint32_t us) {
    const std::uint32_t id = soldier.id;
    Soldier* s = &soldier;
    // The bound stops a chain of activities without length from looping forever. Time still
    // unspent after the last step is dropped.
    for (std::uint32_t steps = 0; steps < kMaxStepsPerAdvance; ++steps) {
        if (s->activity == kIdle) {
            decide(*s);
            // Looked up again by id, because deciding may move the list or remove the soldier, and
            // the old pointer would dangle.
            if ((s = world.soldier(id)) == nullptr) {
                return;
            }
            // Deciding on nothing still has to cost time, or the loop would ask again at once
            // until its steps ran out.
            if (s->activity == kIdle) {
                idle_wait(*s);
            }
            continue;
        }
        const std::uint32_t remaining = s->duration_us > s->elapsed_us ? s->duration_us - s->elapsed_us : 0;
        if (us < remaining) {
            s->elapsed_us += us;
            follow_run(*s);
            return;
        }
        s->elapsed_us = s->duration_us;
        us -= remaining;
        follow_run(*s);
        if (!end_activity(*s)) {
            return;
        }
        // An activity that ends with the given time decides in the next call.
        if (us == 0) {
            return;
        }
        decide(*s);
        if ((s = world.soldier(id)) == nullptr) {
            return;
        }
        if (s->activity == kIdle) {
            idle_wait(*s);
        }
    }
}

// The movement grid's arithmetic and bookkeeping go untraced: they run alike
// for any soldiers, moving an index from one bucket to another once a
// soldier's step crosses into it, and what the soldiers find near them shows
// in the searches that read the grid. Traced, they were near a tenth of the
// soldiers' ticks.
HALVKIT_UNTRACED std::size_t Military::bucket_of(std::int32_t x, std::int32_t y) const {
    // Positions off the map land in the border buckets, so every soldier has a bucket. An x of
    // 70,000 falls into column 2 if the grid is that wide.
    const std::int32_t bx = std::clamp(x < 0 ? 0 : x >> kGridShift, 0, grid_width - 1);
    const std::int32_t by = std::clamp(y < 0 ? 0 : y >> kGridShift, 0, grid_height - 1);
    return static_cast<std::size_t>(by) * static_cast<std::size_t>(grid_width) + static_cast<std::size_t>(bx);
}

// Its loops run alike for any soldiers of that count, so they go untraced.
HALVKIT_UNTRACED void Military::grid_build() {
    // Without soldiers the queries scan the empty list, so the buckets over
    // the whole world are not laid out for nothing.
    if (world.soldiers.empty()) {
        // grid_slot names every bucket in use, so clearing just those empties the grid. It must
        // therefore be read before it is cleared itself.
        for (const std::uint32_t slot : grid_slot) {
            grid[slot].clear();
        }
        grid_slot.clear();
        grid_base = nullptr;
        return;
    }
    // One unit of world width is two cells, so a bucket of 16 cells covers 8 units. The extra
    // bucket takes the remainder: a width of 100 gives 13 columns.
    const auto width = static_cast<std::int32_t>(world.width / 8 + 1);
    const auto height = static_cast<std::int32_t>(world.height / 8 + 1);
    const auto buckets = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width != grid_width || height != grid_height || grid.size() != buckets) {
        grid_width = width;
        grid_height = height;
        // Made empty in place: filling with copies of an empty list cost a
        // new game's first tick more than its soldiers' moves.
        grid.clear();
        grid.resize(buckets);
    } else {
        for (const std::uint32_t slot : grid_slot) {
            grid[slot].clear();
        }
    }
    grid_slot.clear();
    for (std::uint32_t i = 0; i < world.soldiers.size(); ++i) {
        const std::size_t slot = bucket_of(world.soldiers[i].x, world.soldiers[i].y);
        grid[slot].push_back(i);
        // Entry i is the bucket of soldier i; grid_moved needs it to find where the soldier was
        // filed.
        grid_slot.push_back(static_cast<std::uint32_t>(slot));
    }
    // An empty list has no first record: its queries scan the (empty) list.
    grid_base = world.soldiers.empty() ? nullptr : world.soldiers.data();
}

HALVKIT_UNTRACED bool Military::grid_valid() const {
    // The address reveals a reallocated list and the size one that grew in place. Neither reveals
    // an erasure followed by an addition, so soldiers must not be erased or reordered while the
    // grid is in use.
    return grid_base != nullptr && grid_base == world.soldiers.data() &&
           grid_slot.size() == world.soldiers.size();
}

HALVKIT_UNTRACED void Military::grid_moved(const Soldier& soldier) {
    if (!grid_valid()) {
        return;
    }
    // Pointer arithmetic, so the reference has to be to an element of world.soldiers, not to a
    // copy.
    const auto index = static_cast<std::uint32_t>(&soldier - world.soldiers.data());
    if (index >= world.soldiers.size()) {
        return;
    }
    const std::size_t slot = bucket_of(soldier.x, soldier.y);
    if (slot == grid_slot[index]) {
        return;
    }
    std::vector<std::uint32_t>& old = grid[grid_slot[index]];
    // The last entry fills the gap, which is quick but disturbs the bucket's order; soldiers_near
    // sorts its result for that reason.
    const auto at = std::find(old.begin(), old.end(), index);
    if (at != old.end()) {
        *at = old.back();
        old.pop_back();
    }
    grid[slot].push_back(index);
    grid_slot[index] = static_cast<std::uint32_t>(slot);
}

// Finds the soldiers within a square of cells around the centre, edges included, and lists their
// indices in ascending order. It needs no grid, and soldiers_near has to give the same answer.
void Military::soldiers_near_linear(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                    std::vector<std::uint32_t>& out) const {
    out.clear();
    for (std::uint32_t i = 0; i < world.soldiers.size(); ++i) {
        const Soldier& s = world.soldiers[i];
        const std::int64_t dx = std::int64_t{s.x / 2048} - cx;
        const std::int64_t dy = std::int64_t{s.y / 2048} - cy;
        if (dx >= -radius && dx <= radius && dy >= -radius && dy <= radius) {
            out.push_back(i);
        }
    }
}

void Military::soldiers_near(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                             std::vector<std::uint32_t>& out) const {
    if (!grid_valid()) {
        soldiers_near_linear(cx, cy, radius, out);
        return;
    }
    out.clear();
    // Positions of the cells' far corners, clamped into the grid as positions are.
    const auto position = [](std::int64_t cell, std::int64_t extra) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(cell * 2048 + extra,
                                                                  std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    // The two corner buckets are packed as row times width plus column and taken apart again in
    // the loops. For centre 20 and radius 5 the positions run from 30,720 to 53,247, which is
    // columns 0 to 1; the added 2047 reaches the far edge of the last cell.
    const std::size_t first =
        bucket_of(position(std::int64_t{cx} - radius, 0), position(std::int64_t{cy} - radius, 0));
    const std::size_t last =
        bucket_of(position(std::int64_t{cx} + radius, 2047), position(std::int64_t{cy} + radius, 2047));
    const auto w = static_cast<std::size_t>(grid_width);
    for (std::size_t by = first / w; by <= last / w; ++by) {
        for (std::size_t bx = first % w; bx <= last % w; ++bx) {
            for (const std::uint32_t i : grid[by * w + bx]) {
                const Soldier& s = world.soldiers[i];
                // Buckets cover more than the square asked for, so each soldier in them is still
                // tested.
                const std::int64_t dx = std::int64_t{s.x / 2048} - cx;
                const std::int64_t dy = std::int64_t{s.y / 2048} - cy;
                if (dx >= -radius && dx <= radius && dy >= -radius && dy <= radius) {
                    out.push_back(i);
                }
            }
        }
    }
    // Restores the order of the linear scan, so results do not depend on whether the grid was
    // valid.
    halvkit::core::sort_ascending(out);
}

// The order of the fields is the format: load reads as many of them as the version number says, so
// a new one belongs at the end.
void Military::save(halvkit::core::ByteWriter& out) const {
    out.u32(damage_clock_ms);
    out.u32(castle_clock_ms);
    out.u32(natives_ticks);
    out.u32(resume_id);
}

Result<Ok> Military::load(halvkit::core::ByteReader& in, std::uint16_t version) {
    if (version < 1 || version > kStateVersion) {
        return Error{ErrorKind::unsupported, "MILI: version " + std::to_string(version)};
    }
    // Fields an older version lacks take these defaults: the castle clock and natives_ticks keep
    // their present values, and nobody is resumed. The array has to hold kStateVersion entries.
    std::uint32_t fields[4] = {0, castle_clock_ms, natives_ticks, kNobody};
    for (std::uint16_t f = 0; f < version; ++f) {
        const auto value = in.u32();
        if (!value) {
            // The members are set only after everything has been read, so a failed load leaves
            // them unchanged.
            return Error{ErrorKind::damaged, "MILI: cut off"};
        }
        fields[f] = *value;
    }
    // Brought back below one period, as tick leaves it after ordinary steps.
    damage_clock_ms = fields[0] % kDamageDecayMs;
    // Without the remainder a stored 4,000,000,000 would make the next tick call castles_tick four
    // million times.
    castle_clock_ms = version >= 2 ? fields[1] % kCastleSecondMs : castle_clock_ms;
    natives_ticks = fields[2];
    resume_id = fields[3];
    return Ok{};
}

}  // namespace tavro::sim
