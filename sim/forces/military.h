#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/construction/construction.h"
#include "sim/orders/target.h"
#include "sim/paths/land_map.h"
#include "sim/paths/land_planner.h"
#include "sim/paths/path_finder.h"
#include "sim/world/soldier.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;
struct Rules;
struct CostBuilding;
struct City;
struct Ship;
class Combat;
class Fleet;
struct SoldierOrder;
struct SoldierCommand;
struct CastleOrder;
struct UnloadOrder;

// Something that happened among the land forces; fields its kind does not
// fill are zero.
struct MilitaryEvent {
    enum class Kind : std::uint8_t {
        fired = 0,
        shot_landed = 1,
        soldier_killed = 2,
        building_destroyed = 3,
        building_shelled = 4,
        soldier_healed = 7,
        peace_broken = 8,
        unit_trained = 9,
        unit_limit = 10,
        landed = 11,
        boarded = 12,
        cursed = 13,
        building_taken = 14,
    };

    Kind kind = Kind::fired;
    Target actor;
    Target subject;
    std::uint8_t actor_player = 0;
    std::uint8_t subject_player = 0;
    std::int32_t x = 0;  // position units
    std::int32_t y = 0;
    std::uint16_t figure = 0;
    std::uint8_t flag = 0;  // cursed: 1 when the curse struck the island

    friend bool operator==(const MilitaryEvent&, const MilitaryEvent&) = default;
};

// Soldiers, castles and towers: every tick each soldier's activity clock
// runs and, when an activity ends, the soldier decides what to do next;
// towers fire, shots land and damaged buildings heal.
class Military {
public:
    // A castle's request for goods.
    struct FetchRequest {
        std::uint16_t island = 0;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint16_t ware = 0;
        friend bool operator==(const FetchRequest&, const FetchRequest&) = default;
    };

    static constexpr std::uint16_t kStateVersion = 4;
    static constexpr std::uint32_t kNobody = 0xFFFFFFFF;
    // Route plans allowed in one tick, and how many a fight must leave.
    static constexpr std::uint32_t kPlansPerTick = 8;
    static constexpr std::uint32_t kPlansKeptFromFights = 5;
    // Activities, as the soldier record stores them.
    static constexpr std::uint8_t kIdle = 0, kRunning = 1, kWaiting = 2, kDying = 3, kHealing = 4;

    Military(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
             const Rules& rules, Combat& combat);

    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;
    const Rules& rules;
    Combat& combat;
    Fleet* fleet = nullptr;  // set by the Simulation; hits on ships need it
    LandPlanner planner;
    std::uint32_t plan_budget = 0;
    std::uint32_t tick_ms = 0;
    std::uint32_t resume_id = kNobody;  // the first soldier turned away in this tick

    std::vector<MilitaryEvent> events;  // taken by the Simulation every tick
    std::vector<std::uint32_t> tick_order;
    // Where each soldier of `tick_order` stood in the World's list as the
    // tick began.
    std::vector<std::uint32_t> tick_places;
    // The movement grid: per bucket of 16 x 16 cells, indexes into the World's
    // soldier list.
    std::vector<std::vector<std::uint32_t>> grid;
    std::vector<std::uint32_t> grid_slot;
    const Soldier* grid_base = nullptr;
    std::int32_t grid_width = 0;
    std::int32_t grid_height = 0;
    std::vector<PendingHit> due_hits;
    std::uint32_t damage_clock_ms = 0;
    std::uint32_t castle_clock_ms = 0;
    std::uint32_t natives_ticks = 0;
    PathFinder path_finder;                    // the warriors' search for their village's roads
    std::vector<FetchRequest> fetch_requests;  // taken by the Simulation every tick

    // Advances soldiers, castles and towers by `ms`; buildings it damages or
    // takes go to `events` as construction events.
    void tick(std::uint32_t ms, std::vector<ConstructionEvent>* events);
    // The natives' work, every 10000 ms: their villages send warriors out to
    // their roads.
    void natives_tick();
    // Where warriors of the castle with that island-local origin and size
    // go: a point (in land cells) on the nearest road or bridge of the city
    // within 7 tiles; none when there is none.
    std::optional<Target> warrior_target(std::uint16_t island, TilePos origin, std::uint32_t width,
                                         std::uint32_t height, std::uint8_t city);

    // The land force orders; each answers whether it was carried out and
    // changes nothing when refused.
    bool order(const SoldierOrder& order);
    bool command(const SoldierCommand& order);
    bool castle(const CastleOrder& order);
    bool unload(const UnloadOrder& order);
    // An attack on another player's ship, unit or building ends the peace
    // with its owner; true when it did.
    bool declare_war_by_attack(std::uint8_t attacker, const Target& target);
    // A soldier that reached one of its owner's ships goes aboard as cargo;
    // false when it stays ashore.
    bool board(Soldier& soldier, Ship& ship);

    // Castles.
    CostBuilding* castle_at(std::uint16_t island, std::uint16_t x, std::uint16_t y);
    // The player's land units: soldiers, castle queues on the player's ground
    // and units aboard the player's ships.
    std::uint32_t army_size(std::uint8_t player) const;
    // The land cell where a unit leaves the building on that tile.
    std::optional<TilePos> exit_cell(std::uint16_t island, std::uint16_t x, std::uint16_t y) const;
    // Puts the unit of a queue slot on the land; answers the new soldier's id.
    std::uint32_t release(CostBuilding& castle, std::uint64_t slot, TilePos cell, std::uint8_t owner,
                          const Target& target);
    void castle_second(CostBuilding& castle);
    // A supply carrier arrived at the castle on that tile; amount 0 gives the
    // request up.
    void castle_delivery(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t ware,
                         std::uint32_t amount);
    // Recomputes the towers of an island after construction there.
    void update_towers(std::uint16_t island);

    // The soldier clock and its waits.
    void advance(Soldier& soldier, std::uint32_t us);
    const assets::FigureType* type_of(const Soldier& soldier) const;
    static std::uint32_t idle_ms(const Soldier& soldier);
    void start_wait(Soldier& soldier, std::uint32_t ms);
    void rest(Soldier& soldier);
    void turned_away(Soldier& soldier);
    void towers_tick(std::uint32_t ms);
    void regenerate();

    // The movement grid.
    void grid_build();
    bool grid_valid() const;
    void grid_moved(const Soldier& soldier);
    // Indexes (ascending) of the soldiers whose land cell lies within
    // `radius` cells on each axis of (cx, cy): through the grid when it is
    // valid, else by a scan of the list.
    void soldiers_near(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                       std::vector<std::uint32_t>& out) const;
    void soldiers_near_linear(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                              std::vector<std::uint32_t>& out) const;

    // Decisions and movement.
    void decide(Soldier& soldier);
    std::uint32_t run_us(const Soldier& soldier, std::uint8_t direction, std::uint8_t cells) const;
    bool start_next_run(Soldier& soldier);
    bool plan(Soldier& soldier, std::int32_t radius, bool shoot);
    bool plan_to(Soldier& soldier, const Target& target, std::int32_t radius, bool shoot);
    std::int32_t friendly_goal(const Soldier& soldier, const Target& target) const;
    bool heals_at(const Soldier& soldier, const Target& target) const;
    bool on_other_island(const Soldier& soldier, const Target& target) const;
    bool arrived(Soldier& soldier);
    // Cells as y << 32 | x, sorted.
    std::vector<std::uint64_t> occupied_cells(std::uint32_t leave_out) const;
    TilePos free_cell(std::int32_t x, std::int32_t y, std::int32_t near_x, std::int32_t near_y,
                      const std::vector<std::uint64_t>& occupied) const;
    void next_queued(Soldier& soldier);
    bool wander(Soldier& soldier);
    void kill(Soldier& soldier, std::uint8_t by_player, bool dismissed);
    bool free_to_hunt(const Soldier& soldier) const;

    // Targets, firing, towers and hits.
    bool target_valid(const Target& target) const;
    std::optional<CellRect> target_cells(const Target& target) const;
    std::uint8_t owner_of(const Target& target) const;
    bool attackable(const Soldier& soldier, const Target& target) const;
    std::pair<bool, std::uint8_t> fire_direction(const Soldier& soldier, const assets::FigureType& figure,
                                                 const Target& target) const;
    bool attack(Soldier& soldier, const assets::FigureType& figure, const Target& target);
    void tower_think(Tower& tower);
    void resolve_hits(std::vector<ConstructionEvent>* out);
    void hit(const PendingHit& hit, std::vector<ConstructionEvent>* out);
    void damage_building(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint32_t damage,
                         bool full_damage, std::uint8_t shooter_player, std::vector<ConstructionEvent>* out);
    std::uint32_t building_damage(std::uint16_t island, std::uint16_t x, std::uint16_t y) const;
    void curse(std::uint16_t island, std::uint8_t city, bool city_gone);

    // Route plans made in the current tick (the stage and tests read it).
    std::uint32_t plans_this_tick() const { return kPlansPerTick - plan_budget; }

    void save(halvkit::core::ByteWriter& out) const;
    // Versions 1 to 4.
    halvkit::core::Result<halvkit::core::Ok> load(halvkit::core::ByteReader& in, std::uint16_t version);

private:
    struct Engagement;
    void idle_wait(Soldier& soldier);
    void follow_run(Soldier& soldier);
    bool end_activity(Soldier& soldier);
    void castles_tick();
    std::int64_t now() const;
    // Group order steps.
    void select_units(const SoldierOrder& order);
    void formation_goals(const SoldierOrder& order);
    void offset_goals(const SoldierOrder& order);
    void give_goal(Soldier& soldier, const SoldierOrder& order, const Target& goal);
    // Castle steps.
    std::uint8_t castle_owner(const CostBuilding& castle) const;
    bool queue_unit(CostBuilding& castle, std::uint8_t owner, std::uint16_t figure);
    bool cancel_slot(CostBuilding& castle, std::uint8_t slot);
    bool release_all(CostBuilding& castle, std::uint8_t owner, const Target& target);
    bool training_cycle(CostBuilding& castle, std::uint8_t owner);
    void pay_slots(CostBuilding& castle);
    void finish_slots(CostBuilding& castle, std::uint8_t owner);
    void unit_trained(const CostBuilding& castle, std::uint8_t owner);
    // Natives steps.
    void count_native_soldiers();
    std::uint32_t& native_count(std::uint8_t owner, std::uint16_t island);
    CostBuilding* village_castle(const City& city);
    void village_sends(std::size_t city, std::uint32_t limit);
    // Unloading steps.
    std::optional<TilePos> landing_cell(const Ship& ship) const;
    bool land_units(Ship& ship, std::uint8_t slot, TilePos cell);
    void landed_among_others(const Ship& ship, TilePos cell);
    void record(const MilitaryEvent& event);
    // An event a soldier brings about for itself, at its place.
    static MilitaryEvent own_event(MilitaryEvent::Kind kind, const Soldier& soldier);
    bool valid_fighter_player(std::uint8_t player) const;
    std::size_t bucket_of(std::int32_t x, std::int32_t y) const;
    bool soldier_blocks(const Soldier& soldier) const;
    // Decision steps.
    bool engage(Soldier& soldier, const assets::FigureType& figure, Target& chosen, bool& done);
    bool keep_running(Soldier& soldier);
    bool go_on_after_arrival(Soldier& soldier, bool& done);
    bool plan_or_give_up(Soldier& soldier, const Target& goal, bool shoot);
    void run_or_rest(Soldier& soldier);
    void fire_or_approach(Soldier& soldier, const assets::FigureType& figure, const Target& chosen);

    mutable std::vector<std::uint32_t> near_scratch_;
    // A group order's chosen soldiers (indexes into the World's list) with
    // their goals and places in the order; kept between orders.
    struct Chosen {
        std::uint32_t index = 0;
        std::uint32_t position = 0;
        Target goal;
    };
    std::vector<Chosen> chosen_;
    std::vector<std::uint32_t> taken_ids_;
    std::vector<std::uint8_t> slot_taken_;
    std::vector<std::uint32_t> released_;
    // The natives' living soldiers per (owner << 16 | island), sorted by key;
    // only pairs that hold soldiers or were asked for.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> native_counts_;
};

}  // namespace tavro::sim
