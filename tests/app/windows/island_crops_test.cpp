/*
 * Runs island_crops over a table of zones, own climates and fertility bits and compares the crops,
 * their values and their order.
 */
#include "app/windows/island_crops.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/world/world.h"

namespace {

namespace ts = tavro::sim;
using tavro::app::island_crops;
using tavro::app::IslandCrop;

// Ware 45 is bit 0, so bit(50) is 1 << 5 = 32; wares outside 45 to 76 don't fit the 32 bits.
constexpr std::uint32_t bit(std::uint8_t ware) {
    return std::uint32_t{1} << (ware - 45);
}

TEST(IslandCrops, ZoneOrClimateFirstThenWhatTheIslandAdds) {
    // An island's climate index 1 means this first entry, so index 2 is already past the list.
    const std::vector<ts::Climate> climates = {{"pk:a", 0, bit(51) | bit(46) | bit(49), {}, {}, {}, 0, {}}};
    const struct {
        const char* what;
        std::uint8_t zone;
        std::uint8_t climate;
        std::uint32_t fertility;
        // A crop the island adds has 100; if the zone or climate lists it already, it keeps its
        // place and only its value rises from 50.
        std::vector<IslandCrop> expected;
    } cases[] = {
        {"north", 0, 0, 0, {{46, 50}, {50, 50}, {48, 50}}},
        {"south", 1, 0, 0, {{51, 50}, {49, 50}, {47, 50}}},
        {"an even zone is northern", 2, 0, 0, {{46, 50}, {50, 50}, {48, 50}}},
        {"a climate beyond the list counts as none", 1, 2, 0, {{51, 50}, {49, 50}, {47, 50}}},
        {"a fertile crop is listed once", 0, 0, bit(50), {{46, 50}, {50, 100}, {48, 50}}},
        {"the island adds crops in the fixed order",
         0,
         0,
         bit(47) | bit(51),
         {{46, 50}, {50, 50}, {48, 50}, {51, 100}, {47, 100}}},
        {"an own climate's crops in the fixed order", 1, 1, 0, {{46, 50}, {51, 50}, {49, 50}}},
        {"and what the island adds", 1, 1, bit(48) | bit(46), {{46, 100}, {51, 50}, {49, 50}, {48, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ts::WorldIsland island;
        island.climate = c.zone;
        island.climate_index = c.climate;
        island.fertility = c.fertility;
        EXPECT_EQ(island_crops(island, climates), c.expected);
    }
}

}  // namespace
