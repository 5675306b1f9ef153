/*
 * Reads a package's "factions.toml" into the shared faction list. For each table, in file order,
 * table_faction finds the faction it names or adds a new one, and apply_entry then sets that
 * faction entry by entry, handing each key to its reader. The readers return the text of a warning
 * or nothing, and apply_faction_file puts the file and line in front. Tables build on each other:
 * a later one can change or replace what an earlier one added. A refused entry leaves the entries
 * around it in force.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/data_file_frame.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/faction.h"

namespace tavro::sim {
namespace {

namespace hc = halvkit::core;
using assets::line_of;

constexpr std::string_view kNamePrefix = "name.";
constexpr std::size_t kMostLanguageBytes = 16;

// A name that holds ':' is a full id already; any other is the package's.
std::string full_id(std::string_view package, std::string_view name) {
    if (name.find(':') != std::string_view::npos) return std::string(name);
    return assets::full_id(package, name);
}

// The behaviour of the base faction "halvoria:<word>". Not the display
// word: "free trader" is written "trader".
std::optional<FactionBehaviour> behaviour_named(std::string_view word) {
    static const std::vector<Faction> kBase = base_factions();
    for (const Faction& base : kBase) {
        // 9 is the length of "halvoria:"; a longer id is sure to have a word behind it.
        if (base.id.size() > 9 && std::string_view(base.id).substr(9) == word) return base.behaviour;
    }
    return std::nullopt;
}

std::optional<FactionBehaviour> behaviour_value(const hc::DataValue& value) {
    const auto* word = std::get_if<std::string>(&value);
    return word != nullptr ? behaviour_named(*word) : std::nullopt;
}

// The numbers a table may set, each a field of the faction.
struct NumberField {
    // Either `scalar` is set alone, or `scaling` and `part` together: "nests.per" leads through
    // nest_scaling to its `per`. read_number tells the two apart by `scalar` being null.
    std::string_view key;
    std::uint16_t Faction::*scalar = nullptr;
    std::uint16_t Scaling::*part = nullptr;
    Scaling Faction::*scaling = nullptr;
};

constexpr std::array<NumberField, 11> kNumberFields = {{
    {"nests.base", nullptr, &Scaling::base, &Faction::nest_scaling},
    {"nests.per", nullptr, &Scaling::per, &Faction::nest_scaling},
    {"nests.from", nullptr, &Scaling::from, &Faction::nest_scaling},
    {"nests.min", nullptr, &Scaling::min, &Faction::nest_scaling},
    {"nests.max", nullptr, &Scaling::max, &Faction::nest_scaling},
    {"ships.base", nullptr, &Scaling::base, &Faction::ship_scaling},
    {"ships.per", nullptr, &Scaling::per, &Faction::ship_scaling},
    {"ships.from", nullptr, &Scaling::from, &Faction::ship_scaling},
    {"ships.min", nullptr, &Scaling::min, &Faction::ship_scaling},
    {"ships.max", nullptr, &Scaling::max, &Faction::ship_scaling},
    {"reach_players", &Faction::reach_players, nullptr, nullptr},
}};

// What applying a table's entries needs besides the entries.
struct Reading {
    std::string_view package;
    std::string_view label;
    std::vector<Faction>& factions;
    std::vector<std::string>& warnings;
    std::vector<FactionReplacement>* replacements;
};

bool own_faction(std::string_view id, std::string_view package) {
    // The ':' must follow the package name directly: for package "isles", "isles:corsairs" is its
    // own and "isles2:corsairs" is not. The first test makes sure the byte read last exists.
    return id.size() > package.size() && id.substr(0, package.size()) == package && id[package.size()] == ':';
}

// Steps 2 and 3: the faction a table is about, added when it is new; none
// when the table is passed over.
std::optional<std::size_t> table_faction(const hc::DataTable& table, Reading& reading) {
    const std::string head = line_of(reading.label, table.line);
    if (table.name.empty()) {
        // Points at the first stray field when there is one, since a nameless table has no heading
        // to show.
        const std::uint64_t line = table.entries.empty() ? table.line : table.entries.front().line;
        reading.warnings.push_back(line_of(reading.label, line) +
                                   "fields before the first [faction] belong to none and are passed over");
        return std::nullopt;
    }
    const std::string id = full_id(reading.package, table.name);
    if (const auto found = find_faction(reading.factions, id)) return *found;
    // Step 5: a new faction, of the behaviour its first 'behaviour' gives.
    std::optional<FactionBehaviour> behaviour;
    // Only the first 'behaviour' counts for a new faction. apply_entry meets the same entry again
    // and accepts it as equal; a second one that differs gets a warning.
    const auto first = std::find_if(table.entries.begin(), table.entries.end(),
                                    [](const hc::DataEntry& entry) { return entry.key == "behaviour"; });
    if (first != table.entries.end()) behaviour = behaviour_value(first->value);
    // Tested before the behaviour, so a misspelt foreign id is reported as unknown instead of
    // being asked for a behaviour.
    if (!own_faction(id, reading.package)) {
        reading.warnings.push_back(head + "there is no faction " + id +
                                   " to change; a package adds factions only under its own name");
        return std::nullopt;
    }
    if (!behaviour) {
        reading.warnings.push_back(head + "the new faction " + id +
                                   " needs 'behaviour': settlers, trader, pirates, natives or neutral");
        return std::nullopt;
    }
    // With at most 255 factions the highest index is 254, which find_faction can return as a byte.
    if (reading.factions.size() >= kMostFactions) {
        reading.warnings.push_back(head + "there are " + std::to_string(kMostFactions) +
                                   " factions already; " + id + " is passed over");
        return std::nullopt;
    }
    // The behaviour's number is also its place in the base list. The new faction begins with that
    // base faction's scalings and reach, and the table's entries change them afterwards.
    Faction added = base_factions()[static_cast<std::size_t>(*behaviour)];
    added.id = id;
    reading.factions.push_back(std::move(added));
    return reading.factions.size() - 1;
}

bool valid_language(std::string_view language) {
    // "pt-BR" passes; "en_US" fails on the underscore, and a bare "name." key fails because no
    // language is left behind it.
    return !language.empty() && language.size() <= kMostLanguageBytes &&
           std::all_of(language.begin(), language.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; });
}

// A later name of a language replaces the earlier one and stands last.
std::optional<std::string> read_name(Faction& faction, const hc::DataEntry& entry) {
    const std::string language = entry.key.substr(kNamePrefix.size());
    const auto* text = std::get_if<std::string>(&entry.value);
    if (!valid_language(language) || text == nullptr || text->empty()) {
        return "'" + entry.key + "' must be name.<language> = \"a name\"";
    }
    // Languages are compared letter for letter, so "de" and "DE" stay two names. The text is
    // stored in Windows-1252, though the file gives UTF-8.
    std::erase_if(faction.names, [&](const auto& pair) { return pair.first == language; });
    faction.names.emplace_back(language, hc::utf8_to_cp1252(*text));
    return std::nullopt;
}

std::optional<std::string> read_scripted(Faction& faction, const hc::DataEntry& entry) {
    const bool* value = std::get_if<bool>(&entry.value);
    if (value == nullptr) return "'scripted' must be true or false";
    // The game's own code steers traders, natives and the neutral party.
    if (*value && faction.behaviour != FactionBehaviour::settlers &&
        faction.behaviour != FactionBehaviour::pirates) {
        return "'scripted' is for factions of settlers or pirates; the game steers " +
               std::string(behaviour_name(faction.behaviour));
    }
    // False is accepted for every behaviour, as only true is restricted.
    faction.scripted = *value;
    return std::nullopt;
}

std::optional<std::string> read_replaces(std::size_t index, const hc::DataEntry& entry, Reading& reading) {
    const Faction& faction = reading.factions[index];
    if (!own_faction(faction.id, reading.package)) return "'replaces' is for the package's own factions";
    const auto* text = std::get_if<std::string>(&entry.value);
    // The name is looked up in the list as it is now, so a faction added further down the file is
    // not found. A word without ':' means one of the package's own factions; a base faction needs
    // its full id, such as "halvoria:pirates".
    const std::optional<std::uint8_t> replaced =
        text != nullptr ? find_faction(reading.factions, full_id(reading.package, *text)) : std::nullopt;
    if (!replaced || *replaced == index) return "'replaces' names no other faction";
    if (reading.factions[*replaced].behaviour != faction.behaviour) {
        return "'replaces' names a faction of another behaviour";
    }
    // Stored as ids, not indexes. Nothing in the faction list changes here; without a list of
    // replacements the entry is checked and then has no effect.
    if (reading.replacements != nullptr) {
        reading.replacements->push_back({reading.factions[*replaced].id, faction.id});
    }
    return std::nullopt;
}

std::optional<std::string> read_number(Faction& faction, const NumberField& field,
                                       const hc::DataEntry& entry) {
    const auto* number = std::get_if<std::int64_t>(&entry.value);
    // Checked at 64 bits, before the cast: 65536 would otherwise become 0.
    if (number == nullptr || *number < 0 || *number > 65535) {
        return "'" + entry.key + "' must be a number from 0 to 65535";
    }
    const auto value = static_cast<std::uint16_t>(*number);
    if (field.scalar != nullptr) {
        faction.*field.scalar = value;
    } else {
        (faction.*field.scaling).*field.part = value;
    }
    return std::nullopt;
}

// Step 6: one entry, or the text of its warning.
std::optional<std::string> apply_entry(std::size_t index, const hc::DataEntry& entry, Reading& reading) {
    // The reference holds for the whole entry, because the list grows only in table_faction,
    // between tables. Growth may move the factions, which is why an index is passed around.
    Faction& faction = reading.factions[index];
    if (entry.key == "behaviour") {
        // A behaviour that cannot be read is an empty optional and equals none, so it gets the
        // warning as well.
        if (behaviour_value(entry.value) == faction.behaviour) return std::nullopt;
        return "'behaviour' is given when a faction is added and stays as it is";
    }
    if (entry.key.starts_with(kNamePrefix)) return read_name(faction, entry);
    if (entry.key == "scripted") return read_scripted(faction, entry);
    if (entry.key == "replaces") return read_replaces(index, entry, reading);
    for (const NumberField& field : kNumberFields) {
        if (entry.key == field.key) return read_number(faction, field, entry);
    }
    return "unknown field '" + entry.key + "'";
}

}  // namespace

void apply_faction_file(std::vector<Faction>& factions, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings, std::vector<FactionReplacement>* replacements) {
    const std::string label = assets::file_label(package, "factions.toml");
    const auto tables = assets::parse_package_file(label, text, warnings);
    if (!tables) return;
    Reading reading{package, label, factions, warnings, replacements};
    for (const hc::DataTable& table : *tables) {
        const std::optional<std::size_t> index = table_faction(table, reading);
        if (!index) continue;
        for (const hc::DataEntry& entry : table.entries) {
            if (auto warning = apply_entry(*index, entry, reading)) {
                warnings.push_back(line_of(label, entry.line) + *warning);
            }
        }
    }
}

}  // namespace tavro::sim
