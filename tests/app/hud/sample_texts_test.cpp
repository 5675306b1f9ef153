/*
 * Checks that the sample installation's text table has real words wherever the interface looks one
 * up. interface_lookups lists ranges of lines by section, partly written out by hand and partly
 * gathered from the build menu, and the first test walks each range. The second test goes through
 * the whole table instead, including lines that no lookup names. Both share one table, loaded on
 * first use, and both use bare_key to spot lines left as placeholders.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/tutorial.h"
#include "assets/text_table.h"
#include "tests/app/sample_folders.h"
#include "ui/build_menu.h"

namespace {

namespace ta = tavro::assets;

// What a writer leaves where it names nothing: the section's name and the
// line's number, which the interface would show as they stand.
bool bare_key(const std::string& section, std::size_t line, const std::string& text) {
    return text == section + " " + std::to_string(line);
}

const ta::TextTable& sample_texts() {
    // The table is loaded once, by whichever test asks first, so a failed load is reported in that
    // test alone and later callers get the empty table. EXPECT is needed here because ASSERT can't
    // be used in a function that returns a value.
    static const ta::TextTable texts = [] {
        auto loaded = ta::TextTable::load(tavro_test::viewer::Sample::get().directory);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message);
        return loaded.ok() ? std::move(loaded).value() : ta::TextTable{};
    }();
    return texts;
}

// The lines the interface takes from the installation's texts, and where.
struct Lookup {
    std::string section;
    std::size_t first;
    std::size_t count;
    const char* reader;
};

std::vector<Lookup> interface_lookups() {
    const auto tutor_pages = static_cast<std::size_t>(tavro::app::Tutorial::last_page(4)) + 1;
    std::vector<Lookup> lookups = {
        {"WARE", 0, 1, "an empty hold's help"},
        {"WARE", 2, 57, "the goods by number"},
        {"WAREM", 2, 57, "a house's needs"},
        {"ROHST", 0, 14, "the status line's raw materials of an island"},
        {"ROHSTFELD", 0, 14, "the status line's fields"},
        {"WOHNHAUS", 0, 1, "the status line's dwellings"},
        {"LANDSCHAFT", 0, 17, "the status line's pieces of landscape"},
        {"FIGKIND", 0, 8, "soldiers by kind"},
        {"LEISTE", 0, 240, "the help of the bars and panels"},
        {"GAME", 0, 83, "the panels' labels and formats, the notes over buildings"},
        {"MELDUNG", 0, 112, "the messages"},
        {"STAEDTE", 0, 24, "names of new cities"},
        {"SHIPS", 0, 24, "names of new ships"},
        {"KAMPAGNE", 0, 30, "the campaigns' missions"},
        {"TUTOR", 0, 6 * tutor_pages, "the tutorial's pages, six lines each"},
        {"BUBBLES", 0, 128, "the tutorial's 64 bubbles, two lines each"},
        {"PLAYCOL", 0, 4, "the players by colour"},
        {"SPEECHKIND", 0, 7, "the options' kinds of spoken messages"},
        {"VIDEOKIND", 0, 3, "the options' kinds of videos"},
    };
    for (const tavro::ui::BuildCategory& category : tavro::ui::original_build_menu().categories) {
        for (const std::vector<tavro::ui::BuildButton>& row : category.rows) {
            for (const tavro::ui::BuildButton& button : row) {
                // A negative index marks a button without a name in the texts; cast to an unsigned
                // size it would become a huge line number.
                if (button.name_index >= 0)
                    lookups.push_back({category.section, static_cast<std::size_t>(button.name_index), 1,
                                       "the build menu's buttons"});
            }
        }
    }
    return lookups;
}

TEST(SampleTexts, EveryTextTheInterfaceReadsHasWordsOfItsOwn) {
    const ta::TextTable& texts = sample_texts();
    std::size_t looked_up = 0;
    for (const Lookup& lookup : interface_lookups()) {
        SCOPED_TRACE(lookup.reader);
        const std::vector<std::string>& lines = texts.section(lookup.section);
        for (std::size_t line = lookup.first; line < lookup.first + lookup.count; ++line) {
            ++looked_up;
            SCOPED_TRACE(testing::Message() << lookup.section << " line " << line);
            // Stops the whole test when a section is too short, before lines[line] would read past
            // its end; the sections after it then go unchecked.
            ASSERT_LT(line, lines.size());
            EXPECT_FALSE(lines[line].empty());
            EXPECT_FALSE(bare_key(lookup.section, line, lines[line])) << lines[line];
        }
    }
    // Guards against a list that has shrunk. The ranges written out with fixed counts give 824
    // lines, so the tutorial and the build menu together must bring at least 177 more.
    EXPECT_GT(looked_up, 1000u);
}

TEST(SampleTexts, NoLineIsItsSectionAndNumber) {
    const ta::TextTable& texts = sample_texts();
    // Without this an empty table would pass, since the loop below would have nothing to check.
    // Empty lines are accepted here, unlike in the test above.
    ASSERT_FALSE(texts.sections.empty());
    for (const auto& [section, lines] : texts.sections) {
        for (std::size_t line = 0; line < lines.size(); ++line)
            EXPECT_FALSE(bare_key(section, line, lines[line])) << section << " line " << line;
    }
}

}  // namespace
