/*
 * Finds the ore mountains on a slot's map and counts them by size. The scan walks the map and can
 * leave out mountains that already carry a deposit. For own shapes the full lists are cached in
 * the slot by kind, and used mountains are filtered out on each request. The cache belongs to one
 * map, so count_mountains has to run after the map is replaced and before the lists are asked for
 * again.
 */
#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "sim/generation/generator.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kOreMountainKind = 12;  // production kind of the ore mountains
constexpr std::uint8_t kOreMountainWare = 55;
// A template island is never scanned for more than this many at once.
constexpr std::size_t kTemplateMountainLimit = 40;

bool mountain_used(const Slot& slot, std::uint32_t x, std::uint32_t y) {
    // The count is held to the array's size, so the loop cannot run past the deposits.
    const std::size_t count = std::min<std::size_t>(slot.deposit_count, slot.deposits.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (slot.deposit_x(i) == x && slot.deposit_y(i) == y) return true;
    }
    return false;
}

}  // namespace

// Results run from the top row down and from right to left within a row; a limit therefore keeps
// the first ones in that order.
std::vector<Mountain> Generator::find_mountains(const Slot& slot, int kind, std::size_t limit,
                                                bool exclude_used) const {
    std::vector<Mountain> found;
    if (!slot.map || buildings == nullptr) return found;
    const IslandMap& map = *slot.map;
    const auto of_kind = [&](std::uint16_t graphic) {
        if (graphic == MapCell::kEmpty) return false;
        const assets::BuildingType* type = type_of_graphic(*buildings, graphic);
        if (type == nullptr) return false;
        if (type->production_kind != kOreMountainKind || type->ware != kOreMountainWare) return false;
        return kind == 2 || type->ore_mountain == kind;
    };
    // A row is mostly runs of one ground graphic: it is taken a run of one
    // graphic at a time, right to left, and the graphic looked up once a run.
    std::uint16_t tested = MapCell::kEmpty;
    // False agrees with the empty graphic `tested` starts from, so leading empty cells need no
    // lookup.
    bool mountain = false;
    for (std::uint32_t y = 0; y < map.height && found.size() < limit; ++y) {
        for (std::uint32_t end = map.width; end > 0 && found.size() < limit;) {
            const std::uint32_t start = map.run_start(end - 1, y);
            const std::uint16_t graphic = map.cell(end - 1, y).graphic;
            if (graphic != tested) {
                tested = graphic;
                mountain = of_kind(tested);
            }
            // Visits end - 1 down to start: for start 3 and end 6 that is 5, 4, 3.
            for (std::uint32_t x = end; mountain && x-- > start && found.size() < limit;) {
                const SubTile sub = map.sub_tile(*buildings, x, y);
                if (sub.type == nullptr || sub.x != x || sub.y != y) continue;
                // Skipped before it is stored, so a used mountain takes up none of the limit.
                if (exclude_used && mountain_used(slot, x, y)) continue;
                found.push_back(Mountain{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
            }
            end = start;
        }
    }
    return found;
}

std::vector<Mountain> Generator::mountains(const Slot& slot, int kind, bool exclude_used) const {
    // Kinds outside 0 to 2 must leave here, as the kind is the cache index below.
    if (!slot.own_shape || kind < 0 || kind > 2) {
        return find_mountains(slot, kind, kTemplateMountainLimit, exclude_used);
    }
    auto& cached = slot.mountain_cache[static_cast<std::size_t>(kind)];
    // Cached with used ones included, so a new deposit does not make the list stale.
    if (!cached) cached = find_mountains(slot, kind, std::numeric_limits<std::size_t>::max(), false);
    if (!exclude_used) return *cached;
    std::vector<Mountain> free;
    for (const Mountain& mountain : *cached) {
        if (!mountain_used(slot, mountain.x, mountain.y)) free.push_back(mountain);
    }
    return free;
}

void Generator::count_mountains(Slot& slot) const {
    // Cleared first, or the call below could return an own shape's list from the former map.
    for (auto& cached : slot.mountain_cache) cached.reset();
    slot.large_mountains = 0;
    slot.small_mountains = 0;
    if (!slot.map || buildings == nullptr) return;
    for (const Mountain& mountain : mountains(slot, 2, false)) {
        const assets::BuildingType* type =
            type_of_graphic(*buildings, slot.map->cell(mountain.x, mountain.y).graphic);
        if (type == nullptr) continue;
        if (type->ore_mountain == 0) ++slot.large_mountains;
        if (type->ore_mountain == 1) ++slot.small_mountains;
    }
}

}  // namespace tavro::sim
