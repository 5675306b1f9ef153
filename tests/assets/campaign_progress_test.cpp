/*
 * Checks how campaign progress is read from text, written back and raised by won games. The value
 * under test holds one numbered mission and two maps of open parts, one by campaign number and one
 * by package id. The tables compare whole values, so a line that changes the wrong field fails as
 * well. A round trip over generated values ties the parser to the writer.
 */
#include "assets/campaign_progress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/halvwrite/score_writer.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

// Passed as the campaign or as the mission when a won game has none; either argument can be
// missing alone.
constexpr std::uint32_t kNone = ta::CampaignProgress::kNone;

ta::CampaignProgress progress(std::uint32_t numbered, std::map<std::uint32_t, std::uint32_t> campaigns = {},
                              std::map<std::string, std::uint32_t, std::less<>> packages = {}) {
    ta::CampaignProgress p;
    p.numbered = numbered;
    p.campaigns = std::move(campaigns);
    p.packages = std::move(packages);
    return p;
}

TEST(CampaignProgress, ParsesTheLinesItUnderstands) {
    struct Case {
        const char* what;
        std::string text;
        ta::CampaignProgress expected;
    };
    // The numbered value is clamped to 2 to 17, so 40 gives 17 and -3 gives 2, while a campaign or
    // package line with a number outside 0 to 65535 is dropped whole. One blank separates a
    // package number from its id: in 'package 7  two  words' the second blank belongs to the id.
    // Blanks at the end are cut.
    const Case cases[] = {
        {"the empty text", "", progress(2)},
        {"numbered above the range", "numbered 40\n", progress(17)},
        {"numbered below the range", "numbered -3\n", progress(2)},
        {"numbered of absurd length", "numbered 99999999999999999999\n", progress(17)},
        {"numbered in range, indented", "\t  numbered 5\r\n", progress(5)},
        {"numbered without a number", "numbered\nnumbered x\n", progress(2)},
        {"a campaign", "campaign 3 4\n", progress(2, {{3, 4}})},
        {"a later line replaces", "campaign 3 4\ncampaign 3 1\n", progress(2, {{3, 1}})},
        {"campaign numbers stay within 0 to 65535",
         "campaign 3 70000\ncampaign -1 4\ncampaign 99999999999999999999 1\ncampaign 65535 65535\n",
         progress(2, {{65535, 65535}})},
        {"a campaign line needs two numbers", "campaign 3\ncampaign 3 -\n", progress(2)},
        {"a package with a trailing blank", "package 2 my pack:tour \n",
         progress(2, {}, {{"my pack:tour", 2}})},
        {"package ids keep inner and leading blanks", "package 7  two  words\r\n",
         progress(2, {}, {{" two  words", 7}})},
        {"broken package lines",
         "package 70000 x\npackage 99999999999999999999 x\npackage x y\npackage 2 \npackage 2\r\npackage 2\n"
         "package -2 x\npackage  2 x\n",
         progress(2)},
        {"comments and other lines", "# numbered 9\n  #campaign 1 1\nnumbers 9\ncampaign\nwhatever 1 2\n",
         progress(2)},
        {"everything together", hw::progress_text({9, {{1, 2}, {5, 3}}, {{4, "pkg:one"}, {1, "pkg:two"}}}),
         progress(9, {{1, 2}, {5, 3}}, {{"pkg:one", 4}, {"pkg:two", 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ta::parse_progress(c.text), c.expected);
    }
}

TEST(CampaignProgress, WritesOneLinePerEntryInOrder) {
    // Both maps are sorted by key, so campaign 0 is written before 5, and packages follow their
    // ids, not their numbers: 'a b' with 2 stands before 'b' with 1.
    const ta::CampaignProgress p = progress(6, {{5, 1}, {0, 3}}, {{"b", 1}, {"a b", 2}});
    EXPECT_EQ(ta::write_progress(p),
              "# Tavrolan: missions opened by won games (the original keeps this in Game.dat)\n"
              "numbered 6\n"
              "campaign 0 3\n"
              "campaign 5 1\n"
              "package 2 a b\n"
              "package 1 b\n");
}

TEST(CampaignProgress, ReadsBackWhatItWrites) {
    // The fixed seed draws the same values on each run, so a failing round can be repeated.
    std::mt19937 random(134);
    const auto below = [&](std::uint32_t n) { return random() % n; };
    for (int round = 0; round < 200; ++round) {
        ta::CampaignProgress p;
        p.numbered = 2 + below(16);
        for (std::uint32_t n = below(6); n > 0; --n) p.campaigns[below(65536)] = below(65536);
        for (std::uint32_t n = below(6); n > 0; --n) {
            // The first letter and the final ':x' keep drawn blanks off the end of the id, where
            // the parser would cut them. The drawn characters run from 32 to 126, so no line break
            // gets in.
            std::string id = "p";
            for (std::uint32_t k = below(12); k > 0; --k) id += static_cast<char>(32 + below(95));
            p.packages[id + ":x"] = below(65536);
        }
        EXPECT_EQ(ta::parse_progress(ta::write_progress(p)), p) << ta::write_progress(p);
    }
}

TEST(CampaignProgress, LeavesOutPackageIdsThatWouldBreakTheirLine) {
    // Written as it stands, this id would end its line early, and its rest would be read back as a
    // numbered line that raises the value to 17.
    const ta::CampaignProgress p = progress(2, {}, {{"good", 1}, {"evil\nnumbered 17", 3}});
    EXPECT_EQ(ta::parse_progress(ta::write_progress(p)), progress(2, {}, {{"good", 1}}));
}

TEST(CampaignProgress, RecordsWins) {
    struct Case {
        const char* what;
        ta::CampaignProgress before;
        std::uint32_t campaign, part, mission;
        bool changed;
        ta::CampaignProgress after;
    };
    // Winning mission m at or past the numbered value opens m + 1, at most 17. A lower mission, or
    // none, counts for the campaign instead, which stores part + 1 and is not lowered by an
    // earlier part. Part UINT32_MAX is stored unchanged, since adding 1 would wrap to 0.
    const Case cases[] = {
        {"a numbered mission beyond the last opens up to 17", progress(5), kNone, 0, 16, true, progress(17)},
        {"the next numbered mission", progress(5), kNone, 0, 5, true, progress(6)},
        {"an earlier numbered mission lets the campaign count", progress(5), 3, 0, 4, true,
         progress(5, {{3, 1}})},
        {"17 stays 17", progress(17), 3, 0, 30, false, progress(17)},
        {"a mission at the top takes no campaign", progress(17), 3, 0, 17, false, progress(17)},
        {"a first campaign win", progress(2), 3, 0, kNone, true, progress(2, {{3, 1}})},
        {"the same win again", progress(2, {{3, 1}}), 3, 0, kNone, false, progress(2, {{3, 1}})},
        {"an earlier part", progress(2, {{3, 4}}), 3, 1, kNone, false, progress(2, {{3, 4}})},
        {"neither campaign nor mission", progress(2), kNone, 0, kNone, false, progress(2)},
        {"the last part number does not wrap", progress(2), 3, UINT32_MAX, kNone, true,
         progress(2, {{3, UINT32_MAX}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ta::CampaignProgress p = c.before;
        EXPECT_EQ(p.record_win(c.campaign, c.part, c.mission), c.changed);
        EXPECT_EQ(p, c.after);
    }
}

TEST(CampaignProgress, RecordsPackageWins) {
    // The number kept is one more than the highest part won, so part 2 gives 3. The return value
    // tells whether it grew.
    ta::CampaignProgress p;
    EXPECT_EQ(p.package_parts_open("pkg:tour"), 0u);
    EXPECT_TRUE(p.record_package_win("pkg:tour", 2));
    EXPECT_EQ(p.package_parts_open("pkg:tour"), 3u);
    EXPECT_FALSE(p.record_package_win("pkg:tour", 0));
    EXPECT_FALSE(p.record_package_win("pkg:tour", 2));
    EXPECT_TRUE(p.record_package_win("pkg:tour", 3));
    EXPECT_EQ(p.package_parts_open("pkg:tour"), 4u);
    EXPECT_EQ(p.package_parts_open("pkg:other"), 0u);
    EXPECT_TRUE(p.record_package_win("pkg:last", UINT32_MAX));
    EXPECT_EQ(p.package_parts_open("pkg:last"), UINT32_MAX);
}

TEST(CampaignProgress, KnowsTheEndOfTheCampaigns) {
    struct Case {
        std::uint32_t campaign, part, mission;
        bool ends;
    };
    // With numbered at 6, campaign 5 ends the campaigns from part 3 on, if the mission is none or
    // below 6. Mission 6 would still open another one, and part UINT32_MAX does not count.
    const Case cases[] = {
        {5, 3, kNone, true},           {5, 9, kNone, true}, {5, 2, kNone, false},
        {4, 3, kNone, false},          {5, 3, 4, true},     {5, 3, 6, false},
        {5, UINT32_MAX, kNone, false}, {5, 3, 5, true},     {5, 3, 7, false},
    };
    const ta::CampaignProgress p = progress(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.campaign) + " " + std::to_string(c.part) + " " +
                     std::to_string(c.mission));
        EXPECT_EQ(p.ends_campaigns(c.campaign, c.part, c.mission), c.ends);
    }
}

}  // namespace
