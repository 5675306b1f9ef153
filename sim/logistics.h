#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/disasters.h"
#include "sim/production_cycle.h"
#include "sim/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct Rules;

// The walkers and carts of the towns. Until they are written nobody walks:
// the lists the Simulation takes each tick stay empty and the saved part is
// empty.
class Logistics {
public:
    // A supply carrier that arrived at a shipyard or castle.
    struct YardDelivery {
        std::uint16_t island = 0;
        TilePos yard;
        std::uint8_t ware = 0;
        std::uint32_t load = 0;
        friend bool operator==(const YardDelivery&, const YardDelivery&) = default;
    };

    static constexpr std::uint16_t kStateVersion = 2;

    Logistics(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
              const Rules* rules);

    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    const Rules* rules;

    std::vector<YardDelivery> yard_deliveries;   // taken by the logistics step
    std::vector<DisasterEvent> disaster_events;  // the responders' events, taken by the logistics step
    std::vector<std::uint32_t> exhausted_mines;  // production indexes, taken by the production step

    // Sets every city's storage capacity from the stores of its island.
    void update_storage();
    // Sends a walker for a production building's request.
    void handle(const ProductionEvent& event);
    void spawn_robber(const RobberSpawn& spawn);
    // Whether a walker holds that tile.
    bool field_reserved(std::uint16_t island, TilePos tile) const;
    // The deer spots of the islands whose flag is set (all islands for null).
    void advance_islands(const std::vector<bool>* islands);
    // Places a deer at every spot in use, when a game starts.
    void spawn_deer_at_spots();
    // Sends a carrier with a ware from the city's store to a shipyard or castle.
    bool send_yard_carrier(std::uint16_t island, TilePos yard, std::uint8_t ware, std::uint16_t figure);
    // Ends the walkers of removed productions.
    void buildings_removed(std::span<const std::uint32_t> productions);
    // One logistics step.
    void tick();

    void save(halvkit::core::ByteWriter& out) const;
    // Versions 1 and 2.
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);
};

}  // namespace tavro::sim
