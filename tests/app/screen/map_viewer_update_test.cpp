#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/map_viewer.h"
#include "render/camera.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "tests/app/viewer_fixture.h"
#include "ui/catalogue.h"

namespace {

using namespace tavro::app;
using tavro_test::viewer::bare_viewer;
namespace tr = tavro::render;

std::unique_ptr<MapViewer> viewer_with_sound() {
    auto viewer = bare_viewer();
    viewer->sound = std::make_unique<GameSound>(viewer->directory, true, true);
    return viewer;
}

// The listener's space runs from -1 to 1 across the view: a world point
// drawn at a screen position maps to that position's share of the half
// screen, whatever the zoom, turn and scale.
TEST(Listener, WorldPointsMapToTheirPlaceOnTheScreen) {
    auto viewer = viewer_with_sound();
    tr::Camera& camera = viewer->camera;
    const std::pair<double, double> probes[] = {{320, 240}, {0, 240},  {640, 240}, {320, 0},
                                                {320, 480}, {80, 400}, {600, 30}};
    for (const tr::Zoom zoom : {tr::Zoom::large, tr::Zoom::medium}) {
        for (const std::uint8_t rotation : {0, 1}) {
            for (const double scale : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message()
                             << "zoom " << int(zoom) << " turn " << int(rotation) << " scale " << scale);
                camera.view = tr::WorldView{zoom, rotation, 64, 48};
                camera.set_screen(640, 480, scale);
                camera.center_on(tr::TilePos{32, 24});
                viewer->place_listener();
                const GameSound::ViewMap& map = viewer->sound->view_map();
                ASSERT_TRUE(map);
                for (const auto& [sx, sy] : probes) {
                    SCOPED_TRACE(testing::Message() << sx << ", " << sy);
                    // The point whose tile centre is drawn there.
                    const tr::Point at = camera.point_at_screen(sx, sy);
                    const auto [lx, ly] = map(at.x - 0.5, at.y - 0.5);
                    EXPECT_NEAR(lx, (sx - 320.0) / 320.0, 0.01);
                    EXPECT_NEAR(ly, (sy - 240.0) / 240.0, 0.01);
                }
                // Left of the map the first column goes on with a negative fraction.
                const auto [x0, y0] = map(0.0, 10.0);
                const auto [x1, y1] = map(1.0, 10.0);
                const auto [xl, yl] = map(-0.5, 10.0);
                EXPECT_NEAR(xl, x0 - 0.5 * (x1 - x0), 1e-4);
                EXPECT_NEAR(yl, y0 - 0.5 * (y1 - y0), 1e-4);
                const auto [xn, yn] = map(std::nan(""), 1e300);
                EXPECT_TRUE(std::isfinite(xn) && std::isfinite(yn));
            }
        }
    }
}

// The view the sound is told of is the camera's viewport in world pixels;
// scenery carries 768 by 734 of them at magnification 1.
TEST(Listener, TheViewAndTheSceneryReach) {
    auto viewer = viewer_with_sound();
    tr::Camera& camera = viewer->camera;
    camera.view = tr::WorldView{tr::Zoom::large, 0, 500, 350};
    camera.set_screen(2000, 1000, 1.0);
    camera.center_on(tr::TilePos{250, 175});
    viewer->place_listener();
    const GameSound& told = *viewer->sound;
    EXPECT_EQ(told.view_width(), 2001.0f);
    EXPECT_EQ(told.view_height(), 1001.0f);
    EXPECT_NEAR(told.reach().horizontal, 768.0 / 2001.0, 1e-6);
    EXPECT_NEAR(told.reach().vertical, 734.0 / 1001.0, 1e-6);

    // At an eighth (the small level at half scale) the screen shows eight
    // times the map, in pixels of the large level; scenery carries at most
    // four times as far.
    camera.view.zoom = tr::Zoom::small;
    camera.set_screen(2000, 1000, 0.5);
    camera.center_on(tr::TilePos{250, 175});
    viewer->place_listener();
    EXPECT_EQ(told.view_width(), 4001.0f);
    EXPECT_NEAR(told.reach().horizontal, 3072.0 / (4.0 * 4001.0), 1e-6);
    EXPECT_NEAR(told.reach().vertical, 2936.0 / (4.0 * 2001.0), 1e-6);
}

// While paused the frame tells the sound of no figures, ships, fights or
// scenery and moves no listener; construction and the mixing go on.
TEST(Update, PausedStopsTheSounds) {
    namespace ts = tavro::sim;
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        auto viewer = viewer_with_sound();
        ts::Simulation& sim = viewer->state->simulation;
        sim.paused = paused ? 1 : 0;
        const std::uint8_t local = viewer->local_player;
        std::vector<std::uint32_t> heard;
        viewer->sound->set_listener([&heard](std::uint32_t message, std::uint16_t, auto, auto,
                                             std::string_view) { heard.push_back(message); });
        // The listener stands in the middle of the world; a view of width 1
        // shows whether the frame moved it.
        viewer->camera.set_screen(640, 480, 1.0);
        viewer->camera.center_on(tr::TilePos{32, 24});
        viewer->place_listener();
        viewer->sound->set_view(viewer->sound->view_map(), 1.0f, 1.0f, {});

        // Three refusals by the fleet limit and two by the army limit, each a message.
        ts::ShipEvent limit;
        limit.kind = ts::ShipEvent::Kind::fleet_limit;
        limit.player = local;
        for (int i = 0; i < 3; ++i) sim.ship_events.push(limit);
        ts::MilitaryEvent army;
        army.kind = ts::MilitaryEvent::Kind::unit_limit;
        army.actor_player = local;
        for (int i = 0; i < 2; ++i) sim.military_events.push(army);
        // A shot's burst near the view's corner (without a window the frame
        // takes the figures round that corner as the visible ones), whose
        // animation sounds.
        tavro::assets::FigureType& burst = viewer->figures.types[7];
        burst.work_time = 5000;
        burst.anims.resize(1);
        burst.anims[0].present = true;
        burst.anims[0].sound = 23;
        ts::MilitaryEvent landed;
        landed.kind = ts::MilitaryEvent::Kind::shot_landed;
        landed.figure = 7;
        const tr::Point corner = viewer->camera.point_at_screen(8, 8);
        landed.x = static_cast<std::int32_t>(corner.x * 4096);
        landed.y = static_cast<std::int32_t>(corner.y * 4096);
        sim.military_events.push(landed);
        // A building placed, with the market's sound, on an island without land.
        viewer->state->world.islands.emplace_back();
        tavro::assets::BuildingType market;
        market.build_sound = 38;
        ts::ConstructionEvent placed;
        placed.type = &market;
        sim.construction_events.push(placed);

        viewer->update(100);
        const std::vector<std::uint32_t> messages = {71, 71, 71, 69, 69};
        EXPECT_EQ(heard, paused ? std::vector<std::uint32_t>() : messages);
        EXPECT_EQ(viewer->sound->view_width() == 1.0f, paused);
        EXPECT_EQ(viewer->sound->figure_memory().count({7, 0}), paused ? 0u : 1u);
        std::size_t built = 0;
        for (const auto& request : viewer->sound->effects().requests()) built += request.effect == 38 ? 1 : 0;
        EXPECT_EQ(built, 1u) << "construction is heard";
    }
}

// Each announcement goes to the sound's messages, which tell the listener.
TEST(Update, NoticesGoToTheSound) {
    auto viewer = viewer_with_sound();
    std::vector<std::pair<std::uint32_t, std::optional<std::pair<double, double>>>> heard;
    viewer->sound->set_listener(
        [&heard](std::uint32_t message, std::uint16_t, std::optional<std::pair<double, double>> place,
                 std::optional<std::uint8_t>, std::string_view) { heard.emplace_back(message, place); });
    Announcement placed;
    placed.message = 47;
    placed.place = std::pair{3.5, 4.0};
    Announcement bare;
    bare.message = 71;
    viewer->show_notices({placed, bare});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, 47u);
    EXPECT_EQ(heard[1].first, 71u);
    EXPECT_EQ(heard[0].second, std::make_pair(3.5, 4.0));
    EXPECT_FALSE(heard[1].second);
}

// While the local player is to choose a seat the world stands still and the
// interface asks, once, with the choices; a question already shown stays.
TEST(Update, TheSeatChoiceHoldsTheGame) {
    const std::string ask = tavro::ui::tr("dialog.choose_player");
    using Choice = tavro::app::Hud::ChoiceOption;
    const std::vector<Choice> seats = {{"Red", 0}, {"Blue", 1}};
    const struct {
        const char* name;
        bool hud;
        std::optional<std::string> question;
        std::optional<std::string> shown;
        std::vector<Choice> choices;
    } cases[] = {
        {"asks with the seats", true, std::nullopt, ask, seats},
        {"another question stays", true, "other", "other", {}},
        {"no interface", false, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = bare_viewer();
        if (c.hud) {
            viewer->hud = std::make_unique<Hud>();
            viewer->hud->question = c.question;
        }
        viewer->pending_load.emplace();
        viewer->pending_load->options = seats;
        const std::uint64_t start = viewer->state->world.time_ms;
        viewer->update(500);
        if (viewer->hud)
            viewer->hud->choices.push_back(Hud::ChoiceOption{"picked", {}});  // the player moves on
        viewer->update(500);
        EXPECT_EQ(viewer->state->world.time_ms, start) << "the world does not run";
        if (c.hud) {
            EXPECT_EQ(viewer->hud->question, c.shown);
            std::vector<Choice> choices = c.choices;
            choices.push_back(Choice{"picked", {}});
            EXPECT_EQ(viewer->hud->choices, choices) << "asked once";
        }
        viewer->pending_load.reset();
        viewer->update(500);
        EXPECT_GT(viewer->state->world.time_ms, start);
    }
}

// The running sample game: the local player's productions rise as notes of
// GAME line 0 and the amount, each gone 1250 ms of game time later.
TEST(Update, TheSamplesProductionsMakeStockNotes) {
    const tavro_test::viewer::DataFolder data;
    auto viewer = tavro_test::viewer::sample_viewer();
    ASSERT_NE(viewer, nullptr);
    const std::vector<std::string>& game = viewer->note_texts.section("GAME");
    ASSERT_FALSE(game.empty());
    std::optional<StockNote> seen;
    const std::string grew = game[0] + " ";
    for (int frame = 0; frame < 2000 && !seen; ++frame) {
        viewer->update(16);
        for (const StockNote& note : viewer->stock_notes.notes) {
            if (note.text.rfind(grew, 0) == 0) seen = note;
        }
    }
    ASSERT_TRUE(seen.has_value()) << "a production grew within 32 game seconds";
    const std::string amount = seen->text.substr(grew.size());
    ASSERT_FALSE(amount.empty());
    EXPECT_EQ(amount.find_first_not_of("0123456789"), std::string::npos) << seen->text;
    const double made = seen->time;
    while (viewer->stock_note_time() <= made + StockNotes::kLifetime + 50.0) viewer->update(16);
    for (const StockNote& note : viewer->stock_notes.notes) EXPECT_NE(note, *seen) << "gone after 1250 ms";
}

}  // namespace
