/*
 * Drives a Hud through the level editor's layout and checks where clicks, keys and text end up.
 * editing_hud builds the interface from fixture files, sizes it and switches editing on;
 * chrome_point and panel_point lay out one form and turn a widget id into screen pixels for
 * click_at. The tests then read the shared state the Hud leaves behind: the panel's page and text,
 * the chrome's open menu and the queue editor_requests. That queue grows until it is cleared, so a
 * test that counts requests twice clears it in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "ui/panel.h"

namespace {

namespace tu = tavro::ui;
using EditorPage = tavro::app::EditorPanel::Page;
using tavro::app::EditorCommand;
using tavro::app::EditorRequest;
using tavro::app::EditorTool;
using tavro::app::Hud;

// A Hud with its menus, and so with the editor's panel and chrome, in the
// editor's layout at that size and scale.
std::unique_ptr<Hud> editing_hud(tavro_test::hud::HudFiles& files, std::int32_t w, std::int32_t h, double s) {
    // A failed creation is handed back as null before any call on it, so a test asserts on the
    // pointer first and uses the Hud afterwards.
    std::unique_ptr<Hud> hud = files.create();
    if (!hud) return hud;
    hud->layout(w, h, s);
    // The size is given first and the switch comes after it: changing the editing state works the
    // regions out again without another layout call, as the first test shows when it leaves the
    // editor.
    hud->set_editing(true);
    return hud;
}

// A press and a release at a point in pixels.
void click_at(Hud& hud, std::pair<std::int32_t, std::int32_t> at,
              tu::MouseButton button = tu::MouseButton::left) {
    // Both halves are sent because a widget may act on the press or on the release; what mouse
    // returns is dropped, so callers look at the Hud's state instead.
    hud.mouse(at.first, at.second, true, button);
    hud.mouse(at.first, at.second, false, button);
}

// The centre in screen pixels of a widget of the chrome, after a layout.
std::pair<std::int32_t, std::int32_t> chrome_point(Hud& hud, std::int32_t id) {
    // The chrome must exist here, which takes a Hud made with its menus.
    tavro::app::EditorChrome& chrome = *hud.editor_chrome;
    // The form is laid out from the current models first, so the lookup finds the widgets of this
    // moment and not those of an earlier state.
    chrome.layout(hud.editor_model, hud.chrome_model, std::nullopt);
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(chrome.form, id);
    // A missing widget gives a point off the screen, so a click there hits nothing and the test's
    // next expectation fails.
    if (w == nullptr) return {-1, -1};
    return tavro_test::editor_panel::centre(chrome.form, w->rect);
}

// The centre in screen pixels of a widget of the panel on its page.
std::pair<std::int32_t, std::int32_t> panel_point(Hud& hud, std::int32_t id) {
    // Placing comes before the layout, as it sets the scale, top and height of the panel.
    hud.place_editor_panel();
    tavro::app::EditorPanel& panel = *hud.editor_panel;
    panel.layout(hud.editor_model);
    const tu::Form::Widget* w = tavro_test::editor_panel::widget(panel.form, id);
    if (w == nullptr) return {-1, -1};
    const auto [x, y] = tavro_test::editor_panel::centre(panel.form, w->rect);
    // The panel's form counts from the corner of the side column, unlike the chrome's, so the
    // column's corner is added. At 1024 x 768 and scale 1 that moves a point 744 pixels to the
    // right.
    return {x + hud.regions.side_panel.x, y + hud.regions.side_panel.y};
}

}  // namespace

// Checks that the editor's regions grow with the scale while the chrome goes on counting in
// unscaled units.
TEST(HudEditor, RegionsOfTheEditorLayout) {
    struct Case {
        std::int32_t w, h;
        double s;
        tu::Rect side, bottom, map;
    };
    // At scale 1 the column takes 280 of 1024 pixels and leaves 744, and the bottom bar takes 24
    // of 768 and leaves 744. At scale 2 the same sums are 2048 - 560 = 1488 and 1536 - 48 = 1488.
    const Case cases[] = {
        {1024, 768, 1.0, {744, 0, 280, 768}, {0, 744, 744, 24}, {0, 0, 744, 744}},
        {2048, 1536, 2.0, {1488, 0, 560, 1536}, {0, 1488, 1488, 48}, {0, 0, 1488, 1488}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        tavro_test::hud::HudFiles files;
        const auto hud = editing_hud(files, c.w, c.h, c.s);
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(hud->editor_panel, nullptr);
        ASSERT_NE(hud->editor_chrome, nullptr);
        EXPECT_EQ(hud->regions.side_panel, c.side);
        EXPECT_EQ(hud->regions.bottom_bar, c.bottom);
        EXPECT_EQ(hud->regions.map_view, c.map);
        EXPECT_EQ(hud->regions.upper_bar, tu::Rect{});
        // Screen size over scale: 2048 / 2 and 1536 / 2 give the same 1024 x 768 as the first
        // case, so both cases share these numbers.
        EXPECT_EQ(hud->editor_chrome->screen_width, 1024);
        EXPECT_EQ(hud->editor_chrome->screen_height, 768);
        EXPECT_DOUBLE_EQ(hud->editor_chrome->scale, c.s);
        // The minimap is centred in the column, 12 units below its top.
        EXPECT_EQ(hud->minimap_rect(),
                  (tu::Rect{c.side.x + (c.side.w - static_cast<std::int32_t>(176 * c.s)) / 2,
                            tu::to_pixels(12, c.s), static_cast<std::int32_t>(176 * c.s),
                            static_cast<std::int32_t>(176 * c.s)}));
        // Leaving the editor gives the game's layout back.
        hud->set_editing(false);
        // No layout call stands between, so set_editing itself must restore the regions from the
        // size it was last given.
        EXPECT_EQ(hud->regions, tu::screen_regions(c.w, c.h, c.s));
    }
}

// One missing layout file leaves the Hud usable but without the editor's parts, and the calls that
// would reach them must do nothing.
TEST(HudEditor, WithoutTheMenusNeitherPanelNorChrome) {
    tavro_test::hud::HudFiles files;
    files.files.erase("BASE.GAD");
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->editor_panel, nullptr);
    EXPECT_EQ(hud->editor_chrome, nullptr);
    // Editing was switched on, yet the regions stay those of the game because there is no panel to
    // make room for.
    EXPECT_EQ(hud->regions, tu::screen_regions(1024, 768, 1.0));
    hud->place_editor_panel();
    hud->editor_command(EditorCommand::check);
    hud->editor_tool(EditorTool::land, nullptr);
    EXPECT_TRUE(hud->editor_requests.empty());
    // The result is an optional action; empty means that the press asked nothing of the caller.
    EXPECT_FALSE(hud->mouse(100, 100, true, tu::MouseButton::right));
}

// Checks the panel's place in units, which must not change with the scale, and how it moves up
// when there is no minimap.
TEST(HudEditor, PlacingThePanel) {
    for (const double s : {1.0, 2.0}) {
        SCOPED_TRACE(s);
        tavro_test::hud::HudFiles files;
        const auto hud =
            editing_hud(files, static_cast<std::int32_t>(1024 * s), static_cast<std::int32_t>(768 * s), s);
        ASSERT_NE(hud, nullptr);
        hud->place_editor_panel();
        const tavro::app::EditorPanel& panel = *hud->editor_panel;
        EXPECT_DOUBLE_EQ(panel.form.scale, s);
        EXPECT_EQ(panel.top, 12 + 176 + 12);  // under the minimap
        // The panel ends at unit 760, 8 above the screen's bottom: 200 + 560 here, and 12 + 748 in
        // the case without a minimap below.
        EXPECT_EQ(panel.height, 768 - 188 - 20);
        EXPECT_EQ(panel.screen_width, 1024);
        EXPECT_EQ(panel.screen_height, 768);
        EXPECT_EQ(panel.side_left, 744);
    }
    // Without a minimap the panel starts 12 units below the column's top.
    tavro_test::hud::HudFiles files;
    tavro_test::hud::GadgetList control = tavro_test::hud::control_gadgets();
    // Gadget 30005 is the 176 x 176 one in control_gadgets, and without it there is no minimap to
    // stay clear of. The file text is replaced before the Hud is created, since creation is what
    // reads it.
    std::erase_if(control, [](const tavro::assets::Gadget& g) { return g.id == 30005; });
    files.files["CTRL.GAD"] = tavro_test::hud::layout_text(control, {{"GFXBAUMAT", 46}, {"GFXWARE", 192}});
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    hud->place_editor_panel();
    EXPECT_EQ(hud->editor_panel->top, 12);
    EXPECT_EQ(hud->editor_panel->height, 748);
}

// Runs at two scales because panel_point and the Hud must agree on the step from screen pixels to
// the panel's units.
TEST(HudEditor, ThePanelTakesClicksInTheColumn) {
    for (const double s : {1.0, 2.0}) {
        SCOPED_TRACE(s);
        tavro_test::hud::HudFiles files;
        const auto hud =
            editing_hud(files, static_cast<std::int32_t>(1024 * s), static_cast<std::int32_t>(768 * s), s);
        ASSERT_NE(hud, nullptr);
        hud->editor_panel->page = EditorPage::view;
        const auto back = panel_point(*hud, 20);
        // This also proves that the button was found: panel_point gives -1 for a missing widget,
        // which is left of the column.
        ASSERT_GE(back.first, hud->regions.side_panel.x);
        // A right click on a plain button reaches the panel and does nothing.
        click_at(*hud, back, tu::MouseButton::right);
        EXPECT_EQ(hud->editor_panel->page, EditorPage::view);
        // The page alone could not tell a click the panel ignored from one it never got; the known
        // pointer shows that it arrived.
        EXPECT_TRUE(hud->editor_panel->pointer_known);
        click_at(*hud, back);
        EXPECT_EQ(hud->editor_panel->page, EditorPage::document);
        // A press of the dice preview's button queues its request.
        hud->editor_model.preview = true;
        // The preview is switched on before panel_point runs, because that lays the panel out from
        // editor_model and the click needs the button's place in that layout.
        click_at(*hud, panel_point(*hud, 171));
        ASSERT_EQ(hud->editor_requests.size(), 1u);
        EXPECT_TRUE(hud->editor_requests[0].is(EditorRequest::Kind::dice_roll));
    }
}

// The chrome is asked before the panel, so a click it uses must leave no trace in the panel's
// pointer state, even when the command it starts changes the panel's page.
TEST(HudEditor, TheChromeTakesTheLeftButtonFirst) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    // The check title acts as a button: its command is passed on.
    click_at(*hud, chrome_point(*hud, 7));
    EXPECT_EQ(hud->editor_panel->page, EditorPage::check);
    ASSERT_EQ(hud->editor_requests.size(), 1u);
    EXPECT_TRUE(hud->editor_requests[0].is(EditorRequest::Kind::check));
    EXPECT_FALSE(hud->editor_panel->pointer_known) << "the panel saw none of it";
    // A tool of the strip is chosen through the panel.
    hud->editor_requests.clear();
    // Back to the document page, so that the terrain page seen afterwards can come from nothing
    // but the tool.
    hud->editor_panel->show_document();
    const auto land = static_cast<std::int32_t>(EditorTool::land);
    // The strip's widget ids follow the order of EditorTool, starting at kFirstTool, so the tool's
    // number is added to find its button.
    click_at(*hud, chrome_point(*hud, tavro::app::EditorChrome::kFirstTool + land));
    EXPECT_EQ(hud->editor_panel->page, EditorPage::terrain);
    ASSERT_EQ(hud->editor_requests.size(), 1u);
    EXPECT_TRUE(hud->editor_requests[0].is(EditorRequest::Kind::terrain_brush));
    // A right click on the chrome is used up.
    hud->editor_panel->show_document();
    click_at(*hud, chrome_point(*hud, 1), tu::MouseButton::right);
    EXPECT_FALSE(hud->editor_panel->pointer_known);
    // Widget 1 opens the file menu on a left click, so a closed menu shows that the right button
    // was swallowed without acting.
    EXPECT_FALSE(hud->editor_chrome->menu_open);
}

// The title bar and tool strip points lie inside the map_view rectangle, 0 to 744 both ways, so
// covers has to ask the chrome too and cannot go by the regions alone.
TEST(HudEditor, CoversTheChromeAndAnyDialog) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->covers(300, 300)) << "the map";
    EXPECT_TRUE(hud->covers(300, 5)) << "the title bar";
    EXPECT_TRUE(hud->covers(10, 300)) << "the tool strip";
    EXPECT_TRUE(hud->covers(300, 760)) << "the status line";
    EXPECT_TRUE(hud->covers(900, 300)) << "the side column";
    // The page is set directly here, so the panel is placed again before covers is asked about it.
    hud->editor_panel->page = EditorPage::rules;
    hud->place_editor_panel();
    EXPECT_TRUE(hud->covers(300, 300)) << "a dialog covers everything";
    EXPECT_TRUE(hud->covers(0, 0));
}

// One call of back undoes one thing, the topmost first, and returns true when it used the key. On
// the document page with no menu open it returns false and the key is left to the caller.
TEST(HudEditor, EscapeClosesTheMenuThenStepsBack) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    hud->editor_panel->page = EditorPage::sound;
    click_at(*hud, chrome_point(*hud, 1));  // the file menu opens
    ASSERT_TRUE(hud->editor_chrome->menu_open);
    EXPECT_TRUE(hud->back());
    EXPECT_FALSE(hud->editor_chrome->menu_open);
    // The page must survive the first step, or one Escape would close the menu and leave the page
    // at once.
    EXPECT_EQ(hud->editor_panel->page, EditorPage::sound);
    EXPECT_TRUE(hud->back());
    EXPECT_EQ(hud->editor_panel->page, EditorPage::document);
    EXPECT_FALSE(hud->back());
}

TEST(HudEditor, ToolsCommandsAndLeaving) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    // A preset's object settings go with the tool the panel chose.
    tavro::app::EditorObjects preset;
    preset.tool = tavro::app::EditorObjects::Tool::remove;
    preset.group = 3;
    // The tool passed in wins over the one in the preset: remove becomes ship in the request,
    // while group 3 is kept.
    hud->editor_tool(EditorTool::ship, &preset);
    ASSERT_EQ(hud->editor_requests.size(), 1u);
    EXPECT_TRUE(hud->editor_requests[0].is(EditorRequest::Kind::object_brush));
    EXPECT_EQ(hud->editor_requests[0].object.tool, tavro::app::EditorObjects::Tool::ship);
    EXPECT_EQ(hud->editor_requests[0].object.group, 3u);

    click_at(*hud, chrome_point(*hud, 1));
    ASSERT_TRUE(hud->editor_chrome->menu_open);
    hud->editor_command(EditorCommand::view);
    EXPECT_FALSE(hud->editor_chrome->menu_open);
    EXPECT_EQ(hud->editor_panel->page, EditorPage::view);

    // Gives leaving something to undo in four places: an open menu, a waiting request, a focused
    // widget and, from the command above, a page other than document. Without this setup the
    // checks below would pass even if leaving reset nothing.
    click_at(*hud, chrome_point(*hud, 1));
    hud->editor_requests.push_back(EditorRequest(EditorRequest::Kind::save));
    hud->editor_panel->form.focus = 16;
    hud->set_editing(false);
    EXPECT_EQ(hud->editor_panel->page, EditorPage::document);
    EXPECT_FALSE(hud->editor_panel->form.focus.has_value());
    EXPECT_FALSE(hud->editor_chrome->menu_open);
    EXPECT_TRUE(hud->editor_requests.empty());
    EXPECT_FALSE(hud->takes_text());
}

// Keys and typed text reach the panel only on its text pages; the one-line
// pages take Shift+Return for Return, the long texts a new line.
TEST(HudEditor, KeysAndTextReachThePanelOnItsTextPages) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    tavro::app::EditorPanel& panel = *hud->editor_panel;
    panel.page = EditorPage::view;
    EXPECT_FALSE(hud->takes_text());
    // On a page without a text field both calls are dropped: nothing is kept for later and Return
    // sends no request.
    hud->type_text("abc");
    hud->type_key(13);
    EXPECT_EQ(panel.text, "");
    EXPECT_TRUE(hud->editor_requests.empty());

    panel.ask_name("North Sea");
    EXPECT_TRUE(hud->takes_text());
    // The suggested name starts out selected, so the typed text replaces North Sea instead of
    // following it. Key 8 then takes off the question mark and Bay is left.
    hud->type_text("Bay?");
    hud->type_key(8);
    EXPECT_EQ(panel.text, "Bay");
    hud->type_key(10);
    ASSERT_EQ(hud->editor_requests.size(), 1u);
    EXPECT_TRUE(hud->editor_requests[0].is(EditorRequest::Kind::save_as));
    EXPECT_EQ(hud->editor_requests[0].text, "Bay");
    EXPECT_EQ(panel.page, EditorPage::document);
    EXPECT_FALSE(hud->takes_text());

    hud->editor_requests.clear();
    panel.page = EditorPage::goal_text;
    panel.text = "Go";
    // The same key 10 that sent the name above adds a line here, because goal_text holds a long
    // text.
    hud->type_key(10);
    EXPECT_EQ(panel.text, "Go\n");
    // Escape goes to the goals page, one step back and not all the way to document, and queues
    // nothing.
    hud->type_key(27);
    EXPECT_EQ(panel.page, EditorPage::goals);
    EXPECT_TRUE(hud->editor_requests.empty());

    // Outside the editor's layout the panel takes nothing.
    hud->set_editing(false);
    // A text page is set on purpose, so that the refusal below comes from the layout and not from
    // the page.
    panel.page = EditorPage::save;
    EXPECT_FALSE(hud->takes_text());
    hud->type_text("x");
    hud->type_key(13);
    EXPECT_EQ(panel.text, "Go\n");
    EXPECT_TRUE(hud->editor_requests.empty());
}

// A window over the map that takes text comes first, and then the panel
// keeps its keys under the menu while the menu's name takes the text.
TEST(HudEditor, TextGoesToTheWindowAboveThePanelFirst) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    tavro::app::EditorPanel& panel = *hud->editor_panel;
    panel.ask_name("Bay");
    // With the selection off, typed text is added at the end and the old name stays readable in
    // the result; the window's form gets the same treatment below.
    panel.form.focus_selected = false;

    hud->template_window.open_save("Mill");
    hud->template_window.form.focus_selected = false;
    hud->type_text("s");
    hud->type_key(10);
    EXPECT_EQ(panel.text, "Bay");
    // The key 10 would have sent the name and left this page if the panel had seen it.
    EXPECT_EQ(panel.page, EditorPage::save);
    EXPECT_TRUE(hud->editor_requests.empty());
    ASSERT_EQ(hud->template_requests.size(), 1u) << "Shift+Return is Return for the window";
    EXPECT_EQ(hud->template_requests[0].name, "Mills");
    // Closed so that the window no longer stands in front of the panel and the menu's part can be
    // tested.
    hud->template_window.close();

    ASSERT_NE(hud->main_menu, nullptr);
    tavro::app::MainMenu& menu = tavro_test::main_menu::edit_name(*hud, "Ann");
    EXPECT_TRUE(hud->takes_text());
    // Keys and text part ways here: the backspace shortens Bay to Ba in the panel, while the
    // letter typed next turns Ann into Anne in the menu.
    hud->type_key(8);
    EXPECT_EQ(panel.text, "Ba") << "the keys are the panel's";
    EXPECT_EQ(menu.player_name, "Ann");
    hud->type_text("e");
    EXPECT_EQ(menu.player_name, "Anne") << "the text is the menu's";
    EXPECT_EQ(panel.text, "Ba");

    // Without a main menu the text too is the panel's.
    hud->main_menu.reset();
    hud->type_text("y");
    EXPECT_EQ(panel.text, "Bay");
    hud->type_key(10);
    ASSERT_EQ(hud->editor_requests.size(), 1u) << "a one-line page under the menu";
    EXPECT_EQ(hud->editor_requests[0].text, "Bay");
    // Sending the name took the panel back to its document page, so no field is left to type into.
    EXPECT_FALSE(hud->takes_text());
}

// A tool key typed into a name is part of the name, not a tool.
TEST(HudEditor, ToolsWaitWhileAPageTakesText) {
    tavro_test::hud::HudFiles files;
    const auto hud = editing_hud(files, 1024, 768, 1.0);
    ASSERT_NE(hud, nullptr);
    hud->editor_panel->ask_name("Bay");
    // The refusal is complete: no request is queued and the page stays, so the half-typed name is
    // not lost.
    hud->editor_tool(EditorTool::land, nullptr);
    EXPECT_TRUE(hud->editor_requests.empty());
    EXPECT_EQ(hud->editor_panel->page, EditorPage::save);
    hud->editor_panel->page = EditorPage::view;
    // The same call as before now goes through, so the page was the one thing holding it back.
    hud->editor_tool(EditorTool::land, nullptr);
    EXPECT_EQ(hud->editor_requests.size(), 1u);
}
