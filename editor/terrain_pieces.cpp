/*
 * Sorts building types into terrain groups by their kind, reads the terrain piece at a world tile
 * and draws random one-tile pieces for a group. terrain_group is the common test: is_terrain,
 * terrain_pieces and, through them, the lookups and the fallback of the draw rest on it.
 * random_piece gathers weighted candidates and then picks one from the seed, so the same table,
 * group, climate and seed give the same piece. No state is kept here, and terrain_pieces hands out
 * pointers into the table, which must outlive them.
 */
#include "editor/terrain_pieces.h"

#include <algorithm>
#include <span>
#include <string>

#include "assets/building_table.h"
#include "assets/island_shape_ids.h"
#include "halvkit/core/random.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::editor {

namespace {

namespace shape_ids = assets::id::island_shape;

// The groups cut across terrain_level: of the river kinds, 16 and 17 lie at level 2, 24 at level 1
// and 22 at level 0.
std::optional<TerrainGroup> group_of_kind(std::int32_t kind) {
    switch (kind) {
        case 10:
            return TerrainGroup::forest;
        case 11:
            return TerrainGroup::ground;
        case 15:
            return TerrainGroup::rock;
        case 16:
        case 17:
        case 22:
        case 24:
            return TerrainGroup::river;
        case 19:
            return TerrainGroup::sea;
        case 20:
        case 21:
            return TerrainGroup::coast;
        case 23:
        case 25:
        case 26:
        case 27:
            return TerrainGroup::beach;
        case 31:
        case 32:
        case 33:
            return TerrainGroup::slope;
        default:
            return std::nullopt;
    }
}

bool one_tile(const assets::BuildingType& type) {
    return type.size_x == 1 && type.size_y == 1;
}

struct Candidate {
    const assets::BuildingType* type = nullptr;
    std::uint64_t weight = 0;
};

void add_forest(const assets::BuildingTable& table, bool south, std::vector<Candidate>& candidates) {
    // Ids the table lacks and larger pieces are passed over, so the list may stay empty and
    // random_piece falls back to the whole group. Each id weighs 1, an even chance.
    for (const std::uint32_t id : south ? shape_ids::kForestSouth : shape_ids::kForestNorth) {
        const assets::BuildingType* type = table.by_id(id);
        if (type != nullptr && one_tile(*type)) candidates.push_back(Candidate{type, 1});
    }
}

void add_weighted(const assets::BuildingTable& table, std::span<const shape_ids::WeightedId> entries,
                  std::vector<Candidate>& candidates) {
    for (const shape_ids::WeightedId& entry : entries) {
        const assets::BuildingType* type = table.by_id(entry.id);
        // Dropping zero weights means that a list with any candidate has a total above zero, which
        // random_piece relies on.
        if (type != nullptr && one_tile(*type) && entry.weight != 0) {
            candidates.push_back(Candidate{type, entry.weight});
        }
    }
}

// Meadow first, then the dry ground's main pieces, its decoration and its
// rare pieces.
void add_ground(const assets::BuildingTable& table, bool south, std::vector<Candidate>& candidates) {
    // The order of these calls is part of the result: the draw walks the list from the front, so
    // reordering it would change which piece a given seed yields.
    if (south) {
        add_weighted(table, shape_ids::kMeadowSouth, candidates);
    } else {
        add_weighted(table, shape_ids::kMeadowNorth, candidates);
    }
    const shape_ids::DryGround& dry = south ? shape_ids::kDrySouth : shape_ids::kDryNorth;
    add_weighted(table, dry.main, candidates);
    add_weighted(table, dry.decoration, candidates);
    add_weighted(table, dry.rare, candidates);
}

void add_group(const assets::BuildingTable& table, TerrainGroup group, std::vector<Candidate>& candidates) {
    // The pieces come sorted by id, so the draw does not depend on the order of the table.
    for (const assets::BuildingType* type : terrain_pieces(table, group)) {
        if (one_tile(*type)) candidates.push_back(Candidate{type, 1});
    }
}

}  // namespace

bool is_terrain(const assets::BuildingTable& table, const assets::BuildingType& type) {
    return terrain_group(table, type).has_value();
}

std::optional<TerrainGroup> terrain_group(const assets::BuildingTable& table,
                                          const assets::BuildingType& type) {
    const std::optional<TerrainGroup> group = group_of_kind(type.kind);
    // The kind alone is not enough: a type that sim::territory_building accepts is no terrain even
    // when its kind belongs to a group.
    if (!group || sim::territory_building(table, type)) return std::nullopt;
    return group;
}

std::uint8_t terrain_level(const assets::BuildingType& type) {
    // Goes by the kind alone, so a type that is no terrain at all also gets level 2. Callers that
    // care must ask is_terrain first.
    if (type.kind >= 19 && type.kind <= 22) return 0;
    if (type.kind >= 23 && type.kind <= 27) return 1;
    return 2;
}

std::vector<const assets::BuildingType*> terrain_pieces(const assets::BuildingTable& table,
                                                        TerrainGroup group) {
    std::vector<const assets::BuildingType*> pieces;
    for (const assets::BuildingType& type : table.types) {
        // A type outside the groups gives nullopt, which equals no group. Types with id 0 or an
        // empty footprint are left out as well.
        if (type.id != 0 && type.size_x != 0 && type.size_y != 0 && terrain_group(table, type) == group) {
            pieces.push_back(&type);
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    return pieces;
}

std::optional<TerrainPiece> terrain_at(const sim::World& world, const assets::BuildingTable& table,
                                       std::uint32_t x, std::uint32_t y) {
    if (x >= world.width || y >= world.height) return std::nullopt;
    const sim::World::Cell& place = world.cell(x, y);
    // The world cell names an island by index and the tile within it. An index beyond the list
    // means there is no island to read, so it must be checked before the map is touched.
    if (place.island >= world.islands.size()) return std::nullopt;
    const sim::IslandMap& map = world.islands[place.island].map;
    if (place.x >= map.width || place.y >= map.height) return std::nullopt;
    const sim::MapCell& cell = map.cell(place.x, place.y);
    if (cell.graphic == sim::MapCell::kEmpty) return std::nullopt;
    const assets::BuildingType* type = sim::type_of_graphic(table, cell.graphic);
    if (type == nullptr || !is_terrain(table, *type)) return std::nullopt;
    // Only the low two bits of the stored rotation are kept, giving 0 to 3 quarter turns.
    return TerrainPiece{type->id, static_cast<std::uint8_t>(cell.rotation & 3)};
}

halvkit::core::Result<const assets::BuildingType*> single_piece(const assets::BuildingTable& table,
                                                                TerrainPiece piece) {
    const assets::BuildingType* type = table.by_id(piece.id);
    // An unknown id and a type that is no terrain both give not_found, while a known terrain piece
    // of more than one tile gives unsupported. The rotation is not looked at.
    if (type == nullptr || !is_terrain(table, *type)) {
        return halvkit::core::Error{halvkit::core::ErrorKind::not_found,
                                    "no terrain " + std::to_string(piece.id)};
    }
    if (!one_tile(*type)) {
        return halvkit::core::Error{halvkit::core::ErrorKind::unsupported, "only a piece of one tile fills"};
    }
    return type;
}

std::optional<TerrainPiece> random_piece(const assets::BuildingTable& table, TerrainGroup group,
                                         std::uint8_t climate, std::uint64_t seed) {
    // Only the lowest bit of the climate counts: odd values take the southern lists, even ones the
    // northern.
    const bool south = (climate & 1) != 0;
    std::vector<Candidate> candidates;
    if (group == TerrainGroup::forest) add_forest(table, south, candidates);
    if (group == TerrainGroup::ground) add_ground(table, south, candidates);
    // The usual path for groups other than forest and ground, and the fallback for those two when
    // the table has none of the listed one-tile pieces.
    if (candidates.empty()) add_group(table, group, candidates);
    std::uint64_t total = 0;
    for (const Candidate& candidate : candidates) total += candidate.weight;
    // Past this point the list is not empty, so taking its last element below is valid.
    if (total == 0) return std::nullopt;

    const std::uint64_t z = halvkit::core::splitmix64(seed);
    // The low 32 bits choose the piece and two higher bits the rotation, so the two draws use
    // separate bits.
    std::uint64_t r = static_cast<std::uint32_t>(z);
    if (r >= total) r %= total;
    const Candidate* chosen = &candidates.back();
    for (const Candidate& candidate : candidates) {
        // With weights 5, 3 and 2 and r = 17, the remainder by 10 is 7. That is not below 5, so 2
        // is left, which is below 3, and the second candidate is chosen.
        if (r < candidate.weight) {
            chosen = &candidate;
            break;
        }
        r -= candidate.weight;
    }
    // Bits 40 and 41 before the generator's last xor-shift by 31 are the same
    // bits of its output.
    const auto rotation = static_cast<std::uint8_t>(chosen->type->rotations != 0 ? (z >> 40) & 3 : 0);
    return TerrainPiece{chosen->type->id, rotation};
}

}  // namespace tavro::editor
