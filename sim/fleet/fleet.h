#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/fleet/sea_map.h"
#include "sim/fleet/sea_planner.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct Ship;
struct Rules;
class Combat;
struct ShipOrder;
struct CargoTransfer;
struct RouteEdit;
struct TradeSetting;
struct ShipyardOrder;
struct ExploreOrder;
struct ShipCommand;
struct CartRequest;

// One thing that happened to a ship; fields its kind does not name are 0.
struct ShipEvent {
    enum class Kind : std::uint8_t {
        arrived = 0,
        traded = 1,
        trade_refused = 2,
        island_discovered = 3,
        village_found = 4,
        hideout_found = 5,
        route_failing = 6,
        no_way = 7,
        trader_arrived = 8,
        launched = 9,
        repaired = 10,
        fleet_limit = 11,
        attacked = 12,
        sunk = 13,
        white_flag = 14,
        cannons_fired = 15,
        pirate_appeared = 16,
        plundered = 17,
        crops_explored = 18,
        deposit_found = 19,
        exploring_ended = 20,
        offered_for_sale = 21,
        sold = 22,
    };

    Kind kind = Kind::arrived;
    std::uint32_t ship = 0;
    std::uint8_t player = 255;
    std::uint16_t island = 0;
    std::uint8_t other = 0;  // a second player or a city number
    std::uint8_t detail = 0;
    std::int64_t value = 0;
    std::int64_t money = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;

    friend bool operator==(const ShipEvent&, const ShipEvent&) = default;
};

// The ships of the running game. Until they are written no ship moves, trades
// or fights; the Fleet keeps the sea map current, plans ways, fills and empties
// holds, keeps and gives out ship names, sets the towns' trade lists, and its
// saved part is empty.
class Fleet {
public:
    // A shipyard's request for a material.
    struct FetchRequest {
        std::uint16_t island = 0;
        std::uint16_t x = 0;  // the yard's island-local origin
        std::uint16_t y = 0;
        std::uint16_t ware = 0;
        friend bool operator==(const FetchRequest&, const FetchRequest&) = default;
    };

    static constexpr std::uint16_t kMaxStateVersion = 5;

    Fleet(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
          const Rules& rules);

    World& world;
    Combat* combat = nullptr;  // the per-tick fighter index; without it ships do not fight
    // Whether a computer directs that player, whose pirate ships the Fleet
    // then leaves alone.
    std::function<bool(std::uint32_t player)> pirate_hook;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    const Rules* rules;
    SeaMap sea_map;      // built with the fleet, kept current by island_changed
    SeaPlanner planner;  // its buffers stay between plans

    std::vector<ShipEvent> events;             // taken by the Simulation every tick
    std::vector<FetchRequest> fetch_requests;  // taken by the Simulation every tick
    std::vector<std::string> ship_names;       // names for new ships
    std::uint32_t name_cursor = 0;             // where the next name search starts

    // Advances every ship by `ms` of game time.
    void tick(std::uint32_t ms);
    // A shot hit the ship; the ships' combat fills it in.
    void hit(std::uint32_t ship_id, std::uint32_t damage, std::uint8_t shooter_player, bool from_pirate_ship);

    // The ship orders; each answers whether it was carried out (the amount
    // moved, the carts sent) and changes nothing when refused.
    bool order(const ShipOrder& order);
    std::uint32_t transfer(const CargoTransfer& order);
    bool edit_route(const RouteEdit& order);
    bool set_trade(const TradeSetting& order);
    bool shipyard(const ShipyardOrder& order);
    bool explore(const ExploreOrder& order);
    bool command(const ShipCommand& order);
    std::uint32_t request_cart(const CartRequest& order);

    // A supply carrier arrived at the shipyard on that tile; amount 0 gives
    // the request up.
    void yard_delivery(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t ware,
                       std::uint32_t amount);
    // Brings the sailable water up to date for a whole island or a rectangle
    // of its cells.
    void island_changed(std::uint16_t island);
    void island_changed(std::uint16_t island, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                        std::int32_t y1);

    // The ship's figure type; null when the figure is not in the table or not defined.
    const assets::FigureType* type_of(const Ship& ship) const;

    // Holds: only the first holds(ship) slots count. A slot index of 255
    // stands for all of them. Goods that do not fit are dropped, so callers
    // ask for the room first; ware 0 is never put in.
    std::size_t holds(const Ship& ship) const;
    std::uint32_t space_for(const Ship& ship, std::uint8_t ware, std::uint8_t slot) const;
    // A repeated index counts again.
    std::uint32_t space_in(const Ship& ship, std::uint8_t ware, std::span<const std::uint8_t> slots) const;
    // Tops up the slots holding the ware, then fills empty ones.
    void add_cargo(Ship& ship, std::uint8_t ware, std::uint32_t amount, std::uint16_t price) const;
    void add_cargo_in(Ship& ship, std::uint8_t ware, std::uint32_t amount, std::uint16_t price,
                      std::span<const std::uint8_t> slots) const;
    // The amount taken out.
    std::uint32_t remove_cargo(Ship& ship, std::uint8_t ware, std::uint32_t amount, std::uint8_t slot) const;
    std::uint32_t remove_cargo_in(Ship& ship, std::uint8_t ware, std::uint32_t amount,
                                  std::span<const std::uint8_t> slots) const;
    // The cheats: as much of the ware as fits, free (the amount added), and
    // one cannon more while the figure allows.
    std::uint32_t cheat_cargo(std::uint32_t ship, std::uint8_t ware, std::uint32_t amount);
    bool cheat_cannon(std::uint32_t ship);

    void set_ship_names(std::vector<std::string> names);
    // The first name from the cursor on that no ship bears; the cursor's own
    // when all are taken; empty without names.
    std::string next_ship_name();
    // Names every unnamed ship of a person, a computer, a free trader or the pirates.
    void name_unnamed_ships();

    std::uint16_t state_version() const;
    void save(halvkit::core::ByteWriter& out) const;
    // Versions 1 to 5.
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);
};

}  // namespace tavro::sim
