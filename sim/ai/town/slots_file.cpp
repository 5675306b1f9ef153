/*
 * Applies one package's slot settings to the plan of computer slots, in which an empty list stands
 * for the original plan. The parsed tables are taken in file order, and each one either edits the
 * slot of its name or, if no slot has that name, may add a public building. The original plan is
 * copied into the list just before the first real change, and a plan that ends up equal to it
 * becomes the empty list again. A bad value costs a warning and leaves its field as it was, while
 * the rest of the table still counts. Fields that depend on each other are checked after the whole
 * table is read, so their order within it does not matter.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/building_table.h"
#include "assets/data_file_frame.h"
#include "assets/goods.h"
#include "assets/original_names.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/data_file.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/package_files.h"

namespace tavro::sim {
namespace {

namespace hc = halvkit::core;
using Kind = ComputerSlot::Kind;

constexpr std::string_view kSlotsFileName = "slots.toml";
constexpr std::string_view kClassPrefix = "halvoria:";

// This file's warnings name their place as compilers do: "path:line: ".
std::string line_of(std::string_view path, std::uint64_t line) {
    std::string out(path);
    out += ':';
    out += std::to_string(line);
    out += ": ";
    return out;
}

// For warnings about a table as a whole, placed at the table's own line; warnings about one field
// use that entry's line and are built in read_slot.
std::string table_prefix(std::string_view path, const hc::DataTable& table) {
    return line_of(path, table.line) + "[" + table.name + "] ";
}

// What one table's reading needs besides the table and the slot.
struct Reading {
    // A view of the string held by apply_slots_file, which has to outlive the Reading.
    std::string_view path;
    const assets::Goods& goods;
    std::vector<std::string>& warnings;
};

// Decides both which slots accept the producer fields and which slots a reference may name; a
// tower counts as a producer in both cases.
bool producer_slot(const ComputerSlot& slot) {
    return slot.kind == Kind::producer || slot.kind == Kind::tower;
}

// With a repeated key the first entry wins. The pointer leads into the table and is null if the
// key is missing.
const hc::DataEntry* first_entry(const hc::DataTable& table, std::string_view key) {
    for (const hc::DataEntry& entry : table.entries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Null means the value is of another type, which callers must keep apart from an empty text: for
// references and the subsidy good, "" is a valid way to say none.
const std::string* text_of(const hc::DataEntry& entry) {
    return std::get_if<std::string>(&entry.value);
}

// On a wrong type the field keeps its value. The result tells the caller whether a value was read,
// which 'remove' needs before it acts.
bool read_flag(const hc::DataEntry& entry, const std::string& prefix, bool& field, Reading& reading) {
    const bool* value = std::get_if<bool>(&entry.value);
    if (value == nullptr) {
        reading.warnings.push_back(prefix + std::string(assets::kBooleanMessage));
        return false;
    }
    field = *value;
    return true;
}

// Both bounds are inclusive and are tested on the 64-bit value before the cast, so a caller must
// pass bounds that fit Field. With 0 to 255, a value of 300 is refused and the field stays as it
// was; cast unchecked to 8 bits it would become 44.
template <typename Field>
void read_number(const hc::DataEntry& entry, const std::string& prefix, std::int64_t least, std::int64_t most,
                 Field& field, Reading& reading) {
    const std::int64_t* value = std::get_if<std::int64_t>(&entry.value);
    if (value == nullptr || *value < least || *value > most) {
        reading.warnings.push_back(prefix + assets::number_message(least, most));
        return;
    }
    field = static_cast<Field>(*value);
}

// A reference to another producer slot of the list by name, or "" for none.
void read_reference(const hc::DataEntry& entry, const std::string& prefix,
                    const std::vector<ComputerSlot>& slots, std::uint8_t own, std::uint8_t& field,
                    Reading& reading) {
    const std::string* name = text_of(entry);
    if (name != nullptr && name->empty()) {
        field = kNoSlot;
        return;
    }
    // Looked up in the plan itself, so the list must already be filled; slots changed by earlier
    // tables are seen as they now stand.
    const ComputerSlot* other = name != nullptr ? find_computer_slot(slots, *name) : nullptr;
    // A slot may not name itself, or it would be swapped for or processed from itself.
    if (other == nullptr || !producer_slot(*other) || other->number == own) {
        reading.warnings.push_back(prefix + "is another producer (woodcutter, bakery, ...) or \"\"");
        return;
    }
    field = other->number;
}

void read_crop(const hc::DataEntry& entry, const std::string& prefix, ComputerSlot& slot, Reading& reading) {
    if (const std::string* name = text_of(entry)) {
        // A swap waits for the same crops a producer's site may have to be fertile for.
        for (const ComputerWord& crop : kFertileNames) {
            if (crop.name == *name) {
                // A crop value of 0 is what repair_slot takes as no crop given.
                slot.instead_crop = crop.value;
                return;
            }
        }
    }
    reading.warnings.push_back(prefix + "is a crop (grain, tobacco, spices, sugar, cotton, wine, cocoa)");
}

void read_subsidy_ware(const hc::DataEntry& entry, const std::string& prefix, ComputerSlot& slot,
                       Reading& reading) {
    const std::string* name = text_of(entry);
    if (name != nullptr && name->empty()) {
        // The tons go with the good; left at, say, 10 without a good they would make repair_slot
        // warn about a subsidy that was taken away on purpose.
        slot.subsidy_ware = 0;
        slot.subsidy_tons = 0;
        return;
    }
    const auto ware = name != nullptr ? assets::ware_of(reading.goods, *name) : std::nullopt;
    if (!ware) {
        reading.warnings.push_back(prefix + "is a good (halvoria:<name> or <package>:<name>) or \"\"");
        return;
    }
    slot.subsidy_ware = *ware;
}

void read_subsidy_class(const hc::DataEntry& entry, const std::string& prefix, ComputerSlot& slot,
                        Reading& reading) {
    const std::string* text = text_of(entry);
    // A text shorter than the prefix is no problem here: substr then gives a shorter view, which
    // simply compares unequal.
    if (text != nullptr && std::string_view(*text).substr(0, kClassPrefix.size()) == kClassPrefix) {
        const std::string_view name = std::string_view(*text).substr(kClassPrefix.size());
        if (const assets::OriginalName* row =
                assets::find_original_name(assets::original_class_names(), name)) {
            slot.subsidy_class = static_cast<std::uint8_t>(row->number);
            return;
        }
    }
    reading.warnings.push_back(prefix +
                               "is a class of inhabitants (halvoria:pioneers to halvoria:aristocrats)");
}

// Blanks and tabs only: a piece keeps any other byte and is then no good.
std::string_view trim_piece(std::string_view piece) {
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    return piece;
}

void read_counts(const hc::DataEntry& entry, const std::string& prefix, ComputerSlot& slot,
                 Reading& reading) {
    const std::string* text = text_of(entry);
    if (text == nullptr) {
        reading.warnings.push_back(prefix + "is a list of goods");
        return;
    }
    // Collected apart and moved in at the end, so the file's list replaces the old one instead of
    // adding to it. A text that names no known good leaves the slot with an empty list.
    std::vector<std::uint8_t> counts;
    for (const std::string_view raw : hc::split(*text, ',')) {
        const std::string_view piece = trim_piece(raw);
        // Empty pieces are skipped without a warning, so a trailing or doubled comma does no harm.
        if (piece.empty()) continue;
        const auto ware = assets::ware_of(reading.goods, piece);
        if (!ware) {
            reading.warnings.push_back(prefix + "'" + std::string(piece) + "' is no good; it is passed over");
            continue;
        }
        if (counts.size() == kMostSlotCounts) {
            reading.warnings.push_back(prefix + "names more than " + std::to_string(kMostSlotCounts) +
                                       " goods; the rest are passed over");
            break;
        }
        // A good named twice is kept once, at the place where it first appeared.
        if (std::find(counts.begin(), counts.end(), *ware) == counts.end()) counts.push_back(*ware);
    }
    slot.counts = std::move(counts);
}

// The producer fields of the file; false for a key that is none of them.
bool read_producer_field(const hc::DataEntry& entry, const std::string& prefix,
                         const std::vector<ComputerSlot>& slots, ComputerSlot& slot, Reading& reading) {
    const std::string& key = entry.key;
    // True means that the key is known, even if its value was refused. The reader called has then
    // already warned, and read_slot must not add a second warning about an unknown field.
    if (key == "instead") {
        read_reference(entry, prefix, slots, slot.number, slot.instead, reading);
    } else if (key == "instead_crop") {
        read_crop(entry, prefix, slot, reading);
    } else if (key == "instead_unlocked") {
        read_reference(entry, prefix, slots, slot.number, slot.instead_unlocked, reading);
    } else if (key == "single_below_stock") {
        read_number(entry, prefix, 0, 255, slot.single_below_stock, reading);
    } else if (key == "single_below_users") {
        read_number(entry, prefix, 0, 255, slot.single_below_users, reading);
    } else if (key == "raw_stock") {
        read_number(entry, prefix, 0, 255, slot.raw_stock, reading);
    } else if (key == "process_from") {
        read_reference(entry, prefix, slots, slot.number, slot.process_from, reading);
    } else if (key == "process_per") {
        // Starts at 1 because 0 marks a missing value: repair_slot ends processing for a slot
        // whose process_per is 0.
        read_number(entry, prefix, 1, 255, slot.process_per, reading);
    } else if (key == "process_round_up") {
        read_flag(entry, prefix, slot.process_round_up, reading);
    } else if (key == "process_rank") {
        read_number(entry, prefix, 0, 255, slot.process_rank, reading);
    } else if (key == "process_max") {
        read_number(entry, prefix, 0, 255, slot.process_max, reading);
    } else if (key == "subsidy_ware") {
        read_subsidy_ware(entry, prefix, slot, reading);
    } else if (key == "subsidy_tons") {
        read_number(entry, prefix, 0, 255, slot.subsidy_tons, reading);
    } else if (key == "subsidy_above") {
        read_number(entry, prefix, 0, 255, slot.subsidy_above, reading);
    } else if (key == "subsidy_people") {
        read_number(entry, prefix, 0, 65535, slot.subsidy_people, reading);
    } else if (key == "subsidy_class") {
        read_subsidy_class(entry, prefix, slot, reading);
    } else {
        return false;
    }
    return true;
}

// A removed slot is referred to by none: swaps to it, processing from it and
// waiting for it end.
void clear_references(std::vector<ComputerSlot>& slots, std::uint8_t number) {
    for (ComputerSlot& slot : slots) {
        // Losing either slot ends the whole swap, so no crop or unlock condition is left behind
        // without its target.
        if (slot.instead == number || slot.instead_unlocked == number) {
            slot.instead = kNoSlot;
            slot.instead_crop = 0;
            slot.instead_unlocked = kNoSlot;
        }
        if (slot.process_from == number) {
            slot.process_from = kNoSlot;
            slot.process_per = 0;
            slot.process_round_up = false;
            slot.process_rank = 0;
            slot.process_max = 0;
        }
        // No key of the file sets this field, but a removal still has to clear it.
        if (slot.after == number) slot.after = kNoSlot;
    }
}

// The repairs after a table: a field that needs another one it lacks is
// taken back, so the slot stays one the engine can use.
void repair_slot(const hc::DataTable& table, const ComputerSlot& before, ComputerSlot& slot,
                 Reading& reading) {
    const std::string prefix = table_prefix(reading.path, table);
    // The three swap fields go back together. If a slot without a swap is given just 'instead', it
    // returns to having none; if it had a complete swap, that one survives whole.
    if (slot.instead != kNoSlot && slot.instead_crop == 0) {
        reading.warnings.push_back(prefix + "'instead' needs 'instead_crop'; its swap stays as it was");
        slot.instead = before.instead;
        slot.instead_crop = before.instead_crop;
        slot.instead_unlocked = before.instead_unlocked;
    }
    // Runs after the step above, so it also covers restored values. A crop or an
    // 'instead_unlocked' given to a slot without 'instead' is dropped here without a warning, and
    // 'instead' set to "" clears the other two in the same way.
    if (slot.instead == kNoSlot) {
        slot.instead_crop = 0;
        slot.instead_unlocked = kNoSlot;
    }
    // A rank of 0 means not processed, so clearing the rank is enough; the other process fields
    // keep what was read. Setting 'process_from' to "" while a rank is still in force ends up here
    // too.
    if (slot.process_rank != 0 && (slot.process_from == kNoSlot || slot.process_per == 0)) {
        reading.warnings.push_back(
            prefix + "'process_rank' needs 'process_from' and 'process_per'; it is not processed");
        slot.process_rank = 0;
    }
    if (slot.subsidy_tons != 0 && slot.subsidy_ware == 0) {
        reading.warnings.push_back(prefix + "'subsidy_tons' needs 'subsidy_ware'; there is no subsidy");
        slot.subsidy_tons = 0;
    }
}

void read_slot(const hc::DataTable& table, std::vector<ComputerSlot>& slots, std::size_t position,
               Reading& reading, bool new_public_building) {
    // Entries change a working copy, and the plan gets it only after the repairs. The untouched
    // state is kept because repair_slot may have to go back to it.
    const ComputerSlot before = slots[position];
    ComputerSlot slot = before;
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix =
            line_of(reading.path, entry.line) + "[" + table.name + "] '" + entry.key + "' ";
        const std::string& key = entry.key;
        // add_public_slot has already used these two keys. In a table for an existing slot they
        // are not skipped and end in one of the warnings below.
        if (new_public_building && (key == "building" || key == "kind")) continue;
        // Must be tested before the producer check further down, which would turn these keys away
        // for every public building.
        if (key == "roads_on_fail" || key == "min_houses") {
            if (slot.kind != Kind::public_building) {
                reading.warnings.push_back(prefix + "is a field of a public building and is passed over");
            } else if (key == "min_houses") {
                read_number(entry, prefix, 0, kMostMinHouses, slot.min_houses, reading);
            } else {
                read_flag(entry, prefix, slot.roads_on_fail, reading);
            }
        } else if (key == "remove") {
            bool remove = false;
            // A wrong type or a plain false changes nothing, and reading goes on with the next
            // entry.
            if (!read_flag(entry, prefix, remove, reading) || !remove) continue;
            if (slot.kind == Kind::special) {
                reading.warnings.push_back(prefix + "removes producers and public buildings only");
                continue;
            }
            const std::uint8_t number = slot.number;
            // The slot is replaced in its place, not erased, and is handed its old name and
            // number. Other slots keep their positions, a later table of this name can be told
            // that the slot is gone, and the count of added slots in add_public_slot stays right.
            slots[position] = removed_slot(slot.name, number);
            clear_references(slots, number);
            // Ends the table at once: fields read before 'remove' are lost with the working copy,
            // and those after it are not looked at.
            return;
        } else if (key == "counts") {
            // Chosen by slot number and not by kind, and tested before the producer check so that
            // the kind has no say in it.
            if (slot.number != 32 && slot.number != 33) {
                reading.warnings.push_back(prefix + "is a field of food and alcohol and is passed over");
            } else {
                read_counts(entry, prefix, slot, reading);
            }
        } else if (!producer_slot(slot)) {
            // The slot is neither a producer nor a tower, so no producer field is tried, even if
            // the key is a known one.
            reading.warnings.push_back(prefix + "is no field of slot '" + slot.name + "' and is passed over");
        } else if (!read_producer_field(entry, prefix, slots, slot, reading)) {
            reading.warnings.push_back(prefix + "is no field of a slot and is passed over");
        }
    }
    repair_slot(table, before, slot, reading);
    slots[position] = std::move(slot);
}

void fill_if_empty(std::vector<ComputerSlot>& slots) {
    // Has to run before any write by position, since an empty list has no element to write to.
    if (slots.empty()) slots = original_computer_slots();
}

// All checks come before the list is filled, so a refused table leaves an empty plan empty. Once
// they pass, the slot is added for good, even if some of its other fields are then refused.
void add_public_slot(const hc::DataTable& table, std::vector<ComputerSlot>& slots, Reading& reading,
                     std::span<const assets::OwnBuilding> own_buildings,
                     const assets::BuildingTable* buildings) {
    const std::string prefix = table_prefix(reading.path, table);
    const hc::DataEntry* kind = first_entry(table, "kind");
    const std::string* kind_text = kind != nullptr ? text_of(*kind) : nullptr;
    if (kind_text == nullptr || *kind_text != "public") {
        reading.warnings.push_back(
            prefix +
            "is no slot (the original's: woodcutter, chapel, food, ...); kind = \"public\" "
            "adds a public building");
        return;
    }
    // The name becomes the slot's own, and later tables find the slot by it.
    if (!assets::valid_entry_name(table.name)) {
        reading.warnings.push_back(prefix + "a slot's name holds only lower case letters, digits and '_'");
        return;
    }
    const hc::DataEntry* building = first_entry(table, "building");
    const std::string* building_text = building != nullptr ? text_of(*building) : nullptr;
    const assets::OwnBuilding* own =
        building_text != nullptr ? assets::find_own_building(own_buildings, *building_text) : nullptr;
    // An unknown building, a missing building table and a value that is no text all end as a null
    // type and share the warning below.
    const assets::BuildingType* type =
        own != nullptr && buildings != nullptr ? buildings->by_id(own->building) : nullptr;
    if (type == nullptr || type->service_mask == 0) {
        reading.warnings.push_back(prefix +
                                   "'building' names no building of a package with a service of its own "
                                   "(own_buildings.toml, service = true)");
        return;
    }
    std::size_t count = 0;
    if (!slots.empty()) {
        // Added slots stand behind the original ones and removed slots keep their place, so the
        // difference in size is the number added so far. Two slots more than the original plan
        // give 2, and a removed one still counts towards the limit. A filled list must never be
        // shorter than the original plan, or this unsigned subtraction would wrap.
        count = slots.size() - original_computer_slots().size();
        if (count >= kMostOwnPublicSlots) {
            reading.warnings.push_back(prefix + "a game has at most " + std::to_string(kMostOwnPublicSlots) +
                                       " public buildings of a kind of their own; it is passed over");
            return;
        }
        for (const ComputerSlot& slot : slots) {
            if (slot.services == type->service_mask) {
                reading.warnings.push_back(prefix + "another slot builds the service of " + *building_text +
                                           "; it is passed over");
                return;
            }
        }
    }
    fill_if_empty(slots);
    // The count taken before adding serves as the new slot's index among the added ones, starting
    // at 0.
    slots.push_back(own_public_slot(count, table.name, own->building, type->service_mask));
    read_slot(table, slots, slots.size() - 1, reading, true);
}

void apply_table(const hc::DataTable& table, std::vector<ComputerSlot>& slots, Reading& reading,
                 std::span<const assets::OwnBuilding> own_buildings, const assets::BuildingTable* buildings) {
    if (table.name.empty()) {
        // These fields have no header of their own to point at, so the warning names the line of
        // the first one.
        const std::uint64_t line = table.entries.empty() ? table.line : table.entries.front().line;
        reading.warnings.push_back(line_of(reading.path, line) +
                                   "fields before the first [table] belong to none and are passed over");
        return;
    }
    // Lookup works on whichever plan is in force, so a table that is refused never causes a copy
    // of the original one.
    const std::span<const ComputerSlot> in_force =
        slots.empty() ? std::span<const ComputerSlot>(original_computer_slots())
                      : std::span<const ComputerSlot>(slots);
    const ComputerSlot* found = find_computer_slot(in_force, table.name);
    if (found == nullptr) {
        add_public_slot(table, slots, reading, own_buildings, buildings);
        return;
    }
    if (found->removed) {
        reading.warnings.push_back(line_of(reading.path, table.line) + "slot '" + table.name +
                                   "' was removed by an earlier table or package and is passed over");
        return;
    }
    // Kept as an index because the found pointer may lead into the original plan, while the edit
    // must go to the copy made on the next line. The copy has the same order, so the index fits
    // both.
    const auto position = static_cast<std::size_t>(found - in_force.data());
    fill_if_empty(slots);
    read_slot(table, slots, position, reading, false);
}

}  // namespace

void apply_slots_file(std::vector<ComputerSlot>& slots, std::string_view folder, std::string_view text,
                      std::vector<std::string>& warnings, const assets::Goods& goods,
                      std::span<const assets::OwnBuilding> own_buildings,
                      const assets::BuildingTable* buildings) {
    const std::string path = std::string(folder) + "/" + std::string(kSlotsFileName);
    const auto tables = assets::parse_package_file(path, text, warnings);
    // If parsing gives no tables, the plan stays exactly as it came in.
    if (!tables) return;
    Reading reading{path, goods, warnings};
    // Each table sees the results of those before it, so a public building added by one can be
    // changed or removed by a later table of the same name.
    for (const hc::DataTable& table : *tables) {
        apply_table(table, slots, reading, own_buildings, buildings);
    }
    // An unchanged plan is always kept as the empty list.
    if (slots == original_computer_slots()) slots.clear();
}

}  // namespace tavro::sim
