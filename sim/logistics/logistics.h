#pragma once

// The walkers of the towns: carts and carriers that move goods, farm workers,
// grazing animals and fishers, hunters and deer, doctors, fire fighters and
// robbers. Each walker lives by value in a slot pool and is named from outside
// by a handle that goes stale when the walker ends.
//
// Every trip reserves what it counts on (a production's promised output, a
// store's stock or room, a job of its building, a tile to work) and gives it
// back by picking up, delivering or `finish`; the economy's books balance only
// while no reservation outlives its walker.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/disasters/disasters.h"
#include "sim/paths/path_finder.h"
#include "sim/towns/production_cycle.h"
#include "sim/world/building_at.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct FigureTable;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct Rules;
struct City;
struct IslandMap;

// A pool slot: its index and the generation it had when the walker entered.
struct Handle {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    std::uint32_t index = kNone;
    std::uint32_t generation = 0;

    bool none() const { return index == kNone; }
    // The index in the low and the generation in the high 32 bits.
    std::uint64_t packed() const { return std::uint64_t{generation} << 32 | index; }
    static Handle unpacked(std::uint64_t value) {
        return Handle{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    }

    friend bool operator==(const Handle&, const Handle&) = default;
};

inline constexpr Handle kNoWalker{};

enum class WalkerKind : std::uint8_t {
    carrier = 0,
    cart = 1,
    farmer = 2,
    grazer = 3,
    fisher = 4,
    deer = 5,
    hunter = 6,
    doctor = 7,
    firefighter = 8,
    robber = 9,
};

inline constexpr std::uint8_t kWalkerKinds = 10;
inline constexpr std::uint32_t kNoProduction = 0xFFFFFFFF;

// One walking figure. Amounts are in 1/32 units; progress in 1/65536 of a
// straight tile.
struct Walker {
    WalkerKind kind = WalkerKind::carrier;
    std::uint16_t island = 0;
    std::uint16_t figure = 0;
    std::uint8_t city = 255;
    std::uint32_t production = kNoProduction;  // its home production, counted in that job count
    TilePos home;
    std::optional<std::uint32_t> source;  // the production whose `promised` holds `reserved`
    TilePos target;                       // origin of the building it goes to
    bool from_store = false;              // `reserved` is held by the city's store instead
    std::uint8_t ware = 0;
    std::uint16_t reserved = 0;
    std::uint16_t load = 0;
    std::uint16_t incoming = 0;  // announced to its city's store as coming in
    bool returning = false;
    std::optional<TilePos> work_tile;  // also held in `reserved_tiles`
    std::uint32_t wait_ms = 0;
    std::uint8_t phase = 0;
    std::uint8_t grazings = 0;
    bool fallen = false;
    bool shot = false;
    bool retried = false;
    Handle partner;
    std::optional<TilePos> disaster;
    std::uint8_t waits = 0;
    std::optional<TilePos> yard;  // the shipyard or castle it supplies
    TilePos pos;
    std::vector<TilePos> path;
    std::uint32_t step = 0;
    std::uint32_t progress = 0;
    std::uint32_t step_length = 0;  // 65536 straight, 92682 diagonal, 0 between steps
    std::uint32_t speed = 0;
    std::uint8_t direction = 0;
    std::uint8_t ground = 32;

    friend bool operator==(const Walker&, const Walker&) = default;
};

// Walkers by value in slots reused lowest index first; a slot's generation
// grows each time its walker leaves, so old handles find nothing.
class Pool {
public:
    struct Slot {
        std::optional<Walker> walker;
        std::uint32_t generation = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    using Saved = std::vector<std::pair<std::optional<Walker>, std::uint32_t>>;

    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;  // descending: the last is the lowest free index
    // The paths of walkers gone, emptied, for new walkers to fill: a running
    // game makes its walkers' paths without allocating.
    std::vector<std::vector<TilePos>> spare_paths;
    static constexpr std::size_t kPathRoom = 64;
    std::uint64_t live = 0;
    // Set while the walker loop runs: adding then could move the walker the
    // loop works on.
    bool adding_locked = false;

    Handle add(Walker walker);
    // An empty path, with room from an earlier walker when there is one.
    std::vector<TilePos> take_path();
    void remove(Handle handle);
    void restore(Saved list);

    Walker* find(Handle handle);
    const Walker* find(Handle handle) const;
};

// The speed byte's share of a figure's pace: progress per whole tick.
std::uint32_t step_speed(const assets::FigureType& figure, std::uint8_t ground);

// Where to draw a walker: the middle of its tile, moved along its current step.
std::pair<double, double> walker_position(const Walker& walker);

// A walker's centre in 16.16 tiles, moved along its current step.
std::pair<std::int64_t, std::int64_t> fixed_position(const Walker& walker);

// max(|dx|, |dy|) + min(|dx|, |dy|) x 33 / 100 of two fixed positions.
std::int64_t octagonal_distance(std::pair<std::int64_t, std::int64_t> a,
                                std::pair<std::int64_t, std::int64_t> b);

// How many deer spots an island with that many candidate tiles may have.
std::uint64_t deer_allowed(std::uint64_t candidates);

// The island's tiles in forests where deer spots may lie.
std::vector<TilePos> deer_census_spots(const World& world, const assets::BuildingTable& buildings,
                                       std::uint16_t island);

// The key of a tile in `Logistics::reserved_tiles`.
inline std::uint64_t tile_key(std::uint16_t island, TilePos tile) {
    return std::uint64_t{island} << 32 | (static_cast<std::uint64_t>(tile.y) & 0xFFFF) << 16 |
           (static_cast<std::uint64_t>(tile.x) & 0xFFFF);
}

// The tiles walkers hold for their work, by `tile_key`: a sorted list, since
// few are held at a time and a game that runs allocates nothing per tile.
class TileSet {
public:
    // False when the tile is held already.
    bool insert(std::uint64_t key);
    // False when the tile was not held.
    bool erase(std::uint64_t key);
    bool contains(std::uint64_t key) const;
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    void clear() { keys_.clear(); }
    // Holds exactly these tiles, each once.
    void assign(std::vector<std::uint64_t> keys);
    std::vector<std::uint64_t>::const_iterator begin() const { return keys_.begin(); }
    std::vector<std::uint64_t>::const_iterator end() const { return keys_.end(); }

private:
    std::vector<std::uint64_t> keys_;
};

// The store capacity of every city with a store, by island << 8 | city.
std::map<std::uint32_t, std::uint32_t> city_capacities(const World& world,
                                                       const assets::BuildingTable& buildings);

// Makes every cell of the finder's shape that shows a building of that city
// with a production kind from 1 to `max_kind` a goal.
void mark_city_goals(PathFinder& finder, const IslandMap& map, const assets::BuildingTable& buildings,
                     std::uint8_t city, int max_kind, std::uint8_t speed_type);

// The search a carrier of a shipyard or castle runs, without its start.
void begin_yard_search(PathFinder& finder, const IslandMap& map, const assets::BuildingTable& buildings,
                       const BuildingAt& yard, std::uint8_t speed_type);

// Whether a carrier of the yard would find a store of the yard's city.
bool yard_reaches_store(PathFinder& finder, const World& world, const assets::BuildingTable& buildings,
                        std::uint16_t island, const BuildingAt& yard, std::uint8_t speed_type);

// Writes a handle (or a tile) as two u32.
void put_handle(halvkit::core::ByteWriter& out, Handle handle);

class Logistics {
public:
    // Goods that reached a shipyard or castle; amount 0 gives a request up.
    struct YardDelivery {
        std::uint16_t island = 0;
        TilePos yard;
        std::uint8_t ware = 0;
        std::uint32_t load = 0;
        friend bool operator==(const YardDelivery&, const YardDelivery&) = default;
    };

    static constexpr std::uint16_t kStateVersion = 2;
    static constexpr std::uint32_t kStraight = 65536;
    static constexpr std::uint32_t kDiagonal = 92682;
    static constexpr std::uint32_t kMostStepsPerTick = 64;

    Logistics(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
              const Rules* rules);

    std::vector<YardDelivery> yard_deliveries;  // taken by the logistics step
    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    const Rules* rules;
    Pool walkers;
    std::vector<std::uint8_t> job_counts;  // per production index: its walkers in the pool
    PathFinder finder;                     // the one search every walker reuses

    std::uint64_t carriers_sent = 0;
    std::uint64_t carts_sent = 0;
    std::uint64_t delivered_to_buildings = 0;
    std::uint64_t delivered_to_stores = 0;
    std::uint64_t workers_sent = 0;
    std::uint64_t harvested = 0;
    std::uint64_t ore_mined = 0;
    std::uint64_t deer_spawned = 0;
    std::uint64_t deer_shot = 0;
    std::uint64_t robbers_spawned = 0;
    std::uint64_t thefts = 0;
    std::uint64_t goods_stolen = 0;
    std::uint64_t plagues_cured = 0;
    std::uint64_t fires_put_out = 0;

    std::vector<DisasterEvent> disaster_events;  // the responders' events, taken by the logistics step
    std::vector<std::uint32_t> exhausted_mines;  // production indexes, taken by the production step
    TileSet reserved_tiles;
    std::vector<Handle> hunter_calls;  // deer whose hunter is called after the walker loop
    std::vector<std::uint8_t> deer_steps;
    std::vector<std::uint8_t> deer_targets;

    // --- walkers ---------------------------------------------------------------

    // Sets every city's storage capacity from the stores of its island.
    void update_storage();
    // The job count of a production, the table grown to hold it.
    std::uint8_t& jobs(std::uint32_t production);
    // Puts a prepared walker into the pool; one with nothing to do is
    // finished at once and gets no handle.
    Handle launch(Walker walker);
    // Ends a walker and gives back everything it holds; the walker named by a
    // live handle leaves the pool.
    void finish(Handle handle, Walker& walker);
    void begin_step(Walker& walker);
    // One logistics step: every walker in slot order, then the hunter calls.
    void tick();
    // Sets every reservation to what the live walkers hold: productions'
    // promised output, cities' reserved and incoming stock, job counts and
    // reserved tiles.
    void recount_reservations();

    // --- sending ---------------------------------------------------------------

    // Sends a walker for a production building's request.
    void handle(const ProductionEvent& event);
    void send_cart(std::uint32_t store_production);
    void send_carrier(std::uint32_t production, std::uint8_t ware, std::uint16_t figure);
    void send_worker(std::uint32_t production, std::uint8_t ware, WalkerKind kind);
    void send_responder(std::uint32_t production, WalkerKind kind);
    void mine_ore(std::uint32_t production);
    // Reserves between `least` and `most` of the ware at a store or a
    // production; 0 reserves nothing.
    std::uint16_t reserve(const BuildingAt& target, std::uint16_t island, std::uint8_t ware,
                          std::uint16_t least, std::uint16_t most, bool& from_store,
                          std::optional<std::uint32_t>& source);
    std::optional<BuildingAt> building_of(std::uint32_t production) const;
    void mark_goals(const IslandMap& map, std::uint8_t city, int max_kind, std::uint8_t speed_type);

    // --- arrivals, work and homes ----------------------------------------------

    void arrive(Handle handle, Walker& walker);
    void finish_work(Handle handle, Walker& walker);
    void pick_up(Walker& walker);
    void deliver(Walker& walker);
    // Turns the walker home and plans its path; false when it cannot.
    bool plan_home(Walker& walker);
    std::optional<BuildingAt> home_building(const Walker& walker) const;
    void rehome(Walker& walker) const;
    void prepare_area(const Walker& walker, const BuildingAt& home, const assets::FigureType& figure,
                      bool mark_targets);
    bool find_crop(Walker& walker, const BuildingAt& home, const assets::FigureType& figure);
    // Whether a walker holds that tile.
    bool field_reserved(std::uint16_t island, TilePos tile) const;
    // Ends the walkers of removed productions, those removed first first.
    void buildings_removed(std::span<const std::uint32_t> productions);
    // Forgets what the walkers of a city that is gone hold in its store or
    // announced to it, so no later city of that number inherits the books.
    void city_dissolved(std::uint16_t island, std::uint8_t city);
    // Sends a carrier with a ware from a store of the city to a shipyard or castle.
    bool send_yard_carrier(std::uint16_t island, TilePos yard, std::uint8_t ware, std::uint16_t figure);

    // --- deer and hunters ------------------------------------------------------

    bool spawn_deer(std::uint16_t island, TilePos spot);
    // Places a deer at every spot in use, when a game starts.
    void spawn_deer_at_spots();
    bool plan_deer(Walker& deer);
    void fall(Walker& deer);
    void deer_done(Handle handle, Walker& deer);
    void call_hunter(Handle deer);
    void check_shot(Walker& hunter);
    void hunter_arrive(Handle handle, Walker& hunter);
    // The deer spots of the islands whose flag is set (all islands for null).
    void advance_islands(const std::vector<bool>* islands);
    bool deer_at(std::uint16_t island, TilePos spot) const;
    // Restarts the spot's rest.
    void touch_spot(std::uint16_t island, TilePos spot);
    void remove_spot(std::uint16_t island, TilePos spot);
    // Removes a deer at once: it grazes its tile and its spot rests.
    void remove_deer(Handle handle, Walker& deer);
    // Looks for new deer spots in the island's forests.
    void census(std::uint16_t island);

    // --- robbers and responders ------------------------------------------------

    void spawn_robber(const RobberSpawn& spawn);
    void robber_wait(Handle handle, Walker& robber);
    void robber_chase(Handle handle, Walker& robber);
    // Chooses a returning carrier or cart near the robber as its `partner`.
    bool find_victim(Walker& robber);
    // Sends the robber to the nearest dwelling of its city.
    void robber_flee(Handle handle, Walker& robber);
    // The robber's search window around its hiding place.
    void prepare_robber_area(const Walker& robber, const assets::FigureType& figure);
    bool find_disaster(Walker& responder, const BuildingAt& home, const assets::FigureType& figure);
    void begin_response(Walker& responder);
    void responder_done(Handle handle, Walker& responder);

    // --- saved state -----------------------------------------------------------

    void save(halvkit::core::ByteWriter& out) const;
    // Versions 1 and 2; a payload that is not sound changes nothing.
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);

private:
    // The figure of that number when the table holds it present.
    const assets::FigureType* figure_of(std::uint16_t number) const;
    City* city_of(const Walker& walker) const;
    bool live(Handle handle) const;
    // The store room for a ware that a cart may still fill.
    static std::uint32_t store_room(const City& city, std::uint8_t ware);

    // Gives the walker the senders' scratch path, in room an earlier walker
    // left when it has none of its own.
    void adopt_path(Walker& walker);

    struct DeerEntry {
        std::int32_t x = 0;  // window cell
        std::int32_t y = 0;
        std::int32_t v = 0;  // the cost left
    };
    struct LodgeCandidate {
        std::uint32_t production = 0;
        std::int32_t distance = 0;  // squared
    };
    void fill_deer_grids(const Walker& deer);
    std::optional<TilePos> deer_target(const Walker& deer, std::int64_t w, std::int64_t h);
    bool deer_path(TilePos target, std::int64_t w);
    bool hunter_search(const BuildingAt& lodge, const assets::FigureType& figure, std::uint16_t island,
                       TilePos from, TilePos deer);

    std::vector<TilePos> path_;  // scratch path of the senders
    std::vector<DeerEntry> deer_queue_;
    std::vector<DeerEntry> deer_next_;
    std::vector<LodgeCandidate> lodges_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> removed_;
    std::vector<std::pair<std::uint32_t, Handle>> doomed_;
    std::vector<Handle> calls_;
};

}  // namespace tavro::sim
