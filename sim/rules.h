#pragma once

#include <cstdint>

namespace tavro::sim {

enum class Reveal : std::uint8_t {
    none = 0,
    original = 1,  // a town is revealed once founded
    all = 2,
};

struct VictoryConditions {
    std::int32_t inhabitants = 0;
    std::uint8_t class_ = 4;
    std::int32_t class_inhabitants = 0;
    std::int32_t money = 0;
    std::int32_t balance = 0;
    bool eliminate = false;
    std::uint8_t islands = 0;
    std::int32_t score = 0;
    std::uint8_t monument = 0;
    std::int32_t minutes = 0;
    bool all = true;
    bool computers = true;
    friend bool operator==(const VictoryConditions&, const VictoryConditions&) = default;
};

// Switches that bring Halvoria's own behaviour back (true) or keep the
// corrected one (false).
struct OriginalBugs {
    bool fire_risk = false;
    bool gallows = false;
    bool robber_victims = false;
    bool robber_flight = false;
    bool goldsheep = false;
    bool building_radius = false;
    bool infertile_fields = false;
    bool remote_trade = false;
    bool remote_repair = false;
    bool small_yard_warships = false;
    bool native_land = false;
    bool land_behind_walls = false;
    bool ship_shots_through_walls = false;
    bool towers_near_enemies = false;
    bool classic_ai = false;
    friend bool operator==(const OriginalBugs&, const OriginalBugs&) = default;
};

// The most cities one island can hold.
inline constexpr std::int32_t kMaxCitiesPerIsland = 31;

// The game's rule switches, as a default-constructed record suggests them.
struct Rules {
    std::uint8_t refund = 0;
    std::uint8_t refund_percent = 50;
    std::uint8_t moving = 0;
    std::int32_t ships = 100;
    std::int32_t units = 250;
    std::int32_t cities_per_island = 16;
    bool resources = true;
    bool reveal_resources = false;
    std::int32_t game_speed = 8;
    std::uint8_t droughts = 0;
    std::uint8_t volcanoes = 0;
    std::uint8_t plagues = 0;
    std::uint8_t fires = 0;
    std::uint8_t pirates = 0;
    bool pirate_nests = true;
    bool trader_prices = false;
    bool trader_reach = true;
    std::uint8_t ore_veins = 0;
    std::uint8_t computers = 0;
    bool bread = true;
    bool ship_purchases = true;
    bool computer_cities = true;
    bool trade_carts = true;
    bool hunting = true;
    bool large_ship_holds = true;
    Reveal reveal = Reveal::original;
    bool fertile_fields = false;
    bool climate_crops = false;
    bool big_ore_veins = false;
    std::uint8_t cheats = 0;
    OriginalBugs bugs;
    VictoryConditions victory;

    friend bool operator==(const Rules&, const Rules&) = default;

    // Made in rules.cpp: inline, every file that makes one would compile the
    // setting of each field again. Copies stay trivial.
    Rules();
};

// The rule switches the World consults itself, copied there when a
// Simulation is made; saved with the World as these 16 bytes.
struct RuleCopy {
    OriginalBugs bugs;
    bool fertile_fields = false;
    friend bool operator==(const RuleCopy&, const RuleCopy&) = default;
};
static_assert(sizeof(RuleCopy) == 16);

// Presets. Every field as Halvoria plays it; the victory conditions stay.
void use_halvoria_rules(Rules& rules);
// The balance of the bread chain, the hunters and the ships' holds, and the
// cities per island: Halvoria's numbers, or the program's.
void use_halvoria_balance(Rules& rules);
void use_tavrolan_balance(Rules& rules);
// Droughts, volcanoes, plagues and fires as in Halvoria.
void use_halvoria_disasters(Rules& rules);

}  // namespace tavro::sim
