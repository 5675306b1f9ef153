/*
 * Turns the text of a package's computers file into changes to two lists the caller owns: build
 * orders, and settings of producers. apply_computers_file goes through the parsed tables in file
 * order; an order table passes down through read_list_table, read_entries and read_entry, a
 * producer table through read_producer_table and read_producer_field. A table is applied on top of
 * what the lists hold by then, so the order of calls and of repeated tables matters. A refused
 * entry or value adds a warning, and reading goes on with the next one.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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

using NeedKind = ComputerNeed::Kind;
using When = ComputerNeed::When;
using SlotKind = ComputerSlot::Kind;

constexpr std::string_view kComputersFileName = "computers.toml";
constexpr std::string_view kProducerPrefix = "producer.";

// Blanks, tabs and line ends: what surrounds a word or a piece of a list.
std::string_view trim_word(std::string_view word) {
    constexpr std::string_view kSpace = " \t\n\r";
    const std::size_t first = word.find_first_not_of(kSpace);
    // A word of blanks alone has no last character to measure to, so it ends here as an empty
    // view. Otherwise " 12 " has its first character at 1 and its last at 2, which gives a length
    // of 2 - 1 + 1 = 2.
    if (first == std::string_view::npos) return {};
    return word.substr(first, word.find_last_not_of(kSpace) - first + 1);
}

// A name that exists but belongs to another kind of slot gives null just like an unknown name, so
// callers need one test for both.
const ComputerSlot* original_slot(std::string_view name, SlotKind kind) {
    const ComputerSlot* slot = find_computer_slot(original_computer_slots(), name);
    return slot != nullptr && slot->kind == kind ? slot : nullptr;
}

// One entry of an order string: its need, or the message of its first fault.
struct Entry {
    // Has a meaning only while fault is empty; failed() fills it with a default need.
    ComputerNeed need;
    std::string fault;
};

Entry failed(std::string fault) {
    return {ComputerNeed{}, std::move(fault)};
}

std::optional<NeedKind> kind_of_word(std::string_view word) {
    for (const NeedKindInfo& info : kKindInfo) {
        // Kinds without a word are skipped, so they cannot be reached by writing an empty name.
        if (!info.word.empty() && info.word == word) return info.kind;
    }
    return std::nullopt;
}

// The entry's name: a slot, a crop, a package good or a kind word.
std::optional<std::string> resolve_name(std::string_view name, ComputerNeed& need, const assets::Goods& goods,
                                        std::span<const ComputerSlot> slots) {
    const std::string quoted = "'" + std::string(name) + "'";
    // The result is the fault, so an empty optional means success and need is filled in. The order
    // of the tests decides what a name means when several tables know it: producers come first,
    // kind words last.
    if (const ComputerSlot* slot = original_slot(name, SlotKind::producer)) {
        need.kind = NeedKind::producer;
        need.id = slot->number;
        return std::nullopt;
    }
    // The package's own slots are searched only if the original ones do not know the name. An
    // original name therefore cannot be taken over by a package; if its slot is neither a producer
    // nor a public building, the name goes on to the crops and words below.
    if (const ComputerSlot* slot = find_computer_slot(original_computer_slots(), name)) {
        if (slot->kind == SlotKind::public_building) {
            need.kind = NeedKind::public_;
            need.id = slot->number;
            return std::nullopt;
        }
    } else if (const ComputerSlot* own = find_computer_slot(slots, name);
               own != nullptr && own->kind == SlotKind::public_building) {
        need.kind = NeedKind::public_;
        need.id = own->number;
        return std::nullopt;
    }
    for (const ComputerWord& crop : kCropNames) {
        if (crop.name == name) {
            need.kind = NeedKind::crop;
            need.id = crop.value;
            return std::nullopt;
        }
    }
    // A colon settles that the name means a good: if the lookup fails, the entry is refused here
    // and not tried as a kind word.
    if (name.find(':') != std::string_view::npos) {
        const assets::OwnGood* good = goods.own(name);
        // The lookup may also find a good numbered below the packages' range, and that is refused
        // like an unknown one.
        if (good == nullptr || good->ware < kFirstPackageGood) return quoted + " is no good of a package";
        need.kind = NeedKind::ware;
        need.id = good->ware;
        return std::nullopt;
    }
    if (const auto kind = kind_of_word(name)) {
        need.kind = *kind;
        return std::nullopt;
    }
    return quoted + " is nothing the computers build";
}

// A condition word of that need; false for a word that is none of its.
bool read_condition(std::string_view word, ComputerNeed& need) {
    // Accepted for whatever kind of need reaches this point, and stored in the same field as the
    // gold conditions. If an entry carries both, the later word wins.
    if (word == "never") {
        need.gold = When::never;
        return true;
    }
    // Compares the word with the stem plus each suffix in turn. The position of the suffix becomes
    // the When value, so kGoldSuffix must stay in the order of that enum. Position 0 is not tried,
    // and position 1 only where bare is set, which the gold stem does not do.
    const auto suffixed = [&](std::string_view stem, When& field, bool bare) {
        for (std::size_t when = 1; when < kGoldSuffix.size(); ++when) {
            if (when == 1 && !bare) continue;
            if (word == std::string(stem) + std::string(kGoldSuffix[when])) {
                field = static_cast<When>(when);
                return true;
            }
        }
        return false;
    };
    if (suffixed("gold", need.gold, false)) return true;
    // "covered" and "one_crop" share the condition field; the test of the kind keeps one from
    // being written into a need that would read it as the other.
    if (need.kind == NeedKind::public_ && suffixed("covered", need.condition, true)) return true;
    return need.kind == NeedKind::luxury && suffixed("one_crop", need.condition, true);
}

Entry read_entry(std::string_view piece, ComputerList list, const assets::Goods& goods,
                 std::span<const ComputerSlot> slots) {
    std::vector<std::string_view> words;
    // Splitting at single blanks yields empty pieces where two blanks meet, and these are dropped.
    // A tab is trimmed from the ends of a word but does not separate two words.
    for (const std::string_view raw : hc::split(piece, ' ')) {
        const std::string_view word = trim_word(raw);
        if (!word.empty()) words.push_back(word);
    }
    // Reached by a doubled comma or one at the end of the text, as in "a,,b" or "a,". The caller
    // has already skipped a text that is blank as a whole.
    if (words.empty()) return failed("an empty entry");
    const std::string_view name = words[0];
    Entry entry;
    if (auto fault = resolve_name(name, entry.need, goods, slots)) return failed(*std::move(fault));
    // The table is indexed by the kind's number here but searched by word in kind_of_word, so its
    // rows must stand in the order of the enum.
    const NeedKindInfo& info = kKindInfo[static_cast<std::size_t>(entry.need.kind)];
    std::size_t next = 1;
    // For such a kind the second word must be the number; a missing word, one that does not parse
    // and one out of range all give the same message. With a range of 1 to 5, "x 5 never" stores 5
    // and starts the conditions at the third word, while "x never" is refused.
    if (info.has_number) {
        const auto number = words.size() > 1 ? hc::decimal_number(words[1], UINT32_MAX) : std::nullopt;
        if (!number || *number < info.least || *number > info.most) {
            return failed("'" + std::string(name) + "' needs a number from " + std::to_string(info.least) +
                          " to " + std::to_string(info.most));
        }
        entry.need.number = static_cast<std::uint32_t>(*number);
        next = 2;
    }
    // Must come before the conditions are read, because read_condition would accept "never" for a
    // crop too.
    if (entry.need.kind == NeedKind::crop && words.size() > 1) return failed("a crop takes no condition");
    for (std::size_t i = next; i < words.size(); ++i) {
        if (!read_condition(words[i], entry.need)) {
            return failed("'" + std::string(words[i]) + "' is no condition of '" + std::string(name) + "'");
        }
    }
    // Crops and the first_crops list belong together both ways: a crop is refused in the other
    // lists, and other needs are refused in that one.
    const bool crop = entry.need.kind == NeedKind::crop;
    if (crop && list != ComputerList::first_crops) {
        return failed("'" + std::string(name) + "' belongs in [first_crops]");
    }
    if (!crop && list == ComputerList::first_crops) return failed("'" + std::string(name) + "' is no crop");
    return entry;
}

bool only_space(std::string_view text) {
    return trim_word(text).empty();
}

// What the readers of one file share. It holds views and references, among them a view of the
// label that lives in apply_computers_file, so it must not outlast that call.
struct OrderFile {
    std::string_view label;
    const assets::Goods& goods;
    std::span<const ComputerSlot> slots;
    std::vector<std::string>& warnings;
};

// Appends the good entries of one text to needs, which may already hold entries from the current
// order or an earlier field.
void read_entries(const hc::DataTable& table, const hc::DataEntry& field, std::string_view text,
                  ComputerList list, std::vector<ComputerNeed>& needs, OrderFile& file) {
    const std::string prefix = assets::line_of(file.label, field.line) + "[" + table.name + "]: ";
    for (const std::string_view piece : hc::split(text, ',')) {
        Entry entry = read_entry(piece, list, file.goods, file.slots);
        if (!entry.fault.empty()) {
            file.warnings.push_back(prefix + entry.fault + ", the entry is passed over");
            continue;
        }
        // Checked after the fault, so a bad entry past the limit still gets its own warning and
        // does not end the reading. The limit counts the whole list, not just the entries of this
        // field.
        if (needs.size() >= kMostNeeds) {
            file.warnings.push_back(prefix + "more than " + std::to_string(kMostNeeds) +
                                    " entries, the rest is passed over");
            return;
        }
        needs.push_back(entry.need);
    }
}

// Works on a copy of the order now in force and puts it back in one piece at the end. With a
// current order of a, b, the field append = "c" gives a, b, c; order = "d" followed by append =
// "e" gives d, e.
void read_list_table(const hc::DataTable& table, ComputerList list, std::vector<ComputerOrder>& orders,
                     OrderFile& file) {
    const std::span<const ComputerNeed> current = order_of(orders, list);
    // The copy is needed because the span may point into orders, whose elements are erased and
    // moved further down.
    std::vector<ComputerNeed> needs(current.begin(), current.end());
    for (const hc::DataEntry& field : table.entries) {
        const std::string head = assets::line_of(file.label, field.line);
        if (field.key != "order" && field.key != "append") {
            file.warnings.push_back(head + "unknown field '" + field.key + "'");
            continue;
        }
        const std::string* text = std::get_if<std::string>(&field.value);
        if (text == nullptr) {
            file.warnings.push_back(head + "'" + field.key + "' must be a string of entries");
            continue;
        }
        // Fields act in file order, so an append written before order in the same table is lost
        // here. A value that is not a string has been turned away above and clears nothing.
        if (field.key == "order") needs.clear();
        // A blank text is no fault: with order it leaves an empty list, with append it changes
        // nothing.
        if (only_space(*text)) continue;
        read_entries(table, field, *text, list, needs, file);
    }
    // The old record goes before the comparison below, so a list that has returned to the default
    // leaves no record behind.
    std::erase_if(orders, [list](const ComputerOrder& order) { return order.list == list; });
    const std::span<const ComputerNeed> built_in = default_order(list);
    // A list without a record stands for the default. An emptied order differs from a default that
    // has entries and is therefore kept as a record of its own.
    if (std::equal(needs.begin(), needs.end(), built_in.begin(), built_in.end())) return;
    // Inserting before the first greater list keeps the records in ascending order of list, with
    // one record for each.
    const auto at = std::find_if(orders.begin(), orders.end(),
                                 [list](const ComputerOrder& order) { return order.list > list; });
    orders.insert(at, ComputerOrder{list, std::move(needs)});
}

// A building named as "halvoria:<name or number>" or by a package's full id;
// never 0.
std::optional<std::uint32_t> building_of(std::string_view text, std::span<const assets::OwnBuilding> own) {
    // The original buildings are asked first; the package's own are searched only when that gives
    // no id.
    std::optional<std::uint32_t> id = assets::original_building_id(text);
    if (!id) {
        if (const assets::OwnBuilding* building = assets::find_own_building(own, text))
            id = building->building;
    }
    if (id && *id == 0) return std::nullopt;
    return id;
}

template <std::size_t N>
std::optional<std::uint8_t> word_value(const std::array<ComputerWord, N>& words, std::string_view name) {
    for (const ComputerWord& word : words) {
        if (word.name == name) return word.value;
    }
    return std::nullopt;
}

// Builds the list anew and then replaces the old one, so a text without any building empties the
// counts instead of leaving them as they were.
void read_counts(const std::string& text, const std::string& prefix, ComputerProducer& change,
                 std::span<const assets::OwnBuilding> own, std::vector<std::string>& warnings) {
    std::vector<std::uint32_t> counts;
    for (const std::string_view raw : hc::split(text, ',')) {
        const std::string_view piece = trim_word(raw);
        // Empty pieces are passed over without a warning here, unlike those of an order.
        if (piece.empty()) continue;
        const auto building = building_of(piece, own);
        if (!building) {
            warnings.push_back(prefix + "'" + std::string(piece) + "' is no building; it is passed over");
            continue;
        }
        // Duplicates drop out before the limit is tested, so naming a building twice neither takes
        // up room nor sets off the warning.
        if (std::find(counts.begin(), counts.end(), *building) != counts.end()) continue;
        if (counts.size() == kMostProducerCounts) {
            warnings.push_back(prefix + "names more than " + std::to_string(kMostProducerCounts) +
                               " buildings; the rest are passed over");
            break;
        }
        counts.push_back(*building);
    }
    change.counts = std::move(counts);
}

// One field of a producer change; the message of a refused value, or empty.
std::string read_producer_field(const hc::DataEntry& field, const std::string& prefix,
                                ComputerProducer& change, std::span<const assets::OwnBuilding> own,
                                std::vector<std::string>& warnings) {
    // Null for a value that is not a string; the branches below test for that before they use it.
    // A refused value returns before the assignment, so the field keeps what it had.
    const std::string* text = std::get_if<std::string>(&field.value);
    const std::string& key = field.key;
    if (key == "building") {
        // The returned messages continue a prefix that ends with the quoted field name, which is
        // why they begin with a verb.
        const auto building = text != nullptr ? building_of(*text, own) : std::nullopt;
        if (!building) return "names no building (halvoria:<name> or <package>:<name>)";
        change.building = *building;
    } else if (key == "attempts") {
        const std::int64_t* number = std::get_if<std::int64_t>(&field.value);
        if (number == nullptr || *number < 1 || *number > 255) return assets::number_message(1, 255);
        change.attempts = static_cast<std::uint8_t>(*number);
    } else if (key == "fertile") {
        // An empty string is a valid value and stores 0, while an unknown word gives no value and
        // is refused.
        const auto crop = text == nullptr ? std::nullopt
                          : text->empty() ? std::optional<std::uint8_t>(0)
                                          : word_value(kFertileNames, *text);
        if (!crop) return "is a crop (grain, tobacco, spices, sugar, cotton, wine, cocoa) or \"\"";
        change.fertile = *crop;
    } else if (key == "after") {
        const ComputerSlot* after = text != nullptr ? original_slot(*text, SlotKind::producer) : nullptr;
        // The empty string must be tested before the lookup's result, since it finds no slot and
        // would otherwise be refused. A producer cannot wait for itself either.
        if (text != nullptr && text->empty()) {
            change.after = kNoSlot;
        } else if (after == nullptr || after->number == change.slot) {
            return "is another producer of an order or \"\"";
        } else {
            change.after = after->number;
        }
    } else if (key == "wait") {
        const auto wait = text != nullptr ? word_value(kWaitNames, *text) : std::nullopt;
        if (!wait) return "is none, money, unlock or placed";
        change.wait = *wait;
    } else if (key == "counts") {
        if (text == nullptr) return "is a list of buildings";
        read_counts(*text, prefix, change, own, warnings);
    } else {
        return "is no field of a producer and is passed over";
    }
    return {};
}

void read_producer_table(const hc::DataTable& table, const ComputerSlot& slot,
                         std::vector<ComputerProducer>& producers, std::span<const assets::OwnBuilding> own,
                         OrderFile& file) {
    const ComputerProducer* current = producer_change(producers, slot.number);
    // Starts from the change already recorded for this slot, so fields the table leaves out keep
    // their earlier values. The copy is made before the erase below, which would invalidate the
    // pointer.
    ComputerProducer change = current != nullptr ? *current : ComputerProducer{slot.number};
    for (const hc::DataEntry& field : table.entries) {
        const std::string prefix =
            assets::line_of(file.label, field.line) + "[" + table.name + "] '" + field.key + "' ";
        const std::string fault = read_producer_field(field, prefix, change, own, file.warnings);
        if (!fault.empty()) file.warnings.push_back(prefix + fault);
    }
    std::erase_if(producers, [&](const ComputerProducer& other) { return other.slot == slot.number; });
    // Keeps one record per slot in ascending order of slot number. The record is stored even if no
    // field was accepted.
    const auto at = std::find_if(producers.begin(), producers.end(),
                                 [&](const ComputerProducer& other) { return other.slot > slot.number; });
    producers.insert(at, std::move(change));
}

std::optional<ComputerList> list_named(std::string_view name) {
    // The position of the name is the value of the enum, so both must be kept in the same order.
    for (std::size_t i = 0; i < kComputerListNames.size(); ++i) {
        if (kComputerListNames[i] == name) return static_cast<ComputerList>(i);
    }
    return std::nullopt;
}

}  // namespace

void apply_computers_file(std::vector<ComputerOrder>& orders, std::string_view package, std::string_view text,
                          std::vector<std::string>& warnings, const assets::Goods& goods,
                          std::vector<ComputerProducer>* producers,
                          std::span<const assets::OwnBuilding> own_buildings,
                          std::span<const ComputerSlot> slots) {
    const std::string label = assets::file_label(package, kComputersFileName);
    const auto tables = assets::parse_package_file(label, text, warnings);
    // Without tables nothing has been changed yet, so both lists stay as they were.
    if (!tables) return;
    OrderFile file{label, goods, slots, warnings};
    for (const hc::DataTable& table : *tables) {
        if (table.name.empty()) {
            // Points at the first stray field, or at the table itself when it has none.
            const std::uint64_t line = table.entries.empty() ? table.line : table.entries.front().line;
            warnings.push_back(assets::line_of(label, line) +
                               "fields before the first [table] belong to none and are passed over");
        } else if (table.name.starts_with(kProducerPrefix)) {
            // A caller that passes no list of producers gets these tables skipped without a
            // warning.
            if (producers == nullptr) continue;
            // "producer.bakery" leaves "bakery", which is looked up among the original slots
            // alone; the package's own slots serve only the names inside orders.
            const std::string_view rest = std::string_view(table.name).substr(kProducerPrefix.size());
            const ComputerSlot* slot = original_slot(rest, SlotKind::producer);
            if (slot == nullptr) {
                warnings.push_back(assets::line_of(label, table.line) + "there is no producer '" +
                                   std::string(rest) +
                                   "' (the producers of an order: woodcutter, bakery, ...)");
                continue;
            }
            read_producer_table(table, *slot, *producers, own_buildings, file);
        } else if (const auto list = list_named(table.name)) {
            read_list_table(table, *list, orders, file);
        } else {
            warnings.push_back(assets::line_of(label, table.line) + "there is no order [" + table.name + "]");
        }
    }
}

}  // namespace tavro::sim
