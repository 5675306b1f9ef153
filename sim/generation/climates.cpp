/*
 * Reads a package's climates file and appends one climate for each table that passes the checks.
 * The "like" key names the original climate a new one starts from, and the other keys then fill in
 * or replace single fields. A wrong value costs only its key or list piece, a wrong declaration
 * its table, and a full climate list the rest of the file. Problems go as text into the caller's
 * warnings. Climates already in the caller's list count for both the duplicate check and the
 * limit.
 */
#include "sim/generation/climates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/data_file_frame.h"
#include "assets/original_names.h"
#include "halvkit/core/text_encoding.h"
#include "sim/generation/world_settings.h"
#include "sim/world/climate.h"

namespace tavro::sim {

namespace {

namespace hc = halvkit::core;
namespace ta = tavro::assets;

constexpr std::size_t kMostClimates = 32;
constexpr std::size_t kMostNameBytes = 64;
constexpr std::size_t kMostListed = 16;  // trees, and kinds of ground
constexpr std::size_t kMostShares = 32;
constexpr std::int64_t kWhole = 100;
constexpr std::int32_t kForestKind = 10;
constexpr std::int32_t kGroundKind = 11;

// What one file's reading needs besides the climate in hand.
struct Reading {
    std::string label;
    // Being a reference, it lets the const warn append to the caller's vector. A Reading must
    // therefore not outlive the call that made it.
    std::vector<std::string>& warnings;
    // May be null; listed_building then accepts an id without checking its kind.
    const ta::BuildingTable* buildings;
    std::span<const ta::OwnBuilding> own_buildings;

    void warn(const hc::DataEntry& entry, std::string_view message) const {
        warnings.push_back(ta::entry_prefix(label, entry) + std::string(message));
    }
};

// The pieces of a list text: split at every comma, blanks and tabs round
// each dropped, empty ones left out.
std::vector<std::string_view> list_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        const std::size_t first = piece.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            piece = piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
            pieces.push_back(piece);
        }
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

std::string crop_list() {
    std::string list;
    for (const CropName& crop : kCrops) {
        if (!list.empty()) list += ", ";
        list += crop.name;
    }
    return list;
}

// The climate's name, its id and the room left in the list; false when the
// climate is passed over. `full` is set when the rest of the file is.
bool check_declaration(const hc::DataTable& table, const std::string& id,
                       const std::vector<Climate>& climates, const Reading& reading, bool& full) {
    if (!ta::check_entry_name(table, reading.label, "a climate's", reading.warnings)) return false;
    // The duplicate check comes before the limit, so a repeated climate in a full list is passed
    // over by itself and does not end the reading of the file.
    if (std::any_of(climates.begin(), climates.end(), [&](const Climate& c) { return c.id == id; })) {
        ta::warn_declared_twice(table, reading.label, id, reading.warnings);
        return false;
    }
    if (climates.size() >= kMostClimates) {
        reading.warnings.push_back(ta::table_prefix(reading.label, table) + "the packages name at most " +
                                   std::to_string(kMostClimates) + " climates; the rest are passed over");
        full = true;
        return false;
    }
    return true;
}

// The base climate from "like"; nothing when it is missing or no "north" or
// "south", with the warning.
std::optional<std::uint8_t> base_climate(const hc::DataTable& table, const std::string& id,
                                         const Reading& reading) {
    // The key is looked up ahead of the others because the defaults depend on it, wherever it
    // stands in the table. If it appears twice, the first one counts.
    const auto like = std::find_if(table.entries.begin(), table.entries.end(),
                                   [](const hc::DataEntry& entry) { return entry.key == "like"; });
    if (like != table.entries.end()) {
        if (const auto* text = std::get_if<std::string>(&like->value)) {
            if (*text == "north") return 0;
            if (*text == "south") return 1;
        }
    }
    // The warning points at the key's line, or at the table's line when the key is missing.
    const std::uint64_t line = like != table.entries.end() ? like->line : table.line;
    reading.warnings.push_back(ta::line_of(reading.label, line) + id +
                               ": 'like' must be \"north\" or \"south\"; the climate is passed over");
    return std::nullopt;
}

void read_name(Climate& climate, const hc::DataEntry& entry, std::string_view code, const Reading& reading) {
    const auto* text = std::get_if<std::string>(&entry.value);
    // The length is measured after the conversion, where an accented letter takes one byte instead
    // of two. A value that is not a text becomes an empty name and gets the same warning.
    std::string name = text != nullptr ? hc::utf8_to_cp1252(*text) : std::string();
    if (name.empty() || name.size() > kMostNameBytes) {
        reading.warn(entry, "is a text of 1 to 64 bytes");
        return;
    }
    // The name without a language is stored under the empty code. A later entry with the same code
    // replaces the earlier one.
    climate.names[std::string(code)] = std::move(name);
}

void read_crops(Climate& climate, const hc::DataEntry& entry, const Reading& reading) {
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text == nullptr) {
        reading.warn(entry, "is a list of crops, such as \"tobacco, wine\"");
        return;
    }
    // Cleared only once the value is known to be a text, so a value of the wrong type keeps the
    // crops of the base climate. An empty text leaves the climate without crops.
    climate.crops = 0;
    for (const std::string_view piece : list_pieces(*text)) {
        if (const auto bit = crop_bit(piece)) {
            climate.crops |= *bit;
        } else {
            reading.warn(
                entry, "names no crop '" + std::string(piece) + "' (" + crop_list() + "); it is passed over");
        }
    }
}

std::optional<std::uint8_t> percent(const hc::DataEntry& entry, const Reading& reading) {
    const auto* number = std::get_if<std::int64_t>(&entry.value);
    // The range is checked before the cast to a byte, where 256 would otherwise turn into 0. A
    // number with a fraction is not an integer value and is refused too.
    if (number == nullptr || *number < 0 || *number > kWhole) {
        reading.warn(entry, "is a percent from 0 to 100");
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*number);
}

void read_share(Climate& climate, const hc::DataEntry& entry, const Reading& reading) {
    if (const auto share = percent(entry, reading)) climate.share = *share;
}

void read_world_share(Climate& climate, const hc::DataEntry& entry, std::string_view world,
                      const Reading& reading) {
    const auto share = percent(entry, reading);
    if (!share) return;
    // The percentage has been checked first, so an entry that is wrong in both ways gives one
    // warning, not two.
    if (!is_landscape_name(world)) {
        reading.warn(entry,
                     "names no kind of island world (share.archipelago or share.\"<package>:<name>\")");
        return;
    }
    // A world already listed keeps its place even in a full list.
    const auto found = climate.shares.find(world);
    if (found != climate.shares.end()) {
        found->second = *share;
    } else if (climate.shares.size() < kMostShares) {
        climate.shares.emplace(std::string(world), *share);
    } else {
        reading.warn(entry, "is one share more than " + std::to_string(kMostShares) + "; it is passed over");
    }
}

// A piece of a "forest" or "ground" list as a building id of that kind, or
// nothing.
std::optional<std::uint32_t> listed_building(std::string_view piece, std::int32_t kind,
                                             const Reading& reading) {
    // Original names are tried first, so a package's own building cannot take the place of an
    // original one here.
    std::optional<std::uint32_t> id = ta::original_building_id(piece);
    if (!id) {
        if (const ta::OwnBuilding* own = ta::find_own_building(reading.own_buildings, piece))
            id = own->building;
    }
    if (!id || reading.buildings == nullptr) return id;
    const ta::BuildingType* type = reading.buildings->by_id(*id);
    // An id missing from the table is treated like one of the wrong kind, and the caller warns
    // about both in the same way.
    if (type == nullptr || type->kind != kind) return std::nullopt;
    return id;
}

void read_building_list(std::vector<std::uint32_t>& list, const hc::DataEntry& entry, bool forest,
                        const Reading& reading) {
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text == nullptr) {
        reading.warn(entry, forest ? "is a list of trees, such as \"halvoria:mixed_forest\""
                                   : "is a list of kinds of ground (halvoria:<number>)");
        return;
    }
    // The ids are gathered apart and moved over at the end, so a value that is not a text leaves
    // the climate's list untouched. If no piece is usable, the list ends up empty.
    std::vector<std::uint32_t> ids;
    for (const std::string_view piece : list_pieces(*text)) {
        const auto id = listed_building(piece, forest ? kForestKind : kGroundKind, reading);
        if (!id) {
            reading.warn(entry, "'" + std::string(piece) + "' is no " + (forest ? "tree" : "ground") +
                                    "; it is passed over");
            continue;
        }
        // Repeats are dropped before the limit is tested, so naming a tree again after sixteen
        // different ones neither warns nor ends the list.
        if (std::find(ids.begin(), ids.end(), *id) != ids.end()) continue;
        if (ids.size() >= kMostListed) {
            reading.warn(entry, "names more than " + std::to_string(kMostListed) + " " +
                                    (forest ? "trees" : "kinds of ground") + "; the rest are passed over");
            break;
        }
        ids.push_back(*id);
    }
    list = std::move(ids);
}

void read_key(Climate& climate, const hc::DataEntry& entry, const Reading& reading) {
    const std::string_view key = entry.key;
    // base_climate has already used this key; without the early return it would be reported as
    // unknown.
    if (key == "like") return;
    if (key == "name" || key == "name.") {
        read_name(climate, entry, {}, reading);
    } else if (const std::string_view code = ta::name_key_language(key); !code.empty()) {
        read_name(climate, entry, code, reading);
    } else if (key == "crops") {
        read_crops(climate, entry, reading);
    } else if (key == "share") {
        read_share(climate, entry, reading);
    } else if (key.starts_with("share.")) {
        // Six is the length of "share.", so "share.archipelago" passes on "archipelago".
        read_world_share(climate, entry, key.substr(6), reading);
    } else if (key == "forest") {
        read_building_list(climate.trees, entry, true, reading);
    } else if (key == "ground") {
        read_building_list(climate.ground, entry, false, reading);
    } else {
        reading.warn(entry, "is no field of a climate and is passed over");
    }
}

}  // namespace

// The comparison is exact, so a crop written with a capital letter is not found unless the table
// has it that way.
std::optional<std::uint32_t> crop_bit(std::string_view name) {
    for (const CropName& crop : kCrops) {
        if (crop.name == name) return crop.bit;
    }
    return std::nullopt;
}

void apply_climates_file(std::vector<Climate>& climates, std::string_view package, std::string_view text,
                         std::vector<std::string>& warnings, const assets::BuildingTable* buildings,
                         std::span<const assets::OwnBuilding> own_buildings) {
    const Reading reading{ta::file_label(package, "climates.toml"), warnings, buildings, own_buildings};
    const auto tables = ta::parse_package_file(reading.label, text, warnings);
    // Without tables there is nothing to add, and the climates stay as they were.
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        const std::string id = ta::full_id(package, table.name);
        bool full = false;
        if (!check_declaration(table, id, climates, reading, full)) {
            // A full list cannot take any later table either, so one warning is enough and the
            // reading stops.
            if (full) return;
            continue;
        }
        const auto like = base_climate(table, id, reading);
        if (!like) continue;
        Climate climate;
        climate.id = id;
        climate.like = *like;
        // Set before the entries are read, so that a "crops" key replaces the inherited crops
        // instead of being overwritten by them.
        climate.crops = original_climate_crops(*like);
        for (const hc::DataEntry& entry : table.entries) read_key(climate, entry, reading);
        // Added only when all its keys are read, and before the next table is checked, so a
        // repeated name further down in the same file is noticed.
        climates.push_back(std::move(climate));
    }
}

}  // namespace tavro::sim
