/*
 * Reads balance TOML text into a Balance and builds the balance that the rule switches imply.
 * apply_balance_file parses the text and sorts its tables by name: those with a colon go to the
 * building reader, known general ones are checked entry by entry against kBalanceFields. A bad
 * entry in a general table costs a warning and leaves the former value in place, and the entries
 * after it are still read. rule_balance sends embedded presets through the same kind of reader,
 * starting from a default Balance.
 */
#include <algorithm>
#include <optional>

#include "assets/data_file_frame.h"
#include "sim/balance.h"
#include "sim/building_values.h"
#include "sim/presets/preset_files.h"
#include "sim/value_readers.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

// A general table exists only through its fields, so a name is known as soon as one row of
// kBalanceFields carries it.
bool known_table(std::string_view name) {
    return std::any_of(kBalanceFields.begin(), kBalanceFields.end(),
                       [name](const BalanceField& field) { return field.table == name; });
}

const BalanceField* find_field(std::string_view table, std::string_view key) {
    for (const BalanceField& field : kBalanceFields) {
        if (field.table == table && field.key == key) return &field;
    }
    return nullptr;
}

// The value when it is an integer within the limits; checked before any
// narrowing, so a negative one is out of range.
std::optional<std::uint32_t> number_within(const hc::DataValue& value, std::uint32_t minimum,
                                           std::uint32_t maximum) {
    const auto* number = std::get_if<std::int64_t>(&value);
    // Both limits are widened to 64 bits so that nothing wraps: 4294967297 fails against a maximum
    // of 100, while the same number narrowed first would pass as 1.
    if (number == nullptr || *number < std::int64_t{minimum} || *number > std::int64_t{maximum})
        return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

void apply_general_table(Balance& balance, const hc::DataTable& table, std::string_view label,
                         std::vector<std::string>& warnings) {
    for (const hc::DataEntry& entry : table.entries) {
        const BalanceField* field = find_field(table.name, entry.key);
        if (field == nullptr) {
            warnings.push_back(assets::line_of(label, entry.line) + "unknown field '" + entry.key + "'");
            continue;
        }
        const auto number = number_within(entry.value, field->minimum, field->maximum);
        if (!number) {
            warnings.push_back(assets::entry_prefix(label, entry) + "must be a number from " +
                               std::to_string(field->minimum) + " to " + std::to_string(field->maximum));
            continue;
        }
        balance.general[field->member] = *number;
    }
}

// The view points into the embedded bytes without copying them; a name that matches no file gives
// an empty view.
std::string_view preset_text(std::string_view name) {
    for (const presets::EmbeddedFile& file : presets::kEmbeddedFiles) {
        if (name == file.name) return {reinterpret_cast<const char*>(file.data), file.size};
    }
    return {};
}

}  // namespace

void apply_balance_file(Balance& balance, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings) {
    const std::string label = assets::file_label(package, "balance.toml");
    const auto tables = assets::parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (table.name.empty()) {
            // A nameless table with entries is reported at its first entry; without entries there
            // is only the table's own line to give.
            const std::uint64_t line = table.entries.empty() ? table.line : table.entries.front().line;
            warnings.push_back(assets::line_of(label, line) +
                               "fields before the first [table] belong to none and are passed over");
        } else if (table.name.find(':') != std::string::npos) {
            // Only the game's buildings: the package buildings are not known
            // yet where balance.toml is read.
            apply_building_table(balance, table, label, {}, warnings);
        } else if (!known_table(table.name)) {
            warnings.push_back(assets::table_prefix(label, table) + "there is no table [" + table.name + "]");
        } else {
            apply_general_table(balance, table, label, warnings);
        }
    }
}

Balance rule_balance(const Rules& rules) {
    Balance balance;
    // The readers need a list for their warnings, but this one is dropped on return, so the caller
    // gets no word of a preset entry that was passed over.
    std::vector<std::string> ignored;
    if (rules.bread) apply_balance_file(balance, "tavrolan", preset_text("revised_bread"), ignored);
    if (rules.hunting) apply_balance_file(balance, "tavrolan", preset_text("wider_hunting"), ignored);
    if (rules.large_ship_holds)
        apply_figures_file(balance, "tavrolan", preset_text("large_ship_holds"), ignored, {});
    return balance;
}

}  // namespace tavro::sim
