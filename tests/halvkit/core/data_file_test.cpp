/*
 * Exercises a reader and editor for a line-based, TOML-like text: parsing it into tables, looking
 * up a key, quoting a string, and setting or removing the entries of one table. Parser results are
 * flattened into one line of text, so a single list of input and expected pairs covers names,
 * values, line numbers and error messages. Edits are compared byte for byte, because comments,
 * blank lines and line ends outside the changed entries must come through as they were. Quoted
 * strings are parsed again and must give back the text they were made from.
 */
#include "halvkit/core/data_file.h"

#include <gtest/gtest.h>

#include <optional>

namespace hc = halvkit::core;

namespace {

// The tables as one line of text: [name@line] key=value@line ..., strings
// as s"..." with their bytes as they are, integers as i..., booleans as b....
std::string dump(const std::vector<hc::DataTable>& tables) {
    std::string out;
    for (const hc::DataTable& t : tables) {
        // The blank goes only between tables, so no tables at all dump as "", which is what an
        // empty or comment-only input is expected to give.
        if (!out.empty()) out += ' ';
        out += "[" + t.name + "@" + std::to_string(t.line) + "]";
        for (const hc::DataEntry& e : t.entries) {
            // The key is the parsed name with its parts joined by dots, so a . b and "a.b" both
            // dump as a.b.
            out += ' ' + e.key + '=';
            // The letter before each value keeps the types apart: the string 'true' dumps as
            // s"true" and the boolean as btrue, so a value parsed as the wrong type cannot match
            // by its text alone.
            if (const auto* text = std::get_if<std::string>(&e.value)) {
                out += "s\"" + *text + "\"";
            } else if (const auto* number = std::get_if<std::int64_t>(&e.value)) {
                out += "i" + std::to_string(*number);
            } else {
                // Reached once string and integer are ruled out. std::get throws if the variant
                // holds something else, so a further value type needs its own branch above.
                out += std::get<bool>(e.value) ? "btrue" : "bfalse";
            }
            out += "@" + std::to_string(e.line);
        }
    }
    return out;
}

// The dump, or "error: " and the message.
std::string outcome(std::string_view text) {
    auto r = hc::parse_data_file(text);
    if (!r.ok()) {
        // Whatever is wrong with the text, the kind must be damaged. The check sits here so that
        // each failing case is covered without a column for it, and EXPECT lets the message still
        // be compared.
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        return "error: " + r.error().message;
    }
    return dump(r.value());
}

// One parser input and what outcome() must return for it. Both are views of string literals; a
// view built from a literal ends at its first zero byte, so an input containing one would need an
// explicit length.
struct ParseCase {
    std::string_view input;
    std::string_view expected;
};

// Some rules show only across cases. One carriage return is dropped before a line feed or at the
// end of the text; in "1\r\r\n" the other stays in the value and spoils it. Integers span the
// signed 64-bit range in both bases: 0x7FFFFFFFFFFFFFFF fits, while 0x8000000000000000 fits only
// with a minus sign. Underscores between digits are skipped, so 1__0 is 10, but one at either end
// is an error. UTF-8 is checked for the whole file, so that error carries no line number.
const ParseCase kParseCases[] = {
    // Tables, the root table, line numbers.
    {"", ""},
    {"# only a comment\n\n  \t# another\n\n", ""},
    {"a = 1\n[t]\nb = 2\n", "[@0] a=i1@1 [t@2] b=i2@3"},
    {"\n\n[t]\n\nk = 1", "[t@3] k=i1@5"},
    {"[t]\n[u]\nk = true\n", "[t@1] [u@2] k=btrue@3"},
    {"[ x . y ]\n[\"a.b\"]\n['c d']\n", "[x.y@1] [a.b@2] [c d@3]"},
    {"[t] # a comment\n", "[t@1]"},
    {"[a]\nk = 1\n[b]\nk = 2\n", "[a@1] k=i1@2 [b@3] k=i2@4"},
    // Blanks, comments, line ends, byte order mark.
    {"\ta\t=\t1\t# c\n", "[@0] a=i1@1"},
    {"a=1#c\nb =2\nc= 3 #\n", "[@0] a=i1@1 b=i2@2 c=i3@3"},
    {"a = 1\r\nb = \"x\"\r\n", "[@0] a=i1@1 b=s\"x\"@2"},
    {"a = 1\r", "[@0] a=i1@1"},
    {"a = \"x\ry\"\n", "[@0] a=s\"x\ry\"@1"},
    {"\xEF\xBB\xBFk = 'v'", "[@0] k=s\"v\"@1"},
    {"a = 1\r\r\n", "error: line 1: '1\r' is no string, integer or boolean (strings need quotes)"},
    {"a = \"\xFF\"\n", "error: the file is not UTF-8"},
    {"\xEF\xBB\xBF\xEF\xBB", "error: the file is not UTF-8"},
    // Keys.
    {"a . b = 1\n", "[@0] a.b=i1@1"},
    {"\"a.b\" = 1\n'x y'.z = 2\nA_b-9 = 3\n\"\" = 4\n", "[@0] a.b=i1@1 x y.z=i2@2 A_b-9=i3@3 =i4@4"},
    {"\"\\u00e9\" = 1\n", "[@0] \xC3\xA9=i1@1"},
    {"= 1\n", "error: line 1: a key is missing"},
    {"a. = 1\n", "error: line 1: a key is missing"},
    {".a = 1\n", "error: line 1: a key is missing"},
    {"a\n", "error: line 1: '=' is missing after 'a'"},
    {"a b = 1\n", "error: line 1: '=' is missing after 'a'"},
    {"a.\"b c\" : 1\n", "error: line 1: '=' is missing after 'a.b c'"},
    {"a = 1\na = 2\n", "error: line 2: 'a' is given twice"},
    {"[t]\na.b = 1\n\"a.b\" = 2\n", "error: line 3: 'a.b' is given twice"},
    // Headers.
    {"[[x]]\n", "error: line 1: arrays of tables are not supported"},
    {"  [[x]]\n", "error: line 1: arrays of tables are not supported"},
    {"[x\n", "error: line 1: a table header must end with ']'"},
    {"[x] y\n", "error: line 1: a table header must end with ']'"},
    {"[x]]\n", "error: line 1: a table header must end with ']'"},
    {"[]\n", "error: line 1: a key is missing"},
    {"[x]\n\n[x]\n", "error: line 3: the table [x] is given twice"},
    {"[\"x\"]\n['x']\n", "error: line 2: the table [x] is given twice"},
    // Values.
    {"a =\n", "error: line 1: a value is missing"},
    {"a =   \t\n", "error: line 1: a value is missing"},
    {"a = # c\n", "error: line 1: '' is no string, integer or boolean (strings need quotes)"},
    {"a = [1]\n", "error: line 1: arrays and inline tables are not supported"},
    {"a = {b = 1}\n", "error: line 1: arrays and inline tables are not supported"},
    {"a = \"\"\"x\"\"\"\n", "error: line 1: multi-line strings are not supported"},
    {"a = '''x'''\n", "error: line 1: multi-line strings are not supported"},
    {"a = ''\nb = \"\"\n", "[@0] a=s\"\"@1 b=s\"\"@2"},
    {"a = true\nb = false\n", "[@0] a=btrue@1 b=bfalse@2"},
    {"a = True\n", "error: line 1: 'True' is no string, integer or boolean (strings need quotes)"},
    {"a = yes\n", "error: line 1: 'yes' is no string, integer or boolean (strings need quotes)"},
    {"a = 1 2\n", "error: line 1: something follows the value of 'a'"},
    {"a = \"x\" y\n", "error: line 1: something follows the value of 'a'"},
    {"a = 'x'y\n", "error: line 1: something follows the value of 'a'"},
    // Integers.
    {"a = 1_000\nb = 0xFF\nc = -0x10\nd = +7\ne = 007\nf = 1__0\ng = 0xa_B\n",
     "[@0] a=i1000@1 b=i255@2 c=i-16@3 d=i7@4 e=i7@5 f=i10@6 g=i171@7"},
    {"a = -9223372036854775808\nb = 9223372036854775807\nc = 0x7FFFFFFFFFFFFFFF\nd = -0x8000000000000000\n",
     "[@0] a=i-9223372036854775808@1 b=i9223372036854775807@2 c=i9223372036854775807@3 "
     "d=i-9223372036854775808@4"},
    {"a = 0\nb = -0\nc = 0x0\n", "[@0] a=i0@1 b=i0@2 c=i0@3"},
    {"a = 9223372036854775808\n",
     "error: line 1: '9223372036854775808' is no string, integer or boolean (strings need quotes)"},
    {"a = -9223372036854775809\n",
     "error: line 1: '-9223372036854775809' is no string, integer or boolean (strings need quotes)"},
    {"a = 0x8000000000000000\n",
     "error: line 1: '0x8000000000000000' is no string, integer or boolean (strings need quotes)"},
    {"a = 18446744073709551616\n",
     "error: line 1: '18446744073709551616' is no string, integer or boolean (strings need quotes)"},
    {"a = 0X10\n", "error: line 1: '0X10' is no string, integer or boolean (strings need quotes)"},
    {"a = 1.5\n", "error: line 1: '1.5' is no string, integer or boolean (strings need quotes)"},
    {"a = _1\n", "error: line 1: '_1' is no string, integer or boolean (strings need quotes)"},
    {"a = 1_\n", "error: line 1: '1_' is no string, integer or boolean (strings need quotes)"},
    {"a = 0x\n", "error: line 1: '0x' is no string, integer or boolean (strings need quotes)"},
    {"a = 0x_1\n", "error: line 1: '0x_1' is no string, integer or boolean (strings need quotes)"},
    {"a = -\n", "error: line 1: '-' is no string, integer or boolean (strings need quotes)"},
    {"a = +-1\n", "error: line 1: '+-1' is no string, integer or boolean (strings need quotes)"},
    {"a = 1e3\n", "error: line 1: '1e3' is no string, integer or boolean (strings need quotes)"},
    {"a = 0xG\n", "error: line 1: '0xG' is no string, integer or boolean (strings need quotes)"},
    // Strings.
    {"a = 'C:\\dir'\n", "[@0] a=s\"C:\\dir\"@1"},
    {"a = \"C:\\dir\"\n", "error: line 1: an unknown escape \\d"},
    {"a = \"q\\\"b\\\\n\\nt\\t\"\n", "[@0] a=s\"q\"b\\n\nt\t\"@1"},
    {"a = \"\\u00e9\\U0001F600\\u0041\"\n",
     "[@0] a=s\"\xC3\xA9\xF0\x9F\x98\x80"
     "A\"@1"},
    {"a = \"\\U0010FFFF\"\n", "[@0] a=s\"\xF4\x8F\xBF\xBF\"@1"},
    {"a = \"tab\there \xC3\xA9\"\n", "[@0] a=s\"tab\there \xC3\xA9\"@1"},
    {"a = \"x # not a comment\" # a comment\n", "[@0] a=s\"x # not a comment\"@1"},
    {"a = \"x\n", "error: line 1: a string is not closed on its line (multi-line strings are not supported)"},
    {"a = \"x\\\n",
     "error: line 1: a string is not closed on its line (multi-line strings are not supported)"},
    {"a = \"x\\\"\n",
     "error: line 1: a string is not closed on its line (multi-line strings are not supported)"},
    {"a = 'x\n", "error: line 1: a string is not closed on its line (multi-line strings are not supported)"},
    {"'a = 1\n", "error: line 1: a string is not closed on its line (multi-line strings are not supported)"},
    {"a = \"\\u12\"\n", "error: line 1: an incomplete \\u escape"},
    {"a = \"\\u12", "error: line 1: an incomplete \\u escape"},
    {"a = \"\\u12G4\"\n", "error: line 1: an incomplete \\u escape"},
    {"a = \"\\U0000004\"\n", "error: line 1: an incomplete \\u escape"},
    {"a = \"\\uD800\"\n", "error: line 1: a \\u escape that is no character"},
    {"a = \"\\uDFFF\"\n", "error: line 1: a \\u escape that is no character"},
    {"a = \"\\U00110000\"\n", "error: line 1: a \\u escape that is no character"},
    {"a = \"\\UFFFFFFFF\"\n", "error: line 1: a \\u escape that is no character"},
    {"a = \"\\b\"\n", "error: line 1: an unknown escape \\b"},
    {"a = \"\\f\"\n", "error: line 1: an unknown escape \\f"},
    {"a = \"\\r\"\n", "error: line 1: an unknown escape \\r"},
    {"a = \"\\/\"\n", "error: line 1: an unknown escape \\/"},
    {"a = \"\\\xC3\xA9\"\n", "error: line 1: an unknown escape \\\xC3\xA9"},
    // The first error wins, even after good lines.
    {"a = 1\n[t]\nb = 2\nc = oops\nd = \n",
     "error: line 4: 'oops' is no string, integer or boolean (strings need quotes)"},
};

}  // namespace

TEST(DataFile, ParsesTablesOrReportsTheFirstErrorWithItsLine) {
    for (const ParseCase& c : kParseCases) {
        // The cases have no names, so the input serves as the label.
        SCOPED_TRACE(std::string(c.input));
        // EXPECT rather than ASSERT: one run then lists every case that a parser change has
        // broken.
        EXPECT_EQ(outcome(c.input), c.expected);
    }
}

// Names given twice are found in tables of any size and among any number of
// tables, whichever of the earlier names comes again, and in the next table a
// key may come again.
TEST(DataFile, FindsNamesGivenTwiceAmongManyNames) {
    for (const int count : {1, 15, 16, 17, 40}) {
        // First, middle and last name: for 40 names these are 0, 20 and 39. For one name all three
        // are 0 and the same check simply runs three times.
        for (const int again : {0, count / 2, count - 1}) {
            SCOPED_TRACE(std::to_string(count) + " names, again " + std::to_string(again));
            std::string keys = "[t]\n";
            std::string tables;
            for (int i = 0; i < count; ++i) {
                keys += "k" + std::to_string(i) + " = 1\n";
                tables += "[t" + std::to_string(i) + "]\nk = 1\n";
            }
            // The text that must pass repeats k0 in [u] and k in the numbered tables, so a parser
            // that kept its seen keys from one table to the next would fail here.
            auto distinct = hc::parse_data_file(keys + "[u]\nk0 = 2\n" + tables);
            ASSERT_TRUE(distinct.ok());
            // The two beyond count are [t] and [u]. No root table is added, since no key stands
            // before the first header.
            EXPECT_EQ(distinct.value().size(), static_cast<std::size_t>(count) + 2);
            EXPECT_EQ(distinct.value().front().entries.size(), static_cast<std::size_t>(count));
            const std::string key = "k" + std::to_string(again);
            EXPECT_EQ(outcome(keys + key + " = 2\n"),
                      "error: line " + std::to_string(count + 2) + ": '" + key + "' is given twice");
            const std::string table = "t" + std::to_string(again);
            EXPECT_EQ(outcome(tables + "[" + table + "]\n"), "error: line " + std::to_string(2 * count + 1) +
                                                                 ": the table [" + table +
                                                                 "] is given twice");
        }
    }
}

TEST(DataFile, FindLooksUpExactKeys) {
    auto r = hc::parse_data_file("[t]\nname = \"Mill\"\na.b = 3\n");
    ASSERT_TRUE(r.ok());
    // A reference into the result, so r has to stay alive for as long as t and the pointers from
    // find are used.
    const hc::DataTable& t = r.value().at(0);
    ASSERT_NE(t.find("name"), nullptr);
    EXPECT_EQ(std::get<std::string>(*t.find("name")), "Mill");
    ASSERT_NE(t.find("a.b"), nullptr);
    EXPECT_EQ(std::get<std::int64_t>(*t.find("a.b")), 3);
    // A dotted key is one flat name, not a table within a table: a.b is there, but its first part
    // alone finds nothing and gives null.
    EXPECT_EQ(t.find("a"), nullptr);
    // Upper and lower case count as different.
    EXPECT_EQ(t.find("Name"), nullptr);
}

TEST(DataFile, DataStringQuotesSoThatItReadsBack) {
    EXPECT_EQ(hc::data_string("plain"), "\"plain\"");
    EXPECT_EQ(hc::data_string("a\"b\\c\td\ne"), "\"a\\\"b\\\\c\\td\\ne\"");
    EXPECT_EQ(hc::data_string(std::string_view("\x01\x1F\x7F\r\0", 5)),
              "\"\\u0001\\u001F\\u007F\\u000D\\u0000\"");
    // Characters beyond ASCII pass through as their UTF-8 bytes, without an escape.
    EXPECT_EQ(hc::data_string("\xC3\xA9"), "\"\xC3\xA9\"");

    std::string every_byte_below_0x80;
    // Stops at 0x7F because a lone byte from 0x80 up is not valid UTF-8, and the parser would
    // refuse the whole file. The counter is an int so that the comparison with 0x80 works where
    // char is signed and ends at 127.
    for (int c = 0; c < 0x80; ++c) every_byte_below_0x80 += static_cast<char>(c);
    for (const std::string& text :
         {every_byte_below_0x80, std::string("[x]\nk = 1"), std::string("\xE2\x82\xAC")}) {
        auto r = hc::parse_data_file("k = " + hc::data_string(text));
        ASSERT_TRUE(r.ok());
        // The key stands under no header, so table 0 is the root table.
        EXPECT_EQ(std::get<std::string>(*r.value().at(0).find("k")), text);
    }
}

namespace {

// Holds what an edit of [mill] must leave alone: a byte order mark, a root key, a comment behind
// the last entry and a table after it. Both [mill] and [farm] have a cost, so an edit that matched
// keys without regard to their table would show up in [farm].
constexpr std::string_view kFile =
    "\xEF\xBB\xBF# Package rules\n"
    "title = \"Rules\"\n"
    "\n"
    "[mill]\n"
    "cost = 10   # in gold\n"
    "name = 'Mill'\n"
    "speed = 3\n"
    "# end of the mill\n"
    "\n"
    "[farm]\n"
    "cost = 5\n";

// kFile with the mill's entries replaced by `mill`.
std::string with_mill(std::string_view mill) {
    // The text round `mill` repeats kFile byte for byte, so a change to kFile has to be made here
    // too. `mill` brings its own line ends, the last one included, or the comment would join its
    // last line.
    return std::string("\xEF\xBB\xBF# Package rules\ntitle = \"Rules\"\n\n[mill]\n") + std::string(mill) +
           "# end of the mill\n\n[farm]\ncost = 5\n";
}

}  // namespace

TEST(DataFile, SetDataTable) {
    struct Case {
        const char* label;
        // The whole file before the edit. Its line ends set the style of the new lines: CR LF
        // stays CR LF, and an empty text gets plain line feeds. A lone carriage return at the very
        // end only gains its line feed and does not decide the style.
        std::string text;
        // The name as plain text, without brackets or quotes. A table that is not there is added
        // at the end, behind a blank line unless the text is empty, and its name is quoted where
        // it is not a bare key: x.y becomes ["x.y"], which stays one name. An empty name never
        // reaches the root table; it makes a table [""] even when root keys exist.
        std::string table;
        // Key and value as they are to stand in the file, so a string brings its own quotes. Keys
        // are matched by what they mean, not how they are written: 'a b' replaces "a b", and the
        // new spelling is the one kept.
        std::vector<hc::DataLine> lines;
        // Keys whose lines are deleted whole, trailing comment included. One that the table does
        // not have is passed over without an error.
        std::vector<std::string> remove;
        std::string result;                  // the new text, or the error's message
        std::optional<hc::ErrorKind> error;  // set when the call fails
    };
    const auto refused = [](hc::DataLine line, std::string message) {
        // Each of these must be exactly one key or one value; a line break inside would otherwise
        // start lines of its own in the file. The message shows the rejected text in escaped form,
        // so it stays on one line. The kind is invalid because the argument is at fault, whereas
        // damaged stands for a text that does not parse.
        return Case{"refused",          "[t]\nk = 0\n",        "t", {std::move(line)}, {},
                    std::move(message), hc::ErrorKind::invalid};
    };
    // The order of the lines matters. A new key follows the replaced line given before it: with
    // name and then size, size lands between name and speed, not at the end. With no such line,
    // new keys go after the table's last entry, or below the header of an empty table, and so
    // ahead of a closing comment.
    const Case cases[] = {
        {"replaced in place, every other byte kept",
         std::string(kFile),
         "mill",
         {{"name", "\"Windmill\""}, {"size", "2"}},
         {"cost"},
         with_mill("name = \"Windmill\"\nsize = 2\nspeed = 3\n"),
         {}},
        {"removed with their lines",
         std::string(kFile),
         "mill",
         {},
         {"speed", "name", "absent"},
         with_mill("cost = 10   # in gold\n"),
         {}},
        {"added after the table's last entry",
         std::string(kFile),
         "mill",
         {{"workers", "4"}, {"\"odd key\"", "true"}},
         {},
         with_mill("cost = 10   # in gold\nname = 'Mill'\nspeed = 3\nworkers = 4\n\"odd key\" = true\n"),
         {}},
        {"a table without entries gets them below its header",
         "[a]\n\n[b]\n",
         "a",
         {{"k", "1"}},
         {},
         "[a]\nk = 1\n\n[b]\n",
         {}},
        {"a new table in an empty file", "", "t", {{"k", "1"}}, {}, "[t]\nk = 1\n", {}},
        {"a new table after a last line without its end",
         "a = 1",
         "t",
         {{"k", "1"}},
         {},
         "a = 1\n\n[t]\nk = 1\n",
         {}},
        {"a new table at the end",
         std::string(kFile),
         "new-table_2",
         {{"k", "-3"}},
         {},
         std::string(kFile) + "\n[new-table_2]\nk = -3\n",
         {}},
        {"a new table's name quoted",
         "a = 1\n",
         "my table",
         {{"k", "1"}},
         {},
         "a = 1\n\n[\"my table\"]\nk = 1\n",
         {}},
        {"a dotted name quoted", "a = 1\n", "x.y", {}, {}, "a = 1\n\n[\"x.y\"]\n", {}},
        {"the root table's keys are never a table's",
         "k = 1\n",
         "",
         {{"k", "2"}},
         {},
         "k = 1\n\n[\"\"]\nk = 2\n",
         {}},
        {"CR LF kept",
         "[t]\r\na = 1\r\nb = 2\r\n\r\n[u]\r\n",
         "t",
         {{"a", "5"}, {"c", "6"}},
         {},
         "[t]\r\na = 5\r\nc = 6\r\nb = 2\r\n\r\n[u]\r\n",
         {}},
        {"CR LF for a new table", "a = 1\r\n", "t", {{"k", "1"}}, {}, "a = 1\r\n\r\n[t]\r\nk = 1\r\n", {}},
        {"a line feed before the new lines", "[t]\na = 1", "t", {{"b", "2"}}, {}, "[t]\na = 1\nb = 2\n", {}},
        {"a replaced last line gets its end", "[t]\r\na = 1", "t", {{"a", "2"}}, {}, "[t]\r\na = 2\r\n", {}},
        {"added before a comment at the end",
         "[t]\na = 1\n# tail",
         "t",
         {{"b", "2"}},
         {},
         "[t]\na = 1\nb = 2\n# tail",
         {}},
        {"a lone carriage return only lacks its line feed",
         "a = 1\r\n[t]\r",
         "u",
         {{"k", "1"}},
         {},
         "a = 1\r\n[t]\r\n\r\n[u]\r\nk = 1\r\n",
         {}},
        {"after a lone carriage return, CR LF",
         "[t]\r\na = 1\r",
         "t",
         {{"b", "2"}},
         {},
         "[t]\r\na = 1\r\nb = 2\r\n",
         {}},
        {"after a lone carriage return, LF",
         "[t]\na = 1\r",
         "t",
         {{"b", "2"}},
         {},
         "[t]\na = 1\r\nb = 2\n",
         {}},
        {"keys matched by their text",
         "[t]\n\"a b\" = 1\nx.y = 2\n",
         "t",
         {{"'a b'", "3"}, {"x . y", "4"}},
         {},
         "[t]\n'a b' = 3\nx . y = 4\n",
         {}},
        refused({"a\n[evil]\nb", "1"}, "not a key of a data file: \"a\\n[evil]\\nb\""),
        refused({"a = 1\nb", "1"}, "not a key of a data file: \"a = 1\\nb\""),
        refused({"a b", "1"}, "not a key of a data file: \"a b\""),
        refused({"a#", "1"}, "not a key of a data file: \"a#\""),
        refused({"", "1"}, "not a key of a data file: \"\""),
        refused({"a\r", "1"}, "not a key of a data file: \"a\\u000D\""),
        refused({"k", "1\n[evil]\nx = 2"}, "not one value of a data file: \"1\\n[evil]\\nx = 2\""),
        refused({"k", "1\r"}, "not one value of a data file: \"1\\u000D\""),
        refused({"k", "\"x\r\""}, "not one value of a data file: \"\\\"x\\u000D\\\"\""),
        refused({"k", "text"}, "not one value of a data file: \"text\""),
        refused({"k", "1 # note"}, "not one value of a data file: \"1 # note\""),
        refused({"k", "1 2"}, "not one value of a data file: \"1 2\""),
        refused({"k", " 1"}, "not one value of a data file: \" 1\""),
        refused({"k", ""}, "not one value of a data file: \"\""),
        refused({"k", "\"a\" = 2"}, "not one value of a data file: \"\\\"a\\\" = 2\""),
        {"a parse error of the input, unchanged",
         "a = 1\nb\n",
         "t",
         {{"k", "1"}},
         {},
         "line 2: '=' is missing after 'b'",
         hc::ErrorKind::damaged},
        {"a parse error of the output: a key given twice",
         "[t]\nx = 0\n",
         "t",
         {{"k", "1"}, {"k", "2"}},
         {},
         "line 4: 'k' is given twice",
         hc::ErrorKind::damaged},
    };
    for (const Case& c : cases) {
        // The refused cases all share one label, so the expected text is added to tell them apart.
        SCOPED_TRACE(std::string(c.label) + ": " + c.result);
        const auto r = hc::set_data_table(c.text, c.table, c.lines, c.remove);
        // ASSERT, because the branches below read either the value or the error, and the wrong one
        // must not be touched when outcome and expectation disagree.
        ASSERT_EQ(r.ok(), !c.error.has_value());
        if (r.ok()) {
            EXPECT_EQ(r.value(), c.result);
        } else {
            EXPECT_EQ(r.error().kind, *c.error);
            EXPECT_EQ(r.error().message, c.result);
        }
    }

    // What data_string makes is always accepted, whatever the text.
    auto r = hc::set_data_table("", "t", {{"k", hc::data_string("x\n[evil]\r\nk = 1")}}, {});
    ASSERT_TRUE(r.ok());
    auto tables = hc::parse_data_file(r.value());
    ASSERT_TRUE(tables.ok());
    // Exactly one table: the [evil] inside the string has not become a header.
    ASSERT_EQ(tables.value().size(), 1u);
    // The carriage return and line feeds come back unchanged, although the file holds them only as
    // escapes.
    EXPECT_EQ(std::get<std::string>(*tables.value()[0].find("k")), "x\n[evil]\r\nk = 1");
}
