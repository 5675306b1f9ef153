// The native villages: their castles keep their queues full and send ready
// warriors out to the village's roads, more and sooner after an attack.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/forces/military.h"
#include "sim/paths/catchment.h"
#include "sim/towns/cost_building.h"
#include "sim/world/building_at.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Before this game time no village counts as alerted.
constexpr std::int64_t kAlertFromMs = 900'000;
// How long after the last damage a village stays alerted.
constexpr std::int64_t kAlertMs = 600'000;
// Both limits apply to the owner's living soldiers on the island, so villages of one owner on the
// same island share them.
constexpr std::uint32_t kAlertedLimit = 7;
constexpr std::uint32_t kCalmLimit = 3;
constexpr std::uint32_t kCalmEvery = 3;  // calls
constexpr std::uint8_t kWarriorReach = 7;
constexpr std::uint8_t kWarriorSpeedClass = 3;

// The island fills the low 16 bits, so each pair has its own key: owner 2 on island 5 gives
// 131077.
std::uint32_t count_key(std::uint8_t owner, std::uint16_t island) {
    return std::uint32_t{owner} << 16 | island;
}

}  // namespace

// The call counter advances even when no village acts, and all calm villages share it, so they act
// together on every third call.
void Military::natives_tick() {
    ++natives_ticks;
    bool counted = false;
    const auto now = static_cast<std::int64_t>(world.time_ms);
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (world.players.empty() || city.owner >= world.players.size() ||
            world.behaviour_of_player(city.owner) != FactionBehaviour::natives) {
            continue;
        }
        // An attacked_time of 0 means no attack is recorded. A village hit at 500,000 ms is calm
        // at 800,000, alerted from 900,000 and calm again after 1,100,000.
        const bool alerted =
            city.attacked_time != 0 && now >= kAlertFromMs && now - city.attacked_time <= kAlertMs;
        if (!alerted && natives_ticks % kCalmEvery != 0) continue;
        // Counting waits for the first village that acts. Later villages then see the warriors
        // sent by earlier ones, because village_sends raises the same counts.
        if (!counted) {
            count_native_soldiers();
            counted = true;
        }
        village_sends(i, alerted ? kAlertedLimit : kCalmLimit);
    }
}

// The living soldiers per (owner, island), counted once per call.
void Military::count_native_soldiers() {
    native_counts_.clear();
    for (const Soldier& soldier : world.soldiers) {
        if (soldier.owner >= world.players.size() || soldier.island >= world.islands.size() ||
            soldier.activity == kDying) {
            continue;
        }
        native_counts_.emplace_back(count_key(soldier.owner, soldier.island), 1);
    }
    // Sorting brings equal keys together for the folding and gives native_count the order its
    // binary search relies on.
    std::sort(native_counts_.begin(), native_counts_.end());
    // Runs of one key fold into one entry.
    std::size_t out = 0;
    // Folding works in place because out does not overtake i. Keys A, A, B become (A, 2), (B, 1).
    for (std::size_t i = 0; i < native_counts_.size(); ++i) {
        if (out > 0 && native_counts_[out - 1].first == native_counts_[i].first) {
            ++native_counts_[out - 1].second;
        } else {
            native_counts_[out++] = native_counts_[i];
        }
    }
    native_counts_.resize(out);
}

// A pair not yet counted is inserted with 0 at its sorted place. That insertion can move the
// entries, so the returned reference should be used at once and not kept across another call.
std::uint32_t& Military::native_count(std::uint8_t owner, std::uint16_t island) {
    const std::uint32_t key = count_key(owner, island);
    auto at =
        std::lower_bound(native_counts_.begin(), native_counts_.end(), std::make_pair(key, std::uint32_t{0}));
    if (at == native_counts_.end() || at->first != key) at = native_counts_.insert(at, {key, 0});
    return at->second;
}

// The first castle of the list on the city's island whose origin is the city's.
CostBuilding* Military::village_castle(const City& city) {
    // The caller must have checked that the city's island exists.
    const IslandMap& map = world.islands[city.island].map;
    for (CostBuilding& castle : world.cost_buildings) {
        // The position is checked against the map before its cell is read.
        if (castle.kind != CostBuilding::military || castle.island != city.island || castle.x >= map.width ||
            castle.y >= map.height || map.cell(castle.x, castle.y).city != city.number) {
            continue;
        }
        // An entry with no building at its position is passed over and the search goes on.
        if (building_at(world, buildings, castle.island, TilePos{castle.x, castle.y})) return &castle;
    }
    return nullptr;
}

// Handles one queue position per pass: a ready unit leaves, or, failing that, a new one is queued
// if there is room. Nothing happens without a castle, without slots and queue, or once the limit
// is reached.
void Military::village_sends(std::size_t index, std::uint32_t limit) {
    const City& city = world.cities[index];
    if (city.island >= world.islands.size() || city.owner >= world.players.size()) return;
    CostBuilding* found = village_castle(city);
    if (found == nullptr) return;
    CostBuilding& castle = *found;
    const std::optional<BuildingAt> b =
        building_at(world, buildings, castle.island, TilePos{castle.x, castle.y});
    if (!b) return;
    const std::uint16_t f = b->type->figure;
    const assets::FigureType* figure = defined_figure(figures, f);
    const std::uint32_t hp = figure != nullptr ? figure->health : 0;
    const std::size_t slots = b->type->max_ware[0];
    // A queue longer than the building's slots is still walked in full, so its surplus units can
    // leave too.
    const std::size_t n = std::max(slots, castle.queue.size());
    const std::uint8_t owner = city.owner;
    const std::uint16_t island = city.island;
    if (n == 0 || native_count(owner, island) >= limit) return;
    const CastleSlot fresh{f, 1, 1, hp, 0};
    // The outer optional says whether the search has run, the inner one whether it found a road. A
    // failed search is remembered as well and not repeated for the next slot.
    std::optional<std::optional<Target>> goal;  // worked out once, when first needed
    // Going from the last position down lets the erase below shift only entries already visited.
    for (std::size_t i = n; i-- > 0;) {
        bool sent = false;
        if (i < castle.queue.size() && castle.queue[i].figure != 0 && castle.queue[i].training == 0) {
            // Without a free exit or a goal the unit stays in its slot and can try again on a
            // later call.
            if (const std::optional<TilePos> e = exit_cell(castle.island, castle.x, castle.y)) {
                if (!goal) goal = warrior_target(island, b->origin, b->width, b->height, city.number);
                if (*goal) {
                    // Copied because the slot is overwritten or erased below.
                    const CastleSlot unit = castle.queue[i];
                    Soldier s;
                    s.id = 0;
                    // A tile spans 2048 units and 1024 puts the soldier at its centre: tile 3
                    // becomes 7168.
                    s.x = e->x * 2048 + 1024;
                    s.y = e->y * 2048 + 1024;
                    s.figure = unit.figure;
                    s.owner = owner;
                    s.facing = 0;
                    s.pose = 1;
                    s.island = island;
                    s.health = unit.health;
                    s.home = **goal;
                    s.target = **goal;
                    s.plan_radius = 45;
                    s.spare_tag = 0xFFFF;
                    world.add_soldier(std::move(s));
                    // The counts are taken once per tick, so each new soldier must be added here
                    // for the limit to hold.
                    ++native_count(owner, island);
                    // Without a figure of its own the castle has nothing to
                    // train in the slot: it goes, so the unit leaves once.
                    if (f != 0) {
                        castle.queue[i] = fresh;
                    } else {
                        castle.queue.erase(castle.queue.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                    sent = true;
                }
            }
        }
        // A unit still training or unable to leave does not keep other free slots from being
        // filled.
        if (!sent && f != 0 && castle.queue.size() < slots) castle.queue.push_back(fresh);
        // Tested after every pass, and a pass sends at most one soldier, so the limit is not
        // overshot: with limit 3 and one living warrior, two may leave.
        if (native_count(owner, island) >= limit) return;
    }
}

// Looks for a road or bridge tile of the village that can be reached on foot from the castle, and
// gives nothing when there is none within reach.
std::optional<Target> Military::warrior_target(std::uint16_t island, TilePos origin, std::uint32_t width,
                                               std::uint32_t height, std::uint8_t city) {
    if (island >= world.islands.size()) return std::nullopt;
    const WorldIsland& where = world.islands[island];
    const IslandMap& map = where.map;
    // The order matters: begin sets up the search area, the footprint is opened, the goals are
    // marked in it, and only then does the search run.
    path_finder.begin(map, buildings, Catchment{origin, kWarriorReach, 0, 0}, WalkClass::ground,
                      kWarriorSpeedClass, false);
    // The search starts on the castle's own tile, so the building must not block it.
    path_finder.open_footprint(origin, width, height);
    const TilePos corner = path_finder.origin();
    for (std::uint32_t dy = 0; dy < path_finder.height(); ++dy) {
        for (std::uint32_t dx = 0; dx < path_finder.width(); ++dx) {
            const TilePos tile{corner.x + static_cast<std::int32_t>(dx),
                               corner.y + static_cast<std::int32_t>(dy)};
            // The area can stick out over the map's edge, so tiles are signed and tested before
            // the casts. The origin is left out so that a warrior's goal is not the castle itself.
            if (tile == origin || path_finder.cell(tile) != PathFinder::Cell::open || tile.x < 0 ||
                tile.y < 0 || static_cast<std::uint32_t>(tile.x) >= map.width ||
                static_cast<std::uint32_t>(tile.y) >= map.height) {
                continue;
            }
            const MapCell& cell =
                map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
            // Roads of other cities do not count, even when they lie within reach.
            if (cell.city != city) continue;
            const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
            if (type != nullptr &&
                (type->kind == building_kind::kRoad || type->kind == building_kind::kBridge)) {
                path_finder.set(tile, PathFinder::Cell::goal);
            }
        }
    }
    const std::optional<TilePos> found = path_finder.search(origin, [](TilePos) { return true; });
    if (!found) return std::nullopt;
    Target t;
    t.kind = Target::kHalfPoint;
    // Island offset plus tile, doubled into half-tile units of the world: an island at 100 and
    // tile 7 give 214.
    t.x = static_cast<std::uint32_t>(2 * (std::int64_t{where.x} + found->x));
    t.y = static_cast<std::uint32_t>(2 * (std::int64_t{where.y} + found->y));
    return t;
}

}  // namespace tavro::sim
