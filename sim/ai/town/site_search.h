#pragma once

// The small pieces the kind searches share: candidate footprints beside the
// walk position, the odd-step rule, market tiles and the zone distance.

#include <algorithm>
#include <cstdint>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"

namespace tavro::sim::ai::site {

inline constexpr std::uint32_t kDirtRoad = 20411;
// What a site at the right distance from the town's centre gains.
inline constexpr std::int32_t kZoneBonus = 65536;

// Whether the walk is still on a segment.
inline bool walking(const AiPlayer& p) {
    return p.search.segment >= 0 && static_cast<std::size_t>(p.search.segment) < p.segments.size();
}
inline const Segment& segment_of(const AiPlayer& p) {
    return p.segments[static_cast<std::size_t>(p.search.segment)];
}

// A candidate rectangle, corners inclusive.
struct Footprint {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t w() const { return x1 - x0 + 1; }
    std::int32_t h() const { return y1 - y0 + 1; }
};

// The tiles `back0` to `back1` back along the segment from the walk position
// and `across0` to `across1` across it (the segment's step turned a quarter).
inline Footprint span(const Search& s, const Segment& segment, std::int32_t back0, std::int32_t back1,
                      std::int32_t across0, std::int32_t across1) {
    const std::int32_t px = -segment.dy;
    const std::int32_t py = segment.dx;
    const std::int32_t ax = s.x - back0 * segment.dx + across0 * px;
    const std::int32_t ay = s.y - back0 * segment.dy + across0 * py;
    const std::int32_t bx = s.x - back1 * segment.dx + across1 * px;
    const std::int32_t by = s.y - back1 * segment.dy + across1 * py;
    return Footprint{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// One tile back and across from the walk position.
inline Point offset(const Search& s, const Segment& segment, std::int32_t back, std::int32_t across) {
    return Point{s.x - back * segment.dx - across * segment.dy,
                 s.y - back * segment.dy + across * segment.dx};
}

// Whether the walk has made an odd number of steps on this segment.
inline bool odd_step(const Search& s) {
    return (std::int64_t{s.x} + s.y - s.start_x - s.start_y) % 2 != 0;
}

// Turned when the footprint's x extent differs from the type's width.
inline std::uint8_t rotation_of(const assets::BuildingType& type, const Footprint& f) {
    return static_cast<std::uint32_t>(f.w()) != type.size_x ? 1 : 0;
}

inline bool market_tile(const Tile& t) {
    return t.ware == town_ware::kAll &&
           (t.prod_kind == town_prod::kMarket || t.prod_kind == town_prod::kKontor);
}
inline bool origin_market(const Tile& t) {
    return t.at_origin && market_tile(t);
}

// The halved distance of the footprint's middle from the zone's centre.
inline std::int64_t zone_distance(const TownZone& zone, const Footprint& f) {
    return std::int64_t{zone_excess(zone, f.x0, f.y0, f.x1, f.y1)} + zone.radius;
}

inline void take(Search& s, const Footprint& f, std::int32_t score) {
    s.best_score = score;
    s.best_x = f.x0;
    s.best_y = f.y0;
    s.end_x = f.x1;
    s.end_y = f.y1;
}

}  // namespace tavro::sim::ai::site
