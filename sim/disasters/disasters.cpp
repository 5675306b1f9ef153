#include "sim/disasters/disasters.h"

#include <algorithm>
#include <limits>

#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The bits of a house's flags that hold the kind of its disaster, and the
// production flag of a building halted by one.
constexpr std::uint64_t kHouseDisasterBits = 3;
constexpr std::uint8_t kHaltedByDisaster = 0x80;

// Takes the disaster at the origin out of the list, keeping the others'
// order, and clears its marks on the building; false when there is none.
bool take(World& world, std::uint16_t island, TilePos origin) {
    if (origin.x < 0 || origin.y < 0 || origin.x > 0xFFFF || origin.y > 0xFFFF) {
        return false;
    }
    const auto x = static_cast<std::uint16_t>(origin.x);
    const auto y = static_cast<std::uint16_t>(origin.y);
    const auto found = std::find_if(world.disasters.begin(), world.disasters.end(), [&](const Disaster& d) {
        return d.island == island && d.x == x && d.y == y;
    });
    if (found == world.disasters.end()) {
        return false;
    }
    world.disasters.erase(found);
    if (House* house = world.house(island, x, y)) {
        house->services &= ~kHouseDisasterBits;
    }
    if (const std::optional<std::uint32_t> slot = world.production_index(island, x, y)) {
        world.productions[*slot].flags &= static_cast<std::uint8_t>(~kHaltedByDisaster);
    }
    return true;
}

}  // namespace

// No fire or plague breaks out, spreads or ends until their rules are
// written; the loaded disasters stay as they are.
void advance_city_events(World&, const assets::BuildingTable&, const Rules&, std::vector<DisasterEvent>*,
                         std::vector<RobberSpawn>*) {}

void advance_disasters(World&, const assets::BuildingTable&, const Rules&, std::vector<DisasterEvent>*,
                       std::vector<ConstructionEvent>*) {}

const Disaster* disaster_at(const World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    for (const Disaster& d : world.disasters) {
        if (d.island == island && d.x == x && d.y == y) return &d;
    }
    return nullptr;
}

void forget_disaster(World& world, std::uint16_t island, TilePos origin) {
    if (take(world, island, origin)) {
        recount_disasters(world);
    }
}

void recount_disasters(World& world) {
    for (City& city : world.cities) {
        city.disaster_count = 0;
    }
    for (const Disaster& d : world.disasters) {
        if (d.island >= world.islands.size()) {
            continue;
        }
        const IslandMap& map = world.islands[d.island].map;
        if (d.x >= map.width || d.y >= map.height) {
            continue;
        }
        if (City* city = world.city(d.island, map.cell(d.x, d.y).city)) {
            if (city->disaster_count < std::numeric_limits<std::int16_t>::max()) {
                ++city->disaster_count;
            }
        }
    }
}

}  // namespace tavro::sim
