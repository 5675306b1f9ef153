/*
 * Checks how find_endless_file chooses a scenario file in the Szenes folder from two digits and a
 * stem. The usual stem is Endlosspiel; failing that, a stem is learned from another endless game
 * in the folder. Each test has an installation of its own and looks at the path, the name or the
 * error that comes back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/generation/new_game.h"
#include "tests/sim/generation/generator_fixture.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace tavro::sim::endless_files_test {
namespace {

namespace gf = generator_fixture;

// A scenario file with the mission number (none when absent).
std::vector<std::uint8_t> scenario(std::optional<std::uint32_t> mission = 1) {
    halvwrite::ChunkFileWriter writer;
    if (mission) {
        const std::uint32_t m = *mission;
        // Only the lowest byte of the number is written, which is enough for the missions 0 and 1
        // used here; 256 would be stored as 0.
        writer.add("SZENE_MISSNR", std::vector<std::uint8_t>{static_cast<std::uint8_t>(m), 0, 0, 0});
    }
    writer.add("NAME", std::vector<std::uint8_t>{'x'});
    return writer.bytes;
}

// Turns success and failure into one text, so a failed lookup shows its message in the comparison
// and value() is not called on an error.
std::string found_file(const halvkit::core::Result<EndlessFile>& found) {
    return found.ok() ? found.value().path.filename().string() : "error: " + found.error().message;
}

TEST(FindEndlessFile, TakesTheUsualNameWhateverElseTheFolderHolds) {
    gf::Installation in;
    in.put("Szenes/Endlosspiel12.szs", scenario());
    in.put("Szenes/Partie12.szs", scenario());
    in.put("Szenes/Aaa12.szs", {1, 2, 3});
    // The arguments 1 and 2 become the digits "12" of the file name.
    const auto found = find_endless_file(in.directory, 1, 2, false);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(found.value().path.filename(), "Endlosspiel12.szs");
    EXPECT_EQ(found.value().name, "Endlosspiel");
}

// Partie00.szs holds mission 1 and so supplies the stem "Partie", to which the wanted digits are
// added. The match ignores case: the path keeps the spelling on disk, PARTIE12.SZS, while the name
// keeps the stem as learned.
TEST(FindEndlessFile, LearnsATranslatedStemFromAnyEndlessFile) {
    gf::Installation in;
    in.put("Szenes/Aaa00.szs", {1, 2, 3});  // not a chunk file: passed over
    in.put("Szenes/Partie00.szs", scenario());
    in.put("Szenes/PARTIE12.SZS", scenario(0));  // found by name, whatever it holds
    in.put("Szenes/Partie12.szm", scenario());
    auto found = find_endless_file(in.directory, 1, 2, false);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(found.value().path.filename(), "PARTIE12.SZS");
    EXPECT_EQ(found.value().name, "Partie");
    // Multiplayer learns the stem from ".szs" and takes the ".szm" file.
    EXPECT_EQ(found_file(find_endless_file(in.directory, 1, 2, true)), "Partie12.szm");
    // The learned stem also shapes the error: with no file for the digits 31, the message names
    // Partie31.szs and not the usual name.
    found = find_endless_file(in.directory, 3, 1, false);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().kind, halvkit::core::ErrorKind::not_found);
    EXPECT_EQ(found.error().message, "Szenes/Partie31.szs not found in the game directory");
}

TEST(FindEndlessFile, OnlyEndlessGamesOfATwoDigitStemGiveAPrefix) {
    gf::Installation in;
    in.put("Szenes/Karte123.szs", scenario());  // three digits
    in.put("Szenes/12.szs", scenario());        // too short
    in.put("Szenes/Foo12.szs", scenario(0));    // another mission
    in.put("Szenes/Bar12.szs", scenario(std::nullopt));
    in.put("Szenes/Baz12.szm", scenario());  // not ".szs"
    const auto found = find_endless_file(in.directory, 0, 0, false);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().kind, halvkit::core::ErrorKind::not_found);
    EXPECT_EQ(
        found.error().message,
        "Szenes/Endlosspiel00.szs not found in the game directory, nor an endless game of another name");
    // One file that does qualify is enough to teach the stem, even with other digits, so the
    // message changes from Endlosspiel00 to Yes00 although the lookup still fails.
    in.put("Szenes/Yes99.szs", scenario());
    EXPECT_EQ(found_file(find_endless_file(in.directory, 0, 0, false)),
              "error: Szenes/Yes00.szs not found in the game directory");
}

// The folder Szenes is made only when put() writes a file into it, so an untouched installation
// lacks it and the error names the folder instead of a file.
TEST(FindEndlessFile, WithoutTheFolder) {
    gf::Installation in;
    const auto found = find_endless_file(in.directory, 0, 0, false);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().kind, halvkit::core::ErrorKind::not_found);
    EXPECT_EQ(found.error().message, "Szenes not found in the game directory");
}

}  // namespace
}  // namespace tavro::sim::endless_files_test
