/*
 * Turns the tables of a package's buildings file into entries of the shared building table. One
 * entry point gathers the full ids of buildings that declare a service of their own; a name's
 * position in that list later picks its service bit, so the list has to be filled before the other
 * entry point applies the tables. Applying takes each table through fixed steps: find the target,
 * read the fields, choose a base, copy and change it, check it, store it. A table refused at one
 * step is dropped whole. Stored new buildings join a list through which later packages can replace
 * them.
 */
#include "assets/own_buildings.h"

#include <algorithm>
#include <variant>

#include "assets/building_images.h"
#include "assets/building_table.h"
#include "assets/data_file_frame.h"
#include "assets/goods.h"
#include "assets/original_names.h"
#include "assets/package_figures.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// Serves only to label messages; the file's text is handed in by the caller.
constexpr std::string_view kOwnBuildingsFile = "own_buildings.toml";

// The entry that makes the table a service of its own, or null.
const hc::DataEntry* service_entry(const hc::DataTable& table) {
    // Only a boolean true counts; a quoted "true" or a 1 is passed by. The entry is returned
    // instead of a flag so that a warning can give its line.
    for (const hc::DataEntry& entry : table.entries) {
        const auto* on = std::get_if<bool>(&entry.value);
        if (entry.key == "service" && on != nullptr && *on) return &entry;
    }
    return nullptr;
}

// A replacement keeps the full id it names; a new building is the package's.
std::string service_name(const hc::DataTable& table, std::string_view package) {
    // The spelling must match the id in BuildingTarget, because new_type looks for that id among
    // the gathered services.
    if (table.name.find(':') != std::string::npos) return table.name;
    return full_id(package, table.name);
}

// What reading a file's tables needs besides them.
struct BuildingReading {
    // A view of a string local to apply_own_buildings_file, so this struct must not outlive that
    // call.
    std::string_view label;
    std::string_view package;
    // A reference, like the warnings below: functions that take the struct as const can still
    // change what it refers to.
    BuildingTable& buildings;
    const Goods& goods;
    std::span<const ResidentClass> classes;
    std::span<const InfraLevel> levels;
    std::span<const PackageImage> images;
    // May be null; every 'figure' entry is then refused.
    const FigureTable* figures;
    std::span<const OwnFigure> own_figures;
    std::span<const PackageSound> sounds;
    std::vector<std::string>& warnings;
};

// The building a table makes: its full id, and for a replacement the
// earlier package's building it replaces.
struct BuildingTarget {
    std::string id;
    // Empty for a new building. The choice between adding and replacing, and the fallback for a
    // missing 'like', both hang on this.
    std::optional<std::uint32_t> replaced;
};

// What a table sets; what it leaves out stays the base's.
struct BuildingFields {
    // Comes from the building table and is used only before store_building changes that table.
    const BuildingType* like = nullptr;
    // Optional, here and below, because a value of 0 differs from none: ware = "" sets 0 and
    // clears the base's good, while leaving 'ware' out keeps it.
    std::optional<std::uint32_t> gfx;
    // Set only when 'gfx' names a package image; with a plain number it stays null and the sprite
    // count is not compared.
    const PackageImage* image = nullptr;
    std::optional<std::uint32_t> size_x;
    std::optional<std::uint32_t> size_y;
    std::optional<std::uint8_t> ware;
    std::optional<std::uint8_t> raw;
    std::optional<std::uint8_t> raw2;
    std::optional<std::uint8_t> resident_class;
    std::optional<std::uint8_t> level;
    std::optional<std::uint16_t> figure;
    // Not optional: leaving it out equals false, and the base's service is not taken over either
    // way.
    bool service = false;
    std::optional<std::uint16_t> build_sound;
};

// Bounds a 'gfx' written as a number; an image name brings the image's own first number instead.
constexpr std::int64_t kMostGfx = 65534;
constexpr std::int64_t kMostTiles = 255;
// The production kind of a house.
constexpr std::int32_t kHouse = 13;

// Step 2, a table named by a full id: a building an earlier package added.
std::optional<BuildingTarget> replaced_building(const hc::DataTable& table,
                                                std::span<const OwnBuilding> own_buildings,
                                                const BuildingReading& reading) {
    // Searches only the buildings recorded for packages. The package's own prefix is refused too,
    // so in a package "north" the table [north:mill] cannot replace what [mill] added further up.
    const OwnBuilding* own = find_own_building(own_buildings, table.name);
    if (own == nullptr || table.name.starts_with(full_id(reading.package, ""))) {
        reading.warnings.push_back(
            table_prefix(reading.label, table) + "[" + table.name +
            "]: names no building of an earlier package to replace (<package>:<name>)");
        return std::nullopt;
    }
    return BuildingTarget{table.name, own->building};
}

// Step 2, any other name: a new building of this package.
std::optional<BuildingTarget> new_building(const hc::DataTable& table,
                                           std::span<const OwnBuilding> own_buildings,
                                           const BuildingReading& reading) {
    if (!check_entry_name(table, reading.label, "a building's", reading.warnings)) return std::nullopt;
    std::string id = full_id(reading.package, table.name);
    // The first declaration stands. A second row under the same id would leave it unclear which
    // building that id means.
    if (find_own_building(own_buildings, id) != nullptr) {
        warn_declared_twice(table, reading.label, id, reading.warnings);
        return std::nullopt;
    }
    return BuildingTarget{std::move(id), std::nullopt};
}

// A good, or none for the empty text.
std::optional<std::optional<std::uint8_t>> good_or_none(const hc::DataValue& value, const Goods& goods) {
    // The outer optional tells whether the value was acceptable, the inner one whether it names a
    // good. An unknown name or a value that is no string empties the outer one.
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return std::nullopt;
    // The inner type is spelled out on purpose: a plain nullopt would empty the outer optional and
    // turn "no good" into a refusal.
    if (text->empty()) return std::optional<std::uint8_t>{};
    const auto ware = ware_of(goods, *text);
    if (!ware) return std::nullopt;
    return ware;
}

// Both bounds are included, and nothing is converted: a quoted "12" is refused. Callers rely on
// the range when they cast the result to a narrower or unsigned type.
std::optional<std::int64_t> integer_within(const hc::DataValue& value, std::int64_t least,
                                           std::int64_t most) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr || *number < least || *number > most) return std::nullopt;
    return *number;
}

// Reads one entry into the fields; false after the warning of a refused value.
bool read_building_entry(const hc::DataEntry& entry, BuildingFields& fields, const BuildingReading& reading) {
    const auto refuse = [&](std::string_view message) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) + std::string(message));
        return false;
    };
    constexpr std::string_view kNoGood =
        "names no good (halvoria:<name or number> or <package>:<name>, \"\" for none)";
    // Null when the value is not a string, so each branch tests it before use.
    const auto* text = std::get_if<std::string>(&entry.value);
    const std::string_view key = entry.key;
    if (key == "like") {
        if (text == nullptr) return refuse("is a string, a building of the original");
        const auto id = original_building_id(*text);
        // The text may give a number that the table does not hold, since original_building_id does
        // not check it. Both failures end as null and share one warning.
        fields.like = id ? reading.buildings.by_id(*id) : nullptr;
        if (fields.like == nullptr)
            return refuse("names no building of the original (halvoria:<number or name>)");
    } else if (key == "gfx") {
        if (text != nullptr) {
            fields.image = find_package_image(reading.images, *text);
            if (fields.image == nullptr)
                return refuse("names no image of a package (<package>:<name>, graphics.toml)");
            // Both fields are kept: the number goes into the type, the image stays for the later
            // comparison of sprite counts.
            fields.gfx = fields.image->first;
        } else if (const auto gfx = integer_within(entry.value, 0, kMostGfx)) {
            fields.gfx = static_cast<std::uint32_t>(*gfx);
        } else {
            return refuse(number_message(0, kMostGfx));
        }
    } else if (key == "size_x" || key == "size_y") {
        const auto tiles = integer_within(entry.value, 1, kMostTiles);
        if (!tiles) return refuse(number_message(1, kMostTiles));
        (key == "size_x" ? fields.size_x : fields.size_y) = static_cast<std::uint32_t>(*tiles);
    } else if (key == "ware" || key == "raw" || key == "raw2") {
        // An engaged result may still hold no good. The test refuses only bad values, and
        // value_or(0) then stores "none" as 0, which new_type knows as no good.
        const auto ware = good_or_none(entry.value, reading.goods);
        if (!ware) return refuse(kNoGood);
        (key == "ware" ? fields.ware : key == "raw" ? fields.raw : fields.raw2) = ware->value_or(0);
    } else if (key == "class") {
        fields.resident_class = text != nullptr ? class_of(reading.classes, *text) : std::nullopt;
        if (!fields.resident_class)
            return refuse("names no class (halvoria:<name or number> or <package>:<name>)");
    } else if (key == "level") {
        // An empty text gives level 0, always unlocked. A value that is no string gives none and
        // is refused below.
        fields.level = text == nullptr ? std::nullopt
                       : text->empty() ? std::optional<std::uint8_t>{0}
                                       : level_of(reading.levels, *text);
        if (!fields.level) {
            return refuse(
                "names no unlock level (halvoria:<name or number> or <package>:<name>, \"\" for always)");
        }
    } else if (key == "figure") {
        const auto number = text != nullptr && reading.figures != nullptr
                                ? figure_number(reading.own_figures, *reading.figures, *text)
                                : std::nullopt;
        if (!number) return refuse("names no single figure (halvoria:<name or number> or <package>:<name>)");
        fields.figure = static_cast<std::uint16_t>(*number & 0xFFFFu);
    } else if (key == "service") {
        const auto* on = std::get_if<bool>(&entry.value);
        if (on == nullptr) return refuse(kBooleanMessage);
        fields.service = *on;
    } else if (key == "build_sound") {
        const PackageSound* sound = text != nullptr ? find_package_sound(reading.sounds, *text) : nullptr;
        if (sound == nullptr) return refuse("names no sound of a package (sounds.toml, <package>:<name>)");
        fields.build_sound = sound->number;
    } else {
        // An unknown key is no fault: it warns, the result stays true, and the building is still
        // made from the other entries.
        reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                   "is no field of a building of a package and is passed over");
    }
    return true;
}

// Steps 3 and 4: the table's fields, or none when a value was refused.
std::optional<BuildingFields> read_building_fields(const hc::DataTable& table,
                                                   const BuildingReading& reading) {
    BuildingFields fields;
    bool faulty = false;
    for (const hc::DataEntry& entry : table.entries) {
        // The call stands left of the || so that it runs for every entry even after a fault; the
        // other way round, the first bad value would hide the warnings for the rest.
        faulty = !read_building_entry(entry, fields, reading) || faulty;
    }
    // One bad value drops the whole table, so no half-changed building gets stored.
    if (faulty) return std::nullopt;
    return fields;
}

// Step 5: what `like` names, else the replaced building as it is now.
const BuildingType* base_type(const hc::DataTable& table, const BuildingTarget& target,
                              const BuildingFields& fields, const BuildingReading& reading) {
    // 'like' wins even for a replacement. Without it a replacement starts from the table's present
    // entry, so changes made by earlier replacements carry over; a new building has no such
    // fallback and needs 'like'.
    const BuildingType* base = fields.like;
    if (base == nullptr && target.replaced) base = reading.buildings.by_id(*target.replaced);
    if (base == nullptr) {
        reading.warnings.push_back(table_prefix(reading.label, table) + target.id +
                                   " names no building to copy ('like')");
    }
    return base;
}

// Step 6: only a house has a class of inhabitants.
bool class_fits(const hc::DataTable& table, const BuildingTarget& target, const BuildingType& base,
                const BuildingFields& fields, const BuildingReading& reading) {
    // Asking the base is enough, as no key of a table changes the production kind.
    if (!fields.resident_class || base.production_kind == kHouse) return true;
    reading.warnings.push_back(table_prefix(reading.label, table) + target.id +
                               ": 'class' is for a house only");
    return false;
}

// Step 7: the base with the table's values, and the service bit of its full
// id when it declares a service of its own.
BuildingType new_type(const BuildingType& base, const BuildingTarget& target, const BuildingFields& fields,
                      std::span<const std::string> services) {
    // A copy, so the base's own entry stays as it is.
    BuildingType type = base;
    if (fields.gfx) type.gfx = *fields.gfx;
    if (fields.size_x) type.size_x = *fields.size_x;
    if (fields.size_y) type.size_y = *fields.size_y;
    if (fields.ware) type.ware = *fields.ware;
    // With raw = "" a base that needs 2 of a good ends with raw 0 and amount 0. Naming another
    // good keeps the 2, because no key sets the amount.
    if (fields.raw) {
        type.raw = *fields.raw;
        if (type.raw == 0) type.raw_amount = 0;
    }
    // The key 'raw2' lands in the work ware and follows the same rule for its amount.
    if (fields.raw2) {
        type.work_ware = *fields.raw2;
        if (type.work_ware == 0) type.work_amount = 0;
    }
    if (fields.figure) type.figure = *fields.figure;
    if (fields.resident_class) type.resident_class = *fields.resident_class;
    if (fields.level) type.unlock_level = *fields.level;
    if (fields.build_sound) type.build_sound = *fields.build_sound;
    // Cleared first, because the copy brought the base's bit along; a table without 'service' must
    // not pass for the base's service.
    type.service_mask = 0;
    if (fields.service) {
        // The position in the list is the bit's index. A name that found no room in the list is
        // not found here, and the mask stays 0.
        const auto at = std::find(services.begin(), services.end(), target.id);
        if (at != services.end()) {
            type.service_mask = service_bit(static_cast<std::size_t>(at - services.begin())).value_or(0);
        }
    }
    return type;
}

// Step 8: a package image holds every sprite the building draws.
bool image_holds_building(const hc::DataTable& table, const BuildingTarget& target, const BuildingType& type,
                          const BuildingFields& fields, const BuildingReading& reading) {
    // A 'gfx' given as a number or left out has no image to measure against.
    if (fields.image == nullptr) return true;
    // Counted on the finished type, so that the table's own values take part. An image of 16
    // sprites passes for a building that draws 16 and fails for one that draws 17.
    const std::uint64_t drawn = building_sprite_count(type);
    if (drawn <= fields.image->count) return true;
    reading.warnings.push_back(table_prefix(reading.label, table) + target.id + ": its image " +
                               fields.image->id + " holds " + std::to_string(fields.image->count) +
                               " sprites, the building draws " + std::to_string(drawn));
    return false;
}

// Step 9: a replacement keeps its building id; a new building gets one and
// is recorded under its full id.
bool store_building(const hc::DataTable& table, const BuildingTarget& target, const BuildingType& type,
                    std::vector<OwnBuilding>& own_buildings, const BuildingReading& reading) {
    const auto refused = [&](const hc::Error& error) {
        reading.warnings.push_back(table_prefix(reading.label, table) + target.id + ": " + error.message);
        return false;
    };
    // No new row is recorded: the list already holds this full id with the number that stays in
    // use.
    if (target.replaced) {
        const auto replaced = reading.buildings.replace(*target.replaced, type);
        return replaced.ok() || refused(replaced.error());
    }
    const auto id = reading.buildings.add(type);
    if (!id.ok()) return refused(id.error());
    // Recorded only after the table took the building, so the list gets no id without a number
    // behind it.
    own_buildings.push_back({target.id, id.value()});
    return true;
}

}  // namespace

void own_services(std::vector<std::string>& services, std::string_view package, std::string_view text,
                  std::vector<std::string>& warnings) {
    // A text that does not parse adds no service and no warning here; applying the file parses it
    // again with the warnings at hand.
    const auto tables = hc::parse_data_file(text);
    if (tables.ok()) own_services(services, package, tables.value(), warnings);
}

// Appends to the list and never removes or reorders, so positions given to earlier packages, and
// with them their bits, stay the same.
void own_services(std::vector<std::string>& services, std::string_view package,
                  std::span<const hc::DataTable> tables, std::vector<std::string>& warnings) {
    const std::string label = file_label(package, kOwnBuildingsFile);
    for (const hc::DataTable& table : tables) {
        const hc::DataEntry* entry = service_entry(table);
        if (entry == nullptr || table.name.empty()) continue;
        std::string name = service_name(table, package);
        // Comes before the limit: a replacement of a building already listed shares its place and
        // draws no warning even when the list is full.
        if (std::find(services.begin(), services.end(), name) != services.end()) continue;
        if (services.size() < kMostOwnServices) {
            services.push_back(std::move(name));
            continue;
        }
        warnings.push_back(
            line_of(label, entry->line) + name +
            ": a game has at most 50 public buildings of a kind of their own; it counts as the "
            "building it copies");
    }
}

void apply_own_buildings_file(BuildingTable& buildings, std::vector<OwnBuilding>& own_buildings,
                              std::string_view package, std::string_view text,
                              std::vector<std::string>& warnings, const Goods& goods,
                              std::span<const ResidentClass> classes, std::span<const InfraLevel> levels,
                              std::span<const PackageImage> images, const FigureTable* figures,
                              std::span<const OwnFigure> own_figures, std::span<const PackageSound> sounds,
                              std::span<const std::string> services) {
    // Must stay alive as long as the reading below, which only holds a view of it.
    const std::string label = file_label(package, kOwnBuildingsFile);
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    // Filled by position, so the order must follow the struct's members. An empty span of classes
    // or levels falls back on those of the building table.
    const BuildingReading reading{
        label,
        package,
        buildings,
        goods,
        classes.empty() ? std::span<const ResidentClass>(buildings.classes) : classes,
        levels.empty() ? std::span<const InfraLevel>(buildings.levels) : levels,
        images,
        figures,
        own_figures,
        sounds,
        warnings};
    // Counts only the new buildings stored from this file; replacements take nothing from the
    // limit.
    std::size_t added = 0;
    for (const hc::DataTable& table : *tables) {
        std::optional<BuildingTarget> target;
        // A colon marks a full id and so a replacement; any other name declares a new building.
        if (table.name.find(':') != std::string::npos) {
            target = replaced_building(table, own_buildings, reading);
        } else {
            target = new_building(table, own_buildings, reading);
            // Tested only once the name has been accepted, so a faulty or repeated name at the
            // limit does not end the reading. When it does end, replacements further down are
            // passed over too.
            if (target && added == kMostOwnBuildings) {
                warnings.push_back(table_prefix(label, table) +
                                   "a package declares at most 256 buildings; the rest are passed over");
                return;
            }
        }
        if (!target) continue;
        const std::optional<BuildingFields> fields = read_building_fields(table, reading);
        if (!fields) continue;
        const BuildingType* base = base_type(table, *target, *fields, reading);
        // The null test has to come first, since class_fits takes the base by reference.
        if (base == nullptr || !class_fits(table, *target, *base, *fields, reading)) continue;
        // From here on the finished copy is used, so it does not matter if storing it moves the
        // entries that the base pointer leads to.
        const BuildingType type = new_type(*base, *target, *fields, services);
        if (!image_holds_building(table, *target, type, *fields, reading)) continue;
        // The count rises only after a successful store, so a table refused at any step uses up
        // none of the limit.
        if (store_building(table, *target, type, own_buildings, reading) && !target->replaced) ++added;
    }
}

}  // namespace tavro::assets
