/*
 * Checks the embedded icon and the names of files made from game data. app_icon is read byte by
 * byte as two bitmap files, and a table without one of them must give an empty span. file_name_of
 * turns a name from the game into a usable file name, and high_score_file builds on such names,
 * choosing between the scenario's own name and an entry of the campaign list.
 */
#include "app/startup/file_names.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavro::app {
namespace {

// Reads four bytes, lowest first: 42 47 52 73 in hex give 0x73524742. Each byte is widened before
// the shift, because a byte promoted to int would not hold a high bit shifted by 24. The caller
// makes sure that at + 3 lies inside the span.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(AppIcon, TwoBitmapFilesWithAVersionFiveHeader) {
    const auto [small, large] = app_icon();
    // The sizes follow from the layout: 14 + 124 bytes of headers and 4 bytes for each pixel, so
    // 138 + 64 * 64 * 4 = 16522 and 138 + 128 * 128 * 4 = 65674.
    const struct {
        std::span<const std::uint8_t> bytes;
        std::uint32_t side;
        std::size_t size;
    } icons[] = {{small, 64, 16522}, {large, 128, 65674}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.side);
        // Has to stop the test on a wrong size, since the reads below do not check their bounds.
        ASSERT_EQ(icon.bytes.size(), icon.size);
        EXPECT_EQ(icon.bytes[0], 'B');
        EXPECT_EQ(icon.bytes[1], 'M');
        EXPECT_EQ(u32_at(icon.bytes, 2), icon.size);
        EXPECT_EQ(u32_at(icon.bytes, 10), 138u) << "the pixels follow both headers";
        EXPECT_EQ(u32_at(icon.bytes, 14), 124u);
        EXPECT_EQ(u32_at(icon.bytes, 18), icon.side);
        EXPECT_EQ(u32_at(icon.bytes, 22), icon.side) << "positive: rows bottom-up";
        // The depth has only 16 bits; the mask removes the two bytes of the next field that were
        // read with it.
        EXPECT_EQ(u32_at(icon.bytes, 28) & 0xFFFF, 32u);
        EXPECT_EQ(u32_at(icon.bytes, 30), 3u) << "bit fields";
        EXPECT_EQ(u32_at(icon.bytes, 54), 0x00FF0000u);
        EXPECT_EQ(u32_at(icon.bytes, 58), 0x0000FF00u);
        EXPECT_EQ(u32_at(icon.bytes, 62), 0x000000FFu);
        EXPECT_EQ(u32_at(icon.bytes, 66), 0xFF000000u);
        EXPECT_EQ(u32_at(icon.bytes, 70), 0x73524742u) << "sRGB";
        EXPECT_EQ(icon.bytes[138 + 3], 0) << "a transparent corner";
        // The pixel in the middle row and column. For side 64 that is 138 + (32 * 64 + 32) * 4 =
        // 8458; by the masks above, alpha is the fourth byte of a pixel.
        const std::size_t middle = 138 + (std::size_t{icon.side} / 2 * icon.side + icon.side / 2) * 4;
        EXPECT_EQ(icon.bytes[middle + 3], 255) << "an opaque badge";
    }
}

TEST(AppIcon, ANameMissingFromTheTableGivesAnEmptySpan) {
    const std::uint8_t byte = 1;
    const std::array<ui::EmbeddedFile, 1> files = {{{"tavrolan-128", &byte, 1}}};
    const auto [small, large] = app_icon(files);
    EXPECT_TRUE(small.empty());
    EXPECT_EQ(large.size(), 1u);
}

// Names come in with one byte per letter, so \xfc turns into the two bytes of UTF-8. The check for
// "." and ".." follows the dropping: ".:." first becomes ".." and then nothing, as both would name
// a folder.
TEST(FileNames, ForbiddenCharactersAreDroppedAndLettersKept) {
    const struct {
        std::string name;
        std::filesystem::path file;
    } cases[] = {
        {"Ins:el*1", "Insel1"},
        {"/\\:*?\"<>|", ""},
        {"M\xfchle", "M\xc3\xbchle"},
        {"a\tb\x1f"
         "c",
         "abc"},
        {" .dots. ", " .dots. "},
        {".", ""},
        {"..", ""},
        {".:.", ""},
        {"...", "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_name_of(c.name), c.file);
    }
}

TEST(HighScoreFiles, NameCampaignAndOwnScenarios) {
    // Five entries belong to each campaign, so the index is campaign * 5 + ranking: campaign 1
    // with ranking 2 reads entry 7, "b2". Ranking 1 hits the empty entry 6, ranking 4 gives 9 and
    // is past the eight names, and campaign -1 gives -3.
    const std::vector<std::string> names = {"a0", "a1", "a2", "a3", "a4", "b0", "", "b2"};
    sim::GameIdentity island;
    island.name = "Ins:el*1";
    EXPECT_EQ(high_score_file(island, names, false), "Insel1.hss");
    EXPECT_EQ(high_score_file(island, names, true), "Insel1.hsm");

    sim::GameIdentity own = island;
    own.custom = true;
    EXPECT_EQ(high_score_file(own, names, true), std::filesystem::path("Eigene Szenarien") / "Insel1.hsm");

    sim::GameIdentity campaign = island;
    campaign.campaign = 1;
    campaign.ranking = 2;
    EXPECT_EQ(high_score_file(campaign, names, false), "b2.hss");
    campaign.ranking = 1;
    EXPECT_EQ(high_score_file(campaign, names, false), "Insel1.hss") << "an empty entry keeps the name";
    campaign.ranking = 4;
    EXPECT_EQ(high_score_file(campaign, names, false), "Insel1.hss") << "beyond the list";
    campaign.campaign = -1;
    campaign.ranking = 2;
    EXPECT_EQ(high_score_file(campaign, names, false), "Insel1.hss") << "a negative index lies outside";
    campaign.campaign = 0x7FFFFFFF;
    campaign.ranking = 0xFFFFFFFF;
    EXPECT_EQ(high_score_file(campaign, names, false), "Insel1.hss") << "no overflow";

    // If no character of the name is left there is no file at all, instead of one that consists of
    // an extension only.
    sim::GameIdentity nothing;
    nothing.name = "?*";
    EXPECT_EQ(high_score_file(nothing, names, false), "");
    nothing.name = "";
    EXPECT_EQ(high_score_file(nothing, names, false), "");
    sim::GameIdentity none = island;
    none.no_scores = true;
    EXPECT_EQ(high_score_file(none, names, false), "");
}

}  // namespace
}  // namespace tavro::app
