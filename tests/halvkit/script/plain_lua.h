#pragma once

// A plain state of the same Lua library with all its standard libraries: what
// the sandbox's own versions of library functions are compared with.

#include <lua.hpp>

#include <string>
#include <string_view>

namespace halvkit::script::testing {

class PlainLua {
public:
    PlainLua() : lua_(luaL_newstate()) { luaL_openlibs(lua_); }
    ~PlainLua() { lua_close(lua_); }
    PlainLua(const PlainLua&) = delete;
    PlainLua& operator=(const PlainLua&) = delete;

    lua_State* state() const { return lua_; }

    // Runs the chunk and answers the string it returns, or "error: " and the
    // message.
    std::string run(std::string_view text) {
        std::string out;
        if (luaL_loadbufferx(lua_, text.data(), text.size(), "=plain", "t") != LUA_OK ||
            lua_pcall(lua_, 0, 1, 0) != LUA_OK) {
            out = "error: ";
        }
        std::size_t length = 0;
        const char* result = lua_tolstring(lua_, -1, &length);
        if (result != nullptr) out.append(result, length);
        lua_settop(lua_, 0);
        return out;
    }

private:
    lua_State* lua_;
};

// A precompiled chunk made by a plain state.
inline std::string precompiled_chunk() {
    PlainLua plain;
    return plain.run("return string.dump(function() return 1 end)");
}

}  // namespace halvkit::script::testing
