/*
 * Keeps the count of missions and parts that won games have opened, and turns it into text and
 * back. A win only ever raises a count, and the record methods return whether anything changed.
 * Reading skips lines it can't use, so a damaged line costs its own entry and not the rest. The
 * writer emits the same three line kinds the parser knows: numbered, campaign and package.
 */
#include "assets/campaign_progress.h"

#include <algorithm>
#include <vector>

#include "assets/digit_run.h"

namespace tavro::assets {

namespace {

// The part after `part` as a count of open parts; the last part number keeps
// the largest count instead of wrapping to 0.
std::uint32_t opened_by(std::uint32_t part) {
    return part == UINT32_MAX ? UINT32_MAX : part + 1;
}

// Parts count from 0, so winning part 2 opens 3 parts. Replaying an earlier part leaves the count
// alone and returns false.
bool raise(std::uint32_t& open, std::uint32_t part) {
    if (open >= opened_by(part)) return false;
    open = opened_by(part);
    return true;
}

// The first two integers of a line from the left, each at a digit or minus
// sign; stops where no number can be read.
std::vector<std::int64_t> integers(std::string_view line) {
    std::vector<std::int64_t> out;
    std::size_t pos = 0;
    while (out.size() < 2) {
        while (pos < line.size() && !is_decimal_digit(line[pos]) && line[pos] != '-') ++pos;
        if (pos >= line.size()) break;
        // A minus sign without a digit after it ends the reading, so "campaign - 3 4" yields no
        // numbers.
        if (line[pos] == '-' && (pos + 1 >= line.size() || !is_decimal_digit(line[pos + 1]))) break;
        out.push_back(read_signed_run(line, pos));
    }
    return out;
}

// Takes "3 north isles" as count 3 and id "north isles": only the first blank separates, so an id
// may hold blanks itself.
void read_package(CampaignProgress& progress, std::string_view rest) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || blank == 0) return;
    std::size_t pos = 0;
    const std::uint64_t parts = read_digit_run(rest, pos);
    // The digits must reach right up to the blank; "3x isles" is dropped.
    if (pos != blank || parts > static_cast<std::uint64_t>(CampaignProgress::kMaxNumber)) return;
    std::string_view id = rest.substr(blank + 1);
    // Trailing blanks and the carriage return of a CRLF line are not part of the id.
    const std::size_t last = id.find_last_not_of(" \r");
    if (last == std::string_view::npos) return;
    id = id.substr(0, last + 1);
    progress.packages.insert_or_assign(std::string(id), static_cast<std::uint32_t>(parts));
}

bool in_range(std::int64_t v) {
    return v >= 0 && v <= CampaignProgress::kMaxNumber;
}

}  // namespace

bool CampaignProgress::record_win(std::uint32_t campaign, std::uint32_t part, std::uint32_t mission) {
    // A mission that reaches the numbered count is settled here alone, and the campaign's parts
    // stay untouched. The sum is made in 64 bits so that it can't wrap before the cap applies.
    if (mission != kNone && mission >= numbered) {
        const std::uint32_t opened = std::min<std::uint64_t>(std::uint64_t{mission} + 1, kLastNumbered);
        const bool changed = opened != numbered;
        numbered = opened;
        return changed;
    }
    if (campaign == kNone) return false;
    return raise(campaigns[campaign], part);
}

bool CampaignProgress::record_package_win(std::string_view id, std::uint32_t part) {
    auto found = packages.find(id);
    if (found == packages.end()) found = packages.emplace(std::string(id), 0).first;
    return raise(found->second, part);
}

std::uint32_t CampaignProgress::package_parts_open(std::string_view id) const {
    const auto found = packages.find(id);
    return found == packages.end() ? 0 : found->second;
}

// The answer depends on the current numbered count: with the count at 7, mission 7 gives false,
// but once record_win has raised it to 8 the same call can give true.
bool CampaignProgress::ends_campaigns(std::uint32_t campaign, std::uint32_t part,
                                      std::uint32_t mission) const {
    return campaign == 5 && part >= 3 && part != UINT32_MAX && (mission == kNone || mission < numbered);
}

CampaignProgress parse_progress(std::string_view text) {
    CampaignProgress progress;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line = line.substr(first);
        if (line.front() == '#') continue;
        constexpr std::string_view kPackage = "package ";
        if (line.starts_with(kPackage)) {
            read_package(progress, line.substr(kPackage.size()));
            continue;
        }
        if (line.size() < 8) continue;
        const bool campaign = line.starts_with("campaign");
        const bool numbered = line.starts_with("numbered");
        if (!campaign && !numbered) continue;
        const std::vector<std::int64_t> numbers = integers(line);
        if (campaign && numbers.size() >= 2 && in_range(numbers[0]) && in_range(numbers[1])) {
            // A later line for the same campaign replaces the earlier one.
            progress.campaigns.insert_or_assign(static_cast<std::uint32_t>(numbers[0]),
                                                static_cast<std::uint32_t>(numbers[1]));
        } else if (numbered && !numbers.empty()) {
            // An out-of-range number is pulled to the nearest limit here, whereas a campaign line
            // with one is dropped.
            progress.numbered = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                numbers[0], CampaignProgress::kFirstNumbered, CampaignProgress::kLastNumbered));
        }
    }
    return progress;
}

std::string write_progress(const CampaignProgress& progress) {
    std::string text = "# Tavrolan: missions opened by won games (the original keeps this in Game.dat)\n";
    text += "numbered " + std::to_string(progress.numbered) + "\n";
    for (const auto& [campaign, parts] : progress.campaigns) {
        text += "campaign " + std::to_string(campaign) + " " + std::to_string(parts) + "\n";
    }
    for (const auto& [id, parts] : progress.packages) {
        // A line break inside an id would split the entry, and the remainder would be parsed as a
        // line of its own.
        if (id.find('\n') != std::string::npos) continue;
        text += "package " + std::to_string(parts) + " " + id + "\n";
    }
    return text;
}

}  // namespace tavro::assets
