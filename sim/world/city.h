#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/towns/goods_ledger.h"

namespace tavro::assets {
struct BuildingType;
}

namespace tavro::sim {

// One city (a player's town, a native village or a pirates' hideout). Island
// and number identify it; the number is the city byte of the island's cells.
struct City {
    struct Supply {
        std::uint64_t wanted = 0;  // 1/256 units
        std::uint64_t served = 0;
        std::array<std::uint8_t, 4> rates{128, 0, 0, 0};  // current first; 128 = fully served
        friend bool operator==(const Supply&, const Supply&) = default;
    };

    struct UpgradeSlot {
        std::uint32_t value = 0;
        std::uint16_t a = 0xFFFF;
        std::uint16_t b = 0xFFFF;
        friend bool operator==(const UpgradeSlot&, const UpgradeSlot&) = default;
    };

    // The city's offer for one ware to other owners' ships; at most one of
    // `sell` and `buy` is set.
    struct Trade {
        std::uint8_t sell = 0;         // 1 = the city sells the ware
        std::uint8_t buy = 0;          // 1 = the city buys it
        std::uint16_t sell_price = 0;  // per ton
        std::uint16_t buy_price = 0;
        std::int32_t keep = 0;       // stock kept back when selling, 1/32 ton
        std::int32_t buy_up_to = 0;  // stock up to which it buys, 1/32 ton
        friend bool operator==(const Trade&, const Trade&) = default;
    };

    std::uint16_t island = 0;
    std::uint8_t number = 0;
    std::uint8_t owner = 255;
    std::string name;
    std::vector<std::uint32_t> stock;  // per ware id, 1/32 ton
    std::optional<std::uint16_t> kontor_x;
    std::optional<std::uint16_t> kontor_y;
    std::vector<std::uint32_t> reserved;
    std::vector<std::uint32_t> incoming;
    std::uint32_t capacity = 0;
    std::vector<std::uint32_t> residents;
    std::vector<std::uint8_t> class_satisfaction;
    std::vector<std::uint8_t> tax_rates;
    std::vector<Supply> supplies;
    std::uint8_t main_supply = 128;
    std::uint8_t main_supply_extra = 0;
    std::uint16_t pressure = 0;
    std::vector<UpgradeSlot> upgrade_slots;
    std::uint8_t house_round = 0;
    bool material_lock = false;
    std::uint64_t material_clock = 0;
    std::uint8_t supply_summary = 0;
    std::uint8_t population_mark = 0;
    std::int16_t disaster_count = 0;
    std::int64_t event_time = 0;
    std::int32_t monument_credit = 0;
    std::int64_t monument_time = 0;
    std::vector<Trade> trade;
    std::vector<std::uint32_t> goodwill;  // per player number, at most 1,000,000 each
    std::uint8_t trader_coming = 0;
    std::uint8_t give_up_count = 0;
    std::int64_t attacked_time = 0;
    std::uint8_t defence_byte = 0;
    std::int64_t purchases = 0;
    std::int64_t sales = 0;
    GoodsLedger ledger;
    CityHistory history;

    // Makes `ware` a valid index of `stock`, and `reserved` and `incoming` as
    // long as `stock`; new entries are 0.
    void ensure_ware(std::uint8_t ware);

    // Defined in city.cpp with the copies below, where it is optimised: twin
    // games compare every city after every tick.
    friend bool operator==(const City&, const City&);

    // Made, copied, moved and destroyed in city.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    City();
    City(const City& other);
    City(City&& other) noexcept;
    City& operator=(const City& other);
    City& operator=(City&& other) noexcept;
    ~City();
};

// Who sits on a seat; the numbers are those savegames store.
enum class PlayerKind : std::uint8_t { human = 0, computer = 1, nobody = 2 };

// How a seat stands in the game; the numbers are those savegames store.
enum class PlayerState : std::uint8_t { active = 0, defeated = 1, gone = 2 };

// One player seat.
struct Player {
    PlayerKind kind = PlayerKind::human;
    std::uint16_t colour = 0;
    std::int32_t gold = 0;
    std::string name;
    std::uint8_t faction = 0;                 // index into World::factions; out of range counts as 0
    std::array<std::uint32_t, 8> unlocked{};  // bit g - 1: build group g is open
    std::uint8_t built_once_a = 0;
    std::uint8_t built_once_b = 0;
    std::uint16_t group13_limit = 0;
    std::uint16_t group13_count = 0;
    std::uint16_t group14_limit = 0;
    std::uint16_t group14_count = 0;
    std::uint8_t mission = 255;  // index into World::missions; 255 = none
    PlayerState state = PlayerState::active;
    std::uint8_t won = 0;
    std::uint16_t victories = 0;
    std::array<std::uint32_t, 4> scores{};
    std::uint8_t bankrupt_rounds = 0;
    std::uint8_t empty_rounds = 0;
    std::int64_t purchases = 0;
    std::int64_t sales = 0;
    std::int32_t state_int = 0;
    std::uint16_t state_short_a = 0;
    std::uint16_t state_short_b = 0;
    std::array<std::uint8_t, 4> state_bytes{};
    std::uint64_t player_id = 0;  // the person on the seat; 0 = none
    // A scenario's peace: the computer player keeps the peace and builds
    // nothing while its people stay friendly. No savegame carries it yet.
    bool scenario_peace = false;
    // Marks a scenario may give a computer player; no savegame carries them
    // yet: it founds no further city, it may sell its goods, and its mines
    // reach deep deposits.
    bool no_further_cities = false;
    bool may_sell = true;
    bool deep_mines = false;

    // The bits of the player's diplomatic character.
    static constexpr std::uint32_t kNoFreeTrader = 0x4;  // the free trader keeps away from its ports
    static constexpr std::uint32_t kPartnerSizeRule = 0x10;
    // A computer player aims at an army of a hundred cannons' worth, whatever
    // its rivals hold.
    static constexpr std::uint32_t kFixedArmyTarget = 0x20;
    static constexpr std::uint32_t kOwnSizeRule = 0x80;
    static constexpr std::uint32_t kOwnDevelopmentRule = 0x100;
    static constexpr std::uint32_t kPartnerDevelopmentRule = 0x200;
    static constexpr std::uint32_t kLastingPiratePeace = 0x10000;

    // The gates-closed setting, kept in the third state byte and saved with
    // it: nonzero keeps foreign land units from passing the player's gates.
    std::uint8_t& gates_closed() { return state_bytes[2]; }
    std::uint8_t gates_closed() const { return state_bytes[2]; }
    // The cheat switch, kept in the fourth state byte and saved with it:
    // 0 off, 1 on, 2 lasting.
    std::uint8_t& cheat_switch() { return state_bytes[3]; }
    std::uint8_t cheat_switch() const { return state_bytes[3]; }

    // The diplomatic character, kept in the state values and saved with
    // them: its bits, the partner's residents above which the partner-size
    // rule counts, the own residents the own-size rule aims at, and the two
    // development levels of the development rules.
    std::uint32_t character() const { return static_cast<std::uint32_t>(state_int); }
    void set_character(std::uint32_t bits) { state_int = static_cast<std::int32_t>(bits); }
    std::uint16_t& partner_size_limit() { return state_short_a; }
    std::uint16_t partner_size_limit() const { return state_short_a; }
    std::uint16_t& own_size_target() { return state_short_b; }
    std::uint16_t own_size_target() const { return state_short_b; }
    std::uint8_t& own_development_target() { return state_bytes[0]; }
    std::uint8_t own_development_target() const { return state_bytes[0]; }
    std::uint8_t& partner_development_limit() { return state_bytes[1]; }
    std::uint8_t partner_development_limit() const { return state_bytes[1]; }

    friend bool operator==(const Player&, const Player&) = default;

    // Made, copied, moved and destroyed in city.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    Player();
    Player(const Player& other);
    Player(Player&& other) noexcept;
    Player& operator=(const Player& other);
    Player& operator=(Player&& other) noexcept;
    ~Player();
};

// Changes the player's gold by `amount`, held at the limits of its i32.
void add_gold(Player& player, std::int64_t amount);

// A class's count of residents (whole residents) less `count`, never below 0,
// and more `count`, the list grown as needed and the sum held at the u32 limit.
void lower_residents(City& city, std::uint8_t resident_class, std::uint32_t count);
void raise_residents(City& city, std::uint8_t resident_class, std::uint32_t count);
// Frees the upgrade slots the house at (x, y) claimed.
void free_upgrade_slots(City& city, std::uint16_t x, std::uint16_t y);

// Cuts every ware's stock down to the store's capacity (a capacity of 0
// limits nothing) and books what is cut as lost in the goods ledger.
void cut_stock_to_capacity(City& city);

// Switches the city's trading off when it sells or buys more wares than its
// Kontor type allows; true when it did.
bool trim_trade_settings(City& city, const assets::BuildingType& kontor);

}  // namespace tavro::sim
