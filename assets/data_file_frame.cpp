/*
 * Builds the warning prefixes, full ids and checks that readers of package data files share.
 * Nothing is kept between calls: the label and the list of warnings come from the caller. A reader
 * makes its label with file_label, has the text parsed into tables, then passes tables and entries
 * to the other functions. Messages about a table or an entry get their line number through
 * line_of, while a parse failure has just the label in front of the parser's text.
 */
#include "assets/data_file_frame.h"

#include <algorithm>

#include "assets/original_names.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::assets {

namespace hc = halvkit::core;

std::string line_of(std::string_view label, std::uint64_t line) {
    std::string out(label);
    out += " line ";
    out += std::to_string(line);
    out += ": ";
    return out;
}

std::string file_label(std::string_view package, std::string_view file) {
    std::string label(package);
    label += '/';
    label += file;
    return label;
}

std::string table_prefix(std::string_view label, const hc::DataTable& table) {
    return line_of(label, table.line);
}

std::string entry_prefix(std::string_view label, const hc::DataEntry& entry) {
    return line_of(label, entry.line) + "'" + entry.key + "' ";
}

std::optional<std::vector<hc::DataTable>> parse_package_file(std::string_view label, std::string_view text,
                                                             std::vector<std::string>& warnings) {
    auto parsed = hc::parse_data_file(text);
    if (!parsed.ok()) {
        warnings.push_back(std::string(label) + " " + parsed.error().message);
        return std::nullopt;
    }
    return std::move(parsed).value();
}

bool valid_entry_name(std::string_view name) {
    // The empty name must be refused here, because all_of is true for an empty range.
    if (name.empty() || name.size() > kMostEntryNameBytes) return false;
    // Explicit ranges keep the check independent of the locale, and they refuse the bytes of
    // non-ASCII UTF-8 letters.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string full_id(std::string_view package, std::string_view name) {
    std::string id(package);
    id += ':';
    id += name;
    return id;
}

bool check_entry_name(const hc::DataTable& table, std::string_view label, std::string_view whose,
                      std::vector<std::string>& warnings) {
    if (valid_entry_name(table.name)) return true;
    warnings.push_back(table_prefix(label, table) + "[" + table.name + "]: " + std::string(whose) +
                       " name holds only lower case letters, digits and '_'");
    return false;
}

void warn_declared_twice(const hc::DataTable& table, std::string_view label, std::string_view id,
                         std::vector<std::string>& warnings) {
    warnings.push_back(table_prefix(label, table) + std::string(id) +
                       " is declared twice; the second is passed over");
}

std::string number_message(std::int64_t least, std::int64_t most) {
    return "is a number from " + std::to_string(least) + " to " + std::to_string(most);
}

NameEntry read_name_entry(const hc::DataEntry& entry, std::string_view label, EntryNames& names,
                          std::vector<std::string>& warnings, EmptyName empty) {
    const std::string_view language = name_key_language(entry.key);
    // No warning here: the key may be one that the calling reader handles itself.
    if (language.empty()) return NameEntry::not_a_name;
    const auto* text = std::get_if<std::string>(&entry.value);
    // The value is tested before its conversion, so `empty` concerns the text as the file has it.
    if (text == nullptr || (text->empty() && empty == EmptyName::refused)) {
        warnings.push_back(entry_prefix(label, entry) + std::string(kTextMessage));
        return NameEntry::refused;
    }
    // `names` is not searched for the language, so a second name in one language would be appended
    // too.
    names.emplace_back(std::string(language), hc::utf8_to_cp1252(*text));
    return NameEntry::taken;
}

}  // namespace tavro::assets
