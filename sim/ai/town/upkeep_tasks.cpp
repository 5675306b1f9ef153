// The tasks that keep a computer city's streets and defences in shape once
// it stands: paving round the Kontor ring by ring, towers on the coast, road
// branches along the town's segments, and a Kontor rebuilt after its loss.
// Every change goes out as a build order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint32_t kPavedRoad = 20401;
constexpr std::uint32_t kStoneBridge = 21603;
constexpr std::uint32_t kKontorOfLevel1 = 22101;  // the levels' ids step by 2
// Limits one side of a ring in one run of task_paving, so a single build call holds at most 4 x 7
// = 28 items. The rest of a longer side waits for later runs.
constexpr std::size_t kMostPerSide = 7;
// Must not fall below the widest spacing in task_towers, which is 8. A site with no tower in reach
// counts as kTowerReach + 1 = 13 away, and that figure has to exceed the spacing for the site to
// pass.
constexpr std::int32_t kTowerReach = 12;
// Fish are counted inside the kTowerReach window, so raising this above kTowerReach would not
// widen the search.
constexpr std::int32_t kFishReach = 8;
constexpr std::int32_t kLeastFish = 9;
constexpr std::int32_t kOwnRingLimit = 12;
constexpr std::uint8_t kFish = 57;
constexpr std::int32_t kTowerPiece = 6;       // TURM
constexpr std::int32_t kShoreTowerPiece = 7;  // TURMSTRAND
constexpr std::int32_t kSurfKind = 20;        // BRANDUNG
constexpr std::int32_t kSurfCornerKind = 21;
constexpr std::int32_t kPierKind = 30;
constexpr std::uint8_t kHouseSlot = 9;
constexpr std::uint8_t kWoodTowerSlot = 39;
constexpr std::uint8_t kStoneTowerSlot = 40;
constexpr std::uint8_t kPirateTowerSlot = 41;
constexpr std::uint16_t kGivenUp = 2;
constexpr std::array<std::uint8_t, 9> kFarmSlots = {3, 11, 13, 15, 17, 18, 20, 28, 29};
constexpr int kPirateArm = 5;
constexpr int kPirateStraight = 6;
constexpr int kClassicArm = 7;

// Where a tower may stand: walls and the kinds of beach.
bool tower_ground(std::int32_t kind) {
    return kind == town_kind::kWall || kind == town_kind::kShoreWall || kind == town_kind::kBeach ||
           kind == town_kind::kBeachCornerA || kind == town_kind::kBeachCornerI ||
           kind == town_kind::kBeachVariant || kind == town_kind::kShoreRuin;
}

// What ties a tower to the town.
bool land_kind(std::int32_t kind) {
    return kind == town_kind::kRoad || kind == town_kind::kWall || kind == town_kind::kForest ||
           kind == town_kind::kGround || kind == town_kind::kRuin || kind == town_kind::kBuilding ||
           kind == town_kind::kRiver || kind == town_kind::kBridge;
}

// The kinds the flood in open_water may cross. Surf and piers are included so that they do not cut
// the water behind them off from the sea; kRiver is not listed, so the flood stops at a river
// mouth.
bool water_kind(std::int32_t kind) {
    return kind == town_kind::kSea || kind == kSurfKind || kind == kSurfCornerKind || kind == kPierKind;
}

// The cell in front of the Kontor by its rotation, where its first road starts.
constexpr std::array<Step, 4> kKontorFront = {{{-1, 1}, {1, -1}, {2, 1}, {1, 2}}};

}  // namespace

// Handles one ring per run. While the ring still yields pieces, paving_ring stays put and the next
// run looks at the same ring for what is left; the counter moves on when a run finds nothing to
// pave.
void Engine::task_paving(AiPlayer& p) {
    pop(p);
    const City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr || !city->kontor_x || !city->kontor_y) return;
    const std::int32_t n = plan->paving_ring;
    const std::int32_t kx = *city->kontor_x;
    const std::int32_t ky = *city->kontor_y;
    const auto s = static_cast<std::int32_t>(kontor_size(*city));
    // The ring is a square outline that touches the Kontor at n = 0. With kx = 10 and s = 3 the
    // Kontor covers x 10 to 12; n = 0 gives 9 and 13, n = 2 gives 7 and 15.
    const std::int32_t x0 = kx - n - 1;
    const std::int32_t x1 = kx + s + n;
    const std::int32_t y0 = ky - n - 1;
    const std::int32_t y1 = ky + s + n;
    enum Side : std::size_t { top = 0, bottom = 1, left = 2, right = 3 };
    std::array<std::size_t, 4> per_side{};
    std::vector<BuildItem> items;
    const IslandMap* map = p.city_island < world.islands.size() ? &world.islands[p.city_island].map : nullptr;
    const auto examine = [&](std::int32_t x, std::int32_t y, Side side) {
        if (per_side[side] >= kMostPerSide) return;
        const Tile t = tile(p.city_island, x, y);
        // A piece whose type costs bricks counts as paved and is skipped. The ring can come out
        // empty, and the counter advance, because the ordered pieces are expected to cost bricks
        // in the building table.
        if (t.type == nullptr || t.city != p.city_number || t.type->cost_bricks != 0) return;
        if (t.kind == town_kind::kRoad) {
            items.push_back(item_at(kPavedRoad, x, y));
        } else if (t.kind == town_kind::kBridge) {
            // The stone bridge replaces the old one on the same cell, so it takes over the
            // rotation stored in the map; a road needs none.
            const std::uint8_t rotation =
                map->cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).rotation;
            items.push_back(item_at(kStoneBridge, x, y, rotation));
        } else {
            return;
        }
        // Reached when a piece was added, so skipped cells do not use up the side's allowance of
        // seven.
        ++per_side[side];
    };
    for (std::int32_t y = y0; y <= y1; ++y) {
        // The corners belong to the top and bottom rows. The left and right sides cover the rows
        // between, so no cell is ordered twice.
        if (y == y0 || y == y1) {
            for (std::int32_t x = x0; x <= x1; ++x) examine(x, y, y == y0 ? top : bottom);
        } else {
            examine(x0, y, left);
            examine(x1, y, right);
        }
    }
    if (items.empty()) {
        // A finished ring is passed once; past half the island it starts over.
        const std::uint32_t half = map == nullptr ? 0 : map->width / 2;
        // Widened to 32 bits so the addition cannot wrap before the comparison. On an island 50
        // wide, half is 25: ring 25 is still examined, then 26 > 25 sends the counter back to 0.
        const std::uint32_t next = std::uint32_t{plan->paving_ring} + 1;
        plan->paving_ring = next > half ? 0 : static_cast<std::uint16_t>(next);
        return;
    }
    build(p, std::move(items), false);
}

// Searches one ring per run for the tower named in p.search. An empty ring moves tower_ring one
// step out; a found site leaves it alone, so the search for the next tower resumes at the same
// ring.
void Engine::task_towers(AiPlayer& p) {
    pop(p);
    const assets::BuildingType* type = buildings.by_id(p.search.building);
    const std::uint8_t slot = p.search.slot;
    City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr || type == nullptr || !city->kontor_x || !city->kontor_y) {
        refund(p);
        return;
    }
    const auto built = [&](std::uint8_t s) { return plan->slots[s].built; };
    // Spacing widens from the second tower of any one kind. Since is_site asks for a distance
    // greater than this, the nearest tower must be at least 4 cells off at first and at least 9
    // later. One wooden and one stone tower together still count as the early case.
    const std::int32_t spacing =
        built(kWoodTowerSlot) > 1 || built(kStoneTowerSlot) > 1 || built(kPirateTowerSlot) >= 2 ? 8 : 3;
    const std::int32_t a = plan->tower_ring;
    const std::int32_t kx = *city->kontor_x;
    const std::int32_t ky = *city->kontor_y;
    const auto s = static_cast<std::int32_t>(kontor_size(*city));
    const IslandTiles& cells = island_tiles(p.city_island);
    const std::int32_t width = static_cast<std::int32_t>(cells.width);
    // An island without tiles gets height 0 instead of a division by zero, and is_site then
    // rejects every point by its bounds test.
    const std::int32_t height = width == 0 ? 0 : static_cast<std::int32_t>(cells.tiles.size()) / width;
    const auto at = [&](std::int32_t x, std::int32_t y) -> const Tile& {
        return cells.tiles[static_cast<std::size_t>(y) * cells.width + static_cast<std::size_t>(x)];
    };
    // One pass over a window of up to 25 x 25 cells, clipped to the island, gathers the nearest
    // tower, the fish count and the link to land. All three must hold, on top of the cell being
    // the city's own tower ground.
    const auto is_site = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const Tile& c = at(x, y);
        if (c.type == nullptr || c.city != p.city_number || !tower_ground(c.kind)) return false;
        std::int32_t nearest_tower = kTowerReach + 1;
        std::int32_t fish = 0;
        bool land = false;
        for (std::int32_t cy = std::max(y - kTowerReach, 0); cy <= std::min(y + kTowerReach, height - 1);
             ++cy) {
            for (std::int32_t cx = std::max(x - kTowerReach, 0); cx <= std::min(x + kTowerReach, width - 1);
                 ++cx) {
                // Distance is the larger of the two offsets, so reach is a square: a cell 3 across
                // and 5 down is 5 away.
                const std::int32_t d = std::max(std::abs(cx - x), std::abs(cy - y));
                if (d == 0) continue;
                const Tile& n = at(cx, cy);
                // Land of other cities is ignored, so their towers do not hold a site back. Sea
                // cells stay in whatever city they carry, or the fish in them would be missed.
                if (n.city != p.city_number && n.kind != town_kind::kSea) continue;
                if (n.kind == kTowerPiece || n.kind == kShoreTowerPiece)
                    nearest_tower = std::min(nearest_tower, d);
                if (d <= kFishReach && n.type != nullptr && n.ware == kFish) ++fish;
                // One fitting neighbour is enough, and a diagonal one counts.
                if (d == 1 && n.type != nullptr && land_kind(n.kind)) land = true;
            }
        }
        return fish >= kLeastFish && nearest_tower > spacing && land;
    };
    const std::int32_t x0 = kx - a - 1;
    const std::int32_t x1 = kx + s + a;
    const std::int32_t y0 = ky - a - 1;
    const std::int32_t y1 = ky + s + a;
    std::optional<Point> site;
    for (std::int32_t y = y0; y <= y1 && !site; ++y) {
        const bool edge = y == y0 || y == y1;
        // The top and bottom rows are walked cell by cell; on the rows between, x jumps from x0
        // straight to x1. The jump is s + 2a + 1, at least 1, so the loop moves on even at ring 0.
        // The first site met wins; sites are not compared.
        for (std::int32_t x = x0; x <= x1; x += edge ? 1 : x1 - x0) {
            if (is_site(x, y)) {
                site = Point{x, y};
                break;
            }
        }
    }
    if (site) {
        if (p.pirate) {
            // The pirates' towers carry cannons from their own store.
            const std::uint8_t cannons = buildings.cannons_ware;
            // One ton for each pirate tower, counting the one about to be built: with 2 standing,
            // 3 * kUnitsPerTon.
            const std::uint32_t wanted = held32((std::uint64_t{built(kPirateTowerSlot)} + 1) * kUnitsPerTon);
            // The size is tested first because the stock list may be shorter than the ware's
            // number. When cannons are short, this run places no tower and leaves the ring as it
            // is.
            if (cannons >= city->stock.size() || city->stock[cannons] < wanted) {
                add_goods(*city, cannons, wanted);
                return;
            }
        }
        refund(p);
        // A build that lays nothing counts against the slot outside classic mode; in classic mode
        // it goes unrecorded.
        if (build(p, {item_at(type->id, site->x, site->y)}, false) > 0) {
            slot_built(p, slot);
        } else if (!classic()) {
            slot_fail(p, slot);
        }
        return;
    }
    refund(p);
    // The limit itself is still searched: outside classic mode, an island at least 12 wide has
    // rings 0 to 12 examined before the search gives up.
    const std::uint32_t limit =
        classic() ? cells.width
                  : std::min<std::uint32_t>(cells.width, static_cast<std::uint32_t>(kOwnRingLimit));
    const std::uint32_t next = std::uint32_t{plan->tower_ring} + 1;
    if (next <= limit) {
        plan->tower_ring = static_cast<std::uint16_t>(next);
        return;
    }
    // The ring restarts at the Kontor in both modes. Classic mode simply goes round again, while
    // the other marks the slot as given up below.
    plan->tower_ring = 0;
    if (classic()) return;
    log(p, "city %u/%u: no site for a tower", plan->island, plan->number);
    plan->slots[slot].fails = kGivenUp;
    plan->slots[slot].strikes = kGivenUp;
}

// Lays the first roads if the town has no segments; otherwise scores each flagged segment and
// extends the best one by a single branch per run.
void Engine::task_roads(AiPlayer& p) {
    pop(p);
    const City* city = current_city(p);
    if (city == nullptr || !city->kontor_x || !city->kontor_y) return;
    const std::uint16_t island = p.city_island;
    const std::uint8_t number = p.city_number;
    if (p.segments.empty()) {
        // A town without streets starts with three arms from the Kontor's front.
        const std::int32_t kx = *city->kontor_x;
        const std::int32_t ky = *city->kontor_y;
        if (!inside(island, kx, ky)) return;
        // Masked to 0..3 because it indexes the four entries of kKontorFront.
        const auto r = static_cast<std::uint8_t>(
            world.islands[island]
                .map.cell(static_cast<std::uint32_t>(kx), static_cast<std::uint32_t>(ky))
                .rotation &
            3);
        const Step front = kKontorFront[r];
        const std::int32_t x = kx + front.dx;
        const std::int32_t y = ky + front.dy;
        if (p.pirate) {
            const int laid = road_three(p, x, y, r, kPirateArm, kPirateArm, kPirateStraight, false);
            log(p, "city %u/%u: first roads from %d,%d, %d pieces", island, number, x, y, laid);
            return;
        }
        const int laid = road_three(p, x, y, r, kClassicArm, kClassicArm, kClassicArm, false);
        log(p, "city %u/%u: first roads from %d,%d, %d pieces, and the plaza", island, number, x, y, laid);
        plaza_ring(p);
        return;
    }
    const int cap = classic() ? kClassicArm : static_cast<int>(town_style_of(p).road_length);
    bool farm_pressure = false;
    if (!classic() && !p.pirate) {
        if (const CityPlan* plan = current_plan(p)) {
            // Farm pressure means that houses show no fails or strikes while at least one farm
            // slot does. Branches that reach open land then score higher.
            const SlotState& houses = plan->slots[kHouseSlot];
            farm_pressure = houses.fails == 0 && houses.strikes == 0 &&
                            std::any_of(kFarmSlots.begin(), kFarmSlots.end(), [&](std::uint8_t s) {
                                return plan->slots[s].fails > 0 || plan->slots[s].strikes > 0;
                            });
        }
    }
    struct Choice {
        std::size_t segment = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        int straight = 0;
        int left = 0;
        int right = 0;
        int score = 0;
    };
    std::optional<Choice> best;
    for (std::size_t k = 0; k < p.segments.size(); ++k) {
        const Segment& segment = p.segments[k];
        // A cleared flag takes the segment out of the choice; this task clears flags but does not
        // set them again.
        if (!segment.flag) continue;
        const std::uint8_t d = segment.kind & 3;
        // For d in 0..3, d ^ 2 is the direction two further round: 0 pairs with 2, 1 with 3. The
        // probe thus leaves the segment at its x0, y0 end, and the side branches take the two
        // remaining directions.
        const Step step = kStep[d ^ 2];
        const auto x0 = static_cast<std::int32_t>(segment.x0);
        const auto y0 = static_cast<std::int32_t>(segment.y0);
        Choice c;
        c.segment = k;
        c.straight = free_run(island, number, x0 + step.dx, y0 + step.dy, static_cast<std::uint8_t>(d ^ 2));
        // A road that would begin on a river begins at the segment's end.
        const bool on_river = tile(island, x0 + step.dx, y0 + step.dy).kind == town_kind::kRiver;
        c.x = c.straight == 0 || on_river ? x0 : x0 + step.dx;
        c.y = c.straight == 0 || on_river ? y0 : y0 + step.dy;
        c.left = free_run(island, number, c.x, c.y, static_cast<std::uint8_t>((d + 1) & 3));
        c.right = free_run(island, number, c.x, c.y, static_cast<std::uint8_t>((d + 3) & 3));
        // Going straight weighs four times as much as one side. Left 3, right 4 and straight 5
        // give 7 / 2 = 3 plus 10, so 13.
        c.score = (c.left + c.right) / 2 + 2 * c.straight;
        if (farm_pressure) {
            // Open land is measured from the middle of the stretch that could really be laid: with
            // a cap of 7 and 10 free cells, 7 / 2 = 3 steps ahead.
            const int j = std::min(cap, c.straight) / 2;
            c.score += open_land(island, number, c.x + step.dx * j, c.y + step.dy * j, 6);
        }
        // The strict comparison keeps the earlier segment when scores are equal.
        if (!best || c.score > best->score) best = c;
    }
    // A score of 0 can still hide a free cell: left 1, right 0, straight 0 halves down to 0.
    // Clearing every flag spares later runs the probing of segments that lead nowhere.
    if (!best || best->score <= 0) {
        for (Segment& segment : p.segments) segment.flag = false;
        return;
    }
    const std::uint8_t d = p.segments[best->segment].kind & 3;
    // road_three receives d itself, not the d ^ 2 used for the straight probe, and each arm is cut
    // to the cap.
    const int laid = road_three(p, best->x, best->y, d, std::min(cap, best->left), std::min(cap, best->right),
                                std::min(cap, best->straight), false);
    log(p, "city %u/%u: road branch from %d,%d scoring %d, %d pieces", island, number, best->x, best->y,
        best->score, laid);
    // Without this the same segment would win again on the next run and block the others. The
    // index is checked again because road_three is handed p and the list may have changed.
    if (laid == 0 && best->segment < p.segments.size()) p.segments[best->segment].flag = false;
}

// Rebuilds the segments first; an empty result queues kRoads, whose empty-list branch lays the
// first roads.
void Engine::task_layout(AiPlayer& p) {
    pop(p);
    build_segments(p);
    if (p.segments.empty()) push(p, kRoads, false);
}

// Acts when the Kontor's cell holds a Kontor type with destroy_flag set, and orders the working
// building on the same spot. Unlike the tasks above it pops nothing, so it can be called outside
// the task queue.
void Engine::kontor_restore(AiPlayer& p) {
    const City* city = current_city(p);
    CityPlan* plan = current_plan(p);
    if (city == nullptr || plan == nullptr || !city->kontor_x || !city->kontor_y || p.era < 2) return;
    const std::int32_t kx = *city->kontor_x;
    const std::int32_t ky = *city->kontor_y;
    const Tile t = tile(p.city_island, kx, ky);
    if (t.type == nullptr || t.prod_kind != town_prod::kKontor || !t.type->destroy_flag) return;
    // Slot 0 keeps the Kontor's level in built. The clamp turns 0 into level 1 and keeps the id
    // within four levels: level 3 gives 22101 + 2 * 2 = 22105.
    const std::uint32_t level = std::clamp<std::uint32_t>(plan->slots[0].built, 1, 4);
    const assets::BuildingType* type = buildings.by_id(kKontorOfLevel1 + 2 * (level - 1));
    if (type == nullptr || !affordable(p, *city, *type)) return;
    if (build(p, {item_at(type->id, kx, ky)}, false) == 0) return;
    // The plan is fetched afresh because build is handed p, and the earlier pointer is not relied
    // on after it. The level is written back so that the rebuilt Kontor keeps its rank.
    if (CityPlan* after = current_plan(p)) {
        after->slots[0].built = static_cast<std::uint16_t>(level);
        after->slots[0].fails = 0;
        after->slots[0].strikes = 0;
    }
}

// Tells whether a cell is water joined to the island map's edge. Enclosed water answers false, as
// does a point outside the island. The answer comes from a grid per island, flooded on first use
// and after each change of revision.
bool Engine::open_water(std::uint16_t island, int x, int y) {
    if (open_water_maps.size() < world.islands.size()) {
        open_water_maps.resize(world.islands.size());
        open_water_revisions.resize(world.islands.size(), 0);
    }
    if (!inside(island, x, y)) return false;
    const IslandMap& map = world.islands[island].map;
    const std::uint32_t w = map.width;
    const std::uint32_t h = map.height;
    std::vector<std::uint8_t>& grid = open_water_maps[island];
    const std::uint64_t revision = island_revision(island);
    // Kept while the island stands unchanged; a new pier or coast floods anew.
    if (grid.size() != std::size_t{w} * h || open_water_revisions[island] != revision) {
        open_water_revisions[island] = revision;
        grid.assign(std::size_t{w} * h, 0);
        const IslandTiles& cells = island_tiles(island);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
        // The cell is marked before it is pushed, so it enters the stack at most once and the
        // flood ends.
        const auto mark = [&](std::uint32_t cx, std::uint32_t cy) {
            const std::size_t at = std::size_t{cy} * w + cx;
            if (grid[at] != 0 || !water_kind(cells.tiles[at].kind)) return;
            grid[at] = 1;
            stack.emplace_back(cx, cy);
        };
        // Water cells along all four edges are the seeds. Corners are offered twice, which mark
        // ignores.
        for (std::uint32_t cx = 0; cx < w; ++cx) {
            mark(cx, 0);
            mark(cx, h - 1);
        }
        for (std::uint32_t cy = 0; cy < h; ++cy) {
            mark(0, cy);
            mark(w - 1, cy);
        }
        while (!stack.empty()) {
            const auto [cx, cy] = stack.back();
            stack.pop_back();
            for (const Step& step : kStep) {
                // Signed 64-bit sums let a step off the left or top edge show as -1; in unsigned
                // 32 bits it would wrap to a huge number.
                const std::int64_t nx = std::int64_t{cx} + step.dx;
                const std::int64_t ny = std::int64_t{cy} + step.dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                mark(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny));
            }
        }
    }
    return grid[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] != 0;
}

}  // namespace tavro::sim::ai
