// The walks that find the edge of a town's land: how far a road could run
// from a point over land the city may take and how much field ground lies
// round a point (the road task's counts), open land for new fields, the
// straight walks from the roads to the coast and to a mountain's slope, the
// fish and market round a fisher's site, a path over open ground to a
// fisher's beach, and the step-wise fisher and shipyard site searches.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/island_cells.h"
#include "sim/ai/town/rings.h"
#include "sim/ai/town/site_search.h"
#include "sim/ai/town/town_types.h"
#include "sim/construction/build_check.h"
#include "sim/logistics/logistics.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr int kLongestRun = 64;
constexpr int kShortestRun = 2;

// City 255 marks land that no city owns, so a tile passes when it is the given city's own or
// unclaimed. A tile without a type is refused whoever holds it.
bool free_for(const Tile& t, std::uint8_t city) {
    return t.type != nullptr && (t.city == city || t.city == 255);
}

// Grass, trees, or a ruin that bears nothing.
bool field_ground(const Tile& t) {
    return t.ware == town_ware::kGrass || t.ware == town_ware::kTrees ||
           (t.kind == town_kind::kRuin && t.ware == 0);
}

namespace coast {

constexpr int kLongestCoastWalk = 16;
constexpr std::uint32_t kRoadBehind = 2;  // a road is crossed while at most one open cell lies behind
constexpr std::uint32_t kNearCoast = 6;   // the site searches take a coast at most this far
constexpr int kLongestMountainWalk = 15;
constexpr std::int32_t kLastKind = 31;
constexpr std::uint32_t kOreMine = 22401;
constexpr std::uint32_t kDeepOreMine = 22403;

// Field land: every third cell, rated by the 13 x 13 square round it.
constexpr std::int32_t kFieldGrid = 3;
constexpr std::int32_t kFieldReach = 6;
constexpr std::int32_t kLeastFieldCells = 60;

// The fisher's surroundings: markets within 13 tiles, rival fishers
// within 8, fish within 6.
constexpr std::int32_t kFisherRings = 13;
constexpr std::int32_t kRivalReach = 8;
constexpr std::int32_t kFishReach = 6;
constexpr std::int32_t kRivalFish = -100000;
constexpr std::int32_t kRivalPenalty = 32768;
constexpr std::int32_t kLeastFish = 13;
constexpr std::int32_t kLongestFisherPath = 11;  // the expanded cell's steps: 12 new road cells at most

// Both marks are negative, so a walk back along the parents can stop at the first value below
// zero, while any real parent index is zero or more.
constexpr std::int32_t kNoCell = -2;
constexpr std::int32_t kStart = -1;

bool coast_kind(std::int32_t kind) {
    return kind == town_kind::kShoreWall || kind == town_kind::kBeach || kind == town_kind::kBeachCornerA ||
           kind == town_kind::kBeachVariant || kind == town_kind::kShoreRuin;
}
// The beaches a fisher's path may end at: no shore wall.
bool fisher_beach(std::int32_t kind) {
    return kind != town_kind::kShoreWall && coast_kind(kind);
}
bool water_kind(std::int32_t kind) {
    return kind == town_kind::kSea || kind == town_kind::kSurf || kind == town_kind::kSurfCorner ||
           kind == town_kind::kMouth;
}
// What a mountain walk passes on its way to the slope.
bool passable(std::int32_t kind) {
    return kind == town_kind::kRoad || town_kind::open_ground(kind) || kind == town_kind::kRiver;
}

// A refusal that only money or materials give; the yard also needs its
// cannons, the fisher does not.
bool only_costs(BuildRefusal refusal, BuildRefusal last) {
    // The range test leans on the order of the BuildRefusal values: those from no_gold up to last
    // must stay together and hold nothing but cost refusals. A new refusal put between them would
    // be let through here.
    return refusal == BuildRefusal::ok || (refusal >= BuildRefusal::no_gold && refusal <= last);
}

// The distance the field and claim searches weigh: the longer axis and half
// the shorter.
std::int64_t octile(std::int64_t dx, std::int64_t dy) {
    // The halving is whole-number division: an offset of -6 and 3 gives 6 + 1 = 7. The sign of
    // either offset does not matter.
    const std::int64_t a = std::abs(dx);
    const std::int64_t b = std::abs(dy);
    return std::max(a, b) + std::min(a, b) / 2;
}

}  // namespace coast

}  // namespace

// Counts cells from the start cell itself, one step at a time, until the land, the ground or the
// limit of 64 ends the run. A run of a single cell gives 0, since it is shorter than kShortestRun.
int Engine::free_run(std::uint16_t island, std::uint8_t city, int x, int y, std::uint8_t direction) const {
    const IslandTiles& cells = island_tiles(island);
    const Step step = kStep[direction & 3];
    int count = 0;
    bool after_river = false;
    std::int32_t cx = x;
    std::int32_t cy = y;
    while (count < kLongestRun) {
        // This has to come before the tile is read, because the index below goes straight into the
        // grid with no check of its own.
        if (!inside(island, cx, cy)) break;
        const Tile& t =
            cells.tiles[static_cast<std::size_t>(cy) * cells.width + static_cast<std::size_t>(cx)];
        if (!free_for(t, city)) break;
        // A river one tile wide is bridged; a wider one ends the run.
        if (t.kind == town_kind::kRiver) {
            // The first river cell is already counted when the second one stops the run, so open
            // ground, river, river gives 2. Any other passable cell clears the flag, so a run may
            // cross several narrow rivers.
            if (after_river) break;
            after_river = true;
        } else if (t.kind == town_kind::kRoad || t.kind == town_kind::kWall ||
                   town_kind::open_ground(t.kind) || t.kind == town_kind::kBridge) {
            after_river = false;
        } else {
            break;
        }
        ++count;
        cx += step.dx;
        cy += step.dy;
    }
    return count < kShortestRun ? 0 : count;
}

// Counts the field cells the city owns or could claim in the square of 2r + 1 cells a side round
// the point. A negative r or an unknown island gives 0.
int Engine::open_land(std::uint16_t island, std::uint8_t city, int x, int y, int r) const {
    if (r < 0 || island >= world.islands.size()) return 0;
    const IslandMap& map = world.islands[island].map;
    // Cells off the grid hold nothing: the square is cut to the map.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{x} - r, 0);
    // The sums are made in 64 bits so that a large x or r cannot overflow. When the square misses
    // the map, or the map is empty, the upper bound falls below the lower one and the loops count
    // nothing.
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + r, std::int64_t{map.width} - 1);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{y} - r, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + r, std::int64_t{map.height} - 1);
    const IslandTiles& cells = island_tiles(island);
    int count = 0;
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            // The index uses the map's width, so the island's tile grid must be laid out with that
            // same width.
            const Tile& t = cells.tiles[static_cast<std::size_t>(cy * map.width + cx)];
            if (free_for(t, city) && field_ground(t)) ++count;
        }
    }
    return count;
}

// Plans one building as a trial, reusing the engine's probe_order and probe_plan. The pointer
// returned leads into probe_plan and holds only until the next call, so copy what must outlast it.
// A refused build still comes back as an item, so callers have to look at its refusal; null means
// no item, or a plan that fell to another city.
const PlannedBuild* Engine::plan_item(const AiPlayer& p, std::uint32_t id, int x, int y,
                                      std::uint8_t rotation, bool face_road) const {
    BuildOrder& order = probe_order;
    order.player = p.player;
    order.island = p.city_island;
    order.items.resize(1);
    order.items.front() = item_at(id, x, y, rotation);
    order.ship.reset();
    order.face_road = face_road;
    order.from_editor = false;
    order.independent_costs = false;
    order.blueprint_missing = false;
    plan_build(world, buildings, order, probe_plan);
    if (probe_plan.city != p.city_number || probe_plan.items.empty()) return nullptr;
    return &probe_plan.items.front();
}

// --- open land for fields -----------------------------------------------------

bool Engine::field_land(const AiPlayer& p, std::int32_t& x, std::int32_t& y) const {
    // Picks the unowned field cell with the best balance of open ground and nearness to one of the
    // city's markets. On false, x and y keep the values they came with.
    if (!p.has_city || p.city_island >= world.islands.size()) return false;
    const IslandTiles& cells = island_tiles(p.city_island);
    const std::int64_t width = cells.width;
    const std::int64_t height = width == 0 ? 0 : static_cast<std::int64_t>(cells.tiles.size()) / width;
    std::vector<Point> centres;
    for (std::int64_t cy = 0; cy < height; ++cy) {
        for (std::int64_t cx = 0; cx < width; ++cx) {
            const Tile& t = cell_at(cells, cx, cy);
            if (t.type == nullptr || t.city != p.city_number || !site::origin_market(t) ||
                t.type->destroy_flag)
                continue;
            // The origin is the building's corner, so half the size is added to measure from its
            // middle: a 4 x 6 market at 10, 20 is taken at 12, 23.
            centres.push_back(Point{static_cast<std::int32_t>(cx + t.type->size_x / 2),
                                    static_cast<std::int32_t>(cy + t.type->size_y / 2)});
        }
    }
    // Without a market the nearest distance below would stay at the largest 64-bit value, and
    // multiplying it by 8 would overflow.
    if (centres.empty()) return false;
    const auto unowned_field = [&](std::int64_t cx, std::int64_t cy) {
        const Tile& t = cell_at(cells, cx, cy);
        return t.type != nullptr && t.city == 255 && field_ground(t);
    };
    // Starting from 0 means a cell needs a score above zero to be found at all. The comparison is
    // strict, so among equals the first in row order stays.
    std::int64_t best = 0;
    std::optional<Point> found;
    for (std::int64_t cy = 0; cy < height; cy += coast::kFieldGrid) {
        for (std::int64_t cx = 0; cx < width; cx += coast::kFieldGrid) {
            if (!unowned_field(cx, cy)) continue;
            std::int64_t u = 0;
            // The square is not cut to the map here, so unowned_field relies on cell_at to answer
            // for cells beyond the edge. A full square counts 169 cells, the middle one included.
            for (std::int64_t ny = cy - coast::kFieldReach; ny <= cy + coast::kFieldReach; ++ny) {
                for (std::int64_t nx = cx - coast::kFieldReach; nx <= cx + coast::kFieldReach; ++nx)
                    if (unowned_field(nx, ny)) ++u;
            }
            if (u < coast::kLeastFieldCells) continue;
            std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
            for (const Point& c : centres) nearest = std::min(nearest, coast::octile(cx - c.x, cy - c.y));
            // One step of distance costs as much as two field cells. With the least 60 cells the
            // score is 240 - 8 * nearest, so such a place counts only up to a distance of 29; a
            // full square of 169 gives 676 and reaches out to 84.
            const std::int64_t score = 4 * u - 8 * nearest;
            if (score > best) {
                best = score;
                found = Point{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
            }
        }
    }
    if (!found) return false;
    x = found->x;
    y = found->y;
    return true;
}

// --- the straight walks ----------------------------------------------------------

std::uint32_t Engine::coast_walk(AiPlayer& p, int x, int y, std::uint8_t direction, int* out_x, int* out_y,
                                 bool water_ahead) {
    const IslandTiles& cells = island_tiles(p.city_island);
    const Step step = kStep[direction & 3];
    // The result is one more than the open cells crossed: a coast on the first cell gives 1, and
    // open, open, beach gives 3. Roads and bridges add nothing to it, though they use up some of
    // the 16 cells the walk may look at.
    std::uint32_t i = 1;
    std::int64_t cx = x;
    std::int64_t cy = y;
    for (int n = 0; n < coast::kLongestCoastWalk; ++n, cx += step.dx, cy += step.dy) {
        const Tile& t = cell_at(cells, cx, cy);
        if (!own_tile(t, p)) return kNoWalk;
        if (town_kind::open_ground(t.kind)) {
            ++i;
            continue;
        }
        if (coast::coast_kind(t.kind)) {
            // Water in either of the next two cells is enough. The walk fails only when both lack
            // it, so one cell of something else may lie between the coast and the water.
            if (water_ahead && !coast::water_kind(cell_at(cells, cx + step.dx, cy + step.dy).kind) &&
                !coast::water_kind(cell_at(cells, cx + 2 * step.dx, cy + 2 * step.dy).kind)) {
                return kNoWalk;
            }
            if (out_x != nullptr) *out_x = static_cast<int>(cx);
            if (out_y != nullptr) *out_y = static_cast<int>(cy);
            return i;
        }
        // After two open cells i is 3, and a road or bridge then ends the walk. Ground of any
        // other kind ends it at once.
        if (!town_kind::road_or_bridge(t.kind) || i > coast::kRoadBehind) return kNoWalk;
    }
    return kNoWalk;
}

// Walks to the first cell that is not passable, which must be a slope with rock straight behind
// it, and returns the number of cells crossed, 0 if the slope is the start cell itself. The ware
// matters only once that shape is found, and then only if a deposit is asked for.
std::uint32_t Engine::mountain_walk(AiPlayer& p, int x, int y, std::uint8_t direction, std::uint8_t ware,
                                    int* out_x, int* out_y, int max_steps, bool deposit, bool mark) {
    const IslandTiles& cells = island_tiles(p.city_island);
    const Step step = kStep[direction & 3];
    std::int32_t i = 0;
    std::int64_t cx = x;
    std::int64_t cy = y;
    for (;; cx += step.dx, cy += step.dy) {
        const Tile& t = cell_at(cells, cx, cy);
        if (!own_tile(t, p) || t.kind > coast::kLastKind) return kNoWalk;
        if (!coast::passable(t.kind)) break;
        // The loop has no bound of its own, so this is what ends a walk over endless open ground:
        // the sixteenth passable cell gives up.
        if (++i > coast::kLongestMountainWalk) return kNoWalk;
    }
    const Tile& slope = cell_at(cells, cx, cy);
    // The limit is exclusive: with max_steps at 5, at most 4 cells may lie before the slope.
    if (slope.kind != town_kind::kSlope || i >= max_steps) return kNoWalk;
    const Tile& rock = cell_at(cells, cx + step.dx, cy + step.dy);
    if (rock.type == nullptr || rock.kind != town_kind::kRock) return kNoWalk;
    // At least one of the four neighbours must be slope too. The cell ahead is known to be rock,
    // so the second slope cell has to lie to a side or behind.
    bool beside_slope = false;
    for (const Step& side : kStep) {
        const Tile& n = cell_at(cells, cx + side.dx, cy + side.dy);
        beside_slope = beside_slope || (n.type != nullptr && n.kind == town_kind::kSlope);
    }
    if (!beside_slope) return kNoWalk;
    // These are written before the deposit is looked up, so kNoWalk can still come back with both
    // already set. Go by the return value, not by the coordinates.
    if (out_x != nullptr) *out_x = static_cast<int>(cx);
    if (out_y != nullptr) *out_y = static_cast<int>(cy);
    const auto steps = static_cast<std::uint32_t>(i);
    if (ware == town_ware::kStones || !deposit) return steps;
    assets::IslandHeader::Deposit* found = nullptr;
    for (assets::IslandHeader::Deposit& d : world.islands[p.city_island].deposits) {
        // Deposits are matched by the origin of the rock, not by the cell the walk met, so any
        // cell of a larger rock leads to the same deposit. One whose value is 0 is passed over.
        if (d.kind == ware && d.x == rock.origin_x && d.y == rock.origin_y && d.value != 0) {
            found = &d;
            break;
        }
    }
    if (found == nullptr) return kNoWalk;
    // Without mark the call is a plain question: neither the deposit's known set nor the player's
    // search is changed.
    if (!mark) return steps;
    found->known.insert(p.player);
    if (ware == town_ware::kIronOre) {
        const assets::BuildingType* deep = buildings.by_id(coast::kDeepOreMine);
        // The deeper mine is chosen only when its type exists, the player has unlocked it and the
        // deposit's flag is 0. In any other case the search falls back to the ordinary ore mine.
        const bool deep_vein = deep != nullptr && unlocked(p, *deep) && found->flag == 0;
        p.search.building = deep_vein ? coast::kDeepOreMine : coast::kOreMine;
    }
    return steps;
}

// --- the fisher's site -----------------------------------------------------------

FisherSite Engine::fisher_site(AiPlayer& p, int x, int y) {
    // Gathers what both fisher searches judge a beach by: whether a market is in reach, how many
    // fish tiles are near, and a score from their fertility.
    FisherSite site;
    rings(p, RingFilter::city_or_sea, x, y, x, y, coast::kFisherRings,
          [&site](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
              if (site::origin_market(t)) {
                  site.market = true;
                  return;
              }
              // The callback's j is one less than the distance used here, so a reach of 8 takes in
              // j up to 7.
              const std::int32_t distance = j + 1;
              if (distance <= coast::kRivalReach && t.prod_kind == town_prod::kFishery) {
                  // The count is overwritten, not lowered, and the few fish tiles within 6 cannot
                  // lift it back over kLeastFish. The score, in contrast, drops by 32768 for each
                  // fishery tile met.
                  site.fish = coast::kRivalFish;
                  site.score -= coast::kRivalPenalty;
              }
              if (distance <= coast::kFishReach && t.ware == town_ware::kFish) {
                  ++site.fish;
                  site.score += 2 * t.fertility;
              }
          });
    return site;
}

// Searches outward from all the city's roads, bridges and kontor cells at once, so beaches are
// tried in order of how few new road cells they need, and the first that suits is taken. It fills
// road and the search's best site only on success. Pass road in empty, since the whole list is
// reversed at the end.
bool Engine::fisher_path(AiPlayer& p, const assets::BuildingType& fisher, std::vector<BuildItem>& road) {
    const IslandTiles& cells = island_tiles(p.city_island);
    const std::int64_t width = cells.width;
    const std::int64_t height = width == 0 ? 0 : static_cast<std::int64_t>(cells.tiles.size()) / width;
    if (width < 1 || height < 1) return false;
    GroundWalk& walk = ground;
    walk.width = static_cast<std::int32_t>(width);
    // The parent table is also the record of visited cells: kNoCell is untouched, kStart is a
    // source, anything else is the cell it was reached from.
    walk.parent.assign(cells.tiles.size(), coast::kNoCell);
    walk.steps.assign(cells.tiles.size(), 0);
    walk.queue.clear();
    for (std::size_t index = 0; index < cells.tiles.size(); ++index) {
        const Tile& t = cells.tiles[index];
        if (!own_tile(t, p)) continue;
        if (t.prod_kind == town_prod::kKontor || town_kind::road_or_bridge(t.kind)) {
            walk.parent[index] = coast::kStart;
            walk.queue.push_back(static_cast<std::int32_t>(index));
        }
    }
    for (std::size_t head = 0; head < walk.queue.size(); ++head) {
        const std::int32_t at = walk.queue[head];
        const std::int64_t x = at % width;
        const std::int64_t y = at / width;
        for (const Step& step : kStep) {
            const std::int64_t nx = x + step.dx;
            const std::int64_t ny = y + step.dy;
            const Tile& n = cell_at(cells, nx, ny);
            // This test also has to turn away neighbours off the map before the index below is
            // formed, since nx and ny are not checked elsewhere.
            if (!own_tile(n, p)) continue;
            const auto next = static_cast<std::size_t>(ny * width + nx);
            if (walk.parent[next] != coast::kNoCell) continue;
            if (coast::fisher_beach(n.kind)) {
                // Marking the beach before it is judged means a refused one is not tried again
                // from another side. It is not queued either, so no path runs across a beach.
                walk.parent[next] = at;
                const auto bx = static_cast<std::int32_t>(nx);
                const auto by = static_cast<std::int32_t>(ny);
                if (!can_place(p, fisher, bx, by, 1, 1)) continue;
                const FisherSite site = fisher_site(p, bx, by);
                if (site.fish <= coast::kLeastFish || !site.market) continue;
                // The trace starts at the cell before the beach and stops at the source, leaving
                // out both ends. A beach right beside an existing road therefore gives an empty
                // list and still succeeds.
                for (std::int32_t c = at; walk.parent[static_cast<std::size_t>(c)] >= 0;
                     c = walk.parent[static_cast<std::size_t>(c)]) {
                    road.push_back(item_at(site::kDirtRoad, static_cast<std::int32_t>(c % width),
                                           static_cast<std::int32_t>(c / width), 0));
                }
                // The trace ran from the beach backwards; turned round, the cells lead from the
                // existing road out to the beach.
                std::reverse(road.begin(), road.end());
                Search& s = p.search;
                s.best_score = site.score < 2 ? 1 : site.score;
                s.best_x = s.end_x = bx;
                s.best_y = s.end_y = by;
                s.market_distance = -1;
                return true;
            }
            // A cell at 11 steps still opens one at 12. That one opens no further ground, but its
            // neighbours are still tested for a beach.
            if (town_kind::open_ground(n.kind) &&
                walk.steps[static_cast<std::size_t>(at)] <= coast::kLongestFisherPath) {
                walk.parent[next] = at;
                walk.steps[next] = walk.steps[static_cast<std::size_t>(at)] + 1;
                walk.queue.push_back(static_cast<std::int32_t>(next));
            }
        }
    }
    return false;
}

// --- the fisher search -----------------------------------------------------------

bool Engine::search_fisher(AiPlayer& p) {
    // Judges one flagged segment per call: false means call again, true means the walk is over or
    // the building is unknown. The best site so far is kept in the player's search between calls.
    const assets::BuildingType* fisher = buildings.by_id(p.search.building);
    if (fisher == nullptr) return true;
    Search& s = p.search;
    const IslandTiles& cells = island_tiles(p.city_island);
    while (site::walking(p)) {
        const std::int32_t index = s.segment;
        const Segment& segment = site::segment_of(p);
        // The cursor moves on before the flag is tested, so a skipped segment cannot hold up the
        // loop. The index and the segment are taken first because they belong to the old position.
        ++s.segment;
        if (!segment.flag) continue;
        const std::uint8_t v = segment.kind & 3;
        const auto sx = static_cast<std::int32_t>(segment.x0);
        const auto sy = static_cast<std::int32_t>(segment.y0);
        const Step back = kStep[v ^ 2];
        const Tile& before = cell_at(cells, std::int64_t{sx} + back.dx, std::int64_t{sy} + back.dy);
        const bool row_before = before.type != nullptr &&
                                (before.kind == town_kind::kRoad || town_kind::open_ground(before.kind));
        // If the cell behind the segment's start is road or open ground, the walks begin there
        // instead. The choice is kept in progress along with the site, so that the start can be
        // worked out again.
        const std::int32_t ox = row_before ? sx + back.dx : sx;
        const std::int32_t oy = row_before ? sy + back.dy : sy;
        const std::uint8_t directions[3] = {static_cast<std::uint8_t>(v ^ 2),
                                            static_cast<std::uint8_t>((v + 3) & 3),
                                            static_cast<std::uint8_t>((v + 1) & 3)};
        // The classic mode leaves out the last direction: for v = 0 it tries 2 and 3, but not 1.
        const int count = classic() ? 2 : 3;
        for (int k = 0; k < count; ++k) {
            int cx = 0;
            int cy = 0;
            const std::uint32_t i = coast_walk(p, ox, oy, directions[k], &cx, &cy, false);
            if (i == kNoWalk || i > coast::kNearCoast || !inside(p.city_island, cx, cy)) continue;
            const PlannedBuild* planned =
                plan_item(p, fisher->id, cx, cy, fisher->size_x != 1 ? 1 : 0, false);
            // A site is accepted even if the city cannot pay for it at the moment; only refusals
            // for other reasons rule it out.
            if (planned == nullptr || !coast::only_costs(planned->refusal, BuildRefusal::no_cannons))
                continue;
            const FisherSite site = fisher_site(p, cx, cy);
            // Pirates are let off the fish count but not the market. For the others 14 fish tiles
            // are the least, and a rival fishery within 8 rules the site out.
            if (!site.market || (!p.pirate && site.fish <= coast::kLeastFish)) continue;
            if (site.score <= s.best_score) continue;
            s.best_score = site.score;
            s.best_x = s.end_x = cx;
            s.best_y = s.end_y = cy;
            // A result of 1 means no open cell lies between the start and the coast, and this is
            // stored as -1. Otherwise the field holds the segment's index, not a distance.
            s.market_distance = i < 2 ? -1 : index;
            s.progress = row_before ? 1 : 0;
        }
        return false;
    }
    return true;
}

// --- the shipyard search ---------------------------------------------------------

bool Engine::yard_reaches(const AiPlayer& p, const assets::BuildingType& yard, int x, int y,
                          std::uint8_t rotation) {
    if (sim.figures == nullptr) return false;
    const assets::FigureType* carrier = assets::defined_figure(*sim.figures, yard.figure);
    if (carrier == nullptr) return false;
    BuildingAt at;
    at.type = &yard;
    at.origin = TilePos{x, y};
    at.rotation = rotation;
    // An odd rotation is a quarter turn, so width and height change places.
    const bool turned = (rotation & 1) != 0;
    at.width = turned ? yard.size_y : yard.size_x;
    at.height = turned ? yard.size_x : yard.size_y;
    at.city = p.city_number;
    return yard_reaches_store(finder, world, buildings, p.city_island, at, carrier->speed_type);
}

// Tries each corner from which a square of the yard's longer side would cover the coast cell.
// Returns whether any position could be built on, even if none beat the best score, which tells
// the caller to end its turn there.
bool Engine::yard_candidates(AiPlayer& p, const assets::BuildingType& yard, int cx, int cy,
                             std::uint8_t direction, std::uint32_t steps) {
    Search& s = p.search;
    const auto side = static_cast<std::int32_t>(std::max(yard.size_x, yard.size_y));
    if (side < 1) return false;
    bool met = false;
    // With a side of 3 and cy at 10, the corners tried are rows 8, 9 and 10; the columns run the
    // same way.
    for (std::int32_t j = cy - side + 1; j <= cy; ++j) {
        for (std::int32_t k = cx - side + 1; k <= cx; ++k) {
            if (!inside(p.city_island, k, j)) continue;
            const PlannedBuild* planned = plan_item(p, yard.id, k, j, 0, true);
            if (planned == nullptr || !coast::only_costs(planned->refusal, BuildRefusal::no_bricks)) continue;
            // The plan may shift or turn the yard to face a road, so the checks below use its own
            // position and rotation, not the corner asked for.
            const std::int32_t px = planned->position.x;
            const std::int32_t py = planned->position.y;
            const std::uint8_t rotation = planned->rotation;
            if (rivals()) {
                const bool turned = (rotation & 1) != 0;
                if (!open_sea_ahead(p.city_island, px, py, turned ? yard.size_y : yard.size_x,
                                    turned ? yard.size_x : yard.size_y, rotation)) {
                    continue;
                }
            }
            met = true;
            // The search passes on only 1 to 6 steps, which gives scores from 6 down to 1. All
            // corners of one call share a score, so the first one accepted shuts out the rest.
            const std::int32_t score = 7 - static_cast<std::int32_t>(steps);
            if (score <= s.best_score) continue;
            // The route to a store is tested last, and only for a position that would become the
            // new best.
            if (rivals() && !yard_reaches(p, yard, px, py, rotation)) {
                if (logging()) {
                    if (yard_misses.size() <= p.player) yard_misses.resize(std::size_t{p.player} + 1, 0);
                    ++yard_misses[p.player];
                }
                continue;
            }
            s.best_score = score;
            s.best_x = s.end_x = k;
            s.best_y = s.end_y = j;
            s.turned = direction;
            // This is the cell next to the road position where the coast walk began, not the coast
            // itself.
            s.aux_x = s.x + kStep[direction & 3].dx;
            s.aux_y = s.y + kStep[direction & 3].dy;
            s.market_distance = static_cast<std::int32_t>(steps);
        }
    }
    return met;
}

bool Engine::search_shipyard(AiPlayer& p) {
    const assets::BuildingType* yard = buildings.by_id(p.search.building);
    if (yard == nullptr || !site::walking(p)) return true;
    Search& s = p.search;
    // Moves along the roads cell by cell and stops for this call at the first position where a
    // yard could stand, or after kPositionsPerCall of them.
    for (int position = 1;; ++position) {
        const Segment& segment = site::segment_of(p);
        const std::uint8_t v = segment.kind & 3;
        // Nothing of the segment has been walked yet at its first cell, and only there is the
        // third direction, straight back from the segment, tried as well.
        const bool first = s.left == static_cast<std::int32_t>(segment.length);
        const std::uint8_t directions[3] = {static_cast<std::uint8_t>((v + 1) & 3),
                                            static_cast<std::uint8_t>((v + 3) & 3),
                                            static_cast<std::uint8_t>(v ^ 2)};
        bool met = false;
        for (int k = 0; k < (first ? 3 : 2); ++k) {
            const std::uint8_t d = directions[k];
            int cx = 0;
            int cy = 0;
            // Unlike the fisher's walk, this one starts a cell away from the road and asks for
            // water beyond the coast.
            const std::uint32_t i = coast_walk(p, s.x + kStep[d].dx, s.y + kStep[d].dy, d, &cx, &cy, true);
            if (i == kNoWalk || i > coast::kNearCoast) continue;
            // The call stands on the left of the || so that it runs for each direction, even after
            // an earlier one has met a site.
            met = yard_candidates(p, *yard, cx, cy, d, i) || met;
        }
        // The cursor is moved before the call can return, so the next call goes on with a new
        // position and does not repeat this one.
        if (!advance_cursor(p, 1)) return true;
        if (met || position == kPositionsPerCall) return false;
    }
}

}  // namespace tavro::sim::ai
