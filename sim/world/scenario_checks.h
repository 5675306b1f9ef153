#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/scenario_info.h"

namespace tavro::sim {

// A scenario's texts and markers come from packages, the editor and
// savegames, so they are checked before they are taken. The checks answer one
// English line per problem, empty when all is sound.

// 2 to 16 bytes: an ASCII letter, then ASCII letters, digits and hyphens.
bool valid_language_code(std::string_view code);

// 1 to 64 bytes, each a lower case ASCII letter, an ASCII digit or '_'.
bool valid_marker_name(std::string_view name);

// Well-formed UTF-8 without control characters; tabs and line feeds only when
// `multiline` is set. The empty text is valid.
bool valid_scenario_text(std::string_view text, bool multiline);

std::vector<std::string> check_scenario_info(const ScenarioInfo& info);

// The markers for a world of `width` × `height` tiles.
std::vector<std::string> check_markers(const std::vector<ScenarioMarker>& markers, std::uint32_t width,
                                       std::uint32_t height);

// The text for `language`, else the English one, else the first; empty when
// there is none.
std::string_view scenario_text(const std::vector<ScenarioText>& texts, std::string_view language);

}  // namespace tavro::sim
