#include "assets/original_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavro::assets {
namespace {

TEST(OriginalNames, TheBuildingTableHasEightyNineDistinctNames) {
    const auto table = original_building_names();
    EXPECT_EQ(table.size(), 89u);
    std::set<std::string_view> names;
    for (const OriginalName& row : table) {
        EXPECT_EQ(row.count, 1u) << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), table.size());
    ASSERT_NE(find_original_name(table, "palm_forest"), nullptr);
    EXPECT_EQ(find_original_name(table, "palm_forest")->number, 22802u);
    EXPECT_EQ(find_original_name(table, "Castle"), nullptr);
}

TEST(OriginalNames, ABuildingReferenceIsANameOrAWholeNumber) {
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
        SCOPED_TRACE(c.text);
        EXPECT_EQ(original_building_id(c.text), c.id);
    }
}

}  // namespace
}  // namespace tavro::assets
