/*
 * Checks the text form of the high score list and the rules for adding to it. Lists go through
 * write_high_scores and are compared line by line, or go on through parse_high_scores and are
 * compared as values, with hand-written text covering damaged and odd input. The last test runs
 * insert_high_score over a table of cases, comparing both the returned position and the list it
 * leaves behind. The cases share small helpers that build entries, split text and make a full list
 * of twelve.
 */
#include "assets/high_scores.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/halvwrite/score_writer.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

// The defaults 2 and 7 are why written lines expected further down end in ", 2, 7" without the
// test naming them.
ta::HighScore score(std::string name, std::int64_t points, std::uint32_t ranking = 2,
                    std::uint32_t game = 7) {
    return ta::HighScore{std::move(name), points, ranking, game};
}

// Splits at line feeds and keeps what follows the last one, even when it is empty: "a\n" gives "a"
// and "". A text ending in two line feeds therefore yields two empty strings at the end, which the
// line counts below include.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

TEST(HighScores, WritesTwelveLinesAtLeast) {
    const std::vector<std::string> empty = lines_of(ta::write_high_scores({}));
    // Three lines come before the entries and four after: "  ", "  EndObj;" and the two empty
    // strings left by the closing line feeds.
    ASSERT_EQ(empty.size(), 3u + 12u + 4u);  // the text ends in two line feeds
    EXPECT_EQ(empty[0], "");
    EXPECT_EQ(empty[1], "  Objekt:   HISCORE");
    EXPECT_EQ(empty[2], "");
    // The entry number is right-aligned in five columns after "Entry:", so 0, 10 and 11 end in the
    // same column.
    EXPECT_EQ(empty[3], "    Entry:    0, \"\", 0, 0, 0");
    EXPECT_EQ(empty[12], "    Entry:    9, \"\", 0, 0, 0");
    EXPECT_EQ(empty[13], "    Entry:   10, \"\", 0, 0, 0");
    EXPECT_EQ(empty[14], "    Entry:   11, \"\", 0, 0, 0");
    EXPECT_EQ(empty[15], "  ");
    EXPECT_EQ(empty[16], "  EndObj;");
    EXPECT_EQ(empty[17], "");
    EXPECT_EQ(empty[18], "");
    EXPECT_EQ(ta::parse_high_scores(ta::write_high_scores({})), std::vector<ta::HighScore>(12));

    std::vector<ta::HighScore> list(4);
    list[3] = score("Ann", 1200, 2, 7);
    EXPECT_EQ(lines_of(ta::write_high_scores(list))[6], "    Entry:    3, \"Ann\", 1200, 2, 7");
    EXPECT_EQ(lines_of(ta::write_high_scores(std::vector<ta::HighScore>(14))).size(), 3u + 14u + 4u);
}

TEST(HighScores, WritesNamesThatCannotBreakTheirLine) {
    struct Case {
        std::string name;
        std::string written;
    };
    // A quote would end the name early and a line feed would end the line, so both are replaced,
    // while bytes above 127 pass unchanged. The explicit length 3 keeps the zero byte in the
    // string, and the literal is split before "e" because e is a hex digit and would be taken into
    // the \xDF escape.
    const Case cases[] = {
        {"Say \"hi\"", "Say 'hi'"},
        {std::string(40, 'n'), std::string(31, 'n')},
        {"a\nb\rc\td", "a b c d"},
        {std::string("z\0z", 3), "z z"},
        {"Gr\xF6\xDF"
         "e",
         "Gr\xF6\xDF"
         "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string text = ta::write_high_scores({score(c.name, 5)});
        EXPECT_EQ(lines_of(text)[3], "    Entry:    0, \"" + c.written + "\", 5, 2, 7");
    }
}

// What a name becomes on the way to the file.
std::string sanitised(std::string name) {
    if (name.size() > ta::kHighScoreNameBytes) name.resize(ta::kHighScoreNameBytes);
    for (char& c : name) {
        if (c == '"') c = '\'';
        // Without the cast, a platform with signed char would see bytes from 128 up as negative,
        // and this model would wrongly turn them into spaces.
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    return name;
}

TEST(HighScores, ReadBackWhatTheyWrite) {
    // The fixed seed gives the same lists on each run, so a failing round number can be
    // reproduced.
    std::mt19937_64 random(133);
    const auto below = [&](std::uint64_t n) { return random() % n; };
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 19, which covers lists that are padded to twelve as well as longer
        // ones. Name lengths from 0 to 39 likewise fall on both sides of the 31 byte cut.
        std::vector<ta::HighScore> list(below(20));
        for (ta::HighScore& e : list) {
            e.name.resize(below(40));
            for (char& c : e.name) c = static_cast<char>(below(256));
            const std::int64_t extremes[] = {INT64_MIN, INT64_MAX, 0, -1};
            // About a quarter of the scores come from the extremes, since random 64-bit values
            // would practically never hit the limits where parsing saturates.
            e.score = below(4) == 0 ? extremes[below(4)] : static_cast<std::int64_t>(random());
            e.ranking = static_cast<std::uint32_t>(random());
            e.game_id = below(3) == 0 ? UINT32_MAX : static_cast<std::uint32_t>(random());
        }
        std::vector<ta::HighScore> expected = list;
        for (ta::HighScore& e : expected) e.name = sanitised(e.name);
        // The writer pads short lists with empty entries and never cuts long ones, so the expected
        // list grows to kHighScoreEntries at least and is otherwise left alone.
        expected.resize(std::max(expected.size(), ta::kHighScoreEntries));
        EXPECT_EQ(ta::parse_high_scores(ta::write_high_scores(list)), expected) << round;
    }
}

TEST(HighScores, ParseOrdersByEntryNumberAndSkipsBrokenLines) {
    // The first number of an entry is its place. The two entries numbered 4 must keep their order
    // in the text, so the sort has to be stable, and the gaps at 0, 1, 3 and 6 to 8 are not
    // filled. The appended lines lack a closing quote, both quotes or the "Entry:" marker, and add
    // nothing to the result.
    const std::string text = hw::high_score_text({{5, "five", 50, 1, 1},
                                                  {2, "two", 20, 1, 1},
                                                  {9, "nine", 90, 1, 1},
                                                  {4, "four a", 41, 1, 1},
                                                  {4, "four b", 42, 1, 1}}) +
                             "    Entry:   1, \"one quote, 10, 1, 1\n"
                             "    Entry:   1, no quotes, 10, 1, 1\n"
                             "    Entries and \"quotes\", 1\n"
                             "\"x\"\n";
    std::vector<std::string> names;
    for (const ta::HighScore& e : ta::parse_high_scores(text)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"two", "four a", "four b", "five", "nine"}));
}

TEST(HighScores, ParseReadsTheNumbersOfALine) {
    struct Case {
        const char* line;
        std::int64_t score;
        std::uint32_t ranking;
        std::uint32_t game;
    };
    // Fields are told apart by their commas, so an empty one reads as 0 without shifting the next:
    // ", , 7, 8" gives 0, 7, 8. Characters around the digits are ignored, missing fields are 0 and
    // a fourth number is dropped. Values out of range stop at the limit of their type, which makes
    // -3 a ranking of 0 and 99999999999 one of UINT32_MAX.
    const Case cases[] = {
        {"Entry: 0, \"a\", 12, 3, 4", 12, 3, 4},
        {"Entry: 0, \"a\", -12, -3, 4", -12, 0, 4},
        {"Entry: 0, \"a\", 12", 12, 0, 0},
        {"Entry: 0, \"a\"", 0, 0, 0},
        {"Entry: 0, \"a\", , 7, 8", 0, 7, 8},
        {"Entry: 0, \"a\",x12,y3 ,z4 trailing", 12, 3, 4},
        {"Entry: 0, \"a\", 1, 2, 3, 4", 1, 2, 3},
        {"Entry: 0, \"a\", 99999999999999999999, 99999999999, 123456789012", INT64_MAX, UINT32_MAX,
         UINT32_MAX},
        {"Entry: 0, \"a\", -99999999999999999999, 1, -5", INT64_MIN, 1, 0},
        {"Entry: 0, \"a\", 5\r", 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<ta::HighScore> read = ta::parse_high_scores(c.line);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], (ta::HighScore{"a", c.score, c.ranking, c.game}));
    }
}

TEST(HighScores, EntryNumbersSaturateAndNegativeOnesAreZero) {
    const std::string text =
        "Entry: 99999999999999999999, \"last\"\nEntry: 3, \"three\"\nEntry: -8, \"minus\"\n"
        "Entry: x 1 y, \"one\"\nEntry: \"none\"\n";
    std::vector<std::string> names;
    for (const ta::HighScore& e : ta::parse_high_scores(text)) names.push_back(e.name);
    // "minus" (-8) and "none" (no number) both count as entry 0 and stay in text order. The
    // oversized number saturates rather than wrapping, so "last" stays behind 3.
    EXPECT_EQ(names, (std::vector<std::string>{"minus", "none", "one", "three", "last"}));
}

std::vector<ta::HighScore> full_list() {
    std::vector<ta::HighScore> list;
    // Scores fall from 1200 for p0 to 100 for p11 in steps of 100, and the games run from 100 to
    // 111. The positions expected below follow from this, for example p5 with 700 points in game
    // 105.
    for (int i = 0; i < 12; ++i) list.push_back(score("p" + std::to_string(i), 1200 - 100 * i, 1, 100 + i));
    return list;
}

TEST(HighScores, InsertsByScore) {
    struct Case {
        const char* what;
        std::vector<ta::HighScore> list;
        ta::HighScore entry;
        std::optional<std::size_t> position;
        std::vector<ta::HighScore> after;
    };
    std::vector<Case> cases;
    {
        Case c{"a full list of better scores takes nothing", full_list(), score("new", 50), std::nullopt,
               full_list()};
        cases.push_back(c);
    }
    {
        // p3 also has 900, so the new entry takes index 3, p3 moves to 4 and p11 drops off the
        // end.
        Case c{"a tie goes before the old entry", full_list(), score("new", 900), 3, full_list()};
        c.after.insert(c.after.begin() + 3, c.entry);
        c.after.resize(12);
        cases.push_back(c);
    }
    {
        Case c{"a better score of the same player and game replaces the older one", full_list(),
               score("p5", 1050, 9, 105), 2, full_list()};
        // The old p5 is erased first, while it is still at index 5. 1050 then fits between p1
        // (1100) and p2 (1000), and the length stays twelve, so nothing drops off.
        c.after.erase(c.after.begin() + 5);
        c.after.insert(c.after.begin() + 2, c.entry);
        cases.push_back(c);
    }
    {
        // The position returned is that of the better entry already held, not nullopt, and its
        // ranking is not overwritten with 9.
        Case c{"a worse score of the same player and game changes nothing", full_list(),
               score("p5", 100, 9, 105), 5, full_list()};
        cases.push_back(c);
    }
    {
        Case c{"the same player at the place itself is replaced", full_list(), score("p5", 750, 1, 105), 5,
               full_list()};
        c.after[5] = c.entry;
        cases.push_back(c);
    }
    {
        // Player and game together identify an entry. The old p5 therefore stays, moving to index
        // 6, and p11 is pushed out.
        Case c{"the same name in another game is another entry", full_list(), score("p5", 750, 1, 999), 5,
               full_list()};
        c.after.insert(c.after.begin() + 5, c.entry);
        c.after.resize(12);
        cases.push_back(c);
    }
    {
        // Empty places hold 0 points and a tie goes before the old entry, so even a score of 0
        // gets in.
        Case c{"an empty list is filled to twelve", {}, score("first", 0), 0, std::vector<ta::HighScore>(12)};
        c.after[0] = c.entry;
        cases.push_back(c);
    }
    {
        // -1 is below the 0 of an empty place and is refused, yet the list is still padded to
        // twelve.
        Case c{"a negative score takes no empty place",
               {score("a", 5)},
               score("low", -1),
               std::nullopt,
               std::vector<ta::HighScore>(12)};
        c.after[0] = score("a", 5);
        cases.push_back(c);
    }
    {
        Case c{"a long name is cut", {}, score(std::string(40, 'n'), 10), 0, std::vector<ta::HighScore>(12)};
        c.after[0] = score(std::string(31, 'n'), 10);
        cases.push_back(c);
    }
    {
        std::vector<ta::HighScore> long_list = full_list();
        long_list.push_back(score("extra", 1));
        long_list.push_back(score("extra", 0));
        Case c{"a longer list is cut to twelve", long_list, score("new", 1250), 0, full_list()};
        c.after.insert(c.after.begin(), c.entry);
        c.after.resize(12);
        cases.push_back(c);
    }
    {
        // Here the better p0 entry ends the call before any resizing: all thirteen entries remain,
        // unlike the case above, where an insertion cuts the list.
        std::vector<ta::HighScore> long_list = full_list();
        long_list.push_back(score("extra", 1));
        Case c{"a worse score of the same player leaves a longer list as it is", long_list,
               score("p0", 5, 1, 100), 0, long_list};
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call changes c.list in place, so it must come before the comparison with c.after.
        EXPECT_EQ(ta::insert_high_score(c.list, c.entry), c.position);
        EXPECT_EQ(c.list, c.after);
    }
}

}  // namespace
