/*
 * Turns the program's arguments into a CommandLine, or into an error that names the argument that
 * could not be read. parse_command_line walks the arguments once and offers each to apply_switch,
 * then, with the argument after it as value, to apply_game_option and apply_new_game_option. These
 * write into one shared Reading through small setters that return false for a bad value, which
 * ends the walk. What depends on several options together, such as the menu, an own world or
 * multiplayer, is only noted on the way and decided by settle after the last argument, so the
 * order of those options does not matter. parse_input reads the scripted events of --input, and
 * the help text stands at the end.
 */
#include "app/startup/command_line.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "app/startup/config_text.h"
#include "app/startup/typed_names.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "sim/generation/world_settings.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Input = ViewerOptions::ScriptedInput;
using config_text::whole_integer;

// The display settings' own bound on a window side.
constexpr std::int32_t kMaxWindowSide = 16384;

// substr cuts at the end of a shorter text instead of failing, so a text shorter than the prefix
// simply compares unequal: "-" does not start with "--".
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Both bounds are included. An unreadable text and a number out of range give the same empty
// result, so callers can only report a bad value, not which of the two it was.
std::optional<std::int32_t> number_in(std::string_view text, std::int32_t low, std::int32_t high) {
    const auto value = whole_integer(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// Decimal digits only, no sign, within 64 bits.
std::optional<std::uint64_t> seed_number(std::string_view text) {
    return halvkit::core::decimal_number(text, UINT64_MAX);
}

// The index of the word in the list, as the field's value.
std::optional<std::uint8_t> word_value(std::string_view text, std::initializer_list<std::string_view> words) {
    // The first match wins and the position counts from 0, so the order of a caller's list is part
    // of its meaning. The index has eight bits, which limits a list to 256 words.
    std::uint8_t index = 0;
    for (const std::string_view word : words) {
        if (word == text) return index;
        ++index;
    }
    return std::nullopt;
}

// "WxH", split at the first lower-case 'x'.
std::optional<std::pair<std::int32_t, std::int32_t>> two_sides(std::string_view text, std::int32_t low,
                                                               std::int32_t high) {
    // For "1920x1080" the split is at index 4, giving "1920" and "1080". A capital "X" is not
    // found and the text is refused.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = number_in(text.substr(0, x), low, high);
    const auto height = number_in(text.substr(x + 1), low, high);
    // Both sides must be good before anything is returned, so a caller never gets a width without
    // its height.
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

// Returns at least one part: an empty text gives one empty part, and "1,,2" gives three with an
// empty one in the middle. Callers can therefore check the number of parts to catch missing or
// extra separators. The parts are views into the text and live no longer than it does.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        // Without a further separator `at` is npos, and substr then takes the whole rest as the
        // last part.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// "+ctrl", "+shift" and "+alt" anywhere in the text; the text before the
// first of them is what they modify.
std::uint16_t modifier_bits(std::string_view text, std::string_view& before) {
    // Each word carries its plus sign, so a search for it cannot hit the same letters inside a
    // verb or key code.
    struct Word {
        std::string_view text;
        std::uint16_t bit;
    };
    constexpr std::array<Word, 3> kWords = {Word{"+ctrl", 0x0040}, Word{"+shift", 0x0001},
                                            Word{"+alt", 0x0100}};
    std::uint16_t bits = 0;
    // Starts at the end of the text, so without a modifier `before` becomes the whole text.
    std::size_t first = text.size();
    // The words may stand in any order, so all three are looked up and the smallest position is
    // kept. "70+shift+ctrl" finds +ctrl at 8 and +shift at 2, giving the bits 0x0041 and "70" as
    // the text before.
    for (const Word& word : kWords) {
        const auto at = text.find(word.text);
        if (at == std::string_view::npos) continue;
        bits |= word.bit;
        first = std::min(first, at);
    }
    before = text.substr(0, first);
    return bits;
}

// The number of parts must match exactly, and `count` may be at most 3, the size of the array. On
// failure some numbers may already be written, so the caller has to drop them, as read_event does
// by returning nothing.
bool read_numbers(std::string_view text, std::size_t count, std::array<std::int32_t, 3>& numbers) {
    const auto parts = split(text, ',');
    if (parts.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = whole_integer(parts[i]);
        if (!value) return false;
        numbers[i] = *value;
    }
    return true;
}

// Reads one entry of the form "verb arguments@frame". "down+shift 10,20@5" splits into the verb
// "down+shift", the arguments "10,20" and frame 5, and becomes kind 1 with the modifier bit 0x0001
// at 10,20. An entry that breaks the form at any point gives no event at all.
std::optional<Input> read_event(std::string_view entry) {
    const auto blank = entry.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    // The first "@" after the blank ends the arguments, so the text of a text event cannot hold
    // one itself: what follows it would have to be the frame number.
    const auto at = entry.find('@', blank + 1);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view verb = entry.substr(0, blank);
    const std::string_view args = entry.substr(blank + 1, at - blank - 1);
    const auto frame = number_in(entry.substr(at + 1), 0, INT32_MAX);
    if (!frame) return std::nullopt;

    Input event;
    event.frame = *frame;
    // Three places are enough for the longest list, that of the wheel. The mouse buttons and moves
    // use the first two.
    std::array<std::int32_t, 3> numbers{};
    if (verb == "key") {
        std::string_view code;
        // A key has its modifiers after the code, in the arguments, as in "key 65+ctrl@3". The
        // mouse verbs further down have them on the verb itself.
        event.modifiers = modifier_bits(args, code);
        const auto key = whole_integer(code);
        if (!key) return std::nullopt;
        event.kind = 3;
        event.value = *key;
    } else if (verb == "text") {
        event.kind = 5;
        event.text = std::string(args);
    } else if (verb == "wheel") {
        if (!read_numbers(args, 3, numbers)) return std::nullopt;
        event.kind = 4;
        event.x = static_cast<float>(numbers[0]);
        event.y = static_cast<float>(numbers[1]);
        // The third number of the wheel goes into `value`, the field that holds the key code in a
        // key event; the kind tells the reader which is meant.
        event.value = numbers[2];
    } else {
        std::string_view base;
        // Cuts the modifiers off first, so that "down+ctrl" is compared as "down". A verb unknown
        // after that is refused below.
        event.modifiers = modifier_bits(verb, base);
        if (base == "move") {
            event.kind = 0;
        } else if (base == "down" || base == "rdown") {
            event.kind = 1;
        } else if (base == "up" || base == "rup") {
            event.kind = 2;
        } else {
            return std::nullopt;
        }
        // Only the five words accepted above get here, so `base` is not empty, and of them just
        // "rdown" and "rup" begin with an r. Left and right buttons share their kinds and differ
        // in this flag alone; a new verb with an r in front would set it too.
        event.right = base.front() == 'r';
        if (!read_numbers(args, 2, numbers)) return std::nullopt;
        event.x = static_cast<float>(numbers[0]);
        event.y = static_cast<float>(numbers[1]);
    }
    return event;
}

// What the arguments asked for beyond the fields they set directly; settled
// after the last argument.
struct Reading {
    // Most setters write straight into this result; the fields after it wait for settle.
    CommandLine line;
    sim::NewGameOptions new_game;
    // Filled by the world options as they come, but copied into the new game only when own_world
    // is set.
    sim::WorldSettings world;
    bool new_game_asked = false;
    bool own_world = false;
    // Set by --scenario, --savegame and --load. It keeps the main menu from opening by default and
    // rules out --editor.
    bool game_named = false;
    bool menu_asked = false;
    // Kept as an optional because settle must tell a name that was not given from an empty one:
    // only a given name replaces those in the new game and the options.
    std::optional<std::string> name;  // Windows-1252
    bool host = false;
    bool join = false;
    std::string join_host;
    // Shared by --port and by the port part of --join, so the one read last counts: "--join
    // host:5000 --port 6000" ends with 6000.
    std::uint16_t port = 17190;
    std::string password;
};

// Leaves the field as it was when the number is bad. The cast checks nothing, so the bounds passed
// in must fit the type of the field.
template <typename Field>
bool set_number(Field& field, std::string_view value, std::int32_t low, std::int32_t high) {
    const auto number = number_in(value, low, high);
    if (!number) return false;
    field = static_cast<Field>(*number);
    return true;
}

// Stores the position of the word as the field's value, so the list at the call must follow the
// order of the field's values. With {"game", "off", "on"}, "on" stores 2. Adding a word in the
// middle would shift the meaning of those after it.
template <typename Field>
bool set_word(Field& field, std::string_view value, std::initializer_list<std::string_view> words) {
    const auto index = word_value(value, words);
    if (!index) return false;
    field = static_cast<Field>(*index);
    return true;
}

bool set_refund(sim::Rules& rules, std::string_view value) {
    if (value == "none") {
        rules.refund = 0;
    } else if (value == "full") {
        rules.refund = 2;
    } else if (starts_with(value, "partial")) {
        // "partial" has seven letters, so the colon is at index 7 and the percentage starts at 8:
        // "partial:25" stores 25. Plain "partial" leaves the percentage at the value the rules
        // already hold.
        if (value.size() >= 9 && value[7] == ':') {
            if (!set_number(rules.refund_percent, value.substr(8), 1, 100)) return false;
        }
        rules.refund = 1;
    } else {
        return false;
    }
    return true;
}

bool set_select(ViewerOptions& options, std::string_view value) {
    // The pairs hold pointers to the two fields, so one loop body serves both prefixes. "ship:12"
    // writes 12 to select_ship.
    for (const auto& [prefix, field] : {std::pair{std::string_view("ship:"), &options.select_ship},
                                        std::pair{std::string_view("unit:"), &options.select_unit}}) {
        if (!starts_with(value, prefix)) continue;
        const auto number = number_in(value.substr(prefix.size()), 0, INT32_MAX);
        // A known prefix with a bad number is refused here rather than tried as a building below.
        if (!number) return false;
        *field = *number;
        return true;
    }
    const auto parts = split(value, ',');
    if (parts.size() != 3) return false;
    // The numbers are gathered apart and stored only once all three are good. The bound 65535 is
    // the largest value their 16-bit type holds. "3,10,20" selects the building at 10,20 of island
    // 3.
    std::array<std::uint16_t, 3> numbers{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!set_number(numbers[i], parts[i], 0, 65535)) return false;
    }
    options.select_building = ViewerOptions::BuildingRef{numbers[0], numbers[1], numbers[2]};
    return true;
}

bool set_join(Reading& r, std::string_view value) {
    // Splits at the last colon. Without one the whole value is the host and the port stays as the
    // default or an earlier --port left it.
    const auto colon = value.rfind(':');
    std::string_view host = value;
    if (colon != std::string_view::npos) {
        host = value.substr(0, colon);
        if (!set_number(r.port, value.substr(colon + 1), 1, 65535)) return false;
    }
    if (host.empty()) return false;
    r.join = true;
    r.join_host = std::string(host);
    return true;
}

// Replaces the whole landscape, so anything earlier options put there is lost: "--island-preset
// giants --island-land 30" keeps the 30, while the reverse order gives the plain preset. Choosing
// a preset also switches to own shapes, which a later --island-shapes can change again. An unknown
// name changes nothing.
bool set_island_preset(sim::WorldSettings& world, std::string_view value) {
    for (const sim::LandscapePreset& preset : sim::landscape_presets()) {
        if (preset.name != value) continue;
        world.island_shapes = sim::IslandShapes::own;
        world.landscape = preset.landscape;
        return true;
    }
    return false;
}

// The options without a value that set a field of the options.
struct SwitchOption {
    std::string_view name;
    // A pointer to the member, so one table can serve all these fields and a new switch that sets
    // a bool of ViewerOptions needs just one more line.
    bool ViewerOptions::*field;
    // What the switch stores, not whether it is on: the options that turn something off have false
    // here.
    bool value;
};
constexpr SwitchOption kSwitches[] = {
    {"--owners", &ViewerOptions::show_owners, true},
    {"--original-sheets", &ViewerOptions::small_zoom_figures, false},
    {"--original-flags", &ViewerOptions::original_flags, true},
    {"--original-data", &ViewerOptions::original_data, true},
    {"--no-panel", &ViewerOptions::panel, false},
    {"--no-sound", &ViewerOptions::sound, false},
    {"--no-music", &ViewerOptions::music, false},
    {"--no-videos", &ViewerOptions::videos, false},
    {"--intro", &ViewerOptions::intro, true},
    {"--original-mouse", &ViewerOptions::original_mouse, true},
    {"--no-confirm", &ViewerOptions::confirm, false},
    {"--editor", &ViewerOptions::editor, true},
};

// False when there is no option without a value of that name.
bool apply_switch(Reading& r, std::string_view option) {
    for (const SwitchOption& known : kSwitches) {
        if (known.name != option) continue;
        // The dot before `field` binds tighter than ".*", so this applies the pointer
        // `known.field` to the options.
        r.line.options.*known.field = known.value;
        return true;
    }
    // These three do not set a bool of ViewerOptions and so cannot stand in the table.
    if (option == "--menu") {
        r.menu_asked = true;
    } else if (option == "--host") {
        r.host = true;
    } else if (option == "--no-dialogs") {
        r.line.dialogs = false;
    } else {
        return false;
    }
    return true;
}

// "--island-" followed by one of the landscape's keys gives that key.
std::optional<std::string_view> landscape_key(std::string_view argument) {
    constexpr std::string_view kPrefix = "--island-";
    if (!starts_with(argument, kPrefix)) return std::nullopt;
    // For "--island-land" the key is "land". The result is a view into the argument, so it stays
    // valid as long as the argument does.
    const std::string_view key = argument.substr(kPrefix.size());
    for (const std::string_view known : sim::landscape_names::kKeys) {
        if (known == key) return key;
    }
    return std::nullopt;
}

bool set_language(std::string& field, std::string_view value) {
    if (!ui::is_language_code(value)) return false;
    field = std::string(value);
    // Lowers only A to Z, whatever the locale, so that the same code typed in capitals is stored
    // in one form.
    for (char& c : field) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return true;
}

template <typename Field>
bool set_optional_number(std::optional<Field>& field, std::string_view value, std::int32_t low,
                         std::int32_t high) {
    // Reads into a local first, so a bad value leaves the optional empty instead of holding a
    // zero. A filled optional thus means that the option was given, even with the value 0.
    Field number{};
    if (!set_number(number, value, low, high)) return false;
    field = number;
    return true;
}

// The options of the game, the view and the rules. None when there is no
// such option, else whether the value was good.
std::optional<bool> apply_game_option(Reading& r, std::string_view option, std::string_view v) {
    ViewerOptions& o = r.line.options;
    sim::Rules& rules = o.rules;
    if (option == "--game-dir") return (r.line.game_dir = v, true);
    // The assignment to game_named has the value true, so this one expression sets the flag and
    // reports a good value.
    if (option == "--scenario") return (r.line.scenario = v, r.game_named = true);
    if (option == "--savegame") return (r.line.savegame = v, r.game_named = true);
    if (option == "--load") return (r.line.load = v, r.game_named = true);
    if (option == "--size") {
        const auto sides = two_sides(v, INT32_MIN, kMaxWindowSide);
        if (!sides) return false;
        o.window_width = sides->first;
        o.window_height = sides->second;
        return true;
    }
    if (option == "--zoom") return set_number(o.zoom, v, 0, 2);
    if (option == "--frames") return set_number(o.frames, v, 0, INT32_MAX);
    if (option == "--screenshot") return (o.screenshot = hc::path_from_utf8(v), true);
    if (option == "--save") return (o.save_file = hc::path_from_utf8(v), true);
    if (option == "--video") return set_optional_number(o.video, v, 0, 65535);
    if (option == "--message") return (o.message = v, true);
    if (option == "--keys") return (o.keys_file = hc::path_from_utf8(v), true);
    if (option == "--language") return set_language(o.language, v);
    // parse_input appends, so the events of a second --input follow those of the first.
    if (option == "--input") return parse_input(v, o.input);
    if (option == "--select") return set_select(o, v);
    if (option == "--refund") return set_refund(rules, v);
    if (option == "--droughts") {
        return set_word(rules.droughts, v, {"game", "off", "rare", "normal", "frequent"});
    }
    if (option == "--volcanoes") return set_word(rules.volcanoes, v, {"game", "off", "on", "rare"});
    if (option == "--plagues") return set_word(rules.plagues, v, {"original", "rare", "off"});
    if (option == "--fires") return set_word(rules.fires, v, {"original", "rare", "off"});
    if (option == "--pirates") return set_word(rules.pirates, v, {"game", "off", "on"});
    if (option == "--pirate-nests") return set_word(rules.pirate_nests, v, {"one", "per4"});
    if (option == "--reveal") return set_word(rules.reveal, v, {"none", "original", "all"});
    if (option == "--reveal-resources") return set_word(rules.reveal_resources, v, {"original", "all"});
    if (option == "--ore-veins") {
        // "original" is another word for "finite" and is mapped before the lookup, so both store 1
        // without a place of their own in the list.
        return set_word(rules.ore_veins, v == "original" ? "finite" : v, {"game", "finite", "endless"});
    }
    if (option == "--bread") return set_word(rules.bread, v, {"original", "revised"});
    if (option == "--computers") return set_word(rules.computers, v, {"game", "off", "on"});
    if (option == "--ai") return set_word(rules.bugs.classic_ai, v, {"tavrolan", "classic"});
    return std::nullopt;
}

// The options of a new game, its own world and multiplayer.
std::optional<bool> apply_new_game_option(Reading& r, std::string_view option, std::string_view v) {
    // The comma notes the request first and then returns whether the level was good. settle needs
    // the flag because the level alone does not show that a new game was asked for.
    if (option == "--new-game") return (r.new_game_asked = true, set_number(r.new_game.level, v, 0, 3));
    if (option == "--layout") return set_optional_number(r.line.layout, v, 0, 2);
    if (option == "--colour") return set_number(r.new_game.colour, v, 0, 3);
    if (option == "--name") return (r.name = from_file(v), true);
    if (option == "--seed") {
        // A seed can use all 64 bits, more than the 32-bit range of set_number, so it has its own
        // reader.
        const auto seed = seed_number(v);
        if (seed) r.line.seed = *seed;
        return seed.has_value();
    }
    if (option == "--islands") {
        return set_word(r.line.options.world_start.ignore_random_table, v, {"original", "seed"});
    }
    if (option == "--join") return set_join(r, v);
    if (option == "--port") return set_number(r.port, v, 1, 65535);
    if (option == "--password") return (r.password = v, true);

    sim::WorldSettings& w = r.world;
    // Stays empty when none of the world options below matches, which tells the caller that the
    // option is unknown.
    std::optional<bool> good;
    if (option == "--world") {
        const auto sides = two_sides(v, 200, 4000);
        if (sides) {
            // The lower bound of 200 rules out negative sides, so the casts to unsigned keep the
            // values.
            w.width = static_cast<std::uint32_t>(sides->first);
            w.height = static_cast<std::uint32_t>(sides->second);
        }
        good = sides.has_value();
    } else if (option == "--players") {
        good = set_number(w.players, v, 1, 12);
    } else if (option == "--island-count") {
        good = set_word(w.islands, v, {"none", "few", "normal", "many"});
    } else if (option == "--villages") {
        good = set_word(w.villages, v, {"none", "few", "normal", "many"});
    } else if (option == "--volcano-islands") {
        good = set_word(w.volcano_islands, v, {"none", "few", "normal", "many"});
    } else if (option == "--island-sizes") {
        good = set_word(w.island_sizes, v, {"small", "mixed", "large"});
    } else if (option == "--gold-islands") {
        // "auto" is stored as 0. A typed number starts at 1, so the two cannot be mixed up, and a
        // typed 0 is refused.
        good = v == "auto" ? (w.gold_islands = 0, true) : set_number(w.gold_islands, v, 1, 250);
    } else if (option == "--starts") {
        good = set_word(w.starts_together, v, {"spread", "together"});
    } else if (option == "--island-shapes") {
        good = set_word(w.island_shapes, v, {"templates", "mixed", "own"});
    } else if (option == "--island-preset") {
        good = set_island_preset(w, v);
    } else if (const auto key = landscape_key(option)) {
        // After the four options above, so "--island-preset" is no key.
        good = sim::set_landscape(w.landscape, *key, v);
    }
    // Tests whether an option matched, not whether its value was good; a bad value ends the
    // reading anyway. One world option is enough to ask for an own world, so "--players 4" without
    // --new-game fails in settle.
    if (good) r.own_world = true;
    return good;
}

// All errors of the command line share one kind, so only the message tells them apart.
hc::Error command_line_error(std::string message) {
    return hc::Error{hc::ErrorKind::damaged, std::move(message)};
}

// The message for the argument at `index`. It names the argument before only
// when that one was read as an option: a value before it could be a password.
hc::Error bad_argument(const char* const* argv, int index, const std::vector<bool>& read_as_option) {
    const std::string_view argument = argv[index];
    // With an index of at least 2 the argument before is never the program's own name at 0. An
    // argument that starts with "--" is more likely the next option after a forgotten value, so it
    // gets the second message. In "--password abc foo", "abc" was not read as an option, and the
    // message names only "foo".
    if (index >= 2 && read_as_option[static_cast<std::size_t>(index - 1)] && !starts_with(argument, "--")) {
        return command_line_error("bad value for " + std::string(argv[index - 1]) + ": " +
                                  std::string(argument));
    }
    return command_line_error("unknown option or missing value: " + std::string(argument));
}

hc::Result<CommandLine> settle(Reading& r) {
    CommandLine& line = r.line;
    ViewerOptions& options = line.options;
    // The world has to be in new_game before new_game is copied into the line below, and the same
    // holds for the name.
    if (r.own_world) {
        if (!r.new_game_asked) return command_line_error("an own world (--world ...) needs --new-game");
        r.new_game.own_world = r.world;
    }
    if (r.name) r.new_game.player_name = *r.name;
    if (r.new_game_asked) line.new_game = r.new_game;
    if (r.name) options.player_name = *r.name;
    if (r.host || r.join) {
        // With both --host and --join given, joining wins. When hosting, the join host is left
        // empty.
        options.multiplayer = ViewerOptions::Multiplayer{r.join, r.join ? r.join_host : std::string(), r.port,
                                                         r.name.value_or(std::string()), r.password};
        options.menu = false;
    } else if (!options.panel) {
        options.menu = false;
    } else {
        // With a panel and no multiplayer, the menu opens unless a game was named or a new one
        // asked for; --menu opens it even then. "--load FILE" alone starts in the game, "--load
        // FILE --menu" in the menu.
        options.menu = r.menu_asked || (!r.game_named && !r.new_game_asked);
    }
    if (options.editor) {
        // Reads options.multiplayer, so this must come after the block that fills it.
        if (r.game_named || r.new_game_asked || !options.panel || options.multiplayer) {
            return command_line_error(
                "--editor opens its own file: not with a game, --no-panel or multiplayer");
        }
        // Overrides the choice made above: the editor starts with the menu flag set.
        options.menu = true;
    }
    // A run with a set number of frames is scripted, and a message box would leave it waiting for
    // someone to close it.
    if (options.frames != 0) line.dialogs = false;
    // `line` is a reference into the reading, so without the move it would be copied. The reading
    // must not be used after this.
    return std::move(line);
}

}  // namespace

hc::Result<CommandLine> parse_command_line(int argc, const char* const* argv) {
    Reading r;
    // Marks the arguments that were read as options, as opposed to values, for bad_argument. It
    // has one place for each argument, the program's name included, and is empty when argc is not
    // positive.
    std::vector<bool> read_as_option(argc > 0 ? static_cast<std::size_t>(argc) : 0, false);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Switches are tried first because they take no value; otherwise the argument after one
        // would be swallowed.
        if (apply_switch(r, argument)) {
            read_as_option[static_cast<std::size_t>(i)] = true;
            // An editor file is taken unless the next argument looks like an option.
            if (argument == "--editor" && i + 1 < argc) {
                const std::string_view next = argv[i + 1];
                if (next.size() < 2 || !starts_with(next, "--")) {
                    r.line.editor_file = std::string(next);
                    ++i;
                }
            }
            continue;
        }
        // The options left all need a value, so the last argument cannot be one of them.
        if (i + 1 >= argc) return bad_argument(argv, i, read_as_option);
        const std::string_view value = argv[i + 1];
        std::optional<bool> good = apply_game_option(r, argument, value);
        if (!good) good = apply_new_game_option(r, argument, value);
        if (!good) return bad_argument(argv, i, read_as_option);
        // Must be set before a bad value is reported: with `i` then moved on to the value,
        // bad_argument finds the option just before it. "--zoom 7" gives "bad value for --zoom:
        // 7".
        read_as_option[static_cast<std::size_t>(i)] = true;
        ++i;
        if (!*good) return bad_argument(argv, i, read_as_option);
    }
    return settle(r);
}

// An empty text is good and adds nothing. On a bad entry the events before it are already in
// `out`, so a caller that goes on after false has to clear them.
bool parse_input(std::string_view events, std::vector<Input>& out) {
    if (events.empty()) return true;
    // One closing ";" is allowed. Without this step split would give an empty last entry, which
    // read_event refuses: "key 65@10;" is one event, while "key 65@10;;" fails.
    if (events.back() == ';') events.remove_suffix(1);
    for (const std::string_view entry : split(events, ';')) {
        auto event = read_event(entry);
        if (!event) return false;
        out.push_back(*std::move(event));
    }
    return true;
}

}  // namespace tavro::app

namespace tavro::app {

// clang-format off
const std::string_view kUsage = R"(usage: tavrolan [--game-dir DIR] [--scenario FILE | --savegame NAME | --load FILE] [--size WxH]
                [--zoom 0|1|2] [--frames N]
                [--owners] [--original-sheets] [--original-flags] [--original-data] [--refund MODE]
                [--droughts MODE] [--volcanoes MODE] [--plagues MODE] [--fires MODE]
                [--pirates MODE] [--pirate-nests MODE] [--reveal MODE] [--reveal-resources MODE]
                [--ore-veins MODE] [--bread MODE] [--computers MODE] [--ai MODE]
                [--new-game DIFFICULTY [--layout 0-2] [--name NAME] [--colour 0-3]] [--seed N]
                [--islands original|seed]
                [--world WxH] [--players 1-12] [--island-count C] [--island-sizes S] [--villages C]
                [--volcano-islands C] [--gold-islands auto|N] [--starts spread|together]
                [--island-shapes templates|mixed|own] [--island-preset P] [--island-land PERCENT]
                [--island-min N] [--island-max N] [--island-spread S] [--island-gap G] [--island-coast C]
                [--island-outline O] [--island-forest F] [--island-mountains M]
                [--island-lakes L] [--island-veins V]
                [--screenshot out.png] [--no-sound] [--no-music] [--no-panel] [--no-videos] [--intro]
                [--video N] [--message ID] [--input EVENTS] [--select ISLAND,X,Y|ship:N]
                [--host [--port N] | --join HOST[:PORT]] [--name NAME] [--editor [FILE]]
  --game-dir DIR     the folder of the installed Halvoria; without it HALVORIA_DIR, the folder
                     remembered in settings.cfg and the usual places are tried, then you are asked
  --scenario FILE    open a scenario of the installation (default "Szenes/Das Atoll.szs")
  --savegame NAME    open a savegame of the installation by its name in Game.dat
  --load FILE        open a savegame of Tavrolan (.tavro) or a file of the original by its path
  --menu             start in the main menu (the start when no game is named)
  --size WxH         the window's size in pixels, each side at most 16384
  --zoom 0|1|2       the zoom level at the start
  --frames N         quit by itself after N frames (for scripts: no dialogs, a fixed clock)
  --screenshot FILE  save a picture of the last frame as PNG
  --save FILE        save the game when the game ends (".gam" for the original's format)
  --owners           show who owns the land from the start (Ctrl+O)
  --original-sheets  no figures at the smallest zoom level, as the original
  --original-flags   the original's flag pictures instead of flags in the players' colours
  --original-data    the original's data without Tavrolan's corrections
  --no-panel         the map alone, without the panel and the status line
  --no-sound         no effects and voice messages
  --no-music         no music
  --no-videos        no videos of messages, victory, defeat and pause
  --intro            the two logos and the intro first
  --video N          show the installation's video VideoSmk/N.smk (or N.bk2) first
  --message ID       show the message with this id at the start
  --original-mouse   the original's mouse: orders with the left button, the right one cancels
  --no-confirm       no questions before scuttling, disbanding and declaring war
  --no-dialogs       no message boxes and no question for the game folder
  --keys FILE        the key settings file (default keys.cfg in the user data folder)
  --language CODE    the language of Tavrolan's own texts, such as en or de
  --input EVENTS     scripted input: move X,Y@F;down X,Y@F;up X,Y@F;key K@F (F the frame);
                     also rdown and rup for the right button, wheel X,Y,N@F, down+shift X,Y@F
                     (+ctrl, +shift, +alt on the buttons and after K) and text T@F
  --select ISLAND,X,Y|ship:N|unit:N
                     select the building at X,Y of the island, the ship N or the unit N
  --editor [FILE]    start in the map editor, with the file if one is named
  --refund MODE      none, partial, partial:PERCENT (1 to 100, default 50) or full: money back
                     for demolished buildings
  --droughts MODE    game, off, rare, normal or frequent
  --volcanoes MODE   game, off, on or rare
  --plagues MODE     original, rare or off
  --fires MODE       original, rare or off
  --pirates MODE     game, off or on
  --pirate-nests MODE
                     one, or per4 (one for every four players)
  --reveal MODE      none, original (a town is shown once founded) or all
  --reveal-resources MODE
                     original, or all (every deposit shown from the start)
  --ore-veins MODE   game, finite (also original) or endless
  --bread MODE       original or revised
  --computers MODE   game, off or on
  --ai MODE          tavrolan (computer players without the original's bugs), classic (the original's)
  --new-game DIFFICULTY
                     a new endless game of difficulty 0 (easy) to 3
  --layout 0-2       which of the three maps of the endless game (default: from the seed)
  --name NAME        your name as a player
  --colour 0-3       your colour in the new game
  --seed N           the seed of the new world, 0 to 18446744073709551615
  --islands original|seed
                     the islands of one of the endless game's worlds, or all of them from the seed
  --world WxH        an own world of W x H tiles, each 200 to 4000 (needs --new-game)
  --players 1-12     the players of the own world
  --island-count C   none, few, normal or many islands
  --villages C       none, few, normal or many native villages
  --volcano-islands C
                     none, few, normal or many volcano islands
  --island-sizes S   small, mixed or large islands
  --gold-islands auto|N
                     auto, or the number of islands with gold, 1 to 250
  --starts spread|together
                     where the players start
  --island-shapes templates|mixed|own
                     the original's island templates, own shapes, or both
  --island-preset P  own shapes of a preset: varied, archipelago, continents, giants or even
  --island-land PERCENT
                     own shapes: the share of land, 5 to 45 percent
  --island-min N     own shapes: the smallest island side, 16 to 1000 tiles
  --island-max N     own shapes: the largest island side, 16 to 1000 tiles
  --island-spread S  own shapes: even, mixed or giants
  --island-gap G     own shapes: narrow, normal or wide water between islands
  --island-coast C   own shapes: smooth, natural or rugged coasts
  --island-outline O own shapes: round, long or branched islands
  --island-forest F  own shapes: little, normal or much forest
  --island-mountains M
                     own shapes: mountains, 0 to 300 percent of the usual
  --island-lakes L   own shapes: lakes, 0 to 300 percent of the usual
  --island-veins V   own shapes: ore veins, 0 to 300 percent of the usual
  --host             host a multiplayer game of the game named (UDP port 17190, --port N); others join
  --join HOST[:PORT] join the multiplayer game of that host
  --port N           the UDP port to host on, 1 to 65535
  --password TEXT    the password of the game to host or join

Keys (docs/architecture/0010-controls-and-interface.md):
  W A S D, arrows    scroll the map               Q, E               rotate the view
  PageUp, PageDown   zoom in, zoom out            Space              to the latest message
  F3                 pause                        +, -               game speed up, down
  F5, F9             quick save, quick load       F12, PrintScreen   screenshot
  F1                 key help                     F10                game menu
  F11, Alt+Return    window or full screen        Ctrl++, Ctrl+-     map scale
  B, K               build, military panel        I, O               info, options panel
  F2, Tab            goods balance                Return             chat
  L, Shift+L         ships, cities                V                  diplomacy
  left mouse         select, frame to select      right mouse        move, attack, trade
  Ctrl+1 ... Ctrl+0  store a group                Shift+1 ... 0      add to a group
  1 ... 0            recall a group               Alt+1 ... Alt+4    select a kind of soldier
  . ,                next idle ship, unit         Home, N            the selection, next city
  F, H, G, P         attack, stop, hold, patrol   C, Shift+C         formation, scatter
  X, T, R, Y         explore, trade, route, flag  Delete             disband, demolish
  R, Shift+R         rotate the building          Ctrl+C, U          copy, blueprints
  Escape             back                         Ctrl+Q             quit
)";
// clang-format on

}  // namespace tavro::app
