#include "halvkit/script/sandbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "halvkit/core/untraced.h"
#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

constexpr int kHookInterval = 1000;

core::Error script_error(std::string message) {
    return core::Error{core::ErrorKind::script, std::move(message)};
}

// The only way the Lua state gets memory: growth past the limit is refused,
// so that Lua raises its memory error; shrinking always works. Untraced: Lua
// calls it for every string, table and closure it makes, thousands of times
// for one short chunk, and its tests follow the sizes alone (a refusal shows
// in Lua's own memory error).
HALVKIT_UNTRACED void* allocate(void* data, void* block, std::size_t old_size, std::size_t new_size) {
    State& s = *static_cast<State*>(data);
    const std::uint64_t old = block != nullptr ? old_size : 0;
    if (new_size == 0) {
        std::free(block);
        s.memory -= old;
        return nullptr;
    }
    if (new_size > old && new_size - old > s.limits.memory - s.memory) return nullptr;
    void* grown = std::realloc(block, new_size);
    if (grown == nullptr) return nullptr;
    s.memory = s.memory - old + new_size;
    // Copies that the library makes in one call (concatenation, string.rep,
    // string.format, gsub) are paid for by the bytes they take; the next hook
    // or charge stops the call when they pass the limit.
    if (s.budgeted && new_size > old) {
        const bool within = s.instructions <= s.limits.instructions;
        s.allocated += new_size - old;
        s.instructions = saturating_add(s.instructions, s.allocated / 64);
        s.allocated %= 64;
        // Past the limit the hook fires after the next instruction, not at
        // the end of its interval: every instruction can copy a lot.
        if (within && s.instructions > s.limits.instructions) {
            lua_sethook(s.running, count_instructions, LUA_MASKCOUNT, 1);
        }
    }
    return grown;
}

// Lua's text of a number, made without the state (which may be out of
// memory): integers in decimal, floats with 14 digits and ".0" when they
// look like integers.
std::string number_text(lua_State* L, int index) {
    char buffer[64];
    if (lua_isinteger(L, index)) {
        std::snprintf(buffer, sizeof buffer, LUA_INTEGER_FMT,
                      static_cast<LUAI_UACINT>(lua_tointegerx(L, index, nullptr)));
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT,
                  static_cast<LUAI_UACNUMBER>(lua_tonumberx(L, index, nullptr)));
    std::string text = buffer;
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

// The message of a failed protected call; pops the error value.
core::Error error_message(State& s, int status) {
    lua_State* L = s.lua;
    std::string message;
    if (status == LUA_ERRMEM) {
        message = "the script needs more than " + std::to_string(s.limits.memory) + " bytes of memory";
    } else if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        message.assign(text, length);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        message = number_text(L, -1);
    } else {
        message = std::string("the script raised an error that is no text but a ") + luaL_typename(L, -1);
    }
    lua_pop(L, 1);
    return script_error(std::move(message));
}

// Runs `function` with the request as its one argument; `results` values
// stay on the stack when it succeeds.
int plain_call(State& s, lua_CFunction function, void* request, int results) {
    lua_pushcfunction(s.lua, function);
    lua_pushlightuserdata(s.lua, request);
    return lua_pcallk(s.lua, 1, results, 0, 0, nullptr);
}

// An entry that runs script code: a fresh count and hook, work charged.
int protected_call(State& s, lua_CFunction function, void* request, int results) {
    s.instructions = 0;
    s.allocated = 0;
    s.closing = 0;
    s.running = s.lua;
    lua_sethook(s.lua, count_instructions, LUA_MASKCOUNT, kHookInterval);
    s.budgeted = true;
    const int status = plain_call(s, function, request, results);
    s.budgeted = false;
    return status;
}

// An entry for host work that runs no script code.
int protected_setup(State& s, lua_CFunction function, void* request, int results) {
    return plain_call(s, function, request, results);
}

struct ChunkRequest {
    std::string_view name;
    std::string_view text;
    bool execute = false;
};

int run_chunk(lua_State* L) {
    const auto& request = *static_cast<const ChunkRequest*>(lua_touserdata(L, 1));
    // "=name" makes Lua's messages begin with the name itself.
    lua_pushliteral(L, "=");
    lua_pushlstring(L, request.name.data(), request.name.size());
    lua_concat(L, 2);
    const int status =
        luaL_loadbufferx(L, request.text.data(), request.text.size(), lua_tostring(L, -1), "t");
    if (status == LUA_ERRMEM) return raise_memory_error(L);
    if (status != LUA_OK) return lua_error(L);
    if (request.execute) lua_callk(L, 0, 0, 0, nullptr);
    return 0;
}

constexpr int kMostArguments = 200;

struct CallRequest {
    std::string_view name;
    std::span<const Value> arguments;
    bool missing = false;
};

int call_function(lua_State* L) {
    auto& request = *static_cast<CallRequest*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, request.name.data(), request.name.size());
    lua_pushvalue(L, -1);
    if (lua_rawget(L, -3) != LUA_TFUNCTION) {
        request.missing = true;
        return luaL_error(L, "the script has no function '%s'", lua_tostring(L, -2));
    }
    if (request.arguments.size() > kMostArguments)
        return luaL_error(L, "more than %d arguments", kMostArguments);
    const int count = static_cast<int>(request.arguments.size());
    luaL_checkstack(L, count, "too many arguments");
    for (const Value& argument : request.arguments) push_value(L, argument, 0);
    lua_callk(L, count, 1, 0, nullptr);
    return 1;
}

struct LookupRequest {
    std::string_view name;
};

int look_up_function(lua_State* L) {
    const auto& request = *static_cast<const LookupRequest*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, request.name.data(), request.name.size());
    lua_pushboolean(L, lua_rawget(L, -2) == LUA_TFUNCTION);
    return 1;
}

struct EntryRequest {
    std::string_view table;
    std::string_view name;
    const Value* value = nullptr;  // else the function of this index
    lua_Integer function = 0;
};

// The global table `table` (made when it is not a table) gets the entry.
int add_entry(lua_State* L) {
    const auto& request = *static_cast<const EntryRequest*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, request.table.data(), request.table.size());
    lua_pushvalue(L, -1);
    if (lua_rawget(L, -3) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        lua_rawset(L, -5);
    }
    lua_pushlstring(L, request.name.data(), request.name.size());
    if (request.value != nullptr) {
        push_value(L, *request.value, 0);
    } else {
        lua_pushinteger(L, request.function);
        lua_pushcclosure(L, call_host, 1);
    }
    lua_rawset(L, -3);
    return 0;
}

}  // namespace

void count_instructions(lua_State* L, lua_Debug*) {
    State& s = state_of(L);
    s.instructions = saturating_add(s.instructions, static_cast<std::uint64_t>(lua_gethookcount(L)));
    if (s.instructions > s.limits.instructions) stop_running(L);
}

int stop_running(lua_State* L) {
    const State& s = state_of(L);
    lua_sethook(L, count_instructions, LUA_MASKCOUNT, 1);
    return luaL_error(L, "the script ran too long (more than %I instructions)",
                      static_cast<LUAI_UACINT>(s.limits.instructions));
}

int raise_memory_error(lua_State* L) {
    // A block one byte over the whole limit is refused whatever the state
    // holds, and Lua raises the refusal as its memory error.
    const State& s = state_of(L);
    const std::uint64_t most = std::uint64_t{1} << 62;  // below Lua's own bound on a block
    lua_newuserdatauv(L, static_cast<std::size_t>(std::min(s.limits.memory, most) + 1), 0);
    return luaL_error(L, "not enough memory");
}

Sandbox::State::~State() {
    // The Lua state goes first: closing it may still reach the host's parts.
    if (lua != nullptr) lua_close(lua);
}

Sandbox::Sandbox(Limits limits) : state_(std::make_unique<State>(limits)) {
    State& s = *state_;
    s.lua = lua_newstate(allocate, &s);
    if (s.lua == nullptr) throw std::bad_alloc();
    if (plain_call(s, open_libraries, nullptr, 0) != LUA_OK) throw std::bad_alloc();
}

Sandbox::~Sandbox() = default;
Sandbox::Sandbox(Sandbox&& other) noexcept = default;
Sandbox& Sandbox::operator=(Sandbox&& other) noexcept = default;

void Sandbox::set_random(std::function<std::uint32_t()> random) {
    if (state_) state_->random = std::move(random);
}

void Sandbox::set_print(std::function<void(std::string_view)> print) {
    if (state_) state_->print = std::move(print);
}

namespace {

core::Error no_state() {
    return script_error("the sandbox holds no Lua state");
}

}  // namespace

core::Result<core::Ok> Sandbox::add_function(std::string_view table, std::string_view name,
                                             HostFunction function) {
    if (!state_) return no_state();
    State& s = *state_;
    s.functions.push_back(std::move(function));
    EntryRequest request{table, name, nullptr, static_cast<lua_Integer>(s.functions.size() - 1)};
    const int status = protected_setup(s, add_entry, &request, 0);
    if (status != LUA_OK) return error_message(s, status);
    return core::Ok{};
}

core::Result<core::Ok> Sandbox::add_value(std::string_view table, std::string_view name, const Value& value) {
    if (!state_) return no_state();
    State& s = *state_;
    EntryRequest request{table, name, &value, 0};
    const int status = protected_setup(s, add_entry, &request, 0);
    if (status != LUA_OK) return error_message(s, status);
    return core::Ok{};
}

core::Result<core::Ok> Sandbox::run(std::string_view name, std::string_view text) {
    if (!state_) return no_state();
    ChunkRequest request{name, text, true};
    const int status = protected_call(*state_, run_chunk, &request, 0);
    if (status != LUA_OK) return error_message(*state_, status);
    return core::Ok{};
}

core::Result<core::Ok> Sandbox::compile(std::string_view name, std::string_view text) {
    if (!state_) return no_state();
    ChunkRequest request{name, text, false};
    const int status = protected_call(*state_, run_chunk, &request, 0);
    if (status != LUA_OK) return error_message(*state_, status);
    return core::Ok{};
}

bool Sandbox::has_function(std::string_view name) const {
    if (!state_) return false;
    LookupRequest request{name};
    if (plain_call(*state_, look_up_function, &request, 1) != LUA_OK) {
        lua_pop(state_->lua, 1);
        return false;
    }
    const bool found = lua_toboolean(state_->lua, -1) != 0;
    lua_pop(state_->lua, 1);
    return found;
}

core::Result<Value> Sandbox::call(std::string_view name, std::span<const Value> arguments) {
    if (!state_) return no_state();
    State& s = *state_;
    lua_State* L = s.lua;
    CallRequest request{name, arguments, false};
    const int status = protected_call(s, call_function, &request, 1);
    if (status != LUA_OK) {
        core::Error error = error_message(s, status);
        if (request.missing) error.kind = core::ErrorKind::not_found;
        return error;
    }
    Value result;
    switch (lua_type(L, -1)) {
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            result = lua_toboolean(L, -1) != 0;
            break;
        case LUA_TNUMBER:
            if (lua_isinteger(L, -1)) {
                result = static_cast<std::int64_t>(lua_tointegerx(L, -1, nullptr));
            } else {
                result = static_cast<double>(lua_tonumberx(L, -1, nullptr));
            }
            break;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            result = std::string(text, length);
            break;
        }
        default: {
            std::string message = "function '" + std::string(name) + "' returned a " + luaL_typename(L, -1) +
                                  "; only nil, booleans, numbers and strings come back to the game";
            lua_pop(L, 1);
            return script_error(std::move(message));
        }
    }
    lua_pop(L, 1);
    return result;
}

core::Result<std::vector<std::uint8_t>> Sandbox::save_table(std::string_view name) {
    if (!state_) return no_state();
    State& s = *state_;
    TableRequest request{name, {}};
    const int status = protected_setup(s, save_global, &request, 0);
    std::vector<std::uint8_t> bytes;
    bytes.swap(s.saved);
    if (status != LUA_OK) return error_message(s, status);
    return bytes;
}

core::Result<core::Ok> Sandbox::load_table(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!state_) return no_state();
    if (bytes.empty()) return core::Ok{};
    TableRequest request{name, bytes};
    const int status = protected_setup(*state_, load_global, &request, 0);
    if (status != LUA_OK) return error_message(*state_, status);
    return core::Ok{};
}

std::uint64_t Sandbox::memory_used() const {
    return state_ ? state_->memory : 0;
}

std::uint64_t Sandbox::instructions_used() const {
    return state_ ? state_->instructions : 0;
}

}  // namespace halvkit::script
