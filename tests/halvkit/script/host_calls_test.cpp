// Host functions and values across the sandbox: strict, bounded conversion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "halvkit/script/sandbox.h"
#include "tests/halvkit/script/sandbox_fixture.h"

namespace halvkit::script {
namespace {

using testing::evaluate_text;
using testing::kGameLimits;
using testing::run_error;

// A sandbox with game.keep, which keeps its arguments and answers nil.
struct Keeper {
    Sandbox sandbox{kGameLimits};
    std::vector<Value> kept;

    // The function registered here holds this, so a Keeper must stay where it was built: a copied
    // or moved one would still fill the kept of the old object.
    Keeper() {
        EXPECT_TRUE(sandbox
                        .add_function("game", "keep",
                                      [this](std::span<const Value> arguments) -> core::Result<Value> {
                                          // The span is only a view of the arguments, so they are
                                          // copied to be read after the call has ended.
                                          kept.assign(arguments.begin(), arguments.end());
                                          return Value{};
                                      })
                        .ok());
    }

    // The error message of calling game.keep with the arguments, "" when none.
    std::string refusal(const std::string& arguments) {
        // Without this, a refused call would leave the arguments of the call before it, and they
        // would look as if they had just arrived.
        kept.clear();
        // With no arguments the comma must go too: "" gives pcall(game.keep), while "nil" gives
        // pcall(game.keep, nil), which passes one argument.
        const std::string separator = arguments.empty() ? "" : ", ";
        // On success pcall() answers true and the nil of game.keep, and "or ''" turns that nil
        // into the empty text. On a refusal the second value is the message. Arguments that do not
        // compile come back as a text starting with "error: ", so a slip in a test cannot pass for
        // success.
        return evaluate_text(sandbox, "select(2, pcall(game.keep" + separator + arguments + ")) or ''");
    }

    // at() and std::get throw when the argument is missing or is no table, which fails the test
    // instead of reading a wrong value. The reference is good only until the next refusal(), which
    // clears kept and with it this hold on the table.
    const Table& table(std::size_t argument) const {
        return *std::get<std::shared_ptr<const Table>>(kept.at(argument));
    }
};

// The text names argument 1, so it fits only calls whose first argument has the bad key.
const char* const kBadKey = "argument 1: a table with a key that is no name and no index from 1 was given";

TEST(SandboxHostCalls, ArgumentsArriveAsGiven) {
    Keeper k;
    EXPECT_EQ(k.refusal(""), "");
    EXPECT_TRUE(k.kept.empty());
    // A nil that is written out counts as an argument, unlike the empty call above: one value
    // arrives, and it is nil.
    EXPECT_EQ(k.refusal("nil"), "");
    ASSERT_EQ(k.kept.size(), 1u);
    EXPECT_EQ(k.kept[0].index(), 0u);
    // Lua keeps 3 and 3.0 apart, and they must arrive as an integer and a double. The doubled
    // backslash leaves the escape for Lua to read, which puts a zero byte inside the text. The nil
    // at the end must not be cut off.
    EXPECT_EQ(k.refusal("true, 3, 3.0, 'a\\0b', nil"), "");
    ASSERT_EQ(k.kept.size(), 5u);
    EXPECT_EQ(std::get<bool>(k.kept[0]), true);
    EXPECT_EQ(std::get<std::int64_t>(k.kept[1]), 3);
    EXPECT_EQ(std::get<double>(k.kept[2]), 3.0);
    // The length is given because a C string would end at the zero byte, after "a".
    EXPECT_EQ(std::get<std::string>(k.kept[3]), std::string("a\0b", 3));
    EXPECT_EQ(k.kept[4].index(), 0u);
}

TEST(SandboxHostCalls, TablesArriveAsListsAndSortedNames) {
    Keeper k;
    // The keys are out of order on purpose. A nil value stores no entry in Lua, so [2.0] adds
    // nothing, and position 2 is a hole between 1 and 3.
    EXPECT_EQ(k.refusal("{[1] = 'one', [3] = 'three', b = 1, a = 2, ab = 3, [2.0] = nil}"), "");
    const Table& table = k.table(0);
    // The size is the highest index, 3, and not the two entries present; the hole arrives as nil.
    ASSERT_EQ(table.list.size(), 3u);
    EXPECT_EQ(std::get<std::string>(table.list[0]), "one");
    EXPECT_EQ(table.list[1].index(), 0u);
    EXPECT_EQ(std::get<std::string>(table.list[2]), "three");
    ASSERT_EQ(table.named.size(), 3u);
    // Names come in text order, not in the order written: "a" before "ab" before "b".
    EXPECT_EQ(table.named[0].first, "a");
    EXPECT_EQ(table.named[1].first, "ab");
    EXPECT_EQ(table.named[2].first, "b");
    // A float that is a whole number is an integer key.
    EXPECT_EQ(k.refusal("{[2.0] = 'two'}"), "");
    EXPECT_EQ(k.table(0).list.size(), 2u);
}

TEST(SandboxHostCalls, TableBounds) {
    Keeper k;
    // A single entry at 4096 makes a list of 4096 values, nearly all of them nil. That is why the
    // index itself is bounded and not only the number of entries.
    EXPECT_EQ(k.refusal("{[4096] = 1}"), "");
    EXPECT_EQ(k.table(0).list.size(), 4096u);
    EXPECT_EQ(k.refusal("(function() local t = {} for i = 1, 4096 do t[i] = i end return t end)()"), "");
    // One index further is refused as a bad key, whereas 4097 names, each fine in itself, are
    // refused below for their number.
    EXPECT_EQ(k.refusal("{[4097] = 1}"), kBadKey);
    EXPECT_EQ(k.refusal("(function() local t = {} for i = 1, 4097 do t['k' .. i] = i end return t end)()"),
              "argument 1: a table of more than 4096 entries was given");
    // The list's length counts: in key order the index comes first.
    EXPECT_EQ(k.refusal("{[4096] = 1, x = 1}"), "argument 1: a table of more than 4096 entries was given");
    EXPECT_EQ(k.refusal("{[1.5] = 1}"), kBadKey);
    EXPECT_EQ(k.refusal("{[0] = 1}"), kBadKey);
    EXPECT_EQ(k.refusal("{[true] = 1}"), kBadKey);
    EXPECT_EQ(k.refusal("{[{}] = 1}"), kBadKey);
    // The function sits two tables down, yet the message names the outer argument, the second one.
    EXPECT_EQ(
        k.refusal("1, {x = {y = print}}"),
        "argument 2: a function was given; the game's functions take nil, booleans, numbers, strings and "
        "tables of them");
    // The first refusal in key order, whatever order the table keeps.
    EXPECT_EQ(k.refusal("{b = print, a = coroutine.create(print)}"),
              "argument 1: a thread was given; the game's functions take nil, booleans, numbers, strings and "
              "tables of them");
    // Both the key and the value of the first entry are unfit, and the message is about the value.
    EXPECT_EQ(
        k.refusal("{[{}] = print, z = 1}"),
        "argument 1: a function was given; the game's functions take nil, booleans, numbers, strings and "
        "tables of them");
}

TEST(SandboxHostCalls, NestingAndTotalBounds) {
    Keeper k;
    // nest(1) is one empty table and each turn wraps it once more, so nest(n) is n tables deep.
    ASSERT_EQ(run_error(k.sandbox, "function nest(n) local t = {} for i = 2, n do t = {t} end return t end"),
              "");
    // Eight levels are the most that pass. The depth is counted for each argument by itself: the
    // {} in front of nest(9) only changes the number in the message.
    EXPECT_EQ(k.refusal("nest(8)"), "");
    EXPECT_EQ(k.refusal("nest(9)"), "argument 1: a table nested too deep was given");
    EXPECT_EQ(k.refusal("{}, nest(9)"), "argument 2: a table nested too deep was given");
    // One shared table named again and again is copied each time, so the
    // copies are bounded in all.
    ASSERT_EQ(run_error(k.sandbox,
                        "inner = {} for i = 1, 4096 do inner[i] = i end "
                        "function shared(n) local t = {} for i = 1, n do t[i] = inner end return t end"),
              "");
    // 15 copies of 4096 entries are 61,440, and the 15 entries of the outer table still leave the
    // total below 65,536.
    EXPECT_EQ(k.refusal("shared(15)"), "");
    EXPECT_EQ(k.table(0).list.size(), 15u);
    // The outer table is within its own bound of 4096 entries, but its copies would come to 4096 *
    // 4096 = 16,777,216.
    EXPECT_EQ(k.refusal("shared(4096)"), "argument 1: a table of more than 65536 entries in all was given");
    // The total runs over all arguments of one call: 40,960 entries fit, twice that do not, so the
    // second argument is refused. It starts anew with each call, or the 15 copies accepted above
    // would already have used it up.
    EXPECT_EQ(k.refusal("shared(10), shared(10)"),
              "argument 2: a table of more than 65536 entries in all was given");
}

TEST(SandboxHostCalls, ResultsAndErrors) {
    Sandbox sandbox(kGameLimits);
    Value deep;
    // Built from the inside out: the first turn makes the innermost table with level 40, the last
    // one the outermost with level 1. A script that follows next thus meets the levels 1, 2, 3 and
    // so on.
    for (int i = 0; i < 40; ++i)
        deep = make_table({{"next", deep}, {"level", Value{std::int64_t{40 - i}}}}, {});
    ASSERT_TRUE(
        sandbox
            .add_function("game", "deep", [&](std::span<const Value>) -> core::Result<Value> { return deep; })
            .ok());
    // A nil in the list and a nil under a name must both read as absent in the script, without
    // moving the 3 to position 2.
    ASSERT_TRUE(sandbox
                    .add_function("game", "holes",
                                  [](std::span<const Value>) -> core::Result<Value> {
                                      return make_table({{"gone", Value{}}}, {Value{std::int64_t{1}}, Value{},
                                                                              Value{std::int64_t{3}}});
                                  })
                    .ok());
    // An exception of the host becomes an error that pcall() can catch. What derives from
    // std::exception gives its what() as the message; the thrown int below has no text, so a fixed
    // one stands in.
    ASSERT_TRUE(sandbox
                    .add_function("game", "throws",
                                  [](std::span<const Value>) -> core::Result<Value> {
                                      throw std::runtime_error("the host broke");
                                  })
                    .ok());
    ASSERT_TRUE(sandbox
                    .add_function("game", "throws_int",
                                  [](std::span<const Value>) -> core::Result<Value> { throw 5; })
                    .ok());
    ASSERT_TRUE(sandbox
                    .add_function("game", "fails",
                                  [](std::span<const Value>) -> core::Result<Value> {
                                      return core::Error{core::ErrorKind::invalid, "game.fails: no"};
                                  })
                    .ok());
    // An empty message must still count as a failure: the script sees false with an empty text,
    // not a normal return.
    ASSERT_TRUE(sandbox
                    .add_function("game", "silent",
                                  [](std::span<const Value>) -> core::Result<Value> {
                                      return core::Error{core::ErrorKind::script, ""};
                                  })
                    .ok());
    // The 32nd level down is the last; the 33rd is nil.
    EXPECT_EQ(
        evaluate_text(sandbox,
                      "(function() local t, n = game.deep(), 1 while t.next do t = t.next n = n + 1 end "
                      "return tostring(n) .. ',' .. tostring(t.level) end)()"),
        "32,32");
    EXPECT_EQ(evaluate_text(sandbox,
                            "(function() local t = game.holes() return tostring(t[1]) .. tostring(t[2]) .. "
                            "tostring(t[3]) .. tostring(t.gone) end)()"),
              "1nil3nil");
    EXPECT_EQ(evaluate_text(sandbox, "select(2, pcall(game.throws))"), "the host broke");
    EXPECT_EQ(evaluate_text(sandbox, "select(2, pcall(game.throws_int))"), "the game's function failed");
    EXPECT_EQ(evaluate_text(sandbox, "select(2, pcall(game.fails))"), "game.fails: no");
    EXPECT_EQ(
        evaluate_text(sandbox, "tostring(pcall(game.silent)) .. '[' .. select(2, pcall(game.silent)) .. ']'"),
        "false[]");
    // Uncaught, the error carries the line.
    EXPECT_EQ(run_error(sandbox, "\ngame.fails()"), "test:2: game.fails: no");
}

TEST(SandboxHostCalls, EntriesGoIntoGlobalTables) {
    Sandbox sandbox(kGameLimits);
    // One name holds a number and the other a table. Adding to game replaces the 5 by a table,
    // while other keeps the entry it had.
    ASSERT_EQ(run_error(sandbox, "game = 5 other = {kept = 'yes'}"), "");
    ASSERT_TRUE(sandbox.add_value("game", "answer", Value{std::int64_t{42}}).ok());
    ASSERT_TRUE(sandbox.add_value("other", "added", Value{std::string("too")}).ok());
    // The first argument of make_table() holds the names and the second the list, so 2.5 is found
    // under b and true at index 1.
    ASSERT_TRUE(sandbox.add_value("other", "list", make_table({{"b", Value{2.5}}}, {Value{true}})).ok());
    EXPECT_EQ(evaluate_text(sandbox,
                            "type(game) .. game.answer .. other.kept .. other.added .. other.list.b .. "
                            "tostring(other.list[1])"),
              "table42yestoo2.5true");
}

}  // namespace
}  // namespace halvkit::script
