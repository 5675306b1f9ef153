/*
 * Holds key bindings and turns them into the lines of keys.cfg and back. The bindings stand in
 * list_ in the order they were made, while index_ holds their chord keys in ascending order with
 * each one's position in list_, so every change to the list must also mend or rebuild the index.
 * Within one context a chord belongs to one binding, and a later one takes it over. Reading
 * applies the parsed lines to a working copy and then replaces the list; writing gives either
 * every binding or just the slots that differ from the defaults.
 */
#include "ui/key_bindings.h"

#include <algorithm>
#include <span>
#include <variant>

#include "halvkit/core/ascii.h"
#include "halvkit/core/sort.h"
#include "halvkit/core/text_encoding.h"
#include "ui/place_table.h"

namespace tavro::ui {

// clang-format off
const std::array<KeyActionName, kKeyActionCount> kNames = {{
    {KeyAction::scroll_up, "scroll_up"},
    {KeyAction::scroll_down, "scroll_down"},
    {KeyAction::scroll_left, "scroll_left"},
    {KeyAction::scroll_right, "scroll_right"},
    {KeyAction::rotate_view_left, "rotate_view_left"},
    {KeyAction::rotate_view_right, "rotate_view_right"},
    {KeyAction::zoom_in, "zoom_in"},
    {KeyAction::zoom_out, "zoom_out"},
    {KeyAction::jump_to_message, "jump_to_message"},
    {KeyAction::centre_on_selection, "centre_on_selection"},
    {KeyAction::next_city, "next_city"},
    {KeyAction::pause, "pause"},
    {KeyAction::pause_video, "pause_video"},
    {KeyAction::speed_up, "speed_up"},
    {KeyAction::speed_down, "speed_down"},
    {KeyAction::quick_save, "quick_save"},
    {KeyAction::quick_load, "quick_load"},
    {KeyAction::game_menu, "game_menu"},
    {KeyAction::screenshot, "screenshot"},
    {KeyAction::help, "help"},
    {KeyAction::cancel, "cancel"},
    {KeyAction::mode_build, "mode_build"},
    {KeyAction::mode_military, "mode_military"},
    {KeyAction::mode_info, "mode_info"},
    {KeyAction::mode_options, "mode_options"},
    {KeyAction::ship_list, "ship_list"},
    {KeyAction::city_list, "city_list"},
    {KeyAction::diplomacy, "diplomacy"},
    {KeyAction::goods_statistics, "goods_statistics"},
    {KeyAction::chat, "chat"},
    {KeyAction::rotate_building, "rotate_building"},
    {KeyAction::rotate_building_back, "rotate_building_back"},
    {KeyAction::pick_building, "pick_building"},
    {KeyAction::demolish_tool, "demolish_tool"},
    {KeyAction::copy_tool, "copy_tool"},
    {KeyAction::blueprint_mode, "blueprint_mode"},
    {KeyAction::build_blueprints, "build_blueprints"},
    {KeyAction::save_template, "save_template"},
    {KeyAction::plant_fields, "plant_fields"},
    {KeyAction::toggle_gates, "toggle_gates"},
    {KeyAction::group_store, "group_store"},
    {KeyAction::group_add, "group_add"},
    {KeyAction::group_recall, "group_recall"},
    {KeyAction::next_idle_ship, "next_idle_ship"},
    {KeyAction::next_idle_unit, "next_idle_unit"},
    {KeyAction::next_kind_in_selection, "next_kind_in_selection"},
    {KeyAction::select_infantry, "select_infantry"},
    {KeyAction::select_musketeers, "select_musketeers"},
    {KeyAction::select_cavalry, "select_cavalry"},
    {KeyAction::select_cannoneers, "select_cannoneers"},
    {KeyAction::attack_move, "attack_move"},
    {KeyAction::stop, "stop"},
    {KeyAction::hold_position, "hold_position"},
    {KeyAction::patrol, "patrol"},
    {KeyAction::formation, "formation"},
    {KeyAction::scatter, "scatter"},
    {KeyAction::white_flag, "white_flag"},
    {KeyAction::explore, "explore"},
    {KeyAction::trade, "trade"},
    {KeyAction::edit_route, "edit_route"},
    {KeyAction::delete_, "delete"},
    {KeyAction::pixel_scale_up, "pixel_scale_up"},
    {KeyAction::pixel_scale_down, "pixel_scale_down"},
    {KeyAction::show_owners, "show_owners"},
    {KeyAction::show_fertility, "show_fertility"},
    {KeyAction::show_fps, "show_fps"},
    {KeyAction::show_coordinates, "show_coordinates"},
    {KeyAction::show_unit_arms, "show_unit_arms"},
    {KeyAction::reload_packages, "reload_packages"},
    {KeyAction::fullscreen, "fullscreen"},
    {KeyAction::quit, "quit"},
    {KeyAction::editor_undo, "editor_undo"},
    {KeyAction::editor_redo, "editor_redo"},
    {KeyAction::editor_save, "editor_save"},
    {KeyAction::editor_new, "editor_new"},
    {KeyAction::editor_open, "editor_open"},
    {KeyAction::editor_save_as, "editor_save_as"},
    {KeyAction::editor_rotate, "editor_rotate"},
    {KeyAction::editor_brush_bigger, "editor_brush_bigger"},
    {KeyAction::editor_brush_smaller, "editor_brush_smaller"},
    {KeyAction::editor_test_play, "editor_test_play"},
    {KeyAction::editor_bookmark_set, "editor_bookmark_set"},
    {KeyAction::editor_bookmark_go, "editor_bookmark_go"},
    {KeyAction::editor_find, "editor_find"},
    {KeyAction::editor_tool_select, "editor_tool_select"},
    {KeyAction::editor_tool_island, "editor_tool_island"},
    {KeyAction::editor_tool_placeholder, "editor_tool_placeholder"},
    {KeyAction::editor_tool_land, "editor_tool_land"},
    {KeyAction::editor_tool_water, "editor_tool_water"},
    {KeyAction::editor_tool_coast, "editor_tool_coast"},
    {KeyAction::editor_tool_brush, "editor_tool_brush"},
    {KeyAction::editor_tool_random, "editor_tool_random"},
    {KeyAction::editor_tool_fill, "editor_tool_fill"},
    {KeyAction::editor_tool_replace, "editor_tool_replace"},
    {KeyAction::editor_tool_pipette, "editor_tool_pipette"},
    {KeyAction::editor_tool_area, "editor_tool_area"},
    {KeyAction::editor_tool_paste, "editor_tool_paste"},
    {KeyAction::editor_tool_build, "editor_tool_build"},
    {KeyAction::editor_tool_template, "editor_tool_template"},
    {KeyAction::editor_tool_ship, "editor_tool_ship"},
    {KeyAction::editor_tool_unit, "editor_tool_unit"},
    {KeyAction::editor_tool_resource, "editor_tool_resource"},
    {KeyAction::editor_tool_remove, "editor_tool_remove"},
    {KeyAction::editor_tool_marker, "editor_tool_marker"},
    {KeyAction::editor_tool_territory, "editor_tool_territory"}}};
// clang-format on

namespace {

// clang-format off
constexpr std::array<std::string_view, 6> kHeader = {
    "# Tavrolan: key bindings (ADR 0010), UTF-8. Lines: context action [number] = key\n",
    "# Context: general (always), building (while building), units (units selected).\n",
    "# An action listed here has only the keys of its lines; \"= none\" takes every key from it.\n",
    "# Actions that are missing keep their default. Keys: names like F, Space, PageUp, Keypad +,\n",
    "# preceded by Ctrl+, Shift+, Alt+. A name in brackets, [W], is the key at the place of W on a\n",
    "# US keyboard, whatever the layout prints on it. Lines starting with # are ignored.\n"};
// clang-format on

bool starts_without_case(std::string_view text, std::string_view prefix) {
    // The length is checked first, so a text shorter than the prefix is refused and not compared
    // in part.
    return text.size() >= prefix.size() &&
           halvkit::core::equal_ascii_folded(text.substr(0, prefix.size()), prefix);
}

// A context and a chord as one ordered number; within one context no two
// bindings share one.
std::uint64_t chord_key(KeyContext context, const KeyChord& chord) {
    // The context lies from bit 36 up, the four flags in bits 35 to 32 and the key in the low 32.
    // The cast to 32 bits keeps a negative key from spreading its sign over the flags. Ctrl with
    // key 65 in context 1 sets bits 36 and 34 and adds 65.
    return std::uint64_t{static_cast<std::uint8_t>(context)} << 36 | std::uint64_t{chord.place} << 35 |
           std::uint64_t{chord.ctrl} << 34 | std::uint64_t{chord.shift} << 33 |
           std::uint64_t{chord.alt} << 32 | static_cast<std::uint32_t>(chord.key);
}

// The actions whose number is written even when it is 0, so that a line for group 0 shows which
// group it means.
bool group_action(KeyAction action) {
    return action == KeyAction::group_store || action == KeyAction::group_add ||
           action == KeyAction::group_recall;
}

// The keys of one action and number in one context.
struct Slot {
    // Context, action and number together are what a line of keys.cfg names; a slot may hold
    // several chords or none.
    KeyContext context = KeyContext::general;
    KeyAction action = KeyAction::scroll_up;
    std::uint8_t number = 0;

    static Slot of(const KeyBinding& binding) {
        return Slot{binding.context, binding.action, binding.number};
    }
    std::uint32_t key() const {
        // Each part has bits of its own, so different slots never share a key, and sorting by it
        // orders by context, then action, then number. Unlike index(), it also covers numbers
        // above 9.
        return std::uint32_t{static_cast<std::uint8_t>(context)} << 24 |
               std::uint32_t{static_cast<std::uint16_t>(action)} << 8 | number;
    }
    // The place of a slot that a line of keys.cfg can name; none for the
    // others, which no line can touch.
    std::optional<std::size_t> index() const {
        const auto c = static_cast<std::size_t>(context);
        const auto a = static_cast<std::size_t>(action);
        if (c >= kContexts.size() || a >= kKeyActionCount || number >= kNumbers) return std::nullopt;
        // Counts the slots without gaps: with N actions, context 1, action 2 and number 3 give (N
        // + 2) * 10 + 3. The range checks above keep two slots from meeting at one index.
        return (c * kKeyActionCount + a) * kNumbers + number;
    }

    // Matches the digits 0 to 9 that number_of accepts. If that range grows, this must grow with
    // it, since Rebinding::take relies on every parsed line having an index.
    static constexpr std::size_t kNumbers = 10;
};

// --- reading ---------------------------------------------------------------

// One good line: its slot and its chord, none for "none".
struct Line {
    Slot slot;
    std::optional<KeyChord> chord;
};
using Parsed = std::variant<Line, std::string>;  // the line, or its problem

// Calls `use` with every line that is neither empty nor a comment, trimmed,
// and its number counted over every line.
template <typename Use>
void for_each_setting(std::string_view text, Use&& use) {
    // Blank and comment lines count too, so the number in a problem report is the one a text
    // editor shows.
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = halvkit::core::trim_blanks(text.substr(0, end));
        // A last line without a line break takes all that is left; adding 1 to npos would wrap to
        // 0, remove nothing and loop for ever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        use(line, number);
    }
}

// The words before the "=", split at runs of spaces and tabs; a fourth word
// is kept to be refused.
struct Words {
    std::array<std::string_view, 4> list;
    std::size_t size = 0;
};

// Stops after four words and drops the rest, as four are already enough for slot_of to refuse the
// line.
Words words_of(std::string_view text) {
    Words words;
    const auto separator = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (words.size < words.list.size()) {
        while (at < text.size() && separator(text[at])) ++at;
        // Blanks at the end of the text stop the search here and do not become an empty word.
        if (at == text.size()) break;
        const std::size_t start = at;
        while (at < text.size() && !separator(text[at])) ++at;
        words.list[words.size++] = text.substr(start, at - start);
    }
    return words;
}

// Needs a context and an action and allows one word more, which parse_line reads as the number;
// until then the number is 0. Names must match exactly, case included.
std::optional<Slot> slot_of(const Words& found) {
    const auto& words = found.list;
    if (found.size < 2 || found.size > 3) return std::nullopt;
    const auto context = KeyBindings::context_named(words[0]);
    const auto action = KeyBindings::action_named(words[1]);
    if (!context || !action) return std::nullopt;
    return Slot{*context, *action, 0};
}

std::optional<std::uint8_t> number_of(std::string_view word) {
    // Takes exactly one digit, so "10", "-1" and "03" are refused.
    if (word.size() != 1 || word[0] < '0' || word[0] > '9') return std::nullopt;
    return static_cast<std::uint8_t>(word[0] - '0');
}

Parsed parse_line(std::string_view line, const KeyBindings::KeyFromName& key_from_name) {
    // Only the first "=" splits the line, which leaves the key "=" usable: "general zoom_in =
    // Ctrl+=" has the value "Ctrl+=".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::string("no '='");
    const Words words = words_of(line.substr(0, equals));
    std::optional<Slot> slot = slot_of(words);
    if (!slot) return std::string("unknown context or action");
    if (words.size == 3) {
        const auto number = number_of(words.list[2]);
        if (!number) return std::string("number 0..9 expected");
        slot->number = *number;
    }
    const std::string_view value = halvkit::core::trim_blanks(line.substr(equals + 1));
    // Compared before any key name is looked up and in lower case only; "None" goes on to
    // parse_chord as the name of a key.
    if (value == "none") return Line{*slot, std::nullopt};
    const auto chord = KeyBindings::parse_chord(value, key_from_name);
    if (!chord) return "unknown key '" + std::string(value) + "'";
    return Line{*slot, chord};
}

// The bindings as a text's lines change them: the first line of a slot
// empties it, and each chord is then bound. Removed bindings only lose their
// mark, so that every line costs a few index look-ups whatever the length of
// the list.
class Rebinding {
public:
    // Every starting binding enters as a live entry at its old position, which lets result() keep
    // the old order.
    explicit Rebinding(const std::vector<KeyBinding>& start)
        : by_chord_(start.size()), first_in_slot_(start.size()), seen_(start.size()) {
        entries_.reserve(start.size());
        alive_.reserve(start.size());
        next_in_slot_.reserve(start.size());
        for (const KeyBinding& binding : start) append(binding);
    }

    // `line` names a slot that a line can name.
    void take(const Line& line) {
        // The index exists because parse_line lets through only known contexts and actions and the
        // numbers 0 to 9.
        const std::size_t slot = *line.slot.index();
        // Only a slot's first line clears it, so "general pause = P" followed by "general pause =
        // Space" leaves both keys bound. The 0 stored is a mere mark; anything but kNoEntry would
        // do.
        if (seen_.get(slot, kNoEntry) == kNoEntry) {
            seen_.set(slot, 0);
            empty_slot(slot);
        }
        // A "none" line binds nothing; its effect is the emptying done above.
        if (!line.chord) return;
        const std::uint64_t key = chord_key(line.slot.context, *line.chord);
        const std::size_t taken = by_chord_.get(key, kNoEntry);
        // The chord may belong to another action of the same context, and the later line wins:
        // after "general pause = P" and "general chat = P", P opens only chat. Its old place must
        // be erased as well, because append leaves a chord that is still recorded with its old
        // entry.
        if (taken != kNoEntry) {
            alive_[taken] = false;
            by_chord_.erase(key);
        }
        append(KeyBinding{line.slot.context, *line.chord, line.slot.action, line.slot.number});
    }

    // Survivors of the start come first in their old order, then the new bindings in the order of
    // their lines.
    std::vector<KeyBinding> result() const {
        std::vector<KeyBinding> kept;
        kept.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (alive_[i]) kept.push_back(entries_[i]);
        }
        return kept;
    }

private:
    // A chord already held keeps its entry: the start holds each chord of a
    // context once, and a line's chord was dropped from its holder first.
    void append(const KeyBinding& binding) {
        const std::uint64_t key = chord_key(binding.context, binding.chord);
        if (by_chord_.get(key, kNoEntry) == kNoEntry) by_chord_.set(key, entries_.size());
        // Stays kNoEntry for a binding whose slot no line can name. The value is still pushed
        // below, since next_in_slot_, entries_ and alive_ must keep the same length.
        std::size_t next = kNoEntry;
        if (const auto slot = Slot::of(binding).index()) {
            next = first_in_slot_.get(*slot, kNoEntry);
            // The size is the position the new entry is about to get, so this has to come before
            // the push_back below.
            first_in_slot_.set(*slot, entries_.size());
        }
        next_in_slot_.push_back(next);
        entries_.push_back(binding);
        alive_.push_back(true);
    }

    // Every live entry of the slot ends dead with its chord dropped, in
    // whichever order the chain holds them.
    void empty_slot(std::size_t slot) {
        for (std::size_t i = first_in_slot_.get(slot, kNoEntry); i != kNoEntry; i = next_in_slot_[i]) {
            // A dead entry's chord may already have a new holder. If "general chat = P" took P
            // from pause and a line for pause follows, erasing P again would take it from chat's
            // entry.
            if (!alive_[i]) continue;
            alive_[i] = false;
            by_chord_.erase(chord_key(entries_[i].context, entries_[i].chord));
        }
        // Entries added later begin a new chain and do not link to the dead ones.
        first_in_slot_.erase(slot);
    }

    // Means both "not in the table" and "end of the chain"; no entry can reach this position.
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

    std::vector<KeyBinding> entries_;
    // Runs parallel to entries_. Entries are never moved or removed, so the positions kept in the
    // tables stay valid.
    std::vector<bool> alive_;
    // From a chord's key to the live entry that holds it.
    PlaceTable by_chord_;
    // Each slot's entries as a chain, the latest first, its head under the
    // slot's index.
    PlaceTable first_in_slot_;
    std::vector<std::size_t> next_in_slot_;  // per entry
    PlaceTable seen_;                        // the slots a line has named
};

// --- writing ---------------------------------------------------------------

// "context action", with the number where it is needed to read the slot back.
std::string slot_prefix(KeyContext context, KeyAction action, std::uint8_t number, bool with_number) {
    std::string prefix(KeyBindings::context_name(context));
    prefix += ' ';
    prefix += KeyBindings::name(action);
    if (with_number) {
        prefix += ' ';
        prefix += std::to_string(number);
    }
    return prefix;
}

// Every slot's chords in binding order, and the slots in the order they first
// occur. The chords lie in one list, a slot's together: a tree of a list for
// each slot made two allocations for every slot of both sides at every
// writing.
class SlotChords {
public:
    explicit SlotChords(const std::vector<KeyBinding>& list) {
        // Each binding's slot and place, sorted: a slot's bindings stay in
        // their order.
        std::vector<std::pair<std::uint32_t, std::size_t>> keyed;
        keyed.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) keyed.emplace_back(Slot::of(list[i]).key(), i);
        // Pairs compare by slot key and then by position, which brings a slot's bindings together
        // and keeps them in list order.
        std::sort(keyed.begin(), keyed.end());
        chords_.reserve(list.size());
        std::vector<std::pair<std::size_t, std::size_t>> firsts;  // a slot's first binding, its run
        for (std::size_t k = 0; k < keyed.size();) {
            // The end is filled in once the slot's chords are copied; the 0 is only a placeholder
            // until then.
            const Run run{keyed[k].first, chords_.size(), 0};
            firsts.emplace_back(keyed[k].second, runs_.size());
            for (; k < keyed.size() && keyed[k].first == run.key; ++k)
                chords_.push_back(list[keyed[k].second].chord);
            runs_.push_back(run);
            runs_.back().end = chords_.size();
        }
        // Goes back from key order to list order. For bindings of the slots B, A, B, with A the
        // smaller key, the runs are A, B with first positions 1 and 0, and sorting these gives the
        // order B, A.
        std::sort(firsts.begin(), firsts.end());
        order.reserve(firsts.size());
        for (const auto& first : firsts) order.push_back(Slot::of(list[first.first]));
    }

    // A slot without any chord has no run, so this is false for it, just as of() gives an empty
    // span.
    bool has(const Slot& slot) const { return run_of(slot.key()) != nullptr; }
    // The span points into chords_ and is good only while this object lives.
    std::span<const KeyChord> of(const Slot& slot) const {
        const Run* run = run_of(slot.key());
        if (run == nullptr) return {};
        return std::span<const KeyChord>(chords_).subspan(run->begin, run->end - run->begin);
    }

    std::vector<Slot> order;

private:
    // The slot's chords lie in chords_ from begin up to, but not including, end.
    struct Run {
        std::uint32_t key;
        std::size_t begin;
        std::size_t end;
    };
    const Run* run_of(std::uint32_t key) const {
        // Binary search works because the constructor adds the runs in ascending key order.
        const auto at = std::lower_bound(runs_.begin(), runs_.end(), key,
                                         [](const Run& run, std::uint32_t k) { return run.key < k; });
        return at == runs_.end() || at->key != key ? nullptr : &*at;
    }

    std::vector<KeyChord> chords_;
    std::vector<Run> runs_;  // ascending by slot
};

// Both lists hold the same chords; neither holds one twice, since a slot
// lies in one context. `sorted` is room the calls share.
bool same_chords(std::span<const KeyChord> mine, std::span<const KeyChord> theirs, KeyContext context,
                 std::vector<std::uint64_t>& sorted) {
    // With equal sizes and no chord twice, finding each of mine among theirs proves the lists
    // equal, so the reverse check is not needed. Order does not matter: F, G equals G, F.
    if (mine.size() != theirs.size()) return false;
    sorted.clear();
    for (const KeyChord& chord : theirs) sorted.push_back(chord_key(context, chord));
    halvkit::core::sort_ascending(sorted);
    return std::all_of(mine.begin(), mine.end(), [&](const KeyChord& chord) {
        return std::binary_search(sorted.begin(), sorted.end(), chord_key(context, chord));
    });
}

}  // namespace

// The chord leaves whatever action had it in this context, and the new binding goes to the end of
// the list. The same chord in another context stays as it is.
void KeyBindings::bind(KeyContext context, const KeyChord& chord, KeyAction action, std::uint8_t number) {
    if (const auto taken = position_of(context, chord)) erase_at(*taken);
    const std::uint64_t key = chord_key(context, chord);
    // The old holder is gone by now, so the key is new to the index and goes in where the order
    // stays ascending. The size is read before the push_back, when it is the new binding's
    // position.
    index_.insert(std::lower_bound(index_.begin(), index_.end(), IndexEntry{key, 0}),
                  IndexEntry{key, list_.size()});
    list_.push_back(KeyBinding{context, chord, action, number});
}

// Clears the action's number in every context; the next overload keeps to one.
void KeyBindings::unbind(KeyAction action, std::uint8_t number) {
    std::erase_if(list_, [&](const KeyBinding& b) { return b.action == action && b.number == number; });
    // The removal may shift many positions at once, so the index is built anew and not mended
    // entry by entry.
    reindex();
}

void KeyBindings::unbind(KeyContext context, KeyAction action, std::uint8_t number) {
    std::erase_if(list_, [&](const KeyBinding& b) {
        return b.context == context && b.action == action && b.number == number;
    });
    reindex();
}

std::vector<KeyChord> KeyBindings::keys(KeyContext context, KeyAction action, std::uint8_t number) const {
    std::vector<KeyChord> chords;
    for (const KeyBinding& b : list_) {
        if (b.context == context && b.action == action && b.number == number) chords.push_back(b.chord);
    }
    return chords;
}

// Looks through all contexts, so a chord bound to this action in two of them appears twice.
std::vector<KeyChord> KeyBindings::keys(KeyAction action, std::uint8_t number) const {
    std::vector<KeyChord> chords;
    for (const KeyBinding& b : list_) {
        if (b.action == action && b.number == number) chords.push_back(b.chord);
    }
    return chords;
}

std::optional<KeyBinding> KeyBindings::find(KeyContext context, const KeyChord& chord) const {
    // The given context hides a general binding of the same chord. When it is general itself, the
    // second round repeats the first and changes nothing.
    for (const KeyContext where : {context, KeyContext::general}) {
        if (const auto at = position_of(where, chord)) return list_[*at];
    }
    return std::nullopt;
}

std::optional<KeyBinding> KeyBindings::find_pressed(KeyContext context, const KeyPress& press) const {
    // One press can match in two ways: by the key's place, from the scan code, or by the key code
    // the layout gives. The modifiers must match exactly, so Ctrl+F does not fall back to a
    // binding of F.
    const KeyChord by_place{press.scan, press.ctrl, press.shift, press.alt, true};
    const KeyChord by_code{press.key, press.ctrl, press.shift, press.alt, false};
    // In the order of their priority; each context holds a chord once.
    for (const KeyContext where : {context, KeyContext::general}) {
        // The context outranks the kind of match: a key code bound in the given context wins over
        // a place bound in general, and within one context the place comes first.
        for (const KeyChord* chord : {&by_place, &by_code}) {
            if (const auto at = position_of(where, *chord)) return list_[*at];
        }
    }
    return std::nullopt;
}

std::string_view KeyBindings::name(KeyAction action) {
    for (const KeyActionName& row : kNames) {
        if (row.action == action) return row.name;
    }
    // An action missing from the table gives an empty name, which action_named could not read
    // back.
    return {};
}

std::optional<KeyAction> KeyBindings::action_named(std::string_view text) {
    for (const KeyActionName& row : kNames) {
        if (row.name == text) return row.action;
    }
    return std::nullopt;
}

std::string_view KeyBindings::context_name(KeyContext context) {
    for (const KeyContextName& row : kContexts) {
        if (row.context == context) return row.name;
    }
    return {};
}

std::optional<KeyContext> KeyBindings::context_named(std::string_view text) {
    for (const KeyContextName& row : kContexts) {
        if (row.name == text) return row.context;
    }
    return std::nullopt;
}

// Always writes the modifiers in the order Ctrl, Shift, Alt, whereas parse_chord takes them in any
// order; the brackets mark a key named by place.
std::string KeyBindings::chord_text(const KeyChord& chord, const KeyName& key_name) {
    std::string text;
    if (chord.ctrl) text += "Ctrl+";
    if (chord.shift) text += "Shift+";
    if (chord.alt) text += "Alt+";
    if (chord.place) text += '[';
    text += key_name(chord.key, chord.place);
    if (chord.place) text += ']';
    return text;
}

std::optional<KeyChord> KeyBindings::parse_chord(std::string_view text, const KeyFromName& key_from_name) {
    KeyChord chord;
    text = halvkit::core::trim_blanks(text);
    // A modifier word is one only when something follows it, so "Ctrl++" is
    // Ctrl with the key "+", and "Alt+" alone names a key.
    const auto strip = [&](std::string_view word, bool& flag) {
        // Text as long as the word or shorter is left alone, so at least one character always
        // remains for the key.
        if (text.size() <= word.size() || !starts_without_case(text, word)) return false;
        text.remove_prefix(word.size());
        flag = true;
        return true;
    };
    bool stripped = true;
    // Goes round until no modifier comes off, which allows any order: "Alt+Ctrl+F" loses "Alt+" in
    // the first round and "Ctrl+" in the second. A repeated modifier just sets its flag again.
    while (stripped) {
        stripped = false;
        stripped |= strip("Ctrl+", chord.ctrl);
        stripped |= strip("Shift+", chord.shift);
        stripped |= strip("Alt+", chord.alt);
    }
    text = halvkit::core::trim_blanks(text);
    // Needs something between the brackets, so "[" alone stays the name of a key, while "[[]" is
    // the place of the key "[".
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        chord.place = true;
        text = halvkit::core::trim_blanks(text.substr(1, text.size() - 2));
    }
    // The flag goes along because the same name may mean a key code or a place; an unknown name
    // refuses the whole chord.
    const auto key = key_from_name(text, chord.place);
    if (!key) return std::nullopt;
    chord.key = *key;
    return chord;
}

// Writes one line for each binding, so an action with two keys gets two lines and one without keys
// gets none. With as_comments set, for_each_setting skips every line when the text is read.
std::string KeyBindings::write_text(const KeyName& key_name, bool as_comments) const {
    std::string text;
    for (const std::string_view line : kHeader) text += line;
    for (const KeyBinding& b : list_) {
        if (as_comments) text += "# ";
        // A numbered slot keeps its number, so an uncommented default line
        // binds the slot it came from (an editor bookmark, not slot 0).
        text += slot_prefix(b.context, b.action, b.number, b.number != 0 || group_action(b.action));
        text += " = ";
        text += chord_text(b.chord, key_name);
        text += '\n';
    }
    return text;
}

// Compares slot by slot and writes a differing slot with all its chords, not just the new ones,
// because its first line empties the slot when read. Slots equal to the defaults leave no line and
// so follow the defaults.
std::string KeyBindings::write_changes(const KeyBindings& defaults, const KeyName& key_name) const {
    const SlotChords theirs(defaults.list_);
    const SlotChords mine(list_);
    // The defaults' slots in their order, then the slots only these have.
    std::vector<Slot> slots = theirs.order;
    for (const Slot& slot : mine.order) {
        // A slot the defaults do not bind would otherwise be missed, as the list so far holds only
        // theirs.
        if (!theirs.has(slot)) slots.push_back(slot);
    }

    std::string text;
    std::vector<std::uint64_t> sorted;
    for (const Slot& slot : slots) {
        const std::span<const KeyChord> chords = mine.of(slot);
        if (same_chords(chords, theirs.of(slot), slot.context, sorted)) continue;
        const std::string prefix = slot_prefix(slot.context, slot.action, slot.number,
                                               slot.number != 0 || group_action(slot.action));
        // Only a slot the defaults bind can be empty here, since a slot added from mine has at
        // least one chord. Without this line the default keys would come back at the next reading.
        if (chords.empty()) text += prefix + " = none\n";
        for (const KeyChord& chord : chords) text += prefix + " = " + chord_text(chord, key_name) + '\n';
    }
    return text;
}

// Changes the present bindings rather than starting from none: slots the text does not name keep
// their keys, except chords that a line gives to another slot. A bad line is reported with its
// number and skipped, and the good lines still count.
std::vector<std::string> KeyBindings::read_text(std::string_view text, const KeyFromName& key_from_name) {
    std::vector<std::string> problems;
    // Works on a copy, so list_ and index_ stay as they were and agree with each other until every
    // line has been read.
    Rebinding rebinding(list_);
    for_each_setting(halvkit::core::skip_utf8_bom(text), [&](std::string_view line, std::size_t number) {
        Parsed parsed = parse_line(line, key_from_name);
        if (const Line* good = std::get_if<Line>(&parsed)) {
            rebinding.take(*good);
        } else {
            problems.push_back("line " + std::to_string(number) + ": " + std::get<std::string>(parsed));
        }
    });
    list_ = rebinding.result();
    // The new list has new positions, so look-ups would go wrong until the index is rebuilt.
    reindex();
    return problems;
}

std::optional<std::size_t> KeyBindings::position_of(KeyContext context, const KeyChord& chord) const {
    const std::uint64_t key = chord_key(context, chord);
    // Entries compare by key and then by position. Position 0 is the lowest possible, so the
    // search lands on the key's entry wherever its binding stands in the list.
    const auto at = std::lower_bound(index_.begin(), index_.end(), IndexEntry{key, 0});
    if (at == index_.end() || at->first != key) return std::nullopt;
    return at->second;
}

void KeyBindings::erase_at(std::size_t position) {
    // The key has to be taken while the binding is still in the list.
    const std::uint64_t key = chord_key(list_[position].context, list_[position].chord);
    index_.erase(std::lower_bound(index_.begin(), index_.end(), IndexEntry{key, 0}));
    for (IndexEntry& entry : index_) {
        // Bindings behind the gap move up by one: removing position 2 of five turns 3 and 4 into 2
        // and 3. The keys do not change, so the index stays in order.
        if (entry.second > position) --entry.second;
    }
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(position));
}

void KeyBindings::reindex() {
    index_.clear();
    index_.reserve(list_.size());
    for (std::size_t i = 0; i < list_.size(); ++i)
        index_.emplace_back(chord_key(list_[i].context, list_[i].chord), i);
    // The entries were added in list order, but position_of, bind and erase_at search by key and
    // need them ascending.
    std::sort(index_.begin(), index_.end());
}

}  // namespace tavro::ui
