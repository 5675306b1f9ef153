// Scripts that try to get past the sandbox's bounds, each with the error it
// must end with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "halvkit/script/sandbox.h"
#include "tests/halvkit/script/plain_lua.h"
#include "tests/halvkit/script/sandbox_fixture.h"

namespace halvkit::script {
namespace {

using testing::evaluate;
using testing::evaluate_text;
using ::testing::HasSubstr;
using testing::kGameLimits;
using testing::kNoMemory;
using testing::kTooLong;
using testing::run_error;

// One row of the table below. The error text also picks the checks: largest_charge is read only
// when error equals kTooLong, so the row that ends with another error leaves it at 0.
struct Escape {
    const char* name;
    const char* script;
    std::string error;
    std::uint64_t largest_charge;  // of the call's last step past the limit
};

// Library functions that do much work in one call are charged for it, so the last step can pass
// the limit by far more than a loop of plain instructions does. The figure follows the size of
// that step: 1000000 for a pattern over 1e6 brackets, 2^62 = 4611686018427387904 for the length
// that __len claims. A row given larger inputs needs a larger figure.
const Escape kEscapes[] = {
    {"endless loop in a resumed coroutine",
     "local co = coroutine.create(function() while true do end end) "
     "pcall(coroutine.resume, co) pcall(coroutine.resume, co) local x = 1",
     kTooLong, 1000},
    {"endless loop in a wrapped coroutine",
     "local f = coroutine.wrap(function() while true do end end) pcall(f)", kTooLong, 1000},
    {"closing inside __close handlers",
     R"(local chain = {}
        for i = 1, 1000 do
          chain[i] = coroutine.create(function()
            local guard <close> = setmetatable({}, {__close = function()
              if chain[i + 1] then
                local ok, err = coroutine.close(chain[i + 1])
                if not ok then error(err, 0) end
              end
            end})
            coroutine.yield()
          end)
          coroutine.resume(chain[i])
        end
        local ok, err = coroutine.close(chain[1])
        error(err, 0))",
     "coroutine.close: coroutines closed inside each other more than 100 deep", 0},
    {"backtracking pattern with find", "string.rep('a', 5000):find('.-.-.-.-b')", kTooLong, 1024},
    {"backtracking pattern with match", "string.rep('a', 5000):match('(.-)(.-)(.-)b')", kTooLong, 1024},
    {"backtracking pattern with gmatch", "for m in string.rep('a', 5000):gmatch('.-.-.-.-b') do end",
     kTooLong, 1024},
    {"backtracking pattern with gsub", "string.rep('a', 5000):gsub('.-.-.-.-b', '')", kTooLong, 1024},
    {"balanced pattern", "string.rep('(', 1e6):find('%b()')", kTooLong, 1000000},
    {"plain search of a long needle",
     "local hay = string.rep('a', 4e6) local needle = string.rep('a', 2e6) .. 'b' "
     "while true do hay:find(needle, 1, true) end",
     kTooLong, 62500 + 1000},
    {"moving a huge range", "local a = {1} table.move(a, 1, 1e15, 2)", kTooLong, 1000000000000000},
    {"inserting at the front of a long list",
     "local t = {} for i = 1, 1e6 do t[i] = i end while true do table.insert(t, 1, 0) end", kTooLong,
     1100000},
    {"removing from the front of a long list",
     "local t = {} for i = 1, 1e6 do t[i] = i end while true do table.remove(t, 1) t[#t + 1] = 0 end",
     kTooLong, 1000000},
    {"concatenating long texts", "local s = string.rep('x', 8e6) while true do local c = s .. 'y' end",
     kTooLong, 125001},
    {"table.concat of a long list",
     "local t = {} for i = 1, 1e5 do t[i] = 'x' end while true do local s = table.concat(t) end", kTooLong,
     102000},
    {"string.byte of a long text", "local s = string.rep('x', 1e5) while true do s:byte(1, -1) end", kTooLong,
     100000},
    {"table.unpack of a long list",
     "local t = {} for i = 1, 1e5 do t[i] = i end while true do select('#', table.unpack(t)) end", kTooLong,
     100000},
    {"a __len that hides a huge list",
     "local t = setmetatable({}, {__len = function() return 2^62 end}) table.insert(t, 1, 'x')", kTooLong,
     4611686018427387904},
    {"utf8.codepoint of a long text",
     "local s = string.rep('x', 1e5) while true do utf8.codepoint(s, 1, -1) end", kTooLong, 100000},
    {"utf8.len of a long text", "local s = string.rep('x', 8e6) while true do utf8.len(s) end", kTooLong,
     125000},
    {"sorting with a comparator that loops",
     "local t = {} for i = 1, 100 do t[i] = i end table.sort(t, function() while true do end end)", kTooLong,
     1000},
    {"traversing a huge table again and again",
     "local t = {} for i = 1, 2e5 do t['k' .. i] = i end while true do next(t) end", kTooLong, 200001},
};

TEST(SandboxEscapes, EndWithTheirErrors) {
    for (const Escape& escape : kEscapes) {
        SCOPED_TRACE(escape.name);
        // A new sandbox for each row, so that globals and memory left by one script cannot change
        // how the next one ends.
        Sandbox sandbox(kGameLimits);
        // Only a part of the text is compared, because an error may carry its place in front, as
        // in "test:2: ".
        EXPECT_THAT(run_error(sandbox, escape.script), HasSubstr(escape.error));
        if (escape.error == kTooLong) {
            // The count stays readable after the call has failed. A value above the limit shows
            // that the script was stopped for passing it and not before.
            EXPECT_GT(sandbox.instructions_used(), kGameLimits.instructions);
            // For the coroutine loops this allows 10,000,000 + 1000 + 1000 = 10,002,000. The sum
            // for the __len row is about 4.6e18 and still fits the unsigned 64 bits.
            EXPECT_LE(sandbox.instructions_used(), kGameLimits.instructions + 1000 + escape.largest_charge);
        }
    }
}

TEST(SandboxEscapes, OnlySourceTextLoads) {
    // string.dump in a plain state makes a well-formed chunk, so the refusals below are about its
    // kind and not about damaged bytes.
    const std::string chunk = testing::precompiled_chunk();
    // PlainLua::run() answers "error: " and a message when it fails, which would be text and no
    // binary chunk. The signature shows that there is something to refuse. The hex escape ends
    // after 1b because L is no hex digit.
    ASSERT_EQ(chunk.substr(0, 4), "\x1bLua");
    Sandbox sandbox(kGameLimits);
    auto ran = sandbox.run("binary", chunk);
    ASSERT_FALSE(ran.ok());
    EXPECT_THAT(ran.error().message, HasSubstr("attempt to load a binary chunk (mode is 't')"));
    // Compiling is a second way in for a chunk and must refuse it just as running does.
    auto compiled = sandbox.compile("binary", chunk);
    ASSERT_FALSE(compiled.ok());
    EXPECT_THAT(compiled.error().message, HasSubstr("attempt to load a binary chunk (mode is 't')"));
}

TEST(SandboxEscapes, StringMetatableHasNoDumpAndStaysInItsSandbox) {
    Sandbox first(kGameLimits);
    Sandbox second(kGameLimits);
    auto dump = evaluate(first, "getmetatable('').__index.dump");
    ASSERT_TRUE(dump.ok());
    // Index 0 of Value is nil. The strings' metatable leads to a table of string functions, and
    // dump is missing there.
    EXPECT_EQ(dump.value().index(), 0u);
    // Lua keeps one metatable for all strings of a state. Replacing its __index changes
    // ('x'):upper() throughout the first sandbox, while the second has a state of its own and
    // still answers X.
    ASSERT_EQ(run_error(first, "getmetatable('').__index = {upper = function() return 'changed' end}"), "");
    EXPECT_EQ(evaluate_text(first, "('x'):upper()"), "changed");
    EXPECT_EQ(evaluate_text(second, "('x'):upper()"), "X");
}

TEST(SandboxEscapes, FinalizerSetAfterwardsNeverRuns) {
    // Declared outside the block so that it outlives the sandbox: a finalizer run while the state
    // closes would still print into it.
    std::vector<std::string> printed;
    {
        Sandbox sandbox(kGameLimits);
        sandbox.set_print([&](std::string_view text) { printed.emplace_back(text); });
        // Lua marks an object for finalization when its metatable is set, and only if __gc is
        // present at that moment. The rawset() comes later and leaves t unmarked.
        ASSERT_EQ(run_error(sandbox,
                            "local mt = {} local t = setmetatable({}, mt) "
                            "rawset(mt, '__gc', function() print('finalized') end) t = nil"),
                  "");
    }
    // Looked at after the block, since closing a Lua state runs the finalizers that are still
    // pending.
    EXPECT_TRUE(printed.empty());
}

TEST(SandboxEscapes, FreshCoroutinesAreCounted) {
    for (const char* resume : {"coroutine.resume(coroutine.create(body))", "coroutine.wrap(body)()"}) {
        SCOPED_TRACE(resume);
        Sandbox sandbox(kGameLimits);
        // A coroutine of 240 additions runs under the library's interval of
        // 1000 instructions before it ends: counted per thread, it never was.
        ASSERT_EQ(
            run_error(sandbox, std::string("n = 0 local function body() for i = 1, 240 do n = n + 1 end end "
                                           "function spin() while true do ") +
                                   resume + " end end"),
            "");
        // spin() starts a new coroutine on each turn and has no end of its own, so only a count
        // that goes on across coroutines can stop it.
        auto spun = sandbox.call("spin", {});
        ASSERT_FALSE(spun.ok());
        EXPECT_THAT(spun.error().message, HasSubstr(kTooLong));
        // The global n outlives the failed call, and reading it is a new call with its own budget.
        auto additions = evaluate(sandbox, "n");
        ASSERT_TRUE(additions.ok());
        // An addition takes four instructions (read n, add, write n, loop), so 10,000,000 of them
        // pay for at most 2,500,000 additions. The 100 is slack.
        EXPECT_LE(std::get<std::int64_t>(additions.value()), 10000000 / 4 + 100);
    }
}

TEST(SandboxEscapes, GeneratorsRunToTheirEnd) {
    Sandbox sandbox(kGameLimits);
    auto sum =
        evaluate(sandbox,
                 "(function() "
                 "local gen = coroutine.wrap(function() for i = 1, 50000 do coroutine.yield(i) end end) "
                 "local sum = 0 for i = 1, 50000 do sum = sum + gen() end return sum end)()");
    ASSERT_TRUE(sum.ok()) << sum.error().message;
    // 50000 * 50001 is 2,500,050,000, too much for a signed 32-bit integer, hence the 64-bit
    // factor. The sum is 1,250,025,000.
    EXPECT_EQ(std::get<std::int64_t>(sum.value()), std::int64_t{50000} * 50001 / 2);
    // The coroutine waits at its yield with x still open. coroutine.close() has to run the __close
    // handler, which sets the global done, before the expression reads it; otherwise the answer
    // would be nil and not true.
    auto closed = evaluate(sandbox,
                           "(function() local co = coroutine.create(function() "
                           "local x <close> = setmetatable({}, {__close = function() done = true end}) "
                           "coroutine.yield() end) "
                           "coroutine.resume(co) return coroutine.close(co) and done end)()");
    ASSERT_TRUE(closed.ok()) << closed.error().message;
    EXPECT_EQ(std::get<bool>(closed.value()), true);
    // coroutine.running() gives the coroutine that makes the call, and that one cannot close
    // itself. pcall() answers false and the message, of which select(2, ...) keeps the message.
    EXPECT_THAT(evaluate_text(sandbox, "select(2, pcall(coroutine.close, coroutine.running()))"),
                HasSubstr("cannot close a running coroutine"));
}

}  // namespace
}  // namespace halvkit::script
