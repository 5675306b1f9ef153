#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/world/climate.h"

namespace tavro::sim {

// A package's value of one field of a building type or a figure.
struct BuildingValue {
    std::uint32_t building = 0;  // building id
    std::uint8_t type = 0;       // which field
    // Saved as a signed number: a negative one stands above every maximum.
    std::uint32_t value = 0;
    friend bool operator==(const BuildingValue&, const BuildingValue&) = default;
};
struct FigureValue {
    std::uint32_t figure = 0;  // figure number
    std::uint8_t type = 0;
    std::uint32_t value = 0;
    friend bool operator==(const FigureValue&, const FigureValue&) = default;
};

inline constexpr std::size_t kBalanceNumbers = 82;

// One general number of the balance: where balance.toml sets it, its place
// in Balance::general, the values it may take, the first version of the
// saved balance that carries it, and Halvoria's value.
struct BalanceField {
    std::string_view table;
    std::string_view key;
    std::uint8_t member = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::uint16_t version = 1;
    std::uint32_t original = 0;
};

// The general numbers in their order. Number 69 belongs to computer_stages
// though it stands among the computer_military ones: the order is the saved
// balance's.
// clang-format off
inline constexpr std::array<BalanceField, kBalanceNumbers> kBalanceFields = {{
    {"trader", "max_held", 0, 1, 200, 1, 50},
    {"trader", "max_buy", 1, 1, 200, 1, 10},
    {"trader", "restock_seconds", 2, 1, 3600, 1, 60},
    {"castle", "interval_seconds", 3, 1, 600, 1, 10},
    {"castle", "unload_range", 4, 1, 16, 1, 6},
    {"disasters", "fire_spread", 5, 0, 128, 1, 19},
    {"disasters", "plague_radius", 6, 0, 16, 1, 4},
    {"computers", "steady_below", 7, 0, 1000000, 2, 3791},
    {"computers", "steady_money", 8, 0, 100000, 2, 379},
    {"computers", "founding_below", 9, 0, 1000000, 2, 500},
    {"computers", "founding_money", 10, 0, 100000, 2, 799},
    {"computers", "founding_bricks", 11, 0, 100, 2, 8},
    {"computers", "subsidy_poor_below", 12, 0, 1000000, 2, 4733},
    {"computers", "subsidy_poor_money", 13, 0, 100000, 2, 797},
    {"computers", "subsidy_below", 14, 0, 1000000, 2, 9376},
    {"computers", "subsidy_money", 15, 0, 100000, 2, 1793},
    {"computers", "subsidy_wood", 16, 0, 100, 2, 7},
    {"computers", "subsidy_tools", 17, 0, 100, 2, 3},
    {"computers", "colony_wood_below", 18, 0, 100, 2, 19},
    {"computers", "colony_wood", 19, 0, 100, 2, 13},
    {"computers", "colony_tools_below", 20, 0, 100, 2, 15},
    {"computers", "colony_tools", 21, 0, 100, 2, 9},
    {"computers", "colony_food_below", 22, 0, 100, 2, 19},
    {"computers", "colony_food", 23, 0, 100, 2, 9},
    {"computers", "colony_bricks_below", 24, 0, 100, 2, 19},
    {"computers", "colony_bricks", 25, 0, 100, 2, 9},
    {"computer_stages", "pioneers_inhabitants", 26, 0, 1000000, 3, 2},
    {"computer_stages", "colony_below_land", 27, 0, 1000000, 3, 600},
    {"computer_stages", "settlers_inhabitants", 28, 0, 1000000, 3, 22},
    {"computer_stages", "grown_houses", 29, 0, 100000, 3, 24},
    {"computer_stages", "grown_settlers", 30, 0, 1000000, 3, 95},
    {"computer_stages", "grown_seconds", 31, 0, 1000000, 3, 3000},
    {"computer_stages", "grown_money", 32, 0, 10000000, 3, 8001},
    {"computer_stages", "main2_settlers", 33, 0, 1000000, 3, 170},
    {"computer_stages", "main2_money", 34, 0, 10000000, 3, 8001},
    {"computer_stages", "main2_rich_money", 35, 0, 10000000, 3, 15001},
    {"computer_stages", "citizens_money", 36, 0, 10000000, 3, 8001},
    {"computer_stages", "citizens2_citizens", 37, 0, 1000000, 3, 250},
    {"computer_stages", "citizens2_money", 38, 0, 10000000, 3, 6001},
    {"computer_stages", "citizens2_rich_money", 39, 0, 10000000, 3, 20001},
    {"computer_stages", "merchants_citizens", 40, 0, 1000000, 3, 340},
    {"computer_stages", "merchants_money", 41, 0, 10000000, 3, 6001},
    {"computer_stages", "merchants_rich_money", 42, 0, 10000000, 3, 25001},
    {"computer_stages", "merchants_land", 43, 0, 1000000, 3, 951},
    {"computer_stages", "merchants2_merchants", 44, 0, 1000000, 3, 400},
    {"computer_stages", "aristocrats_merchants", 45, 0, 1000000, 3, 500},
    {"computer_stages", "aristocrats_money", 46, 0, 10000000, 3, 15001},
    {"computer_stages", "aristocrats_land", 47, 0, 1000000, 3, 1101},
    {"computer_stages", "aristocrats2_money", 48, 0, 10000000, 3, 8001},
    {"computer_stages", "colony_buildings", 49, 0, 100000, 4, 7},
    {"computer_stages", "colony_other_people", 50, 0, 1000000, 4, 4},
    {"computer_stages", "colony_large_city", 51, 0, 1000000, 4, 1200},
    {"computer_stages", "founded_abandon_seconds", 52, 1, 1000000, 4, 480},
    {"computer_stages", "pioneers_abandon_seconds", 53, 1, 1000000, 4, 1200},
    {"computer_stages", "colony_animal_tiles", 54, 1, 1000000, 4, 120},
    {"computer_stages", "colony_animals", 55, 0, 1000, 4, 6},
    {"computer_stages", "colony_luxury_tiles", 56, 1, 1000000, 4, 120},
    {"computer_stages", "grown_income", 57, 0, 100000, 4, 11},
    {"computer_stages", "settlers_luxury_settlers", 58, 0, 1000000, 4, 135},
    {"computer_stages", "settlers_luxury_fields", 59, 0, 1000, 4, 4},
    {"computer_stages", "main_idle_money", 60, 0, 10000000, 4, 4000},
    {"computer_stages", "citizens_luxury", 61, 0, 100, 4, 1},
    {"computer_stages", "citizens_kontor", 62, 0, 4, 4, 2},
    {"computer_stages", "merchants2_kontor", 63, 1, 5, 4, 4},
    {"computer_stages", "aristocrats2_luxury", 64, 0, 100, 4, 3},
    {"computer_military", "castle_inhabitants", 65, 0, 1000000, 5, 350},
    {"computer_military", "castle_reserve", 66, 0, 10000000, 5, 2000},
    {"computer_military", "inhabitants_per_unit", 67, 0, 1000000, 5, 40},
    {"computer_military", "rival_army_percent", 68, 0, 1000, 5, 75},
    {"computer_stages", "rival_money_percent", 69, 0, 1000, 6, 25},
    {"computer_strategy", "strategy_seconds", 70, 1, 3600, 7, 60},
    {"computer_strategy", "strategy_level_seconds", 71, 0, 3600, 7, 10},
    {"computer_strategy", "military_army_percent", 72, 0, 1000, 7, 150},
    {"computer_strategy", "conqueror_army_percent", 73, 0, 1000, 7, 125},
    {"computer_strategy", "trader_army_percent", 74, 0, 1000, 7, 80},
    {"computer_strategy", "land_colony_money", 75, 0, 10000000, 7, 2000},
    {"computer_strategy", "pressure_percent", 76, 100, 1000, 7, 150},
    {"computer_strategy", "human_threat_percent", 77, 0, 1000, 7, 15},
    {"computer_strategy", "war_units", 78, 0, 1000, 8, 6},
    {"computer_strategy", "war_money", 79, 0, 10000000, 8, 1500},
    {"computer_budget", "horizon_minutes", 80, 1, 1440, 9, 30},
    {"computer_budget", "cushion_minutes", 81, 0, 1440, 9, 5},
}};
// clang-format on

// Halvoria's values of the general balance numbers.
inline constexpr std::array<std::uint32_t, kBalanceNumbers> kDefaultBalance = [] {
    std::array<std::uint32_t, kBalanceNumbers> numbers{};
    for (std::size_t i = 0; i < kBalanceNumbers; ++i)
        numbers[kBalanceFields[i].member] = kBalanceFields[i].original;
    return numbers;
}();

struct Balance {
    std::array<std::uint32_t, kBalanceNumbers> general = kDefaultBalance;
    std::vector<BuildingValue> building_values;  // ascending by building, then type
    std::vector<FigureValue> figure_values;      // ascending by figure, then type
    // The computer players' town plan as the packages changed it; each list
    // empty means the built-in one.
    std::vector<ComputerOrder> computer_orders;
    std::vector<ComputerProducer> computer_producers;
    std::vector<ComputerSlot> computer_slots;
    std::vector<Climate> climates;  // the packages' climates; an island's climate number is 1-based

    // Copied, moved and destroyed in balance.cpp: inline, every file that
    // holds a World or the rules would compile its lists' copies again.
    Balance() = default;
    Balance(const Balance& other);
    Balance(Balance&& other) noexcept;
    Balance& operator=(const Balance& other);
    Balance& operator=(Balance&& other) noexcept;
    ~Balance();

    // The free traders' tons of one ware held at most, tons of one ware
    // bought at one visit, and seconds between two restocks.
    std::uint32_t trader_max_held() const { return general[0]; }
    std::uint32_t trader_max_buy() const { return general[1]; }
    std::uint32_t trader_restock_seconds() const { return general[2]; }
    // Seconds between two training cycles of a castle.
    std::uint32_t interval_seconds() const { return general[3]; }
    // How far from a ship its land units may come ashore, in tiles.
    std::uint32_t unload_range() const { return general[4]; }
    // The chance out of 128 that a fire tries to spread in a disasters step.
    std::uint32_t fire_spread() const { return general[5]; }
    // How far a plague reaches, in tiles.
    std::uint32_t plague_radius() const { return general[6]; }

    // The classic computers' gifts, in the computers table's order: the
    // gold below which a gift comes and how much, and tons of goods.
    std::uint32_t steady_below() const { return general[7]; }
    std::uint32_t steady_money() const { return general[8]; }
    std::uint32_t founding_below() const { return general[9]; }
    std::uint32_t founding_money() const { return general[10]; }
    std::uint32_t founding_bricks() const { return general[11]; }
    std::uint32_t subsidy_poor_below() const { return general[12]; }
    std::uint32_t subsidy_poor_money() const { return general[13]; }
    std::uint32_t subsidy_below() const { return general[14]; }
    std::uint32_t subsidy_money() const { return general[15]; }
    std::uint32_t subsidy_wood() const { return general[16]; }
    std::uint32_t subsidy_tools() const { return general[17]; }
    std::uint32_t colony_wood_below() const { return general[18]; }
    std::uint32_t colony_wood() const { return general[19]; }
    std::uint32_t colony_tools_below() const { return general[20]; }
    std::uint32_t colony_tools() const { return general[21]; }
    std::uint32_t colony_food_below() const { return general[22]; }
    std::uint32_t colony_food() const { return general[23]; }
    std::uint32_t colony_bricks_below() const { return general[24]; }
    std::uint32_t colony_bricks() const { return general[25]; }
    // The town stages' thresholds: residents, gold, land, seconds and
    // counts at which a computer city moves on.
    std::uint32_t pioneers_inhabitants() const { return general[26]; }
    std::uint32_t colony_below_land() const { return general[27]; }
    std::uint32_t settlers_inhabitants() const { return general[28]; }
    std::uint32_t grown_houses() const { return general[29]; }
    std::uint32_t grown_settlers() const { return general[30]; }
    std::uint32_t grown_seconds() const { return general[31]; }
    std::uint32_t grown_money() const { return general[32]; }
    std::uint32_t main2_settlers() const { return general[33]; }
    std::uint32_t main2_money() const { return general[34]; }
    std::uint32_t main2_rich_money() const { return general[35]; }
    std::uint32_t citizens_money() const { return general[36]; }
    std::uint32_t citizens2_citizens() const { return general[37]; }
    std::uint32_t citizens2_money() const { return general[38]; }
    std::uint32_t citizens2_rich_money() const { return general[39]; }
    std::uint32_t merchants_citizens() const { return general[40]; }
    std::uint32_t merchants_money() const { return general[41]; }
    std::uint32_t merchants_rich_money() const { return general[42]; }
    std::uint32_t merchants_land() const { return general[43]; }
    std::uint32_t merchants2_merchants() const { return general[44]; }
    std::uint32_t aristocrats_merchants() const { return general[45]; }
    std::uint32_t aristocrats_money() const { return general[46]; }
    std::uint32_t aristocrats_land() const { return general[47]; }
    std::uint32_t aristocrats2_money() const { return general[48]; }
    std::uint32_t colony_buildings() const { return general[49]; }
    std::uint32_t colony_other_people() const { return general[50]; }
    std::uint32_t colony_large_city() const { return general[51]; }
    std::uint32_t founded_abandon_seconds() const { return general[52]; }
    std::uint32_t pioneers_abandon_seconds() const { return general[53]; }
    std::uint32_t colony_animal_tiles() const { return general[54]; }
    std::uint32_t colony_animals() const { return general[55]; }
    std::uint32_t colony_luxury_tiles() const { return general[56]; }
    std::uint32_t grown_income() const { return general[57]; }
    std::uint32_t settlers_luxury_settlers() const { return general[58]; }
    std::uint32_t settlers_luxury_fields() const { return general[59]; }
    std::uint32_t main_idle_money() const { return general[60]; }
    std::uint32_t citizens_luxury() const { return general[61]; }
    std::uint32_t citizens_kontor() const { return general[62]; }
    std::uint32_t merchants2_kontor() const { return general[63]; }
    std::uint32_t aristocrats2_luxury() const { return general[64]; }
    // Residents per castle the own computers build for their army, and
    // the gold they keep back beside its cost.
    std::uint32_t castle_inhabitants() const { return general[65]; }
    std::uint32_t castle_reserve() const { return general[66]; }
    // The computer players' armies: residents per unit of the population's
    // army, and the share of the strongest rival's army aimed at, in percent.
    std::uint32_t inhabitants_per_unit() const { return general[67]; }
    std::uint32_t rival_army_percent() const { return general[68]; }
    // The own computers' gold thresholds in percent of Halvoria's.
    std::uint32_t rival_money_percent() const { return general[69]; }
    // Their strategy: seconds between two plans and the seconds each game
    // level takes off; the army in percent for the goal military, a
    // conqueror and a trader; the most colony money with the goals gold and
    // land; how much stronger a rival must be in percent; what a person's
    // army weighs more per game level above 1, in percent; and the units and
    // gold a war asks for.
    std::uint32_t strategy_seconds() const { return general[70]; }
    std::uint32_t strategy_level_seconds() const { return general[71]; }
    std::uint32_t military_army_percent() const { return general[72]; }
    std::uint32_t conqueror_army_percent() const { return general[73]; }
    std::uint32_t trader_army_percent() const { return general[74]; }
    std::uint32_t land_colony_money() const { return general[75]; }
    std::uint32_t pressure_percent() const { return general[76]; }
    std::uint32_t human_threat_percent() const { return general[77]; }
    std::uint32_t war_units() const { return general[78]; }
    std::uint32_t war_money() const { return general[79]; }
    // Their budget: the minutes it looks ahead, and the minutes of uncovered
    // costs it keeps as a cushion.
    std::uint32_t horizon_minutes() const { return general[80]; }
    std::uint32_t cushion_minutes() const { return general[81]; }

    friend bool operator==(const Balance&, const Balance&) = default;
};

// The version of the saved balance that holds every general number that
// differs from Halvoria's: the highest such number's, at least 1.
std::uint16_t balance_version(const Balance& balance);

// Whether all general numbers are Halvoria's; the lists are not looked at.
bool original_numbers(const Balance& balance);

// Whether every general number lies in its range, every building and figure
// value is of a known type and in its range, both value lists ascend
// strictly by (building or figure, type), and the computer players' orders,
// producer changes and slots are valid.
// The climates are checked on their own.
bool valid(const Balance& balance);

// Reads one package's balance.toml: general numbers by table and key, and
// tables of building values under "halvoria:" names. Each fault is a
// warning and leaves its number as it was; nothing stops the reading.
void apply_balance_file(Balance& balance, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings);

}  // namespace tavro::sim
