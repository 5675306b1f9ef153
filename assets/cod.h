#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
// doubles on every line), so the lengths of the strings appends make are
// limited per file; later appends leave their string empty.
inline constexpr std::uint64_t kAppendBudget = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxDiagnostics = 1000;

// The index of a string in its document's pool; 0 is the empty string.
using StringId = std::uint64_t;

// The strings of one document. Values refer to them by index, so copying a
// value (into a field, a symbol's slot, a record's history or an ObjFill copy)
// never copies its bytes. A string read from the file is stored once; a joined
// one (`S: S + S`) only names its two parts, so a file that doubles a string on
// every line costs a step per line rather than the string's length each time.
// A joined string's bytes are made the first time it is viewed and kept while
// the pool lives; views may come from several threads.
class StringPool {
public:
    StringPool();
    // A copy takes the strings, not the joined ones made so far.
    StringPool(const StringPool& other);
    StringPool(StringPool&& other) noexcept;
    StringPool& operator=(const StringPool& other);
    StringPool& operator=(StringPool&& other) noexcept;
    ~StringPool();

    StringId add(std::string_view bytes);
    // A new string: `first` followed by `second`.
    StringId concat(StringId first, std::string_view second);
    StringId concat(StringId first, StringId second);
    // Empty for an index the pool never gave out.
    std::string_view view(StringId id) const;
    std::size_t length(StringId id) const;
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::size_t offset = 0;  // in bytes_, for a string that is not joined
        std::size_t length = 0;
        StringId head = 0;  // the parts of a joined string; never 0 for one
        StringId tail = 0;
    };
    std::string_view joined_view(StringId id) const;
    std::string join(StringId id) const;

    std::string bytes_;
    std::vector<Entry> entries_;
    // Joined strings viewed so far, each in a block of its own that a later
    // one never moves.
    mutable std::mutex making_;
    mutable std::unordered_map<StringId, std::unique_ptr<const std::string>> made_;
};

// What a value holds; the numbers are those the reader's rules speak of.
enum class ValueType : std::uint8_t { unset = 0, number = 1, string = 2 };

struct Value {
    ValueType type = ValueType::unset;
    std::int32_t integer = 0;
    double real = 0.0;
    StringId text = 0;  // the bytes as they stand in the file: Document::text
};

// The values of one statement, viewed where their document keeps them
// (`ValueArena`): a field and its history entry share one run, and copying a
// record (as ObjFill does thousands of times) copies only the view. A view is
// valid while its document, or a copy of it, lives.
class Values {
public:
    static constexpr std::size_t kCapacity = 8;

    Values() = default;
    // A view of `count` values (at most kCapacity) from `first`, which must
    // stay where it is while the view is used.
    Values(const Value* first, std::size_t count);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Value& operator[](std::size_t index) const { return items_[index]; }
    const Value* begin() const { return items_; }
    const Value* end() const { return items_ + size_; }

private:
    const Value* items_ = nullptr;
    std::uint8_t size_ = 0;
};

// The values a document's fields and history hold, in blocks that never move,
// so views of them stay valid as the arena grows. A document and its copies
// share their arena; only the reader that made it adds to it.
class ValueArena {
public:
    ValueArena() = default;
    ValueArena(const ValueArena&) = delete;
    ValueArena& operator=(const ValueArena&) = delete;

    // A view of a copy of the first `count` values (at most Values::kCapacity).
    Values add(const Value* first, std::size_t count);

private:
    struct Free {
        void operator()(Value* block) const;
    };
    static constexpr std::size_t kFirstBlock = 64;
    static constexpr std::size_t kLargestBlock = 4096;

    std::vector<std::unique_ptr<Value[], Free>> blocks_;
    std::size_t block_size_ = 0;  // of the last block
    std::size_t used_ = 0;        // in the last block
};

struct Field {
    Values values;
    bool with_equals = false;
    std::int32_t line = 0;
};

// A container that copies of it share until one of them is written. ObjFill
// copies a record thousands of times; a copy then costs a count, not the
// record's fields, history and children again. Reading goes through the
// const members; writing through write(), which first makes the container
// its own when copies share it.
template <class Container>
class Shared {
public:
    using value_type = typename Container::value_type;
    using const_iterator = typename Container::const_iterator;

    const Container& get() const { return items_ != nullptr ? *items_ : empty_container(); }
    Container& write() {
        if (items_ == nullptr) {
            items_ = std::make_shared<Container>();
        } else if (items_.use_count() > 1) {
            items_ = std::make_shared<Container>(*items_);
        }
        return *items_;
    }
    void clear() { items_.reset(); }

    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    std::size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const value_type& operator[](std::size_t index) const { return get()[index]; }
    const value_type& front() const { return get().front(); }
    const value_type& back() const { return get().back(); }

private:
    static const Container& empty_container() {
        static const Container empty;
        return empty;
    }

    std::shared_ptr<Container> items_;
};

class Records;

struct Object {
    Shared<std::vector<std::pair<std::string, Field>>> fields;
    Shared<std::vector<std::pair<std::string, Values>>> history;
    Shared<std::map<std::string, Records>> children;

    const Field* field(std::string_view name) const;
    Field* field(std::string_view name);
    Field& set_field(std::string_view name);
    // values[index].integer when the field has that many values, else the fallback.
    std::int32_t integer(std::string_view name, std::uint64_t index, std::int32_t fallback) const;
    const Records* records(std::string_view type) const;
};

// The records of one type, by number, read as a map in ascending order. A
// row of numbers that ObjFill makes is kept as one run sharing one record
// until one of its numbers is written, so a row of 10,000 copies is one entry.
class Records {
public:
    // Numbers from the key on, `count` of them, each holding `record`.
    struct Run {
        std::uint32_t count = 1;
        Object record;
    };
    using Runs = std::map<std::int32_t, Run>;
    using value_type = std::pair<std::int32_t, const Object&>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Records::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type item;
            const value_type* operator->() const { return &item; }
        };

        const_iterator() = default;
        value_type operator*() const {
            return value_type(static_cast<std::int32_t>(std::int64_t{run_->first} + offset_),
                              run_->second.record);
        }
        pointer operator->() const { return pointer{**this}; }
        const_iterator& operator++() {
            if (++offset_ == run_->second.count) {
                ++run_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return run_ == other.run_ && offset_ == other.offset_;
        }

    private:
        friend class Records;
        const_iterator(Runs::const_iterator run, std::uint32_t offset) : run_(run), offset_(offset) {}
        Runs::const_iterator run_;
        std::uint32_t offset_ = 0;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(runs_.begin(), 0); }
    const_iterator end() const { return const_iterator(runs_.end(), 0); }
    // The number of records, counting each number of a run.
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator find(std::int32_t number) const;
    std::size_t count(std::int32_t number) const { return find(number) == end() ? 0 : 1; }
    // Throws std::out_of_range for a number that holds no record.
    const Object& at(std::int32_t number) const;
    const_iterator lower_bound(std::int32_t number) const;
    const_iterator upper_bound(std::int32_t number) const;
    const Runs& runs() const { return runs_; }

    // The record of `number`, in a run of its own (made empty when absent),
    // for writing. It stays where it is until fill() or clear() covers it.
    Object& operator[](std::int32_t number);
    // Numbers first ... first + count - 1 (count at least 1, the last at most
    // INT32_MAX) become copies of `record`, in one run.
    void fill(std::int32_t first, std::uint32_t count, const Object& record);
    void clear() {
        runs_.clear();
        size_ = 0;
    }

private:
    // The run holding `number`, or runs_.end().
    Runs::const_iterator run_of(std::int32_t number) const;
    // Splits the run holding `number` so that a run starts at it.
    Runs::iterator cut_at(std::int32_t number);

    Runs runs_;
    std::size_t size_ = 0;
};

struct Symbol {
    std::uint32_t count = 0;
    std::array<Value, 8> slots{};
    bool defined = false;
};

// Looks names up without making a string of them.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

using SymbolMap = std::unordered_map<std::string, Symbol, NameHash, std::equal_to<>>;

// The predefined symbols of a kind of file, made into a table once; every
// document read with them shares it.
class Predefined {
public:
    explicit Predefined(std::span<const CodPredefinedSymbol> rows);
    const std::shared_ptr<const SymbolMap>& symbols() const { return symbols_; }

private:
    std::shared_ptr<const SymbolMap> symbols_;
};

// Names compare byte by byte, case-sensitive. Never iterated where order matters.
// `map` holds the symbols the file wrote or named; a predefined one is found in
// the shared table until the file writes it, when it is copied into `map`.
struct SymbolTable {
    SymbolMap map;
    std::shared_ptr<const SymbolMap> predefined;

    const Symbol* find(std::string_view name) const;
    // A symbol of this file's own, made from the predefined one or empty.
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
    // Where the values of `root`'s records are kept; shared by copies.
    std::shared_ptr<const ValueArena> values;

    // The bytes of a value's string (empty for a number or an unset value).
    std::string_view text(const Value& value) const { return strings.view(value.text); }
};

struct ParseOptions {
    std::uint64_t min_values = 0;
};

// Never fails: problems become diagnostics and reading goes on. A list of
// predefined symbols is made into a table for this one document.
Document parse(std::string_view text, std::span<const CodPredefinedSymbol> predefined);
Document parse(std::string_view text, std::span<const CodPredefinedSymbol> predefined,
               const ParseOptions& options);
Document parse(std::string_view text, const Predefined& predefined, const ParseOptions& options = {});

}  // namespace cod

// cod_predefined_haeuser() and cod_predefined_figuren() as tables, made on first use.
const cod::Predefined& cod_haeuser_symbols();
const cod::Predefined& cod_figuren_symbols();

}  // namespace tavro::assets
