/*
 * Tests the reader of gadget layouts, from plain text up to files on disk. Includes are expanded
 * first and the result is parsed, so include warnings come before parser diagnostics, and those
 * before warnings about single gadgets. Gadgets are kept by record number, so the list is as long
 * as the highest accepted number plus one. The tests on text take included files from a map in
 * memory that also counts the requests. The LoadGad tests write an installation into a temporary
 * folder and read it through a game directory, and the last test reads back the sample layouts.
 */
#include "assets/gadget_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/gad_writer.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

// An in-memory folder of included files that counts how often each name is asked for.
struct Tree {
    std::map<std::string, std::string> files;
    std::map<std::string, int> asked;

    // The returned function holds a pointer to this Tree, so the Tree has to outlive it. A request
    // is counted before the lookup, so missing names count too, and a name must match its key
    // exactly, case included.
    ta::IncludeFetch fetch() {
        return [this](std::string_view name) -> std::optional<std::string> {
            ++asked[std::string(name)];
            const auto found = files.find(std::string(name));
            if (found == files.end()) return std::nullopt;
            return found->second;
        };
    }
};

ta::GadgetLayout parse(const std::string& text) {
    return ta::parse_gad(text, {});
}

std::vector<std::string> no_warnings() {
    return {};
}

// A gadget record written by hand, keys as given.
std::string record(int number, const std::string& keys) {
    // The keys have to end in a newline of their own, or EndObj would run into the last of them.
    return "Objekt: GADGET\nNummer: " + std::to_string(number) + "\n" + keys + "EndObj\n";
}

struct EdgeCase {
    const char* what;
    std::string text;
    // Highest accepted record number plus one, not the number of records: 0, 1 and 5 give 6.
    std::size_t count;
    std::vector<std::string> warnings;
    // A plain function pointer, so the lambdas in the table can capture nothing; null where count
    // and warnings say it all.
    void (*check)(const ta::GadgetLayout&);
};

TEST(GadgetLayout, ReadsTheEdgesOfTheFormat) {
    const EdgeCase cases[] = {
        {"records 0, 1 and 5 leave 2 to 4 all zero and unfound",
         record(0, "Id: 7\nKind: GAD_GFX\n") + record(1, "Id: 8\nKind: GAD_GFX\n") +
             record(5, "Id: 9\nKind: GAD_FILL\n"),
         6, no_warnings(),
         [](const ta::GadgetLayout& l) {
             for (std::size_t i = 2; i <= 4; ++i) EXPECT_EQ(l.gadgets[i], ta::Gadget{}) << i;
             // The filler gadgets have id 0 as well, but a lookup passes over gadgets of kind 0,
             // so id 0 finds nothing.
             EXPECT_EQ(l.find(0), nullptr);
             EXPECT_EQ(l.index_of(9), 5u);
             EXPECT_EQ(l.find(9)->kind, 8);
         }},
        {"the lower record number wins for one id",
         record(3, "Id: 40\nKind: GAD_TEXTL\nGfxnr: 1\n") + record(1, "Id: 40\nKind: GAD_TEXTR\nGfxnr: 2\n"),
         4, no_warnings(),
         [](const ta::GadgetLayout& l) {
             // Record 3 stands first in the text, so the number decides and not the order of
             // writing.
             EXPECT_EQ(l.index_of(40), 1u);
             EXPECT_EQ(l.find(40)->graphic, 2);
         }},
        {"an unknown kind is 0 and skipped",
         record(0, "Id: 5\nKind: 12\n") + record(1, "Id: 6\nKind: -3\n") +
             record(2, "Id: 5\nKind: GAD_TEXTFL\n"),
         3,
         {"gadget 0: unknown kind 12", "gadget 1: unknown kind -3"},
         [](const ta::GadgetLayout& l) {
             EXPECT_EQ(l.gadgets[0].kind, 0);
             // Record 0 also has id 5, but its kind became 0, so the lookup goes on to record 2.
             EXPECT_EQ(l.index_of(5), 2u);
             EXPECT_EQ(l.find(6), nullptr);
         }},
        {"16-bit values are clamped",
         record(0, "Kind: GAD_GFX\nSlidoffs: 40000, -40000\nPosoffs: 32767, -32768\nSlidsize: 99999, 3\n"), 1,
         no_warnings(),
         [](const ta::GadgetLayout& l) {
             EXPECT_EQ(l.gadgets[0].slider_offset, (std::array<std::int16_t, 2>{32767, -32768}));
             EXPECT_EQ(l.gadgets[0].position_offset, (std::array<std::int16_t, 2>{32767, -32768}));
             EXPECT_EQ(l.gadgets[0].slider_size, (std::array<std::int16_t, 2>{32767, 3}));
         }},
        {"a slider takes its size from the gadget, a non-slider keeps 0",
         record(0, "Kind: GAD_FILL\nSliderflg: 1\nSize: 120, 14\n") +
             record(1, "Kind: GAD_FILL\nSize: 120, 14\n") +
             record(2, "Kind: GAD_FILL\nSliderflg: 2\nSize: 120, 14\n") +
             record(3, "Kind: GAD_FILL\nSlidverflg: 3\nSize: 50000, 9\nSlidsize: 0, 4\n") +
             record(4, "Kind: GAD_FILL\nSlidhorflg: 1\nSize: 8, -70000\n"),
         5, no_warnings(),
         [](const ta::GadgetLayout& l) {
             using Pair = std::array<std::int16_t, 2>;
             // The slider flag or either direction flag makes a slider, each judged by its lowest
             // bit: Sliderflg 2 is off, Slidverflg 3 is on. Only in a slider does an axis whose
             // Slidsize is 0 take the Size value.
             EXPECT_TRUE(l.gadgets[0].slider);
             EXPECT_EQ(l.gadgets[0].slider_size, (Pair{120, 14}));
             EXPECT_FALSE(l.gadgets[1].slider);
             EXPECT_EQ(l.gadgets[1].slider_size, (Pair{0, 0}));
             EXPECT_FALSE(l.gadgets[2].slider);
             EXPECT_EQ(l.gadgets[2].slider_size, (Pair{0, 0}));
             EXPECT_TRUE(l.gadgets[3].slider && l.gadgets[3].slider_vertical);
             // Each axis is filled on its own: Slidsize 0, 4 with Size 50000, 9 gives the clamped
             // 32767 for the first and keeps the 4.
             EXPECT_EQ(l.gadgets[3].slider_size, (Pair{32767, 4}));
             EXPECT_TRUE(l.gadgets[4].slider && l.gadgets[4].slider_horizontal);
             EXPECT_EQ(l.gadgets[4].slider_size, (Pair{8, -32768}));
         }},
        {"flags take the lowest bit, missing keys read 0",
         record(0, "Id: 1\nKind: GAD_NIX\nReiheflg: 3\nFlipflg: 2\nNodrawflg: -1\n"), 1, no_warnings(),
         [](const ta::GadgetLayout& l) {
             // Reiheflg 3 and Nodrawflg -1 have the lowest bit set, Flipflg 2 does not. Comparing
             // the whole gadget also covers the keys left out.
             ta::Gadget expected;
             expected.id = 1;
             expected.kind = 1;
             expected.row_flag = true;
             expected.no_draw = true;
             EXPECT_EQ(l.gadgets[0], expected);
         }},
        {"a highest number of 4096 or more is cut to 4095",
         record(4095, "Id: 1\nKind: GAD_GFX\n") + record(5000, "Id: 2\nKind: GAD_GFX\n"),
         4096,
         {"gadget 5000: more than 4096 gadgets, the rest is left out"},
         [](const ta::GadgetLayout& l) {
             // Number 4095 is the last one allowed; record 5000 is dropped with its contents, not
             // moved down to the end.
             EXPECT_EQ(l.index_of(1), 4095u);
             EXPECT_EQ(l.find(2), nullptr);
         }},
        {"a key written twice reads its last values, other keys and other cases are not read",
         record(0, "Id: 3\nKind: GAD_GFX\nGfxnr: 4\nGfxnr: 9\nid: 8\nGFXNR: 7\nGfx: 6\nGfxnrs: 5\n"), 1,
         no_warnings(),
         [](const ta::GadgetLayout& l) {
             // The second Gfxnr wins, 9 over 4. The keys id, GFXNR, Gfx and Gfxnrs differ from the
             // known names in case or length, so they leave the gadget untouched.
             ta::Gadget expected;
             expected.id = 3;
             expected.kind = 2;
             expected.graphic = 9;
             EXPECT_EQ(l.gadgets[0], expected);
         }},
        {"a pair written with one value reads 0 for the second, a single key its first value",
         record(0, "Kind: GAD_GFX\nPos: 12\nSize: 5, 6, 7\nId: 4, 5\nColor: 1\n"), 1, no_warnings(),
         [](const ta::GadgetLayout& l) {
             EXPECT_EQ(l.gadgets[0].position, (std::array<std::int32_t, 2>{12, 0}));
             EXPECT_EQ(l.gadgets[0].size, (std::array<std::int32_t, 2>{5, 6}));
             EXPECT_EQ(l.gadgets[0].id, 4);
             EXPECT_EQ(l.gadgets[0].colour, (std::array<std::int32_t, 2>{1, 0}));
         }},
        {"the first and the last key by name are read",
         record(0, "Kind: GAD_GFX\nAlphaflg: 1\nSlidverflg: 1\nSize: 3, 0\n"), 1, no_warnings(),
         [](const ta::GadgetLayout& l) {
             EXPECT_TRUE(l.gadgets[0].alpha_flag);
             EXPECT_TRUE(l.gadgets[0].slider_vertical && l.gadgets[0].slider);
             EXPECT_EQ(l.gadgets[0].slider_size, (std::array<std::int16_t, 2>{3, 0}));
         }},
        {"records below 0 beside others are skipped",
         record(-3, "Id: 1\nKind: GAD_GFX\n") + record(1, "Id: 2\nKind: GAD_FILL\n"), 2, no_warnings(),
         [](const ta::GadgetLayout& l) {
             // Number -3 has no place in the list, so entry 0 is an empty gap below record 1.
             EXPECT_EQ(l.gadgets[0], ta::Gadget{});
             EXPECT_EQ(l.find(1), nullptr);
             EXPECT_EQ(l.index_of(2), 1u);
         }},
        {"copies past the highest number are left out",
         record(0, "Id: 7\nKind: GAD_GFX\nGfxnr: 3\n") + "Objekt: GADGET\nNummer: 2\nObjFill: 0, 5\nEndObj\n",
         3, no_warnings(),
         [](const ta::GadgetLayout& l) {
             // ObjFill: 0, 5 in record 2 copies gadget 0 from number 2 on. The list ends at the
             // highest Nummer, 2, so one copy is kept and the others fall away; gadget 1 lies
             // before the copies and stays empty.
             EXPECT_EQ(l.gadgets[1], ta::Gadget{});
             EXPECT_EQ(l.gadgets[2], l.gadgets[0]);
             EXPECT_EQ(l.index_of(7), 0u);
         }},
        {"thousands of copies from the last number keep only the last gadget, without a warning",
         "Objekt: GADGET\nNummer: 4095\nId: 9\nKind: GAD_TEXTR\nObjFill: 4095, 3000\nEndObj\n", 4096,
         no_warnings(),
         [](const ta::GadgetLayout& l) {
             // Copies beyond 4095 neither lengthen the list nor warn, unlike a record numbered
             // 5000.
             EXPECT_EQ(l.index_of(9), 4095u);
             EXPECT_EQ(l.gadgets[4095].kind, 7);
         }},
        {"only negative numbers give no gadgets", record(-1, "Id: 1\nKind: GAD_GFX\n"), 0, no_warnings(),
         nullptr},
        {"a record without a number gives no gadgets", "Objekt: GADGET\nId: 1\nKind: GAD_GFX\nEndObj\n", 0,
         no_warnings(), nullptr},
        {"constants are the file's numeric symbols",
         "GFXWARE = 192\nBLK = GFXWARE + 8\nTITLE: \"Menu\"\nGAD_GFX: 2\n" + record(0, "Kind: GAD_GFX\n"), 1,
         no_warnings(),
         [](const ta::GadgetLayout& l) {
             // Symbols whose value is text are left out. GAD_FILL can be used as a kind name, but
             // this file does not define it, so it is no constant here; GAD_GFX is one because the
             // file writes it.
             EXPECT_EQ(l.constant("GFXWARE"), 192);
             EXPECT_EQ(l.constant("BLK"), 200);
             EXPECT_EQ(l.constant("TITLE"), std::nullopt);
             EXPECT_EQ(l.constant("GAD_GFX"), 2);
             EXPECT_EQ(l.constant("GAD_FILL"), std::nullopt);
             EXPECT_EQ(l.constant("MAXGADGET"), std::nullopt);
             EXPECT_EQ(l.constant("NOWHERE"), std::nullopt);
         }},
        {"diagnostics come before gadget warnings, with their lines",
         record(0, "Kind: 11\nId: Q\n") + "EndObj\n",
         1,
         {"line 4: undefined symbol 'Q' (treated as 0)", "line 6: EndObj without matching Objekt",
          "gadget 0: unknown kind 11"},
         nullptr},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ta::GadgetLayout layout = parse(c.text);
        EXPECT_EQ(layout.gadgets.size(), c.count);
        EXPECT_EQ(layout.warnings, c.warnings);
        if (c.check) c.check(layout);
    }
}

TEST(GadgetLayout, ReadsBackEveryKeyTheWriterWrites) {
    // The fixed seed repeats the same gadgets on each run with one standard library, so a failure
    // can be reproduced. A draw added in between shifts the values after it.
    std::mt19937 random(16);
    const auto any = [&](std::int64_t lo, std::int64_t hi) {
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(lo, hi)(random));
    };
    const auto bit = [&] { return any(0, 1) == 1; };
    for (int round = 0; round < 200; ++round) {
        ta::Gadget g;
        g.id = any(INT32_MIN, INT32_MAX);
        g.kind = static_cast<std::uint8_t>(any(0, 10));
        g.base = any(-5, 300);
        g.colour = {any(INT32_MIN, INT32_MAX), any(0, 255)};
        g.row_flag = bit();
        g.flip_flag = bit();
        g.no_select = bit();
        g.select_move = bit();
        g.menu_flag = bit();
        g.base_flag = bit();
        g.base_when_selected = bit();
        g.clip_flag = bit();
        g.no_draw = bit();
        g.raster_flag = bit();
        g.alpha_flag = bit();
        g.slider_horizontal = bit();
        g.slider_vertical = bit();
        // The reader sets slider whenever a direction flag is set, so a gadget with a direction
        // but slider false could not come back equal.
        g.slider = g.slider_horizontal || g.slider_vertical || bit();
        g.slider_offset = {static_cast<std::int16_t>(any(-32768, 32767)),
                           static_cast<std::int16_t>(any(-32768, 32767))};
        // Kept clear of 0 on both axes, since a slider with a 0 here would come back with the
        // gadget's size instead.
        g.slider_size = {static_cast<std::int16_t>(any(1, 32767)),
                         static_cast<std::int16_t>(any(-32768, -1))};
        g.position_offset = {static_cast<std::int16_t>(any(-32768, 32767)),
                             static_cast<std::int16_t>(any(-9, 9))};
        g.press_step = any(-100, 100);
        g.position = {any(-2000, 2000), any(INT32_MIN, INT32_MAX)};
        g.size = {any(0, 1000), any(0, 1000)};
        g.block = any(0, 50);
        g.graphic = any(0, 5000);
        // Stays within the accepted numbers, so no round meets the cut at 4096 and its warning.
        const int number = any(0, 4095);

        hw::CodBuilder b;
        hw::gad_gadget(b, number, g);
        const ta::GadgetLayout layout = parse(b.text);
        SCOPED_TRACE(b.text);
        ASSERT_EQ(layout.gadgets.size(), static_cast<std::size_t>(number) + 1);
        EXPECT_EQ(layout.gadgets[static_cast<std::size_t>(number)], g);
        EXPECT_TRUE(layout.warnings.empty());
    }
}

// An include line may be indented, in capitals or not, with a colon and a trailing comment, but
// the name needs both quotes. A leading # or a line that is itself a comment makes it no include.
TEST(GadgetLayout, RecognisesIncludeLines) {
    struct Case {
        const char* line;
        bool include;
    };
    const Case cases[] = {
        {"include \"part.gad\"", true},     {"INCLUDE \"part.gad\"", true},
        {"  \tInclude \"part.gad\"", true}, {"include: \"part.gad\" ; shared", true},
        {"#include \"part.gad\"", false},   {"include \"part.gad", false},
        {"include part.gad", false},        {"; include \"part.gad\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Tree tree;
        tree.files["part.gad"] = "PART = 1\n";
        const ta::GadgetLayout layout =
            ta::parse_gad("BEFORE = 2\n" + std::string(c.line) + "\n", tree.fetch());
        // A line that is no include must not even ask for the file.
        EXPECT_EQ(tree.asked.count("part.gad") == 1, c.include);
        EXPECT_EQ(layout.constant("PART").has_value(), c.include);
        EXPECT_EQ(layout.constant("BEFORE"), 2);
    }
}

TEST(GadgetLayout, CountsLinesInTheExpandedText) {
    struct Case {
        const char* what;
        std::string included;
        const char* warning;
    };
    // The include line becomes the included text and one newline.
    const Case cases[] = {
        {"text ending in a newline", "A = 1\n", "line 4: undefined symbol 'Q' (treated as 0)"},
        {"text without a last newline", "A = 1", "line 3: undefined symbol 'Q' (treated as 0)"},
        {"two lines", "A = 1\nB = 2", "line 4: undefined symbol 'Q' (treated as 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        tree.files["a.gad"] = c.included;
        const ta::GadgetLayout layout = ta::parse_gad("C = 3\ninclude \"a.gad\"\nX = Q\n", tree.fetch());
        EXPECT_EQ(layout.warnings, std::vector<std::string>{c.warning});
    }
}

TEST(ExpandIncludes, ReplacesEachIncludeLineByTheExpandedTextAndANewline) {
    struct Case {
        const char* what;
        std::string text;
        // The level the text itself is on, 0 for a main file. Includes are followed from levels 0
        // to 3 and refused on level 4, so a file on level 4 is still read.
        int depth;
        std::string expanded;
        std::vector<std::string> warnings;
    };
    // The added newlines pile up when nested: a.gad already ends in a newline and gets another,
    // which leaves one empty line after "A = 1". At the end of b.gad the newline added for b.gad
    // makes a second empty line before Z.
    const Case cases[] = {
        {"other lines pass unchanged",
         "A = 1\n#include \"a.gad\"\nB = 2",
         0,
         "A = 1\n#include \"a.gad\"\nB = 2",
         {}},
        {"the whole line goes", "X\n  include: \"a.gad\" ; parts\nY\n", 0, "X\nA = 1\n\nY\n", {}},
        {"a last line without newline", "include \"a.gad\"", 0, "A = 1\n\n", {}},
        {"a missing file drops its line",
         "X\ninclude \"gone.gad\"\nY\n",
         0,
         "X\nY\n",
         {"include not found: gone.gad"}},
        {"nested files expand in place", "include \"b.gad\"\nZ\n", 0, "B = 1\nA = 1\n\n\nZ\n", {}},
        {"lines between and after includes keep their places",
         "X\ninclude \"a.gad\"\nY\ninclude \"c.gad\"\nZ",
         0,
         "X\nA = 1\n\nY\nC = 1\nA = 1\n\nD = 2\nZ",
         {}},
        {"the fourth level still includes", "include \"a.gad\"\n", 3, "A = 1\n\n", {}},
        {"the fourth level refuses a fifth",
         "include \"b.gad\"\n",
         3,
         "B = 1\n\n",
         {"includes nested too deeply: a.gad"}},
        {"below the fourth level nothing is included",
         "X\ninclude \"a.gad\"\n",
         4,
         "X\n",
         {"includes nested too deeply: a.gad"}},
        {"a file included again gives its text and warnings again",
         "include \"r.gad\"\nX\ninclude \"r.gad\"\n",
         0,
         "R\nA = 1\n\n\nX\nR\nA = 1\n\n\n",
         {"include not found: gone.gad", "include not found: gone.gad"}},
        {"a file included at another depth expands anew",
         "include \"d.gad\"\ninclude \"e.gad\"\ninclude \"d.gad\"\n",
         2,
         "D\nA = 1\n\n\nD\n\n\nD\nA = 1\n\n\n",
         {"includes nested too deeply: a.gad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        tree.files["a.gad"] = "A = 1\n";
        tree.files["b.gad"] = "B = 1\ninclude \"a.gad\"\n";
        // Has no last newline, so the one added by the include is what keeps D = 2 and the
        // following Z apart.
        tree.files["c.gad"] = "C = 1\ninclude \"a.gad\"\nD = 2";
        tree.files["r.gad"] = "R\ninclude \"gone.gad\"\ninclude \"a.gad\"\n";
        tree.files["d.gad"] = "D\ninclude \"a.gad\"\n";
        // From level 2, d.gad lands on level 3 and may still include a.gad, but through e.gad it
        // lands on level 4 and may not. An expansion kept for reuse therefore holds only for the
        // level it was made on.
        tree.files["e.gad"] = "include \"d.gad\"\n";
        std::vector<std::string> warnings;
        EXPECT_EQ(ta::expand_includes(c.text, tree.fetch(), warnings, c.depth), c.expanded);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// A file without includes is parsed where it lies; one with includes from
// their expansion. Both read as the expanded text would.
TEST(GadgetLayout, ParsesTheExpandedText) {
    // Pos reads A and X, so the gadget's position depends on whether the includes before it were
    // really put in place.
    const std::string gadget = record(2, "Id: 7\nKind: GAD_GFX\nPos: A, X\n");
    const std::string cases[] = {
        "A = 1\nX = Q\n" + gadget,
        "include \"a.gad\"\nX = Q\n" + gadget,
        "X = Q\n" + gadget + "include \"gone.gad\"\n",
        "X = Q\n" + gadget + "include \"b.gad\"",
        "include \"c.gad\"\n" + gadget + "X = Q",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        Tree tree;
        tree.files["a.gad"] = "A = 1\n";
        tree.files["b.gad"] = "B = 1\ninclude \"a.gad\"\n";
        tree.files["c.gad"] = "C = 1\ninclude \"a.gad\"\nD = 2";
        std::vector<std::string> include_warnings;
        const std::string expanded = ta::expand_includes(text, tree.fetch(), include_warnings, 0);
        const ta::GadgetLayout layout = ta::parse_gad(text, tree.fetch());
        const ta::GadgetLayout from_expanded = ta::parse_gad(expanded, {});
        EXPECT_EQ(layout.gadgets, from_expanded.gadgets);
        EXPECT_EQ(layout.constants, from_expanded.constants);
        // Include warnings come first. Q is undefined in each text, so the comparison also covers
        // the line number in the parser's own warning.
        std::vector<std::string> warnings = include_warnings;
        warnings.insert(warnings.end(), from_expanded.warnings.begin(), from_expanded.warnings.end());
        EXPECT_EQ(layout.warnings, warnings);
        // Two empty layouts would be equal as well; this shows that the gadget was read.
        EXPECT_NE(layout.find(7), nullptr);
    }
}

TEST(GadgetLayout, FollowsIncludesFourLevelsDeep) {
    // File k defines Ck and includes file k + 1; the main file is file 0.
    for (int files = 1; files <= 6; ++files) {
        SCOPED_TRACE(files);
        Tree tree;
        const auto text = [&](int k) {
            return "C" + std::to_string(k) + " = " + std::to_string(k) + "\ninclude \"f" +
                   std::to_string(k + 1) + ".gad\"\n";
        };
        for (int k = 1; k < files; ++k) tree.files["f" + std::to_string(k) + ".gad"] = text(k);
        const ta::GadgetLayout layout = ta::parse_gad(text(0), tree.fetch());
        // The main file and four levels below it make five files; f5.gad would be a fifth level.
        const int read = std::min(files, 5);
        for (int k = 0; k < read; ++k) EXPECT_EQ(layout.constant("C" + std::to_string(k)), k) << k;
        EXPECT_EQ(layout.constant("C5"), std::nullopt);
        // The last file read asks for one more: missing, or one level too deep.
        const std::string next = "f" + std::to_string(read) + ".gad";
        // With 5 files, f5.gad is both missing and one level too deep, and it is reported as
        // missing. With 6 it exists, so the depth is reported instead.
        const std::string expected =
            files <= 5 ? "include not found: " + next : "includes nested too deeply: " + next;
        EXPECT_EQ(layout.warnings, std::vector<std::string>{expected});
    }
}

TEST(GadgetLayout, EndsSelfIncludesAndCyclesAtTheDepthLimit) {
    {
        SCOPED_TRACE("a file including itself");
        Tree tree;
        tree.files["self.gad"] = "N = N + 1\ninclude \"self.gad\"\n";
        const ta::GadgetLayout layout = ta::parse_gad("N = 0\ninclude \"self.gad\"\n", tree.fetch());
        EXPECT_EQ(layout.warnings, std::vector<std::string>{"includes nested too deeply: self.gad"});
        // The text is used on four levels but requested once, so a fetched file is kept for the
        // rest of the call.
        EXPECT_EQ(tree.asked["self.gad"], 1);
        EXPECT_EQ(layout.constant("N"), 4);  // read on four levels below the main file
    }
    {
        SCOPED_TRACE("two files including each other");
        Tree tree;
        tree.files["a.gad"] = "A = 1\ninclude \"b.gad\"\n";
        tree.files["b.gad"] = "B = 1\ninclude \"a.gad\"\n";
        // The main text is that of a.gad but was not fetched. Levels 1 to 4 are b, a, b, a, and
        // the a on level 4 is refused its b; each name is still asked for once.
        const ta::GadgetLayout layout = ta::parse_gad(tree.files["a.gad"], tree.fetch());
        EXPECT_EQ(layout.warnings, std::vector<std::string>{"includes nested too deeply: b.gad"});
        EXPECT_EQ(tree.asked["a.gad"], 1);
        EXPECT_EQ(tree.asked["b.gad"], 1);
    }
}

TEST(GadgetLayout, DropsAMissingIncludeAndReadsOn) {
    Tree tree;
    const ta::GadgetLayout layout =
        ta::parse_gad("A = 1\ninclude \"gone.gad\"\n" + record(0, "Id: 3\nKind: GAD_GFX\n"), tree.fetch());
    EXPECT_EQ(layout.warnings, std::vector<std::string>{"include not found: gone.gad"});
    EXPECT_EQ(layout.constant("A"), 1);
    ASSERT_NE(layout.find(3), nullptr);
    // With no fetch function an included name counts as missing, so the warning is the same.
    const ta::GadgetLayout without_fetch = ta::parse_gad("include \"gone.gad\"\n", {});
    EXPECT_EQ(without_fetch.warnings, std::vector<std::string>{"include not found: gone.gad"});
}

TEST(GadgetLayout, BoundsTheTextThatIncludesAdd) {
    // Comment lines add length without adding symbols, gadgets or warnings.
    const std::string comment = "; " + std::string(1000, 'x') + "\n";
    std::string big;
    while (big.size() < 600 * 1024) big += comment;
    {
        SCOPED_TRACE("two large includes pass the limit");
        // Six tenths of the limit each, so one include fits and the second takes the sum to twelve
        // tenths.
        std::string large;
        while (large.size() < ta::kMaxIncludedText * 6 / 10) large += comment;
        Tree tree;
        tree.files["big.gad"] = large;
        const ta::GadgetLayout layout =
            ta::parse_gad("BEFORE = 1\ninclude \"big.gad\"\ninclude \"big.gad\"\nAFTER = 1\n", tree.fetch());
        EXPECT_EQ(layout.warnings,
                  std::vector<std::string>{"includes too large, the rest is left out: big.gad"});
        EXPECT_EQ(layout.constant("BEFORE"), 1);
        EXPECT_EQ(layout.constant("AFTER"), std::nullopt);
    }
    {
        SCOPED_TRACE("a large main file stops at its next include");
        Tree tree;
        tree.files["small.gad"] = "SMALL = 1\n";
        const ta::GadgetLayout layout =
            ta::parse_gad(big + big + "include \"small.gad\"\nAFTER = 1\n", tree.fetch());
        EXPECT_EQ(layout.warnings,
                  std::vector<std::string>{"includes too large, the rest is left out: small.gad"});
        // The limit is noticed at the include, whose text still goes in; only what follows it in
        // the same text is left out.
        EXPECT_EQ(layout.constant("SMALL"), 1);
        EXPECT_EQ(layout.constant("AFTER"), std::nullopt);
    }
    {
        SCOPED_TRACE("a level's limit counts its own text, not that of the levels above");
        Tree tree;
        tree.files["outer.gad"] = "include \"inner.gad\"\nOUTER = 1\n";
        tree.files["inner.gad"] = "INNER = 1\n";
        const ta::GadgetLayout layout =
            ta::parse_gad(big + big + "include \"outer.gad\"\nAFTER = 1\n", tree.fetch());
        EXPECT_EQ(layout.warnings,
                  std::vector<std::string>{"includes too large, the rest is left out: outer.gad"});
        // outer.gad starts its own count, so the long main text does not keep it from including
        // inner.gad and reading on to OUTER. The main text then stops behind its include.
        EXPECT_EQ(layout.constant("INNER"), 1);
        EXPECT_EQ(layout.constant("OUTER"), 1);
        EXPECT_EQ(layout.constant("AFTER"), std::nullopt);
    }
    {
        SCOPED_TRACE("a hundred self-includes end");
        Tree tree;
        std::string self;
        // Followed one by one, a hundred lines on the main level and on each of the four below
        // would come to 100 to the fifth power, ten billion include lines, so the work has to be
        // bounded for this to end.
        for (int i = 0; i < 100; ++i) self += "include \"self.gad\"\n";
        tree.files["self.gad"] = self;
        const ta::GadgetLayout layout = ta::parse_gad(self, tree.fetch());
        EXPECT_EQ(tree.asked["self.gad"], 1);
        EXPECT_EQ(layout.warnings.size(), ta::kMaxLayoutWarnings);
        EXPECT_EQ(layout.warnings.front(), "includes nested too deeply: self.gad");
    }
    {
        SCOPED_TRACE("include lines are counted");
        Tree tree;
        tree.files["empty.gad"] = "";
        std::string many;
        // The <= makes one include line more than allowed. The file is empty, so each adds just a
        // newline, and the count of lines stops the text, not its length.
        for (std::size_t i = 0; i <= ta::kMaxIncludeLines; ++i) many += "include \"empty.gad\"\n";
        const ta::GadgetLayout layout = ta::parse_gad("BEFORE = 1\n" + many + "AFTER = 1\n", tree.fetch());
        EXPECT_EQ(tree.asked["empty.gad"], 1);
        EXPECT_EQ(layout.warnings,
                  std::vector<std::string>{"includes too large, the rest is left out: empty.gad"});
        EXPECT_EQ(layout.constant("BEFORE"), 1);
        EXPECT_EQ(layout.constant("AFTER"), std::nullopt);
    }
    {
        SCOPED_TRACE("include lines are counted inside a file included again");
        Tree tree;
        tree.files["e"] = "";
        std::string part;
        for (int i = 1; i <= 100; ++i) part += i == 56 ? "Q = Q + 1\ninclude \"e\"\n" : "include \"e\"\n";
        tree.files["p"] = part;
        std::string main = "P = 0\nQ = 0\n";
        for (int i = 0; i < 41; ++i) main += "include \"p\"\nP = P + 1\n";
        const ta::GadgetLayout layout = ta::parse_gad(main, tree.fetch());
        // 40 inclusions of 101 include lines each fit; the 41st stops at the
        // line past the limit, its 56th include.
        EXPECT_EQ(layout.constant("P"), 40);
        // 40 times 101 is 4040, the line that includes p for the 41st time makes 4041, and its
        // first 55 includes reach 4096. The 56th is one too many, but Q was raised just before it,
        // while P = P + 1 in the main text is not reached.
        EXPECT_EQ(layout.constant("Q"), 41);
        // The stop passes outwards: p ends at its include of e, then the main text at its include
        // of p, each with a warning, the inner first.
        EXPECT_EQ(layout.warnings, (std::vector<std::string>{"includes too large, the rest is left out: e",
                                                             "includes too large, the rest is left out: p"}));
    }
    {
        SCOPED_TRACE("warnings stop at the cap");
        std::string missing;
        // Each line gives one warning for its undefined symbol, 200 more than the cap in all. The
        // unknown kind behind them falls under the same cap, so it adds none.
        for (std::size_t i = 0; i < ta::kMaxLayoutWarnings + 200; ++i)
            missing += "X = Q" + std::to_string(i) + "\n";
        const ta::GadgetLayout layout = ta::parse_gad(missing + record(0, "Kind: 99\n"), {});
        EXPECT_EQ(layout.warnings.size(), ta::kMaxLayoutWarnings);
    }
}

class LoadGad : public ::testing::Test {
protected:
    tavro_test::TempFolder folder_{"load_gad"};

    ta::GameDirectory install(std::vector<std::pair<std::string, std::string>> files) {
        hw::InstallationLayout spec;
        for (auto& [path, text] : files) spec.files.emplace_back(path, hw::Bytes(text.begin(), text.end()));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns one. If opening fails, the test goes on with an empty directory.
        EXPECT_TRUE(hw::write_installation(folder_.path, spec).ok());
        auto opened = ta::GameDirectory::open(folder_.path);
        EXPECT_TRUE(opened.ok());
        return opened.ok() ? std::move(opened).value() : ta::GameDirectory{};
    }
};

TEST_F(LoadGad, FindsLayoutsAndIncludesWithoutRegardToCase) {
    const ta::GameDirectory directory =
        install({{"GadData/Main.Gad", "include \"PARTS/Shared.GAD\"\nA = 1\n"},
                 {"GadData/parts/shared.gad", "S = 2\n"}});
    // The folder, the file, the include's folder and the include's file are each asked for in
    // another case than they are written in.
    auto layout = ta::load_gad(directory, "MAIN.GAD");
    ASSERT_TRUE(layout.ok()) << layout.error().message;
    EXPECT_TRUE(layout.value().warnings.empty());
    EXPECT_EQ(layout.value().constant("A"), 1);
    EXPECT_EQ(layout.value().constant("S"), 2);
}

TEST_F(LoadGad, FailsOnlyWhenTheLayoutItselfIsMissing) {
    const ta::GameDirectory directory = install({{"GADDATA/other.gad", "A = 1\n"}});
    // A name with no file, a path that leaves the folder and an empty name end in the same
    // not_found error, which repeats the name as given. A missing include, by contrast, is only a
    // warning.
    for (const char* name : {"NONE.GAD", "../haeuser.cod", ""}) {
        SCOPED_TRACE(name);
        auto layout = ta::load_gad(directory, name);
        ASSERT_FALSE(layout.ok());
        EXPECT_EQ(layout.error().kind, halvkit::core::ErrorKind::not_found);
        EXPECT_EQ(layout.error().message, "GADDATA/" + std::string(name) + " not found");
    }
}

TEST_F(LoadGad, IncludesStayInsideTheLayoutFolder) {
    // Refused are a step up, an absolute path, leading backslashes, a .. that would end inside the
    // folder again, and a drive letter. Backslashes between folder and file are accepted as a
    // separator.
    const ta::GameDirectory directory = install({
        {"GADDATA/main.gad",
         "include \"../Haeuser.COD\"\ninclude \"/etc/passwd\"\ninclude \"\\\\GADDATA\\\\inside.gad\"\n"
         "include \"sub/../inside.gad\"\ninclude \"C:inside.gad\"\ninclude \"sub\\\\inner.gad\"\n"},
        {"GADDATA/inside.gad", "INSIDE = 1\n"},
        {"GADDATA/sub/inner.gad", "INNER = 1\n"},
    });
    auto layout = ta::load_gad(directory, "main.gad");
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layout.value().warnings,
              (std::vector<std::string>{"include not found: ../Haeuser.COD", "include not found: /etc/passwd",
                                        "include not found: \\\\GADDATA\\\\inside.gad",
                                        "include not found: sub/../inside.gad",
                                        "include not found: C:inside.gad"}));
    // inside.gad does exist in the folder, so the missing INSIDE shows that those paths were
    // refused for their form and not for lack of a file.
    EXPECT_EQ(layout.value().constant("INSIDE"), std::nullopt);
    EXPECT_EQ(layout.value().constant("INNER"), 1);
}

// Layouts read before are kept by their text: a file read again gives the
// same layout and warnings, and a change to it or to a file it includes is
// read, as is a missing include that appears.
TEST_F(LoadGad, AFileReadAgainFollowsItsTextAndItsIncludes) {
    constexpr const char* kMain = "include \"parts.gad\"\ninclude \"later.gad\"\nA = 1\n";
    const ta::GameDirectory directory =
        install({{"GADDATA/main.gad", kMain}, {"GADDATA/parts.gad", "P = 2\n"}});
    const std::filesystem::path folder = folder_.path / "GADDATA";
    // The temporary stream closes at the end of the statement, so the new text is on disk before
    // the next load.
    const auto write = [&](const char* name, const char* text) { std::ofstream(folder / name) << text; };
    const std::vector<std::string> missing = {"include not found: later.gad"};
    struct Step {
        const char* name;
        std::function<void()> change;
        std::optional<std::int32_t> a, p, later;
    };
    // Each step starts from the files the one before it left, so the order matters. Rewriting A =
    // 1 to A = 3 and P = 2 to P = 4 keeps the file's length, so the size alone could not show the
    // change.
    const Step steps[] = {
        {"first", [] {}, 1, 2, std::nullopt},
        {"again", [] {}, 1, 2, std::nullopt},
        {"the file changed",
         [&] { write("main.gad", "include \"parts.gad\"\ninclude \"later.gad\"\nA = 3\n"); }, 3, 2,
         std::nullopt},
        {"an include changed", [&] { write("parts.gad", "P = 4\n"); }, 3, 4, std::nullopt},
        {"the missing include appeared", [&] { write("later.gad", "L = 5\n"); }, 3, 4, 5},
        {"back as it was",
         [&] {
             write("main.gad", kMain);
             write("parts.gad", "P = 2\n");
             std::filesystem::remove(folder / "later.gad");
         },
         1, 2, std::nullopt},
    };
    std::optional<ta::GadgetLayout> first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto layout = ta::load_gad(directory, "main.gad");
        ASSERT_TRUE(layout.ok());
        EXPECT_EQ(layout.value().constant("A"), step.a);
        EXPECT_EQ(layout.value().constant("P"), step.p);
        EXPECT_EQ(layout.value().constant("L"), step.later);
        EXPECT_EQ(layout.value().warnings, step.later ? std::vector<std::string>{} : missing);
        if (!first) first = layout.value();
        // A is 1 in exactly the steps where all files hold their first text, so the layout has to
        // equal the first one.
        if (step.a == 1) {
            EXPECT_EQ(layout.value().constants, first->constants);
            EXPECT_EQ(layout.value().gadgets, first->gadgets);
        }
    }
}

TEST(SampleLayouts, ReadBackAsWritten) {
    tavro_test::TempFolder folder("sample_layouts");
    ASSERT_TRUE(hw::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok());
    // One mark for each name in the kind table, set as the sample gadgets are compared.
    std::vector<std::uint8_t> kinds_seen(ta::kGadgetKindNames.size());
    for (const hw::SampleLayout& sample : hw::sample_gadget_layouts()) {
        SCOPED_TRACE(sample.name);
        auto layout = ta::load_gad(directory.value(), sample.name);
        ASSERT_TRUE(layout.ok()) << layout.error().message;
        EXPECT_TRUE(layout.value().warnings.empty());
        // Takes copies, so filling in the slider size below leaves the sample as it is.
        for (auto [number, written] : sample.gadgets) {
            // A slider without a size of its own takes the gadget's.
            for (std::size_t axis = 0; axis < 2; ++axis) {
                if (written.slider && written.slider_size[axis] == 0) {
                    // The reader clamps to 16 bits and this cast does not, so the sizes of sample
                    // sliders have to lie within that range.
                    written.slider_size[axis] = static_cast<std::int16_t>(written.size[axis]);
                }
            }
            ASSERT_LT(static_cast<std::size_t>(number), layout.value().gadgets.size());
            EXPECT_EQ(layout.value().gadgets[static_cast<std::size_t>(number)], written) << number;
            kinds_seen[written.kind] = 1;
        }
        for (const auto& [name, value] : sample.constants)
            EXPECT_EQ(layout.value().constant(name), value) << name;
    }
    // Fails when a kind is in the name table but in no sample gadget, so a new kind needs a sample
    // too.
    EXPECT_EQ(std::count(kinds_seen.begin(), kinds_seen.end(), 1), static_cast<long>(kinds_seen.size()));
}

}  // namespace
