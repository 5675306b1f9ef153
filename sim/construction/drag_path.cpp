#include "sim/construction/drag_path.h"

#include <algorithm>
#include <array>

#include "assets/building_table.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Bit k: a wall may cross a building of kind k (gates, walls, towers, forest,
// ground, ruins and the beach).
constexpr std::uint32_t kWallKinds = 0x2F801CF8;
constexpr int kLastCrossedKind = 29;
// The search ends after this many rings: no line is longer.
constexpr std::uint32_t kMostRings = 257;

// The mark of a tile in the search: 1 to 4 the direction of the move that
// reached it, plus one.
constexpr std::uint8_t kUnseen = 0;
constexpr std::uint8_t kRefused = 5;
constexpr std::uint8_t kStart = 6;

struct Move {
    std::int32_t dx;
    std::int32_t dy;
    std::uint8_t direction;
};

// The neighbours in the order that settles ties between equally short lines.
constexpr std::array<Move, 4> kDragMoves = {{{0, -1, 3}, {0, 1, 1}, {-1, 0, 2}, {1, 0, 0}}};

TilePos step(TilePos tile, std::uint8_t direction, std::int32_t sign) {
    const Move& move = *std::find_if(kDragMoves.begin(), kDragMoves.end(),
                                     [direction](const Move& m) { return m.direction == direction; });
    return {tile.x + sign * move.dx, tile.y + sign * move.dy};
}

// Marks every tile the line reaches, ring by ring from `from`, until `to`
// is reached or refused, no ring is left or the line would grow too long.
std::vector<std::uint8_t> search(const assets::BuildingTable& table, const IslandMap& map, DragLine line,
                                 TilePos from, TilePos to) {
    const std::uint32_t width = map.width;
    const auto index = [width](std::int64_t x, std::int64_t y) {
        return static_cast<std::size_t>(y * width + x);
    };
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(width) * map.height, kUnseen);
    const std::uint8_t city =
        map.cell(static_cast<std::uint32_t>(from.x), static_cast<std::uint32_t>(from.y)).city;
    marks[index(from.x, from.y)] = kStart;
    const std::size_t goal = index(to.x, to.y);
    std::vector<TilePos> ring{from};
    std::vector<TilePos> next;
    for (std::uint32_t rings = 0; rings < kMostRings && !ring.empty() && marks[goal] == kUnseen; ++rings) {
        next.clear();
        for (const TilePos tile : ring) {
            for (const Move& move : kDragMoves) {
                const std::int64_t x = std::int64_t{tile.x} + move.dx;
                const std::int64_t y = std::int64_t{tile.y} + move.dy;
                if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
                std::uint8_t& mark = marks[index(x, y)];
                if (mark != kUnseen) continue;
                const MapCell& cell = map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                const assets::BuildingType* type = type_of_cell(table, cell);
                const bool crossed = cell.city == city && type != nullptr &&
                                     drag_passable(line, type->kind, gate_passage(*type, cell));
                mark = crossed ? static_cast<std::uint8_t>(move.direction + 1) : kRefused;
                if (crossed) next.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
        std::swap(ring, next);
    }
    return marks;
}

}  // namespace

bool drag_passable(DragLine line, int kind, bool gate_middle) {
    if (kind < 0 || kind > kLastCrossedKind) return false;
    if (line == DragLine::wall) return (kWallKinds >> kind & 1) != 0;
    switch (kind) {
        case 1:   // road
        case 10:  // forest
        case 11:  // ground
        case 12:  // ruin
        case 13:  // square
        case 16:  // river
        case 18:  // bridge
            return true;
        case 3:  // gate
            return gate_middle;
        default:
            return false;
    }
}

std::vector<DragStep> drag_path(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                                DragLine line, TilePos from, TilePos to, std::uint8_t rotation) {
    std::vector<DragStep> steps{DragStep{to, rotation}};
    if (island >= world.islands.size() || from == to) return steps;
    const IslandMap& map = world.islands[island].map;
    const auto inside = [&map](TilePos t) {
        return t.x >= 0 && t.y >= 0 && std::int64_t{t.x} < map.width && std::int64_t{t.y} < map.height;
    };
    if (!inside(from) || !inside(to)) return steps;
    const std::vector<std::uint8_t> marks = search(table, map, line, from, to);
    const auto mark_at = [&](TilePos t) {
        return marks[static_cast<std::size_t>(std::int64_t{t.y} * map.width + t.x)];
    };
    if (mark_at(to) < 1 || mark_at(to) > 4) return steps;

    std::vector<std::uint8_t> moves;
    for (TilePos tile = to; mark_at(tile) != kStart;) {
        const auto direction = static_cast<std::uint8_t>(mark_at(tile) - 1);
        moves.push_back(direction);
        tile = step(tile, direction, -1);
    }
    std::reverse(moves.begin(), moves.end());
    steps.clear();
    TilePos tile = from;
    for (const std::uint8_t direction : moves) {
        steps.push_back({tile, direction});
        tile = step(tile, direction, 1);
    }
    steps.push_back({to, moves.back()});
    return steps;
}

}  // namespace tavro::sim
