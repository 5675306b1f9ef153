#pragma once

// The computer players' build lists, one per town stage, and the changes
// packages make to the built-in producer slots. The game's vectors live in
// its Balance; a list without an order, and a slot without a change, are the
// built-in ones.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ai/town/computer_slots.h"

namespace tavro::assets {
struct Goods;
}

namespace tavro::sim {

enum class ComputerList : std::uint8_t {
    founded,
    colony,
    colony_materials,
    pioneers,
    settlers,
    second,
    second_luxury,
    second_farming,
    main,
    main_rich,
    main2,
    citizens,
    citizens2,
    citizens_small,
    merchants,
    merchants_luxury,
    merchants_tail,
    merchants2,
    merchants2_tail,
    merchants_small,
    merchants_small_tail,
    aristocrats,
    aristocrats2,
    first_crops,  // only crop entries, read by first_crop
};

inline constexpr std::size_t kComputerLists = 24;

inline constexpr std::array<std::string_view, kComputerLists> kComputerListNames = {
    "founded",          "colony",          "colony_materials",
    "pioneers",         "settlers",        "second",
    "second_luxury",    "second_farming",  "main",
    "main_rich",        "main2",           "citizens",
    "citizens2",        "citizens_small",  "merchants",
    "merchants_luxury", "merchants_tail",  "merchants2",
    "merchants2_tail",  "merchants_small", "merchants_small_tail",
    "aristocrats",      "aristocrats2",    "first_crops",
};

// One entry of a build list.
struct ComputerNeed {
    enum class Kind : std::uint8_t {
        producer,  // a built-in producer slot
        market,
        houses,
        public_,  // a public-building slot, built in or a package's
        kontor,
        castle,
        monument,
        shipyard,
        processing,
        iron_tools,
        weapons,
        luxury,
        colony_luxury,
        tower,
        roads_if_mason,
        colony,
        ware,  // a package good
        crop,
    };
    // A money condition, or the condition word of a public or luxury need.
    enum class When : std::uint8_t {
        never,   // never taken; as a condition word: none
        always,  // no money condition; the bare condition word
        at_4000,
        at_5000,
        at_8000,
    };

    Kind kind = Kind::producer;
    std::uint8_t id = 0;       // slot number, good or crop; 0 for the other kinds
    std::uint32_t number = 0;  // the amount asked for; 0 for kinds without one
    When condition = When::never;
    When gold = When::always;

    friend bool operator==(const ComputerNeed&, const ComputerNeed&) = default;
};

inline constexpr std::size_t kNeedKinds = 18;
inline constexpr std::size_t kMostNeeds = 64;
inline constexpr std::uint8_t kFirstPackageGood = 59;

// A kind's word in an order (empty for the kinds written by the name of
// their slot, good or crop), and the range of its number when it has one.
struct NeedKindInfo {
    ComputerNeed::Kind kind;
    std::string_view word;
    bool has_number;
    std::uint32_t least;
    std::uint32_t most;
};

inline constexpr std::array<NeedKindInfo, kNeedKinds> kKindInfo = {{
    {ComputerNeed::Kind::producer, "", true, 0, 1000},
    {ComputerNeed::Kind::market, "market", true, 0, 1000},
    {ComputerNeed::Kind::houses, "houses", true, 0, 1000},
    {ComputerNeed::Kind::public_, "", true, 0, 1000},
    {ComputerNeed::Kind::kontor, "kontor", true, 1, 4},
    {ComputerNeed::Kind::castle, "castle", false, 0, 0},
    {ComputerNeed::Kind::monument, "monument", false, 0, 0},
    {ComputerNeed::Kind::shipyard, "shipyard", false, 0, 0},
    {ComputerNeed::Kind::processing, "processing", false, 0, 0},
    {ComputerNeed::Kind::iron_tools, "iron_tools", false, 0, 0},
    {ComputerNeed::Kind::weapons, "weapons", false, 0, 0},
    {ComputerNeed::Kind::luxury, "luxury", true, 0, 1000},
    {ComputerNeed::Kind::colony_luxury, "colony_luxury", true, 1, 10000},
    {ComputerNeed::Kind::tower, "tower", true, 0, 1000},
    {ComputerNeed::Kind::roads_if_mason, "roads_if_mason", false, 0, 0},
    {ComputerNeed::Kind::colony, "colony", true, 1, 4},
    {ComputerNeed::Kind::ware, "", true, 0, 1000},
    {ComputerNeed::Kind::crop, "", false, 0, 0},
}};

// The suffix of each When after "gold", "covered" or "one_crop".
inline constexpr std::array<std::string_view, 5> kGoldSuffix = {"", "", "_4000", "_5000", "_8000"};

// A word of an order or a producer change and the number it stands for.
struct ComputerWord {
    std::string_view name;
    std::uint8_t value;
};

// The crop entries of the first_crops list and their goods.
inline constexpr std::array<ComputerWord, 7> kCropNames = {{
    {"crop_ore", 2},
    {"crop_tobacco", 46},
    {"crop_spices", 47},
    {"crop_sugar", 48},
    {"crop_cotton", 49},
    {"crop_wine", 50},
    {"crop_cocoa", 51},
}};
// The crops a producer's site may have to be fertile for.
inline constexpr std::array<ComputerWord, 7> kFertileNames = {{
    {"grain", 45},
    {"tobacco", 46},
    {"spices", 47},
    {"sugar", 48},
    {"cotton", 49},
    {"wine", 50},
    {"cocoa", 51},
}};
inline constexpr std::array<ComputerWord, 4> kWaitNames = {{
    {"none", 0},
    {"money", 1},
    {"unlock", 2},
    {"placed", 3},
}};

// One list as the packages changed it. A game's orders hold only lists that
// differ from their built-in one, each once, ascending by list.
struct ComputerOrder {
    ComputerList list = ComputerList::founded;
    std::vector<ComputerNeed> needs;  // in walking order, at most 64

    friend bool operator==(const ComputerOrder&, const ComputerOrder&) = default;
};

// A change of one built-in producer slot; an unset field leaves the slot's
// own value. A game's changes hold one per slot at most, ascending by slot.
struct ComputerProducer {
    std::uint8_t slot = 0;
    std::optional<std::uint32_t> building = std::nullopt;  // never 0
    std::optional<std::uint8_t> attempts = std::nullopt;   // 1 to 255
    std::optional<std::uint8_t> fertile = std::nullopt;    // 0 or 45 to 51
    std::optional<std::uint8_t> after = std::nullopt;      // 255 or another producer slot
    std::optional<std::uint8_t> wait = std::nullopt;       // 0 to 3
    std::vector<std::uint32_t> counts = {};                // buildings counted as the slot's, at most 16

    friend bool operator==(const ComputerProducer&, const ComputerProducer&) = default;
};

// The built-in needs of a list; empty for a value above 23.
std::span<const ComputerNeed> default_order(ComputerList list);
// The needs of the game's first order of that list, else the built-in ones.
std::span<const ComputerNeed> order_of(const std::vector<ComputerOrder>& orders, ComputerList list);

// The crop good chosen for that index (a player number) from the game's
// first_crops list or the built-in one, counting round; 0 when there is none.
std::uint8_t first_crop(const std::vector<ComputerOrder>& orders, std::uint32_t index);

bool valid(const ComputerNeed& need);
bool valid(const std::vector<ComputerOrder>& orders);
bool valid(const std::vector<ComputerProducer>& producers);

// The name of the built-in slot of that number, or for public buildings
// the one among `further` when the built-in table has none; empty when no
// slot is found or the found one is of another kind.
std::string_view name_of(ComputerSlot::Kind kind, std::uint8_t number, std::span<const ComputerSlot> further);

// The word followed by the When's suffix; empty for never.
std::string when_word(std::string_view word, ComputerNeed::When when);

// The needs in the entry syntax of computers.toml, public buildings of
// packages named through `slots`.
std::string order_text(std::span<const ComputerNeed> needs, const assets::Goods& goods,
                       std::span<const ComputerSlot> slots = {});

// The game's first change of that slot, or none.
const ComputerProducer* producer_change(const std::vector<ComputerProducer>& producers, std::uint8_t slot);

// The change as one line of computers.toml.
std::string producer_text(const ComputerProducer& change);

}  // namespace tavro::sim
