// Robbers, and the doctors and fire fighters who answer plague and fire.
#include <algorithm>
#include <cstdlib>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/logistics/logistics.h"
#include "sim/logistics/logistics_common.h"
#include "sim/rules.h"
#include "sim/world/world.h"

namespace tavro::sim {

using namespace logistics_common;

namespace {

// Drives walkers that act on what they find in the world, keeping their state in the walker
// itself. A robber starts at a house's centre, looks for a victim at intervals, follows it one
// tile at a time, and flees to a dwelling of its city after a theft or a lost chase. A doctor or
// fire fighter goes through find_disaster, begin_response and responder_done, which searches again
// until the walker is full or no disaster can be reached. Searches share `finder` and `path_`, so
// a path must be adopted before the next search is set up.
constexpr std::uint16_t kRobberFigure = 92;
constexpr std::uint32_t kRobberLook = 1000;
constexpr std::uint8_t kRobberLooks = 30;
constexpr std::uint8_t kRobberChaseSteps = 50;
// This reach and the next are in the 1/65536 tile units of `fixed_position`: 851968 is 13 tiles,
// 32768 is half a tile.
constexpr std::int64_t kVictimReach = 851968;
constexpr std::int64_t kStealReach = 32768;
// Whole tiles from the robber's home. It limits the victims in find_victim and is also the radius
// of the area searched for paths.
constexpr std::int64_t kRobberRange = 19;
constexpr std::size_t kShortFlight = 12;
constexpr std::uint16_t kLoadPerDisaster = 32;
constexpr std::int32_t kDwellingKind = 13;

// Only walkers on their way back qualify. The chase asks this again at each call, so a victim that
// stops returning is given up.
bool victim_kind(const Walker& w) {
    return (w.kind == WalkerKind::carrier || w.kind == WalkerKind::cart) && w.returning;
}

// Never gives 0, so a walker at work has a wait to run down even when its figure is missing or has
// no work time.
std::uint32_t work_time_of(const assets::FigureType* figure) {
    return figure != nullptr && figure->work_time != 0 ? figure->work_time : 1;
}

}  // namespace

// Starts from the middle of the tile and moves towards the next path tile by the share of the step
// done. At x = 10 with progress 16 of a step of 64 towards x = 11, `done` is 16384 and the result
// 688128 + 16384 = 704512. A walker with no step length or no path left stays at its tile's
// middle, which also keeps the division from dividing by zero.
std::pair<std::int64_t, std::int64_t> fixed_position(const Walker& w) {
    std::int64_t x = std::int64_t{w.pos.x} * 65536 + 32768;
    std::int64_t y = std::int64_t{w.pos.y} * 65536 + 32768;
    if (w.step_length != 0 && w.step < w.path.size()) {
        const TilePos next = w.path[w.step];
        // The part of the step done in 1/65536 of a tile, taken first so that
        // no product overflows; a loaded walker's progress past its step's
        // length counts as the whole step. For a step to a neighbour tile it
        // is what scaling the difference would give.
        const std::int64_t done = std::int64_t{std::min(w.progress, w.step_length)} * 65536 / w.step_length;
        x += (std::int64_t{next.x} - w.pos.x) * done;
        y += (std::int64_t{next.y} - w.pos.y) * done;
    }
    return {x, y};
}

// Approximates the straight distance in whole numbers: the longer side plus 33 percent of the
// shorter, rounded down. Sides of 100 and 50 give 100 + 16 = 116.
std::int64_t octagonal_distance(std::pair<std::int64_t, std::int64_t> a,
                                std::pair<std::int64_t, std::int64_t> b) {
    const std::int64_t dx = std::llabs(a.first - b.first);
    const std::int64_t dy = std::llabs(a.second - b.second);
    return std::max(dx, dy) + std::min(dx, dy) * 33 / 100;
}

// --- robbers ---------------------------------------------------------------------------

void Logistics::spawn_robber(const RobberSpawn& spawn) {
    // The coordinates must be checked before the cast, since a larger value would turn into a
    // negative tile.
    if (spawn.island >= world.islands.size() || spawn.x > 0x7FFFFFFF || spawn.y > 0x7FFFFFFF) return;
    const TilePos at{static_cast<std::int32_t>(spawn.x), static_cast<std::int32_t>(spawn.y)};
    if (!on_map(world.islands[spawn.island].map, at)) return;
    const std::optional<BuildingAt> house = building_at(world, buildings, spawn.island, at);
    if (!house) return;
    const TilePos centre = centre_tile(*house);
    const assets::FigureType* figure = figure_of(kRobberFigure);
    if (figure == nullptr || figure->speed == 0) return;
    // A house has at most one robber at a time. `home` is the building's centre tile, so spawns
    // aimed at different tiles of the same house count as one.
    for (const Pool::Slot& slot : walkers.slots) {
        if (slot.walker && slot.walker->kind == WalkerKind::robber && slot.walker->island == spawn.island &&
            slot.walker->home == centre) {
            return;
        }
    }
    ++robbers_spawned;
    Walker robber;
    robber.kind = WalkerKind::robber;
    robber.island = spawn.island;
    robber.figure = kRobberFigure;
    robber.city = spawn.city;
    robber.home = centre;
    robber.pos = centre;
    robber.wait_ms = kRobberLook;
    robber.phase = 1;
    launch(std::move(robber));
}

// Called when a standing robber's wait is over. Phase 2 means a theft was just made, so it flees;
// otherwise it looks for a victim again, and the thirtieth failed look counted in `waits` ends it.
void Logistics::robber_wait(Handle handle, Walker& robber) {
    if (robber.phase == 2) {
        robber_flee(handle, robber);
        return;
    }
    if (find_victim(robber)) {
        robber_chase(handle, robber);
        return;
    }
    if (++robber.waits >= kRobberLooks) {
        finish(handle, robber);
        return;
    }
    robber.wait_ms = kRobberLook;
}

// Takes the first walker in slot order that passes the tests, not the nearest. The old partner is
// dropped first, so after a failure no stale victim remains.
bool Logistics::find_victim(Walker& robber) {
    robber.partner = kNoWalker;
    const auto at = fixed_position(robber);
    for (std::uint32_t i = 0; i < walkers.slots.size(); ++i) {
        const Pool::Slot& slot = walkers.slots[i];
        if (!slot.walker) continue;
        const Walker& v = *slot.walker;
        if (!victim_kind(v) || v.island != robber.island) continue;
        const IslandMap& map = world.islands[v.island].map;
        if (!on_map(map, v.pos)) continue;
        const MapCell& cell =
            map.cell(static_cast<std::uint32_t>(v.pos.x), static_cast<std::uint32_t>(v.pos.y));
        const assets::BuildingType* type = type_of_cell(buildings, cell);
        // A victim counts only while it stands on a tile open to ground walkers.
        if (type == nullptr || !walkable(*type, cell, WalkClass::ground)) continue;
        if (octagonal_distance(at, fixed_position(v)) > kVictimReach) continue;
        const std::int64_t a = std::llabs(std::int64_t{v.pos.x} - robber.home.x);
        const std::int64_t b = std::llabs(std::int64_t{v.pos.y} - robber.home.y);
        // The distance from home is the longer side plus a quarter of the shorter, in whole tiles.
        // Offsets of 16 and 12 give 19 and pass; 17 and 12 give 20 and fail.
        if (std::max(a, b) + std::min(a, b) / 4 > kRobberRange) continue;
        // Under this rule the victim's home must still be the centre tile of a building there, so
        // walkers whose building is gone are passed over.
        if (world.rule_copy.bugs.robber_victims) {
            const std::optional<BuildingAt> home = building_at(world, buildings, v.island, v.home);
            if (!home || centre_tile(*home) != v.home) continue;
        }
        robber.partner = Handle{i, slot.generation};
        return true;
    }
    return false;
}

// Limits the finder to the tiles around the robber's home. The robber may stand inside a building,
// as it does when it starts, so that footprint is opened or no path could lead out; a road needs
// no opening.
void Logistics::prepare_robber_area(const Walker& robber, const assets::FigureType& figure) {
    const IslandMap& map = world.islands[robber.island].map;
    finder.begin(map, buildings, Catchment{robber.home, static_cast<std::uint8_t>(kRobberRange), 0, 0},
                 WalkClass::ground, figure.speed_type, false);
    const std::optional<BuildingAt> under = building_at(world, buildings, robber.island, robber.pos);
    if (under && under->type->kind != building_kind::kRoad) {
        finder.open_footprint(under->origin, under->width, under->height);
    }
}

// Does one move of the hunt per call: steal if near enough, otherwise plan a single step. The
// victim is looked up by handle each time because it may have gone since the last call.
void Logistics::robber_chase(Handle handle, Walker& robber) {
    Walker* victim = walkers.find(robber.partner);
    if (victim == nullptr || !victim_kind(*victim)) {
        robber.partner = kNoWalker;
        robber_flee(handle, robber);
        return;
    }
    const assets::FigureType* figure = figure_of(robber.figure);
    if (octagonal_distance(fixed_position(robber), fixed_position(*victim)) <= kStealReach) {
        ++thefts;
        // The load is counted before it is cleared, and the partner handle is reset only after
        // `finish` has used it.
        goods_stolen += victim->load;
        victim->load = 0;
        finish(robber.partner, *victim);
        robber.partner = kNoWalker;
        robber.wait_ms = work_time_of(figure);
        robber.phase = 2;
        // Without a path `fixed_position` puts the robber at its tile's middle while it stands for
        // its work time.
        robber.path.clear();
        robber.step = 0;
        return;
    }
    // The counter is the one robber_wait raises, so failed looks use up chase steps: after 10
    // looks the fortieth call that neither steals nor loses the victim gives up.
    if (++robber.waits >= kRobberChaseSteps) {
        robber.partner = kNoWalker;
        robber_flee(handle, robber);
        return;
    }
    if (figure == nullptr) {
        finish(handle, robber);
        return;
    }
    prepare_robber_area(robber, *figure);
    // A victim in mid-step is met on the tile it is entering, not on the one it is leaving.
    const bool stepping = victim->step_length != 0 && victim->step < victim->path.size();
    const TilePos target = stepping ? victim->path[victim->step] : victim->pos;
    if (robber.pos == target) {
        robber.wait_ms = 1;
        return;
    }
    finder.set(target, PathFinder::Cell::goal, PathFinder::kNeutralFactor);
    const std::optional<TilePos> found =
        finder.search(robber.pos, [&](TilePos tile) { return tile == target; });
    if (found && finder.path_to(target, path_) && !path_.empty()) {
        path_.resize(1);  // one tile at a time: the victim moves on
        adopt_path(robber);
        robber.step = 0;
        robber.phase = 1;
        return;
    }
    robber.partner = kNoWalker;
    robber_flee(handle, robber);
}

void Logistics::robber_flee(Handle handle, Walker& robber) {
    robber.returning = true;
    // Phase 2 is set only by a theft, so a robber with loot leaves in phase 0 and one that gave up
    // in phase 1. The old phase must be read here, before it is replaced.
    robber.phase = robber.phase == 2 ? 0 : 1;
    robber.wait_ms = 0;
    const assets::FigureType* figure = figure_of(robber.figure);
    if (figure == nullptr) {
        finish(handle, robber);
        return;
    }
    prepare_robber_area(robber, *figure);
    const IslandMap& map = world.islands[robber.island].map;
    const std::uint64_t cells = std::uint64_t{finder.width()} * finder.height();
    // Every dwelling tile of the robber's city within the area becomes a goal, and the search
    // takes the first one it reaches. Tiles of the area can lie off the map, hence the test before
    // the cell is read.
    for (std::uint64_t i = 0; i < cells; ++i) {
        const TilePos tile = finder.tile_of(static_cast<std::uint32_t>(i));
        if (!on_map(map, tile)) continue;
        const MapCell& cell =
            map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
        const assets::BuildingType* type = type_of_cell(buildings, cell);
        if (type != nullptr && type->production_kind == kDwellingKind && cell.city == robber.city) {
            finder.set(tile, PathFinder::Cell::goal, PathFinder::kNeutralFactor);
        }
    }
    robber.path.clear();
    robber.step = 0;
    TilePos goal;
    // With no dwelling in reach the robber has nowhere to run and is ended on the spot.
    if (!finder.start_search(robber.pos) || !finder.next_goal(goal) || !finder.path_to(goal, path_) ||
        path_.empty()) {
        finish(handle, robber);
        return;
    }
    // Under this rule a flight stops after 12 steps, even short of the dwelling.
    if (world.rule_copy.bugs.robber_flight && path_.size() > kShortFlight) path_.resize(kShortFlight);
    adopt_path(robber);
}

// --- doctors and fire fighters ------------------------------------------------------------

bool Logistics::find_disaster(Walker& responder, const BuildingAt& home, const assets::FigureType& figure) {
    prepare_area(responder, home, figure, false);
    // The responder may be standing in its own building or in one it has just treated, and must be
    // able to walk out.
    if (const std::optional<BuildingAt> under =
            building_at(world, buildings, responder.island, responder.pos)) {
        finder.open_footprint(under->origin, under->width, under->height);
    }
    const std::uint8_t wanted = responder.kind == WalkerKind::doctor ? Disaster::plague : Disaster::fire;
    const IslandMap& map = world.islands[responder.island].map;
    bool any = false;
    for (const Disaster& d : world.disasters) {
        if (d.island != responder.island || d.kind != wanted) continue;
        const TilePos tile{d.x, d.y};
        if (!on_map(map, tile) || map.cell(d.x, d.y).city != responder.city) continue;
        const std::optional<BuildingAt> b = building_at(world, buildings, responder.island, tile);
        if (!b) continue;
        // A building on the edge of the area is still a target through the tiles that lie inside
        // it.
        for (std::uint32_t dy = 0; dy < b->height; ++dy) {
            for (std::uint32_t dx = 0; dx < b->width; ++dx) {
                const TilePos cell{b->origin.x + static_cast<std::int32_t>(dx),
                                   b->origin.y + static_cast<std::int32_t>(dy)};
                if (finder.inside(cell)) {
                    finder.set(cell, PathFinder::Cell::goal, PathFinder::kNeutralFactor);
                    any = true;
                }
            }
        }
    }
    TilePos goal;
    if (!any || !finder.start_search(responder.pos) || !finder.next_goal(goal) ||
        !finder.path_to(goal, path_)) {
        return false;
    }
    // The goal can be any tile of the building, so its origin is stored as the name of the
    // disaster for responder_done.
    const std::optional<BuildingAt> target = building_at(world, buildings, responder.island, goal);
    if (!target) return false;
    // A fire fighter stops beside the burning building.
    if (responder.kind == WalkerKind::firefighter && !path_.empty()) path_.pop_back();
    adopt_path(responder);
    responder.disaster = target->origin;
    responder.step = 0;
    responder.returning = false;
    responder.phase = 0;
    return true;
}

// Starts the work on arrival. A fire fighter stands outside the building and so is turned towards
// its centre.
void Logistics::begin_response(Walker& responder) {
    if (responder.kind == WalkerKind::firefighter && responder.disaster) {
        if (const std::optional<BuildingAt> b =
                building_at(world, buildings, responder.island, *responder.disaster)) {
            responder.direction = direction_between(responder.pos, centre_tile(*b));
        }
    }
    responder.wait_ms = work_time_of(figure_of(responder.figure));
    responder.phase = 2;
}

void Logistics::responder_done(Handle handle, Walker& responder) {
    const bool doctor = responder.kind == WalkerKind::doctor;
    if (responder.disaster) {
        // Only a disaster that was really ended adds to the load and the totals.
        if (end_disaster(world, responder.island, *responder.disaster,
                         doctor ? Disaster::plague : Disaster::fire, &disaster_events)) {
            responder.load = added16(responder.load, kLoadPerDisaster);
            ++(doctor ? plagues_cured : fires_put_out);
        }
        responder.disaster.reset();
    }
    responder.phase = 0;
    const std::optional<BuildingAt> b = building_of(responder.production);
    const assets::FigureType* figure = figure_of(responder.figure);
    // The load limits the round: with a max_carry of 64, two ended disasters bring it to 64 and
    // the responder turns home. It also turns home when its building is gone or nothing more is
    // found.
    if (b && figure != nullptr && responder.load < figure->max_carry &&
        find_disaster(responder, *b, *figure)) {
        return;
    }
    if (!plan_home(responder)) {
        finish(handle, responder);
    }
}

}  // namespace tavro::sim
