// The site searches by building kind: each walks the city's road segments a
// piece per engine step, tests the footprints beside the road, weighs the
// placeable ones by the rings round them and keeps the best in the search
// record.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "sim/ai/town/site_search.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

using site::Footprint;

namespace {

// Floor applied before kScoreLift is added: -1048575 + 1048576 = 1, so a lifted score is at least
// 1.
constexpr std::int32_t kLeastScore = -1048575;
constexpr std::int32_t kScoreLift = 1048576;
constexpr std::uint8_t kSmelterSlot = 23;
constexpr std::uint8_t kToolsmithSlot = 24;
constexpr std::uint8_t kSwordsSlot = 43;
constexpr std::uint8_t kMarketSlot = 8;
// Serves both as the reach of a hunting ground and as the starting value of `nearest`, which
// therefore means that no ground was found.
constexpr std::int32_t kHuntRadius = 8;
// Fewest unclaimed open tiles in the rings round a market site; 41 passes and 40 does not.
constexpr std::int32_t kLeastFreeLand = 41;
// With fewer free tiles than this, a further market is held to the spacing set by the town zone.
constexpr std::int32_t kOpenLand = 150;

// Across ranges of the house rows: two rows on either side of the road.
struct Across {
    // Both ends are included. Positive values lie on one side of the segment and negative ones on
    // the other; 0 is the segment's own line, which the tables below leave out.
    std::int32_t from = 0;
    std::int32_t to = 0;
};
// The order decides ties: the searches replace the best site only on a higher score, so the
// earlier row stays.
constexpr std::array<Across, 4> kHouseRows = {{{1, 2}, {3, 4}, {-2, -1}, {-4, -3}}};
// Only the rows that touch the road, for the searches that reject a site without a road tile in
// ring 0.
constexpr std::array<Across, 2> kBesideRoad = {{{1, 2}, {-2, -1}}};

// A candidate of the public, military, market and claim searches: its
// extent along the road, its depth across and its side.
struct Oriented {
    // A length in tiles, so the last tile along lies at along - 1.
    std::int32_t along = 0;
    std::int32_t depth = 0;
    bool far_side = false;
};

// A 4 by 3 candidate covers 0 to 3 along the road and 1 to 3 across it, or -3 to -1 on the far
// side.
Footprint oriented_span(const Search& s, const Segment& segment, const Oriented& c) {
    return c.far_side ? site::span(s, segment, 0, c.along - 1, -c.depth, -1)
                      : site::span(s, segment, 0, c.along - 1, 1, c.depth);
}

// The type's width along and height across, then turned, on each side.
std::array<Oriented, 4> public_candidates(const assets::BuildingType& type) {
    const auto w = static_cast<std::int32_t>(type.size_x);
    const auto h = static_cast<std::int32_t>(type.size_y);
    // A square type yields each footprint twice, and each copy is weighed.
    return {{{w, h, false}, {h, w, false}, {w, h, true}, {h, w, true}}};
}

constexpr std::array<Oriented, 4> kMarketCandidates = {
    {{4, 3, false}, {3, 4, false}, {4, 3, true}, {3, 4, true}}};

// Adds what one tile contributes to a house site; j is the ring, 0 being the tiles that touch the
// footprint. Most terms shrink with the ring, and the j bounds stop them from changing sign.
void houses_rule(Acc& a, const Tile& t, std::int32_t j) {
    if (town_kind::beach(t.kind) && j <= 7) a.score += j - 8;
    if (t.kind == town_kind::kRock && j <= 1) a.score -= j == 0 ? 64 : 32;
    if (t.prod_kind == town_prod::kShipyard && j <= 1) a.score -= 1000;
    // Buildings are scored on their origin tile alone, so a large one does not count once for each
    // of its tiles.
    if (t.at_origin) {
        switch (t.prod_kind) {
            case town_prod::kHouse:
                if (j <= 4) a.score += 32 - 8 * j;
                break;
            case town_prod::kTavern:
                if (j <= 8) a.score += 32 - 4 * j;
                break;
            case town_prod::kChapel:
            case town_prod::kChurch:
                if (j <= 7) a.score += 56 - 8 * j;
                break;
            case town_prod::kBathHouse:
            case town_prod::kTheatre:
            case town_prod::kUniversity:
                if (j <= 12) a.score += 96 - 8 * j;
                break;
            case town_prod::kClinic:
            case town_prod::kSchool:
                if (j <= 12) a.score += 48 - 4 * j;
                break;
            case town_prod::kGallows:
                a.score += 56 - 8 * j;
                break;
            // This term turns negative past ring 7: 56 at ring 0, 0 at ring 7 and -32 at ring 11.
            case town_prod::kFireWell:
                if (j <= 11) a.score += 56 - 8 * j;
                break;
            default:
                break;
        }
        // Sets the link that search_houses demands. Ring 12 adds no points, 96 - 96 = 0, but still
        // links the site.
        if (t.ware == town_ware::kAll) {
            if (t.kind == town_kind::kBuilding && j <= 12) {
                a.linked = true;
                a.score += 96 - 8 * j;
            }
            return;
        }
    }
    // Two separate tests, not an else: a ware that meets both takes both deductions.
    if (town_ware::field_ware(t.ware) && j <= 1) a.score -= j == 0 ? 32 : 16;
    if (t.ware == town_ware::kGrain && j == 0) a.score -= 64;
}

// Adds what one tile contributes to a workshop site. `raw` is the ware the type works on; 0
// switches that term off.
void workshop_rule(Acc& a, const Tile& t, std::int32_t j, std::uint8_t raw) {
    if (j == 0) {
        if (town_kind::beach(t.kind)) a.score -= 512;
        if (town_kind::road_or_bridge(t.kind)) a.by_road = true;
    } else if (j <= 7 && town_kind::beach(t.kind)) {
        // Halves with each ring and continues the 512 of ring 0: 256 at ring 1, 4 at ring 7. The
        // bound on j also keeps the shift count positive.
        a.score -= 2 << (8 - j);
    }
    // Draws the workshop towards buildings that carry its raw ware, other than those of kind kRaw:
    // 384 at ring 0, 128 at ring 8.
    if (t.at_origin && t.prod_kind != town_prod::kRaw && raw != 0 && t.ware == raw) a.score += 384 - 32 * j;
    if (t.prod_kind == town_prod::kShipyard && j <= 1) a.score -= 1000;
    if (site::origin_market(t)) {
        a.linked = true;
        // Ring 1 is worth most, 224, while touching the market gives 192, the same as ring 2. The
        // value reaches 0 at ring 8.
        a.score += j == 0 ? 192 : 256 - 32 * j;
    } else if (t.ware == town_ware::kGrain) {
        if (j == 0) a.score -= 64;
    } else if (town_ware::field_ware(t.ware) && j <= 1) {
        a.score -= j == 0 ? 128 : 64;
    }
}

// The market only links the site here and adds no points, so nearness to stones alone decides the
// score.
void stonemason_rule(Acc& a, const Tile& t, std::int32_t j) {
    if (j == 0 && town_kind::road_or_bridge(t.kind)) a.by_road = true;
    if (site::origin_market(t)) {
        a.linked = true;
    } else if (t.ware == town_ware::kStones && j <= 4) {
        // Doubles with each ring closer: 16 at ring 4, 256 at ring 0.
        a.score += 8 << (5 - j);
    }
}

// Adds to the base of 1000 set by search_military. A beach costs 16, 8, 4 and 2 on rings 0 to 3,
// small beside the market's 576 at ring 0 and 64 at ring 8.
void military_rule(Acc& a, const Tile& t, std::int32_t j) {
    if (j == 0 && town_kind::road_or_bridge(t.kind)) a.by_road = true;
    if (town_kind::beach(t.kind) && j <= 3) a.score -= 16 >> j;
    if (site::origin_market(t)) {
        a.linked = true;
        a.score += 576 - 64 * j;
    } else if (t.ware == town_ware::kGrain) {
        if (j == 0) a.score -= 32;
    } else if (town_ware::field_ware(t.ware) && j <= 1) {
        a.score -= j == 0 ? 8 : 4;
    }
}

// The zone unless the classic computers play; an invalid one is none.
const TownZone* zone_for(Engine& e, AiPlayer& p) {
    // With no zone the house, workshop and market searches skip their zone terms and go by the
    // rings alone.
    if (e.classic()) return nullptr;
    const TownZone* zone = e.town_zone(p);
    return zone->valid ? zone : nullptr;
}

// Hands each footprint of `rows` beside the segment, `last` tiles along,
// that the type can stand on to `weigh`; true when one could.
template <typename Rows, typename Weigh>
bool each_row_site(Engine& e, AiPlayer& p, const assets::BuildingType& type, const Segment& segment,
                   const Rows& rows, std::int32_t last, Weigh&& weigh) {
    // Records that the type could stand here, whether or not `weigh` kept the site. walk_sites
    // ends the engine step's work at such a position, which spreads the costly ring scans over
    // several calls.
    bool placed = false;
    for (const Across& row : rows) {
        const Footprint f = site::span(p.search, segment, 0, last, row.from, row.to);
        // Tested before `weigh`, so that rings are scanned only round footprints that can be built
        // on.
        if (!e.can_place(p, type, f.x0, f.y0, f.w(), f.h())) continue;
        placed = true;
        weigh(f);
    }
    return placed;
}

// The same for oriented candidates, each only where the segment has room
// left for its length.
template <typename Candidates, typename Weigh>
bool each_oriented_site(Engine& e, AiPlayer& p, const assets::BuildingType& type, const Segment& segment,
                        const Candidates& candidates, Weigh&& weigh) {
    bool placed = false;
    for (const Oriented& c : candidates) {
        // A candidate 4 long needs 3 tiles left beyond the current position; a shorter one may
        // still fit where this one does not.
        if (p.search.left < c.along - 1) continue;
        const Footprint f = oriented_span(p.search, segment, c);
        if (!e.can_place(p, type, f.x0, f.y0, f.w(), f.h())) continue;
        placed = true;
        weigh(f);
    }
    return placed;
}

}  // namespace

// Weighs 2 by 2 sites in the two rows on each side of the road. Like the other searches it returns
// true when the walk has ended and false when it wants another call, with the best site so far
// kept in the search record.
bool Engine::search_houses(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const TownZone* zone = zone_for(*this, p);
    return walk_sites(p, 2, [&] {
        return each_row_site(*this, p, *type, site::segment_of(p), kHouseRows, 1, [&](const Footprint& f) {
            Acc a;
            rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, 14,
                  [&a](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) { houses_rule(a, t, j); });
            std::int32_t score = a.score;
            // Costs every other position an eighth, 800 becoming 700, so that of two similar sites
            // the one on an even step is preferred.
            if (site::odd_step(s)) score -= score / 8;
            // Inside the zone the bonus shrinks by 4 per tile of distance. Outside, the score is
            // divided by the overshoot plus one: radius 10, distance 13 and a score of 400 give
            // 400 / 4 = 100.
            if (zone != nullptr && score > 0) {
                const std::int64_t d = site::zone_distance(*zone, f);
                if (d <= zone->radius) {
                    score += site::kZoneBonus - static_cast<std::int32_t>(4 * d);
                } else {
                    score = static_cast<std::int32_t>(score / (d - zone->radius + 1));
                    // The division can reach 0, as 3 / 6 does; 1 keeps a site that was positive
                    // positive.
                    if (score == 0) score = 1;
                }
            }
            // Tallied before the link is tested, so unlinked sites count too. The road flag is
            // passed as true since houses_rule does not check for a road.
            tally_site(p, true, a.linked, score);
            if (a.linked && score > s.best_score) site::take(s, f, score);
        });
    });
}

// Starts from a fixed score and only takes off for beaches; neither a market nor a road is
// required.
bool Engine::search_pirate_houses(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    return walk_sites(p, 2, [&] {
        return each_row_site(*this, p, *type, site::segment_of(p), kHouseRows, 1, [&](const Footprint& f) {
            Acc a;
            a.score = 4000;
            rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, 6,
                  [&a](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                      // Costs 256 at ring 0 and 8 at ring 5. Six rings are scanned, so the shift
                      // count stays between 1 and 6.
                      if (town_kind::beach(t.kind)) a.score -= 4 << (6 - j);
                  });
            std::int32_t score = a.score;
            if (site::odd_step(s)) score -= score / 8;
            if (score > s.best_score) site::take(s, f, score);
        });
    });
}

// With `along` the type's full width is laid along the road and its height across; without it the
// site is a 2 by 2 footprint beside the road. Both go through the same `weigh`.
bool Engine::search_workshop(AiPlayer& p, bool along) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const TownZone* zone = zone_for(*this, p);
    const auto w = static_cast<std::int32_t>(type->size_x);
    const auto h = static_cast<std::int32_t>(type->size_y);
    const bool lifted =
        !classic() && (s.slot == kSmelterSlot || s.slot == kToolsmithSlot || s.slot == kSwordsSlot);
    const std::uint8_t raw = type->raw;
    const auto weigh = [&](const Footprint& f, bool odd_rule) {
        Acc a;
        // Nine rings give j from 0 to 8, just as far as the market term of workshop_rule stays at
        // or above zero.
        rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, 9,
              [&a, raw](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                  workshop_rule(a, t, j, raw);
              });
        std::int32_t score = a.score;
        if (odd_rule && site::odd_step(s)) score -= score / 4;
        // The reverse of the house rule: workshops are drawn to the zone's rim and beyond. With a
        // radius of 12, distance 9 earns the bonus and 8 does not.
        if (zone != nullptr && score > 0 && site::zone_distance(*zone, f) >= zone->radius - 3)
            score += site::kZoneBonus;
        // Shifts the whole scale, so that a poor site still has a positive score while the order
        // among sites stays: -700 becomes 1047876.
        if (lifted) score = std::max(score, kLeastScore) + kScoreLift;
        tally_site(p, a.by_road, a.linked, score);
        if (a.linked && a.by_road && score > s.best_score) site::take(s, f, score);
    };
    return walk_sites(p, along ? 1 : 2, [&] {
        // Fetched anew at each position, as advance_cursor may have moved the walk on to another
        // segment.
        const Segment& segment = site::segment_of(p);
        if (!along)
            return each_row_site(*this, p, *type, segment, kBesideRoad, 1,
                                 [&](const Footprint& f) { weigh(f, true); });
        // Too little road left for the width. This counts as nothing placed, so the walk goes on
        // within the same call.
        if (s.left < w - 1) return false;
        const std::array<Across, 2> sides = {{{1, h}, {-h, -1}}};
        return each_row_site(*this, p, *type, segment, sides, w - 1,
                             [&](const Footprint& f) { weigh(f, false); });
    });
}

// Follows the 2 by 2 variant of search_workshop, but without zone or tally and with its own rule.
// Thirteen rings are scanned, so a market up to ring 12 can link the site.
bool Engine::search_stonemason(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    return walk_sites(p, 2, [&] {
        return each_row_site(*this, p, *type, site::segment_of(p), kBesideRoad, 1, [&](const Footprint& f) {
            Acc a;
            rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, 13,
                  [&a](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                      stonemason_rule(a, t, j);
                  });
            std::int32_t score = a.score;
            if (site::odd_step(s)) score -= score / 4;
            if (a.linked && a.by_road && score > s.best_score) site::take(s, f, score);
        });
    });
}

// Weighs the single tile on each side of one road position per call and does not use walk_sites,
// since each ring scan goes through all the island's grounds.
bool Engine::search_hunter(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p) || p.city_island >= world.islands.size()) return true;
    const std::vector<std::uint8_t>& circle8 = circle_table(kHuntRadius);
    const auto& grounds = world.islands[p.city_island].slots;
    const Segment& segment = site::segment_of(p);
    for (const std::int32_t side : {1, -1}) {
        const Point at = site::offset(s, segment, 0, side);
        if (!can_place(p, *type, at.x, at.y, 1, 1)) continue;
        Acc a;
        std::int32_t nearest = kHuntRadius;
        rings(p, RingFilter::city, at.x, at.y, at.x, at.y, 16,
              [&](const Tile& t, std::int32_t x, std::int32_t y, std::int32_t j) {
                  for (const WorldIsland::DeerSpot& ground : grounds) {
                      if (ground.present == 0) continue;
                      const std::int32_t gy = std::abs(y - ground.y);
                      const std::int32_t gx = std::abs(x - ground.x);
                      // circle8 gives the column reach for each row distance; the size test must
                      // come before the lookup.
                      if (gy < kHuntRadius && static_cast<std::size_t>(gy) < circle8.size() &&
                          gx <= circle8[static_cast<std::size_t>(gy)]) {
                          // Keeps the smallest column gap between a city tile and a ground whose
                          // circle covers that tile.
                          nearest = std::min(nearest, gx);
                      }
                  }
                  if (j == 0 && town_kind::road_or_bridge(t.kind)) a.by_road = true;
                  // Any tile of a market links the site, not just its origin. The return keeps
                  // such tiles out of the ware terms below.
                  if (site::market_tile(t) && j <= 11) {
                      a.linked = true;
                      return;
                  }
                  if ((t.ware == town_ware::kGrain || t.ware == town_ware::kFood) && j == 0) a.score -= 10;
                  // Wood close by costs 128, 64 and 32 on rings 0 to 2, while grass adds 32 down
                  // to 8 on rings 0 to 3.
                  if (t.ware == town_ware::kWood && j <= 2) a.score -= 16 << (3 - j);
                  if (t.ware == town_ware::kGrass && j <= 3) a.score += 32 - 8 * j;
              });
        if (nearest >= kHuntRadius || !a.linked || !a.by_road) continue;
        // A gap of 0 adds 64 and one of 7 adds 8; larger gaps were turned away above.
        const std::int32_t score = a.score + 64 - 8 * nearest;
        // On equal scores the later site wins, unlike in most other searches. A score below 1 that
        // passes is handed on as 1.
        if (score >= s.best_score) site::take(s, Footprint{at.x, at.y, at.x, at.y}, std::max(score, 1));
    }
    // The cursor is asked to move on by 6, and the search is over when it cannot.
    return !advance_cursor(p, 6);
}

// Scores a site by the houses its service circle would reach, above all those that still lack the
// service in s.mask. No market link or road tile is asked for.
bool Engine::search_public(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const std::vector<std::uint8_t>& reach_row = circle_table(type->radius);
    const std::int32_t radius = type->radius;
    // Rebuilt on each call, as houses may change between engine steps. Filtering once here spares
    // each candidate the walk over the whole world's houses.
    public_houses.clear();
    for (const House& house : world.houses) {
        if (house.island == p.city_island && house.city == p.city_number)
            public_houses.push_back(HouseSpot{house.x, house.y, house.services});
    }
    const std::array<Oriented, 4> candidates = public_candidates(*type);
    const bool own_ai = !classic();
    return walk_sites(p, 1, [&] {
        return each_oriented_site(*this, p, *type, site::segment_of(p), candidates, [&](const Footprint& f) {
            // An even side has two middle tiles, an odd one has one: rows 10 to 13 give 11 and 12,
            // rows 10 to 12 give 11 twice.
            const std::int32_t cy0 = f.y0 + (f.y1 - f.y0) / 2;
            const std::int32_t cy1 = cy0 + (f.y1 - f.y0) % 2;
            const std::int32_t cx0 = f.x0 + (f.x1 - f.x0) / 2;
            const std::int32_t cx1 = cx0 + (f.x1 - f.x0) % 2;
            // Distance from the middle tiles, 0 when level with them: for a middle of 11 to 12, a
            // house at 8 gives 2 and one at 15 gives 3.
            const auto gap = [](std::int32_t lo, std::int32_t hi, std::int32_t at) {
                if (lo - at - 1 > 0) return lo - at - 1;
                if (at - hi > 0) return at - hi;
                return 0;
            };
            std::int32_t total = 0;
            std::int32_t lacking = 0;
            for (const HouseSpot& house : public_houses) {
                const std::int32_t row = gap(cy0, cy1, house.y);
                const std::int32_t column = gap(cx0, cx1, house.x);
                // The row is checked against the table before it is used as its index; the entry
                // is the column reach in that row.
                if (row > radius || static_cast<std::size_t>(row) >= reach_row.size() ||
                    column > reach_row[static_cast<std::size_t>(row)]) {
                    continue;
                }
                ++total;
                // A house lacks the service when none of the mask's bits is set.
                if ((house.services & s.mask) == 0) ++lacking;
            }
            std::int32_t score = 32 * lacking;
            // Houses already served count 4 each, and the draw varies the choice between similar
            // sites. It is made only when a house lacks the service; changing how often it is made
            // shifts the later numbers of the computer stream.
            if (own_ai && lacking != 0)
                score += 4 * (total - lacking) +
                         static_cast<std::int32_t>(world.random[kComputerStream].below(24));
            if (score > s.best_score) {
                site::take(s, f, score);
                // The field carries the count of lacking houses in this search, not a distance.
                s.market_distance = lacking;
                s.turned = site::rotation_of(*type, f);
            }
        });
    });
}

// Tries both orientations on both sides of the road and needs a road tile in ring 0 and a market
// within the nine rings.
bool Engine::search_military(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const std::array<Oriented, 4> candidates = public_candidates(*type);
    return walk_sites(p, 1, [&] {
        return each_oriented_site(*this, p, *type, site::segment_of(p), candidates, [&](const Footprint& f) {
            Acc a;
            // The base keeps ordinary deductions for beaches and fields from pushing a linked site
            // below zero.
            a.score = 1000;
            rings(
                p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, 9,
                [&a](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) { military_rule(a, t, j); });
            if (a.by_road && a.linked && a.score > s.best_score) {
                site::take(s, f, a.score);
                s.turned = site::rotation_of(*type, f);
            }
        });
    });
}

// Picks the spot with the most house tiles round it. Neither a road nor a market is checked.
bool Engine::search_denkmal(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const auto w = static_cast<std::int32_t>(type->size_x);
    const auto h = static_cast<std::int32_t>(type->size_y);
    return walk_sites(p, 2, [&] {
        const Segment& segment = site::segment_of(p);
        bool placed = false;
        for (const std::int32_t side : {1, -1}) {
            const Point at = site::offset(s, segment, 0, side);
            if (!can_place(p, *type, at.x, at.y, w, h)) continue;
            placed = true;
            std::int32_t houses = 0;
            // The rings spread from the one tile beside the road, not from the full footprint that
            // can_place tested.
            rings(p, RingFilter::city, at.x, at.y, at.x, at.y, 8,
                  [&houses](const Tile& t, std::int32_t, std::int32_t, std::int32_t) {
                      // Counted per tile and not per origin, so a house of 2 by 2 tiles adds up to
                      // 4.
                      if (t.prod_kind == town_prod::kHouse) ++houses;
                  });
            if (houses > s.best_score) site::take(s, Footprint{at.x, at.y, at.x, at.y}, houses);
        }
        return placed;
    });
}

// Looks for a further market far from those that stand, with unclaimed land round it. It needs the
// city's plan for the number already built and ends at once without one.
bool Engine::search_market(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    const CityPlan* plan = existing_plan(p);
    if (type == nullptr || !site::walking(p) || plan == nullptr) return true;
    const std::uint32_t markets = plan->slots[kMarketSlot].built;
    const TownZone* zone = zone_for(*this, p);
    const std::uint8_t number = p.city_number;
    return walk_sites(p, 1, [&] {
        return each_oriented_site(
            *this, p, *type, site::segment_of(p), kMarketCandidates, [&](const Footprint& f) {
                Acc a;
                std::int32_t free = 0;
                // Larger than any ring scanned, 0 to 15; a site that finds no market is turned
                // away by a.linked.
                std::int32_t nearest = 32;
                // All tiles are visited because the free land lies outside the city, so the road
                // test has to check the city number itself.
                rings(p, RingFilter::all, f.x0, f.y0, f.x1, f.y1, 16,
                      [&](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                          if (j == 0 && t.city == number && town_kind::road_or_bridge(t.kind))
                              a.by_road = true;
                          // City 255 marks a tile that belongs to no city; only land of the listed
                          // kinds is counted.
                          if (t.city == 255 && t.type != nullptr &&
                              (town_kind::open_ground(t.kind) || t.kind == town_kind::kRock ||
                               t.kind == town_kind::kRiver || t.kind == town_kind::kSlope)) {
                              ++free;
                          }
                          if (site::origin_market(t)) {
                              a.linked = true;
                              nearest = std::min(nearest, j);
                          } else if (town_ware::field_ware(t.ware) && j <= 2) {
                              // Fields near the site cost 512, 256 and 128 per tile on rings 0 to
                              // 2.
                              a.score -= 64 << (3 - j);
                          } else if (t.ware == town_ware::kGrain && j == 0) {
                              a.score -= 64;
                          }
                      });
                const std::uint8_t rotation = site::rotation_of(*type, f);
                // Distance from the nearest market counts in favour: ring 10, rotation 0, no
                // deductions and 100 free tiles give 320 + 16 + 400 = 736.
                const std::int32_t total = 32 * nearest + (rotation == 0 ? 16 : 0) + a.score + 4 * free;
                // The nearest market must lie beyond this ring. A cramped site, with fewer than
                // 150 free tiles, needs more than 12 inside the zone once a market is built.
                std::int32_t least = markets != 0 ? 8 : 5;
                if (free < kOpenLand && zone != nullptr && markets != 0)
                    least = site::zone_distance(*zone, f) <= zone->radius ? 12 : 8;
                // A new best may not lie nearer to a market than the one it replaces, even with a
                // higher total; on a full tie the later site wins.
                if (a.linked && a.by_road && nearest > least && free >= kLeastFreeLand &&
                    nearest >= s.market_distance && total >= s.best_score) {
                    site::take(s, f, std::max(total, 1));
                    s.market_distance = nearest;
                    s.turned = rotation;
                }
            });
    });
}

// Looks for a market site whose circle takes in the claimed tile, or failing that one which brings
// the city closer to it. A negative claim_x means there is no target, and the search ends.
bool Engine::search_claim(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p) || s.claim_x < 0) return true;
    const std::vector<std::uint8_t>& reach_row = circle_table(type->radius);
    const std::int32_t radius = type->radius;
    const std::int32_t tx = s.claim_x;
    const std::int32_t ty = s.claim_y;
    return walk_sites(p, 1, [&] {
        return each_oriented_site(
            *this, p, *type, site::segment_of(p), kMarketCandidates, [&](const Footprint& f) {
                // Distance from the footprint's edge to the target, zero or less when level with
                // it: rows 10 to 12 and a target at 15 give 3. Negative values are raised to 0
                // before the table lookup.
                const std::int32_t dy = std::max(ty - f.y1, f.y0 - ty);
                const std::int32_t dx = std::max(tx - f.x1, f.x0 - tx);
                const auto row = static_cast<std::size_t>(std::max<std::int32_t>(dy, 0));
                const bool covers = dy <= radius && row < reach_row.size() && dx <= reach_row[row];
                const std::int32_t ax = std::abs((f.x0 + f.x1) / 2 - tx);
                const std::int32_t ay = std::abs((f.y0 + f.y1) / 2 - ty);
                // Estimates the straight distance without a root: 6 across and 4 down give 6 + 2 =
                // 8.
                const std::int32_t d = std::max(ax, ay) + std::min(ax, ay) / 2;
                // A site that does not cover the target must be at least 3 nearer than
                // s.market_distance, which this search reads but does not change.
                if (!covers && d + 3 > s.market_distance) return;
                bool by_road = false;
                // Scanned after the cheaper distance tests, and only the ring that touches the
                // footprint, as a road there is all that matters.
                rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, 1,
                      [&by_road](const Tile& t, std::int32_t, std::int32_t, std::int32_t) {
                          if (town_kind::road_or_bridge(t.kind)) by_road = true;
                      });
                if (!by_road) return;
                // The 16384 exceeds the 4096 that nearness can give, so a covering site beats one
                // that does not cover. At a distance of 20 the near part is 4096 - 320 = 3776.
                const std::int32_t score = std::max(4096 - 16 * d, 1) + (covers ? 16384 : 0);
                if (score > s.best_score) {
                    site::take(s, f, score);
                    s.turned = site::rotation_of(*type, f);
                }
            });
    });
}

}  // namespace tavro::sim::ai
