/*
 * Checks that interface actions of the build page reach the build tool, and that the game's moving
 * rule travels the other way to the page. The first test runs its cases on a single viewer,
 * applying one action after another and putting back the tool, the page and the selection in
 * between. The second changes the rule and lets update_hud() carry it over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/screen/map_viewer.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "ui/build_menu.h"

namespace map_viewer_build_cases {

using tavro::app::BuildPanel;
using tavro::app::BuildTool;
using tavro::app::Hud;
using Kind = Hud::Action::Kind;
using Mode = BuildTool::Mode;

constexpr std::uint32_t kFarm = 22003;  // the first button of Halvoria's first category

Hud::Action build_action(Kind kind, std::uint32_t building = 0, std::int32_t value = 0) {
    Hud::Action a;
    a.kind = kind;
    a.building = building;
    a.value = value;
    return a;
}

// The build page's choices become the build tool's modes.
TEST(BuildActions, EachChoiceSetsTheBuildTool) {
    tavro_test::viewer::DataFolder data;
    auto viewer = tavro_test::viewer::bare_viewer();
    viewer->hud = std::make_unique<Hud>();
    Hud& hud = *viewer->hud;
    hud.build_panel =
        std::make_unique<BuildPanel>(tavro_test::build_page::sample_bau(), tavro::ui::build_menu(), nullptr);
    viewer->input = tavro_test::viewer::player_input(*viewer, &hud);
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    const struct Case {
        const char* what;
        Hud::Action action;
        Mode mode;
        // A plain function pointer, so {} gives null, and the loop calls it just where a case
        // needs more than the mode checked.
        void (*check)(const tavro::app::MapViewer&);
    } cases[] = {
        {"a building", build_action(Kind::choose_building, kFarm), Mode::build,
         [](const tavro::app::MapViewer& v) { EXPECT_EQ(v.build_tool.selected()->id, kFarm); }},
        {"an unknown building", build_action(Kind::choose_building, 29999), Mode::none, {}},
        {"demolish", build_action(Kind::demolish_tool), Mode::demolish, {}},
        {"copy", build_action(Kind::copy_tool), Mode::copy, {}},
        {"move", build_action(Kind::move_tool), Mode::move, {}},
        {"off", build_action(Kind::tool_off), Mode::none, {}},
        {"turning", build_action(Kind::rotate_building, 0, 1), Mode::none,
         [](const tavro::app::MapViewer& v) { EXPECT_EQ(v.build_tool.rotation, 1); }},
        {"planting at once", build_action(Kind::set_plant_fields, 0, 1), Mode::none,
         [](const tavro::app::MapViewer& v) { EXPECT_TRUE(v.build_tool.plant_fields); }},
        {"blueprints open the build page on its building", build_action(Kind::blueprint_tool), Mode::build,
         [](const tavro::app::MapViewer& v) {
             EXPECT_TRUE(v.build_tool.blueprints);
             EXPECT_EQ(v.hud->mode, Hud::kBuildPage);
             EXPECT_TRUE(v.hud->build_panel->blueprint_mode);
         }},
        {"templates copy and list the templates", build_action(Kind::templates), Mode::copy,
         [](const tavro::app::MapViewer& v) { EXPECT_TRUE(v.hud->template_window.is_open()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The viewer is shared, so a new tool is put in for each case. Otherwise the unknown
        // building, which expects mode none, would inherit the build mode of the case before it.
        viewer->build_tool = BuildTool(viewer->buildings);
        // Begins away from the build page, so the blueprint case shows that the action itself
        // switches to it.
        hud.mode = Hud::kInformationPage;
        viewer->input->selection.units = {{tavro::ui::UnitRef::kShip, 1}};
        viewer->apply_hud(c.action);
        EXPECT_EQ(viewer->build_tool.mode, c.mode);
        // Cases that end in mode none, such as turning or planting, must keep the selected ship;
        // those that take up a tool must drop it.
        EXPECT_EQ(viewer->input->selection.units.empty(), c.mode != Mode::none) << "a tool drops the units";
        if (c.check) c.check(*viewer);
    }
}

// The game's rule for moving buildings reaches the build page every frame.
TEST(BuildActions, MovingFollowsTheGamesRule) {
    auto viewer = tavro_test::viewer::bare_viewer();
    viewer->hud = std::make_unique<Hud>();
    viewer->hud->build_panel =
        std::make_unique<BuildPanel>(tavro_test::build_page::sample_bau(), tavro::ui::build_menu(), nullptr);
    for (const std::uint8_t rule : {0, 1, 2, 3}) {
        viewer->state->simulation.rules.moving = rule;
        viewer->update_hud();
        // Rule 2 alone forbids moving. Going on to 3 with the same viewer also shows that the ban
        // is lifted again, so the flag has to be set both ways.
        EXPECT_EQ(viewer->hud->build_panel->moving_allowed, rule != 2) << int{rule};
    }
}

}  // namespace map_viewer_build_cases
