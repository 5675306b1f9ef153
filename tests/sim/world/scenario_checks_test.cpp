/*
 * Tests the checks on a scenario's describing data: language codes, marker names, texts, the
 * information block and the markers. The first three tests feed tables of good and bad strings to
 * the yes-or-no checks. The later ones call the checks that return a list of problem lines and
 * compare the whole list, so the wording, the order and the absence of further lines are all fixed
 * here. An empty list means sound input. The last test covers which text is picked when the wanted
 * language is not there.
 */
#include "sim/world/scenario_checks.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavro::sim {
namespace {

using Lines = std::vector<std::string>;

// A code has 2 to 16 bytes, starts with an ASCII letter and goes on with letters of either case,
// digits or hyphens. The limits are tested from both sides: 16 letters pass and 17 fail, "de"
// passes and "d" fails.
TEST(ScenarioChecks, LanguageCodes) {
    const std::pair<std::string, bool> cases[] = {
        {"de", true},
        {"pt-BR", true},
        {"x-klingon2", true},
        {"abcdefghijklmnop", true},  // 16 bytes
        {"d", false},
        {"", false},
        {"1de", false},
        {"-de", false},
        {"abcdefghijklmnopq", false},  // 17 bytes
        {"de_AT", false},
        {"d e", false},
        {"d\xC3\xA9", false},
    };
    for (const auto& [code, valid] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(valid_language_code(code), valid);
    }
}

// Unlike a language code, a marker name may be a single character and may hold an underscore, but
// no hyphen and no capital. 64 bytes pass and 65 fail.
TEST(ScenarioChecks, MarkerNames) {
    const std::pair<std::string, bool> cases[] = {
        {"harbour_2", true},   {"_", true},        {std::string(64, 'a'), true},
        {"", false},           {"Harbour", false}, {std::string(65, 'a'), false},
        {"north-gate", false}, {"a b", false},
    };
    for (const auto& [name, valid] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(valid_marker_name(name), valid);
    }
}

// Bad encodings sit next to the last good ones. F4 8F BF BF is U+10FFFF and passes, F4 90 80 80
// would be U+110000 and fails. C2 85 is well formed but decodes to the control U+0085, so it fails
// too, while C2 A0 passes. The text with a NUL gives its length of 3, as it would otherwise end
// after "a" and be valid.
TEST(ScenarioChecks, TextsAreWellFormedUtf8WithoutControls) {
    struct Case {
        std::string text;
        // Differs from multiline just for tab and line feed; a carriage return fails both ways.
        bool one_line;
        bool multiline;
    };
    // clang-format off
    const Case cases[] = {
        {"",                          true,  true},
        {"Plain text ~",              true,  true},
        {"a\tb",                      false, true},
        {"a\nb",                      false, true},
        {"a\rb",                      false, false},
        {std::string("a\0b", 3),      false, false},
        {"\x1F",                      false, false},
        {"\x7F",                      false, false},
        {"\xC3\xA9",                  true,  true},   // é
        {"\xF0\x9F\x98\x80",          true,  true},   // U+1F600
        {"\xC2\xA0",                  true,  true},   // the first code point after the C1 controls
        {"\xEF\xBF\xBF",              true,  true},   // U+FFFF
        {"\xF4\x8F\xBF\xBF",          true,  true},   // U+10FFFF
        {"\xC0\x80",                  false, false},  // overlong
        {"\xE0\x80\x80",              false, false},  // overlong
        {"\xF0\x80\x80\x80",          false, false},  // overlong
        {"\xED\xA0\x80",              false, false},  // a surrogate
        {"\xC2\x85",                  false, false},  // a C1 control
        {"\xC2\x80",                  false, false},
        {"\xF4\x90\x80\x80",          false, false},  // beyond U+10FFFF
        {"\x80",                      false, false},  // a stray continuation byte
        {"\xF8\x88\x80\x80\x80",      false, false},
        {"\xFF",                      false, false},
        {"\xC3",                      false, false},  // cut at the end
        {"ab\xE2\x82",                false, false},
        {"\xF0\x9F\x98",              false, false},
        {"\xC3\x28",                  false, false},  // no continuation byte
        {"\xE2\x28\xA1",              false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Printed with escapes, as many of these texts are not valid UTF-8 or hold control
        // characters.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(valid_scenario_text(c.text, false), c.one_line);
        EXPECT_EQ(valid_scenario_text(c.text, true), c.multiline);
    }
}

TEST(ScenarioChecks, SoundInformationHasNoLines) {
    ScenarioInfo info;
    // Information left at its defaults is sound: no name, author or version is required.
    EXPECT_EQ(check_scenario_info(info), Lines{});
    info.names = {{"en", "The Bay"}, {"de", "Die Bucht"}};
    // A briefing may hold line feeds and tabs; a name with a line feed is a problem, as the next
    // test shows.
    info.briefings = {{"en", "Found a town.\n\tThen trade."}};
    // This and the next two values sit exactly on their limits: 5 stars, 256 bytes of author, 64
    // bytes of version.
    info.difficulty = 5;
    info.author = std::string(256, 'a');
    info.version = std::string(64, '1');
    EXPECT_EQ(check_scenario_info(info), Lines{});
}

TEST(ScenarioChecks, EveryProblemOfTheInformationInOrder) {
    ScenarioInfo info;
    // The second and the third "de" each give a line, at their own place in the list. The bad code
    // "x" is quoted in its message, and the entries after it are still checked.
    info.names = {{"de", "A"},       {"de", "B"},          {"x", "C"},
                  {"de", "D"},       {"en", "two\nlines"}, {"fr", std::string(257, 'n')},
                  {"it", "\xC2\x85"}};
    // The tab in the second text is allowed in a briefing, so that entry yields just the line
    // about its language.
    info.briefings = {{"en", std::string(16385, 'b')}, {"en", "x\ty"}};
    // 31 more make 33 briefings, one over the limit. Their codes b100 to b130 are valid and
    // distinct and their empty texts are allowed, so they add the one line about the number, which
    // comes before the lines of single briefings.
    for (int i = 0; i < 31; ++i) {
        info.briefings.push_back({"b" + std::to_string(100 + i), ""});
    }
    info.difficulty = 6;
    info.author = "me\n";
    info.version = std::string(65, 'v');
    const Lines expected = {
        "name: language de twice",
        "name: \"x\" is no language code",
        "name: language de twice",
        "name (en): not UTF-8 or a control character",
        "name (fr): longer than 256 bytes",
        "name (it): not UTF-8 or a control character",
        "briefing: more than 32 languages",
        "briefing (en): longer than 16384 bytes",
        "briefing: language en twice",
        "more than 5 stars",
        "the author is too long, not UTF-8 or has a control character",
        "the version is too long, not UTF-8 or has a control character",
    };
    EXPECT_EQ(check_scenario_info(info), expected);
}

// Swaps the causes of the test before: here the author fails by its length and the version by a
// control character. Both causes share one message.
TEST(ScenarioChecks, AuthorAndVersionLimits) {
    ScenarioInfo info;
    info.author = std::string(257, 'a');
    info.version = "1.0\t";
    EXPECT_EQ(check_scenario_info(info),
              (Lines{"the author is too long, not UTF-8 or has a control character",
                     "the version is too long, not UTF-8 or has a control character"}));
    info.author = "\xC3\xA9mile";
    info.version = "1.0";
    EXPECT_EQ(check_scenario_info(info), Lines{});
}

// Keeps the tables below short. Kind 0 is the point, which must be one tile; the tests use kinds 1
// and 2 for areas.
ScenarioMarker marker(std::string name, std::uint8_t kind, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                      std::uint32_t h) {
    return ScenarioMarker{std::move(name), kind, x, y, w, h};
}

// An area may touch the far edges: 90 + 10 = 100 and 40 + 10 = 50 still fit, but 45 + 6 = 51 is
// outside. A width of 0 counts as outside as well. A point can get two lines, one for its size and
// one for its place, while a bad name gives its own line alone, even with a place far off the
// world.
TEST(ScenarioChecks, Markers) {
    struct Case {
        const char* what;
        ScenarioMarker marker;
        Lines lines;
    };
    // A world of 100 x 50 tiles.
    // clang-format off
    const Case cases[] = {
        {"a point",                   marker("p", 0, 99, 49, 1, 1),     {}},
        {"an area to the far corner", marker("a", 1, 90, 40, 10, 10),   {}},
        {"a point of two tiles",      marker("x", 0, 3, 3, 2, 1),       {"marker \"x\": a point is one tile"}},
        {"a wide point outside",      marker("x", 0, 99, 3, 2, 1),
                                      {"marker \"x\": a point is one tile", "marker \"x\": outside the world"}},
        {"an empty area",             marker("e", 1, 3, 3, 0, 4),       {"marker \"e\": outside the world"}},
        {"an area too tall",          marker("t", 2, 3, 45, 1, 6),      {"marker \"t\": outside the world"}},
        {"x beyond the world",        marker("b", 1, 100, 0, 1, 1),     {"marker \"b\": outside the world"}},
        // In 32 bits 10 + (2^32 - 8) would wrap to 2 and look inside.
        {"a width near 2^32",         marker("w", 1, 10, 0, 0xFFFFFFF8u, 1), {"marker \"w\": outside the world"}},
        {"a height near 2^32",        marker("h", 1, 0, 10, 1, 0xFFFFFFFFu), {"marker \"h\": outside the world"}},
        {"a bad name",                marker("Gate", 0, 999, 999, 0, 0),
                                      {"marker \"Gate\": a name is 1 to 64 lower case letters, digits and _"}},
        {"no name",                   marker("", 0, 0, 0, 1, 1),
                                      {"marker \"\": a name is 1 to 64 lower case letters, digits and _"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each marker is checked in a list of its own, so no line about a name used twice can mix
        // in.
        EXPECT_EQ(check_markers({c.marker}, 100, 50), c.lines);
    }
}

TEST(ScenarioChecks, MarkersTwiceAndTooMany) {
    // The second marker differs in kind and size, so the name alone decides. Three of one name
    // give two lines, one for each repeat.
    const std::vector<ScenarioMarker> twice = {marker("gate", 0, 1, 1, 1, 1), marker("gate", 1, 1, 1, 2, 2),
                                               marker("gate", 0, 1, 1, 1, 1)};
    EXPECT_EQ(check_markers(twice, 10, 10), (Lines{"marker \"gate\" twice", "marker \"gate\" twice"}));

    std::vector<ScenarioMarker> many;
    // The names m0 to m4096 are distinct, and sharing one tile is no problem, so the number of
    // markers is the one thing wrong.
    for (int i = 0; i < 4097; ++i) {
        many.push_back(marker("m" + std::to_string(i), 0, 0, 0, 1, 1));
    }
    EXPECT_EQ(check_markers(many, 4096, 4096), Lines{"more than 4096 markers"});
    many.pop_back();
    EXPECT_EQ(check_markers(many, 4096, 4096), Lines{});
    // In a world without tiles even a point at 0, 0 is outside, as 0 + 1 is more than 0.
    EXPECT_EQ(check_markers({marker("p", 0, 0, 0, 1, 1)}, 0, 0), Lines{"marker \"p\": outside the world"});
}

TEST(ScenarioChecks, TheTextForALanguage) {
    // English stands second here, so "Bay" for "fr" shows that English is preferred to the text at
    // the front.
    const std::vector<ScenarioText> de_en = {{"de", "Bucht"}, {"en", "Bay"}};
    // Without English, an unmatched code gets the text at the front of the list.
    const std::vector<ScenarioText> de_fr = {{"de", "Bucht"}, {"fr", "Baie"}};
    EXPECT_EQ(scenario_text(de_en, "fr"), "Bay");
    EXPECT_EQ(scenario_text(de_en, "de"), "Bucht");
    EXPECT_EQ(scenario_text(de_fr, "it"), "Bucht");
    EXPECT_EQ(scenario_text(de_fr, "fr"), "Baie");
    EXPECT_EQ(scenario_text(de_fr, "FR"), "Bucht");  // codes compare exactly
    // An empty list gives an empty text, not a failure.
    EXPECT_EQ(scenario_text({}, "en"), "");
}

}  // namespace
}  // namespace tavro::sim
