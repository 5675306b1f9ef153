// Global tables saved as bytes and loaded again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "halvkit/script/sandbox.h"
#include "tests/halvkit/script/sandbox_fixture.h"

namespace halvkit::script {
namespace {

using testing::bytes_of;
using testing::evaluate_text;
using testing::kGameLimits;
using testing::run_error;

// Pins down how a global table of a script becomes bytes and how such bytes become a table again.
// Most tests make their table by running a script in a sandbox; the refusal tests write the bytes
// by hand. The cases together fix the layout, the order of the keys, a depth of 32 tables and a
// limit on size. They also hold loading to all or nothing: refused bytes leave the global as the
// script last set it, which the tests see through a field named kept.
const std::string kDamaged = "the saved state of the script is damaged";
const std::string kTooLarge = "the script's state is too large to save";

// Uses EXPECT and not ASSERT because the function returns a value. A failed save therefore goes on
// and gives back an empty vector, since value() may only be asked of a result that is ok.
std::vector<std::uint8_t> saved(Sandbox& sandbox, const char* script, const char* name = "state") {
    EXPECT_EQ(run_error(sandbox, script), "");
    auto bytes = sandbox.save_table(name);
    EXPECT_TRUE(bytes.ok()) << bytes.error().message;
    return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

TEST(SandboxSavedTables, ByteForm) {
    struct Case {
        const char* script;
        std::vector<std::uint8_t> bytes;
    };
    // After the leading 1, each value is a tag followed by its contents, with numbers in
    // little-endian order. For {a = 1}: 6 opens a table, 1 0 0 0 is its count of pairs, 5 opens a
    // string of length 1 0 0 0 with the byte 0x61, and 3 opens the integer 1 in eight bytes. Tags
    // 1 and 2 are false and true and have no contents; 4 is a double. The count covers only the
    // pairs written, so the table with a function and a table key has count 0.
    const Case cases[] = {
        {"state = {}", bytes_of({1, 6, 0, 0, 0, 0})},
        {"state = {a = 1}", bytes_of({1, 6, 1, 0, 0, 0, 5, 1, 0, 0, 0, 0x61, 3, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"state = {[true] = true}", bytes_of({1, 6, 1, 0, 0, 0, 2, 2})},
        {"state = {[false] = -2}",
         bytes_of({1, 6, 1, 0, 0, 0, 1, 3, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {"state = {[1] = 1.5}",
         bytes_of({1, 6, 1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f})},
        {"state = {x = {}}", bytes_of({1, 6, 1, 0, 0, 0, 5, 1, 0, 0, 0, 0x78, 6, 0, 0, 0, 0})},
        // Left out without a word: a function value and a table key.
        {"state = {f = print, [{}] = 1}", bytes_of({1, 6, 0, 0, 0, 0})},
        // Not a table: no bytes at all.
        {"state = 5", {}},
        {"state = nil", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Sandbox sandbox(kGameLimits);
        EXPECT_EQ(saved(sandbox, c.script), c.bytes);
    }
}

// The two scripts add the same four keys in opposite orders, so bytes that followed insertion or
// the hash table's layout could differ. The comparison with a fixed list is needed too, as two
// equal results could still share a wrong order. Expected are the boolean, then the numbers by
// value with 1.5 before the integer 2, then the string.
TEST(SandboxSavedTables, KeysInKeyOrderWhateverTheTablesOrder) {
    Sandbox first(kGameLimits);
    Sandbox second(kGameLimits);
    const auto bytes = saved(first, "state = {x = 1} state[2] = 1 state[1.5] = 1 state[true] = 1");
    EXPECT_EQ(saved(second, "state = {} state[true] = 1 state[1.5] = 1 state[2] = 1 state.x = 1"), bytes);
    const std::vector<std::uint8_t> expected =
        bytes_of({1, 6, 4, 0, 0, 0, 2, 3,    1,    0, 0, 0, 0, 0, 0,    0,        // true = 1
                  4, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f,                                // 1.5
                  3, 1, 0, 0, 0, 0, 0, 0,    0,    3, 2, 0, 0, 0, 0,    0, 0, 0,  // 2
                  3, 1, 0, 0, 0, 0, 0, 0,    0,    5, 1, 0, 0, 0, 0x78, 3, 1, 0, 0, 0, 0, 0, 0, 0});  // "x"
    EXPECT_EQ(bytes, expected);
}

// The outer table and 31 copies below it make 32 tables, the most that loading accepts. The loop
// follows self until it is missing, which happens at depth 31, where n is still 1. The last check
// shows that the loaded self is a table of its own and not a reference back to copy.
TEST(SandboxSavedTables, SelfContainingTableIsWrittenDownToDepth31) {
    Sandbox sandbox(kGameLimits);
    const auto bytes = saved(sandbox, "state = {n = 1} state.self = state");
    ASSERT_TRUE(sandbox.load_table("copy", bytes).ok());
    EXPECT_EQ(
        evaluate_text(sandbox,
                      "(function() local t, depth = copy, 0 while t.self do t = t.self depth = depth + 1 "
                      "end return depth .. ',' .. t.n .. ',' .. tostring(copy.self ~= copy) end)()"),
        "31,1,true");
}

TEST(SandboxSavedTables, SavesPastTheLimitFail) {
    // Both tables are small in memory and grow only when written out. At 32 levels big repeats its
    // 100,000 bytes of text 32 times, about 3.2 million bytes against 1 << 20. With two references
    // to itself, twice doubles at each level, so the 32nd level alone would have 2^31 tables. Its
    // 5,000 functions add no bytes, but a save still has to pass over them in each copy.
    Sandbox sandbox(Limits{1 << 20, 10000000});
    ASSERT_EQ(run_error(sandbox,
                        "big = {text = string.rep('x', 100000)} big.self = big "
                        "twice = {} twice.a = twice twice.b = twice "
                        "for i = 1, 5000 do twice[i] = print end"),
              "");
    for (const char* name : {"big", "twice"}) {
        SCOPED_TRACE(name);
        auto bytes = sandbox.save_table(name);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().kind, core::ErrorKind::script);
        EXPECT_EQ(bytes.error().message, kTooLarge);
    }
    // The game's limits: a table holding itself twice beside 100,000 functions.
    Sandbox game(kGameLimits);
    ASSERT_EQ(
        run_error(game,
                  "state = {} state.a = state state.b = state for i = 1, 100000 do state[i] = print end"),
        "");
    // The save has to give up early here: walking 100,000 skipped entries again in each of the
    // doubling copies would practically never end.
    auto bytes = game.save_table("state");
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().message, kTooLarge);
}

TEST(SandboxSavedTables, LoadingRefusesForeignBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // The cases without a note are, in order: a first byte other than 1, a string where the
    // outermost table belongs, one byte left over after a complete table, no value at all, and a
    // tag that no value has. In the last two cases the count promises three pairs where one byte
    // pair follows, and the length promises nine bytes where two remain.
    const Case cases[] = {
        {bytes_of({2, 6, 0, 0, 0, 0}), "the saved state of the script is of a newer version"},
        {bytes_of({1, 5, 0, 0, 0, 0}), kDamaged},
        {bytes_of({1, 6, 0, 0, 0, 0, 0}), kDamaged},
        {bytes_of({1}), kDamaged},
        {bytes_of({1, 7}), kDamaged},
        {bytes_of({1, 6, 1, 0, 0, 0, 6, 0, 0, 0, 0, 2}), kDamaged},                    // a table as key
        {bytes_of({1, 6, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0xf8, 0x7f, 2}), kDamaged},  // NaN as key
        {bytes_of({1, 6, 3, 0, 0, 0, 2, 2}), kDamaged},                                // count too large
        {bytes_of({1, 6, 1, 0, 0, 0, 5, 9, 0, 0, 0, 0x61, 2}), kDamaged},              // string too long
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        Sandbox sandbox(kGameLimits);
        // The table is set before loading so that a refused load can be seen to have changed
        // nothing.
        ASSERT_EQ(run_error(sandbox, "state = {kept = true}"), "");
        auto loaded = sandbox.load_table("state", c.bytes);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, core::ErrorKind::script);
        EXPECT_EQ(loaded.error().message, c.error);
        EXPECT_EQ(evaluate_text(sandbox, "tostring(state.kept)"), "true");
    }
}

TEST(SandboxSavedTables, NestingBeyondThe32ndTableIsDamaged) {
    Sandbox sandbox(kGameLimits);
    // Builds a chain of tables, each but the last holding the next one under the key true.
    // nested(2) gives 1, then 6 1 0 0 0 2, then 6 0 0 0 0.
    auto nested = [](int tables) {
        std::vector<std::uint8_t> bytes{1};
        for (int i = 0; i < tables; ++i) {
            const bool last = i + 1 == tables;
            const std::vector<std::uint8_t> head =
                last ? bytes_of({6, 0, 0, 0, 0}) : bytes_of({6, 1, 0, 0, 0, 2});  // true = the next table
            bytes.insert(bytes.end(), head.begin(), head.end());
        }
        return bytes;
    };
    // 32 tables load and 33 do not, which matches the depth at which saving stops, so a save at
    // full depth can be loaded again.
    EXPECT_TRUE(sandbox.load_table("state", nested(32)).ok());
    auto deeper = sandbox.load_table("state", nested(33));
    ASSERT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.error().message, kDamaged);
}

TEST(SandboxSavedTables, EveryTruncationIsDamaged) {
    Sandbox sandbox(kGameLimits);
    const auto bytes =
        saved(sandbox, "state = {name = 'saved', list = {1, 2.5, true, false, {x = 'y'}}, [7] = -1}");
    // Replaces the saved table, so that a cut load that stored even part of it would lose kept.
    ASSERT_EQ(run_error(sandbox, "state = {kept = true}"), "");
    // Starts at 1 because zero bytes are not damage but mean that nothing was saved. The whole
    // length is left out, as it would load. The cuts fall inside lengths, numbers, strings and
    // nested tables alike.
    for (std::size_t size = 1; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        auto loaded = sandbox.load_table("state", std::span<const std::uint8_t>(bytes.data(), size));
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, kDamaged);
        EXPECT_EQ(evaluate_text(sandbox, "tostring(state.kept)"), "true");
    }
    // No bytes leave the table the script made.
    EXPECT_TRUE(sandbox.load_table("state", {}).ok());
    EXPECT_EQ(evaluate_text(sandbox, "tostring(state.kept)"), "true");
}

TEST(SandboxSavedTables, SaveLoadSaveGivesTheSameBytes) {
    // The seed alone decides the table, so a failure can be repeated from the traced number. The
    // product in draw stays below 2^62 and cannot overflow Lua's 64-bit integers. Nesting ends at
    // depth 5, well inside the 32 tables, so no table is cut off for depth.
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Sandbox sandbox(kGameLimits);
        // A table made from the seed: nested tables, every kind of key and value.
        ASSERT_EQ(run_error(sandbox, "local seed = " + std::to_string(seed) + R"(
            local function draw(n) seed = (seed * 1103515245 + 12345) % 2147483648 return seed % n end
            local function make(depth)
              local t = {}
              for i = 1, draw(12) do
                local kind = draw(6)
                local key = kind == 0 and (draw(2) == 0) or kind == 1 and draw(100) - 50
                  or kind == 2 and draw(1000) / 7 or ('k' .. draw(50))
                local v = draw(7)
                t[key] = v == 0 and draw(2) == 1 or v == 1 and draw(2^40) or v == 2 and draw(100) / 3
                  or v == 3 and string.rep('s', draw(5)) or (v == 4 and depth < 5) and make(depth + 1)
                  or v == 5 and print or -draw(9)
              end
              return t
            end
            state = make(0))"),
                  "");
        auto first = sandbox.save_table("state");
        ASSERT_TRUE(first.ok());
        // Loads over the same global, so the second save reads the decoded table and not the one
        // the script made. Functions among the values are already gone from the first bytes, which
        // is why the two saves can be compared whole.
        ASSERT_TRUE(sandbox.load_table("state", first.value()).ok());
        auto second = sandbox.save_table("state");
        ASSERT_TRUE(second.ok());
        EXPECT_EQ(first.value(), second.value());
    }
}

}  // namespace
}  // namespace halvkit::script
