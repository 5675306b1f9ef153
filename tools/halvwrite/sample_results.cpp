/*
 * Makes the sample's campaign missions and high scores and writes them below the installation's
 * root. A mission is the sample scenario's game with its name and some header fields replaced, and
 * the same score text goes to each score path. The missions' names go separately into text
 * sections that the caller holds.
 */
#include "tools/halvwrite/sample_results.h"

#include <string>
#include <tuple>

#include "tools/halvwrite/sample_game.h"

namespace halvwrite {

std::vector<HighScoreLine> sample_high_scores() {
    return {{0, "Admiral Brandt", 90000, 2, 0},
            {1, "Greta Holm", 70000, 2, 0},
            {2, "Jasper Vogt", 50000, 2, 0},
            {3, "Ilse Marten", 30000, 2, 0},
            {4, "Otto Reede", 10000, 2, 0}};
}

Bytes sample_campaign_mission(std::uint32_t part) {
    SampleGame game = sample_scenario_game();
    // Parts count from 0 but names from 1: part 1 becomes "Coast 2" with game id 7101.
    game.name = "Coast " + std::to_string(part + 1);
    game.header.mission_number = 255;
    game.header.campaign = kSampleCampaign;
    game.header.ranking = part;
    game.header.game_id = kSampleCampaignGame + part;
    return game_bytes(game, true);
}

void add_sample_campaign_names(std::vector<TextSection>& sections) {
    // The section KAMPAGNE has to be in sections before this call.
    TextSection& names = *find_section(sections, "KAMPAGNE");
    for (std::size_t part = 0; part < kSampleCampaignNames.size(); ++part)
        names.lines.at(kSampleCampaign * 5 + part) = kSampleCampaignNames[part];
}

halvkit::core::Result<halvkit::core::Ok> write_sample_results(const std::filesystem::path& root) {
    const std::string scores = high_score_text(sample_high_scores());
    for (const char* path : kSampleHighScorePaths) {
        HALVKIT_TRY(std::ignore, write_tree_file(root, path, as_bytes(scores)));
    }
    for (std::uint32_t part = 0; part < kSampleCampaignPaths.size(); ++part) {
        HALVKIT_TRY(std::ignore,
                    write_tree_file(root, kSampleCampaignPaths[part], sample_campaign_mission(part)));
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
