// Land reach: which goals of an enemy city the soldiers can walk up to, and
// where to break in when they reach none.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/forces/destroyable.h"
#include "sim/paths/land_map.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::int32_t kForestKind = 10;
constexpr std::uint8_t kNoOwner = 255;
constexpr std::uint32_t kEnergyUnit = 32;
// Fine units in one tile: a soldier at 430090 stands on world tile 105.
constexpr std::int32_t kReachFinePerTile = 4096;

}  // namespace

// Flood fill from the soldiers' cells over walkable land. The result holds one byte per map cell,
// row by row (index y * w + x), 1 where they can get to; it is empty for an unknown island. way_in
// checks for this size.
std::vector<std::uint8_t> Engine::land_reach(std::uint8_t player, std::uint16_t island,
                                             const std::vector<std::uint32_t>& ids) const {
    if (island >= world.islands.size()) return {};
    const WorldIsland& isle = world.islands[island];
    const std::int64_t w = isle.map.width;
    const std::int64_t h = isle.map.height;
    std::vector<std::uint8_t> reach(static_cast<std::size_t>(w * h), 0);
    std::vector<std::int64_t> stack;
    for (const std::uint32_t id : ids) {
        const Soldier* s = world.soldier(id);
        if (s == nullptr) continue;
        const std::int64_t x = s->x / kReachFinePerTile - isle.x;
        const std::int64_t y = s->y / kReachFinePerTile - isle.y;
        // Soldiers off the map are skipped, and two on the same cell start the fill once. The
        // start cell itself is not tested for being walkable, so a soldier still counts where it
        // stands.
        if (x < 0 || y < 0 || x >= w || y >= h || reach[static_cast<std::size_t>(y * w + x)] != 0) continue;
        reach[static_cast<std::size_t>(y * w + x)] = 1;
        stack.push_back(y * w + x);
    }
    const LandMap land(world, buildings);
    while (!stack.empty()) {
        const std::int64_t cell = stack.back();
        stack.pop_back();
        const std::int64_t x = cell % w;
        const std::int64_t y = cell / w;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const std::int64_t nx = x + dx;
            const std::int64_t ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const auto at = static_cast<std::size_t>(ny * w + nx);
            if (reach[at] != 0) continue;
            // LandMap wants world tiles, hence the island's offset, while the reach is indexed by
            // tiles of the island.
            if (land.tile(static_cast<std::int32_t>(isle.x + nx), static_cast<std::int32_t>(isle.y + ny), 0,
                          nullptr, player) != LandMap::kWalkable) {
                continue;
            }
            // Marked when pushed, not when popped, so a cell enters the stack once and the fill
            // must end.
            reach[at] = 1;
            stack.push_back(ny * w + nx);
        }
    }
    return reach;
}

// Narrows goals in place to the buildings the soldiers can stand beside. If there are none, the
// list becomes the single place way_in names, and if that finds nothing either it stays as it was.
// A list that came in with goals therefore never leaves empty.
void Engine::reachable_goals(const AiPlayer& p, std::uint16_t island, const City& city,
                             const std::vector<std::uint32_t>& ids,
                             std::vector<std::pair<std::int32_t, std::int32_t>>& goals) const {
    if (goals.empty() || island >= world.islands.size()) return;
    const std::vector<std::uint8_t> reach = land_reach(p.player, island, ids);
    const IslandMap& map = world.islands[island].map;
    const std::int64_t w = map.width;
    const std::int64_t h = map.height;
    // For each cell the index of the goal whose building covers it, -1 for none. way_in looks only
    // at the sign, so capping the index at 32767 does no harm there.
    std::vector<std::int16_t> owners(static_cast<std::size_t>(w * h), -1);
    std::vector<bool> reached(goals.size(), false);
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            if (cell.city != city.number || cell.owner != city.owner) continue;
            const Tile t = tile_of(cell, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            if (t.type == nullptr) continue;
            std::size_t j = 0;
            while (j < goals.size() && goals[j] != std::pair{t.origin_x, t.origin_y}) ++j;
            // Goals are matched by the building's origin, so all cells of a large building count:
            // a 2 by 2 building at (10, 5) is also found from (11, 6). A goal that is not an
            // origin would never match.
            if (j == goals.size()) continue;
            owners[static_cast<std::size_t>(y * w + x)] =
                static_cast<std::int16_t>(std::min<std::size_t>(j, 32767));
            const auto marked = [&](std::int64_t nx, std::int64_t ny) {
                return nx >= 0 && ny >= 0 && nx < w && ny < h &&
                       reach[static_cast<std::size_t>(ny * w + nx)] != 0;
            };
            // The neighbours are asked rather than the cell itself, since a building's own ground
            // need not be walkable.
            if (marked(x + 1, y) || marked(x - 1, y) || marked(x, y + 1) || marked(x, y - 1))
                reached[j] = true;
        }
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> kept;
    // Keeps the order of the goals, on which attack_orders relies when it gives the first one the
    // largest group.
    for (std::size_t j = 0; j < goals.size(); ++j) {
        if (reached[j]) kept.push_back(goals[j]);
    }
    if (kept.empty()) {
        if (const auto way = way_in(p, island, city, reach, owners)) kept.push_back(*way);
    }
    if (!kept.empty()) goals = std::move(kept);
}

// Cheapest path search (Dijkstra) from all reached cells at once to the nearest goal cell, where
// blocked cells may be crossed at the price of breaking them. It returns not the goal but the
// origin of the first thing in the way, or the goal itself if nothing stands before it.
std::optional<std::pair<std::int32_t, std::int32_t>> Engine::way_in(
    const AiPlayer& p, std::uint16_t island, const City& city, const std::vector<std::uint8_t>& reach,
    const std::vector<std::int16_t>& owners) const {
    if (reach.empty() || island >= world.islands.size()) return std::nullopt;
    const WorldIsland& isle = world.islands[island];
    const IslandMap& map = isle.map;
    const std::int64_t w = map.width;
    const std::int64_t h = map.height;
    // Both grids must match this island's map, as they are indexed without further checks.
    if (reach.size() != static_cast<std::size_t>(w * h) || owners.size() != reach.size()) return std::nullopt;
    // Costs in 64 bits: a dear building's cells summed over a path would wrap
    // a narrower sum round to a way that looks cheap.
    constexpr std::uint64_t kUnseen = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> cost(reach.size(), kUnseen);
    // The cell each one was entered from; -1 stays on the starting cells, because no step can
    // undercut their cost of 0.
    std::vector<std::int64_t> from(reach.size(), -1);
    using Entry = std::pair<std::uint64_t, std::uint64_t>;
    // std::greater puts the cheapest entry on top; equal costs fall to the smaller cell index, so
    // the result is repeatable.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (std::size_t i = 0; i < reach.size(); ++i) {
        if (reach[i] == 0) continue;
        cost[i] = 0;
        queue.push({0, i});
    }
    const LandMap land(world, buildings);
    // The price of breaking through the cell, none when it may not be.
    const auto breaking = [&](std::int64_t x, std::int64_t y) -> std::optional<std::uint64_t> {
        const MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        const Tile t = tile_of(cell, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        if (t.type == nullptr || t.type->destroy_flag) return std::nullopt;
        const bool theirs = cell.owner == city.owner;
        const bool breakable = destroyable(*t.type, false);
        // Forest may be cut on unowned land or the enemy city's owner's; anything else must belong
        // to that owner and be destroyable. Third parties' property blocks the way.
        const bool may = t.kind == kForestKind ? (cell.owner == kNoOwner || theirs) : (theirs && breakable);
        if (!may) return std::nullopt;
        // For max_energy 320, b is 10: a destroyable building of theirs costs 2 * 25 + 1 = 51, a
        // forest on unowned land 2 * 10 + 1 = 21. The least price is 3, so breaking costs more
        // than one open step, and a short detour wins.
        const std::uint64_t b = std::max<std::uint64_t>(t.type->max_energy / kEnergyUnit, 1);
        const std::uint64_t s = breakable && theirs ? b * 5 / 2 : b;
        return 2 * s + 1;
    };
    while (!queue.empty()) {
        const auto [c, at] = queue.top();
        queue.pop();
        // A cell is pushed again when a cheaper way to it turns up; the older, dearer entry is
        // dropped here.
        if (c != cost[at]) continue;
        // Entries come out by rising cost, so the first goal cell met is the cheapest to get to.
        if (owners[at] >= 0) {
            std::int64_t first = static_cast<std::int64_t>(at);
            // Walks back until the cell before is a starting cell. The reach already holds all the
            // land that can be walked to, so the first cell outside it is a blocked one or part of
            // a goal.
            while (from[static_cast<std::size_t>(first)] >= 0 &&
                   from[static_cast<std::size_t>(from[static_cast<std::size_t>(first)])] >= 0) {
                first = from[static_cast<std::size_t>(first)];
            }
            const std::int64_t fx = first % w;
            const std::int64_t fy = first / w;
            const Tile t = tile_of(map.cell(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(fy)),
                                   static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy));
            return std::pair{t.origin_x, t.origin_y};
        }
        const std::int64_t x = static_cast<std::int64_t>(at) % w;
        const std::int64_t y = static_cast<std::int64_t>(at) / w;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const std::int64_t nx = x + dx;
            const std::int64_t ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const auto next = static_cast<std::size_t>(ny * w + nx);
            std::uint64_t step = 1;
            // Cells of a goal count as open at cost 1 whatever stands on them: they are where the
            // path ends, not an obstacle on it.
            const bool open = owners[next] >= 0 || land.tile(static_cast<std::int32_t>(isle.x + nx),
                                                             static_cast<std::int32_t>(isle.y + ny), 0,
                                                             nullptr, p.player) == LandMap::kWalkable;
            if (!open) {
                const auto price = breaking(nx, ny);
                if (!price) continue;
                step = *price;
            }
            if (c + step < cost[next]) {
                cost[next] = c + step;
                from[next] = static_cast<std::int64_t>(at);
                queue.push({c + step, next});
            }
        }
    }
    // Every way is closed by something that may not be broken; reachable_goals then leaves its
    // list unchanged.
    return std::nullopt;
}

}  // namespace tavro::sim::ai
