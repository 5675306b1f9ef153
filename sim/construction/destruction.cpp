/*
 * Turns buildings into ruins or hands neutral ones to a settler, and dissolves cities of natives
 * and computer settlers once nothing holds them. Changes to buildings and cities go through a
 * Builder for one island, closed by a single finish() after its last step. The helpers above only
 * read the world: they match a building by its exact origin, find its owner from the map cell, and
 * decide whether a city still has an anchor. That anchor test serves both the destruction of a
 * single building and the sweep over all cities. The rule copy's native_land bug switch turns
 * dissolving off in both places.
 */
#include "sim/construction/destruction.h"

#include <algorithm>
#include <optional>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/construction/demolition.h"
#include "sim/paths/catchment.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::int32_t kNativeDwelling = 31;  // PIRATWOHN
// Coverage masks hold one bit per city in 32 bits, so 31 is the last number that can be tested; a
// larger shift would be undefined.
constexpr std::uint8_t kHighestCoveredCity = 31;

// The building whose origin is exactly `origin`.
std::optional<BuildingAt> building_with_origin(const World& world, const assets::BuildingTable& table,
                                               std::uint16_t island, TilePos origin) {
    // The lookup can answer with a building that merely covers the tile. For one with origin (4,
    // 7) and width 2, asking for (5, 7) finds it but is refused here, so a building is not hit
    // through its other tiles.
    std::optional<BuildingAt> b = building_at(world, table, island, origin);
    if (!b || b->origin != origin) return std::nullopt;
    return b;
}

// The player the building-layer cell at the building's origin names; none
// when it names no player.
std::optional<std::uint8_t> owner_at(const World& world, std::uint16_t island, TilePos origin) {
    // Indexes the island and the cell unchecked: callers must first have found a building at this
    // origin.
    const IslandMap& map = world.islands[island].map;
    const std::uint8_t owner =
        map.cell(static_cast<std::uint32_t>(origin.x), static_cast<std::uint32_t>(origin.y)).owner;
    if (owner >= world.players.size()) return std::nullopt;
    return owner;
}

// A city is held by its watch towers, its markets and Kontors that stand,
// and its dwellings of the given production kind that stand.
bool last_anchor_gone(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                      std::uint8_t city, std::int32_t dwelling) {
    // An unknown island or city counts as not gone, so callers never dissolve something that does
    // not exist.
    if (island >= world.islands.size() || world.city(island, city) == nullptr) return false;
    // Asked before the scan below, which walks all cells of the island.
    if (!city_defenceless(world, table, island, city)) return false;
    return std::none_of(world.islands[island].map.cells.begin(), world.islands[island].map.cells.end(),
                        [&](const MapCell& cell) {
                            // One standing dwelling cell is enough to hold the city. Ruined types
                            // carry destroy_flag and do not count, nor do cells without a type.
                            if (cell.city != city) return false;
                            const assets::BuildingType* type = type_of_cell(table, cell);
                            return type != nullptr && type->production_kind == dwelling &&
                                   !type->destroy_flag;
                        });
}

// Both conditions matter: human settlers keep their cities even with no anchor left, and computer
// players of other behaviours are not treated as settlers.
bool computer_settler(const World& world, std::uint8_t player) {
    return player < world.players.size() && world.players[player].kind == PlayerKind::computer &&
           world.acts_as(player, FactionBehaviour::settlers);
}

// Whether every tile of the footprint on the map lies in city c's territory.
bool covers(const std::vector<std::uint32_t>& coverage, const IslandMap& map, const Footprint& footprint,
            std::uint8_t c) {
    // Clips the footprint to the map, in 64 bits so that origin plus size cannot overflow. With x
    // = -1 and width 3, only columns 0 and 1 are tested.
    const std::int64_t x0 = std::max<std::int64_t>(footprint.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(footprint.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{footprint.x} + footprint.width, map.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{footprint.y} + footprint.height, map.height);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            // The shift binds tighter than the &, so this reads bit c of the tile's mask. One
            // uncovered tile refuses the whole footprint.
            if ((coverage[static_cast<std::size_t>(y * map.width + x)] >> c & 1) == 0) return false;
        }
    }
    return true;
}

// The first city of the attacker on the island whose territory covers the
// footprint; none when no city does.
std::optional<std::uint8_t> covering_city(const World& world, const assets::BuildingTable& table,
                                          std::uint16_t island, std::uint8_t attacker,
                                          const Footprint& footprint) {
    // Excludes no building and counts the land given by the editor as well.
    const std::vector<std::uint32_t> coverage = territory_coverage(world, table, island, {}, true);
    const IslandMap& map = world.islands[island].map;
    // When several cities of the attacker cover the footprint, the order of world.cities decides.
    for (const City& city : world.cities) {
        if (city.island == island && city.owner == attacker && city.number <= kHighestCoveredCity &&
            covers(coverage, map, footprint, city.number)) {
            return city.number;
        }
    }
    return std::nullopt;
}

// Whether the city's Kontor stands razed where the city keeps it.
bool kontor_razed(const World& world, const assets::BuildingTable& table, const City& city) {
    // A city without both Kontor coordinates has none to be razed, so give_up_razed_cities passes
    // it over.
    if (!city.kontor_x || !city.kontor_y) return false;
    const std::optional<BuildingAt> kontor =
        building_at(world, table, city.island, {*city.kontor_x, *city.kontor_y});
    return kontor && kontor->type->destroy_flag;
}

}  // namespace

bool destroy_building(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                      TilePos origin, std::vector<ConstructionEvent>* events) {
    const std::optional<BuildingAt> b = building_with_origin(world, buildings, island, origin);
    if (!b) return false;
    // Owner and behaviour are read before the building falls, since destroying it may change the
    // cell they come from. Without a city or a valid owner both stay false, and the building is
    // destroyed with no city given up.
    bool natives = false;
    bool computer = false;
    if (b->city != kNoCity) {
        if (const std::optional<std::uint8_t> owner = owner_at(world, island, origin)) {
            natives = world.acts_as(*owner, FactionBehaviour::natives);
            computer = computer_settler(world, *owner);
        }
    }
    Builder builder(world, buildings, island, events);
    builder.destroy(*b);
    // Asked only after destroy(), as the building itself would otherwise still count as an anchor.
    if (!world.rule_copy.bugs.native_land &&
        ((natives && native_village_gone(world, buildings, island, b->city)) ||
         (computer && computer_city_gone(world, buildings, island, b->city)))) {
        builder.dissolve_city(b->city);
    }
    builder.finish();
    return true;
}

// Applies the shared anchor test with the native dwelling kind; it does not check that the city
// belongs to natives, which destroy_building does beforehand.
bool native_village_gone(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                         std::uint8_t city) {
    return last_anchor_gone(world, buildings, island, city, kNativeDwelling);
}

// Differs from the native test only in counting houses as dwellings; callers check for a computer
// settler themselves.
bool computer_city_gone(const World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                        std::uint8_t city) {
    return last_anchor_gone(world, buildings, island, city, production_kind::kHouse);
}

// All refusals come before the Builder is made, so a false answer leaves the world unchanged. The
// whole footprint must lie in one city of the attacker; two cities covering half each do not
// suffice.
bool capture_neutral_building(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                              TilePos origin, std::uint8_t attacker, std::vector<ConstructionEvent>* events) {
    if (island >= world.islands.size() || !world.acts_as(attacker, FactionBehaviour::settlers)) return false;
    const std::optional<BuildingAt> b = building_with_origin(world, buildings, island, origin);
    if (!b || world.city(island, b->city) == nullptr) return false;
    const std::optional<std::uint8_t> owner = owner_at(world, island, origin);
    if (!owner || !world.acts_as(*owner, FactionBehaviour::neutral)) return false;
    const Footprint footprint{origin.x, origin.y, b->width, b->height};
    const std::optional<std::uint8_t> taker = covering_city(world, buildings, island, attacker, footprint);
    if (!taker) return false;
    Builder builder(world, buildings, island, events);
    builder.take_over(footprint, b->city, *taker);
    builder.finish();
    return true;
}

// Collects the cities first and dissolves them afterwards, so that world.cities is not changed
// while it is being walked. A razed Kontor alone is not enough: a single standing house still
// keeps the city.
std::uint64_t give_up_razed_cities(World& world, const assets::BuildingTable& buildings,
                                   std::vector<ConstructionEvent>* events) {
    if (world.rule_copy.bugs.native_land) return 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> razed;
    for (const City& city : world.cities) {
        if (kontor_razed(world, buildings, city) && computer_settler(world, city.owner) &&
            computer_city_gone(world, buildings, city.island, city.number)) {
            razed.emplace_back(city.island, city.number);
        }
    }
    for (const auto& [island, number] : razed) {
        // A Builder works on one island, and the listed cities may lie on different ones, so each
        // gets its own.
        Builder builder(world, buildings, island, events);
        builder.dissolve_city(number);
        builder.finish();
    }
    return razed.size();
}

}  // namespace tavro::sim
