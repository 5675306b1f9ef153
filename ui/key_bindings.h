#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::ui {

// Where a binding applies: always, while building, while own units are
// selected, in the map editor.
enum class KeyContext : std::uint8_t { general = 0, building = 1, units = 2, editor = 3 };

// Every keyboard command of the program, by its number.
enum class KeyAction : std::uint16_t {
    scroll_up,
    scroll_down,
    scroll_left,
    scroll_right,
    rotate_view_left,
    rotate_view_right,
    zoom_in,
    zoom_out,
    jump_to_message,
    centre_on_selection,
    next_city,
    pause,
    pause_video,
    speed_up,
    speed_down,
    quick_save,
    quick_load,
    game_menu,
    screenshot,
    help,
    cancel,
    mode_build,
    mode_military,
    mode_info,
    mode_options,
    ship_list,
    city_list,
    diplomacy,
    goods_statistics,
    chat,
    rotate_building,
    rotate_building_back,
    pick_building,
    demolish_tool,
    copy_tool,
    blueprint_mode,
    build_blueprints,
    save_template,
    plant_fields,
    toggle_gates,
    group_store,
    group_add,
    group_recall,
    next_idle_ship,
    next_idle_unit,
    next_kind_in_selection,
    select_infantry,
    select_musketeers,
    select_cavalry,
    select_cannoneers,
    attack_move,
    stop,
    hold_position,
    patrol,
    formation,
    scatter,
    white_flag,
    explore,
    trade,
    edit_route,
    delete_,
    pixel_scale_up,
    pixel_scale_down,
    show_owners,
    show_fertility,
    show_fps,
    show_coordinates,
    show_unit_arms,
    reload_packages,
    fullscreen,
    quit,
    editor_undo,
    editor_redo,
    editor_save,
    editor_new,
    editor_open,
    editor_save_as,
    editor_rotate,
    editor_brush_bigger,
    editor_brush_smaller,
    editor_test_play,
    editor_bookmark_set,
    editor_bookmark_go,
    editor_find,
    editor_tool_select,
    editor_tool_island,
    editor_tool_placeholder,
    editor_tool_land,
    editor_tool_water,
    editor_tool_coast,
    editor_tool_brush,
    editor_tool_random,
    editor_tool_fill,
    editor_tool_replace,
    editor_tool_pipette,
    editor_tool_area,
    editor_tool_paste,
    editor_tool_build,
    editor_tool_template,
    editor_tool_ship,
    editor_tool_unit,
    editor_tool_resource,
    editor_tool_territory,
    editor_tool_remove,
    editor_tool_marker,
};
inline constexpr std::size_t kKeyActionCount = 105;

struct KeyContextName {
    KeyContext context;
    std::string_view name;
};
inline constexpr std::array<KeyContextName, 4> kContexts = {{{KeyContext::general, "general"},
                                                             {KeyContext::building, "building"},
                                                             {KeyContext::units, "units"},
                                                             {KeyContext::editor, "editor"}}};

struct KeyActionName {
    KeyAction action;
    std::string_view name;
};
// The names in keys.cfg; the territory tool stands last, after the tools
// that were added before it.
extern const std::array<KeyActionName, kKeyActionCount> kNames;

// A key with its modifiers. Without `place` the key is a key code (what the
// layout prints on the key); with it, the physical key at that place of a US
// keyboard (a scan code), written in brackets in keys.cfg.
struct KeyChord {
    std::int32_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool place = false;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// A pressed key as the input sees it; each modifier is held when either of
// its keys is.
struct KeyPress {
    std::int32_t key = 0;
    std::int32_t scan = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// `number` tells several bindings of one action apart: the unit group for
// the three group actions, 0 elsewhere.
struct KeyBinding {
    KeyContext context = KeyContext::general;
    KeyChord chord;
    KeyAction action = KeyAction::scroll_up;
    std::uint8_t number = 0;
    friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

// The key chords that trigger each action, in binding order; within one
// context a chord is bound at most once. Key names are the caller's: it
// passes one function from a key to its name and one back.
class KeyBindings {
public:
    // The name of a key code (place false) or of a scan code (place true).
    using KeyName = std::function<std::string(std::int32_t key, bool place)>;
    // The code of a name, none when there is no such key.
    using KeyFromName = std::function<std::optional<std::int32_t>(std::string_view name, bool place)>;

    const std::vector<KeyBinding>& list() const { return list_; }

    // Takes the chord from whatever had it in that context and appends the
    // binding.
    void bind(KeyContext context, const KeyChord& chord, KeyAction action, std::uint8_t number);
    void unbind(KeyAction action, std::uint8_t number);
    void unbind(KeyContext context, KeyAction action, std::uint8_t number);

    std::vector<KeyChord> keys(KeyContext context, KeyAction action, std::uint8_t number) const;
    std::vector<KeyChord> keys(KeyAction action, std::uint8_t number) const;
    // The chord's binding in the context, else in the general context.
    std::optional<KeyBinding> find(KeyContext context, const KeyChord& chord) const;
    // A key by place before one by code, and the context before the general
    // one.
    std::optional<KeyBinding> find_pressed(KeyContext context, const KeyPress& press) const;

    // Empty for a value without a name.
    static std::string_view name(KeyAction action);
    static std::optional<KeyAction> action_named(std::string_view text);
    static std::string_view context_name(KeyContext context);
    static std::optional<KeyContext> context_named(std::string_view text);

    static std::string chord_text(const KeyChord& chord, const KeyName& key_name);
    static std::optional<KeyChord> parse_chord(std::string_view text, const KeyFromName& key_from_name);

    // The whole bindings as keys.cfg text, every binding line commented out
    // when asked.
    std::string write_text(const KeyName& key_name, bool as_comments) const;
    // The lines of the actions whose keys differ from `defaults`.
    std::string write_changes(const KeyBindings& defaults, const KeyName& key_name) const;
    // Applies keys.cfg text; one problem text per bad line, which changes
    // nothing.
    std::vector<std::string> read_text(std::string_view text, const KeyFromName& key_from_name);

private:
    // Sorted by context and chord: the position of each binding in `list_`.
    using IndexEntry = std::pair<std::uint64_t, std::size_t>;

    std::optional<std::size_t> position_of(KeyContext context, const KeyChord& chord) const;
    void erase_at(std::size_t position);
    void reindex();

    std::vector<KeyBinding> list_;
    std::vector<IndexEntry> index_;
};

}  // namespace tavro::ui
