/*
 * Checks how the editor's menu commands and map tools steer the panel. Both calls, command and
 * choose_tool, read the model, change the panel's page, scroll, focus or drafts, and return a
 * request when the host has something to do. For tools the way back is tested as well: active_tool
 * works out from the page and the model which tool is in use, so a chosen tool must be reported
 * again once its request is applied. Two number tables tie the terrain and object tools to the
 * numbers the model stores. Most cases start from a panel with unusual values, so that what a call
 * changes or leaves can be seen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_request.h"
#include "app/editor_panel/editor_panel.h"
#include "app/editor_panel/editor_tools.h"

namespace {

namespace tapp = tavro::app;
using tapp::EditorCommand;
using tapp::EditorPanel;
using tapp::EditorRequest;
using tapp::EditorTool;
using ToolsPage = EditorPanel::Page;
using ToolsKind = EditorRequest::Kind;

// A map with two players, an island plan, one undo and one redo step and a
// campaign in its package: every command can act on it.
tapp::EditorModel commands_model() {
    tapp::EditorModel model;
    model.name = "Archipelago";
    model.width = 300;
    model.height = 200;
    model.can_undo = true;
    model.can_redo = true;
    model.has_plan = true;
    // Two players make test play ask which one to take; with fewer it would start at once and the
    // table of commands would expect something else.
    model.players.resize(2);
    model.campaigns.push_back({"Sea", {"pack:one"}});
    // The package index and scenario name are what the package-save command proposes later, so
    // they differ from a new panel's values.
    model.package_index = 2;
    model.package_scenario_name = "Isles";
    return model;
}

// A panel away from the document, scrolled, with the text field focused and
// its text selected, so that each command shows what it changes.
EditorPanel busy_panel() {
    EditorPanel panel;
    panel.page = ToolsPage::view;
    // Any value but 0 would do: a command that starts its list at the top is told by the 0, one
    // that leaves the scroll alone by the 7.
    panel.scroll = 7;
    panel.text = "typed";
    panel.form.focus = EditorPanel::kTextField;
    panel.form.focus_selected = true;
    // Set so that the islands command can be seen to clear it.
    panel.island_draft.placeholder = true;
    // The model has a single campaign, so 3 is a choice left over from elsewhere that the campaign
    // command has to replace.
    panel.campaign_choice = 3;
    return panel;
}

TEST(EditorCommands, EachCommandTurnsToItsPageAndRequest) {
    struct Case {
        EditorCommand command;
        ToolsPage page;
        std::uint64_t scroll;
        std::optional<bool> focused;  // none: the name entry decides
        std::optional<ToolsKind> request;
    };
    using C = EditorCommand;
    // Commands that just send a request stay on the view page with scroll 7, yet still take the
    // focus from the text field. Of the pages opened, those expecting 0 start their list at the
    // top. Find and package-save want the text field focused at once.
    const Case cases[] = {
        {C::new_map, ToolsPage::new_map, 7, false, std::nullopt},
        {C::open, ToolsPage::open, 0, false, ToolsKind::list_files},
        {C::save, ToolsPage::view, 7, false, ToolsKind::save},
        {C::save_as, ToolsPage::save, 7, std::nullopt, std::nullopt},
        {C::close, ToolsPage::view, 7, false, ToolsKind::leave},
        {C::undo, ToolsPage::view, 7, false, ToolsKind::undo},
        {C::redo, ToolsPage::view, 7, false, ToolsKind::redo},
        {C::view, ToolsPage::view, 7, false, std::nullopt},
        {C::islands, ToolsPage::islands, 7, false, std::nullopt},
        {C::world_size, ToolsPage::world_size, 7, false, std::nullopt},
        {C::random_edit, ToolsPage::random, 0, false, std::nullopt},
        {C::random_roll, ToolsPage::random, 0, false, ToolsKind::dice_roll},
        {C::players, ToolsPage::players, 0, false, std::nullopt},
        {C::scenario, ToolsPage::scenario, 7, false, std::nullopt},
        {C::rules, ToolsPage::rules, 0, false, std::nullopt},
        {C::goals, ToolsPage::goals, 0, false, std::nullopt},
        {C::check, ToolsPage::check, 0, false, ToolsKind::check},
        {C::test_play, ToolsPage::test_as, 7, false, std::nullopt},
        {C::export_image, ToolsPage::view, 7, false, ToolsKind::map_image},
        {C::find, ToolsPage::find, 0, true, std::nullopt},
        {C::script, ToolsPage::script, 7, false, std::nullopt},
        {C::package_save, ToolsPage::package_save, 7, true, std::nullopt},
        {C::campaign, ToolsPage::campaign, 7, false, std::nullopt},
        {C::keys, ToolsPage::view, 7, false, ToolsKind::key_help},
        {C::sound, ToolsPage::sound, 7, false, std::nullopt},
    };
    // A command added to the enumeration without a row here fails before the loop.
    ASSERT_EQ(std::size(cases), tapp::kEditorCommands);
    const tapp::EditorModel model = commands_model();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        EditorPanel panel = busy_panel();
        // Each case gets a fresh panel, so no command sees the page or focus that another one
        // left.
        const std::optional<EditorRequest> request = panel.command(c.command, model);
        EXPECT_EQ(panel.page, c.page);
        EXPECT_EQ(panel.scroll, c.scroll);
        if (c.focused) {
            EXPECT_EQ(panel.form.focus.has_value(), *c.focused);
        }
        // Some focus is not enough: it must be on the text field, so that typing goes there.
        if (c.focused.value_or(false)) {
            EXPECT_EQ(panel.form.focus, EditorPanel::kTextField);
        }
        ASSERT_EQ(request.has_value(), c.request.has_value());
        if (request) {
            EXPECT_TRUE(request->is(*c.request)) << int{request->kind};
        }
    }
}

TEST(EditorCommands, CommandsSetTheirPagesDrafts) {
    const tapp::EditorModel model = commands_model();

    EditorPanel islands = busy_panel();
    islands.command(EditorCommand::islands, model);
    // The plain islands command means a real island, so a placeholder flag from an earlier choice
    // is cleared.
    EXPECT_FALSE(islands.island_draft.placeholder);

    EditorPanel size = busy_panel();
    size.command(EditorCommand::world_size, model);
    // The draft starts from the map's present size, 300 by 200, so applying it unchanged would
    // keep the size.
    EXPECT_EQ(size.size_draft, (std::array<std::uint32_t, 2>{300, 200}));

    EditorPanel find = busy_panel();
    find.command(EditorCommand::find, model);
    EXPECT_EQ(find.text, "");
    EXPECT_FALSE(find.form.focus_selected) << "the emptied text has nothing selected";

    // With campaigns the first is chosen and nothing is typed; without one a
    // new campaign is named at once.
    EditorPanel campaign = busy_panel();
    campaign.command(EditorCommand::campaign, model);
    // The stale choice 3 is replaced by 0, the first campaign.
    EXPECT_EQ(campaign.campaign_choice, 0u);
    EXPECT_FALSE(campaign.new_campaign);
    EXPECT_EQ(campaign.text, "");
    EXPECT_FALSE(campaign.form.focus);
    // A copy, so that the model with its campaign stays as it is for the package case below.
    tapp::EditorModel no_campaigns = model;
    no_campaigns.campaigns.clear();
    campaign = busy_panel();
    campaign.command(EditorCommand::campaign, no_campaigns);
    EXPECT_TRUE(campaign.new_campaign);
    EXPECT_EQ(campaign.form.focus, EditorPanel::kTextField);

    EditorPanel package = busy_panel();
    package.command(EditorCommand::package_save, model);
    // Both values come from the model: the package's index 2 and the name its scenario has there.
    // The old text, typed, is replaced.
    EXPECT_EQ(package.package_choice, 2u);
    EXPECT_EQ(package.text, "Isles");
    EXPECT_TRUE(package.form.focus_selected) << "typing replaces the proposed name";
}

TEST(EditorCommands, CommandsWithoutTheirPreconditionDoNothing) {
    tapp::EditorModel model = commands_model();
    model.can_undo = false;
    model.can_redo = false;
    model.has_plan = false;
    // These four are refused without their undo step, redo step or plan. No request, and page and
    // scroll as before, shows that the check comes before anything is changed.
    for (const EditorCommand c :
         {EditorCommand::undo, EditorCommand::redo, EditorCommand::random_edit, EditorCommand::random_roll}) {
        SCOPED_TRACE(static_cast<int>(c));
        EditorPanel panel = busy_panel();
        EXPECT_FALSE(panel.command(c, model));
        EXPECT_EQ(panel.page, ToolsPage::view);
        EXPECT_EQ(panel.scroll, 7u);
    }
    // Inside the dice preview a roll rolls again, plan or not.
    model.preview = true;
    EditorPanel panel = busy_panel();
    const std::optional<EditorRequest> roll = panel.command(EditorCommand::random_roll, model);
    ASSERT_TRUE(roll);
    EXPECT_TRUE(roll->is(ToolsKind::dice_roll));
    EXPECT_EQ(panel.page, ToolsPage::random);
}

TEST(EditorCommands, TestPlayChoosesThePlayerOnlyWhenThereIsAChoice) {
    tapp::EditorModel model = commands_model();
    // With no player or one there is nothing to choose: the request goes out directly with index 0
    // and the panel stays on its page.
    for (const std::size_t players : {0u, 1u}) {
        model.players.resize(players);
        EditorPanel panel = busy_panel();
        const std::optional<EditorRequest> request = panel.command(EditorCommand::test_play, model);
        ASSERT_TRUE(request) << players;
        EXPECT_TRUE(request->is(ToolsKind::test_play));
        EXPECT_EQ(request->index, 0u) << "the first human player";
        EXPECT_EQ(panel.page, ToolsPage::view);
    }
    model.players.resize(2);
    EditorPanel panel = busy_panel();
    // With two players no request is sent yet; the panel turns to the page where the player is
    // picked.
    EXPECT_FALSE(panel.command(EditorCommand::test_play, model));
    EXPECT_EQ(panel.page, ToolsPage::test_as);
}

TEST(EditorTools, EachToolTurnsToItsPageAndRequest) {
    struct Case {
        EditorTool tool;
        ToolsPage page;
        std::optional<ToolsKind> request;
        int number;  // the request's tool number
    };
    using T = EditorTool;
    // The numbers are the model's tool numbers and do not follow the order of the tools: brush is
    // 0 though land comes before it, and territory is 6 but remove 5. -1 marks tools without a
    // request, whose number is not compared.
    const Case cases[] = {
        {T::select, ToolsPage::selection, std::nullopt, -1},
        {T::island, ToolsPage::islands, std::nullopt, -1},
        {T::placeholder, ToolsPage::islands, std::nullopt, -1},
        {T::land, ToolsPage::terrain, ToolsKind::terrain_brush, 1},
        {T::water, ToolsPage::terrain, ToolsKind::terrain_brush, 2},
        {T::coast, ToolsPage::terrain, ToolsKind::terrain_brush, 3},
        {T::brush, ToolsPage::terrain, ToolsKind::terrain_brush, 0},
        {T::random, ToolsPage::terrain, ToolsKind::terrain_brush, 4},
        {T::fill, ToolsPage::terrain, ToolsKind::terrain_brush, 5},
        {T::replace, ToolsPage::terrain, ToolsKind::terrain_brush, 6},
        {T::pipette, ToolsPage::terrain, ToolsKind::terrain_brush, 7},
        {T::area, ToolsPage::terrain, ToolsKind::terrain_brush, 8},
        {T::paste, ToolsPage::terrain, ToolsKind::terrain_brush, 9},
        {T::build, ToolsPage::objects, ToolsKind::object_brush, 0},
        {T::building_template, ToolsPage::objects, ToolsKind::object_brush, 1},
        {T::ship, ToolsPage::objects, ToolsKind::object_brush, 2},
        {T::unit, ToolsPage::objects, ToolsKind::object_brush, 3},
        {T::resource, ToolsPage::objects, ToolsKind::object_brush, 4},
        {T::territory, ToolsPage::objects, ToolsKind::object_brush, 6},
        {T::remove, ToolsPage::objects, ToolsKind::object_brush, 5},
        {T::marker, ToolsPage::markers, std::nullopt, -1},
    };
    ASSERT_EQ(std::size(cases), tapp::kEditorTools);
    tapp::EditorModel model = commands_model();
    // Nearly all settings differ from zero, so a request that filled in defaults instead of
    // copying the model's settings would be noticed.
    model.terrain =
        tapp::EditorTerrain{.tool = 4, .group = 2, .piece = 17, .rotation = 3, .brush = 2, .shape = 0};
    model.objects.tool = tapp::EditorObjects::Tool::ship;
    model.objects.group = 5;
    model.objects.owner = 3;
    model.objects.rotation = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        EditorPanel panel = busy_panel();
        const std::optional<EditorRequest> request = panel.choose_tool(c.tool, model);
        EXPECT_EQ(panel.page, c.page);
        EXPECT_FALSE(panel.form.focus);
        ASSERT_EQ(request.has_value(), c.request.has_value());
        // Tools without a request end here; that the panel reports them as active is covered by
        // the two tests that follow.
        if (!request) continue;
        EXPECT_TRUE(request->is(*c.request));
        if (*c.request == ToolsKind::terrain_brush) {
            // The expected settings are the model's with the tool replaced, so that changing the
            // tool does not lose the chosen group, piece or rotation.
            tapp::EditorTerrain want = model.terrain;
            want.tool = static_cast<std::uint8_t>(c.number);
            EXPECT_EQ(request->terrain, want) << "the settings are the model's but for the tool";
        } else {
            tapp::EditorObjects want = model.objects;
            want.tool = static_cast<tapp::EditorObjects::Tool>(c.number);
            EXPECT_EQ(request->object, want);
        }
        // The page chosen reports the tool back, to be drawn pressed.
        tapp::EditorModel after = model;
        after.terrain = request->terrain;
        after.objects = request->object;
        EXPECT_EQ(panel.active_tool(after), c.tool);
    }
}

TEST(EditorTools, IslandToolsSetThePlaceholderFlagOnlyWithAPlan) {
    tapp::EditorModel model = commands_model();
    EditorPanel panel = busy_panel();
    panel.choose_tool(EditorTool::placeholder, model);
    EXPECT_TRUE(panel.island_draft.placeholder);
    // Islands and placeholders share a page and send no request, so the draft's flag is what tells
    // the two tools apart.
    EXPECT_EQ(panel.active_tool(model), EditorTool::placeholder);
    panel.choose_tool(EditorTool::island, model);
    EXPECT_FALSE(panel.island_draft.placeholder);
    EXPECT_EQ(panel.active_tool(model), EditorTool::island);

    model.has_plan = false;
    EditorPanel plain;
    plain.page = ToolsPage::document;
    plain.scroll = 4;
    // Without a plan there is no place for a placeholder: the call returns nothing and leaves
    // page, scroll and flag untouched.
    EXPECT_FALSE(plain.choose_tool(EditorTool::placeholder, model));
    EXPECT_EQ(plain.page, ToolsPage::document);
    EXPECT_EQ(plain.scroll, 4u);
    EXPECT_FALSE(plain.island_draft.placeholder);
    plain.page = ToolsPage::islands;
    // The flag is set by hand, as if left from a map with a plan. The active tool has to look at
    // the model too and not at the flag alone.
    plain.island_draft.placeholder = true;
    EXPECT_EQ(plain.active_tool(model), EditorTool::island) << "no placeholder without a plan";

    EditorPanel marker = busy_panel();
    marker.choose_tool(EditorTool::marker, model);
    // Choosing the marker tool starts the marker list at the top, from 7 to 0.
    EXPECT_EQ(marker.scroll, 0u);
}

TEST(EditorTools, ActiveToolFollowsThePage) {
    tapp::EditorModel model;
    // The model is captured by reference, so the tool numbers set in the loops below are seen by
    // the later calls.
    const auto active = [&](ToolsPage page) {
        EditorPanel panel;
        panel.page = page;
        return panel.active_tool(model);
    };
    // Two values past the last page are tried as well; no branch below matches them, so no tool
    // may be active there.
    for (std::size_t p = 0; p < EditorPanel::kPageCount + 2; ++p) {
        const auto page = static_cast<ToolsPage>(p);
        SCOPED_TRACE(p);
        std::optional<EditorTool> want;
        // 13 to 18 are the pages from city name to ship route, which show a selected object and so
        // count as use of the select tool.
        if (page == ToolsPage::selection || page == ToolsPage::fertility || (p >= 13 && p <= 18))
            want = EditorTool::select;
        if (page == ToolsPage::islands || page == ToolsPage::open_island) want = EditorTool::island;
        // The model is still at its defaults here, whose tool number 0 means brush on the terrain
        // page and build on the objects page.
        if (page == ToolsPage::terrain) want = EditorTool::brush;
        if (page == ToolsPage::objects) want = EditorTool::build;
        if (page == ToolsPage::markers || page == ToolsPage::marker_name) want = EditorTool::marker;
        EXPECT_EQ(active(page), want);
    }

    // The index in this array is the tool number stored in the model, so its order must match the
    // number table and not the enumeration.
    const EditorTool terrain[] = {
        EditorTool::brush, EditorTool::land,    EditorTool::water,   EditorTool::coast, EditorTool::random,
        EditorTool::fill,  EditorTool::replace, EditorTool::pipette, EditorTool::area,  EditorTool::paste};
    for (std::uint8_t n = 0; n <= 10; ++n) {
        model.terrain.tool = n;
        // Number 10 has no tool, and the page then reports none instead of a neighbour. The
        // condition also keeps the array from being read past its end.
        EXPECT_EQ(active(ToolsPage::terrain), n < 10 ? std::optional(terrain[n]) : std::nullopt) << int{n};
    }
    const EditorTool objects[] = {EditorTool::build,    EditorTool::building_template, EditorTool::ship,
                                  EditorTool::unit,     EditorTool::resource,          EditorTool::remove,
                                  EditorTool::territory};
    for (std::uint8_t n = 0; n <= 7; ++n) {
        // The cast makes the value 7, which lies beyond the seven object tools, to show that an
        // unknown number in the model is answered with no tool.
        model.objects.tool = static_cast<tapp::EditorObjects::Tool>(n);
        EXPECT_EQ(active(ToolsPage::objects), n < 7 ? std::optional(objects[n]) : std::nullopt) << int{n};
    }
}

TEST(EditorTools, ToolNumberTablesReadBothWays) {
    // Each pair is read in both directions, which also rules out a number or tool listed twice
    // with different partners. The last check shows that no tool is in both tables, so a tool's
    // table decides which request it sends.
    for (const auto& [tool, n] : tapp::kTerrainTools) {
        EXPECT_EQ(tapp::tool_number(tapp::kTerrainTools, tool), n);
        EXPECT_EQ(tapp::numbered_tool(tapp::kTerrainTools, n), tool);
        EXPECT_FALSE(tapp::tool_number(tapp::kObjectTools, tool));
    }
    for (const auto& [tool, n] : tapp::kObjectTools) {
        EXPECT_EQ(tapp::tool_number(tapp::kObjectTools, tool), n);
        EXPECT_EQ(tapp::numbered_tool(tapp::kObjectTools, n), tool);
        EXPECT_FALSE(tapp::tool_number(tapp::kTerrainTools, tool));
    }
    EXPECT_EQ(tapp::numbered_tool(tapp::kTerrainTools, 0), EditorTool::brush);
    EXPECT_EQ(tapp::numbered_tool(tapp::kObjectTools, 5), EditorTool::remove);
    EXPECT_EQ(tapp::numbered_tool(tapp::kObjectTools, 6), EditorTool::territory);
    // 10 and 7 are the first numbers after the ten terrain and seven object tools.
    EXPECT_FALSE(tapp::numbered_tool(tapp::kTerrainTools, 10));
    EXPECT_FALSE(tapp::numbered_tool(tapp::kObjectTools, 7));
    // Tools 3 to 12 are the terrain tools, 13 to 19 the object tools.
    for (std::uint8_t t = 0; t < tapp::kEditorTools; ++t) {
        const auto tool = static_cast<EditorTool>(t);
        // Ten tools have a terrain number and seven an object number. Of the 21 tools that leaves
        // four with neither: the three before the terrain tools and the one after the object
        // tools.
        EXPECT_EQ(tapp::tool_number(tapp::kTerrainTools, tool).has_value(), t >= 3 && t <= 12) << int{t};
        EXPECT_EQ(tapp::tool_number(tapp::kObjectTools, tool).has_value(), t >= 13 && t <= 19) << int{t};
    }
}

}  // namespace
