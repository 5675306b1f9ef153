// The Builder's work on the tiles: writing a building's cells, fitting the
// connecting pieces (roads, walls, walls on the beach, bridges) to their
// neighbours and laying piers.

#include <algorithm>
#include <array>

#include "assets/building_table.h"
#include "sim/construction/builder.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The two river kinds count as connections when `fit` turns a bridge. The two beach corners matter
// in `write`, where a lone shore wall set on one of them becomes a curve.
constexpr std::int32_t kRiver = 16;
constexpr std::int32_t kRiverEnd = 17;
constexpr std::int32_t kBeachCorner = 25;
constexpr std::int32_t kBeachCornerOther = 26;

// Neighbour bits: north, east, south, west.
constexpr std::uint32_t kNorth = 8;
constexpr std::uint32_t kEast = 4;
constexpr std::uint32_t kSouth = 2;
constexpr std::uint32_t kWest = 1;

// Rows grow southward, so north is dy -1. A mask is the OR of the bits of the connecting
// neighbours: east and south give 4 + 2 = 6, which is also the index into `kShapes`.
struct Neighbour {
    std::int32_t dx;
    std::int32_t dy;
    std::uint32_t bit;
};
constexpr std::array<Neighbour, 4> kNeighbours = {
    {{0, -1, kNorth}, {1, 0, kEast}, {0, 1, kSouth}, {-1, 0, kWest}}};

// The piece (0 straight, 1 curve, 2 T, 3 crossing) and rotation a connecting
// piece takes by its mask of connecting neighbours; straight pieces keep bit 1
// of their old rotation and add `rotation` to it.
struct Shape {
    // Added to the type's `cross_base` to find the record of the piece, so the records of one
    // family must lie in the order straight, curve, T, crossing.
    std::uint8_t piece;
    std::uint8_t rotation;
};
// clang-format off
constexpr std::array<Shape, 16> kShapes = {{
    {0, 0}, {0, 0}, {0, 1}, {1, 2},   // 0 none, 1 W, 2 S, 3 W S
    {0, 0}, {0, 0}, {1, 1}, {2, 1},   // 4 E, 5 W E, 6 E S, 7 W E S
    {0, 1}, {1, 3}, {0, 1}, {2, 2},   // 8 N, 9 W N, 10 S N, 11 W S N
    {1, 0}, {2, 3}, {2, 0}, {3, 0},   // 12 E N, 13 W E N, 14 E S N, 15 all
}};
// clang-format on

bool along_west_east(std::uint32_t mask) {
    return mask == kWest || mask == kEast || mask == (kWest | kEast);
}

bool along_north_south(std::uint32_t mask) {
    return mask == kSouth || mask == kNorth || mask == (kSouth | kNorth);
}

// A range test on the kind numbers: every kind from the gate through the shore tower joins walls,
// so a new kind numbered between them would join them too.
bool wall_like(std::int32_t kind) {
    return kind >= building_kind::kGate && kind <= building_kind::kShoreTower;
}

bool water(std::int32_t kind) {
    return kind >= building_kind::kSea && kind <= building_kind::kRiverMouth;
}

// An odd rotation swaps the sides: a type of 3 by 2 at rotation 1 is 2 wide and 3 high.
std::uint32_t footprint_side(const assets::BuildingType& type, std::uint8_t rotation, bool width) {
    const bool odd = (rotation & 1) != 0;
    return width != odd ? type.size_x : type.size_y;
}

}  // namespace

void Builder::write(const assets::BuildingType& written, std::int32_t x, std::int32_t y,
                    std::uint8_t rotation, std::uint8_t animation, std::uint8_t city_number) {
    if (map_ == nullptr) {
        return;
    }
    // A city that does not exist leaves the cells without an owner, but the city number is still
    // written as given.
    const City* city = world.city(island, city_number);
    const std::uint8_t owner = city != nullptr ? city->owner : kNoCity;
    // Read before `build` overwrites the cell. Both the beach corner test and the pier test below
    // need to know what stood here.
    const assets::BuildingType* previous = type_at(x, y);
    const assets::BuildingType* type = &written;
    if (type->kind == building_kind::kShoreWall && previous != nullptr &&
        (previous->kind == kBeachCorner || previous->kind == kBeachCornerOther)) {
        // With no wall beside it the mask in `fit` would be 0, and `fit` leaves such a piece as it
        // is. The curve for a beach corner therefore has to be chosen here; once a wall adjoins,
        // `fit` picks the shape from the neighbours.
        const bool joined = std::any_of(kNeighbours.begin(), kNeighbours.end(), [&](const Neighbour& n) {
            const assets::BuildingType* t = type_at(std::int64_t{x} + n.dx, std::int64_t{y} + n.dy);
            return t != nullptr && wall_like(t->kind);
        });
        if (!joined && type->cross_base > 0) {
            if (const assets::BuildingType* curve =
                    buildings.by_record(static_cast<std::uint32_t>(type->cross_base) + 1)) {
                type = curve;
            }
        }
    }
    (void)map_->build(*type, x, y, rotation, animation, owner, city_number);

    const std::int64_t w = footprint_side(*type, rotation, true);
    const std::int64_t h = footprint_side(*type, rotation, false);
    const auto at = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The building's own cell comes first, then the ring around the footprint. The ring leaves out
    // its four diagonal corners, because connections run only north, east, south and west. `fit`
    // does not pass on to further neighbours, so each cell that may change has to be named here.
    fit(x, y);
    for (std::int64_t i = 0; i < w; ++i) {
        fit(at(x + i), at(std::int64_t{y} - 1));
        fit(at(x + i), at(y + h));
    }
    for (std::int64_t j = 0; j < h; ++j) {
        fit(at(std::int64_t{x} - 1), at(y + j));
        fit(at(x + w), at(y + j));
    }

    // A new building on the beach lays a pier along its coast side; an
    // upgrade of the same kind already has one.
    if (!type->beach_flag || (previous != nullptr && previous->kind == type->kind)) {
        return;
    }
    const assets::BuildingType* pier = nullptr;
    // The lowest record among the piers wins, so the choice does not depend on the order of the
    // table.
    for (const assets::BuildingType& candidate : buildings.types) {
        if (candidate.kind == building_kind::kPier && (pier == nullptr || candidate.record < pier->record)) {
            pier = &candidate;
        }
    }
    if (pier == nullptr) {
        return;
    }
    const std::int64_t length = std::max(type->size_x, type->size_y);
    for (std::int64_t k = 0; k < length; ++k) {
        std::int64_t px = 0;
        std::int64_t py = 0;
        // The rotation names the coast side: 0 east, 1 south, 2 west, 3 north. A building at x 10
        // that is 2 wide with rotation 0 gets its pier in column 12, the first one outside the
        // footprint.
        switch (rotation & 3) {
            case 0:
                px = x + w;
                py = y + k;
                break;
            case 1:
                px = x + k;
                py = y + h;
                break;
            case 2:
                px = std::int64_t{x} - 1;
                py = y + k;
                break;
            default:
                px = x + k;
                py = std::int64_t{y} - 1;
                break;
        }
        if (!on_map(px, py)) {
            continue;
        }
        // The pier takes over the owner and city its tile already had, not those of the new
        // building, so laying it moves no land between cities.
        const MapCell cell = map_->cell(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
        (void)map_->build(*pier, at(px), at(py), rotation, 0, cell.owner, cell.city);
        fit(at(px), at(py - 1));
        fit(at(px), at(py + 1));
        fit(at(px - 1), at(py));
        fit(at(px + 1), at(py));
    }
}

void Builder::fit(std::int32_t x, std::int32_t y) {
    if (!on_map(x, y)) {
        return;
    }
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const MapCell cell = map_->cell(ux, uy);
    const assets::BuildingType* type = type_of_cell(buildings, cell);
    // Only single-tile types with a positive `cross_base` belong to a family of connecting pieces;
    // anything else keeps its look.
    if (type == nullptr || type->size_x != 1 || type->size_y != 1 || type->cross_base <= 0) {
        return;
    }
    // Builds the neighbour mask with the caller's own test of what connects. Cells off the map or
    // without a type leave their bit clear, so a piece at the map's edge is shaped as if nothing
    // lay beyond.
    const auto mask_of = [&](auto connects) {
        std::uint32_t mask = 0;
        for (const Neighbour& n : kNeighbours) {
            const std::int64_t nx = std::int64_t{x} + n.dx;
            const std::int64_t ny = std::int64_t{y} + n.dy;
            if (!on_map(nx, ny)) {
                continue;
            }
            const MapCell& other = map_->cell(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny));
            const assets::BuildingType* t = type_of_cell(buildings, other);
            if (t != nullptr && connects(*t, other)) {
                mask |= n.bit;
            }
        }
        return mask;
    };
    const std::uint8_t old = cell.rotation;

    if (type->kind == building_kind::kBridge) {
        const std::uint32_t mask = mask_of([](const assets::BuildingType& t, const MapCell&) {
            return t.kind == kRiver || t.kind == kRiverEnd || t.kind == building_kind::kBridge;
        });
        // Even rotations run west to east, odd ones north to south, and bit 1 of the old rotation
        // survives. Old rotation 2 with river to the north and south gives 2 + 1 = 3. A mask that
        // is empty or turns a corner names no axis, so the bridge stays as it is.
        std::uint8_t rotation = 0;
        if (along_west_east(mask)) {
            rotation = old & 2;
        } else if (along_north_south(mask)) {
            rotation = static_cast<std::uint8_t>((old & 2) + 1);
        } else {
            return;
        }
        if (rotation != old) {
            (void)map_->build(*type, x, y, rotation, cell.stage, cell.owner, cell.city);
        }
        return;
    }

    const bool road = type->kind == building_kind::kRoad;
    const bool wall = type->kind == building_kind::kWall || type->kind == building_kind::kShoreWall;
    if (!road && !wall) {
        return;
    }
    std::uint32_t mask = 0;
    if (road) {
        // A gate lets a road through its middle tile only.
        mask = mask_of([](const assets::BuildingType& t, const MapCell& c) {
            if (t.kind == building_kind::kGate) {
                return gate_passage(t, c);
            }
            return t.kind == building_kind::kRoad || t.kind == building_kind::kBridge;
        });
    } else {
        mask = mask_of([](const assets::BuildingType& t, const MapCell&) { return wall_like(t.kind); });
    }
    // A piece standing alone keeps the shape and rotation it was placed with.
    if (mask == 0) {
        return;
    }
    const Shape shape = kShapes[mask];
    std::uint32_t piece = shape.piece;
    std::uint8_t rotation = shape.rotation;
    // A straight piece looks along the same axis at two rotations, so the old half turn is kept:
    // old rotation 3 with neighbours west and east gives (3 & 2) + 0 = 2.
    if (piece == 0) {
        rotation = static_cast<std::uint8_t>((old & 2) + shape.rotation);
    }
    // Walls use one piece, unrotated, for T and crossing alike; only roads go on to piece 3.
    if (wall && piece >= 2) {
        piece = 2;
        rotation = 0;
    }
    if (type->kind == building_kind::kShoreWall && piece == 0) {
        // A straight wall on the beach turns its face to the sea.
        const std::uint32_t d = coast_code(x, y);
        // Only water across the wall's line decides its face. For a wall running west to east,
        // codes 3 and 7 lie at its ends and 0 means no clear coast, so those keep the rotation
        // worked out above.
        if (along_west_east(mask)) {
            if (d == 1 || d == 2 || d == 8) {
                rotation = 2;
            } else if (d >= 4 && d <= 6) {
                rotation = 0;
            }
        } else {
            if (d >= 2 && d <= 4) {
                rotation = 3;
            } else if (d >= 6 && d <= 8) {
                rotation = 1;
            }
        }
    }
    const assets::BuildingType* shaped =
        buildings.by_record(static_cast<std::uint32_t>(type->cross_base) + piece);
    // The write below covers one cell, so a missing record or a larger type leaves the old piece
    // standing.
    if (shaped == nullptr || shaped->size_x != 1 || shaped->size_y != 1) {
        return;
    }
    (void)map_->build(*shaped, x, y, rotation, cell.stage, cell.owner, cell.city);
}

std::uint32_t Builder::coast_code(std::int32_t x, std::int32_t y) const {
    constexpr std::uint32_t W = 1, S = 2, E = 4, N = 8, NW = 16, SW = 32, SE = 64, NE = 128;
    struct Side {
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t bit;
    };
    constexpr std::array<Side, 8> kSides = {
        {{-1, 0, W}, {0, 1, S}, {1, 0, E}, {0, -1, N}, {-1, -1, NW}, {-1, 1, SW}, {1, 1, SE}, {1, -1, NE}}};
    std::uint32_t b = 0;
    for (const Side& side : kSides) {
        const assets::BuildingType* t = type_at(std::int64_t{x} + side.dx, std::int64_t{y} + side.dy);
        if (t != nullptr && water(t->kind)) {
            b |= side.bit;
        }
    }
    const auto all = [b](std::uint32_t bits) { return (b & bits) == bits; };
    const auto none = [b](std::uint32_t bits) { return (b & bits) == 0; };
    // The whole mask is compared, so a side counts here only when the other seven neighbours are
    // dry.
    switch (b) {
        case W:
            return 7;
        case S:
            return 5;
        case E:
            return 3;
        case N:
            return 1;
        default:
            break;
    }
    // Water on two adjoining sides and the diagonal between them makes a corner, provided the
    // opposite three are dry. The remaining two diagonals do not matter: west, north, north-west
    // and north-east give 8.
    if (all(W | N | NW) && none(S | E | SE)) return 8;
    if (all(W | S | SW) && none(E | N | NE)) return 6;
    if (none(W | N | NW) && all(S | E | SE)) return 4;
    if (none(W | S | SW) && all(E | N | NE)) return 2;
    // A lone diagonal is tried last; every pattern not matched by now answers 0.
    switch (b) {
        case NW:
            return 8;
        case SW:
            return 6;
        case SE:
            return 4;
        case NE:
            return 2;
        default:
            return 0;
    }
}

}  // namespace tavro::sim
