/*
 * Checks how a map input loads, reports and saves its key bindings, and how keys are named in the
 * keys file and on labels. The fixture tests load a keys file into the input, then change the copy
 * of the bindings held in the HUD's model, raise `keys_changed` and let `update_key_settings`
 * carry the change back and save it. That saving goes to the path remembered by the earlier load,
 * so the load has to come first. A newly made input over the same data folder plays the next start
 * of the game. The last tests need no keys file: they check labels, lookups by action, and that a
 * name written for a key reads back as the same key.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "app/input/map_input.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "tests/app/input/key_fixture.h"
#include "tests/app/sample_folders.h"

namespace {

using namespace tavro_test::input;
using tavro::ui::KeyAction;
using tavro::ui::KeyChord;
using tavro::ui::KeyContext;
namespace fs = std::filesystem;
namespace hc = halvkit::core;

// The keys.cfg of a first start: the header and every default binding as a
// comment, in the order they are made.
constexpr std::string_view kDefaultKeysFile =
    R"KEYS(# Tavrolan: key bindings (ADR 0010), UTF-8. Lines: context action [number] = key
# Context: general (always), building (while building), units (units selected).
# An action listed here has only the keys of its lines; "= none" takes every key from it.
# Actions that are missing keep their default. Keys: names like F, Space, PageUp, Keypad +,
# preceded by Ctrl+, Shift+, Alt+. A name in brackets, [W], is the key at the place of W on a
# US keyboard, whatever the layout prints on it. Lines starting with # are ignored.
# general scroll_up = [W]
# general scroll_up = Up
# general scroll_down = [S]
# general scroll_down = Down
# general scroll_left = [A]
# general scroll_left = Left
# general scroll_right = [D]
# general scroll_right = Right
# general rotate_view_left = [Q]
# general rotate_view_right = [E]
# general zoom_in = PageUp
# general zoom_out = PageDown
# general jump_to_message = Space
# general centre_on_selection = Home
# general next_city = N
# general pause = F3
# general pause_video = Pause
# general speed_up = +
# general speed_up = =
# general speed_down = -
# general speed_up = Keypad +
# general speed_down = Keypad -
# general quick_save = F5
# general quick_load = F9
# general game_menu = F10
# general screenshot = F12
# general screenshot = PrintScreen
# general help = F1
# general cancel = Escape
# general mode_build = B
# general mode_military = K
# general mode_info = I
# general mode_options = O
# general ship_list = L
# general city_list = Shift+L
# general diplomacy = V
# general goods_statistics = F2
# general goods_statistics = Tab
# general chat = Return
# general chat = Keypad Enter
# general demolish_tool = Delete
# general copy_tool = Ctrl+C
# general save_template = Ctrl+S
# general blueprint_mode = U
# general build_blueprints = Shift+U
# general plant_fields = F
# general toggle_gates = G
# general group_store 0 = Ctrl+[1]
# general group_add 0 = Shift+[1]
# general group_recall 0 = [1]
# general group_store 1 = Ctrl+[2]
# general group_add 1 = Shift+[2]
# general group_recall 1 = [2]
# general group_store 2 = Ctrl+[3]
# general group_add 2 = Shift+[3]
# general group_recall 2 = [3]
# general group_store 3 = Ctrl+[4]
# general group_add 3 = Shift+[4]
# general group_recall 3 = [4]
# general group_store 4 = Ctrl+[5]
# general group_add 4 = Shift+[5]
# general group_recall 4 = [5]
# general group_store 5 = Ctrl+[6]
# general group_add 5 = Shift+[6]
# general group_recall 5 = [6]
# general group_store 6 = Ctrl+[7]
# general group_add 6 = Shift+[7]
# general group_recall 6 = [7]
# general group_store 7 = Ctrl+[8]
# general group_add 7 = Shift+[8]
# general group_recall 7 = [8]
# general group_store 8 = Ctrl+[9]
# general group_add 8 = Shift+[9]
# general group_recall 8 = [9]
# general group_store 9 = Ctrl+[0]
# general group_add 9 = Shift+[0]
# general group_recall 9 = [0]
# general next_idle_ship = .
# general next_idle_unit = ,
# general select_infantry = Alt+[1]
# general select_musketeers = Alt+[2]
# general select_cavalry = Alt+[3]
# general select_cannoneers = Alt+[4]
# general pixel_scale_up = Ctrl++
# general pixel_scale_up = Ctrl+=
# general pixel_scale_down = Ctrl+-
# general show_owners = Ctrl+O
# general show_fertility = Ctrl+B
# general show_fps = Ctrl+F
# general show_coordinates = Ctrl+K
# general show_unit_arms = M
# general reload_packages = Ctrl+Shift+R
# general fullscreen = F11
# general fullscreen = Alt+Return
# general quit = Ctrl+Q
# editor editor_undo = Ctrl+Z
# editor editor_redo = Ctrl+Y
# editor editor_redo = Ctrl+Shift+Z
# editor editor_save = Ctrl+S
# editor editor_new = Ctrl+N
# editor editor_open = Ctrl+O
# editor editor_save_as = Ctrl+Shift+S
# editor editor_rotate = R
# editor editor_brush_bigger = +
# editor editor_brush_bigger = =
# editor editor_brush_bigger = Keypad +
# editor editor_brush_smaller = -
# editor editor_brush_smaller = Keypad -
# editor editor_test_play = F5
# editor editor_find = Ctrl+F
# editor editor_bookmark_set = Ctrl+[1]
# editor editor_bookmark_go = [1]
# editor editor_bookmark_set 1 = Ctrl+[2]
# editor editor_bookmark_go 1 = [2]
# editor editor_bookmark_set 2 = Ctrl+[3]
# editor editor_bookmark_go 2 = [3]
# editor editor_bookmark_set 3 = Ctrl+[4]
# editor editor_bookmark_go 3 = [4]
# editor editor_bookmark_set 4 = Ctrl+[5]
# editor editor_bookmark_go 4 = [5]
# editor editor_bookmark_set 5 = Ctrl+[6]
# editor editor_bookmark_go 5 = [6]
# editor editor_bookmark_set 6 = Ctrl+[7]
# editor editor_bookmark_go 6 = [7]
# editor editor_bookmark_set 7 = Ctrl+[8]
# editor editor_bookmark_go 7 = [8]
# editor editor_bookmark_set 8 = Ctrl+[9]
# editor editor_bookmark_go 8 = [9]
# editor editor_bookmark_set 9 = Ctrl+[0]
# editor editor_bookmark_go 9 = [0]
# editor editor_tool_select = V
# editor editor_tool_island = I
# editor editor_tool_placeholder = H
# editor editor_tool_land = L
# editor editor_tool_water = O
# editor editor_tool_coast = K
# editor editor_tool_brush = P
# editor editor_tool_random = Z
# editor editor_tool_fill = F
# editor editor_tool_replace = Shift+F
# editor editor_tool_pipette = C
# editor editor_tool_area = B
# editor editor_tool_paste = Ctrl+V
# editor editor_tool_build = G
# editor editor_tool_template = T
# editor editor_tool_ship = Shift+S
# editor editor_tool_unit = U
# editor editor_tool_resource = Shift+R
# editor editor_tool_remove = X
# editor editor_tool_marker = M
# editor editor_tool_territory = Shift+G
# building rotate_building = R
# building rotate_building_back = Shift+R
# building pick_building = C
# building demolish_tool = Delete
# building copy_tool = Ctrl+C
# building save_template = Ctrl+S
# building blueprint_mode = U
# building build_blueprints = Shift+U
# building plant_fields = F
# units attack_move = F
# units stop = H
# units hold_position = G
# units patrol = P
# units formation = C
# units scatter = Shift+C
# units white_flag = Y
# units explore = X
# units trade = T
# units edit_route = R
# units delete = Delete
# units next_kind_in_selection = Tab
)KEYS";

// Reads in binary so that the comparisons see the line ends exactly as written. A file that cannot
// be opened gives an empty text, the same as an empty file.
std::string read_all(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The unnamed stream closes at the end of its statement, so the text is on disk before the next
// load. An existing file is replaced as a whole. The path needs a parent folder, which is made if
// missing.
void write_all(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own data folder, with `keys_file` naming a file in it that the fixture
// itself does not write. `data` must stay declared before `keys_file`, because members are
// initialised in order and the path is built from it.
struct KeySettings : KeyRig {
    tavro_test::viewer::DataFolder data;
    fs::path keys_file = data.path / "keys.cfg";

    // The map input anew, with the keys file of the command line.
    void with_keys_option(const fs::path& file) {
        // The file is the last of the parts. The old input goes away together with its bindings
        // and its remembered path.
        input = std::make_unique<tapp::MapInput>(tapp::MapInput::Parts{keys, w.table, w.figures, &state,
                                                                       &player, camera, tool, sink, &sound,
                                                                       nullptr, &hud, false, true, file});
    }
    // What loading the keys printed.
    std::string load(const fs::path& path) {
        ::testing::internal::CaptureStderr();
        // Only this call runs under the capture, so an empty result means that loading printed
        // nothing at all.
        input->load_key_settings(path);
        return ::testing::internal::GetCapturedStderr();
    }
    // Compares the whole lists, so a binding added, lost or changed in any context counts as a
    // difference.
    bool defaults_kept() const { return input->bindings.list() == tapp::MapInput::default_keys().list(); }
};

// The written file consists of comment lines only, so reading it at the second start binds nothing
// and leaves the defaults as they are. The file itself must come through that second start
// unchanged.
TEST_F(KeySettings, AFirstStartWritesEveryDefaultAsACommentAndASecondStartKeepsThem) {
    EXPECT_EQ(load(keys_file), "");
    EXPECT_EQ(read_all(keys_file), kDefaultKeysFile);
    // The path is kept because `update_key_settings` takes none and saves to this one.
    EXPECT_EQ(input->keys_path, keys_file);

    make_input(keys);
    input->setup_keys();
    EXPECT_EQ(load(keys_file), "");
    EXPECT_TRUE(defaults_kept());
    EXPECT_EQ(read_all(keys_file), kDefaultKeysFile);
}

// Four starts share one path, so each part has to leave it usable for the next: the folder is
// removed before a file is written there, and the later files simply replace the earlier one.
TEST_F(KeySettings, StartsReportEachProblemOnItsOwnLineAndKeepWhatIsGood) {
    const fs::path named = data.path / "mine" / "keys.cfg";
    const std::string shown = hc::path_to_utf8(keys_file);

    // The keys file named on the command line and missing: nothing written.
    with_keys_option(named);
    // The file of the command line goes before the path handed to the load: the message names
    // `named`, although `keys_file` was passed.
    EXPECT_EQ(load(keys_file), "keys: " + hc::path_to_utf8(named) + " not found, defaults used\n");
    EXPECT_FALSE(fs::exists(named));
    EXPECT_FALSE(fs::exists(keys_file));
    EXPECT_EQ(input->keys_path, named);
    EXPECT_TRUE(defaults_kept());

    // A folder where the file should be cannot be read.
    make_input(keys);
    fs::create_directories(keys_file);
    // The wording of the error depends on the system, so the expected text is fetched from the
    // same read of the same path. What is left to check is the prefix, the line end and that
    // nothing else is printed.
    const std::string folder_error = hc::read_file(keys_file).error().message;
    EXPECT_EQ(load(keys_file), "keys: " + folder_error + "\n");
    EXPECT_TRUE(defaults_kept());
    // Removes the folder, which works only while it is empty, so this also relies on the load
    // having put nothing into it.
    fs::remove(keys_file);

    // Bad lines: one report each, the good line between them applies.
    make_input(keys);
    write_all(keys_file, "general pause = NoSuchKey\ngeneral pause = P\ngeneral no_action = F4\n");
    EXPECT_EQ(load(keys_file), "keys: " + shown + ": line 1: unknown key 'NoSuchKey'\n" + "keys: " + shown +
                                   ": line 3: unknown context or action\n");
    EXPECT_EQ(input->bindings.keys(KeyContext::general, KeyAction::pause, 0),
              (std::vector<KeyChord>{KeyChord{SDLK_P, false, false, false, false}}));

    // A mebibyte and one byte is no keys file.
    make_input(keys);
    // 1024 * 1024 characters and the line end make 1,048,577 bytes, one over the limit. As the
    // text is a single comment line, its size is the only reason to refuse it.
    write_all(keys_file, std::string(1024 * 1024, '#') + "\n");
    const std::string too_big = hc::detail::read_file_at_most(keys_file, 1024 * 1024).error().message;
    EXPECT_EQ(load(keys_file), "keys: " + too_big + "\n");
    EXPECT_TRUE(defaults_kept());
}

// A path that leads through a regular file can be neither read nor created, which makes the write
// fail without depending on access rights.
TEST_F(KeySettings, AFailedWriteIsReportedAndTheBindingsStay) {
    // A file where the data folder's subfolder should be.
    const fs::path blocked = data.path / "blocked";
    write_all(blocked, "a file");
    const fs::path inside = blocked / "keys.cfg";
    const std::string output = load(inside);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the prefix. The rest is the system's wording and is not compared.
    EXPECT_EQ(output.rfind("keys: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_TRUE(defaults_kept());

    // Stands in for the keys window, which edits the model's copy of the bindings and raises this
    // flag. The path to save to is still the blocked one from the load above.
    hud.keys_changed = true;
    hud.keys_model.bindings = input->bindings;
    hud.keys_model.bindings.bind(KeyContext::general, KeyChord{SDLK_P}, KeyAction::pause, 0);
    ::testing::internal::CaptureStderr();
    input->update_key_settings();
    const std::string saved = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved.rfind("keys: ", 0), 0u) << saved;
    // The new bindings are in force although saving them failed, so the player's change holds for
    // the running game.
    EXPECT_EQ(input->bindings.list(), hud.keys_model.bindings.list());
}

TEST_F(KeySettings, TheKeysWindowGetsItsModelAndEachChangeRewritesTheFileWithTheChangedLinesOnly) {
    (void)load(keys_file);
    hud.keys_menu = std::make_unique<tapp::KeysMenu>();
    // Leftovers of an earlier visit to the window. Opening it has to reset all three, or it would
    // start on page 3, still waiting for a key and showing an old notice.
    hud.keys_menu->page = 3;
    hud.keys_menu->waiting = true;
    hud.keys_menu->notice = "left over";
    hud.display_open = true;
    hud.keys_requested = true;
    input->update_key_settings();
    EXPECT_FALSE(hud.keys_requested);
    EXPECT_TRUE(hud.keys_open);
    EXPECT_EQ(hud.keys_menu->page, 0u);
    EXPECT_FALSE(hud.keys_menu->waiting);
    EXPECT_TRUE(hud.keys_menu->notice.empty());
    // The window works on a copy. Its edits reach the input only through `keys_changed` and the
    // next `update_key_settings`.
    EXPECT_EQ(hud.keys_model.bindings.list(), input->bindings.list());
    EXPECT_EQ(hud.keys_model.defaults.list(), tapp::MapInput::default_keys().list());
    // Ends the test here if no namer was set, since the next line calls it.
    ASSERT_TRUE(hud.keys_model.chord_namer);
    EXPECT_EQ(hud.keys_model.chord_namer(KeyChord{SDLK_R, true, true}), "Ctrl+Shift+R");

    // Binding adds to the slot and does not replace what it holds: pause keeps F3 and gains P,
    // hence the size of 2 below.
    hud.keys_model.bindings.bind(KeyContext::general, KeyChord{SDLK_P}, KeyAction::pause, 0);
    hud.keys_changed = true;
    input->update_key_settings();
    EXPECT_FALSE(hud.keys_changed);
    EXPECT_EQ(input->bindings.keys(KeyContext::general, KeyAction::pause, 0).size(), 2u);
    // F3 is written along with the new P. Since a listed action has only the keys of its lines, a
    // line for P alone would lose F3 at the next start. Actions still at their defaults stay
    // comments.
    EXPECT_EQ(read_all(keys_file), std::string(kDefaultKeysFile) +
                                       "\n# Changed in the window of the keys\n"
                                       "general pause = F3\ngeneral pause = P\n");

    // Read at the next start, the change holds.
    make_input(keys);
    EXPECT_EQ(load(keys_file), "");
    EXPECT_EQ(input->bindings.keys(KeyContext::general, KeyAction::pause, 0),
              hud.keys_model.bindings.keys(KeyContext::general, KeyAction::pause, 0));
    EXPECT_EQ(input->bindings.list().size(), hud.keys_model.bindings.list().size());
}

// Passing false writes live lines in place of the comments of a first start, so every default goes
// through naming and parsing. No problem may be reported on the way.
TEST_F(KeySettings, TheDefaultsWrittenAsLinesReadBackAsTheDefaults) {
    const tavro::ui::KeyBindings defaults = tapp::MapInput::default_keys();
    tavro::ui::KeyBindings read_back;
    EXPECT_EQ(read_back.read_text(defaults.write_text(tapp::key_name, false), tapp::key_from_name),
              std::vector<std::string>{});
    // The binding lines of `kDefaultKeysFile` add up to this: 95 general, 56 editor, 9 building
    // and 12 units. A default added or removed changes both that text and this number.
    EXPECT_EQ(read_back.list().size(), 172u);
    EXPECT_EQ(read_back.list(), defaults.list());
}

// Plus and equals are also the signs that join modifiers and separate the action from its key. A
// line such as "speed_up = =" must therefore still read as the key and not as a missing one.
TEST_F(KeySettings, AChangedSlotHoldingPlusKeepsItsKeysThroughTheFile) {
    (void)load(keys_file);
    hud.keys_model.bindings = input->bindings;
    // Empties the slot of all three default keys, Keypad + included, so that the two keys bound
    // next differ from the defaults and get written.
    hud.keys_model.bindings.unbind(KeyContext::general, KeyAction::speed_up, 0);
    hud.keys_model.bindings.bind(KeyContext::general, KeyChord{SDLK_PLUS}, KeyAction::speed_up, 0);
    hud.keys_model.bindings.bind(KeyContext::general, KeyChord{SDLK_EQUALS}, KeyAction::speed_up, 0);
    hud.keys_changed = true;
    input->update_key_settings();
    const std::string written = read_all(keys_file);
    // The leading line end matters: the defaults contain the same two lines as comments, where "#
    // " stands before "general", and those must not satisfy the search.
    EXPECT_NE(written.find("\ngeneral speed_up = +\ngeneral speed_up = =\n"), std::string::npos) << written;

    make_input(keys);
    EXPECT_EQ(load(keys_file), "");
    EXPECT_EQ(input->bindings.keys(KeyContext::general, KeyAction::speed_up, 0),
              (std::vector<KeyChord>{KeyChord{SDLK_PLUS}, KeyChord{SDLK_EQUALS}}));
}

TEST_F(KeySettings, WithoutAKeysMenuTheWindowTakesNoKeys) {
    hud.display_open = true;
    hud.keys_open = true;
    hud.keys_changed = true;
    // With no `keys_menu` to show, opening must clear both flags. Left set, they would leave a
    // window counted as open that nothing draws.
    hud.open_keys(tapp::KeysModel{});
    EXPECT_FALSE(hud.keys_open);
    EXPECT_FALSE(hud.keys_changed);
    make_input(keys);
    input->parts.hud = nullptr;
    // Without a HUD there is no model to take changes from. The check is simply that the call
    // returns.
    input->update_key_settings();
}

TEST(KeyLabels, NamedKeysModifiersAndPlacesInEnglish) {
    struct Case {
        KeyChord chord;
        const char* label;
    };
    // A chord lists the key, then Ctrl, Shift, Alt and whether the key is a place. With the last
    // one true the number is a scancode, and its label carries no brackets, unlike in the file. A
    // code without a name is labelled "?".
    const Case cases[] = {
        {{SDLK_SPACE}, "Space"},
        {{SDLK_DELETE}, "Del"},
        {{SDLK_ESCAPE}, "Esc"},
        {{SDLK_PAGEUP}, "PgUp"},
        {{SDLK_PAGEDOWN}, "PgDn"},
        {{SDLK_HOME}, "Home"},
        {{SDLK_UP}, "Up"},
        {{SDLK_DOWN}, "Down"},
        {{SDLK_LEFT}, "Left"},
        {{SDLK_RIGHT}, "Right"},
        {{SDLK_RETURN}, "Enter"},
        {{SDLK_PRINTSCREEN}, "Print"},
        {{SDLK_KP_PLUS}, "Num +"},
        {{SDLK_KP_MINUS}, "Num -"},
        {{SDLK_KP_ENTER}, "Num Enter"},
        {{SDLK_TAB}, "Tab"},
        {{SDLK_PAUSE}, "Pause"},
        {{SDLK_R, true, true, true}, "Ctrl+Shift+Alt+R"},
        {{SDLK_KP_PLUS, false, true}, "Shift+Num +"},
        {{SDLK_F5}, "F5"},
        {{SDL_SCANCODE_W, false, false, false, true}, "W"},
        {{SDL_SCANCODE_1, true, false, false, true}, "Ctrl+1"},
        {{0x7FFFFFFF}, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tapp::key_label(c.chord), c.label);
    }
    // SDL names the key U+00E4 in UTF-8; the label holds its one byte.
    const std::string umlaut = tapp::key_label(KeyChord{0xE4});
    EXPECT_EQ(umlaut.size(), 1u);
    EXPECT_EQ(umlaut, hc::utf8_to_cp1252(SDL_GetKeyName(0xE4)));
    // The name for the file stays in SDL's UTF-8, matching the file's encoding, while the label
    // above is converted to code page 1252.
    EXPECT_EQ(tapp::key_name(0xE4, false), SDL_GetKeyName(0xE4));
}

TEST(KeyLabels, KeyOfAndEditorKeysAreEmptyWithoutABindingInTheirContext) {
    tavro_test::input::OrderWorld w;
    KeyHost host;
    tavro::render::Camera camera;
    tapp::BuildTool tool{w.table};
    tapp::CommandSink sink;
    tapp::MapInput input(tapp::MapInput::Parts{host,
                                               w.table,
                                               w.figures,
                                               nullptr,
                                               nullptr,
                                               camera,
                                               tool,
                                               sink,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               false,
                                               true,
                                               {}});
    // Three general keys are bound to this action, +, = and Keypad +, and the first one is given.
    EXPECT_EQ(input.key_of(KeyAction::speed_up), "+");
    EXPECT_EQ(input.key_of(KeyAction::quick_save), "F5");
    // Bound to Tab, but only in the units context, which `key_of` does not look into. In the same
    // way `editor_keys` finds nothing for pause, a general action.
    EXPECT_EQ(input.key_of(KeyAction::next_kind_in_selection), "");
    EXPECT_EQ(input.editor_keys(KeyAction::editor_save), "Ctrl+S");
    EXPECT_EQ(input.editor_keys(KeyAction::pause), "");
    input.bindings.unbind(KeyAction::speed_up, 0);
    // Empty and not "=", so unbinding without a context or key took all the keys of the slot.
    EXPECT_EQ(input.key_of(KeyAction::speed_up), "");
}

// Every key code a key event can carry, on this layout or another: what
// each place gives with and without Shift, every character of the first two
// UTF-8 lengths and a few beyond, each place's own code (a key without a
// character on the layout) and SDL's extended keys; then every place.
std::vector<std::int32_t> nameable_keys() {
    std::vector<std::int32_t> keys;
    for (int scan = 0; scan < SDL_SCANCODE_COUNT; ++scan) {
        const auto place = static_cast<SDL_Scancode>(scan);
        for (const SDL_Keymod mods : {SDL_KMOD_NONE, SDL_KMOD_SHIFT}) {
            // With false SDL gives the character the place types under these modifiers, with true
            // the code that a key event would carry. The two can differ, so both are collected.
            keys.push_back(static_cast<std::int32_t>(SDL_GetKeyFromScancode(place, mods, false)));
            keys.push_back(static_cast<std::int32_t>(SDL_GetKeyFromScancode(place, mods, true)));
        }
        keys.push_back(static_cast<std::int32_t>(SDL_SCANCODE_TO_KEYCODE(place)));
    }
    // Starts at 1 because 0 is SDL's unknown key, and ends before 0x800, the first character that
    // takes three bytes in UTF-8.
    for (std::int32_t character = 1; character < 0x800; ++character) keys.push_back(character);
    for (const std::int32_t character : {0x20AC, 0x4E2D, 0xFFFD, 0x1F600}) keys.push_back(character);
    for (std::int32_t extended = 1; extended < 64; ++extended)
        keys.push_back(static_cast<std::int32_t>(SDLK_EXTENDED_MASK) | extended);
    // Sorting comes first because `unique` drops only neighbouring duplicates. The places and the
    // character range overlap, and the test that counts named keys must count each one once.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

TEST(KeyLabels, EveryNamedKeyReadsBackAsItself) {
    std::size_t named = 0;
    for (const std::int32_t key : nameable_keys()) {
        const std::string name = tapp::key_name(key, false);
        // A key without a name cannot be written to the file, so there is nothing to read back.
        if (name.empty()) continue;
        ++named;
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << key << " named '" << name << "'");
        EXPECT_EQ(tapp::key_from_name(name, false), std::optional<std::int32_t>(key));
    }
    // Keeps the loop from passing by skipping nearly everything. The characters below 0x800 alone
    // are 2047 keys, so most of them must have names.
    EXPECT_GT(named, 2000u);
    std::size_t places = 0;
    for (std::int32_t scan = 0; scan < SDL_SCANCODE_COUNT; ++scan) {
        const std::string name = tapp::key_name(scan, true);
        if (name.empty()) continue;
        ++places;
        SCOPED_TRACE(testing::Message() << "place " << scan << " named '" << name << "'");
        EXPECT_EQ(tapp::key_from_name(name, true), std::optional<std::int32_t>(scan));
    }
    EXPECT_GT(places, 200u);
}

TEST(KeyLabels, NamesThatSdlReadsAsAnotherKey) {
    struct Case {
        std::int32_t key;
        bool place;
        const char* name;
    };
    // A key whose SDL name would read back as a different key is written as its hexadecimal code.
    // 'A' is 0x41, but the name "A" reads as `SDLK_A`, the code 0x61, so it becomes "0x41". For a
    // place the number is the bare scancode, 0x9E, and for the key code it also has SDL's scancode
    // bit, 0x4000009E.
    const Case cases[] = {
        {SDLK_PLUS, false, "+"},
        {SDLK_EQUALS, false, "="},
        {SDLK_EXCLAIM, false, "!"},
        {SDLK_A, false, "A"},
        {static_cast<std::int32_t>(SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_NONUSBACKSLASH)), false,
         "NonUSBackslash"},
        // Both SDL calls "Return": the second one is written as its number.
        {SDLK_RETURN, false, "Return"},
        {SDLK_RETURN2, false, "0x4000009E"},
        {SDL_SCANCODE_RETURN, true, "Return"},
        {SDL_SCANCODE_RETURN2, true, "0x9E"},
        {'A', false, "0x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tapp::key_name(c.key, c.place), c.name);
        EXPECT_EQ(tapp::key_from_name(c.name, c.place), std::optional<std::int32_t>(c.key));
    }
    // Written by hand, as SDL reads them.
    EXPECT_EQ(tapp::key_from_name("a", false), std::optional<std::int32_t>(SDLK_A));
    EXPECT_EQ(tapp::key_from_name("return", false), std::optional<std::int32_t>(SDLK_RETURN));
    // No digits, zero, a character that is no hexadecimal digit, nine digits and so more than 32
    // bits, and a sign: each is refused as a whole, with no key made from the readable part.
    for (const char* wrong : {"0x", "0x0", "0xG1", "0x123456789", "0x-1"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(tapp::key_from_name(wrong, false), std::nullopt);
    }
    // 0x200 is 512, equal to `SDL_SCANCODE_COUNT` and so one past the last place, 511.
    EXPECT_EQ(tapp::key_from_name("0x200", true), std::nullopt);
}

TEST(KeyLabels, NamesOfKeysForTheFile) {
    EXPECT_EQ(tapp::key_from_name("F5", false), std::optional<std::int32_t>(SDLK_F5));
    EXPECT_EQ(tapp::key_from_name("W", true), std::optional<std::int32_t>(SDL_SCANCODE_W));
    EXPECT_EQ(tapp::key_from_name("NoSuchKey", false), std::nullopt);
    EXPECT_EQ(tapp::key_from_name("NoSuchKey", true), std::nullopt);
    // The file uses the full name, where the label for the same key is the short "PgUp".
    EXPECT_EQ(tapp::key_name(SDLK_PAGEUP, false), "PageUp");
    EXPECT_EQ(tapp::key_name(SDL_SCANCODE_W, true), "W");
    // Places run from 0 to `SDL_SCANCODE_COUNT` - 1. A number on either side of that range has an
    // empty name and no hexadecimal one.
    EXPECT_EQ(tapp::key_name(-5, true), "");
    EXPECT_EQ(tapp::key_name(SDL_SCANCODE_COUNT, true), "");
}

}  // namespace
