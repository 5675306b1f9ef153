/*
 * Stores the walkers, moves them in ticks of 50 ms and keeps the reservation books in step with
 * them. A walker enters through launch, which counts it at its home production. Each tick then
 * runs down its wait or carries it along its path, handing over to the work, arrival and shot
 * handlers, which may end it. Finishing gives back what the walker still holds before its slot is
 * freed. The same books can also be rebuilt from the live walkers alone.
 */
#include "sim/logistics/logistics.h"

#include <algorithm>
#include <cassert>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/core/sort.h"
#include "sim/logistics/logistics_common.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace logistics_common;

constexpr std::uint32_t kTickMs = 50;
// A tick's movement budget; a walker that waits for part of the tick gets a matching part of it.
constexpr std::uint64_t kWholeTick = 65536;
constexpr std::uint8_t kMostJobs = 255;

}  // namespace

// --- pool ------------------------------------------------------------------------

Handle Pool::add(Walker walker) {
    assert(!adding_locked && "no walker enters the pool while the walker loop runs");
    ++live;
    if (free.empty()) {
        slots.push_back(Slot{std::move(walker), 0});
        // A walker that leaves then finds room for its slot and its path.
        free.reserve(slots.capacity());
        spare_paths.reserve(slots.capacity());
        return Handle{static_cast<std::uint32_t>(slots.size() - 1), 0};
    }
    // The back of the list is the lowest free index. The slot's generation was raised when its
    // last walker left, so that walker's handle does not match the new one.
    const std::uint32_t index = free.back();
    free.pop_back();
    slots[index].walker = std::move(walker);
    return Handle{index, slots[index].generation};
}

std::vector<TilePos> Pool::take_path() {
    if (spare_paths.empty()) {
        // Room for a walk across a town, so that the way home seldom grows it.
        std::vector<TilePos> path;
        path.reserve(kPathRoom);
        return path;
    }
    std::vector<TilePos> path = std::move(spare_paths.back());
    spare_paths.pop_back();
    return path;
}

void Pool::remove(Handle handle) {
    // A stale handle is ignored, so a second removal cannot put the slot on the free list twice.
    if (find(handle) == nullptr) {
        return;
    }
    Slot& slot = slots[handle.index];
    // Paths without a buffer are not worth keeping, and the spares are held to one per slot.
    if (slot.walker->path.capacity() != 0 && spare_paths.size() < slots.size()) {
        slot.walker->path.clear();
        spare_paths.push_back(std::move(slot.walker->path));
    }
    slot.walker.reset();
    ++slot.generation;
    --live;
    // Keeps the list descending: with 7, 4, 1 free and index 5 leaving, the search stops at 4 and
    // the list becomes 7, 5, 4, 1.
    const auto at =
        std::find_if(free.begin(), free.end(), [&](std::uint32_t i) { return i <= handle.index; });
    free.insert(at, handle.index);
}

void Pool::restore(Saved list) {
    slots.clear();
    free.clear();
    live = 0;
    slots.reserve(list.size());
    // Empty slots are restored too, with their generations, so handles saved elsewhere still name
    // the same walkers or stay stale.
    for (auto& [walker, generation] : list) {
        live += walker ? 1 : 0;
        slots.push_back(Slot{std::move(walker), generation});
    }
    // Walks from the highest index down, which gives the descending order that add and remove rely
    // on.
    for (std::size_t i = slots.size(); i-- > 0;) {
        if (!slots[i].walker) {
            free.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

// The pointer leads into slots, so it must not be kept across an add, which may move them.
Walker* Pool::find(Handle handle) {
    if (handle.index >= slots.size()) {
        return nullptr;
    }
    Slot& slot = slots[handle.index];
    return slot.walker && slot.generation == handle.generation ? &*slot.walker : nullptr;
}

const Walker* Pool::find(Handle handle) const {
    return const_cast<Pool*>(this)->find(handle);
}

bool TileSet::insert(std::uint64_t key) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (at != keys_.end() && *at == key) {
        return false;
    }
    keys_.insert(at, key);
    return true;
}

bool TileSet::erase(std::uint64_t key) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (at == keys_.end() || *at != key) {
        return false;
    }
    keys_.erase(at);
    return true;
}

void TileSet::assign(std::vector<std::uint64_t> keys) {
    halvkit::core::sort_ascending(keys);
    // unique drops equal neighbours, so the sort has to come first; the other methods search by
    // halving and need the sorted order.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    keys_ = std::move(keys);
}

bool TileSet::contains(std::uint64_t key) const {
    return std::binary_search(keys_.begin(), keys_.end(), key);
}

// --- movement --------------------------------------------------------------------

// A figure as fast as 8192 or more would overflow 32 bits in speed × 2^19, so
// the pace is formed in 64 bits and held to what a u32 can carry.
std::uint32_t step_speed(const assets::FigureType& figure, std::uint8_t ground) {
    // Ground 0 counts as 1, which keeps the division below defined. For speed 100 on ground 32, s
    // is 52428800 and the pace is 52428800 / 32000 = 1638, about 40 ticks for a straight tile.
    const std::uint64_t g = ground <= 1 ? 1 : ground;
    const std::uint64_t s = std::uint64_t{figure.speed} << 19;
    if (s < g * 1000) {
        // A pace of 0 would stop the walker for good and make tick divide by zero.
        return 1;
    }
    return static_cast<std::uint32_t>(std::min(s / (g * 1000), kMost32));
}

std::pair<double, double> walker_position(const Walker& w) {
    double x = w.pos.x + 0.5;
    double y = w.pos.y + 0.5;
    // Between steps the walker stands at the middle of its tile. Going from x 3 to 4 with progress
    // 16384 of 65536, it is drawn at 3.5 + 0.25 = 3.75.
    if (w.step_length != 0 && w.step < w.path.size()) {
        const double share = static_cast<double>(w.progress) / w.step_length;
        const TilePos next = w.path[w.step];
        x += share * (static_cast<double>(next.x) - w.pos.x);
        y += share * (static_cast<double>(next.y) - w.pos.y);
    }
    return {x, y};
}

// --- the Logistics -----------------------------------------------------------------

Logistics::Logistics(World& world_, const assets::BuildingTable& buildings_,
                     const assets::FigureTable& figures_, const Rules* rules_)
    : world(world_), buildings(buildings_), figures(figures_), rules(rules_) {
    job_counts.assign(world.productions.size(), 0);
    update_storage();
}

const assets::FigureType* Logistics::figure_of(std::uint16_t number) const {
    if (number >= figures.types.size() || !figures.types[number].present) {
        return nullptr;
    }
    return &figures.types[number];
}

City* Logistics::city_of(const Walker& walker) const {
    return world.city(walker.island, walker.city);
}

bool Logistics::live(Handle handle) const {
    return walkers.find(handle) != nullptr;
}

std::uint8_t& Logistics::jobs(std::uint32_t production) {
    if (production >= job_counts.size()) {
        // Growing the table may move it, so a reference from an earlier call must not be used
        // after this one.
        job_counts.resize(std::size_t{production} + 1, 0);
    }
    return job_counts[production];
}

Handle Logistics::launch(Walker walker) {
    if (walker.path.empty() && walker.wait_ms == 0) {
        // The walker may already hold reservations, which finish gives back. With kNoWalker it
        // leaves the job counts alone, as this walker has not been counted yet.
        finish(kNoWalker, walker);
        return kNoWalker;
    }
    if (walker.production != kNoProduction) {
        std::uint8_t& count = jobs(walker.production);
        count = static_cast<std::uint8_t>(std::min<std::uint32_t>(count + 1u, kMostJobs));
    }
    return walkers.add(std::move(walker));
}

void Logistics::adopt_path(Walker& w) {
    // Tests the room, not the length: a walker whose path is empty but has a buffer keeps that
    // buffer. The copy leaves path_ its own room for the next sender.
    if (w.path.capacity() == 0) {
        w.path = walkers.take_path();
    }
    w.path.assign(path_.begin(), path_.end());
}

// Works for walkers in the pool and for those launch turns away. Each hold is cleared once it is
// given back, so it is not returned twice.
void Logistics::finish(Handle handle, Walker& w) {
    if (w.yard) {
        yard_deliveries.push_back(YardDelivery{w.island, *w.yard, w.ware, 0});
        w.yard.reset();
    }
    // The link is cut only when the partner points back at this walker; one that has since taken
    // another partner keeps it.
    if (Walker* partner = walkers.find(w.partner); partner != nullptr && partner->partner == handle) {
        partner->partner.index = Handle::kNone;
    }
    if (w.work_tile) {
        reserved_tiles.erase(tile_key(w.island, *w.work_tile));
        w.work_tile.reset();
    }
    if (w.reserved != 0) {
        if (w.from_store) {
            if (City* city = city_of(w); city != nullptr && w.ware < city->reserved.size()) {
                lower(city->reserved[w.ware], w.reserved);
            }
        } else if (w.source && *w.source < world.productions.size()) {
            std::uint16_t& promised = world.productions[*w.source].promised;
            // Subtracts no more than is promised, since the u16 would wrap: 20 promised less 32
            // reserved gives 0.
            promised = static_cast<std::uint16_t>(promised - std::min(promised, w.reserved));
        }
        w.reserved = 0;
    }
    if (w.incoming != 0) {
        if (City* city = city_of(w); city != nullptr && w.ware < city->incoming.size()) {
            lower(city->incoming[w.ware], w.incoming);
        }
        w.incoming = 0;
    }
    // True only for the walker that lives in the pool under this handle. The job count goes down
    // before the removal because w lies inside the slot that remove empties.
    if (walkers.find(handle) == &w) {
        if (w.production != kNoProduction && w.production < job_counts.size() &&
            job_counts[w.production] > 0) {
            --job_counts[w.production];
        }
        walkers.remove(handle);
    }
}

// The caller must make sure that a step is left on the path. The pace is fixed here for the whole
// step, by the ground of the tile being left.
void Logistics::begin_step(Walker& w) {
    const TilePos next = w.path[w.step];
    w.direction = direction_between(w.pos, next);
    // A diagonal step is longer by the square root of 2: 65536 x 1.41421 is about 92682.
    w.step_length = next.x == w.pos.x || next.y == w.pos.y ? kStraight : kDiagonal;
    w.progress = 0;
    const assets::FigureType* figure = figure_of(w.figure);
    std::uint8_t ground = 32;
    // These kinds keep ground 32 whatever they cross; so does a walker outside the map or on a
    // cell without a building type.
    const bool own_pace = w.kind == WalkerKind::farmer || w.kind == WalkerKind::grazer ||
                          w.kind == WalkerKind::fisher || w.kind == WalkerKind::deer ||
                          w.kind == WalkerKind::hunter;
    if (!own_pace && w.island < world.islands.size()) {
        const IslandMap& map = world.islands[w.island].map;
        if (w.pos.x >= 0 && w.pos.y >= 0 && static_cast<std::uint32_t>(w.pos.x) < map.width &&
            static_cast<std::uint32_t>(w.pos.y) < map.height) {
            const MapCell& cell =
                map.cell(static_cast<std::uint32_t>(w.pos.x), static_cast<std::uint32_t>(w.pos.y));
            if (const assets::BuildingType* type = type_of_cell(buildings, cell)) {
                const std::uint8_t speed_type =
                    figure != nullptr ? std::min<std::uint8_t>(figure->speed_type, 3) : 0;
                ground = type->walk_speed[speed_type];
            }
        }
    }
    w.ground = ground;
    // Without a figure the walker creeps at 1, so a straight tile takes 65536 ticks; tick divides
    // by this value, so it must not be 0.
    w.speed = figure != nullptr ? step_speed(*figure, ground) : 1;
}

void Logistics::tick() {
    walkers.adding_locked = true;
    // Walkers may leave during the loop but none may enter, so the slots stay in place and w can
    // be held by reference.
    for (std::uint32_t i = 0; i < walkers.slots.size(); ++i) {
        Pool::Slot& slot = walkers.slots[i];
        if (!slot.walker) {
            continue;
        }
        const Handle h{i, slot.generation};
        Walker& w = *slot.walker;
        // A handler may end the walker; from then on only the slot is looked at.
        const auto gone = [&] { return !slot.walker || slot.generation != h.generation; };

        std::uint64_t budget = kWholeTick;
        if (w.wait_ms != 0) {
            const std::uint32_t was = w.wait_ms;
            w.wait_ms = was > kTickMs ? was - kTickMs : 0;
            if (was > kTickMs) {
                continue;
            }
            finish_work(h, w);
            if (gone() || was == kTickMs) {
                continue;
            }
            // What the wait left of the tick goes into walking: with 30 ms to wait, 20 ms remain
            // and the budget is 20 x 65536 / 50 = 26214.
            budget = (kTickMs - was) * kWholeTick / kTickMs;
        }
        // Bounds the work for a very fast walker; budget left after the last allowed step is
        // dropped.
        for (std::uint32_t n = 0; n < kMostStepsPerTick; ++n) {
            if (w.step_length == 0) {
                if (w.step >= w.path.size()) {
                    arrive(h, w);
                    // Walking goes on in this tick only if arrive left the walker in place with a
                    // path to follow and no wait.
                    if (gone() || w.wait_ms != 0 || w.step >= w.path.size()) {
                        break;
                    }
                }
                begin_step(w);
            }
            const std::uint64_t left = w.step_length - std::min(w.progress, w.step_length);
            // The budget the rest of the step costs: at speed 131072 a full straight tile takes
            // 65536 x 65536 / 131072 = 32768, half a tick. Rounding up keeps the partial progress
            // added below short of the step's length.
            const std::uint64_t need = (left * kWholeTick + w.speed - 1) / w.speed;
            if (budget < need) {
                w.progress += static_cast<std::uint32_t>(budget * w.speed / kWholeTick);
                break;
            }
            w.pos = w.path[w.step];
            ++w.step;
            w.progress = 0;
            // Zero marks the walker as between steps, so the next round begins a new step or
            // arrives.
            w.step_length = 0;
            // A hunter looks for its shot on every tile it enters, before it spends more budget.
            if (w.kind == WalkerKind::hunter) {
                check_shot(w);
                if (gone() || w.wait_ms != 0) {
                    break;
                }
            }
            budget -= need;
            // A walker that reaches its last tile with nothing left arrives in the next tick.
            if (budget == 0) {
                break;
            }
        }
    }
    // Has to be unlocked before the hunters are called, since launching one adds to the pool.
    walkers.adding_locked = false;

    // The calls are taken out first; a hunter sent now waits for the next tick.
    calls_.swap(hunter_calls);
    for (const Handle deer : calls_) {
        call_hunter(deer);
    }
    calls_.clear();
}

// Clears every book before adding up the walkers' holds, so an amount that no live walker holds
// disappears.
void Logistics::recount_reservations() {
    for (Production& p : world.productions) {
        p.promised = 0;
    }
    for (City& city : world.cities) {
        std::fill(city.reserved.begin(), city.reserved.end(), 0u);
        std::fill(city.incoming.begin(), city.incoming.end(), 0u);
    }
    job_counts.assign(world.productions.size(), 0);
    reserved_tiles.clear();
    for (const Pool::Slot& slot : walkers.slots) {
        if (!slot.walker) {
            continue;
        }
        const Walker& w = *slot.walker;
        if (w.reserved != 0) {
            if (w.from_store) {
                if (City* city = city_of(w)) {
                    city->ensure_ware(w.ware);
                    // Adds in 64 bits and caps the sum, so that a large total cannot wrap to a
                    // small one.
                    city->reserved[w.ware] = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(city->reserved[w.ware] + std::uint64_t{w.reserved}, kMost32));
                }
            } else if (w.source && *w.source < world.productions.size()) {
                std::uint16_t& promised = world.productions[*w.source].promised;
                // The same cap for a u16: 65000 promised and 1000 more give 65535, not 464.
                promised = static_cast<std::uint16_t>(
                    std::min<std::uint32_t>(promised + std::uint32_t{w.reserved}, 0xFFFF));
            }
        }
        if (w.incoming != 0) {
            if (City* city = city_of(w)) {
                city->ensure_ware(w.ware);
                city->incoming[w.ware] = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(city->incoming[w.ware] + std::uint64_t{w.incoming}, kMost32));
            }
        }
        if (w.production != kNoProduction) {
            std::uint8_t& count = jobs(w.production);
            count = static_cast<std::uint8_t>(std::min<std::uint32_t>(count + 1u, kMostJobs));
        }
        if (w.work_tile) {
            reserved_tiles.insert(tile_key(w.island, *w.work_tile));
        }
    }
}

// The index goes first, then the generation; kNoWalker is written as 0xFFFFFFFF and 0.
void put_handle(halvkit::core::ByteWriter& out, Handle handle) {
    out.u32(handle.index);
    out.u32(handle.generation);
}

}  // namespace tavro::sim
