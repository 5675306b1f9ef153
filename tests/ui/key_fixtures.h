/*
 * The table is searched both ways: test_key_name turns a code or scan code into a name, and
 * test_key_from_name goes back, with the place flag choosing the column that counts. code_chord
 * and place_chord wrap the second lookup in a KeyChord, and default_like_bindings collects such
 * chords in one KeyBindings. chords_by_slot takes a KeyBindings apart into sets, so that two of
 * them can be compared without regard to the order of their entries. The functions share nothing
 * but the constant table.
 */
#pragma once

// Key names for the key binding tests without SDL: a fixed table of names with
// their key codes and scan codes, and a set of bindings laid out like the game
// screen's defaults (several chords per action, keys by place, the ten group
// slots, the same key in different contexts).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "halvkit/core/ascii.h"
#include "ui/key_bindings.h"

namespace tavro_test {

// A key with an ASCII character, control characters included, has that character as its code,
// letters in lower case. The others have their scan code plus 0x40000000: F1 has scan code 58,
// which is 0x3A, and so the code 0x4000003A.
struct NamedKey {
    std::string_view name;
    std::int32_t code;
    std::int32_t scan;  // 0: no place of its own
};

// clang-format off
inline constexpr NamedKey kNamedKeys[] = {
    {"A", 'a', 4}, {"B", 'b', 5}, {"C", 'c', 6}, {"D", 'd', 7}, {"E", 'e', 8}, {"F", 'f', 9},
    {"G", 'g', 10}, {"H", 'h', 11}, {"I", 'i', 12}, {"K", 'k', 14}, {"L", 'l', 15}, {"M", 'm', 16},
    {"N", 'n', 17}, {"O", 'o', 18}, {"P", 'p', 19}, {"Q", 'q', 20}, {"R", 'r', 21}, {"S", 's', 22},
    {"T", 't', 23}, {"U", 'u', 24}, {"V", 'v', 25}, {"W", 'w', 26}, {"X", 'x', 27}, {"Y", 'y', 28},
    {"Z", 'z', 29}, {"1", '1', 30}, {"2", '2', 31}, {"3", '3', 32}, {"4", '4', 33}, {"5", '5', 34},
    {"6", '6', 35}, {"7", '7', 36}, {"8", '8', 37}, {"9", '9', 38}, {"0", '0', 39},
    {"Return", 13, 40}, {"Escape", 27, 41}, {"Tab", 9, 43}, {"Space", 32, 44}, {"-", '-', 45},
    {"=", '=', 46}, {"[", '[', 47}, {"]", ']', 48}, {",", ',', 54}, {".", '.', 55},
    {"F1", 0x4000003A, 58}, {"F5", 0x4000003E, 62}, {"F12", 0x40000045, 69}, {"Pause", 0x40000048, 72},
    {"Home", 0x4000004A, 74}, {"PageUp", 0x4000004B, 75}, {"Delete", 127, 76}, {"PageDown", 0x4000004E, 78},
    {"Right", 0x4000004F, 79}, {"Left", 0x40000050, 80}, {"Down", 0x40000051, 81}, {"Up", 0x40000052, 82},
    {"Keypad -", 0x40000056, 86}, {"Keypad +", 0x40000057, 87}, {"Keypad Enter", 0x40000058, 88},
    {"+", '+', 0}, {"PrintScreen", 0x40000046, 70}};
// clang-format on

// Empty for a code the table does not name.
inline std::string test_key_name(std::int32_t key, bool place) {
    // The first matching row wins, so codes and scan codes other than 0 have to stay unique within
    // their column.
    for (const NamedKey& named : kNamedKeys) {
        // The check for 0 matters for a lookup by place: "+" has scan code 0, and without the
        // check key 0 would be named "+".
        if ((place ? named.scan : named.code) == key && key != 0) return std::string(named.name);
    }
    return {};
}

// Letters in any case, as SDL reads names.
inline std::optional<std::int32_t> test_key_from_name(std::string_view name, bool place) {
    for (const NamedKey& named : kNamedKeys) {
        // Reading is looser than writing: "pageup" finds the row "PageUp", while test_key_name
        // gives back the table's own spelling.
        if (!halvkit::core::equal_ascii_folded(named.name, name)) continue;
        const std::int32_t code = place ? named.scan : named.code;
        // Without this line a key with no place would yield 0 as if it were a scan code. "+" gives
        // 43 by code and nullopt by place.
        if (code == 0) return std::nullopt;
        return code;
    }
    // A name outside the table ends here, "J" for example.
    return std::nullopt;
}

// The name must be in the table, because the optional is dereferenced as it comes. The flags run
// ctrl, shift, alt: code_chord("Z", true, true) is Ctrl+Shift+Z with key 122 and place false.
inline tavro::ui::KeyChord code_chord(std::string_view name, bool ctrl = false, bool shift = false,
                                      bool alt = false) {
    return tavro::ui::KeyChord{*test_key_from_name(name, false), ctrl, shift, alt, false};
}

// The name must also have a scan code here, which rules out "+". place_chord("1", true) is Ctrl
// with scan code 30 and place true.
inline tavro::ui::KeyChord place_chord(std::string_view name, bool ctrl = false, bool shift = false,
                                       bool alt = false) {
    return tavro::ui::KeyChord{*test_key_from_name(name, true), ctrl, shift, alt, true};
}

// Bindings in the shape of the game screen's defaults, in all four contexts.
inline tavro::ui::KeyBindings default_like_bindings() {
    using tavro::ui::KeyAction;
    using tavro::ui::KeyContext;
    tavro::ui::KeyBindings b;
    const KeyContext general = KeyContext::general;
    // scroll_up gets one chord of either sort, W by scan code 26 and Up by key code, so both end
    // up in the same slot.
    b.bind(general, place_chord("W"), KeyAction::scroll_up, 0);
    b.bind(general, code_chord("Up"), KeyAction::scroll_up, 0);
    b.bind(general, place_chord("S"), KeyAction::scroll_down, 0);
    b.bind(general, code_chord("Down"), KeyAction::scroll_down, 0);
    b.bind(general, code_chord("PageUp"), KeyAction::zoom_in, 0);
    b.bind(general, code_chord("Space"), KeyAction::jump_to_message, 0);
    b.bind(general, code_chord("+"), KeyAction::speed_up, 0);
    b.bind(general, code_chord("="), KeyAction::speed_up, 0);
    b.bind(general, code_chord("-"), KeyAction::speed_down, 0);
    b.bind(general, code_chord("Keypad +"), KeyAction::speed_up, 0);
    b.bind(general, code_chord("Keypad -"), KeyAction::speed_down, 0);
    b.bind(general, code_chord("F5"), KeyAction::quick_save, 0);
    b.bind(general, code_chord("Escape"), KeyAction::cancel, 0);
    b.bind(general, code_chord("L", false, true), KeyAction::city_list, 0);
    b.bind(general, code_chord("Tab"), KeyAction::goods_statistics, 0);
    b.bind(general, code_chord("Delete"), KeyAction::demolish_tool, 0);
    b.bind(general, code_chord("F"), KeyAction::plant_fields, 0);
    // The index is the slot number: "1" is slot 0, and "0" comes last as slot 9.
    const std::array<std::string_view, 10> digits = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (std::uint8_t slot = 0; slot < 10; ++slot) {
        b.bind(general, place_chord(digits[slot], true), KeyAction::group_store, slot);
        b.bind(general, place_chord(digits[slot], false, true), KeyAction::group_add, slot);
        b.bind(general, place_chord(digits[slot]), KeyAction::group_recall, slot);
    }
    // Alt+1 shares its key with the plain, Ctrl and Shift chords of slot 0, so code that lost the
    // alt flag would confuse it with group_recall.
    b.bind(general, place_chord("1", false, false, true), KeyAction::select_infantry, 0);
    b.bind(general, code_chord("=", true), KeyAction::pixel_scale_up, 0);
    b.bind(general, code_chord("+", true), KeyAction::pixel_scale_up, 0);
    b.bind(general, code_chord("R", true, true), KeyAction::reload_packages, 0);
    b.bind(general, code_chord("Return", false, false, true), KeyAction::fullscreen, 0);
    const KeyContext editor = KeyContext::editor;
    b.bind(editor, code_chord("Z", true), KeyAction::editor_undo, 0);
    b.bind(editor, code_chord("Y", true), KeyAction::editor_redo, 0);
    // A second chord for redo, which differs from the undo chord by Shift alone.
    b.bind(editor, code_chord("Z", true, true), KeyAction::editor_redo, 0);
    b.bind(editor, code_chord("+"), KeyAction::editor_brush_bigger, 0);
    for (std::uint8_t slot = 0; slot < 10; ++slot) {
        // The same chord is group_store in the general context; the context alone tells the two
        // apart.
        b.bind(editor, place_chord(digits[slot], true), KeyAction::editor_bookmark_set, slot);
        b.bind(editor, place_chord(digits[slot]), KeyAction::editor_bookmark_go, slot);
    }
    b.bind(editor, code_chord("G", false, true), KeyAction::editor_tool_territory, 0);
    b.bind(KeyContext::building, code_chord("R"), KeyAction::rotate_building, 0);
    b.bind(KeyContext::building, code_chord("R", false, true), KeyAction::rotate_building_back, 0);
    b.bind(KeyContext::building, code_chord("Delete"), KeyAction::demolish_tool, 0);
    // F, Delete and Tab are bound in the general context too, but to other actions than here.
    b.bind(KeyContext::units, code_chord("F"), KeyAction::attack_move, 0);
    b.bind(KeyContext::units, code_chord("H"), KeyAction::stop, 0);
    b.bind(KeyContext::units, code_chord("Delete"), KeyAction::delete_, 0);
    b.bind(KeyContext::units, code_chord("Tab"), KeyAction::next_kind_in_selection, 0);
    return b;
}

using Slot = std::tuple<tavro::ui::KeyContext, tavro::ui::KeyAction, std::uint8_t>;
using ChordSet = std::set<std::tuple<std::int32_t, bool, bool, bool, bool>>;

// Each slot's chords, whatever the order of the bindings.
inline std::map<Slot, ChordSet> chords_by_slot(const tavro::ui::KeyBindings& bindings) {
    // A slot without a chord has no entry at all, rather than an empty set.
    std::map<Slot, ChordSet> slots;
    for (const tavro::ui::KeyBinding& b : bindings.list()) {
        // The index operator creates the set at a slot's first binding, and a chord bound twice to
        // one slot is kept once. Slot 3 of group_recall ends up with the single tuple {33, false,
        // false, false, true}, the place of "4".
        slots[{b.context, b.action, b.number}].insert(
            {b.chord.key, b.chord.ctrl, b.chord.shift, b.chord.alt, b.chord.place});
    }
    return slots;
}

}  // namespace tavro_test
