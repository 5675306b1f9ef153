#pragma once

// The computer players' engine: it keeps one saved record per computer and
// pirate player (in the ai::State that ComputerPlayers owns), makes and
// re-initialises them from the World, and ticks them every 50 ms of game time
// on timers staggered by player. It changes the World only through orders,
// each through `execute`, as a person's orders go. Its randomness is the
// World's stream 8 and its clock the World's, so every peer decides alike.
//
// Besides the saved state it keeps caches for its rounds; they answer the
// same cold or warm, so a reloaded game decides as the saved one did.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "sim/ai/ai_state.h"
#include "sim/construction/build_plan.h"
#include "sim/orders/command.h"
#include "sim/paths/path_finder.h"
#include "sim/world/city.h"
#include "sim/world/faction.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {
class Simulation;
struct World;
struct Ship;
}  // namespace tavro::sim

namespace tavro::sim::ai {

// A build slot for a content package's building.
struct PackageNeed {};

// The build slots for the content packages' buildings, at most 150.
std::vector<PackageNeed> package_needs(const assets::BuildingTable& buildings);

// Writes one line of the decision log: "[ai PLAYER SECONDSs] ", the message
// by printf's rules, and a line end.
void write_log_line(std::FILE* to, std::uint8_t player, std::uint64_t now_ms, const char* format,
                    std::va_list arguments);

class Engine {
public:
    // The World's soldiers and ships counted once a tick.
    struct Census {
        bool valid = false;  // made in this tick
        std::uint64_t player_count = 0;
        std::uint64_t island_count = 0;
        std::vector<std::uint32_t> soldiers_on;  // player x island_count + island
        std::vector<std::array<std::uint32_t, 4>> soldier_classes;
        std::vector<std::array<std::uint32_t, 4>> aboard_classes;
        std::vector<std::uint32_t> cannons;
        std::vector<std::vector<std::uint32_t>> ships;  // indexes into the World's ships
    };

    // A player's money figures, made once a tick.
    struct BudgetCache {
        bool valid = false;
        std::uint64_t time = 0;
        std::int64_t income = 0;
        std::int64_t outflow = 0;
        std::int64_t reliable = 0;
    };

    struct CartReach {};
    struct SiteCounts {};
    struct AreaScan {};

    // What a site search met, for the decision log only.
    struct SiteTally {
        std::uint32_t sites = 0;
        std::uint32_t by_road = 0;
        std::uint32_t in_reach = 0;
        std::uint32_t both = 0;
        std::int32_t best = 0;
    };

    // The cities of an island that have a defence, at an island revision.
    struct Defences {
        bool valid = false;
        std::uint64_t revision = 0;
        std::array<std::uint8_t, 256> defended{};  // by city number
    };

    // The scans of one city, kept while its island stays unchanged.
    struct CityScans {
        std::uint16_t island = 0;
        std::uint8_t number = 0;
        std::int64_t survey_revision = 0;
        std::vector<GuardPost> survey_cells;
        std::int64_t segment_revision = 0;
        std::vector<Segment> segments;
        std::vector<GuardPost> survey_list;
    };

    // The rules' computers modes.
    static constexpr std::uint8_t kAsTheLevelSays = 0;
    static constexpr std::uint8_t kComputersOff = 1;
    static constexpr std::uint8_t kComputersOn = 2;

    static constexpr std::int32_t kStepGrain = 50;
    static constexpr std::int32_t kStepFloor = -99;
    static constexpr std::int32_t kRecruitPeriod = 6000;
    static constexpr std::int32_t kLogisticsPeriod = 10000;
    static constexpr std::int32_t kDiplomacyPeriod = 30000;
    static constexpr std::int32_t kPiratePeriod = 10000;

    Engine(Simulation& simulation, State& saved);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- the records ---------------------------------------------------------

    // Makes every record anew from the World.
    void reset();
    // Starts one record afresh, keeping what a re-initialisation keeps.
    void init_player(AiPlayer& p);
    // Adds a record for every computer seat that has none.
    void adopt_new_computers();
    // Whether a loaded state fits the World and this engine.
    bool accepts(const State& s) const;

    // --- the tick ------------------------------------------------------------

    void tick(std::uint32_t elapsed);
    // The task step and the city-loss check of a tick.
    void step(AiPlayer& p);
    void check_city_loss(AiPlayer& p);
    // Whether a running colonisation attempt uses the ship.
    bool directs(std::uint32_t ship) const;

    // Halvoria's own computer behaviour (the classic AI); `gifts` marks where
    // it takes the world's gifts, `rivals` is the program's own AI.
    bool classic() const;
    bool gifts() const;
    bool rivals() const;

    // --- the decision log ----------------------------------------------------

    // Whether TAVRO_AI_LOG is set, looked up once.
    static bool logging();
    void log(const AiPlayer& p, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void report(AiPlayer& p);
    void log_supply();

    // Every order of the computer players: the census is counted again after it.
    CommandResult execute(const Command& order);

    // --- queries -------------------------------------------------------------

    // The player's plan of that city, appended when it has none (references
    // to plans taken before may then be invalid).
    CityPlan& plan_of(AiPlayer& p, std::uint16_t island, std::uint8_t number);
    // The plan of the current city, none without one.
    CityPlan* current_plan(AiPlayer& p);
    std::uint32_t own_city_count(std::uint8_t player) const;
    // The city's free land on its island; `share` gets it in percent.
    std::uint32_t free_land(std::uint16_t island, std::uint8_t number, std::uint32_t* share);
    std::vector<Ship*> own_ships(const AiPlayer& p);

    // --- the rounds ----------------------------------------------------------

    void run_task(AiPlayer& p);
    void take_original_jobs(AiPlayer& p);
    void choose_home(AiPlayer& p);
    void plan_strategy(AiPlayer& p);
    void island_controller();
    void diplomacy(AiPlayer& p);
    void pirate_step(AiPlayer& p);
    void city_founded(std::uint16_t island, std::uint8_t number);
    void land_freed(std::uint16_t island);
    void founding_query(std::uint8_t asker, std::uint16_t island);
    void logistics(AiPlayer& p);
    void forget_ships(AiPlayer& p);
    void target_scan(AiPlayer& p);
    void buy_pirate_peace(AiPlayer& p);
    void recruit(AiPlayer& p);

    // --- town building -------------------------------------------------------

    // Gives back what the record's reservation holds.
    void refund(AiPlayer& p);
    // The most cities a computer player may hold.
    std::uint32_t city_limit() const;

    // --- members -------------------------------------------------------------

    Simulation& sim;
    World& world;
    const assets::BuildingTable& buildings;
    State& state;
    Player blank_player;  // stands in for a player the World does not have
    std::array<std::vector<const assets::BuildingType*>, 256> producers_by_ware;
    std::vector<PackageNeed> package_need_list;
    Census world_census;
    std::vector<BudgetCache> budgets;  // by player
    CartReach reach;
    PathFinder finder;
    std::vector<std::uint64_t> colony_plan_stamps;                  // by player
    std::vector<std::array<std::uint64_t, 9>> refusal_log_minutes;  // by player
    std::vector<std::uint8_t> yard_log;                             // by player
    std::vector<std::uint32_t> yard_misses;                         // by player
    std::vector<std::uint32_t> supply_log;                          // by city
    std::int32_t growth_threshold = 0;
    BuildOrder probe_order;
    BuildPlan probe_plan;
    std::vector<std::optional<SiteCounts>> island_sites;  // by island
    std::vector<AreaScan> area_scans;
    std::vector<std::vector<std::uint8_t>> open_water_maps;  // by island
    std::vector<Defences> defences;
    std::vector<CityScans> scans;
    bool in_tick = false;
    std::vector<SiteTally> site_tallies;     // by player
    std::vector<std::uint64_t> next_report;  // by player
    std::vector<std::int32_t> last_need;     // by player
    std::uint32_t first_step_delay = 0;      // ticks by which the first steps are put off
    std::vector<bool> delayed;               // by player: the delay was applied

private:
    std::uint64_t now() const;
    // One draw of the computers' random stream.
    std::uint32_t draw();
    // The World's player, or `blank_player` for an id it does not have.
    const Player& player_of(std::uint8_t id) const;
    bool playing(std::uint8_t id) const;
    // The faction of a player, the first one for an index out of range.
    const Faction& faction_of(const Player& player) const;
    // A new record for a World player.
    void add_record(std::uint8_t id, bool pirate);
    // The tick's turn of a pirate record, and of any other.
    void pirate_turn(AiPlayer& p, std::uint32_t elapsed);
    void computer_turn(AiPlayer& p, std::uint32_t elapsed);
    void count_down(AiPlayer& p, std::uint32_t elapsed);
    void watch_relations(AiPlayer& p);
    bool pirate_owns_anything(std::uint8_t id) const;

    Faction first_faction_;  // stands in when the World has no factions
};

}  // namespace tavro::sim::ai
