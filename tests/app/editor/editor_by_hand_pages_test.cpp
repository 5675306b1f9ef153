#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/screen/map_viewer.h"
#include "sim/construction/build_check.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/input/mouse_aim.h"
#include "ui/form.h"

namespace {

namespace tu = tavro::ui;
using PagesPage = tavro::app::EditorPanel::Page;
using tavro::app::EditorCheckLine;
using tavro::app::EditorChrome;
using tavro::app::Hud;

constexpr std::uint32_t kPagesKontor = 22101;

// A press and a release of the left button at a screen point.
void pages_click(Hud& hud, std::pair<std::int32_t, std::int32_t> at) {
    ASSERT_GE(at.first, 0);
    hud.mouse(at.first, at.second, true, tu::MouseButton::left);
    hud.mouse(at.first, at.second, false, tu::MouseButton::left);
}

std::pair<std::int32_t, std::int32_t> pages_chrome_point(Hud& hud, std::int32_t id) {
    EditorChrome& chrome = *hud.editor_chrome;
    chrome.layout(hud.editor_model, hud.chrome_model, std::nullopt);
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(chrome.form, id);
    if (w == nullptr) return {-1, -1};
    return tavro_test::editor_panel::centre(chrome.form, w->rect);
}

std::pair<std::int32_t, std::int32_t> pages_panel_point(Hud& hud, std::int32_t id) {
    hud.place_editor_panel();
    tavro::app::EditorPanel& panel = *hud.editor_panel;
    panel.layout(hud.editor_model);
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(panel.form, id);
    if (w == nullptr) return {-1, -1};
    const auto [x, y] = tavro_test::editor_panel::centre(panel.form, w->rect);
    return {x + hud.regions.side_panel.x, y + hud.regions.side_panel.y};
}

// A map click as the mouse makes it: the point over the tile, a press and
// a release of the left button.
bool pages_click_tile(tavro::app::MapViewer& viewer, std::uint32_t x, std::uint32_t y) {
    viewer.camera.center_on({x, y});
    if (!tavro_test::viewer::aim_at_tile(*viewer.input, tavro::render::TilePos{x, y})) return false;
    if (viewer.hud->covers(viewer.input->mouse_x, viewer.input->mouse_y)) return false;
    for (const Uint32 type : {SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = static_cast<float>(viewer.input->mouse_x);
        event.button.y = static_cast<float>(viewer.input->mouse_y);
        event.button.clicks = 1;
        viewer.input->handle_event(event);
    }
    return true;
}

bool pages_shows_text(const tu::Form& form, const std::string& text) {
    for (const tu::Form::Widget& w : form.widgets) {
        if (w.text == text) return true;
    }
    return false;
}

}  // namespace

// The Check title clicked opens the list; its lines show, and a
// click on a line that names an island selects that island.
TEST(EditorByHandPages, CheckListsLinesAndAnIslandLineSelectsTheIsland) {
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.game_world()).ok()) << e.log;
    e.frame();
    Hud& hud = *e.viewer->hud;
    ASSERT_GE(e.world().islands.size(), 2u);
    // A screen wide enough for the whole menu bar beside the side column.
    hud.layout(1024, 768, 1.0);

    // The Check title stands for its one command.
    pages_click(hud, pages_chrome_point(hud, 7));
    EXPECT_FALSE(hud.editor_chrome->menu_open);
    ASSERT_EQ(e.panel().page, PagesPage::check);
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    EXPECT_TRUE(hud.editor_requests.front().is(tavro::app::EditorRequest::Kind::check));
    e.frame();

    // The map check is still to come: its lines stand in the session, where
    // the check request puts them.
    const std::uint64_t target = e.world().islands.size() - 1;
    e.session().check_lines = {
        {"Islands", EditorCheckLine::heading, EditorCheckLine::none, 0},
        {"Island " + std::to_string(target) + " has no coast for a Kontor", EditorCheckLine::warning,
         EditorCheckLine::island, target},
        {"Everything else is fine", EditorCheckLine::fine, EditorCheckLine::none, 0},
    };
    e.frame();
    ASSERT_EQ(hud.editor_model.check_lines.size(), 3u);
    hud.place_editor_panel();
    e.panel().layout(hud.editor_model);
    for (const EditorCheckLine& line : hud.editor_model.check_lines) {
        EXPECT_TRUE(pages_shows_text(e.panel().form, line.text)) << line.text;
    }
    EXPECT_EQ(pages_panel_point(hud, 800).first, -1) << "a heading is not clickable";

    pages_click(hud, pages_panel_point(hud, 801));
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    e.frame();
    EXPECT_EQ(e.session().selection.kind, tavro::app::EditorPick::island);
    EXPECT_EQ(e.session().selection.index, target);
    EXPECT_EQ(e.panel().page, PagesPage::selection);
    ASSERT_TRUE(hud.editor_model.island);
    EXPECT_EQ(hud.editor_model.island->index, target);
    EXPECT_FALSE(hud.editor_model.selection_title.empty());
}

// The build tool from the tool strip, the Kontor chosen on the objects
// page by its group and entry buttons, and a click on the coast of an
// island without a city: a city is founded there.
TEST(EditorByHandPages, TheBuildToolsKontorFoundsACityOnAFreeCoast) {
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    ASSERT_TRUE(e.enter(e.game_world()).ok()) << e.log;
    e.frame();
    Hud& hud = *e.viewer->hud;
    tavro::app::MapViewer& viewer = *e.viewer;

    pages_click(hud, pages_chrome_point(hud, EditorChrome::kFirstTool +
                                                 static_cast<std::int32_t>(tavro::app::EditorTool::build)));
    ASSERT_EQ(e.panel().page, PagesPage::objects);
    e.frame();

    // Where the Kontor stands in the palette.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> place;
    const std::vector<const tu::BuildCategory*> groups = viewer.object_groups();
    for (std::uint64_t g = 0; g < groups.size() && !place; ++g) {
        const std::optional<std::size_t> piece =
            viewer.editor_group(*groups[g], viewer.buildings).index_of(kPagesKontor);
        if (piece) place = std::pair{g, std::uint64_t{*piece}};
    }
    ASSERT_TRUE(place) << "the palette holds the Kontor";
    for (std::uint64_t g = e.session().objects.group; g != place->first; ++g) {
        pages_click(hud, pages_panel_point(hud, 81));
        e.frame();
    }
    for (std::uint64_t p = e.session().objects.piece; p != place->second; ++p) {
        pages_click(hud, pages_panel_point(hud, 82));
        e.frame();
    }
    ASSERT_EQ(e.session().objects.tool, tavro::app::EditorObjects::Tool::build);
    ASSERT_EQ(e.session().objects.group, place->first);
    ASSERT_EQ(e.session().objects.piece, place->second);
    EXPECT_FALSE(hud.editor_model.object_label.empty()) << "the page names the Kontor";

    // A coast tile of an island no city stands on, where the Kontor fits.
    std::set<std::uint16_t> settled;
    for (const auto& city : e.world().cities) settled.insert(city.island);
    const std::size_t cities = e.world().cities.size();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> coast;
    for (std::uint16_t i = 0; i < e.world().islands.size() && !coast; ++i) {
        if (settled.count(i) != 0) continue;
        const auto& island = e.world().islands[i];
        for (std::uint32_t y = 0; y < island.map.height && !coast; ++y) {
            for (std::uint32_t x = 0; x < island.map.width && !coast; ++x) {
                const std::optional<tavro::sim::BuildOrder> order =
                    viewer.editor_object_order(island.x + x, island.y + y);
                if (!order) continue;
                const tavro::sim::BuildPlan plan =
                    tavro::sim::plan_build(e.world(), viewer.buildings, *order);
                if (plan.items.empty() || plan.items.front().refusal != tavro::sim::BuildRefusal::ok)
                    continue;
                coast = std::pair{island.x + x, island.y + y};
            }
        }
    }
    ASSERT_TRUE(coast) << "the sample game has a free coast";
    ASSERT_TRUE(pages_click_tile(viewer, coast->first, coast->second));
    e.frame();
    ASSERT_EQ(e.world().cities.size(), cities + 1) << e.log;
    EXPECT_EQ(e.world().cities.back().owner, 0);
    EXPECT_EQ(e.session().document.history.next_undo(), "building_place");
}
