/*
 * Builds one order that fills a farm's catchment with a field, nearest tiles first.
 * plant_fields_order refuses a farm and field that do not match, gathers the free tiles around the
 * farm as Spots, sorts them by distance and turns each into one build item. The world and the
 * table are only read; the caller gets an order and nothing is planted here. The random-looking
 * choice of tree variants comes from the seed and the tile alone, so the same arguments give the
 * same order.
 */
#include "sim/towns/field_planting.h"

#include <algorithm>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/random.h"
#include "sim/paths/catchment.h"
#include "sim/towns/growth.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kForest = 10;
constexpr std::int32_t kGround = 11;
constexpr std::int32_t kProdRipe = 9;
constexpr std::int32_t kProdGrowing = 10;
constexpr std::uint8_t kFirstFieldCrop = 45;
constexpr std::uint8_t kTrees = 53;

// The distance of a row or column from the centre block, which is `extra`
// wider than its first tile.
std::int64_t from_block(std::int64_t at, std::int64_t centre, std::int64_t extra) {
    // A block that starts at 10 with extra 1 covers 10 and 11: both give 0, while 9 and 12 give 1.
    if (at < centre) return centre - at;
    if (at > centre + extra) return at - centre - extra;
    return 0;
}

// One SplitMix64 step from the tile and the seed: the variant of a tree,
// alike on every computer without drawing from a random stream.
std::uint32_t variant_draw(std::uint32_t seed, std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    const std::uint64_t h = (std::uint64_t{seed} << 32) ^ (std::uint64_t{island} << 24);
    // For one seed and island, y fills the low 12 bits and x the 12 above them, so tiles with both
    // below 4096 have different keys.
    const std::uint64_t k = (std::uint64_t{y} ^ h) ^ (std::uint64_t{x} << 12);
    return static_cast<std::uint32_t>(halvkit::core::splitmix64(k));
}

}  // namespace

std::optional<BuildOrder> plant_fields_order(const World& world, const assets::BuildingTable& table,
                                             std::uint8_t player, std::uint16_t island, TilePos farm,
                                             std::uint32_t field_id, std::uint32_t seed) {
    if (island >= world.islands.size()) return std::nullopt;
    const IslandMap& map = world.islands[island].map;
    // Negative coordinates are refused before the casts to unsigned, and the bounds are checked
    // before map.cell reads the tile.
    if (farm.x < 0 || farm.y < 0 || static_cast<std::uint32_t>(farm.x) >= map.width ||
        static_cast<std::uint32_t>(farm.y) >= map.height) {
        return std::nullopt;
    }
    const MapCell& cell = map.cell(static_cast<std::uint32_t>(farm.x), static_cast<std::uint32_t>(farm.y));
    const std::optional<BuildingAt> building = building_at(world, table, island, farm);
    const assets::BuildingType* field = table.by_id(field_id);
    if (!building || field == nullptr || cell.owner != player) return std::nullopt;
    const assets::BuildingType& farmer = *building->type;
    // The raw ware must be one of 45 to 53, and a building of production kind 9 or 10 is refused
    // even if its raw ware matches the field.
    if (farmer.radius == 0 || farmer.raw < kFirstFieldCrop || farmer.raw > kTrees ||
        farmer.production_kind == kProdRipe || farmer.production_kind == kProdGrowing ||
        crop_ware(table, *field) != farmer.raw) {
        return std::nullopt;
    }

    // Every tile of the catchment, whatever tile of the farm was given.
    const Catchment c = catchment_of(farmer, building->rotation, building->origin);
    const std::int64_t r = c.radius;
    const std::vector<std::uint8_t>& half_widths = circle_table(c.radius);
    std::vector<Spot> spots;
    for (std::int64_t row = std::int64_t{c.centre.y} - r; row <= std::int64_t{c.centre.y} + c.even_y + r;
         ++row) {
        const std::int64_t dy = from_block(row, c.centre.y, c.even_y);
        if (dy > r || row < 0 || row >= map.height) continue;
        for (std::int64_t col = std::int64_t{c.centre.x} - r; col <= std::int64_t{c.centre.x} + c.even_x + r;
             ++col) {
            const std::int64_t dx = from_block(col, c.centre.x, c.even_x);
            // half_widths holds the widest dx allowed for each dy. Radius 1 does not use it and
            // keeps the full square, corners included.
            if (dx > r || (r >= 2 && dx > half_widths[static_cast<std::size_t>(dy)])) continue;
            if (col < 0 || col >= map.width) continue;
            const assets::BuildingType* t = type_of_cell(
                table, map.cell(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row)));
            if (t == nullptr) continue;
            // Standing trees give way to other crops, but a farm whose raw ware is trees leaves
            // them alone.
            const bool free = t->kind == kGround ||
                              (t->kind == kForest && crop_ware(table, *t) == kTrees && farmer.raw != kTrees);
            if (free) {
                spots.push_back({static_cast<std::int32_t>(dx * dx + dy * dy), static_cast<std::int32_t>(col),
                                 static_cast<std::int32_t>(row)});
            }
        }
    }
    // Equal distances keep the order of the scan, by row and then by column; an unstable sort
    // would leave their order open.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const Spot& a, const Spot& b) { return a.distance < b.distance; });

    BuildOrder order;
    order.player = player;
    order.island = island;
    order.face_road = false;
    order.items.reserve(spots.size());
    const bool varied = field->kind == kForest && field->edge_count >= 2;
    for (const Spot& spot : spots) {
        std::uint32_t id = field_id;
        if (varied) {
            const std::uint32_t v = variant_draw(seed, island, static_cast<std::uint32_t>(spot.x),
                                                 static_cast<std::uint32_t>(spot.y)) %
                                    field->edge_count;
            // With record 1000 and edge_add 4, v = 2 names record 1008. The sum is made in 64 bits
            // so that it cannot wrap round to another record; if the table has no such record,
            // field_id stays.
            const std::uint64_t record = field->record + std::uint64_t{v} * field->edge_add;
            if (record <= 0xFFFFFFFFu) {
                if (const assets::BuildingType* variant =
                        table.by_record(static_cast<std::uint32_t>(record))) {
                    id = variant->id;
                }
            }
        }
        order.items.push_back(BuildItem{id, spot.x, spot.y, 0, 0});
    }
    return order;
}

}  // namespace tavro::sim
