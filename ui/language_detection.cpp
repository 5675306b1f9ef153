/*
 * Picks a language code by asking several sources in a fixed order and taking the first usable
 * answer. Lines of the installation's texts are compared with the detection words of the built-in
 * catalogues, then the goggame files in the root folder are searched by a plain byte scan without
 * JSON parsing, and last the language folder's name is cut down. Each source reports failure as an
 * empty string, which lets installation_language fall through to the next.
 */
#include "ui/language_detection.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "ui/catalogue.h"

namespace tavro::ui {

namespace {

// Changes A to Z and leaves other bytes as they are, so UTF-8 text stays intact and no locale is
// involved.
std::string lowercase(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// The code cut at the first "-" or "_".
std::string_view cut_region(std::string_view code) {
    return code.substr(0, code.find_first_of("-_"));
}

// An answer that set_language would refuse is no answer.
std::string usable(std::string code) {
    return is_language_code(code) ? code : std::string();
}

}  // namespace

std::string info_file_language(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::string_view kKey = "\"languages\"";
    if (text.size() < kKey.size() + 10) return {};
    // Only where at least ten more bytes follow the key.
    const std::size_t key = text.substr(0, text.size() - 10).find(kKey);
    if (key == std::string_view::npos) return {};
    const std::size_t bracket = text.find('[', key);
    if (bracket == std::string_view::npos) return {};
    const std::size_t quote = text.find('"', bracket);
    if (quote == std::string_view::npos) return {};
    // Stopping at the separators as well as at the quote cuts the region in the same step:
    // "languages": ["en-US"] yields "en".
    const std::size_t end = text.find_first_of("\"-_", quote + 1);
    if (end == std::string_view::npos) return {};
    return lowercase(text.substr(quote + 1, end - quote - 1));
}

std::string detect_language(const assets::TextTable& texts) {
    const std::vector<std::string>& lines = texts.section("PLAYCOL");
    // The order of the built-in languages decides when more than one of them matches.
    for (const std::string& code : builtin_languages()) {
        const Catalogue catalogue = builtin_catalogue(code);
        const std::string* detect = catalogue.find("language.detect");
        if (detect == nullptr || detect->empty()) continue;
        std::string_view rest = *detect;
        while (true) {
            const std::size_t bar = rest.find('|');
            const std::string_view piece = halvkit::core::trim_blanks(rest.substr(0, bar));
            if (!piece.empty()) {
                for (const std::string& line : lines) {
                    if (lowercase(halvkit::core::trim_blanks(line)) == lowercase(piece)) return code;
                }
            }
            // Must come before the removal: npos + 1 wraps to 0, which would remove nothing and
            // repeat the last piece for ever.
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    }
    return {};
}

std::string gog_language(const assets::GameDirectory& directory) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory.root, error);
    if (error) return {};
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::string name = lowercase(entries->path().filename().string());
        if (name.size() <= 7 || !name.starts_with("goggame-") || !name.ends_with(".info")) continue;
        auto head = halvkit::core::read_file_head(entries->path(), kInfoFileHead);
        // A file that cannot be read is passed over, so that another one may still answer.
        if (!head.ok()) continue;
        std::string code = info_file_language(head.value().bytes);
        if (!code.empty()) return code;
    }
    return {};
}

std::string installation_language(const assets::GameDirectory& directory, const assets::TextTable* texts) {
    if (texts != nullptr) {
        if (std::string code = usable(detect_language(*texts)); !code.empty()) return code;
    }
    if (std::string code = usable(gog_language(directory)); !code.empty()) return code;
    if (!directory.language_path.empty()) {
        // The region is cut before the check, so a folder named "DE_de" is tried as "de".
        const std::string folder = directory.language_path.filename().string();
        if (std::string code = usable(lowercase(cut_region(folder))); !code.empty()) return code;
    }
    return "en";
}

}  // namespace tavro::ui
