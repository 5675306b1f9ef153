/*
 * Turns one package's landscape text into presets on the list all packages share, and answers
 * lookups by full name and by title language. apply_landscapes_file takes each parsed table
 * through a name check, a starting landscape and then its keys, and appends the finished preset.
 * The same list serves the duplicate check and the search for "like", so a preset can build on
 * those appended before it but not on itself or on later ones.
 */
#include "sim/generation/package_landscape.h"

#include <algorithm>
#include <optional>

#include "assets/data_file_frame.h"
#include "assets/original_names.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::sim {

namespace {

namespace hc = halvkit::core;
namespace ta = tavro::assets;

using Landscape = WorldSettings::Landscape;

constexpr std::size_t kMostPresets = 32;  // of one package
// Counted after the conversion to Windows-1252, where a character takes one byte, and not on the
// UTF-8 text of the file.
constexpr std::size_t kMostTitleBytes = 64;

// What one file's reading needs besides the preset in hand.
struct PresetReading {
    std::string label;
    // The caller's list, held by reference: the const warn() can still append to it, and the
    // reading must not outlive it.
    std::vector<std::string>& warnings;

    void warn(const hc::DataEntry& entry, std::string_view message) const {
        warnings.push_back(ta::entry_prefix(label, entry) + std::string(message));
    }
};

// passed_over skips one table and goes on with the next; file_full ends the reading of the file.
enum class PresetDeclaration { taken, passed_over, file_full };

// The preset's name, whether its full name is free, and whether the file
// still has room.
PresetDeclaration check_preset_declaration(const hc::DataTable& table, const std::string& name,
                                           std::span<const PackageLandscape> presets, std::size_t taken,
                                           const PresetReading& reading) {
    if (!ta::check_entry_name(table, reading.label, "a preset's", reading.warnings))
        return PresetDeclaration::passed_over;
    if (find_package_landscape(presets, name) != nullptr) {
        ta::warn_declared_twice(table, reading.label, name, reading.warnings);
        return PresetDeclaration::passed_over;
    }
    // The room is tested last, so a misnamed or repeated table in a full file gets its own
    // warning, and only the next good one ends the reading. `taken` counts this file's presets,
    // not the shared list.
    if (taken >= kMostPresets) {
        reading.warnings.push_back(ta::table_prefix(reading.label, table) + "a package names at most " +
                                   std::to_string(kMostPresets) + " presets; the rest are passed over");
        return PresetDeclaration::file_full;
    }
    return PresetDeclaration::taken;
}

// The landscape a preset starts from: the one its "like" names, a built-in
// preset before a package one, else the default.
Landscape starting_landscape(const hc::DataTable& table, std::span<const PackageLandscape> presets,
                             const PresetReading& reading) {
    const auto like = std::find_if(table.entries.begin(), table.entries.end(),
                                   [](const hc::DataEntry& entry) { return entry.key == "like"; });
    if (like == table.entries.end()) return Landscape{};
    // A "like" that is no text falls through to the same warning as an unknown name, and the
    // preset then starts from the default.
    if (const auto* text = std::get_if<std::string>(&like->value)) {
        for (const LandscapePreset& preset : landscape_presets()) {
            if (preset.name == *text) return preset.landscape;
        }
        if (const PackageLandscape* earlier = find_package_landscape(presets, *text))
            return earlier->landscape;
    }
    reading.warn(*like,
                 "names no preset (varied, archipelago, continents, giants, even or <package>:<name>)");
    return Landscape{};
}

// The language of a title key: empty for "title" and "title.", nothing for
// a key that is no title key.
std::optional<std::string> title_language(std::string_view key) {
    constexpr std::string_view kTitle = "title";
    if (!key.starts_with(kTitle)) return std::nullopt;
    key.remove_prefix(kTitle.size());
    if (key.empty() || key == ".") return std::string();
    // A key such as "titles" begins with the word but goes on without a dot, so it is no title
    // key.
    if (!key.starts_with('.')) return std::nullopt;
    // A title's language code follows the rule of the name keys.
    const std::string name_key = "name" + std::string(key);
    const std::string_view language = ta::name_key_language(name_key);
    if (language.empty()) return std::nullopt;
    // Copied because the view may point into name_key, which ends with this function.
    return std::string(language);
}

void read_title(PackageLandscape& preset, const hc::DataEntry& entry, std::string language,
                const PresetReading& reading) {
    // A value that is no text becomes an empty title, so the one length check below refuses it
    // too.
    const auto* text = std::get_if<std::string>(&entry.value);
    std::string title = text != nullptr ? hc::utf8_to_cp1252(*text) : std::string();
    if (title.empty() || title.size() > kMostTitleBytes) {
        reading.warn(entry, "is a text of 1 to 64 bytes");
        return;
    }
    // The later of two titles for one code wins; "title" and "title." share the empty code. A
    // refused title leaves an earlier one in place.
    preset.titles[std::move(language)] = std::move(title);
}

bool is_landscape_key(std::string_view key) {
    const auto& keys = landscape_names::kKeys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// One landscape field from a text or a decimal integer; any other value is
// refused like a value out of range.
void read_landscape_key(Landscape& landscape, const hc::DataEntry& entry, const PresetReading& reading) {
    std::string value;
    if (const auto* text = std::get_if<std::string>(&entry.value)) {
        value = *text;
    } else if (const auto* number = std::get_if<std::int64_t>(&entry.value)) {
        // An integer goes through its decimal text, so 12 and "12" reach set_landscape alike.
        // Other types leave the value empty and are refused before that call.
        value = std::to_string(*number);
    }
    if (value.empty() || !set_landscape(landscape, entry.key, value))
        reading.warn(entry, "has a value out of its range or no name of its choices");
}

void read_preset_key(PackageLandscape& preset, const hc::DataEntry& entry, const PresetReading& reading) {
    // Already applied by starting_landscape; without this line it would be warned of as an unknown
    // field.
    if (entry.key == "like") return;
    if (auto language = title_language(entry.key)) {
        read_title(preset, entry, std::move(*language), reading);
    } else if (is_landscape_key(entry.key)) {
        read_landscape_key(preset.landscape, entry, reading);
    } else {
        reading.warn(entry, "is no field of a preset and is passed over");
    }
}

}  // namespace

const std::string& PackageLandscape::title(std::string_view language) const {
    // For "de" the codes tried are "de", the empty one and "en". The reference returned points
    // into this preset and lasts no longer than it.
    for (const std::string_view code : {language, std::string_view(), std::string_view("en")}) {
        if (const auto found = titles.find(code); found != titles.end()) return found->second;
    }
    if (!titles.empty()) return titles.begin()->second;
    return name;
}

const PackageLandscape* find_package_landscape(std::span<const PackageLandscape> presets,
                                               std::string_view name) {
    // The pointer returned goes into the caller's storage, so appending to that vector can
    // invalidate it; starting_landscape therefore copies the landscape out before the new preset
    // is appended.
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const PackageLandscape& preset) { return preset.name == name; });
    return found != presets.end() ? &*found : nullptr;
}

void apply_landscapes_file(std::vector<PackageLandscape>& landscapes, std::string_view package,
                           std::string_view text, std::vector<std::string>& warnings) {
    const PresetReading reading{ta::file_label(package, "landscapes.toml"), warnings};
    const auto tables = ta::parse_package_file(reading.label, text, warnings);
    if (!tables) return;
    std::size_t taken = 0;
    for (const hc::DataTable& table : *tables) {
        const std::string name = ta::full_id(package, table.name);
        const PresetDeclaration declaration =
            check_preset_declaration(table, name, landscapes, taken, reading);
        // The presets appended so far stay in the list.
        if (declaration == PresetDeclaration::file_full) return;
        if (declaration == PresetDeclaration::passed_over) continue;
        PackageLandscape preset;
        preset.name = name;
        // Comes before the keys are read, so that they override the starting landscape wherever
        // "like" stands in the table.
        preset.landscape = starting_landscape(table, landscapes, reading);
        for (const hc::DataEntry& entry : table.entries) read_preset_key(preset, entry, reading);
        // Set after the copy, since a landscape taken from another package preset still carries
        // that preset's name.
        preset.landscape.name = name;
        landscapes.push_back(std::move(preset));
        ++taken;
    }
}

}  // namespace tavro::sim
