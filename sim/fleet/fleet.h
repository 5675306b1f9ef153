#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/fleet/sea_map.h"
#include "sim/fleet/sea_planner.h"
#include "sim/paths/path_finder.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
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
struct Target;
struct City;
struct CostBuilding;
struct RouteStop;
struct TradeRoute;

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

// The goal of a tile target: the tile itself when ships may be there, else
// the nearest ring of sailable tiles within the radius-5 disc round it (the
// whole disc when it holds none).
struct PositionGoal {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool exact = false;
    std::int32_t radius_sq = -1;  // -1: no limit

    static PositionGoal of(const SeaMap& map, std::int32_t x, std::int32_t y);
    bool operator()(std::int32_t px, std::int32_t py) const;
};

// Where a ship counts as arrived, made once per plan; a plain value, so that
// handing it to the planner allocates nothing.
struct ShipGoal {
    enum class Test : std::uint8_t { never, position, near, reach };
    Test test = Test::never;
    PositionGoal position;
    std::int32_t x = 0;  // the tile a ship must come near
    std::int32_t y = 0;
    BuildingReach reach;  // also the radius-5 disc round a tile

    bool operator()(std::int32_t px, std::int32_t py) const;
    // Hands the test to the planner, with the box outside which it never holds.
    void ask(SeaPlan& request) const;
};

// Whether the ship is under way: running its steps from tile to tile or
// turning to its next course.
bool under_way(const Ship& ship);

// Whether two tiles lie near each other: max + min / 4 of their distances below 7.
bool near_tiles(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by);

// Whether a non-empty stop of the route loads a ware into that hold: that
// ware (`same`) or another one. A hold at or beyond `width` never matches.
bool route_loads_into(const TradeRoute& route, std::size_t slot, std::size_t width, std::uint8_t ware,
                      bool same);

ShipGoal goal_of(const World& world, const assets::BuildingTable& buildings, const SeaMap& map,
                 const Target& target);

// The ships of the running game: they sail to their targets, plan their ways,
// yield to each other and discover islands; the Fleet keeps the sea map
// current, fills and empties holds, trades with the towns, runs trade routes
// and trade carts, keeps and gives out ship names and sets the towns' trade
// lists; ships take orders and commands, fight and sink, yards build and
// repair ships, ships explore islands, free traders come, trade and leave,
// and pirates come in from the map's edge, hunt, plunder and go home.
class Fleet {
public:
    // The free traders' view of one ware's market, summed over the towns.
    struct Market {
        std::uint64_t demand = 0;
        std::uint64_t demand_value = 0;
        std::uint64_t supply = 0;
        std::uint64_t supply_value = 0;
        friend bool operator==(const Market&, const Market&) = default;
    };

    // A shipyard's request for a material.
    struct FetchRequest {
        std::uint16_t island = 0;
        std::uint16_t x = 0;  // the yard's island-local origin
        std::uint16_t y = 0;
        std::uint16_t ware = 0;
        friend bool operator==(const FetchRequest&, const FetchRequest&) = default;
    };

    static constexpr std::uint16_t kMaxStateVersion = 5;
    static constexpr std::int32_t kPlansPerTick = 8;
    static constexpr std::uint32_t kSquare = 8;  // tiles per side of a grid square
    static constexpr std::uint16_t kNoIsland = 0xFFFF;

    Fleet(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
          const Rules& rules);

    World& world;
    Combat* combat = nullptr;  // the per-tick fighter index; without it ships do not fight
    // Whether a computer directs that pirate ship, which the Fleet's own
    // pirate steering then leaves alone.
    std::function<bool(std::uint32_t ship)> pirate_hook;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    const Rules* rules;
    SeaPlanner planner;  // its buffers stay between plans

    // The ships by squares of 8 x 8 tiles, filed once per tick: the square's
    // number in the high half, the list index in the low, sorted. As long as
    // the fleet, where a list for every square of the sea cost a new game
    // more than its first tick's ships.
    std::vector<std::uint64_t> filed;
    std::uint32_t grid_width = 0;
    std::uint32_t grid_height = 0;
    std::uint64_t grid_ships = 0;  // ships in the list when the grid was filed
    bool grid_valid = false;
    std::vector<std::uint32_t> near_ships;  // scratch
    std::int32_t plan_budget = 0;           // plans still allowed this tick
    std::uint32_t tick_ms = 0;

    std::vector<ShipEvent> events;             // taken by the Simulation every tick
    std::vector<std::uint32_t> tick_ids;       // scratch: the ids at the tick's start
    std::vector<FetchRequest> fetch_requests;  // taken by the Simulation every tick
    std::vector<std::string> ship_names;       // names for new ships
    std::uint32_t name_cursor = 0;             // where the next name search starts
    std::uint32_t trader_clock = 0;
    std::uint32_t yard_clock = 0;
    std::uint32_t pirate_clock = 0;
    std::uint32_t pirate_cooldown = 0;
    std::uint8_t pirates_armed = 0;
    std::uint32_t tools_boost = 0;
    std::uint32_t tools_boost_limit = 12800;
    std::vector<Market> markets;  // per ware number
    std::uint32_t visit_count = 0;
    std::map<std::uint32_t, std::uint32_t> visits;  // city key (island * 256 + number) -> visit number

    // --- the fleet's queries ---
    // Where ships may be, made from the World on the first question and then
    // kept current by island_changed: a game that never asks (a check of
    // orders on land, a tool) never pays for the whole map.
    const SeaMap& sea_map() const;
    // Takes a sea map made from a World equal to this fleet's, in place of
    // making it again on the first question.
    void use_sea_map(const SeaMap& map);
    // The same without copying it: the fleet reads `map` (which must outlive
    // it) until an island changes, and only then makes a copy of its own to
    // keep current. A game started again and again from one World, which
    // seldom changes a coast, pays for no copy of the whole sea.
    void lend_sea_map(const SeaMap& map);
    // Ships the player owns, sunk ones still in the list included, and the
    // ships its yards build; never a trade cart.
    std::uint32_t fleet_size(std::uint8_t player) const;
    std::int64_t sale_price(const Ship& ship) const;
    // Hands the ship over with its cargo, cannons and strength; everything
    // it was told to do is forgotten.
    void change_owner(Ship& ship, std::uint8_t player);
    // Thousandths of a tile per second.
    std::uint32_t speed_milli(const Ship& ship) const;
    // A new ship on a sailable tile; none (and nothing changed) for a bad argument.
    std::optional<std::uint32_t> add_ship(std::uint8_t player, std::uint32_t figure, std::int32_t x,
                                          std::int32_t y);
    // The pirates' player; 255 when there is none or its faction is scripted.
    std::uint8_t pirates() const;
    // Every sailable tile of the map's border: the top and bottom rows
    // column by column, then the left and right columns row by row.
    std::vector<TilePos> sailable_edge() const;
    void sailable_edge(std::vector<TilePos>& out) const;

    // --- the pirates ---
    // City indexes, in list order, of the pirates' towns with a trading post.
    std::vector<std::uint32_t> pirate_bases() const;
    void pirate_bases(std::vector<std::uint32_t>& out) const;
    // The base a pirate ship goes home to; `bases` must not be empty.
    std::uint32_t pirate_base_for(const Ship& ship, const std::vector<std::uint32_t>& bases);
    void pirates_step();

    // --- targets and ways ---
    bool target_valid(const Target& target) const;
    std::optional<TilePos> target_point(const Target& target) const;
    bool at_target(const Ship& ship, const Target& target) const;
    // 0 a way (or already there), 1 no way, 2 blocked only by other ships.
    std::uint8_t plan(Ship& ship, std::int32_t radius);
    // Replaces the first part of the steps by a way round the ships near.
    bool local_detour(Ship& ship);
    bool ship_ahead(const Ship& ship) const;
    // The request of the last plan or detour, for a look at what it was asked.
    const SeaPlan& last_request() const { return request_; }

    // --- movement ---
    // Advances every ship by `ms` of game time.
    void tick(std::uint32_t ms);
    void advance(Ship& ship, std::uint32_t us);
    void decide(Ship& ship);
    bool start_next_run(Ship& ship);
    void start_wait(Ship& ship, std::uint32_t ms);
    std::uint32_t run_us(const Ship& ship, std::uint8_t direction, std::uint8_t cells) const;
    void build_squares();
    void update_island(Ship& ship);
    // Low 32 bits a wait in milliseconds; bit 32 set when the ship is to wait.
    std::uint64_t arrive_at_target(Ship& ship);
    void finish_order(Ship& ship);
    void gave_up_city(const Target& target);
    void complain_of_ships(std::uint8_t player, std::int32_t x, std::int32_t y, std::int32_t radius);

    // --- trading ---
    // Whether player a may trade with player b.
    bool may_trade(std::uint8_t a, std::uint8_t b) const;
    // One load (`load`) or unload between the ship and the city at that
    // price per ton; the amount moved, 0 when refused (nothing changes then).
    // With `slots` the goods go into or come from those holds in that order.
    std::uint32_t move_goods(Ship& ship, City& city, std::uint8_t ware, bool load, std::uint32_t amount,
                             std::uint8_t slot, bool foreign, std::uint16_t price,
                             std::span<const std::uint8_t> slots = {});

    // --- trade routes ---
    void choose_next_target(Ship& ship);
    void route_next_stop(Ship& ship);
    // Whether a transfer with the stop's city was attempted.
    bool route_city_stop(Ship& ship, const RouteStop& stop);
    // Whether goods moved between the two ships.
    bool route_ship_stop(Ship& ship, const RouteStop& stop);
    // The holds, in order of preference, that take the ware at that stop.
    void route_load_order(const Ship& ship, const RouteStop& stop, std::uint8_t ware,
                          std::vector<std::uint8_t>& out) const;
    // The holds, in order, that give the ware up.
    void route_unload_order(const Ship& ship, std::uint8_t ware, std::vector<std::uint8_t>& out) const;
    // The neutral parties' steering of their ships.
    void trader_choose(Ship& ship);
    void pirate_choose(Ship& ship);

    // --- trade carts ---
    Ship* cart_of(std::uint8_t player, std::uint16_t island);
    bool cart_target_allowed(const Ship& cart, const Target& target) const;
    bool cart_at(const Ship& cart, const Target& target) const;
    std::uint32_t cart_run_us(const Ship& cart, bool diagonal) const;
    bool plan_cart(Ship& cart);
    bool cart_way(std::uint8_t player, std::uint32_t x, std::uint32_t y, const Target& target);
    void decide_cart(Ship& cart);

    // --- fighting ---
    // Whether the ship is busy fighting (turning to fire or waiting), so
    // that it decides nothing else.
    bool naval_combat(Ship& ship);
    // The direction in which the ship can fire at the target; none out of
    // reach, behind a wall or when either is no fighter.
    std::optional<std::uint8_t> bearing_to(const Ship& ship, const Target& target) const;
    // A shot landed on the ship.
    void hit(std::uint32_t ship_id, std::uint32_t damage, std::uint8_t shooter_player, bool from_pirate_ship);
    // Attacker 255: scuttled.
    void sink(Ship& ship, std::uint8_t attacker);

    // --- shipyards ---
    CostBuilding* yard_at(std::uint16_t island, std::uint16_t x, std::uint16_t y);
    void yards_tick(std::uint32_t ms);
    void yard_cycle(CostBuilding& yard);
    bool launch(CostBuilding& yard);

    // --- exploring ---
    std::optional<std::uint16_t> island_at_ship(const Ship& ship) const;
    // 0 may explore, 1 exploring, 2 nothing left to find, 3 moving or
    // turning, 4 at no island, 5 not possible (sunk, a cart, not the player's).
    std::uint8_t explore_state(const Ship& ship, std::uint8_t player) const;
    void stop_exploring(Ship& ship);
    void explore_tick();
    void explore_step(Ship& ship);

    // --- free traders ---
    // Restocks the free traders, and every 10 s sums up the towns' market
    // and brings in one more free trader while fewer sail than wanted.
    void trader_tick(std::uint32_t ms);
    // One more free trader at the map's edge, when figure 29, the free
    // traders' player and a sailable edge tile are there.
    void spawn_trader();
    // A sailable tile on the map's border: 16 random tries, then a random
    // one of all of them.
    std::optional<TilePos> edge_water();
    void trader_restock(Ship& ship, std::uint32_t ms);
    // Buys and sells at the town; whether anything moved.
    bool trader_trade(Ship& ship, City& city);
    std::uint32_t trader_buy_amount(const Ship& ship, const City& city, std::uint8_t ware) const;
    std::uint32_t trader_sell_amount(const Ship& ship, const City& city, std::uint8_t ware) const;
    // The most a free trader pays per ton of the ware.
    std::uint16_t trader_max_price(std::uint8_t ware) const;
    // Frees the town the free trader was heading for.
    void trader_leave(Ship& ship);

    // --- what other parts of the fleet answer; neutral until they are written ---
    void pirates_tick(std::uint32_t ms);
    // A pirate ship takes the goods of a ship showing the white flag.
    bool plunder(Ship& pirate, Ship& ship);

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
    // Versions 1 to 5; a failure leaves the fleet as it was.
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);

private:
    // Copies a lent sea map before it is changed.
    void own_sea_map();

    // An inclusive span of grid squares.
    struct SquareSpan {
        std::uint32_t x0 = 0;
        std::uint32_t x1 = 0;
        std::uint32_t y0 = 0;
        std::uint32_t y1 = 0;
    };
    SquareSpan squares_round(std::int32_t x, std::int32_t y, std::int32_t reach) const;
    // Hands the list index of each ship filed in the span, row by row and by
    // index within a square, to `each` until it returns true; whether one did.
    template <typename Each>
    bool any_filed(const SquareSpan& span, const Each& each) const;
    void fix_up_ship(Ship& ship, bool new_game);
    void take_queue(Ship& ship);
    void drop_target(Ship& ship);
    // The ships near a tile: from the grid squares covering `reach` tiles
    // round it while the grid is valid, else all, into `near_ships`.
    void gather_near(std::int32_t x, std::int32_t y, std::int32_t reach);
    void fill_obstacles(const Ship& ship, bool spare_followed);
    void fill_dangers(const Ship& ship, std::int32_t radius);
    void wait_or_run(Ship& ship, std::uint64_t arrival);
    void plan_and_go(Ship& ship, std::int32_t radius);
    void run_on(Ship& ship);
    void record(ShipEvent::Kind kind, const Ship& ship, std::uint16_t island = 0, std::uint8_t other = 0);
    // The pirate step's parts.
    std::uint32_t count_pirate_ships(std::uint8_t pirates, std::uint32_t regions);
    void arm_pirates(std::uint8_t pirates, std::uint32_t level);
    void pirate_nests_eat();
    std::optional<TilePos> pirate_spawn_tile(std::uint32_t regions, std::uint32_t region);
    void spawn_pirate(std::uint8_t pirates, std::uint32_t regions, std::uint32_t region);
    // The pirate steering's parts; each answers whether it set a target.
    bool hunt_victim(Ship& ship, std::uint8_t pirates);
    bool pirate_wander(Ship& ship);
    std::uint64_t pirates_home(Ship& ship, City& city);

    // Whether the player's faction trades freely or the treaties allow it.
    bool trades_with(std::uint8_t player, std::uint8_t other) const;
    City* transfer_city(const Ship& ship, const CargoTransfer& order);
    std::uint32_t load_goods(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount, bool foreign,
                             std::uint16_t price, std::span<const std::uint8_t> slots);
    std::uint32_t unload_goods(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount,
                               std::uint8_t slot, bool foreign, std::uint16_t price,
                               std::span<const std::uint8_t> slots);
    void record_refusal(const Ship& ship, const City& city, std::uint8_t ware);
    void end_trade(const Ship& ship, const City& city, std::uint8_t ware, std::int64_t amount,
                   std::uint16_t price);
    void start_route(Ship& ship);
    // The ship order's and command's steps.
    void stop_ship(Ship& ship, std::uint8_t player);
    bool mount_cannons(Ship& ship, const ShipCommand& command);
    bool unmount_cannons(Ship& ship, const ShipCommand& command);
    bool throw_overboard(Ship& ship, const ShipCommand& command);
    bool offer_ship(Ship& ship, const ShipCommand& command);
    bool buy_ship(Ship& ship, const ShipCommand& command);
    bool show_white_flag(Ship& ship, const ShipCommand& command);
    bool patrol(Ship& ship, const ShipCommand& command);
    bool hand_to_pirates(Ship& ship);
    // The fight's steps.
    bool free_engagement(const Ship& ship, bool pirate) const;
    std::optional<Target> counted_focus(const Ship& ship, bool pirate) const;
    bool turn_broadside(Ship& ship, std::uint8_t to);
    void fire(Ship& ship, const Target& enemy, std::uint8_t bearing);
    bool surrenders(const Ship& ship, std::uint8_t attacker) const;
    void count_losses(const Ship& ship, std::uint8_t attacker);
    // The yards' steps.
    std::uint8_t yard_owner(const CostBuilding& yard) const;
    bool repair_order(const ShipyardOrder& order);
    bool order_ship(CostBuilding& yard, const ShipyardOrder& order);
    void yard_work(CostBuilding& yard, const assets::BuildingType& type, std::uint8_t rate);
    bool yard_launch_due(CostBuilding& yard);
    std::uint16_t yard_next_rate(CostBuilding& yard, const assets::BuildingType& type, bool burning);
    void yard_ask_material(CostBuilding& yard, const assets::BuildingType& type);
    std::optional<TilePos> launch_tile(std::int32_t cx, std::int32_t cy, std::int32_t radius) const;
    // A new ship with its figure's strength and holds; its id.
    std::uint32_t place_ship(std::uint8_t player, std::uint32_t figure, std::int32_t x, std::int32_t y);
    void record_finding(ShipEvent::Kind kind, const Ship& ship, std::uint16_t island, std::uint8_t detail,
                        std::uint32_t x, std::uint32_t y);
    bool copy_route(Ship& ship, const Target& source);
    void end_round(Ship& ship);
    void plan_cart_goals(const Ship& cart, std::uint16_t island);
    // The free traders' steps.
    void market_pass();
    std::uint32_t wanted_traders() const;
    void restock_tools(Ship& ship, std::uint32_t ms, std::uint64_t interval);
    void restock_ore(Ship& ship, std::uint32_t ms, std::uint64_t interval);
    bool market_offers_enough(std::uint8_t ware) const;
    bool ore_mine_works() const;
    void trader_restock_good(Ship& ship, std::uint8_t ware, std::uint32_t added);
    bool trader_leaves_map(Ship& ship);
    void gather_trader_candidates(const Ship& ship);
    std::int64_t trader_score(const Ship& ship, const City& city) const;
    std::optional<std::size_t> pick_trader_city(const Ship& ship, std::uint64_t looked, std::uint64_t reach);
    void send_trader(Ship& ship, const Target& target);
    void trader_buy(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount);
    void trader_sell(Ship& ship, City& city, std::uint8_t ware, std::uint32_t amount);
    void age_trader_goods(Ship& ship) const;

    // A free trader's candidate towns: index in the World's list and distance.
    struct TraderCandidate {
        std::uint32_t city = 0;
        std::uint32_t distance = 0;
    };
    std::vector<TraderCandidate> trader_candidates_;  // kept between choices
    std::uint64_t trader_eligible_ = 0;               // the towns the last gathering counted
    bool trader_stuck_ = false;                       // the last target was the only town
    std::vector<std::uint8_t> route_slots_;           // a stop's holds, kept between stops
    mutable std::vector<std::size_t> near_cities_;    // kept between a cart's looks
    std::vector<TilePos> cart_marks_;                 // market and trading-post cells of a cart's goal
    std::vector<TilePos> cart_way_;
    PathFinder cart_finder_;

    mutable SeaMap sea_map_;
    mutable bool sea_map_made_ = false;
    const SeaMap* lent_sea_map_ = nullptr;  // read in place of `sea_map_` while set
    SeaPlan request_;  // kept between plans, so that planning allocates nothing once warm
    SeaPath path_;
    ShipGoal goal_;
    std::vector<std::uint8_t> spliced_;
    std::vector<std::uint8_t> marked_;  // players seen by a complaint
    // The pirates' scratch lists, kept so that their steps allocate nothing once warm.
    std::vector<std::uint32_t> pirate_regions_;
    std::vector<std::uint32_t> pirate_bases_;
    std::vector<std::uint32_t> victim_ships_;
    std::vector<TilePos> edge_tiles_;
};

}  // namespace tavro::sim
