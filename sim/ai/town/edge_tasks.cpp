// The build tasks whose building stands at the edge of the land: mines
// against a mountain, fishers and shipyards on the coast. Besides the slot
// protocol they lay the road to the site, fall back to a walk over open
// ground when the roads' segments lead nowhere, try several placements of a
// mine, replace a small yard by a large one and keep the player's record of
// its yard. The mine searches live here too: probes from the segments, then
// the island scanned a few rows a step.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/island_cells.h"
#include "sim/ai/town/site_search.h"
#include "sim/ai/town/town_types.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace edge {

constexpr std::uint8_t kShipyardSlot = 25;
constexpr std::uint8_t kFisherSlot = 31;
constexpr std::uint32_t kLargeYard = 22111;
constexpr std::uint32_t kSmallYard = 22115;
// This and the next value go into the slot's built count, where shipyard_choice takes a 1 for a
// small yard that may grow.
constexpr std::uint16_t kLargeBuilt = 2;
constexpr std::uint16_t kSmallBuilt = 1;
constexpr int kFisherArm = 7;

// The mine probes: four positions a call, slopes fewer than 7 cells away.
constexpr int kMineProbes = 4;
constexpr int kProbeReach = 7;
// A probe scores 128 less 16 a step, so even a walk of 7 steps keeps 128 - 112 = 16 and stays
// above zero, which is what counts as a find.
constexpr std::int32_t kProbeTop = 128;
constexpr std::int32_t kProbeStep = 16;
// The island scan: eight rows a call, slopes fewer than 13 cells away.
constexpr std::int64_t kScanRows = 8;
constexpr int kScanReach = 13;
constexpr std::int32_t kScanTop = 112;
constexpr std::int32_t kScanStep = 8;
// The mine path's walk over open ground.
constexpr std::int32_t kMinePathSteps = 23;

// Marks of the parent table: -2 is a cell not reached yet, -1 a road cell where the walk began.
// Both are negative, so following parents while they are 0 or more stops at the road.
constexpr std::int32_t kNoCell = -2;
constexpr std::int32_t kStart = -1;

// Where a large yard goes when the small one's place refuses it.
constexpr std::array<Point, 4> kUpgradeTries = {{{0, 0}, {-1, 0}, {0, -1}, {-1, -1}}};

}  // namespace edge

// A placement of a mine round its slope cell.
struct MineTry {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint8_t rotation = 0;
};
// The placements tried, in order.
constexpr std::array<MineTry, 6> kMineTries = {
    {{0, 0, 0}, {-1, 0, 1}, {0, -1, 0}, {0, 0, 1}, {0, -1, 1}, {-1, 0, 0}}};

}  // namespace

// --- the mine searches -------------------------------------------------------------

bool Engine::mine_probe(AiPlayer& p, std::uint8_t ware, std::uint8_t direction) {
    Search& s = p.search;
    const std::uint8_t d = direction & 3;
    // The way back and the two sides, but not the way ahead, which lies along the segment. For
    // direction 1 these are 3, 2 and 0.
    const std::array<std::uint8_t, 3> probes = {static_cast<std::uint8_t>(d ^ 2),
                                                static_cast<std::uint8_t>((d + 1) & 3),
                                                static_cast<std::uint8_t>((d + 3) & 3)};
    for (const std::uint8_t k : probes) {
        int x2 = 0;
        int y2 = 0;
        // The walk begins on the neighbouring cell, since the position itself lies on the segment.
        const std::uint32_t r = mountain_walk(p, s.x + kStep[k].dx, s.y + kStep[k].dy, k, ware, &x2, &y2,
                                              edge::kProbeReach, true, true);
        // The comparison is unsigned, and a result beyond the reach counts as no find.
        if (r > static_cast<std::uint32_t>(edge::kProbeReach)) continue;
        const auto steps = static_cast<std::int32_t>(r);
        // The first direction that reaches a slope is taken, without comparing it with the others.
        s.best_score = edge::kProbeTop - edge::kProbeStep * steps;
        s.best_x = s.x;
        s.best_y = s.y;
        s.end_x = x2;
        s.end_y = y2;
        s.turned = k;
        // The mine searches use this field for the number of walk steps, which task_mine reads as
        // the length of the road to lay.
        s.market_distance = steps;
        return true;
    }
    return false;
}

// Returns true when the search is over, with or without a find, and false when it wants another
// call. The position, the cells left and the segment live in the search record, so the next call
// goes on where this one stopped.
bool Engine::search_mine(AiPlayer& p, std::uint8_t ware) {
    Search& s = p.search;
    for (int n = 0; n < edge::kMineProbes; ++n) {
        // After the last segment the classic rules end the search; otherwise the island scan takes
        // over, call by call.
        if (!site::walking(p)) return classic() || search_mine_wide(p, ware);
        const Segment& segment = site::segment_of(p);
        if (mine_probe(p, ware, segment.kind)) return true;
        if (s.left > 0) {
            --s.left;
            s.x += segment.dx;
            s.y += segment.dy;
            continue;
        }
        // The segment is used up. The first cell of the next one is loaded here and probed on the
        // next round, which may fall in the next call.
        ++s.segment;
        if (!site::walking(p)) continue;
        const Segment& next = site::segment_of(p);
        s.x = static_cast<std::int32_t>(next.x0);
        s.y = static_cast<std::int32_t>(next.y0);
        s.left = static_cast<std::int32_t>(next.length);
    }
    return false;
}

bool Engine::search_mine_wide(AiPlayer& p, std::uint8_t ware) {
    Search& s = p.search;
    const IslandTiles& cells = island_tiles(p.city_island);
    const std::int64_t width = cells.width;
    // An island without width has no rows, which also avoids dividing by zero; the scan then ends
    // at once.
    const std::int64_t height = width == 0 ? 0 : static_cast<std::int64_t>(cells.tiles.size()) / width;
    const std::int64_t first = std::max<std::int64_t>(s.progress, 0);
    // Eight rows a call: with progress at 8 on an island of 20 rows this call takes rows 8 to 15,
    // and the next one takes 16 to 19 and finishes.
    const std::int64_t end = std::min(first + edge::kScanRows, height);
    const auto take = [&s](std::uint32_t r, int x2, int y2) {
        const auto steps = static_cast<std::int32_t>(r);
        // The lower bound of 1 keeps a find above zero whatever the distance, as later tests take
        // a score of zero or less for no find.
        s.best_score = std::max(1, edge::kScanTop - edge::kScanStep * steps);
        s.end_x = x2;
        s.end_y = y2;
        s.market_distance = steps;
    };
    for (std::int64_t y = first; y < end; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            const Tile& t = cell_at(cells, x, y);
            if (!own_tile(t, p) || !town_kind::road_or_bridge(t.kind)) continue;
            for (std::uint8_t d = 0; d < 4; ++d) {
                int x2 = 0;
                int y2 = 0;
                const std::uint32_t r =
                    mountain_walk(p, static_cast<int>(x) + kStep[d].dx, static_cast<int>(y) + kStep[d].dy, d,
                                  ware, &x2, &y2, edge::kScanReach, true, false);
                if (r == kNoWalk) continue;
                // Only a strictly shorter walk replaces the best one, so among equals the first
                // found stays. The score is tested first because the distance means nothing before
                // there is a find.
                if (s.best_score > 0 && static_cast<std::int64_t>(r) >= s.market_distance) continue;
                take(r, x2, y2);
                s.best_x = static_cast<std::int32_t>(x);
                s.best_y = static_cast<std::int32_t>(y);
                s.turned = d;
            }
        }
    }
    // Keeps the progress from moving back if it already lies beyond the last row.
    s.progress = static_cast<std::int32_t>(std::max(end, first));
    if (end < height) return false;
    if (s.best_score > 0) {
        // The scan walked with the last argument false, so the winner is walked once more with it
        // set to true, as mine_probe does. Calls may have passed since the slope was found; if the
        // walk fails now, the score drops to 0 and the scan ends without a find.
        const Step step = kStep[s.turned & 3];
        int x2 = 0;
        int y2 = 0;
        const std::uint32_t r =
            mountain_walk(p, s.best_x + step.dx, s.best_y + step.dy, static_cast<std::uint8_t>(s.turned & 3),
                          ware, &x2, &y2, edge::kScanReach, true, true);
        if (r == kNoWalk) {
            s.best_score = 0;
        } else {
            take(r, x2, y2);
        }
    }
    return true;
}

// Walks breadth first from all of the player's road cells in the city at once, over open ground,
// until a cell borders a slope fit for the mine. The first hit is thus among the nearest. On
// success road gains the tiles to pave and the search record the place of the mine.
bool Engine::mine_path(AiPlayer& p, std::uint8_t ware, std::vector<BuildItem>& road) {
    const IslandTiles& cells = island_tiles(p.city_island);
    const std::int64_t width = cells.width;
    if (width < 1 || cells.tiles.empty()) return false;
    GroundWalk& walk = ground;
    walk.width = static_cast<std::int32_t>(width);
    walk.parent.assign(cells.tiles.size(), edge::kNoCell);
    walk.steps.assign(cells.tiles.size(), 0);
    walk.queue.clear();
    // Road cells go in with 0 steps and the start mark. Every cell reached later points back to
    // the one before it.
    for (std::size_t index = 0; index < cells.tiles.size(); ++index) {
        const Tile& t = cells.tiles[index];
        if (own_tile(t, p) && town_kind::road_or_bridge(t.kind)) {
            walk.parent[index] = edge::kStart;
            walk.queue.push_back(static_cast<std::int32_t>(index));
        }
    }
    // The queue grows while it is read, so it is followed by index; an iterator could be left
    // dangling by push_back.
    for (std::size_t head = 0; head < walk.queue.size(); ++head) {
        const std::int32_t at = walk.queue[head];
        const std::int32_t steps = walk.steps[static_cast<std::size_t>(at)];
        // A cell 23 steps out is still looked at, one of 24 is not, so the road has at most 23
        // tiles.
        if (steps > edge::kMinePathSteps) continue;
        const std::int64_t x = at % width;
        const std::int64_t y = at / width;
        for (std::uint8_t d = 0; d < 4; ++d) {
            const std::int64_t nx = x + kStep[d].dx;
            const std::int64_t ny = y + kStep[d].dy;
            const Tile& n = cell_at(cells, nx, ny);
            // The neighbour may lie off the island. Its index is computed only after this test,
            // which has to turn such cells away.
            if (!own_tile(n, p)) continue;
            if (n.kind == town_kind::kSlope) {
                int x2 = 0;
                int y2 = 0;
                const auto sx = static_cast<int>(nx);
                const auto sy = static_cast<int>(ny);
                // Just a result of 0 will do, meaning that no further steps are needed from this
                // slope cell. The call after it repeats the walk with the last argument true.
                if (mountain_walk(p, sx, sy, d, ware, &x2, &y2, 1, true, false) != 0) continue;
                mountain_walk(p, sx, sy, d, ware, &x2, &y2, 1, true, true);
                const std::size_t first = road.size();
                // Follows the parents back to the road and leaves out the road cell itself. If the
                // slope borders the road directly, no tile is added and the caller has nothing to
                // build.
                for (std::int32_t c = at; walk.parent[static_cast<std::size_t>(c)] >= 0;
                     c = walk.parent[static_cast<std::size_t>(c)]) {
                    road.push_back(item_at(site::kDirtRoad, static_cast<std::int32_t>(c % width),
                                           static_cast<std::int32_t>(c / width), 0));
                }
                // The tiles were gathered from the mine to the road; reversing them lets the road
                // grow out from the existing one. Only the part added here is turned, whatever
                // road held before.
                std::reverse(road.begin() + static_cast<std::ptrdiff_t>(first), road.end());
                Search& s = p.search;
                // Any positive score would do to mark the find. The distance is 0 because the road
                // is handed over as tiles, not as a straight line.
                s.best_score = 1;
                s.end_x = x2;
                s.end_y = y2;
                s.turned = d;
                s.market_distance = 0;
                return true;
            }
            const auto next = static_cast<std::size_t>(ny * width + nx);
            // Marking a cell when it enters the queue keeps it from being entered twice, and the
            // first way to reach it is also a shortest one.
            if (town_kind::open_ground(n.kind) && walk.parent[next] == edge::kNoCell) {
                walk.parent[next] = at;
                walk.steps[next] = steps + 1;
                walk.queue.push_back(static_cast<std::int32_t>(next));
            }
        }
    }
    return false;
}

// --- the mine task -------------------------------------------------------------------

void Engine::task_mine(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* mine = buildings.by_id(s.building);
    // The building is unknown, so the search is closed as finished instead of being repeated with
    // nothing to look for.
    if (mine == nullptr) {
        finish_search(p, true);
        return;
    }
    const std::uint8_t ware = mine->ware;
    // The search takes several calls, and the task goes no further until finish_search reports its
    // end.
    if (!finish_search(p, search_mine(p, ware))) return;
    const std::uint8_t slot = s.slot;
    const std::int32_t road_x = s.best_x;
    const std::int32_t road_y = s.best_y;
    const std::int32_t length = s.market_distance;
    const auto direction = static_cast<std::uint8_t>(s.turned & 3);
    log(p, "mine search ware %u: best %d at %d,%d segments %zu", unsigned{ware}, s.best_score, s.end_x,
        s.end_y, p.segments.size());
    bool straight_road = true;
    if (s.best_score <= 0) {
        std::vector<BuildItem> road;
        if (classic() || !mine_path(p, ware, road)) {
            slot_fail(p, slot);
            return;
        }
        if (!road.empty()) {
            log(p, "mine road of %zu tiles to %d,%d", road.size(), s.end_x, s.end_y);
            build(p, std::move(road), false);
            straight_road = false;
        }
    }
    if (straight_road && length > 0) {
        // The search stores the road cell it started from, so paving begins one cell beyond it in
        // the direction of the walk.
        road_line(p, road_x + kStep[direction].dx, road_y + kStep[direction].dy, length, direction, false);
    }
    const assets::BuildingType* placed = buildings.by_id(s.building);
    if (placed == nullptr) return;
    bool built = false;
    // Placements are first planned, and the first one the plan accepts is the one built. If that
    // build fails the loop still ends, and the mine counts as failed without trying the rest.
    for (const MineTry& t : kMineTries) {
        const PlannedBuild* planned =
            plan_item(p, placed->id, s.end_x + t.dx, s.end_y + t.dy, t.rotation, false);
        if (planned == nullptr || planned->refusal != BuildRefusal::ok) continue;
        built = build(p, {item_at(placed->id, s.end_x + t.dx, s.end_y + t.dy, t.rotation)}, false) > 0;
        break;
    }
    log(p, "mine at %d,%d: %s", s.end_x, s.end_y, built ? "built" : "failed");
    if (!built) {
        slot_fail(p, slot);
        return;
    }
    slot_built(p, slot);
    slot_ok(p, slot);
    market_cleared(p);
    p.layout_done = false;
}

// --- the fisher task -----------------------------------------------------------------

void Engine::task_fisher(AiPlayer& p) {
    if (!finish_search(p, search_fisher(p))) return;
    Search& s = p.search;
    const assets::BuildingType* fisher = buildings.by_id(s.building);
    if (fisher == nullptr) return;
    const CityPlan* plan = existing_plan(p);
    // Read before anything is built, since slot_built below belongs to the new fisher.
    const bool first = plan != nullptr && plan->slots[edge::kFisherSlot].built == 0;
    if (s.best_score < 1) {
        std::vector<BuildItem> road;
        // The walk over open ground comes last in the condition because it is the costly part. It
        // is made just for a city's first fisher, and not for pirates or under the classic rules.
        if (classic() || p.pirate || !first || !fisher_path(p, *fisher, road)) {
            slot_fail(p, edge::kFisherSlot);
            return;
        }
        if (!road.empty()) {
            log(p, "fisher road of %zu tiles to %d,%d", road.size(), s.best_x, s.best_y);
            build(p, std::move(road), false);
        }
    }
    if (build(p, {item_at(fisher->id, s.best_x, s.best_y, 0)}, true) == 0) {
        slot_fail(p, edge::kFisherSlot);
        return;
    }
    // Here the field holds the index of the segment beside the site, not a distance as in the mine
    // search. A negative or outdated index is skipped, and the fisher then stands without this
    // extra road.
    if (s.market_distance >= 0 && static_cast<std::size_t>(s.market_distance) < p.segments.size()) {
        const Segment& segment = p.segments[static_cast<std::size_t>(s.market_distance)];
        const std::uint8_t v = segment.kind & 3;
        auto sx = static_cast<std::int32_t>(segment.x0);
        auto sy = static_cast<std::int32_t>(segment.y0);
        // With progress set, the road starts one cell before the segment's first one: v ^ 2 is the
        // direction opposite to v.
        if (s.progress != 0) {
            sx += kStep[v ^ 2].dx;
            sy += kStep[v ^ 2].dy;
        }
        road_three(p, sx, sy, v, edge::kFisherArm, edge::kFisherArm, edge::kFisherArm, false);
    }
    slot_built(p, edge::kFisherSlot);
    slot_ok(p, edge::kFisherSlot);
    market_cleared(p);
}

// --- the shipyard tasks --------------------------------------------------------------

void Engine::join_yard(AiPlayer& p, int x, int y) {
    if (classic()) return;
    // The yard is looked up on the map because the roads must go round its real origin and size,
    // and because the given place might belong to another city.
    const std::optional<BuildingAt> at = building_at(world, buildings, p.city_island, TilePos{x, y});
    if (!at || at->city != p.city_number) return;
    join_roads(p, at->origin.x, at->origin.y, static_cast<int>(at->width), static_cast<int>(at->height));
}

// Pulls down the recorded small yard when a large one has been found another place, and returns
// true only if it did so. It reads yard_x and yard_y, so it must run before the new position is
// written there.
bool Engine::replace_small_yard(AiPlayer& p, const assets::BuildingType& yard) {
    const Search& s = p.search;
    if (classic() || yard.id != edge::kLargeYard || !p.has_yard || p.yard_island != p.city_island ||
        s.best_score <= 0 || (s.best_x == p.yard_x && s.best_y == p.yard_y)) {
        return false;
    }
    const std::optional<BuildingAt> at =
        building_at(world, buildings, p.city_island, TilePos{std::int32_t{p.yard_x}, std::int32_t{p.yard_y}});
    // The record may be out of date: unless a small yard of this city still stands there, nothing
    // is demolished.
    if (!at || at->city != p.city_number || at->type->id != edge::kSmallYard) return false;
    log(p, "city %u/%u: big yard at %d,%d replaces the small one at %d,%d", unsigned{p.city_island},
        unsigned{p.city_number}, s.best_x, s.best_y, int{p.yard_x}, int{p.yard_y});
    demolish_tile(p, p.yard_x, p.yard_y);
    return true;
}

void Engine::task_shipyard(AiPlayer& p) {
    if (!finish_search(p, search_shipyard(p))) return;
    Search& s = p.search;
    const assets::BuildingType* yard = buildings.by_id(s.building);
    std::uint32_t refused = 0;
    // Reads the count of refused sites and sets it back to 0 in one step, so each refusal is
    // reported once.
    if (p.player < yard_misses.size()) refused = std::exchange(yard_misses[p.player], 0);
    if (refused != 0 && existing_plan(p) != nullptr) {
        log(p, "city %u/%u: %u yard sites refused, no store in the carriers' reach%s",
            unsigned{p.city_island}, unsigned{p.city_number}, refused,
            s.best_score < 1 ? ", no site left" : "");
    }
    if (existing_plan(p) == nullptr || yard == nullptr) return;
    // Demolishing first pays only when the rules give something back.
    const bool demolished = refund_percentage(sim.rules) > 0 && replace_small_yard(p, *yard);
    // The site may have been taken since the search, so the count that build returns decides
    // between success and the failure path below.
    if (s.best_score > 0 && build(p, {item_at(yard->id, s.best_x, s.best_y, 0)}, false) > 0) {
        if (s.aux_x >= 0 && s.market_distance > 0)
            road_line(p, s.aux_x, s.aux_y, s.market_distance, static_cast<std::uint8_t>(s.turned & 3), false);
        if (rivals()) join_yard(p, s.best_x, s.best_y);
        // If the small yard was not pulled down beforehand, it goes now that the new one stands,
        // so a failed build would have left the old yard in place.
        if (!demolished) replace_small_yard(p, *yard);
        // Fetched anew after the building calls instead of keeping an earlier pointer.
        CityPlan* plan = existing_plan(p);
        if (plan != nullptr)
            plan->slots[edge::kShipyardSlot].built =
                yard->id == edge::kLargeYard ? edge::kLargeBuilt : edge::kSmallBuilt;
        p.built_slots[edge::kShipyardSlot] = true;
        p.has_yard = true;
        p.yard_island = p.city_island;
        p.yard_x = static_cast<std::uint16_t>(s.best_x);
        p.yard_y = static_cast<std::uint16_t>(s.best_y);
        slot_ok(p, edge::kShipyardSlot);
        market_cleared(p);
        return;
    }
    CityPlan* plan = existing_plan(p);
    if (plan == nullptr) return;
    // The old yard is gone and no new one has come, so both records must say so; otherwise the
    // player would count on a yard that no longer stands.
    if (demolished) {
        p.has_yard = false;
        plan->slots[edge::kShipyardSlot].built = 0;
    }
    // Logged before slot_fail runs, hence the added 1 for the present try.
    log(p, "city %u/%u: %s for building %u (try %u)", unsigned{plan->island}, unsigned{plan->number},
        s.best_score < 1 ? "no shipyard site" : "shipyard not built", yard->id,
        unsigned{plan->slots[edge::kShipyardSlot].fails} + 1);
    slot_fail(p, edge::kShipyardSlot);
}

// Replaces the small yard on or beside its own ground, so there is no site to search and the
// search is closed at once.
void Engine::task_shipyard_upgrade(AiPlayer& p) {
    finish_search(p, true);
    const assets::BuildingType* large = buildings.by_id(edge::kLargeYard);
    if (existing_plan(p) == nullptr || large == nullptr || !p.has_yard || p.yard_island != p.city_island)
        return;
    const std::int32_t a = p.yard_x;
    const std::int32_t b = p.yard_y;
    // The old yard has to go first because the new one overlaps its ground. From here until a
    // build succeeds the player is recorded as having no yard.
    demolish_tile(p, a, b);
    p.has_yard = false;
    std::optional<Point> built;
    // For a yard at 40,60 the tries are 40,60, then 39,60, then 40,59 and last 39,59. The first
    // that builds ends the loop.
    for (const Point& d : edge::kUpgradeTries) {
        if (build(p, {item_at(large->id, a + d.x, b + d.y, 0)}, false) > 0) {
            built = Point{a + d.x, b + d.y};
            break;
        }
    }
    CityPlan* plan = existing_plan(p);
    if (plan == nullptr) return;
    if (!built) {
        // The yard is gone: the needs plan one again.
        plan->slots[edge::kShipyardSlot].built = 0;
        slot_fail(p, edge::kShipyardSlot);
        return;
    }
    if (rivals()) join_yard(p, built->x, built->y);
    // The plan is looked up again after the roads are joined, and the yard is recorded for the
    // player even if there is no plan any more.
    plan = existing_plan(p);
    if (plan != nullptr) plan->slots[edge::kShipyardSlot].built = edge::kLargeBuilt;
    p.has_yard = true;
    p.yard_island = p.city_island;
    p.yard_x = static_cast<std::uint16_t>(built->x);
    p.yard_y = static_cast<std::uint16_t>(built->y);
    slot_ok(p, edge::kShipyardSlot);
}

}  // namespace tavro::sim::ai
