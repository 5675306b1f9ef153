/*
 * Checks the list of key bindings, the look-up of a pressed key, and the text form in which
 * bindings are saved and read. A binding joins a chord to a slot, which is a context, an action
 * and a number; within one context a chord belongs to a single slot, while a slot may have several
 * chords. Text is read over an existing list, so slots it does not name keep their keys. Fixed
 * tables cover the rules one by one, and seeded random lists then check that writing and reading
 * undo each other. Key names come from functions passed in: most tests use those of the fixtures,
 * the last one SDL's.
 */
#include "ui/key_bindings.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/ui/key_fixtures.h"

namespace tavro::ui {

// Chords and bindings by name in failure messages.
void PrintTo(const KeyChord& chord, std::ostream* out) {
    *out << KeyBindings::chord_text(chord, tavro_test::test_key_name) << " (" << chord.key << ")";
}
// GoogleTest finds both overloads by argument-dependent lookup, so they must stand in the
// namespace of their types; in the unnamed namespace below they would not be found. The cast makes
// the number print as digits, where an 8-bit value would be streamed as a character.
void PrintTo(const KeyBinding& binding, std::ostream* out) {
    *out << KeyBindings::context_name(binding.context) << ' ' << KeyBindings::name(binding.action) << ' '
         << static_cast<int>(binding.number) << " = ";
    PrintTo(binding.chord, out);
}

namespace {

using tavro_test::code_chord;
using tavro_test::default_like_bindings;
using tavro_test::place_chord;
using tavro_test::test_key_from_name;
using tavro_test::test_key_name;

constexpr KeyContext kGeneral = KeyContext::general;
constexpr KeyContext kBuilding = KeyContext::building;
constexpr KeyContext kUnits = KeyContext::units;
constexpr KeyContext kEditor = KeyContext::editor;

// Returns the problems found, one text for each rejected line. An empty result means that no line
// was rejected.
std::vector<std::string> read(KeyBindings& bindings, std::string_view text) {
    return bindings.read_text(text, test_key_from_name);
}

// --- the list ----------------------------------------------------------------

TEST(KeyBindings, BindTakesAChordFromAnotherActionInTheSameContextOnly) {
    KeyBindings b;
    b.bind(kGeneral, code_chord("F"), KeyAction::plant_fields, 0);
    b.bind(kUnits, code_chord("F"), KeyAction::attack_move, 0);
    b.bind(kGeneral, code_chord("G"), KeyAction::toggle_gates, 0);
    // Takes F from plant_fields and adds it at the end of the list. toggle_gates keeps its G,
    // since binding adds a key to a slot, and F in the units context is untouched.
    b.bind(kGeneral, code_chord("F"), KeyAction::toggle_gates, 0);
    EXPECT_EQ(b.list(), (std::vector<KeyBinding>{
                            {kUnits, code_chord("F"), KeyAction::attack_move, 0},
                            {kGeneral, code_chord("G"), KeyAction::toggle_gates, 0},
                            {kGeneral, code_chord("F"), KeyAction::toggle_gates, 0},
                        }));
    EXPECT_TRUE(b.keys(kGeneral, KeyAction::plant_fields, 0).empty());
    // Without a context, the keys of an action are gathered over all contexts, in the order of the
    // list.
    EXPECT_EQ(b.keys(KeyAction::toggle_gates, 0), (std::vector<KeyChord>{code_chord("G"), code_chord("F")}));

    // A chord differs by its modifiers and by place or code.
    b.bind(kGeneral, code_chord("F", true), KeyAction::show_fps, 0);
    b.bind(kGeneral, place_chord("F"), KeyAction::scroll_left, 0);
    // Three bindings from above plus Ctrl+F and [F]: neither of the two new chords equals the
    // plain F, so nothing was taken away.
    EXPECT_EQ(b.list().size(), 5u);
    EXPECT_EQ(b.find(kBuilding, code_chord("F"))->action, KeyAction::toggle_gates) << "general stands in";
    EXPECT_EQ(b.find(kUnits, code_chord("F"))->action, KeyAction::attack_move);
    // Shift+F is bound nowhere. Neither the plain F of the units nor that of the general context
    // may answer for it.
    EXPECT_FALSE(b.find(kUnits, code_chord("F", false, true)));

    b.bind(kGeneral, code_chord("H"), KeyAction::group_recall, 3);
    b.bind(kUnits, code_chord("H"), KeyAction::group_recall, 3);
    b.bind(kUnits, code_chord("K"), KeyAction::group_recall, 4);
    // With a context given, the removal stops there: H in the general context still recalls group
    // 3. The form without a context, two lines down, removes it there too.
    b.unbind(kUnits, KeyAction::group_recall, 3);
    EXPECT_EQ(b.keys(KeyAction::group_recall, 3), (std::vector<KeyChord>{code_chord("H")}));
    b.unbind(KeyAction::group_recall, 3);
    EXPECT_TRUE(b.keys(KeyAction::group_recall, 3).empty());
    // The number is part of the slot, so emptying group 3 leaves group 4 its key.
    EXPECT_EQ(b.keys(kUnits, KeyAction::group_recall, 4), (std::vector<KeyChord>{code_chord("K")}));
    EXPECT_EQ(b.find(kGeneral, code_chord("F"))->action, KeyAction::toggle_gates)
        << "removals keep the look-ups right";
}

TEST(KeyBindings, APressFindsByPlaceBeforeCodeAndTheContextBeforeGeneral) {
    // A press of the key W at the place of W, bound four ways.
    const KeyPress press{'w', 26, false, false, false};
    // The four bindings share one key but differ in context or in kind of chord, so none displaces
    // another and all four can be bound at once.
    const KeyBinding own_place{kUnits, place_chord("W"), KeyAction::patrol, 0};
    const KeyBinding own_code{kUnits, code_chord("W"), KeyAction::white_flag, 0};
    const KeyBinding general_place{kGeneral, place_chord("W"), KeyAction::scroll_up, 0};
    const KeyBinding general_code{kGeneral, code_chord("W"), KeyAction::zoom_in, 0};

    // Bound in the reverse of their priority, so that binding order cannot
    // decide; each row then takes the winner away.
    KeyBindings b;
    for (const KeyBinding& x : {general_code, general_place, own_code, own_place}) {
        b.bind(x.context, x.chord, x.action, x.number);
    }
    const struct {
        const char* label;
        KeyBinding expected;
    } rows[] = {
        {"0: the context, by place", own_place},
        {"1: the context, by code", own_code},
        {"2: general, by place", general_place},
        {"3: general, by code", general_code},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(b.find_pressed(kUnits, press), row.expected);
        b.unbind(row.expected.context, row.expected.action, row.expected.number);
    }
    // The loop has removed all four, so the press has nothing left to find.
    EXPECT_FALSE(b.find_pressed(kUnits, press));

    b.bind(kGeneral, code_chord("W"), KeyAction::zoom_in, 0);
    b.bind(kBuilding, place_chord("W"), KeyAction::rotate_building, 0);
    EXPECT_EQ(b.find_pressed(kEditor, press)->action, KeyAction::zoom_in) << "another context does not count";
    EXPECT_FALSE(b.find_pressed(kGeneral, KeyPress{'w', 26, true, false, false})) << "modifiers must match";
    EXPECT_FALSE(b.find_pressed(kGeneral, KeyPress{'w', 26, false, false, true}));
    // The general binding of W is by code, and this press has the code of q. The binding by place
    // would match, but it belongs to the building context.
    EXPECT_EQ(b.find_pressed(kGeneral, KeyPress{'q', 26, false, false, false}), std::nullopt);
    EXPECT_EQ(b.find_pressed(kBuilding, KeyPress{'q', 26, false, false, false})->action,
              KeyAction::rotate_building)
        << "a key by place follows the place, whatever the layout prints";
}

// --- names and chords ----------------------------------------------------------

TEST(KeyBindings, EveryActionHasItsNameAndNothingElseHasOne) {
    // Gathers the names to show that no two actions share one: a duplicate would leave the set
    // smaller than the number of actions.
    std::set<std::string_view> names;
    for (std::uint16_t value = 0; value < kKeyActionCount; ++value) {
        const auto action = static_cast<KeyAction>(value);
        const std::string_view name = KeyBindings::name(action);
        EXPECT_FALSE(name.empty()) << value;
        EXPECT_EQ(KeyBindings::action_named(name), action) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), kKeyActionCount);
    // The enumerator has an underscore because delete is a C++ keyword. The name in the file goes
    // without it, and "delete_" is refused below.
    EXPECT_EQ(KeyBindings::name(KeyAction::delete_), "delete");
    EXPECT_EQ(kNames.back().action, KeyAction::editor_tool_territory);
    EXPECT_EQ(static_cast<int>(kNames.back().action), 102);
    // Values beyond the actions give an empty name instead of reading past the table; 65535 is the
    // largest a 16-bit value can hold.
    for (const std::uint16_t value : {105, 106, 4096, 65535}) {
        EXPECT_EQ(KeyBindings::name(static_cast<KeyAction>(value)), "") << value;
    }
    // Names must match exactly: other case, a trailing space and the empty text are all refused.
    for (const char* text : {"Scroll_up", "scroll_up ", "", "delete_"}) {
        EXPECT_FALSE(KeyBindings::action_named(text)) << text;
    }
    for (const auto& row : kContexts) EXPECT_EQ(KeyBindings::context_named(row.name), row.context);
    EXPECT_EQ(KeyBindings::context_name(KeyContext::editor), "editor");
    // The contexts are numbered 0 to 3, so 4 is the first value without a name.
    EXPECT_EQ(KeyBindings::context_name(static_cast<KeyContext>(4)), "");
    EXPECT_FALSE(KeyBindings::context_named("General"));
}

TEST(KeyBindings, ChordTexts) {
    // Modifiers are written in the fixed order Ctrl, Shift, Alt, and stay outside the brackets of
    // a key by place. In "Ctrl++" the first plus is the separator and the second the key. A key
    // without a name leaves its modifiers alone, as in "Alt+".
    const struct {
        KeyChord chord;
        const char* text;
    } rows[] = {
        {code_chord("W", true, true, true), "Ctrl+Shift+Alt+W"},
        {code_chord("W", false, true, true), "Shift+Alt+W"},
        {place_chord("W"), "[W]"},
        {place_chord("1", true), "Ctrl+[1]"},
        {code_chord("Keypad +"), "Keypad +"},
        {code_chord("+", true), "Ctrl++"},
        {KeyChord{12345, false, false, true, false}, "Alt+"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(KeyBindings::chord_text(row.chord, test_key_name), row.text);
    }
}

TEST(KeyBindings, ParsingAChord) {
    const std::optional<KeyChord> none;
    // Modifiers may come in any order and case, and repeating one changes nothing. One is split
    // off only while text follows it: "Ctrl+Shift+" loses "Ctrl+" and then asks for a key called
    // "Shift+", while "Ctrl++" asks for "+". Blanks are dropped around the whole text, after a
    // modifier and inside brackets. Empty brackets are no place, so "[]" is looked up as it
    // stands.
    const struct {
        const char* text;
        std::optional<KeyChord> chord;
        // The name the parser should hand to the look-up. It shows how a text was split even where
        // the result is no chord.
        const char* name_asked;
    } rows[] = {
        {"Ctrl+Shift+W", code_chord("W", true, true), "W"},
        {"shift+CTRL+w", code_chord("W", true, true), "w"},
        {"sHiFt+ctrl+Shift+Ctrl+W", code_chord("W", true, true), "W"},
        {"Alt+Ctrl+Alt+F5", code_chord("F5", true, false, true), "F5"},
        {"Alt+", none, "Alt+"},
        {"Ctrl+", none, "Ctrl+"},
        {"Ctrl+Shift+", none, "Shift+"},
        {"Ctrl++", code_chord("+", true), "+"},
        {"Ctrl+=", code_chord("=", true), "="},
        {"[W]", place_chord("W"), "W"},
        {"[ W ]", place_chord("W"), "W"},
        {" \t Ctrl+ [1]\r", place_chord("1", true), "1"},
        {"[[]", place_chord("["), "["},
        {"[]", none, "[]"},
        {"Keypad +", code_chord("Keypad +"), "Keypad +"},
        {"Shift+Keypad Enter", code_chord("Keypad Enter", false, true), "Keypad Enter"},
        {"Banana", none, "Banana"},
        {"[+]", none, "+"},
        {"", none, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // A start value that no row expects, so a parser that never calls the look-up fails the
        // comparison, even for the empty text.
        std::string asked = "(not asked)";
        const auto recording = [&](std::string_view name, bool place) {
            asked = std::string(name);
            return test_key_from_name(name, place);
        };
        EXPECT_EQ(KeyBindings::parse_chord(row.text, recording), row.chord);
        EXPECT_EQ(asked, row.name_asked);
    }
}

// --- keys.cfg --------------------------------------------------------------

TEST(KeyBindingsFile, ProblemsNameTheirLineAndChangeNothing) {
    const std::string text =
        "\xEF\xBB\xBF"
        "# keys\n"                                // 1
        "\n"                                      // 2
        "general scroll_up\n"                     // 3
        "general nothing = W\n"                   // 4
        "nowhere scroll_up = W\n"                 // 5
        "units group_recall 10 = [3]\n"           // 6
        "units group_recall x = [3]\n"            // 7
        "units group_recall 3 4 = [3]\n"          // 8
        "  # indented comment\n"                  // 9
        "general scroll_down = Banana\n"          // 10
        "general scroll_down\t9 = Ctrl+Banana\n"  // 11
        "  general   scroll_up\t=\t Up \r\n"      // 12
        "units group_recall\t3 = [3]\r\n"         // 13
        "General scroll_up = Down\n"              // 14
        "general scroll_up =";                    // 15
    KeyBindings b = default_like_bindings();
    const KeyBindings before = b;
    EXPECT_EQ(read(b, text), (std::vector<std::string>{
                                 "line 3: no '='",
                                 "line 4: unknown context or action",
                                 "line 5: unknown context or action",
                                 "line 6: number 0..9 expected",
                                 "line 7: number 0..9 expected",
                                 "line 8: unknown context or action",
                                 "line 10: unknown key 'Banana'",
                                 "line 11: unknown key 'Ctrl+Banana'",
                                 "line 14: unknown context or action",
                                 "line 15: unknown key ''",
                             }));
    EXPECT_EQ(b.keys(kGeneral, KeyAction::scroll_up, 0), (std::vector<KeyChord>{code_chord("Up")}));
    EXPECT_EQ(b.keys(kUnits, KeyAction::group_recall, 3), (std::vector<KeyChord>{place_chord("3")}));
    EXPECT_EQ(b.keys(kGeneral, KeyAction::group_recall, 3), before.keys(kGeneral, KeyAction::group_recall, 3))
        << "the same key in another context stays";
    EXPECT_EQ(b.keys(kGeneral, KeyAction::scroll_down, 0), before.keys(kGeneral, KeyAction::scroll_down, 0))
        << "bad lines empty no slot";
    EXPECT_EQ(b.keys(kGeneral, KeyAction::scroll_down, 9), std::vector<KeyChord>{});
}

TEST(KeyBindingsFile, TheLinesOfASlotReplaceItsKeysTogether) {
    KeyBindings b = default_like_bindings();
    const KeyBindings defaults = b;
    // A text without lines, or with just a byte order mark, leaves even the order of the list as
    // it was.
    EXPECT_TRUE(read(b, "").empty());
    EXPECT_TRUE(read(b, "\xEF\xBB\xBF").empty());
    EXPECT_EQ(b.list(), defaults.list());

    const std::string text =
        "general speed_up = F1\r\n"
        "general cancel = none\r\n"
        "general speed_up = Ctrl+F12\r\n"
        "general group_recall 3 = [Z]\n"
        "editor editor_bookmark_go 3 = [Y]\n"
        "units stop = Space\n";
    EXPECT_TRUE(read(b, text).empty());
    // The first line of the slot drops its defaults and binds F1; the later one adds Ctrl+F12
    // instead of starting afresh, although the line for cancel stands between them.
    EXPECT_EQ(b.keys(kGeneral, KeyAction::speed_up, 0),
              (std::vector<KeyChord>{code_chord("F1"), code_chord("F12", true)}));
    EXPECT_TRUE(b.keys(kGeneral, KeyAction::cancel, 0).empty());
    EXPECT_EQ(b.keys(kGeneral, KeyAction::group_recall, 3), (std::vector<KeyChord>{place_chord("Z")}));
    EXPECT_EQ(b.keys(kEditor, KeyAction::editor_bookmark_go, 3), (std::vector<KeyChord>{place_chord("Y")}));
    EXPECT_EQ(b.keys(kUnits, KeyAction::stop, 0), (std::vector<KeyChord>{code_chord("Space")}));
    // Space was given to stop in the units context, so the general binding of the same key is not
    // displaced.
    EXPECT_EQ(b.keys(kGeneral, KeyAction::jump_to_message, 0), (std::vector<KeyChord>{code_chord("Space")}))
        << "a slot not in the file keeps its keys";
    for (const KeyAction kept : {KeyAction::scroll_up, KeyAction::speed_down, KeyAction::group_store}) {
        EXPECT_EQ(b.keys(kGeneral, kept, 0), defaults.keys(kGeneral, kept, 0)) << KeyBindings::name(kept);
    }
    EXPECT_EQ(b.keys(kGeneral, KeyAction::group_recall, 4),
              defaults.keys(kGeneral, KeyAction::group_recall, 4));

    // A later key taken by another slot of the file leaves the earlier slot.
    EXPECT_TRUE(
        read(b, "general pause = F1\ngeneral speed_up = none\ngeneral speed_up = Ctrl+F12\n").empty());
    // F1 was on speed_up when this text was read, and the first line moves it to pause. The "none"
    // then empties speed_up, and the line after it still adds a key.
    EXPECT_EQ(b.keys(kGeneral, KeyAction::pause, 0), (std::vector<KeyChord>{code_chord("F1")}));
    EXPECT_EQ(b.keys(kGeneral, KeyAction::speed_up, 0), (std::vector<KeyChord>{code_chord("F12", true)}));
}

TEST(KeyBindingsFile, WriteTextGivesTheHeaderAndOneLinePerBinding) {
    KeyBindings b;
    b.bind(kGeneral, place_chord("4"), KeyAction::group_recall, 3);
    b.bind(kUnits, code_chord("H", false, true), KeyAction::stop, 0);
    b.bind(kEditor, place_chord("2", true), KeyAction::editor_bookmark_set, 1);
    // The header is compared to the letter, so a change of its wording in write_text has to be
    // made here too.
    const std::string header =
        "# Tavrolan: key bindings (ADR 0010), UTF-8. Lines: context action [number] = key\n"
        "# Context: general (always), building (while building), units (units selected).\n"
        "# An action listed here has only the keys of its lines; \"= none\" takes every key from it.\n"
        "# Actions that are missing keep their default. Keys: names like F, Space, PageUp, Keypad +,\n"
        "# preceded by Ctrl+, Shift+, Alt+. A name in brackets, [W], is the key at the place of W on a\n"
        "# US keyboard, whatever the layout prints on it. Lines starting with # are ignored.\n";
    // The number is written for group_recall and the bookmark, but the 0 of stop is left out.
    // Lines follow the order in which the keys were bound.
    EXPECT_EQ(b.write_text(test_key_name, false), header +
                                                      "general group_recall 3 = [4]\n"
                                                      "units stop = Shift+H\n"
                                                      "editor editor_bookmark_set 1 = Ctrl+[2]\n");
    // With the flag set, each binding line becomes a comment: the keys can be seen in the file,
    // but reading it binds none of them.
    EXPECT_EQ(b.write_text(test_key_name, true), header +
                                                     "# general group_recall 3 = [4]\n"
                                                     "# units stop = Shift+H\n"
                                                     "# editor editor_bookmark_set 1 = Ctrl+[2]\n");
    EXPECT_EQ(KeyBindings().write_text(test_key_name, false), header);
    // Read back, the text binds every slot it was written from.
    KeyBindings reread;
    // Starts from an empty list, so whatever is found afterwards came from the text. The header
    // must be passed over without a problem being reported.
    EXPECT_TRUE(reread.read_text(b.write_text(test_key_name, false), test_key_from_name).empty());
    EXPECT_EQ(reread.keys(kEditor, KeyAction::editor_bookmark_set, 1),
              (std::vector<KeyChord>{place_chord("2", true)}));
    EXPECT_TRUE(reread.keys(kEditor, KeyAction::editor_bookmark_set, 0).empty());
    EXPECT_EQ(reread.keys(kGeneral, KeyAction::group_recall, 3), (std::vector<KeyChord>{place_chord("4")}));
}

TEST(KeyBindingsFile, WriteChangesWritesTheSlotsThatDiffer) {
    const KeyBindings defaults = default_like_bindings();
    // No difference gives an empty text, without the header that write_text puts first.
    EXPECT_EQ(defaults.write_changes(defaults, test_key_name), "");

    // The same keys bound in another order are no change.
    KeyBindings reordered;
    // Each chord occurs once per context in the defaults, so binding them backwards takes none
    // away and changes just the order.
    for (auto it = defaults.list().rbegin(); it != defaults.list().rend(); ++it) {
        reordered.bind(it->context, it->chord, it->action, it->number);
    }
    EXPECT_EQ(reordered.write_changes(defaults, test_key_name), "");

    // A slot that differs is written with all its keys, not just the new one, because reading its
    // first line empties it: adding F1 to scroll_up also repeats [W] and Up. Moving Space to
    // cancel changes two slots, and the one left empty needs its "none", or its default would come
    // back on reading.
    const struct {
        const char* label;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*change)(KeyBindings&);
        const char* lines;
    } rows[] = {
        {"a slot emptied", [](KeyBindings& b) { b.unbind(KeyAction::cancel, 0); }, "general cancel = none\n"},
        {"a key added", [](KeyBindings& b) { b.bind(kGeneral, code_chord("F1"), KeyAction::scroll_up, 0); },
         "general scroll_up = [W]\ngeneral scroll_up = Up\ngeneral scroll_up = F1\n"},
        {"a key taken from another slot",
         [](KeyBindings& b) { b.bind(kGeneral, code_chord("Space"), KeyAction::cancel, 0); },
         "general jump_to_message = none\ngeneral cancel = Escape\ngeneral cancel = Space\n"},
        {"group slot 0 and a number on another action",
         [](KeyBindings& b) {
             // Bound first but expected last: the lines do not follow the order of the changes.
             // The number 2 is written although screenshot is no group action, since without it
             // the line would mean slot 0.
             b.bind(kGeneral, code_chord("F12"), KeyAction::screenshot, 2);
             b.bind(kGeneral, code_chord("F1"), KeyAction::group_recall, 0);
         },
         "general group_recall 0 = [1]\ngeneral group_recall 0 = F1\ngeneral screenshot 2 = F12\n"},
        {"an editor bookmark", [](KeyBindings& b) { b.unbind(KeyAction::editor_bookmark_go, 4); },
         "editor editor_bookmark_go 4 = none\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh copy for each row, so the changes do not add up.
        KeyBindings changed = defaults;
        row.change(changed);
        EXPECT_EQ(changed.write_changes(defaults, test_key_name), row.lines);
    }
}

// --- round trips -----------------------------------------------------------

// Random bindings over the named keys; numbers only on the group actions,
// the only ones whose number the whole text writes.
struct RandomKeys {
    // A given seed yields the same stream of numbers again, so a seed shown in a failure can be
    // run once more by itself.
    std::mt19937 random;
    explicit RandomKeys(unsigned seed) : random(seed) {}

    // Gives a value from 0 to n - 1. n must not be zero, as the remainder would be undefined.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); }
    KeyChord chord() {
        const auto& key = tavro_test::kNamedKeys[below(std::size(tavro_test::kNamedKeys))];
        // A scan value of 0 marks a named key without a place, which can then be bound by its code
        // alone. The others go by place about half the time.
        const bool place = key.scan != 0 && below(2) == 0;
        return KeyChord{place ? key.scan : key.code, below(4) == 0, below(4) == 0, below(4) == 0, place};
    }
    void bind_one(KeyBindings& b) {
        const auto action = static_cast<KeyAction>(below(kKeyActionCount));
        const bool group = action == KeyAction::group_store || action == KeyAction::group_add ||
                           action == KeyAction::group_recall;
        // Any of the four contexts and any action may come up, so later calls can take keys from
        // earlier bindings. Actions outside the groups keep number 0.
        b.bind(static_cast<KeyContext>(below(4)), chord(), action,
               group ? static_cast<std::uint8_t>(below(10)) : 0);
    }
    void change(KeyBindings& b) {
        // Values 0 to 2 bind a key, 3 empties a slot in all contexts and 4 in one. An empty list
        // has nothing to remove, so it gets a binding instead, which also keeps below from being
        // called with zero.
        const std::uint32_t what = below(5);
        if (what < 3 || b.list().empty()) return bind_one(b);
        // A copy, not a reference: the removal changes the list and would pull the entry away
        // while it is in use.
        const KeyBinding victim = b.list()[below(static_cast<std::uint32_t>(b.list().size()))];
        if (what == 3) return b.unbind(victim.action, victim.number);
        b.unbind(victim.context, victim.action, victim.number);
    }
};

TEST(KeyBindingsFile, TheWholeTextReadsBackAsTheSameList) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        RandomKeys random(seed);
        KeyBindings written;
        // The count, 0 to 79, is drawn once at the start of the loop. Small seeds of the count
        // also cover short lists, and a count of zero the empty one.
        for (std::uint32_t i = random.below(80); i > 0; --i) random.bind_one(written);

        KeyBindings read_back;
        EXPECT_TRUE(read(read_back, written.write_text(test_key_name, false)).empty());
        // Compares the order too. It holds because the text is read into an empty list, where each
        // line adds its key at the end and no chord occurs twice in a context.
        EXPECT_EQ(read_back.list(), written.list());
        KeyBindings from_comments;
        // The same bindings as comments must pass without a problem and bind nothing.
        EXPECT_TRUE(read(from_comments, written.write_text(test_key_name, true)).empty());
        EXPECT_TRUE(from_comments.list().empty());
    }
}

TEST(KeyBindingsFile, TheProgramsFileReadOverTheDefaultsGivesTheSameKeys) {
    const KeyBindings defaults = default_like_bindings();
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        RandomKeys random(seed);
        KeyBindings changed = defaults;
        for (std::uint32_t i = random.below(30); i > 0; --i) random.change(changed);
        // The file shows the defaults as comments and then lists the changed slots as live lines.
        // Only the latter act when it is read, so the list it is read over has to hold the same
        // defaults.
        const std::string file = defaults.write_text(test_key_name, true) +
                                 "\n# Changed in the window of the keys\n" +
                                 changed.write_changes(defaults, test_key_name);

        KeyBindings read_back = defaults;
        EXPECT_TRUE(read(read_back, file).empty());
        // Compared by slot rather than as lists: reading a changed slot drops its keys and binds
        // them anew at the end, so the order may differ from that of the changed list.
        ASSERT_EQ(tavro_test::chords_by_slot(read_back), tavro_test::chords_by_slot(changed)) << file;
        // The keys of the defaults are pressed as well, since a key that was taken away must not
        // be found after reading either.
        const KeyBindings* sources[] = {&defaults, &changed};
        for (const KeyBindings* source : sources) {
            for (const KeyBinding& x : source->list()) {
                // The same value serves as code and as place, so the press reaches the chord
                // whichever kind it is. It may also meet an unrelated chord of the other kind,
                // which does no harm, as both lists have to give the same answer.
                const KeyPress press{x.chord.key, x.chord.key, x.chord.ctrl, x.chord.shift, x.chord.alt};
                // Trying all four contexts also checks what shows through from the general one
                // when a context has no binding of its own.
                for (const KeyContext context : {kGeneral, kBuilding, kUnits, kEditor}) {
                    EXPECT_EQ(read_back.find_pressed(context, press), changed.find_pressed(context, press));
                }
            }
        }
    }
}

// Long texts read over the defaults change the list as the same changes made
// one by one do: a slot's first line empties it, and each key is then bound,
// taken from whatever had it in that context. Few slots and many lines, so
// that keys move back and forth and slots are named again; the changes
// written back then read over fresh defaults give every slot its keys again.
TEST(KeyBindingsFile, LongTextsChangeTheListAsBindingOneByOneDoes) {
    const KeyBindings defaults = default_like_bindings();
    // Eight actions in four contexts with three numbers make 96 slots, against up to 499 lines, so
    // long texts name many slots repeatedly.
    constexpr KeyAction kActions[] = {
        KeyAction::scroll_up,    KeyAction::speed_up,      KeyAction::cancel, KeyAction::group_store,
        KeyAction::group_recall, KeyAction::demolish_tool, KeyAction::stop,   KeyAction::editor_bookmark_go};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        RandomKeys random(seed);
        KeyBindings expected = defaults;
        // The slots the text has named so far, which is the memory the reader needs to tell a
        // slot's first line from a later one.
        std::set<std::tuple<KeyContext, KeyAction, std::uint8_t>> named;
        std::string text;
        for (std::uint32_t i = random.below(500); i > 0; --i) {
            const auto context = static_cast<KeyContext>(random.below(4));
            const KeyAction action = kActions[random.below(static_cast<std::uint32_t>(std::size(kActions)))];
            const auto number = static_cast<std::uint8_t>(random.below(3));
            const bool none = random.below(8) == 0;
            const KeyChord chord = random.chord();
            // The number is written even when it is 0 or the action is no group action; the reader
            // must accept it there and treat 0 as the plain slot.
            text += std::string(KeyBindings::context_name(context)) + ' ' +
                    std::string(KeyBindings::name(action)) + ' ' + std::to_string(number) + " = " +
                    (none ? std::string("none") : KeyBindings::chord_text(chord, test_key_name)) + '\n';
            // insert reports true for the first mention alone, so the slot is emptied once, before
            // its key is bound. A later "none" therefore removes nothing: after F1 and then "none"
            // for one slot, F1 stays.
            if (named.insert({context, action, number}).second) expected.unbind(context, action, number);
            if (!none) expected.bind(context, chord, action, number);
        }
        KeyBindings read_back = defaults;
        EXPECT_TRUE(read(read_back, text).empty());
        // Here the order must agree too, as both sides drop and add bindings in the same sequence.
        ASSERT_EQ(read_back.list(), expected.list()) << text;

        KeyBindings again = defaults;
        EXPECT_TRUE(read(again, read_back.write_changes(defaults, test_key_name)).empty());
        // The second reading goes through the written changes, which may bind the slots in another
        // order, so the keys are compared by slot.
        EXPECT_EQ(tavro_test::chords_by_slot(again), tavro_test::chords_by_slot(read_back));
    }
}

// SDL's own names read back as the keys they name, so the program's file
// survives its own reader. (Not "+": SDL reads a one-character name as the
// unshifted key that prints it, which is "=" on a US keyboard.)
TEST(KeyBindingsFile, SdlKeyNamesReadBack) {
    // Place keys are scancodes and the others keycodes, two separate numberings in SDL, so the
    // flag decides which function may be asked. A missing name becomes an empty text, since a
    // string must not be built from a null pointer.
    const auto key_name = [](std::int32_t key, bool place) {
        const char* name = place ? SDL_GetScancodeName(static_cast<SDL_Scancode>(key))
                                 : SDL_GetKeyName(static_cast<SDL_Keycode>(key));
        return std::string(name != nullptr ? name : "");
    };
    const auto key_from_name = [](std::string_view name, bool place) -> std::optional<std::int32_t> {
        // SDL expects a text that ends in a zero byte, which a string_view does not promise, so
        // the name is copied first.
        const std::string text(name);
        const auto code = place ? static_cast<std::int32_t>(SDL_GetScancodeFromName(text.c_str()))
                                : static_cast<std::int32_t>(SDL_GetKeyFromName(text.c_str()));
        // Both SDL functions return 0 for a name they do not know, and the parser needs that as an
        // empty optional.
        if (code == 0) return std::nullopt;
        return code;
    };
    // Keys without a character, such as SDLK_UP, have keycodes with bit 30 set; these still fit a
    // signed 32-bit value, so the casts lose nothing. The rows mix punctuation, named keys, keypad
    // and places, with and without modifiers.
    const struct {
        KeyChord chord;
        const char* text;
    } keys[] = {
        {{SDL_SCANCODE_W, false, false, false, true}, "[W]"},
        {{static_cast<std::int32_t>(SDLK_UP), false, false, false, false}, "Up"},
        {{static_cast<std::int32_t>(SDLK_KP_PLUS), false, false, false, false}, "Keypad +"},
        {{static_cast<std::int32_t>(SDLK_COMMA), true, false, false, false}, "Ctrl+,"},
        {{static_cast<std::int32_t>(SDLK_EQUALS), false, false, false, false}, "="},
        {{static_cast<std::int32_t>(SDLK_MINUS), false, false, false, false}, "-"},
        {{static_cast<std::int32_t>(SDLK_PAGEUP), false, false, false, false}, "PageUp"},
        {{static_cast<std::int32_t>(SDLK_SPACE), false, false, false, false}, "Space"},
        {{static_cast<std::int32_t>(SDLK_RETURN), false, false, true, false}, "Alt+Return"},
        {{static_cast<std::int32_t>(SDLK_F5), false, false, false, false}, "F5"},
        {{static_cast<std::int32_t>(SDLK_DELETE), false, false, false, false}, "Delete"},
        {{SDL_SCANCODE_1, true, false, false, true}, "Ctrl+[1]"},
        {{static_cast<std::int32_t>(SDLK_TAB), false, true, false, false}, "Shift+Tab"},
        {{static_cast<std::int32_t>(SDLK_C), false, false, false, false}, "C"},
    };
    KeyBindings written;
    std::uint16_t action = 0;
    for (const auto& key : keys) {
        SCOPED_TRACE(key.text);
        EXPECT_EQ(KeyBindings::chord_text(key.chord, key_name), key.text);
        // Counting up gives the 14 keys the actions 0 to 13, one slot each, and the chords differ,
        // so no binding displaces another.
        written.bind(kGeneral, key.chord, static_cast<KeyAction>(action++), 0);
    }
    KeyBindings read_back;
    EXPECT_TRUE(read_back.read_text(written.write_text(key_name, false), key_from_name).empty());
    // Every chord must come back as the very number SDL gave it, in the same order.
    EXPECT_EQ(read_back.list(), written.list());
    EXPECT_FALSE(KeyBindings::parse_chord("Banana", key_from_name));
}

}  // namespace
}  // namespace tavro::ui
