#include "assets/infra_levels.h"

#include <algorithm>
#include <variant>

#include "assets/data_file_frame.h"
#include "assets/original_names.h"
#include "assets/resident_classes.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kOriginalPrefix = "halvoria";
constexpr std::int64_t kMostInhabitants = 10000000;
constexpr std::size_t kMostMessageBytes = 130;

// The values of one table, gathered before any is applied, so that a level
// is never changed half-way.
struct Change {
    std::optional<std::uint8_t> resident_class;
    std::optional<std::uint32_t> min_residents;
    std::optional<std::string> message;
};

// What a table declares: a change of level `changed`, or a new level `id`.
struct Target {
    std::optional<std::uint8_t> changed;
    std::string id;
};

// What reading a table needs besides the table.
struct Reading {
    std::string_view label;
    const std::vector<InfraLevel>& levels;
    std::span<const ResidentClass> classes;
    std::vector<std::string>& warnings;
};

// Step 3: the level a table changes, the id of the level it adds, or
// nothing when it is passed over.
std::optional<Target> table_target(const hc::DataTable& table, std::string_view package, Reading& reading) {
    if (table.name.find(':') != std::string::npos) {
        if (auto k = level_of(reading.levels, table.name)) return Target{k, {}};
        reading.warnings.push_back(
            table_prefix(reading.label, table) + "[" + table.name +
            "]: names none of the original's unlock levels (halvoria:<name or number>) "
            "and none a package added");
        return std::nullopt;
    }
    if (!check_entry_name(table, reading.label, "a level's", reading.warnings)) return std::nullopt;
    std::string id = full_id(package, table.name);
    if (level_of(reading.levels, id)) {
        warn_declared_twice(table, reading.label, id, reading.warnings);
        return std::nullopt;
    }
    if (reading.levels.size() >= kMostLevels) {
        reading.warnings.push_back(table_prefix(reading.label, table) + id + ": a game has at most " +
                                   std::to_string(kMostLevels - 1) + " unlock levels");
        return std::nullopt;
    }
    return Target{std::nullopt, std::move(id)};
}

bool read_class(const hc::DataEntry& entry, Change& change, Reading& reading) {
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text != nullptr) change.resident_class = class_of(reading.classes, *text);
    if (text != nullptr && change.resident_class) return true;
    reading.warnings.push_back(entry_prefix(reading.label, entry) +
                               "names no class (halvoria:<name or number> or <package>:<name>)");
    return false;
}

bool read_min_residents(const hc::DataEntry& entry, Change& change, Reading& reading) {
    const auto* number = std::get_if<std::int64_t>(&entry.value);
    if (number != nullptr && *number >= 0 && *number <= kMostInhabitants) {
        change.min_residents = static_cast<std::uint32_t>(*number);
        return true;
    }
    reading.warnings.push_back(entry_prefix(reading.label, entry) + number_message(0, kMostInhabitants));
    return false;
}

// A message is looked up only when the level is reached; here it need only
// look like a reference.
bool read_message(const hc::DataEntry& entry, Change& change, Reading& reading) {
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text != nullptr &&
        (text->empty() || (text->find(':') != std::string::npos && text->size() <= kMostMessageBytes))) {
        change.message = *text;
        return true;
    }
    reading.warnings.push_back(entry_prefix(reading.label, entry) +
                               "names no message (<package>:<name> or halvoria:<number>, \"\" for none)");
    return false;
}

// Step 4: the table's entries into a change; false when a value was
// refused, which costs the whole table.
bool read_change(const hc::DataTable& table, Change& change, Reading& reading) {
    bool ok = true;
    for (const hc::DataEntry& entry : table.entries) {
        bool read = true;
        if (entry.key == "class") {
            read = read_class(entry, change, reading);
        } else if (entry.key == "min_inhabitants") {
            read = read_min_residents(entry, change, reading);
        } else if (entry.key == "message") {
            read = read_message(entry, change, reading);
        } else {
            reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                       "is no field of an unlock level and is passed over");
        }
        ok = ok && read;
    }
    return ok;
}

// Step 6.
void change_level(InfraLevel& level, Change change) {
    if (change.resident_class) level.resident_class = *change.resident_class;
    if (change.min_residents) level.min_residents = *change.min_residents;
    if (change.message) level.message = std::move(change.message);
}

// Step 7: a new level needs both its class and its inhabitants.
bool add_level(std::vector<InfraLevel>& levels, const hc::DataTable& table, std::string id, Change change,
               Reading& reading) {
    if (!change.resident_class || !change.min_residents) {
        reading.warnings.push_back(table_prefix(reading.label, table) + id +
                                   " needs a 'class' and 'min_inhabitants'");
        return false;
    }
    InfraLevel level;
    level.name = std::move(id);
    change_level(level, std::move(change));
    levels.push_back(std::move(level));
    return true;
}

}  // namespace

std::optional<std::uint8_t> level_of(std::span<const InfraLevel> levels, std::string_view reference) {
    const std::size_t colon = reference.find(':');
    if (reference.empty() || colon == std::string_view::npos) return std::nullopt;
    const std::size_t count = std::min(levels.size(), kMostLevels);
    if (reference.substr(0, colon) == kOriginalPrefix) {
        const std::string_view rest = reference.substr(colon + 1);
        std::optional<std::uint32_t> k;
        if (const OriginalName* row = find_original_name(original_level_names(), rest)) {
            k = row->number;
        } else {
            k = decimal_number(rest);
        }
        // A package's level goes only by its full id: its number hangs on the
        // order the packages were loaded in.
        if (!k || *k < 1 || *k >= count || !levels[*k].name.empty()) return std::nullopt;
        return static_cast<std::uint8_t>(*k);
    }
    for (std::size_t k = 1; k < count; ++k) {
        if (levels[k].name == reference) return static_cast<std::uint8_t>(k);
    }
    return std::nullopt;
}

bool apply_levels_file(std::vector<InfraLevel>& levels, std::string_view package, std::string_view text,
                       std::vector<std::string>& warnings, std::span<const ResidentClass> classes) {
    const std::string label = file_label(package, "levels.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return false;
    // Level 0 is never reached; a list needs it so that numbers are positions.
    if (levels.empty()) levels.emplace_back();
    Reading reading{label, levels, classes, warnings};
    bool changed = false;
    for (const hc::DataTable& table : *tables) {
        std::optional<Target> target = table_target(table, package, reading);
        if (!target) continue;
        Change change;
        if (!read_change(table, change, reading)) continue;
        if (target->changed) {
            change_level(levels[*target->changed], std::move(change));
            changed = true;
        } else {
            changed |= add_level(levels, table, std::move(target->id), std::move(change), reading);
        }
    }
    return changed;
}

}  // namespace tavro::assets
