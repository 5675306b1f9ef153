#pragma once

// What scripts and the game exchange: plain values and shared tables that are
// not changed once made.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace halvkit::script {

struct Table;

// The alternatives' positions are fixed: none (nil), boolean, integer,
// float, string (any bytes), table.
using Value =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<const Table>>;

struct Table {
    // Entries with a string key; sorted by name when made from a script's table.
    std::vector<std::pair<std::string, Value>> named;
    // Element k holds the key k + 1; holes hold none.
    std::vector<Value> list;
};

// A new shared table that takes over both lists, in the order given.
Value make_table(std::vector<std::pair<std::string, Value>> named, std::vector<Value> list);

}  // namespace halvkit::script
