/*
 * Drives two of the editor's pages with screen clicks alone: the map check's list and the objects
 * palette. Widget ids are turned into screen points, the points are clicked, and a frame of the
 * editor then carries the result into the session, the world and the model that the expectations
 * read. Requests queued by a click are therefore looked at before the next frame, and their
 * effects after it. Both tests first search the live model for what they need, a check line or a
 * coast tile, so they fix no position on the sample map.
 */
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
#include "sim/world/world.h"
#include "tests/app/editor/by_hand.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor_panel/form_probe.h"
#include "ui/form.h"

namespace {

namespace tu = tavro::ui;
using PagesPage = tavro::app::EditorPanel::Page;
using tavro::app::EditorCheckLine;
using tavro::app::EditorChrome;
using tavro::app::Hud;
using tavro_test::by_hand::chrome_widget_point;
using tavro_test::by_hand::click_screen;
using tavro_test::by_hand::panel_widget_point;

constexpr std::uint32_t kPagesKontor = 22101;
constexpr std::int32_t kPagesCheckTitle = 7;
constexpr std::int32_t kPagesNextPage = 19;
// Line i of the check list has the id 800 + i, so the line at index 12 is widget 812.
constexpr std::int32_t kPagesFirstLine = 800;

// Matches a widget's whole text, and sees only what the form held at its last layout: text on
// another page of a list is not found.
bool pages_shows_text(const tu::Form& form, const std::string& text) {
    for (const tu::Form::Widget& w : form.widgets) {
        if (w.text == text) return true;
    }
    return false;
}

}  // namespace

// The Check title clicked runs the map check on a map whose last island
// holds more deposits than Halvoria's game allows: the list shows the
// check's lines, a heading is no link, and a click on the island's line,
// paged to with Next where the list is long, selects that island.
TEST(EditorByHandPages, CheckListsLinesAndAnIslandLineSelectsTheIsland) {
    tavro_test::editing::EditorScreen e;
    ASSERT_TRUE(e.viewer);
    tavro::sim::World world = e.game_world();
    ASSERT_GE(world.islands.size(), 2u);
    // Kept as an index because the world is moved into the editor below; the check line and the
    // selection are compared with the same number.
    const std::uint64_t target = world.islands.size() - 1;
    tavro::sim::WorldIsland& crowded = world.islands[target];
    // Tops the island up to three deposits: with one already there, two are added at x 1 and x 2.
    // An island that has three or more is left as it is.
    while (crowded.deposits.size() < 3) {
        tavro::assets::IslandHeader::Deposit deposit;
        deposit.x = static_cast<std::uint16_t>(crowded.deposits.size());
        crowded.deposits.push_back(deposit);
    }
    ASSERT_TRUE(e.enter(std::move(world)).ok()) << e.log;
    e.frame();
    Hud& hud = *e.viewer->hud;
    // A screen wide enough for the whole menu bar beside the side column.
    hud.layout(1024, 768, 1.0);

    // The Check title stands for its one command.
    click_screen(hud, chrome_widget_point(hud, kPagesCheckTitle));
    EXPECT_FALSE(hud.editor_chrome->menu_open);
    ASSERT_EQ(e.panel().page, PagesPage::check);
    // Read before the frame: the click only queues the request, and the check's lines are there
    // once the frame has run.
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    EXPECT_TRUE(hud.editor_requests.front().is(tavro::app::EditorRequest::Kind::check));
    e.frame();

    // A copy, so that the line indices found here stay good while later frames run.
    const std::vector<EditorCheckLine> lines = hud.editor_model.check_lines;
    ASSERT_FALSE(lines.empty()) << "the check ran";
    EXPECT_EQ(lines, e.session().check_lines);
    std::optional<std::size_t> island_line;
    for (std::size_t i = 0; i < lines.size() && !island_line; ++i) {
        // Both fields must match, since the value alone does not tell what kind of thing a line
        // leads to.
        if (lines[i].target == EditorCheckLine::island && lines[i].value == target) island_line = i;
    }
    ASSERT_TRUE(island_line) << "a line leads to the crowded island";
    ASSERT_EQ(lines.front().kind, EditorCheckLine::heading);
    // The form is probed directly below, so the panel is placed and laid out by hand first.
    hud.place_editor_panel();
    e.panel().layout(hud.editor_model);
    EXPECT_TRUE(pages_shows_text(e.panel().form, lines.front().text));
    EXPECT_EQ(panel_widget_point(hud, kPagesFirstLine).first, -1) << "a heading is not clickable";

    const auto id = kPagesFirstLine + static_cast<std::int32_t>(*island_line);
    // A negative point means the line can't be clicked on the page shown. The count of turns is
    // capped by the number of lines, so a line that never turns up fails the test instead of
    // looping forever.
    for (std::size_t more = 0; panel_widget_point(hud, id).first < 0 && more < lines.size(); ++more) {
        const tu::Form::Widget* next = tavro_test::editor_panel::widget(e.panel().form, kPagesNextPage);
        ASSERT_TRUE(next != nullptr && next->enabled) << "the island's line is on a later page";
        click_screen(hud, panel_widget_point(hud, kPagesNextPage));
        e.frame();
    }
    EXPECT_TRUE(pages_shows_text(e.panel().form, lines[*island_line].text));
    click_screen(hud, panel_widget_point(hud, id));
    // One request again, not two: the frames in between have used up the check's.
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    EXPECT_TRUE(hud.editor_requests.front().is(tavro::app::EditorRequest::Kind::go_to_island));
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

    click_screen(hud, chrome_widget_point(hud, EditorChrome::kFirstTool +
                                                   static_cast<std::int32_t>(tavro::app::EditorTool::build)));
    ASSERT_EQ(e.panel().page, PagesPage::objects);
    e.frame();

    // Where the Kontor stands in the palette.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> place;
    // Finds the group and the place within it by search, so reordering the palette does not break
    // the test.
    const std::vector<const tu::BuildCategory*> groups = viewer.object_groups();
    for (std::uint64_t g = 0; g < groups.size() && !place; ++g) {
        const std::optional<std::size_t> piece =
            viewer.editor_group(*groups[g], viewer.buildings).index_of(kPagesKontor);
        if (piece) place = std::pair{g, std::uint64_t{*piece}};
    }
    ASSERT_TRUE(place) << "the palette holds the Kontor";
    // One click moves on by one group: from group 0 to group 3 takes three clicks, each with its
    // own frame.
    for (std::uint64_t g = e.session().objects.group; g != place->first; ++g) {
        click_screen(hud, panel_widget_point(hud, 81));
        e.frame();
    }
    // Starts from the piece the session holds after the group clicks, so the group has to be
    // settled first.
    for (std::uint64_t p = e.session().objects.piece; p != place->second; ++p) {
        click_screen(hud, panel_widget_point(hud, 82));
        e.frame();
    }
    // Confirms the choice before the search below, which asks the viewer for orders by tile alone
    // and so depends on what is chosen.
    ASSERT_EQ(e.session().objects.tool, tavro::app::EditorObjects::Tool::build);
    ASSERT_EQ(e.session().objects.group, place->first);
    ASSERT_EQ(e.session().objects.piece, place->second);
    EXPECT_FALSE(hud.editor_model.object_label.empty()) << "the page names the Kontor";

    // A coast tile of an island no city stands on, where the Kontor fits.
    std::set<std::uint16_t> settled;
    for (const auto& city : e.world().cities) settled.insert(city.island);
    // Counted before any trial plan; exactly one more at the end shows that the click founded the
    // city and the planning founded none.
    const std::size_t cities = e.world().cities.size();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> coast;
    for (std::uint16_t i = 0; i < e.world().islands.size() && !coast; ++i) {
        if (settled.count(i) != 0) continue;
        const auto& island = e.world().islands[i];
        for (std::uint32_t y = 0; y < island.map.height && !coast; ++y) {
            for (std::uint32_t x = 0; x < island.map.width && !coast; ++x) {
                // Tiles are walked in the island's own coordinates and shifted by its corner:
                // column 3 of an island at x 40 is map column 43.
                const std::optional<tavro::sim::BuildOrder> order =
                    viewer.editor_object_order(island.x + x, island.y + y);
                if (!order) continue;
                const tavro::sim::BuildPlan plan =
                    tavro::sim::plan_build(e.world(), viewer.buildings, *order);
                // An empty plan counts as no fit, which also keeps front() from being called on an
                // empty list.
                if (plan.items.empty() || plan.items.front().refusal != tavro::sim::BuildRefusal::ok)
                    continue;
                coast = std::pair{island.x + x, island.y + y};
            }
        }
    }
    ASSERT_TRUE(coast) << "the sample game has a free coast";
    ASSERT_TRUE(tavro_test::by_hand::click_map_tile(viewer, coast->first, coast->second));
    e.frame();
    ASSERT_EQ(e.world().cities.size(), cities + 1) << e.log;
    EXPECT_EQ(e.world().cities.back().owner, 0);
    // The founding is a step in the document's history, so Undo would take back this placement
    // first.
    EXPECT_EQ(e.session().document.history.next_undo(), "building_place");
}
