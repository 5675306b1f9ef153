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
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/island_file.h"
#include "sim/ai/ai_state.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/package_needs.h"
#include "sim/ai/town/town_types.h"
#include "sim/construction/build_plan.h"
#include "sim/orders/command.h"
#include "sim/paths/path_finder.h"
#include "sim/world/city.h"
#include "sim/world/faction.h"
#include "sim/world/ship.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct FigureTable;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::sim {
class Simulation;
struct ComputerSlot;
struct World;
struct WorldIsland;
struct Ship;
struct Soldier;
struct MapCell;
struct TownScratch;
struct TradeRoute;
struct Target;
struct ComputerSlot;
struct ComputerProducer;
}  // namespace tavro::sim

namespace tavro::sim::ai {

struct SurveyFinds;

// One island cell as the computer players see it: what stands there, whose
// it is, and where the building's origin lies. A growing crop reads as its
// ripe stage.
struct Tile {
    const assets::BuildingType* type = nullptr;
    std::int32_t kind = -1;       // the type's building kind
    std::int32_t prod_kind = -1;  // the type's production kind
    std::uint8_t ware = 0;        // what the type produces
    std::uint8_t input = 0;       // its raw material
    std::uint8_t city = 255;      // the cell's city byte
    std::uint8_t owner = 255;     // the cell's owner byte
    bool at_origin = false;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::uint8_t fertility = 0;  // the type's growth byte / 4
};

// A circle of a town's layout.
struct TownZone {
    bool valid = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t radius = 0;
};

// How a player lays out one of its towns; fixed per player and city.
struct TownStyle {
    std::uint32_t base_size = 6;    // 6 to 9
    std::uint32_t zone_shift = 0;   // 0 to 4
    std::uint32_t road_length = 7;  // 7 to 9: the longest stretch laid at once
    std::uint32_t farm_side = 0;    // 0 to 3
    friend bool operator==(const TownStyle&, const TownStyle&) = default;
};

// The farm search's rule for one tile in ring j, for a farm of the ware;
// the house and market bonuses only in zone mode.
void farm_tile(Acc& acc, const Tile& tile, std::int32_t j, std::uint8_t ware, bool zone_mode);
// The grain farm search's rule for one tile in ring j.
void grain_tile(Acc& acc, const Tile& tile, std::int32_t j, bool zone_mode);

// The style of a city for a player's style seed.
TownStyle town_style(std::uint32_t seed, std::uint16_t island, std::uint8_t number);
// The floor of the square root, found bit pair by bit pair from 2^40 down, so
// that 2^42 and more give 2097151; 0 for 0 and below.
std::uint64_t isqrt32(std::int64_t v);
// How far the middle of the two points lies outside the zone's circle
// (negative inside).
std::int32_t zone_excess(const TownZone& zone, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                         std::int32_t y1);

// What the task on top of a stack runs.
enum class TaskRun : std::uint8_t {
    nothing = 0,
    pop = 1,  // no task: taken off so that no stack sticks
    root = 2,
    settle_area = 3,
    settle_site = 4,
    settle_land = 5,
    develop = 6,
    pirate_develop = 7,
    tutorial_money = 8,  // after taking the develop task off
    roads = 9,
    layout = 10,
    survey = 11,
    kontor_upgrade = 12,
    paving = 13,
    towers = 14,
    abandon = 15,
    pirate_houses = 16,
    claim_land = 17,
    building = 18,  // the build slot of that id
};

// The task of an id for a pirate record or another, in a tutorial or not.
TaskRun task_run(std::uint8_t id, bool pirate, bool tutorial);
// Whether the task needs the current city (and, for a record that is no
// pirate, tidies it first).
bool city_task(std::uint8_t id, bool tutorial);

// A planned spend: paid at once, added to the running costs per minute,
// gained per minute once it delivers after `delivery` minutes.
struct Commitment {
    std::int64_t cost = 0;
    std::int64_t upkeep = 0;
    std::int64_t value = 0;
    std::uint32_t delivery = 0;
};

// The first moment at which a spend would leave too little gold.
enum class BudgetLimit : std::uint8_t { none = 0, now = 1, delivery = 2, horizon = 3 };

// What a player has and earns, in gold and gold a minute, to test spends
// against: the gold must stay above the cushion now, at the spend's
// delivery and at the end of the horizon.
struct Budget {
    std::int64_t cash = 0;
    std::int64_t reserved = 0;  // held back for a colony under way
    std::int64_t income = 0;    // net, the young colonies' gap taken off
    std::int64_t outflow = 0;   // spent a minute, the gap added
    std::int64_t reliable = 0;  // the taxes of the towns that are not short of food
    std::uint32_t horizon = 0;  // minutes
    std::uint32_t cushion_minutes = 0;

    // Minutes of the outflow the reliable taxes do not cover.
    std::int64_t cushion() const;
    // The gold held `minutes` after taking the spend on.
    std::int64_t at(const Commitment& c, std::uint32_t minutes) const;
    BudgetLimit refusal(const Commitment& c) const;
    bool allows(const Commitment& c) const { return refusal(c) == BudgetLimit::none; }
};

// One crop of the colony plan's working list: 255 a colony without a crop.
struct ColonyCandidate {
    std::uint8_t crop = 0;
    bool affordable = false;
    std::int64_t rank = 0;
    friend bool operator==(const ColonyCandidate&, const ColonyCandidate&) = default;
};

// The buildings a colony for a crop needs and how many of each; an entry
// may lack its building (a table without it).
struct ColonyChain {
    struct Entry {
        const assets::BuildingType* type = nullptr;
        std::int64_t count = 0;
    };
    std::array<Entry, 2> entries{};
    std::size_t size = 0;

    void push(const assets::BuildingType* type, std::int64_t count) {
        if (size < entries.size()) entries[size++] = Entry{type, count};
    }
    const Entry* begin() const { return entries.data(); }
    const Entry* end() const { return entries.data() + size; }
};

// The most cities of a computer player by the game's level, 0 to 3.
inline constexpr std::array<std::uint32_t, 4> kCityLimitMost = {6, 8, 10, 12};

// The ware whose want a colony for the crop code serves: tobacco goods,
// spices, alcohol or cocoa; 0 for a crop that gates no ascent.
std::uint8_t gated_ware(std::uint8_t crop);

// A computer player's character, drawn once (AiPlayer::character).
struct Character {
    static constexpr std::uint8_t none = 0, trader = 1, conqueror = 2, expander = 3;
};
// What it works for (AiPlayer::goal).
struct Goal {
    static constexpr std::uint8_t economy = 0, military = 1, gold = 2, land = 3;
};
// How it stands towards another player (AiPlayer::stances): a rival is near,
// threatens it and is weak enough to be fought.
struct Stance {
    static constexpr std::uint8_t neutral = 0, friendly = 1, rival = 2, hostile = 3;
};

// Land units by unit class: infantry, cavalry, musketeers, cannons.
using ArmyCounts = std::array<std::uint32_t, 4>;

// The unit class 0 to 3 of a land unit's figure: Halvoria's sixteen by their
// number, a package's by the kind of its family's first figure; 0 for any
// other. (Upkeep counts the eight classes of `unit_class` instead.)
std::uint8_t unit_class_of(const assets::FigureTable& figures, std::uint32_t figure);

// A place in world tiles.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The wares a city may take by ship, in order of attention; at most 14.
struct WareList {
    static constexpr std::size_t kMost = 14;
    std::array<std::uint8_t, kMost> wares{};
    std::size_t size = 0;

    void push(std::uint8_t ware) {
        if (size < kMost) wares[size++] = ware;
    }
    const std::uint8_t* begin() const { return wares.data(); }
    const std::uint8_t* end() const { return wares.data() + size; }
};

// The wares that the player's supply ships and cart unload at a city: how
// many cargo entries bring each ware.
struct RoutedWares {
    std::array<std::uint32_t, 256> entries{};

    void add(std::uint8_t ware) { ++entries[ware]; }
    std::uint32_t count(std::uint8_t ware) const { return entries[ware]; }
};

// One ware of a supply route: where it comes from and how much of it.
struct SupplyChoice {
    std::uint8_t ware = 0;
    std::size_t source = 0;    // index in the World's cities
    std::uint32_t amount = 0;  // 1/32 t
    bool own_source = false;
    std::uint32_t seconds = 0;  // from the needy city to the source
    bool found = false;
};

// What a spend is for.
enum class Spend : std::uint8_t {
    building = 0,
    ship = 1,
    colony = 2,
    room_colony = 3,
    goal_colony = 4,
    unit = 5,
    tower = 6,
    war = 7,
    army = 8,
};

// The diplomatic steps of a computer player, each one order.
enum class DiplomacyAction : std::uint8_t {
    declare_war = 0,  // ends the peace
    offer_peace = 1,
    accept_peace = 2,
    end_trade = 3,
    offer_trade = 4,
    accept_trade = 5,
    end_alliance = 6,  // or withdraws one's offer
    offer_alliance = 7,
    accept_alliance = 8,
    ask_for_help = 9,  // an ally, against `third`
};

// The order that takes the step from `player` towards `other`.
DiplomacyOrder diplomacy_order(std::uint8_t player, std::uint8_t other, DiplomacyAction action,
                               std::uint8_t third = 255);

// Writes one line of the decision log: "[ai PLAYER SECONDSs] ", the message
// by printf's rules, and a line end.
void write_log_line(std::FILE* to, std::uint8_t player, std::uint64_t now_ms, const char* format,
                    std::va_list arguments);

// The classic computers' gifts: the gold below which a gift comes and its
// amount, and tons of goods, in the order of the balance's computers table.
struct ComputerGifts {
    std::int32_t steady_below = 0;
    std::int32_t steady_money = 0;
    std::int32_t founding_below = 0;
    std::int32_t founding_money = 0;
    std::int32_t founding_bricks = 0;
    std::int32_t subsidy_poor_below = 0;
    std::int32_t subsidy_poor_money = 0;
    std::int32_t subsidy_below = 0;
    std::int32_t subsidy_money = 0;
    std::int32_t subsidy_wood = 0;
    std::int32_t subsidy_tools = 0;
    std::int32_t colony_wood_below = 0;
    std::int32_t colony_wood = 0;
    std::int32_t colony_tools_below = 0;
    std::int32_t colony_tools = 0;
    std::int32_t colony_food_below = 0;
    std::int32_t colony_food = 0;
    std::int32_t colony_bricks_below = 0;
    std::int32_t colony_bricks = 0;
    friend bool operator==(const ComputerGifts&, const ComputerGifts&) = default;
};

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

    // Which markets and Kontors of one city reach each tile of its island
    // by cart (`reached`) and which cover it (`covered`): bit k for the k-th
    // of them in the production list, the 64th and later sharing bit 63.
    struct CartReach {
        std::uint16_t island = 0;
        std::uint8_t city = 0;
        std::uint64_t revision = 0;
        std::uint32_t width = 0;
        std::vector<std::uint64_t> reached;  // row by row
        std::vector<std::uint64_t> covered;
    };
    // The tiles of one class summed over every rectangle from the island's
    // top left corner, so that any window is counted in four reads.
    struct CountTable {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // (width + 1) x (height + 1) row by row: the entry of column x and
        // row y counts the columns 0 to x - 1 of the rows 0 to y - 1.
        std::vector<std::int32_t> sums;
        // The class's tiles in the columns x - r to x + r and rows y - r to
        // y + r, cut to the island; 0 for a window wholly off it.
        std::int32_t window_count(std::int32_t x, std::int32_t y, std::int32_t r) const;
    };
    // An island's site counts, made at an island revision.
    struct SiteCounts {
        std::uint64_t revision = 0;
        CountTable free;  // grass, trees or ruins of no city
        CountTable trees;
        CountTable fish;
        CountTable fishers;  // every tile of a fisher's footprint
    };
    struct CoastTile {
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const CoastTile&, const CoastTile&) = default;
    };
    // An island's town land and coast, made at an island revision (0 in a
    // new record).
    struct AreaScan {
        std::uint64_t revision = 0;
        std::vector<Region> regions;   // in the order the scan found them
        std::int32_t area = 0;         // the regions' cells together
        std::vector<CoastTile> coast;  // coast of no city, row by row
    };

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
        std::optional<std::uint64_t> zone_revision;  // none until the zone is first made
        TownZone zone;
    };

    // The tiles of one island as `tile_of` reads them, row by row, kept
    // while the island stands so that ring scans read each in one step.
    struct IslandTiles {
        std::uint16_t island = 0;
        std::optional<std::uint64_t> revision;  // none until first made
        std::uint32_t width = 0;
        std::vector<Tile> tiles;
    };

    // A house of the city a public building's site is weighed against.
    struct HouseSpot {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint64_t services = 0;
    };

    // Why a shipyard is or is not ordered, built or waited for; the yard log
    // writes each reason's text.
    enum class YardWait : std::uint8_t {
        none = 0,
        builds_one = 1,
        no_home_city = 2,
        ships_enough = 3,
        ship_idle = 4,
        bought_instead = 5,
        yard_not_found = 6,
        money_short = 7,
        order_pending = 8,
        ship_waits = 9,
        survey_first = 10,
        not_in_home_city = 11,
        yard_elsewhere = 12,
        cities_unsurveyed = 13,
        no_weaver = 14,
        attempts_used = 15,
        not_unlocked = 16,
        not_affordable = 17,
    };

    // The operations of the rounds that are still to be written; until then
    // each one only counts its calls here.
    enum class Seam : std::uint8_t {
        continue_colony_load = 0,
        colony_plan,
        need,
        count,
    };

    // The World's random stream of the computer players.
    static constexpr std::size_t kComputerStream = 8;

    // The task ids the task stack names.
    static constexpr std::uint8_t kRootTask = 0;
    static constexpr std::uint8_t kNoTask = 1;
    static constexpr std::uint8_t kSettleArea = 2;
    static constexpr std::uint8_t kSettleSite = 3;
    static constexpr std::uint8_t kSettleLand = 4;
    static constexpr std::uint8_t kDevelop = 5;
    static constexpr std::uint8_t kRoads = 6;
    static constexpr std::uint8_t kLayout = 7;
    static constexpr std::uint8_t kSurvey = 8;
    static constexpr std::uint8_t kKontorUpgrade = 34;
    static constexpr std::uint8_t kPaving = 35;
    static constexpr std::uint8_t kTowers = 44;
    static constexpr std::uint8_t kAbandon = 46;
    static constexpr std::uint8_t kPirateHouses = 51;
    static constexpr std::uint8_t kClaimLand = 61;
    static constexpr std::uint8_t kLastBuildSlotTask = 111;

    // The rules' computers modes.
    static constexpr std::uint8_t kAsTheLevelSays = 0;
    static constexpr std::uint8_t kComputersOff = 1;
    static constexpr std::uint8_t kComputersOn = 2;

    // The land an island must offer a colony, and the step by which the
    // attempt asks for less.
    static constexpr std::int32_t kColonyNeed = 1800;
    static constexpr std::int32_t kPirateColonyNeed = 150;
    static constexpr std::int32_t kLeastNeed = 300;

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
    // The building table's storage was replaced (a package added kinds while
    // the game runs): what the engine derived from it is made again.
    void table_replaced();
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

    // Writes the report of a settled player at most once per half hour.
    void report(AiPlayer& p);
    // The ships brought into each computer city, every 15 ledger periods.
    void log_supply();

    // Every order of the computer players: the census is counted again after it.
    CommandResult execute(const Command& order);
    // Shown every order `execute` carried out or refused, with its result;
    // for a look at what the computers decide.
    std::function<void(const Command&, const CommandResult&)> order_watch;

    // --- queries -------------------------------------------------------------

    // Whether (x, y) lies on the island's grid.
    bool inside(std::uint16_t island, std::int32_t x, std::int32_t y) const;
    // The cell at (x, y); the empty Tile of city and owner 255 off the grid.
    Tile tile(std::uint16_t island, std::int32_t x, std::int32_t y) const;
    Tile tile_of(const MapCell& cell, std::int32_t x, std::int32_t y) const;
    City* current_city(const AiPlayer& p);
    const City* current_city(const AiPlayer& p) const;
    // The home city while the player still owns it.
    City* home_city(const AiPlayer& p);
    const City* home_city(const AiPlayer& p) const;
    // The player's plan of that city, appended when it has none (references
    // to plans taken before may then be invalid).
    CityPlan& plan_of(AiPlayer& p, std::uint16_t island, std::uint8_t number);
    // The plan of the current city, none without one.
    CityPlan* current_plan(AiPlayer& p);
    std::uint32_t own_city_count(std::uint8_t player) const;
    // The residents of the classes from `first_class` up, held at 2^32 - 1.
    std::uint32_t population(const City& city, std::size_t first_class) const;
    // What the residents use of a ware and what the city's workshops make of
    // it, in 1/32 t a minute.
    std::uint32_t demand(const City& city, std::uint8_t ware) const;
    std::uint32_t supply(const City& city, std::uint8_t ware) const;
    // Little food in store and too little made of it.
    bool food_short(const City& city) const;
    // The food in store would not last half an hour at the present shortfall.
    bool food_behind(const City& city) const;
    // The store holds three quarters of its room of the ware or more.
    bool stock_full(const City& city, std::uint8_t ware) const;
    // The width of the city's Kontor, 3 when it has none.
    std::uint32_t kontor_size(const City& city) const;
    // The level (1 to 4) of the city's Kontor, 0 without one.
    std::uint32_t kontor_level(const City& city) const;
    std::uint32_t market_count(const City& city) const;
    std::uint32_t building_count(const City& city) const;
    // The cells of the island that are free for the city (number 255: for a
    // new one), weighed by what lies there; `share` gets them in percent of
    // the grid.
    std::uint32_t free_land(std::uint16_t island, std::uint8_t number, std::uint32_t* share);
    // The player's ship step (0 to 4) by its unlock levels.
    std::uint32_t civ_level(const AiPlayer& p) const;
    bool unlocked(const AiPlayer& p, const assets::BuildingType& type) const;
    // Whether the city's store and the player's gold pay for the building.
    bool affordable(const AiPlayer& p, const City& city, const assets::BuildingType& type) const;
    // The first producer of the ware that uses that raw material, or none.
    const assets::BuildingType* producer(std::uint8_t ware, std::uint8_t raw) const;
    // How surely the crop or deposit is found on the island: 0, 64 or 128.
    std::uint32_t fertility(std::uint16_t island, std::uint8_t ware) const;
    // How many of the six plantation crops surely grow on the island.
    std::uint32_t full_crops(std::uint16_t island) const;
    // A person or a computer of the World's seats.
    bool is_settler(std::uint8_t player) const;
    // The island's size class, 0 to 4.
    std::uint32_t island_size(std::uint16_t island) const;
    std::uint32_t island_region(std::uint16_t island, std::uint32_t count) const;
    // Into the city's store, never beyond its room; nothing is booked.
    void add_goods(City& city, std::uint8_t ware, std::uint32_t amount);
    // Out of the store, booked as used for building; answers what was taken.
    std::uint32_t remove_goods(City& city, std::uint8_t ware, std::uint32_t amount);
    std::uint32_t army_strength(std::uint8_t player) const;
    std::uint32_t total_population(std::uint8_t player) const;
    // Fewer residents than the largest human town count, scaled by the game
    // level, or a smaller army than the largest human one.
    bool behind(const AiPlayer& p) const;
    // The current city was attacked lately or hostile people's soldiers
    // stand on its island.
    bool threatened(const AiPlayer& p) const;
    // The highest change count of the island's blocks; 0 for none.
    std::uint64_t island_revision(std::uint16_t island) const;

    // --- money ---------------------------------------------------------------

    // Taxes less running costs of the player's cities a minute (wrapping).
    std::int32_t civil_income(const AiPlayer& p) const;
    // The player's military upkeep a minute.
    std::int32_t military_cost(const AiPlayer& p) const;
    // Civil income less military upkeep (wrapping).
    std::int32_t net_income(const AiPlayer& p) const;
    // The net income plus the trade balance, held at the i32 limits.
    std::int32_t earned_income(const AiPlayer& p) const;
    // The upkeep a minute one more land unit would add.
    std::uint32_t unit_upkeep_estimate(const AiPlayer& p) const;
    // Every inhabited city of the player earns at least `minimum` a minute.
    bool incomes_ok(const AiPlayer& p, std::int32_t minimum) const;
    // The player must save on running costs.
    bool saving_costs(const AiPlayer& p) const;
    // The gift values of the balance.
    ComputerGifts cheats() const;
    // The own AI's tax rates for the city, set on it directly.
    void tax_rates(AiPlayer& p, City& city);
    // The steady gift: `steady_money` while the gold is below `steady_below`.
    void steady_gift(AiPlayer& p);

    // --- the budget ----------------------------------------------------------

    // The player's money figures; the costly ones made once a tick.
    Budget gold_budget(const AiPlayer& p) const;
    // Gold held back for a colony under way.
    std::int64_t reserved(const AiPlayer& p) const;
    // What a colony is given to start with.
    std::int32_t colony_money(const AiPlayer& p) const;
    // Upkeep, running costs and the goods the towns buy, a minute.
    std::int64_t outflow(const AiPlayer& p) const;
    // The taxes a minute of the towns that are inhabited and not short of food.
    std::int64_t reliable_income(const AiPlayer& p) const;
    // How much worse the young colonies stand than losing the least a
    // colony loses, a minute.
    std::int64_t young_colonies_gap(const AiPlayer& p) const;
    // The taxes a minute of that many residents of the class in the city.
    std::uint64_t class_taxes(const City& city, std::size_t resident_class, std::uint64_t residents) const;
    // Younger than the horizon, by its ledger.
    bool young_colony(const City& city) const;
    // Whether the player's budget takes the spend on; a refusal is logged
    // once a game minute per kind of spend.
    bool can_commit(const AiPlayer& p, const Commitment& commitment, Spend spend) const;
    // What an amount of the ware (1/32 t) costs at the price the player paid
    // lately, else at the base price.
    std::uint64_t price_paid(const AiPlayer& p, std::uint8_t ware, std::uint64_t amount) const;
    // What supplying the ware to the home city would gain a minute by letting
    // its residents ascend.
    std::int64_t gate_value(const AiPlayer& p, std::uint8_t ware) const;
    // Founding a colony for a crop code.
    Commitment colony_commitment(const AiPlayer& p, std::uint8_t crop) const;

    // --- the census and the army ----------------------------------------------

    // The counts of this tick, made on first use; none outside the tick. Not
    // to be kept across an order.
    const Census* census() const;
    // The player's usable ships: not sunk, no free trader, no cart.
    std::vector<Ship*> own_ships(const AiPlayer& p) const;
    // The player's land units: standing, in training and aboard.
    ArmyCounts army_counts(std::uint8_t player) const;
    // The damage one unit of each class deals a second.
    ArmyCounts unit_weights() const;
    // Counts times weights, held at 2^32 - 1.
    std::uint32_t weighted_army(std::uint8_t player) const;
    // The weighted strength the player aims for.
    std::uint32_t army_target(const AiPlayer& p) const;
    // The part of the aim that comes from its people and from the other
    // computers' armies.
    std::uint32_t rival_army_target(const AiPlayer& p) const;
    // Whether a is at least as strong as b, cannons counted.
    bool stronger(std::uint8_t a, std::uint8_t b) const;
    // The player's soldiers standing on the island (not healing inside).
    std::uint32_t soldiers_on_island(std::uint8_t player, std::uint16_t island) const;
    // At most `limit` of the player's soldiers standing near the city's Kontor.
    std::vector<Soldier*> soldiers_near(std::uint8_t player, const City& city, std::int32_t radius,
                                        std::size_t limit) const;
    // The holds that carry land units, usable or not.
    std::uint32_t soldiers_aboard(const Ship& ship) const;
    // The empty usable holds.
    std::uint32_t free_holds(const Ship& ship) const;

    // --- places and voyages --------------------------------------------------

    // The city's Kontor in world tiles, else its island's centre.
    Point city_point(const City& city) const;
    Point island_point(const WorldIsland& island) const;
    // How long the player's ships sail from a to b, with a quarter added;
    // at most 1,000,000 s.
    std::uint32_t sail_seconds(const AiPlayer& p, Point a, Point b) const;

    // --- supply planning -----------------------------------------------------
    //
    // Amounts in 1/32 t, rates in 1/32 t a minute; an urgency is how long a
    // stock lasts in 1/256 minute, all ones for a ware the city does not need.

    static constexpr std::uint64_t kNotNeeded = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::uint64_t kTenMinutes = 2560;

    // The city in the World's list that the ware is best fetched from for a
    // city of that island, with the price paid there (0 for an own city).
    std::optional<std::size_t> supply_source(const AiPlayer& p, std::uint16_t island, std::uint8_t ware,
                                             std::uint16_t& price, const City* needy) const;
    // What the player's other supply ships (not `ship`) and its cart on the
    // island unload at the city.
    RoutedWares routed_wares(const AiPlayer& p, std::uint32_t ship, const City& city) const;
    // Adds the wares the route unloads at the target, at every stop without one.
    static void unloaded_wares(const TradeRoute& route, RoutedWares& list, const Target* target);
    // What an own city can give of the ware, keeping `keep`; `strict` for
    // the home city, which keeps what its people eat.
    std::uint32_t own_spare(const City& city, std::uint8_t ware, std::uint32_t keep, bool strict) const;
    // What can be fetched of the ware at another player's city.
    std::uint32_t partner_spare(const AiPlayer& p, const City& city, std::uint8_t ware) const;
    // The wares the city may take by ship, and the stock level below which
    // one counts as short.
    WareList supply_wares(const AiPlayer& p, const City& city, std::uint32_t& threshold) const;
    std::uint64_t supply_urgency(const City& city, std::uint8_t ware, std::uint32_t threshold) const;
    // What one supply ship carries.
    std::uint32_t supply_load(const AiPlayer& p) const;
    // The ships (1 to 4) one supply of the ware from the source city needs.
    std::uint32_t supply_ships_for(const AiPlayer& p, const City& needy, std::uint8_t ware,
                                   std::size_t source, std::uint32_t seconds) const;
    // The urgency of the first ware (ware 0: of any) the city needs and can
    // get; kNotNeeded when none.
    std::uint64_t supply_need(const AiPlayer& p, const City& city, std::uint8_t ware) const;
    // Some city of the player has food for less than ten minutes that a
    // source could bring.
    bool food_runs_out(const AiPlayer& p) const;
    // The threshold and one more for every ten minutes of the voyage, at
    // most four in all.
    static std::uint32_t supply_buffer(std::uint32_t threshold, std::uint32_t seconds);
    // The ships supply runs would take, 0 to 8.
    std::uint32_t supply_ships_wanted(const AiPlayer& p, const City& home) const;

    // --- ships ---------------------------------------------------------------

    // Afloat, no free trader and no cart: the ships the rounds count.
    static bool usable_ship(const Ship& ship);
    // The figure type of the ship, none for a figure the table lacks.
    const assets::FigureType* ship_type(const Ship& ship) const;
    // The ship's condition in 128ths; 128 undamaged.
    std::uint32_t health128(const Ship& ship) const;
    // The ship lies in reach of the city's Kontor.
    bool ship_at_city(const Ship& ship, const City& city) const;
    // Free for a new job; makes the ship's note.
    bool ship_idle(AiPlayer& p, const Ship& ship);
    void send_to_city(AiPlayer& p, Ship& ship, const City& city);
    void stop_ship(AiPlayer& p, Ship& ship);
    // Gives the ship or cart a route of these stops, run once, through the
    // orders a person gives: every stop cleared, each stop and its entries
    // with a ware set, the route marked to run once and started. A cart's
    // orders carry the once mark in every edit.
    void send_route(AiPlayer& p, std::uint32_t ship, std::span<const RouteStop> stops,
                    bool once_in_every_edit);
    // Mounts one cannon from the city's stock, outside the orders.
    void arm_one(City& city, Ship& ship);
    // Gives up a colony load that waits ten minutes or more.
    void colony_load_timeout(AiPlayer& p);
    // A pirate ship lies within 24 tiles on both axes.
    bool pirate_near(const Ship& ship) const;

    // --- logistics -----------------------------------------------------------

    // Repairs and arms ships at the player's shipyard; true while damaged
    // ships are left to it.
    bool yard_service(AiPlayer& p);
    // Sends the cities' trade carts to sellers on their islands.
    void cart_supply(AiPlayer& p);
    // The ship for the supply route, none without one.
    Ship* pick_logistics_ship(AiPlayer& p, bool repair);
    // The city to supply; the home city when no other qualifies.
    City& supply_destination(AiPlayer& p, City& home);
    // Up to two wares for the city on a route of two to four stops, run once;
    // true when a route was made and started.
    bool home_supply_route(AiPlayer& p, Ship& ship, City& destination);
    // Steps the ships' naval missions.
    void missions(AiPlayer& p);
    // How many ships the player wants in all and as patrols per city.
    void update_fleet_target(AiPlayer& p);
    // Buys a ship another settler at peace offers at no more than its
    // value; true when one was bought.
    bool buy_ship(AiPlayer& p);
    // A player without any ship buys the cheapest one offered.
    void buy_first_ship(AiPlayer& p);
    // Orders a ship at the player's shipyard, or offers a ship idling there
    // for sale.
    void order_ship(AiPlayer& p);
    // Sends one free ship to look at the nearest island whose crops the
    // player does not know.
    void scout(AiPlayer& p);
    // The player's ships whose patrol runs round the island.
    std::uint32_t patrols(AiPlayer& p, std::uint16_t island);
    // Calls back the patrols that are over and picks the ship for a new one.
    Ship* pick_patrol_ship(AiPlayer& p, bool repair);
    // A repeating route round the island's four corners, for some legs.
    void patrol_route(AiPlayer& p, Ship& ship, std::uint16_t island);
    // Puts one ship that has no job on a patrol round the home island.
    void guard_idle_ship(AiPlayer& p, bool repair);

    // --- strategy ------------------------------------------------------------

    // Weighted army and cannons.
    std::uint32_t strength(std::uint8_t player) const;
    // The strength as a threat: a person's weighs more at the higher levels.
    std::uint32_t threat_of(std::uint8_t player) const;
    std::uint8_t stance_of(const AiPlayer& p, std::uint8_t other) const;
    // The army aimed at, in percent of the usual one.
    std::uint32_t army_percent(const AiPlayer& p) const;
    // Whether the player arms for a war.
    bool war_economy(const AiPlayer& p) const;

    // --- war, alliances and diplomacy ----------------------------------------

    // Gold a minute the player may spend on its army, and on arming for a war.
    std::int32_t army_budget(const AiPlayer& p) const;
    std::int32_t arming_budget(const AiPlayer& p) const;
    // How a war on the player goes: its residents and 50 for each city.
    std::uint32_t war_measure(std::uint8_t player) const;
    // Whether the player's home city is fed and clothed for a war, and its
    // gold lasts.
    bool war_supplied(const AiPlayer& p) const;
    void start_war(AiPlayer& p, std::uint8_t target);
    void end_war(AiPlayer& p, const char* reason);
    // The events player a remembers about b, as "type:value" items; "none".
    std::string event_text(std::uint8_t a, std::uint8_t b) const;
    // Issues the step as the player's order.
    void act(const AiPlayer& p, std::uint8_t other, DiplomacyAction action, std::uint8_t third = 255);
    // The island the watch looks at next, none when no island is due.
    std::optional<std::uint16_t> next_watched_island();
    // Whether anybody fought on the island, and whether somebody engaged.
    struct WatchLook {
        bool fought = false;
        bool engaged = false;
    };
    WatchLook watch_island(std::uint16_t island);
    void schedule_look(std::uint16_t island, WatchLook look);
    // The pirate player: the highest seat of the pirates' faction, 255 none.
    std::uint8_t pirate_player() const;

    // --- founding and site bookkeeping ---------------------------------------

    // The player's tally, the list grown to it when needed.
    SiteTally& site_tally(const AiPlayer& p);
    // Counts a tried site while the decision log is on.
    void tally_site(const AiPlayer& p, bool by_road, bool in_reach, std::int32_t score);
    // Explains in the decision log why no site was found.
    void log_no_site(const AiPlayer& p, std::uint32_t building);

    // --- founding and abandoning a city ----------------------------------------

    // What every tile of one Kontor site search shares: the search box
    // (island tiles, inclusive), the rows and columns tried round a coast
    // tile, and the tests' limits.
    struct SiteRules {
        std::uint16_t island = 0;
        const assets::BuildingType* kontor = nullptr;
        const SiteCounts* counts = nullptr;
        bool established = false;
        bool fisher_wanted = false;
        std::uint8_t deposit_ware = 0;  // a free deposit of it near the site scores, 0 none
        std::int64_t x0 = 0;
        std::int64_t y0 = 0;
        std::int64_t x1 = 0;
        std::int64_t y1 = 0;
        std::int32_t reach = 2;
        std::int32_t lead = 0;
        int least_run = 21;
    };
    // A Kontor placement the construction check made of a tile.
    struct SiteChoice {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t rotation = 0;
        std::int64_t score = 0;
    };
    // What one step of taking a city apart met and removed.
    struct AbandonStep {
        std::uint32_t candidates = 0;
        std::uint32_t demolished = 0;
    };
    // The region with the most cells, marked as tried; none when it has at
    // most a quarter of the land asked for.
    std::optional<Region> best_region(AiPlayer& p);
    // More than one city, or one with 1200 first-class residents.
    bool established(const AiPlayer& p) const;
    SiteRules site_rules(const AiPlayer& p, std::uint16_t island, const Region& region,
                         const assets::BuildingType& kontor, const SiteCounts& counts);
    // The best site round the coast tiles in the box, none without one.
    std::optional<SiteChoice> choose_site(const AiPlayer& p, const SiteRules& rules);
    // The Kontor tried at the tile: its placement and score when it passes.
    std::optional<SiteChoice> test_site(const AiPlayer& p, const SiteRules& rules, std::int32_t x,
                                        std::int32_t y);
    // The construction check's placement, when only costs are missing.
    std::optional<SiteChoice> kontor_placement(const AiPlayer& p, const SiteRules& rules, std::int32_t x,
                                               std::int32_t y) const;
    // Sea begins within three cells in front of the footprint (the
    // rotation's side) and reaches the island's rectangle without land.
    bool open_sea_ahead(std::uint16_t island, std::int32_t x, std::int32_t y, std::uint32_t width,
                        std::uint32_t height, std::uint8_t rotation) const;
    // A road could run far enough inland from behind the Kontor.
    bool room_behind(const SiteRules& rules, const SiteChoice& site) const;
    bool forest_near(const SiteRules& rules, std::int32_t x, std::int32_t y) const;
    std::int64_t site_score(const SiteRules& rules, std::int32_t x, std::int32_t y) const;
    void send_settler(AiPlayer& p);
    // Sends the ship and marks it as sailing, whether the order was taken or not.
    void sail_to_site(AiPlayer& p, std::uint32_t ship, const Target& target);
    // A city on the island that keeps the player from landing.
    bool landing_blocked(const AiPlayer& p, std::uint16_t island, std::uint32_t land) const;
    // The ship lies within the landing circle round the site.
    bool land_ship(const AiPlayer& p, const Ship& ship) const;
    // Orders the Kontor paid from the ship and takes the new city up.
    void found_city(AiPlayer& p, Ship& ship);
    void founding_gift(AiPlayer& p);
    void take_up_founded(AiPlayer& p, Ship& ship, const City& founded);
    // Sends the ship again, or gives the island up when no approach is left.
    void approach_site(AiPlayer& p, Ship& ship);
    void site_unreachable(AiPlayer& p);
    // Demolishes up to 25 of the current city's buildings, the Kontor kept.
    AbandonStep abandon_step(AiPlayer& p);
    // The site search's marks, reused from search to search.
    std::vector<std::uint8_t> tested_tiles;

    // --- the army's orders ---------------------------------------------------

    // Ends a ship's naval mission.
    void mission_end(AiPlayer& p, Ship& ship, ShipNote& note);
    // The players the player's soldiers on the island would fight.
    std::vector<std::uint8_t> island_enemies(const AiPlayer& p, std::uint16_t island) const;
    // Keeps the player's soldiers on the island in order in peace.
    void peacetime_orders(AiPlayer& p, std::uint16_t island);
    // Defends against or attacks the enemies on the island; true when it acted.
    bool defend(AiPlayer& p, std::uint16_t island, const std::vector<std::uint8_t>& enemies);
    bool attack_orders(AiPlayer& p, std::uint16_t island, const std::vector<std::uint8_t>& enemies);
    // An attack order of the player's own AI on the enemy soldier, without units yet.
    SoldierOrder soldier_attack(const AiPlayer& p, const Soldier& enemy) const;

    // --- the task stack ------------------------------------------------------

    // The top id, 0 (root) for an empty stack.
    static std::uint8_t top(const AiPlayer& p);
    static void pop(AiPlayer& p);
    // Pushes an id not yet on the stack; an unforced push uses one unit of
    // the push budget. False when nothing was pushed.
    static bool push(AiPlayer& p, std::uint8_t id, bool forced);
    static void clear_stack(AiPlayer& p);
    // Runs the top task.
    void run_task(AiPlayer& p);
    // What comes next when the stack is empty.
    void root(AiPlayer& p);
    // Whether the current city exists and is the player's; with `drop` a lost
    // city gives back the reservation and empties the stack.
    bool city_valid(AiPlayer& p, bool drop);
    void slot_built(AiPlayer& p, std::uint8_t slot);
    void slot_ok(AiPlayer& p, std::uint8_t slot);
    // 2 or more when the slot is given up in the current city, else 0.
    std::uint16_t slot_fail(AiPlayer& p, std::uint8_t slot);
    // Whether any city has the slot built: -1 until every city is surveyed.
    static std::int32_t slot_present(const AiPlayer& p, std::uint8_t slot);
    // Turns the jobs of the player's ships carried over from a Halvoria file
    // into ship notes.
    void take_original_jobs(AiPlayer& p);
    // Chooses the home city, and sets the cursor so that it comes up next.
    void choose_home(AiPlayer& p);
    // The note of a ship, made on first use; valid until the next note is
    // made or the notes are tidied.
    static ShipNote& note(AiPlayer& p, std::uint32_t ship);

    // --- town segments and style ---------------------------------------------

    // The cache of one city, appended on first use (a reference valid until
    // the next append).
    CityScans& city_scans(std::uint16_t island, std::uint8_t number);
    // The straight road stretches of the current city, scanned again only
    // when its island changed.
    void build_segments(AiPlayer& p);
    // The style of the current city; draws the player's seed on first use.
    TownStyle town_style_of(AiPlayer& p);

    // --- the rounds ----------------------------------------------------------

    // Draws the character once, sets the stances, lets the war and alliance
    // plans act and chooses the goal.
    void plan_strategy(AiPlayer& p);
    // The war and alliance plans and the giving up of a city in debt.
    void war_plan(AiPlayer& p, bool debt);
    void alliances(AiPlayer& p, std::uint64_t until_next, bool debt);
    void restructure(AiPlayer& p);
    void island_controller();
    void diplomacy(AiPlayer& p);
    void pirate_step(AiPlayer& p);
    void city_founded(std::uint16_t island, std::uint8_t number);
    void land_freed(std::uint16_t island);
    void founding_query(std::uint8_t asker, std::uint16_t island);
    void logistics(AiPlayer& p);
    void forget_ships(AiPlayer& p);
    void target_scan(AiPlayer& p);
    // The island cells the soldiers can walk to, one byte each.
    std::vector<std::uint8_t> land_reach(std::uint8_t player, std::uint16_t island,
                                         const std::vector<std::uint32_t>& ids) const;
    // Narrows the goals (origin cells of the city's buildings) to those the
    // soldiers reach, else to the first building on the cheapest way in.
    void reachable_goals(const AiPlayer& p, std::uint16_t island, const City& city,
                         const std::vector<std::uint32_t>& ids,
                         std::vector<std::pair<std::int32_t, std::int32_t>>& goals) const;
    std::optional<std::pair<std::int32_t, std::int32_t>> way_in(
        const AiPlayer& p, std::uint16_t island, const City& city, const std::vector<std::uint8_t>& reach,
        const std::vector<std::int16_t>& owners) const;
    // Whether the city has no market, Kontor or watch tower on its island;
    // the island's table is made again after its tiles changed.
    bool defenceless(std::uint16_t island, std::uint8_t city);
    // Whether a peace treaty between the two is in force; a player the World
    // does not have keeps peace.
    bool at_peace(std::uint8_t a, std::uint8_t b) const;
    bool attack_ok(AiPlayer& p, const City& city);
    // Has the best armed ship board soldiers at home for an attack on the city.
    void start_attack(AiPlayer& p, const City& city);
    // Sends an armed ship to raid the city's Kontor.
    void raid_outpost(AiPlayer& p, const City& city);
    void buy_pirate_peace(AiPlayer& p);
    void recruit(AiPlayer& p);
    // Queues one unit of the family (its first figure) in the castle; true
    // when the order was accepted.
    bool queue_unit(AiPlayer& p, const CastleEntry& castle, std::uint32_t family);
    // The next guard post of the city, a market or the shipyard in turn.
    bool guard_post(AiPlayer& p, City& city, CityPlan& plan, std::int32_t& x, std::int32_t& y, bool& is_yard);
    // Sends the spare soldiers near the city to the post.
    void guard(AiPlayer& p, City& city, std::int32_t x, std::int32_t y, std::uint32_t posts, bool keep_eight);
    // Has a stone tower built beside the building at (x, y).
    bool market_tower(AiPlayer& p, City& city, std::int32_t x, std::int32_t y);
    // The ship that best carries soldiers from the place, if any.
    Ship* best_armed_ship(AiPlayer& p, const Target& from);
    // Sends the ship to the target with a naval mission and its value.
    void ship_send(AiPlayer& p, Ship& ship, const Target& target, std::uint8_t mission, std::uint32_t value);
    // Sends up to n of the player's soldiers near the city aboard the ship.
    void board(AiPlayer& p, Ship& ship, const City& city, std::uint32_t n);
    // Chooses the beach an attack lands on and sends the ship there.
    void plan_landing(AiPlayer& p, Ship& ship, ShipNote& note);
    // Whether the type may stand with its top-left corner at (x, y) over w by
    // h tiles of the current city's island: the check a person's build tool
    // makes, where lacking only money or materials still counts as a site.
    bool can_place(const AiPlayer& p, const assets::BuildingType& type, std::int32_t x, std::int32_t y,
                   std::int32_t w, std::int32_t h) const;
    // Issues the items as one build order of the player on the current
    // city's island; the number the order placed.
    std::uint64_t build(AiPlayer& p, std::vector<BuildItem> items, bool flag);
    // Whether the player knows of the island: it saw or explored it or has
    // a city there (always with the classic AI).
    bool knows_island(const AiPlayer& p, std::uint16_t island) const;
    // Whether the player knows what grows on the island: it explored it or
    // has a city there (always with the classic AI).
    bool knows_crops(const AiPlayer& p, std::uint16_t island) const;
    // No city on the island belongs to the player or to a settler with
    // fewer than three cities.
    bool island_allowed(const AiPlayer& p, std::uint16_t island) const;
    // Improves `best` (a squared distance, negative for none yet) and
    // `target` with the sailable border cell of the island's rectangle
    // nearest to the ship; true when it did.
    bool rim_goal(const Ship& ship, std::uint16_t island, std::int64_t& best, Target& target) const;
    // The settling ship, else the player's first ship, which becomes it; none
    // without a ship.
    Ship* explorer(AiPlayer& p);
    // The ware a colony should secure for the player's goal: 3 gold, 2 iron
    // ore or 0.
    std::uint8_t goal_crop(const AiPlayer& p) const;
    // The island has a deposit of the ware that is not used up and whose
    // tile no city holds.
    bool free_deposit(std::uint16_t island, std::uint8_t ware) const;
    // The island may be settled for a free deposit of the colony's goal ware
    // although small rivals live there.
    bool island_contested(const AiPlayer& p, std::uint16_t island) const;
    // The player gave up a city on the island within the last 45 minutes;
    // older entries leave the list first.
    bool left_lately(AiPlayer& p, std::uint16_t island);
    // The settling ship is busy, or has just been ordered to explore the
    // island it lies at.
    bool exploring(AiPlayer& p);
    // Sends the settling ship towards the nearest island worth exploring;
    // true when the order was accepted.
    bool explore_next(AiPlayer& p);
    // The sailable cell nearest to the island tile, else the tile itself, as a map cell.
    Target water_near(std::uint16_t island, std::int32_t x, std::int32_t y) const;
    // The develop task of a pirate record.
    void pirate_develop(AiPlayer& p);

    // --- town building -------------------------------------------------------

    // Gives back what the record's reservation holds.
    void refund(AiPlayer& p);
    // Pushes the task and starts its site search; false when nothing was pushed.
    bool plan_building(AiPlayer& p, std::uint8_t task, const assets::BuildingType& type, std::uint8_t slot,
                       bool forced, bool from_start);
    // Holds back the type's costs and `extra` gold for the current city.
    void reserve(AiPlayer& p, const assets::BuildingType& type, std::int64_t extra);
    // How many buildings of the slot its source slot's buildings keep busy;
    // 4294967295 for no limit.
    std::uint32_t processors_fed(const City& city, const CityPlan& plan, const ComputerSlot& slot) const;
    // The slot of the first package need that makes the ware.
    std::optional<std::uint8_t> package_slot(std::uint8_t ware) const;
    // Plans the first package building the city's demand wants; true when it did.
    bool package_chains(AiPlayer& p, City& city, CityPlan& plan);
    bool package_need(AiPlayer& p, City& city, CityPlan& plan, const PackageNeed& need, std::uint32_t wanted);
    bool package_order(AiPlayer& p, City& city, CityPlan& plan, std::uint8_t ware, std::uint32_t wanted);
    // The most cities a computer player may hold.
    std::uint32_t city_limit() const;
    // The tasks of the stack; each one pops itself when done.
    void task_settle_area(AiPlayer& p);
    void task_settle_site(AiPlayer& p);
    void task_settle_land(AiPlayer& p);
    void task_develop(AiPlayer& p);
    void task_roads(AiPlayer& p);
    void task_paving(AiPlayer& p);
    void task_kontor_upgrade(AiPlayer& p);
    void task_layout(AiPlayer& p);
    void task_survey(AiPlayer& p);
    void task_towers(AiPlayer& p);
    void task_abandon(AiPlayer& p);
    void task_pirate_houses(AiPlayer& p);
    void task_claim_land(AiPlayer& p);
    // The task of a build slot: builds its building.
    void task_building(AiPlayer& p, std::uint8_t slot);
    // The slot build tasks; each advances its site search by one step and,
    // once it has finished, builds at the best site.
    void task_farm(AiPlayer& p, std::uint8_t id);
    void task_workshop(AiPlayer& p);
    void task_public(AiPlayer& p, std::uint8_t id);
    void task_houses(AiPlayer& p);
    void task_market(AiPlayer& p);
    void task_military(AiPlayer& p);
    void task_denkmal(AiPlayer& p);
    void task_mine(AiPlayer& p);
    void task_fisher(AiPlayer& p);
    void task_shipyard(AiPlayer& p);
    void task_shipyard_upgrade(AiPlayer& p);
    // A farm site reached by a path search when food runs short.
    bool farm_by_path(AiPlayer& p, const assets::BuildingType& type, bool grain);
    // Claims land for the fields of a farm slot that found no site.
    bool claim_fields(AiPlayer& p, std::uint8_t slot);
    // The steps every slot task shares: false while the search goes on,
    // else the task is popped and its reservation given back; then the
    // counters and the log line of a build or a refused one.
    bool finish_search(AiPlayer& p, bool finished);
    void record_result(AiPlayer& p, std::uint8_t slot, bool built, std::uint32_t building, std::int32_t x,
                       std::int32_t y);
    // A failed search of the slot; the road task follows while the slot is
    // not given up.
    void no_site(AiPlayer& p, std::uint8_t slot, bool roads);
    // The market's counters start afresh after other buildings went up.
    void market_cleared(AiPlayer& p);
    // After a new house: a young town's stage timed anew, and the public
    // buildings that do not reach it asked for again.
    void house_follow_up(AiPlayer& p);
    // Plaza on the open cells round a new castle.
    void castle_plaza(AiPlayer& p);
    // A tutorial's computer gets its money in place of the develop task.
    void tutorial_money(AiPlayer& p);
    // Tidies the current city before a task runs.
    void sweep(AiPlayer& p);
    // What one sweep gathers: the build items and the demolitions issued.
    struct SweepTally {
        std::vector<BuildItem> items;
        std::uint32_t demolitions = 0;
        bool walls = false;
        bool hostile = false;
    };
    // The sweep's rules for the building whose origin is (x, y).
    void sweep_building(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y,
                        SweepTally& tally);
    // Keeps, fills, moves or pulls down a farm after its fields and road.
    void check_farm(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y,
                    SweepTally& tally);
    // Orders the Kontor again at the level the plan reached.
    void kontor_restore(AiPlayer& p);
    // Whether the cell is sea joined to the island map's edge.
    bool open_water(std::uint16_t island, int x, int y);
    // The cells a road could take straight on from (x, y): ground, roads,
    // walls and bridges of the city or of none, one river tile at a time; 0
    // for fewer than 2, at most 64.
    int free_run(std::uint16_t island, std::uint8_t city, int x, int y, std::uint8_t direction) const;
    // The field ground of the city or of none in the square of radius r.
    int open_land(std::uint16_t island, std::uint8_t city, int x, int y, int r) const;
    // --- coast and mountain walks -------------------------------------------

    // A walk result that met no coast or slope.
    static constexpr std::uint32_t kNoWalk = 0xFFFFFFFF;
    // The straight walk over the city's open ground (and a road just
    // behind the start) to the coast: the cells counted, the coast cell in
    // out_x, out_y; with `water_ahead` water must lie one or two cells on.
    std::uint32_t coast_walk(AiPlayer& p, int x, int y, std::uint8_t direction, int* out_x, int* out_y,
                             bool water_ahead);
    // The straight walk over the city's land to a slope in front of rock:
    // the cells passed, the slope in out_x, out_y. With `deposit` the rock
    // must carry a deposit of the ware; `mark` makes it known to the player
    // and chooses the ore mine's type into the search.
    std::uint32_t mountain_walk(AiPlayer& p, int x, int y, std::uint8_t direction, std::uint8_t ware,
                                int* out_x, int* out_y, int max_steps, bool deposit, bool mark);
    // The market in reach, the fish and a rival fisher round a coast cell.
    FisherSite fisher_site(AiPlayer& p, int x, int y);
    // A walk over open ground from the city's roads to a beach a fisher
    // fits; its road (from the road net out) appended to `road`.
    bool fisher_path(AiPlayer& p, const assets::BuildingType& fisher, std::vector<BuildItem>& road);
    // Whether a carrier of the yard at that place reaches a store of the city.
    bool yard_reaches(const AiPlayer& p, const assets::BuildingType& yard, int x, int y,
                      std::uint8_t rotation);
    // The step-wise fisher and shipyard site searches: true when finished.
    bool search_fisher(AiPlayer& p);
    bool search_shipyard(AiPlayer& p);
    // Joins the own AI's building at (x, y) to the road net.
    void join_yard(AiPlayer& p, int x, int y);
    // The steps of the searches and tasks above: the three probes from the
    // walk position; the yard corners tried round a coast cell, true when
    // one passed the construction check and the sea test; the small yard
    // pulled down for the large one, true when it was.
    bool mine_probe(AiPlayer& p, std::uint8_t ware, std::uint8_t direction);
    bool yard_candidates(AiPlayer& p, const assets::BuildingType& yard, int cx, int cy,
                         std::uint8_t direction, std::uint32_t steps);
    bool replace_small_yard(AiPlayer& p, const assets::BuildingType& yard);
    // The construction check of one item of the player in its city, in the
    // scratch order and plan; none when the plan would build elsewhere.
    const PlannedBuild* plan_item(const AiPlayer& p, std::uint32_t id, int x, int y, std::uint8_t rotation,
                                  bool face_road) const;
    // Counts the building whose origin is the cell into the plan; false for
    // a cell the survey does not look at.
    bool survey_tile(AiPlayer& p, const City& city, CityPlan& plan, std::uint32_t x, std::uint32_t y,
                     SurveyFinds& finds);
    // Pulls the producer down when the city has more of its kind than it
    // needs and keeping it costs more than it is worth; true when it went.
    bool demolish_surplus(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y);
    // Schedules the farm to move; true when it is or was scheduled.
    bool move_farm_later(AiPlayer& p, const City& city, CityPlan& plan, const Tile& t, int x, int y);
    // Starts the site search that moves the plan's farm; true when it did.
    bool relocate_farm(AiPlayer& p, const City& city, CityPlan& plan);
    // Some active person is at war with the player.
    bool at_war_with_a_human(const AiPlayer& p) const;
    // The wall piece or gate the sweep's cell needs, none without one.
    std::optional<BuildItem> wall_item(AiPlayer& p, const City& city, const Tile& t, int x, int y,
                                       bool hostile);
    // The wall piece at (x, y) is not needed.
    bool inner_wall(AiPlayer& p, int x, int y);
    // What the wall probe gathers over n rings round a cell of the current
    // island: the cell lies on the city's edge (border), other cities or
    // their beaches lie near (foreign), and the land and sea close by.
    struct WallProbe {
        bool border = false;
        bool foreign = false;
        std::int32_t land = 0;
        std::int32_t sea = 0;
    };
    WallProbe probe_rings(const AiPlayer& p, int x, int y, int n) const;
    // The gate a wall or road cell between two road ends takes, none without one.
    std::optional<BuildItem> gate_item(const AiPlayer& p, int x, int y) const;
    bool ore_running_out(const AiPlayer& p) const;
    // Picks the island of the running colonisation attempt, at most one pass
    // over the islands a call, and pushes the settle-area task for it; a
    // pass without one asks for less, then for no crop, then gives up.
    void pick_island(AiPlayer& p);
    // Its steps: the pirate's search for a nest island; the islands in the
    // order the search walks them, sorted afresh into `island_ranks` (by
    // distance from the home city, then by number); the tests an island must
    // pass; the end of a pass without a choice.
    void pirate_pass(AiPlayer& p);
    const std::vector<std::pair<std::int64_t, std::uint16_t>>& island_order(const AiPlayer& p);
    bool island_fits(AiPlayer& p, std::uint16_t island, bool goal_match);
    void end_pass(AiPlayer& p);
    // The world's money and goods gift, n times where the world allows gifts.
    void subsidy(AiPlayer& p, std::int32_t n);
    // Tops up the settling ship's wood, tools, food and bricks for free; a
    // settler that carried food or bricks already gets no bricks.
    void free_colony_cargo(AiPlayer& p, Ship& ship, bool settler);

    // --- area scans and site counts ----------------------------------------------

    // The island's area scan, made again when the island changed since.
    AreaScan& area_scan(std::uint16_t island);
    // Fills the scan's regions, area and coast from the island's tiles; the
    // revision is left to the caller.
    void scan_area(std::uint16_t island, AreaScan& scan) const;
    // The island's site counts, made again when the island changed since.
    // The reference holds until the World gains an island.
    const SiteCounts& site_counts(std::uint16_t island);
    // A fisher on the coast tile (x, y) would have enough fish to itself.
    static bool fisher_spot(const SiteCounts& counts, int x, int y);
    // Some coast tile of the island within 6 tiles of (x, y) is a fisher spot.
    bool fisher_room(std::uint16_t island, const SiteCounts& counts, int x, int y);
    // --- site searches ---------------------------------------------------------

    // Starts a site search for the type for a slot of the current city, its
    // walk at the first segment's start or end.
    void start_search(AiPlayer& p, const assets::BuildingType& type, std::uint8_t slot, bool from_start);
    // One step back along the segments; false once past the last one.
    bool advance_cursor(AiPlayer& p, std::int32_t min_steps);
    // The built-up circle of the current city; never null, invalid when the
    // city has no Kontor or fewer than 12 houses.
    const TownZone* town_zone(AiPlayer& p);
    // Calls rule(tile, x, y, ring) for the n rings round the rectangle, ring
    // 0 touching it (defined in sim/ai/town/rings.h).
    template <typename Rule>
    void rings(const AiPlayer& p, RingFilter filter, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, std::int32_t n, Rule&& rule) const;
    // Runs a kind search's walk with the shared budget: `at` weighs the
    // candidates of one position and tells whether one was placeable; true
    // once the walk is done (defined in sim/ai/town/rings.h).
    template <typename AtPosition>
    bool walk_sites(AiPlayer& p, std::int32_t min_steps, AtPosition&& at);
    // The island's tiles, made again when the island changed.
    const IslandTiles& island_tiles(std::uint16_t island) const;
    // The current city's cart-reach grids, made again when stale.
    const CartReach& cart_reach(const AiPlayer& p);
    // Whether a market or Kontor of the city serves the footprint by cart,
    // `planned` road tiles built with it.
    bool cart_reaches(const AiPlayer& p, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      std::span<const BuildItem> planned);
    // From (x, y) to the nearest market or Kontor of the city; 32768 none.
    std::int32_t market_distance(const AiPlayer& p, std::int32_t x, std::int32_t y) const;
    // The service bits of the house there, 0 none.
    std::uint64_t house_services(std::uint16_t island, std::int32_t x, std::int32_t y) const;
    // 0 when a slope by the deposit's mountain is the city's, 1 with the
    // nearest free one in (x, y), 2 when there is none.
    std::uint8_t deposit_access(const AiPlayer& p, const assets::IslandHeader::Deposit& deposit,
                                std::int32_t& x, std::int32_t& y) const;
    // The kind searches: each runs one engine step's share and answers true
    // when finished, the best site in the player's search record.
    bool search_houses(AiPlayer& p);
    bool search_pirate_houses(AiPlayer& p);
    bool search_workshop(AiPlayer& p, bool along);
    bool search_stonemason(AiPlayer& p);
    bool search_hunter(AiPlayer& p);
    bool search_public(AiPlayer& p);
    bool search_military(AiPlayer& p);
    bool search_denkmal(AiPlayer& p);
    bool search_market(AiPlayer& p);
    bool search_claim(AiPlayer& p);
    bool search_farm(AiPlayer& p, bool woodcutter);
    bool search_grain(AiPlayer& p);
    // Whether the footprint leaves the farm type room for its fields.
    bool farm_room(const AiPlayer& p, const assets::BuildingType& type, std::int32_t x0, std::int32_t y0,
                   std::int32_t x1, std::int32_t y1);

    // --- ground walks ----------------------------------------------------------

    // A breadth-first walk over the current city's forest, ground and ruins
    // from every road tile of it, by cell (y x width + x): where the walk
    // came from (-2 a cell it did not reach, -1 a road tile it started on)
    // and the ground steps behind the cell (0 for road tiles). The engine
    // keeps one and reuses it, so that a warm walk allocates nothing.
    struct GroundWalk {
        std::int32_t width = 0;
        std::vector<std::int32_t> parent;
        std::vector<std::int32_t> steps;
        std::vector<std::int32_t> queue;  // the cells in the order they were reached

        // Whether the path from the cell back to the road net touches the
        // rectangle of w by h tiles at (x, y), the cell itself included.
        bool crosses(int index, int x, int y, int w, int h) const;
        // The road items from the road net out to the cell, the road tile
        // left out; none for a road tile or a cell the walk did not reach.
        std::vector<BuildItem> road_to(int index) const;
        // The same into a list the caller keeps (cleared first).
        void road_into(int index, std::vector<BuildItem>& items) const;
    };
    // The best market footprint of a claim along a walk, and the best farm
    // footprint of a path search with the rules it is weighed by.
    struct ClaimPick;
    struct FarmPick;
    // Walks the current island and calls `visit` for every reached cell,
    // road tiles first, then ground by its steps; false when the island does
    // not exist or its map is empty.
    bool walk_ground(AiPlayer& p, GroundWalk& walk,
                     const std::function<void(int index, int x, int y)>& visit);
    // The steps of the claim and the farm path search at one walked cell.
    void try_claim_footprints(AiPlayer& p, ClaimPick& pick, int index, int x, int y);
    void try_farm_footprints(AiPlayer& p, FarmPick& pick, int index, int x, int y);
    // A hillside for a mine next to a walk from the roads: its road items
    // appended to `road`.
    bool mine_path(AiPlayer& p, std::uint8_t ware, std::vector<BuildItem>& road);
    // Whether the footprint touches a road on a side, or a walked path
    // (into `road`) reaches such a side.
    bool join_path(AiPlayer& p, int x, int y, int w, int h, std::vector<BuildItem>& road);
    // Joins the footprint to the road net; true when it is joined.
    bool join_roads(AiPlayer& p, int x, int y, int w, int h);
    // The mine searches along the segments (four positions a call) and over
    // the island's rows (eight a call); true when finished.
    bool search_mine(AiPlayer& p, std::uint8_t ware);
    bool search_mine_wide(AiPlayer& p, std::uint8_t ware);

    // --- builds ----------------------------------------------------------------

    // Demolishes what stands on the tile; the buildings removed.
    std::uint64_t demolish_tile(AiPlayer& p, int x, int y);
    // A straight dirt road of at most 13 tiles from (x, y), bridging rivers;
    // the tiles placed.
    int road_line(AiPlayer& p, int x, int y, int length, std::uint8_t direction, bool flag);
    // Three arms from one point: back, left and right of the direction.
    int road_three(AiPlayer& p, int x, int y, std::uint8_t direction, int arm_a, int arm_b, int arm_c,
                   bool flag);
    // Plaza on the open ground round the Kontor.
    void plaza_ring(AiPlayer& p);
    // The player's woodcutters round the area, nearest first.
    std::vector<WoodReach> woodcutters_near(AiPlayer& p, int x0, int y0, int x1, int y1, int rings);
    // Plants the crop of the ware on grass, trees and ruins round the area.
    void fill_fields(AiPlayer& p, int x0, int y0, int x1, int y1, int rings, std::uint8_t ware,
                     std::uint8_t radius);
    // `woodcutters_near` into a list the caller keeps.
    void woodcutters_into(const AiPlayer& p, int x0, int y0, int x1, int y1, int rings,
                          std::vector<WoodReach>& out) const;
    // The plan of the current city when it has one, none made.
    CityPlan* existing_plan(AiPlayer& p);
    // Sets the current city's next need of a kind of slot going; true when
    // it did. The tower's: pushes the tower task and holds back its cost.
    bool need(AiPlayer& p, std::uint8_t kind, std::uint32_t count, bool flag);
    bool need_tower(AiPlayer& p, std::uint8_t kind, std::uint32_t count);
    // The settling ship while it is still the player's and afloat.
    Ship* settle_ship(AiPlayer& p);
    // Ends the colonisation attempt.
    void end_settlement(AiPlayer& p);
    // A count scaled up for a grown city.
    std::uint32_t grown(const CityPlan& plan, std::uint32_t count, bool flag) const;
    // The houses the city should have at its stage.
    std::uint32_t houses_wanted(const City& city, const CityPlan& plan, std::uint32_t houses,
                                bool home) const;
    bool food_ahead(const City& city) const;
    bool supplies_growth(const City& city) const;
    // The first ware the residents lack, 0 none.
    std::uint8_t lacking_ware(const City& city, bool flag) const;
    bool goods_lacking(const City& city, bool flag) const;
    // The gold kept for a shipyard order.
    std::int64_t yard_savings(AiPlayer& p);
    // Of wares 18 and 19: what all the player's cities lack of it a minute.
    std::uint32_t critical_short(std::uint8_t player, std::uint8_t ware) const;
    // What the established cities that run at a loss lose on average a minute.
    std::int64_t colony_deficit(const AiPlayer& p) const;
    // What the player's cities will want of the ware.
    std::uint32_t goods_ahead(std::uint8_t player, std::uint8_t ware) const;
    // How much more of the ware lets the city's residents ascend to the class.
    std::uint32_t ascent_extra(const City& city, std::uint64_t resident_class, std::uint8_t ware) const;
    // How long the stock of the ware lasts, in 1/256 minute; 4294967295 when
    // it never runs out.
    std::uint32_t stock_lasts(const City& city, std::uint8_t ware) const;
    // What the city will want of the ware a minute, its growth counted.
    std::uint32_t demand_ahead(const City& city, std::uint8_t ware) const;
    // The measured output of the building type in the city a minute.
    std::uint32_t made_per_minute(const City& city, const assets::BuildingType& type) const;
    // Whether the city's stocks and the player's supplies let residents move
    // up to the class.
    bool ascent_ready(const AiPlayer& p, const City& city, std::uint64_t resident_class) const;
    // A ware of the class that no city of the player makes, 0 none.
    std::uint8_t source_missing(const AiPlayer& p, const City& city, std::uint64_t resident_class) const;
    // Plans a farm for food or cloth ahead of houses; true when it did.
    bool supply_ahead(AiPlayer& p, City& city, CityPlan& plan, bool grow);

    // --- needs -------------------------------------------------------------------
    //
    // Each answers whether the order walk holds at its entry: it planned a
    // building or the city waits there.

    bool need_market(AiPlayer& p, std::uint32_t wanted);
    bool need_houses(AiPlayer& p, std::uint32_t wanted);
    bool need_public(AiPlayer& p, std::uint8_t slot, std::uint32_t wanted, bool covered);
    bool need_kontor(AiPlayer& p, std::uint32_t level);
    bool need_castle(AiPlayer& p);
    bool need_denkmal(AiPlayer& p);
    bool need_stone_roads(AiPlayer& p);
    bool roads_if_mason(AiPlayer& p);
    bool iron_tools(AiPlayer& p);
    bool weapons(AiPlayer& p);
    // The steps of `need`: the slot number after the swap to a fully fertile
    // crop's slot; the count wanted after the single-building and processing
    // limits; and whether the city pays for the building, with the gold
    // kept for a farm's fields in `reserve`.
    std::uint8_t apply_swap(const AiPlayer& p, const City& city, std::uint8_t slot) const;
    std::uint32_t effective_count(const City& city, const CityPlan& plan, const ComputerSlot& slot,
                                  const ComputerProducer* change, std::uint32_t wanted) const;
    bool cost_test(const AiPlayer& p, const City& city, const assets::BuildingType& type, std::uint8_t fields,
                   std::int64_t& reserve) const;
    // The lowest class from 2 up that a house with every service but the
    // slot's would not serve; 0 none.
    std::uint32_t gate_class(const ComputerSlot& slot) const;

    // The chains, mines, colonies, trade and switches of later rounds; until
    // then each finds nothing to do.
    bool processing(AiPlayer& p);
    bool workshop_for(AiPlayer& p, City& city, std::uint8_t ware);
    bool more_food(AiPlayer& p, City& city, CityPlan& plan, bool ahead);
    bool farm_animals(AiPlayer& p, CityPlan& plan);
    bool grow_for_home(AiPlayer& p, City& city, CityPlan& plan);
    bool luxury(AiPlayer& p, std::uint32_t wanted, bool one_crop);
    bool colony_luxury(AiPlayer& p, City& city, CityPlan& plan, std::uint32_t tiles_per_farm);
    bool need_iron_mine(AiPlayer& p, std::uint32_t wanted);
    bool need_gold_mine(AiPlayer& p);
    // Whether a mine fits at the deposit now; the first point a claim market
    // would bring into the city's land goes to (x, y) while x is negative.
    bool reachable_deposit(const AiPlayer& p, const assets::IslandHeader::Deposit& deposit, std::int32_t& x,
                           std::int32_t& y) const;
    // Plans a market that claims the land towards (x, y) for the slot.
    bool claim_land(AiPlayer& p, std::uint8_t slot, std::int32_t x, std::int32_t y);
    // Open land for fields in (x, y), none found: false.
    bool field_land(const AiPlayer& p, std::int32_t& x, std::int32_t& y) const;
    // A market built along a path towards (x, y).
    bool claim_by_path(AiPlayer& p, std::int32_t x, std::int32_t y);
    // The fields a colony plans at the player's highest stage.
    static std::uint32_t colony_fields(std::uint8_t stage);
    // The ware grows on the island: ore where some deposit gives it, a crop
    // only where it grows surely.
    bool grows(std::uint16_t island, std::uint8_t ware) const;
    // A city of a computer player (the own AI: of this player) lies where
    // the ware grows.
    bool crop_available(const AiPlayer& p, std::uint8_t ware) const;
    bool colony_kontor(AiPlayer& p, City& city);
    // The gold kept for a colony, 0 none.
    std::int64_t colony_savings(AiPlayer& p);
    // What the home city lacks of the ware a minute.
    std::uint32_t home_shortfall(AiPlayer& p, std::uint8_t ware);
    void unload_ship(AiPlayer& p, City& city);
    // Takes a colony step: the plan, the ship sent home, its loading or the
    // island choice; true when one was taken or is under way.
    bool want_colony(AiPlayer& p, std::uint8_t mode, bool force, bool food_mode);
    bool wants_room(const AiPlayer& p) const;
    // The crops a colony could be for, best first, and the first of them (0
    // none).
    std::vector<std::uint8_t> colony_candidates(const AiPlayer& p) const;
    std::uint8_t choose_colony_crop(const AiPlayer& p) const;
    ColonyChain colony_chain(const AiPlayer& p, std::uint8_t crop) const;
    // The chain's running costs a minute.
    std::int64_t chain_upkeep(const AiPlayer& p, std::uint8_t crop) const;
    // What a colony for the crop would gain a minute: its upgrade and income
    // parts less the chain's upkeep, held at the i64 limits.
    std::int64_t colony_rank(const AiPlayer& p, std::uint8_t crop);
    // Its parts: the nearest island for such a colony (none without one),
    // the taxes the colony's land would bring, and what the crop's luxury
    // good lets the home city's residents pay more.
    std::optional<std::uint16_t> colony_island(const AiPlayer& p, const City& home, std::uint8_t crop) const;
    std::int64_t colony_income(const AiPlayer& p, const City& home, std::uint8_t crop,
                               std::optional<std::uint16_t> island);
    std::int64_t colony_upgrade(const City& home, std::uint8_t crop) const;
    // The home city holds the wood, tools and bricks or food of a colony load.
    bool colony_load_in_stock(const AiPlayer& p, bool food_mode) const;
    // The settling ship carries wood, tools or bricks.
    bool colony_loading(const AiPlayer& p) const;
    // Gives the classic gifts or loads the settling ship at its city.
    bool prepare_colony_ship(AiPlayer& p, std::uint8_t crop, bool food_mode);
    // A load's amount as the player's AI takes it.
    std::uint32_t colony_load(std::uint32_t amount) const;
    // Loads the ship at the city; true once it is loaded and the settlement
    // opened.
    bool load_colony_ship(AiPlayer& p, City& city, Ship& ship, bool food_mode, std::uint8_t crop);
    // One ware of that load: true when enough is aboard; false while short
    // or after a transfer was ordered.
    bool load_ware(AiPlayer& p, const City& city, const Ship& ship, std::uint8_t ware, std::uint32_t target,
                   std::uint32_t first_held, std::uint32_t classic_amount);
    void buy_settings(AiPlayer& p, City& city, CityPlan& plan);
    void sell_settings(AiPlayer& p, City& city, CityPlan& plan);
    // The wares the player needs at all, by ware number; with `next_level`
    // also what the next class of its residents would use.
    std::array<bool, 256> needed_wares(const AiPlayer& p, bool next_level) const;
    void production_switches(AiPlayer& p, City& city);
    void shed_producers(AiPlayer& p, City& city);
    void shed_public(AiPlayer& p, City& city);
    void material_lock(AiPlayer& p, City& city);
    // The steps of the switches: the own AI's player is deep in the red and
    // its towns do not pay for its army; the wares the city's food is made
    // from, marked (the food ware among them); and the rule of the
    // producer's ware (keep a stock, processing, storing), which puts its
    // switches on the switch list and leaves the new state in `on`.
    bool in_debt(const AiPlayer& p) const;
    void food_chain(const City& city, std::array<bool, 256>& marked);
    void switch_rule(std::uint32_t production, const City& city, const assets::BuildingType& type, bool& on,
                     bool short_ware, bool blocked);
    // Sets or frees the city's material lock by the city order and logs it.
    void set_material_lock(AiPlayer& p, City& city, bool lock);
    // One switch of a refresh: the production record's index and its new state.
    struct ProductionFlip {
        std::uint32_t production = 0;
        bool on = false;
    };
    // Kept from one refresh to the next, so that a warm refresh allocates nothing.
    std::vector<ProductionFlip> switch_list;
    std::vector<const assets::BuildingType*> chain_types;
    // Goes on loading the colony ship at home.
    void continue_colony_load(AiPlayer& p);
    // Plans the next colony and its ship's load.
    void colony_plan(AiPlayer& p, bool active);
    // A colony's crop is wanted that no city of the player grows.
    bool colony_crop_missing(AiPlayer& p);
    // The ship a colony would sail with, 0 none.
    std::uint32_t colony_ship_candidate(AiPlayer& p);
    // The classic AI waits for a shipyard of its own before it orders ships.
    bool need_shipyard(AiPlayer& p);
    // Writes the yard line when the reason differs from the last one written.
    void log_yard(const AiPlayer& p, YardWait reason) const;
    // Unloads the ship's goods into the city's store, as far as it has room,
    // booked as shipped in; the colony wares stay aboard when asked, and
    // `empty_slots` drops what did not fit.
    void unload_at(City& city, Ship& ship, bool keep_colony_wares, bool empty_slots);

    // --- town stages and the develop task ------------------------------------

    // One step of the city's town stage.
    void run_stage(AiPlayer& p, City& city, CityPlan& plan);
    // The work of each stage; true when it acted.
    bool stage_founded(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_colony(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_pioneers(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_settlers(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_second(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_second_luxury(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_second_farming(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_main(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_main2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_citizens(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_citizens2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_citizens_small(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_merchants(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_merchants2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_merchants_small(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_aristocrats(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    bool stage_aristocrats2(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    // Walks the list's needs, then the package chains; true when either acted.
    bool run_list(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money, ComputerList list);
    // Gives the plan up once `seconds` have passed in its stage.
    void give_up_check(AiPlayer& p, const City& city, CityPlan& plan, std::int32_t money,
                       std::uint32_t seconds);
    // The lists of the step walked again with counts scaled by land, and the
    // home city's look for a colony; true when it acted.
    bool idle_pass(AiPlayer& p, City& city, CityPlan& plan, std::int32_t money);
    void set_stage(AiPlayer& p, CityPlan& plan, std::uint8_t stage);
    // Ends the player's round when it has two or more cities.
    void nothing_to_do(AiPlayer& p);
    // Carries out the first need of the list that acts; true when one did.
    bool first_need(AiPlayer& p, const City& city, const CityPlan& plan, std::int32_t money, bool idle,
                    std::span<const ComputerNeed> needs);
    // Whether the need that ended a city's walk differs from the one last
    // logged for it (then it is kept as the last logged).
    bool need_changed(const AiPlayer& p, const CityPlan& plan, const ComputerNeed& need,
                      std::uint32_t number);
    // A money threshold as the player's AI reads it.
    std::uint32_t stage_gold(std::uint32_t amount) const;
    // Whether a new city with that land and buildings is to be a colony.
    bool becomes_colony(const AiPlayer& p, const City& city, std::uint32_t land,
                        std::uint32_t buildings) const;
    // 1 when the current city has the most land of the player's grown
    // cities, -1 while one of them has no land counted yet, else 0.
    std::int32_t land_rank(AiPlayer& p);
    // The luxury goods of the level held in good stock.
    std::uint32_t luxury_in_stock(const AiPlayer& p, const City& city, const CityPlan& plan,
                                  std::uint32_t level) const;
    // The develop task's refresh of the current city and the classic gifts.
    void refresh_city(AiPlayer& p);
    // True while the scenario's peace holds for the player.
    bool peaceful(AiPlayer& p);
    // The shipyard decision: the reason, and the yard to plan with its task
    // (none when nothing is planned).
    struct YardChoice {
        YardWait reason = YardWait::none;
        const assets::BuildingType* type = nullptr;
        std::uint8_t task = 0;
    };
    YardChoice shipyard_choice(AiPlayer& p);
    // Whether the large yard is affordable with the small one's refund counted.
    bool yard_upgrade_affordable(const AiPlayer& p, const City& city, const assets::BuildingType& large,
                                 const assets::BuildingType& small) const;

    // --- members -------------------------------------------------------------

    Simulation& sim;
    World& world;
    const assets::BuildingTable& buildings;
    State& state;
    // The steps of a recruiting pass.
    bool recruit_in_debt(AiPlayer& p, std::int32_t upkeep, std::int32_t budget);
    City* next_recruit_city(AiPlayer& p);
    void tend_castles(AiPlayer& p, const City& city, const CityPlan& plan, bool room);
    bool may_arm(const AiPlayer& p, std::int32_t upkeep, std::uint64_t target) const;
    const Soldier* dismissable(const AiPlayer& p) const;
    SoldierCommand dismissal(const AiPlayer& p, const Soldier& s) const;
    bool valid_market(const City& city, std::int32_t x, std::int32_t y) const;
    // One step of the note's mission for a ship that lies where it was sent.
    void step_mission(AiPlayer& p, Ship& ship, std::size_t note_index);
    void unload_all(AiPlayer& p, Ship& ship);

    Player blank_player;  // stands in for a player the World does not have
    std::array<std::vector<const assets::BuildingType*>, 256> producers_by_ware;
    // By graphic: what a piece of that graphic takes of an island's free land.
    std::vector<std::uint8_t> land_weights;
    std::vector<PackageNeed> package_need_list;
    mutable Census world_census;
    mutable std::vector<BudgetCache> budgets;  // by player
    CartReach reach;
    PathFinder finder;
    std::vector<std::uint64_t> colony_plan_stamps;                          // by player
    mutable std::vector<std::array<std::uint64_t, 9>> refusal_log_minutes;  // by player
    mutable std::vector<std::uint8_t> yard_log;                             // by player
    std::vector<std::uint32_t> yard_misses;                                 // by player
    std::vector<std::uint32_t> supply_log;                                  // by city
    mutable std::array<std::uint32_t, static_cast<std::size_t>(Seam::count)> seam_calls{};
    // The land above which the idle pass scales its counts up; 0 unset.
    std::uint32_t idle_land_limit = 0;
    // The lists the running stage step walked, in their order.
    std::array<ComputerList, 8> stage_lists{};
    std::size_t stage_list_count = 0;
    // The placement tests' order and plan, reused so that a warm search
    // allocates nothing.
    mutable BuildOrder probe_order;
    mutable BuildPlan probe_plan;
    std::vector<HouseSpot> public_houses;                 // the houses a public site is weighed against
    mutable IslandTiles ring_tiles;                       // the ring scans' island
    std::vector<WoodReach> wood_reach;                    // the woodcutters a farm site is weighed against
    std::vector<std::optional<SiteCounts>> island_sites;  // by island
    std::vector<AreaScan> area_scans;                     // by island
    // The area scan's grids, kept from one scan to the next: buildable
    // tiles, those in a long enough column, those also in a long enough
    // row; then the region fill's stack of tile indexes.
    mutable std::array<std::vector<std::uint8_t>, 3> scan_grids;
    mutable std::vector<std::uint32_t> scan_stack;
    // By graphic: the scans' classes of the type that covers a tile.
    std::vector<std::uint8_t> tile_classes;
    // The island search's order and the pirate's marks, reused from call to
    // call and never saved: each call makes them afresh.
    std::vector<std::pair<std::int64_t, std::uint16_t>> island_ranks;
    std::vector<std::uint8_t> island_marks;                  // by island
    std::vector<std::uint8_t> region_marks;                  // by pirate region
    std::vector<std::vector<std::uint8_t>> open_water_maps;  // by island
    std::vector<std::uint64_t> open_water_revisions;         // by island: the fill's revision
    std::uint64_t demolitions = 0;                           // the demolish orders issued
    std::vector<Defences> defences;
    std::vector<CityScans> scans;
    bool in_tick = false;
    std::vector<SiteTally> site_tallies;     // by player
    std::vector<std::uint8_t> watch_marks;   // by island: computer soldiers stand there
    std::vector<std::uint64_t> next_report;  // by player
    std::vector<std::int32_t> last_need;     // by player
    // By player and city: the need and stage last logged as ending the
    // city's walk. A need that waits (for money, say) ends every walk; it is
    // logged again only once something else did.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> logged_needs;
    std::uint32_t first_step_delay = 0;  // ticks by which the first steps are put off
    std::vector<bool> delayed;           // by player: the delay was applied
    // The running costs, upkeep and wares the money figures are summed
    // from, kept from one call to the next.
    std::unique_ptr<TownScratch> town_scratch;
    // The ground walk and the road a farm candidate's cart test plans with,
    // reused from call to call.
    GroundWalk ground;
    std::vector<BuildItem> walk_road;

private:
    std::uint64_t now() const;
    // The World's game level.
    std::uint8_t game_level() const;
    // The `producers_by_ware` of the building table.
    void find_producers();
    // The `land_weights` of a building table.
    static std::vector<std::uint8_t> land_weights_of(const assets::BuildingTable& table);
    // The `tile_classes` of a building table.
    static std::vector<std::uint8_t> tile_classes_of(const assets::BuildingTable& table);
    // One draw of the computers' random stream.
    std::uint32_t draw();
    // The World's player, or `blank_player` for an id it does not have.
    const Player& player_of(std::uint8_t id) const;
    // The steps of the task stack and the root task.
    void dispatch(AiPlayer& p, TaskRun run, std::uint8_t id);
    void drop_city(AiPlayer& p);
    bool colonisation_step(AiPlayer& p);
    void take_up_next_city(AiPlayer& p);
    void without_city(AiPlayer& p);
    void give_fleet_to_pirates(AiPlayer& p, const std::vector<Ship*>& ships);
    // The report's lines of one city.
    void report_city(AiPlayer& p, const CityPlan& plan, const City& city,
                     const std::vector<std::int32_t>& costs);
    // The scan of the current city's roads behind `build_segments`.
    void scan_segments(AiPlayer& p, std::uint16_t island, std::uint8_t number);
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
    // The census when it counts the player.
    const Census* census_of(std::uint8_t player) const;
    // The first of the player's usable ships, none without one.
    const Ship* first_ship(std::uint8_t player) const;
    // The cannons on the player's ships that are afloat.
    std::uint32_t cannons_of(std::uint8_t player) const;
    // The budget's steps.
    std::int64_t outflow(const AiPlayer& p, const std::vector<std::int32_t>& costs) const;
    std::int64_t young_colonies_gap(const AiPlayer& p, const std::vector<std::int32_t>& costs) const;
    std::int64_t warehouse_cost() const;
    void log_refusal(const AiPlayer& p, const Budget& b, const Commitment& c, Spend spend,
                     BudgetLimit limit) const;
    // The strategy's steps.
    void draw_character(AiPlayer& p);
    void schedule_plan(AiPlayer& p);
    void report_debt(const AiPlayer& p);
    // Sets the stances; true when a near player at war or hostile is stronger.
    bool set_stances(AiPlayer& p);
    std::uint32_t stance_pressure(const AiPlayer& p) const;
    bool near_home(const AiPlayer& p, const std::optional<Point>& home, std::uint8_t other) const;
    // The goal the player would choose in peace.
    std::uint8_t chosen_goal(const AiPlayer& p) const;
    void take_goal(AiPlayer& p, std::uint8_t goal);
    // The war plan's steps.
    const char* war_end_reason(AiPlayer& p, bool debt);
    bool war_allowed(const AiPlayer& p, bool debt) const;
    std::uint8_t war_candidate(const AiPlayer& p) const;
    void declare_or_arm(AiPlayer& p, std::uint8_t target);
    // The alliance pass's steps.
    bool counts_for_alliances(const AiPlayer& p, std::uint8_t other) const;
    void review_alliances(AiPlayer& p);
    void stand_by_allies(AiPlayer& p, std::uint64_t window, bool debt);
    // Whether player a's events hold a war begun by b less than `limit` ago.
    bool war_begun(std::uint8_t a, std::uint8_t b, std::uint64_t limit) const;
    // The steps of giving up a city in debt.
    bool may_give_up(const AiPlayer& p) const;
    struct CityLoss {
        std::size_t plan = 0;
        std::int64_t diff = 0;  // taxes less running costs, a minute
    };
    std::optional<CityLoss> costliest_city(const AiPlayer& p, std::int32_t net);
    bool needed_elsewhere(const AiPlayer& p, const City& city) const;
    // The diplomacy round's answers to a person and to another computer.
    void answer_person(AiPlayer& p, std::uint8_t other);
    void answer_computer(AiPlayer& p, std::uint8_t other);
    void answer_hatred(AiPlayer& p, std::uint8_t other, std::int32_t mood);
    void trade_with_person(AiPlayer& p, std::uint8_t other, std::int32_t mood, std::int32_t remembered);
    void end_missions_against(AiPlayer& p, std::uint8_t other);
    // The player the note's naval mission aims at, 255 none.
    std::uint8_t mission_target(const ShipNote& note) const;
    // Game ms from a saved time to now, negative for a time ahead.
    std::int64_t elapsed_since(std::int64_t t) const;
    // The pirate's develop task's building choice.
    void build_up_nest(AiPlayer& p, const CityPlan& plan);
    // The fleet's steps: the target after the race with the humans' cannons;
    // what a player without a shipyard does; the first free ship in reach of
    // the yard; a new ship at the yard; the waiting ship offered for sale.
    std::int64_t cannon_race(const AiPlayer& p, std::int64_t target, std::int64_t ships,
                             std::int64_t cities) const;
    void without_yard(AiPlayer& p);
    Ship* waiting_ship(AiPlayer& p);
    void order_new_ship(AiPlayer& p);
    void offer_for_sale(AiPlayer& p, Ship& ship);
    // The patrols' steps: a patrol that is over, and whether a free ship may
    // go on one.
    void end_patrol(AiPlayer& p, Ship& ship);
    bool may_patrol(AiPlayer& p, const Ship& ship, bool badly_damaged, std::size_t fleet);
    // The ship carries a goods ware the home city has less of than its room.
    bool carries_missing(const Ship& ship, const City& home) const;

    Faction first_faction_;  // stands in when the World has no factions
};

}  // namespace tavro::sim::ai
