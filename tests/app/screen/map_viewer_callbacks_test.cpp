/*
 * Tests the viewer's answers to two calls: a message to be heard and a question whether a building
 * may be built. hear_message() does two independent things, slowing the game by an order and
 * listing the message in the interface, and the table has cases where one happens without the
 * other. A second test enters through the sound and so checks the link from there to the
 * interface.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/screen/map_viewer.h"
#include "tests/app/viewer_fixture.h"

namespace map_viewer_callbacks_cases {

namespace sim = tavro::sim;
using tavro::app::EventSpeed;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro_test::viewer::bare_viewer;

constexpr std::uint16_t kSlows = 2;  // the flag of a message that may slow the game down

// A slowing message brings a fast game back to speed 1 when the settings
// let it, with one order; the interface lists every message with the
// banner it concerns, the local player's when none is given.
TEST(MessageListener, SlowsTheGameAndListsTheMessage) {
    const struct Case {
        const char* what;
        std::uint16_t flags;
        // An order is expected above 1 alone: 4 is brought down to 1, while 1 is already there and
        // a paused game, 0, must not be set running.
        std::uint32_t speed;
        EventSpeed setting;
        std::uint8_t local;
        std::optional<std::uint8_t> banner;
        bool hud;
        bool slowed;
        // A given banner goes first, so 3 is shown as 3. Else it is the local player's colour, 6
        // for seat 0, and 0 when the seat is 255 and has no player.
        std::uint16_t shown;
    } cases[] = {
        {"fast and slowing", kSlows, 4, EventSpeed::normal, 0, std::nullopt, true, true, 6},
        {"at speed 1", kSlows, 1, EventSpeed::normal, 0, std::nullopt, true, false, 6},
        {"paused", kSlows, 0, EventSpeed::normal, 0, std::nullopt, true, false, 6},
        {"a message that does not slow", 0, 4, EventSpeed::normal, 0, std::nullopt, true, false, 6},
        {"slowing switched off", kSlows, 4, EventSpeed::keep, 0, std::nullopt, false, false, 0},
        {"a given banner", 0, 1, EventSpeed::normal, 0, 3, true, false, 3},
        {"no seat", kSlows, 4, EventSpeed::normal, 255, std::nullopt, true, true, 0},
        {"without an interface", kSlows, 4, EventSpeed::normal, 2, std::nullopt, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto viewer = bare_viewer();
        viewer->state->world.players[0].colour = 6;
        viewer->local_player = c.local;
        viewer->state->simulation.speed = c.speed;
        viewer->settings.display.event_speed = c.setting;
        if (c.hud) viewer->hud = std::make_unique<Hud>();
        std::vector<sim::Command> orders;
        viewer->commands.watch = [&orders](const sim::Command& order) { orders.push_back(order); };

        viewer->hear_message(47, c.flags, std::make_pair(3.5, 4.0), c.banner, "Fire!");

        if (c.slowed) {
            // The speed is changed through an order that the watcher sees; it names the local seat
            // as it is, even 255.
            ASSERT_EQ(orders.size(), 1u);
            EXPECT_EQ(std::get<sim::GameSpeedOrder>(orders[0]),
                      (sim::GameSpeedOrder{c.local, sim::GameSpeedOrder::kSpeed, 1}));
        } else {
            EXPECT_TRUE(orders.empty());
        }
        if (!c.hud) continue;
        ASSERT_EQ(viewer->hud->events.size(), 1u);
        const Hud::Event& event = viewer->hud->events.front();
        EXPECT_EQ(event.number, 47u);
        EXPECT_EQ(event.banner, c.shown);
        EXPECT_EQ(event.place, std::make_pair(3.5, 4.0));
        EXPECT_EQ(event.text, "Fire!");
    }
}

// The sound hands what it announces to the screen's listener.
TEST(MessageListener, TheSoundsMessagesReachTheInterface) {
    const tavro_test::viewer::DataFolder data;
    MapViewer::Seams seams;
    seams.make_hud = [] { return std::make_unique<Hud>(); };
    auto viewer = tavro_test::viewer::sample_viewer(tavro_test::viewer::sample_options(), std::move(seams));
    ASSERT_TRUE(viewer);
    // Goes in through the sound, whose listener must have been connected while the viewer was
    // made.
    viewer->sound->message(12, std::nullopt, std::uint8_t{5}, "Hello", true);
    ASSERT_EQ(viewer->hud->events.size(), 1u);
    EXPECT_EQ(viewer->hud->events.front().number, 12u);
    EXPECT_EQ(viewer->hud->events.front().banner, 5u);
}

// A building may be built only from a seat of the world.
TEST(BuildingCheck, NeverWithoutALocalSeat) {
    auto viewer = bare_viewer();
    constexpr std::uint32_t kBakery = 20503;
    // Seat and building must both pass: the bakery is allowed from seat 0 and refused from 255 and
    // 3, and 29999 is refused even from seat 0.
    const struct {
        std::uint8_t local;
        std::uint32_t id;
        bool allowed;
    } cases[] = {{0, kBakery, true}, {255, kBakery, false}, {3, kBakery, false}, {0, 29999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.local} << " " << c.id);
        viewer->local_player = c.local;
        EXPECT_EQ(viewer->building_allowed(c.id), c.allowed);
    }
}

}  // namespace map_viewer_callbacks_cases
