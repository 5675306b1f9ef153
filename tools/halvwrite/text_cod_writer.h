#pragma once

#include <string>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// One section of "Text.cod": its name and its lines, Windows-1252.
struct TextSection {
    std::string name;
    std::vector<std::string> lines;
};

// "[NAME]", the lines, "[END]" for each section in order; encode_cod gives the
// stored form.
std::string text_cod_text(const std::vector<TextSection>& sections);
Bytes text_cod_bytes(const std::vector<TextSection>& sections);

// Every section the interface, the panels, the menus and the new-game setup
// read, each with as many lines as they address: names of the goods by good
// number, of the build menu's buttons by category, of landscape, dwellings and
// raw materials, the status bar, the game's own lines, messages, player
// colours, cities, ships, campaigns, endless games, the tutorial and its
// bubbles. The lines that the sample game does not name read "<SECTION> n".
std::vector<TextSection> full_text_sections();

// The section of that name in the list; null when it is not there.
TextSection* find_section(std::vector<TextSection>& sections, const std::string& name);

}  // namespace halvwrite
