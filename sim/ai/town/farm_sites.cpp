// The sites of farms, plantations and woodcutters: beside the road but with
// free land round them for their fields or trees, farms towards the edge of
// the town, and checked last for cart reach and room.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "sim/ai/town/site_search.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

using site::Footprint;

namespace {

// The slot for which search_farm may settle for less land when the city is behind on food.
constexpr std::uint8_t kCattleSlot = 18;
// Farms skip road segments shorter than this; woodcutters and grain farms take any length.
constexpr std::int32_t kShortSegment = 5;
constexpr std::int32_t kFarmRings = 13;

// A 2 x 2 candidate beside the road: how far across, and the gap tile
// between it and the road when it leaves one.
struct FarmCandidate {
    // Tiles across the road line, negative on its other side; from and to are both part of the
    // building.
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t gap = 0;  // across of the gap tile, 0 none
};
// On each side of the road one site touches it and one stands a tile back: {2, 3, 1} builds on 2
// and 3 and leaves 1 as the gap.
constexpr std::array<FarmCandidate, 4> kFarmCandidates = {{{1, 2, 0}, {2, 3, 1}, {-2, -1, 0}, {-3, -2, -1}}};

// A farm's site is taken once its carts reach it (the own AI's test, with the
// road `gap_road` the gap tile would get, if any) and its fields have room;
// the gap tile is kept for the build.
void take_farm_site(Engine& engine, AiPlayer& p, const assets::BuildingType& type, bool cart_test,
                    const Footprint& f, const assets::BuildingType* gap_road, Point gap, std::int32_t score) {
    if (cart_test) {
        // The span below only points at this array, so the array is declared outside the inner
        // block to live until the cart test.
        std::array<BuildItem, 1> planned{};
        std::span<const BuildItem> roads;
        if (gap_road != nullptr) {
            planned[0].building = gap_road->id;
            planned[0].x = gap.x;
            planned[0].y = gap.y;
            roads = planned;
        }
        // The road planned for the gap is passed along, so the carts are judged as if it were
        // already built.
        if (!engine.cart_reaches(p, f.x0, f.y0, f.x1, f.y1, roads)) return;
    }
    if (!engine.farm_room(p, type, f.x0, f.y0, f.x1, f.y1)) return;
    Search& s = p.search;
    site::take(s, f, score);
    // Without a gap tile the callers pass -1, -1, and that is what is stored.
    s.aux_x = gap.x;
    s.aux_y = gap.y;
}

// The house and market bonus of zone mode, for origin tiles.
void zone_bonus(Acc& a, const Tile& t, std::int32_t j) {
    // Counting the origin tile alone makes a large building count once. The callers subtract the
    // bonus from the score, so nearness to houses, public buildings and markets pushes farms
    // outwards. A house gives 120 at distance 0 and 24 at 4, a public building 80 down to 16, a
    // market 168 down to 24 at distance 6.
    if (!t.at_origin) return;
    if (t.prod_kind == town_prod::kHouse) {
        if (j <= 4) a.bonus += (5 - j) * 24;
    } else if (town_prod::public_kind(t.prod_kind)) {
        if (j <= 4) a.bonus += 80 - 16 * j;
    } else if (site::origin_market(t) && t.kind == town_kind::kBuilding &&
               t.prod_kind == town_prod::kMarket && j <= 6) {
        a.bonus += (7 - j) * 24;
    }
}

// Land a field may take: grass, trees or a bare ruin; counted with its value.
bool field_land(const Tile& t) {
    // A ruin counts only while it carries no ware; grass and trees count by their ware whatever
    // the tile's kind.
    return (t.kind == town_kind::kRuin && t.ware == 0) || t.ware == town_ware::kGrass ||
           t.ware == town_ware::kTrees;
}

// Scores one tile round a woodcutter. A market tile sets the link and ends the rule there, so it
// adds neither penalty nor trees.
void woodcutter_rule(Acc& a, const Tile& t, std::int32_t j, bool classic) {
    if (t.prod_kind == town_prod::kShipyard && j <= 3) {
        a.score -= 500;
    } else if (site::market_tile(t)) {
        a.linked = true;
        return;
    }
    // Fields close by cost dearly, halving with each step: 1024 at distance 0, 128 at 3.
    if (town_ware::field_ware(t.ware) && j <= 3) a.score -= 64 << (4 - j);
    // Trees count out to distance 3, for the classic AI only to 1.
    if (t.ware == town_ware::kTrees && j < (classic ? 2 : 4)) {
        ++a.count;
        a.score += t.fertility;
    }
}

}  // namespace

// Scores one tile round a grain farm. Only land at distance 0 is counted, and search_grain wants
// nine such tiles. The steps before the market test also apply to a market's origin tile; those
// after it do not.
void grain_tile(Acc& a, const Tile& t, std::int32_t j, bool zone_mode) {
    if (j <= 1 && town_kind::road_or_bridge(t.kind)) a.by_road = true;
    if (zone_mode) zone_bonus(a, t, j);
    if (t.prod_kind == town_prod::kShipyard && j <= 3) a.score -= 500;
    if (j == 0 && field_land(t)) {
        ++a.count;
        a.score += t.fertility;
    }
    if (site::origin_market(t)) {
        a.linked = true;
        return;
    }
    // The penalty halves with distance: 256 at 0, 128 at 1, 64 at 2.
    if (town_ware::field_ware(t.ware) && j <= 2) a.score -= 32 << (3 - j);
    // Draws grain farms near one another without crowding: 24 at distance 2, falling to 0 at 8.
    // Tiles of the raw kind are left out, so fields do not attract.
    if (t.at_origin && t.ware == town_ware::kGrain && t.prod_kind != town_prod::kRaw && j >= 2 && j <= 8)
        a.score += 32 - 4 * j;
}

// Scores one tile round a farm or plantation. It counts land to distance 1, one step wider than
// grain_tile, and accepts a market only within 12.
void farm_tile(Acc& a, const Tile& t, std::int32_t j, std::uint8_t ware, bool zone_mode) {
    // A house costs 128 at distance 0 and 64 at 1.
    if (t.at_origin && t.prod_kind == town_prod::kHouse && j <= 1) a.score -= 32 << (2 - j);
    if (zone_mode) zone_bonus(a, t, j);
    if (t.prod_kind == town_prod::kShipyard && j <= 3) a.score -= 1000;
    // Favours company of the same ware at a distance: 56 at 3, falling to 8 at 9. This is not
    // bound to the origin tile, so each tile in range adds its share.
    if (t.ware == ware && t.prod_kind != town_prod::kRaw && j >= 3 && j <= 9) a.score += 80 - 8 * j;
    if (j <= 1 && field_land(t)) {
        ++a.count;
        a.score += t.fertility;
    }
    if (site::origin_market(t) && j <= 12) {
        a.linked = true;
        // A market standing as a building adds up to 12 for nearness; one of another kind costs
        // 128 within distance 4, though it still gives the link.
        if (t.kind == town_kind::kBuilding) {
            a.score += 12 - j;
        } else if (j <= 4) {
            a.score -= 128;
        }
        return;
    }
    // Grain is taken out first and costs a flat 64 at distance 0. Other fields cost 1024 there and
    // half as much with each step, out to distance 2 in zone mode and 4 otherwise.
    if (t.ware == town_ware::kGrain) {
        if (j == 0) a.score -= 64;
    } else if (town_ware::field_ware(t.ware) && j < (zone_mode ? 3 : 5)) {
        a.score -= 32 << (5 - j);
    }
}

// One step of the search: false asks for another call, true says it is over, with or without a
// site. The best site so far is kept in p.search between calls. The classic AI runs the same walk
// without town zone, cart test or second pass.
bool Engine::search_farm(AiPlayer& p, bool woodcutter) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const bool own_ai = !classic();
    const bool zone_mode = !woodcutter && own_ai;
    const std::int32_t slack = zone_mode ? static_cast<std::int32_t>(town_style_of(p).farm_side) : 0;
    const City* city = current_city(p);
    const bool food_mode =
        own_ai && !woodcutter && s.slot == kCattleSlot && city != nullptr && food_behind(*city);
    const TownZone* zone = nullptr;
    if (zone_mode) {
        zone = town_zone(p);
        // An invalid zone is treated as none, so the bonus for lying outside it falls away.
        if (!zone->valid) zone = nullptr;
    }
    const std::uint8_t ware = type->ware;
    const assets::BuildingType* road = buildings.by_id(site::kDirtRoad);
    // The callback reports whether some candidate could be placed on the segment, even if none
    // scored well enough to be taken.
    const bool ended = walk_sites(p, 6, [&] {
        const Segment& segment = site::segment_of(p);
        if (!woodcutter && static_cast<std::int32_t>(segment.length) < kShortSegment) return false;
        bool placed = false;
        for (const FarmCandidate& c : kFarmCandidates) {
            const Footprint f = site::span(s, segment, 2, 3, c.from, c.to);
            if (!can_place(p, *type, f.x0, f.y0, f.w(), f.h())) continue;
            Point gap{-1, -1};
            if (c.gap != 0) {
                gap = site::offset(s, segment, 2, c.gap);
                const Tile t = tile(p.city_island, gap.x, gap.y);
                const bool open = t.kind == town_kind::kRoad || town_kind::open_ground(t.kind);
                // The gap tile must belong to this city and be road or open ground, or the farm
                // would be cut off from the road.
                if (t.type == nullptr || t.city != p.city_number || !open) continue;
            }
            placed = true;
            Acc a;
            a.score = woodcutter ? 0 : 2 * s.left;
            const bool classic_ai = !own_ai;
            rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, kFarmRings,
                  [&](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                      if (j <= 1 && town_kind::road_or_bridge(t.kind)) a.by_road = true;
                      if (woodcutter) {
                          woodcutter_rule(a, t, j, classic_ai);
                      } else {
                          farm_tile(a, t, j, ware, zone_mode);
                      }
                  });
            std::int32_t score = a.score + (c.gap != 0 ? 32 : 0);
            if (site::odd_step(s)) score -= score / 4;
            // The town bonus lowers a positive score but not below 1: a score of 100 with a bonus
            // of 120 becomes 1, so nearness to the town makes a site poor without ruling it out.
            // Scores under 1 are left as they are.
            std::int32_t final_score = score < 1 ? score : std::max(score - a.bonus, 1);
            // Sites further beyond the zone's radius than the town style's slack gain a bonus,
            // which favours the edge of the town.
            if (zone != nullptr && score > 0 && site::zone_distance(*zone, f) - zone->radius > slack)
                final_score += site::kZoneBonus;
            const bool second = s.progress == 1;
            // Least land to count: a woodcutter wants 10 tiles, then 4 in the second pass. A
            // cattle farm for a city behind on food drops from 19 to 12; other farms keep 19.
            const std::int32_t least = woodcutter ? (second ? 4 : 10) : (food_mode && second ? 12 : 19);
            // A tie keeps the earlier site, and the costlier cart and room tests below run only
            // for a site that would be the new best.
            if (a.count < least || !a.by_road || !a.linked || final_score <= s.best_score) continue;
            take_farm_site(*this, p, *type, own_ai, f, c.gap != 0 ? road : nullptr, gap, final_score);
        }
        return placed;
    });
    if (!ended) return false;
    // A farm outside food mode counts as found even without a site, since a second pass would ask
    // for the same 19 tiles again.
    const bool found = woodcutter ? s.best_score != 0 : !(food_mode && s.best_score == 0);
    if (found || s.progress == 1 || !own_ai) return true;
    // Nothing found: a second pass asks for less land.
    start_search(p, *type, s.slot, false);
    // Set after the restart so that it holds whatever start_search writes; it lowers the land
    // asked for and stops a third pass.
    s.progress = 1;
    return false;
}

// The grain version of the walk: one pass for both kinds of AI, no least segment length and no
// extra for a gap. It returns what walk_sites returns, so true again means the search is over.
bool Engine::search_grain(AiPlayer& p) {
    Search& s = p.search;
    const assets::BuildingType* type = buildings.by_id(s.building);
    if (type == nullptr || !site::walking(p)) return true;
    const bool own_ai = !classic();
    const bool zone_mode = own_ai;
    const std::int32_t slack = zone_mode ? static_cast<std::int32_t>(town_style_of(p).farm_side) : 0;
    const TownZone* zone = nullptr;
    if (zone_mode) {
        zone = town_zone(p);
        if (!zone->valid) zone = nullptr;
    }
    const assets::BuildingType* road = buildings.by_id(site::kDirtRoad);
    return walk_sites(p, 4, [&] {
        const Segment& segment = site::segment_of(p);
        bool placed = false;
        for (const FarmCandidate& c : kFarmCandidates) {
            const Footprint f = site::span(s, segment, 1, 2, c.from, c.to);
            if (!can_place(p, *type, f.x0, f.y0, f.w(), f.h())) continue;
            Point gap{-1, -1};
            if (c.gap != 0) {
                gap = site::offset(s, segment, 1, c.gap);
                const Tile t = tile(p.city_island, gap.x, gap.y);
                const bool open = t.kind == town_kind::kRoad || town_kind::open_ground(t.kind);
                if (t.type == nullptr || t.city != p.city_number || !open) continue;
            }
            placed = true;
            Acc a;
            rings(p, RingFilter::city, f.x0, f.y0, f.x1, f.y1, kFarmRings,
                  [&](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
                      grain_tile(a, t, j, zone_mode);
                  });
            std::int32_t score = a.score;
            // Here an odd step costs a flat 32, where search_farm takes off a quarter.
            if (site::odd_step(s)) score -= 32;
            std::int32_t final_score = score < 1 ? score : std::max(score - a.bonus, 1);
            if (zone != nullptr && score > 0 && site::zone_distance(*zone, f) - zone->radius > slack)
                final_score += site::kZoneBonus;
            if (a.count < 9 || !a.by_road || !a.linked || final_score <= s.best_score) continue;
            take_farm_site(*this, p, *type, own_ai, f, c.gap != 0 ? road : nullptr, gap, final_score);
        }
        return placed;
    });
}

// Counts the tiles within the building's own radius that can serve it. The scoring looked at fixed
// distances instead, so a site with a good score can still fail here.
bool Engine::farm_room(const AiPlayer& p, const assets::BuildingType& type, std::int32_t x0, std::int32_t y0,
                       std::int32_t x1, std::int32_t y1) {
    const std::uint8_t raw = type.raw;
    wood_reach.clear();
    // wood_reach is a member reused between calls, so it is cleared first. It gathers the
    // woodcutters whose reach touches the site, and trees they use are not counted as free land. A
    // building that itself lives on trees skips this and counts every tree tile.
    if (raw != town_ware::kTrees) woodcutters_into(p, x0, y0, x1, y1, type.radius, wood_reach);
    if (p.city_island >= world.islands.size() || type.radius == 0) return false;
    std::int32_t count = 0;
    rings(p, RingFilter::city, x0, y0, x1, y1, type.radius,
          [&](const Tile& t, std::int32_t x, std::int32_t y, std::int32_t) {
              // Raw 0 means no raw ware; without that test, tiles carrying no ware would match it
              // and count as supply.
              if ((raw != 0 && t.ware == raw) || (t.kind == town_kind::kRuin && t.ware == 0) ||
                  t.ware == town_ware::kGrass ||
                  (t.ware == town_ware::kTrees && !in_wood_reach(wood_reach, x, y))) {
                  ++count;
              }
          });
    // A grain farm needs 7 usable tiles, any other type 14.
    return count >= (type.ware == town_ware::kGrain ? 7 : 14);
}

}  // namespace tavro::sim::ai
