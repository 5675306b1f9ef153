#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvwrite {

// One "Entry:" line of a high-score file, every number as written, so a
// fixture can hold what no sound writer would.
struct HighScoreLine {
    std::int64_t entry = 0;
    std::string name;  // written between double quotes as it is
    std::int64_t score = 0;
    std::int64_t ranking = 0;
    std::int64_t game_id = 0;
};

// A high-score file: the HISCORE object with the lines in the order given.
std::string high_score_text(const std::vector<HighScoreLine>& lines);

// The lines of "progress.cfg", numbers as written.
struct ProgressLines {
    std::optional<std::int64_t> numbered;
    std::vector<std::pair<std::int64_t, std::int64_t>> campaigns;  // campaign, open parts
    std::vector<std::pair<std::int64_t, std::string>> packages;    // open parts, id
};

// A comment line, then numbered, campaign and package lines in that order.
std::string progress_text(const ProgressLines& lines);

}  // namespace halvwrite
