#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

// A named constant that the game's tables take for granted before their first line.
struct CodPredefinedSymbol {
    std::string_view name;
    std::int32_t value = 0;
};

// COD files store their text with every byte negated (0x41 becomes 0xBF).
std::string decode_cod(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_cod(std::string_view text);

// read_file, decode_cod, then Windows-1252 to UTF-8.
halvkit::core::Result<std::string> load_cod_utf8(const std::filesystem::path& path);

// The symbols haeuser.cod (398 rows) and figuren.cod (287 rows) are written with.
std::span<const CodPredefinedSymbol> cod_predefined_haeuser();
std::span<const CodPredefinedSymbol> cod_predefined_figuren();

namespace cod {

// The deepest nesting of Objekt blocks the reader follows; deeper blocks are
// read and dropped, so copying and destroying a document never recurse far.
inline constexpr std::size_t kMaxDepth = 64;
// ObjFill makes at most this many units per file; a unit is a record, a field,
// a history entry or 64 bytes of a field's name.
inline constexpr std::uint64_t kObjFillBudget = 200000;
inline constexpr std::int64_t kObjFillMaxCount = 10000;
// Appending is the only way a file makes strings longer than itself (`S: S + S`
// doubles on every line), so the bytes appends create are limited per file;
// later appends leave their string empty.
inline constexpr std::uint64_t kAppendBudget = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxDiagnostics = 1000;

// The index of a string in its document's pool; 0 is the empty string.
using StringId = std::uint64_t;

// The strings of one document, stored once each, one after another. Values
// refer to them by index, so copying a value (into a field, a symbol's slot, a
// record's history or an ObjFill copy) never copies its bytes.
class StringPool {
public:
    StringPool();

    StringId add(std::string_view bytes);
    // A new string: `first` followed by `second`. `second` must not point into the pool.
    StringId concat(StringId first, std::string_view second);
    StringId concat(StringId first, StringId second);
    // Empty for an index the pool never gave out.
    std::string_view view(StringId id) const;
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    Entry entry(StringId id) const;
    StringId push(Entry head, std::string_view outside, Entry tail);

    std::string bytes_;
    std::vector<Entry> entries_;
};

// What a value holds; the numbers are those the reader's rules speak of.
enum class ValueType : std::uint8_t { unset = 0, number = 1, string = 2 };

struct Value {
    ValueType type = ValueType::unset;
    std::int32_t integer = 0;
    double real = 0.0;
    StringId text = 0;  // the bytes as they stand in the file: Document::text
};

struct Field {
    std::vector<Value> values;
    bool with_equals = false;
    std::int32_t line = 0;
};

struct Object {
    std::vector<std::pair<std::string, Field>> fields;
    std::vector<std::pair<std::string, std::vector<Value>>> history;
    std::map<std::string, std::map<std::int32_t, Object>> children;

    const Field* field(std::string_view name) const;
    Field* field(std::string_view name);
    Field& set_field(std::string_view name);
    // values[index].integer when the field has that many values, else the fallback.
    std::int32_t integer(std::string_view name, std::uint64_t index, std::int32_t fallback) const;
    const std::map<std::int32_t, Object>* records(std::string_view type) const;
};

struct Symbol {
    std::uint32_t count = 0;
    std::array<Value, 8> slots{};
    bool defined = false;
};

// Names compare byte by byte, case-sensitive. Never iterated where order matters.
struct SymbolTable {
    std::unordered_map<std::string, Symbol> map;

    const Symbol* find(std::string_view name) const;
    Symbol* find(std::string_view name);
    Symbol& get_or_create(std::string_view name);
    Symbol& define(std::string_view name, std::int32_t value, std::uint64_t slot);
};

struct Diagnostic {
    std::uint32_t line = 0;
    std::string message;
};

struct Document {
    Object root;
    SymbolTable symbols;
    std::map<std::string, std::int32_t> highest_numbers;
    std::vector<Diagnostic> diagnostics;
    StringPool strings;

    // The bytes of a value's string (empty for a number or an unset value).
    std::string_view text(const Value& value) const { return strings.view(value.text); }
};

struct ParseOptions {
    std::uint64_t min_values = 0;
};

// Never fails: problems become diagnostics and reading goes on.
Document parse(std::string_view text, std::span<const CodPredefinedSymbol> predefined);
Document parse(std::string_view text, std::span<const CodPredefinedSymbol> predefined,
               const ParseOptions& options);

}  // namespace cod
}  // namespace tavro::assets
