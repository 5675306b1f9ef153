/*
 * Fills the key bindings with their defaults, translates keys to and from the text of the keys
 * file, and moves changes between the bindings, the file and the HUD's key window. A chord holds
 * either a keycode, what the layout types, or a scancode, a place on the keyboard, and the place
 * flag decides how the number is read throughout. Setup puts in the defaults, loading then reads
 * the file over them and remembers its path, and the update step takes over edits from the HUD and
 * saves to that path. The last functions answer which key an action has and which context applies
 * now.
 */
#include <SDL3/SDL.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "app/hud/hud.h"
#include "app/input/map_input.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using ui::KeyAction;
using ui::KeyChord;
using ui::KeyContext;

// A keys file is a page of text: anything beyond a mebibyte is no keys file.
constexpr std::uint64_t kMostKeysFileSize = 1024 * 1024;

// The number is a keycode, so the binding follows the letter when the layout moves it. The
// modifiers come in the order ctrl, shift, alt: by_key(SDLK_L, false, true) is shift and L.
constexpr KeyChord by_key(SDL_Keycode key, bool ctrl = false, bool shift = false, bool alt = false) {
    return KeyChord{static_cast<std::int32_t>(key), ctrl, shift, alt, false};
}

// The number is a scancode, so the binding stays at one spot on the keyboard whatever is printed
// there. The final true is what tells key_label and the name functions not to take it for a
// keycode.
constexpr KeyChord by_place(SDL_Scancode scan, bool ctrl = false, bool shift = false, bool alt = false) {
    return KeyChord{static_cast<std::int32_t>(scan), ctrl, shift, alt, true};
}

// The digit row by place, slot 0 first: [1] … [9], [0].
constexpr SDL_Scancode digit_place(std::uint8_t slot) {
    // Slot 4 gives SDL_SCANCODE_1 + 4, the place of [5]. The slot must stay below 10, as anything
    // higher leaves the digit row.
    return slot == 9 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + slot);
}

// One row of a default table. It has no slot: actions that need one are bound in the loops over
// the digit row instead.
struct DefaultKey {
    KeyAction action;
    KeyChord chord;
};

// Slot 0 goes in for these actions, and it is also the slot key_of and editor_keys ask for. A
// binding under another slot would not show up there.
void bind_all(ui::KeyBindings& keys, KeyContext context, std::initializer_list<DefaultKey> list) {
    for (const DefaultKey& entry : list) keys.bind(context, entry.chord, entry.action, 0);
}

void bind_general(ui::KeyBindings& keys) {
    using A = KeyAction;
    // Scrolling with W, A, S, D and turning with Q, E go by place, so they keep their shape under
    // the hand on a French or German layout. Commands with a letter of their own go by key. An
    // action may have several rows: speed_up takes both plus and equals because on a US layout
    // plus is the shifted equals key.
    bind_all(keys, KeyContext::general,
             {{A::scroll_up, by_place(SDL_SCANCODE_W)},
              {A::scroll_up, by_key(SDLK_UP)},
              {A::scroll_down, by_place(SDL_SCANCODE_S)},
              {A::scroll_down, by_key(SDLK_DOWN)},
              {A::scroll_left, by_place(SDL_SCANCODE_A)},
              {A::scroll_left, by_key(SDLK_LEFT)},
              {A::scroll_right, by_place(SDL_SCANCODE_D)},
              {A::scroll_right, by_key(SDLK_RIGHT)},
              {A::rotate_view_left, by_place(SDL_SCANCODE_Q)},
              {A::rotate_view_right, by_place(SDL_SCANCODE_E)},
              {A::zoom_in, by_key(SDLK_PAGEUP)},
              {A::zoom_out, by_key(SDLK_PAGEDOWN)},
              {A::jump_to_message, by_key(SDLK_SPACE)},
              {A::centre_on_selection, by_key(SDLK_HOME)},
              {A::next_city, by_key(SDLK_N)},
              {A::pause, by_key(SDLK_F3)},
              {A::pause_video, by_key(SDLK_PAUSE)},
              {A::speed_up, by_key(SDLK_PLUS)},
              {A::speed_up, by_key(SDLK_EQUALS)},
              {A::speed_down, by_key(SDLK_MINUS)},
              {A::speed_up, by_key(SDLK_KP_PLUS)},
              {A::speed_down, by_key(SDLK_KP_MINUS)},
              {A::quick_save, by_key(SDLK_F5)},
              {A::quick_load, by_key(SDLK_F9)},
              {A::game_menu, by_key(SDLK_F10)},
              {A::screenshot, by_key(SDLK_F12)},
              {A::screenshot, by_key(SDLK_PRINTSCREEN)},
              {A::help, by_key(SDLK_F1)},
              {A::cancel, by_key(SDLK_ESCAPE)},
              {A::mode_build, by_key(SDLK_B)},
              {A::mode_military, by_key(SDLK_K)},
              {A::mode_info, by_key(SDLK_I)},
              {A::mode_options, by_key(SDLK_O)},
              {A::ship_list, by_key(SDLK_L)},
              {A::city_list, by_key(SDLK_L, false, true)},
              {A::diplomacy, by_key(SDLK_V)},
              {A::goods_statistics, by_key(SDLK_F2)},
              {A::goods_statistics, by_key(SDLK_TAB)},
              {A::chat, by_key(SDLK_RETURN)},
              {A::chat, by_key(SDLK_KP_ENTER)},
              {A::demolish_tool, by_key(SDLK_DELETE)},
              {A::copy_tool, by_key(SDLK_C, true)},
              {A::save_template, by_key(SDLK_S, true)},
              {A::blueprint_mode, by_key(SDLK_U)},
              {A::build_blueprints, by_key(SDLK_U, false, true)},
              {A::plant_fields, by_key(SDLK_F)},
              {A::toggle_gates, by_key(SDLK_G)}});
    // Each digit carries three chords told apart by the modifier alone: ctrl stores, shift adds,
    // plain recalls. Slot 0 is on [1] and slot 9 on [0].
    for (std::uint8_t slot = 0; slot < 10; ++slot) {
        keys.bind(KeyContext::general, by_place(digit_place(slot), true), A::group_store, slot);
        keys.bind(KeyContext::general, by_place(digit_place(slot), false, true), A::group_add, slot);
        keys.bind(KeyContext::general, by_place(digit_place(slot)), A::group_recall, slot);
    }
    // The select actions share the places of [1] to [4] with the groups above and are kept apart
    // by alt, the one modifier the loop leaves free.
    bind_all(keys, KeyContext::general,
             {{A::next_idle_ship, by_key(SDLK_PERIOD)},
              {A::next_idle_unit, by_key(SDLK_COMMA)},
              {A::select_infantry, by_place(SDL_SCANCODE_1, false, false, true)},
              {A::select_musketeers, by_place(SDL_SCANCODE_2, false, false, true)},
              {A::select_cavalry, by_place(SDL_SCANCODE_3, false, false, true)},
              {A::select_cannoneers, by_place(SDL_SCANCODE_4, false, false, true)},
              {A::pixel_scale_up, by_key(SDLK_PLUS, true)},
              {A::pixel_scale_up, by_key(SDLK_EQUALS, true)},
              {A::pixel_scale_down, by_key(SDLK_MINUS, true)},
              {A::show_owners, by_key(SDLK_O, true)},
              {A::show_fertility, by_key(SDLK_B, true)},
              {A::show_fps, by_key(SDLK_F, true)},
              {A::show_coordinates, by_key(SDLK_K, true)},
              {A::show_unit_arms, by_key(SDLK_M)},
              {A::reload_packages, by_key(SDLK_R, true, true)},
              {A::fullscreen, by_key(SDLK_F11)},
              {A::fullscreen, by_key(SDLK_RETURN, false, false, true)},
              {A::quit, by_key(SDLK_Q, true)}});
}

void bind_editor(ui::KeyBindings& keys) {
    using A = KeyAction;
    // A chord includes its modifiers, so one letter can serve several actions here: Z picks the
    // random tool, ctrl+Z undoes and ctrl+shift+Z redoes. A new row needs a combination that is
    // not yet taken in this context, including those of the list and loop below.
    bind_all(keys, KeyContext::editor,
             {{A::editor_undo, by_key(SDLK_Z, true)},
              {A::editor_redo, by_key(SDLK_Y, true)},
              {A::editor_redo, by_key(SDLK_Z, true, true)},
              {A::editor_save, by_key(SDLK_S, true)},
              {A::editor_new, by_key(SDLK_N, true)},
              {A::editor_open, by_key(SDLK_O, true)},
              {A::editor_save_as, by_key(SDLK_S, true, true)},
              {A::editor_rotate, by_key(SDLK_R)},
              {A::editor_brush_bigger, by_key(SDLK_PLUS)},
              {A::editor_brush_bigger, by_key(SDLK_EQUALS)},
              {A::editor_brush_bigger, by_key(SDLK_KP_PLUS)},
              {A::editor_brush_smaller, by_key(SDLK_MINUS)},
              {A::editor_brush_smaller, by_key(SDLK_KP_MINUS)},
              {A::editor_test_play, by_key(SDLK_F5)},
              {A::editor_find, by_key(SDLK_F, true)}});
    // Shift stays unused on the digits here, since bookmarks are only set or visited, unlike the
    // groups of the general context.
    for (std::uint8_t slot = 0; slot < 10; ++slot) {
        keys.bind(KeyContext::editor, by_place(digit_place(slot), true), A::editor_bookmark_set, slot);
        keys.bind(KeyContext::editor, by_place(digit_place(slot)), A::editor_bookmark_go, slot);
    }
    bind_all(keys, KeyContext::editor,
             {{A::editor_tool_select, by_key(SDLK_V)},
              {A::editor_tool_island, by_key(SDLK_I)},
              {A::editor_tool_placeholder, by_key(SDLK_H)},
              {A::editor_tool_land, by_key(SDLK_L)},
              {A::editor_tool_water, by_key(SDLK_O)},
              {A::editor_tool_coast, by_key(SDLK_K)},
              {A::editor_tool_brush, by_key(SDLK_P)},
              {A::editor_tool_random, by_key(SDLK_Z)},
              {A::editor_tool_fill, by_key(SDLK_F)},
              {A::editor_tool_replace, by_key(SDLK_F, false, true)},
              {A::editor_tool_pipette, by_key(SDLK_C)},
              {A::editor_tool_area, by_key(SDLK_B)},
              {A::editor_tool_paste, by_key(SDLK_V, true)},
              {A::editor_tool_build, by_key(SDLK_G)},
              {A::editor_tool_template, by_key(SDLK_T)},
              {A::editor_tool_ship, by_key(SDLK_S, false, true)},
              {A::editor_tool_unit, by_key(SDLK_U)},
              {A::editor_tool_resource, by_key(SDLK_R, false, true)},
              {A::editor_tool_remove, by_key(SDLK_X)},
              {A::editor_tool_marker, by_key(SDLK_M)},
              {A::editor_tool_territory, by_key(SDLK_G, false, true)}});
}

// The same chord may mean different things in different contexts: F is plant_fields while building
// and attack_move with units. Several building rows, from demolish_tool to plant_fields, repeat
// the general chords, so a changed default there has to be changed in both lists to stay alike.
void bind_building_and_units(ui::KeyBindings& keys) {
    using A = KeyAction;
    bind_all(keys, KeyContext::building,
             {{A::rotate_building, by_key(SDLK_R)},
              {A::rotate_building_back, by_key(SDLK_R, false, true)},
              {A::pick_building, by_key(SDLK_C)},
              {A::demolish_tool, by_key(SDLK_DELETE)},
              {A::copy_tool, by_key(SDLK_C, true)},
              {A::save_template, by_key(SDLK_S, true)},
              {A::blueprint_mode, by_key(SDLK_U)},
              {A::build_blueprints, by_key(SDLK_U, false, true)},
              {A::plant_fields, by_key(SDLK_F)}});
    bind_all(keys, KeyContext::units,
             {{A::attack_move, by_key(SDLK_F)},
              {A::stop, by_key(SDLK_H)},
              {A::hold_position, by_key(SDLK_G)},
              {A::patrol, by_key(SDLK_P)},
              {A::formation, by_key(SDLK_C)},
              {A::scatter, by_key(SDLK_C, false, true)},
              {A::white_flag, by_key(SDLK_Y)},
              {A::explore, by_key(SDLK_X)},
              {A::trade, by_key(SDLK_T)},
              {A::edit_route, by_key(SDLK_R)},
              {A::delete_, by_key(SDLK_DELETE)},
              {A::next_kind_in_selection, by_key(SDLK_TAB)}});
}

// The keys the player knows by name, with their catalogue names.
struct NamedKey {
    SDL_Keycode key;
    std::string_view name;
};
// The names are looked up with ui::tr for labels only; the keys file uses SDL's names. The array
// size has to match the rows: a larger number would leave entries with key 0, and key_label would
// match an unknown key to them.
constexpr std::array<NamedKey, 17> kNamedKeys = {{{SDLK_SPACE, "keys.name.space"},
                                                  {SDLK_DELETE, "keys.name.delete"},
                                                  {SDLK_ESCAPE, "keys.name.escape"},
                                                  {SDLK_PAGEUP, "keys.name.page_up"},
                                                  {SDLK_PAGEDOWN, "keys.name.page_down"},
                                                  {SDLK_HOME, "keys.name.home"},
                                                  {SDLK_UP, "keys.name.up"},
                                                  {SDLK_DOWN, "keys.name.down"},
                                                  {SDLK_LEFT, "keys.name.left"},
                                                  {SDLK_RIGHT, "keys.name.right"},
                                                  {SDLK_RETURN, "keys.name.return"},
                                                  {SDLK_PRINTSCREEN, "keys.name.print_screen"},
                                                  {SDLK_KP_PLUS, "keys.name.keypad_plus"},
                                                  {SDLK_KP_MINUS, "keys.name.keypad_minus"},
                                                  {SDLK_KP_ENTER, "keys.name.keypad_enter"},
                                                  {SDLK_TAB, "keys.name.tab"},
                                                  {SDLK_PAUSE, "keys.name.pause"}}};

bool valid_scancode(std::int32_t code) {
    // Zero is SDL_SCANCODE_UNKNOWN and SDL_SCANCODE_COUNT lies one past the end, so both are
    // refused. Numbers from a file or chord pass here before they are cast to SDL_Scancode.
    return code > 0 && code < SDL_SCANCODE_COUNT;
}

std::string sdl_key_name(std::int32_t code) {
    return SDL_GetKeyName(static_cast<SDL_Keycode>(code));
}

// The one character a name consists of, if it is one.
std::optional<std::int32_t> single_character(const std::string& name) {
    const char* rest = name.c_str();
    std::size_t left = name.size();
    const Uint32 character = SDL_StepUTF8(&rest, &left);
    // SDL_StepUTF8 takes the bytes it read off left. "F1" leaves one byte and is no single
    // character, while a two-byte letter such as "é" leaves none. An empty name yields 0, and
    // broken UTF-8 yields the invalid code point.
    if (left != 0 || character == 0 || character == SDL_INVALID_UNICODE_CODEPOINT) return std::nullopt;
    return static_cast<std::int32_t>(character);
}

// SDL reads a one-character name through the keyboard layout, as the key
// that types it: on a US layout "+" comes back as "=", the key it is shifted
// from. A character names the key of that character here, whatever the
// layout; SDL writes letters in upper case, so "A" is the key a.
std::optional<std::int32_t> read_character_name(const std::string& name) {
    const auto character = single_character(name);
    if (!character) return std::nullopt;
    std::int32_t key = *character;
    // "A" is 65 and becomes 97, the keycode SDL uses for that letter key. Letters outside A to Z
    // are left as they are.
    if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    // A candidate counts only if SDL names it exactly as written. "A" gives 97, whose name is "A",
    // and is accepted; a lower-case "a" fails both tries and is left to the looser reading in
    // read_key_name.
    for (const std::int32_t candidate : {key, *character}) {
        if (sdl_key_name(candidate) == name) return candidate;
    }
    return std::nullopt;
}

// The exact readings come first and the lenient one last, so a name SDL wrote finds its own key
// before any near match. key_name tests its output with this function, so a change in the order
// also changes which keys are written as numbers.
std::optional<std::int32_t> read_key_name(const std::string& name) {
    if (const auto key = read_character_name(name)) return key;
    const auto code = static_cast<std::int32_t>(SDL_GetKeyFromName(name.c_str()));
    // The name has to come back unchanged, otherwise SDL has found a different key or a different
    // spelling. The code is kept for the last step all the same.
    if (code != 0 && sdl_key_name(code) == name) return code;
    // A key that carries no character on the layout, say NonUSBackslash on a
    // US keyboard, is known by its scancode's name, which SDL reads as that
    // place's key on the layout (or as none).
    const SDL_Scancode scan = SDL_GetScancodeFromName(name.c_str());
    if (scan != SDL_SCANCODE_UNKNOWN) {
        // The keycode is made from the scancode itself, with SDL's scancode bit set, and not
        // through the layout. NonUSBackslash, scancode 100, becomes 0x40000064, which cannot be
        // confused with a character.
        const auto own = static_cast<std::int32_t>(SDL_SCANCODE_TO_KEYCODE(scan));
        if (sdl_key_name(own) == name) return own;
    }
    // Names written by hand ("return", "a") as SDL reads them.
    if (code == 0) return std::nullopt;
    return code;
}

// Gives whatever place SDL finds first for the name, without checking that it reads back; key_name
// makes that comparison.
std::optional<std::int32_t> read_scancode_name(const std::string& name) {
    const SDL_Scancode scan = SDL_GetScancodeFromName(name.c_str());
    if (scan == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return static_cast<std::int32_t>(scan);
}

// A key whose SDL name reads back as another key (a second key named
// "Return", say) is written as its number, so that every key keeps its own
// line in keys.cfg.
std::string number_name(std::int32_t code) {
    // The longest text is "0x", eight digits and the closing zero, 11 bytes in all.
    char text[16];
    // The unsigned cast gives a negative code its plain 32-bit pattern, so -1 is written as
    // 0xFFFFFFFF and read_number_name turns it back into -1.
    std::snprintf(text, sizeof text, "0x%X", static_cast<std::uint32_t>(code));
    return text;
}

std::optional<std::int32_t> read_number_name(std::string_view name) {
    // The prefix and one to eight digits make 3 to 10 characters, so the value always fits 32
    // bits. A plain "0" is too short and remains the name of the digit key.
    if (name.size() < 3 || name.size() > 10 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X'))
        return std::nullopt;
    std::uint32_t value = 0;
    const char* end = name.data() + name.size();
    // std::from_chars knows no "0x" prefix in base 16, so reading starts after it. The comparison
    // of stop with end refuses leftovers: "0x4G" stops at the G and is no number.
    const auto [stop, error] = std::from_chars(name.data() + 2, end, value, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// An action without a key gives an empty text here, because front() must not be called on an empty
// list.
std::string first_label(const std::vector<KeyChord>& chords) {
    return chords.empty() ? std::string() : key_label(chords.front());
}

void log_keys(const std::string& text) {
    std::fprintf(stderr, "keys: %s\n", text.c_str());
}

void write_keys_file(const fs::path& path, const std::string& text) {
    std::error_code ignored;
    // A failure to create the folder is ignored here because the write that follows then fails as
    // well and is logged. A bare file name has no parent and skips the step.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    const auto written = hc::write_file_atomic(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written.ok()) log_keys(written.error().message);
}

}  // namespace

// Writes the name that key_from_name reads back as the same code. Where SDL's name leads to
// another key or to none, the hexadecimal number takes its place; an empty result means the key
// has no name at all.
std::string key_name(std::int32_t code, bool place) {
    if (place) {
        if (!valid_scancode(code)) return {};
        std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        if (name.empty() || read_scancode_name(name) == code) return name;
        return number_name(code);
    }
    std::string name = SDL_GetKeyName(static_cast<SDL_Keycode>(code));
    if (name.empty() || read_key_name(name) == code) return name;
    return number_name(code);
}

std::optional<std::int32_t> key_from_name(std::string_view name, bool place) {
    // Numbers are tried before names, for keys and places alike. "0x1E" with place set is scancode
    // 30, the place of [1].
    if (const auto number = read_number_name(name)) {
        // Places are held to SDL's scancode range, while for keycodes just 0, the unknown key, is
        // refused.
        if (place ? !valid_scancode(*number) : *number == 0) return std::nullopt;
        return number;
    }
    // SDL needs a text that ends in a zero byte, which a string_view does not promise, hence the
    // copies.
    return place ? read_scancode_name(std::string(name)) : read_key_name(std::string(name));
}

// Text for the player, not for the file: it depends on the language and the current layout, so it
// cannot be read back with key_from_name.
std::string key_label(const KeyChord& chord) {
    SDL_Keycode key = static_cast<SDL_Keycode>(chord.key);
    if (chord.place) {
        // A place is shown as the key it holds on the current layout: the place of W reads Z on a
        // French keyboard. SDL is asked without modifiers, since those of the chord are put in
        // front as words.
        key = valid_scancode(chord.key)
                  ? SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(chord.key), SDL_KMOD_NONE, true)
                  : SDLK_UNKNOWN;
    }
    std::string label;
    // The parts are joined with nothing in between, so any plus sign or space has to be part of
    // the catalogue text.
    if (chord.ctrl) label += ui::tr("keys.modifier.ctrl");
    if (chord.shift) label += ui::tr("keys.modifier.shift");
    if (chord.alt) label += ui::tr("keys.modifier.alt");
    // The catalogue names go before SDL's, which are not translated.
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) return label + ui::tr(named.name);
    }
    const std::string name = SDL_GetKeyName(key);
    // Labels are interface texts, drawn one byte a glyph.
    return label + (name.empty() ? std::string("?") : hc::utf8_to_cp1252(name));
}

// Builds a fresh set on each call. Besides the first setup, saving compares against it and the key
// window receives it beside the current bindings.
ui::KeyBindings MapInput::default_keys() {
    ui::KeyBindings keys;
    bind_general(keys);
    bind_editor(keys);
    bind_building_and_units(keys);
    return keys;
}

void MapInput::setup_keys() {
    // This has to run before load_key_settings, which reads the file into these bindings and, when
    // there is no file, writes them out as the first one.
    bindings = default_keys();
}

void MapInput::load_key_settings(const fs::path& path) {
    const bool named = !parts.keys_file.empty();
    // A file named in parts takes precedence over the path given. The choice is stored because
    // save_key_settings writes to the same place later.
    keys_path = named ? parts.keys_file : path;
    std::error_code error;
    const fs::file_status status = fs::status(keys_path, error);
    if (!error && fs::exists(status)) {
        const auto bytes = hc::detail::read_file_at_most(keys_path, kMostKeysFileSize);
        if (!bytes.ok()) {
            log_keys(bytes.error().message);
            // Leaving here keeps the bindings as they were and the file untouched; going on would
            // write over a file that merely could not be read.
            return;
        }
        const std::string text(bytes.value().begin(), bytes.value().end());
        const std::string shown = hc::path_to_utf8(keys_path);
        // Problems in the file are reported one by one and do not end the loading.
        for (const std::string& problem : bindings.read_text(text, key_from_name))
            std::fprintf(stderr, "keys: %s: %s\n", shown.c_str(), problem.c_str());
        return;
    }
    // A file asked for by name is not created when it is missing; just the usual path gets a first
    // file with the defaults. keys_path stays set, so a later change in the key window is still
    // saved under that name.
    if (named) {
        std::fprintf(stderr, "keys: %s not found, defaults used\n", hc::path_to_utf8(keys_path).c_str());
        return;
    }
    write_keys_file(keys_path, bindings.write_text(key_name, true));
}

void MapInput::save_key_settings() const {
    // Without a path there is nowhere to save, as is the case before load_key_settings has run.
    if (keys_path.empty()) return;
    const ui::KeyBindings defaults = default_keys();
    // The file is composed anew from the full default page and then the differences from it, so
    // nothing else from the old file is carried over. Both parts have to use the same defaults, or
    // the differences would not fit the page above them.
    std::string text = defaults.write_text(key_name, true);
    text += "\n# Changed in the window of the keys\n";
    text += bindings.write_changes(defaults, key_name);
    write_keys_file(keys_path, text);
}

// Meant to be called repeatedly: the HUD's flags are requests, and each is cleared as it is taken
// up, so one request is served once.
void MapInput::update_key_settings() {
    Hud* hud = parts.hud;
    if (hud == nullptr) return;
    if (hud->keys_requested) {
        hud->keys_requested = false;
        hud->open_keys(KeysModel{bindings, default_keys(), key_label});
    }
    if (hud->keys_changed) {
        hud->keys_changed = false;
        // The bindings have to be taken over before the save, which writes them and not the HUD's
        // model. If the file cannot be written, the failure is logged and the new keys still
        // apply.
        bindings = hud->keys_model.bindings;
        save_key_settings();
    }
}

std::string MapInput::key_of(KeyAction action) const {
    // Looks in the general context alone: attack_move, by default bound just for units, gives an
    // empty text. For actions with slots this is the first one, so group_recall gives the label of
    // [1].
    return first_label(bindings.keys(KeyContext::general, action, 0));
}

std::string MapInput::editor_keys(KeyAction action) const {
    return first_label(bindings.keys(KeyContext::editor, action, 0));
}

bool MapInput::editor_key(KeyAction action) {
    const auto n = static_cast<unsigned>(action);
    // The test goes by the position of the action in KeyAction, so adding, removing or moving an
    // enumerator there shifts which actions pass. The range includes both ends: 69 and 104 pass,
    // 68 and 105 do not.
    return n <= 7 || n == 18 || n == 19 || n == 20 || n == 61 || n == 62 || n == 64 || n == 65 || n == 66 ||
           (n >= 69 && n <= 104);
}

// The order of the tests is the priority. The editor wins over everything, and building wins over
// selected units, so with a build tool active R rotates the building even if the player's units
// are selected.
KeyContext MapInput::key_context() const {
    if (editor_open) return KeyContext::editor;
    // An open build page is enough, even before a tool is chosen. The HUD may be absent, so it is
    // checked before its mode is read.
    if (parts.build_tool.mode != BuildTool::Mode::none ||
        (parts.hud != nullptr && parts.hud->mode == Hud::kBuildPage))
        return KeyContext::building;
    const sim::World* w = world();
    // The world is checked first because owner needs it. Units of another player do not count:
    // with them selected the general keys stay in force.
    if (w != nullptr && !selection.units.empty() && selection.owner(*w) == player()) return KeyContext::units;
    return KeyContext::general;
}

}  // namespace tavro::app
