/*
 * Builds the text of the high-score and progress files as strings, line by line in the order of
 * the given lists, without sorting or checking them.
 */
#include "tools/halvwrite/score_writer.h"

namespace halvwrite {

std::string high_score_text(const std::vector<HighScoreLine>& lines) {
    std::string text = "\n  Objekt:   HISCORE\n\n";
    for (const HighScoreLine& l : lines) {
        // Entry 1 of "Ilse" with 500, 2 and 7 reads: Entry:   1, "Ilse", 500, 2, 7.
        text += "    Entry:   " + std::to_string(l.entry) + ", \"" + l.name + "\", " +
                std::to_string(l.score) + ", " + std::to_string(l.ranking) + ", " +
                std::to_string(l.game_id) + "\n";
    }
    text += "  \n  EndObj;\n\n";
    return text;
}

std::string progress_text(const ProgressLines& lines) {
    std::string text = "# missions opened by won games\n";
    // No value means no line, while a 0 is written as "numbered 0".
    if (lines.numbered) text += "numbered " + std::to_string(*lines.numbered) + "\n";
    for (const auto& [campaign, parts] : lines.campaigns) {
        text += "campaign " + std::to_string(campaign) + " " + std::to_string(parts) + "\n";
    }
    for (const auto& [parts, id] : lines.packages) {
        text += "package " + std::to_string(parts) + " " + id + "\n";
    }
    return text;
}

}  // namespace halvwrite
