// The sandbox beside a plain state of the same Lua library with its standard
// libraries and a count hook that only counts (every 1000 instructions, as
// the sandbox's), running the same script; "unhooked" is a plain state
// without any hook, for scale: a count hook alone costs some 1.8 times on a
// plain loop, which is why no sandbox comes near an unhooked state.
//
// Expected ratios: a call at most 2.5, host calls at most 2.5, a plain loop
// at most 1.05, patterns at most 1.5, pairs at most 12, sorting at most 1.5.
#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "halvkit/script/sandbox.h"

namespace {

namespace hs = halvkit::script;

// The script every state runs; `add` is the host function (or C function).
const char* const kScript = R"(
function add_two(a, b) return a + b end
function host_loop() local s = 0 for i = 1, 10000 do s = game.add(i, s) % 1000 end return s end
function plain_loop() local x = 0 for i = 1, 250000 do x = x + i end return x end
words = {}
for i = 1, 10000 do words['word' .. ((i * 7919) % 100003)] = i end
numbers = {}
local seed = 17
for i = 1, 100000 do seed = (seed * 1103515245 + 12345) % 2147483648 numbers[i] = seed end
local parts = {}
local vocabulary = {'mill ', 'farm ', 'harbour ', 'ship ', 'cloth=wool ', 'tools ', 'grain 12 ', 'wood\t'}
local length = 0
while length < 65536 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local w = vocabulary[seed % #vocabulary + 1]
  parts[#parts + 1] = w
  length = length + #w
end
text = table.concat(parts):sub(1, 65536) .. 'needle'
function patterns()
  local n = 0
  for _, p in ipairs({'needle', '%d+', '(%w+)=(%w+)', '%s+', '[Hh]arbour'}) do
    local at = text:find(p)
    local _, count = text:gsub(p, '%0')
    n = n + at + count
  end
  return n
end
function traverse() local n = 0 for k, v in pairs(words) do n = n + v end return n end
function sort()
  local t = {}
  for i = 1, #numbers do t[i] = numbers[i] end
  table.sort(t)
  return t[1]
end
)";

std::uint64_t g_counted = 0;

void count_only(lua_State*, lua_Debug*) {
    g_counted += 1000;
}

int c_add(lua_State* L) {
    lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
    return 1;
}

// A plain state with the script, hooked like the sandbox or not at all.
class Plain {
public:
    explicit Plain(bool hooked) : lua_(luaL_newstate()) {
        luaL_openlibs(lua_);
        lua_newtable(lua_);
        lua_pushcfunction(lua_, c_add);
        lua_setfield(lua_, -2, "add");
        lua_setglobal(lua_, "game");
        if (luaL_dostring(lua_, kScript) != LUA_OK) std::abort();
        if (hooked) lua_sethook(lua_, count_only, LUA_MASKCOUNT, 1000);
    }
    ~Plain() { lua_close(lua_); }
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;

    std::int64_t call(const char* name, std::int64_t a = 0, std::int64_t b = 0, int arguments = 0) {
        lua_getglobal(lua_, name);
        if (arguments > 0) {
            lua_pushinteger(lua_, a);
            lua_pushinteger(lua_, b);
        }
        if (lua_pcall(lua_, arguments, 1, 0) != LUA_OK) std::abort();
        const auto result = static_cast<std::int64_t>(lua_tointegerx(lua_, -1, nullptr));
        lua_pop(lua_, 1);
        return result;
    }

private:
    lua_State* lua_;
};

hs::Sandbox make_sandbox() {
    hs::Sandbox sandbox(hs::Limits{64 << 20, 50000000});
    const auto add = [](std::span<const hs::Value> arguments) -> halvkit::core::Result<hs::Value> {
        return hs::Value{std::get<std::int64_t>(arguments[0]) + std::get<std::int64_t>(arguments[1])};
    };
    if (!sandbox.add_function("game", "add", add).ok()) std::abort();
    if (!sandbox.run("bench", kScript).ok()) std::abort();
    return sandbox;
}

// Made in main, before any timing starts.
hs::Sandbox* g_sandbox = nullptr;
Plain* g_hooked = nullptr;
Plain* g_unhooked = nullptr;

void run_kit(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        auto result = g_sandbox->call(name, {});
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void run_plain(benchmark::State& state, Plain* plain, const char* name) {
    for (auto _ : state) benchmark::DoNotOptimize(plain->call(name));
}

void call_kit(benchmark::State& state) {
    const hs::Value arguments[] = {hs::Value{std::int64_t{20}}, hs::Value{std::int64_t{22}}};
    for (auto _ : state) {
        auto result = g_sandbox->call("add_two", arguments);
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void call_plain(benchmark::State& state, Plain* plain) {
    for (auto _ : state) benchmark::DoNotOptimize(plain->call("add_two", 20, 22, 2));
}

void register_all() {
    benchmark::RegisterBenchmark("call/kit", call_kit);
    benchmark::RegisterBenchmark("call/reference", [](benchmark::State& s) { call_plain(s, g_hooked); });
    benchmark::RegisterBenchmark("call/unhooked", [](benchmark::State& s) { call_plain(s, g_unhooked); });
    struct Subject {
        const char* label;
        const char* function;
    };
    for (const Subject& subject :
         {Subject{"host_calls", "host_loop"}, Subject{"plain_loop", "plain_loop"},
          Subject{"patterns", "patterns"}, Subject{"pairs", "traverse"}, Subject{"sort", "sort"}}) {
        const std::string label = subject.label;
        const char* function = subject.function;
        benchmark::RegisterBenchmark((label + "/kit").c_str(),
                                     [function](benchmark::State& s) { run_kit(s, function); });
        benchmark::RegisterBenchmark((label + "/reference").c_str(),
                                     [function](benchmark::State& s) { run_plain(s, g_hooked, function); });
        benchmark::RegisterBenchmark((label + "/unhooked").c_str(),
                                     [function](benchmark::State& s) { run_plain(s, g_unhooked, function); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    hs::Sandbox sandbox = make_sandbox();
    Plain hooked(true);
    Plain unhooked(false);
    g_sandbox = &sandbox;
    g_hooked = &hooked;
    g_unhooked = &unhooked;
    register_all();
    return tavro_bench::run_and_compare(argc, argv);
}
