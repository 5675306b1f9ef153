// The sandbox's pattern matching gives what the library gives in a plain
// state: results, captures and error texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "halvkit/script/sandbox.h"
#include "tests/halvkit/script/plain_lua.h"
#include "tests/halvkit/script/sandbox_fixture.h"

namespace halvkit::script {
namespace {

using testing::kGameLimits;
using testing::run_error;

// Defines results(), which runs every case and answers one line per case.
const char* const kHarness = R"(
local function show(...)
  local out = {}
  for i = 1, select('#', ...) do local v = select(i, ...) out[i] = type(v) .. ':' .. tostring(v) end
  return table.concat(out, ',')
end
local function gathered(s, p, init)
  local out = {}
  for a, b in string.gmatch(s, p, init) do out[#out + 1] = tostring(a) .. '/' .. tostring(b) end
  return table.concat(out, ';')
end
local matches = {
  {'hello world', '(h)(e)(l)'}, {'key=val', '(%w+)=(%w+)'}, {'abc', '()b()'}, {'abc', '()'},
  {'f(a(b)c)d', '%b()'}, {'((', '%b()'}, {'x(y', '(%b())'}, {'THE (quick) fox', '%f[%a]%a+'},
  {'hello', '%f[%l]'}, {'end', '%f[%z]'}, {'aaa', '^a'}, {'baa', '^a'}, {'aab', 'b$'}, {'a$b', 'a$b'},
  {'abc', '^abc$'}, {'a-b]c', '[%]%-]'}, {'abc123', '[^%d]+'}, {'xyz', '[x-z]+'}, {'a]', '[]]'},
  {'^x', '[%^x]+'}, {'a-z', '[a%-z]+'}, {'Hello', '[%u]'}, {'x-', '[a-]+'}, {'a]b', '[^]]+'},
  {'aaab', 'a*'}, {'aaab', 'a+b'}, {'aaab', 'a-b'}, {'ab', 'a?b'}, {'b', 'a?b'}, {'<a><b>', '<.->'},
  {'<a><b>', '<.*>'}, {'hello', 'l', -2}, {'hello', 'l', -10}, {'hello', 'l', 10}, {'hello', '', 6},
  {'hello', '', 7}, {'hello', 'h', 0}, {'abab', '(ab)%1'}, {'xyzxyz', '(x)(y)(z)%1%2%3'},
  {' \t\n1aZ!\127\200', '%s+'}, {'a1_ B', '%w+'}, {'a1_ B', '%W+'}, {'x\0y', '%z'}, {'x\0y', '\0'},
  {'x\0y', '[\0]'}, {'x\0y', '%c'}, {'!@#', '%p+'}, {'abcDEF', '%l+%u+'}, {'09afAF', '%x+'},
  {'tab\there', '%g+'}, {'', ''}, {'', 'x*'}, {'a.b', '.', 1, true}, {'a+b', '+', 1, true},
  {'a+b', '+'}, {'plain', 'lai'}, {'aaaa', 'aa', 2}, {'banana', 'ana', -4}, {'x', '[%a-z]'},
  {'a', '%'}, {'a', '[a'}, {'a', '[]'}, {'a', '[^'}, {'a', '(a'}, {'a', 'a)'}, {'a', '%b'},
  {'a', '%ba'}, {'a', '%f'}, {'a', '%fx'}, {'a', '%1'}, {'aa', '%0'}, {'a', '(()'}, {'a', '(a)%2'},
  {'a', string.rep('()', 33)}, {string.rep('a', 300), string.rep('a?', 300)},
}
local substitutions = {
  {'hello world', 'o', '0'}, {'hello', '', '-'}, {'abc', '%w', '%0%0'}, {'abc', '(%w)', '%1-'},
  {'abc', '()', '%1'}, {'hello world', '(%w+) (%w+)', '%2 %1'}, {'x', 'x', '%%'}, {'x', 'x', '%2'},
  {'x', 'x', '%a'}, {'abc', '%w', '%'}, {'x', '(x)', '%1%1%0'}, {'abc', 'b', 5}, {'abc', 'b', 2.5},
  {'hello world', '%w+', string.upper}, {'hello world', '%w+', function(w) if w == 'world' then return false end return nil end},
  {'a b', '%w', function(w) return 7 end}, {'a b', '(%w)()', function(w, p) return w .. p end},
  {'a', 'a', function() return {} end}, {'$name is $age', '%$(%w+)', {name = 'bob', age = 42}},
  {'$x', '%$(%w+)', {}}, {'$x', '%$(%w+)', {x = true}}, {'aaa', 'a', 'b', 2}, {'aaa', 'a', 'b', 0},
  {'aaa', 'a', 'b', -1}, {'aaa', '^a', 'b'}, {'abc', 'b', true}, {'abc', '', ''}, {'', '', 'x'},
  {'abc', '.-', '<%0>'}, {'a,b,,c', ',', ';'}, {'abc', '[', 'x'},
}
function results()
  local out = {}
  for _, c in ipairs(matches) do
    local s, p, init, plain = c[1], c[2], c[3], c[4]
    out[#out + 1] = show(pcall(string.find, s, p, init, plain)) .. ' | ' .. show(pcall(string.match, s, p, init))
      .. ' | ' .. show(pcall(gathered, s, p, init))
  end
  for _, c in ipairs(substitutions) do
    out[#out + 1] = show(pcall(string.gsub, c[1], c[2], c[3], c[4]))
  end
  -- Plain searches over small alphabets, where needles repeat themselves.
  local seed = 7
  local function draw(n) seed = (seed * 1103515245 + 12345) % 2147483648 return seed % n end
  local function text(length, letters)
    local t = {}
    for i = 1, length do t[i] = string.sub(letters, draw(#letters) + 1, draw(#letters) + 1) end
    return table.concat(t)
  end
  for i = 1, 3000 do
    local letters = draw(2) == 0 and 'ab' or 'abc'
    local hay, needle = text(draw(40), letters), text(draw(9), letters)
    local init = draw(45) - 3
    out[#out + 1] = show(string.find(hay, needle, init, true))
  end
  return table.concat(out, '\n')
end
)";

// Compares the two outputs line by line and names the lines that differ, which is easier to read
// than two texts of over 3000 lines. The answer is empty when no difference was found.
std::string lines_differing(const std::string& mine, const std::string& library) {
    std::istringstream a(mine);
    std::istringstream b(library);
    std::string out;
    std::string x;
    std::string y;
    // Counts lines of text from 1, not cases. The case that matches '%s+' answers a newline as
    // part of its match, so from there on the line numbers run ahead of the case numbers.
    int line = 0;
    while (true) {
        // Both streams are read before either result is tested, so that they move on together.
        // Reading the second only if the first gave a line would put the two out of step.
        const bool more_a = static_cast<bool>(std::getline(a, x));
        const bool more_b = static_cast<bool>(std::getline(b, y));
        if (!more_a && !more_b) break;
        ++line;
        if (x != y) out += "line " + std::to_string(line) + ":\n  sandbox: " + x + "\n  library: " + y + "\n";
        if (!more_a) x.clear();
        if (!more_b) y.clear();
    }
    return out;
}

TEST(SandboxPatterns, AgreeWithTheLibrary) {
    Sandbox sandbox(kGameLimits);
    // The same chunk name in both, for the messages that name a line.
    ASSERT_TRUE(sandbox.run("plain", kHarness).ok());
    // The 3000 plain searches draw their texts from a generator inside the script, not from
    // math.random, so both states search the same ones. It starts from 7: 7 * 1103515245 + 12345
    // modulo 2^31 is 1282168116, which is even, so the first search uses the letters 'ab'. The
    // start positions run from -3 to 41 and so include some before the text and some past its end.
    auto mine = sandbox.call("results", {});
    ASSERT_TRUE(mine.ok()) << mine.error().message;
    testing::PlainLua plain;
    // PlainLua::run() answers what the chunk returns, so the call is added to the chunk itself. It
    // comes after the last line of the harness and leaves the line numbers in its messages as they
    // are.
    const std::string library = plain.run(std::string(kHarness) + " return results()");
    // A failed run is known only by its first characters. rfind() with position 0 looks at the
    // start alone, so the error texts that the cases collect further on do no harm.
    ASSERT_EQ(library.rfind("error: ", 0), std::string::npos) << library;
    EXPECT_EQ(lines_differing(std::get<std::string>(mine.value()), library), "");
}

TEST(SandboxPatterns, WorkIsCharged) {
    Sandbox sandbox(kGameLimits);
    // From each start '.-' grows to the end of the text without meeting a b, which makes 1000 +
    // 999 + ... + 1 = 500,500 steps. No match is no error, so the chunk ends normally.
    ASSERT_EQ(run_error(sandbox, "local s = string.rep('a', 1000) s:find('.-b')"), "");
    // About 500,000 characters tried, one instruction each.
    EXPECT_GT(sandbox.instructions_used(), 400000u);
    // A plain search is charged far less than one instruction for each character: the bounds below
    // are 1/64 and 1/16 of the 640,000 characters.
    ASSERT_EQ(run_error(sandbox, "local s = string.rep('a', 640000) s:find('b', 1, true)"), "");
    EXPECT_GT(sandbox.instructions_used(), 10000u);
    // Less than the search before it used, so the count also has to start again with each run.
    EXPECT_LT(sandbox.instructions_used(), 40000u);
}

}  // namespace
}  // namespace halvkit::script
