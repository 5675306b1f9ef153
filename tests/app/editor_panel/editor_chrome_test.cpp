/*
 * Checks the editor's chrome (menu bar, tool strip, status line, side column and minimap frame) by
 * driving an EditorChrome directly and reading back its widgets, rectangles and draw items. Tests
 * set the screen size and scale, lay out from a model, and then look widgets up by id or text.
 * Mouse tests go through click helpers that send a press and then a release, since a choice
 * arrives only with the release. Layout works in units, while mouse positions, cover checks and
 * icon fills are in screen pixels, so at a scale other than 1 a test has to convert between them.
 * The chrome keeps its open menu and hover state between calls, so the order of clicks within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/editor_panel/editor_chrome.h"
#include "ui/catalogue.h"

namespace {

namespace tapp = tavro::app;
namespace tui = tavro::ui;
using tapp::EditorChrome;
using tapp::EditorCommand;
using tapp::EditorTool;
using Widget = tui::Form::Widget;
using Tone = tui::Form::Tone;

// Given both to the chrome's draw and to the form's own draw, so that the two item counts can be
// compared.
constexpr tui::Fonts kNoFonts{};

// Gives the first widget with the id, or null when the current layout has none. The pointer goes
// into the form's own vector, so look the widget up again after anything that may lay the form out
// anew.
const Widget* chrome_widget(const EditorChrome& chrome, std::int32_t id) {
    for (const Widget& w : chrome.form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

// Needs the whole text to match and the kind to be label, so a button showing the same words is
// not found. Null doubles as the proof that a text is not shown.
const Widget* chrome_label(const EditorChrome& chrome, const std::string& text) {
    for (const Widget& w : chrome.form.widgets) {
        if (w.kind == Widget::Kind::label && w.text == text) return &w;
    }
    return nullptr;
}

// Keeps the form's order, which the layout tests rely on: index 0 is the title bar, 1 the tool
// strip and 2 the status line.
std::vector<const Widget*> chrome_panels(const EditorChrome& chrome) {
    std::vector<const Widget*> panels;
    for (const Widget& w : chrome.form.widgets) {
        if (w.kind == Widget::Kind::panel) panels.push_back(&w);
    }
    return panels;
}

// What one press and release at a point gives, and whether each step was taken.
struct ChromeClick {
    std::optional<EditorTool> tool;
    std::optional<EditorCommand> command;
    bool down_taken = false;
    bool up_taken = false;
};

// Takes x and y in pixels and passes no active tool. The two calls share one point, so a menu
// closed by the press is already gone when the release is judged, and down_taken and up_taken can
// differ.
ChromeClick click_at(EditorChrome& chrome, int x, int y, const tapp::EditorModel& model = {},
                     const tapp::EditorChromeModel& keys = {}) {
    ChromeClick result;
    const auto down = chrome.mouse(x, y, true, model, keys, std::nullopt, result.down_taken);
    EXPECT_FALSE(down.first || down.second) << "a press alone chooses nothing";
    const auto up = chrome.mouse(x, y, false, model, keys, std::nullopt, result.up_taken);
    result.tool = up.first;
    result.command = up.second;
    return result;
}

// A click at the centre of a widget laid out by the chrome, in pixels.
ChromeClick click_id(EditorChrome& chrome, std::int32_t id, const tapp::EditorModel& model = {},
                     const tapp::EditorChromeModel& keys = {}) {
    // Laying out first is what makes the id findable: menu entries (20 and up) are widgets only
    // while their menu is open, and the model decides which widgets are enabled.
    chrome.layout(model, keys, std::nullopt);
    const Widget* w = chrome_widget(chrome, id);
    EXPECT_NE(w, nullptr) << "no widget " << id;
    // EXPECT_NE lets the function run on, and a fatal ASSERT cannot be used in a function that
    // returns a value, so this return is what keeps the null pointer from being read.
    if (w == nullptr) return {};
    // Widget rectangles are in units and the mouse wants pixels. A tool button at x 6, 30 wide,
    // has its centre at 21 units, which is pixel 42 at scale 2.
    const double cx = (w->rect.x + w->rect.w / 2.0) * chrome.scale;
    const double cy = (w->rect.y + w->rect.h / 2.0) * chrome.scale;
    return click_at(chrome, static_cast<int>(cx), static_cast<int>(cy), model, keys);
}

// Widget ids by range: titles are 1 to 8, entries of the open menu start at 20, and tool buttons
// start at 50 in the order of EditorTool.
constexpr std::int32_t title_id(std::size_t menu) {
    return static_cast<std::int32_t>(menu) + 1;
}

// The side column takes 280 units, so the bars end at 1024 - 280 = 744. The status line's top is
// also 744, but for another reason: 768 less its height of 24. The tool strip fills what is left
// between the bars, 768 - 26 - 24 = 718.
TEST(EditorChromeLayout, BarsSpanTheScreenLeftOfTheSideColumn) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    chrome.layout({}, {}, std::nullopt);
    const std::vector<const Widget*> panels = chrome_panels(chrome);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0]->rect, (tui::Rect{0, 0, 744, 26}));
    EXPECT_EQ(panels[1]->rect, (tui::Rect{0, 26, 42, 718}));
    EXPECT_EQ(panels[2]->rect, (tui::Rect{0, 744, 744, 24}));
    EXPECT_TRUE(chrome.covers(743, 0));
    EXPECT_FALSE(chrome.covers(744, 0)) << "the side column starts at 744";

    // The screen in pixels is divided by the scale, truncated.
    chrome.set_screen(2049, 1537, 2.0);
    // 2049 / 2 = 1024.5 and 1537 / 2 = 768.5, and both lose their half.
    EXPECT_EQ(chrome.screen_width, 1024);
    EXPECT_EQ(chrome.screen_height, 768);
    // A scale of 0 would divide by zero, so it becomes 1, and both forms must be given the
    // replaced value too.
    chrome.set_screen(800, 600, 0.0);
    EXPECT_EQ(chrome.scale, 1.0);
    EXPECT_EQ(chrome.form.scale, 1.0);
    EXPECT_EQ(chrome.back_form.scale, 1.0);
}

// 200 units are fewer than the 280 of the side column, so the width left for the bars stops at 0
// instead of going negative. The three panels stay in the form, which keeps their indexes steady.
TEST(EditorChromeLayout, NarrowScreenHasNoBarsAndNoName) {
    EditorChrome chrome;
    chrome.set_screen(200, 600, 1.0);
    tapp::EditorModel model;
    model.name = "Archipelago";
    chrome.layout(model, {}, std::nullopt);
    const std::vector<const Widget*> panels = chrome_panels(chrome);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0]->rect.w, 0);
    EXPECT_EQ(panels[2]->rect.w, 0);
    EXPECT_EQ(chrome_label(chrome, "Archipelago"), nullptr);
    EXPECT_FALSE(chrome.covers(10, 10)) << "the whole screen is side column";
}

TEST(EditorChromeLayout, ToolStripStepsWithItsGapsAndStopsAtTheStatusLine) {
    // y grows by 38 after select, placeholder, coast, paste and remove, else by 32.
    const std::vector<std::int32_t> all = {30,  68,  100, 138, 170, 202, 240, 272, 304, 336, 368,
                                           400, 432, 470, 502, 534, 566, 598, 630, 662, 700};
    // The heights cover a full strip, a cut one and an empty one. At 768 the limit is 742 and all
    // 21 tools fit, the last ending at 730; at 100 the limit is 74 and only the first fits, ending
    // at 60; at 40 none does.
    for (const std::int32_t h : {600, 768, 100, 40}) {
        SCOPED_TRACE(h);
        EditorChrome chrome;
        chrome.set_screen(1024, h, 1.0);
        chrome.layout({}, {}, std::nullopt);
        std::vector<std::int32_t> ys;
        for (std::size_t t = 0; t < chrome.tool_rects.size(); ++t) {
            const auto& [rect, tool] = chrome.tool_rects[t];
            EXPECT_EQ(tool, static_cast<EditorTool>(t));
            EXPECT_EQ(rect.x, 6);
            EXPECT_EQ(rect.w, 30);
            EXPECT_EQ(rect.h, 30);
            ys.push_back(rect.y);
            // The rectangle kept for drawing icons and the button that takes clicks have to agree,
            // or an icon would sit beside its button.
            const Widget* button = chrome_widget(chrome, 50 + static_cast<std::int32_t>(t));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->rect, rect);
        }
        std::vector<std::int32_t> fit;
        for (const std::int32_t y : all) {
            // A tool is laid out only when its whole 30 units end at or above h - 26, two units
            // clear of the status line's top at h - 24.
            if (y + 30 <= h - 26) fit.push_back(y);
        }
        EXPECT_EQ(ys, fit);
    }
    EditorChrome chrome;
    chrome.set_screen(1024, 600, 1.0);
    chrome.layout({}, {}, std::nullopt);
    ASSERT_EQ(chrome.tool_rects.size(), 16u) << "the last tool to fit above 574 is at y 534";
    EXPECT_EQ(chrome.tool_rects.back().second, EditorTool::ship);
}

TEST(EditorChromeLayout, TitleBarShowsTheMapsNameWithItsChangeMark) {
    struct Case {
        const char* name;
        bool changed;
        std::string shown;
    };
    const Case cases[] = {
        {"Archipelago", true, "Archipelago *"},
        {"Archipelago", false, "Archipelago"},
        {"", false, tui::tr("editor.untitled")},
        {"", true, tui::tr("editor.untitled") + " *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EditorChrome chrome;
        chrome.set_screen(1024, 768, 1.0);
        tapp::EditorModel model;
        model.name = c.name;
        model.changed = c.changed;
        chrome.layout(model, {}, std::nullopt);
        const Widget* label = chrome_label(chrome, c.shown);
        ASSERT_NE(label, nullptr);
        // title_x has one element more than there are titles; element 8 is where a ninth would
        // start. The name begins 4 units after it and ends at 736, 8 short of the side column.
        const std::int32_t x = chrome.title_x[8];
        EXPECT_EQ(label->rect, (tui::Rect{x + 4, 0, 744 - x - 12, 26}));
        EXPECT_EQ(label->align, tui::Align::right);
        EXPECT_EQ(label->tone, Tone::highlight);
    }
    EXPECT_EQ(tui::tr("editor.untitled"), "Untitled map");

    // The name needs 49 units after the last title.
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    chrome.layout({}, {}, std::nullopt);
    const std::int32_t end = chrome.title_x[8];
    // The screen is built so that exactly this much room lies between the last title and the side
    // column. With 49 the label is 49 - 12 = 37 units wide; with 48 it is left out.
    for (const std::int32_t room : {49, 48}) {
        chrome.set_screen(280 + end + room, 768, 1.0);
        chrome.layout({}, {}, std::nullopt);
        EXPECT_EQ(chrome_label(chrome, "Untitled map") != nullptr, room == 49) << room;
    }
}

// Layout has no font here and counts 9 units for each byte. An 8-byte title measures 72, gets a
// button 94 wide, and puts the next title 96 further on, which leaves 2 units between buttons.
TEST(EditorChromeLayout, TitlesAreMeasuredWithoutAFontByTheirBytes) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    chrome.layout({}, {}, std::nullopt);
    std::int32_t x = 2;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::string& text = tui::tr(EditorChrome::kMenuTexts[i]);
        const auto w = static_cast<std::int32_t>(9 * text.size());
        EXPECT_EQ(chrome.title_x[i], x);
        const Widget* title = chrome_widget(chrome, title_id(i));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (tui::Rect{x, 2, w + 22, 22}));
        EXPECT_EQ(title->text, text);
        x += w + 24;
    }
    EXPECT_EQ(chrome.title_x[8], x);
}

// Each entry is a pair of its command and whether it can be chosen. Disabled entries stay in the
// list, so the position of an entry, and with it its widget id, does not depend on the model.
TEST(EditorChromeMenus, EntriesAndTheirStatesFollowTheModel) {
    using C = EditorCommand;
    const std::vector<std::vector<C>> order = {
        {C::new_map, C::open, C::save, C::save_as, C::package_save, C::test_play, C::export_image, C::close},
        {C::undo, C::redo, C::find},
        {C::view, C::sound},
        {C::islands, C::world_size, C::random_edit, C::random_roll},
        {C::players},
        {C::scenario, C::rules, C::goals, C::script, C::campaign},
        {C::check},
        {C::keys},
    };
    struct Case {
        const char* what;
        bool from_slot, preview, can_undo, can_redo, has_plan;
        std::set<C> disabled;
    };
    // Each case lists only what is disabled. A map from a slot loses package_save and campaign;
    // the two random commands need a plan and no preview; the preview also blocks test_play and
    // find. Undo and redo follow their own flags, even in the preview.
    const Case cases[] = {
        {"plain", false, false, false, false, false, {C::undo, C::redo, C::random_edit, C::random_roll}},
        {"from a slot",
         true,
         false,
         false,
         false,
         false,
         {C::package_save, C::campaign, C::undo, C::redo, C::random_edit, C::random_roll}},
        {"undo and redo", false, false, true, true, false, {C::random_edit, C::random_roll}},
        {"a plan", false, false, false, true, true, {C::undo}},
        {"a plan in its preview",
         false,
         true,
         true,
         false,
         true,
         {C::test_play, C::redo, C::find, C::random_edit, C::random_roll}},
    };
    EditorChrome chrome;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapp::EditorModel model;
        model.from_slot = c.from_slot;
        model.preview = c.preview;
        model.can_undo = c.can_undo;
        model.can_redo = c.can_redo;
        model.has_plan = c.has_plan;
        // Index 8 is one past the last menu. It must give the last menu's entries rather than read
        // out of range, which the min with 7 mirrors.
        for (std::size_t m = 0; m < 9; ++m) {
            const auto entries = chrome.entries(m, model);
            const std::vector<C>& want = order[std::min<std::size_t>(m, 7)];
            ASSERT_EQ(entries.size(), want.size()) << "menu " << m;
            for (std::size_t j = 0; j < entries.size(); ++j) {
                EXPECT_EQ(entries[j].first, want[j]) << "menu " << m << " entry " << j;
                EXPECT_EQ(entries[j].second, !c.disabled.contains(want[j])) << "menu " << m << " entry " << j;
            }
        }
    }
}

TEST(EditorChromeMenus, CommandTextsAndToolHintsHaveEnglishTexts) {
    const std::pair<EditorCommand, const char*> texts[] = {
        {EditorCommand::new_map, "New map"},           {EditorCommand::close, "Leave the editor"},
        {EditorCommand::random_roll, "Dice preview"},  {EditorCommand::scenario, "Description"},
        {EditorCommand::sound, "Music and sound ..."},
    };
    for (const auto& [command, text] : texts) EXPECT_EQ(tui::tr(EditorChrome::command_text(command)), text);
    // The menus list 25 different commands, so 25 stands for a number past them. It gets the
    // editor's title key as a fallback instead of failing.
    EXPECT_EQ(EditorChrome::command_text(static_cast<EditorCommand>(25)), "editor.title");
    for (std::size_t c = 0; c < tapp::kEditorCommands; ++c) {
        EXPECT_TRUE(tui::has_text(EditorChrome::command_text(static_cast<EditorCommand>(c)))) << c;
    }
    ASSERT_EQ(EditorChrome::tools().size(), tapp::kEditorTools);
    for (std::size_t t = 0; t < tapp::kEditorTools; ++t) {
        // The table is indexed by the tool's number, so a new tool has to be entered at the same
        // place in the table as in EditorTool.
        EXPECT_EQ(EditorChrome::tools()[t].tool, static_cast<EditorTool>(t));
        EXPECT_TRUE(tui::has_text(EditorChrome::tools()[t].key)) << t;
    }
    for (const std::string_view key : EditorChrome::kMenuTexts) EXPECT_TRUE(tui::has_text(key)) << key;
    EXPECT_EQ(tui::tr("editor.menu.rules"), "Scenario");
}

TEST(EditorChromeMenus, TitlesOpenAndCloseTheirMenusOrActAsButtons) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);

    // Menus 4 and 6 hold a single command, and their titles send it at once without opening
    // anything.
    ChromeClick players = click_id(chrome, title_id(4));
    EXPECT_EQ(players.command, EditorCommand::players);
    EXPECT_FALSE(chrome.menu_open);
    EXPECT_TRUE(players.down_taken && players.up_taken);
    EXPECT_EQ(click_id(chrome, title_id(6)).command, EditorCommand::check);
    EXPECT_FALSE(chrome.menu_open);

    ChromeClick scenario = click_id(chrome, title_id(5));
    EXPECT_FALSE(scenario.command || scenario.tool);
    EXPECT_TRUE(chrome.menu_open);
    EXPECT_EQ(chrome.menu, 5u);

    // A one-entry title closes an open menu as it sends its command.
    EXPECT_EQ(click_id(chrome, title_id(4)).command, EditorCommand::players);
    EXPECT_FALSE(chrome.menu_open);

    // Menu 7 also has one entry, yet its title opens a menu, so acting as a button does not follow
    // from the entry count alone.
    EXPECT_FALSE(click_id(chrome, title_id(7)).command);
    ASSERT_TRUE(chrome.menu_open);
    EXPECT_EQ(chrome.menu, 7u);
    chrome.layout({}, {}, std::nullopt);
    ASSERT_NE(chrome_widget(chrome, 20), nullptr);
    EXPECT_EQ(chrome_widget(chrome, 21), nullptr);
    EXPECT_NE(chrome_label(chrome, "Keys"), nullptr);
    EXPECT_TRUE(chrome_widget(chrome, title_id(7))->on) << "the open menu's title is drawn pressed";
    // One entry row of 26 plus 8 units of border.
    EXPECT_EQ(chrome.menu_height, 34);

    click_id(chrome, title_id(7));
    EXPECT_FALSE(chrome.menu_open) << "a second click closes";
    // Closing also puts the menu index back to 0, so index 0 alone does not mean that the first
    // menu is open; menu_open has to be read with it.
    EXPECT_EQ(chrome.menu, 0u);
    EXPECT_EQ(chrome.menu_rect(), tui::Rect{});

    click_id(chrome, title_id(1));
    EXPECT_EQ(chrome.menu, 1u);
    click_id(chrome, title_id(3));
    EXPECT_TRUE(chrome.menu_open) << "another title opens its own menu";
    EXPECT_EQ(chrome.menu, 3u);

    // The result tells whether a menu was open to close, so the second call in a row gives false.
    EXPECT_TRUE(chrome.close_menu());
    EXPECT_FALSE(chrome.close_menu());
}

TEST(EditorChromeMenus, EntriesChooseTheirCommandsUnlessDisabled) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    tapp::EditorModel model;
    // Only redo is possible, which gives one disabled and one enabled entry in the same menu.
    model.can_redo = true;

    click_id(chrome, title_id(1), model);
    chrome.layout(model, {}, std::nullopt);
    const Widget* undo = chrome_widget(chrome, 20);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->enabled);
    const Widget* undo_text = chrome_label(chrome, "Undo");
    ASSERT_NE(undo_text, nullptr);
    EXPECT_EQ(undo_text->tone, Tone::muted);
    EXPECT_EQ(chrome_label(chrome, "Redo")->tone, Tone::normal);

    // Passing over it is no choice.
    bool hovered_taken = false;
    // Copied before the mouse call, because the undo pointer goes into the form's widgets and may
    // not outlast a new layout.
    const tui::Rect undo_rect = undo->rect;
    // A mouse event with the button up and no press before it is a plain move. It is taken because
    // the menu lies under it, but it must neither choose the entry nor close the menu.
    chrome.mouse(undo_rect.x + 10, undo_rect.y + 10, false, model, {}, std::nullopt, hovered_taken);
    EXPECT_TRUE(chrome.menu_open);
    EXPECT_TRUE(hovered_taken);

    ChromeClick on_undo = click_id(chrome, 20, model);
    EXPECT_FALSE(on_undo.command || on_undo.tool);
    EXPECT_TRUE(on_undo.up_taken);
    EXPECT_FALSE(chrome.menu_open) << "a disabled entry closes the menu";

    click_id(chrome, title_id(1), model);
    ChromeClick on_redo = click_id(chrome, 21, model);
    EXPECT_EQ(on_redo.command, EditorCommand::redo);
    EXPECT_FALSE(chrome.menu_open);

    // A point of the menu between two entries chooses nothing, not the tool below.
    click_id(chrome, title_id(0), model);
    chrome.layout(model, {}, std::nullopt);
    const tui::Rect r = chrome.menu_rect();
    const Widget* first = chrome_widget(chrome, 20);
    ASSERT_NE(first, nullptr);
    // Entries are 24 units high in rows of 26, so two units lie between them. The first entry runs
    // from y 30 to 54, and y 54 belongs to no entry while still lying over the first tool's
    // button, which ends at 60.
    const int gap_y = first->rect.y + first->rect.h;
    ASSERT_LT(gap_y, chrome.tool_rects[0].first.y + 30);
    ChromeClick between = click_at(chrome, 10, gap_y, model);
    EXPECT_FALSE(between.tool || between.command);
    EXPECT_TRUE(chrome.menu_open);
    EXPECT_TRUE(between.down_taken && between.up_taken);
    EXPECT_GE(10, r.x);
}

TEST(EditorChromeMenus, ClickOutsideTheMenuClosesItAndIsTaken) {
    // 500 is over the map and 900 over the side column, neither of which the bars cover. With a
    // menu open the press is taken at both places, and it closes the menu before any release.
    for (const int x : {500, 900}) {
        SCOPED_TRACE(x);
        EditorChrome chrome;
        chrome.set_screen(1024, 768, 1.0);
        click_id(chrome, title_id(0));
        ASSERT_TRUE(chrome.menu_open);
        bool taken = false;
        const auto down = chrome.mouse(x, 400, true, {}, {}, std::nullopt, taken);
        EXPECT_FALSE(down.first || down.second);
        EXPECT_TRUE(taken);
        EXPECT_FALSE(chrome.menu_open);
        chrome.mouse(x, 400, false, {}, {}, std::nullopt, taken);
        EXPECT_FALSE(taken) << "the release over the map is the map's again";
    }
    // A press on the map without a menu is left to the map.
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    const ChromeClick map = click_at(chrome, 500, 400);
    EXPECT_FALSE(map.down_taken || map.up_taken);
}

TEST(EditorChromeMenus, ToolButtonsChooseTheirToolAndCloseTheMenu) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    tapp::EditorModel model;
    click_id(chrome, title_id(2), model);
    // Tool 20 lies at y 700, well below the open menu, so one click both closes the menu and
    // chooses the tool.
    ChromeClick marker = click_id(chrome, 50 + 20, model);
    EXPECT_EQ(marker.tool, EditorTool::marker);
    EXPECT_FALSE(marker.command);
    EXPECT_FALSE(chrome.menu_open);

    // Without a plan the placeholder tool takes no click; in the preview no tool does.
    chrome.layout(model, {}, std::nullopt);
    // Id 52 is tool 2, the placeholder, and 51 is an ordinary tool as a comparison.
    EXPECT_FALSE(chrome_widget(chrome, 52)->enabled);
    EXPECT_TRUE(chrome_widget(chrome, 51)->enabled);
    EXPECT_FALSE(click_id(chrome, 52, model).tool);
    model.has_plan = true;
    EXPECT_EQ(click_id(chrome, 52, model).tool, EditorTool::placeholder);
    model.preview = true;
    chrome.layout(model, {}, std::nullopt);
    for (std::int32_t t = 0; t < 21; ++t) EXPECT_FALSE(chrome_widget(chrome, 50 + t)->enabled) << t;

    // The active tool is handed in by the caller and not remembered from clicks. Coast is tool 5,
    // so just that button is drawn pressed.
    chrome.layout({}, {}, EditorTool::coast);
    for (std::int32_t t = 0; t < 21; ++t) EXPECT_EQ(chrome_widget(chrome, 50 + t)->on, t == 5) << t;
}

// At scale 2 the edges in pixels are 1488 for the side column (744 units), 52 below the title bar,
// 84 right of the tool strip and 1488 above the status line. The cases sit on both sides of these
// edges.
TEST(EditorChromeMouse, CoveredPointsAtScaleTwo) {
    EditorChrome chrome;
    chrome.set_screen(2048, 1536, 2.0);
    chrome.layout({}, {}, std::nullopt);
    struct Case {
        int x, y;
        bool covered;
    };
    const Case cases[] = {
        {10, 10, true},       // title bar
        {1486, 51, true},     // title bar, last unit left of the side column
        {1488, 10, false},    // side column
        {2000, 1530, false},  // side column over the status line's row
        {83, 400, true},      // tool strip
        {84, 400, false},     // map
        {400, 1487, false},   // map, last row above the status line
        {400, 1488, true},    // status line
    };
    for (const Case& c : cases) EXPECT_EQ(chrome.covers(c.x, c.y), c.covered) << c.x << "," << c.y;
    // An open menu makes the chrome cover every point tried, map and side column included, so that
    // a click anywhere can close it.
    click_id(chrome, title_id(0));
    ASSERT_TRUE(chrome.menu_open);
    for (const Case& c : cases) EXPECT_TRUE(chrome.covers(c.x, c.y)) << "open menu: " << c.x << "," << c.y;

    // The event is taken over the bars left of the side column only.
    EditorChrome plain;
    // No layout call comes before the mouse events here: a chrome that only knows its screen
    // already has to answer which points it takes.
    plain.set_screen(2048, 1536, 2.0);
    for (const Case& c : cases) {
        bool taken = false;
        plain.mouse(c.x, c.y, false, {}, {}, std::nullopt, taken);
        EXPECT_EQ(taken, c.covered) << c.x << "," << c.y;
    }
}

TEST(EditorChromeMouse, StatusLineShowsHintRefusalAndTile) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    tapp::EditorChromeModel keys;
    keys.refusal = "No room";
    // The space after B7 matters, since a hex escape in C++ runs on for as long as hex digits
    // follow.
    keys.status = "Tile 3, 4 \xB7 sea";
    tapp::EditorModel model;

    chrome.layout(model, keys, std::nullopt);
    const Widget* refusal = chrome_label(chrome, "No room");
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->tone, Tone::warning);
    // With a tile text on the line the left text gives up 260 units and two margins of 6: it is
    // 472 wide and ends at 478, right where the tile text starts.
    EXPECT_EQ(refusal->rect, (tui::Rect{6, 744, 744 - 260 - 12, 24}));
    const Widget* tile = chrome_label(chrome, keys.status);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->rect, (tui::Rect{744 - 260 - 6, 744, 260, 24}));
    EXPECT_EQ(tile->tone, Tone::muted);
    EXPECT_EQ(tile->align, tui::Align::right);

    // Hovering a tool: its hint, with the key label when there is one.
    const tui::Rect land = chrome.tool_rects[3].first;
    bool taken = false;
    for (const auto& [label, shown] : {std::pair<std::string, std::string>{"L", "Draw land (L)"},
                                       std::pair<std::string, std::string>{"", "Draw land"}}) {
        keys.tool_keys[3] = label;
        // Moving over the button is what sets the hint; the key label is read when the hint is
        // asked for. An empty label also drops the brackets.
        chrome.mouse(land.x + 5, land.y + 5, false, model, keys, std::nullopt, taken);
        EXPECT_EQ(chrome.hint(keys), shown);
        chrome.layout(model, keys, std::nullopt);
        const Widget* hint = chrome_label(chrome, shown);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->tone, Tone::normal);
        EXPECT_EQ(chrome_label(chrome, "No room"), nullptr) << "the hint stands in for the refusal";
    }
    // Moving off to the map must clear the hover, or the hint would go on hiding the refusal.
    chrome.mouse(500, 400, false, model, keys, std::nullopt, taken);
    EXPECT_EQ(chrome.hint(keys), "");

    // Without a tile the left text has the whole line.
    keys.status.clear();
    chrome.layout(model, keys, std::nullopt);
    EXPECT_EQ(chrome_label(chrome, "No room")->rect, (tui::Rect{6, 744, 732, 24}));
}

TEST(EditorChromeMenus, MenuWidthGrowsWithTextAndKeyLabel) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    tapp::EditorChromeModel keys;
    click_id(chrome, title_id(2), {}, keys);
    chrome.layout({}, keys, std::nullopt);
    // The short texts here need less than the least width of 250. The second entry lies one row of
    // 26 below the first, at 26 + 4 + 26 = 56, and is 250 - 8 = 242 wide.
    EXPECT_EQ(chrome.menu_width, 250);
    EXPECT_EQ(chrome.menu_height, 2 * 26 + 8);
    EXPECT_EQ(chrome.menu_rect(), (tui::Rect{chrome.title_x[2], 26, 250, 60}));
    EXPECT_EQ(chrome_widget(chrome, 21)->rect, (tui::Rect{chrome.title_x[2] + 4, 56, 242, 24}));

    const std::string key = "Ctrl+Shift+Alt+Pause+F12";
    keys.command_keys[static_cast<std::size_t>(EditorCommand::view)] = key;
    chrome.layout({}, keys, std::nullopt);
    const auto text = static_cast<std::int32_t>(9 * tui::tr("editor.view").size());
    const auto key_w = static_cast<std::int32_t>(9 * key.size());
    // The key label has 24 bytes, so it takes 216 units; with the 56 of spacing that is 272 before
    // the entry's own text, which is sure to pass the least width of 250.
    EXPECT_EQ(chrome.menu_width, text + key_w + 56);
    const Widget* label = nullptr;
    for (const Widget& w : chrome.form.widgets) {
        if (w.kind == Widget::Kind::label && w.text == key) label = &w;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->align, tui::Align::right);
    EXPECT_EQ(label->tone, Tone::muted);

    // A menu too wide for the room left of the side column is pulled left.
    chrome.close_menu();
    chrome.set_screen(600, 768, 1.0);
    // The long key label belongs to menu 2, so menu 7 keeps the width of 250. The room left of the
    // side column is 600 - 280 = 320, so the menu's left edge moves to 320 - 250 = 70.
    click_id(chrome, title_id(7), {}, keys);
    chrome.layout({}, keys, std::nullopt);
    ASSERT_GT(chrome.title_x[7], 70);
    EXPECT_EQ(chrome.menu_rect().x, 70);
}

// The screen pixels that a cell of an icon covers along one axis.
std::pair<std::int32_t, std::int32_t> cell_span(std::int32_t origin, std::int32_t cell, double scale) {
    // A cell is 2 units wide, and both of its edges are rounded down the same way, so neighbours
    // meet without gap or overlap. From origin 9 at scale 1.5, cell 0 covers pixels 13 to 15 and
    // cell 1 covers 16 to 18. The max gives a cell at least one pixel at very small scales.
    const auto from = static_cast<std::int32_t>(std::floor((origin + 2 * cell) * scale));
    const auto to = static_cast<std::int32_t>(std::floor((origin + 2 * cell + 2) * scale));
    return {from, std::max(from + 1, to)};
}

TEST(EditorChromeIcons, IconsAreFilledCellByCellInTheToolsColours) {
    for (std::size_t t = 0; t < tapp::kEditorTools; ++t) {
        ASSERT_EQ(EditorChrome::kIcons[t].size(), 12u);
        for (const std::string_view row : EditorChrome::kIcons[t]) {
            EXPECT_EQ(row.size(), 12u);
            EXPECT_EQ(row.find_first_not_of("#."), std::string_view::npos);
        }
    }
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        EditorChrome chrome;
        // The pixel size grows with the scale, so the screen stays 1024 by 768 units and the whole
        // strip of 21 tools fits both times.
        chrome.set_screen(static_cast<int>(1024 * scale), static_cast<int>(768 * scale), scale);
        tapp::EditorModel model;
        const std::vector<tui::DrawItem> items = chrome.draw(model, {}, EditorTool::land, kNoFonts);
        // The chrome's items begin with those of its form, and the icon fills follow. Drawing the
        // form again gives the count at which the icons start.
        const std::size_t form_items = chrome.form.draw(kNoFonts).size();
        ASSERT_GE(items.size(), form_items);
        ASSERT_EQ(chrome.tool_rects.size(), 21u);

        // Every set cell becomes its pixels exactly once, in its tool's colour.
        std::set<std::pair<std::int32_t, std::int32_t>> want;
        std::vector<std::uint32_t> colour_of(21);
        for (const auto& [rect, tool] : chrome.tool_rects) {
            const auto t = static_cast<std::size_t>(tool);
            // Land is passed as the active tool and gets 15. The placeholder is disabled because
            // the model has no plan, and gets 1. The others get 215.
            colour_of[t] = tool == EditorTool::land ? 15 : tool == EditorTool::placeholder ? 1 : 215;
            // Twelve cells of 2 units make 24, which leaves a margin of 3 on each side of the
            // 30-unit button.
            const std::int32_t ox = rect.x + 3;
            const std::int32_t oy = rect.y + 3;
            for (std::int32_t i = 0; i < 12; ++i) {
                for (std::int32_t j = 0; j < 12; ++j) {
                    if (EditorChrome::kIcons[t][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] !=
                        '#') {
                        continue;
                    }
                    const auto [left, right] = cell_span(ox, j, scale);
                    const auto [top, bottom] = cell_span(oy, i, scale);
                    for (std::int32_t py = top; py < bottom; ++py) {
                        for (std::int32_t px = left; px < right; ++px) want.insert({px, py});
                    }
                }
            }
        }
        std::set<std::pair<std::int32_t, std::int32_t>> got;
        std::size_t painted = 0;
        for (std::size_t n = form_items; n < items.size(); ++n) {
            const tui::DrawItem& item = items[n];
            ASSERT_EQ(item.kind, tui::DrawItem::Kind::fill);
            // The item's tool is the button whose rectangle holds it.
            std::optional<std::size_t> owner;
            for (const auto& [rect, tool] : chrome.tool_rects) {
                // Items are in pixels and buttons in units, so the button's edges are scaled
                // before comparing.
                if (item.x >= rect.x * scale && item.y >= rect.y * scale &&
                    item.x < (rect.x + rect.w) * scale && item.y < (rect.y + rect.h) * scale) {
                    owner = static_cast<std::size_t>(tool);
                }
            }
            ASSERT_TRUE(owner);
            EXPECT_EQ(item.colour, colour_of[*owner]) << "tool " << *owner;
            EXPECT_EQ(item.h, static_cast<std::int32_t>(2 * scale)) << "one icon row per item";
            // The painted area counts a pixel each time it is filled, while the set counts it
            // once. Equal totals therefore rule out overlapping items, which the comparison of the
            // sets alone would miss.
            painted += static_cast<std::size_t>(item.w) * static_cast<std::size_t>(item.h);
            for (std::int32_t py = item.y; py < item.y + item.h; ++py) {
                for (std::int32_t px = item.x; px < item.x + item.w; ++px) got.insert({px, py});
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(painted, got.size()) << "no pixel is filled twice";
    }
}

TEST(EditorChromeIcons, PreviewGreysEveryIconAndAnOpenMenuHidesThoseBelowIt) {
    EditorChrome chrome;
    chrome.set_screen(1024, 768, 1.0);
    tapp::EditorModel model;
    model.preview = true;
    // With a plan the placeholder would be enabled, so its grey can come only from the preview.
    // Select is passed as active and must turn grey as well.
    model.has_plan = true;
    std::vector<tui::DrawItem> items = chrome.draw(model, {}, EditorTool::select, kNoFonts);
    std::size_t form_items = chrome.form.draw(kNoFonts).size();
    ASSERT_GT(items.size(), form_items);
    for (std::size_t n = form_items; n < items.size(); ++n) EXPECT_EQ(items[n].colour, 1u);

    model.preview = false;
    click_id(chrome, title_id(0), model);
    // No tool is active and the plan is still set, so every icon that remains has the plain colour
    // 215.
    items = chrome.draw(model, {}, std::nullopt, kNoFonts);
    form_items = chrome.form.draw(kNoFonts).size();
    const tui::Rect menu = chrome.menu_rect();
    ASSERT_EQ(menu, (tui::Rect{2, 26, 250, 8 * 26 + 8}));
    std::set<std::size_t> drawn;
    for (std::size_t n = form_items; n < items.size(); ++n) {
        EXPECT_EQ(items[n].colour, 215u);
        for (const auto& [rect, tool] : chrome.tool_rects) {
            // At scale 1 units and pixels agree, and the buttons stand in one column, so y alone
            // tells whose icon an item is.
            if (items[n].y >= rect.y && items[n].y < rect.y + rect.h)
                drawn.insert(static_cast<std::size_t>(tool));
        }
    }
    // The menu reaches down to y 242: the seven tools from y 30 to 240 lie under it.
    std::set<std::size_t> shown;
    // Tool 6 starts at y 240, two units above the menu's end at 242. Its icon would begin only at
    // 243, yet it is hidden too: the overlap of the button decides, not that of the icon's own
    // pixels.
    for (std::size_t t = 7; t < 21; ++t) shown.insert(t);
    EXPECT_EQ(drawn, shown);
}

TEST(EditorChromeBack, SideColumnAndMinimapFrame) {
    EditorChrome chrome;
    chrome.set_screen(1280, 960, 1.25);
    ASSERT_EQ(chrome.screen_width, 1024);
    ASSERT_EQ(chrome.screen_height, 768);
    // The minimap's rectangle comes in pixels and the frame is laid out in units. Rounding the
    // near edges down and the far edges up keeps the frame from cutting into the map, and 6 units
    // are then added on every side.
    const std::vector<tui::DrawItem> items = chrome.draw_back(kNoFonts, tui::Rect{1001, 53, 250, 187});
    EXPECT_FALSE(items.empty());
    ASSERT_EQ(chrome.back_form.widgets.size(), 2u);
    EXPECT_EQ(chrome.back_form.widgets[0].rect, (tui::Rect{744, 0, 280, 768}));
    // floor(1001 / 1.25) = 800, ceil(1251 / 1.25) = 1001; floor(53 / 1.25) = 42, ceil(240 / 1.25) = 192.
    EXPECT_EQ(chrome.back_form.widgets[1].rect, (tui::Rect{794, 36, 1001 - 800 + 12, 192 - 42 + 12}));

    // A width or height of zero or less means no minimap. One widget, the side column, is left,
    // which also shows that the frame from the earlier call does not linger in the form.
    for (const tui::Rect none : {tui::Rect{}, tui::Rect{900, 50, 0, 100}, tui::Rect{900, 50, 100, -1}}) {
        chrome.draw_back(kNoFonts, none);
        EXPECT_EQ(chrome.back_form.widgets.size(), 1u);
    }
}

}  // namespace
