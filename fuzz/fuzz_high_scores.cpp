#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/high_scores.h"

namespace ta = tavro::assets;

// Whatever is read is written and read back the same, once names are made
// safe; inserting keeps at least twelve entries and places within them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::HighScore> list = ta::parse_high_scores(text);

    std::vector<ta::HighScore> expected = list;
    for (ta::HighScore& e : expected) {
        if (e.name.size() > ta::kHighScoreNameBytes) e.name.resize(ta::kHighScoreNameBytes);
        for (char& c : e.name) {
            if (c == '"') c = '\'';
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        }
    }
    if (expected.size() < ta::kHighScoreEntries) expected.resize(ta::kHighScoreEntries);
    if (ta::parse_high_scores(ta::write_high_scores(list)) != expected) std::abort();

    ta::HighScore entry;
    if (!list.empty()) entry = list.back();
    entry.score = size > 0 ? static_cast<std::int64_t>(data[0]) * 37 - 100 : 0;
    const auto at = ta::insert_high_score(list, entry);
    if (list.size() < ta::kHighScoreEntries) std::abort();
    if (at && *at >= ta::kHighScoreEntries) std::abort();
    return 0;
}
