/*
 * Checks a scenario's texts, star rating and markers, and picks the text to show for a language.
 * check_scenario_info passes names and briefings to check_texts, which tests an entry's code, size
 * and content in that order; author and version go through valid_line. check_markers works alone,
 * against the world's size. The checks go on after a problem, so one call can report several
 * lines. Language codes are compared byte for byte, so "en" and "EN" count as two languages.
 */
#include "sim/world/scenario_checks.h"

#include <set>

namespace tavro::sim {

ScenarioInfo::ScenarioInfo(const ScenarioInfo& other) = default;
ScenarioInfo::ScenarioInfo(ScenarioInfo&& other) noexcept = default;
ScenarioInfo& ScenarioInfo::operator=(const ScenarioInfo& other) = default;
ScenarioInfo& ScenarioInfo::operator=(ScenarioInfo&& other) noexcept = default;
ScenarioInfo::~ScenarioInfo() = default;

namespace {

// Text sizes count bytes, not characters. The messages below spell out 32, 5, 4096 and 64 by hand,
// so changing those limits means changing the wording too.
constexpr std::size_t kMostLanguages = 32;
constexpr std::size_t kLongestName = 256;
constexpr std::size_t kLongestBriefing = 16384;
constexpr std::uint8_t kMostStars = 5;
constexpr std::size_t kLongestAuthor = 256;
constexpr std::size_t kLongestVersion = 64;
constexpr std::size_t kMostMarkers = 4096;
constexpr std::size_t kLongestMarkerName = 64;

// Compares plain ranges, since std::isalpha follows the locale and is undefined for negative char
// values.
bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

void check_texts(const std::vector<ScenarioText>& texts, std::string_view label, std::size_t limit,
                 bool multiline, std::vector<std::string>& lines) {
    const std::string head(label);
    if (texts.size() > kMostLanguages) {
        lines.push_back(head + ": more than 32 languages");
    }
    // The views point into `texts`, which outlives the set, so no code is copied.
    std::set<std::string_view> codes;
    for (const ScenarioText& text : texts) {
        if (!valid_language_code(text.language)) {
            lines.push_back(head + ": \"" + text.language + "\" is no language code");
            continue;
        }
        // A repeated language is reported, yet its text is still checked; scenario_text would
        // answer with the first entry.
        if (!codes.insert(text.language).second) {
            lines.push_back(head + ": language " + text.language + " twice");
        }
        if (text.text.size() > limit) {
            lines.push_back(head + " (" + text.language + "): longer than " + std::to_string(limit) +
                            " bytes");
            continue;
        }
        if (!valid_scenario_text(text.text, multiline)) {
            lines.push_back(head + " (" + text.language + "): not UTF-8 or a control character");
        }
    }
}

bool valid_line(const std::string& text, std::size_t limit) {
    return text.size() <= limit && valid_scenario_text(text, false);
}

}  // namespace

bool valid_language_code(std::string_view code) {
    if (code.size() < 2 || code.size() > 16 || !ascii_letter(code[0])) {
        return false;
    }
    for (char c : code.substr(1)) {
        if (!ascii_letter(c) && !ascii_digit(c) && c != '-') {
            return false;
        }
    }
    return true;
}

bool valid_marker_name(std::string_view name) {
    if (name.empty() || name.size() > kLongestMarkerName) {
        return false;
    }
    for (char c : name) {
        if (!(c >= 'a' && c <= 'z') && !ascii_digit(c) && c != '_') {
            return false;
        }
    }
    return true;
}

// Decodes one character per round. The euro sign E2 82 AC starts as 0x2, grows to 0x82, then to
// 0x20AC, which is at least 0x800 and passes.
bool valid_scenario_text(std::string_view text, bool multiline) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            const bool allowed_control = multiline && (lead == 0x09 || lead == 0x0A);
            if ((lead < 0x20 || lead == 0x7F) && !allowed_control) {
                return false;
            }
            ++i;
            continue;
        }
        std::size_t follow = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;  // a stray continuation byte or 0xF8 to 0xFF
        }
        // Counts the bytes left after the lead; i is below size(), so the subtraction cannot wrap.
        // An E2 as the last byte leaves 0 of the 2 needed and fails before a read past the end.
        if (text.size() - i - 1 < follow) {
            return false;
        }
        for (std::size_t k = 1; k <= follow; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        // `least` turns down overlong forms: C0 80 decodes to 0, below 0x80. Surrogates are not
        // allowed in UTF-8, and 0x80 to 0x9F are control characters too, so C2 85 fails even when
        // `multiline` is set.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code <= 0x9F)) {
            return false;
        }
        i += 1 + follow;
    }
    return true;
}

std::vector<std::string> check_scenario_info(const ScenarioInfo& info) {
    std::vector<std::string> lines;
    check_texts(info.names, "name", kLongestName, false, lines);
    check_texts(info.briefings, "briefing", kLongestBriefing, true, lines);
    if (info.difficulty > kMostStars) {
        lines.emplace_back("more than 5 stars");
    }
    if (!valid_line(info.author, kLongestAuthor)) {
        lines.emplace_back("the author is too long, not UTF-8 or has a control character");
    }
    if (!valid_line(info.version, kLongestVersion)) {
        lines.emplace_back("the version is too long, not UTF-8 or has a control character");
    }
    return lines;
}

std::vector<std::string> check_markers(const std::vector<ScenarioMarker>& markers, std::uint32_t width,
                                       std::uint32_t height) {
    std::vector<std::string> lines;
    if (markers.size() > kMostMarkers) {
        lines.emplace_back("more than 4096 markers");
    }
    std::set<std::string_view> names;
    for (const ScenarioMarker& marker : markers) {
        const std::string head = "marker \"" + marker.name + "\"";
        if (!valid_marker_name(marker.name)) {
            lines.push_back(head + ": a name is 1 to 64 lower case letters, digits and _");
            // A marker with a bad name is not checked for duplicates or position.
            continue;
        }
        if (!names.insert(marker.name).second) {
            lines.push_back(head + " twice");
        }
        if (marker.kind == 0 && (marker.width != 1 || marker.height != 1)) {
            lines.push_back(head + ": a point is one tile");
        }
        // In 64 bits, so that a width near 2^32 cannot wrap back into the world.
        const std::uint64_t right = std::uint64_t{marker.x} + marker.width;
        const std::uint64_t bottom = std::uint64_t{marker.y} + marker.height;
        // The right and bottom edges are exclusive: in a world 100 wide, x 90 with width 10 ends
        // at 100 and fits, while width 11 does not.
        if (marker.width == 0 || marker.height == 0 || marker.x >= width || marker.y >= height ||
            right > width || bottom > height) {
            lines.push_back(head + ": outside the world");
        }
    }
    return lines;
}

// The view points into `texts`, so it must not outlive them. An exact match ends the search at
// once; English is only remembered, since the wanted language may come later.
std::string_view scenario_text(const std::vector<ScenarioText>& texts, std::string_view language) {
    const ScenarioText* english = nullptr;
    for (const ScenarioText& text : texts) {
        if (text.language == language) {
            return text.text;
        }
        if (english == nullptr && text.language == "en") {
            english = &text;
        }
    }
    if (english != nullptr) {
        return english->text;
    }
    return texts.empty() ? std::string_view{} : std::string_view{texts.front().text};
}

}  // namespace tavro::sim
