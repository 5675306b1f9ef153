// City walls: a computer city that fears a person, or has grown to its
// second level, walls its edge in piece by piece as the sweep passes, with
// gates where its roads cross the line, and pulls down the pieces that the
// city has grown past. The pieces go out with the sweep's build order.
#include <cstdint>
#include <optional>

#include "assets/building_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/rings.h"
#include "sim/ai/town/town_types.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {
namespace walls {

constexpr std::uint32_t kWallPiece = 22501;
constexpr std::uint32_t kGate = 20304;
constexpr std::int32_t kGateKind = 3;  // TOR
constexpr std::int32_t kSurf = 20;
constexpr std::int32_t kSurfCorner = 21;

constexpr std::int32_t kLeastGold = 4000;  // more than this pays for walls
// Bricks (1/32 t): at least this much with a hostile person, more than the
// other without one.
constexpr std::uint32_t kHostileBricks = 16 * kUnitsPerTon;
constexpr std::uint32_t kPeaceBricks = 40 * kUnitsPerTon;

constexpr int kBeachRings = 2;
constexpr int kHostileRings = 9;
constexpr int kPeaceRings = 6;
constexpr int kInnerReach = 2;

constexpr std::uint8_t kEastWest = 2;  // a gate's rotation across a road running east to west
constexpr std::uint8_t kNorthSouth = 1;

// The beaches a wall may close and an inner wall keeps to.
constexpr bool beach(std::int32_t kind) {
    return kind == town_kind::kBeach || kind == town_kind::kBeachCornerA ||
           kind == town_kind::kBeachCornerI || kind == town_kind::kBeachVariant ||
           kind == town_kind::kShoreRuin;
}
constexpr bool land(std::int32_t kind) {
    return kind == town_kind::kRoad || kind == town_kind::kForest || kind == town_kind::kGround ||
           kind == town_kind::kRuin || kind == town_kind::kBuilding;
}
constexpr bool sea(std::int32_t kind) {
    return kind == town_kind::kSea || kind == kSurf || kind == kSurfCorner;
}
// The ground a wall piece may stand on at the city's edge.
constexpr bool wall_ground(std::int32_t kind) {
    return kind == town_kind::kRoad || kind == town_kind::kForest || kind == town_kind::kGround ||
           kind == town_kind::kRuin;
}

}  // namespace walls
}  // namespace

bool Engine::at_war_with_a_human(const AiPlayer& p) const {
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        const Player& other = world.players[i];
        if (other.kind == PlayerKind::human && other.state == PlayerState::active &&
            !at_peace(p.player, static_cast<std::uint8_t>(i)))
            return true;
    }
    return false;
}

Engine::WallProbe Engine::probe_rings(const AiPlayer& p, int x, int y, int n) const {
    WallProbe probe;
    const std::uint8_t number = p.city_number;
    rings(p, RingFilter::all, x, y, x, y, n, [&](const Tile& t, std::int32_t, std::int32_t, std::int32_t j) {
        const bool near = j == 0;
        const bool other_city = t.city != 255 && t.city != number;
        if (near && other_city && t.kind == town_kind::kWall) {
            // Another city's wall already closes this side.
            probe.border = false;
            probe.foreign = false;
            return;
        }
        if (near && t.city != number) probe.border = true;
        if (other_city || (walls::beach(t.kind) && t.city != number)) probe.foreign = true;
        if (near && walls::land(t.kind)) ++probe.land;
        if (j <= 1 && walls::sea(t.kind)) ++probe.sea;
    });
    return probe;
}

std::optional<BuildItem> Engine::gate_item(const AiPlayer& p, int x, int y) const {
    const std::int32_t east = tile(p.city_island, x + 1, y).kind;
    const std::int32_t west = tile(p.city_island, x - 1, y).kind;
    const std::int32_t south = tile(p.city_island, x, y + 1).kind;
    const std::int32_t north = tile(p.city_island, x, y - 1).kind;
    if (east == walls::kGateKind || west == walls::kGateKind || south == walls::kGateKind ||
        north == walls::kGateKind)
        return std::nullopt;
    if (buildings.by_id(walls::kGate) == nullptr) return std::nullopt;
    const auto road = [](std::int32_t kind) { return kind == town_kind::kRoad; };
    if (road(east) && road(west) && !road(south) && !road(north))
        return item_at(walls::kGate, x, y, walls::kEastWest);
    if (road(south) && road(north) && !road(east) && !road(west))
        return item_at(walls::kGate, x, y, walls::kNorthSouth);
    return std::nullopt;
}

std::optional<BuildItem> Engine::wall_item(AiPlayer& p, const City& city, const Tile& t, int x, int y,
                                           bool hostile) {
    const std::uint32_t bricks = stock_of(city, buildings.bricks_ware);
    const bool enough = hostile ? bricks >= walls::kHostileBricks : bricks > walls::kPeaceBricks;
    if (player_of(p.player).gold <= walls::kLeastGold || !enough ||
        buildings.by_id(walls::kWallPiece) == nullptr)
        return std::nullopt;
    const BuildItem piece = item_at(walls::kWallPiece, x, y);
    if (walls::beach(t.kind)) {
        const WallProbe probe = probe_rings(p, x, y, walls::kBeachRings);
        if (probe.land < 1 || probe.sea < 1) return std::nullopt;
        if (!classic()) {
            // A beach by an inland lake needs no wall: only open water brings ships.
            open_water(p.city_island, x, y);
            bool open_sea = false;
            rings(p, RingFilter::all, x, y, x, y, walls::kBeachRings,
                  [&](const Tile&, std::int32_t cx, std::int32_t cy, std::int32_t) {
                      open_sea = open_sea || open_water(p.city_island, cx, cy);
                  });
            if (!open_sea) return std::nullopt;
        }
        return piece;
    }
    if (walls::wall_ground(t.kind)) {
        bool edge = false;
        for (int dy = -1; dy <= 1 && !edge; ++dy) {
            for (int dx = -1; dx <= 1 && !edge; ++dx) {
                if ((dx != 0 || dy != 0) && inside(p.city_island, x + dx, y + dy))
                    edge = tile(p.city_island, x + dx, y + dy).city != city.number;
            }
        }
        if (!edge) return std::nullopt;
        const WallProbe probe = probe_rings(p, x, y, hostile ? walls::kHostileRings : walls::kPeaceRings);
        if (!probe.border || probe.foreign != !hostile) return std::nullopt;
        if (t.kind != town_kind::kRoad) return piece;
        if (classic()) {
            demolish_tile(p, x, y);
            return piece;
        }
        return gate_item(p, x, y);
    }
    if (t.kind == town_kind::kWall) {
        if (hostile && classic()) return std::nullopt;
        return gate_item(p, x, y);
    }
    return std::nullopt;
}

bool Engine::inner_wall(AiPlayer& p, int x, int y) {
    if (p.city_island >= world.islands.size()) return true;
    for (int dy = -walls::kInnerReach; dy <= walls::kInnerReach; ++dy) {
        for (int dx = -walls::kInnerReach; dx <= walls::kInnerReach; ++dx) {
            if ((dx == 0 && dy == 0) || !inside(p.city_island, x + dx, y + dy)) continue;
            const Tile t = tile(p.city_island, x + dx, y + dy);
            const bool next = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
            if (next && t.city != p.city_number) return false;
            if (walls::beach(t.kind)) return false;
        }
    }
    return true;
}

}  // namespace tavro::sim::ai
