/*
 * Measures how near a world tile lies to a building, and searches the surroundings of a ship for a
 * place to found a trading post. Reach starts from the building's footprint: building_reach turns
 * its origin, size and rotation into a centre cell, and in_reach tests a tile against the disc
 * round it. The trading post queries build on that pair. The site search instead sorts the cells
 * round the ship into closed, water and site, then spreads outwards over the open ones until it
 * meets a site. Nothing here changes the world or keeps state between calls.
 */
#include "sim/fleet/harbour_reach.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/paths/catchment.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Radius of the disc in tiles, and also the last row in_reach looks up in circle_table.
constexpr std::int64_t kReach = 5;

constexpr std::int32_t kMarketKind = 7;  // MARKT
constexpr std::int32_t kKontorKind = 8;  // KONTOR
// No new trading post closer to a market or another post than this.
constexpr std::uint8_t kLeastZone = 8;
// The crew looks this far from the ship.
constexpr std::int32_t kSiteReach = 4;
// Nine cells a side, 81 in all, so a cell's index fits the 8-bit queue of kontor_site_near.
constexpr std::int32_t kSiteSide = 2 * kSiteReach + 1;

// The search stops at closed cells, crosses water and ends at a site. Zero is closed, so a grid
// cell that was never filled in could not be entered.
enum class SiteCell : std::uint8_t { closed = 0, water = 1, site = 2 };

constexpr std::int32_t kLastBeachKind = 27;  // STRANDVARI

// Sea, surf, river mouths, beaches and shore ruins.
bool sea_or_shore(std::int32_t kind) {
    // The range test relies on the kinds from kSea to kLastBeachKind being numbered without a gap;
    // a land kind numbered between them would count as water.
    return (kind >= building_kind::kSea && kind <= kLastBeachKind) || kind == building_kind::kShoreRuin;
}

// The zones of the island's markets and trading posts, each at least kLeastZone round.
std::vector<Catchment> trade_zones(const IslandMap& map, const assets::BuildingTable& buildings) {
    std::vector<Catchment> zones;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const MapCell& cell = map.cell(x, y);
            const assets::BuildingType* type = type_of_cell(buildings, cell);
            if (type == nullptr ||
                (type->production_kind != kMarketKind && type->production_kind != kKontorKind)) {
                continue;
            }
            const SubTile origin = map.sub_tile(buildings, x, y);
            // A building covering several cells turns up at each of them. Accepting its origin
            // cell alone gives one zone per building, placed where catchment_of expects it.
            if (origin.type == nullptr || origin.x != x || origin.y != y) continue;
            Catchment zone =
                catchment_of(*origin.type, cell.rotation,
                             TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            // A type with a smaller catchment still keeps new posts kLeastZone away; a larger one
            // keeps its own radius.
            zone.radius = std::max(zone.radius, kLeastZone);
            zones.push_back(zone);
        }
    }
    return zones;
}

// What the crew finds at one cell round the ship.
SiteCell classify(const World& world, const assets::BuildingTable& buildings, const WorldIsland& home,
                  const std::vector<Catchment>& zones, std::int64_t x, std::int64_t y) {
    // The order of the tests matters: beyond the world nothing can be entered, while a cell inside
    // the world but off the home island's map is water the search may cross.
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return SiteCell::closed;
    const std::int64_t lx = x - home.x;
    const std::int64_t ly = y - home.y;
    if (lx < 0 || ly < 0 || lx >= home.map.width || ly >= home.map.height) return SiteCell::water;
    const assets::BuildingType* type = type_of_cell(
        buildings, home.map.cell(static_cast<std::uint32_t>(lx), static_cast<std::uint32_t>(ly)));
    if (type == nullptr || sea_or_shore(type->kind)) return SiteCell::water;
    const TilePos local{static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly)};
    for (const Catchment& zone : zones) {
        // Zones are tested for land cells only. Land inside a zone is closed to the search
        // altogether, so a site behind it has to be reached another way, whereas water inside a
        // zone stays passable.
        if (in_shape(zone, circle_table(zone.radius), local)) return SiteCell::closed;
    }
    return SiteCell::site;
}

}  // namespace

std::optional<BuildingReach> building_reach(const World& world, const assets::BuildingTable& buildings,
                                            std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    if (island >= world.islands.size()) return std::nullopt;
    const WorldIsland& home = world.islands[island];
    if (x >= home.map.width || y >= home.map.height) return std::nullopt;
    const MapCell& cell = home.map.cell(x, y);
    // A cell without a building keeps this size of one tile.
    std::int64_t width = 1;
    std::int64_t depth = 1;
    if (const assets::BuildingType* type = type_of_cell(buildings, cell)) {
        width = type->size_x;
        depth = type->size_y;
        // An odd rotation is a quarter turn, which exchanges width and depth.
        if ((cell.rotation & 1) != 0) std::swap(width, depth);
    }
    // An even size has no middle cell, so the one before the middle is taken. A width of 4 from x
    // = 10 covers 10 to 13 and gets centre 11, marked even.
    return BuildingReach{std::int64_t{home.x} + x + (width - 1) / 2,
                         std::int64_t{home.y} + y + (depth - 1) / 2, width % 2 == 0, depth % 2 == 0};
}

bool in_reach(const BuildingReach& reach, std::int64_t px, std::int64_t py) {
    std::int64_t dy = py - reach.y;
    // Folds the extra cell of an even footprint back onto the disc: a distance of 6 below the
    // centre becomes 5 and is still in reach, while distances above it stay as they are.
    if (dy > 0 && reach.even_y) --dy;
    // Besides refusing far tiles, this limit keeps the row index below within the rows 0 to 5 of
    // the table.
    if (dy > kReach || dy < -kReach) return false;
    std::int64_t dx = px - reach.x;
    if (dx > 0 && reach.even_x) --dx;
    if (dx > kReach || dx < -kReach) return false;
    // The table gives the widest column distance allowed for each row distance.
    return std::llabs(dx) <= circle_table(kReach)[static_cast<std::size_t>(std::llabs(dy))];
}

// A surrounding box, useful for narrowing down tiles before in_reach decides on each. Centre 11
// with an even width spans 6 to 17, four tiles clear on either side of a building covering 10 to
// 13.
std::array<std::int64_t, 4> reach_bounds(const BuildingReach& reach) {
    return {reach.x - kReach, reach.y - kReach, reach.x + kReach + (reach.even_x ? 1 : 0),
            reach.y + kReach + (reach.even_y ? 1 : 0)};
}

bool building_in_reach(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                       std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py) {
    const std::optional<BuildingReach> reach = building_reach(world, buildings, island, x, y);
    return reach && in_reach(*reach, px, py);
}

// First means first in the order of the cities, not the nearest. Whether the post is open is not
// asked here; that takes kontor_open.
std::optional<std::size_t> kontor_in_reach(const World& world, const assets::BuildingTable& buildings,
                                           std::int32_t px, std::int32_t py) {
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (!city.kontor_x || !city.kontor_y) continue;
        if (building_in_reach(world, buildings, city.island, *city.kontor_x, *city.kontor_y, px, py))
            return i;
    }
    return std::nullopt;
}

bool kontor_open(const World& world, const assets::BuildingTable& buildings, const City& city) {
    if (!city.kontor_x || !city.kontor_y) return false;
    const std::optional<BuildingAt> post =
        building_at(world, buildings, city.island, TilePos{*city.kontor_x, *city.kontor_y});
    // A post whose cell holds no building any more counts as open, like one of an ordinary type.
    if (!post || !post->type->destroy_flag) return true;
    // An indestructible post trades while its owner plays on.
    if (city.owner >= world.players.size()) return false;
    const Player& owner = world.players[city.owner];
    return owner.state == PlayerState::active &&
           (owner.kind == PlayerKind::human || owner.kind == PlayerKind::computer);
}

std::optional<KontorSite> kontor_site_near(const World& world, const assets::BuildingTable& buildings,
                                           std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= world.width ||
        static_cast<std::uint32_t>(y) >= world.height) {
        return std::nullopt;
    }
    const std::uint16_t island =
        world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).island;
    // Out at sea the tile belongs to no island, so there is no search.
    if (island == kNoIsland || island >= world.islands.size()) return std::nullopt;
    const WorldIsland& home = world.islands[island];
    // Collected once, because every land cell classified below is tested against all zones.
    const std::vector<Catchment> zones = trade_zones(home.map, buildings);

    std::array<SiteCell, kSiteSide * kSiteSide> cells{};
    const std::vector<std::uint8_t>& disc = circle_table(kSiteReach);
    for (std::int32_t oy = -kSiteReach; oy <= kSiteReach; ++oy) {
        for (std::int32_t ox = -kSiteReach; ox <= kSiteReach; ++ox) {
            // The ship sits in the middle of the grid, at index 4 * 9 + 4 = 40; offsets run from
            // -4 to 4 in both directions.
            SiteCell& cell = cells[static_cast<std::size_t>((oy + kSiteReach) * kSiteSide + ox + kSiteReach)];
            cell = std::abs(ox) > disc[static_cast<std::size_t>(std::abs(oy))]
                       ? SiteCell::closed
                       : classify(world, buildings, home, zones, std::int64_t{x} + ox, std::int64_t{y} + oy);
        }
    }

    // Breadth first from the ship: straight neighbours before diagonal ones.
    constexpr std::array<std::uint8_t, 8> kNeighbours = {0, 2, 4, 6, 1, 3, 5, 7};
    // Cells off the grid are as good as closed. The bounds must be tested before the index is
    // formed.
    const auto open = [&](std::int32_t cx, std::int32_t cy) {
        return cx >= 0 && cy >= 0 && cx < kSiteSide && cy < kSiteSide &&
               cells[static_cast<std::size_t>(cy * kSiteSide + cx)] != SiteCell::closed;
    };
    // Every cell is queued at most once thanks to `queued`, so 81 places suffice and the queue
    // never has to wrap round.
    std::array<std::uint8_t, kSiteSide * kSiteSide> queue{};
    std::array<bool, kSiteSide * kSiteSide> queued{};
    std::size_t head = 0;
    std::size_t tail = 0;
    const auto centre = static_cast<std::uint8_t>(kSiteReach * kSiteSide + kSiteReach);
    // The ship's own cell is queued without asking whether it is open, so the search can start
    // from wherever the ship lies.
    queue[tail++] = centre;
    queued[centre] = true;
    while (head < tail) {
        const std::uint8_t at = queue[head++];
        const std::int32_t cx = at % kSiteSide;
        const std::int32_t cy = at / kSiteSide;
        // Tested when a cell leaves the queue, so the site found takes the fewest steps, a
        // diagonal counting as one. Among equals the order of kNeighbours decides.
        if (cells[at] == SiteCell::site) {
            // Turns the grid position back into a world tile and then into one of the island's
            // map.
            return KontorSite{island, static_cast<std::int32_t>(x + cx - kSiteReach - std::int64_t{home.x}),
                              static_cast<std::int32_t>(y + cy - kSiteReach - std::int64_t{home.y})};
        }
        for (const std::uint8_t d : kNeighbours) {
            const std::int32_t nx = cx + kByDirection[d].dx;
            const std::int32_t ny = cy + kByDirection[d].dy;
            if (!open(nx, ny) || queued[static_cast<std::size_t>(ny * kSiteSide + nx)]) continue;
            // A diagonal step needs both cells beside it open, or the crew would slip between two
            // closed corners.
            if (is_diagonal(d) && (!open(nx, cy) || !open(cx, ny))) continue;
            const auto next = static_cast<std::uint8_t>(ny * kSiteSide + nx);
            queued[next] = true;
            queue[tail++] = next;
        }
    }
    return std::nullopt;
}

}  // namespace tavro::sim
