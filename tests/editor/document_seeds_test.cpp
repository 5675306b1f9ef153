// The seed corpus of the document's fuzz target: the files the document's
// tests read. TAVRO_WRITE_FUZZ_SEEDS=1 rewrites them.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editor/document_files.h"
#include "tests/support/fuzz_seeds.h"

namespace tavro::editor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes the six seeds afresh and compares each, byte for byte, with the one kept under its name,
// so a writer whose output changes fails here until the seeds are written again.
TEST(DocumentFuzzSeeds, TheSeedsAreAsMade) {
    auto scenario = document_files::saved_sample(false);
    ASSERT_TRUE(scenario.ok()) << scenario.error().message;
    auto game = document_files::saved_sample(true);
    ASSERT_TRUE(game.ok()) << game.error().message;
    // A reference into the result, which therefore has to live until the cut copy is made. The cut
    // keeps the first half of the file, its header included, and loses the rest.
    const Bytes& own = scenario.value();
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"own_scenario", own},
        {"own_savegame", game.value()},
        {"own_cut_short", Bytes(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(own.size() / 2))},
        {"own_magic_31_bytes", document_files::short_own_file()},
        {"sample_scenario", document_files::sample_scenario()},
        {"planned_scenario", document_files::planned_scenario()},
    };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tavro_test::kept_fuzz_seed("fuzz_editor_document", name, bytes), bytes);
    }
}

}  // namespace
}  // namespace tavro::editor
