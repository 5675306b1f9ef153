/*
 * Translates an EndlessSetup to "key = value" lines and back. write_setup puts every line out
 * through Lines under the caller's prefix; read_setup splits a text into lines, strips that prefix
 * and hands each key and value to read_setup_line, which passes victory keys on to
 * read_victory_line. Both directions share the word tables, so a value's word is found by its
 * index and the index by its word. Reading changes a given setup in place: what the text omits or
 * spells wrongly keeps the value it had.
 */
#include "app/startup/setup_lines.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/startup/config_text.h"
#include "halvkit/core/ascii.h"

namespace tavro::app {

namespace {

using sim::IslandShapes;
using sim::IslandSizes;
using sim::Reveal;
using Amount = sim::WorldSettings::Amount;
using Landscape = sim::WorldSettings::Landscape;
namespace names = sim::landscape_names;

template <std::size_t N>
using Words = std::array<std::string_view, N>;

// The position of a word is the stored value, for enum fields as well as plain numbers, so the
// order must match the meaning of the fields. Changing a word makes older files lose that setting,
// since an unknown word is ignored on reading.
constexpr Words<3> kMovingNames = {"free", "rebuild", "off"};
constexpr Words<5> kDroughtNames = {"game", "off", "rare", "normal", "frequent"};
constexpr Words<4> kVolcanoNames = {"game", "off", "on", "rare"};
constexpr Words<3> kOutbreakNames = {"original", "rare", "off"};
constexpr Words<3> kPirateNames = {"game", "off", "on"};
constexpr Words<3> kComputerNames = {"game", "off", "on"};
constexpr Words<3> kOreVeinNames = {"game", "finite", "endless"};
constexpr Words<2> kPirateNestNames = {"one", "per4"};
constexpr Words<3> kRevealNames = {"none", "original", "all"};
constexpr Words<2> kTraderReachNames = {"original", "per4"};
constexpr Words<4> kAmountNames = {"none", "few", "normal", "many"};
constexpr Words<3> kSizeNames = {"small", "mixed", "large"};
constexpr Words<3> kShapeNames = {"templates", "mixed", "own"};
constexpr Words<2> kStartNames = {"spread", "together"};
constexpr Words<4> kMonumentNames = {"none", "castle", "cathedral", "both"};
constexpr Words<3> kCheatNames = {"code", "start", "off"};

constexpr std::uint32_t kLargestCount = 2147483647;  // the rules keep counts in 32 signed bits

// Digits only, filling the text, at most 4294967295.
std::optional<std::uint32_t> number(std::string_view text) {
    const auto value = halvkit::core::decimal_number(text, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// Both ends are allowed. A number outside the range is refused rather than moved to the nearest
// bound, so the caller's field keeps its value.
std::optional<std::uint32_t> number_between(std::string_view text, std::uint32_t low, std::uint32_t high) {
    const auto value = number(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// The comparison is exact, including upper and lower case.
template <std::size_t N>
std::optional<std::size_t> name_index(const Words<N>& table, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == text) return i;
    }
    return std::nullopt;
}

// The word of a value; values beyond the table take its last word.
template <std::size_t N>
std::string_view named(const Words<N>& table, std::size_t value) {
    return table[std::min(value, N - 1)];
}

template <typename E>
std::size_t setup_index_of(E value) {
    return static_cast<std::size_t>(value);
}

// Sets the field from a word of the table; other words change nothing.
template <std::size_t N, typename T>
void read_named(const Words<N>& table, std::string_view value, T& field) {
    // The index is cast straight to the field's type, so a table may only be used with a field
    // whose values count up from 0 in the table's order.
    if (const auto index = name_index(table, value)) field = static_cast<T>(*index);
}

// A switch written as one of two words.
void read_pair(std::string_view off, std::string_view on, std::string_view value, bool& field) {
    if (value == off) field = false;
    if (value == on) field = true;
}

// Some switches are stored as a byte instead of a bool, and a reference to one type cannot bind to
// the other, hence the second overload.
void read_pair(std::string_view off, std::string_view on, std::string_view value, std::uint8_t& field) {
    if (value == off) field = 0;
    if (value == on) field = 1;
}

// The upper bound makes the cast to a signed field lossless; signs, blanks and larger numbers
// leave the field alone.
void read_count(std::string_view value, std::int32_t& field) {
    if (const auto count = number_between(value, 0, kLargestCount)) field = static_cast<std::int32_t>(*count);
}

std::size_t bug_named(std::string_view name) {
    for (std::size_t i = 0; i < kBugEntries.size(); ++i) {
        if (kBugEntries[i].name == name) return i;
    }
    // No entry has this index, so callers recognise an unknown name by comparing the result with
    // the size of kBugEntries.
    return static_cast<std::size_t>(-1);
}

// Takes the key without its "victory." part. The result tells only whether the key is known:
// "class" with the value 9 changes nothing and still returns true.
bool read_victory_line(sim::VictoryConditions& victory, std::string_view key, std::string_view value) {
    if (key == "inhabitants") {
        read_count(value, victory.inhabitants);
    } else if (key == "class") {
        if (const auto level = number_between(value, 1, 4))
            victory.class_ = static_cast<std::uint8_t>(*level);
    } else if (key == "class_inhabitants") {
        read_count(value, victory.class_inhabitants);
    } else if (key == "money") {
        read_count(value, victory.money);
    } else if (key == "balance") {
        read_count(value, victory.balance);
    } else if (key == "islands") {
        if (const auto percent = number_between(value, 0, 100))
            victory.islands = static_cast<std::uint8_t>(*percent);
    } else if (key == "eliminate") {
        read_pair("off", "on", value, victory.eliminate);
    } else if (key == "score") {
        read_count(value, victory.score);
    } else if (key == "monument") {
        read_named(kMonumentNames, value, victory.monument);
    } else if (key == "minutes") {
        read_count(value, victory.minutes);
    } else if (key == "combine") {
        read_pair("any", "all", value, victory.all);
    } else if (key == "computers") {
        read_pair("off", "on", value, victory.computers);
    } else {
        return false;
    }
    return true;
}

// Takes "auto" or a size such as "500x400". Both sides are checked before either is stored, so
// "500x100" changes neither the width nor the height, and the automatic mode stays as it was too.
// "auto" leaves the stored width and height in place.
void read_world(EndlessSetup& setup, std::string_view value) {
    if (value == "auto") {
        setup.auto_size = 1;
        return;
    }
    const auto x = value.find('x');
    if (x == std::string_view::npos) return;
    const auto width = number_between(value.substr(0, x), 200, 4000);
    const auto height = number_between(value.substr(x + 1), 200, 4000);
    if (!width || !height) return;
    setup.world.width = *width;
    setup.world.height = *height;
    setup.auto_size = 0;
}

// Collects the output text. The prefix is only a view, so the caller's string must outlive this
// object.
struct Lines {
    std::string_view prefix;
    std::string text;

    void add(std::string_view key, std::string_view value) {
        text.append(prefix).append(key).append(" = ").append(value).push_back('\n');
    }
    // Byte-sized fields arrive here widened to 64 bits and are therefore written as numbers, not
    // as characters.
    void add(std::string_view key, std::int64_t value) { add(key, std::to_string(value)); }
};

}  // namespace

// Writes current keys only; the older spellings that read_setup_line still accepts are not
// produced. Words come from the same tables or literal pairs as in the reader, so a new setting
// needs a line here and a branch there with the same key and words.
std::string write_setup(const EndlessSetup& setup, std::string_view prefix) {
    const sim::Rules& rules = setup.rules;
    const sim::VictoryConditions& victory = rules.victory;
    const sim::WorldSettings& world = setup.world;
    const Landscape& landscape = world.landscape;
    Lines lines{prefix, {}};
    const auto pick = [](bool on, std::string_view off_word, std::string_view on_word) {
        return on ? on_word : off_word;
    };

    // The refund mode and its percentage share one line: mode 0 is "0", mode 1 the percentage held
    // at 100, and any other mode "100". Mode 1 with 100 percent therefore reads back as mode 2,
    // and mode 1 with 0 percent as mode 0.
    if (rules.refund == 0) {
        lines.add("refund", "0");
    } else if (rules.refund == 1) {
        lines.add("refund", std::min<std::int64_t>(rules.refund_percent, 100));
    } else {
        lines.add("refund", "100");
    }
    lines.add("moving", named(kMovingNames, rules.moving));
    lines.add("trader_prices", pick(rules.trader_prices, "original", "market"));
    lines.add("trader_reach", named(kTraderReachNames, rules.trader_reach ? 1 : 0));
    lines.add("ore_veins", named(kOreVeinNames, rules.ore_veins));
    lines.add("bread", pick(rules.bread, "original", "revised"));
    lines.add("hunting", pick(rules.hunting, "original", "wider"));
    lines.add("large_ship_holds", pick(rules.large_ship_holds, "original", "merchant"));
    lines.add("trade_carts", pick(rules.trade_carts, "one", "more"));
    lines.add("cheats", named(kCheatNames, rules.cheats));
    lines.add("fertile_fields", pick(rules.fertile_fields, "original", "all"));
    lines.add("climate_crops", pick(rules.climate_crops, "original", "all"));
    lines.add("big_ore_veins", pick(rules.big_ore_veins, "original", "all"));
    lines.add("ships", rules.ships);
    lines.add("units", rules.units);
    lines.add("cities_per_island", rules.cities_per_island);
    lines.add("game_speed", rules.game_speed);
    lines.add("droughts", named(kDroughtNames, rules.droughts));
    lines.add("volcanoes", named(kVolcanoNames, rules.volcanoes));
    lines.add("plagues", named(kOutbreakNames, rules.plagues));
    lines.add("fires", named(kOutbreakNames, rules.fires));
    lines.add("resources", pick(rules.resources, "off", "on"));
    lines.add("reveal_resources", pick(rules.reveal_resources, "original", "all"));
    lines.add("ai", pick(rules.bugs.classic_ai, "tavrolan", "classic"));
    lines.add("ship_purchases", pick(rules.ship_purchases, "off", "on"));
    lines.add("computer_cities", pick(rules.computer_cities, "original", "scaled"));
    lines.add("computers", named(kComputerNames, rules.computers));
    lines.add("pirates", named(kPirateNames, rules.pirates));
    lines.add("pirate_nests", named(kPirateNestNames, rules.pirate_nests ? 1 : 0));
    lines.add("reveal", named(kRevealNames, setup_index_of(rules.reveal)));
    for (const BugEntry& bug : kBugEntries) {
        // The entry holds a pointer to the member of rules.bugs, so one more entry in kBugEntries
        // is written here and read back without further code.
        lines.add(std::string("bug.").append(bug.name), pick(rules.bugs.*bug.field, "fixed", "original"));
    }
    lines.add("own_world", pick(setup.own_world != 0, "off", "on"));
    // With the automatic size the stored width and height are not written, so they do not survive
    // a round trip through the text.
    if (setup.auto_size != 0) {
        lines.add("world", "auto");
    } else {
        lines.add("world", std::to_string(world.width) + "x" + std::to_string(world.height));
    }
    lines.add("players", world.players);
    lines.add("islands", named(kAmountNames, setup_index_of(world.islands)));
    lines.add("island_sizes", named(kSizeNames, setup_index_of(world.island_sizes)));
    lines.add("island_shapes", named(kShapeNames, setup_index_of(world.island_shapes)));
    // A landscape without a name gets no line. Reading such a text into a setup that already has a
    // name keeps that name.
    if (!landscape.name.empty()) lines.add("island_preset", landscape.name);
    lines.add("island_land", landscape.land);
    lines.add("island_min", landscape.min_side);
    lines.add("island_max", landscape.max_side);
    lines.add("island_spread", named(names::kSpread, setup_index_of(landscape.spread)));
    lines.add("island_gap", named(names::kGap, setup_index_of(landscape.gap)));
    lines.add("island_coast", named(names::kCoast, setup_index_of(landscape.coast)));
    lines.add("island_outline", named(names::kOutline, setup_index_of(landscape.outline)));
    lines.add("island_forest", named(names::kShare, landscape.forest));
    lines.add("island_mountains", landscape.mountains);
    lines.add("island_lakes", landscape.lakes);
    lines.add("island_veins", landscape.veins);
    lines.add("villages", named(kAmountNames, setup_index_of(world.villages)));
    lines.add("volcano_islands", named(kAmountNames, setup_index_of(world.volcano_islands)));
    // 0 stands for the automatic number and is written as a word, because the reader takes numbers
    // only from 1 on.
    if (world.gold_islands == 0) {
        lines.add("gold_islands", "auto");
    } else {
        lines.add("gold_islands", world.gold_islands);
    }
    lines.add("starts", named(kStartNames, world.starts_together ? 1 : 0));
    lines.add("victory.inhabitants", victory.inhabitants);
    lines.add("victory.class", victory.class_);
    lines.add("victory.class_inhabitants", victory.class_inhabitants);
    lines.add("victory.money", victory.money);
    lines.add("victory.balance", victory.balance);
    lines.add("victory.islands", victory.islands);
    lines.add("victory.eliminate", pick(victory.eliminate, "off", "on"));
    lines.add("victory.score", victory.score);
    lines.add("victory.monument", named(kMonumentNames, victory.monument));
    lines.add("victory.minutes", victory.minutes);
    lines.add("victory.combine", pick(victory.all, "any", "all"));
    lines.add("victory.computers", pick(victory.computers, "off", "on"));
    // The text is a member of a local object, which a plain return would copy; the move avoids
    // that.
    return std::move(lines.text);
}

// Applies one line whose prefix is already removed. False means that the key is unknown; a known
// key with a refused value returns true and leaves its field as it was, so the result does not say
// whether anything changed.
bool read_setup_line(EndlessSetup& setup, std::string_view key, std::string_view value) {
    sim::Rules& rules = setup.rules;
    sim::WorldSettings& world = setup.world;
    // These two groups are taken off first, which keeps "victory.balance", an amount, apart from
    // the plain "balance" further down.
    if (key.starts_with("victory.")) return read_victory_line(rules.victory, key.substr(8), value);
    if (key.starts_with("bug.")) {
        const std::size_t bug = bug_named(key.substr(4));
        if (bug >= kBugEntries.size()) return false;
        read_pair("fixed", "original", value, rules.bugs.*kBugEntries[bug].field);
        return true;
    }
    if (key == "refund") {
        // "0" gives mode 0, "50" gives mode 1 with 50 percent, and "100" or "250" gives mode 2.
        // The stored percentage changes only in mode 1, where it is below 100 and so fits its
        // byte.
        if (const auto percent = number(value)) {
            if (*percent == 0) {
                rules.refund = 0;
            } else if (*percent < 100) {
                rules.refund = 1;
                rules.refund_percent = static_cast<std::uint8_t>(*percent);
            } else {
                rules.refund = 2;
            }
        }
    } else if (key == "moving") {
        read_named(kMovingNames, value, rules.moving);
    } else if (key == "trader_prices") {
        read_pair("original", "market", value, rules.trader_prices);
    } else if (key == "trader_reach") {
        read_pair(kTraderReachNames[0], kTraderReachNames[1], value, rules.trader_reach);
    } else if (key == "ore_veins") {
        // Older files wrote finite veins as "original".
        read_named(kOreVeinNames, value == "original" ? kOreVeinNames[1] : value, rules.ore_veins);
    } else if (key == "bread") {
        read_pair("original", "revised", value, rules.bread);
    } else if (key == "hunting") {
        read_pair("original", "wider", value, rules.hunting);
    } else if (key == "large_ship_holds") {
        read_pair("original", "merchant", value, rules.large_ship_holds);
    } else if (key == "trade_carts") {
        read_pair("one", "more", value, rules.trade_carts);
    } else if (key == "cheats") {
        read_named(kCheatNames, value, rules.cheats);
    } else if (key == "fertile_fields") {
        read_pair("original", "all", value, rules.fertile_fields);
    } else if (key == "climate_crops") {
        read_pair("original", "all", value, rules.climate_crops);
    } else if (key == "big_ore_veins") {
        read_pair("original", "all", value, rules.big_ore_veins);
    } else if (key == "ships") {
        read_count(value, rules.ships);
    } else if (key == "units") {
        read_count(value, rules.units);
    } else if (key == "cities_per_island") {
        if (const auto cities = number_between(value, 1, 31))
            rules.cities_per_island = static_cast<std::int32_t>(*cities);
    } else if (key == "game_speed") {
        if (const auto speed = number_between(value, 1, 64))
            rules.game_speed = static_cast<std::int32_t>(*speed);
    } else if (key == "droughts") {
        read_named(kDroughtNames, value, rules.droughts);
    } else if (key == "volcanoes") {
        read_named(kVolcanoNames, value, rules.volcanoes);
    } else if (key == "plagues") {
        read_named(kOutbreakNames, value, rules.plagues);
    } else if (key == "fires") {
        read_named(kOutbreakNames, value, rules.fires);
    } else if (key == "resources") {
        read_pair("off", "on", value, rules.resources);
    } else if (key == "reveal_resources") {
        read_pair("original", "all", value, rules.reveal_resources);
    } else if (key == "ai") {
        read_pair("tavrolan", "classic", value, rules.bugs.classic_ai);
    } else if (key == "ship_purchases") {
        read_pair("off", "on", value, rules.ship_purchases);
    } else if (key == "computer_cities") {
        read_pair("original", "scaled", value, rules.computer_cities);
    } else if (key == "computers") {
        read_named(kComputerNames, value, rules.computers);
    } else if (key == "pirates") {
        read_named(kPirateNames, value, rules.pirates);
    } else if (key == "pirate_nests") {
        read_pair(kPirateNestNames[0], kPirateNestNames[1], value, rules.pirate_nests);
    } else if (key == "reveal") {
        // Older files called Halvoria's reveal "players".
        read_named(kRevealNames, value == "players" ? kRevealNames[1] : value, rules.reveal);
    } else if (key == "balance") {
        // One older key stands for two of today's rules: "alternative" turns both bread and
        // hunting on, "original" turns both off. In a text that also has separate bread or hunting
        // lines, the later line wins.
        if (value == "original" || value == "alternative") {
            rules.bread = value == "alternative";
            rules.hunting = rules.bread;
        }
    } else if (key == "event_speed") {
        // Kept among the display settings now.
    } else if (key == "own_world") {
        read_pair("off", "on", value, setup.own_world);
    } else if (key == "world") {
        read_world(setup, value);
    } else if (key == "players") {
        if (const auto players = number_between(value, 1, 12))
            world.players = static_cast<std::uint8_t>(*players);
    } else if (key == "islands") {
        const auto index = name_index(kAmountNames, value);
        // "none" is a word of the shared table but is refused for islands; for villages and
        // volcano islands it is accepted.
        if (index && *index != 0) world.islands = static_cast<Amount>(*index);
    } else if (key == "island_sizes") {
        read_named(kSizeNames, value, world.island_sizes);
    } else if (key == "island_shapes") {
        read_named(kShapeNames, value, world.island_shapes);
    } else if (key == "island_preset") {
        // Sets the name only. The shape of the islands comes from the other island_ lines, so a
        // preset's name alone does not bring its values.
        if (sim::is_landscape_name(value)) world.landscape.name = std::string(value);
    } else if (key.starts_with("island_") &&
               std::find(names::kKeys.begin(), names::kKeys.end(), key.substr(7)) != names::kKeys.end()) {
        // "island_gap" arrives here as "gap". The branches for island_sizes, island_shapes and
        // island_preset must stay above this one, as they share its beginning but belong to other
        // fields. A key that names::kKeys does not list falls through and counts as unknown.
        sim::set_landscape(world.landscape, key.substr(7), value);
    } else if (key == "villages") {
        read_named(kAmountNames, value, world.villages);
    } else if (key == "volcano_islands") {
        read_named(kAmountNames, value, world.volcano_islands);
    } else if (key == "gold_islands") {
        // The number 0 is refused, so the automatic choice can be reached only by its word.
        if (value == "auto") {
            world.gold_islands = 0;
        } else if (const auto gold = number_between(value, 1, 250)) {
            world.gold_islands = static_cast<std::uint8_t>(*gold);
        }
    } else if (key == "starts") {
        read_pair(kStartNames[0], kStartNames[1], value, world.starts_together);
    } else {
        return false;
    }
    return true;
}

// Applies the lines from top to bottom, so the last accepted line for a key wins. Lines without
// "=" or with another prefix are skipped, and unknown keys are ignored, which lets the setup share
// a text with other settings. Fields are not reset first; start from a default setup when old
// values must not shine through.
void read_setup(EndlessSetup& setup, std::string_view text, std::string_view prefix) {
    constexpr std::string_view kFront = " \t";
    constexpr std::string_view kBack = " \t\r";
    // A carriage return is removed at the end only. The second check matters for a part that is
    // nothing but a carriage return: it passes the first search, and without the check it would
    // not come out as empty.
    const auto trim = [&](std::string_view part) {
        const auto first = part.find_first_not_of(kFront);
        if (first == std::string_view::npos) return std::string_view();
        part.remove_prefix(first);
        const auto last = part.find_last_not_of(kBack);
        return last == std::string_view::npos ? std::string_view() : part.substr(0, last + 1);
    };
    std::string_view rest = text;
    std::string_view line;
    while (config_text::next_line(rest, line)) {
        const auto equals = line.find('=');
        // The split is at the first "=", so a value may itself contain more of them.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, equals));
        // An empty prefix matches every key. Otherwise this test makes sure that the substr below
        // starts within the key.
        if (!key.starts_with(prefix)) continue;
        read_setup_line(setup, key.substr(prefix.size()), trim(line.substr(equals + 1)));
    }
}

}  // namespace tavro::app
