/*
 * Runs one Lua function over the same subject and pattern twice, in the script sandbox and in a
 * plain Lua state with the standard libraries, and aborts when the two result texts differ. Both
 * sides load the same chunk, which folds return values and caught errors into one string, so a
 * single string comparison covers them all. The sandbox goes first, and the library is asked only
 * about inputs the sandbox finished.
 */
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "halvkit/script/sandbox.h"

namespace {

// check(s, p): every pattern function's results and errors as one text.
constexpr std::string_view kPatternCheck = R"(
local function show(...)
  local out = {}
  for i = 1, select('#', ...) do local v = select(i, ...) out[i] = type(v) .. ':' .. tostring(v) end
  return table.concat(out, ',')
end
local function gathered(s, p)
  local out = {}
  for a, b in string.gmatch(s, p) do
    out[#out + 1] = tostring(a) .. '/' .. tostring(b)
    if #out > 50 then break end
  end
  return table.concat(out, ';')
end
function check(s, p)
  return show(pcall(string.find, s, p)) .. '|' .. show(pcall(string.find, s, p, -3, true)) .. '|'
    .. show(pcall(string.match, s, p, 2)) .. '|' .. show(pcall(gathered, s, p)) .. '|'
    .. show(pcall(string.gsub, s, p, '<%0>', 5)) .. '|' .. show(pcall(string.gsub, s, p, '%1', 3))
end
)";

// The library's answer in a plain state, made once.
std::string library_check(std::string_view subject, std::string_view pattern) {
    // Built on the first call and kept for the process, so later inputs pay only for the check
    // itself.
    static lua_State* plain = [] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_loadbufferx(L, kPatternCheck.data(), kPatternCheck.size(), "=check", "t") != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::abort();
        }
        return L;
    }();
    lua_getglobal(plain, "check");
    lua_pushlstring(plain, subject.data(), subject.size());
    lua_pushlstring(plain, pattern.data(), pattern.size());
    if (lua_pcall(plain, 2, 1, 0) != LUA_OK) std::abort();
    std::size_t length = 0;
    // The pointer belongs to the string on the Lua stack, so the text is copied before the stack
    // is cleared.
    const char* text = lua_tolstring(plain, -1, &length);
    std::string out(text, length);
    lua_settop(plain, 0);
    return out;
}

}  // namespace

// The first byte is the pattern's length, the pattern follows, the rest is
// the subject. Wherever the sandbox finished within its steps, the library
// gives the same answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hs = halvkit::script;
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A length byte of 3 before "a+bxyz" gives pattern "a+b" and subject "xyz"; a length beyond
    // the input takes all of it and leaves the subject empty.
    const std::size_t split = data[0] < input.size() ? data[0] : input.size();
    const std::string_view pattern = input.substr(0, split);
    const std::string_view subject = input.substr(split);
    hs::Sandbox sandbox(hs::Limits{4 << 20, 100000});
    if (!sandbox.run("check", kPatternCheck).ok()) std::abort();
    const hs::Value arguments[] = {hs::Value{std::string(subject)}, hs::Value{std::string(pattern)}};
    auto mine = sandbox.call("check", arguments);
    // Errors of the pattern functions are caught by pcall inside the check, so running too long is
    // the one failure accepted here.
    if (!mine.ok()) {
        if (mine.error().message.find("ran too long") == std::string::npos) std::abort();
        return 0;
    }
    if (std::get<std::string>(mine.value()) != library_check(subject, pattern)) std::abort();
    return 0;
}
