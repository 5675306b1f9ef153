#pragma once

#include <cstdint>
#include <vector>

#include "sim/paths/path_finder.h"
#include "sim/towns/city_set.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct City;
struct House;

// A house that rose, fell back or was left empty.
struct HouseEvent {
    enum class Kind : std::uint8_t { upgraded = 0, downgraded = 1, abandoned = 2 };

    Kind kind = Kind::upgraded;
    std::uint16_t island = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t resident_class = 0;  // after the change; abandoned: the class it had

    friend bool operator==(const HouseEvent&, const HouseEvent&) = default;
};

// Service bits of a house: bits 0 and 1 carry the disaster at the house, the
// market counts as bit 15 in a need mask.
namespace service {
inline constexpr std::uint64_t kDisaster = 0x3;
inline constexpr std::uint64_t kChapel = 1u << 2;
inline constexpr std::uint64_t kChurch = 1u << 3;
inline constexpr std::uint64_t kTavern = 1u << 4;
inline constexpr std::uint64_t kSchool = 1u << 5;
inline constexpr std::uint64_t kBathHouse = 1u << 6;
inline constexpr std::uint64_t kTheatre = 1u << 7;
inline constexpr std::uint64_t kUniversity = 1u << 8;
inline constexpr std::uint64_t kClinic = 1u << 9;
inline constexpr std::uint64_t kWarehouse = 1u << 10;
inline constexpr std::uint64_t kGallows = 1u << 11;
inline constexpr std::uint64_t kFireWell = 1u << 12;
inline constexpr std::uint64_t kMarket = 1u << 15;
}  // namespace service

// The distance class a house has with no market in reach.
inline constexpr std::uint8_t kNoMarket = 6;

// Which public services reach each house, on every island.
void update_services(World& world, const assets::BuildingTable& buildings);
// The same on one island.
void update_services(World& world, const assets::BuildingTable& buildings, std::uint16_t island);
// The same for the sources and houses of the listed cities of one island.
void update_services(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                     const CitySet& cities);

// How many 64ths of residents a house gains (above 0) or loses per turn.
std::int32_t growth_rate(const City& city, const House& house);

// Whether the services reaching the house meet the needs of a class.
bool has_services(const House& house, const assets::BuildingTable& buildings, std::uint8_t resident_class);
bool has_services(const House& house, std::uint8_t resident_class);
std::uint8_t service_class(const assets::BuildingTable& buildings, std::uint8_t resident_class);

// The services of the settler panel: those reaching the house, and those its
// class asks for.
std::uint32_t panel_services(const House& house);
std::uint32_t required_panel_services(const assets::BuildingTable& buildings, std::uint8_t resident_class);
std::uint32_t required_panel_services(std::uint8_t resident_class);

// The distance class (0 to 8) of column and row distances, each taken up to 16.
std::uint8_t distance_class(std::uint32_t dx, std::uint32_t dy);

// What the houses step fills anew on every run; a Simulation keeps one, so a
// warm tick allocates nothing.
struct HouseScratch {
    struct Turn {
        std::uint16_t island = 0;
        TilePos at;
    };
    PathFinder finder;
    std::vector<TilePos> found;
    std::vector<TilePos> neighbours;
    std::vector<Turn> turns;
};

// Residents moving between a house and its neighbours, and houses rebuilt to
// another class. Houses are named by island and origin and looked up anew on
// every use, since removing a house moves another in the World's list.
class HouseVisitor {
public:
    static constexpr std::size_t kMostNeighbours = 40;

    HouseVisitor(World& world, const assets::BuildingTable& buildings)
        : world_(world), buildings_(buildings), finder_(own_.finder), found_(own_.found) {}
    HouseVisitor(World& world, const assets::BuildingTable& buildings, HouseScratch& scratch)
        : world_(world), buildings_(buildings), finder_(scratch.finder), found_(scratch.found) {}

    // The houses of the same city the residents reach from the house, nearest
    // first, at most 40.
    const std::vector<TilePos>& neighbours(const House& house);
    // Gives up to `amount` residents to the listed houses of that class that
    // hold at most `limit`; answers what is left.
    std::uint32_t hand_over(City& city, std::uint16_t island, const std::vector<TilePos>& neighbours,
                            std::uint8_t resident_class, std::uint32_t amount, std::uint32_t limit);
    // Puts the first house type of the class in its place, facing a road.
    bool rebuild(House& house, std::uint8_t resident_class);
    // Takes the building materials and money of the type from the city and
    // its owner; false, and nothing taken, when the store lacks them.
    bool pay_materials(City& city, const assets::BuildingType& type);

private:
    World& world_;
    const assets::BuildingTable& buildings_;
    HouseScratch own_;
    PathFinder& finder_;
    std::vector<TilePos>& found_;
};

// The houses step: residents come and go, houses rise and fall.
void advance_houses(World& world, const assets::BuildingTable& buildings, std::uint32_t elapsed_ms,
                    std::vector<HouseEvent>* events);
void advance_houses(World& world, const assets::BuildingTable& buildings, std::uint32_t elapsed_ms,
                    std::vector<HouseEvent>* events, HouseScratch& scratch);

}  // namespace tavro::sim
