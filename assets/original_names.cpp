/*
 * Turns the texts that package files use for the game's own entries into the numbers behind them.
 * Constant tables pair names with numbers and are handed out as spans over static storage, so a
 * span or a row pointer taken from them stays valid for the whole run. The number parsers share
 * one strict routine that gives no value rather than a partial one. The building id lookup tries
 * its table of names first and falls back on that routine. Nothing here keeps changing state, so
 * the calls need no order.
 */
#include "assets/original_names.h"

#include <array>

namespace tavro::assets {

namespace {

// clang-format off
constexpr std::array<OriginalName, 89> kBuildings = {{
    {"palisade", 22521}, {"wooden_gate", 21404}, {"wooden_watchtower", 21405},
    {"wall", 22501}, {"gate", 20304}, {"watchtower", 20305},
    {"city_gate", 20303}, {"castle", 20311}, {"large_castle", 20313},
    {"fortress", 20315}, {"dirt_road", 20411}, {"paved_road", 20401},
    {"wooden_bridge", 21601}, {"stone_bridge", 21603}, {"square_1", 20421},
    {"square_2", 20422}, {"square_3", 20423}, {"ornamental_tree", 20424},
    {"quarry", 22407}, {"ore_mine", 22401}, {"deep_ore_mine", 22403},
    {"gold_mine", 22405}, {"weaving_hut", 20507}, {"butcher", 20511},
    {"grain_mill", 20501}, {"bakery", 20503}, {"tobacco_products", 20525},
    {"rum_distillery", 20519}, {"tailor", 20505}, {"weaving_mill", 20531},
    {"stonemason", 20513}, {"water_mill", 20509}, {"ore_smelter", 20521},
    {"toolmaker", 20515}, {"goldsmith", 20533}, {"swordsmith", 20517},
    {"musket_maker", 20529}, {"cannon_foundry", 20527}, {"hunters_hut", 22003},
    {"forester", 22001}, {"forest", 21303}, {"grain_farm", 21503},
    {"grain_field", 21301}, {"sheep_farm", 21515}, {"cattle_farm", 21513},
    {"tobacco_plantation", 21507}, {"tobacco_field", 21335}, {"spice_plantation", 21501},
    {"spice_field", 21341}, {"winery", 21517}, {"vines", 21343},
    {"sugarcane_plantation", 21511}, {"sugarcane_field", 21339}, {"cotton_plantation", 21505},
    {"cotton_field", 21331}, {"cocoa_plantation", 21509}, {"cocoa_field", 21337},
    {"warehouse_1", 22101}, {"warehouse_2", 22103}, {"warehouse_3", 22105},
    {"warehouse_4", 22107}, {"fishers_hut", 21075}, {"pier", 21073},
    {"small_shipyard", 22115}, {"large_shipyard", 22111}, {"house", 20605},
    {"marketplace", 20809}, {"chapel", 20803}, {"church", 20805},
    {"cathedral", 20801}, {"tavern", 20807}, {"doctor", 20817},
    {"school", 20821}, {"college", 20819}, {"bathhouse", 20813},
    {"theatre", 20815}, {"fire_station", 20811}, {"palace", 20831},
    {"gallows", 20841}, {"monument", 20851}, {"triumphal_arch", 20853},
    {"chieftains_hut", 22231}, {"aztec_pyramid", 22211}, {"pirate_warehouse", 22221},
    {"pirate_house_1", 22222}, {"pirate_house_2", 22223}, {"pirate_tower", 22241},
    {"mixed_forest", 21304}, {"palm_forest", 22802},
}};

// The numbers run without a gap from 2 to 24. Zero is not among them, which leaves it free to mean
// "no good" in a building's fields.
constexpr std::array<OriginalName, 23> kWares = {{
    {"ore", 2}, {"gold", 3}, {"wool", 4}, {"sugar", 5}, {"tobacco", 6}, {"cattle", 7},
    {"grain", 8}, {"flour", 9}, {"iron", 10}, {"swords", 11}, {"muskets", 12}, {"cannons", 13},
    {"food", 14}, {"tobacco_goods", 15}, {"spices", 16}, {"cocoa", 17}, {"alcohol", 18}, {"cloth", 19},
    {"clothes", 20}, {"jewellery", 21}, {"tools", 22}, {"wood", 23}, {"bricks", 24},
}};
// Rows follow the level number, not the name: level_3a (22) stands before level_2g (23). Numbers
// start at 1, as 0 means "always unlocked" for a building.
constexpr std::array<OriginalName, 32> kLevels = {{
    {"market", 1}, {"chapel", 2}, {"school", 3}, {"tavern", 4}, {"church", 5}, {"bathhouse", 6},
    {"theatre", 7}, {"college", 8}, {"doctor", 9}, {"gallows", 10}, {"castle", 11}, {"cathedral", 12},
    {"triumphal_arch", 13}, {"monument", 14}, {"level_1a", 15}, {"level_2a", 16}, {"level_2b", 17},
    {"level_2c", 18}, {"level_2d", 19}, {"level_2e", 20}, {"level_2f", 21}, {"level_3a", 22},
    {"level_2g", 23}, {"level_3b", 24}, {"level_3c", 25}, {"level_3d", 26}, {"level_3e", 27},
    {"level_3f", 28}, {"level_4a", 29}, {"level_4b", 30}, {"level_5a", 31}, {"level_5b", 32},
}};

// Class 0 is a real class, so a missing class has to be told by an empty optional and not by a
// zero.
constexpr std::array<OriginalName, 5> kClasses = {{
    {"pioneers", 0}, {"settlers", 1}, {"citizens", 2}, {"merchants", 3}, {"aristocrats", 4},
}};

// A soldier's name stands for its four figures, one per player colour.
constexpr std::array<OriginalName, 25> kFigures = {{
    {"swordsman", 1, 4}, {"cavalry", 5, 4}, {"musketeer", 9, 4}, {"cannoneer", 13, 4},
    {"small_merchant_ship", 21}, {"large_merchant_ship", 23}, {"small_warship", 25},
    {"large_warship", 27}, {"free_trader", 29}, {"pirate_ship", 31}, {"spearman", 33, 4},
    {"harvester", 74}, {"picker", 75}, {"picker_2", 76}, {"woodcutter", 77}, {"stonecutter", 78},
    {"hunter", 79}, {"carrier", 80}, {"carrier_2", 81}, {"cart", 82}, {"butcher", 83},
    {"doctor", 84}, {"firefighter", 85}, {"pack_donkey", 86}, {"fisherman", 90},
}};
// clang-format on

constexpr std::string_view kPrefix = "halvoria";

// Digits of one base filling the whole text, at least one, no sign, within
// 32 bits.
std::optional<std::uint32_t> whole_number(std::string_view digits, unsigned base) {
    // Without this the loop would be skipped and an empty text would read as 0; "halvoria:" with
    // nothing behind it fails here.
    if (digits.empty()) return std::nullopt;
    // Wider than the result, so the next step cannot wrap: at most 0xFFFFFFFF times 16 plus 15
    // still fits easily.
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Matters only for a base below 10, where '9' passes the first test above.
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checked after each digit: 4294967295 passes, 4294967296 is refused. The value is
        // limited, not the length, so leading zeros do no harm.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::span<const OriginalName> original_building_names() {
    return kBuildings;
}

std::span<const OriginalName> original_ware_names() {
    return kWares;
}

std::span<const OriginalName> original_level_names() {
    return kLevels;
}

std::span<const OriginalName> original_class_names() {
    return kClasses;
}

std::span<const OriginalName> original_figure_names() {
    return kFigures;
}

// Takes bare digits: "0x10" fails at the 'x', so a caller strips such a prefix first.
std::optional<std::uint32_t> hexadecimal_number(std::string_view digits) {
    return whole_number(digits, 16);
}

std::optional<std::uint32_t> decimal_number(std::string_view digits) {
    return whole_number(digits, 10);
}

// The pointer leads into the caller's table and lives no longer than that. Names compare byte for
// byte, so "Castle" does not find "castle".
const OriginalName* find_original_name(std::span<const OriginalName> table, std::string_view name) {
    for (const OriginalName& row : table) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// "halvoria:castle", "halvoria:20311" and "halvoria:0x4F57" all give 20311.
std::optional<std::uint32_t> original_building_id(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Splits at the first colon. A second one stays in the rest, which then is neither a name of
    // the table nor a number.
    if (colon == std::string_view::npos || text.substr(0, colon) != kPrefix) return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);
    if (const OriginalName* row = find_original_name(kBuildings, rest)) return row->number;
    // At least one digit must follow the prefix; "0x" alone goes on to the decimal reading and
    // fails at the 'x'.
    if (rest.size() >= 3 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return whole_number(rest.substr(2), 16);
    }
    return whole_number(rest, 10);
}

// "name.de" gives "de" and "name.pt-br" gives "pt-br"; "name." and "name.DE" give an empty view.
// Since no empty language is accepted, an empty result can only mean a refused key. The text
// behind the key must outlive the result.
std::string_view name_key_language(std::string_view key) {
    constexpr std::string_view kNameKey = "name.";
    constexpr std::size_t kMostLanguageBytes = 16;
    if (!key.starts_with(kNameKey)) return {};
    const std::string_view language = key.substr(kNameKey.size());
    if (language.empty() || language.size() > kMostLanguageBytes) return {};
    for (const char c : language) {
        if ((c < 'a' || c > 'z') && c != '-') return {};
    }
    return language;
}

}  // namespace tavro::assets
