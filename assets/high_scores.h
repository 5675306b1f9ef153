#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::assets {

// One line of a scenario's high-score list. An empty name marks an empty entry.
struct HighScore {
    std::string name;  // at most kHighScoreNameBytes once inserted
    std::int64_t score = 0;
    std::uint32_t ranking = 0;  // the ranking value of the scenario
    std::uint32_t game_id = 0;  // the scenario; with the name it marks one player in one game

    bool operator==(const HighScore&) const = default;
};

inline constexpr std::size_t kHighScoreEntries = 12;
inline constexpr std::size_t kHighScoreNameBytes = 31;

// Every "Entry:" line that has a quoted name, ordered by entry number (stable);
// not cut to kHighScoreEntries.
std::vector<HighScore> parse_high_scores(std::string_view text);

// The file's text: at least kHighScoreEntries lines, names made safe for
// their quotes and lines.
std::string write_high_scores(const std::vector<HighScore>& list);

// Puts the entry where its score belongs (before an equal score) and keeps the
// list at kHighScoreEntries. A better score of the same player and game
// replaces the old one; a worse one gives the old one's place and changes
// nothing. Nothing when the score makes no place.
std::optional<std::size_t> insert_high_score(std::vector<HighScore>& list, HighScore entry);

}  // namespace tavro::assets
