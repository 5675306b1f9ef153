#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

// The re-released edition's texts ("data/texts.xml" of its archive): one entry
// per text number with one translation per language, all UTF-8. Old texts
// refer to them as "[[" number "]]".
struct KeepsakeTexts {
    std::map<std::string, std::int32_t> languages;                       // primary language → number
    std::map<std::int32_t, std::map<std::int32_t, std::string>> lines;  // text number → language number → text

    // A scanner for the three elements language, line and translation, not a general XML reader.
    static halvkit::core::Result<KeepsakeTexts> parse(std::string_view bytes);
    // Reads "data/texts.xml" from the RDA archive at that path.
    static halvkit::core::Result<KeepsakeTexts> load(const std::filesystem::path& archive);

    // The text in the language, else in English.
    std::optional<std::string> text(int line_id, std::string_view language) const;
    // The numbers whose text equals `text` without ASCII case: those of the
    // asked language first, then English, then any language; each once.
    std::vector<std::int32_t> find_all(std::string_view text, std::string_view language) const;
    // Fills every "[[" number "]]" that has a text; others stay as written.
    std::string expand(std::string_view text, std::string_view language) const;

    // The part before the first "-" or "_", ASCII letters made small. The
    // installation cuts locale names differently (see game_directory.h).
    static std::string primary_language(std::string_view name);

    // The number of a language tag; "en" is 1 and others -1 when the file does not name them.
    std::int32_t language_number(std::string_view language) const;
};

}  // namespace tavro::assets
