#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

struct GameDirectory;

// The texts of the interface from "Text.cod": named sections of lines, kept in
// Windows-1252 exactly as stored.
struct TextTable {
    std::map<std::string, std::vector<std::string>, std::less<>> sections;

    // Reads "Text.cod", undoes the byte transform and, with the re-released
    // edition's texts, drops the bare references of LEISTE and fills the others.
    static halvkit::core::Result<TextTable> load(const GameDirectory& directory);
    // Splits a decoded text into its sections; never fails.
    static TextTable parse(std::string_view text);

    // The section's lines; one shared empty list for a name the table lacks.
    const std::vector<std::string>& section(std::string_view name) const;
};

}  // namespace tavro::assets
