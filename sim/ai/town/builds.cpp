// How the computers change their towns' map: every building, road, bridge,
// plaza and field goes out as the build order a person's build tool makes,
// and a tile is cleared by a demolish order, so that the same checks, costs
// and effects hold for them as for a person.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "sim/ai/town/site_search.h"
#include "sim/ai/town/town_types.h"
#include "sim/paths/catchment.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint32_t kWoodenBridge = 21601;
constexpr std::uint32_t kSquare = 20421;
// The clamp in `road_line` counts walked tiles, not items: 13 new tiles and the joining tile after
// them make an order of 14 at most.
constexpr int kLongestLine = 13;
constexpr int kBranchLaid = 7;  // a branch this long has the layout looked at again
constexpr std::size_t kMostFields = 63;
constexpr std::uint8_t kIronMineSlot = 22;
// Both ends are included: `road_three` takes slots 39, 40 and 41 as towers.
constexpr std::uint8_t kFirstTowerSlot = 39;
constexpr std::uint8_t kLastTowerSlot = 41;
// At -15 the woodcutter search still covers one ring (-15 + 16 = 1); anything lower would leave
// none, so `woodcutters_into` returns an empty list.
constexpr std::int32_t kFewestRings = -15;
constexpr std::int32_t kWoodRings = 16;  // how much further than the fields a woodcutter is looked for

// Whether (x, y) lies within the radius of the rectangle, by the circle's
// half-widths (every tile inside the rectangle does).
bool within(const std::vector<std::uint8_t>& half_widths, std::int32_t radius, std::int32_t x0,
            std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x, std::int32_t y) {
    // Each distance is to the nearer side of the rectangle and is 0 or negative between its sides:
    // for rows 4 to 6, y = 9 gives 3 and y = 5 gives -1. The subtraction is done in 64 bits so
    // that it can't overflow.
    const std::int64_t dy = std::max<std::int64_t>(std::int64_t{y} - y1, std::int64_t{y0} - y);
    const std::int64_t dx = std::max<std::int64_t>(std::int64_t{x} - x1, std::int64_t{x0} - x);
    if (dy > radius) return false;
    // Rows level with the rectangle share entry 0 of the table. A negative `dx` passes against any
    // half-width, since those are unsigned.
    const auto row = static_cast<std::size_t>(std::max<std::int64_t>(dy, 0));
    return row < half_widths.size() && dx <= half_widths[row];
}

// Whether a field may go on the tile: grass, trees, or a bare ruin.
bool plantable(const Tile& t) {
    return t.ware == town_ware::kGrass || t.ware == town_ware::kTrees ||
           (t.ware == 0 && t.kind == town_kind::kRuin);
}

}  // namespace

// The corners in a `WoodReach` are inclusive, as `within` expects, and each woodcutter is tested
// with the circle of its own radius. An empty list reaches nothing.
bool in_wood_reach(const std::vector<WoodReach>& reach, int x, int y) {
    return std::any_of(reach.begin(), reach.end(), [&](const WoodReach& w) {
        return within(circle_table(w.radius), w.radius, w.x0, w.y0, w.x1, w.y1, x, y);
    });
}

std::uint64_t Engine::build(AiPlayer& p, std::vector<BuildItem> items, bool flag) {
    // `plaza_ring` and `fill_fields` pass their lists on without looking whether anything was
    // found, so an empty one ends here and no order goes out.
    if (items.empty()) return 0;
    BuildOrder order;
    order.player = p.player;
    order.island = p.city_island;
    order.items = std::move(items);
    order.face_road = flag;
    const CommandResult result = execute(Command{std::move(order)});
    return result.plan ? result.plan->accepted : 0;
}

// The order's rectangle is the single tile, with both corners the same. The tile is read before
// the order runs, so that the log names what stood there, or id 0 for a tile without a type.
// `demolitions` counts the attempt whatever the order then clears.
std::uint64_t Engine::demolish_tile(AiPlayer& p, int x, int y) {
    const Tile t = tile(p.city_island, x, y);
    const std::uint32_t id = t.type == nullptr ? 0 : t.type->id;
    log(p, "demolish %d,%d id %u", x, y, id);
    ++demolitions;
    DemolishOrder order;
    order.player = p.player;
    order.island = p.city_island;
    order.from = TilePos{x, y};
    order.to = TilePos{x, y};
    return execute(Command{order}).demolished;
}

// Walks from (x, y) in a straight line, collecting road and bridge items, and sends them as one
// order at the end. The tiles are read from the map as it was before the order, so the new pieces
// don't count as road during the walk.
int Engine::road_line(AiPlayer& p, int x, int y, int length, std::uint8_t direction, bool) {
    const int n = std::clamp(length, 0, kLongestLine);
    const assets::BuildingType* road = buildings.by_id(site::kDirtRoad);
    if (n == 0 || road == nullptr) return 0;
    const assets::BuildingType* bridge = buildings.by_id(kWoodenBridge);
    const Step step = kStep[direction & 3];
    const auto own = [&](const Tile& t) { return t.type != nullptr && t.city == p.city_number; };
    std::vector<BuildItem> items;
    std::int32_t cx = x;
    std::int32_t cy = y;
    for (int taken = 0; taken < n; ++taken) {
        const Tile t = tile(p.city_island, cx, cy);
        if (!own(t)) break;
        if (town_kind::open_ground(t.kind)) {
            items.push_back(item_at(road->id, cx, cy));
        } else if (t.kind == town_kind::kRiver) {
            // Without a bridge type the line ends at the bank, and the road collected up to there
            // is still built.
            if (bridge == nullptr) break;
            // Opposite directions share the low bit (1 and 3 both give 1), so a bridge gets the
            // same value whichever way the line is walked.
            items.push_back(item_at(bridge->id, cx, cy, static_cast<std::uint8_t>(direction & 1)));
        } else if (!town_kind::road_or_bridge(t.kind) || !items.empty()) {
            // Existing road is walked over only while nothing is collected, so a line may start on
            // it, though those tiles use up length: 3 tiles from a road tile lay at most 2 new
            // ones. Once something is collected, meeting a road completes the line.
            break;
        }
        cx += step.dx;
        cy += step.dy;
    }
    if (items.empty()) return 0;
    // A line that runs out one tile short of a road still meets it.
    const Tile end = tile(p.city_island, cx, cy);
    // Open ground of the city never stops the walk, so this holds only when the full length was
    // used and (cx, cy) is the tile just past it.
    if (own(end) && town_kind::open_ground(end.kind)) {
        for (const Step& side : kStep) {
            const Tile n2 = tile(p.city_island, cx + side.dx, cy + side.dy);
            if (own(n2) && town_kind::road_or_bridge(n2.kind)) {
                items.push_back(item_at(road->id, cx, cy));
                break;
            }
        }
    }
    return static_cast<int>(build(p, std::move(items), false));
}

int Engine::road_three(AiPlayer& p, int x, int y, std::uint8_t direction, int arm_a, int arm_b, int arm_c,
                       bool flag) {
    // The arms leave (x, y) backwards and to both sides, none along `direction` itself: direction
    // 1 sends `arm_c` to 3, `arm_a` to 2 and `arm_b` to 0.
    const int laid = road_line(p, x, y, arm_c, static_cast<std::uint8_t>((direction & 3) ^ 2), flag) +
                     road_line(p, x, y, arm_a, static_cast<std::uint8_t>((direction + 1) & 3), flag) +
                     road_line(p, x, y, arm_b, static_cast<std::uint8_t>((direction + 3) & 3), flag);
    if (laid < kBranchLaid) return laid;
    // New road opens new sites: the slots that missed may try again.
    if (CityPlan* plan = existing_plan(p)) {
        for (std::size_t slot = 0; slot < plan->slots.size(); ++slot) {
            SlotState& state = plan->slots[slot];
            const bool tower = slot >= kFirstTowerSlot && slot <= kLastTowerSlot;
            const bool given_up_mine = slot == kIronMineSlot && state.strikes > 1;
            // Only `fails` is cleared; `strikes` stay, so an iron mine with two or more remains
            // given up. Classic play clears the failures of all slots.
            if (classic() || (!tower && !given_up_mine)) state.fails = 0;
        }
        plan->flags &= ~CityPlan::kMarketPlaced;
    }
    push(p, kLayout, true);
    return laid;
}

void Engine::plaza_ring(AiPlayer& p) {
    const City* city = current_city(p);
    const assets::BuildingType* square = buildings.by_id(kSquare);
    if (city == nullptr || square == nullptr || !city->kontor_x || !city->kontor_y) return;
    const std::int32_t kx = *city->kontor_x;
    const std::int32_t ky = *city->kontor_y;
    const Tile kontor = tile(p.city_island, kx, ky);
    if (kontor.type == nullptr) return;
    std::int32_t w = static_cast<std::int32_t>(kontor.type->size_x);
    std::int32_t h = static_cast<std::int32_t>(kontor.type->size_y);
    const IslandMap& map = world.islands[p.city_island].map;
    // An odd rotation turns the building on its side, so a 3 by 2 type covers 2 by 3 tiles.
    if (map.cell(static_cast<std::uint32_t>(kx), static_cast<std::uint32_t>(ky)).rotation % 2 == 1)
        std::swap(w, h);
    std::vector<BuildItem> items;
    const auto examine = [&](std::int32_t x, std::int32_t y) {
        const Tile t = tile(p.city_island, x, y);
        if (t.type != nullptr && t.city == p.city_number && town_kind::open_ground(t.kind))
            items.push_back(item_at(square->id, x, y));
    };
    // The rows above and below are examined in full, the rows between only at both ends: a Kontor
    // of 3 by 2 gives 5 + 2 + 2 + 5 = 14 tiles.
    for (std::int32_t row = ky - 1; row <= ky + h; ++row) {
        examine(kx - 1, row);
        const bool edge = row == ky - 1 || row == ky + h;
        for (std::int32_t x = edge ? kx : kx + w; x <= kx + w; ++x) examine(x, row);
    }
    build(p, std::move(items), false);
}

void Engine::woodcutters_into(const AiPlayer& p, int x0, int y0, int x1, int y1, int rings_out,
                              std::vector<WoodReach>& out) const {
    out.clear();
    if (p.city_island >= world.islands.size() || rings_out < kFewestRings) return;
    const IslandMap& map = world.islands[p.city_island].map;
    rings(p, RingFilter::city, x0, y0, x1, y1, rings_out + kWoodRings,
          [&](const Tile& t, std::int32_t x, std::int32_t y, std::int32_t) {
              // Only the origin tile counts, or a building of several tiles would be listed once
              // for each of them.
              if (!t.at_origin || t.ware != town_ware::kWood || t.input != town_ware::kTrees ||
                  t.owner != p.player)
                  return;
              std::int32_t w = static_cast<std::int32_t>(t.type->size_x);
              std::int32_t h = static_cast<std::int32_t>(t.type->size_y);
              if (map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).rotation % 2 == 1)
                  std::swap(w, h);
              // The far corner is inclusive: 2 by 2 tiles at (10, 5) end at (11, 6).
              out.push_back(WoodReach{x, y, x + w - 1, y + h - 1, t.type->radius});
          });
}

std::vector<WoodReach> Engine::woodcutters_near(AiPlayer& p, int x0, int y0, int x1, int y1, int rings_out) {
    std::vector<WoodReach> list;
    woodcutters_into(p, x0, y0, x1, y1, rings_out, list);
    return list;
}

void Engine::fill_fields(AiPlayer& p, int x0, int y0, int x1, int y1, int rings_out, std::uint8_t ware,
                         std::uint8_t radius) {
    const assets::BuildingType* crop = producer(ware, 0);
    if (crop == nullptr) return;
    if (const assets::BuildingType* growing = growing_record(buildings, *crop)) crop = growing;
    const std::vector<std::uint8_t> half_widths = circle_half_widths(radius);
    std::vector<WoodReach> woodcutters;
    // For trees the list stays empty: tiles that already carry the ware are passed over, so no
    // standing tree is replaced.
    if (ware != town_ware::kTrees) woodcutters_into(p, x0, y0, x1, y1, rings_out, woodcutters);
    const std::uint32_t variants = std::max<std::uint32_t>(crop->edge_count, 1);
    std::vector<BuildItem> items;
    // Examines one tile; false once the list is full for this ring.
    const auto examine = [&](std::int32_t x, std::int32_t y) {
        const Tile t = tile(p.city_island, x, y);
        if (t.type == nullptr || t.city != p.city_number || !t.at_origin || t.ware == ware) return true;
        if (!within(half_widths, radius, x0, y0, x1, y1, x, y) || !plantable(t)) return true;
        // Trees within a woodcutter's reach are left standing for it; grass and ruins there may
        // still be planted.
        if (t.ware == town_ware::kTrees && !woodcutters.empty() && in_wood_reach(woodcutters, x, y))
            return true;
        // The draw comes from the computers' shared stream and only for tiles that passed the
        // checks above. Moving it, or changing the order of tiles, would shift the later draws of
        // that stream.
        const std::uint32_t k = world.random[kComputerStream].below(variants);
        // Variants lie `edge_add` records apart: record 100 with a step of 4 and k = 2 gives 108.
        // A record that isn't found falls back to the crop itself.
        const std::uint64_t record = crop->record + std::uint64_t{k} * crop->edge_add;
        const assets::BuildingType* variant =
            record <= UINT32_MAX ? buildings.by_record(static_cast<std::uint32_t>(record)) : nullptr;
        items.push_back(item_at((variant != nullptr ? variant : crop)->id, x, y));
        // The test follows the push, so the 64th item ends its ring; a further ring can still add
        // one before it stops too.
        return items.size() <= kMostFields;
    };
    for (std::int32_t r = 1; r <= rings_out; ++r) {
        const std::int32_t left = x0 - r;
        const std::int32_t right = x1 + r;
        // The corners belong to the top and bottom rows and the sides leave them out, so no tile
        // is examined twice: around a single tile, ring 1 is 3 + 2 + 3 = 8 tiles.
        const auto ring = [&] {
            for (std::int32_t x = left; x <= right; ++x)
                if (!examine(x, y0 - r)) return;
            for (std::int32_t y = y0 - r + 1; y <= y1 + r - 1; ++y) {
                if (!examine(left, y) || !examine(right, y)) return;
            }
            for (std::int32_t x = left; x <= right; ++x)
                if (!examine(x, y1 + r)) return;
        };
        ring();
    }
    build(p, std::move(items), false);
}

}  // namespace tavro::sim::ai
