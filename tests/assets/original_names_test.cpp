/*
 * Pins the fixed name tables for buildings, wares, levels, resident classes and figures, along
 * with two ways of reading them: finding a row by its name in a given table, and turning a
 * halvoria: reference into a building number. For the whole-table checks, both the real table and
 * the expected literals pass through a pair of helpers that turn rows into strings, so one vector
 * comparison covers names, numbers, counts, length and order. The tests share no state and can run
 * in any order. A row that is renamed, moved or renumbered makes its comparison fail, so a
 * deliberate change to a table has to be made in the expected rows too.
 */
#include "assets/original_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tavro::assets {
namespace {

// A building name stands for one number, so each row must have count 1, unlike the figure table,
// where swordsman has 4. The set drops repeated names: if two of the 89 rows shared a name, it
// would hold 88 entries and the size comparison after the loop would fail.
TEST(OriginalNames, TheBuildingTableHasEightyNineDistinctNames) {
    const auto table = original_building_names();
    EXPECT_EQ(table.size(), 89u);
    // Holds views, not copies, so the characters behind the row names have to outlive the set.
    std::set<std::string_view> names;
    for (const OriginalName& row : table) {
        // The loop goes on after a failed EXPECT, and the streamed name tells which row was wrong.
        EXPECT_EQ(row.count, 1u) << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), table.size());
    // ASSERT ends the test if the name is not found, because the next line dereferences the
    // result. Null is how the lookup reports an unknown name, as Castle shows: the table has it in
    // lower case only. palm_forest is the last row, so finding it also shows that the search
    // reaches the end of the table.
    ASSERT_NE(find_original_name(table, "palm_forest"), nullptr);
    EXPECT_EQ(find_original_name(table, "palm_forest")->number, 22802u);
    EXPECT_EQ(find_original_name(table, "Castle"), nullptr);
}

// A reference is the exact lower case prefix halvoria: followed by a table name or by a number in
// decimal or hexadecimal. 0x4F57 is 4 * 4096 + 15 * 256 + 5 * 16 + 7 = 20311, the castle's number,
// and neither the x nor the digits depend on case. A sign, a bare 0x, an empty rest and trailing
// characters as in 5a or 0x4g are refused, so the number must use up the text to its last
// character.
TEST(OriginalNames, ABuildingReferenceIsANameOrAWholeNumber) {
    // nullopt marks a refused reference and has to stay distinct from 0, because halvoria:0 reads
    // as the number 0. Numbers are not checked against the table: 0 and 4294967295 have no row
    // there and still come back. The limit is the 32-bit range, so 4294967295 (0xFFFFFFFF) passes,
    // while 4294967296 (0x100000000) is refused and does not wrap round to 0.
    const struct {
        const char* text;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"halvoria:castle", 20311},
        {"halvoria:20311", 20311},
        {"halvoria:0x4F57", 20311},
        {"halvoria:0X4f57", 20311},
        {"halvoria:0x", std::nullopt},
        {"halvoria:0", 0},
        {"halvoria:+5", std::nullopt},
        {"halvoria:5a", std::nullopt},
        {"halvoria:", std::nullopt},
        {"Halvoria:castle", std::nullopt},
        {"halvoria:Castle", std::nullopt},
        {"castle", std::nullopt},
        {"halvoria:4294967296", std::nullopt},
        {"halvoria:4294967295", 4294967295u},
        {"halvoria:0xFFFFFFFF", 4294967295u},
        {"halvoria:0x100000000", std::nullopt},
        {"", std::nullopt},
        {"pk:castle", std::nullopt},
        {"halvoria:0x4g", std::nullopt},
    };
    for (const auto& c : cases) {
        // All cases run through the same check, so this trace is what names the failing text in
        // the output.
        SCOPED_TRACE(c.text);
        // Comparing optionals tests both whether there is a value and which one, so a refused
        // reference cannot pass for the number 0.
        EXPECT_EQ(original_building_id(c.text), c.id);
    }
}

// A table as "name number (count)" rows, for comparing whole tables.
std::vector<std::string> original_rows(std::span<const OriginalName> table) {
    std::vector<std::string> rows;
    for (const OriginalName& row : table) {
        // The name becomes a std::string first so that + joins text. The count is written without
        // brackets: gold with number 3 and count 1 gives "gold 3 1". The overload below has to
        // build exactly the same format, or the table comparisons fail on every row.
        rows.push_back(std::string(row.name) + " " + std::to_string(row.number) + " " +
                       std::to_string(row.count));
    }
    return rows;
}

// Takes the expected rows as braced literals, so the tests need not build OriginalName values.
// Rows keep the order in which they are written, since that order is part of what is compared.
std::vector<std::string> original_rows(
    std::initializer_list<std::tuple<const char*, std::uint32_t, std::uint32_t>> rows) {
    std::vector<std::string> out;
    for (const auto& [name, number, count] : rows) {
        out.push_back(std::string(name) + " " + std::to_string(number) + " " + std::to_string(count));
    }
    return out;
}

// Vector equality checks the length and then each position, so moving a row fails even when its
// name and number are still right. EXPECT instead of ASSERT lets the other tables be compared
// after one has failed.
TEST(OriginalNames, TheFiveTablesRowByRow) {
    // The rows are not sorted by number: palisade, 22521, comes first and wooden_gate, 21404,
    // second, so a search by number cannot rely on order. Numbers cannot be worked out from the
    // neighbouring row either: warehouse_1 to warehouse_4 go up in twos from 22101 to 22107, while
    // pirate_house_1 and pirate_house_2 are 22222 and 22223.
    EXPECT_EQ(original_rows(original_building_names()), original_rows({{"palisade", 22521, 1},
                                                                       {"wooden_gate", 21404, 1},
                                                                       {"wooden_watchtower", 21405, 1},
                                                                       {"wall", 22501, 1},
                                                                       {"gate", 20304, 1},
                                                                       {"watchtower", 20305, 1},
                                                                       {"city_gate", 20303, 1},
                                                                       {"castle", 20311, 1},
                                                                       {"large_castle", 20313, 1},
                                                                       {"fortress", 20315, 1},
                                                                       {"dirt_road", 20411, 1},
                                                                       {"paved_road", 20401, 1},
                                                                       {"wooden_bridge", 21601, 1},
                                                                       {"stone_bridge", 21603, 1},
                                                                       {"square_1", 20421, 1},
                                                                       {"square_2", 20422, 1},
                                                                       {"square_3", 20423, 1},
                                                                       {"ornamental_tree", 20424, 1},
                                                                       {"quarry", 22407, 1},
                                                                       {"ore_mine", 22401, 1},
                                                                       {"deep_ore_mine", 22403, 1},
                                                                       {"gold_mine", 22405, 1},
                                                                       {"weaving_hut", 20507, 1},
                                                                       {"butcher", 20511, 1},
                                                                       {"grain_mill", 20501, 1},
                                                                       {"bakery", 20503, 1},
                                                                       {"tobacco_products", 20525, 1},
                                                                       {"rum_distillery", 20519, 1},
                                                                       {"tailor", 20505, 1},
                                                                       {"weaving_mill", 20531, 1},
                                                                       {"stonemason", 20513, 1},
                                                                       {"water_mill", 20509, 1},
                                                                       {"ore_smelter", 20521, 1},
                                                                       {"toolmaker", 20515, 1},
                                                                       {"goldsmith", 20533, 1},
                                                                       {"swordsmith", 20517, 1},
                                                                       {"musket_maker", 20529, 1},
                                                                       {"cannon_foundry", 20527, 1},
                                                                       {"hunters_hut", 22003, 1},
                                                                       {"forester", 22001, 1},
                                                                       {"forest", 21303, 1},
                                                                       {"grain_farm", 21503, 1},
                                                                       {"grain_field", 21301, 1},
                                                                       {"sheep_farm", 21515, 1},
                                                                       {"cattle_farm", 21513, 1},
                                                                       {"tobacco_plantation", 21507, 1},
                                                                       {"tobacco_field", 21335, 1},
                                                                       {"spice_plantation", 21501, 1},
                                                                       {"spice_field", 21341, 1},
                                                                       {"winery", 21517, 1},
                                                                       {"vines", 21343, 1},
                                                                       {"sugarcane_plantation", 21511, 1},
                                                                       {"sugarcane_field", 21339, 1},
                                                                       {"cotton_plantation", 21505, 1},
                                                                       {"cotton_field", 21331, 1},
                                                                       {"cocoa_plantation", 21509, 1},
                                                                       {"cocoa_field", 21337, 1},
                                                                       {"warehouse_1", 22101, 1},
                                                                       {"warehouse_2", 22103, 1},
                                                                       {"warehouse_3", 22105, 1},
                                                                       {"warehouse_4", 22107, 1},
                                                                       {"fishers_hut", 21075, 1},
                                                                       {"pier", 21073, 1},
                                                                       {"small_shipyard", 22115, 1},
                                                                       {"large_shipyard", 22111, 1},
                                                                       {"house", 20605, 1},
                                                                       {"marketplace", 20809, 1},
                                                                       {"chapel", 20803, 1},
                                                                       {"church", 20805, 1},
                                                                       {"cathedral", 20801, 1},
                                                                       {"tavern", 20807, 1},
                                                                       {"doctor", 20817, 1},
                                                                       {"school", 20821, 1},
                                                                       {"college", 20819, 1},
                                                                       {"bathhouse", 20813, 1},
                                                                       {"theatre", 20815, 1},
                                                                       {"fire_station", 20811, 1},
                                                                       {"palace", 20831, 1},
                                                                       {"gallows", 20841, 1},
                                                                       {"monument", 20851, 1},
                                                                       {"triumphal_arch", 20853, 1},
                                                                       {"chieftains_hut", 22231, 1},
                                                                       {"aztec_pyramid", 22211, 1},
                                                                       {"pirate_warehouse", 22221, 1},
                                                                       {"pirate_house_1", 22222, 1},
                                                                       {"pirate_house_2", 22223, 1},
                                                                       {"pirate_tower", 22241, 1},
                                                                       {"mixed_forest", 21304, 1},
                                                                       {"palm_forest", 22802, 1}}));
    // The wares run from 2 to 24 without a gap, which makes 23 rows; 0 and 1 have no name here.
    EXPECT_EQ(
        original_rows(original_ware_names()),
        original_rows({{"ore", 2, 1},      {"gold", 3, 1},           {"wool", 4, 1},     {"sugar", 5, 1},
                       {"tobacco", 6, 1},  {"cattle", 7, 1},         {"grain", 8, 1},    {"flour", 9, 1},
                       {"iron", 10, 1},    {"swords", 11, 1},        {"muskets", 12, 1}, {"cannons", 13, 1},
                       {"food", 14, 1},    {"tobacco_goods", 15, 1}, {"spices", 16, 1},  {"cocoa", 17, 1},
                       {"alcohol", 18, 1}, {"cloth", 19, 1},         {"clothes", 20, 1}, {"jewellery", 21, 1},
                       {"tools", 22, 1},   {"wood", 23, 1},          {"bricks", 24, 1}}));
    // The levels run from 1 to 32 without a gap, but their names do not follow the numbers:
    // level_2g is 23 and sits between level_3a, 22, and level_3b, 24. Sorting the rows by name
    // would therefore break the sequence.
    EXPECT_EQ(
        original_rows(original_level_names()),
        original_rows(
            {{"market", 1, 1},          {"chapel", 2, 1},    {"school", 3, 1},    {"tavern", 4, 1},
             {"church", 5, 1},          {"bathhouse", 6, 1}, {"theatre", 7, 1},   {"college", 8, 1},
             {"doctor", 9, 1},          {"gallows", 10, 1},  {"castle", 11, 1},   {"cathedral", 12, 1},
             {"triumphal_arch", 13, 1}, {"monument", 14, 1}, {"level_1a", 15, 1}, {"level_2a", 16, 1},
             {"level_2b", 17, 1},       {"level_2c", 18, 1}, {"level_2d", 19, 1}, {"level_2e", 20, 1},
             {"level_2f", 21, 1},       {"level_3a", 22, 1}, {"level_2g", 23, 1}, {"level_3b", 24, 1},
             {"level_3c", 25, 1},       {"level_3d", 26, 1}, {"level_3e", 27, 1}, {"level_3f", 28, 1},
             {"level_4a", 29, 1},       {"level_4b", 30, 1}, {"level_5a", 31, 1}, {"level_5b", 32, 1}}));
    // Classes count from 0, so 0 is a real number here, that of the pioneers. A caller has to
    // recognise a failed lookup by the null pointer and not by a zero number.
    EXPECT_EQ(original_rows(original_class_names()), original_rows({{"pioneers", 0, 1},
                                                                    {"settlers", 1, 1},
                                                                    {"citizens", 2, 1},
                                                                    {"merchants", 3, 1},
                                                                    {"aristocrats", 4, 1}}));
    // A count above 1 makes a name cover a run of numbers: swordsman starts at 1 with count 4 and
    // takes 1 to 4, so cavalry starts at 5, musketeer at 9 and cannoneer at 13. The ships are two
    // apart but have count 1, so small_merchant_ship names 21 and nothing names 22. The numbers 87
    // to 89, between pack_donkey and fisherman, have no row either.
    EXPECT_EQ(original_rows(original_figure_names()), original_rows({{"swordsman", 1, 4},
                                                                     {"cavalry", 5, 4},
                                                                     {"musketeer", 9, 4},
                                                                     {"cannoneer", 13, 4},
                                                                     {"small_merchant_ship", 21, 1},
                                                                     {"large_merchant_ship", 23, 1},
                                                                     {"small_warship", 25, 1},
                                                                     {"large_warship", 27, 1},
                                                                     {"free_trader", 29, 1},
                                                                     {"pirate_ship", 31, 1},
                                                                     {"spearman", 33, 4},
                                                                     {"harvester", 74, 1},
                                                                     {"picker", 75, 1},
                                                                     {"picker_2", 76, 1},
                                                                     {"woodcutter", 77, 1},
                                                                     {"stonecutter", 78, 1},
                                                                     {"hunter", 79, 1},
                                                                     {"carrier", 80, 1},
                                                                     {"carrier_2", 81, 1},
                                                                     {"cart", 82, 1},
                                                                     {"butcher", 83, 1},
                                                                     {"doctor", 84, 1},
                                                                     {"firefighter", 85, 1},
                                                                     {"pack_donkey", 86, 1},
                                                                     {"fisherman", 90, 1}}));
}

// A lookup compares the whole name in its exact case. settler is only the beginning of settlers,
// and Settlers differs by one capital letter, so both give null.
TEST(OriginalNames, NamesAreFoundWholeAndCaseSensitively) {
    ASSERT_NE(find_original_name(original_level_names(), "level_3a"), nullptr);
    EXPECT_EQ(find_original_name(original_level_names(), "level_3a")->number, 22u);
    EXPECT_EQ(find_original_name(original_level_names(), "level_2g")->number, 23u);
    EXPECT_EQ(find_original_name(original_figure_names(), "spearman")->count, 4u);
    EXPECT_EQ(find_original_name(original_class_names(), "Settlers"), nullptr);
    EXPECT_EQ(find_original_name(original_class_names(), "settler"), nullptr);
    // A name is unique only within its own table, so the caller has to pass the table it means.
    // doctor is building 20817, level 9 and figure 84; butcher is likewise both building 20511 and
    // figure 83.
    EXPECT_EQ(find_original_name(original_figure_names(), "doctor")->number, 84u)
        << "the figure's, not the level's";
}

}  // namespace
}  // namespace tavro::assets
