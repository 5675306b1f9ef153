// The island caches of the settle tasks: where an island has room for a
// town and a coast for its Kontor, and how much free land, forest, fish and
// rival fishing lies in any square around a site.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/untraced.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// The scans' classes of a building type, as bits of `tile_classes`; the
// first three hold only on tiles of no city.
constexpr std::uint8_t kScanBuildable = 1;
constexpr std::uint8_t kScanCoast = 2;
constexpr std::uint8_t kScanFreeLand = 4;
constexpr std::uint8_t kScanTree = 8;
constexpr std::uint8_t kScanFish = 16;
constexpr std::uint8_t kScanFisher = 32;
constexpr std::uint8_t kScanOfNoCity = kScanBuildable | kScanCoast | kScanFreeLand;

constexpr std::int32_t kScanGrowing = 10;  // ROHSTWACHS
// The shortest run of buildable tiles, down a column and then along a row,
// that a town region is made of.
constexpr std::uint32_t kLeastTownRun = 5;
constexpr int kFisherFishRadius = 6;
constexpr std::int32_t kFisherLeastFish = 14;
constexpr int kFisherRivalRadius = 8;
constexpr int kFisherReach = 6;

HALVKIT_UNTRACED std::uint8_t scan_classes_of(const assets::BuildingType& type) {
    namespace kind = town_kind;
    std::uint8_t c = 0;
    const std::int32_t k = type.kind;
    if (k == kind::kForest || k == kind::kGround || k == kind::kRuin || k == kind::kSlope ||
        k == kind::kSlopeCorner)
        c |= kScanBuildable;
    if (k == kind::kBeach || k == kind::kBeachCornerI || k == kind::kBeachVariant || k == kind::kShoreRuin ||
        k == kind::kPier)
        c |= kScanCoast;
    if (type.ware == town_ware::kGrass || type.ware == town_ware::kTrees || k == kind::kRuin)
        c |= kScanFreeLand;
    if (type.ware == town_ware::kTrees) c |= kScanTree;
    if (type.ware == town_ware::kFish) c |= kScanFish;
    if (type.production_kind == town_prod::kFishery) c |= kScanFisher;
    return c;
}

// The classes of the tile: those of the type the tile view reads there.
std::uint8_t scan_class(const std::vector<std::uint8_t>& classes, const MapCell& cell) {
    if (cell.graphic >= classes.size()) return 0;
    const std::uint8_t c = classes[cell.graphic];
    return cell.city == 255 ? c : static_cast<std::uint8_t>(c & ~kScanOfNoCity);
}

// Marks in `to` the runs of at least `kLeastTownRun` marked cells of `from`,
// along lines of `length` cells that start `line_step` apart and step by
// `step` within a line.
void keep_long_runs(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, std::size_t lines,
                    std::size_t line_step, std::size_t length, std::size_t step) {
    to.assign(from.size(), 0);
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t first = line * line_step;
        std::size_t run = 0;
        for (std::size_t i = 0; i <= length; ++i) {
            if (i < length && from[first + i * step] != 0) {
                ++run;
                continue;
            }
            if (run >= kLeastTownRun) {
                for (std::size_t j = i - run; j < i; ++j) to[first + j * step] = 1;
            }
            run = 0;
        }
    }
}

// Marks the island's buildable tiles in `grid` and lists its coast tiles,
// row by row.
void mark_buildable(const IslandMap& map, const std::vector<std::uint8_t>& classes,
                    std::vector<std::uint8_t>& grid, std::vector<Engine::CoastTile>& coast) {
    const std::size_t w = map.width;
    grid.assign(w * map.height, 0);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::uint8_t c = scan_class(classes, map.cell(x, y));
            if ((c & kScanBuildable) != 0) grid[y * w + x] = 1;
            if ((c & kScanCoast) != 0)
                coast.push_back(
                    Engine::CoastTile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    }
}

// The connected regions of the marked tiles of `land` (w tiles a row), in
// the order their first tiles come row by row; a taken tile is marked 2.
void collect_regions(std::vector<std::uint8_t>& land, std::size_t w, std::vector<std::uint32_t>& stack,
                     Engine::AreaScan& scan) {
    const std::size_t h = w == 0 ? 0 : land.size() / w;
    for (std::size_t start = 0; start < land.size(); ++start) {
        if (land[start] != 1) continue;
        Region region;
        region.x0 = static_cast<std::uint32_t>(start % w);
        region.y0 = static_cast<std::uint32_t>(start / w);
        region.x1 = region.x0;
        region.y1 = region.y0;
        land[start] = 2;
        stack.clear();
        stack.push_back(static_cast<std::uint32_t>(start));
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const auto x = static_cast<std::uint32_t>(i % w);
            const auto y = static_cast<std::uint32_t>(i / w);
            ++region.size;
            region.x0 = std::min(region.x0, x);
            region.y0 = std::min(region.y0, y);
            region.x1 = std::max(region.x1, x);
            region.y1 = std::max(region.y1, y);
            const auto push = [&](bool inside, std::size_t next) {
                if (!inside || land[next] != 1) return;
                land[next] = 2;
                stack.push_back(static_cast<std::uint32_t>(next));
            };
            push(x + 1 < w, i + 1);
            push(x > 0, i - 1);
            push(y + 1 < h, i + w);
            push(y > 0, i - w);
        }
        scan.area += static_cast<std::int32_t>(region.size);
        scan.regions.push_back(region);
    }
}

// The four tables in one pass over the island: a running count per row of
// each class, added to the entry above. Only the first row and column are
// set to 0 beforehand; the loop writes every other entry.
void fill_count_tables(Engine::SiteCounts& counts, const IslandMap& map,
                       const std::vector<std::uint8_t>& classes) {
    Engine::CountTable* tables[4] = {&counts.free, &counts.trees, &counts.fish, &counts.fishers};
    const std::size_t stride = std::size_t{map.width} + 1;
    std::int32_t* sums[4] = {};
    for (std::size_t k = 0; k < 4; ++k) {
        Engine::CountTable& table = *tables[k];
        table.width = map.width;
        table.height = map.height;
        table.sums.resize(stride * (std::size_t{map.height} + 1));
        sums[k] = table.sums.data();
        std::fill(sums[k], sums[k] + stride, 0);
        for (std::size_t y = 1; y <= map.height; ++y) sums[k][y * stride] = 0;
    }
    for (std::uint32_t y = 0; y < map.height && map.width > 0; ++y) {
        std::int32_t row[4] = {};
        const std::size_t above = std::size_t{y} * stride + 1;
        const std::size_t at = above + stride;
        const MapCell* cells = &map.cell(0, y);
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::uint8_t c = scan_class(classes, cells[x]);
            row[0] += (c & kScanFreeLand) != 0 ? 1 : 0;
            row[1] += (c & kScanTree) != 0 ? 1 : 0;
            row[2] += (c & kScanFish) != 0 ? 1 : 0;
            row[3] += (c & kScanFisher) != 0 ? 1 : 0;
            for (std::size_t k = 0; k < 4; ++k) sums[k][at + x] = row[k] + sums[k][above + x];
        }
    }
}

// One edge of a window along an axis of `size` tiles.
std::int64_t window_low_edge(std::int64_t at, std::int64_t r, std::int64_t size) {
    return at < r ? 0 : std::min(size, at - r);
}
std::int64_t window_high_edge(std::int64_t at, std::int64_t r, std::int64_t size) {
    return at < -(r + 1) ? 0 : std::min(size, at + r + 1);
}

}  // namespace

// Untraced, as the land weights: made for every game from its building table
// alone, over every graphic of it.
HALVKIT_UNTRACED std::vector<std::uint8_t> Engine::tile_classes_of(const assets::BuildingTable& table) {
    std::vector<std::uint8_t> classes(table.sprite_owner.size(), 0);
    for (std::size_t graphic = 0; graphic < classes.size(); ++graphic) {
        if (graphic == MapCell::kEmpty) continue;
        const assets::BuildingType* type = type_of_graphic(table, static_cast<std::uint32_t>(graphic));
        if (type == nullptr) continue;
        // A growing crop reads as its ripe stage, as in the tile view.
        if (type->production_kind == kScanGrowing) {
            const assets::BuildingType* ripe = ripe_of_withered(table, *type);
            if (ripe == nullptr) ripe = ripe_record(table, *type);
            if (ripe != nullptr) type = ripe;
        }
        classes[graphic] = scan_classes_of(*type);
    }
    return classes;
}

std::int32_t Engine::CountTable::window_count(std::int32_t x, std::int32_t y, std::int32_t r) const {
    if (sums.empty()) return 0;
    const std::int64_t left = window_low_edge(x, r, width);
    const std::int64_t right = window_high_edge(x, r, width);
    const std::int64_t top = window_low_edge(y, r, height);
    const std::int64_t bottom = window_high_edge(y, r, height);
    if (left >= right || top >= bottom) return 0;
    const std::size_t stride = std::size_t{width} + 1;
    const auto at = [&](std::int64_t cx, std::int64_t cy) {
        return sums[static_cast<std::size_t>(cy) * stride + static_cast<std::size_t>(cx)];
    };
    return at(right, bottom) + at(left, top) - at(left, bottom) - at(right, top);
}

Engine::AreaScan& Engine::area_scan(std::uint16_t island) {
    const std::size_t count = std::max<std::size_t>(world.islands.size(), std::size_t{island} + 1);
    if (area_scans.size() < count) area_scans.resize(count);
    AreaScan& scan = area_scans[island];
    const std::uint64_t revision = island_revision(island);
    if (scan.revision != revision) {
        scan_area(island, scan);
        scan.revision = revision;
    }
    return scan;
}

void Engine::scan_area(std::uint16_t island, AreaScan& scan) const {
    scan.regions.clear();
    scan.coast.clear();
    scan.area = 0;
    if (island >= world.islands.size()) return;
    const IslandMap& map = world.islands[island].map;
    mark_buildable(map, tile_classes, scan_grids[0], scan.coast);
    // Thin strips, narrow necks and single tiles drop out: columns first,
    // then rows.
    keep_long_runs(scan_grids[0], scan_grids[1], map.width, 1, map.height, map.width);
    keep_long_runs(scan_grids[1], scan_grids[2], map.height, map.width, map.width, 1);
    collect_regions(scan_grids[2], map.width, scan_stack, scan);
}

const Engine::SiteCounts& Engine::site_counts(std::uint16_t island) {
    const std::size_t count = std::max<std::size_t>(world.islands.size(), std::size_t{island} + 1);
    if (island_sites.size() < count) island_sites.resize(count);
    std::optional<SiteCounts>& entry = island_sites[island];
    const std::uint64_t revision = island_revision(island);
    if (entry && entry->revision == revision) return *entry;
    // The old record's room is reused; what it held is all made anew.
    if (!entry) entry.emplace();
    SiteCounts& counts = *entry;
    counts.revision = revision;
    static const IslandMap kNoIsland;
    const IslandMap& map = island < world.islands.size() ? world.islands[island].map : kNoIsland;
    fill_count_tables(counts, map, tile_classes);
    return counts;
}

bool Engine::fisher_spot(const SiteCounts& counts, int x, int y) {
    return counts.fish.window_count(x, y, kFisherFishRadius) >= kFisherLeastFish &&
           counts.fishers.window_count(x, y, kFisherRivalRadius) == 0;
}

bool Engine::fisher_room(std::uint16_t island, const SiteCounts& counts, int x, int y) {
    const AreaScan& scan = area_scan(island);
    return std::any_of(scan.coast.begin(), scan.coast.end(), [&](const CoastTile& c) {
        return std::abs(std::int64_t{c.x} - x) <= kFisherReach &&
               std::abs(std::int64_t{c.y} - y) <= kFisherReach && fisher_spot(counts, c.x, c.y);
    });
}

}  // namespace tavro::sim::ai
