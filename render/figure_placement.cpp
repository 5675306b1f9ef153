/*
 * Answers, for a point in world tiles, what building lies there and what that means for a figure
 * standing on it. One lookup goes from the world cell to its island, on to the island's own map
 * cell and then to the building type. The lift, the hidden part and the visibility of walkers are
 * all derived from that result. No state is kept, and a failed lookup gives an empty result, which
 * the callers turn into a lift of 0, nothing hidden and no walker shown.
 */
#include "render/figure_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "assets/building_table.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

// Building kinds (the object tables' `Kind`) figures walk on in the open.
constexpr std::int32_t kRoad = 1;
constexpr std::int32_t kBareGround = 11;
constexpr std::int32_t kRuin = 12;
constexpr std::int32_t kSquare = 13;
constexpr std::int32_t kRiverCorner = 17;
constexpr std::int32_t kBridge = 18;
constexpr std::int32_t kBeach = 23;
constexpr std::int32_t kShoreRuin = 29;
constexpr std::int32_t kPier = 30;

// Production kinds.
constexpr std::int32_t kGrown = 9;     // a ripe crop or a tree
constexpr std::int32_t kGrowing = 10;  // a field still growing
constexpr std::int32_t kQuarry = 11;

// The full 256/256. Land figures with a cut of 256 or more are not drawn, and their shadow goes
// with them.
constexpr std::uint16_t kAll = 256;
// The lift of one pixel of `Posoffs` in half tile widths.
constexpr double kLiftPerPixel = 0.028;

// Crop wares 45 ("GETREIDE") to 53 ("BAUM").
constexpr std::uint8_t kFirstCrop = 45;
// The range 45 to 53 holds nine wares, the length of both tables below, so the bounds and the
// tables must change together.
constexpr std::uint8_t kLastCrop = 53;

// clang-format off
// What a ripe crop of each ware hides.
constexpr std::array<std::uint16_t, 9> kGrownCut = {55, 57, 57, 80, 55, 72, 145, 0, 256};
// What a growing field hides, by ware and stage 0 to 4.
constexpr std::array<std::array<std::uint16_t, 5>, 9> kRows = {{
    {0, 10, 10, 45, 55},
    {0, 0, 48, 48, 57},
    {0, 0, 48, 48, 57},
    {0, 0, 40, 65, 80},
    {55, 55, 55, 55, 55},
    {70, 70, 70, 70, 70},
    {145, 145, 145, 145, 145},
    {0, 0, 0, 0, 0},
    {0, 0, 40, 65, 256},
}};
// clang-format on

struct Under {
    const assets::BuildingType* type = nullptr;
    const sim::MapCell* cell = nullptr;
};

Under under(const sim::World& world, const assets::BuildingTable& buildings, double x, double y) {
    // The negated comparisons also turn away NaN, which fails every ordinary comparison. Past this
    // line both values are in range, so the casts below are well defined and cut 3.9 down to 3.
    if (!(x >= 0.0) || !(y >= 0.0) || !(x < world.width) || !(y < world.height)) return {};
    // A grid that does not match the world's size cannot be indexed by x and y, so the whole world
    // then counts as having no building.
    if (world.cells.size() != std::size_t{world.width} * world.height) return {};
    const sim::World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (cell.island >= world.islands.size()) return {};
    const sim::IslandMap& map = world.islands[cell.island].map;
    if (cell.x >= map.width || cell.y >= map.height) return {};
    const sim::MapCell& map_cell = map.cell(cell.x, cell.y);
    if (map_cell.graphic == sim::MapCell::kEmpty) return {};
    return Under{sim::type_of_graphic(buildings, map_cell.graphic), &map_cell};
}

bool open_ground(std::int32_t kind) {
    switch (kind) {
        case kRoad:
        case kBareGround:
        case kRuin:
        case kSquare:
        case kRiverCorner:
        case kBridge:
        case kShoreRuin:
        case kPier:
            return true;
        default:
            return false;
    }
}

}  // namespace

const assets::BuildingType* building_under(const sim::World& world, const assets::BuildingTable& buildings,
                                           double x, double y) {
    return under(world, buildings, x, y).type;
}

double spawn_height(const sim::World& world, const assets::BuildingTable& buildings, double x, double y,
                    bool for_soldiers) {
    const assets::BuildingType* type = building_under(world, buildings, x, y);
    if (type == nullptr) return 0.0;
    // Soldiers on these two kinds stand at a fixed lift, the same as kLandHeight, whatever the
    // type's own offset. For other figures an offset of 20 pixels gives 20 × 0.028 = 0.56 as well.
    if (for_soldiers && (type->kind == kShoreRuin || type->kind == kPier)) return 0.56;
    return type->pos_offset * kLiftPerPixel;
}

std::uint16_t growing_cut(std::uint8_t ware, std::uint8_t stage) {
    // This check keeps the table index in range. It also covers the ware 0 that crop_cut passes
    // when it finds no ripe type.
    if (ware < kFirstCrop || ware > kLastCrop) return 0;
    return kRows[ware - kFirstCrop][std::min<std::uint8_t>(stage, 4)];
}

std::uint16_t crop_cut(const sim::World& world, const assets::BuildingTable& buildings, double x, double y) {
    const Under at = under(world, buildings, x, y);
    if (at.type == nullptr) return 0;
    const assets::BuildingType& type = *at.type;
    // Must come before the switch, whose default would hide figures completely on roads, squares
    // and beaches.
    if (open_ground(type.kind) || type.kind == kBeach) return 0;
    switch (type.production_kind) {
        case kGrown:
            return type.ware >= kFirstCrop && type.ware <= kLastCrop ? kGrownCut[type.ware - kFirstCrop] : 0;
        case kGrowing: {
            // A growing field takes its ware from the record right after its own, the ripe field.
            // The guard keeps the last possible record number from wrapping round to record 0.
            const assets::BuildingType* ripe =
                type.record < UINT32_MAX ? buildings.by_record(type.record + 1) : nullptr;
            // Only the low four bits of the stage count. Ware 45 at stage 3 hides 45/256 of the
            // figure, and stage 9 counts as 4 and hides 55/256.
            return growing_cut(ripe != nullptr ? ripe->ware : 0, at.cell->stage & 0x0F);
        }
        case kQuarry:
            return 0;
        default:
            return kAll;
    }
}

bool walker_visible_on(const assets::BuildingType* type) {
    return type != nullptr && open_ground(type->kind);
}

bool walker_visible_at(const sim::World& world, const assets::BuildingTable& buildings, double x, double y) {
    return walker_visible_on(building_under(world, buildings, x, y));
}

}  // namespace tavro::render
