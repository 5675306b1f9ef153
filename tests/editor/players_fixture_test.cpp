/*
 * Builds the shared editor test worlds and checks their build flags, validity, list sizes and the
 * store room of their cities.
 */
#include <gtest/gtest.h>

#include "sim/logistics/logistics.h"
#include "sim/world/validate.h"
#include "tests/editor/players_fixture.h"

namespace tavro::editor {
namespace {

// The shared worlds are what their comments say, so that a test that fails on
// them fails for its own reason.
TEST(PlayersFixture, WorldsAreWhatTheySay) {
    const fixture::ScenarioWorld scenario;
    EXPECT_TRUE(scenario.built);
    EXPECT_TRUE(sim::validate(scenario.world).ok()) << sim::validate(scenario.world).error().message;
    ASSERT_EQ(scenario.world.players.size(), 16u);
    EXPECT_EQ(scenario.world.diplomacy.player_count, 16u);
    const auto rooms = sim::city_capacities(scenario.world, scenario.table);
    ASSERT_TRUE(rooms.count(0));
    // A key is the island's index times 256 plus the city's number: 0 is island 0's city 0, whose
    // Kontor and market hold 3200 + 320 = 3520, and 1 is city 1 with its Kontor alone.
    EXPECT_EQ(rooms.at(0), fixture::kKontorAndMarketStore);
    EXPECT_EQ(rooms.at(1), fixture::kKontorStore);
    EXPECT_EQ(rooms.count(1u << 8), 0u) << "native villages keep no store";
    EXPECT_EQ(scenario.world.first_of(sim::FactionBehaviour::neutral), 15);
    EXPECT_EQ(scenario.world.missions.size(), 6u);

    const fixture::LimitsWorld limits;
    EXPECT_TRUE(limits.built);
    EXPECT_EQ(limits.world.islands.size(), fixture::LimitsWorld::kIslands);
    const auto spread = sim::validate(fixture::spread_players_world());
    EXPECT_TRUE(spread.ok()) << spread.error().message;
}

}  // namespace
}  // namespace tavro::editor
