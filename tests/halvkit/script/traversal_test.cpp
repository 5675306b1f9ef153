// Traversals and sorting give the same order on every machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "halvkit/script/sandbox.h"
#include "tests/halvkit/script/plain_lua.h"
#include "tests/halvkit/script/sandbox_fixture.h"

namespace halvkit::script {
namespace {

using testing::evaluate_text;
using ::testing::HasSubstr;
using testing::kGameLimits;
using testing::run_error;

// Keys joined by ',' in the order pairs gives them.
const char* const kListKeys =
    "function keys(t) local out = {} for k in pairs(t) do out[#out + 1] = "
    "type(k) == 'table' and 'table' or tostring(k) end return table.concat(out, ',') end";

// Puts the separator only between texts, as Lua's table.concat does, so an empty list gives an
// empty string and the results can be compared directly.
std::string joined(const std::vector<std::string>& texts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

TEST(SandboxTraversal, StringKeysInByteOrder) {
    // Keys with bytes above 127, prefixes of each other and the empty key.
    const std::string alphabet = std::string("aAb0") + '\x80' + '\xff';
    // std::set does two jobs: it drops duplicates and it holds the expected order. std::string
    // compares its characters as unsigned bytes, so 0x80 and 0xff come after the letters even
    // where char is signed.
    std::set<std::string> keys;
    std::uint32_t seed = 12345;
    // Lengths run from 0 to 5 over six characters, which allows 9,331 different keys, so 1,000 are
    // reached despite repeats. The seed is fixed and unsigned arithmetic wraps by definition, so
    // each machine draws the same keys. The draws use the upper bits because the low bits of such
    // a generator repeat after short periods.
    while (keys.size() < 1000) {
        seed = seed * 1664525u + 1013904223u;
        const std::size_t length = (seed >> 24) % 6;
        std::string key;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            key += alphabet[(seed >> 20) % alphabet.size()];
        }
        keys.insert(key);
    }
    std::vector<std::pair<std::string, Value>> named;
    for (const std::string& key : keys) named.emplace_back(key, Value{true});
    // The host's order is reversed; the script sees byte order all the same.
    std::reverse(named.begin(), named.end());
    Sandbox sandbox(kGameLimits);
    ASSERT_TRUE(sandbox.add_value("data", "keys", make_table(std::move(named), {})).ok());
    // The byte 1 separates the keys because it is not in the alphabet. Even the empty key then
    // shows, as two separators in a row or one at an end.
    ASSERT_EQ(run_error(sandbox,
                        "function listed() local out = {} for k in pairs(data.keys) do out[#out + 1] = k end "
                        "return table.concat(out, '\\1') end"),
              "");
    auto listed = sandbox.call("listed", {});
    ASSERT_TRUE(listed.ok()) << listed.error().message;
    EXPECT_EQ(std::get<std::string>(listed.value()), joined({keys.begin(), keys.end()}, "\x01"));
}

// The order is false, true, the numbers by value, the strings by bytes, then the table. Integers
// and floats must be compared exactly, not by turning both into doubles: 9007199254740993 would
// round to 2^53 and tie with it, and math.maxinteger would round to 2^63, which has to come after
// it. -2^63 - 2^11 is the next double below math.mininteger. 2^53 prints without a fraction
// because Lua turns a float key with an integer value into an integer.
TEST(SandboxTraversal, OtherKeysInKeyOrder) {
    Sandbox sandbox(kGameLimits);
    ASSERT_EQ(run_error(sandbox, kListKeys), "");
    EXPECT_EQ(evaluate_text(sandbox,
                            "keys({[true] = 1, [false] = 1, [3] = 1, [-1] = 1, [2.5] = 1, [-0.5] = 1, "
                            "[math.maxinteger] = 1, [math.mininteger] = 1, [2^63] = 1, [-2^63 - 2^11] = 1, "
                            "[math.huge] = 1, [-math.huge] = 1, [2^53] = 1, [9007199254740993] = 1, "
                            "b = 1, a = 1, [{}] = 1})"),
              "false,true,-inf,-9.2233720368548e+18,-9223372036854775808,-1,-0.5,2.5,3,9007199254740992,"
              "9007199254740993,9223372036854775807,9.2233720368548e+18,inf,a,b,table");
}

// In the first case the loop clears b while standing on it, along with c and e ahead. The next
// step must still find its place from the missing b and go on to d, then f.
TEST(SandboxTraversal, ChangesDuringTheTraversal) {
    Sandbox sandbox(kGameLimits);
    ASSERT_EQ(run_error(sandbox, kListKeys), "");
    // Clearing keys ahead and the current one: the cleared ones are skipped.
    EXPECT_EQ(evaluate_text(sandbox,
                            "(function() local t = {a = 1, b = 2, c = 3, d = 4, e = 5, f = 6} "
                            "local out = {} for k in pairs(t) do out[#out + 1] = k "
                            "if k == 'b' then t.c = nil t.e = nil t.b = nil end end "
                            "return table.concat(out) end)()"),
              "abdf");
    // A key cleared before next is asked for it: the key after it.
    EXPECT_EQ(evaluate_text(sandbox,
                            "(function() local t = {a = 1, b = 2, c = 3} next(t) next(t, 'a') "
                            "t.b = nil return next(t, 'b') end)()"),
              "c");
    // A string that was never a key raises no error here. 'zz' would come after 'a', the only key,
    // so the answer is nil, the end of the traversal.
    EXPECT_EQ(evaluate_text(sandbox, "next({a = 1}, 'zz') == nil and 'end' or 'more'"), "end");
    // A table that is not a key is refused, unlike the string above. pcall returns false and the
    // message, and select(2, ...) keeps the message.
    EXPECT_THAT(evaluate_text(sandbox, "select(2, pcall(next, {a = 1}, {}))"),
                HasSubstr("invalid key to 'next'"));
    // Nested traversals of one table.
    EXPECT_EQ(evaluate_text(sandbox,
                            "(function() local t = {x = 1, y = 2, z = 3, [1] = 0} local out = {} "
                            "for a in pairs(t) do for b in pairs(t) do out[#out + 1] = tostring(a) .. "
                            "tostring(b) end end return table.concat(out, ' ') end)()"),
              "11 1x 1y 1z x1 xx xy xz y1 yx yy yz z1 zx zy zz");
    // __pairs still decides.
    EXPECT_EQ(evaluate_text(sandbox,
                            "keys(setmetatable({}, {__pairs = function(t) "
                            "return function(_, k) if not k then return 'only' end end, t, nil end}))"),
              "only");
}

TEST(SandboxTraversal, SandboxesMadeAtDifferentMomentsAgree) {
    // 7919 shares no factor with 1000, so the 300 string keys are all different. The keys i * 0.5
    // alternate between halves and whole numbers, the latter stored as integers: i = 1 gives 0.5
    // and i = 2 gives 1.
    const char* const script =
        "t = {} for i = 1, 300 do t['key' .. (i * 7919 % 1000)] = i t[i * 0.5] = i end "
        "function order() local out = {} for k in pairs(t) do out[#out + 1] = tostring(k) end "
        "return table.concat(out, ',') end";
    Sandbox early(kGameLimits);
    ASSERT_EQ(run_error(early, script), "");
    // The sandboxes in between stay alive, and the late one first fills memory with garbage, so
    // its tables and strings lie elsewhere than those of the early one. An order that came from
    // addresses or from a hash seed made per state could then differ.
    std::vector<Sandbox> between;
    for (int i = 0; i < 5; ++i) between.emplace_back(kGameLimits);
    Sandbox late(kGameLimits);
    ASSERT_EQ(run_error(late, "local garbage = {} for i = 1, 1000 do garbage[i] = {tostring(i)} end"), "");
    ASSERT_EQ(run_error(late, script), "");
    auto first = early.call("order", {});
    auto second = late.call("order", {});
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(std::get<std::string>(first.value()), std::get<std::string>(second.value()));
    // Equal orders could still both be wrong, so the start is checked as well: numbers by value,
    // ahead of the string keys.
    EXPECT_THAT(std::get<std::string>(first.value()), ::testing::StartsWith("0.5,1,1.5,2,"));
}

TEST(SandboxSort, StableForRecordsWithTies) {
    // 10,000 records share 17 groups, close to 600 in each, so a sort that is not stable would
    // almost surely swap some ids within a group.
    constexpr int kRecords = 10000;
    std::vector<Value> groups;
    std::uint32_t seed = 99;
    for (int i = 0; i < kRecords; ++i) {
        seed = seed * 1664525u + 1013904223u;
        groups.emplace_back(static_cast<std::int64_t>((seed >> 16) % 17));
    }
    // The ids count from 1 as in the Lua list, hence the a - 1 when looking into groups.
    // std::stable_sort gives the one right answer, because ties keep rising ids.
    std::vector<int> order(kRecords);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::get<std::int64_t>(groups[a - 1]) < std::get<std::int64_t>(groups[b - 1]);
    });
    std::vector<std::string> ids;
    for (int id : order) ids.push_back(std::to_string(id));
    const std::string expected = joined(ids, ",");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Sandbox sandbox(kGameLimits);
        // groups is handed over without a move because the second run needs it again.
        ASSERT_TRUE(sandbox.add_value("data", "groups", make_table({}, groups)).ok());
        ASSERT_EQ(run_error(sandbox,
                            "function sorted() local records = {} for i, g in ipairs(data.groups) do "
                            "records[i] = {group = g, id = i} end "
                            "table.sort(records, function(a, b) return a.group < b.group end) "
                            "local ids = {} for i, r in ipairs(records) do ids[i] = r.id end "
                            "return table.concat(ids, ',') end"),
                  "");
        auto sorted = sandbox.call("sorted", {});
        ASSERT_TRUE(sorted.ok()) << sorted.error().message;
        EXPECT_EQ(std::get<std::string>(sorted.value()), expected);
    }
}

// The input has 2.0 before 2, 1 before 1.0 and -0.0 before 0, and each pair must come out in that
// order. The text shows it, since Lua prints floats with .0 and keeps the sign of zero. The second
// call must give the same result through an order function, where the sort learns only what the
// function answers.
TEST(SandboxSort, EqualNumbersKeepTheirOrder) {
    Sandbox sandbox(kGameLimits);
    // 1 and 1.0 are equal but not alike; with or without an order function.
    EXPECT_EQ(evaluate_text(sandbox,
                            "(function() local t = {2.0, 1, 2, 1.0, -0.0, 0} table.sort(t) "
                            "return table.concat(t, ',') end)()"),
              "-0.0,0,1,1.0,2.0,2");
    EXPECT_EQ(
        evaluate_text(sandbox,
                      "(function() local t = {2.0, 1, 2, 1.0, -0.0, 0} "
                      "table.sort(t, function(a, b) return a < b end) return table.concat(t, ',') end)()"),
        "-0.0,0,1,1.0,2.0,2");
    // Not a number among them: the merging of the values themselves.
    EXPECT_EQ(evaluate_text(sandbox,
                            "(function() local t = {'b', 'a', 'c', 'a'} table.sort(t) "
                            "return table.concat(t, ',') end)()"),
              "a,a,b,c");
}

// Without ties a sort has one answer: the library's.
TEST(SandboxSort, AgreesWithTheLibrary) {
    // The values of (i * 37) % 211 are all different for i up to 200, as 211 is prime, so there
    // are no ties. The table with an empty body reads and writes through its metamethods, and the
    // sorted result must arrive in backing. The last four cases return the error's message, which
    // has to match the library's word for word. For {1, 'x'} this even fixes which value is
    // compared with which, because the message names the two types in the order of the operands.
    const char* const cases[] = {
        "local t = {5, 3, 9, 1, 7, 2.5, -4, 10} table.sort(t) return table.concat(t, ',')",
        "local t = {'pear', 'apple', 'fig', 'Apple', ''} table.sort(t) return table.concat(t, ',')",
        "local t = {} for i = 1, 200 do t[i] = (i * 37) % 211 end table.sort(t, function(a, b) return a > b "
        "end) "
        "return table.concat(t, ',')",
        "local t = {} table.sort(t) t = {1} table.sort(t) return tostring(#t)",
        ("local backing = {3, 1, 2} local p = setmetatable({}, {__index = backing, __newindex = backing, "
         "__len = function() return #backing end}) table.sort(p) return table.concat(backing, ',')"),
        "return select(2, pcall(table.sort, 1))",
        "return select(2, pcall(table.sort, {3, 2, 1}, 5))",
        "return select(2, pcall(table.sort, {1, 'x'}))",
        "return select(2, pcall(table.sort, setmetatable({}, {__len = function() return 2^40 end})))",
    };
    testing::PlainLua plain;
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        Sandbox sandbox(kGameLimits);
        // The sandbox gets the body as a global function that call can reach, while the plain Lua
        // runs the same text directly.
        ASSERT_EQ(run_error(sandbox, std::string("function body() ") + body + " end"), "");
        auto mine = sandbox.call("body", {});
        ASSERT_TRUE(mine.ok()) << mine.error().message;
        EXPECT_EQ(std::get<std::string>(mine.value()), plain.run(body));
    }
}

}  // namespace
}  // namespace halvkit::script
