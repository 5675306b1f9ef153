/*
 * Checks the reader of the COD text format from stored bytes to finished documents. Loading
 * decodes the bytes and turns them into UTF-8; parsing runs statements that fill records, a symbol
 * table and a string pool, and notes problems as diagnostics while it goes on reading. A statement
 * can read symbols set by earlier ones, so the order of lines matters in the test texts. Values
 * hold string ids, so their text is read through the document that owns them. Later tests cover
 * blocks, records copied by ObjFill, the limits on size and depth, and copies of documents.
 */
#include "assets/cod.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"

namespace ta = tavro::assets;
namespace cod = tavro::assets::cod;
namespace hc = halvkit::core;

namespace {

// An expected value with its text written out, where a parsed value holds only the id of a string
// in its document.
struct V {
    cod::ValueType type;
    std::int32_t integer;
    double real;
    std::string text;
};

V num(std::int32_t v) {
    return {cod::ValueType::number, v, static_cast<double>(v), ""};
}
// The type is number here too. The integer is given apart from the real because the two are
// computed separately and can differ, as in 7 / 2 with 3.5 and 3.
V real(double r, std::int32_t i) {
    return {cod::ValueType::number, i, r, ""};
}
V str(std::string text) {
    return {cod::ValueType::string, 0, 0.0, std::move(text)};
}
V unset() {
    return {cod::ValueType::unset, 0, 0.0, ""};
}

// The predefined symbols are present in most tests, so names such as MAXHAUS and HAUS already have
// values before the first line.
cod::Document parse(std::string_view text) {
    return cod::parse(text, ta::cod_predefined_haeuser());
}

// Joining the line and the message lets one comparison check the number, the order, the place and
// the wording of the diagnostics.
std::vector<std::string> messages(const cod::Document& doc) {
    std::vector<std::string> out;
    for (const auto& d : doc.diagnostics) out.push_back(std::to_string(d.line) + ": " + d.message);
    return out;
}

}  // namespace

TEST(CodStorage, NegatesEveryByte) {
    // A byte b is stored as 256 - b modulo 256, so 0x01 becomes 0xFF while 0x00 and 0x80 stay as
    // they are. Doing it twice gives the byte back.
    const std::vector<std::uint8_t> stored = {0x00, 0x01, 0x80, 0xFF};
    // The length is given because the text starts with a zero byte, which would otherwise end it.
    EXPECT_EQ(ta::decode_cod(stored), std::string("\x00\xFF\x80\x01", 4));
    EXPECT_EQ(ta::decode_cod({}), "");
    const std::string text = "Objekt: HAUS\r\n\tId: 20001 ; \xE4\n";
    const auto encoded = ta::encode_cod(text);
    ASSERT_EQ(encoded.size(), text.size());
    EXPECT_EQ(encoded[0], 0x100 - 'O');
    EXPECT_EQ(ta::decode_cod(encoded), text);
}

TEST(CodStorage, LoadsAsUtf8OrPassesTheReadError) {
    const tavro_test::TempFolder temp("cod");
    const auto& dir = temp.path;
    const auto path = dir / "text.cod";
    // The single byte 0xE4 must come out as the two bytes 0xC3 0xA4, so loading converts the text
    // after decoding it.
    ASSERT_TRUE(hc::write_file(path, ta::encode_cod("K\xE4se: 1\n")).ok());
    auto loaded = ta::load_cod_utf8(path);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value(), "K\xC3\xA4se: 1\n");

    auto missing = ta::load_cod_utf8(dir / "none.cod");
    // The same file is read directly to get the error to expect, which keeps this test free of the
    // exact wording.
    auto direct = hc::read_file(dir / "none.cod");
    ASSERT_FALSE(missing.ok());
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(missing.error().kind, direct.error().kind);
    EXPECT_EQ(missing.error().message, direct.error().message);
}

TEST(CodParse, StatementsGiveFieldsAndDiagnostics) {
    struct Case {
        const char* label;
        std::string text;
        std::string field;  // of the root record
        // All values the field must have after the last line, including slots that an index
        // skipped and left unset.
        std::vector<V> values;
        bool with_equals;
        std::vector<std::string> diagnostics;
    };
    // Operators run from left to right without precedence: in the 'INT_MIN / -1' case, 0 -
    // 2147483647 - 1 is worked out first and then divided by M. An operator stays pending until
    // the next one, so 10 - 2 3 gives 8 and then 5. Integers wrap in sums and products, but
    // literals too large for them stop at 2147483647. While a statement runs, its own name still
    // reads the earlier value, so A: 3 followed by A: 1, A gives 1 and 3.
    const Case cases[] = {
        {"colon", "A: 5", "A", {num(5)}, false, {}},
        {"equals", "A = 5", "A", {num(5)}, true, {}},
        {"three values", "A: 1, 2, 3", "A", {num(1), num(2), num(3)}, false, {}},
        {"comma crosses the line end", "A: 1,\n  2\nB: 1", "A", {num(1), num(2)}, false, {}},
        {"colon crosses the line end", "A:\n\n 7", "A", {num(7)}, false, {}},
        {"nine values",
         "A: 1,2,3,4,5,6,7,8,9",
         "A",
         {num(1), num(2), num(3), num(4), num(5), num(6), num(7), num(8)},
         false,
         {"1: more than 8 values for 'A' (ignored)"}},
        {"minus is an operator", "A: -5", "A", {num(-5)}, false, {}},
        {"pending operator stays", "A: 10 - 2 3", "A", {num(5)}, false, {}},
        {"division by zero",
         "\nA: 7 / 0",
         "A",
         {num(7)},
         false,
         {"2: division by zero in 'A' (original would crash; value kept)"}},
        {"division truncates", "A: 7 / 2", "A", {real(3.5, 3)}, false, {}},
        {"hexadecimal", "A: $FF", "A", {num(255)}, false, {}},
        {"hexadecimal lower case", "A: $ff", "A", {num(255)}, false, {}},
        {"binary", "A: %101", "A", {num(5)}, false, {}},
        {"no digits", "A: $", "A", {num(0)}, false, {}},
        {"hexadecimal saturates", "A: $FFFFFFFFF", "A", {num(2147483647)}, false, {}},
        {"decimal saturates", "A: 99999999999", "A", {num(2147483647)}, false, {}},
        {"2^31 saturates", "A: 2147483648", "A", {num(2147483647)}, false, {}},
        {"real", "A: 2.75", "A", {real(2.75, 2)}, false, {}},
        {"real without fraction", "A: 5.", "A", {real(5.0, 5)}, false, {}},
        {"huge real",
         "A: 123456789012345678901.5",
         "A",
         {real(123456789012345600000.0, 2147483647)},
         false,
         {}},
        {"real long fraction", "A: 0.1234567890123456789", "A", {real(0.1234567890123456, 0)}, false, {}},
        {"C suffix", "A: 12C", "A", {num(12)}, false, {}},
        {"c suffix then operator", "A: 12c+1", "A", {num(13)}, false, {}},
        {"C starts a symbol", "CAB: 7\nA: 12CAB", "A", {num(7)}, false, {}},
        {"semicolon in a string", "A: \"x;y\" ; comment", "A", {str("x;y")}, false, {}},
        {"string spans lines", "A: \"a\nb\"\nB: 2", "B", {num(2)}, false, {}},
        {"unterminated string", "\nA: \"abc", "A", {str("abc")}, false, {"2: unterminated string literal"}},
        {"strings append", "A: \"ab\" + \"cd\"", "A", {str("abcd")}, false, {}},
        {"string keeps number",
         "A: 4, 0\n@A: \"x\"",
         "A",
         {{cod::ValueType::string, 4, 4.0, "x"}},
         false,
         {}},
        {"symbol", "A: 4\nB: A", "B", {num(4)}, false, {}},
        {"symbol slot", "A: 4, 5\nB: A[1]", "B", {num(5)}, false, {}},
        {"string symbol", "A: \"s\"\nB: 1, A", "B", {num(1), str("s")}, false, {}},
        {"undefined symbol once",
         "B: Q\nC: Q + Q\nD: Q",
         "B",
         {num(0)},
         false,
         {"1: undefined symbol 'Q' (treated as 0)"}},
        {"own new name read once",
         "A: A + A\nB: A\nC: 1, C\nD: E\nE: E + E",
         "A",
         {num(0)},
         false,
         {"1: undefined symbol 'A' (treated as 0)", "3: undefined symbol 'C' (treated as 0)",
          "4: undefined symbol 'E' (treated as 0)"}},
        {"predefined symbol", "A: MAXHAUS", "A", {num(500)}, false, {}},
        {"index on a new name", "A[2]: 9", "A", {unset(), unset(), num(9)}, false, {}},
        {"index keeps earlier values", "A: 1, 2\nA[1]: 3", "A", {num(1), num(3)}, false, {}},
        {"index above 7 is capped",
         "A[12]: 3",
         "A",
         {unset(), unset(), unset(), unset(), unset(), unset(), unset(), num(3)},
         false,
         {}},
        {"keep values", "N: 4\n@N: + 1", "N", {num(5)}, false, {}},
        {"without keep", "N: 4\nN: + 1", "N", {num(1)}, false, {}},
        {"own earlier value", "A: 3\nA: 1, A", "A", {num(1), num(3)}, false, {}},
        {"add wraps", "A: 2147483647 + 1", "A", {real(2147483648.0, INT32_MIN)}, false, {}},
        {"multiply wraps", "A: 65536 * 65536", "A", {real(4294967296.0, 0)}, false, {}},
        {"INT_MIN / -1",
         "M: 0 - 1\nA: 0 - 2147483647 - 1 / M",
         "A",
         {real(2147483648.0, INT32_MIN)},
         false,
         {}},
        {"or", "A: 12 | 3", "A", {num(15)}, false, {}},
        {"and", "A: 12 & 4", "A", {num(4)}, false, {}},
        {"NUL ends the text", std::string("A: 1\0\nA: 2", 10), "A", {num(1)}, false, {}},
        {"NUL ends a comment", std::string("A: 1 ; x\0\nA: 2", 14), "A", {num(1)}, false, {}},
        {"NUL ends a string",
         std::string("A: \"ab\0cd\"\nA: 2", 16),
         "A",
         {str("ab")},
         false,
         {"1: unterminated string literal"}},
        {"lines of a string are counted",
         "A: \"a\nb\nc\"\nB: Q",
         "B",
         {num(0)},
         false,
         {"4: undefined symbol 'Q' (treated as 0)"}},
        {"a comment runs to the line end",
         "A: 1 ; B: 2\nC: Q",
         "A",
         {num(1)},
         false,
         {"2: undefined symbol 'Q' (treated as 0)"}},
        {"underscores and other bytes before a value are skipped",
         "A: _\x80\xFF 5",
         "A",
         {num(5)},
         false,
         {}},
        {"names hold underscores and digits", "A_1: 4\nB: A_1", "B", {num(4)}, false, {}},
        {"unnamed lines", ": 5\n5\n\n; A: 9\n\"s\"\nA: 1", "A", {num(1)}, false, {}},
        {"CR LF", "A: 1,\r\n 2\r\nB: 3", "A", {num(1), num(2)}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const cod::Document doc = parse(c.text);
        // The field shows the state after the whole text, so rows that write a name twice check
        // the last write.
        const cod::Field* field = doc.root.field(c.field);
        ASSERT_NE(field, nullptr);
        // The test stops here on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(field->values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(field->values[i].type, c.values[i].type);
            EXPECT_EQ(field->values[i].integer, c.values[i].integer);
            EXPECT_DOUBLE_EQ(field->values[i].real, c.values[i].real);
            // The string id is resolved through the document; a value without text gives an empty
            // string.
            EXPECT_EQ(doc.text(field->values[i]), c.values[i].text);
        }
        EXPECT_EQ(field->with_equals, c.with_equals);
        EXPECT_EQ(messages(doc), c.diagnostics);
    }
}

TEST(CodParse, LinesNamesAndHistory) {
    // Writing A again keeps its place as the first field but moves its line to 4, and the history
    // gets one entry per statement, so it has three.
    const cod::Document doc = parse("A: 1\nB: 2\n\nA: 3, 4\n");
    ASSERT_EQ(doc.root.fields.size(), 2u);
    EXPECT_EQ(doc.root.fields[0].first, "A");
    EXPECT_EQ(doc.root.fields[0].second.line, 4);
    EXPECT_EQ(doc.root.fields[1].first, "B");
    EXPECT_EQ(doc.root.fields[1].second.line, 2);
    ASSERT_EQ(doc.root.history.size(), 3u);
    EXPECT_EQ(doc.root.history[2].first, "A");
    EXPECT_EQ(doc.root.history[2].second.size(), 2u);
    EXPECT_EQ(doc.root.integer("A", 1, -1), 4);
    // The last argument is the fallback, returned both for an index past the values and for a
    // field that does not exist.
    EXPECT_EQ(doc.root.integer("A", 2, -1), -1);
    EXPECT_EQ(doc.root.integer("Z", 0, -7), -7);
    const cod::Symbol* a = doc.symbols.find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->defined);
    EXPECT_EQ(a->count, 2u);
}

TEST(CodParse, UnnamedStatementsChangeNothing) {
    // A statement without a name before its colon or equals sign leaves no field and no
    // diagnostic, and the Objekt in the comment opens no block.
    const cod::Document doc = parse(": 5\n5\n\n   \n; Objekt: HAUS\n= 3, 4\n");
    EXPECT_TRUE(doc.root.fields.empty());
    EXPECT_TRUE(doc.root.history.empty());
    EXPECT_TRUE(doc.root.children.empty());
    EXPECT_TRUE(doc.diagnostics.empty());
}

TEST(CodParse, MinValuesFillsFromTheSymbol) {
    cod::ParseOptions options;
    // The request for 20 values is capped at the eight slots of a symbol.
    options.min_values = 20;
    // The second line writes only slot 0. Slots 1 and 2 are filled from the symbol, which still
    // holds 2 and 3, and the slots that never had a value come out unset.
    const cod::Document doc = cod::parse("A: 1, 2, 3\nA: 9", {}, options);
    const cod::Field* field = doc.root.field("A");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->values.size(), 8u);
    EXPECT_EQ(field->values[0].integer, 9);
    EXPECT_EQ(field->values[1].integer, 2);
    EXPECT_EQ(field->values[2].integer, 3);
    EXPECT_EQ(field->values[3].type, cod::ValueType::unset);
}

TEST(CodBlocks, ObjektNummerEndObj) {
    const cod::Document doc = parse(
        "Objekt: HAUS\nNummer: 3\nId: 20001\n"
        "Objekt: HAUS_PRODTYP\nInner: Nummer\nEndObj\nAfter: Nummer\nNummer: 1\nY: 1\nEndObj\n"
        "Objekt: 5\nX: 1\nEndObj\nEndObj\n");
    const auto* houses = doc.root.records("HAUS");
    ASSERT_NE(houses, nullptr);
    ASSERT_EQ(houses->size(), 2u);
    const cod::Object& house = houses->at(3);
    EXPECT_EQ(house.integer("Id", 0, 0), 20001);
    EXPECT_EQ(house.integer("After", 0, -1), 3);
    ASSERT_NE(house.records("HAUS_PRODTYP"), nullptr);
    EXPECT_EQ(house.records("HAUS_PRODTYP")->at(0).integer("Inner", 0, -1), 0);
    EXPECT_EQ(houses->count(1), 1u);
    // The highest number stays at 3 although the block went on to record 1.
    EXPECT_EQ(doc.highest_numbers.at("HAUS"), 3);
    // A number after Objekt serves as the type name of the block, in the form of its text.
    ASSERT_NE(doc.root.records("5"), nullptr);
    EXPECT_EQ(doc.root.records("5")->at(0).integer("X", 0, 0), 1);
    EXPECT_EQ(messages(doc), std::vector<std::string>{"14: EndObj without matching Objekt"});
}

TEST(CodParse, ManyNamesInOneRecordKeepOneFieldEach) {
    // Past a handful of names a record is searched through an index; it must
    // see the same fields as the plain search, also in a record ObjFill replaced.
    std::string names;
    std::string reversed;
    for (int i = 0; i < 40; ++i) {
        names += "F" + std::to_string(i) + ": " + std::to_string(i) + "\n";
        // The second record gets the same names in the opposite order. When ObjFill puts it in
        // place of the first, each name sits at another position, so an index kept from the old
        // record would find the wrong field.
        reversed = "F" + std::to_string(i) + ": " + std::to_string(i) + "\n" + reversed;
    }
    // Record 0 is filled with F3 set to 300, then replaced whole by record 1, then written again.
    // F5 must change the existing field and NEW must add one, which makes 41 fields.
    const cod::Document doc = parse("Objekt: HAUS\nNummer: 0\n" + names + "F3: 300\nNummer: 1\n" + reversed +
                                    "Nummer: 0\nObjFill: 1, 1\nF5: 500\n"
                                    "NEW: 1\nEndObj\n");
    const auto& houses = *doc.root.records("HAUS");
    const cod::Object& first = houses.at(0);
    EXPECT_EQ(first.fields.size(), 41u);
    // The 300 is gone with the replaced record; this 3 comes from record 1.
    EXPECT_EQ(first.integer("F3", 0, -1), 3);
    EXPECT_EQ(first.integer("F5", 0, -1), 500);
    EXPECT_EQ(first.fields.back().first, "NEW");
    EXPECT_EQ(houses.at(1).fields.size(), 40u);
    // Writing F5 in the copy did not reach the record it was copied from.
    EXPECT_EQ(houses.at(1).integer("F5", 0, -1), 5);
    EXPECT_EQ(first.integer("F34", 0, -1), 34);
}

TEST(CodBlocks, UnclosedBlocksAreCounted) {
    const cod::Document doc = parse("Objekt: HAUS\nObjekt: HAUS_PRODTYP\nX: 1\n");
    EXPECT_EQ(messages(doc), std::vector<std::string>{"4: 2 Objekt block(s) not closed at end of file"});
    EXPECT_EQ(doc.root.records("HAUS")->at(0).records("HAUS_PRODTYP")->at(0).integer("X", 0, 0), 1);
}

TEST(CodBlocks, NestingDeeperThanTheLimitIsDropped) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "Objekt: HAUS\nDepth: " + std::to_string(i + 1) + "\n";
    // Dropped blocks still need their EndObj to be matched. If they were not counted, six of these
    // lines would find no block, and each would be reported.
    for (int i = 0; i < 70; ++i) text += "EndObj\n";
    text += "Top: 1\n";
    const cod::Document doc = parse(text);
    EXPECT_EQ(messages(doc), std::vector<std::string>{"129: Objekt blocks nested deeper than 64 (ignored)"});
    const cod::Object* record = &doc.root;
    int depth = 0;
    // Goes down one level at a time until a record has no HAUS children, which gives the depth
    // really stored.
    while (const auto* children = record->records("HAUS")) {
        record = &children->at(0);
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    // The lines inside dropped blocks are ignored as well; otherwise Depth in the deepest kept
    // record would have been overwritten by 65 and more.
    EXPECT_EQ(record->integer("Depth", 0, 0), 64);
    EXPECT_EQ(doc.root.integer("Top", 0, 0), 1);

    // Many open blocks: no deep recursion anywhere, one diagnostic for the
    // depth and one for the blocks left open.
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "Objekt: HAUS\n";
    const cod::Document deep_doc = parse(deep);
    ASSERT_EQ(deep_doc.diagnostics.size(), 2u);
    EXPECT_EQ(deep_doc.diagnostics[1].message, "200000 Objekt block(s) not closed at end of file");
    // Copying the document and destroying both must not depend on how many blocks the text opened;
    // only 64 levels of records exist.
    cod::Document copy = deep_doc;
    EXPECT_EQ(copy.root.children.size(), 1u);
}

TEST(CodBlocks, ObjFillCopiesARecordIntoARow) {
    const std::string head =
        "Objekt: HAUS\nNummer: 3\nId: 7\nObjekt: HAUS_PRODTYP\nS: 1\nEndObj\nNummer: 10\n";
    {
        // The first value is the record to copy and the second the count; the row starts at the
        // current number, so 10 to 13 are made. Nested records are copied too.
        const cod::Document doc = parse(head + "ObjFill: 3, 4\nEndObj\n");
        const auto& houses = *doc.root.records("HAUS");
        EXPECT_EQ(houses.size(), 5u);
        for (int n : {3, 10, 11, 12, 13}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(houses.at(n).integer("Id", 0, 0), 7);
            EXPECT_EQ(houses.at(n).records("HAUS_PRODTYP")->at(0).integer("S", 0, 0), 1);
        }
        EXPECT_TRUE(doc.diagnostics.empty());
    }
    {
        // The count is cut to 10,000, which together with record 3 makes 10,001.
        const cod::Document doc = parse(head + "ObjFill: 3, 20000\nEndObj\n");
        EXPECT_EQ(doc.root.records("HAUS")->size(), 10001u);
        EXPECT_EQ(messages(doc), std::vector<std::string>{"8: ObjFill count 20000 out of range (clamped)"});
    }
    {
        // A negative count becomes zero. The size of 1 also shows that Nummer alone makes no
        // record.
        const cod::Document doc = parse(head + "ObjFill: 3, 0 - 1\nEndObj\n");
        EXPECT_EQ(doc.root.records("HAUS")->size(), 1u);
        EXPECT_EQ(messages(doc), std::vector<std::string>{"8: ObjFill count -1 out of range (clamped)"});
    }
    {
        // Record 5 does not exist, so the row is made of empty records.
        const cod::Document doc = parse(head + "ObjFill: 5, 2\nEndObj\n");
        const auto& houses = *doc.root.records("HAUS");
        EXPECT_EQ(houses.size(), 3u);
        EXPECT_TRUE(houses.at(10).fields.empty());
        EXPECT_TRUE(houses.at(11).fields.empty());
    }
    {
        // Without a count one copy is made.
        const cod::Document doc = parse(head + "ObjFill: 3\nEndObj\n");
        EXPECT_EQ(doc.root.records("HAUS")->size(), 2u);
    }
    {
        // The row includes its own source: the copy is taken before writing.
        const cod::Document doc = parse(
            "Objekt: HAUS\nNummer: 1\nId: 1\nNummer: 2\nId: 2\nNummer: 1\n"
            "ObjFill: 2, 3\nEndObj\n");
        const auto& houses = *doc.root.records("HAUS");
        for (int n : {1, 2, 3}) EXPECT_EQ(houses.at(n).integer("Id", 0, 0), 2);
    }
    {
        const cod::Document doc = parse("ObjFill: 1, 2\n");
        EXPECT_EQ(messages(doc), std::vector<std::string>{"1: ObjFill outside of an Objekt block (ignored)"});
    }
    {
        // Only two numbers are left up to the largest 32-bit integer, so the row ends there
        // instead of wrapping to negative ones.
        const cod::Document doc = parse("Objekt: HAUS\nNummer: 2147483646\nObjFill: 0, 5\nEndObj\n");
        const auto& houses = *doc.root.records("HAUS");
        EXPECT_EQ(houses.size(), 2u);
        EXPECT_EQ(houses.count(2147483646), 1u);
        EXPECT_EQ(houses.count(2147483647), 1u);
    }
}

TEST(CodBlocks, ObjFillBudgetCountsRecordsFieldsAndHistory) {
    // A record of one field written once is 3 units: 7 × 10,000 copies pass the budget.
    std::string text = "Objekt: HAUS\nNummer: 0\nId: 1\n";
    for (int i = 1; i <= 7; ++i) text += "Nummer: " + std::to_string(i * 10000) + "\nObjFill: 0, 10000\n";
    // A single copy would still fit the budget, but after the first refusal the later ones are
    // ignored too.
    text += "Nummer: 500000\nObjFill: 0, 1\nEndObj\n";
    const cod::Document doc = parse(text);
    EXPECT_EQ(
        messages(doc),
        std::vector<std::string>{
            "17: ObjFill would make more than 200000 records in this file (this and later ObjFill ignored)"});
    EXPECT_EQ(doc.root.records("HAUS")->size(), 1u + 60000u);
    EXPECT_EQ(doc.root.records("HAUS")->count(500000), 0u);

    // A record whose field was written 100 times is too big to copy 10,000 times.
    std::string heavy = "Objekt: HAUS\nNummer: 0\n";
    // The record has one field but a hundred history entries, which makes 102 units, so 10,000
    // copies would take 1,020,000.
    for (int i = 0; i < 100; ++i) heavy += "A: 1\n";
    heavy += "Nummer: 1\nObjFill: 0, 10000\nEndObj\n";
    const cod::Document heavy_doc = parse(heavy);
    ASSERT_EQ(heavy_doc.diagnostics.size(), 1u);
    EXPECT_EQ(heavy_doc.root.records("HAUS")->size(), 1u);
}

namespace {

// Every record, field and history entry of a document, in order, as text.
void describe_into(const cod::Document& doc, const cod::Object& record, const std::string& path,
                   std::string& out) {
    // The record must belong to the given document, since the string ids are looked up there.
    // Fields give their integers, texts and lines, while history entries give only a name and the
    // number of values.
    for (const auto& [name, field] : record.fields) {
        out += path + name + "=";
        for (const cod::Value& v : field.values)
            out += std::to_string(v.integer) + std::string(doc.text(v)) + ",";
        out += " line " + std::to_string(field.line) + "\n";
    }
    for (const auto& [name, values] : record.history)
        out += path + "+" + name + std::to_string(values.size()) + "\n";
    for (const auto& [type, records] : record.children) {
        for (const auto& [number, child] : records) {
            // The path grows with each level, so a nested field reads like
            // HAUS[3].HAUS_PRODTYP[0].Kind=3 and two documents can be compared as plain text.
            describe_into(doc, child, path + type + "[" + std::to_string(number) + "].", out);
        }
    }
}

std::string describe(const cod::Document& doc) {
    std::string out;
    describe_into(doc, doc.root, "", out);
    return out;
}

// Record 0 has a string and a nested record, and is copied to 1, 2 and 3. Record 2 is written
// afterwards, so the table has both untouched and changed copies.
const char* const kFilledTable =
    "Top: 1, \"top\"\nObjekt: HAUS\nNummer: 0\nId: 5\nName: \"house\"\nObjekt: HAUS_PRODTYP\nKind: 3\n"
    "EndObj\nNummer: 1\nObjFill: 0, 3\nNummer: 2\nId: 9\nEndObj\n";

}  // namespace

// A document made from another keeps its records after the other is gone,
// and takes new records of its own; so does a document that was moved from.
TEST(CodDocuments, CopiesAndMovesOutliveTheirSource) {
    const std::string expected = describe(parse(kFilledTable));
    // Makes sure that the expected text reaches into a nested record of a copy; two empty
    // descriptions would be equal as well.
    ASSERT_NE(expected.find("HAUS[3].HAUS_PRODTYP[0].Kind=3"), std::string::npos) << expected;
    struct Case {
        const char* label;
        cod::Document (*make)(cod::Document& source);
    };
    const Case cases[] = {
        {"copy", [](cod::Document& source) { return cod::Document(source); }},
        {"move", [](cod::Document& source) { return cod::Document(std::move(source)); }},
        {"copy assignment",
         [](cod::Document& source) {
             // The target already holds records, and nothing of them may be left after the
             // assignment.
             cod::Document made = parse("Old: 1\nObjekt: OLD\nX: 1\nEndObj\n");
             made = source;
             return made;
         }},
        {"move assignment",
         [](cod::Document& source) {
             cod::Document made = parse("Old: 1\nObjekt: OLD\nX: 1\nEndObj\n");
             made = std::move(source);
             return made;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The source is on the heap so that it can be destroyed before the new document is read.
        auto source = std::make_unique<cod::Document>(parse(kFilledTable));
        cod::Document made = c.make(*source);
        cod::Document& moved_from = *source;
        // What was moved from stays a document: it can be written and copied.
        moved_from.root.set_field("After").values = cod::Values();
        moved_from.root.children.clear();
        const cod::Document moved_from_copy = moved_from;
        EXPECT_NE(moved_from_copy.root.field("After"), nullptr);
        // From here on, the new document must not lean on memory that belonged to the source.
        source.reset();
        EXPECT_EQ(describe(made), expected);

        // The copy is written in two ways, through a record made by ObjFill and through a number
        // that did not exist. The document it was copied from must show neither change until the
        // copy is moved into it.
        cod::Document added = made;
        added.root.children.write().begin()->second[3].set_field("Added");
        added.root.children.write().begin()->second[7].set_field("New");
        EXPECT_EQ(describe(made), expected);
        made = std::move(added);
        EXPECT_NE(describe(made).find("HAUS[7].New="), std::string::npos);
        EXPECT_NE(describe(made).find("HAUS[3].Added="), std::string::npos);
    }
}

TEST(CodDocuments, CopyingADocumentOntoItselfKeepsIt) {
    cod::Document doc = parse(kFilledTable);
    const std::string expected = describe(doc);
    cod::Document& same = doc;
    // Both names stand for the same object, so an assignment that cleared its target first would
    // lose the records.
    doc = same;
    EXPECT_EQ(describe(doc), expected);
}

// Records copied by ObjFill are records of their own: writing one leaves the
// record it was copied from and the other copies as they were.
TEST(CodDocuments, FilledRecordsAreIndependent) {
    // Record 2 is written after the row was filled. It gets a second history entry and a nested
    // record, while 0, 1 and 3 keep what they had.
    const cod::Document doc = parse(
        "Objekt: HAUS\nNummer: 0\nId: 5\nNummer: 1\nObjFill: 0, 3\nNummer: 2\nId: 9\nObjekt: HAUS_PRODTYP\n"
        "K: 1\nEndObj\nEndObj\n");
    const auto& houses = *doc.root.records("HAUS");
    ASSERT_EQ(houses.size(), 4u);
    EXPECT_EQ(houses.at(0).integer("Id", 0, -1), 5);
    EXPECT_EQ(houses.at(1).integer("Id", 0, -1), 5);
    EXPECT_EQ(houses.at(2).integer("Id", 0, -1), 9);
    EXPECT_EQ(houses.at(2).history.size(), 2u);
    EXPECT_EQ(houses.at(3).integer("Id", 0, -1), 5);
    EXPECT_EQ(houses.at(3).history.size(), 1u);
    EXPECT_EQ(houses.at(0).records("HAUS_PRODTYP"), nullptr);
    EXPECT_EQ(houses.at(3).records("HAUS_PRODTYP"), nullptr);
    ASSERT_NE(houses.at(2).records("HAUS_PRODTYP"), nullptr);
}

// Record memory freed on one thread is used again by another, and documents
// made and dropped on different threads keep their records whole.
TEST(CodDocuments, RecordsMadeAndDroppedOnDifferentThreads) {
    const std::string text =
        "Objekt: HAUS\nNummer: 0\nId: 5\nObjekt: HAUS_PRODTYP\nK: 1\nEndObj\n"
        "Nummer: 1\nObjFill: 0, 5000\nEndObj\n";
    const std::string expected = describe(parse(text));
    ASSERT_NE(expected.find("HAUS[5000].HAUS_PRODTYP[0].K=1"), std::string::npos);
    std::unique_ptr<cod::Document> made_there;
    // The thread has ended before the document is used, so it is read and dropped on a thread that
    // did not make it.
    std::thread([&] { made_there = std::make_unique<cod::Document>(parse(text)); }).join();
    EXPECT_EQ(describe(*made_there), expected);
    made_there.reset();
    cod::Document made_here = parse(text);
    std::string described_there;
    std::thread([&] {
        const cod::Document copy = made_here;
        // The source is replaced while the copy lives, so the copy alone must keep the records. It
        // is dropped on this thread, although the parsing was done on the other.
        made_here = cod::Document{};
        described_there = describe(copy);
    }).join();
    // The join above makes the text written by the other thread ready to be read here.
    EXPECT_EQ(described_there, expected);
    EXPECT_EQ(describe(parse(text)), expected);
}

// Rows that ObjFill makes, written into and filled over in part, read back
// number by number as the copies and writes left them.
TEST(CodBlocks, RowsSplitWhereTheyAreWrittenOrFilledOver) {
    // Each ObjFill copies what its source holds at that moment, so the rows copied from 15 get 115
    // and not the 100 that 15 had at first.
    const cod::Document doc = parse(
        "Objekt: HAUS\nNummer: 0\nId: 100\n"
        "Nummer: 10\nObjFill: 0, 20\n"  // 10 ... 29 copy 0
        "Nummer: 15\nId: 115\n"         // one number of the row written
        "Nummer: 20\nObjFill: 15, 5\n"  // 20 ... 24 copy 15, inside the row
        "Nummer: 28\nId: 128\n"
        "Nummer: 9\nObjFill: 15, 3\n"   // 9 ... 11 across the row's start
        "Nummer: 29\nObjFill: 28, 1\n"  // the row's last number alone
        "EndObj\n");
    // Record 0 and the numbers 9 to 29 exist in the end, 22 in all. Numbers written or copied
    // singly are listed here, and the two loops add the rest.
    std::map<std::int32_t, std::int32_t> expected = {{0, 100}, {15, 115}, {28, 128}, {29, 128}};
    for (std::int32_t n : {9, 10, 11, 20, 21, 22, 23, 24}) expected[n] = 115;
    for (std::int32_t n : {12, 13, 14, 16, 17, 18, 19, 25, 26, 27}) expected[n] = 100;

    const cod::Records& houses = *doc.root.records("HAUS");
    std::map<std::int32_t, std::int32_t> read;
    for (const auto& [number, house] : houses) {
        // The numbers must come out strictly ascending, with no number twice where rows were
        // split.
        EXPECT_TRUE(read.empty() || number > read.rbegin()->first) << number;
        read[number] = house.integer("Id", 0, -1);
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(houses.size(), expected.size());
    // Record 15 has the copied history entry and the one of its own write; its neighbour 16 has
    // only the copied one.
    EXPECT_EQ(houses.at(15).history.size(), 2u);
    EXPECT_EQ(houses.at(16).history.size(), 1u);

    struct Look {
        std::int32_t number;
        std::int32_t lower;  // the first number at or after it; -1 for none
        std::int32_t upper;  // the first number after it
    };
    // The places are chosen around the edges: before the first number, in the gap between 0 and 9,
    // inside a row, where 115 changes back to 100 after 24, at the last number and far behind it.
    for (const Look& look : {Look{-5, 0, 0}, Look{0, 0, 9}, Look{5, 9, 9}, Look{13, 13, 14}, Look{24, 24, 25},
                             Look{29, 29, -1}, Look{2147483647, -1, -1}}) {
        SCOPED_TRACE(look.number);
        const auto lower = houses.lower_bound(look.number);
        const auto upper = houses.upper_bound(look.number);
        EXPECT_EQ(lower == houses.end() ? -1 : lower->first, look.lower);
        EXPECT_EQ(upper == houses.end() ? -1 : upper->first, look.upper);
        EXPECT_EQ(houses.count(look.number), expected.count(look.number));
    }
    // Number 8 lies in the gap just before the first row, and reading it must not create a record.
    EXPECT_THROW((void)houses.at(8), std::out_of_range);
}

TEST(CodLimits, DiagnosticsStopAfterAThousand) {
    std::string text;
    // Every line names another undefined symbol, since a repeated name would be reported only
    // once.
    for (int i = 0; i < 1500; ++i) text += "A: U" + std::to_string(i) + "\n";
    const cod::Document doc = parse(text);
    ASSERT_EQ(doc.diagnostics.size(), 1001u);
    EXPECT_EQ(doc.diagnostics[999].message, "undefined symbol 'U999' (treated as 0)");
    EXPECT_EQ(doc.diagnostics[1000].message, "more problems follow, they are not listed");
    EXPECT_EQ(doc.diagnostics[1000].line, 1001u);
}

TEST(CodStrings, AreKeptWholeAndShared) {
    // Every byte of a long literal is kept, and references share its bytes.
    const std::string long_text(70000, 'x');
    // The text is longer than a 16-bit length could count. Plain references in A and B take over
    // the id of the string in S, while C gets a string of its own.
    const cod::Document doc = parse("S: \"" + long_text + "\"\nA: S\nB: 1, S\nC: S + \"!\"\n");
    EXPECT_TRUE(doc.diagnostics.empty());
    EXPECT_EQ(doc.text(doc.root.field("S")->values[0]), long_text);
    EXPECT_EQ(doc.text(doc.root.field("A")->values[0]), long_text);
    EXPECT_EQ(doc.root.field("A")->values[0].text, doc.root.field("S")->values[0].text);
    EXPECT_EQ(doc.root.field("B")->values[1].text, doc.root.field("S")->values[0].text);
    EXPECT_EQ(doc.text(doc.root.field("C")->values[0]), long_text + "!");
    EXPECT_EQ(doc.text(doc.root.history[0].second[0]), long_text);

    // A copy of the document carries its strings along.
    const cod::Document copy = doc;
    // The id is looked up in the copy's own pool, so the joined string must be found there too.
    EXPECT_EQ(copy.text(copy.root.field("C")->values[0]), long_text + "!");
}

TEST(CodStrings, AppendsStopAtTheBudget) {
    // Doubling a string on every line would reach 2^40 bytes.
    std::string text = "S: \"x\"\n";
    for (int i = 0; i < 40; ++i) text += "@S: S + S\n";
    text += "T: \"a\" + \"b\"\n";
    const cod::Document doc = parse(text);
    EXPECT_EQ(messages(doc),
              std::vector<std::string>{
                  "25: strings of this file take more than 16777216 bytes (later ones left empty)"});
    // 2^24 bytes is the last doubling that fits beside the shorter ones made before it.
    EXPECT_EQ(doc.text(doc.root.history[23].second[0]).size(), std::size_t{1} << 23);
    // The value keeps the type string when its text is left empty. The short join for T comes
    // after the limit was passed and is left empty as well.
    EXPECT_EQ(doc.root.field("S")->values[0].type, cod::ValueType::string);
    EXPECT_TRUE(doc.text(doc.root.field("S")->values[0]).empty());
    EXPECT_TRUE(doc.text(doc.root.field("T")->values[0]).empty());
}

TEST(CodStrings, JoinedStringsAreMadeWhenViewed) {
    struct Case {
        const char* label;
        std::string text;
        std::string field;
        std::string expected;
    };
    // Each line joins one more part onto the string before it, which is read
    // again by name on the next line.
    std::string chain = "S: \"a\"\n";
    std::string chained = "a";
    // The final string is made of 3,001 parts joined one after the other, so viewing it must cope
    // with a long chain of joins.
    for (int i = 0; i < 3000; ++i) {
        chain += "@S: S + \"" + std::to_string(i % 10) + "\"\n";
        chained += std::to_string(i % 10);
    }
    const Case cases[] = {
        {"literal onto literal", "A: \"ab\" + \"cd\"\n", "A", "abcd"},
        {"symbol onto literal", "S: \"xy\"\nA: \"<\" + S + \">\"\n", "A", "<xy>"},
        {"a string onto itself", "S: \"ab\"\n@S: S + S\n@S: S + S\n", "S", "abababab"},
        {"empty parts", "S: \"\"\nA: S + \"q\" + S\n", "A", "q"},
        {"three thousand lines", chain, "S", chained},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const cod::Document doc = parse(c.text);
        EXPECT_TRUE(doc.diagnostics.empty());
        const cod::Value& value = doc.root.field(c.field)->values[0];
        // The length is known before the bytes are put together, so this check comes before the
        // first view.
        EXPECT_EQ(doc.strings.length(value.text), c.expected.size());
        // A copy made before the first view makes the bytes itself.
        const cod::Document copy = doc;
        EXPECT_EQ(doc.text(value), c.expected);
        // Two views must point to the same bytes, so a view taken earlier is not left behind by a
        // later one.
        EXPECT_EQ(doc.text(value).data(), doc.text(value).data());
        EXPECT_EQ(copy.text(copy.root.field(c.field)->values[0]), c.expected);
    }
}

TEST(CodStrings, EveryStageOfAGrowingStringKeepsItsBytes) {
    std::string text = "S: \"x\"\n";
    for (int i = 0; i < 12; ++i) text += "@S: S + S + \"" + std::to_string(i % 10) + "\"\n";
    const cod::Document doc = parse(text);
    ASSERT_EQ(doc.root.history.size(), 13u);
    // From the longest down, so each stage is made without the ones before it.
    std::string expected[13];
    expected[0] = "x";
    // Each stage is twice the one before plus one digit, so the lengths run 1, 3, 7 and so on up
    // to 8191.
    for (int i = 0; i < 12; ++i) expected[i + 1] = expected[i] + expected[i] + std::to_string(i % 10);
    for (int i = 12; i >= 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.text(doc.root.history[static_cast<std::size_t>(i)].second[0]), expected[i]);
    }
}

TEST(CodStrings, PoolGivesOutIdsAndViews) {
    cod::StringPool pool;
    // Id 0 is the empty string, which the joins below rely on.
    EXPECT_EQ(pool.add(""), 0u);
    const cod::StringId a = pool.add("left");
    const cod::StringId b = pool.add("right");
    const cod::StringId ab = pool.concat(a, b);
    const cod::StringId abc = pool.concat(ab, std::string_view("!"));
    // Joining with an empty string gives back the id of the other part instead of making a new
    // string.
    EXPECT_EQ(pool.concat(a, cod::StringId{0}), a);
    EXPECT_EQ(pool.concat(cod::StringId{0}, b), b);
    EXPECT_EQ(pool.concat(a, std::string_view()), a);
    EXPECT_EQ(pool.length(abc), 10u);
    // The longest string is viewed first, and its parts must still give their own text afterwards.
    EXPECT_EQ(pool.view(abc), "leftright!");
    EXPECT_EQ(pool.view(ab), "leftright");
    EXPECT_EQ(pool.view(a), "left");
    // An id that the pool never gave out reads as an empty string of length 0.
    EXPECT_TRUE(pool.view(pool.size()).empty());
    EXPECT_EQ(pool.length(pool.size() + 5), 0u);

    cod::StringPool assigned;
    // Ids stay valid in a pool that was assigned or moved, as documents rely on when they are
    // copied.
    assigned = pool;
    EXPECT_EQ(assigned.view(abc), "leftright!");
    cod::StringPool moved(std::move(assigned));
    EXPECT_EQ(moved.view(abc), "leftright!");
}

TEST(CodSymbols, SymbolTableOperations) {
    cod::SymbolTable table;
    EXPECT_EQ(table.find("A"), nullptr);
    cod::Symbol& created = table.get_or_create("A");
    EXPECT_FALSE(created.defined);
    EXPECT_EQ(created.count, 0u);
    // Asking again must return the same symbol, so the reference can be used below to watch the
    // definition.
    EXPECT_EQ(&table.get_or_create("A"), &created);
    table.define("A", 42, 3);
    EXPECT_TRUE(created.defined);
    EXPECT_EQ(created.slots[3].type, cod::ValueType::number);
    EXPECT_EQ(created.slots[3].integer, 42);
    EXPECT_EQ(created.slots[3].real, 42.0);
    // Slot 8 is one past the last of the eight. The symbol counts as defined, but no slot gets the
    // value.
    table.define("B", 1, 8);
    EXPECT_TRUE(table.find("B")->defined);
    EXPECT_EQ(table.find("B")->slots[0].type, cod::ValueType::unset);
    EXPECT_EQ(table.find("a"), nullptr);
}

// A file that writes a predefined symbol changes it for its own document
// only: the next file read with the shared table sees the predefined value.
TEST(CodSymbols, WritingAPredefinedSymbolLeavesTheSharedTable) {
    // Reading HAUS gives the file's own 7, and the untouched MAXHAUS still gives the predefined
    // 500.
    const cod::Document first = cod::parse("HAUS: 7\nA: HAUS\nB: MAXHAUS", ta::cod_haeuser_symbols());
    EXPECT_EQ(first.root.integer("A", 0, -1), 7);
    EXPECT_EQ(first.root.integer("B", 0, -1), 500);
    ASSERT_NE(first.symbols.find("HAUS"), nullptr);
    EXPECT_EQ(first.symbols.find("HAUS")->slots[0].integer, 7);
    EXPECT_EQ(first.symbols.find("HAUS")->count, 1u);
    const cod::Document copy = first;
    EXPECT_EQ(copy.symbols.find("HAUS")->slots[0].integer, 7);
    // The same table is used again, and HAUS is back at 1. Its count of 0 tells that this file
    // wrote no value to it.
    const cod::Document second = cod::parse("A: HAUS", ta::cod_haeuser_symbols());
    EXPECT_EQ(second.root.integer("A", 0, -1), 1);
    EXPECT_EQ(second.symbols.find("HAUS")->count, 0u);
}

TEST(CodSymbols, PredefinedTables) {
    EXPECT_EQ(ta::cod_predefined_haeuser().size(), 398u);
    EXPECT_EQ(ta::cod_predefined_figuren().size(), 287u);
    struct Spot {
        const char* name;
        std::int32_t haeuser;  // -1: not in that table
        std::int32_t figuren;
    };
    // Names in both tables must agree with both numbers, and a -1 checks that a name does not leak
    // from one table into the other.
    const Spot spots[] = {
        {"HAUS", 1, -1},
        {"BAUINFRA", 7, -1},
        {"MAXHAUS", 500, -1},
        {"NORUINE", 255, -1},
        {"RUINE_MARKT", 14, -1},
        {"UNUSED", 0, 0},
        {"MEER", 19, -1},
        {"HAFEN", 36, -1},
        {"HANDWERK", 1, -1},
        {"WOHNUNG", 13, -1},
        {"pMAUER", 32, -1},
        {"NOWARE", 0, 0},
        {"STOFFE", 19, 19},
        {"NAHRUNG", 14, 14},
        {"SCHATZ", 58, 58},
        {"SOLDAT1", 1, 1},
        {"TRAEGER", 80, 80},
        {"FAHNEKONTOR1", 60, 60},
        {"SCHILD", 118, 118},
        {"WAV_NIX", 0, 0},
        {"WAV_SHIPMOVE4", 91, 91},
        {"INFRA_STUFE_1A", 15, -1},
        {"INFRA_STUFE_5B", 32, -1},
        {"RADIUS_MARKT", 16, -1},
        {"MAXPRODCNT", 15, -1},
        {"FIGUR", -1, 1},
        {"NOOBJEKT", -1, 65535},
        {"MAXFIGUR", -1, 119},
        {"FIGTYP_KANONIER", -1, 4},
        {"FORM_QUAD", -1, 2},
        {"TIMENEVER", 0, 0},
    };
    const cod::Document haeuser = cod::parse("", ta::cod_predefined_haeuser());
    const cod::Document figuren = cod::parse("", ta::cod_predefined_figuren());
    // The same lists made into tables once.
    const cod::Document haeuser_table = cod::parse("", ta::cod_haeuser_symbols());
    const cod::Document figuren_table = cod::parse("", ta::cod_figuren_symbols());
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.name);
        // Each name is looked up in four documents: two built from the lists and two from the
        // ready tables. Both ways must give the same symbols.
        const std::pair<const cod::Document*, std::int32_t> checks[] = {{&haeuser, s.haeuser},
                                                                        {&figuren, s.figuren},
                                                                        {&haeuser_table, s.haeuser},
                                                                        {&figuren_table, s.figuren}};
        for (const auto& [doc, expected] : checks) {
            const cod::Symbol* symbol = doc->symbols.find(s.name);
            if (expected < 0) {
                EXPECT_EQ(symbol, nullptr);
                continue;
            }
            ASSERT_NE(symbol, nullptr);
            EXPECT_TRUE(symbol->defined);
            EXPECT_EQ(symbol->slots[0].integer, expected);
            // A predefined symbol has its value in slot 0 but a count of 0, unlike one written by
            // a file.
            EXPECT_EQ(symbol->count, 0u);
        }
    }
    // These places fix the order of the lists, which the lookups by name above would not notice.
    EXPECT_EQ(ta::cod_predefined_haeuser()[0].name, "HAUS");
    EXPECT_EQ(ta::cod_predefined_haeuser().back().name, "MAXPRODCNT");
    EXPECT_EQ(ta::cod_predefined_figuren()[14].name, "UNUSED");
    EXPECT_EQ(ta::cod_predefined_figuren()[14 + 119].name, "NOWARE");
    EXPECT_EQ(ta::cod_predefined_figuren().back().name, "FORM_QUAD");
}
