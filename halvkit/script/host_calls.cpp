// Calls from a script into the host's functions, and values from the host
// into the script. Arguments are converted strictly and within bounds: 8
// levels of tables, 4096 entries a table, 65,536 values a call in all (a
// table may name one shared table many times, and each naming is copied
// again), in the key order every machine shares, so that a refusal names the
// same entry everywhere.
#include <algorithm>
#include <climits>
#include <exception>
#include <string>

#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

constexpr std::size_t kMostEntries = 4096;
constexpr std::uint64_t kMostValues = 65536;
constexpr int kMostDepthOut = 31;

bool refuse(std::string& reason, const char* text) {
    reason = text;
    return false;
}

bool read_argument(lua_State* L, int index, Value& out, std::string& reason, int depth);

// Converts the entry whose value is on top of the stack and whose key is
// `key` (or, for `key` null, the key below the value) into `table`.
bool read_entry(lua_State* L, const OrderedKey* key, Table& table, std::string& reason, int depth) {
    State& s = state_of(L);
    if (table.named.size() + table.list.size() >= kMostEntries) {
        reason = "a table of more than " + std::to_string(kMostEntries) + " entries was given";
        return false;
    }
    if (s.converted >= kMostValues) {
        reason = "a table of more than " + std::to_string(kMostValues) + " entries in all was given";
        return false;
    }
    ++s.converted;
    Value& value = s.entry_values[depth];
    if (!read_argument(L, -1, value, reason, depth + 1)) return false;
    if (key == nullptr)
        return refuse(reason, "a table with a key that is no name and no index from 1 was given");
    if (key->kind == OrderedKey::Kind::text) {
        table.named.emplace_back(std::string(key->text, key->length), std::move(value));
        return true;
    }
    if (key->kind != OrderedKey::Kind::integer || key->integer < 1 ||
        key->integer > static_cast<lua_Integer>(kMostEntries)) {
        return refuse(reason, "a table with a key that is no name and no index from 1 was given");
    }
    const auto at = static_cast<std::size_t>(key->integer);
    if (table.list.size() < at) table.list.resize(at);
    table.list[at - 1] = std::move(value);
    return true;
}

// A table in key order; the table being built belongs to the State, so that
// a Lua error raised on the way (out of memory) loses nothing.
bool read_table(lua_State* L, int index, Value& out, std::string& reason, int depth) {
    if (depth >= kArgumentDepth || !lua_checkstack(L, 3)) {
        return refuse(reason, "a table nested too deep was given");
    }
    State& s = state_of(L);
    index = lua_absindex(L, index);
    std::vector<OrderedKey>& keys = s.argument_keys[depth];
    // The first 4097 keys decide: no table takes more.
    const bool others = first_keys(L, index, kMostEntries + 1, keys, s.pending_work);
    s.building[depth] = std::make_shared<Table>();
    Table& table = *s.building[depth];
    for (const OrderedKey& key : keys) {
        push_ordered_key(L, key);
        lua_rawget(L, index);
        const bool read = read_entry(L, &key, table, reason, depth);
        lua_pop(L, 1);
        if (!read) return false;
    }
    if (others) {
        // Keys of other types come last, and the first of them refuses the
        // table once its value is read.
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            if (!orderable(lua_type(L, -2))) return read_entry(L, nullptr, table, reason, depth);
            lua_pop(L, 1);
        }
    }
    // The names arrive in key order, which is byte order: already sorted.
    out = std::shared_ptr<const Table>(std::move(s.building[depth]));
    return true;
}

bool read_argument(lua_State* L, int index, Value& out, std::string& reason, int depth) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            out = std::monostate{};
            return true;
        case LUA_TBOOLEAN:
            out = lua_toboolean(L, index) != 0;
            return true;
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                out = static_cast<std::int64_t>(lua_tointegerx(L, index, nullptr));
            } else {
                out = static_cast<double>(lua_tonumberx(L, index, nullptr));
            }
            return true;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            out = std::string(text, length);
            return true;
        }
        case LUA_TTABLE:
            return read_table(L, index, out, reason, depth);
        default:
            reason =
                std::string("a ") + luaL_typename(L, index) +
                " was given; the game's functions take nil, booleans, numbers, strings and tables of them";
            return false;
    }
}

// Converts the arguments at 1 to `count` into the State's list; on a refusal
// the State's error text says which argument and why. A C++ exception gives
// its text.
void read_arguments(lua_State* L, int count) noexcept {
    State& s = state_of(L);
    try {
        std::string& reason = s.error_text;
        for (int i = 1; i <= count; ++i) {
            s.arguments.emplace_back();
            if (!read_argument(L, i, s.arguments.back(), reason, 0)) {
                reason = "argument " + std::to_string(i) + ": " + reason;
                s.refused = true;
                return;
            }
        }
    } catch (const std::exception& e) {
        s.error_text = e.what();
        s.refused = true;
    } catch (...) {
        s.error_text = "the game's function failed";
        s.refused = true;
    }
}

// The arguments with tables among them, converted in a protected call of
// their own: the conversion may run out of the script's memory.
int read_arguments_protected(lua_State* L) {
    read_arguments(L, lua_gettop(L));
    return 0;
}

bool has_table(lua_State* L, int count) {
    for (int i = 1; i <= count; ++i) {
        if (lua_type(L, i) == LUA_TTABLE) return true;
    }
    return false;
}

// Runs the function; false with the State's error text when it failed.
bool run_host_function(State& s, std::size_t index) noexcept {
    try {
        core::Result<Value> result = s.functions[index](std::span<const Value>(s.arguments));
        if (result.ok()) {
            s.result = std::move(result).value();
            return true;
        }
        s.error_text = std::move(result).error().message;
    } catch (const std::exception& e) {
        s.error_text = e.what();
    } catch (...) {
        s.error_text = "the game's function failed";
    }
    return false;
}

void clear_call(State& s) noexcept {
    s.arguments.clear();
    s.result = std::monostate{};
    s.error_text.clear();
    s.converted = 0;
    s.pending_work = 0;
    s.refused = false;
}

}  // namespace

int call_host(lua_State* L) {
    State& s = state_of(L);
    const auto index = static_cast<std::size_t>(lua_tointegerx(L, lua_upvalueindex(1), nullptr));
    clear_call(s);
    const int count = lua_gettop(L);
    if (has_table(L, count)) {
        lua_pushcfunction(L, read_arguments_protected);
        lua_insert(L, 1);
        const int status = lua_pcallk(L, count, 0, 0, 0, nullptr);
        if (status == LUA_ERRMEM) return raise_memory_error(L);
        if (status != LUA_OK) return lua_error(L);
    } else {
        read_arguments(L, count);
    }
    charge(L, s.pending_work);
    const bool failed = s.refused || !run_host_function(s, index);
    if (failed) return luaL_error(L, "%s", s.error_text.c_str());
    push_value(L, s.result, 0);
    return 1;
}

void push_value(lua_State* L, const Value& value, int depth) {
    switch (value.index()) {
        case 0:
            lua_pushnil(L);
            return;
        case 1:
            lua_pushboolean(L, std::get<1>(value) ? 1 : 0);
            return;
        case 2:
            lua_pushinteger(L, static_cast<lua_Integer>(std::get<2>(value)));
            return;
        case 3:
            lua_pushnumber(L, static_cast<lua_Number>(std::get<3>(value)));
            return;
        case 4: {
            const std::string& text = std::get<4>(value);
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        default:
            break;
    }
    const Table* table = std::get<5>(value).get();
    if (table == nullptr || depth > kMostDepthOut) {
        lua_pushnil(L);
        return;
    }
    luaL_checkstack(L, 3, "tables nested too deep");
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(table->list.size(), INT_MAX)),
                    static_cast<int>(std::min<std::size_t>(table->named.size(), INT_MAX)));
    lua_Integer key = 1;
    for (const Value& element : table->list) {
        if (element.index() != 0) {
            push_value(L, element, depth + 1);
            lua_rawseti(L, -2, key);
        }
        ++key;
    }
    for (const auto& [name, element] : table->named) {
        lua_pushlstring(L, name.data(), name.size());
        push_value(L, element, depth + 1);
        lua_rawset(L, -3);
    }
}

}  // namespace halvkit::script
