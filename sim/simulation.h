#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/result.h"
#include "sim/ai/computer_players.h"
#include "sim/construction/construction.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/volcano.h"
#include "sim/event_buffer.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/logistics/logistics.h"
#include "sim/orders/command.h"
#include "sim/outcome/game_event.h"
#include "sim/outcome/mission_check.h"
#include "sim/rules.h"
#include "sim/save/section_stream.h"
#include "sim/script_host.h"
#include "sim/tick_events.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/house_services.h"
#include "sim/towns/production_cycle.h"
#include "sim/world/town_records.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;

// The running game over one World: its clock, the rules in force, the event
// buffers and the parts that act over time. Game time advances in ticks of
// 50 ms; each tick applies the orders due and runs 17 steps in a fixed order.
// Randomness comes only from the World's streams, so two Simulations over
// equal Worlds given the same orders at the same ticks stay equal.
//
// The parts hold references to this object's members, so it is neither
// copied nor moved.
class Simulation {
public:
    // Selects the constructor that builds the parts only.
    struct Parts {};

    using Step = void (Simulation::*)();
    struct StepEntry {
        std::string_view name;
        Step run;
    };
    static constexpr std::size_t kStepCount = 17;

    static constexpr std::uint32_t kTickMs = 50;
    static constexpr std::uint16_t kStateVersion = 7;
    // The most names of one list a saved state keeps, and their longest length.
    static constexpr std::size_t kMaxNames = 4096;
    static constexpr std::size_t kMaxNameBytes = 255;
    // The scripts receive at most this many events of one kind per tick.
    static constexpr std::size_t kScriptEventLimit = 4096;

    // Builds the parts only: derived state is not brought up to date and the
    // running state the World carries is not read.
    Simulation(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
               Rules rules, Parts);
    // Builds the parts, brings derived state up to date and restores the
    // running state the World carries; a state that cannot be read sets
    // `state_damaged` and the game goes on from the World alone.
    Simulation(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
               Rules rules);
    // The same with the sea map already made from a World equal to this one,
    // as a game started again and again from one World may keep it.
    Simulation(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
               Rules rules, const SeaMap& sea_map);
    // The same reading the map in place until an island changes (it must
    // outlive the Simulation): a game made for every one of many short runs
    // from one World copies no sea.
    struct LentSeaMap {
        const SeaMap& map;
    };
    Simulation(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures,
               Rules rules, LentSeaMap sea_map);

    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;
    // In simulation.cpp, so that the members' destructors compile once.
    ~Simulation();

    // --- running -------------------------------------------------------------

    // The smaller of `value` and the rules' highest speed; 0 stops the game.
    void set_speed(std::uint32_t value);
    // Runs the ticks owed for `real_ms` of real time, at most 32, asking
    // `may_continue` (may be empty) before each.
    void advance(std::uint32_t real_ms, const std::function<bool()>& may_continue);
    void tick();
    // Reads a clock in nanoseconds (a benchmark's, such as the thread's
    // processor time).
    using StepClock = std::uint64_t (*)();
    // One tick; the first steps, one per accumulator, add their wall-clock
    // nanoseconds to it and, where `clock` is given, those of the first steps,
    // one per entry of `clock_accumulators`, whose bit is set in `clock_steps`
    // add their nanoseconds on that clock (a clock that costs a system call a
    // reading is read around the steps measured only).
    void tick_timed(std::span<std::uint64_t> accumulators, StepClock clock = nullptr,
                    std::span<std::uint64_t> clock_accumulators = {}, std::uint32_t clock_steps = ~0u);
    void set_tick_observer(std::function<void(const World&)> observer);
    // The building table's storage was replaced while the game runs (the
    // table object stays, its kinds moved): the parts that keep kinds of it
    // find them again. The game's state is not changed.
    void table_replaced();
    // More than one person who has not left plays.
    bool multiplayer() const;

    // Adds one tick to the counter; true, and the period taken off, when the
    // period is reached.
    static bool elapsed(std::uint32_t& counter, std::uint32_t period);
    static std::span<const StepEntry> tick_steps();
    static std::span<const std::string_view> tick_step_names();

    // --- orders --------------------------------------------------------------

    // One order waiting for its tick.
    struct Queued {
        std::uint64_t tick = 0;
        std::uint64_t sequence = 0;  // unique in this Simulation, from 1 on
        Command command;
    };

    // Queues the order for that tick and answers its sequence number. Orders
    // are applied by tick and sender; orders with equal keys in the order in
    // which they were scheduled, so every peer applies them alike. An order
    // handed over is moved into its slot without a further copy.
    std::uint64_t schedule(std::uint64_t tick, const Command& order);
    std::uint64_t schedule(std::uint64_t tick, Command&& order);
    // Queues the order for the current tick.
    std::uint64_t submit(Command order);
    // Executes the orders due at the current tick and records their results;
    // an order whose tick has passed is recorded as late and not executed.
    void apply_commands();
    // The orders waiting for their tick.
    std::size_t queued() const { return queue_keys_.size(); }
    // Checks and carries out one order at once, bypassing the queue (its
    // result's sequence is 0). A refused order changes nothing.
    CommandResult execute(const Command& order);
    // Tells the parts what the construction events from index `first` on changed.
    void handle(const std::vector<ConstructionEvent>& events, std::uint64_t first);

    // The orders the Simulation carries out itself; each answers whether it
    // was carried out.
    bool ask_founding(const DiplomacyOrder& order);
    bool switch_production(const ProductionSwitch& order);
    bool city_order(const CityOrder& order);
    bool game_speed(const GameSpeedOrder& order);
    bool rename_player(const PlayerRename& order);
    bool control_player(const PlayerControl& order);
    bool gate_order(const GateOrder& order);

    // --- events --------------------------------------------------------------

    // Bounds every event buffer of the Simulation.
    void trim_events();
    // The ship events so far, the Fleet's latest included; the buffer is taken.
    std::vector<ShipEvent> take_ship_events();

    // --- players -------------------------------------------------------------

    // The players' check: missions, victory and defeat (every 5000 ms).
    void players_tick();
    // The player wins and the game ends with `message`; with `check_others`
    // every other active player who has also won is declared so first.
    void accomplish(std::uint8_t player, std::uint16_t message, bool check_others);
    // The same with the success message of the player's mission.
    void accomplish(std::uint8_t player);
    // The player is out of the game; with `credit_attacker` its last
    // attacker counts a victory and may earn a triumphal arch.
    void defeat(std::uint8_t player, GameEvent::Reason reason, bool credit_attacker);
    // The residents above the two lowest classes in the player's largest city.
    std::uint64_t upper_inhabitants_of_largest_city(std::uint8_t player) const;

    // --- cheats and the scripts' hooks ---------------------------------------

    bool cheats_allowed(std::uint8_t player) const;
    bool cheat(const CheatOrder& order);
    bool script_money(std::uint8_t player, std::int64_t amount);
    bool script_treaty(std::uint8_t a, std::uint8_t b, bool peace, bool in_force);
    bool script_destroy(std::uint16_t island, std::int32_t x, std::int32_t y);
    // The new unit's id.
    std::optional<std::uint32_t> script_unit(std::uint8_t player, std::uint32_t figure, std::int32_t x,
                                             std::int32_t y);
    // The change made to the stock.
    std::optional<std::int64_t> script_goods(std::uint16_t island, std::uint8_t city, std::uint8_t ware,
                                             std::int64_t amount);
    bool script_mission(std::uint8_t player, std::optional<Mission> mission);
    bool script_win(std::uint8_t player);
    bool script_defeat(std::uint8_t player);

    // --- the saved running state ---------------------------------------------

    void save_state(halvkit::core::ByteWriter& out) const;
    // Restores a saved state into a freshly made Simulation. A failure while
    // the parts load leaves those already loaded changed.
    halvkit::core::Result<halvkit::core::Ok> restore_state(const std::vector<std::uint8_t>& bytes);
    // The states of versions 1 to 6; the reader stands behind the version.
    halvkit::core::Result<halvkit::core::Ok> restore_legacy_state(halvkit::core::ByteReader& in,
                                                                  std::uint16_t version);
    // Whether the running state the World carries can be restored (Ok when it
    // carries none). The World is left as it was.
    static halvkit::core::Result<halvkit::core::Ok> state_readable(World& world,
                                                                   const assets::BuildingTable& buildings,
                                                                   const assets::FigureTable& figures);
    // XXH64 of the game's section stream, as peers compare it; the buffer and
    // the map's block hashes are kept for the next call.
    std::uint64_t state_hash() const;
    // The same without anything kept.
    std::uint64_t state_hash_anew() const;
    // The state hash as state_hash() makes it, and whether every block hash
    // it took from those kept equals the block hashed anew: where one went
    // stale, state_hash_anew() would differ. One walk over the game where
    // comparing the two takes two.
    struct CheckedHash {
        std::uint64_t hash = 0;
        bool blocks_in_step = true;
    };
    CheckedHash state_hash_checked() const;
    // Whether the kept block hashes, brought up to date as state_hash() brings
    // them, equal the blocks hashed anew: the same finding as the check above
    // for a fraction of its cost, walking the map alone.
    bool block_hashes_in_step() const;
    // The map's kept block hashes, and such hashes handed in from another
    // Simulation over an equal World (a game started again and again from
    // one World keeps them): revisions are unique in the process, so a block
    // changed since is hashed anew.
    std::vector<std::vector<BlockHash>> block_hashes() const { return hash_cache_; }
    void keep_block_hashes(std::vector<std::vector<BlockHash>> hashes) { hash_cache_ = std::move(hashes); }
    // The names of the game's language, taken only while both lists are empty
    // (a restored game keeps its own).
    void offer_names(std::vector<std::string> city_names, std::vector<std::string> ship_names);

    // --- the steps, in their order -------------------------------------------

    void diplomacy_step();
    void growth_step();
    void production_step();
    void cities_step();
    void city_events_step();
    void houses_step();
    void upkeep_step();
    void disasters_step();
    void islands_step();
    void volcanoes_step();
    void computers_step();
    void blueprints_step();
    void combat_step();
    void ships_step();
    void soldiers_step();
    void logistics_step();
    void statistics_step();

    // A castle's or shipyard's supply request: false when the island, the
    // building or its type is unknown, else what the walkers answer.
    bool send_yard_carrier(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t ware);
    // The upkeep step's work without its period counter.
    void pay_upkeep();

    // --- state ---------------------------------------------------------------

    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable* figures;  // never null from the constructors
    Rules rules;
    std::uint32_t speed = 1;  // game ms per real ms; never above the rules' highest speed
    std::uint8_t paused = 0;  // no tick moves the clock while set
    std::uint8_t state_damaged = 0;
    std::uint64_t clock_ms = 0;    // a multiple of 50, mirrored into the World after every tick
    std::uint32_t backlog_ms = 0;  // game ms owed by `advance`, 0 to 3200
    std::uint32_t production_clock = 0;
    std::uint32_t cities_clock = 0;
    std::uint32_t disasters_clock = 0;
    std::uint32_t upkeep_clock = 0;
    std::uint32_t islands_clock = 0;
    std::vector<bool> island_marks;  // the islands whose turn came in the last islands step

    EventBuffer<ProductionEvent> production_events;
    EventBuffer<CityEvent> city_events;
    EventBuffer<HouseEvent> house_events;
    EventBuffer<IslandEvent> island_events;
    EventBuffer<DisasterEvent> disaster_events;
    EventBuffer<VolcanoEvent> volcano_events;
    EventBuffer<GameEvent> game_events;
    std::vector<RobberSpawn> robber_spawns;  // emptied by the step that fills it

    Logistics logistics;
    Fleet fleet;
    EventBuffer<ShipEvent> ship_events;
    Combat combat;
    Military military;
    EventBuffer<MilitaryEvent> military_events;
    ComputerPlayers computers;

    EventBuffer<ConstructionEvent> construction_events;
    std::uint64_t next_sequence = 1;
    EventBuffer<CommandResult> command_results;
    std::vector<std::string> city_names;  // names offered for new cities
    std::function<void(const World&)> tick_observer;
    ScriptHost* script_host = nullptr;  // not owned

    // Bit i: step i found its work due in the last tick that moved the clock.
    std::uint32_t worked_steps = 0;

private:
    // Where a waiting order stands in the queue's order.
    struct QueueKey {
        std::uint64_t tick = 0;
        std::uint64_t sequence = 0;
        std::uint32_t slot = 0;  // in `queue_`
        std::uint8_t sender = 0;
    };

    // The rectangle of one island that the construction events of a batch
    // touched.
    struct CoastChange {
        std::uint16_t island = 0;
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = 0;
        std::int32_t y1 = 0;
    };

    // Where each buffer handed to the scripts stood when the events not yet
    // delivered began.
    struct Mark {
        std::uint64_t length = 0;
        std::uint64_t dropped = 0;
    };
    struct Marks {
        Mark construction, houses, game, cities, disasters, volcanoes, islands, ships, military, diplomacy;
    };
    // The copies handed to the scripts; kept so that their memory is reused.
    struct Copies {
        std::vector<ConstructionEvent> construction;
        std::vector<HouseEvent> houses;
        std::vector<GameEvent> game;
        std::vector<CityEvent> cities;
        std::vector<DisasterEvent> disasters;
        std::vector<VolcanoEvent> volcanoes;
        std::vector<IslandEvent> islands;
        std::vector<ShipEvent> ships;
        std::vector<MilitaryEvent> military;
        std::vector<DiplomacyNotice> diplomacy;
    };

    void start();
    void note_marks();
    void hand_events_to_scripts();
    void worked(std::size_t step) { worked_steps |= std::uint32_t{1} << step; }
    std::uint32_t highest_speed() const;
    // Whether a player may act on what carries that owner byte, where the
    // order lets 255 stand for any owner.
    bool acts_for(std::uint8_t sender, std::uint8_t owner) const;
    // Active and either a person or a computer.
    bool seated(std::uint8_t player) const;
    // The message announcing a win: 107 when several people play, else 84.
    std::uint16_t victory_message() const;
    // The success message of the player's mission, 0 without one.
    std::uint16_t mission_message(std::uint8_t player) const;
    // One active player's turn in the players' check; false once the game
    // has ended in it.
    bool check_player(std::uint8_t player, std::uint16_t message);
    // The arch a conqueror earns, or the permission used up at once.
    void credit_conqueror(std::uint8_t by, std::uint8_t defeated);
    // The index of the player's city with the most inhabitants, the first of
    // equal ones.
    std::optional<std::size_t> largest_city(std::uint8_t player) const;
    bool cheat_goods(const CheatOrder& order, Ship* ship, City* city);
    bool cheat_eruption(const CheatOrder& order);
    // What a build order with `blueprint_missing` could not pay stays as
    // blueprints.
    void keep_as_blueprints(const BuildOrder& order, const BuildPlan& plan);
    void cover(const ConstructionEvent& event);
    void note_tower_island(std::uint16_t island);
    std::uint64_t enqueue(std::uint64_t tick, Command&& order);
    // Puts the waiting orders' keys in the order of application.
    void sort_queue();

    static const std::array<StepEntry, kStepCount> kSteps;

    Marks marks_;
    bool marks_pending_ = false;    // events of a paused tick wait for the next one
    bool production_room_ = false;  // the production events' buffer has its full room
    Copies copies_;
    std::vector<Fleet::FetchRequest> yard_requests_;
    std::vector<Military::FetchRequest> castle_requests_;
    std::vector<Logistics::YardDelivery> deliveries_;
    // The queue, not saved: orders not yet applied are lost with the game.
    // The orders stay in their slots, which never move (an order scheduled
    // while another is carried out leaves it where it is); only their keys
    // are put in order, once per application.
    std::deque<Queued> queue_;
    std::vector<std::uint32_t> free_queue_slots_;
    std::vector<QueueKey> queue_keys_;
    std::vector<QueueKey> sorted_keys_;
    bool queue_sorted_ = true;
    // Scratch lists of the queue and of `handle`, kept for their memory.
    std::vector<QueueKey> due_;
    std::vector<std::uint32_t> removed_productions_;
    std::vector<CoastChange> coast_changes_;
    std::vector<std::uint16_t> tower_islands_;
    TownScratch town_scratch_;
    MissionScratch mission_scratch_;
    HouseScratch house_scratch_;
    std::function<bool(std::uint16_t, TilePos)> field_reserved_;
    mutable std::vector<std::uint8_t> hash_buffer_;
    mutable std::vector<std::vector<BlockHash>> hash_cache_;
};

// The share of the building costs given back by demolition and by a paid
// move: all under full refunds, the rules' percentage (at most 100) under
// partial ones, else none.
std::uint32_t refund_percentage(const Rules& rules);
// Moving buildings is switched off.
bool moving_refused(const Rules& rules);

}  // namespace tavro::sim
