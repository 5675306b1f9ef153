/*
 * Lists the pieces that can be laid beyond plain terrain (fields in their growth stages, ruins,
 * unused buildings), and places them as well as ore, gold, treasure and deer. For each placement a
 * check function returns a refusal, and the matching place function runs that same check first,
 * turning a refusal into an error with its text. The world passed in stays as it is: an edit is
 * made on a full copy, which is handed over inside a WorldEdit operation. Ore and gold are kept at
 * the origin of their mountain, treasure and deer at the tile itself, and placing, checking and
 * removing all rely on that.
 */
#include "editor/special_pieces.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "assets/building_table.h"
#include "editor/terrain_pieces.h"
#include "sim/towns/growth.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;

namespace {

// The kKind and kSpecial values are compared with a type's kind, the kProd values with its
// production_kind; the two number ranges overlap, so they must not be mixed up.
constexpr std::int32_t kKindForest = 10;
constexpr std::int32_t kKindGround = 11;
constexpr std::int32_t kSpecialRuin = 12;
constexpr std::int32_t kSpecialBeachRuin = 29;
constexpr std::int32_t kProdRipe = 9;
constexpr std::int32_t kProdGrowing = 10;
constexpr std::int32_t kProdOreMountain = 12;
// The ware an ore mountain's type carries. It is not a deposit kind: deposits on the mountain have
// one of the kinds 2 and 3 below.
constexpr std::uint8_t kOresWare = 55;
constexpr std::uint8_t kIronOreWare = 2;
constexpr std::uint8_t kGoldDeposit = 3;
constexpr std::uint8_t kTreasure = 58;
constexpr std::uint8_t kMostStages = 16;

// False for a record that a lookup by its id does not give back. A SpecialPiece carries only the
// id, so such a record could be listed but another one would be placed.
bool own_type(const assets::BuildingTable& buildings, const assets::BuildingType& type) {
    return buildings.by_id(type.id) == &type;
}

bool sized(const assets::BuildingType& type) {
    return type.size_x != 0 && type.size_y != 0;
}

bool is_unused_building(std::uint32_t id) {
    return std::find(assets::id::kUnusedBuildings.begin(), assets::id::kUnusedBuildings.end(), id) !=
           assets::id::kUnusedBuildings.end();
}

// A ripe field that a city's land counts and that grows from a growing type.
bool field_with_growth(const assets::BuildingTable& buildings, const assets::BuildingType& type) {
    return type.production_kind == kProdRipe && sim::territory_building(buildings, type) &&
           sim::growing_record(buildings, type) != nullptr;
}

// Gives how many stages of a growing type are offered, from 1 to 16. An anim_count of 0 still
// gives one stage, 5 gives the stages 0 to 4, and 40 is cut to 16.
std::uint8_t phases_of(const assets::BuildingType& growing) {
    if (growing.anim_time != 0) return 1;  // it animates by itself, not by phases
    return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(growing.anim_count, 1, kMostStages));
}

// Stage-0 pieces once per record number; later stages always.
class PieceList {
public:
    explicit PieceList(std::vector<SpecialPiece>& list) : list_(list) {}

    void add_once(const assets::BuildingType& type, std::uint8_t stage, std::uint8_t stages,
                  std::uint8_t category) {
        // The insert runs for stage 0 alone. Without that test, stage 1 of a growing type would be
        // refused because of the entry its own stage 0 has just made.
        if (stage == 0 && !seen_.insert(type.record).second) return;
        list_.push_back(SpecialPiece{type.id, stage, stages, category});
    }

private:
    std::vector<SpecialPiece>& list_;
    std::set<std::uint32_t> seen_;
};

// Starts from each ripe field and reaches its other forms from there, so a field's pieces follow
// one another: growing stages, ripe, withered. field_with_growth has already made sure that the
// growing record is not null.
void add_fields(const assets::BuildingTable& buildings, PieceList& list) {
    for (const assets::BuildingType& type : buildings.types) {
        if (!own_type(buildings, type) || !field_with_growth(buildings, type)) continue;
        const assets::BuildingType* growing = sim::growing_record(buildings, type);
        if (own_type(buildings, *growing)) {
            const std::uint8_t n = phases_of(*growing);
            for (std::uint8_t s = 0; s < n; ++s) list.add_once(*growing, s, n, SpecialPiece::growing);
        }
        list.add_once(type, 0, 1, SpecialPiece::ripe);
        const assets::BuildingType* withered = sim::withered_record(buildings, type);
        if (withered != nullptr && own_type(buildings, *withered)) {
            list.add_once(*withered, 0, 1, SpecialPiece::withered);
        }
    }
}

void add_ruins(const assets::BuildingTable& buildings, PieceList& list) {
    for (const assets::BuildingType& type : buildings.types) {
        if (!own_type(buildings, type)) continue;
        // A type without a size would cover no cell, so it is left out.
        if ((type.kind == kSpecialRuin || type.kind == kSpecialBeachRuin) && sized(type)) {
            list.add_once(type, 0, 1, SpecialPiece::ruin);
        }
    }
}

// Goes through the id list rather than the table, so the pieces keep that list's order and ids the
// table lacks are passed over. No own_type test is needed, as by_id gave the record.
void add_unused_buildings(const assets::BuildingTable& buildings, PieceList& list) {
    for (std::uint32_t id : assets::id::kUnusedBuildings) {
        const assets::BuildingType* type = buildings.by_id(id);
        if (type != nullptr && sized(*type)) list.add_once(*type, 0, 1, SpecialPiece::unused_building);
    }
}

// The pointer leads into the given world and holds only as long as its island list is unchanged;
// null for an index beyond the list.
const sim::WorldIsland* island_at(const sim::World& world, std::uint16_t island) {
    return island < world.islands.size() ? &world.islands[island] : nullptr;
}

bool on_map(const sim::IslandMap& map, sim::TilePos tile) {
    return tile.x >= 0 && tile.y >= 0 && static_cast<std::uint32_t>(tile.x) < map.width &&
           static_cast<std::uint32_t>(tile.y) < map.height;
}

// The type in the tile's building-layer cell, or null.
const assets::BuildingType* cell_type(const assets::BuildingTable& buildings, const sim::IslandMap& map,
                                      sim::TilePos tile) {
    // Reads the cell without a range check; callers must have tested the tile with on_map.
    const sim::MapCell& cell =
        map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
    if (cell.graphic == sim::MapCell::kEmpty) return nullptr;
    return sim::type_of_graphic(buildings, cell.graphic);
}

// Tests one cell of a footprint. The order decides which reason is given: a missing or unknown
// piece first, then city land or something that is no terrain, and the kind of ground last. A
// beach cell owned by a city is therefore reported as city land, even for a beach ruin.
SpecialRefusal ground_refusal(const assets::BuildingTable& buildings, const sim::IslandMap& map,
                              std::uint32_t x, std::uint32_t y, bool beach_piece) {
    const sim::MapCell& cell = map.cell(x, y);
    if (cell.graphic == sim::MapCell::kEmpty) return SpecialRefusal::not_on_island;
    const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
    if (type == nullptr) return SpecialRefusal::not_on_island;
    const std::optional<TerrainGroup> group = terrain_group(buildings, *type);
    if (cell.city != sim::kNoCity || !group) return SpecialRefusal::city_land_or_built;
    if (beach_piece)
        return *group == TerrainGroup::beach ? SpecialRefusal::fits : SpecialRefusal::not_on_open_land;
    return *group == TerrainGroup::ground || *group == TerrainGroup::forest
               ? SpecialRefusal::fits
               : SpecialRefusal::not_on_open_land;
}

// The rectangle is island-local while soldiers stand at fine world positions, so the island's
// origin is added to the one and the other is divided down to tiles. Right and bottom limits are
// exclusive.
bool unit_inside(const sim::World& world, const sim::WorldIsland& island, std::int64_t x, std::int64_t y,
                 std::int64_t width, std::int64_t height) {
    const std::int64_t left = std::int64_t{island.x} + x;
    const std::int64_t top = std::int64_t{island.y} + y;
    return std::any_of(world.soldiers.begin(), world.soldiers.end(), [&](const sim::Soldier& unit) {
        const std::int64_t tx = unit.x / sim::World::kFinePerCell;
        const std::int64_t ty = unit.y / sim::World::kFinePerCell;
        // Integer division rounds towards zero, so without the sign tests a position just below 0
        // would pass for tile 0.
        return unit.x >= 0 && unit.y >= 0 && tx >= left && tx < left + width && ty >= top &&
               ty < top + height;
    });
}

// Looks for either of two kinds at exactly this tile; to look for a single kind, pass it twice.
bool has_deposit(const sim::WorldIsland& island, std::uint16_t x, std::uint16_t y, std::uint8_t a,
                 std::uint8_t b) {
    return std::any_of(island.deposits.begin(), island.deposits.end(),
                       [&](const assets::IslandHeader::Deposit& d) {
                           return (d.kind == a || d.kind == b) && d.x == x && d.y == y;
                       });
}

// The ore mountain covering the tile, or none.
std::optional<sim::BuildingAt> ore_mountain(const sim::World& world, const assets::BuildingTable& buildings,
                                            std::uint16_t island, sim::TilePos tile) {
    std::optional<sim::BuildingAt> at = sim::building_at(world, buildings, island, tile);
    // Both the production kind and the ware must match, so other buildings are turned away. The
    // result's origin is where the callers look for the mountain's deposits, whichever of its
    // tiles was given.
    if (!at || at->type->production_kind != kProdOreMountain || at->type->ware != kOresWare)
        return std::nullopt;
    return at;
}

std::unique_ptr<Operation> world_edit(sim::World world, const char* kind) {
    return std::make_unique<WorldEdit>(std::move(world), kind);
}

// The tile is narrowed to 16 bits, so it must already be known to lie on the island's map.
assets::IslandHeader::Deposit make_deposit(std::uint8_t ware, sim::TilePos tile, std::uint8_t flag,
                                           std::uint16_t value) {
    assets::IslandHeader::Deposit deposit;
    deposit.kind = ware;
    deposit.x = static_cast<std::uint16_t>(tile.x);
    deposit.y = static_cast<std::uint16_t>(tile.y);
    deposit.flag = flag;
    deposit.value = value;
    return deposit;
}

}  // namespace

std::vector<SpecialPiece> special_pieces(const assets::BuildingTable& buildings) {
    std::vector<SpecialPiece> pieces;
    // One PieceList serves all three steps, so their order matters: a type is listed under the
    // first category that claims it. A ruin whose id is also among the unused buildings appears as
    // a ruin only.
    PieceList list(pieces);
    add_fields(buildings, list);
    add_ruins(buildings, list);
    add_unused_buildings(buildings, list);
    return pieces;
}

// Answers for a type already at hand instead of searching the list. Unlike special_pieces it tests
// neither the size nor whether by_id gives back the same record, so it can say true for a type the
// list leaves out.
bool is_special(const assets::BuildingTable& buildings, const assets::BuildingType& type) {
    if (type.kind == kSpecialRuin || type.kind == kSpecialBeachRuin) return true;
    if (is_unused_building(type.id)) return true;
    if (field_with_growth(buildings, type)) return true;
    // What remains are growing and withered forms, which share this production kind. dry_flag
    // tells them apart and decides which lookup leads back to the ripe type; that one must then be
    // a field as add_fields accepts it.
    if (type.production_kind != kProdGrowing) return false;
    const assets::BuildingType* ripe =
        type.dry_flag ? sim::ripe_of_withered(buildings, type) : sim::ripe_record(buildings, type);
    return ripe != nullptr && field_with_growth(buildings, *ripe);
}

SpecialRefusal special_fits(const sim::World& world, const assets::BuildingTable& buildings,
                            std::uint16_t island, sim::TilePos tile, const SpecialPiece& piece,
                            std::uint8_t rotation) {
    const assets::BuildingType* type = buildings.by_id(piece.building);
    const sim::WorldIsland* target = island_at(world, island);
    if (type == nullptr || target == nullptr || tile.x < 0 || tile.y < 0)
        return SpecialRefusal::not_on_island;
    // An odd rotation swaps the sides: a type of 3 by 2 tiles covers 2 by 3 at rotation 1 or 3.
    const bool turned = (rotation & 1) != 0;
    const std::int64_t width = turned ? type->size_y : type->size_x;
    const std::int64_t height = turned ? type->size_x : type->size_y;
    const sim::IslandMap& map = target->map;
    // The whole footprint must lie on the map before the loop reads its cells. Width and height
    // are 64-bit, so the sums cannot overflow for a large tile position.
    if (tile.x + width > map.width || tile.y + height > map.height) return SpecialRefusal::not_on_island;
    const bool beach_piece = type->kind == kSpecialBeachRuin;
    for (std::int64_t y = tile.y; y < tile.y + height; ++y) {
        for (std::int64_t x = tile.x; x < tile.x + width; ++x) {
            const SpecialRefusal refusal = ground_refusal(buildings, map, static_cast<std::uint32_t>(x),
                                                          static_cast<std::uint32_t>(y), beach_piece);
            // Cells are tested row by row and the first one that refuses gives the reason, even if
            // later cells would refuse for another.
            if (refusal != SpecialRefusal::fits) return refusal;
        }
    }
    // Only unused buildings are kept off land units; fields and ruins may be laid where one
    // stands.
    if (piece.category == SpecialPiece::unused_building &&
        unit_inside(world, *target, tile.x, tile.y, width, height)) {
        return SpecialRefusal::land_unit;
    }
    return SpecialRefusal::fits;
}

// Lays the piece without owner or city. Nothing is changed on failure: either the check refuses
// before the world is copied, or the copy is dropped when map.place reports an error, whose
// message is passed on.
halvkit::core::Result<std::unique_ptr<Operation>> place_special(const sim::World& world,
                                                                const assets::BuildingTable& buildings,
                                                                std::uint16_t island, sim::TilePos tile,
                                                                const SpecialPiece& piece,
                                                                std::uint8_t rotation) {
    const SpecialRefusal refusal = special_fits(world, buildings, island, tile, piece, rotation);
    if (refusal != SpecialRefusal::fits) return Error{ErrorKind::damaged, std::string(refusal_name(refusal))};
    // Cannot be null here, as special_fits refuses an id the table does not know.
    const assets::BuildingType& type = *buildings.by_id(piece.building);
    const std::uint8_t turn = type.rotations != 0 ? static_cast<std::uint8_t>(rotation % 4) : 0;
    // For a growing field the stage is laid as the cell's animation phase; other pieces start at
    // phase 0.
    const std::uint8_t phase = piece.category == SpecialPiece::growing ? piece.stage : 0;
    sim::World copy = world;
    sim::IslandMap& map = copy.islands[island].map;
    halvkit::core::Result<halvkit::core::Ok> placed =
        map.place(type, tile.x, tile.y, turn, phase, sim::kNoPlayer, sim::kNoCity);
    if (!placed.ok()) return Error{ErrorKind::damaged, placed.error().message};
    // Must come after map.place, because the entry is worked out from the cell just laid. Only
    // growing pieces need one, and none is added when missing_growth_entry returns nothing.
    if (piece.category == SpecialPiece::growing) {
        const std::uint32_t x = static_cast<std::uint32_t>(tile.x);
        const std::uint32_t y = static_cast<std::uint32_t>(tile.y);
        if (std::optional<sim::GrowthEntry> entry =
                sim::missing_growth_entry(copy.growth, buildings, island, static_cast<std::uint16_t>(x),
                                          static_cast<std::uint16_t>(y), map.cell(x, y))) {
            copy.growth.entries.push_back(*entry);
        }
    }
    return world_edit(std::move(copy), "special_place");
}

// The switch has no default, so a compiler can warn about a refusal added without a text. The last
// return is reached only by a value outside the enumeration.
std::string_view refusal_name(SpecialRefusal refusal) {
    switch (refusal) {
        case SpecialRefusal::fits:
            return "fits";
        case SpecialRefusal::not_on_island:
            return "not on the island";
        case SpecialRefusal::not_on_open_land:
            return "not on open land";
        case SpecialRefusal::city_land_or_built:
            return "land of a city or built";
        case SpecialRefusal::land_unit:
            return "a land unit stands there";
    }
    return "unknown";
}

std::string_view refusal_name(ResourceRefusal refusal) {
    switch (refusal) {
        case ResourceRefusal::none:
            return "none";
        case ResourceRefusal::not_on_island:
            return "not on an island";
        case ResourceRefusal::no_ore_mountain:
            return "no ore mountain";
        case ResourceRefusal::no_open_ground:
            return "no open ground";
        case ResourceRefusal::no_forest:
            return "no forest";
        case ResourceRefusal::one_already:
            return "there is one already";
        case ResourceRefusal::deer_spots_full:
            // The number is written into the text and not taken from the island's slots, so it
            // must be kept in step with their count.
            return "the island has 8 deer spots";
    }
    return "unknown";
}

// Says whether the resource may go to the tile, with none as the answer for yes. place_resource
// relies on what is established here and does not test it again.
ResourceRefusal resource_fits(const sim::World& world, const assets::BuildingTable& buildings,
                              std::uint16_t island, sim::TilePos tile, Resource resource) {
    const sim::WorldIsland* target = island_at(world, island);
    if (target == nullptr || !on_map(target->map, tile)) return ResourceRefusal::not_on_island;
    const std::uint16_t x = static_cast<std::uint16_t>(tile.x);
    const std::uint16_t y = static_cast<std::uint16_t>(tile.y);
    switch (resource) {
        case Resource::big_vein:
        case Resource::small_vein:
        case Resource::gold: {
            const std::optional<sim::BuildingAt> mountain = ore_mountain(world, buildings, island, tile);
            if (!mountain) return ResourceRefusal::no_ore_mountain;
            // The search is at the mountain's origin, and iron and gold exclude each other. If a
            // mountain with origin (10, 10) holds gold, a vein asked for at its tile (11, 11) is
            // refused with one_already.
            if (has_deposit(*target, static_cast<std::uint16_t>(mountain->origin.x),
                            static_cast<std::uint16_t>(mountain->origin.y), kIronOreWare, kGoldDeposit)) {
                return ResourceRefusal::one_already;
            }
            return ResourceRefusal::none;
        }
        case Resource::treasure: {
            const assets::BuildingType* type = cell_type(buildings, target->map, tile);
            // Only the ground kind will do for treasure; forest is refused here, though special
            // pieces may be laid on it.
            if (type == nullptr || type->kind != kKindGround) return ResourceRefusal::no_open_ground;
            if (has_deposit(*target, x, y, kTreasure, kTreasure)) return ResourceRefusal::one_already;
            return ResourceRefusal::none;
        }
        case Resource::deer: {
            const assets::BuildingType* type = cell_type(buildings, target->map, tile);
            if (type == nullptr || type->kind != kKindForest) return ResourceRefusal::no_forest;
            const auto& spots = target->slots;
            // The present test keeps leftover coordinates of a free slot from matching. This
            // search comes before the one for a free slot, so a tile that has deer says so even
            // when all slots are taken.
            if (std::any_of(spots.begin(), spots.end(), [&](const auto& spot) {
                    return spot.present != 0 && spot.x == x && spot.y == y;
                })) {
                return ResourceRefusal::one_already;
            }
            if (std::all_of(spots.begin(), spots.end(), [](const auto& spot) { return spot.present != 0; })) {
                return ResourceRefusal::deer_spots_full;
            }
            return ResourceRefusal::none;
        }
    }
    return ResourceRefusal::not_on_island;
}

halvkit::core::Result<std::unique_ptr<Operation>> place_resource(const sim::World& world,
                                                                 const assets::BuildingTable& buildings,
                                                                 std::uint16_t island, sim::TilePos tile,
                                                                 Resource resource) {
    const ResourceRefusal refusal = resource_fits(world, buildings, island, tile, resource);
    if (refusal != ResourceRefusal::none)
        return Error{ErrorKind::damaged, std::string(refusal_name(refusal))};
    sim::World copy = world;
    sim::WorldIsland& target = copy.islands[island];
    if (resource == Resource::deer) {
        // Takes the first free slot and stops, or the deer would fill every free one.
        // resource_fits has made sure that there is one.
        for (sim::WorldIsland::DeerSpot& spot : target.slots) {
            if (spot.present != 0) continue;
            spot = sim::WorldIsland::DeerSpot{1, static_cast<std::uint16_t>(tile.x),
                                              static_cast<std::uint16_t>(tile.y), 0};
            break;
        }
    } else if (resource == Resource::treasure) {
        target.deposits.push_back(make_deposit(kTreasure, tile, 0, 1000));
    } else {
        // The optional is read without a test because resource_fits has found the mountain in this
        // same world. The deposit goes to its origin, where resource_fits and remove_resource look
        // for it.
        const sim::TilePos origin = ore_mountain(world, buildings, island, tile)->origin;
        // The two veins share one deposit kind and differ in flag and value: the big one has three
        // times the value of the small one, 7680 against 2560.
        if (resource == Resource::big_vein)
            target.deposits.push_back(make_deposit(kIronOreWare, origin, 0, 7680));
        if (resource == Resource::small_vein)
            target.deposits.push_back(make_deposit(kIronOreWare, origin, 1, 2560));
        if (resource == Resource::gold)
            target.deposits.push_back(make_deposit(kGoldDeposit, origin, 1, 1600));
    }
    return world_edit(std::move(copy), "resource_place");
}

// Removes one sort of thing per call, trying treasure, then deer, then the mountain's ore and
// gold. Where a tile has both treasure and deer, a first call takes the treasure and a second the
// deer. If nothing matches, the copy is dropped and not_found returned.
halvkit::core::Result<std::unique_ptr<Operation>> remove_resource(const sim::World& world,
                                                                  const assets::BuildingTable& buildings,
                                                                  std::uint16_t island, sim::TilePos tile) {
    const sim::WorldIsland* source = island_at(world, island);
    if (source == nullptr || !on_map(source->map, tile))
        return Error{ErrorKind::not_found, "not on an island"};
    const std::uint16_t x = static_cast<std::uint16_t>(tile.x);
    const std::uint16_t y = static_cast<std::uint16_t>(tile.y);
    sim::World copy = world;
    sim::WorldIsland& target = copy.islands[island];
    auto& deposits = target.deposits;
    const auto treasure = std::find_if(deposits.begin(), deposits.end(), [&](const auto& d) {
        return d.kind == kTreasure && d.x == x && d.y == y;
    });
    if (treasure != deposits.end()) {
        deposits.erase(treasure);
        return world_edit(std::move(copy), "resource_remove");
    }
    for (sim::WorldIsland::DeerSpot& spot : target.slots) {
        if (spot.present == 0 || spot.x != x || spot.y != y) continue;
        // Resetting the slot clears present, so place_resource can use it again; the other slots
        // keep their places.
        spot = sim::WorldIsland::DeerSpot{};
        return world_edit(std::move(copy), "resource_remove");
    }
    // Any tile of the mountain will do, since the deposits are compared with its origin and not
    // with the given tile.
    if (const std::optional<sim::BuildingAt> mountain = ore_mountain(world, buildings, island, tile)) {
        // remove_if moves the deposits to keep to the front in their old order and returns where
        // they end. If that is the list's end, nothing matched and no operation is made; otherwise
        // the erase below cuts off the rest, which takes every iron and gold deposit at that
        // origin.
        const auto kept = std::remove_if(deposits.begin(), deposits.end(), [&](const auto& d) {
            return (d.kind == kIronOreWare || d.kind == kGoldDeposit) && d.x == mountain->origin.x &&
                   d.y == mountain->origin.y;
        });
        if (kept != deposits.end()) {
            deposits.erase(kept, deposits.end());
            return world_edit(std::move(copy), "resource_remove");
        }
    }
    return Error{ErrorKind::not_found, "no deposit, treasure or deer there"};
}

}  // namespace tavro::editor
