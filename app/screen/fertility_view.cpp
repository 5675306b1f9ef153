/*
 * Colours island tiles by how well they suit growing things. One path finds the crop a building
 * type stands for and marks each tile that could carry it as fertile or barren; the other tints
 * bare ground by its share, whatever the crop. Both walk the island's map row by row and append to
 * the caller's list without clearing it, so marks of several calls add up. An island index past
 * the end adds nothing.
 */
#include "app/screen/fertility_view.h"

#include "assets/building_table.h"
#include "sim/towns/fertility.h"
#include "sim/towns/growth.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

constexpr std::uint8_t kFirstFieldCrop = 45;
constexpr std::uint8_t kLastFieldCrop = 51;
constexpr std::int32_t kGroundKind = 11;     // BODEN
constexpr std::int32_t kPlantationKind = 2;  // PLANTAGE: works fields
constexpr std::int32_t kPastureKind = 4;     // works fields too
constexpr std::int32_t kRipeKind = 9;        // ROHSTOFF
constexpr std::int32_t kGrowingKind = 10;    // ROHSTWACHS
constexpr std::uint8_t kNoOwner = 255;

bool field_type(const assets::BuildingType& type) {
    return type.production_kind == kRipeKind || type.production_kind == kGrowingKind;
}

bool farm_type(const assets::BuildingType& type) {
    return type.production_kind == kPlantationKind || type.production_kind == kPastureKind;
}

bool knows_crops(const sim::WorldIsland& island, std::uint8_t player) {
    // The explored list may be shorter than the player number; a player beyond its end counts as
    // not knowing the crops.
    return player < island.explored.size() && island.explored[player];
}

const assets::BuildingType* cell_type(const assets::BuildingTable& buildings, const sim::MapCell& cell) {
    // Empty cells get nullptr here, and callers must test for it before reading the type.
    if (cell.graphic == sim::MapCell::kEmpty) return nullptr;
    return sim::type_of_graphic(buildings, cell.graphic);
}

// Whether the player owns at least one built tile of the island.
bool owns_a_tile(const sim::IslandMap& map, std::uint8_t player) {
    for (const sim::MapCell& cell : map.cells) {
        if (cell.graphic != sim::MapCell::kEmpty && cell.owner == player) return true;
    }
    return false;
}

// A tile a crop could stand on: a crop, a withered crop or bare ground.
bool crop_ground(const assets::BuildingTable& buildings, const assets::BuildingType& type) {
    // Bare ground counts as well, so the view also shows where a crop could still be planted, not
    // just where one stands.
    return is_crop(sim::crop_ware(buildings, type)) || sim::ripe_of_withered(buildings, type) != nullptr ||
           type.kind == kGroundKind;
}

}  // namespace

bool is_crop(std::uint8_t good) {
    // Both ends belong to the range: 45 and 51 are crops, 44 and 52 are not. Since 0 lies outside
    // it, 0 can serve as "none".
    return good >= kFirstFieldCrop && good <= kLastFieldCrop;
}

std::uint8_t fertility_crop(const assets::BuildingTable& buildings, const assets::BuildingType& type) {
    const std::uint8_t grown = sim::crop_ware(buildings, type);
    if (is_crop(grown)) return grown;
    // The field's own ware is asked only when crop_ware gave 0. A type with some other non-zero
    // ware skips this step, though the farm test below still applies to it.
    if (grown == 0 && field_type(type) && is_crop(type.ware)) return type.ware;
    // A farm is shown by what it takes in from its fields, hence the raw good and not the ware it
    // makes.
    if (farm_type(type) && is_crop(type.raw)) return type.raw;
    return 0;
}

void fertility_marks(const sim::World& world, const assets::BuildingTable& buildings, std::uint8_t player,
                     std::uint16_t island, std::uint8_t crop, std::vector<render::TileMark>& marks,
                     bool editor) {
    if (!is_crop(crop) || island >= world.islands.size()) return;
    const sim::WorldIsland& isle = world.islands[island];
    const sim::IslandMap& map = isle.map;
    // Decides for the island as a whole: a single built tile of the player's is enough to open the
    // view on an unexplored island. The editor passes over this test and the owner test below.
    if (!editor && !knows_crops(isle, player) && !owns_a_tile(map, player)) return;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const sim::MapCell& cell = map.cell(x, y);
            // Tiles of other players are left out before their type is looked up, so the view
            // gives nothing away about them.
            if (!editor && cell.owner != player && cell.owner != kNoOwner) continue;
            const assets::BuildingType* type = cell_type(buildings, cell);
            if (type == nullptr || !crop_ground(buildings, *type)) continue;
            // Fertility is asked for each tile, not once for the island, so green and red can
            // stand side by side.
            const bool grows =
                sim::tile_fertile_at(world, buildings, island, crop, static_cast<std::int32_t>(x),
                                     static_cast<std::int32_t>(y), 0);
            marks.push_back(render::TileMark{island, static_cast<std::uint16_t>(x),
                                             static_cast<std::uint16_t>(y), grows ? kGrowsMark : kBarrenMark,
                                             0, 0});
        }
    }
}

// The steps are tested from the top down, so each needs only its lower bound. A share of 100 fails
// 128 and passes 96, giving yellow-green; 50 falls through to orange, and 47 ends at red.
assets::Rgba ground_tint(std::uint8_t share) {
    if (share >= 128) return kGrowsMark;
    if (share >= 96) return {150, 210, 40, 110};
    if (share >= 64) return {235, 210, 40, 110};
    if (share >= 48) return {235, 130, 30, 110};
    return kBarrenMark;
}

void ground_marks(const sim::World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                  std::vector<render::TileMark>& marks) {
    if (island >= world.islands.size()) return;
    const sim::IslandMap& map = world.islands[island].map;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const assets::BuildingType* type = cell_type(buildings, map.cell(x, y));
            // Only bare ground carries a share worth showing; crops and buildings stay unmarked.
            // Unlike fertility_marks, neither owner nor exploration is looked at here, so a caller
            // that must hide foreign land has to decide that itself.
            if (type == nullptr || type->kind != kGroundKind) continue;
            marks.push_back(render::TileMark{island, static_cast<std::uint16_t>(x),
                                             static_cast<std::uint16_t>(y), ground_tint(type->edge_growth), 0,
                                             0});
        }
    }
}

}  // namespace tavro::app
