/*
 * Drives the natives' periodic call by hand against a small village and checks when its castle
 * fills its queue and when warriors march out. Village lays the ground, the castle and its roads;
 * a test then alternates calls() with all_ready(), because a unit stays in the castle queue until
 * its training is 0. A calm village acts on every third call up to three living warriors, a
 * recently attacked one on every call up to seven. The last test asks directly which road the
 * warriors are sent to.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/forces/military.h"
#include "sim/towns/cost_building.h"
#include "sim/world/world.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

// Seat of the native player, who joins after the fixture's players 0 and 1.
constexpr std::uint8_t kNatives = 2;
constexpr std::uint8_t kNativesFaction = 3;
constexpr std::uint32_t kWarriorHealth = 320;

// An island of bare ground ('g') with road tiles ('r'); the island lies at
// world tile (2, 2).
std::vector<std::string> village_ground(const std::vector<std::pair<int, int>>& roads) {
    std::vector<std::string> rows(20, std::string(20, 'g'));
    // Rows are indexed by y and columns by x, so the road {10, 5} marks rows[5][10]. Coordinates
    // must lie in 0 to 19, since nothing checks them here.
    for (const auto& [x, y] : roads) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'r';
    return rows;
}

// A native village: the natives' castle at island tile (5, 5) with swordsmen
// as its figure, and the given roads handed to the village.
struct Village : Battlefield {
    explicit Village(const std::vector<std::pair<int, int>>& roads = {{10, 5}, {5, 12}},
                     std::uint16_t figure = fixture::kSwordsman, std::uint8_t slots = 4)
        : Battlefield({village_ground(roads)}) {
        add_player(PlayerKind::nobody, kNativesFaction);
        // Figure and slot count sit on the building type, so a second field castle shares them,
        // which the test with two villages relies on.
        assets::BuildingType& type = fixture::type_of(table, fixture::kFieldCastle);
        type.figure = figure;
        type.max_ware = {slots, 0};
        // Fresh units are expected with exactly this health, first in the queue and later as
        // soldiers.
        figures.types[fixture::kSwordsman].health = kWarriorHealth;
        castle(0, 5, 5, kNatives, 0);
        // A road tile on the ground is not enough: it must also belong to this player and this
        // city before warriors are sent to it.
        for (const auto& [x, y] : roads) {
            world.islands[0].map.set_owner(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                           kNatives, 0);
        }
        combat.update();
    }

    CostBuilding& keep() { return world.cost_buildings.front(); }

    void all_ready() {
        for (CastleSlot& slot : keep().queue) slot.training = 0;
    }

    // Dying soldiers count for as long as they are in the world, so totals here can exceed the
    // limits, which hold for the living.
    std::size_t warriors() const {
        std::size_t n = 0;
        for (const Soldier& s : world.soldiers) n += s.owner == kNatives ? 1 : 0;
        return n;
    }

    void calls(int n) {
        for (int i = 0; i < n; ++i) military.natives_tick();
    }
};

TEST(Natives, TimelineOfAVillage) {
    Village v;
    // Calls 1 and 2 pass the calm village by; call 3 fills the queue.
    v.calls(2);
    EXPECT_TRUE(v.keep().queue.empty());
    v.calls(1);
    ASSERT_EQ(v.keep().queue.size(), 4u);
    for (const CastleSlot& slot : v.keep().queue) {
        EXPECT_EQ(slot, (CastleSlot{fixture::kSwordsman, 1, 1, kWarriorHealth, 0}));
    }
    EXPECT_EQ(v.military.natives_ticks, 3u);

    // Ready units leave from the last slot down, three while calm; each
    // slot is refilled at once.
    v.all_ready();
    v.calls(3);
    ASSERT_EQ(v.warriors(), 3u);
    EXPECT_EQ(v.keep().queue[0].training, 0) << "the first slot waits: the limit is reached";
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(v.keep().queue[i].training, 1);
    const Soldier& first = v.world.soldiers.front();
    // Road (10, 5) is five tiles from the castle and (5, 12) seven, so the nearer one wins. With
    // the island's offset of 2 and two cells to a tile it becomes cell (24, 14).
    const Target road = Battlefield::cell_target(2 * (2 + 10), 2 * (2 + 5));
    EXPECT_EQ(first.home, road);
    EXPECT_EQ(first.target, road);
    EXPECT_EQ(first.pose, 1);
    EXPECT_EQ(first.health, kWarriorHealth);
    EXPECT_EQ(first.island, 0);

    // Three living warriors keep the calm village quiet; a dying one does not count.
    v.calls(3);
    EXPECT_EQ(v.warriors(), 3u);
    v.world.soldiers.front().activity = Military::kDying;
    v.calls(3);
    EXPECT_EQ(v.warriors(), 4u);

    // Attacked 600,000 ms ago at 15 minutes: alerted, every call, up to 7.
    v.world.time_ms = 900'000;
    v.world.cities[0].attacked_time = 300'000;
    v.all_ready();
    // 13 is no multiple of three, so it is the alert that lets units leave. Three living warriors
    // and four ready slots make exactly seven.
    v.calls(1);  // call 13
    EXPECT_EQ(v.warriors(), 8u) << "three living and one dying, four more";
    v.all_ready();
    v.calls(1);
    EXPECT_EQ(v.warriors(), 8u) << "seven living: the alerted limit";

    // 600,001 ms after the attack the village is calm again.
    v.world.soldiers[1].activity = Military::kDying;
    v.world.soldiers[2].activity = Military::kDying;
    // Three of the eight soldiers are now dying; the five living still exceed the calm limit.
    v.world.time_ms = 900'001;
    v.all_ready();
    v.calls(1);  // call 15: a multiple of three, but the limit is 3 again
    EXPECT_EQ(v.warriors(), 8u);
}

TEST(Natives, NeverAlertedInTheFirstFifteenMinutes) {
    Village v;
    v.calls(3);
    v.all_ready();
    // The attack is one second old, yet at 899,999 ms the alert is still barred. One millisecond
    // later call 5, no multiple of three either, sends all four ready units.
    v.world.time_ms = 899'999;
    v.world.cities[0].attacked_time = 899'000;
    v.calls(1);  // call 4: calm villages wait
    EXPECT_EQ(v.warriors(), 0u);
    v.world.time_ms = 900'000;
    v.calls(1);
    EXPECT_EQ(v.warriors(), 4u);
}

TEST(Natives, NoRoadNoWarriorsButAFullQueue) {
    // The empty vector is spelled out because the default argument would lay two roads.
    Village v(std::vector<std::pair<int, int>>{});
    v.calls(3);
    ASSERT_EQ(v.keep().queue.size(), 4u);
    v.all_ready();
    v.calls(3);
    EXPECT_EQ(v.warriors(), 0u);
    EXPECT_EQ(v.keep().queue.size(), 4u);
    // A road of another city does not count either.
    Village other({{10, 5}});
    other.world.islands[0].map.set_owner(10, 5, kNatives, 1);
    other.calls(3);
    other.all_ready();
    other.calls(3);
    EXPECT_EQ(other.warriors(), 0u);
}

TEST(Natives, ASlotCountOfZeroDoesNothing) {
    Village v({{10, 5}}, fixture::kSwordsman, 0);
    // Six calls include two on which a calm village acts, so the empty queue is not a matter of
    // timing.
    v.calls(6);
    EXPECT_TRUE(v.keep().queue.empty());
    EXPECT_EQ(v.warriors(), 0u);
}

TEST(Natives, WithoutAFigureEachReadyUnitLeavesOnce) {
    Village v({{10, 5}}, 0, 3);
    // One unit is ready and one in training. Call 3 sends the first and, with figure 0, puts
    // nothing in its place.
    v.keep().queue = {CastleSlot{fixture::kSwordsman, 0, 1, 100, 0},
                      CastleSlot{fixture::kSwordsman, 1, 1, 100, 0}};
    v.calls(3);
    EXPECT_EQ(v.warriors(), 1u);
    ASSERT_EQ(v.keep().queue.size(), 1u) << "no fresh unit: the queue only loses the ready one";
    EXPECT_EQ(v.keep().queue[0].training, 1);
    v.calls(3);
    EXPECT_EQ(v.warriors(), 1u);
}

TEST(Natives, TwoVillagesOnOneIslandShareTheCount) {
    Village v({{10, 5}, {14, 14}});
    v.castle(0, 12, 12, kNatives, 1);
    // The constructor gave both roads to city 0. With a road of its own the second castle can be
    // held back by the shared count alone.
    v.world.islands[0].map.set_owner(14, 14, kNatives, 1);
    v.combat.update();
    v.calls(3);
    v.all_ready();
    for (CastleSlot& slot : v.world.cost_buildings[1].queue) slot.training = 0;
    v.calls(3);
    EXPECT_EQ(v.warriors(), 3u);
    EXPECT_EQ(v.world.cost_buildings[1].queue.size(), 4u);
    for (const CastleSlot& slot : v.world.cost_buildings[1].queue) EXPECT_EQ(slot.training, 0);
}

TEST(Natives, OtherPlayersAreNoVillages) {
    Village v;
    // The change of the city's owner alone keeps call 3 from filling the queue.
    v.world.cities[0].owner = 1;
    v.calls(3);
    EXPECT_TRUE(v.keep().queue.empty());
}

TEST(WarriorTarget, TheNearestRoadOrBridgeOfTheCity) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> roads;
        std::optional<std::pair<int, int>> expected;
    };
    // The window reaches seven tiles from the castle at x 5: a road at x 12 is found, one at x 13
    // is not.
    const Case cases[] = {
        {"the nearer of two", {{5, 12}, {9, 6}}, std::make_pair(9, 6)},
        {"beyond 7 tiles", {{13, 5}}, std::nullopt},
        {"at the window's edge", {{12, 5}}, std::make_pair(12, 5)},
        {"none", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Village v(c.roads);
        const std::optional<Target> t = v.military.warrior_target(0, TilePos{5, 5}, 2, 2, 0);
        if (!c.expected) {
            EXPECT_FALSE(t);
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_EQ(*t, Battlefield::cell_target(2 * (2 + c.expected->first), 2 * (2 + c.expected->second)));
    }
    Village v;
    EXPECT_FALSE(v.military.warrior_target(7, TilePos{5, 5}, 2, 2, 0)) << "no such island";
}

}  // namespace
}  // namespace tavro::sim
