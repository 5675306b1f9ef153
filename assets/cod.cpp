/*
 * Turns COD text, stored with its bytes negated, into a tree of numbered records. The parser reads
 * one statement at a time into tokens and evaluates it against a symbol of up to 8 slots. It then
 * opens or closes a block, sets the record number, copies records or writes a field. Symbols
 * outlive their statement, so later lines can refer to them or build on them. Records of one type
 * are kept as runs of equal neighbours, strings as ids into a pool and field values in an arena,
 * which keeps large fills and repeated copies cheap. Problems in the text are gathered as
 * diagnostics, and reading goes on.
 */
#include "assets/cod.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::assets {

namespace hc = halvkit::core;

std::string decode_cod(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Negation modulo 256: 0xBF (191) becomes 256 - 191 = 65, the letter 'A', and 0 stays 0.
        text[i] = static_cast<char>(static_cast<std::uint8_t>(0u - bytes[i]));
    }
    return text;
}

std::vector<std::uint8_t> encode_cod(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Negating twice gives the byte back, so this is the exact inverse of decode_cod.
        bytes[i] = static_cast<std::uint8_t>(0u - static_cast<std::uint8_t>(text[i]));
    }
    return bytes;
}

halvkit::core::Result<std::string> load_cod_utf8(const std::filesystem::path& path) {
    HALVKIT_TRY(auto bytes, halvkit::core::read_file(path));
    // The bytes are negated back first, since the conversion needs real cp1252 characters.
    return halvkit::core::cp1252_to_utf8(decode_cod(bytes));
}

namespace cod {

const Field* Object::field(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) return &value;
    }
    return nullptr;
}

Field* Object::field(std::string_view name) {
    // The read-only search comes first, so a missing name returns before write() is called on the
    // fields.
    if (static_cast<const Object&>(*this).field(name) == nullptr) return nullptr;
    for (auto& [key, value] : fields.write()) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Returns the existing field or appends an empty one. The reference points into the field list, so
// adding another field may invalidate it.
Field& Object::set_field(std::string_view name) {
    if (Field* existing = field(name)) return *existing;
    auto& own = fields.write();
    own.emplace_back(std::string(name), Field{});
    return own.back().second;
}

std::int32_t Object::integer(std::string_view name, std::uint64_t index, std::int32_t fallback) const {
    const Field* f = field(name);
    // Falls back both when the field is missing and when it holds too few values: index 2 needs at
    // least three.
    if (f == nullptr || f->values.size() <= index) return fallback;
    return f->values[index].integer;
}

const Records* Object::records(std::string_view type) const {
    const auto& all = children.get();
    auto it = all.find(std::string(type));
    return it == all.end() ? nullptr : &it->second;
}

// Finds the run that covers a number, or end. Runs are keyed by their first number and do not
// overlap, so only the last run starting at or before the number can hold it. A run at 10 with
// count 5 covers 10 to 14: 14 - 10 = 4 is below 5, while 15 gives 5 and misses.
Records::Runs::const_iterator Records::run_of(std::int32_t number) const {
    auto after = runs_.upper_bound(number);
    if (after == runs_.begin()) return runs_.end();
    const auto run = std::prev(after);
    // Subtracted in 64 bits, because a large number minus a negative first one would overflow 32.
    return std::int64_t{number} - run->first < run->second.count ? run : runs_.end();
}

Records::const_iterator Records::find(std::int32_t number) const {
    const auto run = run_of(number);
    if (run == runs_.end()) return end();
    // An iterator is a run and an offset in it: number 14 in a run starting at 10 has offset 4.
    return const_iterator(run, static_cast<std::uint32_t>(std::int64_t{number} - run->first));
}

const Object& Records::at(std::int32_t number) const {
    const auto run = run_of(number);
    if (run == runs_.end()) throw std::out_of_range("no record " + std::to_string(number));
    return run->second.record;
}

// A number inside a run is its own lower bound. One in a gap gets the first record of the next
// run, or the end when no run follows.
Records::const_iterator Records::lower_bound(std::int32_t number) const {
    const auto run = run_of(number);
    if (run != runs_.end())
        return const_iterator(run, static_cast<std::uint32_t>(std::int64_t{number} - run->first));
    return const_iterator(runs_.upper_bound(number), 0);
}

Records::const_iterator Records::upper_bound(std::int32_t number) const {
    // The largest number has no successor, and adding 1 to it would overflow.
    return number == INT32_MAX ? end() : lower_bound(number + 1);
}

// Makes sure that no run reaches across the border just before `number`, and returns the first run
// that starts at or after it. Cutting a run at 10 with count 5 at number 12 leaves 10 with count 2
// and adds 12 with count 3, both with the same record. The number of records stays the same, so
// size_ is not touched.
Records::Runs::iterator Records::cut_at(std::int32_t number) {
    auto after = runs_.upper_bound(number);
    if (after == runs_.begin()) return after;
    const auto run = std::prev(after);
    if (run->first == number) return run;
    const std::int64_t offset = std::int64_t{number} - run->first;
    Run& head = run->second;
    // The number lies behind the end of the run before it, so there is nothing to cut.
    if (offset >= head.count) return after;
    const auto tail_count = static_cast<std::uint32_t>(head.count - offset);
    head.count = static_cast<std::uint32_t>(offset);
    return runs_.emplace_hint(after, number, Run{tail_count, head.record});
}

// Gives a record that can be changed without changing its neighbours, so it must stand in a run of
// its own. A missing number gets an empty record.
Object& Records::operator[](std::int32_t number) {
    auto run = cut_at(number);
    if (run == runs_.end() || run->first != number) {
        ++size_;
        return runs_.emplace_hint(run, number, Run{})->second.record;
    }
    // After the cut the run starts at `number` but may go on behind it. From 12 with count 3 the
    // rest becomes a run at 13 with count 2, and 12 stays alone.
    if (run->second.count > 1) {
        const std::uint32_t rest = run->second.count - 1;
        run->second.count = 1;
        runs_.emplace_hint(std::next(run), number + 1, Run{rest, run->second.record});
    }
    return run->second.record;
}

// Replaces the whole row from `first` on by one run. Filling 2 records at 12 inside a run of 10 to
// 14 leaves runs at 10 (2 records), 12 (2 new ones) and 14 (1). The old runs are erased before
// `record` is copied, so it must not refer to a record inside the row.
void Records::fill(std::int32_t first, std::uint32_t count, const Object& record) {
    if (count == 0) return;
    const std::int64_t last = std::int64_t{first} + count - 1;
    auto from = cut_at(first);
    // A row that reaches the largest number has no number behind it to cut at, so it goes to the
    // end.
    auto to = last >= INT32_MAX ? runs_.end() : cut_at(static_cast<std::int32_t>(last + 1));
    // The runs from `first` up to `to` all lie inside the row.
    from = runs_.lower_bound(first);
    // size_ counts records, not runs, so each run that goes takes its whole count with it.
    for (auto it = from; it != to; ++it) size_ -= it->second.count;
    runs_.erase(from, to);
    runs_.emplace_hint(to, first, Run{count, record});
    size_ += count;
}

// Keeps a pointer to the values and does not copy them, so the memory behind it must outlive this
// object. The count is capped before it is narrowed to a byte.
Values::Values(const Value* first, std::size_t count)
    : items_(first), size_(static_cast<std::uint8_t>(std::min(count, kCapacity))) {}

// Blocks come from plain operator new and their values need no destructor, so giving back the
// memory is enough.
void ValueArena::Free::operator()(Value* block) const {
    ::operator delete(block);
}

// Blocks grow from small, so a short file costs little, to a size that keeps
// a large file's blocks few. A block is raw memory: values are trivially
// copyable and destructible, so a run is copied in without constructing the
// rest of the block first.
Values ValueArena::add(const Value* first, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);
    count = std::min(count, Values::kCapacity);
    if (count == 0) return Values();
    // A run never spans two blocks: when the rest of the block is too short, it stays unused and a
    // new block begins.
    if (blocks_.empty() || block_size_ - used_ < count) {
        block_size_ = blocks_.empty() ? kFirstBlock : std::min(block_size_ * 2, kLargestBlock);
        blocks_.emplace_back(static_cast<Value*>(::operator new(block_size_ * sizeof(Value))));
        used_ = 0;
    }
    // Blocks are never resized, and growing the list moves just the pointers to them, so runs
    // handed out earlier stay where they are.
    Value* run = blocks_.back().get() + used_;
    std::memcpy(static_cast<void*>(run), first, count * sizeof(Value));
    used_ += count;
    return Values(run, count);
}

// A later row of the same name wins, as it would written in a file.
Predefined::Predefined(std::span<const CodPredefinedSymbol> rows) {
    auto symbols = std::make_shared<SymbolMap>();
    for (const CodPredefinedSymbol& row : rows) {
        Symbol& symbol = (*symbols)[std::string(row.name)];
        // A predefined symbol has one number, held both as integer and as real, as the parser's
        // own numbers are.
        symbol.slots[0].type = ValueType::number;
        symbol.slots[0].integer = row.value;
        symbol.slots[0].real = row.value;
        symbol.defined = true;
    }
    symbols_ = std::move(symbols);
}

const Symbol* SymbolTable::find(std::string_view name) const {
    // The file's own symbols come first, so a name the file has assigned hides the predefined one.
    if (auto it = map.find(name); it != map.end()) return &it->second;
    if (predefined == nullptr) return nullptr;
    auto it = predefined->find(name);
    return it == predefined->end() ? nullptr : &it->second;
}

// Returns a symbol that may be changed. A predefined one is copied into the file's own map on
// first use here, so the shared table stays as it was for other parses. An unknown name starts out
// empty and undefined.
Symbol& SymbolTable::get_or_create(std::string_view name) {
    if (auto it = map.find(name); it != map.end()) return it->second;
    const Symbol* shared = predefined != nullptr ? find(name) : nullptr;
    return map.emplace(std::string(name), shared != nullptr ? *shared : Symbol{}).first->second;
}

// Entry 0 is the empty string. Id 0 therefore always means empty, and a head of 0 can mark an
// entry that is not a join.
StringPool::StringPool() {
    entries_.push_back(Entry{});
}

// The joined strings made so far are not copied; the new pool makes its own when they are asked
// for. The lock is not copied either.
StringPool::StringPool(const StringPool& other) : bytes_(other.bytes_), entries_(other.entries_) {}

StringPool::StringPool(StringPool&& other) noexcept
    : bytes_(std::move(other.bytes_)), entries_(std::move(other.entries_)), made_(std::move(other.made_)) {}

StringPool& StringPool::operator=(const StringPool& other) {
    if (this != &other) {
        bytes_ = other.bytes_;
        entries_ = other.entries_;
        // The ids now stand for the other pool's strings, so joined strings made under the old ids
        // must go.
        made_.clear();
    }
    return *this;
}

StringPool& StringPool::operator=(StringPool&& other) noexcept {
    if (this != &other) {
        bytes_ = std::move(other.bytes_);
        entries_ = std::move(other.entries_);
        made_ = std::move(other.made_);
    }
    return *this;
}

StringPool::~StringPool() = default;

// Appends the bytes and returns a new id, even when the same bytes are already there. Entries hold
// offsets, not pointers, so they stay right when bytes_ grows, but a view into bytes_ may not
// survive the next add.
StringId StringPool::add(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const std::size_t offset = bytes_.size();
    bytes_.append(bytes);
    entries_.push_back(Entry{offset, bytes.size(), 0, 0});
    return entries_.size() - 1;
}

StringId StringPool::concat(StringId first, std::string_view second) {
    if (second.empty()) return first;
    // Nothing to join onto, so the second string stands alone without a join entry.
    if (length(first) == 0) return add(second);
    return concat(first, add(second));
}

// Joins without copying bytes: the new entry just names its two parts. With "ab" as id 1 and "cd"
// as id 2, the result is id 3 with length 4, head 1 and tail 2. Empty parts return early, so a
// join never has a head of 0. Its parts have smaller ids than itself, so walking down the parts
// ends.
StringId StringPool::concat(StringId first, StringId second) {
    const std::size_t tail = length(second);
    if (tail == 0) return first;
    const std::size_t head = length(first);
    if (head == 0) return second;
    entries_.push_back(Entry{0, head + tail, first, second});
    return entries_.size() - 1;
}

std::size_t StringPool::length(StringId id) const {
    // An unknown id counts as empty here, as it does in view().
    return id < entries_.size() ? entries_[id].length : 0;
}

std::string_view StringPool::view(StringId id) const {
    if (id >= entries_.size()) return {};
    const Entry& e = entries_[id];
    // A join has no bytes of its own in bytes_, so its text is put together on first use and kept.
    if (e.head != 0) return joined_view(id);
    return std::string_view(bytes_).substr(e.offset, e.length);
}

std::string_view StringPool::joined_view(StringId id) const {
    // Viewing is const yet fills made_, so two threads viewing the same pool need the lock.
    const std::lock_guard<std::mutex> lock(making_);
    if (auto found = made_.find(id); found != made_.end()) return *found->second;
    // Each made string is owned through a pointer, so its view stays valid while made_ takes in
    // further strings.
    auto made = std::make_unique<const std::string>(join(id));
    const std::string_view bytes = *made;
    made_.emplace(id, std::move(made));
    return bytes;
}

// The parts are walked with a list of their own, not by recursion: a file may
// join thousands of strings one onto the other. Parts made before are taken
// whole.
std::string StringPool::join(StringId id) const {
    std::string out;
    out.reserve(entries_[id].length);
    std::vector<StringId> pending{id};
    while (!pending.empty()) {
        const StringId next = pending.back();
        pending.pop_back();
        const Entry& e = entries_[next];
        if (e.head == 0) {
            out.append(bytes_, e.offset, e.length);
        } else if (auto found = made_.find(next); found != made_.end()) {
            out.append(*found->second);
        } else {
            // The tail is pushed first so that the head comes off the list first and the parts
            // come out from left to right.
            pending.push_back(e.tail);
            pending.push_back(e.head);
        }
    }
    return out;
}

Symbol& SymbolTable::define(std::string_view name, std::int32_t value, std::uint64_t slot) {
    Symbol& symbol = get_or_create(name);
    // A slot beyond the eighth stores nothing, but the symbol still becomes defined.
    if (slot < 8) {
        symbol.slots[slot].type = ValueType::number;
        symbol.slots[slot].integer = value;
        symbol.slots[slot].real = value;
    }
    symbol.defined = true;
    return symbol;
}

namespace {

constexpr std::uint8_t kValueToken = 0;
constexpr std::uint8_t kStringToken = 1;
constexpr std::uint8_t kCommaToken = 2;
constexpr std::uint8_t kColonToken = 3;

// The operator in front of a token, applied to the slot when the statement is evaluated. None and
// separator both overwrite the slot.
constexpr std::uint8_t kOpNone = 0;
constexpr std::uint8_t kOpAdd = 1;
constexpr std::uint8_t kOpSub = 2;
constexpr std::uint8_t kOpSeparator = 3;
constexpr std::uint8_t kOpMul = 4;
constexpr std::uint8_t kOpDiv = 5;
constexpr std::uint8_t kOpOr = 6;
constexpr std::uint8_t kOpAnd = 7;

// One above the largest 32-bit integer. Capping here at every digit keeps the next multiplication
// far inside 64 bits.
constexpr std::uint64_t kNumberLimit = 2147483648u;

// A reference copies its slot when it is read; a string in it is an index
// into the pool, so the copy is cheap however long the string.
struct Token {
    // Value and string tokens change a slot; comma and colon tokens move to another one.
    std::uint8_t kind = kValueToken;
    std::uint8_t op = kOpNone;
    Value value;
    std::string_view literal;  // a string literal's bytes, pooled when evaluated
    bool is_literal = false;
    std::string_view name;  // the identifier of a reference
};

// One statement as read, before it has any effect. Its names and literals are views into the
// parser's text. `index` is the first slot it writes, and `count` the number of values; a count of
// 0 means that no name or separator has come yet. The symbol pointer is used after other names may
// have been added, so symbols must keep their place in the table.
struct Statement {
    bool has_name = false;
    std::string_view name;
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    bool keep_values = false;
    bool with_equals = false;
    std::uint64_t line = 1;
    Symbol* symbol = nullptr;
    // The statement made its symbol, which is undefined until the statement
    // is evaluated, and no reference to it has been reported yet.
    bool symbol_unreported = false;
    std::vector<Token> tokens;
};

// One open Objekt block. The bottom level has no parent and an empty type and stands for the
// document's root.
struct Level {
    std::string type;
    std::int32_t number = 0;
    Object* parent = nullptr;
    // The record its fields go to, once looked up; records stay where they
    // are in their maps, so only a new Nummer makes it stale.
    Object* record = nullptr;
};

// Each byte's class is one lookup: the reader's loops then test a byte once
// rather than against several ranges, which is most of their cost where
// every comparison is counted, as under coverage tools.
constexpr std::uint8_t kLetter = 1;
constexpr std::uint8_t kDigit = 2;
constexpr std::uint8_t kUnderscore = 4;
constexpr std::uint8_t kActs = 8;  // a byte other than a letter or digit that a statement reads

// Classes are separate bits, so one mask can ask for several at once. Bytes not set here are 0 and
// get skipped between tokens.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = kLetter;
    for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = kLetter;
    for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kDigit;
    // An underscore is part of a word but cannot begin one: "_abc" is read as "abc".
    classes['_'] = kUnderscore;
    for (const char c : std::string_view("\n\"$%:=,+-*/|&@;")) classes[static_cast<std::uint8_t>(c)] = kActs;
    return classes;
}();

bool is_digit(std::uint8_t c) {
    return (kByteClass[c] & kDigit) != 0;
}
bool is_word(std::uint8_t c) {
    return (kByteClass[c] & (kLetter | kDigit | kUnderscore)) != 0;
}

// Cuts off the fraction and holds values out of range at the nearest limit. The tests come before
// the cast because casting such a double, or NaN, is undefined.
std::int32_t truncate_to_int32(double v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// Sums and products are formed unsigned and turned back here, so they wrap: 2147483647 + 1 gives
// -2147483648, where signed arithmetic would be undefined.
std::int32_t wrap(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::uint64_t name_units(const std::string& name) {
    // Long names weigh more: 10 bytes count 1, 64 bytes 2 and 130 bytes 3.
    return 1 + name.size() / 64;
}

// What ObjFill counts for a record and what it holds, stopping once past the
// limit. Strings cost nothing: a copy shares them through the pool.
std::uint64_t record_count(const Object& record, std::uint64_t limit) {
    std::uint64_t total = 1;
    for (const auto& [name, field] : record.fields) total += name_units(name);
    for (const auto& [name, values] : record.history) total += name_units(name);
    // From here on total is at most limit, so the subtractions below cannot go under zero.
    if (total > limit) return total;
    for (const auto& [type, records] : record.children) {
        for (const auto& [first, run] : records.runs()) {
            // The records of a run are alike: as many as fit the limit count
            // whole, and one more passes it.
            const std::uint64_t each = record_count(run.record, limit - total);
            // With 10 left and 3 for each record, 3 records fit. A run of 5 then returns total +
            // 12, past the limit, without multiplying by the full count. `each` is at least 1, so
            // the division is always defined.
            const std::uint64_t fit = each > limit - total ? 0 : (limit - total) / each;
            if (run.count > fit) return total + (fit + 1) * each;
            total += run.count * each;
        }
    }
    return total;
}

// Reads one text in one go. run() moves the document out, so a parser serves for a single call.
// read_statement() turns text into tokens, evaluate() applies them to the statement's symbol and
// passes the result on to the block, number, fill or field step.
class Parser {
public:
    Parser(std::string_view text, const Predefined& predefined, const ParseOptions& options)
        : text_(text.substr(0, text.find('\0'))),
          min_values_(std::min<std::uint64_t>(options.min_values, 8)),
          values_(std::make_shared<ValueArena>()) {
        doc_.symbols.predefined = predefined.symbols();
        // The root level is pushed once and never popped, so levels_.back() is always there.
        levels_.push_back(Level{});
    }

    Document run() {
        bool more = true;
        std::uint64_t last_line = 1;
        // One statement's tokens keep their room from line to line.
        std::vector<Token> tokens;
        while (more) {
            tokens.clear();
            Statement st;
            st.tokens.swap(tokens);
            st.line = line_;
            last_line = line_;
            more = read_statement(st);
            // Run even when the text has just ended, so a last line without a line feed counts.
            // Statements without a name, such as blank lines and comments, do nothing.
            if (st.has_name) evaluate(st);
            tokens.swap(st.tokens);
        }
        // The root level does not count as a block; ignored blocks were never pushed and are
        // added.
        const std::uint64_t open = levels_.size() - 1 + ignored_depth_;
        if (open > 0) diag(last_line, std::to_string(open), " Objekt block(s) not closed at end of file");
        // The fields' values point into the arena, so the document has to take it along.
        doc_.values = std::move(values_);
        return std::move(doc_);
    }

private:
    // A message's parts are joined in one string, and only while the list
    // has room: a file full of problems makes no strings past the limit.
    template <class... Parts>
    void diag(std::uint64_t line, const Parts&... parts) {
        const auto l = static_cast<std::uint32_t>(std::min<std::uint64_t>(line, UINT32_MAX));
        if (doc_.diagnostics.size() < kMaxDiagnostics) {
            // Views of temporary strings are fine here: the caller's temporaries live until the
            // call is over.
            const std::string_view views[] = {std::string_view(parts)...};
            std::size_t length = 0;
            for (const std::string_view v : views) length += v.size();
            std::string message;
            message.reserve(length);
            for (const std::string_view v : views) message.append(v);
            doc_.diagnostics.push_back(Diagnostic{l, std::move(message)});
        } else if (doc_.diagnostics.size() == kMaxDiagnostics) {
            // This entry brings the list to one more than kMaxDiagnostics, so neither branch runs
            // again.
            doc_.diagnostics.push_back(Diagnostic{l, "more problems follow, they are not listed"});
        }
    }

    // A NUL byte ends the text: the reader keeps only what comes before it.
    bool at_end() const { return pos_ >= text_.size(); }
    // Does not check the position; callers do. The result is unsigned, so bytes above 0x7F can
    // index the class table.
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(text_[at]); }

    // After a separator or operator a statement may go on over blanks and line ends.
    void skip_blanks() {
        while (!at_end()) {
            const std::uint8_t c = byte(pos_);
            // Anything outside printable ASCII counts as blank, bytes above 0x7E included. Line
            // feeds passed over are still counted, to keep later line numbers right.
            if (c >= 0x21 && c <= 0x7E) return;
            if (c == '\n') ++line_;
            ++pos_;
        }
    }

    // Reads digits up to the first that does not belong to the base: "102" in base 2 gives 2 and
    // stops before the '2'. No digits give 0, and too large a number gives 2147483647.
    std::uint64_t digits(std::uint64_t base) {
        std::uint64_t v = 0;
        while (pos_ < text_.size()) {
            const int d = hc::hex_digit(text_[pos_]);
            if (d < 0 || static_cast<std::uint64_t>(d) >= base) break;
            v = std::min(v * base + static_cast<std::uint64_t>(d), kNumberLimit);
            ++pos_;
        }
        return std::min<std::uint64_t>(v, INT32_MAX);
    }

    void add_number(Statement& st, std::uint8_t op, std::int32_t integer, double real) {
        Token& t = st.tokens.emplace_back();
        t.kind = kValueToken;
        t.op = op;
        t.value = Value{ValueType::number, integer, real, 0};
    }

    static void add_separator(Statement& st, std::uint8_t kind) {
        Token& t = st.tokens.emplace_back();
        t.kind = kind;
        t.op = kOpSeparator;
    }

    // Reads the digits from `start` to pos_, which hold one point. "12.50" gives mantissa 1250
    // with 2 digits after the point, so 1250 / 100 = 12.5, with 12 as the integer.
    void read_real(Statement& st, std::uint8_t op, std::size_t start) {
        // One more digit takes the mantissa to 9007199254740989 at most, still below 2^53, so a
        // double holds it exactly.
        constexpr std::uint64_t kMantissaLimit = 900719925474098u;
        std::uint64_t mantissa = 0;
        std::uint64_t taken_after = 0;
        bool after_point = false;
        std::optional<double> overflow;
        for (std::size_t i = start; i < pos_; ++i) {
            const std::uint8_t c = byte(i);
            if (c == '.') {
                after_point = true;
                continue;
            }
            const std::uint64_t d = c - '0';
            if (mantissa <= kMantissaLimit && (!after_point || taken_after < 21)) {
                mantissa = mantissa * 10 + d;
                if (after_point) ++taken_after;
            } else if (!after_point) {
                // Once the mantissa is full, further digits before the point count as powers of
                // ten, and those after it are dropped.
                if (!overflow) overflow = static_cast<double>(mantissa);
                *overflow *= 10.0;
            }
        }
        double value;
        if (overflow) {
            value = *overflow;
        } else {
            double scale = 1.0;
            for (std::uint64_t k = 0; k < taken_after; ++k) scale *= 10.0;
            value = static_cast<double>(mantissa) / scale;
        }
        add_number(st, op, truncate_to_int32(value), value);
    }

    // Reads one statement into st; false when the text has ended.
    bool read_statement(Statement& st) {
        // The operator stays in force until another replaces it: in "A: 1 + 2 3" both 2 and 3 are
        // added, giving 6.
        std::uint8_t op = kOpNone;
        while (true) {
            if (at_end()) return false;
            const std::uint8_t c = byte(pos_);
            const std::uint8_t c_class = kByteClass[c];
            if ((c_class & kLetter) != 0) {
                read_identifier(st, op);
                continue;
            }
            if ((c_class & (kDigit | kActs)) == 0) {
                ++pos_;
                continue;
            }
            // A line feed ends the statement, unless skip_blanks() has already passed it after a
            // separator or operator.
            if (c == '\n') {
                ++pos_;
                ++line_;
                return true;
            }
            if (c == '"') {
                ++pos_;
                const std::size_t start = pos_;
                // A literal runs to the next quote, over line ends too, and has no escapes.
                // Without a closing quote it takes the rest of the text, and the statement is
                // still evaluated.
                pos_ = std::min(text_.find('"', pos_), text_.size());
                for (std::size_t nl = text_.find('\n', start); nl < pos_; nl = text_.find('\n', nl + 1))
                    ++line_;
                Token& t = st.tokens.emplace_back();
                t.kind = kStringToken;
                t.op = op;
                t.literal = text_.substr(start, pos_ - start);
                t.is_literal = true;
                if (at_end()) {
                    diag(st.line, "unterminated string literal");
                    return false;
                }
                ++pos_;
                continue;
            }
            // '$' starts a hexadecimal and '%' a binary number: "$1F" is 31 and "%101" is 5.
            if (c == '$' || c == '%') {
                ++pos_;
                const auto v = static_cast<std::int32_t>(digits(c == '$' ? 16 : 2));
                add_number(st, op, v, v);
                continue;
            }
            if (is_digit(c)) {
                // The digits are passed over first to see whether a point follows. If not, the
                // position goes back and digits() reads them as an integer.
                const std::size_t start = pos_;
                while (pos_ < text_.size() && is_digit(byte(pos_))) ++pos_;
                if (pos_ < text_.size() && byte(pos_) == '.') {
                    ++pos_;
                    while (pos_ < text_.size() && is_digit(byte(pos_))) ++pos_;
                    read_real(st, op, start);
                    continue;
                }
                pos_ = start;
                const auto v = static_cast<std::int32_t>(digits(10));
                add_number(st, op, v, v);
                // A lone C right after an integer is swallowed: "5C" is 5, while "5Cx" is 5
                // followed by the name Cx.
                if (pos_ < text_.size() && (byte(pos_) == 'C' || byte(pos_) == 'c') &&
                    (pos_ + 1 >= text_.size() || !is_word(byte(pos_ + 1)))) {
                    ++pos_;
                }
                continue;
            }
            switch (c) {
                case ':':
                case '=':
                    if (c == '=') st.with_equals = true;
                    ++pos_;
                    skip_blanks();
                    // The values are counted anew from here. As the count is no longer 0, an
                    // identifier that follows is a reference and not the statement's name.
                    st.count = 1;
                    add_separator(st, kColonToken);
                    op = kOpSeparator;
                    continue;
                case ',':
                    ++pos_;
                    skip_blanks();
                    ++st.count;
                    add_separator(st, kCommaToken);
                    op = kOpSeparator;
                    continue;
                case '+':
                    op = kOpAdd;
                    break;
                case '-':
                    op = kOpSub;
                    break;
                case '*':
                    op = kOpMul;
                    break;
                case '/':
                    op = kOpDiv;
                    break;
                case '|':
                    op = kOpOr;
                    break;
                case '&':
                    op = kOpAnd;
                    break;
                case '@':
                    st.keep_values = true;
                    break;
                case ';':
                    // The rest of the line is a comment. Its line feed is taken here and ends the
                    // statement.
                    pos_ = std::min(text_.find('\n', pos_), text_.size());
                    if (at_end()) return false;
                    ++pos_;
                    ++line_;
                    return true;
                default:
                    ++pos_;
                    continue;
            }
            ++pos_;
            skip_blanks();
        }
    }

    // Reads a name with an optional index, as in "Name[3]". The first one in a statement, if no
    // separator came before it, is what the statement assigns to; later ones are references that
    // bring in a value.
    void read_identifier(Statement& st, std::uint8_t op) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_word(byte(pos_))) ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        std::uint64_t index = 0;
        if (pos_ < text_.size() && byte(pos_) == '[') {
            ++pos_;
            while (pos_ < text_.size() && is_digit(byte(pos_))) {
                index = std::min<std::uint64_t>(index * 10 + (byte(pos_) - '0'), 1000000000u);
                ++pos_;
            }
            if (!at_end()) {
                // Whatever byte follows the index digits is taken as the closing bracket, so a
                // line feed in that place still has to be counted.
                if (byte(pos_) == '\n') ++line_;
                ++pos_;
            }
        }
        if (st.count == 0) {
            st.has_name = true;
            st.name = name;
            // An index above 7 writes the last slot, whereas a reference with such an index keeps
            // the token's default value.
            st.index = std::min<std::uint64_t>(index, 7);
            st.count = 1;
            const std::size_t known = doc_.symbols.map.size();
            st.symbol = &doc_.symbols.get_or_create(name);
            // The map also grows when a predefined symbol is copied in, but that one is already
            // defined and needs no report.
            st.symbol_unreported = doc_.symbols.map.size() != known && !st.symbol->defined;
            return;
        }
        // Reading a symbol leaves a predefined one in the shared table. A name
        // is reported the first time it is read undefined: when it is made
        // here, or read in the statement that made it. Any other undefined
        // symbol was made by an earlier reading, which reported it.
        const Symbol* found = doc_.symbols.find(name);
        const Symbol& symbol = found != nullptr ? *found : doc_.symbols.get_or_create(name);
        bool report = found == nullptr;
        if (found == st.symbol && st.symbol_unreported) {
            report = true;
            st.symbol_unreported = false;
        }
        if (report) diag(st.line, "undefined symbol '", name, "' (treated as 0)");
        Token& t = st.tokens.emplace_back();
        t.kind = kValueToken;
        t.op = op;
        t.name = name;
        if (index <= 7) {
            // Copied while reading, before evaluate() clears the slot. So with A at 5, "A: A + 1"
            // takes 5 and gives 6.
            t.value = symbol.slots[index];
            if (t.value.type == ValueType::string) t.kind = kStringToken;
        }
    }

    // An append makes a string of new length; once the file's appends have
    // made kAppendBudget bytes of them, later appends leave their string empty.
    StringId append(StringId first, const Token& t, const Statement& st) {
        const std::size_t head = doc_.strings.length(first);
        const std::size_t tail = t.is_literal ? t.literal.size() : doc_.strings.length(t.value.text);
        // Joining with an empty string makes nothing new, so it costs nothing from the budget.
        if (head == 0 || tail == 0) {
            if (head != 0) return first;
            return t.is_literal ? doc_.strings.add(t.literal) : t.value.text;
        }
        const std::uint64_t length = std::uint64_t{head} + tail;
        // appended_ never exceeds the budget, so the subtraction cannot wrap. The full new length
        // is charged: adding 1 byte to 1000 costs 1001.
        if (appends_over_ || length > kAppendBudget - appended_) {
            if (!appends_over_) {
                diag(st.line, "strings of this file take more than ", std::to_string(kAppendBudget),
                     " bytes (later ones left empty)");
                appends_over_ = true;
            }
            // Id 0, the empty string.
            return 0;
        }
        appended_ += length;
        return t.is_literal ? doc_.strings.concat(first, t.literal)
                            : doc_.strings.concat(first, t.value.text);
    }

    // Applies the tokens to the symbol's slots from left to right, with no operator precedence:
    // "A: 1 + 2 * 3" gives 9. Block statements go through the same steps as fields, so their
    // arguments can be read from the slots afterwards.
    void evaluate(Statement& st) {
        Symbol& own = *st.symbol;
        own.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.count, UINT32_MAX));
        own.defined = true;
        std::uint64_t i = st.index;
        // Without '@' a slot starts at 0. If A holds 10, "A: +5" gives 5 and "@A: +5" gives 15.
        if (!st.keep_values && i < 8) own.slots[i] = Value{ValueType::number, 0, 0.0, 0};
        for (const Token& t : st.tokens) {
            if (t.kind == kCommaToken) {
                ++i;
                // Cleared on arrival, so a value left out is 0: "A: , 2" gives 0 and 2. Slots the
                // statement does not reach keep their earlier values.
                if (!st.keep_values && i <= 7) own.slots[i] = Value{ValueType::number, 0, 0.0, 0};
                continue;
            }
            if (t.kind == kColonToken) {
                // Goes back to the first slot without clearing it.
                i = st.index;
                continue;
            }
            if (i >= 8) {
                diag(st.line, "more than 8 values for '", st.name, "' (ignored)");
                break;
            }
            Value& slot = own.slots[i];
            if (t.kind == kStringToken) {
                if (t.op == kOpNone || t.op == kOpSeparator) {
                    slot.text = t.is_literal ? doc_.strings.add(t.literal) : t.value.text;
                } else if (t.op == kOpAdd) {
                    slot.text = append(slot.text, t, st);
                }
                // Other operators leave the text as it was but still make the slot a string.
                slot.type = ValueType::string;
                continue;
            }
            const std::int32_t integer = t.value.integer;
            const double real = t.value.real;
            const auto a = static_cast<std::uint32_t>(slot.integer);
            const auto b = static_cast<std::uint32_t>(integer);
            switch (t.op) {
                case kOpNone:
                case kOpSeparator:
                    slot.integer = integer;
                    slot.real = real;
                    break;
                case kOpAdd:
                    slot.integer = wrap(a + b);
                    slot.real += real;
                    break;
                case kOpSub:
                    slot.integer = wrap(a - b);
                    slot.real -= real;
                    break;
                case kOpMul:
                    slot.integer = wrap(a * b);
                    slot.real *= real;
                    break;
                case kOpDiv:
                    if (integer == 0) {
                        diag(st.line, "division by zero in '", st.name,
                             "' (original would crash; value kept)");
                    } else {
                        // The smallest integer divided by -1 does not fit 32 bits and is undefined
                        // in C++, so the integer keeps its value, which is also what wrapping
                        // would give.
                        if (!(slot.integer == INT32_MIN && integer == -1)) slot.integer /= integer;
                        slot.real /= real;
                    }
                    break;
                case kOpOr:
                    slot.integer = wrap(a | b);
                    // Bit operations work on the integer alone, so the real value is taken from it
                    // again.
                    slot.real = slot.integer;
                    break;
                case kOpAnd:
                    slot.integer = wrap(a & b);
                    slot.real = slot.integer;
                    break;
                default:
                    break;
            }
            slot.type = ValueType::number;
        }

        // The first byte tells most fields from the block statements before
        // a whole comparison, which is most of a field's cost under coverage tools.
        const char first = st.name.front();
        if (first == 'O' && st.name == "Objekt") {
            open_block(st, own);
        } else if (first == 'E' && st.name == "EndObj") {
            close_block(st);
        } else if (first == 'N' && st.name == "Nummer") {
            set_number(own);
        } else if (first == 'O' && st.name == "ObjFill") {
            fill(st, own);
        } else {
            write_field(st, own);
        }
    }

    // The record that fields go to now: a throwaway one in ignored blocks, the root outside
    // blocks, else the block's numbered record. That record is made on first use, so a block
    // without fields or inner blocks adds none here.
    Object& current_record() {
        if (ignored_depth_ > 0) return scratch_;
        Level& level = levels_.back();
        if (level.parent == nullptr) return doc_.root;
        if (level.record == nullptr) level.record = &level.parent->children.write()[level.type][level.number];
        return *level.record;
    }

    void open_block(const Statement& st, const Symbol& own) {
        if (ignored_depth_ > 0 || levels_.size() - 1 >= kMaxDepth) {
            if (ignored_depth_ == 0) {
                diag(st.line, "Objekt blocks nested deeper than ", std::to_string(kMaxDepth), " (ignored)");
            }
            // Ignored blocks are only counted, so that each EndObj still closes the Objekt it
            // belongs to.
            ++ignored_depth_;
            return;
        }
        std::string type;
        for (const Token& t : st.tokens) {
            // The type is the first name among the tokens, so "Objekt: HAUS" opens type HAUS.
            // Without a name the number serves as type: "Objekt: 5" opens type "5".
            if (!t.name.empty()) {
                type = std::string(t.name);
                break;
            }
        }
        if (type.empty()) type = std::to_string(own.slots[0].integer);
        // Fetched before the new level is pushed, because current_record() looks at the last
        // level. This also creates the enclosing record if it has none yet.
        Object* parent = &current_record();
        levels_.push_back(Level{std::move(type), 0, parent});
        // Numbering starts at 0 in the new block, for the symbol as well as the level, so
        // "@Nummer: +1" counts from there.
        doc_.symbols.define("Nummer", 0, 0);
    }

    void close_block(const Statement& st) {
        if (ignored_depth_ > 0) {
            --ignored_depth_;
            if (ignored_depth_ == 0) {
                scratch_ = Object{};
                // scratch_ keeps its address but loses its fields, so an index left under that
                // address would point to fields that are gone.
                field_index_.erase(&scratch_);
            }
            // Statements in the ignored block may have changed the symbol; it gets the number of
            // the innermost block that counts.
            doc_.symbols.define("Nummer", levels_.back().number, 0);
            return;
        }
        if (levels_.size() <= 1) {
            diag(st.line, "EndObj without matching Objekt");
            return;
        }
        levels_.pop_back();
        // The symbol shows the enclosing block's number again, so counting on with "@Nummer: +1"
        // continues there.
        doc_.symbols.define("Nummer", levels_.back().number, 0);
    }

    void set_number(const Symbol& own) {
        if (ignored_depth_ > 0) return;
        Level& level = levels_.back();
        level.number = own.slots[0].integer;
        // Fields that follow belong to another record, which current_record() looks up when the
        // first one comes.
        level.record = nullptr;
        if (level.type.empty()) return;
        // Looked up first: an emplace makes its node before it finds the type.
        if (const auto it = doc_.highest_numbers.find(level.type); it != doc_.highest_numbers.end()) {
            it->second = std::max(it->second, level.number);
        } else {
            doc_.highest_numbers.emplace(level.type, level.number);
        }
    }

    // Copies one record of the current type over a row that starts at the current number. With
    // Nummer 10, "ObjFill: 1, 5" puts copies of record 1 at 10 to 14. A missing count means 1, and
    // a missing source gives empty records.
    void fill(const Statement& st, const Symbol& own) {
        if (ignored_depth_ > 0) return;
        Level& level = levels_.back();
        if (level.parent == nullptr) {
            diag(st.line, "ObjFill outside of an Objekt block (ignored)");
            return;
        }
        const std::int32_t source_number = own.slots[0].integer;
        std::int64_t count = st.count < 2 ? 1 : own.slots[1].integer;
        // Compared unsigned, a negative count is huge, so one test catches both ends. Negative
        // counts then fill nothing, and large ones are cut to the limit.
        if (static_cast<std::uint32_t>(count) > static_cast<std::uint32_t>(kObjFillMaxCount)) {
            diag(st.line, "ObjFill count ", std::to_string(count), " out of range (clamped)");
            if (count < 0) return;
            count = kObjFillMaxCount;
        }
        if (count == 0) return;
        Records& records = level.parent->children.write()[level.type];
        const auto found = records.find(source_number);
        // made_ grows only after the check against the room below, so this never goes under zero.
        const std::uint64_t room = kObjFillBudget - made_;
        // Weighs the source with what it holds, so copying records with many children uses up the
        // budget faster.
        const std::uint64_t per_copy = found != records.end() ? record_count(found->second, room) : 1;
        if (fill_off_) return;
        if (static_cast<std::uint64_t>(count) * per_copy > room) {
            diag(st.line, "ObjFill would make more than ", std::to_string(kObjFillBudget),
                 " records in this file (this and later ObjFill ignored)");
            fill_off_ = true;
            return;
        }
        made_ += static_cast<std::uint64_t>(count) * per_copy;
        // A copy of its own is needed: the source may lie in the row, whose runs fill() erases
        // before it stores the new one.
        const Object copy = found != records.end() ? found->second : Object{};
        // The row stops at the highest number.
        const std::int64_t last = std::min<std::int64_t>(std::int64_t{level.number} + count - 1, INT32_MAX);
        // At number 2147483646 a count of 5 is cut to 2 records.
        records.fill(level.number, static_cast<std::uint32_t>(last - level.number + 1), copy);
        // The copies replaced records, the current one among them, and their
        // children, which may have had indexes of their own.
        level.record = nullptr;
        field_index_.clear();
    }

    Values field_values(const Statement& st, const Symbol& own) {
        // Slots before the index are included: "A[2]: 5, 6" gives 4 values, with slots 0 and 1 as
        // the symbol holds them.
        std::uint64_t n = std::min<std::uint64_t>(8, st.index + std::max<std::uint64_t>(st.count, 1));
        // When min_values_ asks for more than the statement wrote, the extra values are what the
        // symbol's slots still hold from before.
        n = std::max(n, min_values_);
        return values_->add(own.slots.data(), static_cast<std::size_t>(n));
    }

    // A record of many names is searched through an index, so a file of n
    // distinct names takes n steps rather than n * n.
    Field& set_field(Object& record, std::string_view name) {
        constexpr std::size_t kIndexFrom = 16;
        if (record.fields.size() < kIndexFrom) return record.set_field(name);
        auto& fields = record.fields.write();
        auto& index = field_index_[&record];
        // The sizes differ when the record has just reached 16 fields or its index was dropped,
        // and the index is then built again. Otherwise the two grow together, one entry for each
        // field.
        if (index.size() != fields.size()) {
            index.clear();
            for (std::size_t i = 0; i < fields.size(); ++i) index.emplace(fields[i].first, i);
        }
        // A new name gets the position that the field appended next will have; a known one gives
        // its old position.
        const auto [it, added] = index.emplace(std::string(name), fields.size());
        if (added) fields.emplace_back(std::string(name), Field{});
        return fields[it->second].second;
    }

    // Stores the statement's values twice: the field holds the latest ones for its name, and the
    // history gets an entry for each writing, in file order. Both refer to the same run in the
    // arena.
    void write_field(const Statement& st, const Symbol& own) {
        Object& record = current_record();
        const Values values = field_values(st, own);
        // Records mostly hold a few fields: room for them at once spares the
        // vectors growing one step at a time.
        constexpr std::size_t kFirstRoom = 8;
        if (record.fields.empty()) record.fields.write().reserve(kFirstRoom);
        Field& field = set_field(record, st.name);
        field.values = values;
        field.with_equals = st.with_equals;
        field.line = static_cast<std::int32_t>(std::min<std::uint64_t>(st.line, INT32_MAX));
        auto& history = record.history.write();
        if (history.empty()) history.reserve(kFirstRoom);
        history.emplace_back(std::string(st.name), values);
    }

    // A view, so the caller's text must last until run() is done.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t min_values_ = 0;
    std::shared_ptr<ValueArena> values_;
    Document doc_;
    std::vector<Level> levels_;
    // How many blocks beyond kMaxDepth are open; while it is above 0, fields go to scratch_, and
    // Nummer and ObjFill change no record.
    std::uint64_t ignored_depth_ = 0;
    Object scratch_;
    std::uint64_t made_ = 0;
    bool fill_off_ = false;
    std::uint64_t appended_ = 0;
    bool appends_over_ = false;
    // Name to position in `fields`, for records that have many; dropped when
    // ObjFill or the end of an ignored block replaces the record.
    std::unordered_map<const Object*, std::unordered_map<std::string, std::size_t>> field_index_;
};

}  // namespace

Document parse(std::string_view text, std::span<const CodPredefinedSymbol> predefined) {
    return parse(text, predefined, ParseOptions{});
}

Document parse(std::string_view text, std::span<const CodPredefinedSymbol> predefined,
               const ParseOptions& options) {
    // Builds the symbol table anew on each call. A caller with many files can build one Predefined
    // and use the overload that takes it.
    return parse(text, Predefined(predefined), options);
}

Document parse(std::string_view text, const Predefined& predefined, const ParseOptions& options) {
    return Parser(text, predefined, options).run();
}

}  // namespace cod
}  // namespace tavro::assets
