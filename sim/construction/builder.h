#pragma once

// The one way buildings change on an island: construction, demolition,
// moving, destruction and capture all make a Builder for their island, call
// its operations and end with `finish`, which turns what they touched into
// territories, dissolved cities, services and events.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/construction/build_plan.h"
#include "sim/construction/construction.h"
#include "sim/towns/city_set.h"
#include "sim/world/building_at.h"
#include "sim/world/house.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct IslandMap;
struct City;
struct BuildOrder;

// Production kinds that construction treats apart (the object tables' numbers).
namespace production_kind {
inline constexpr std::int32_t kMarket = 7;
inline constexpr std::int32_t kKontor = 8;
inline constexpr std::int32_t kGrowing = 10;
inline constexpr std::int32_t kHouse = 13;
inline constexpr std::int32_t kShipyard = 14;
inline constexpr std::int32_t kMilitary = 15;
inline constexpr std::int32_t kWatchTower = 16;
inline constexpr std::int32_t kFirstPublic = 17;
inline constexpr std::int32_t kLastPublic = 27;
}  // namespace production_kind

// One batch of changes of buildings on one island. Made on the stack for one
// operation; its sets collect what the operation changed.
struct Builder {
    Builder(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
            std::vector<ConstructionEvent>* events);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // --- construction --------------------------------------------------------

    // Founds a city on the island; its number, or 255 when the island has 31.
    std::uint8_t found(std::uint8_t player, std::int32_t x, std::int32_t y,
                       const std::vector<std::string>& names, std::uint64_t classes, bool kontor);
    // The records of a new building of city `city` (none for a city that does
    // not exist). `random` varies a field's growth and a house's clock; an
    // upgrade carries the production of the building it replaces.
    void register_building(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                           std::uint8_t city, std::uint32_t random, const std::optional<Production>& carried);
    // Removes every building whose origin lies in the rectangle; the
    // production of the last one that had one.
    std::optional<Production> unregister(const Footprint& footprint);
    // Reports a building written at (x, y) as placed, with the production it
    // has there; answers the event.
    ConstructionEvent placed(const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                             std::uint8_t city);
    // Territories, dissolved cities, services and territory events.
    void finish();

    // --- tiles ---------------------------------------------------------------

    // Writes a building's cells and refits the connecting pieces around it.
    void write(const assets::BuildingType& type, std::int32_t x, std::int32_t y, std::uint8_t rotation,
               std::uint8_t animation, std::uint8_t city);
    // Gives the connecting piece on one cell the shape its neighbours ask for.
    void fit(std::int32_t x, std::int32_t y);
    // The side on which water lies next to the cell: 0 none, 1 north, then
    // clockwise to 8 north-west.
    std::uint32_t coast_code(std::int32_t x, std::int32_t y) const;
    // Hands one cell to another city, or to none with 255.
    void lose_tile(std::uint32_t x, std::uint32_t y, std::uint8_t city);

    // --- removal -------------------------------------------------------------

    // Takes a building out of the World's records (not off the map).
    std::optional<Production> remove(const BuildingAt& building);
    // Shows the island's ground again on the rectangle.
    void restore_ground(const Footprint& footprint, std::uint8_t city);
    // Takes a building down, leaving its ruin where there is one.
    void destroy(const BuildingAt& building);
    // Gives a city up: its buildings fall to ruins, its land to nobody.
    void dissolve_city(std::uint8_t city);
    // Hands the footprint's tiles of one city to another, with the houses on
    // them.
    void take_over(const Footprint& footprint, std::uint8_t old_city, std::uint8_t new_city);

    World& world;
    const assets::BuildingTable& buildings;
    std::uint16_t island;
    std::vector<ConstructionEvent>* events;  // may be null: nothing is reported
    bool territory_dirty = false;            // a territory building came or went
    CitySet touched;                         // cities whose services must be recomputed
    CitySet territory;                       // cities whose territory changed
    CitySet defence_lost;                    // cities that lost a territory building
    std::uint64_t growth_mark = 0;           // growth entries when the Builder was made
    std::vector<TilePos> removed_fields;     // origins of removed growing fields

private:
    void emit(const ConstructionEvent& event);
    bool on_map(std::int64_t x, std::int64_t y) const;
    const assets::BuildingType* type_at(std::int64_t x, std::int64_t y) const;
    // The city that takes over a cell of city c no territory covers any more.
    std::uint8_t successor(std::uint8_t c, std::uint32_t mask, std::uint32_t standing) const;
    void pass_uncovered_land();
    void dissolve_landless_cities();
    void pass_undefended_land();
    bool defended(std::uint8_t city) const;
    const assets::BuildingType& ruin_variant(const assets::BuildingType& ruin);

    IslandMap* map_ = nullptr;  // null for an island the World does not hold
    std::vector<TilePos> handled_;
};

// Carries out what the build check accepts of the order: cities founded,
// buildings registered and written, treasure found, a defenceless city taken
// over, the costs paid; answers the plan it acted on.
BuildPlan execute_build(World& world, const assets::BuildingTable& buildings, const BuildOrder& order,
                        const std::vector<std::string>& city_names, std::vector<ConstructionEvent>* events);

// Takes the bill's materials from the city's store as far as it holds them,
// booking each as spent on construction.
void take_from_city(City& city, const assets::BuildingTable& buildings, const BuildBill& bill);

// Pays what was built: the materials from the player's ship when one is named
// and is the player's, else from the city's store; the money from the player,
// staying within its range.
void pay_costs(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
               std::uint8_t player, std::optional<std::uint32_t> ship, std::uint8_t city,
               const BuildBill& costs);

}  // namespace tavro::sim
