#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tavro::assets {

// Which missions won games have opened: the numbered missions, the parts of
// the game's campaigns and the parts of package campaigns ("progress.cfg").
struct CampaignProgress {
    std::map<std::uint32_t, std::uint32_t> campaigns;            // campaign → open parts
    std::uint32_t numbered = 2;                                  // open numbered missions, 2 to 17
    std::map<std::string, std::uint32_t, std::less<>> packages;  // package campaign id → open parts

    // Records a won game; `campaign` or `mission` kNone when the game was not
    // one. True when anything changed.
    bool record_win(std::uint32_t campaign, std::uint32_t part, std::uint32_t mission);
    bool record_package_win(std::string_view id, std::uint32_t part);
    std::uint32_t package_parts_open(std::string_view id) const;
    // Whether the won game is the last part of the campaigns.
    bool ends_campaigns(std::uint32_t campaign, std::uint32_t part, std::uint32_t mission) const;

    bool operator==(const CampaignProgress&) const = default;

    static constexpr std::uint32_t kNone = 255;
    static constexpr std::uint32_t kFirstNumbered = 2;
    static constexpr std::uint32_t kLastNumbered = 17;
    static constexpr std::int64_t kMaxNumber = 65535;  // campaign numbers and parts read back
};

// Reads the sound lines of "progress.cfg"; never fails.
CampaignProgress parse_progress(std::string_view text);

// The text of "progress.cfg". A package id holding a line feed cannot be
// written as one line and is left out, so no id can add lines of its own.
std::string write_progress(const CampaignProgress& progress);

}  // namespace tavro::assets
