/*
 * Applies the tables of a package's classes.toml to the list of resident classes. For each table
 * apply_classes_file finds a target, gathers the values in a Change and applies it only when none
 * was refused, so a bad table costs itself and not the ones after it. New classes are appended to
 * the same list, where later tables can change them or take them as a model. A class's number is
 * its position in that list, so entries are added at the end and not moved or removed.
 */
#include "assets/resident_classes.h"

#include <algorithm>
#include <variant>

#include "assets/data_file_frame.h"
#include "assets/goods.h"
#include "assets/original_names.h"
#include "halvkit/core/ascii.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kOriginalPrefix = "halvoria";
constexpr std::string_view kNeedPrefix = "need.";
constexpr std::uint8_t kFood = 14;

// A class reference split at its first ':'; nothing without one.
struct Reference {
    std::string_view package;
    std::string_view rest;
};

// "halvoria:3" gives "halvoria" and "3"; a second colon stays in the rest, and ":3" gives an empty
// package. The parts are views into the caller's text and must not outlive it.
std::optional<Reference> split_reference(std::string_view reference) {
    const std::size_t colon = reference.find(':');
    if (reference.empty() || colon == std::string_view::npos) return std::nullopt;
    return Reference{reference.substr(0, colon), reference.substr(colon + 1)};
}

// Public-building texts are split at spaces and tabs only.
std::string_view cut_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The bit of one alternative of a choice, or nothing with `error` set.
std::optional<std::uint64_t> alternative_bit(std::string_view alternative, std::string& error,
                                             std::span<const std::string> services) {
    // A text that is blank as a whole does not get here, since public_needs_of answers it first
    // with an empty list.
    if (alternative.empty()) {
        error = "has an empty choice";
        return std::nullopt;
    }
    // The game's words come first, whatever a package calls its buildings.
    for (const PublicName& name : kPublicNames) {
        if (name.word == alternative) return std::uint64_t{1} << name.bit;
    }
    // The position in the list decides the bit, so the masks hold only for services in this same
    // order. A position past the limit of service_bit gets no bit and ends in the message below,
    // as an unknown word does.
    const auto service = std::find(services.begin(), services.end(), alternative);
    if (service != services.end()) {
        if (auto bit = service_bit(static_cast<std::size_t>(service - services.begin()))) return bit;
    }
    error = "names no public building: \"" + std::string(alternative) + "\"";
    return std::nullopt;
}

// The values of one table, gathered before any is applied, so that a class
// is never changed half-way.
struct Change {
    std::optional<std::uint8_t> like;
    // The numbers are kept in the units of the text, already checked for range; apply converts
    // them.
    std::optional<std::int64_t> max_per_house;
    std::optional<std::int64_t> tax;
    std::optional<std::int64_t> share;
    std::optional<std::int64_t> hiscore;
    // Pairs of ware and value in the order of the table. An amount of zero takes the need away,
    // and for a ware named twice the later value wins.
    std::vector<std::pair<std::uint8_t, std::int64_t>> needs;
    // Unset leaves the class's list alone, while a list that is set but empty takes all its public
    // needs away.
    std::optional<std::vector<std::uint64_t>> public_buildings;
    EntryNames names;
};

// What a table declares: a change of class `changed`, or a new class `id`.
struct Target {
    std::optional<std::uint8_t> changed;
    std::string id;
};

// What reading a table's entries needs besides the entries.
struct Reading {
    std::string_view label;
    // The live list and not a copy, so a class added by one table is seen while the next is read.
    const std::vector<ResidentClass>& classes;
    const Goods& goods;
    std::span<const std::string> services;
    std::vector<std::string>& warnings;
};

// Step 2: the class a table changes, the id of the class it adds, or
// nothing when it is passed over.
std::optional<Target> table_target(const hc::DataTable& table, std::string_view package, Reading& reading) {
    // A colon marks a reference to a class that exists already; a name without one declares a new
    // class of this package.
    if (table.name.find(':') != std::string::npos) {
        if (auto k = class_of(reading.classes, table.name)) return Target{k, {}};
        reading.warnings.push_back(table_prefix(reading.label, table) + "[" + table.name +
                                   "]: names none of the original's classes (halvoria:<name or number>) and "
                                   "none a package added");
        return std::nullopt;
    }
    if (!check_entry_name(table, reading.label, "a class's", reading.warnings)) return std::nullopt;
    std::string id = full_id(package, table.name);
    if (class_of(reading.classes, id)) {
        warn_declared_twice(table, reading.label, id, reading.warnings);
        return std::nullopt;
    }
    if (reading.classes.size() >= kMostClasses) {
        reading.warnings.push_back(table_prefix(reading.label, table) + id + ": a game has at most " +
                                   std::to_string(kMostClasses) + " classes of inhabitants");
        return std::nullopt;
    }
    return Target{std::nullopt, std::move(id)};
}

// A number entry within its range into its field of the change.
bool read_number(const hc::DataEntry& entry, std::int64_t least, std::int64_t most,
                 std::optional<std::int64_t>& field, Reading& reading) {
    // A value of another type is refused like one out of range. Both bounds are allowed, and a
    // refused value leaves the field as it was.
    const auto* number = std::get_if<std::int64_t>(&entry.value);
    if (number == nullptr || *number < least || *number > most) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) + number_message(least, most));
        return false;
    }
    field = *number;
    return true;
}

bool read_like(const hc::DataEntry& entry, bool adds, Change& change, Reading& reading) {
    // Returns true because the needless entry is only warned about and does not cost the table its
    // other values.
    if (!adds) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                   "is for a new class only and is passed over");
        return true;
    }
    const auto* text = std::get_if<std::string>(&entry.value);
    // Looks among the classes present so far, so a model from the same text must stand in an
    // earlier table.
    if (text != nullptr) change.like = class_of(reading.classes, *text);
    if (text != nullptr && change.like) return true;
    reading.warnings.push_back(entry_prefix(reading.label, entry) +
                               "names no class (halvoria:<name or number> or <package>:<name>)");
    return false;
}

bool read_public(const hc::DataEntry& entry, Change& change, Reading& reading) {
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text == nullptr) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                   "is a text, as \"market, chapel | church\"");
        return false;
    }
    std::string error;
    // An empty text succeeds with an empty list, which still counts as a value here; only a text
    // that cannot be read leaves the field unset.
    change.public_buildings = public_needs_of(*text, error, reading.services);
    if (change.public_buildings) return true;
    reading.warnings.push_back(entry_prefix(reading.label, entry) + error);
    return false;
}

bool read_need(const hc::DataEntry& entry, Change& change, Reading& reading) {
    const std::string_view good = std::string_view(entry.key).substr(kNeedPrefix.size());
    const std::optional<std::uint8_t> ware = ware_of(reading.goods, good);
    if (!ware) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                   "names no good (need.\"halvoria:<name>\" or need.\"<package>:<name>\")");
        return false;
    }
    if (*ware == kFood) {
        reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                   "names food, which every class eats as haeuser.cod says");
        return false;
    }
    std::optional<std::int64_t> value;
    if (!read_number(entry, 0, 100000, value, reading)) return false;
    change.needs.emplace_back(*ware, *value);
    return true;
}

// Step 3: the table's entries into a change; false when a value was
// refused, which costs the whole table.
bool read_change(const hc::DataTable& table, bool adds, Change& change, Reading& reading) {
    // Reading goes on after a refused value, so one pass warns about every bad entry of the table.
    bool ok = true;
    for (const hc::DataEntry& entry : table.entries) {
        const std::string& key = entry.key;
        bool read = true;
        if (key == "max_per_house") {
            read = read_number(entry, 1, 255, change.max_per_house, reading);
        } else if (key == "tax") {
            read = read_number(entry, 0, 10000, change.tax, reading);
        } else if (key == "share") {
            read = read_number(entry, 0, 100, change.share, reading);
        } else if (key == "hiscore") {
            read = read_number(entry, 0, 10000, change.hiscore, reading);
        } else if (key == "like") {
            read = read_like(entry, adds, change, reading);
        } else if (key == "public") {
            read = read_public(entry, change, reading);
        } else if (key.starts_with(kNeedPrefix)) {
            read = read_need(entry, change, reading);
        } else {
            const NameEntry name = read_name_entry(entry, reading.label, change.names, reading.warnings);
            read = name != NameEntry::refused;
            if (name == NameEntry::not_a_name) {
                reading.warnings.push_back(entry_prefix(reading.label, entry) +
                                           "is no field of a class and is passed over");
            }
        }
        ok = ok && read;
    }
    return ok;
}

// The conversions are made in 64 bits from the checked values and round
// toward zero.
std::uint32_t converted(std::int64_t value, std::int64_t times, std::int64_t by) {
    // A tax of 100 becomes 100 * 16 / 300 = 5, and a share of 50 becomes 50 * 128 / 100 = 64. A
    // need of 74 becomes 74 * 8192 / 600000 = 1, while 73 or less becomes 0. The largest need,
    // 100000, becomes 1365, so the results fit in 32 bits.
    return static_cast<std::uint32_t>(value * times / by);
}

// Keeps at most one entry for the ware it is given. The amount is the converted one, so a small
// need that rounded down to zero is removed as well.
void apply_need(std::vector<ResidentClass::Need>& needs, std::uint8_t ware, std::uint32_t amount) {
    const auto found = std::find_if(needs.begin(), needs.end(),
                                    [&](const ResidentClass::Need& n) { return n.ware == ware; });
    if (amount == 0) {
        if (found != needs.end()) needs.erase(found);
    } else if (found != needs.end()) {
        found->amount = amount;
    } else {
        needs.push_back({ware, amount});
    }
}

void apply(ResidentClass& resident_class, const Change& change) {
    if (change.max_per_house)
        resident_class.max_per_house = static_cast<std::uint32_t>(*change.max_per_house);
    if (change.tax) resident_class.tax = converted(*change.tax, 16, 300);
    if (change.share) resident_class.share = converted(*change.share, 128, 100);
    if (change.hiscore) resident_class.hiscore_weight = static_cast<std::uint32_t>(*change.hiscore);
    // Replaces the whole list, unlike the needs and names below, which are merged one by one into
    // what the class has.
    if (change.public_buildings) resident_class.public_buildings = change.public_buildings;
    for (const auto& [ware, value] : change.needs) {
        apply_need(resident_class.needs, ware, converted(value, 8192, 600000));
    }
    for (const auto& name : change.names) {
        const auto found = std::find_if(resident_class.names.begin(), resident_class.names.end(),
                                        [&](const auto& pair) { return pair.first == name.first; });
        if (found != resident_class.names.end()) {
            found->second = name.second;
        } else {
            resident_class.names.push_back(name);
        }
    }
}

// Step 6: the new class, a copy of its model with the table's values.
bool add_class(std::vector<ResidentClass>& classes, const hc::DataTable& table, std::string id,
               const Change& change, Reading& reading) {
    // Checked before anything is appended. The names of the model are not taken over, so without
    // this the class would have none.
    if (change.names.empty()) {
        reading.warnings.push_back(table_prefix(reading.label, table) + id + " needs a name ('name.en')");
        return false;
    }
    ResidentClass added;
    if (change.like) {
        // The index is still valid, because it came from this list and nothing is appended between
        // reading the table and this copy.
        added = classes[*change.like];
    } else if (!classes.empty()) {
        // Without a model the last class of the list serves, which can be one that an earlier
        // table or package added.
        added = classes.back();
    }
    // The copy keeps its model's number, which a savegame keeps as the
    // installed class whose built-in needs apply; its place in the list is
    // what numbers it in the game.
    added.name = std::move(id);
    // Otherwise the model's name would remain in every language for which the table gives none.
    added.names.clear();
    apply(added, change);
    classes.push_back(std::move(added));
    return true;
}

}  // namespace

std::string class_name(const ResidentClass& resident_class, std::string_view language) {
    return name_in(resident_class.names, language, resident_class.name);
}

// Positions 0 and 1 give bits 13 and 14, position 2 gives bit 16 and position 3 bit 17; bit 15 is
// left out. The limit is tested before the shift, which is undefined for 64 and more.
std::optional<std::uint64_t> service_bit(std::size_t position) {
    if (position >= kMostServiceNames) return std::nullopt;
    return std::uint64_t{1} << (position < 2 ? position + 13 : position + 14);
}

std::optional<std::uint8_t> class_of(std::span<const ResidentClass> classes, std::string_view reference) {
    const std::optional<Reference> split = split_reference(reference);
    if (!split) return std::nullopt;
    // The number is returned in one byte, so classes behind the first 256 cannot be referred to.
    const std::size_t count = std::min<std::size_t>(classes.size(), 256);
    if (split->package == kOriginalPrefix) {
        std::optional<std::uint32_t> k;
        // The rest is tried as a name first and only then as a decimal number.
        if (const OriginalName* row = find_original_name(original_class_names(), split->rest)) {
            k = row->number;
        } else {
            k = decimal_number(split->rest);
        }
        // A class of a package goes only by its full id: its number hangs on
        // the order the packages were loaded in.
        if (!k || *k >= count || !classes[*k].name.empty()) return std::nullopt;
        return static_cast<std::uint8_t>(*k);
    }
    // Compares the whole reference, prefix included, because a package's class keeps its full id
    // as its name. Case counts, and the first match wins.
    for (std::size_t k = 0; k < count; ++k) {
        if (classes[k].name == reference) return static_cast<std::uint8_t>(k);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint64_t>> public_needs_of(std::string_view text, std::string& error,
                                                          std::span<const std::string> services) {
    std::vector<std::uint64_t> masks;
    // An empty list is a valid answer and differs from nothing, which means an error.
    if (cut_blanks(text).empty()) return masks;
    for (const std::string_view choice : hc::split(text, ',')) {
        // Each part between commas becomes one mask with a bit for each of its alternatives:
        // "market, chapel | church" gives two masks, the first with one bit and the second with
        // two.
        std::uint64_t mask = 0;
        for (const std::string_view alternative : hc::split(choice, '|')) {
            const std::optional<std::uint64_t> bit =
                alternative_bit(cut_blanks(alternative), error, services);
            if (!bit) return std::nullopt;
            mask |= *bit;
        }
        // Tested before adding, so exactly kMostPublicChoices are accepted. The choice over the
        // limit has been read by then, so a wrong word in it is reported instead.
        if (masks.size() >= kMostPublicChoices) {
            error = "names more than " + std::to_string(kMostPublicChoices) + " choices";
            return std::nullopt;
        }
        masks.push_back(mask);
    }
    return masks;
}

bool apply_classes_file(std::vector<ResidentClass>& classes, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings, const Goods& goods,
                        std::span<const std::string> services) {
    const std::string label = file_label(package, "classes.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return false;
    // Holds a view of the label and references to the arguments, so it must not outlive this call.
    Reading reading{label, classes, goods, services, warnings};
    bool changed = false;
    for (const hc::DataTable& table : *tables) {
        std::optional<Target> target = table_target(table, package, reading);
        if (!target) continue;
        Change change;
        if (!read_change(table, !target->changed, change, reading)) continue;
        if (target->changed) {
            // Applying cannot fail, since every value was checked before. A table without entries
            // also gets here and counts as a change.
            apply(classes[*target->changed], change);
            changed = true;
        } else {
            // The call must run even when something has changed already; with a short-circuiting
            // "or" the later new classes would be skipped.
            changed |= add_class(classes, table, std::move(target->id), change, reading);
        }
    }
    return changed;
}

}  // namespace tavro::assets
