/*
 * Turns short balance.toml texts into a Balance and checks both the numbers that result and the
 * exact warnings. The texts go through read(), which applies them to a default Balance, while
 * expected places in the general numbers come from place(), a search of the same field table that
 * the first test pins row by row. Where a result is compared with a whole Balance, a change
 * outside the numbers named also fails. The last test starts from rule switches instead of text
 * and expects the values of the preset files in the merged result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/balance.h"
#include "sim/building_values.h"
#include "sim/presets/preset_files.h"
#include "sim/value_readers.h"

namespace tavro::sim {
namespace balance_file_test {
namespace {

// Returns the index into Balance::general of the field whose table and key both match. An unknown
// pair fails the running test but still returns 0, the place of trader max_held, so the caller
// goes on with a usable index. In that case read the failure recorded here first, since later
// mismatches may only follow from it.
std::size_t place(std::string_view table, std::string_view key) {
    for (const BalanceField& field : kBalanceFields) {
        if (field.table == table && field.key == key) return field.member;
    }
    ADD_FAILURE() << table << "." << key;
    return 0;
}

// Holds the field table against a second copy written by hand. Row i must equal kBalanceFields[i],
// because a number's position is also its index in Balance::general. The rows are grouped by
// version and not by table: computer_stages comes with versions 3 and 4, and once more with
// version 6 after computer_military. A new number needs a row here at the same position as in the
// table.
TEST(BalanceFields, HoldTheEightyTwoNumbersInOrder) {
    const struct {
        const char* table;
        const char* key;
        std::uint32_t minimum;
        std::uint32_t maximum;
        std::uint16_t version;
        std::uint32_t original;
    } rows[] = {
        {"trader", "max_held", 1, 200, 1, 50},
        {"trader", "max_buy", 1, 200, 1, 10},
        {"trader", "restock_seconds", 1, 3600, 1, 60},
        {"castle", "interval_seconds", 1, 600, 1, 10},
        {"castle", "unload_range", 1, 16, 1, 6},
        {"disasters", "fire_spread", 0, 128, 1, 19},
        {"disasters", "plague_radius", 0, 16, 1, 4},
        {"computers", "steady_below", 0, 1000000, 2, 3791},
        {"computers", "steady_money", 0, 100000, 2, 379},
        {"computers", "founding_below", 0, 1000000, 2, 500},
        {"computers", "founding_money", 0, 100000, 2, 799},
        {"computers", "founding_bricks", 0, 100, 2, 8},
        {"computers", "subsidy_poor_below", 0, 1000000, 2, 4733},
        {"computers", "subsidy_poor_money", 0, 100000, 2, 797},
        {"computers", "subsidy_below", 0, 1000000, 2, 9376},
        {"computers", "subsidy_money", 0, 100000, 2, 1793},
        {"computers", "subsidy_wood", 0, 100, 2, 7},
        {"computers", "subsidy_tools", 0, 100, 2, 3},
        {"computers", "colony_wood_below", 0, 100, 2, 19},
        {"computers", "colony_wood", 0, 100, 2, 13},
        {"computers", "colony_tools_below", 0, 100, 2, 15},
        {"computers", "colony_tools", 0, 100, 2, 9},
        {"computers", "colony_food_below", 0, 100, 2, 19},
        {"computers", "colony_food", 0, 100, 2, 9},
        {"computers", "colony_bricks_below", 0, 100, 2, 19},
        {"computers", "colony_bricks", 0, 100, 2, 9},
        {"computer_stages", "pioneers_inhabitants", 0, 1000000, 3, 2},
        {"computer_stages", "colony_below_land", 0, 1000000, 3, 600},
        {"computer_stages", "settlers_inhabitants", 0, 1000000, 3, 22},
        {"computer_stages", "grown_houses", 0, 100000, 3, 24},
        {"computer_stages", "grown_settlers", 0, 1000000, 3, 95},
        {"computer_stages", "grown_seconds", 0, 1000000, 3, 3000},
        {"computer_stages", "grown_money", 0, 10000000, 3, 8001},
        {"computer_stages", "main2_settlers", 0, 1000000, 3, 170},
        {"computer_stages", "main2_money", 0, 10000000, 3, 8001},
        {"computer_stages", "main2_rich_money", 0, 10000000, 3, 15001},
        {"computer_stages", "citizens_money", 0, 10000000, 3, 8001},
        {"computer_stages", "citizens2_citizens", 0, 1000000, 3, 250},
        {"computer_stages", "citizens2_money", 0, 10000000, 3, 6001},
        {"computer_stages", "citizens2_rich_money", 0, 10000000, 3, 20001},
        {"computer_stages", "merchants_citizens", 0, 1000000, 3, 340},
        {"computer_stages", "merchants_money", 0, 10000000, 3, 6001},
        {"computer_stages", "merchants_rich_money", 0, 10000000, 3, 25001},
        {"computer_stages", "merchants_land", 0, 1000000, 3, 951},
        {"computer_stages", "merchants2_merchants", 0, 1000000, 3, 400},
        {"computer_stages", "aristocrats_merchants", 0, 1000000, 3, 500},
        {"computer_stages", "aristocrats_money", 0, 10000000, 3, 15001},
        {"computer_stages", "aristocrats_land", 0, 1000000, 3, 1101},
        {"computer_stages", "aristocrats2_money", 0, 10000000, 3, 8001},
        {"computer_stages", "colony_buildings", 0, 100000, 4, 7},
        {"computer_stages", "colony_other_people", 0, 1000000, 4, 4},
        {"computer_stages", "colony_large_city", 0, 1000000, 4, 1200},
        {"computer_stages", "founded_abandon_seconds", 1, 1000000, 4, 480},
        {"computer_stages", "pioneers_abandon_seconds", 1, 1000000, 4, 1200},
        {"computer_stages", "colony_animal_tiles", 1, 1000000, 4, 120},
        {"computer_stages", "colony_animals", 0, 1000, 4, 6},
        {"computer_stages", "colony_luxury_tiles", 1, 1000000, 4, 120},
        {"computer_stages", "grown_income", 0, 100000, 4, 11},
        {"computer_stages", "settlers_luxury_settlers", 0, 1000000, 4, 135},
        {"computer_stages", "settlers_luxury_fields", 0, 1000, 4, 4},
        {"computer_stages", "main_idle_money", 0, 10000000, 4, 4000},
        {"computer_stages", "citizens_luxury", 0, 100, 4, 1},
        {"computer_stages", "citizens_kontor", 0, 4, 4, 2},
        {"computer_stages", "merchants2_kontor", 1, 5, 4, 4},
        {"computer_stages", "aristocrats2_luxury", 0, 100, 4, 3},
        {"computer_military", "castle_inhabitants", 0, 1000000, 5, 350},
        {"computer_military", "castle_reserve", 0, 10000000, 5, 2000},
        {"computer_military", "inhabitants_per_unit", 0, 1000000, 5, 40},
        {"computer_military", "rival_army_percent", 0, 1000, 5, 75},
        {"computer_stages", "rival_money_percent", 0, 1000, 6, 25},
        {"computer_strategy", "strategy_seconds", 1, 3600, 7, 60},
        {"computer_strategy", "strategy_level_seconds", 0, 3600, 7, 10},
        {"computer_strategy", "military_army_percent", 0, 1000, 7, 150},
        {"computer_strategy", "conqueror_army_percent", 0, 1000, 7, 125},
        {"computer_strategy", "trader_army_percent", 0, 1000, 7, 80},
        {"computer_strategy", "land_colony_money", 0, 10000000, 7, 2000},
        {"computer_strategy", "pressure_percent", 100, 1000, 7, 150},
        {"computer_strategy", "human_threat_percent", 0, 1000, 7, 15},
        {"computer_strategy", "war_units", 0, 1000, 8, 6},
        {"computer_strategy", "war_money", 0, 10000000, 8, 1500},
        {"computer_budget", "horizon_minutes", 1, 1440, 9, 30},
        {"computer_budget", "cushion_minutes", 0, 1440, 9, 5},
    };
    // Stops the build when the count of rows is not kBalanceNumbers, so the loop below can use one
    // index for both without reading past the rows.
    static_assert(std::size(rows) == kBalanceNumbers);
    for (std::size_t i = 0; i < kBalanceNumbers; ++i) {
        SCOPED_TRACE(rows[i].key);
        const BalanceField& field = kBalanceFields[i];
        EXPECT_EQ(field.table, rows[i].table);
        EXPECT_EQ(field.key, rows[i].key);
        // The stored member has to be the field's own position, since place() hands it out as an
        // index into the general numbers.
        EXPECT_EQ(field.member, i);
        EXPECT_EQ(field.minimum, rows[i].minimum);
        EXPECT_EQ(field.maximum, rows[i].maximum);
        EXPECT_EQ(field.version, rows[i].version);
        EXPECT_EQ(field.original, rows[i].original);
        // The original value is kept both in the field and in kDefaultBalance. Comparing both with
        // the same row keeps them from drifting apart.
        EXPECT_EQ(kDefaultBalance[i], rows[i].original);
    }
}

// The balance after a text was applied, with the warnings in the order they were added. Numbers
// the text does not set keep their defaults.
struct Read {
    Balance balance;
    std::vector<std::string> warnings;
};

// Applies the text under the package name "p", which is why the expected warnings begin with
// p/balance.toml. There is no success flag: refused input shows only in the warnings and in
// numbers that kept their defaults.
Read read(std::string_view text) {
    Read out;
    apply_balance_file(out.balance, "p", text, out.warnings);
    return out;
}

// A bad entry costs one warning and leaves its number alone, while good entries around it still
// apply: under [trader], holds = 3 is warned about and max_buy = 12 is set. An unknown table gives
// a single warning at its header line and none for the fields below it. Warnings are compared as
// whole texts in order, so their wording and line numbers are part of what is checked.
TEST(BalanceFile, SetsNumbersInTheirRangesAndWarnsAboutTheRest) {
    // Both limits belong to a range: 200 passes for max_held and 100 for pressure_percent, while
    // 0, 201 and 99 are refused. The large number 4294967346 is 2^32 + 50; cut to 32 bits it would
    // be 50, which steady_below allows, so the range must be checked before the value is narrowed.
    const struct {
        const char* what;
        const char* text;
        std::vector<std::string> warnings;
        std::vector<std::pair<std::size_t, std::uint32_t>> numbers;  // (place, value) that differ
    } cases[] = {
        {"an empty file", "", {}, {}},
        {"max_held 0",
         "[trader]\nmax_held = 0\n",
         {"p/balance.toml line 2: 'max_held' must be a number from 1 to 200"},
         {}},
        {"max_held 200", "[trader]\nmax_held = 200\n", {}, {{place("trader", "max_held"), 200}}},
        {"above, negative, a text, a truth",
         "[trader]\nmax_held = 201\nmax_buy = -1\nrestock_seconds = \"7\"\n[castle]\nunload_range = true\n",
         {"p/balance.toml line 2: 'max_held' must be a number from 1 to 200",
          "p/balance.toml line 3: 'max_buy' must be a number from 1 to 200",
          "p/balance.toml line 4: 'restock_seconds' must be a number from 1 to 3600",
          "p/balance.toml line 6: 'unload_range' must be a number from 1 to 16"},
         {}},
        {"a number beyond 32 bits",
         "[computers]\nsteady_below = 4294967346\n",
         {"p/balance.toml line 2: 'steady_below' must be a number from 0 to 1000000"},
         {}},
        {"pressure_percent 99",
         "[computer_strategy]\npressure_percent = 99\n",
         {"p/balance.toml line 2: 'pressure_percent' must be a number from 100 to 1000"},
         {}},
        {"pressure_percent 100",
         "[computer_strategy]\npressure_percent = 100\n",
         {},
         {{place("computer_strategy", "pressure_percent"), 100}}},
        {"holds in [trader] and a table [traders]",
         "[trader]\nholds = 3\nmax_buy = 12\n\n[traders]\nmax_held = 80\n",
         {"p/balance.toml line 2: unknown field 'holds'",
          "p/balance.toml line 5: there is no table [traders]"},
         {{place("trader", "max_buy"), 12}}},
        {"rival_money_percent under computer_stages, not computer_military",
         "[computer_military]\nrival_money_percent = 40\n[computer_stages]\nrival_money_percent = 30\n",
         {"p/balance.toml line 2: unknown field 'rival_money_percent'"},
         {{place("computer_stages", "rival_money_percent"), 30}}},
        {"fields before the first table",
         "max_held = 5\n[castle]\ninterval_seconds = 8\n",
         {"p/balance.toml line 1: fields before the first [table] belong to none and are passed over"},
         {{place("castle", "interval_seconds"), 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read(c.text);
        EXPECT_EQ(got.warnings, c.warnings);
        // Starts from the defaults and writes only the listed numbers, so equality also shows that
        // refused entries left no trace.
        Balance expected;
        for (const auto& [at, value] : c.numbers) expected.general[at] = value;
        EXPECT_EQ(got.balance, expected);
        // Holds for the cases with bad input too: whatever the file says, the balance that comes
        // out must still be within its ranges.
        EXPECT_TRUE(valid(got.balance));
    }
    EXPECT_TRUE(original_numbers(read("").balance));
}

TEST(BalanceFile, AFileThatDoesNotParseGivesOneWarningAndChangesNothing) {
    const Read got = read("[castle]\ninterval_seconds = 8\n[trader\n");
    // An ASSERT, because the next line reads warnings[0], which must not be touched when the list
    // is empty. Only the start of the message is compared there, leaving the wording of the parse
    // error free.
    ASSERT_EQ(got.warnings.size(), 1u);
    EXPECT_TRUE(got.warnings[0].starts_with("p/balance.toml line 3")) << got.warnings[0];
    EXPECT_EQ(got.balance, Balance{});
}

// Both files are applied to the same Balance, so the order of the calls decides. The second one
// sets interval_seconds from 8 to 20 and does not mention unload_range, which keeps the 3 from the
// first instead of falling back to 6.
TEST(BalanceFile, ALaterPackageReplacesAnEarliersNumber) {
    Balance balance;
    std::vector<std::string> warnings;
    apply_balance_file(balance, "a", "[castle]\ninterval_seconds = 8\nunload_range = 3\n", warnings);
    apply_balance_file(balance, "b", "[castle]\ninterval_seconds = 20\n", warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(balance.interval_seconds(), 20u);
    EXPECT_EQ(balance.unload_range(), 3u);
}

TEST(BalanceFile, TheVersionFollowsTheNumbersReadAndNotTheValues) {
    // The highest version among the changed numbers wins: war_units belongs to version 8, and
    // max_held (1) together with cushion_minutes (9) gives 9.
    EXPECT_EQ(balance_version(read("[computer_strategy]\nwar_units = 7\n").balance), 8);
    EXPECT_EQ(
        balance_version(read("[trader]\nmax_held = 7\n[computer_budget]\ncushion_minutes = 9\n").balance), 9);
    // A building's table fills building_values as {building, type, value} and leaves the general
    // numbers alone. The version stays 1 and original_numbers() stays true, so neither can be used
    // to tell that a balance is wholly unchanged.
    const Read values = read("[\"halvoria:bakery\"]\nproduce = 2\n");
    EXPECT_EQ(values.balance.building_values, (std::vector<BuildingValue>{{20503, 0, 2}}));
    EXPECT_EQ(balance_version(values.balance), 1);
    EXPECT_TRUE(original_numbers(values.balance));
}

// The two refusals differ: a name outside halvoria must have been added by a package, while a
// halvoria name must match a building exactly, so "baker" does not pass for the bakery. Neither
// refused table may add a value.
TEST(BalanceFile, BuildingTablesNameOnlyTheGamesBuildings) {
    const Read got = read(
        "[\"halvoria:hunters_hut\"]\nradius = 12\n\n[\"harbour:pearl_diver\"]\nproduce = 2\n\n"
        "[\"halvoria:baker\"]\nproduce = 2\n");
    EXPECT_EQ(
        got.warnings,
        (std::vector<std::string>{
            "p/balance.toml line 4: [harbour:pearl_diver]: names none of the original's buildings "
            "(halvoria:<number or name>) and none a package added",
            "p/balance.toml line 7: [halvoria:baker]: 'baker' is no number and no name of the original's "
            "buildings"}));
    // The rules are on by default, so switching these two off leaves only the hunting rule. Its
    // preset must then give the same balance as the one radius line accepted above.
    Rules hunting;
    hunting.bread = false;
    hunting.large_ship_holds = false;
    EXPECT_EQ(got.balance, rule_balance(hunting)) << "the same value as the preset";
}

TEST(RuleBalance, TheSwitchesApplyThePresetFiles) {
    // Guards the three indexed reads below, and fails when a preset is added or removed without
    // updating this test.
    ASSERT_EQ(presets::kEmbeddedFiles.size(), 3u);
    EXPECT_STREQ(presets::kEmbeddedFiles[0].name, "revised_bread");
    EXPECT_STREQ(presets::kEmbeddedFiles[1].name, "wider_hunting");
    EXPECT_STREQ(presets::kEmbeddedFiles[2].name, "large_ship_holds");

    // With each switch off no preset is applied, and the result must equal an untouched Balance.
    Rules off;
    off.bread = false;
    off.hunting = false;
    off.large_ship_holds = false;
    EXPECT_EQ(rule_balance(off), Balance{});

    const Balance all = rule_balance(Rules{});
    // The presets change building and figure values only, so the general numbers still count as
    // original.
    EXPECT_TRUE(original_numbers(all));
    EXPECT_TRUE(valid(all));
    // Vector equality depends on order, so the merged values must come out ascending by building
    // and then by type, whichever preset brought them. valid() demands that same order.
    EXPECT_EQ(all.building_values,
              (std::vector<BuildingValue>{{20503, 0, 2}, {20503, 5, 15}, {21503, 0, 2}, {22003, 12, 12}}));
    EXPECT_EQ(all.figure_values, (std::vector<FigureValue>{{23, 10, 8}, {23, 11, 0}, {27, 10, 6}}));
}

}  // namespace
}  // namespace balance_file_test
}  // namespace tavro::sim
