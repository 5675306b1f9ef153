/*
 * Drives a sandbox from the host's side with short scripts and checks what comes back: results,
 * error kinds and texts, and the counts of instructions and memory. Scripts reach it through
 * run_error(), which runs a chunk, or through evaluate(), which defines a global function around
 * an expression and then calls it. Globals stay in the sandbox between such calls, so a test first
 * runs a chunk of definitions and then calls the functions by name. Recorded supplies the host's
 * ends of print and math.random, so that their traffic can be checked. The later tests end scripts
 * by force at their limits and go on using the same sandbox, which has to stay usable after a
 * failure.
 */
#include "halvkit/script/sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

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

// A sandbox whose prints are kept and whose random numbers come from a list.
struct Recorded {
    Sandbox sandbox{kGameLimits};
    std::vector<std::string> printed;
    std::deque<std::uint32_t> numbers;
    // Counts every request for a number, also those answered after the list has run out.
    int draws = 0;

    // Both callbacks hold this, so a Recorded must not be copied or moved once it is built.
    Recorded() {
        sandbox.set_print([this](std::string_view text) { printed.emplace_back(text); });
        sandbox.set_random([this] {
            ++draws;
            // An empty list gives 7 for ever, so a test that does not care about the value needs
            // no numbers. The type is spelled out because both returns of the lambda must have the
            // same one.
            if (numbers.empty()) return std::uint32_t{7};
            const std::uint32_t next = numbers.front();
            numbers.pop_front();
            return next;
        });
    }
};

TEST(SandboxLibraries, PrintJoinsTextsWithTabs) {
    Recorded r;
    // Each print() is one call of the sink, and the one without arguments still sends an empty
    // text. Tables and functions show as their bare type.
    ASSERT_EQ(run_error(r.sandbox, "print(1, nil, {}) print() print(true, 'x', 2.5, print)"), "");
    EXPECT_THAT(r.printed, ::testing::ElementsAre("1\tnil\ttable", "", "true\tx\t2.5\tfunction"));
}

TEST(SandboxLibraries, PrintWithoutSinkOrWithThrowingSinkGoesOn) {
    Sandbox quiet(kGameLimits);
    EXPECT_EQ(run_error(quiet, "print('lost') x = 1"), "");
    Sandbox throwing(kGameLimits);
    // The exception must stop at the sandbox. The empty error text shows that the chunk went on
    // past the print.
    throwing.set_print([](std::string_view) { throw std::runtime_error("sink"); });
    EXPECT_EQ(run_error(throwing, "print('lost') x = 1"), "");
}

TEST(SandboxLibraries, TostringShowsNoAddress) {
    Sandbox sandbox(kGameLimits);
    EXPECT_EQ(
        evaluate_text(sandbox, "tostring(setmetatable({}, {__tostring = function() return 'mine' end}))"),
        "mine");
    EXPECT_EQ(evaluate_text(sandbox, "tostring(print)"), "function");
    EXPECT_EQ(evaluate_text(sandbox, "tostring(coroutine.create(print))"), "thread");
    // The plain library would answer the __name followed by an address; here neither appears.
    EXPECT_EQ(evaluate_text(sandbox, "tostring(setmetatable({}, {__name = 'named'}))"), "table");
    EXPECT_EQ(evaluate_text(sandbox, "tostring(12) .. tostring(1.5) .. tostring(nil)"), "121.5nil");
    // A missing argument is an error, while the nil given in the line before is a value and
    // becomes "nil".
    EXPECT_THAT(evaluate_text(sandbox, "tostring()"),
                HasSubstr("bad argument #1 to 'tostring' (value expected)"));
}

TEST(SandboxLibraries, SetmetatableRefusesFinalizersAndWeakTables) {
    Sandbox sandbox(kGameLimits);
    // The value is false and not a function, and it is still refused: the presence of the field
    // decides.
    EXPECT_THAT(run_error(sandbox, "setmetatable({}, {__gc = false})"),
                HasSubstr("setmetatable: '__gc' is not available in scripts"));
    EXPECT_THAT(run_error(sandbox, "setmetatable({}, {__mode = 'k'})"),
                HasSubstr("setmetatable: '__mode' is not available in scripts"));
    EXPECT_EQ(evaluate_text(sandbox, "setmetatable({}, {__index = {a = 'found'}}).a"), "found");
    // A nil metatable is allowed, since there are no fields in it to check.
    EXPECT_EQ(run_error(sandbox, "setmetatable({}, nil)"), "");
}

TEST(SandboxLibraries, FormatRefusesAddresses) {
    Sandbox sandbox(kGameLimits);
    // The width and precision between % and p must not hide the p from the check.
    EXPECT_THAT(evaluate_text(sandbox, "string.format('%5.2p', {})"),
                HasSubstr("string.format: '%p' is not available in scripts"));
    EXPECT_THAT(evaluate_text(sandbox, "string.format('%p', 1)"), HasSubstr("'%p' is not available"));
    // The two percent signs stand for one, so the p after them is ordinary text. A check that
    // looked for "%p" alone would refuse this.
    EXPECT_EQ(evaluate_text(sandbox, "string.format('%%p')"), "%p");
    // %s shows tables and functions without an address, as tostring() does. 2.25 lies exactly
    // between 2.2 and 2.3 and is rounded to the even digit, then filled to a width of 5.
    EXPECT_EQ(evaluate_text(sandbox, "string.format('%s|%s|%5.1f', {}, print, 2.25)"),
              "table|function|  2.2");
    EXPECT_EQ(evaluate_text(sandbox, "('%d'):format(3)"), "3");
}

TEST(SandboxLibraries, RandomDrawsFromTheHostsSource) {
    Recorded r;
    // 0x80000000 is 2^31, half of the 2^32 values a draw can have, hence exactly 0.5.
    r.numbers = {0x80000000u};
    auto half = evaluate(r.sandbox, "math.random()");
    ASSERT_TRUE(half.ok());
    EXPECT_EQ(std::get<double>(half.value()), 0.5);

    // The first draw gives the upper 32 bits and the second the lower ones. Taking them the other
    // way round would change every seeded game.
    r.numbers = {0x12345678u, 0x9abcdef0u};
    auto all_bits = evaluate(r.sandbox, "math.random(0)");
    ASSERT_TRUE(all_bits.ok());
    EXPECT_EQ(std::get<std::int64_t>(all_bits.value()), static_cast<std::int64_t>(0x123456789abcdef0ull));

    // Only one result is possible, yet one number is still drawn. The count starts at zero again
    // because the calls above have drawn too.
    r.draws = 0;
    auto same = evaluate(r.sandbox, "math.random(5, 5)");
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(std::get<std::int64_t>(same.value()), 5);
    EXPECT_EQ(r.draws, 1);

    // 1 to 6 from a draw of 7: 7 mod 6 = 1, plus 1.
    r.numbers = {7};
    auto die = evaluate(r.sandbox, "math.random(6)");
    ASSERT_TRUE(die.ok());
    EXPECT_EQ(std::get<std::int64_t>(die.value()), 2);

    // The full range of integers takes one pair of draws as it is.
    r.numbers = {0xffffffffu, 0xffffffffu};
    auto full = evaluate(r.sandbox, "math.random(math.mininteger, math.maxinteger)");
    ASSERT_TRUE(full.ok());
    // The 64 bits, all set, are the offset 2^64 - 1 from the smallest integer, which lands on the
    // largest.
    EXPECT_EQ(std::get<std::int64_t>(full.value()), std::numeric_limits<std::int64_t>::max());

    EXPECT_THAT(evaluate_text(r.sandbox, "math.random(3, 2)"),
                HasSubstr("bad argument #1 to 'random' (interval is empty)"));
    EXPECT_THAT(evaluate_text(r.sandbox, "math.random(1, 2, 3)"), HasSubstr("wrong number of arguments"));
}

TEST(SandboxLibraries, RandomDrawsAgainBelowTheThreshold) {
    Recorded r;
    // From 0 to 2 (three numbers), 2^32 mod 3 = 1: a draw of 0 is drawn again.
    r.numbers = {0, 5};
    auto value = evaluate(r.sandbox, "math.random(0, 2)");
    ASSERT_TRUE(value.ok());
    // The second draw decides: 5 mod 3 = 2, plus the lower end 0. Dropping the one lowest draw
    // leaves 4,294,967,295 = 3 * 1,431,655,765 values, so each of the three numbers is equally
    // likely.
    EXPECT_EQ(std::get<std::int64_t>(value.value()), 2);
    EXPECT_EQ(r.draws, 2);
}

TEST(SandboxLibraries, RandomWithoutSourceFails) {
    Sandbox sandbox(kGameLimits);
    EXPECT_THAT(evaluate_text(sandbox, "math.random(6)"),
                HasSubstr("math.random has no random numbers here"));
    // A source that throws must look to the script like no source at all. The return type is
    // written out because a body that only throws would give void.
    sandbox.set_random([]() -> std::uint32_t { throw std::runtime_error("empty"); });
    EXPECT_THAT(evaluate_text(sandbox, "math.random()"), HasSubstr("math.random has no random numbers here"));
}

TEST(SandboxLibraries, DangerousNamesAreAbsent) {
    Sandbox sandbox(kGameLimits);
    for (const char* name : {"load", "dofile", "loadfile", "collectgarbage", "warn", "require", "io", "os",
                             "debug", "package", "string.dump", "math.randomseed"}) {
        SCOPED_TRACE(name);
        auto value = evaluate(sandbox, name);
        // Reading a missing name gives nil and no error. For "string.dump" this also needs the
        // string table itself to be there.
        ASSERT_TRUE(value.ok()) << value.error().message;
        EXPECT_EQ(value.value().index(), 0u);
    }
    // The counterpart, so that the test cannot pass with the libraries missing altogether.
    for (const char* name :
         {"pairs", "string.gsub", "table.sort", "coroutine.wrap", "utf8.char", "math.floor"}) {
        SCOPED_TRACE(name);
        auto value = evaluate(sandbox, std::string("type(") + name + ")");
        ASSERT_TRUE(value.ok());
        EXPECT_EQ(std::get<std::string>(value.value()), "function");
    }
}

TEST(SandboxCalls, ArgumentsAndResults) {
    Sandbox sandbox(kGameLimits);
    ASSERT_EQ(run_error(sandbox, R"(
        function count(...) return select('#', ...) end
        function two() return 'first', 'second' end
        function whole() return 3.0 end
        function nothing() end
        function table_back() return {} end
        function fails() error({}) end
        function number_error() error(42) end
        function float_error() error(1.5) end
    )"),
              "");
    // 200 arguments are the most that pass; one more, added below, is refused.
    std::vector<Value> arguments(200, Value{std::int64_t{1}});
    auto two_hundred = sandbox.call("count", arguments);
    ASSERT_TRUE(two_hundred.ok());
    EXPECT_EQ(std::get<std::int64_t>(two_hundred.value()), 200);
    arguments.emplace_back(std::int64_t{1});
    auto too_many = sandbox.call("count", arguments);
    ASSERT_FALSE(too_many.ok());
    EXPECT_EQ(too_many.error().kind, core::ErrorKind::script);
    EXPECT_EQ(too_many.error().message, "more than 200 arguments");

    auto first = sandbox.call("two", {});
    ASSERT_TRUE(first.ok());
    // Of several results only the first comes back.
    EXPECT_EQ(std::get<std::string>(first.value()), "first");
    auto whole = sandbox.call("whole", {});
    ASSERT_TRUE(whole.ok());
    // A float stays a double even when it is a whole number; reading it as an integer here would
    // throw.
    EXPECT_EQ(std::get<double>(whole.value()), 3.0);
    auto nothing = sandbox.call("nothing", {});
    ASSERT_TRUE(nothing.ok());
    EXPECT_EQ(nothing.value().index(), 0u);

    // Tables can be given to the game's functions as arguments, but not returned from a call.
    auto table = sandbox.call("table_back", {});
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().kind, core::ErrorKind::script);
    EXPECT_EQ(table.error().message,
              "function 'table_back' returned a table; only nil, booleans, numbers and strings come back to "
              "the game");

    auto missing = sandbox.call("absent", {});
    ASSERT_FALSE(missing.ok());
    // A kind of its own lets the host tell a function that was never defined from one that failed.
    EXPECT_EQ(missing.error().kind, core::ErrorKind::not_found);
    EXPECT_EQ(missing.error().message, "the script has no function 'absent'");

    EXPECT_EQ(sandbox.call("fails", {}).error().message,
              "the script raised an error that is no text but a table");
    // Lua lets any value be raised. Numbers are turned into text, while the table above has no
    // text to show and gets a fixed message.
    EXPECT_EQ(sandbox.call("number_error", {}).error().message, "42");
    EXPECT_EQ(sandbox.call("float_error", {}).error().message, "1.5");
}

TEST(SandboxCalls, HasFunctionReadsRaw) {
    Sandbox sandbox(kGameLimits);
    // With this __index an ordinary read of any missing global finds print, a function. A lookup
    // that followed it would answer true for "through_index".
    ASSERT_EQ(run_error(sandbox,
                        "function here() end value = 1 "
                        "setmetatable(_G, {__index = function() return print end})"),
              "");
    EXPECT_TRUE(sandbox.has_function("here"));
    EXPECT_FALSE(sandbox.has_function("value"));
    EXPECT_FALSE(sandbox.has_function("through_index"));
}

TEST(SandboxChunks, CompileChecksWithoutRunning) {
    Recorded r;
    EXPECT_EQ(r.sandbox.compile("scenario", "print('ran')").ok(), true);
    // The text compiled would have printed, so the empty list shows that it was checked and not
    // run.
    EXPECT_TRUE(r.printed.empty());
    auto broken = r.sandbox.compile("scenario", "x = = 1");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, core::ErrorKind::script);
    EXPECT_THAT(broken.error().message, ::testing::StartsWith("scenario:1: "));
    EXPECT_THAT(run_error(r.sandbox, "\n\nerror('stop')"), ::testing::StartsWith("test:3: stop"));
}

TEST(SandboxLimits, EndlessLoopsStop) {
    // pcall() must not save a script from the limit. The last script catches the error three times
    // and would then end normally if catching worked; the one with xpcall() loops inside its
    // message handler.
    for (const char* loop : {"while true do end", "pcall(function() while true do end end) while true do end",
                             "xpcall(error, function() while true do end end)",
                             "for i = 1, 3 do pcall(function() while true do end end) end"}) {
        SCOPED_TRACE(loop);
        Sandbox sandbox(kGameLimits);
        EXPECT_THAT(run_error(sandbox, loop), HasSubstr(kTooLong));
        EXPECT_GT(sandbox.instructions_used(), kGameLimits.instructions);
        // These loops call no library function with a large charge, so they are stopped within
        // 1000 instructions of the limit.
        EXPECT_LE(sandbox.instructions_used(), kGameLimits.instructions + 1000);
        // The next call has a budget of its own.
        EXPECT_EQ(run_error(sandbox, "local x = 0 for i = 1, 1000 do x = x + i end"), "");
        EXPECT_LT(sandbox.instructions_used(), 10000u);
    }
}

TEST(SandboxLimits, MemoryStaysWithinTheLimit) {
    Sandbox sandbox(kGameLimits);
    std::uint64_t most = 0;
    // Lets a script have its memory measured while it runs. The value after a failed call would
    // not show how high it had been.
    ASSERT_TRUE(sandbox
                    .add_function("game", "memory",
                                  [&](std::span<const Value>) -> core::Result<Value> {
                                      most = std::max(most, sandbox.memory_used());
                                      return Value{};
                                  })
                    .ok());
    // The first two ask for one text larger than the whole limit, 40e6 and 2^40 bytes against
    // 33,554,432. The others grow step by step, by many small tables and by a text that doubles.
    for (const char* script : {"local s = string.rep('x', 40e6)", "local s = ('x'):rep(2^40)",
                               "local t = {} local i = 0 while true do i = i + 1 t[i] = {i} "
                               "if i % 1000 == 0 then game.memory() end end",
                               "local s = 'x' while true do s = s .. s game.memory() end"}) {
        SCOPED_TRACE(script);
        EXPECT_EQ(run_error(sandbox, script), kNoMemory);
        EXPECT_LE(sandbox.memory_used(), kGameLimits.memory);
        // The failed script's memory must be free for use again, or this small one would fail too.
        EXPECT_EQ(run_error(sandbox, "local t = {} for i = 1, 100 do t[i] = i end"), "");
    }
    // Shows that the measurements came near the limit; without it the check below would also hold
    // if nothing had been measured.
    EXPECT_GT(most, kGameLimits.memory / 2);
    EXPECT_LE(most, kGameLimits.memory);
}

TEST(SandboxLimits, TooSmallForTheLibrariesThrows) {
    // The first figure is the memory. 1000 bytes do not hold the libraries, and the constructor
    // throws rather than leave a sandbox without them.
    EXPECT_THROW(Sandbox(Limits{1000, 1000}), std::bad_alloc);
}

TEST(SandboxLifetime, MovesTheStateAlong) {
    Sandbox first(kGameLimits);
    ASSERT_EQ(run_error(first, "x = 41 function f() return x + 1 end"), "");
    Sandbox second(std::move(first));
    // f reads the global x, so the answer 42 needs both the function and the globals to have
    // moved.
    auto value = second.call("f", {});
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(std::get<std::int64_t>(value.value()), 42);
    EXPECT_FALSE(first.run("x", "x = 1").ok());  // NOLINT(bugprone-use-after-move): holds no state
    EXPECT_EQ(first.memory_used(), 0u);
    Sandbox third(kGameLimits);
    // third already has a state of its own here, which the assignment must replace by the one with
    // f.
    third = std::move(second);
    EXPECT_TRUE(third.has_function("f"));
}

}  // namespace
}  // namespace halvkit::script
