/*
 * Feeds hand-made simulation events to a viewer over a small world with one island and checks what
 * comes out: the order of taking and playing, the message bar, the log on stderr and the
 * presenter's memory of rivals. Most cases push onto the simulation's event queues and then run
 * one update(0), so the queues must be filled first. The last case calls the presenter directly
 * and swaps the world between calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screen/map_viewer.h"
#include "sim/world/island_map.h"
#include "tests/app/viewer_fixture.h"
#include "tests/sim/world_fixture.h"

namespace {

using tavro::app::GameSound;
using tavro::app::Hud;
using tavro::app::MapViewer;
namespace ts = tavro::sim;

// The small world with an island of 24 x 16 tiles at (10, 20).
ts::World world_with_island() {
    ts::World world = tavro_test::viewer::small_world();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a world. The island's number is 5 but its index is 0, so events say 0 where log lines
    // say 5.
    EXPECT_TRUE(world.add_island(ts::fixture::make_island(5, 10, 20, 24, 16), nullptr).ok());
    return world;
}

// Each kind of event goes to the presenter in the frame's order, and each
// batch of its results is played before the next kind is taken.
TEST(GameScreenEvents, EachBatchIsPlayedInOrder) {
    // Both hooks copy this pointer, so they append to one list and its order shows how taking and
    // showing interleave. The list stays valid after the seams are moved into the viewer.
    auto order = std::make_shared<std::vector<std::string>>();
    MapViewer::Seams seams;
    seams.events_taken = [order](std::string_view kind, std::size_t) { order->emplace_back(kind); };
    seams.notices_shown = [order](std::size_t n) { order->push_back("shown " + std::to_string(n)); };
    auto viewer = tavro_test::viewer::bare_viewer(world_with_island(), {}, {}, std::move(seams));
    ts::ConstructionEvent treasure;
    treasure.kind = ts::ConstructionEvent::Kind::treasure_found;
    treasure.player = viewer->local_player;
    viewer->state->simulation.construction_events.push(treasure);
    viewer->update(0);
    // A "shown" entry does not follow each kind: military and diplomacy share one, as do command
    // results and construction. The only event pushed is the treasure, so the last count alone is
    // 1.
    const std::vector<std::string> expected = {
        "production", "shown 0", "city",    "shown 0",         "ship",         "shown 0",  "disaster",
        "shown 0",    "island",  "shown 0", "volcano",         "shown 0",      "military", "diplomacy",
        "shown 0",    "game",    "shown 0", "command results", "construction", "shown 1"};
    EXPECT_EQ(*order, expected);
}

// A treasure the local player finds puts its message with its place into
// the message bar.
TEST(GameScreenEvents, ATreasureReachesTheMessageBar) {
    auto viewer = tavro_test::viewer::bare_viewer(world_with_island());
    viewer->hud = std::make_unique<Hud>();
    viewer->sound = std::make_unique<GameSound>(viewer->directory, true, true);
    MapViewer* screen = viewer.get();
    // The listener passes each message on to the viewer's own hear_message, which is how it gets
    // to the hud. It holds a plain pointer, so the viewer must outlive its use.
    viewer->sound->set_listener(
        [screen](std::uint32_t message, std::uint16_t flags, std::optional<std::pair<double, double>> place,
                 std::optional<std::uint8_t> banner,
                 std::string_view text) { screen->hear_message(message, flags, place, banner, text); });
    ts::ConstructionEvent treasure;
    treasure.kind = ts::ConstructionEvent::Kind::treasure_found;
    treasure.player = viewer->local_player;
    treasure.x = 3;
    treasure.y = 7;
    treasure.gold = 250;
    // Same treasure, other finder: with both queued, a single entry in the bar shows that the
    // rival's find adds none.
    ts::ConstructionEvent rivals = treasure;
    rivals.player = 1;
    viewer->state->simulation.construction_events.push(treasure);
    viewer->state->simulation.construction_events.push(rivals);
    testing::internal::CaptureStderr();
    viewer->update(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "you found a treasure: 250 gold (island 5)"))
        << log;
    // ASSERT stops the test here if the bar is empty, before events[0] is read.
    ASSERT_EQ(viewer->hud->events.size(), 1u);
    EXPECT_EQ(viewer->hud->events[0].number, 46u);
    // The event's tile counts from the island's corner, the bar's place from the map's: (10 + 3,
    // 20 + 7) = (13, 27).
    EXPECT_EQ(viewer->hud->events[0].place, std::make_pair(13.0, 27.0));
}

// The log tells which island the player's ship explored, and its crops.
TEST(GameScreenEvents, TheLogTellsOfAnExploredIsland) {
    ts::World world = world_with_island();
    // Only bit 1 is set, yet the log is expected to list #50 as well, at 50 %.
    world.islands[0].fertility = 1u << 1;  // ware 46
    auto viewer = tavro_test::viewer::bare_viewer(std::move(world));
    for (const ts::ShipEvent::Kind kind :
         {ts::ShipEvent::Kind::crops_explored, ts::ShipEvent::Kind::exploring_ended}) {
        ts::ShipEvent explored;
        explored.kind = kind;
        explored.player = viewer->local_player;
        explored.island = 0;
        viewer->state->simulation.ship_events.push(explored);
    }
    testing::internal::CaptureStderr();
    viewer->update(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(
        tavro_test::viewer::has_line_starting(log, "the crops of island 5 are explored: #46 100 %, #50 50 %"))
        << log;
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "island 5 explored")) << log;
}

}  // namespace

namespace {

// A rival's milestone is told again in a game adopted afterwards.
TEST(GameScreenEvents, ANewGameTellsTheRivalsMilestonesAgain) {
    auto viewer = tavro_test::viewer::bare_viewer(world_with_island());
    ts::City rival = ts::fixture::make_city(0, 0, 1);
    viewer->state->world.add_city(rival);
    ts::CityEvent milestone;
    milestone.kind = ts::CityEvent::Kind::population;
    milestone.player = 1;
    milestone.message = 21;
    EXPECT_EQ(viewer->presenter.city_events(viewer->state->world, 0, {milestone}).size(), 1u);
    // The same milestone again yields nothing, since the presenter remembers what it has
    // announced.
    EXPECT_EQ(viewer->presenter.city_events(viewer->state->world, 0, {milestone}).size(), 0u);
    ts::World next = world_with_island();
    // The new world gets the same rival city, so the replaced game is what lets the unchanged
    // milestone through again.
    next.add_city(rival);
    ASSERT_TRUE(viewer->replace_world(std::move(next), {}, nullptr).ok());
    EXPECT_TRUE(viewer->presenter.announced_rivals.empty());
    EXPECT_EQ(viewer->presenter.city_events(viewer->state->world, 0, {milestone}).size(), 1u);
}

}  // namespace
