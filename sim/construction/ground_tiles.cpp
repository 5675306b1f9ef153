/*
 * Changes the map cells of single buildings through a Builder that is handed no event list, after
 * choosing the coastal form of the building. The writer asks beach_variant for the record and
 * rotation that suit the tile and passes both to Builder::write, while refitting a connecting
 * piece goes straight to Builder::fit. The two writers leave at once on an island index past the
 * end, whereas beach_variant gets its map from the caller and alters nothing.
 */
#include "sim/construction/ground_tiles.h"

#include "assets/building_table.h"
#include "sim/construction/builder.h"
#include "sim/paths/catchment.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kBeachMouth = 24;

// Beach pieces (23 to 30), walls and towers on the beach, and harbour pieces.
bool coast_piece(std::int32_t kind) {
    return (kind >= 23 && kind <= 30) || kind == 5 || kind == 7 || kind == 36;
}

}  // namespace

std::pair<const assets::BuildingType*, std::uint8_t> beach_variant(const assets::BuildingTable& table,
                                                                   const IslandMap& map,
                                                                   const assets::BuildingType& type,
                                                                   std::int32_t x, std::int32_t y,
                                                                   std::uint8_t rotation) {
    const std::pair<const assets::BuildingType*, std::uint8_t> unchanged{&type, rotation};
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= map.width ||
        static_cast<std::uint32_t>(y) >= map.height || type.beach_offset == 0) {
        return unchanged;
    }
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const MapCell& cell = map.cell(ux, uy);
    const assets::BuildingType* piece = type_of_cell(table, cell);
    if (piece == nullptr || !coast_piece(piece->kind)) {
        return unchanged;
    }
    // Offsets are added to record numbers, and the mouth offset counts from the beach record, not
    // from the type passed in. With record 100, beach_offset 5 and mouth_offset 2, the beach form
    // is record 105 and the mouth form 107. A lookup that finds no record falls back to the form
    // before it.
    const assets::BuildingType* beach = table.by_record(type.record + type.beach_offset);
    if (beach == nullptr) {
        return unchanged;
    }
    const MapCell& ground = map.ground_cell(ux, uy);
    // A piece with the destroy flag lends no rotation of its own, so the ground layer's rotation
    // is used instead.
    const std::uint8_t turned = piece->destroy_flag ? ground.rotation : cell.rotation;
    const assets::BuildingType* under = type_of_cell(table, ground);
    if (under != nullptr && under->kind == kBeachMouth && beach->mouth_offset != 0) {
        const assets::BuildingType* mouth = table.by_record(beach->record + beach->mouth_offset);
        return {mouth != nullptr ? mouth : beach, turned};
    }
    return {beach, turned};
}

void place_tiles(World& world, const assets::BuildingTable& table, std::uint16_t island,
                 const assets::BuildingType& type, std::int32_t x, std::int32_t y, std::uint8_t rotation) {
    if (island >= world.islands.size()) return;
    const IslandMap& map = world.islands[island].map;
    const bool on_map = x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < map.width &&
                        static_cast<std::uint32_t>(y) < map.height;
    // The tile's city is read before the write, so the new cells keep it. Off the map there is no
    // cell to read.
    const std::uint8_t city =
        on_map ? map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).city : kNoCity;
    const auto [placed, turned] = beach_variant(table, map, type, x, y, rotation);
    Builder builder(world, table, island, nullptr);
    builder.write(*placed, x, y, turned, 0, city);
}

void fit_connection(World& world, const assets::BuildingTable& table, std::uint16_t island, std::int32_t x,
                    std::int32_t y) {
    if (island >= world.islands.size()) return;
    Builder builder(world, table, island, nullptr);
    builder.fit(x, y);
}

}  // namespace tavro::sim
