/*
 * Checks how the key help is built from the bindings and laid out on its pages. The input collects
 * the keys in force and fills hud.help_pages, which the first two tests turn into plain text and
 * compare. The remaining tests call the page building, the placing of actions and the column
 * layout directly, with small inputs whose results can be counted by hand.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/hud/key_help.h"
#include "tests/app/input/key_fixture.h"

namespace {

using namespace tavro_test::input;
using tapp::KeyHelpLine;
using tapp::KeyHelpPage;
using tapp::KeyHelpSection;
using tavro::ui::KeyAction;

using Cell = std::pair<std::size_t, std::size_t>;
// Stands in the place of a line index when the cell of a section's heading is asked for; no real
// line can have this index.
constexpr std::size_t kHeading = std::numeric_limits<std::size_t>::max();

// Writes a page as text, with its title, its section headings and one row of keys and meaning per
// line, so a whole page compares as a single string and a difference shows up readably.
std::string page_text(const KeyHelpPage& page) {
    std::string text = "# " + page.title + "\n";
    for (const KeyHelpSection& section : page.sections) {
        text += "## " + section.title + "\n";
        for (const KeyHelpLine& line : section.lines) text += line.keys + " | " + line.text + "\n";
    }
    return text;
}

// The texts stand in page order and are compared whole, so a changed default key, wording or order
// of lines has to be changed here too. Each ends with a line break, as page_text writes one after
// every line.
constexpr const char* kDefaultPages[] = {
    R"(# Map & game
## Map
W, Up | Scroll up
S, Down | Scroll down
A, Left | Scroll left
D, Right | Scroll right
Q | Turn the view left
E | Turn the view right
PgUp | Zoom in
PgDn | Zoom out
Space | Go to the latest message
Home | Centre on the selection
N | Next own city
double click | Own building with a catchment area: the areas of all buildings of its type on the island
## Game
F3 | Pause or resume the game
Pause | Pause or resume the video
+, =, Num + | Faster
-, Num - | Slower
F5 | Quick save
F9 | Quick load
F10 | Game menu
F12, Print | Screenshot
F1 | This help
Esc | Cancel, step back
Ctrl+Q | Quit
)",
    R"(# Windows
## Windows and menus
B | Build page
K | Military page
I | Information page
O | Options page
L | List of ships
Shift+L | List of cities
V | Diplomacy
F2, Tab | Goods balance
Enter, Num Enter | Chat
)",
    R"(# Building
## While building
R | Turn the building
Shift+R | Turn the building back
C | Build the building under the mouse
Del | Demolish
Ctrl+C | Copy buildings
U | Plan blueprints
Shift+U | Build the city's blueprints
Ctrl+S | Save the copy as a template
F | Plant the farm's fields
G | Open or close the city gates
)",
    R"(# Units & ships
## Groups and selection
Ctrl+1 .. 0 | Make a group of the selection
Shift+1 .. 0 | Add the selection to a group
1 .. 0 | Select a group (twice: go to it)
. | Next idle ship
, | Next idle unit
Alt+1 | Select the swordsmen in view
Alt+2 | Select the musketeers in view
Alt+3 | Select the cavalry in view
Alt+4 | Select the cannons in view
## Ships and units selected
Tab | Next kind of unit in the selection
F | Attack on the way
H | Stop
G | Hold the position
P | Patrol
C | Next formation
Shift+C | Scatter
Y | White flag
X | Explore
T | Trade
R | Trade route
Del | Disband or scuttle
Shift+click | Castle, send-out arrow: all trained units
Shift+click | Cannons in a ship's hold: mount as many as fit
Shift+click | Mounted cannons of a ship: unmount as many as the hold has room for
Shift+click | City window, trade cart button: another trade cart (one per Kontor and market)
)",
    R"(# View
## Display
Ctrl++, Ctrl+= | Larger pixels
Ctrl+- | Smaller pixels
Ctrl+O | Show the owners
Ctrl+B | Show the fertility
Ctrl+F | Show the frame rate
Ctrl+K | Show the coordinates
M | Show the units' flags
Ctrl+Shift+R | Reload the content packages
F11, Alt+Enter | Full screen
)",
};

using KeyHelp = KeyRig;

TEST_F(KeyHelp, TheDefaultPagesListThePlayersKeysInEnglish) {
    input->show_key_help();
    ASSERT_TRUE(hud.help_pages.has_value());
    EXPECT_EQ(hud.help_page, 0);
    // The page count also indexes kDefaultPages, so a new help page needs its expected text there,
    // or this would read past the end.
    for (std::size_t i = 0; i < tapp::kKeyHelpPageCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page_text((*hud.help_pages)[i]), kDefaultPages[i]);
    }
}

TEST_F(KeyHelp, AnActionWithoutKeysHasNoLineAndTheEditorShowsOnlyItsKeys) {
    input->bindings.unbind(KeyAction::next_city, 0);
    // The ten slots share the one line "Ctrl+1 .. 0", so all of them must lose their key before
    // the line goes away.
    for (std::uint8_t slot = 0; slot < 10; ++slot) input->bindings.unbind(KeyAction::group_store, slot);
    input->show_key_help();
    const std::string map = page_text((*hud.help_pages)[0]);
    EXPECT_EQ(map.find("Next own city"), std::string::npos);
    EXPECT_EQ(page_text((*hud.help_pages)[3]).find("Make a group"), std::string::npos);

    input->setup_keys();
    input->editor_open = true;
    input->show_key_help();
    const KeyHelpPage& units = (*hud.help_pages)[3];
    ASSERT_EQ(units.sections.size(), 1u);
    EXPECT_EQ(units.sections[0].title, "Ships and units selected");
    // Four is also the number of Shift+click lines on the default page, which name a mouse gesture
    // and no bound key.
    EXPECT_EQ(units.sections[0].lines.size(), 4u);
    EXPECT_TRUE((*hud.help_pages)[1].sections.empty());
    EXPECT_TRUE((*hud.help_pages)[2].sections.empty());
    const std::string game = page_text((*hud.help_pages)[0]);
    // Ctrl+S and Ctrl+1 .. 0 have other meanings in normal play, so these lines show that the help
    // follows the context of the editor.
    EXPECT_NE(game.find("Ctrl+S | Save the map"), std::string::npos);
    EXPECT_NE(game.find("Ctrl+1 .. 0 | Set a bookmark"), std::string::npos);
    EXPECT_EQ(game.find("Quick save"), std::string::npos);
    EXPECT_EQ(game.find("Faster"), std::string::npos);
}

TEST(KeyHelpPages, EqualLabelsOfOneActionAreJoinedOnce) {
    // Gives the number of the action as its text, so the expected lines need no wording: 33 is
    // demolish_tool and 51 is stop.
    const auto text = [](KeyAction action) { return std::to_string(static_cast<int>(action)); };
    const auto pages = tapp::key_help_pages({{KeyAction::stop, "H"},
                                             {KeyAction::demolish_tool, "Del"},
                                             {KeyAction::stop, "Shift+H"},
                                             {KeyAction::demolish_tool, "Del"},
                                             {KeyAction::demolish_tool, "Ctrl+Del"}},
                                            text);
    ASSERT_EQ(pages[2].sections.size(), 1u);
    // Del was bound twice and appears once, and Ctrl+Del joins it in the order of the input,
    // although an entry for another action stands between them.
    EXPECT_EQ(pages[2].sections[0].lines, (std::vector<KeyHelpLine>{{"Del, Ctrl+Del", "33"}}));
    ASSERT_EQ(pages[3].sections.size(), 1u);
    EXPECT_EQ(pages[3].sections[0].title, "Ships and units selected");
    EXPECT_EQ(pages[3].sections[0].lines, (std::vector<KeyHelpLine>{{"H, Shift+H", "51"}}));
    // A page without lines keeps its title but has no sections, so the page indexes stay fixed.
    EXPECT_TRUE(pages[0].sections.empty());
    EXPECT_EQ(pages[0].title, "Map & game");
}

TEST(KeyHelpPages, PlacesOfTheActions) {
    struct Case {
        unsigned action;
        tapp::KeyHelpPlace place;
    };
    // The low byte is the page and the next one the section: 0x103 is page 3, section 1, where
    // action 51 landed in the test above. The cases take both ends of each range, so a shifted
    // border shows. Action 45 is an exception inside its range, and the unknown 900 falls to page
    // 0, section 1.
    const Case cases[] = {{0, 0x000},  {10, 0x000},  {11, 0x100},  {20, 0x100}, {21, 0x001}, {29, 0x001},
                          {30, 0x002}, {39, 0x002},  {40, 0x003},  {44, 0x003}, {45, 0x103}, {46, 0x003},
                          {49, 0x003}, {50, 0x103},  {60, 0x103},  {61, 0x004}, {69, 0x004}, {70, 0x100},
                          {71, 0x100}, {104, 0x100}, {105, 0x100}, {900, 0x100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(tapp::key_help_place(static_cast<KeyAction>(c.action)), c.place);
    }
}

TEST(KeyHelpPages, OneSectionSplitsIntoTwoColumnsSeveralStandSideBySide) {
    const auto ones = [](std::size_t, std::size_t) { return std::size_t{1}; };
    KeyHelpPage one{"t", {{"s", std::vector<KeyHelpLine>(7)}}};
    // Seven lines split into 4 and 3, and the heading takes row 0, so the page needs 1 + 4 = 5
    // rows.
    EXPECT_EQ(tapp::key_help_rows(one, ones), 5u);
    EXPECT_EQ(tapp::key_help_cell(one, 0, kHeading, ones), (Cell(0, 0)));
    EXPECT_EQ(tapp::key_help_cell(one, 0, 0, ones), (Cell(0, 1)));
    EXPECT_EQ(tapp::key_help_cell(one, 0, 3, ones), (Cell(0, 4)));
    EXPECT_EQ(tapp::key_help_cell(one, 0, 4, ones), (Cell(1, 1)));
    EXPECT_EQ(tapp::key_help_cell(one, 0, 6, ones), (Cell(1, 3)));

    // A tall first line: 0 counts as 1; the split balances the heights.
    const auto tall = [](std::size_t, std::size_t line) {
        return line == 0 ? std::size_t{4} : std::size_t{0};
    };
    // The heights count as 4, 1 and 1. The first line fills the left column alone, which makes 1 +
    // 4 = 5 rows, and the other two go to the right. A split by number of lines would put two on
    // the left.
    KeyHelpPage three{"t", {{"s", std::vector<KeyHelpLine>(3)}}};
    EXPECT_EQ(tapp::key_help_rows(three, tall), 5u);
    EXPECT_EQ(tapp::key_help_cell(three, 0, 1, tall), (Cell(1, 1)));
    EXPECT_EQ(tapp::key_help_cell(three, 0, 2, tall), (Cell(1, 2)));

    // Several sections get a column each and are not split. The taller one sets the height: 1 + 5
    // = 6 rows, with its last line in row 5.
    KeyHelpPage two{"t", {{"a", std::vector<KeyHelpLine>(2)}, {"b", std::vector<KeyHelpLine>(5)}}};
    EXPECT_EQ(tapp::key_help_rows(two, ones), 6u);
    EXPECT_EQ(tapp::key_help_cell(two, 1, kHeading, ones), (Cell(1, 0)));
    EXPECT_EQ(tapp::key_help_cell(two, 1, 4, ones), (Cell(1, 5)));
    EXPECT_EQ(tapp::key_help_rows(KeyHelpPage{}, ones), 0u);
}

}  // namespace
