#include "sim/world/faction.h"

#include <gtest/gtest.h>

namespace tavro::sim {
namespace {

TEST(Factions, BaseFactions) {
    const auto factions = base_factions();
    ASSERT_EQ(factions.size(), 5u);
    const char* ids[] = {"halvoria:settlers", "halvoria:trader", "halvoria:pirates", "halvoria:natives",
                         "halvoria:neutral"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(factions[i].id, ids[i]);
        EXPECT_EQ(static_cast<int>(factions[i].behaviour), static_cast<int>(i));
    }
}

TEST(Factions, FindFaction) {
    auto factions = base_factions();
    factions.push_back(factions[2]);
    EXPECT_EQ(find_faction(factions, "halvoria:pirates"), std::optional<std::uint8_t>{2});
    EXPECT_EQ(find_faction(factions, "halvoria:neutral"), std::optional<std::uint8_t>{4});
    EXPECT_EQ(find_faction(factions, "halvoria:Pirates"), std::nullopt);
    EXPECT_EQ(find_faction(factions, ""), std::nullopt);
    EXPECT_EQ(find_faction({}, "halvoria:settlers"), std::nullopt);
}

TEST(Factions, BehaviourOfAnIndexOutOfRangeIsFactionZeros) {
    auto factions = base_factions();
    EXPECT_EQ(behaviour_of(factions, 3), FactionBehaviour::natives);
    EXPECT_EQ(behaviour_of(factions, 200), FactionBehaviour::settlers);
    std::swap(factions[0], factions[2]);
    EXPECT_EQ(behaviour_of(factions, 200), FactionBehaviour::pirates);
}

}  // namespace
}  // namespace tavro::sim
