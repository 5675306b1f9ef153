/*
 * Reads and writes the settings as lines of the form key = value, and makes the player's id and
 * turns it into text and back. parse_settings() starts from a copy of the defaults and lets
 * recognised lines change it, so a missing key keeps its default. write_settings() writes the same
 * keys, with prefixes that lead the display and setup lines back to their readers, so a renamed
 * key has to change on both sides. set_setting_line() instead changes one key in an existing text
 * and keeps the lines of the others.
 */
#include "app/startup/app_settings.h"

#include <algorithm>
#include <array>
#include <random>

#include "app/startup/config_text.h"
#include "app/startup/setup_lines.h"
#include "app/startup/typed_names.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

AppSettings::AppSettings(const AppSettings& other) = default;
AppSettings::AppSettings(AppSettings&& other) noexcept = default;
AppSettings& AppSettings::operator=(const AppSettings& other) = default;
AppSettings& AppSettings::operator=(AppSettings&& other) noexcept = default;
AppSettings::~AppSettings() = default;

namespace {

using config_text::read_switch;
using config_text::switch_word;
using config_text::trim_blanks;

// Works on its own copy of the current value, so whatever read_switch() does not change comes back
// as it was.
bool flag(std::string_view text, bool current) {
    read_switch(text, current);
    return current;
}

std::string flags_text(const std::array<bool, 9>& switches) {
    std::string text;
    for (std::size_t i = 0; i < switches.size(); ++i) {
        if (i != 0) text.push_back(' ');
        text.push_back(switches[i] ? '1' : '0');
    }
    return text;
}

// Each "0" or "1" sets the next switch; other characters are passed over.
void read_flags(std::string_view text, std::array<bool, 9>& switches) {
    std::size_t next = 0;
    for (const char c : text) {
        if (next == switches.size()) break;
        if (c == '0' || c == '1') switches[next++] = c == '1';
    }
}

// Text that is no whole number leaves the value alone, while a number out of range is moved to the
// nearest limit: with -10000 to 0, a 50 becomes 0.
void read_number(std::string_view text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    if (const auto number = config_text::whole_integer(text)) value = std::clamp(*number, low, high);
}

// A line feed inside a value would end its line early, and the rest would be read back as a line
// of its own.
bool holds_line_feed(std::string_view text) {
    return text.find('\n') != std::string_view::npos;
}

struct Writer {
    std::string text;

    void comment(std::string_view line) { text.append(line).push_back('\n'); }
    void line(std::string_view key, std::string_view value) {
        text.append(key).append(" = ").append(value).push_back('\n');
    }
    // The temporary string lives until the inner call has copied it, so the view handed over stays
    // valid.
    void line(std::string_view key, std::int64_t value) { line(key, std::to_string(value)); }
};

}  // namespace

AppSettings parse_settings(std::string_view text, const AppSettings& defaults) {
    AppSettings settings = defaults;
    audio::AudioSettings& audio = settings.audio;
    // Tells whether the text has named a song yet. The first one replaces the list of the
    // defaults, the later ones add to it; a text without such lines keeps the defaults' list.
    bool songs_listed = false;
    std::string_view rest = halvkit::core::skip_utf8_bom(text);
    std::string_view raw;
    while (config_text::next_line(rest, raw)) {
        const std::string_view line = trim_blanks(raw);
        if (line.empty() || line.front() == '#') continue;
        // Only the first equals sign divides the line, so a value such as a folder name may
        // contain more of them.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim_blanks(line.substr(0, equals));
        const std::string_view value = trim_blanks(line.substr(equals + 1));
        if (key.empty()) continue;

        if (key == "music") {
            audio.music = flag(value, audio.music);
        } else if (key == "effects") {
            audio.effects = flag(value, audio.effects);
        } else if (key == "random_music") {
            audio.random_music = flag(value, audio.random_music);
        } else if (key == "mission_window") {
            settings.mission_window = flag(value, settings.mission_window);
        } else if (key == "data_fixes") {
            settings.data_fixes = flag(value, settings.data_fixes);
        } else if (key == "music_volume") {
            read_number(value, -10000, 0, audio.music_volume);
        } else if (key == "effect_volume") {
            read_number(value, -10000, 0, audio.effect_volume);
        } else if (key == "tutorial_chapter") {
            // read_number() works on a 32-bit number, so the smaller field takes a detour through
            // a local one. The clamp to 0 to 4 makes the cast back lossless.
            std::int32_t chapter = settings.tutorial_chapter;
            read_number(value, 0, 4, chapter);
            settings.tutorial_chapter = static_cast<std::uint8_t>(chapter);
        } else if (key == "sea_creatures_every") {
            read_number(value, 0, 3600, settings.sea_creatures_every);
        } else if (key == "speech") {
            read_flags(value, audio.speech);
        } else if (key == "video") {
            read_flags(value, audio.video);
        } else if (key == "language") {
            // Kept as written; only codes that can name a catalogue are taken.
            if (value.empty()) {
                // An empty value goes back to automatic choice, while a value that is no language
                // code leaves the setting as it was.
                settings.language = "auto";
            } else if (ui::is_language_code(value)) {
                settings.language = std::string(value);
            }
        } else if (key == "game_folder") {
            settings.game_folder = std::string(value);
        } else if (key == "skipped_update") {
            settings.skipped_update = std::string(value);
        } else if (key == "player_name") {
            settings.player_name = from_file(value);
        } else if (key == "player_id") {
            // Text that is not a valid id keeps the earlier one, so a damaged line does not set it
            // to 0.
            if (const auto id = parse_player_id(value)) settings.player_id = *id;
        } else if (key == "update_check") {
            if (value == "ask") {
                settings.update_check = 0;
            } else if (!value.empty()) {
                // 0 means ask, 1 on and 2 off, as write_settings() has it. An empty value changes
                // nothing, and a word that read_switch() does not take as on counts as off.
                settings.update_check = flag(value, false) ? 1 : 2;
            }
        } else if (key == "disabled_song") {
            if (!songs_listed) audio.disabled_songs.clear();
            songs_listed = true;
            audio.disabled_songs.emplace_back(value);
        } else if (key == "remembered_host") {
            // At most eight hosts are kept, counting those of the defaults; the ones after that
            // are dropped, so the earliest in the text stay.
            if (!value.empty() && settings.remembered_hosts.size() < 8) {
                settings.remembered_hosts.push_back(from_file(value));
            }
        } else if (key == "disabled_mod") {
            auto& mods = settings.disabled_mods;
            // A package named twice is listed once, also when the defaults already name it.
            if (!value.empty() && std::find(mods.begin(), mods.end(), value) == mods.end())
                mods.emplace_back(value);
        } else if (key.starts_with("display.")) {
            // The number cut off has to equal the length of the prefix tested above it: 8 for
            // "display." and "endless.", 9 for "scenario.", 12 for "multiplayer.". The three
            // setups share one reader and differ only in the object it fills.
            read_display_line(settings.display, key.substr(8), value);
        } else if (key.starts_with("endless.")) {
            read_setup_line(settings.endless_setup, key.substr(8), value);
        } else if (key.starts_with("scenario.")) {
            read_setup_line(settings.scenario_setup, key.substr(9), value);
        } else if (key.starts_with("multiplayer.")) {
            read_setup_line(settings.multiplayer_setup, key.substr(12), value);
        }
    }
    // A scenario brings its own goals; the setup never keeps any.
    settings.scenario_setup.rules.victory = sim::VictoryConditions{};
    return settings;
}

// Builds the whole text in memory. Optional values that are empty are left out, and texts with a
// line feed are skipped, so each line written holds one setting.
std::string write_settings(const AppSettings& settings) {
    const audio::AudioSettings& audio = settings.audio;
    Writer out;
    out.comment("# Tavrolan: settings (written by the game, UTF-8)");
    out.line("music", switch_word(audio.music));
    out.line("effects", switch_word(audio.effects));
    out.line("random_music", switch_word(audio.random_music));
    out.line("music_volume", audio.music_volume);
    out.line("effect_volume", audio.effect_volume);
    out.line("speech", flags_text(audio.speech));
    out.line("video", flags_text(audio.video));
    for (const std::string& song : audio.disabled_songs) {
        // One line for each song under the same key, which parse_settings() gathers into a list
        // again.
        if (!holds_line_feed(song)) out.line("disabled_song", song);
    }
    out.line("mission_window", switch_word(settings.mission_window));
    out.comment("# Language of Tavrolan's own texts: auto (as the installation), en, de, ...");
    if (!holds_line_feed(settings.language)) out.line("language", settings.language);
    if (!settings.game_folder.empty() && !holds_line_feed(settings.game_folder)) {
        out.comment("# The Halvoria installation chosen at the start");
        out.line("game_folder", settings.game_folder);
    }
    out.line("tutorial_chapter", settings.tutorial_chapter);
    out.comment(
        "# Whales, dolphins, krakens: on average one per screen of sea every this many seconds (original 5, "
        "0 = "
        "off)");
    out.line("sea_creatures_every", settings.sea_creatures_every);
    out.comment("# Corrections of the original's data (D-001, D-002, D-012, D-014); off: the data as it is");
    out.line("data_fixes", switch_word(settings.data_fixes));
    out.comment(
        "# Look for a new release of Tavrolan at every start: on, off, ask (asked once in the main menu)");
    out.line("update_check", settings.update_check == 0 ? "ask" : settings.update_check == 1 ? "on" : "off");
    if (!settings.skipped_update.empty() && !holds_line_feed(settings.skipped_update)) {
        out.line("skipped_update", settings.skipped_update);
    }
    // The name is cleaned and converted from Windows-1252 to UTF-8 before the test, so one of
    // which nothing remains gets no line.
    if (const std::string name = halvkit::core::cp1252_to_utf8(clean_name(settings.player_name));
        !name.empty()) {
        out.line("player_name", name);
    }
    // An id of 0 means the player has none yet; parse_player_id() would refuse it anyway.
    if (settings.player_id != 0) {
        out.comment("# Knows this player again in multiplayer games and their savegames (random, keep it)");
        out.line("player_id", player_id_text(settings.player_id));
    }
    for (const std::string& host : settings.remembered_hosts) {
        if (const std::string entry = halvkit::core::cp1252_to_utf8(clean_name(host)); !entry.empty()) {
            out.line("remembered_host", entry);
        }
    }
    if (!settings.disabled_mods.empty()) {
        out.comment("# Packages of the mods folder turned off in the menu \"Mods\"");
        for (const std::string& mod : settings.disabled_mods) {
            if (!holds_line_feed(mod)) out.line("disabled_mod", mod);
        }
    }
    out.text.append(write_display(settings.display));
    out.comment("# The last settings of the start dialog of the endless game");
    out.text.append(write_setup(settings.endless_setup, "endless."));
    out.comment("# The last rules chosen for a scenario");
    out.text.append(write_setup(settings.scenario_setup, "scenario."));
    out.comment("# The last settings a host chose for a multiplayer game");
    out.text.append(write_setup(settings.multiplayer_setup, "multiplayer."));
    // A member of a local object is not moved by a plain return, so the move spares a copy of the
    // whole text.
    return std::move(out.text);
}

// Replaces the first line with this key, drops later lines with the same key and adds the line at
// the end when there was none. Setting music to off in "music = on", "# x", "music = on" gives
// "music = off", "# x". The key has to come without blanks around it, since only the key found in
// the text is trimmed.
std::string set_setting_line(std::string_view text, std::string_view key, std::string_view value) {
    // Such a key or value would add lines of its own, so the text comes back unchanged.
    if (holds_line_feed(key) || holds_line_feed(value)) return std::string(text);
    std::string new_line;
    new_line.append(key).append(" = ").append(value).push_back('\n');
    std::string result;
    // The extra character is for the line feed that a last line without one gains.
    result.reserve(text.size() + new_line.size() + 1);
    bool replaced = false;
    std::string_view rest = text;
    std::string_view line;
    while (config_text::next_line(rest, line)) {
        const std::string_view trimmed = trim_blanks(line);
        const auto equals = trimmed.find('=');
        // Comment lines never match, so a setting that is commented out stays as it is and does
        // not count as the one to replace.
        const bool matches = !trimmed.empty() && trimmed.front() != '#' && equals != std::string_view::npos &&
                             trim_blanks(trimmed.substr(0, equals)) == key;
        if (!matches) {
            result.append(line).push_back('\n');
        } else if (!replaced) {
            result.append(new_line);
            replaced = true;
        }
    }
    if (!replaced) result.append(new_line);
    return result;
}

std::uint64_t new_player_id() {
    std::random_device device("/dev/urandom");
    std::uint64_t id = 0;
    // 0 is kept for players without an id, so a draw of 0 is repeated.
    while (id == 0) {
        const std::uint64_t high = device();
        const std::uint64_t low = device();
        // The device gives 32 bits a call, so two draws make up the 64 bits.
        id = (high << 32) | (low & 0xFFFFFFFFu);
    }
    return id;
}

// Gives exactly 16 lower-case digits with leading zeros, which parse_player_id() reads back: 255
// becomes fourteen zeros and "ff".
std::string player_id_text(std::uint64_t id) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text(16, '0');
    // Takes four bits at a time from the low end and fills the text from its last place forwards.
    for (std::size_t i = 0; i < 16; ++i) text[15 - i] = kDigits[(id >> (4 * i)) & 0xF];
    return text;
}

// Accepts 1 to 16 hexadecimal digits in either case and nothing else, not even blanks. The limit
// of 16 keeps the shift from pushing digits out of the 64 bits.
std::optional<std::uint64_t> parse_player_id(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t id = 0;
    for (const char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // The digits read so far move up by one place: "ff" gives 15, then 15 * 16 + 15 = 255.
        id = (id << 4) | digit;
    }
    if (id == 0) return std::nullopt;
    return id;
}

}  // namespace tavro::app
