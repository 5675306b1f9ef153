/*
 * Checks how a game screen builds its running state from a world and how its small host functions
 * answer. Most state cases build a viewer from the fixture, hand a world to make_state, assign the
 * result to viewer->state and then read the building and figure tables, which the balance writes
 * as a side effect. The rest call the screen's functions directly and compare the captured log,
 * the notice or the stored values. The cases share nothing, as each builds its own viewer.
 */
#include "app/screen/map_viewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/building_values.h"
#include "tests/app/viewer_fixture.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;

// Index of the produce field in a building value. The tables hold 32 per unit of it, so a value of
// 5 is read back as 160 and 3 as 96, while the radius field, 12, is taken over unscaled.
constexpr std::uint8_t kProduce = 0;

// The fields that the balance writes, of every building and figure.
std::vector<std::uint32_t> table_values(const MapViewer& viewer) {
    // Flattens the tables into one list so that two states can be compared with ==. The order
    // follows the type lists, so equal lists mean equal fields type by type. Of the running costs
    // only the first entry takes part.
    std::vector<std::uint32_t> values;
    for (const assets::BuildingType& type : viewer.buildings.types) {
        values.insert(values.end(),
                      {type.produce_amount, type.radius, static_cast<std::uint32_t>(type.running_costs[0])});
    }
    for (const assets::FigureType& type : viewer.figures.types) {
        values.insert(values.end(), {type.holds, type.load_slowdown});
    }
    return values;
}

// The game changes the working tables, while the base tables keep what was loaded: bread stands at
// 64 against 32, and figure type 23 holds 8 against 4.
TEST(MapViewerState, APlainGameTakesTheRulesValuesIntoItsBalance) {
    const auto viewer = bare_viewer();
    const sim::World& world = viewer->state->world;
    EXPECT_FALSE(viewer->state->restored);
    EXPECT_EQ(world.balance.building_values, sim::rule_building_values(sim::Rules{}));
    EXPECT_EQ(world.balance.figure_values, sim::rule_figure_values(sim::Rules{}));
    EXPECT_EQ(viewer->buildings.by_id(20503)->produce_amount, 64u) << "the program's bread";
    EXPECT_EQ(viewer->buildings.by_id(22003)->radius, 12);
    EXPECT_EQ(viewer->figures.types[23].holds, 8);
    EXPECT_EQ(viewer->base_buildings.by_id(20503)->produce_amount, 32u);
    EXPECT_EQ(viewer->base_figures.types[23].holds, 4);
    // The sink holds a plain pointer, so it has to name the simulation of the state now in place;
    // otherwise orders would go to another game.
    EXPECT_EQ(viewer->commands.simulation, &viewer->state->simulation);
}

// The world's own entry for building 22003 and field 12 beats the 12 that the rules give. The
// rules still fill in the rest: one value is set here, yet the balance holds four.
TEST(MapViewerState, ABalanceOfItsOwnWinsOverTheRules) {
    sim::World world = small_world();
    sim::set_building_value(world.balance, {22003, 12, 7});
    const auto viewer = bare_viewer(std::move(world));
    EXPECT_EQ(viewer->buildings.by_id(22003)->radius, 7);
    EXPECT_EQ(viewer->state->world.balance.building_values.size(), 4u);
}

// Covers the two ways to keep the rules out of a balance: a world that carries scenario_rules, and
// the restored flag passed as true. The tables must follow the new balance in both.
TEST(MapViewerState, SavedRulesOrARestoredStateLeaveTheBalanceButTheTablesAreAppliedAnew) {
    auto viewer = bare_viewer();
    sim::World saved = small_world();
    saved.scenario_rules = sim::Rules{};
    sim::set_building_value(saved.balance, {20503, kProduce, 5});
    const sim::Balance kept = saved.balance;

    viewer->state = viewer->make_state(saved, sim::Rules{}, false);
    EXPECT_EQ(viewer->state->world.balance, kept);
    EXPECT_FALSE(viewer->state->restored);
    EXPECT_EQ(viewer->buildings.by_id(20503)->produce_amount, 160u);
    EXPECT_EQ(viewer->buildings.by_id(22003)->radius, 5) << "the last game's hunting value is gone";
    EXPECT_EQ(viewer->figures.types[23].holds, 4);

    // No scenario_rules are set on this world, so the flag has to do the work. Building 20503
    // falls back from 160 to its base 32, which shows that the tables start from the base each
    // time and not from the last game.
    sim::World restoring = small_world();
    sim::set_building_value(restoring.balance, {21503, kProduce, 3});
    const sim::Balance restored_balance = restoring.balance;
    viewer->state = viewer->make_state(std::move(restoring), sim::Rules{}, true);
    EXPECT_TRUE(viewer->state->restored);
    EXPECT_EQ(viewer->state->world.balance, restored_balance);
    EXPECT_EQ(viewer->buildings.by_id(21503)->produce_amount, 96u);
    EXPECT_EQ(viewer->buildings.by_id(20503)->produce_amount, 32u);
}

TEST(MapViewerState, TwoStatesFromOneWorldGiveTheSameTables) {
    auto viewer = bare_viewer();
    const sim::World world = small_world();
    viewer->state = viewer->make_state(world, sim::Rules{}, false);
    const auto first = table_values(*viewer);
    viewer->state = viewer->make_state(world, sim::Rules{}, false);
    EXPECT_EQ(table_values(*viewer), first);

    // A 9 for bread would stand as 288 in the tables. Going back to the first world must remove
    // it, although that world has no entry set here for the building.
    sim::World other = small_world();
    sim::set_building_value(other.balance, {20503, kProduce, 9});
    viewer->state = viewer->make_state(std::move(other), sim::Rules{}, false);
    viewer->state = viewer->make_state(world, sim::Rules{}, false);
    EXPECT_EQ(table_values(*viewer), first) << "a game in between leaves nothing behind";
}

TEST(MapViewerState, NoGraphicsWhileTheLevelIsEmpty) {
    // graphics() looks only at the slot of the camera's present zoom level and gives null while it
    // is empty. Filling slot 1 changes nothing until the camera moves to medium, and then the
    // pointer leads into the slot itself.
    auto viewer = bare_viewer();
    EXPECT_EQ(viewer->graphics(), nullptr);
    viewer->zoom_graphics[1].emplace();
    EXPECT_EQ(viewer->graphics(), nullptr) << "level 0 is the camera's";
    viewer->camera.set_zoom(render::Zoom::medium, 0, 0);
    EXPECT_EQ(viewer->graphics(), &*viewer->zoom_graphics[1]);
}

TEST(MapViewerState, ADamagedRunningStateIsWarnedAboutAndCountsAsAProblem) {
    auto viewer = bare_viewer();
    testing::internal::CaptureStderr();
    viewer->report_load_problems(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(viewer->load_problems, 0u);

    // The damage counts as one problem on top of the number passed in, so 0 gives 1 here and 3
    // gives 4 below. Each capture is read before the next begins, since googletest allows only one
    // on stderr at a time.
    viewer->state->simulation.state_damaged = 1;
    testing::internal::CaptureStderr();
    viewer->warn_if_state_damaged();
    viewer->report_load_problems(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        log,
        "warning: the savegame's running state could not be read; the game continues from the world alone "
        "(computer players, walkers and clocks start anew)\nnotice: notice.load_problems 1\n");
    EXPECT_EQ(viewer->load_problems, 1u);
    EXPECT_EQ(viewer->presenter.notice(), "The game was loaded with 1 problems; the log names them.");

    testing::internal::CaptureStderr();
    viewer->report_load_problems(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "notice: notice.load_problems 4\n");
}

// Each step adds a better candidate to the same world, from the weakest to the strongest: the
// middle of the world, the first island, the local player's first ship, a city with a known
// Kontor.
TEST(MapViewerState, TheHomeTile) {
    sim::World world = small_world();
    // No island at all: the middle of the world.
    auto viewer = bare_viewer(world);
    EXPECT_EQ(viewer->home_tile(), (render::TilePos{32, 24}));

    sim::WorldIsland island;
    island.x = 10;
    island.y = 4;
    island.map = sim::IslandMap(9, 7);
    world.islands.push_back(island);
    viewer->state = viewer->make_state(world, sim::Rules{}, false);
    // The island starts at 10, 4 and measures 9 by 7: 10 + 9 / 2 = 14 and 4 + 7 / 2 = 7 in whole
    // numbers.
    EXPECT_EQ(viewer->home_tile(), (render::TilePos{14, 7}))
        << "the first island's centre, halves rounded down";

    // The foreign ship is added first, so taking simply the first ship would give 3, 3.
    sim::Ship foreign;
    foreign.owner = 1;
    foreign.x = 3;
    foreign.y = 3;
    world.add_ship(foreign);
    sim::Ship own = foreign;
    own.id = 0;
    own.owner = 0;
    own.x = 40;
    own.y = 30;
    world.add_ship(own);
    viewer->state = viewer->make_state(world, sim::Rules{}, false);
    EXPECT_EQ(viewer->home_tile(), (render::TilePos{40, 30})) << "the local player's first ship";

    // This city comes first but has no Kontor position and must be passed over. The next one's
    // Kontor counts from its island's corner: 10 + 2 = 12 and 4 + 5 = 9.
    sim::City without_kontor;
    without_kontor.island = 0;
    without_kontor.owner = 0;
    world.cities.push_back(without_kontor);
    sim::City city = without_kontor;
    city.number = 1;
    city.kontor_x = 2;
    city.kontor_y = 5;
    world.cities.push_back(city);
    viewer->state = viewer->make_state(world, sim::Rules{}, false);
    EXPECT_EQ(viewer->home_tile(), (render::TilePos{12, 9})) << "the first city whose Kontor is known";
}

TEST(MapViewerState, PlayerLabels) {
    auto viewer = bare_viewer();
    viewer->banners = render::BannerTable::original(nullptr, render::BannerOptions{});
    viewer->banners.add_more_players();
    sim::World& world = viewer->state->world;
    world.set_factions(sim::base_factions());
    sim::Player player;
    player.colour = 1;
    // A banner's name is the part of its id after the colon.
    EXPECT_EQ(viewer->presenter.label(player, 0),
              "player 0 " +
                  viewer->banners.banners[1].id.substr(viewer->banners.banners[1].id.find(':') + 1) +
                  " (human)");
    player.kind = sim::PlayerKind::computer;
    // No banner has this colour, so the label leaves the name out instead of reading past the
    // table.
    player.colour = 999;
    EXPECT_EQ(viewer->presenter.label(player, 7), "player 7 (computer)");
    player.kind = sim::PlayerKind::nobody;
    player.faction = 3;
    EXPECT_EQ(viewer->presenter.label(player, 2), "player 2 (" + world.factions[3].id + ")");
    // A faction number beyond the list falls back to faction 0.
    player.faction = 200;
    EXPECT_EQ(viewer->presenter.label(player, 2), "player 2 (" + world.factions[0].id + ")");
    player.kind = static_cast<sim::PlayerKind>(9);  // a byte outside the kinds
    EXPECT_EQ(viewer->presenter.label(player, 2), "player 2 (?)");

    // An id without a colon is shown whole, and an empty id must not leave a second space behind.
    render::BannerTable plain;
    plain.banners.push_back(render::Banner{"nocolon", {}, {}, 0, false, 0, 0});
    plain.banners.push_back(render::Banner{"", {}, {}, 0, false, 0, 0});
    player.kind = sim::PlayerKind::human;
    player.colour = 0;
    EXPECT_EQ(player_label(player, 1, plain, world), "player 1 nocolon (human)");
    player.colour = 1;
    EXPECT_EQ(player_label(player, 1, plain, world), "player 1 (human)");
}

TEST(MapViewerHost, QuitStopsAtOnceAndSwitchesFlip) {
    // Quitting has to work without a Hud too, so both cases run.
    for (const bool with_interface : {false, true}) {
        SCOPED_TRACE(with_interface);
        auto screen = bare_viewer();
        if (with_interface) screen->hud = std::make_unique<Hud>();
        testing::internal::CaptureStderr();
        screen->quit();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "quit: the key for quitting (Ctrl+Q)\n")
            << "no edited map to keep, so no question";
        EXPECT_FALSE(screen->running);
    }

    auto viewer = bare_viewer();

    viewer->toggle_owners();
    viewer->toggle_fps();
    viewer->toggle_coordinates();
    viewer->toggle_unit_arms();
    // Four of the six switches are on after four toggles. Flipping the owners once more clears
    // entry 0, which ties that entry to them.
    EXPECT_EQ(viewer->view_switches, (std::array<bool, 6>{true, false, true, true, true, false}));
    viewer->toggle_owners();
    EXPECT_FALSE(viewer->view_switches[0]);

    testing::internal::CaptureStderr();
    viewer->notify("Saved", "notice.game_saved");
    // With an empty key the text still becomes the notice, but nothing is logged.
    viewer->notify("Quiet", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "notice: notice.game_saved\n");
    EXPECT_EQ(viewer->presenter.notice(), "Quiet");
}

TEST(MapViewerHost, TheWheelZoomsAboutTheMouse) {
    auto viewer = bare_viewer();
    viewer->input = tavro_test::viewer::player_input(*viewer);
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 2.0f;
    wheel.wheel.mouse_x = 100.0f;
    wheel.wheel.mouse_y = 50.0f;
    const double before = viewer->camera.magnification();
    viewer->input->handle_event(wheel);
    // A notch is a quarter of a doubling, so two notches multiply by 2^0.5, about 1.41.
    EXPECT_DOUBLE_EQ(viewer->zoom_target, before * std::exp2(0.5)) << "two notches up: the map larger";
    EXPECT_EQ(viewer->zoom_anchor, (std::pair<double, double>{100.0, 50.0}));

    // The wheel still reports 2, but flipped it counts as -2. The factor 2^-0.5 applies to the
    // pending target and so cancels the first turn exactly.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    viewer->input->handle_event(wheel);
    EXPECT_DOUBLE_EQ(viewer->zoom_target, before)
        << "a flipped wheel turns the other way, from the target on";

    // The huge factor is cut off at the upper limit of 0.2.
    viewer->zoom_by(1000.0, 0, 0);
    EXPECT_DOUBLE_EQ(viewer->zoom_target, 0.2);
    const double target = viewer->zoom_target;
    // Neither factor gives a usable zoom: NaN passes through comparisons with a limit, and zero
    // would wipe out the target. Both calls must leave it alone.
    viewer->zoom_by(std::nan(""), 0, 0);
    viewer->zoom_by(0.0, 0, 0);
    EXPECT_DOUBLE_EQ(viewer->zoom_target, target);
}

TEST(MapViewerHost, AnUnknownMessageIsNotAnnounced) {
    auto viewer = bare_viewer();
    EXPECT_FALSE(viewer->announce("no_such_message", {}));
}

TEST(MapViewerHost, OrdersGoToTheSimulation) {
    auto viewer = bare_viewer();
    viewer->commands.submit(sim::GameSpeedOrder{0, sim::GameSpeedOrder::kSpeed, 2});
    viewer->state->simulation.apply_commands();
    EXPECT_EQ(viewer->state->simulation.speed, 2u);

    // This sink has no simulation set. Nothing is expected afterwards; the call only has to
    // return.
    CommandSink none;
    none.submit(sim::GameSpeedOrder{0, sim::GameSpeedOrder::kSpeed, 4});  // dropped without a game
}

}  // namespace
}  // namespace tavro::app
