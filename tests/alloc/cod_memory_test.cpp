/*
 * Holds the parser's peak memory down on short texts that would grow enormously if each reference
 * to a string were a copy. The texts are built before counting starts, while the document is made
 * and destroyed inside the counted work, so the peak covers both the parser's working memory and
 * its result.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/cod.h"
#include "tests/alloc/allocation_counter.h"

namespace ta = tavro::assets;
namespace cod = tavro::assets::cod;

namespace {

// 100 MiB. Copying the 60,000 characters for 15,000 lines would already take 900 MB.
constexpr std::size_t kPeakLimit = 100u << 20;

std::string long_string() {
    return "S: \"" + std::string(60000, 's') + "\"\n";
}

}  // namespace

// Files of a few hundred kilobytes that copy one long string again and again
// stay small: every copy refers to the one pooled string.
TEST(CodMemory, CopiesOfALongStringShareIt) {
    struct Case {
        const char* label;
        std::string text;
    };
    std::string same_name = long_string();
    std::string many_names = long_string();
    std::string eight_slots = long_string();
    std::string filled = long_string() + "Objekt: HAUS\nNummer: 0\n";
    for (int i = 0; i < 15000; ++i) {
        same_name += "A: S\n";
        many_names += "A" + std::to_string(i) + ": S\n";
    }
    // 320,000 references in all, or over 19 GB if each held its own characters.
    for (int i = 0; i < 40000; ++i) eight_slots += "A" + std::to_string(i) + ": S,S,S,S,S,S,S,S\n";
    for (int i = 0; i < 8; ++i) filled += "F" + std::to_string(i) + ": S,S,S,S,S,S,S,S\n";
    filled += "Nummer: 1\nObjFill: 0, 10000\nEndObj\n";
    const Case cases[] = {
        {"one name on 15,000 lines", same_name},
        {"15,000 names", many_names},
        {"eight slots on 40,000 names", eight_slots},
        {"ObjFill of a record of long strings", filled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::size_t kept = 0;
        const auto stats = tavro_test::count_allocations([&] {
            const cod::Document doc = cod::parse(c.text, ta::cod_predefined_haeuser());
            kept = doc.diagnostics.size();
        });
        // No diagnostics means that the parser took the whole text, so a low peak does not come
        // from giving up early.
        EXPECT_EQ(kept, 0u);
        EXPECT_LT(stats.peak, kPeakLimit) << c.text.size() << " bytes of text";
    }
}

TEST(CodMemory, DoublingAStringStopsAtTheAppendBudget) {
    std::string text = "S: \"x\"\n";
    // Forty doublings of one character would make 2^40 characters; the single diagnostic expected
    // below marks the stop.
    for (int i = 0; i < 40; ++i) text += "S: S + S\n";
    const auto stats = tavro_test::count_allocations([&] {
        const cod::Document doc = cod::parse(text, {});
        EXPECT_EQ(doc.diagnostics.size(), 1u);
    });
    EXPECT_LT(stats.peak, kPeakLimit);
}
