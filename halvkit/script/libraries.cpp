// The library set a script sees: the safe part of Lua's standard libraries,
// with printing, the texts of values, metatables, formats and random numbers
// replaced so that nothing reaches files, loads code, shows an address, sets
// a finalizer or a weak table, or draws numbers the host does not give.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "halvkit/script/sandbox_state.h"

namespace halvkit::script {

namespace {

void remove_field(lua_State* L, const char* name) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
}

// Hands the text to the print sink; a sink that throws loses the text.
void hand_over(State& s, std::string_view text) noexcept {
    if (!s.print) return;
    try {
        s.print(text);
    } catch (...) {
    }
}

int safe_print(lua_State* L) {
    const int count = lua_gettop(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) luaL_addchar(&buffer, '\t');
        push_text(L, i);
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    hand_over(state_of(L), std::string_view(text, length));
    return 0;
}

int safe_tostring(lua_State* L) {
    luaL_checkany(L, 1);
    push_text(L, 1);
    return 1;
}

// The library's setmetatable is the upvalue.
int safe_setmetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        for (const char* field : {"__gc", "__mode"}) {
            lua_pushstring(L, field);
            if (lua_rawget(L, 2) != LUA_TNIL) {
                return luaL_error(L, "setmetatable: '%s' is not available in scripts", field);
            }
            lua_pop(L, 1);
        }
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// A message handler of xpcall that does not run once the call is past its
// instruction limit. An error raised by the count hook reaches the handler
// while hooks are still off (Lua allows no hook inside a hook), so a handler
// that runs on would never be stopped; the error passes on as it is.
int guarded_handler(lua_State* L) {
    const State& s = state_of(L);
    if (s.instructions > s.limits.instructions) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, 1, 0, nullptr);
    return 1;
}

// The library's xpcall is the upvalue; it gets the guarded handler.
int safe_xpcall(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, guarded_handler, 1);
    lua_replace(L, 2);
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

bool is_flag(char c) {
    return c == ' ' || c == '#' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

bool shows_address(int type) {
    return type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA || type == LUA_TTHREAD ||
           type == LUA_TLIGHTUSERDATA;
}

// The library's string.format is the upvalue.
int safe_format(lua_State* L) {
    std::size_t length = 0;
    const char* format = luaL_checklstring(L, 1, &length);
    for (std::size_t i = 0; i < length; ++i) {
        if (format[i] != '%') continue;
        std::size_t at = i + 1;
        while (at < length && is_flag(format[at])) ++at;
        if (at < length && format[at] == 'p') {
            return luaL_error(L, "string.format: '%%p' is not available in scripts");
        }
        // The character after the flags is the conversion, also the second
        // '%' of a "%%".
        i = at;
    }
    const int count = lua_gettop(L);
    for (int i = 2; i <= count; ++i) {
        if (!shows_address(lua_type(L, i))) continue;
        push_text(L, i);
        lua_replace(L, i);
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// One 32-bit number of the host's source; false when there is none.
bool draw(State& s, std::uint32_t& out) noexcept {
    if (!s.random) return false;
    try {
        out = s.random();
        return true;
    } catch (...) {
        return false;
    }
}

// A number from 0 to n (n unsigned), without bias: draws below the threshold
// are drawn again.
bool uniform(State& s, std::uint64_t n, std::uint64_t& out) noexcept {
    constexpr std::uint64_t kDraw = std::uint64_t{1} << 32;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (n < kDraw) {
        const std::uint64_t f = n + 1;
        const std::uint64_t threshold = kDraw % f;
        for (;;) {
            if (!draw(s, low)) return false;
            if (low >= threshold) {
                out = low % f;
                return true;
            }
        }
    }
    if (n == UINT64_MAX) {
        if (!draw(s, high) || !draw(s, low)) return false;
        out = std::uint64_t{high} << 32 | low;
        return true;
    }
    const std::uint64_t f = n + 1;
    const std::uint64_t threshold = (0 - f) % f;  // 2^64 mod f
    for (;;) {
        if (!draw(s, high) || !draw(s, low)) return false;
        const std::uint64_t x = std::uint64_t{high} << 32 | low;
        if (x >= threshold) {
            out = x % f;
            return true;
        }
    }
}

int no_random_numbers(lua_State* L) {
    return luaL_error(L, "math.random has no random numbers here");
}

int game_random(lua_State* L) {
    State& s = state_of(L);
    lua_Integer low = 0;
    lua_Integer up = 0;
    switch (lua_gettop(L)) {
        case 0: {
            std::uint32_t number = 0;
            if (!draw(s, number)) return no_random_numbers(L);
            lua_pushnumber(L, static_cast<lua_Number>(number) * 0x1p-32);
            return 1;
        }
        case 1:
            low = 1;
            up = luaL_checkinteger(L, 1);
            if (up == 0) {
                std::uint32_t high = 0;
                std::uint32_t rest = 0;
                if (!draw(s, high) || !draw(s, rest)) return no_random_numbers(L);
                lua_pushinteger(L, static_cast<lua_Integer>(std::uint64_t{high} << 32 | rest));
                return 1;
            }
            break;
        case 2:
            low = luaL_checkinteger(L, 1);
            up = luaL_checkinteger(L, 2);
            break;
        default:
            return luaL_error(L, "wrong number of arguments");
    }
    luaL_argcheck(L, low <= up, 1, "interval is empty");
    std::uint64_t offset = 0;
    if (!uniform(s, static_cast<std::uint64_t>(up) - static_cast<std::uint64_t>(low), offset)) {
        return no_random_numbers(L);
    }
    lua_pushinteger(L, static_cast<lua_Integer>(static_cast<std::uint64_t>(low) + offset));
    return 1;
}

void open_base(lua_State* L) {
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    for (const char* name : {"dofile", "loadfile", "load", "collectgarbage", "warn"}) remove_field(L, name);
    lua_pushcfunction(L, safe_print);
    lua_setfield(L, -2, "print");
    lua_pushcfunction(L, safe_tostring);
    lua_setfield(L, -2, "tostring");
    lua_getfield(L, -1, "setmetatable");
    lua_pushcclosure(L, safe_setmetatable, 1);
    lua_setfield(L, -2, "setmetatable");
    lua_getfield(L, -1, "xpcall");
    lua_pushcclosure(L, safe_xpcall, 1);
    lua_setfield(L, -2, "xpcall");
    lua_pop(L, 1);
}

void open_string(lua_State* L) {
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    remove_field(L, "dump");
    lua_getfield(L, -1, "format");
    lua_pushcclosure(L, safe_format, 1);
    lua_setfield(L, -2, "format");
    lua_pop(L, 1);
}

void open_math(lua_State* L) {
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    remove_field(L, "randomseed");
    lua_pushcfunction(L, game_random);
    lua_setfield(L, -2, "random");
    lua_pop(L, 1);
}

void open_plain(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

}  // namespace

void push_text(lua_State* L, int index) {
    index = lua_absindex(L, index);
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TBOOLEAN:
        case LUA_TNUMBER:
        case LUA_TSTRING:
            luaL_tolstring(L, index, nullptr);
            return;
        default:
            break;
    }
    if (luaL_getmetafield(L, index, "__tostring") != LUA_TNIL) {
        lua_pop(L, 1);
        luaL_tolstring(L, index, nullptr);
        return;
    }
    lua_pushstring(L, luaL_typename(L, index));
}

// The io, os, debug and package libraries stay closed: there is no require.
int open_libraries(lua_State* L) {
    open_base(L);
    open_plain(L, LUA_COLIBNAME, luaopen_coroutine);
    open_plain(L, LUA_TABLIBNAME, luaopen_table);
    open_string(L);
    open_math(L);
    open_plain(L, LUA_UTF8LIBNAME, luaopen_utf8);
    open_coroutines(L);
    open_charged_library(L);
    open_traversal(L);
    return 0;
}

}  // namespace halvkit::script
