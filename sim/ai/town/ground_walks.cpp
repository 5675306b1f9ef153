// The walks over open ground from a town's roads: to a market site that
// claims land towards a target, to a farm site, to a hillside for a mine,
// and to a building the road net does not reach yet; the road is laid along
// the walked path. The mine searches along the segments and over the
// island's rows live here too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "sim/ai/town/site_search.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::int32_t kOffWalk = -2;
constexpr std::int32_t kRoadNet = -1;
// The farthest a cell of the ground walk is expanded from, and of the mine
// and joining walks.
constexpr std::int32_t kWalkReach = 39;
constexpr std::int32_t kShortReach = 23;
constexpr std::uint8_t kMarketSlot = 8;
constexpr std::uint32_t kClaimMarket = 20809;
constexpr std::int32_t kPathFarmRings = 13;
constexpr std::int32_t kLeastGrainFields = 9;
constexpr std::int32_t kLeastFields = 19;

// The island as the walks read it: its tiles, row by row.
struct Grid {
    const Tile* tiles = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t city = 0;

    const Tile& at(std::int32_t index) const { return tiles[static_cast<std::size_t>(index)]; }
    bool own(const Tile& t) const { return t.type != nullptr && t.city == city; }
    // The index of the neighbour in the direction, -1 off the map.
    std::int32_t next(std::int32_t index, std::uint8_t direction) const {
        const Step step = kStep[direction & 3];
        const std::int32_t x = index % width + step.dx;
        const std::int32_t y = index / width + step.dy;
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        return y * width + x;
    }
};

// The grid of the player's island; empty without one.
Grid grid_of(const Engine& engine, const World& world, const AiPlayer& p) {
    Grid g;
    g.city = p.city_number;
    if (p.city_island >= world.islands.size()) return g;
    const IslandMap& map = world.islands[p.city_island].map;
    if (map.width == 0 || map.height == 0) return g;
    const Engine::IslandTiles& cells = engine.island_tiles(p.city_island);
    g.tiles = cells.tiles.data();
    g.width = static_cast<std::int32_t>(map.width);
    g.height = static_cast<std::int32_t>(map.height);
    return g;
}

// The walk's start: every road and bridge tile of the city, row by row.
void seed_walk(const Grid& g, Engine::GroundWalk& walk) {
    const auto cells = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
    walk.width = g.width;
    walk.parent.assign(cells, kOffWalk);
    walk.steps.assign(cells, 0);
    walk.queue.clear();
    walk.queue.reserve(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        const Tile& t = g.tiles[i];
        if (g.own(t) && town_kind::road_or_bridge(t.kind)) {
            walk.parent[i] = kRoadNet;
            walk.queue.push_back(static_cast<std::int32_t>(i));
        }
    }
}

// Reaches the neighbour from the cell when it is forest, ground or ruin of
// the city that the walk has not reached yet.
bool reach_cell(const Grid& g, Engine::GroundWalk& walk, std::int32_t from, std::int32_t to) {
    const auto i = static_cast<std::size_t>(to);
    if (walk.parent[i] != kOffWalk) return false;
    const Tile& t = g.at(to);
    if (!g.own(t) || !town_kind::open_ground(t.kind)) return false;
    walk.parent[i] = from;
    walk.steps[i] = walk.steps[static_cast<std::size_t>(from)] + 1;
    walk.queue.push_back(to);
    return true;
}

// One cell taken from the queue: visited, then its neighbours reached in
// direction order while it lies within the reach.
template <typename Visit>
void expand_walk(const Grid& g, Engine::GroundWalk& walk, std::int32_t index, Visit& visit) {
    visit(index, index % g.width, index / g.width);
    if (walk.steps[static_cast<std::size_t>(index)] > kWalkReach) return;
    for (std::uint8_t d = 0; d < 4; ++d) {
        const std::int32_t n = g.next(index, d);
        if (n >= 0) reach_cell(g, walk, index, n);
    }
}

template <typename Visit>
bool run_walk(const Grid& g, Engine::GroundWalk& walk, Visit&& visit) {
    if (g.tiles == nullptr) return false;
    seed_walk(g, walk);
    // The queue never grows past its reserve: each cell joins it once.
    for (std::size_t head = 0; head < walk.queue.size(); ++head)
        expand_walk(g, walk, walk.queue[head], visit);
    return true;
}

// The octile distance the claim weighs footprints by.
std::int32_t claim_distance(std::int64_t dx, std::int64_t dy) {
    const std::int64_t ax = std::llabs(dx);
    const std::int64_t ay = std::llabs(dy);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(ax, ay) + std::min(ax, ay) / 2, 1 << 30));
}

// The four footprints of w by h beside the cell: east, west, south, north.
std::array<Point, 4> beside(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {{{x + 1, y - h / 2}, {x - w, y - h / 2}, {x - w / 2, y + 1}, {x - w / 2, y - h}}};
}

}  // namespace

struct Engine::ClaimPick {
    const assets::BuildingType* market = nullptr;
    std::int32_t tx = 0;
    std::int32_t ty = 0;
    std::int32_t distance = 0;  // the best so far; a footprint must come closer
    std::int32_t cell = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t rotation = 0;
};

struct Engine::FarmPick {
    const assets::BuildingType* type = nullptr;
    bool grain = false;
    bool zone_mode = false;
    bool has_zone = false;
    TownZone zone;
    std::int32_t slack = 0;
    std::int32_t least = kLeastFields;
    std::int32_t score = 0;
    std::int32_t cell = -1;
    site::Footprint footprint;
};

// --- the walk --------------------------------------------------------------------

bool Engine::GroundWalk::crosses(int index, int x, int y, int w, int h) const {
    if (width <= 0) return false;
    const auto cells = static_cast<std::int64_t>(parent.size());
    std::int64_t i = index;
    // A path is never longer than the walk's cells; the bound keeps a
    // damaged chain from looping.
    for (std::int64_t guard = 0; i >= 0 && i < cells && guard <= cells; ++guard) {
        const std::int64_t cx = i % width;
        const std::int64_t cy = i / width;
        if (cx >= x && cx < std::int64_t{x} + w && cy >= y && cy < std::int64_t{y} + h) return true;
        i = parent[static_cast<std::size_t>(i)];
    }
    return false;
}

void Engine::GroundWalk::road_into(int index, std::vector<BuildItem>& items) const {
    items.clear();
    const auto cells = static_cast<std::int64_t>(parent.size());
    if (width <= 0 || index < 0 || index >= cells) return;
    std::int64_t i = index;
    while (i >= 0 && i < cells && parent[static_cast<std::size_t>(i)] >= 0 &&
           static_cast<std::int64_t>(items.size()) < cells) {
        items.push_back(item_at(site::kDirtRoad, static_cast<std::int32_t>(i % width),
                                static_cast<std::int32_t>(i / width), 0));
        i = parent[static_cast<std::size_t>(i)];
    }
    // A chain that does not end on a road tile leads nowhere.
    if (i < 0 || i >= cells || parent[static_cast<std::size_t>(i)] != kRoadNet) {
        items.clear();
        return;
    }
    std::reverse(items.begin(), items.end());
}

std::vector<BuildItem> Engine::GroundWalk::road_to(int index) const {
    std::vector<BuildItem> items;
    road_into(index, items);
    return items;
}

bool Engine::walk_ground(AiPlayer& p, GroundWalk& walk,
                         const std::function<void(int index, int x, int y)>& visit) {
    return run_walk(grid_of(*this, world, p), walk, [&visit](int index, int x, int y) {
        if (visit) visit(index, x, y);
    });
}

// --- the market claim ------------------------------------------------------------------

void Engine::try_claim_footprints(AiPlayer& p, ClaimPick& pick, int index, int x, int y) {
    const assets::BuildingType& market = *pick.market;
    const auto width = static_cast<std::int32_t>(market.size_x);
    const auto height = static_cast<std::int32_t>(market.size_y);
    const std::array<std::pair<std::int32_t, std::int32_t>, 2> turns = {{{width, height}, {height, width}}};
    for (const auto& [w, h] : turns) {
        for (const Point& corner : beside(x, y, w, h)) {
            const std::int32_t d = claim_distance(std::int64_t{corner.x} + w / 2 - pick.tx,
                                                  std::int64_t{corner.y} + h / 2 - pick.ty);
            if (d >= pick.distance) continue;
            if (!inside(p.city_island, corner.x, corner.y) ||
                !inside(p.city_island, corner.x + w - 1, corner.y + h - 1)) {
                continue;
            }
            if (!can_place(p, market, corner.x, corner.y, w, h)) continue;
            // A market on its own road's path would cut the road off.
            if (ground.crosses(index, corner.x, corner.y, w, h)) continue;
            pick.distance = d;
            pick.cell = index;
            pick.x = corner.x;
            pick.y = corner.y;
            pick.rotation = w != width ? 1 : 0;
        }
    }
}

bool Engine::claim_by_path(AiPlayer& p, std::int32_t x, std::int32_t y) {
    ClaimPick pick;
    pick.market = buildings.by_id(kClaimMarket);
    if (pick.market == nullptr) return false;
    const std::int32_t before = market_distance(p, x, y);
    pick.tx = x;
    pick.ty = y;
    pick.distance = before - 3;
    run_walk(grid_of(*this, world, p), ground, [&](int index, int cx, int cy) {
        if (ground.parent[static_cast<std::size_t>(index)] != kRoadNet)
            try_claim_footprints(p, pick, index, cx, cy);
    });
    if (pick.cell < 0) return false;
    std::vector<BuildItem> road = ground.road_to(pick.cell);
    const std::size_t tiles = road.size();
    if (build(p, std::move(road), false) < tiles) {
        log(p, "fields: road to the market site at %d,%d not built", pick.x, pick.y);
        return false;
    }
    if (build(p, {item_at(pick.market->id, pick.x, pick.y, pick.rotation)}, false) == 0) {
        log(p, "fields: market at %d,%d not built", pick.x, pick.y);
        return false;
    }
    slot_built(p, kMarketSlot);
    log(p, "fields: market at %d,%d with %zu road tiles, %d from the open land at %d,%d (was %d)", pick.x,
        pick.y, tiles, pick.distance, x, y, before);
    push(p, kLayout, true);
    return true;
}

// --- the farm site along a path ------------------------------------------------------------

void Engine::try_farm_footprints(AiPlayer& p, FarmPick& pick, int index, int x, int y) {
    const assets::BuildingType& type = *pick.type;
    const auto w = static_cast<std::int32_t>(type.size_x);
    const auto h = static_cast<std::int32_t>(type.size_y);
    for (const Point& corner : beside(x, y, w, h)) {
        if (!can_place(p, type, corner.x, corner.y, w, h)) continue;
        if (ground.crosses(index, corner.x, corner.y, w, h)) continue;
        const site::Footprint f{corner.x, corner.y, corner.x + w - 1, corner.y + h - 1};
        Acc a;
        rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, kPathFarmRings,
              [&](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                  if (pick.grain) {
                      grain_tile(a, t, j, pick.zone_mode);
                  } else {
                      farm_tile(a, t, j, type.ware, pick.zone_mode);
                  }
              });
        const std::int32_t s = a.score;
        std::int32_t score = s < 1 ? s : std::max(s - a.bonus, 1);
        if (pick.has_zone && s > 0 && zone_excess(pick.zone, f.x0, f.y0, f.x1, f.y1) > pick.slack)
            score += site::kZoneBonus;
        if (a.count < pick.least || !a.linked || score <= pick.score) continue;
        if (!classic()) {
            ground.road_into(index, walk_road);
            if (!cart_reaches(p, f.x0, f.y0, f.x1, f.y1, walk_road)) continue;
        }
        if (!farm_room(p, type, f.x0, f.y0, f.x1, f.y1)) continue;
        pick.score = score;
        pick.cell = index;
        pick.footprint = f;
    }
}

bool Engine::farm_by_path(AiPlayer& p, const assets::BuildingType& type, bool grain) {
    FarmPick pick;
    pick.type = &type;
    pick.grain = grain;
    pick.zone_mode = !classic();
    if (pick.zone_mode) {
        const TownZone* zone = town_zone(p);
        if (zone->valid) {
            pick.has_zone = true;
            pick.zone = *zone;
            pick.slack = static_cast<std::int32_t>(town_style_of(p).farm_side);
        }
    }
    pick.least = grain ? kLeastGrainFields : kLeastFields;
    run_walk(grid_of(*this, world, p), ground, [&](int index, int x, int y) {
        if (ground.parent[static_cast<std::size_t>(index)] != kRoadNet)
            try_farm_footprints(p, pick, index, x, y);
    });
    if (pick.cell < 0) return false;
    std::vector<BuildItem> road = ground.road_to(pick.cell);
    const std::size_t tiles = road.size();
    const site::Footprint& f = pick.footprint;
    if (build(p, std::move(road), false) < tiles) {
        log(p, "fields: road to the farm site at %d,%d not built", f.x0, f.y0);
        return false;
    }
    Search& s = p.search;
    site::take(s, f, pick.score);
    s.aux_x = -1;
    s.aux_y = -1;
    log(p, "fields: farm %u at %d,%d with %zu road tiles (score %d)", type.id, f.x0, f.y0, tiles, pick.score);
    return true;
}

// --- joining a building --------------------------------------------------------------------

bool Engine::join_path(AiPlayer& p, int x, int y, int w, int h, std::vector<BuildItem>& road) {
    road.clear();
    const Grid g = grid_of(*this, world, p);
    if (g.tiles == nullptr || w < 1 || h < 1) return false;
    // The frame round the footprint, its corners left out: a road there
    // touches a side.
    const auto on_frame = [&](std::int64_t cx, std::int64_t cy) {
        const bool across =
            cx >= x && cx < std::int64_t{x} + w && (cy == std::int64_t{y} - 1 || cy == std::int64_t{y} + h);
        const bool along =
            cy >= y && cy < std::int64_t{y} + h && (cx == std::int64_t{x} - 1 || cx == std::int64_t{x} + w);
        return across || along;
    };
    const auto road_at = [&](std::int64_t cx, std::int64_t cy) {
        if (cx < 0 || cy < 0 || cx >= g.width || cy >= g.height) return false;
        const Tile& t = g.at(static_cast<std::int32_t>(cy * g.width + cx));
        return g.own(t) && town_kind::road_or_bridge(t.kind);
    };
    for (std::int64_t cx = x; cx < std::int64_t{x} + w; ++cx) {
        if (road_at(cx, std::int64_t{y} - 1) || road_at(cx, std::int64_t{y} + h)) return true;
    }
    for (std::int64_t cy = y; cy < std::int64_t{y} + h; ++cy) {
        if (road_at(std::int64_t{x} - 1, cy) || road_at(std::int64_t{x} + w, cy)) return true;
    }
    seed_walk(g, ground);
    for (std::size_t head = 0; head < ground.queue.size(); ++head) {
        const std::int32_t index = ground.queue[head];
        if (ground.steps[static_cast<std::size_t>(index)] > kShortReach) continue;
        for (std::uint8_t d = 0; d < 4; ++d) {
            const std::int32_t n = g.next(index, d);
            if (n < 0 || !reach_cell(g, ground, index, n)) continue;
            if (!on_frame(n % g.width, n / g.width)) continue;
            ground.road_into(n, road);
            return true;
        }
    }
    return false;
}

bool Engine::join_roads(AiPlayer& p, int x, int y, int w, int h) {
    std::vector<BuildItem> road;
    if (!join_path(p, x, y, w, h, road)) {
        log(p, "no road reaches the building at %d,%d", x, y);
        return false;
    }
    if (road.empty()) return true;
    const std::size_t tiles = road.size();
    const std::uint64_t placed = build(p, std::move(road), false);
    log(p, "road of %zu tiles to the building at %d,%d: %zu placed", tiles, x, y,
        static_cast<std::size_t>(placed));
    return placed == tiles;
}

}  // namespace tavro::sim::ai
