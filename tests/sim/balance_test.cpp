/*
 * Exercises Balance directly, without reading any file: the version it reports, the layout of its
 * field table, the getters for single numbers and the limits that valid() enforces. The tests
 * write straight into general, building_values and the other members and then ask the functions
 * about the result. Many places are given as bare indices, so inserting a number in the middle of
 * the table would shift them, while adding one at the end leaves them valid.
 */
#include "sim/balance.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sim {
namespace {

// The first number of each version, changed from Halvoria's value.
TEST(Balance, TheVersionIsTheHighestOfTheChangedNumbers) {
    // Pairs an index into the general numbers with the version expected once that number alone is
    // changed.
    const struct {
        std::size_t number;
        std::uint16_t version;
    } cases[] = {{0, 1}, {7, 2}, {26, 3}, {49, 4}, {65, 5}, {69, 6}, {70, 7}, {78, 8}, {81, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Balance balance;
        // Picks a value that is allowed and yet differs from the default. The minimum serves
        // unless it is the default itself, in which case the maximum is used: for number 0 the
        // default is 50 and the minimum 1, so 1 is written.
        balance.general[c.number] = kBalanceFields[c.number].minimum == kDefaultBalance[c.number]
                                        ? kBalanceFields[c.number].maximum
                                        : kBalanceFields[c.number].minimum;
        EXPECT_EQ(balance_version(balance), c.version);
        EXPECT_FALSE(original_numbers(balance));
        EXPECT_TRUE(valid(balance));
        balance.general[0] = 11;  // a first version's number besides changes nothing
        EXPECT_EQ(balance_version(balance), c.version);
    }
    // Building values do not raise the version and do not count as changed general numbers.
    Balance values;
    values.building_values = {{20004, 0, 3}};
    EXPECT_EQ(balance_version(values), 1);
    EXPECT_TRUE(original_numbers(values));
    EXPECT_TRUE(original_numbers(Balance{}));
}

// Each field's member must equal its index, and versions must stand in ascending blocks, so that a
// number of a newer version follows those of the older ones.
TEST(Balance, TheTableHoldsTheNumbersInTheirSavedOrder) {
    std::vector<std::uint16_t> versions;
    for (std::size_t i = 0; i < kBalanceNumbers; ++i) {
        EXPECT_EQ(kBalanceFields[i].member, i);
        // Records a version only when it differs from the one before. A version that came back
        // further down would be listed twice and break the comparison with 1 to 9.
        if (versions.empty() || versions.back() != kBalanceFields[i].version)
            versions.push_back(kBalanceFields[i].version);
    }
    EXPECT_EQ(versions, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(kBalanceFields[69].table, "computer_stages");
    EXPECT_EQ(kBalanceFields[69].key, "rival_money_percent");
    EXPECT_EQ(kBalanceFields[76].minimum, 100u);
    EXPECT_EQ(Balance{}.trader_max_held(), 50u);
    EXPECT_EQ(kDefaultBalance[81], 5u);
}

// The computers' gifts, stage thresholds and castle numbers read the fields
// of their keys.
TEST(Balance, TheComputersNumbersAreReadByTheirKeys) {
    Balance b;
    // Gives each place its own value, so a getter that reads a neighbour is caught:
    // castle_inhabitants at place 65 must return 1065. Some of these values are outside their
    // ranges, which does no harm because valid() is not asked here.
    for (std::size_t i = 0; i < kBalanceNumbers; ++i) b.general[i] = static_cast<std::uint32_t>(1000 + i);
    const auto of = [&b](std::string_view key) {
        for (const BalanceField& field : kBalanceFields) {
            if (field.key == key && field.table != "trader") return b.general[field.member];
        }
        // An unknown key yields 0, which no filled place holds, so a misspelt key fails the
        // comparison instead of passing unnoticed.
        return 0u;
    };
    const struct {
        std::string_view key;
        std::uint32_t value;
    } cases[] = {
        {"steady_below", b.steady_below()},
        {"founding_bricks", b.founding_bricks()},
        {"subsidy_tools", b.subsidy_tools()},
        {"colony_bricks", b.colony_bricks()},
        {"pioneers_inhabitants", b.pioneers_inhabitants()},
        {"grown_seconds", b.grown_seconds()},
        {"merchants_land", b.merchants_land()},
        {"aristocrats2_luxury", b.aristocrats2_luxury()},
        {"castle_inhabitants", b.castle_inhabitants()},
        {"castle_reserve", b.castle_reserve()},
        {"rival_money_percent", b.rival_money_percent()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        EXPECT_EQ(c.value, of(c.key));
    }
    EXPECT_EQ(Balance{}.castle_inhabitants(), 350u);
    EXPECT_EQ(Balance{}.rival_money_percent(), 25u);
}

// Each case changes one fresh Balance through a lambda without captures, which converts to the
// plain function pointer in the struct. Pairs of cases mark the limits from both sides, such as
// max_held 200 and 201. Two computer orders made by resize() are alike and so name the same list,
// which is refused, whereas a single one is accepted.
TEST(Balance, ValidBalances) {
    const struct {
        const char* what;
        void (*change)(Balance&);
        bool valid;
    } cases[] = {
        {"Halvoria's", [](Balance&) {}, true},
        {"max_held 0", [](Balance& b) { b.general[0] = 0; }, false},
        {"max_held 201", [](Balance& b) { b.general[0] = 201; }, false},
        {"max_held 200", [](Balance& b) { b.general[0] = 200; }, true},
        {"pressure_percent 99", [](Balance& b) { b.general[76] = 99; }, false},
        {"a negative number", [](Balance& b) { b.general[5] = 0xFFFFFFFF; }, false},
        {"building value type 16",
         [](Balance& b) {
             b.building_values = {{20004, 16, 1}};
         },
         false},
        {"radius 33",
         [](Balance& b) {
             // Type 12 is the radius; 32 is the largest accepted and 33 the first refused.
             b.building_values = {{20004, 12, 33}};
         },
         false},
        {"radius 32",
         [](Balance& b) {
             b.building_values = {{20004, 12, 32}};
         },
         true},
        {"a negative health",
         [](Balance& b) {
             // The field is unsigned, so -1 arrives as 4294967295 and has to be refused as too
             // large.
             b.building_values = {{20004, 15, 0xFFFFFFFF}};
         },
         false},
        {"the same building and type twice",
         [](Balance& b) {
             // The order is strict: a repeated building and type is refused even though the values
             // 5 and 6 differ.
             b.building_values = {{20004, 3, 5}, {20004, 3, 6}};
         },
         false},
        {"types out of order",
         [](Balance& b) {
             b.building_values = {{20004, 4, 5}, {20004, 3, 6}};
         },
         false},
        {"buildings out of order",
         [](Balance& b) {
             // The types ascend here, 3 then 4, but the building is compared first and falls from
             // 20005 to 20004.
             b.building_values = {{20005, 3, 5}, {20004, 4, 6}};
         },
         false},
        {"ascending building values",
         [](Balance& b) {
             // The counterpart: the type may fall from 4 to 3 because the building rises.
             b.building_values = {{20004, 4, 5}, {20005, 3, 6}};
         },
         true},
        {"figure value type 12",
         [](Balance& b) {
             b.figure_values = {{3, 12, 1}};
         },
         false},
        {"holds 9",
         [](Balance& b) {
             // Type 10 is the number of holds, with 8 as the largest accepted.
             b.figure_values = {{3, 10, 9}};
         },
         false},
        {"holds 8",
         [](Balance& b) {
             b.figure_values = {{3, 10, 8}};
         },
         true},
        {"figures out of order",
         [](Balance& b) {
             b.figure_values = {{4, 0, 5}, {3, 0, 5}};
         },
         false},
        {"an empty computer order", [](Balance& b) { b.computer_orders.emplace_back(); }, true},
        {"two computer orders of one list", [](Balance& b) { b.computer_orders.resize(2); }, false},
        {"a change of the bakery", [](Balance& b) { b.computer_producers.push_back({.slot = 5}); }, true},
        {"a change of a tower", [](Balance& b) { b.computer_producers.push_back({.slot = 39}); }, false},
        {"the built-in slots", [](Balance& b) { b.computer_slots = original_computer_slots(); }, true},
        {"the built-in slots but one",
         [](Balance& b) {
             b.computer_slots = original_computer_slots();
             // Dropping only the last slot is enough for refusal, so a shortened list does not
             // count as a valid one.
             b.computer_slots.pop_back();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Balance balance;
        c.change(balance);
        EXPECT_EQ(valid(balance), c.valid);
    }
}

// The computer players' numbers by their place among the general numbers
// and their original values.
TEST(Balance, TheComputersNumbersReadTheirPlaces) {
    // Ties a getter to its fixed place and its original value, with the getter held as a pointer
    // to a member function.
    struct Number {
        const char* key;
        std::size_t place;
        std::uint32_t original;
        std::uint32_t (Balance::*read)() const;
    };
    const Number numbers[] = {
        {"inhabitants_per_unit", 67, 40, &Balance::inhabitants_per_unit},
        {"rival_army_percent", 68, 75, &Balance::rival_army_percent},
        {"strategy_seconds", 70, 60, &Balance::strategy_seconds},
        {"strategy_level_seconds", 71, 10, &Balance::strategy_level_seconds},
        {"military_army_percent", 72, 150, &Balance::military_army_percent},
        {"conqueror_army_percent", 73, 125, &Balance::conqueror_army_percent},
        {"trader_army_percent", 74, 80, &Balance::trader_army_percent},
        {"land_colony_money", 75, 2000, &Balance::land_colony_money},
        {"pressure_percent", 76, 150, &Balance::pressure_percent},
        {"human_threat_percent", 77, 15, &Balance::human_threat_percent},
        {"war_units", 78, 6, &Balance::war_units},
        {"war_money", 79, 1500, &Balance::war_money},
        {"horizon_minutes", 80, 30, &Balance::horizon_minutes},
        {"cushion_minutes", 81, 5, &Balance::cushion_minutes},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.key);
        Balance balance;
        // The inner parentheses are needed because a call binds tighter than .* does.
        EXPECT_EQ((balance.*n.read)(), n.original);
        // 777 differs from each original above, so a getter that returns a constant or reads
        // another place fails. The balance is new for each row, which keeps an earlier 777 from
        // hiding such a mistake.
        balance.general[n.place] = 777;
        EXPECT_EQ((balance.*n.read)(), 777u);
    }
}

}  // namespace
}  // namespace tavro::sim
