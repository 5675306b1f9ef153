/*
 * Builds the sections of a text file from fixed tables and renders them as bracketed text, plain
 * or encoded. Sections come either from a list of real names or from a name and a count, which
 * gives placeholder lines. Once the whole list stands, a few placeholders are overwritten by
 * index, so the counts in the tables must stay large enough for those indices.
 */
#include "tools/halvwrite/text_cod_writer.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "assets/cod.h"

namespace halvwrite {

namespace {

// clang-format off
// Good n, as the object tables number them.
constexpr std::string_view kGoods[] = {
    "", "", "Iron ore", "Gold", "Wool", "Sugar", "Tobacco", "Cattle", "Grain", "Flour", "Iron", "Swords",
    "Muskets", "Cannons", "Food", "Tobacco products", "Spices", "Cocoa", "Liquor", "Cloth", "Clothes",
    "Jewellery", "Tools", "Wood", "Bricks",
    "Infantry I", "Infantry II", "Infantry III", "Infantry IV",
    "Cavalry I", "Cavalry II", "Cavalry III", "Cavalry IV",
    "Musketeers I", "Musketeers II", "Musketeers III", "Musketeers IV",
    "Gunners I", "Gunners II", "Gunners III", "Gunners IV",
    "Pioneers I", "Pioneers II", "Pioneers III", "Pioneers IV",
    "Grain plants", "Tobacco plants", "Spice plants", "Sugar cane", "Cotton", "Vines", "Cocoa trees",
    "Grass", "Trees", "Stone", "Ore", "Game", "Fish", "Treasure"};

// The raw materials from good 45 on.
constexpr std::string_view kFields[] = {
    "Grain field", "Tobacco field", "Spice field", "Sugar cane field", "Cotton field", "Vineyard",
    "Cocoa field", "Meadow", "Forest", "Quarry", "Ore deposit", "Hunting ground", "Fishing ground",
    "Treasure"};

// The build menu's categories and their number of buttons.
constexpr std::pair<std::string_view, std::size_t> kCategories[] = {
    {"MILITAR", 10}, {"STRASSE", 8}, {"BERGWERK", 4}, {"ABRISS", 3}, {"HANDWERK", 16},
    {"FARM", 19},    {"HAFEN", 8},   {"DIVERS", 16}};
// clang-format on

// Sections and their number of lines, where the lines are numbered texts.
constexpr std::pair<std::string_view, std::size_t> kNumbered[] = {
    {"LANDSCHAFT", 17}, {"FIGKIND", 8},  {"LEISTE", 228},  {"GAME", 80},
    {"MELDUNG", 112},   {"STAEDTE", 24}, {"SHIPS", 24},    {"KAMPAGNE", 30},
    {"ENDLESSKIND", 6}, {"TUTOR", 258},  {"TUTORKIND", 4}, {"BUBBLES", 128}};

// Numbers start at 0, so a placeholder shows its own index in the section: the line at lines[5] of
// GAME reads "GAME 5".
TextSection numbered(std::string_view name, std::size_t count) {
    TextSection s{std::string(name), {}};
    for (std::size_t i = 0; i < count; ++i) s.lines.push_back(std::string(name) + " " + std::to_string(i));
    return s;
}

TextSection listed(std::string_view name, std::span<const std::string_view> lines) {
    TextSection s{std::string(name), {}};
    for (const std::string_view line : lines) s.lines.emplace_back(line);
    return s;
}

}  // namespace

// Lines go out as they are, with no escaping: a line feed inside one would split it in two and
// shift the index of those after it.
std::string text_cod_text(const std::vector<TextSection>& sections) {
    std::string text;
    for (const TextSection& s : sections) {
        text += "[" + s.name + "]\n";
        for (const std::string& line : s.lines) text += line + "\n";
        text += "[END]\n";
    }
    return text;
}

Bytes text_cod_bytes(const std::vector<TextSection>& sections) {
    return tavro::assets::encode_cod(text_cod_text(sections));
}

std::vector<TextSection> full_text_sections() {
    std::vector<TextSection> sections;
    sections.push_back(listed("WARE", kGoods));
    sections.push_back(listed("WAREM", kGoods));
    sections.push_back(listed("ROHSTFELD", kFields));
    // kGoods has 59 entries, so 14 from index 45 reach exactly to its end; subspan past the end is
    // undefined. The slice runs parallel to kFields: "Grain plants" pairs with "Grain field",
    // "Treasure" with "Treasure". A change to either table must keep that pairing.
    sections.push_back(listed("ROHST", std::span(kGoods).subspan(45, 14)));
    sections.push_back(TextSection{"WOHNHAUS", {"Dwelling"}});
    for (const auto& [name, count] : kCategories) sections.push_back(numbered(name, count));
    for (const auto& [name, count] : kNumbered) sections.push_back(numbered(name, count));
    sections.push_back(
        TextSection{"PLAYCOL", {"Red player", "Blue player", "Yellow player", "White player"}});

    // These references point into the vector, so they are taken after the last push_back, which
    // could otherwise move the sections and leave them dangling. The lookups are dereferenced
    // unchecked and rely on kNumbered listing both names.
    TextSection& game = *find_section(sections, "GAME");
    // A printf-style pattern: three pairs of a string and a number, where %% stands for one
    // percent sign.
    game.lines[22] = "%s %d%% - %s %d%% - %s %d%%";
    game.lines[37] = "Raw material";
    TextSection& bar = *find_section(sections, "LEISTE");
    // LEISTE has 228 lines, so 224 to 227 are its last four; a smaller count would put these
    // writes out of bounds.
    bar.lines[224] = "Ship";
    bar.lines[225] = "Pirate ship";
    bar.lines[226] = "Free trader";
    bar.lines[227] = "Native warrior";
    return sections;
}

// The match is exact, case included, and the first hit wins. The pointer holds only until the
// vector reallocates.
TextSection* find_section(std::vector<TextSection>& sections, const std::string& name) {
    for (TextSection& s : sections) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace halvwrite
