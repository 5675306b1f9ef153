#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/startup/display_settings.h"
#include "sim/generation/world_settings.h"
#include "sim/rules.h"

namespace tavro::app {

// Where a setup is used: a new endless game, a new multiplayer game, a
// scenario (its own world and goals) or a savegame (rules shown, fixed).
enum class SetupScope : std::uint8_t { endless = 0, multiplayer = 1, scenario = 2, savegame = 3 };
inline constexpr std::array<std::string_view, 4> kSetupScopes = {"endless", "multiplayer", "scenario",
                                                                 "savegame"};

// The items of the setup screen, each a short list of choices.
enum class SetupItem : std::uint8_t {
    refund,
    moving,
    trader,
    trader_reach,
    ore_veins,
    trade_carts,
    ships,
    units,
    speed,
    computer_cities,
    fertile_fields,
    droughts,
    volcanoes,
    plagues,
    fires,
    bread,
    hunting,
    large_ships,
    cities_per_island,
    map,
    size,
    players,
    islands,
    island_sizes,
    villages,
    volcano_islands,
    gold_islands,
    starts,
    resources,
    computers,
    classic_ai,
    ship_purchases,
    pirates,
    pirate_nests,
    reveal,
    cheats,
    island_preset,
    island_shapes,
    coast,
    outline,
    land,
    smallest_island,
    largest_island,
    size_spread,
    island_gap,
    ore_mountains,
    lakes,
    forest,
    veins,
    climate_crops,
    big_ore_veins,
    reveal_resources,
    win_inhabitants,
    win_class,
    win_class_inhabitants,
    win_money,
    win_balance,
    win_islands,
    win_eliminate,
    win_score,
    win_monument,
    win_time,
    win_all,
    win_computers,
    bug_fire_risk,
    bug_gallows,
    bug_robber_victims,
    bug_robber_flight,
    bug_goldsheep,
    bug_building_radius,
    bug_infertile_fields,
    bug_remote_trade,
    bug_remote_repair,
    bug_small_yard_warships,
    bug_native_land,
    bug_land_behind_walls,
    bug_ship_shots_through_walls,
    bug_towers_near_enemies,
    none,
};
inline constexpr std::size_t kSetupItemCount = static_cast<std::size_t>(SetupItem::none);

// The switches of Halvoria's behaviours by name, in their order.
struct BugEntry {
    std::string_view name;
    bool sim::OriginalBugs::*field;
};
// clang-format off
inline constexpr std::array<BugEntry, 15> kBugEntries = {{
    {"fire_risk", &sim::OriginalBugs::fire_risk},
    {"gallows", &sim::OriginalBugs::gallows},
    {"robber_victims", &sim::OriginalBugs::robber_victims},
    {"robber_flight", &sim::OriginalBugs::robber_flight},
    {"goldsheep", &sim::OriginalBugs::goldsheep},
    {"building_radius", &sim::OriginalBugs::building_radius},
    {"infertile_fields", &sim::OriginalBugs::infertile_fields},
    {"remote_trade", &sim::OriginalBugs::remote_trade},
    {"remote_repair", &sim::OriginalBugs::remote_repair},
    {"small_yard_warships", &sim::OriginalBugs::small_yard_warships},
    {"native_land", &sim::OriginalBugs::native_land},
    {"land_behind_walls", &sim::OriginalBugs::land_behind_walls},
    {"ship_shots_through_walls", &sim::OriginalBugs::ship_shots_through_walls},
    {"towers_near_enemies", &sim::OriginalBugs::towers_near_enemies},
    {"classic_ai", &sim::OriginalBugs::classic_ai}}};
// clang-format on

struct WorldSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The choices of the items with number lists.
inline constexpr std::array<std::uint8_t, 3> kRefundPercents = {25, 50, 75};
inline constexpr std::array<std::uint32_t, 4> kShips = {33, 100, 200, 0};
inline constexpr std::array<std::uint32_t, 4> kUnits = {100, 250, 500, 0};
inline constexpr std::array<std::uint32_t, 2> kSpeeds = {4, 8};
inline constexpr std::array<std::uint32_t, 5> kCitiesPerIsland = {7, 12, 16, 24, 31};
// clang-format off
inline constexpr std::array<WorldSize, 9> kSizes = {{
    {350, 250}, {500, 350}, {700, 490}, {1000, 700}, {1400, 980},
    {2000, 1400}, {2800, 1960}, {4000, 2800}, {4000, 4000}}};
// clang-format on
inline constexpr std::array<std::uint32_t, 3> kIslandAmounts = {1, 2, 3};
inline constexpr std::array<std::uint32_t, 4> kAmounts = {0, 1, 2, 3};
inline constexpr std::array<std::uint32_t, 16> kGoldIslands = {0,  1,  2,  3,  4,  5,  6,  8,
                                                               10, 12, 16, 20, 25, 30, 35, 40};
inline constexpr std::array<std::uint32_t, 8> kLandShares = {10, 15, 20, 25, 30, 35, 40, 45};
inline constexpr std::array<std::uint32_t, 11> kSmallest = {16, 20, 25, 30, 40, 50, 60, 80, 100, 150, 200};
inline constexpr std::array<std::uint32_t, 14> kLargest = {40,  50,  60,  80,  100, 120, 150,
                                                           200, 250, 300, 400, 500, 700, 1000};
inline constexpr std::array<std::uint32_t, 13> kTerrainPercents = {0,   25,  50,  75,  100, 125, 150,
                                                                   175, 200, 225, 250, 275, 300};
inline constexpr std::array<std::uint32_t, 7> kWinInhabitants = {0, 1000, 2500, 5000, 10000, 20000, 50000};
inline constexpr std::array<std::uint32_t, 7> kWinClassInhabitants = {0, 100, 250, 500, 1000, 2500, 5000};
inline constexpr std::array<std::uint32_t, 6> kWinMoney = {0, 100000, 250000, 500000, 1000000, 2500000};
inline constexpr std::array<std::uint32_t, 5> kWinBalance = {0, 250, 500, 1000, 2500};
inline constexpr std::array<std::uint32_t, 6> kWinIslands = {0, 25, 33, 50, 75, 100};
inline constexpr std::array<std::uint32_t, 6> kWinScore = {0, 5000, 10000, 25000, 50000, 100000};
inline constexpr std::array<std::uint32_t, 7> kWinMinutes = {0, 60, 120, 180, 240, 360, 480};
// Halvoria's messages of disasters, which keep the game's speed under the
// event speed "attacks".
inline constexpr std::array<std::uint32_t, 4> kDisasterMessages = {1, 2, 3, 94};

// A new game's rules, map and world.
struct EndlessSetup {
    sim::Rules rules;
    std::uint8_t own_world = 0;  // 1: a world generated for the game
    sim::WorldSettings world;
    std::uint8_t auto_size = 1;  // 1: the world's sides follow its players
    std::uint64_t world_seed = 0;

    // The program's own setup.
    static EndlessSetup defaults(SetupScope scope);
    // Halvoria's rules on the same world.
    static EndlessSetup original(SetupScope scope);

    // What world generation gets: with an automatic size, the sides for the
    // players fitted to the landscape.
    sim::WorldSettings world_settings() const;
};

// Equal rules, map and world; seeds are not compared, nor the sides of a
// world whose size is automatic in both.
bool operator==(const EndlessSetup& a, const EndlessSetup& b);
// The rules alone for scenarios and savegames, whose worlds are their own.
bool same_setup(const EndlessSetup& a, const EndlessSetup& b, SetupScope scope);

std::size_t setup_choices(SetupItem item);
std::size_t setup_choice(const EndlessSetup& setup, SetupItem item);
// Whether the value is none of the item's choices.
bool setup_value_custom(const EndlessSetup& setup, SetupItem item);
// A choice number not below setup_choices changes nothing.
void choose(EndlessSetup& setup, SetupItem item, std::size_t choice);
// Step through the choices, wrapping; a value of one's own goes to the
// nearest listed choice first.
void choose_next(EndlessSetup& setup, SetupItem item);
void choose_previous(EndlessSetup& setup, SetupItem item);

bool setup_item_offered(SetupScope scope, SetupItem item);
bool setup_item_used(const EndlessSetup& setup, SetupItem item);
bool setup_item_open(const EndlessSetup& setup, SetupScope scope, SetupItem item);

bool victory_offered(SetupScope scope);
// The conditions in force plus one for a time limit.
std::size_t victory_count(const sim::VictoryConditions& victory);

// The setup for a multiplayer game of that many seats.
EndlessSetup multiplayer_setup(EndlessSetup setup, std::uint8_t seats);

// The index of the switch the item sets, or std::size_t(-1).
std::size_t bug_of(SetupItem item);
// The switches without classic_ai, which the bugs page shows elsewhere.
sim::OriginalBugs page_bugs(sim::OriginalBugs bugs);
// Presets of the disasters and the balance pages.
sim::Rules original_disasters(sim::Rules rules);
sim::Rules original_balance(sim::Rules rules);
sim::Rules tavrolan_balance(sim::Rules rules);

// Whether an announcement with Halvoria's message number sets the game back
// to normal speed.
bool slows_down(EventSpeed speed, std::uint32_t message);

}  // namespace tavro::app
