#pragma once

// The sandbox's inside, shared by its source files and by nothing else: the
// only header of the kit that includes Lua's.
//
// Lua raises its errors with longjmp, which skips C++ destructors. So every
// function that Lua calls, and everything it calls in turn, keeps no object
// with a destructor alive across a Lua call that may raise (nearly all of
// them: any push may run out of memory). What must outlive such a call lives
// in the State, and C++ exceptions are caught before they reach a Lua frame.

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/script/sandbox.h"

namespace halvkit::script {

// A boolean, number or string key in the order that traversals, host calls
// and saved tables share (key_less). A string points into the Lua string,
// which the table keeps alive while no script code runs.
struct OrderedKey {
    enum class Kind : std::uint8_t { boolean, integer, number, text };
    Kind kind = Kind::boolean;
    std::uint32_t position = 0;  // the key's place among those its walk found
    union {
        lua_Integer integer;  // also the boolean's 0 or 1
        lua_Number number;
        const char* text;
    };
    std::size_t length = 0;  // of a text
    // A text's first 8 bytes as a big-endian number (zeros after its end):
    // most comparisons end there.
    std::uint64_t prefix = 0;
};

// The host's tables that a call from a script is converting, per depth.
inline constexpr int kArgumentDepth = 8;

struct Sandbox::State {
    Limits limits;
    lua_State* lua = nullptr;
    std::uint64_t memory = 0;        // bytes the Lua state holds
    std::uint64_t instructions = 0;  // counted in the current or last protected call
    std::function<std::uint32_t()> random;
    std::function<void(std::string_view)> print;
    std::vector<HostFunction> functions;
    std::vector<Value> arguments;  // reused by every host call
    Value result;
    std::string error_text;
    std::vector<std::uint8_t> saved;  // filled while a table is saved

    // Inside a protected call: work is counted against the instruction limit.
    bool budgeted = false;
    // Bytes handed out during the call and not yet counted (below 64).
    std::uint64_t allocated = 0;
    // The thread that runs script code: the main one or a resumed coroutine.
    lua_State* running = nullptr;
    // coroutine.close calls running inside each other.
    int closing = 0;
    // A host call's conversion: the values converted, the work of ordering
    // keys still to charge, the tables being built and one value per depth.
    std::uint64_t converted = 0;
    std::uint64_t pending_work = 0;
    bool refused = false;
    std::array<std::shared_ptr<Table>, kArgumentDepth> building;
    std::array<Value, kArgumentDepth> entry_values;
    std::array<std::vector<OrderedKey>, kArgumentDepth> argument_keys;
    // Scratch of one sort of a table's keys, and of table.sort's numbers.
    std::vector<OrderedKey> keys;
    std::vector<OrderedKey> numbers;
    std::vector<std::uint32_t> places;
    // Bytes counted for the entries a save leaves out.
    std::uint64_t left_out = 0;

    explicit State(Limits given) : limits(given) {}
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

using State = Sandbox::State;

// The State of a Lua state (the allocator's user data).
inline State& state_of(lua_State* L) {
    void* data = nullptr;
    lua_getallocf(L, &data);
    return *static_cast<State*>(data);
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The count hook: adds its interval and stops the call past the limit.
void count_instructions(lua_State* L, lua_Debug* ar);
// Raises the instruction error and makes the hook fire at every instruction,
// so that catching the error does not let the script go on.
int stop_running(lua_State* L);
// Adds work to the running call's count and past the limit stops it as the
// hook does; outside a protected call it does nothing.
inline void charge(lua_State* L, std::uint64_t work) {
    State& s = state_of(L);
    if (!s.budgeted) return;
    s.instructions = saturating_add(s.instructions, work);
    if (s.instructions > s.limits.instructions) stop_running(L);
}
// Raises Lua's own memory error (status LUA_ERRMEM).
int raise_memory_error(lua_State* L);

// The library's first position of a string function: 1-based, negative from
// the end, clipped to 1.
inline std::size_t start_position(lua_Integer position, std::size_t length) {
    if (position > 0) return static_cast<std::size_t>(position);
    if (position == 0) return 1;
    if (position < -static_cast<lua_Integer>(length)) return 1;
    return length + static_cast<std::size_t>(position) + 1;
}

// The library set.
int open_libraries(lua_State* L);
// The text of a value as print, tostring and string.format show it.
void push_text(lua_State* L, int index);

// Coroutines, whose threads are counted alike (coroutines.cpp).
void open_coroutines(lua_State* L);
// Library calls charged by their work (charged_library.cpp, table_sort.cpp,
// lua_patterns.cpp).
void open_charged_library(lua_State* L);
// The length of a table (or a value with __index, __newindex and __len) that
// a library function reads and writes, with the library's checks.
lua_Integer writable_length(lua_State* L, int argument);
int stable_sort(lua_State* L);
int pattern_find(lua_State* L);
int pattern_match(lua_State* L);
int pattern_gmatch(lua_State* L);
int pattern_gsub(lua_State* L);

// Key order and traversal (traversal.cpp).
bool orderable(int type);
OrderedKey ordered_key(lua_State* L, int index, std::uint32_t position);
bool key_less(const OrderedKey& a, const OrderedKey& b);
// Pushes the key again (a string by its bytes: the same short string, or an
// equal long one).
void push_ordered_key(lua_State* L, const OrderedKey& key);
// Which entries a sorted list of keys takes: those whose value's type the
// function accepts at the depth.
struct EntryFilter {
    bool (*keep)(int value_type, int depth);
    int depth;
};
// Pushes a list of the boolean, number and string keys of the table at
// `index` (of the entries the filter keeps, when there is one) in key order,
// charged one per entry and comparison; answers the number of all entries.
std::uint64_t push_sorted_keys(lua_State* L, int index, const EntryFilter* filter = nullptr);
// The first `count` such keys in key order into `keys`, without raising a Lua
// error (a failure to hold them is a std::bad_alloc); adds the work to
// `work`. True when the table also has keys of other types.
bool first_keys(lua_State* L, int index, std::size_t count, std::vector<OrderedKey>& keys,
                std::uint64_t& work);
void open_traversal(lua_State* L);

// Host calls (host_calls.cpp).
void push_value(lua_State* L, const Value& value, int depth);
int call_host(lua_State* L);

// Saved tables (saved_tables.cpp); run as protected setups with a request
// that names the global (and for loading holds the bytes).
struct TableRequest {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};
int save_global(lua_State* L);
int load_global(lua_State* L);

}  // namespace halvkit::script
