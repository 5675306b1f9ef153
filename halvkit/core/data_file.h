#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::core {

// The program's own text files: a strict subset of TOML with tables, keys
// (dots are part of the flat key text, never nested tables) and values that
// are strings, 64-bit integers or booleans. Everything outside the subset is
// an error with a line number.

// Index 0 text, 1 integer, 2 boolean.
using DataValue = std::variant<std::string, std::int64_t, bool>;

struct DataEntry {
    std::string key;  // its parts joined by single dots
    DataValue value;
    std::uint64_t line = 0;  // 1-based, for the callers' messages
};

struct DataTable {
    std::string name;        // empty for the keys before the first header
    std::uint64_t line = 0;  // of the header; 0 for the root table
    std::vector<DataEntry> entries;

    // The value of the entry with exactly this key, or null.
    const DataValue* find(std::string_view key) const;
};

// One key line for set_data_table, both sides already in data-file form: a
// bare or quoted key, and exactly one value (data_string's output, a decimal
// number, true or false).
struct DataLine {
    std::string key;
    std::string value;
};

// The tables in the order of their headers; the root table comes first and
// only when it has entries. Errors are of kind damaged, "line N: ...".
Result<std::vector<DataTable>> parse_data_file(std::string_view text);

// The text as a quoted basic string that reads back as the same text.
std::string data_string(std::string_view text);

// The text with the table `table` rewritten: entries named by `lines` are
// replaced in place (or the lines go after the table's last entry), entries
// whose key text is in `keys_to_remove` are dropped, and every other byte is
// kept. A missing table is appended. Keys or values that are not exactly one
// key or one value of the syntax, or hold a line break, are refused (kind
// invalid), so no caller's text can add tables or keys of its own.
Result<std::string> set_data_table(std::string_view text, std::string_view table,
                                   const std::vector<DataLine>& lines,
                                   const std::vector<std::string>& keys_to_remove);

}  // namespace halvkit::core
