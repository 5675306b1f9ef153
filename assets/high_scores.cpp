/*
 * Turns the text of a high-score list into entries and back, and ranks a new score among them.
 * Reading splits the text into lines, picks the quoted name and the numbers out of each, and sorts
 * by the written entry number, which is then dropped, so that from there on a position in the
 * vector is the rank. Inserting relies on that order being best first, and writing numbers the
 * lines afresh from the positions.
 */
#include "assets/high_scores.h"

#include <algorithm>

#include "assets/digit_run.h"

namespace tavro::assets {

namespace {

bool is_number_start(char c) {
    return is_decimal_digit(c) || c == '-';
}

bool same_player(const HighScore& a, const HighScore& b) {
    return a.name == b.name && a.game_id == b.game_id;
}

struct NumberedEntry {
    std::uint64_t number = 0;
    HighScore entry;
};

std::optional<NumberedEntry> parse_line(std::string_view line) {
    constexpr std::string_view kEntry = "Entry:";
    const std::size_t entry = line.find(kEntry);
    if (entry == std::string_view::npos) return std::nullopt;
    const std::size_t after = entry + kEntry.size();
    const std::size_t open = line.find('"', after);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;

    NumberedEntry out;
    out.entry.name = std::string(line.substr(open + 1, close - open - 1));
    // The entry number is looked for only between "Entry:" and the opening quote, so digits inside
    // a name are never taken for it. With no number there it stays 0.
    std::size_t pos = after;
    while (pos < open && !is_number_start(line[pos])) ++pos;
    if (pos < open) {
        const std::int64_t number = read_signed_run(line, pos);
        // A negative number becomes 0, since the bare cast would turn -1 into a huge value and
        // sort the line last.
        out.number = number < 0 ? 0 : static_cast<std::uint64_t>(number);
    }

    // Up to three numbers, each after a comma; a comma with no number before
    // the next comma reads as 0.
    std::int64_t numbers[3] = {0, 0, 0};
    pos = close + 1;
    for (std::int64_t& number : numbers) {
        const std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) break;
        // For `"Ann", 500, , 7` the first pass reads 500. The second stops on the next comma and
        // leaves 0, and the third finds that same comma again and reads 7.
        pos = comma + 1;
        while (pos < line.size() && !is_number_start(line[pos]) && line[pos] != ',') ++pos;
        if (pos < line.size() && line[pos] != ',') number = read_signed_run(line, pos);
    }
    out.entry.score = numbers[0];
    out.entry.ranking = clamp_to_u32(numbers[1]);
    out.entry.game_id = clamp_to_u32(numbers[2]);
    return out;
}

// The reader ends a name at the next quote and a line at the newline, so neither may be written
// inside a name.
std::string sanitised_name(std::string_view name) {
    std::string out(name.substr(0, kHighScoreNameBytes));
    for (char& c : out) {
        if (c == '"') c = '\'';
        // Without the cast, bytes from 128 up are negative where char is signed and would be
        // blanked too.
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    return out;
}

}  // namespace

std::vector<HighScore> parse_high_scores(std::string_view text) {
    std::vector<NumberedEntry> read;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() <= 5) continue;
        if (auto entry = parse_line(line)) read.push_back(std::move(*entry));
    }
    std::stable_sort(read.begin(), read.end(),
                     [](const NumberedEntry& a, const NumberedEntry& b) { return a.number < b.number; });
    std::vector<HighScore> list;
    list.reserve(read.size());
    for (NumberedEntry& e : read) list.push_back(std::move(e.entry));
    return list;
}

std::string write_high_scores(const std::vector<HighScore>& list) {
    std::string text = "\n  Objekt:   HISCORE\n\n";
    // A short list is filled up with empty names and zeros; a longer one is written whole.
    const std::size_t lines = std::max(kHighScoreEntries, list.size());
    for (std::size_t i = 0; i < lines; ++i) {
        const HighScore empty;
        const HighScore& e = i < list.size() ? list[i] : empty;
        text += "    Entry:   ";
        if (i < 10) text += ' ';
        text += std::to_string(i);
        text += ", \"";
        text += sanitised_name(e.name);
        text += "\", ";
        text += std::to_string(e.score);
        text += ", ";
        text += std::to_string(e.ranking);
        text += ", ";
        text += std::to_string(e.game_id);
        text += '\n';
    }
    text += "  \n  EndObj;\n\n";
    return text;
}

std::optional<std::size_t> insert_high_score(std::vector<HighScore>& list, HighScore entry) {
    // Cut before any comparison, so that a long name matches the cut form stored earlier.
    if (entry.name.size() > kHighScoreNameBytes) entry.name.resize(kHighScoreNameBytes);
    if (list.size() < kHighScoreEntries) list.resize(kHighScoreEntries);
    for (std::size_t i = 0; i < kHighScoreEntries; ++i) {
        const HighScore& here = list[i];
        const bool belongs = here.name.empty() ? entry.score >= 0 : entry.score >= here.score;
        if (!belongs) {
            if (same_player(here, entry)) return i;
            continue;
        }
        // Slot h is the one given up: the player's old entry at or below i, else the last. With i
        // = 2 and h = 5, entries 2 to 4 move to 3 to 5, and the entries after 5 stay put.
        std::size_t h = kHighScoreEntries - 1;
        for (std::size_t k = kHighScoreEntries; k-- > i;) {
            if (same_player(list[k], entry)) {
                h = k;
                break;
            }
        }
        std::move_backward(list.begin() + static_cast<std::ptrdiff_t>(i),
                           list.begin() + static_cast<std::ptrdiff_t>(h),
                           list.begin() + static_cast<std::ptrdiff_t>(h) + 1);
        list[i] = std::move(entry);
        list.resize(kHighScoreEntries);
        return i;
    }
    return std::nullopt;
}

}  // namespace tavro::assets
