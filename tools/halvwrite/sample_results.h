#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/output.h"
#include "tools/halvwrite/score_writer.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

// A campaign of two missions on the sample's islands, campaign number
// kSampleCampaign, its parts in the files' last digit and the ranking; the
// installation names them in the text lines KAMPAGNE 5 and 6.
inline constexpr std::uint32_t kSampleCampaign = 1;
inline constexpr std::array<const char*, 2> kSampleCampaignPaths = {"Szenes/Coast0.szs", "Szenes/Coast1.szs"};
inline constexpr std::array<const char*, 2> kSampleCampaignNames = {"Coast campaign 1", "Coast campaign 2"};
inline constexpr std::uint32_t kSampleCampaignGame = 7100;  // the first part's game; the second's is one more
Bytes sample_campaign_mission(std::uint32_t part);
void add_sample_campaign_names(std::vector<TextSection>& sections);

// The installation's high scores of the sample scenario ("Sample islands",
// one person) and of the campaign's first mission: the same five entries,
// best first.
inline constexpr std::array<const char*, 2> kSampleHighScorePaths = {"Szenes/Sample islands.hss",
                                                                     "Szenes/Coast campaign 1.hss"};
std::vector<HighScoreLine> sample_high_scores();

// Writes the campaign's missions and the high scores below the installation's root.
halvkit::core::Result<halvkit::core::Ok> write_sample_results(const std::filesystem::path& root);

}  // namespace halvwrite
