/*
 * Puts gold and treasure on the islands of a generated world and lists the islands that may take
 * an extra crop. For gold, a start area is first turned into the list of slots near it, and the
 * hunt for a mountain begins there and widens step by step until one is found. Where several slots
 * or places qualify, the shared random generator picks one, so the order in which they are
 * collected helps decide the outcome for a seed.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/generation/generator.h"
#include "sim/world/island_map.h"

namespace tavro::sim {

namespace {

constexpr std::uint8_t kTreasure = 58;
constexpr std::uint16_t kTreasureStock = 1000;
constexpr std::int32_t kWald = 10;   // WALD
constexpr std::int32_t kBoden = 11;  // BODEN
// Compared after a place has been added, so a list counts as full only once it holds 41.
constexpr std::size_t kMostTreasureMountainPlaces = 40;

std::uint32_t map_width(const Slot& slot) {
    return slot.map ? slot.map->width : slot.island.header.width;
}

std::uint32_t map_height(const Slot& slot) {
    return slot.map ? slot.map->height : slot.island.header.height;
}

// The squared distance from the island's centre to (x, y).
std::uint64_t distance_squared(const Slot& slot, std::int32_t x, std::int32_t y) {
    // Widened to 64 bits before the subtraction, so the difference cannot overflow. Half the size
    // is rounded down: an island at x 100 that is 51 wide has its centre at 125.
    const std::int64_t dx = static_cast<std::int64_t>(slot.entry.x) + map_width(slot) / 2 - x;
    const std::int64_t dy = static_cast<std::int64_t>(slot.entry.y) + map_height(slot) / 2 - y;
    // Unsigned, so that far-off positions wrap instead of overflowing.
    const std::uint64_t ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
    const std::uint64_t ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    return ax * ax + ay * ay;
}

// Every free ore mountain of the slots of `near` that pass `wanted`.
template <typename Wanted>
std::vector<MountainPlace> free_mountains(const Generator& generator, const std::vector<Slot*>& near,
                                          Wanted wanted) {
    // Filled slot by slot in the order of `near`. Callers draw an index into this list, so another
    // order would give another mountain for the same seed.
    std::vector<MountainPlace> places;
    for (Slot* slot : near) {
        if (!wanted(*slot)) continue;
        for (const Mountain& mountain : generator.mountains(*slot, 2, true))
            places.push_back({slot, mountain});
    }
    return places;
}

// Whether a cell's building piece is of one of the two kinds (the second
// may repeat the first).
bool of_kind(const Generator& generator, const IslandMap& map, std::int64_t x, std::int64_t y,
             std::int32_t kind, std::int32_t other) {
    // The casts turn -1 into a huge coordinate, so callers must pass cells inside the map.
    // `treasure_places` does this by testing that all four neighbours exist before it asks.
    const MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (cell.graphic == MapCell::kEmpty) return false;
    const assets::BuildingType* type = type_of_graphic(*generator.buildings, cell.graphic);
    return type != nullptr && (type->kind == kind || type->kind == other);
}

// The cell itself must be kBoden, while its four direct neighbours may be kBoden or kWald.
// Diagonal neighbours are not looked at.
bool open_ground(const Generator& generator, const IslandMap& map, std::int64_t x, std::int64_t y) {
    if (!of_kind(generator, map, x, y, kBoden, kBoden)) return false;
    const std::int64_t around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& [nx, ny] : around) {
        if (!of_kind(generator, map, nx, ny, kWald, kBoden)) return false;
    }
    return true;
}

}  // namespace

// The home slot belongs to the list at any distance, the others when their centre lies within the
// radius, edge included. A negative reach counts as 0. Squares are compared, so no root is needed:
// reach 90 takes distances up to 8100.
std::vector<Slot*> Generator::in_reach(const StartArea& area) const {
    const std::uint64_t reach = static_cast<std::uint64_t>(std::max(area.reach, 0));
    std::vector<Slot*> near;
    for (Slot* slot : order) {
        if (slot->entry.number == area.home || distance_squared(*slot, area.x, area.y) <= reach * reach) {
            near.push_back(slot);
        }
    }
    return near;
}

// Does nothing when a near slot already has gold. Otherwise four searches run in turn, each only
// if the one before left `places` empty: near slots above size class 0, near slots of class 0,
// near slots with two iron deposits, and last the nearest free mountain among all slots. The
// result is false when no gold was written.
bool Generator::give_start_gold(const StartArea& area, const std::vector<Slot*>& near) {
    for (const Slot* slot : near) {
        if (slot->deposits_of(kGoldGood) != 0) return false;
    }
    std::vector<MountainPlace> places = free_mountains(
        *this, near, [](const Slot& slot) { return slot.free_entry() && slot.entry.size_class != 0; });
    if (places.empty()) {
        places = free_mountains(
            *this, near, [](const Slot& slot) { return slot.free_entry() && slot.entry.size_class == 0; });
    }
    if (places.empty()) {
        // The second of two iron deposits turns to gold.
        for (Slot* slot : near) {
            if (slot->two_iron_deposits()) {
                places.push_back({slot, Mountain{slot->deposit_x(1), slot->deposit_y(1)}});
            }
        }
    }
    if (places.empty()) {
        std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
        for (Slot* slot : order) {
            if (gold_islands != 0 && slot->deposits_of(kGoldGood) != 0) continue;
            if (!slot->free_entry()) continue;
            const std::uint64_t distance = distance_squared(*slot, area.x, area.y);
            // Tested before the mountains are gathered, so a slot that cannot win costs no scan.
            // At equal distance the earlier slot of `order` stays.
            if (distance >= best) continue;
            const std::vector<Mountain> free = mountains(*slot, 2, true);
            if (free.empty()) continue;
            places.assign(1, MountainPlace{slot, free.front()});
            best = distance;
        }
    }
    if (places.empty()) {
        warn("no mountain for gold near start (" + std::to_string(area.x) + ", " + std::to_string(area.y) +
             ")");
        return false;
    }
    // `places` is not empty here, so the bound is at least 1. After the search over all slots it
    // holds exactly one entry, and the draw has a single outcome.
    const MountainPlace& place = places[random->below(static_cast<std::uint32_t>(places.size()))];
    return place.slot->write_deposit(kGoldGood, place.mountain.x, place.mountain.y, 1, kGoldStock);
}

std::vector<Slot*> Generator::crop_candidates(std::uint8_t good, std::uint8_t min_class,
                                              std::uint8_t max_class, std::uint32_t limit) const {
    std::vector<Slot*> found;
    // Goods 45 to 76 map to bits 0 to 31 of the crop masks, so good 48 is bit 3. Any other number
    // would shift out of range and gets an empty list.
    if (good < 45 || good >= 77) return found;
    const std::uint32_t bit = 1u << (good - 45);
    for (Slot* slot : order) {
        const std::uint8_t size = slot->entry.size_class;
        // The limit is exclusive: with a limit of 1, only slots without an extra crop pass.
        if (size < min_class || size > max_class || slot->extra_crops >= limit) continue;
        if ((slot->crops & bit) != 0) continue;
        bool allowed = false;
        const bool sugar_or_wine = good == 48 || good == 50;
        // Goods 48 and 50 shut each other out: a slot that grows one is no candidate for the
        // other.
        const bool other_grown = sugar_or_wine && slot->grows(good == 48 ? 50 : 48);
        // A slot climate other than 0 is a position in `climates` counted from 1, and one past the
        // end allows nothing. With 0 the fixed rules for the entry's climate apply.
        if (slot->climate != 0) {
            const std::size_t index = slot->climate - 1u;
            allowed = index < climates.size() && (climates[index].crops & bit) != 0 && !other_grown;
        } else if (slot->entry.climate == 0) {
            allowed = (good == 46 || sugar_or_wine) && !other_grown;
        } else if (slot->entry.climate == 1) {
            allowed = good == 47 || good == 49 || good == 51;
        }
        if (allowed) found.push_back(slot);
    }
    return found;
}

// Odd rows from both sides, then odd columns from both ends, at most a little
// over 40 places per row or column.
std::vector<Mountain> Generator::treasure_places(const Slot& slot) const {
    // A cell with odd x and odd y near a corner can be reached by both the row pass and the column
    // pass and is then listed twice, which doubles its chance in the draw.
    std::vector<Mountain> places;
    if (!slot.map || buildings == nullptr) return places;
    const IslandMap& map = *slot.map;
    const std::int64_t width = map.width;
    const std::int64_t height = map.height;
    // True when the rest of the row or column is skipped.
    const auto visit = [&](std::int64_t x, std::int64_t y) {
        if (!open_ground(*this, map, x, y)) return false;
        places.push_back(Mountain{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
        return places.size() > kMostTreasureMountainPlaces;
    };
    // Each row tries up to four cells from either side: at width 50 these are 1, 3, 5, 7 and 48,
    // 46, 44, 42. The break ends only this row, so once the list is full each later row or column
    // adds at most one more place.
    for (std::int64_t y = 1; y < height; y += 2) {
        for (std::int64_t s = 0; s < 4; ++s) {
            const std::int64_t left = 1 + 2 * s;
            if (left + 1 < width && y + 1 < height && visit(left, y)) break;
            const std::int64_t right = width - 2 - 2 * s;
            if (right > 0 && y + 1 < height && visit(right, y)) break;
        }
    }
    for (std::int64_t x = 1; x < width; x += 2) {
        for (std::int64_t s = 0; s < 4; ++s) {
            const std::int64_t upper = 1 + 2 * s;
            if (x + 1 < width && upper + 1 < height && visit(x, upper)) break;
            const std::int64_t lower = height - 2 - 2 * s;
            if (x + 1 < width && lower > 0 && visit(x, lower)) break;
        }
    }
    return places;
}

// Writes one treasure per call. Each of the four attempts draws a slot afresh, so a slot without
// open ground may come up again. An empty candidate list returns before anything is drawn.
bool Generator::place_treasures(const std::vector<Slot*>& candidates) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (candidates.empty()) return false;
        Slot& slot = *candidates[random->below(static_cast<std::uint32_t>(candidates.size()))];
        const std::vector<Mountain> places = treasure_places(slot);
        if (places.empty()) continue;
        const Mountain place = places[random->below(static_cast<std::uint32_t>(places.size()))];
        const std::size_t i = slot.deposit_count;
        if (i >= slot.deposits.size()) return false;
        // The high bytes live in lists beside the deposits and may be shorter than the deposit
        // count, so they grow to cover index i before they are written.
        if (slot.deposit_x_high.size() <= i) slot.deposit_x_high.resize(i + 1, 0);
        if (slot.deposit_y_high.size() <= i) slot.deposit_y_high.resize(i + 1, 0);
        DepositEntry& entry = slot.deposits[i];
        entry[0] = kTreasure;
        // Coordinates and stock are split into bytes: x 300 is stored as 44 here and 1 in
        // `deposit_x_high`, and the stock of 1000 as 232 and 3.
        entry[1] = static_cast<std::uint8_t>(place.x & 0xFF);
        entry[2] = static_cast<std::uint8_t>(place.y & 0xFF);
        entry[6] = static_cast<std::uint8_t>(kTreasureStock & 0xFF);
        entry[7] = static_cast<std::uint8_t>(kTreasureStock >> 8);
        slot.deposit_x_high[i] = static_cast<std::uint8_t>(place.x >> 8);
        slot.deposit_y_high[i] = static_cast<std::uint8_t>(place.y >> 8);
        ++slot.deposit_count;
        slot.has_treasure = true;
        return true;
    }
    return false;
}

}  // namespace tavro::sim
