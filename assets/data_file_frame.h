#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvkit/core/data_file.h"

namespace tavro::assets {

// What every reader of a package data file shares: the file's label, the
// prefixes of its warnings, the rule for the names of what it declares and
// the full ids made of them. A reader never fails; each fault is one warning
// line that starts with one of these prefixes.

// The prefix of a package data file's warning about one line: the file's
// label ("<package>/<file>"), " line ", the line number and ": ".
std::string line_of(std::string_view label, std::uint64_t line);

// "<package>/<file>".
std::string file_label(std::string_view package, std::string_view file);

// The prefix of a warning about a table (its header line) and about one of
// its entries (the entry's line and its key in single quotes).
std::string table_prefix(std::string_view label, const halvkit::core::DataTable& table);
std::string entry_prefix(std::string_view label, const halvkit::core::DataEntry& entry);

// The tables of a package file, or none with the one warning of a file that
// does not parse: the label, a blank and the parser's text.
std::optional<std::vector<halvkit::core::DataTable>> parse_package_file(std::string_view label,
                                                                        std::string_view text,
                                                                        std::vector<std::string>& warnings);

// The longest name of a declared entry, in bytes.
inline constexpr std::size_t kMostEntryNameBytes = 64;

// Whether a table may declare an entry of that name: 1 to 64 of 'a' to 'z',
// '0' to '9' and '_'.
bool valid_entry_name(std::string_view name);

// "<package>:<name>", the id under which everything a package declares is known.
std::string full_id(std::string_view package, std::string_view name);

// The name check of a declaring table: false, with the warning
// "[<name>]: <whose> name holds only lower case letters, digits and '_'",
// for a name that `valid_entry_name` refuses. `whose` is "a good's", "an
// image's", ...
bool check_entry_name(const halvkit::core::DataTable& table, std::string_view label, std::string_view whose,
                      std::vector<std::string>& warnings);

// The warning of a table whose full id is taken already; the table is then
// passed over.
void warn_declared_twice(const halvkit::core::DataTable& table, std::string_view label, std::string_view id,
                         std::vector<std::string>& warnings);

// "is a number from <least> to <most>".
std::string number_message(std::int64_t least, std::int64_t most);

// The common wordings of a refused value.
inline constexpr std::string_view kBooleanMessage = "is true or false";
inline constexpr std::string_view kTextMessage = "is a text";
inline constexpr std::string_view kPngPathMessage =
    "is the path of a PNG file in the package, folders split by '/'";

// The localized names of an entry, (language, text in Windows-1252), in the
// order of the file's name keys.
using EntryNames = std::vector<std::pair<std::string, std::string>>;

// What became of an entry offered as a localized name.
enum class NameEntry {
    not_a_name,  // its key is no name key: the reader's other keys or unknown
    taken,       // appended to the names
    refused,     // a name key whose value is no text, warned about
};

// Whether a name key takes an empty text.
enum class EmptyName { refused, taken };

// Reads an entry whose key may be a name key ("name.<language>"): a text
// that is not empty (or any text, where `empty` takes it) is converted to
// Windows-1252 (what the conversion drops may leave it empty) and appended;
// anything else gets the warning "is a text".
NameEntry read_name_entry(const halvkit::core::DataEntry& entry, std::string_view label, EntryNames& names,
                          std::vector<std::string>& warnings, EmptyName empty = EmptyName::refused);

}  // namespace tavro::assets
