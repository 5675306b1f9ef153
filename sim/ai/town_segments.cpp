// What the town tasks share to lay a city out along its roads: the straight
// road stretches of the current city, cached per city until its island
// changes, and a small style per player and city that varies the layout.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::int32_t kRoadKind = 1;     // STRASSE
constexpr std::int32_t kBridgeKind = 18;  // BRUECKE
constexpr int kNoRoad = -1;
constexpr int kPlain = 0;
constexpr int kEnd = 1;
constexpr std::size_t kMostSegments = 256;
constexpr std::uint32_t kShortStretch = 4;  // shorter ones give way to longer ones in a full list
constexpr std::int64_t kAcross = 2;         // how far a junction looks across its line
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 40;

// The shape of a road cell of the city as `Engine::tile` reads it: 0 a plain
// piece (every bridge), 1 the end of a stretch, 2 and 3 junctions, by the
// piece's place in its road group; none off the grid or on no road of the
// city.
int road_shape(const IslandMap& map, const assets::BuildingTable& table, std::int64_t x, std::int64_t y,
               std::uint8_t number) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) return kNoRoad;
    const MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (cell.city != number || cell.graphic == MapCell::kEmpty) return kNoRoad;
    const assets::BuildingType* type = type_of_graphic(table, cell.graphic);
    if (type == nullptr) return kNoRoad;
    if (type->kind == kBridgeKind) return kPlain;
    if (type->kind != kRoadKind) return kNoRoad;
    if (type->cross_base > 0) {
        const std::int64_t shape = std::int64_t{type->record} - type->cross_base;
        if (shape >= 0 && shape <= 3) return static_cast<int>(shape);
    }
    return kPlain;
}

// A full list keeps its first 256; a long stretch takes the place of the
// first short one.
void add_segment(std::vector<Segment>& list, const Segment& segment) {
    if (list.size() < kMostSegments) {
        list.push_back(segment);
        return;
    }
    if (segment.length < kShortStretch) return;
    const auto shorter =
        std::find_if(list.begin(), list.end(), [](const Segment& s) { return s.length < kShortStretch; });
    if (shorter != list.end()) *shorter = segment;
}

// The stretch of a line (a row, or a column with `column`) from position
// `from` to position `to`, which differ.
Segment stretch(bool column, std::int64_t line, std::int64_t from, std::int64_t to, std::int64_t length,
                bool flag) {
    const bool backward = to < from;
    const std::int32_t step = backward ? -1 : 1;
    Segment s;
    s.x0 = static_cast<std::uint32_t>(column ? line : from);
    s.y0 = static_cast<std::uint32_t>(column ? from : line);
    s.x1 = static_cast<std::uint32_t>(column ? line : to);
    s.y1 = static_cast<std::uint32_t>(column ? to : line);
    s.dx = column ? 0 : step;
    s.dy = column ? step : 0;
    s.kind = static_cast<std::uint8_t>((backward ? 2 : 0) + (column ? 1 : 0));
    s.length = static_cast<std::uint32_t>(length);
    s.flag = flag;
    return s;
}

// One row or column, position 0 up to and including `length` (the position
// past the end is never a road). A stretch runs over plain pieces and over
// junctions no road leaves across the line; it ends at open land (a
// backward stretch), at an end piece, or at a junction with a road two cells
// across (forward ones).
template <typename ShapeAt>
void scan_line(std::vector<Segment>& out, std::int64_t length, std::int64_t line, bool column,
               const ShapeAt& shape_at) {
    const auto at = [&](std::int64_t pos, std::int64_t across) {
        return column ? shape_at(line + across, pos) : shape_at(pos, line + across);
    };
    std::int64_t start = -1;
    bool open = true;
    for (std::int64_t pos = 0; pos <= length; ++pos) {
        const int shape = pos < length ? at(pos, 0) : kNoRoad;
        const std::int64_t d = (pos - 1) - start;
        if (shape == kNoRoad) {
            if (start >= 0 && d > 1) add_segment(out, stretch(column, line, pos - 1, start, d, true));
            start = -1;
            open = true;
        } else if (shape == kPlain) {
            if (start < 0) start = pos;
        } else if (start >= 0 && shape == kEnd) {
            if (d > 1) add_segment(out, stretch(column, line, start, pos - 1, d, true));
            start = -1;
            open = true;
        } else if (start >= 0) {
            if (at(pos, -kAcross) == kNoRoad && at(pos, kAcross) == kNoRoad) continue;
            if (d >= 2) add_segment(out, stretch(column, line, start, pos - 1, d, open));
            start = -1;
            open = false;
        }
    }
}

}  // namespace

TownStyle town_style(std::uint32_t seed, std::uint16_t island, std::uint8_t number) {
    const std::uint64_t key = (std::uint64_t{seed} << 24) + std::uint64_t{island} * 256 + number;
    const std::uint64_t z = halvkit::core::splitmix64(key);
    TownStyle style;
    style.base_size = static_cast<std::uint32_t>(6 + (z & 3));
    style.zone_shift = static_cast<std::uint32_t>((z >> 8) % 5);
    style.road_length = static_cast<std::uint32_t>(7 + ((z >> 16) % 3));
    style.farm_side = static_cast<std::uint32_t>((z >> 24) & 3);
    return style;
}

std::uint64_t isqrt32(std::int64_t v) {
    if (v <= 0) return 0;
    auto rest = static_cast<std::uint64_t>(v);
    std::uint64_t root = 0;
    for (std::uint64_t bit = kTopBit; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

std::int32_t zone_excess(const TownZone& zone, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                         std::int32_t y1) {
    // Beyond 2^30 on an axis the root is at its top anyway; held there, the
    // squares cannot overflow.
    constexpr std::int64_t kFar = std::int64_t{1} << 30;
    const std::int64_t f =
        std::clamp<std::int64_t>(std::int64_t{x0} + x1 - 2 * std::int64_t{zone.x}, -kFar, kFar);
    const std::int64_t g =
        std::clamp<std::int64_t>(std::int64_t{y0} + y1 - 2 * std::int64_t{zone.y}, -kFar, kFar);
    const std::int64_t excess = static_cast<std::int64_t>(isqrt32(f * f + g * g) / 2) - zone.radius;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        excess, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

Engine::CityScans& Engine::city_scans(std::uint16_t island, std::uint8_t number) {
    for (CityScans& entry : scans) {
        if (entry.island == island && entry.number == number) return entry;
    }
    CityScans& entry = scans.emplace_back();
    entry.island = island;
    entry.number = number;
    return entry;
}

void Engine::build_segments(AiPlayer& p) {
    p.segments.clear();
    if (!p.has_city) return;
    CityScans& entry = city_scans(p.city_island, p.city_number);
    const std::uint64_t revision = island_revision(p.city_island);
    // A fresh entry holds 0, which no island block ever does.
    if (static_cast<std::uint64_t>(entry.segment_revision) == revision) {
        p.segments = entry.segments;
        return;
    }
    entry.segment_revision = static_cast<std::int64_t>(revision);
    scan_segments(p, p.city_island, p.city_number);
    entry.segments = p.segments;
}

void Engine::scan_segments(AiPlayer& p, std::uint16_t island, std::uint8_t number) {
    if (island >= world.islands.size()) return;
    const IslandMap& map = world.islands[island].map;
    const auto shape_at = [&](std::int64_t x, std::int64_t y) {
        return road_shape(map, buildings, x, y, number);
    };
    for (std::int64_t y = 0; y < map.height; ++y) scan_line(p.segments, map.width, y, false, shape_at);
    for (std::int64_t x = 0; x < map.width; ++x) scan_line(p.segments, map.height, x, true, shape_at);
}

TownStyle Engine::town_style_of(AiPlayer& p) {
    if (p.style_seed == 0) {
        // A PCG32 output is 0 exactly when its shifted part is: the final
        // rotation keeps every bit.
        std::uint32_t v = 0;
        do {
            v = draw();
        } while (v == 0);
        p.style_seed = v == std::numeric_limits<std::uint32_t>::max() ? 1 : v + 1;
    }
    return town_style(p.style_seed, p.city_island, p.city_number);
}

}  // namespace tavro::sim::ai
