// What every site search of the town builder shares: the walk along the
// city's road segments, the placement test, the town's built-up circle, and
// the cart reach of its markets and Kontors.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "sim/construction/build_check.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Gives the site searches a cursor over the city's road segments and answers what they ask about a
// spot: whether a building may stand there, how far the markets are and whether carts get there. A
// search begins with start_search, which sets the cursor and clears earlier results;
// advance_cursor then moves it until it returns false. The answers that need a scan of the island
// (the zone, the tile copy, the cart grids) are kept with the island revision they were worked out
// for and rebuilt when that number differs. They hold only as long as a map change also changes
// the revision.
constexpr std::uint8_t kNoCity = 255;
constexpr std::int32_t kLeastHouses = 12;
constexpr std::int32_t kZoneReach = 30;
constexpr std::int32_t kSmallestZone = 8;
// Both the answer of market_distance without a market and its starting value, so a market farther
// off than this is reported as this number too.
constexpr std::int32_t kNoMarket = 32768;
constexpr std::int32_t kDepositSide = 24;
constexpr std::uint8_t kBelongs = 0;
constexpr std::uint8_t kFreeSlope = 1;
constexpr std::uint8_t kNoSlope = 2;

// A refusal that only money or materials give: the budget decides later.
bool only_costs(BuildRefusal refusal) {
    // The range test relies on the order of BuildRefusal: each value between no_gold and
    // no_cannons must be a matter of cost. A new refusal put between them would count as
    // placeable.
    return refusal == BuildRefusal::ok ||
           (refusal >= BuildRefusal::no_gold && refusal <= BuildRefusal::no_cannons);
}

// A market or Kontor that serves a town: it holds all wares.
bool serving_market(const assets::BuildingType& type) {
    return !type.destroy_flag && type.ware == town_ware::kAll &&
           (type.production_kind == town_prod::kMarket || type.production_kind == town_prod::kKontor);
}

// A tile the zone's histogram counts as part of the town.
bool town_tile(const assets::BuildingType& type) {
    const std::int32_t kind = type.kind;
    if (kind == town_kind::kRoad || town_kind::open_ground(kind) || kind == town_kind::kSquare) return true;
    const std::int32_t prod = type.production_kind;
    return kind == town_kind::kBuilding &&
           (prod == town_prod::kMarket || prod == town_prod::kHouse || town_prod::public_kind(prod));
}

// The building's extent, swapped for an odd rotation.
std::pair<std::uint32_t, std::uint32_t> extent(const assets::BuildingType& type, std::uint8_t rotation) {
    if (rotation % 2 == 1) return {type.size_y, type.size_x};
    return {type.size_x, type.size_y};
}

// Approximates the straight distance without a root: the longer side plus half the shorter,
// rounded down. For 6 and 3 that gives 6 + 1 = 7. The sum is formed in 64 bits and capped, so far
// apart coordinates cannot wrap into a small distance.
std::int32_t octile(std::int64_t dx, std::int64_t dy) {
    const std::int64_t ax = dx < 0 ? -dx : dx;
    const std::int64_t ay = dy < 0 ? -dy : dy;
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max(ax, ay) + std::min(ax, ay) / 2,
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The city's houses on its island.
std::int32_t houses_of(const World& world, std::uint16_t island, std::uint8_t number) {
    return static_cast<std::int32_t>(
        std::count_if(world.houses.begin(), world.houses.end(),
                      [&](const House& h) { return h.island == island && h.city == number; }));
}

// The zone's centre: the market nearest to the anchor, the first met row by
// row on a tie; the anchor without one.
Point nearest_market(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                     std::uint8_t number, Point anchor) {
    const IslandMap& map = world.islands[island].map;
    Point centre = anchor;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const MapCell& cell = map.cell(x, y);
            // The cheap cell tests come first, because the scan visits the whole island and the
            // type lookup is needed for few cells.
            if (cell.city != number || cell.graphic == MapCell::kEmpty) continue;
            const assets::BuildingType* type = type_of_graphic(table, cell.graphic);
            if (type == nullptr || type->production_kind != town_prod::kMarket || type->destroy_flag)
                continue;
            const std::optional<PieceOrigin> origin = piece_origin(cell, *type, x, y);
            // A market covers several cells, and only the one at its origin may be measured, since
            // the middle is worked out from there. A cell whose origin cannot be told is measured
            // as if it were the origin.
            if (origin && (origin->x != x || origin->y != y)) continue;
            const std::int64_t cx = std::int64_t{x} + type->size_x / 2;
            const std::int64_t cy = std::int64_t{y} + type->size_y / 2;
            const std::int64_t d2 = (cx - anchor.x) * (cx - anchor.x) + (cy - anchor.y) * (cy - anchor.y);
            // The strict comparison keeps the first of two equally near markets, so the result
            // depends on the row by row order of the loops.
            if (d2 < best) {
                best = d2;
                centre = Point{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
            }
        }
    }
    return centre;
}

// The style's shift moves the centre on, away from the Kontor.
Point shifted_centre(Point centre, Point anchor, std::uint32_t shift) {
    // Without a distance between market and Kontor there is no direction to shift in, so the
    // centre stays.
    if (shift == 0 || centre == anchor) return centre;
    const std::int64_t fx = std::int64_t{centre.x} - anchor.x;
    const std::int64_t fy = std::int64_t{centre.y} - anchor.y;
    // Scales the direction to the length of the shift. With the anchor at 10,10, the centre at
    // 16,18 and a shift of 5, the root is 10, and the centre moves by 6 * 5 / 10 = 3 and 8 * 5 /
    // 10 = 4 to 19,22. The lower bound of 1 keeps the divisor from being zero.
    const auto root = static_cast<std::int64_t>(std::max<std::uint64_t>(isqrt32(fx * fx + fy * fy), 1));
    centre.x = static_cast<std::int32_t>(centre.x + fx * shift / root);
    centre.y = static_cast<std::int32_t>(centre.y + fy * shift / root);
    return centre;
}

// The integer roots of every squared distance within the zone's reach, so
// that the histogram does not take a root for each tile.
constexpr std::size_t kZoneSquares = std::size_t{kZoneReach + 1} * (kZoneReach + 1);
// Indexed by squared distance, 0 to 960, and filled at compile time. Squares 900 to 960 all have
// the root 30, so the table ends just before 31 squared.
constexpr std::array<std::uint8_t, kZoneSquares> kZoneRoots = [] {
    std::array<std::uint8_t, kZoneSquares> roots{};
    std::uint8_t root = 0;
    for (std::size_t v = 0; v < kZoneSquares; ++v) {
        // One increment per value is enough, because successive squares lie at least 1 apart: the
        // root becomes 1 at v = 1, 2 at v = 4 and 3 at v = 9.
        if (std::size_t{root + 1u} * (root + 1u) <= v) ++root;
        roots[v] = root;
    }
    return roots;
}();
static_assert(kZoneRoots[899] == 29 && kZoneRoots[900] == 30 && kZoneRoots[kZoneSquares - 1] == kZoneReach);

// The least radius from 8 whose circle holds the target of town tiles.
std::int32_t zone_radius(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                         std::uint8_t number, Point centre, std::int64_t target) {
    // Counts the town tiles by their whole distance from the centre in one pass, then adds the
    // rings outwards until the target is met. This avoids a fresh scan of the map for each radius
    // tried.
    const IslandMap& map = world.islands[island].map;
    std::array<std::int64_t, kZoneReach + 1> counted{};
    // The square is clipped to the map in 64 bits. A centre that the shift has pushed far off the
    // island leaves an empty range, the loops do not run, and the result is the full reach.
    const std::int64_t top = std::max<std::int64_t>(0, std::int64_t{centre.y} - kZoneReach);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{map.height} - 1, std::int64_t{centre.y} + kZoneReach);
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{centre.x} - kZoneReach);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{map.width} - 1, std::int64_t{centre.x} + kZoneReach);
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            const MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // Tiles without a city count as well as the town's own; tiles of another city do not.
            if (cell.city != number && cell.city != kNoCity) continue;
            // A root beyond the reach is one of a square past the table.
            const std::int64_t d2 = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
            // Drops the corners of the square, which lie outside the circle: an offset of 30,30
            // gives 1800, far past the last index of 960.
            if (d2 >= std::int64_t{kZoneSquares} || cell.graphic == MapCell::kEmpty) continue;
            const assets::BuildingType* type = type_of_graphic(table, cell.graphic);
            if (type != nullptr && town_tile(*type)) ++counted[kZoneRoots[static_cast<std::size_t>(d2)]];
        }
    }
    std::int64_t sum = 0;
    for (std::int32_t r = 0; r <= kZoneReach; ++r) {
        sum += counted[static_cast<std::size_t>(r)];
        // The rings below 8 are added to the sum but cannot end the search, so a dense small town
        // still gets a radius of 8. A target that is not met by ring 30 gives 30.
        if (r >= kSmallestZone && sum >= target) return r;
    }
    return kZoneReach;
}

}  // namespace

// Resets the shared search state for a new building. Results left from the last search would
// otherwise be taken for this one's, above all the score, the extra road tile and the farm to be
// moved. Without segments the cursor has no steps, and the first advance_cursor returns false.
void Engine::start_search(AiPlayer& p, const assets::BuildingType& type, std::uint8_t slot, bool from_start) {
    Search& s = p.search;
    Point at;
    std::int32_t steps = 0;
    if (!p.segments.empty()) {
        const Segment& first = p.segments.front();
        // The cursor normally enters a segment at its x1,y1 end, as advance_cursor does for the
        // later ones; from_start puts it at the x0,y0 end of the first segment instead.
        at = from_start ? Point{static_cast<std::int32_t>(first.x0), static_cast<std::int32_t>(first.y0)}
                        : Point{static_cast<std::int32_t>(first.x1), static_cast<std::int32_t>(first.y1)};
        steps = static_cast<std::int32_t>(first.length);
    }
    s.segment = 0;
    s.x = at.x;
    s.y = at.y;
    s.left = steps;
    // The start is kept beside the moving position, because odd_step takes the parity of the steps
    // from the difference of the two.
    s.start_x = at.x;
    s.start_y = at.y;
    s.placement = type.radius;
    s.building = type.id;
    s.mask = 0;
    s.slot = slot;
    s.progress = 0;
    s.best_x = 0;
    s.best_y = 0;
    s.end_x = 0;
    s.end_y = 0;
    s.best_score = 0;
    s.market_distance = 0;
    s.turned = 0;
    // Here -1 means that nothing was found, as 0 is a valid coordinate. The tasks test for values
    // of 0 or more.
    s.aux_x = -1;
    s.aux_y = -1;
    s.claim_x = -1;
    s.claim_y = -1;
    s.move_x = -1;
    s.move_lack = -1;
    if (!logging()) return;
    SiteTally& tally = site_tally(p);
    tally = SiteTally{};
    tally.best = std::numeric_limits<std::int32_t>::min();
}

// Moves one tile against the segment's direction, or on to the x1,y1 end of the next segment.
// min_steps gives up the rest of a segment once fewer steps are left: with a length of 5 and
// min_steps of 3 the walk steps at 5, 4 and 3 left, then changes segment with 2 unused. False
// means the walk is over.
bool Engine::advance_cursor(AiPlayer& p, std::int32_t min_steps) {
    Search& s = p.search;
    const auto count = static_cast<std::int64_t>(p.segments.size());
    if (s.segment >= count) return false;
    if (s.left > 0 && s.left >= min_steps) {
        const Segment& current = p.segments[static_cast<std::size_t>(s.segment)];
        s.x -= current.dx;
        s.y -= current.dy;
        --s.left;
        return true;
    }
    // After the last segment the index stays equal to the count. That is the state site::walking
    // reads as finished, and further calls return false without changing it.
    ++s.segment;
    if (s.segment >= count) return false;
    const Segment& next = p.segments[static_cast<std::size_t>(s.segment)];
    s.x = static_cast<std::int32_t>(next.x1);
    s.y = static_cast<std::int32_t>(next.y1);
    // The start moves along with the segment; otherwise odd_step would count from a tile of the
    // segment before.
    s.start_x = s.x;
    s.start_y = s.y;
    s.left = static_cast<std::int32_t>(next.length);
    return true;
}

// Asks the game's own build check about a trial order, so the searches follow the same rules as a
// real order. The order and plan objects are reused from call to call, which makes this const
// method unfit for nested or parallel use.
bool Engine::can_place(const AiPlayer& p, const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                       std::int32_t w, std::int32_t h) const {
    // The far corner is computed in 64 bits and tested before it is narrowed, so a position near
    // the end of the range cannot wrap round onto the island.
    const std::int64_t x1 = std::int64_t{x} + w - 1;
    const std::int64_t y1 = std::int64_t{y} + h - 1;
    if (x1 > std::numeric_limits<std::int32_t>::max() || y1 > std::numeric_limits<std::int32_t>::max())
        return false;
    if (!inside(p.city_island, x, y) ||
        !inside(p.city_island, static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1))) {
        return false;
    }
    // The order still holds the last call's values, so the fields the probe depends on are written
    // anew, the flags too.
    probe_order.player = p.player;
    probe_order.island = p.city_island;
    probe_order.items.resize(1);
    BuildItem& item = probe_order.items.front();
    item.building = type.id;
    item.x = x;
    item.y = y;
    // The caller gives only the extent, and the rotation follows from it: a type of 2 by 3 asked
    // for with w = 3 is turned. A square type stays at 0.
    item.rotation = static_cast<std::uint32_t>(w) != type.size_x ? 1 : 0;
    item.animation = 0;
    probe_order.ship.reset();
    probe_order.face_road = false;
    probe_order.from_editor = false;
    probe_order.independent_costs = false;
    probe_order.blueprint_missing = false;
    plan_build(world, buildings, probe_order, probe_plan);
    // The site must fall to the player's own city. A lack of gold or materials does not rule it
    // out, since the stock may differ by the time of building.
    return probe_plan.city == p.city_number && !probe_plan.items.empty() &&
           only_costs(probe_plan.items.front().refusal);
}

// The town's circle, worked out once per island revision. The pointer leads into the cache entry,
// which a later call may overwrite, and is not null; callers have to look at valid before they use
// the numbers.
const TownZone* Engine::town_zone(AiPlayer& p) {
    CityScans& entry = city_scans(p.city_island, p.city_number);
    const std::uint64_t revision = island_revision(p.city_island);
    if (entry.zone_revision == revision) return &entry.zone;
    // The revision is noted before the early returns, so a town without a zone is remembered as
    // well and not examined again until the island changes.
    entry.zone_revision = revision;
    entry.zone = TownZone{};
    const City* city = current_city(p);
    if (city == nullptr || !city->kontor_x || !city->kontor_y || p.city_island >= world.islands.size())
        return &entry.zone;
    const std::int32_t houses = houses_of(world, p.city_island, p.city_number);
    // Below 12 houses the zone stays invalid, and the searches have no circle to measure against.
    if (houses < kLeastHouses) return &entry.zone;
    const Point anchor{std::int32_t{*city->kontor_x} + 1, std::int32_t{*city->kontor_y} + 1};
    const Point market = nearest_market(world, buildings, p.city_island, p.city_number, anchor);
    const TownStyle style = town_style_of(p);
    const Point centre = shifted_centre(market, anchor, style.zone_shift);
    // The wanted number of town tiles grows with the houses. With 20 houses and a base size of 3
    // it is (20 + 12) * 3 = 96. The product is formed in 64 bits.
    const std::int64_t target = (std::int64_t{houses} + kLeastHouses) * style.base_size;
    // The style's draw cannot add an entry, so the reference still holds.
    entry.zone.radius = zone_radius(world, buildings, p.city_island, p.city_number, centre, target);
    entry.zone.x = centre.x;
    entry.zone.y = centre.y;
    entry.zone.valid = true;
    return &entry.zone;
}

// Holds the decoded tiles of one island only. A call for another island replaces them, so the
// returned reference must not be kept across such a call, and switching between two islands
// rebuilds the copy each time.
const Engine::IslandTiles& Engine::island_tiles(std::uint16_t island) const {
    IslandTiles& cache = ring_tiles;
    const std::uint64_t revision = island_revision(island);
    if (cache.island == island && cache.revision == revision) return cache;
    cache.island = island;
    cache.revision = revision;
    cache.width = 0;
    cache.tiles.clear();
    // An index past the islands leaves an empty copy of width 0, stored under that index like any
    // other result.
    if (island >= world.islands.size()) return cache;
    const IslandMap& map = world.islands[island].map;
    cache.width = map.width;
    cache.tiles.resize(std::size_t{map.width} * map.height);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            // Row by row: the tile x,y stands at y * width + x, which readers of the copy must use
            // as well.
            cache.tiles[std::size_t{y} * map.width + x] =
                tile_of(map.cell(x, y), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        }
    }
    return cache;
}

// Builds two grids with one bit per serving market in each cell: covered for the cells inside its
// catchment, reached for those its road walk arrives at. Both are needed, because a tile can lie
// in the catchment without a road leading to it. One result is kept, for the last city asked
// about.
const Engine::CartReach& Engine::cart_reach(const AiPlayer& p) {
    const std::uint64_t revision = island_revision(p.city_island);
    if (reach.island == p.city_island && reach.city == p.city_number && reach.revision == revision &&
        !reach.reached.empty()) {
        return reach;
    }
    reach.island = p.city_island;
    reach.city = p.city_number;
    reach.revision = revision;
    reach.reached.clear();
    reach.covered.clear();
    reach.width = 0;
    if (p.city_island >= world.islands.size()) return reach;
    const IslandMap& map = world.islands[p.city_island].map;
    reach.width = map.width;
    const std::size_t cells = std::size_t{map.width} * map.height;
    reach.reached.assign(cells, 0);
    reach.covered.assign(cells, 0);
    std::uint32_t number = 0;
    for (const Production& record : world.productions) {
        if (record.island != p.city_island || record.in_use != 1) continue;
        if (record.x >= map.width || record.y >= map.height) continue;
        const MapCell& cell = map.cell(record.x, record.y);
        const assets::BuildingType* type =
            cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(buildings, cell.graphic);
        // The production record alone is not enough: the map cell must still hold a serving market
        // of this city.
        if (type == nullptr || cell.city != p.city_number || !serving_market(*type)) continue;
        // The first 63 markets have a bit to themselves; from the 64th on they share bit 63 and
        // can no longer be told apart. Without the cap the shift would pass the width of the word,
        // which is undefined.
        const std::uint64_t bit = std::uint64_t{1} << std::min<std::uint32_t>(number, 63);
        ++number;
        const TilePos origin{record.x, record.y};
        finder.begin(map, buildings, catchment_of(*type, cell.rotation, origin), WalkClass::road, 0, true);
        const auto [w, h] = extent(*type, cell.rotation);
        // The walk starts on the market's own origin tile, so its footprint is opened before the
        // search begins.
        finder.open_footprint(origin, w, h);
        if (finder.start_search(origin)) {
            std::uint32_t index = 0;
            while (finder.pop(index)) {
                // The walk has no single destination and runs until nothing is left to pop. A goal
                // cell counts as reached but is not expanded, so no path leads on through it.
                if (finder.cell(finder.tile_of(index)) != PathFinder::Cell::goal) finder.expand(index);
            }
        }
        const TilePos corner = finder.origin();
        for (std::uint32_t row = 0; row < finder.height(); ++row) {
            for (std::uint32_t col = 0; col < finder.width(); ++col) {
                const TilePos t{corner.x + static_cast<std::int32_t>(col),
                                corner.y + static_cast<std::int32_t>(row)};
                // The finder's window may stick out over the map's edge, and its catchment need
                // not fill the window. Both are sorted out before the index is formed.
                if (t.x < 0 || t.y < 0 || static_cast<std::uint32_t>(t.x) >= map.width ||
                    static_cast<std::uint32_t>(t.y) >= map.height || !finder.inside(t)) {
                    continue;
                }
                const std::size_t at =
                    static_cast<std::size_t>(t.y) * map.width + static_cast<std::size_t>(t.x);
                reach.covered[at] |= bit;
                if (finder.reached(t)) reach.reached[at] |= bit;
            }
        }
    }
    return reach;
}

// Tells whether a market both covers a tile of the rectangle, corners inclusive, and gets its
// carts to a tile right beside it. The planned items are road tiles not built yet, counted as if
// they stood.
bool Engine::cart_reaches(const AiPlayer& p, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                          std::int32_t y1, std::span<const BuildItem> planned) {
    if (x1 < x0 || y1 < y0) return false;
    const CartReach& grids = cart_reach(p);
    if (grids.width == 0) return false;
    const auto height = static_cast<std::int64_t>(grids.covered.size() / grids.width);
    // Gives -1 off the grid, so x = -1 cannot slip to the end of the row above; word turns that
    // into no markets.
    const auto at = [&](std::int64_t x, std::int64_t y) -> std::int64_t {
        if (x < 0 || y < 0 || x >= grids.width || y >= height) return -1;
        return y * grids.width + x;
    };
    const auto word = [&](const std::vector<std::uint64_t>& grid, std::int64_t x, std::int64_t y) {
        const std::int64_t i = at(x, y);
        return i < 0 ? std::uint64_t{0} : grid[static_cast<std::size_t>(i)];
    };
    constexpr std::array<Step, 4> kNeighbours = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    std::uint64_t bridge = 0;
    if (!planned.empty()) {
        // The bridge holds the markets that cover all the planned tiles and already reach a
        // neighbour of at least one. All bits set is the neutral start for the intersection.
        // Covered 011 and joined 110 leave 010. The tiles are taken as one connected strip: a link
        // at any of them counts for the whole.
        std::uint64_t covered = ~std::uint64_t{0};
        std::uint64_t joined = 0;
        for (const BuildItem& item : planned) {
            covered &= word(grids.covered, item.x, item.y);
            for (const Step& n : kNeighbours)
                joined |= word(grids.reached, std::int64_t{item.x} + n.dx, std::int64_t{item.y} + n.dy);
        }
        bridge = covered & joined;
    }
    const auto is_planned = [&](std::int64_t x, std::int64_t y) {
        return std::any_of(planned.begin(), planned.end(),
                           [&](const BuildItem& item) { return item.x == x && item.y == y; });
    };
    std::uint64_t served = 0;
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x) {
            const std::uint64_t own = word(grids.covered, x, y);
            if (own == 0) continue;
            for (const Step& n : kNeighbours) {
                const std::int64_t nx = x + n.dx;
                const std::int64_t ny = y + n.dy;
                // Neighbours inside the rectangle will be part of the building itself, so a road
                // there cannot serve it.
                if (nx >= x0 && nx <= x1 && ny >= y0 && ny <= y1) continue;
                if (at(nx, ny) < 0) continue;
                std::uint64_t by = word(grids.reached, nx, ny);
                if (is_planned(nx, ny)) by |= bridge;
                // The same market must supply both bits. Covered by market 0 and reached only by
                // market 1, a tile gives 01 & 10 = 0 and is not served.
                served |= own & by;
            }
        }
    }
    return served != 0;
}

// Octile distance from x,y to the middle of the nearest serving market. Kontors count here, unlike
// in nearest_market, and the whole island is scanned on each call.
std::int32_t Engine::market_distance(const AiPlayer& p, std::int32_t x, std::int32_t y) const {
    if (p.city_island >= world.islands.size()) return kNoMarket;
    const IslandMap& map = world.islands[p.city_island].map;
    std::int32_t best = kNoMarket;
    for (std::uint32_t cy = 0; cy < map.height; ++cy) {
        for (std::uint32_t cx = 0; cx < map.width; ++cx) {
            const MapCell& cell = map.cell(cx, cy);
            if (cell.city != p.city_number || cell.graphic == MapCell::kEmpty) continue;
            const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
            if (type == nullptr || !serving_market(*type)) continue;
            const std::optional<PieceOrigin> origin = piece_origin(cell, *type, cx, cy);
            if (origin && (origin->x != cx || origin->y != cy)) continue;
            const std::int64_t mx = std::int64_t{cx} + type->size_x / 2;
            const std::int64_t my = std::int64_t{cy} + type->size_y / 2;
            best = std::min(best, octile(x - mx, y - my));
        }
    }
    return best;
}

// The range is tested before narrowing to 16 bits, as 65536 would become 0 and could find a
// different house. A spot without a house gives 0, the same as a house without services.
std::uint64_t Engine::house_services(std::uint16_t island, std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x > std::numeric_limits<std::uint16_t>::max() ||
        y > std::numeric_limits<std::uint16_t>::max()) {
        return 0;
    }
    const House* house = world.house(island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    return house == nullptr ? 0 : house->services;
}

// Looks for a slope tile beside the deposit's rock. One in the own city settles it at once with
// kBelongs; otherwise the unclaimed slope nearest to the Kontor goes to x and y. Those two have
// meaning only with kFreeSlope, since kBelongs may come after a free slope was already written to
// them.
std::uint8_t Engine::deposit_access(const AiPlayer& p, const assets::IslandHeader::Deposit& deposit,
                                    std::int32_t& x, std::int32_t& y) const {
    // Distances are taken from the Kontor, or from the deposit itself where the city or its Kontor
    // is not known.
    Point reference{deposit.x, deposit.y};
    if (const City* city = current_city(p)) {
        if (city->kontor_x) reference.x = *city->kontor_x;
        if (city->kontor_y) reference.y = *city->kontor_y;
    }
    const std::uint16_t island = p.city_island;
    // Most of the square is not rock, and neighbouring cells mostly share
    // their graphic: the graphic's type tells, before the tile's origin is
    // worked out.
    std::uint16_t last_graphic = MapCell::kEmpty;
    // Matches the empty graphic that the memory starts with, so a first empty cell is answered
    // correctly without a lookup.
    bool last_rock = false;
    const auto mountain = [&](std::int32_t tx, std::int32_t ty) {
        if (!inside(island, tx, ty)) return false;
        const MapCell& cell =
            world.islands[island].map.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
        if (cell.graphic != last_graphic) {
            last_graphic = cell.graphic;
            const assets::BuildingType* type =
                cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(buildings, cell.graphic);
            last_rock = type != nullptr && type->kind == town_kind::kRock;
        }
        if (!last_rock) return false;
        // Rock alone is not enough: the square may also take in another mountain, so the tile's
        // origin must be this deposit's position.
        const Tile t = tile(island, tx, ty);
        return t.type != nullptr && t.kind == town_kind::kRock && t.origin_x == deposit.x &&
               t.origin_y == deposit.y;
    };
    constexpr std::array<Step, 4> kSides = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    bool found = false;
    std::int32_t nearest = 0;
    for (std::int32_t ty = deposit.y; ty < deposit.y + kDepositSide; ++ty) {
        for (std::int32_t tx = deposit.x; tx < deposit.x + kDepositSide; ++tx) {
            if (!mountain(tx, ty)) continue;
            for (const Step& side : kSides) {
                const Tile n = tile(island, tx + side.dx, ty + side.dy);
                if (n.type == nullptr || n.kind != town_kind::kSlope) continue;
                if (n.city == p.city_number) return kBelongs;
                // A slope held by another city is of no use, so only unclaimed ones are compared.
                if (n.city != kNoCity) continue;
                const std::int32_t d = octile(std::int64_t{tx} + side.dx - reference.x,
                                              std::int64_t{ty} + side.dy - reference.y);
                if (!found || d < nearest) {
                    found = true;
                    nearest = d;
                    x = tx + side.dx;
                    y = ty + side.dy;
                }
            }
        }
    }
    return found ? kFreeSlope : kNoSlope;
}

// Only looks a plan up and does not create one, so callers must be ready for null, with or without
// a city.
CityPlan* Engine::existing_plan(AiPlayer& p) {
    if (!p.has_city) return nullptr;
    for (CityPlan& plan : p.plans) {
        if (plan.island == p.city_island && plan.number == p.city_number) return &plan;
    }
    return nullptr;
}

}  // namespace tavro::sim::ai
