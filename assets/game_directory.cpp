/*
 * Opens an installation, picks its language folder and turns the names in the game's tables into
 * paths on disk. `open` checks the key files first, then fills the root, the language folder, the
 * texts and the user folder; `resolve` searches the folders in a fixed order and ends with
 * scenario names looked up in the texts. `choose_language` may change the language folder later,
 * which alters both where `resolve` looks first and which language the texts are read in. The
 * candidate functions only collect folders by name; whether one holds an installation is for
 * `missing_file` or `open` to decide.
 */
#include "assets/game_directory.h"

#include <algorithm>
#include <system_error>

#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/core/folder_listings.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::assets {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Checked in this order, so the first one absent is the name that ends up in the error of `open`.
constexpr std::string_view kKeyFiles[] = {"haeuser.cod", "figuren.cod", "toolgfx/stadtfld.col",
                                          "gfx/stadtfld.bsh"};
constexpr std::string_view kArchive = "hve/h1ve0.rda";
constexpr std::string_view kKeepsakeFolder = "Documents/Halvoria Keepsake Release";
constexpr std::string_view kBlanks = " \t\r\n";

// The result is a view into `text` and must not outlive it. Text made only of blanks gives an
// empty view; past that test a last non-blank character must exist.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The entries of a folder that are folders, symbolic links followed, in the
// order the file system gives. Entries that cannot be examined are left out;
// a listing error ends the list with what was found.
std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // The error-code forms of the constructor, the type test and the increment make a missing or
    // unreadable folder give an empty or shortened list instead of an exception. The candidate
    // searches rely on this, as they pass folders that may not exist.
    fs::directory_iterator it(folder, ec);
    if (ec) return found;
    while (it != fs::directory_iterator()) {
        std::error_code type_ec;
        if (it->is_directory(type_ec) && !type_ec) found.push_back(it->path());
        it.increment(ec);
        if (ec) break;
    }
    return found;
}

// The file system promises no order; sorting keeps choices such as the first language or the first
// user the same from run to run.
std::vector<fs::path> sorted_subfolders(const fs::path& folder) {
    std::vector<fs::path> found = subfolders(folder);
    std::sort(found.begin(), found.end());
    return found;
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && !ec;
}

// The language of the environment's locale variables, or empty.
std::string environment_language() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = hc::environment_variable(name);
        if (!value) continue;
        // A list such as "de:en" counts only up to its first colon, giving "de"; without a colon
        // `find` returns npos and the whole value is used. "C.UTF-8" is cut to "c" and passed
        // over, so the next variable gets its turn.
        const std::string language = primary_language(std::string_view(*value).substr(0, value->find(':')));
        if (!language.empty() && language != "c" && language != "posix") return language;
    }
    return {};
}

// The folders resolve lists, kept for the process while each stays the
// same: a world's plan asks for native variants the installation may lack
// for each of its islands, and every start asks again.
hc::FolderListings& kept_listings() {
    // Created on the first call and shared by all GameDirectory objects of the process.
    static hc::FolderListings listings;
    return listings;
}

// The "drive_c" folder that holds the installation, walking up from it.
std::optional<fs::path> windows_drive_above(const fs::path& folder) {
    std::error_code ec;
    // The root may be relative and run out of parents before the drive folder, so the walk starts
    // from the absolute path. It ends at the file system's root, where `relative_path` is empty.
    fs::path current = fs::absolute(folder, ec);
    if (ec) return std::nullopt;
    while (!current.relative_path().empty()) {
        if (hc::ascii_lowered(hc::path_to_utf8(current.filename())) == "drive_c") return current;
        current = current.parent_path();
    }
    return std::nullopt;
}

std::optional<fs::path> find_keepsake_folder(const fs::path& folder) {
    const auto drive = windows_drive_above(folder);
    if (!drive) return std::nullopt;
    const auto users = hc::find_case_insensitive(*drive, "users");
    if (!users) return std::nullopt;
    // With several users in the prefix, the first in sorted order who has the folder wins.
    for (const fs::path& user : sorted_subfolders(*users)) {
        if (auto found = hc::find_case_insensitive(user, kKeepsakeFolder)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::string primary_language(std::string_view text) {
    return hc::ascii_lowered(text.substr(0, text.find_first_of("-.@_")));
}

std::optional<std::string> GameDirectory::missing_file(const fs::path& folder) {
    for (std::string_view name : kKeyFiles) {
        if (!hc::find_case_insensitive(folder, name)) return std::string(name);
    }
    return std::nullopt;
}

hc::Result<GameDirectory> GameDirectory::open(const fs::path& folder) {
    if (const auto missing = missing_file(folder)) {
        return hc::Error{hc::ErrorKind::not_found,
                         hc::path_to_utf8(folder) + " does not look like an Halvoria installation (missing " +
                             *missing + ")"};
    }
    GameDirectory directory;
    directory.root = folder;
    // An empty wish matches no folder name and is skipped as a candidate, so the environment's
    // language decides, then English, then the first folder. The path stays empty only when "Loca"
    // is absent or has no subfolders.
    directory.language_path = language_folder(folder, "").value_or(fs::path());
    if (const auto archive = hc::find_case_insensitive(folder, kArchive)) {
        // The old edition's files are complete without these texts, so a
        // damaged archive only costs the re-released edition's names.
        auto loaded = KeepsakeTexts::load(*archive);
        if (loaded.ok()) {
            directory.texts = std::make_shared<const KeepsakeTexts>(std::move(loaded).value());
        }
        // Searched whenever the archive exists, even if its texts could not be loaded.
        directory.keepsake_path = find_keepsake_folder(folder).value_or(fs::path());
    }
    return directory;
}

hc::Result<GameDirectory> GameDirectory::from_environment() {
    const auto folder = environment_path("HALVORIA_DIR");
    if (folder && !folder->empty()) return open(*folder);
    return hc::Error{hc::ErrorKind::not_found, "environment variable HALVORIA_DIR is not set"};
}

std::optional<fs::path> GameDirectory::language_folder(const fs::path& folder, std::string_view wish) {
    const auto loca = hc::find_case_insensitive(folder, "Loca");
    if (!loca) return std::nullopt;
    const std::vector<fs::path> languages = sorted_subfolders(*loca);
    if (languages.empty()) return std::nullopt;

    const std::string whole_wish = hc::ascii_lowered(wish);
    // A full match goes first so that a region is respected: with "en-GB" and "en-US" present, the
    // wish "en-US" gets its own folder, while the shortened comparison below would stop at
    // "en-GB".
    for (const fs::path& language : languages) {
        if (hc::ascii_lowered(hc::path_to_utf8(language.filename())) == whole_wish) return language;
    }
    for (const std::string& candidate : {primary_language(wish), environment_language(), std::string("en")}) {
        if (candidate.empty()) continue;
        for (const fs::path& language : languages) {
            if (primary_language(hc::path_to_utf8(language.filename())) == candidate) return language;
        }
    }
    return languages.front();
}

void GameDirectory::choose_language(std::string_view wish) {
    const std::string wished = primary_language(wish);
    // Without a language to ask for there is nothing to choose; a folder whose
    // name has an empty primary part must not be taken for it.
    if (wished.empty()) return;
    // `language_folder` falls back to other languages, so its answer is checked again: wishing
    // "fr" where only "de" and "en" exist returns one of those, and the current folder is then
    // kept.
    const auto found = language_folder(root, wish);
    if (found && primary_language(hc::path_to_utf8(found->filename())) == wished) {
        language_path = *found;
    } else if (!language_path.empty() && wished == "en") {
        // With no language folder, `resolve` starts at the root and `text_language` reports "en"
        // if the texts are loaded, else nothing.
        language_path.clear();
    }
}

std::string GameDirectory::text_language() const {
    if (!language_path.empty()) return primary_language(hc::path_to_utf8(language_path.filename()));
    if (texts) return "en";
    return {};
}

std::optional<fs::path> GameDirectory::resolve(std::string_view name) const {
    const auto find = [&](const fs::path& folder) { return kept_listings().find(folder, name); };
    // The language folder comes first so that a translated file hides the one of the same name in
    // the root.
    if (!language_path.empty()) {
        if (auto found = find(language_path)) return found;
    }
    if (auto found = find(root)) return found;
    if (!keepsake_path.empty()) {
        if (auto found = find(keepsake_path)) return found;
    }
    return resolve_named_scenario(name);
}

std::optional<fs::path> GameDirectory::resolve_named_scenario(std::string_view name) const {
    if (!texts) return std::nullopt;
    const std::size_t slash = name.find_last_of("/\\");
    // The only slash must follow the six letters of "szenes"; "Szenes/a/b.szs" has its last slash
    // at 8 and is refused.
    if (slash == std::string_view::npos || slash != 6 || hc::ascii_lowered(name.substr(0, 6)) != "szenes")
        return std::nullopt;
    const std::string_view file = name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view stem = file.substr(0, dot);
    const std::string_view extension = file.substr(dot);
    // Walks back over the trailing digits: "Sturm12.szs" has the stem "Sturm12", the walk stops at
    // 5, and the parts are "Sturm" and "12". If the texts give number 40 for "Sturm", the
    // candidate is "Szenes/[[40]]12.szs".
    std::size_t digits_start = stem.size();
    while (digits_start > 0 && stem[digits_start - 1] >= '0' && stem[digits_start - 1] <= '9') --digits_start;
    const std::string_view scenario = stem.substr(0, digits_start);
    const std::string_view digits = stem.substr(digits_start);
    // One name can belong to several numbers, so each is tried until a file exists under the root.
    for (const std::int32_t number : texts->find_all(scenario, text_language())) {
        const std::string candidate =
            "Szenes/[[" + std::to_string(number) + "]]" + std::string(digits) + std::string(extension);
        if (auto found = hc::find_case_insensitive(root, candidate)) return found;
    }
    return std::nullopt;
}

std::string GameDirectory::expand(std::string_view text) const {
    if (!texts || text.find("[[") == std::string_view::npos) return std::string(text);
    // The texts work in UTF-8, so the Windows-1252 input is converted on the way in and back on
    // the way out.
    return hc::utf8_to_cp1252(texts->expand(hc::cp1252_to_utf8(text), text_language()));
}

std::string GameDirectory::clean_path_text(std::string_view text) {
    std::string_view t = trimmed(text);
    // Each end is tested by itself, so a lone quote is removed too, and the emptiness tests cover
    // text that is a single quote. Blanks inside the quotes go with the second trim.
    if (!t.empty() && t.front() == '"') t.remove_prefix(1);
    if (!t.empty() && t.back() == '"') t.remove_suffix(1);
    return std::string(trimmed(t));
}

std::optional<fs::path> environment_path(const char* name) {
    const auto value = hc::environment_variable(name);
    if (!value) return std::nullopt;
    const std::string cleaned = GameDirectory::clean_path_text(*value);
    if (cleaned.empty()) return std::nullopt;
    return hc::path_from_utf8(cleaned);
}

std::vector<fs::path> GameDirectory::folders_named_1719(const fs::path& folder) {
    std::vector<fs::path> found;
    for (fs::path& sub : subfolders(folder)) {
        if (hc::path_to_utf8(sub.filename()).find("1719") != std::string::npos)
            found.push_back(std::move(sub));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Appends in sorted order and skips paths already listed, so a folder reached by two searches
// keeps its earlier, preferred place.
void add_named_below(std::vector<fs::path>& list, const fs::path& folder) {
    for (fs::path& path : GameDirectory::folders_named_1719(folder)) {
        if (path.empty() || !is_folder(path)) continue;
        if (std::find(list.begin(), list.end(), path) != list.end()) continue;
        list.push_back(std::move(path));
    }
}

// Goes from the narrow launcher folders to the program folder itself and last to the top of the
// drive. A drive that does not exist adds nothing.
void add_windows_drive(std::vector<fs::path>& list, const fs::path& drive) {
    add_named_below(list, drive / "GOG Games");
    for (const char* program_files : {"Program Files (x86)", "Program Files"}) {
        const fs::path p = drive / program_files;
        add_named_below(list, p / "GOG Galaxy" / "Games");
        add_named_below(list, p / "GOG Games");
        add_named_below(list, p / "Quorvane" / "Quorvane Game Launcher" / "games");
        add_named_below(list, p / "Dawnpetal");
        add_named_below(list, p);
    }
    add_named_below(list, drive);
}

void add_prefixes_below(std::vector<fs::path>& list, const fs::path& folder) {
    for (const fs::path& prefix : subfolders(folder)) {
        add_windows_drive(list, prefix / "drive_c");
    }
}

std::vector<fs::path> GameDirectory::home_candidates(const fs::path& home) {
    std::vector<fs::path> list;
    add_named_below(list, home / "GOG Games");
    add_named_below(list, home / "Games" / "Heroic");
    add_named_below(list, home / "Games");
    add_named_below(list, home / "Applications");
    add_windows_drive(list, home / ".wine" / "drive_c");
    add_prefixes_below(list, home / "Library" / "Application Support" / "CrossOver" / "Bottles");
    add_prefixes_below(list, home / ".local" / "share" / "bottles" / "bottles");
    add_prefixes_below(
        list, home / ".var" / "app" / std::string(kBottlesFlatpakId) / "data" / "bottles" / "bottles");
    add_prefixes_below(list, home / "Games" / "Heroic" / "Prefixes");
    // Prefixes may lie one level further down, in "default", and `add_prefixes_below` looks at
    // direct subfolders only.
    add_prefixes_below(list, home / "Games" / "Heroic" / "Prefixes" / "default");
    for (const fs::path& games : subfolders(home / "Games")) {
        // "Heroic" is left out because its prefixes were searched above; any other subfolder of
        // "Games" is treated as a prefix itself.
        if (games.filename() != "Heroic") add_windows_drive(list, games / "drive_c");
    }
    return list;
}

std::vector<fs::path> GameDirectory::installation_candidates() {
    std::vector<fs::path> list;
    const auto home = environment_path("HOME");
    // Assigning is fine because the list is still empty; later additions must append.
    if (home && !home->empty()) list = home_candidates(*home);
    add_named_below(list, "/Applications");
    return list;
}

}  // namespace tavro::assets
