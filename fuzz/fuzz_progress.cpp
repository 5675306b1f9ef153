/*
 * Parses the input as saved progress, then reuses its first bytes and first line as the arguments
 * of wins recorded on that same object.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/campaign_progress.h"

namespace ta = tavro::assets;

// What is read stays in range and reads back the same after writing; wins
// only ever open more.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ta::CampaignProgress progress = ta::parse_progress(text);
    if (progress.numbered < ta::CampaignProgress::kFirstNumbered ||
        progress.numbered > ta::CampaignProgress::kLastNumbered) {
        std::abort();
    }
    if (ta::parse_progress(ta::write_progress(progress)) != progress) std::abort();

    // The numbers come from the text's own bytes, so a leading 'A' gives campaign 65; missing
    // bytes fall back to kNone or part 0.
    const std::uint32_t campaign = size > 0 ? data[0] : ta::CampaignProgress::kNone;
    const std::uint32_t part = size > 1 ? data[1] : 0;
    const std::uint32_t mission = size > 2 ? data[2] : ta::CampaignProgress::kNone;
    const std::uint32_t numbered = progress.numbered;
    progress.record_win(campaign, part, mission);
    if (progress.numbered < numbered || progress.numbered > ta::CampaignProgress::kLastNumbered) std::abort();
    // With no line feed, find gives npos and the whole text becomes the id, which may be empty.
    const std::string_view id = text.substr(0, text.find('\n'));
    const std::uint32_t open = progress.package_parts_open(id);
    progress.record_package_win(id, part);
    if (progress.package_parts_open(id) < open) std::abort();
    return 0;
}
