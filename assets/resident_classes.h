#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::assets {

struct Goods;

// A class of residents.
struct ResidentClass {
    struct Need {
        std::uint8_t ware = 0;
        std::uint32_t amount = 0;  // per consumption, as food_consumption
        friend bool operator==(const Need&, const Need&) = default;
    };
    std::uint32_t share = 0;  // per 128
    std::uint32_t max_per_house = 0;
    std::uint32_t tax = 0;  // Steuer × 16 / 3
    std::uint32_t hiscore_weight = 0;
    std::vector<Need> needs;
    std::uint8_t number = 0;
    // The class whose public-building needs apply: the class itself for the
    // classes of haeuser.cod.
    std::uint8_t service_class = 0;
    // Filled by content packages; empty for the classes of haeuser.cod.
    std::string name;
    std::optional<std::vector<std::uint64_t>> public_buildings;
    std::vector<std::pair<std::string, std::string>> names;  // (language, text)
    friend bool operator==(const ResidentClass&, const ResidentClass&) = default;
};

// The class's name in the language (else English, else the first, else its
// own name); empty when it has none.
std::string class_name(const ResidentClass& resident_class, std::string_view language);

// A game has at most this many classes, so that a class number is a byte
// to spare.
inline constexpr std::size_t kMostClasses = 8;

// A word of a class's public buildings and the service bit it stands for.
struct PublicName {
    std::string_view word;
    std::uint8_t bit = 0;
};

// The public buildings of the game by the words of "classes.toml".
inline constexpr std::array<PublicName, 11> kPublicNames = {{
    {"market", 15},
    {"kontor", 10},
    {"chapel", 2},
    {"church", 3},
    {"tavern", 4},
    {"school", 5},
    {"college", 8},
    {"bathhouse", 6},
    {"theatre", 7},
    {"doctor", 9},
    {"gallows", 11},
}};

// Package buildings of a service of their own take the bits the words leave:
// the first service name bit 13, the second 14, the others 16 on (15 is the
// market's), up to 50 names.
inline constexpr std::size_t kMostServiceNames = 50;
std::optional<std::uint64_t> service_bit(std::size_t position);

// A class wants at most this many choices of public buildings.
inline constexpr std::size_t kMostPublicChoices = 8;

// The class a reference names: "halvoria:" and the name or number of one of
// the game's own classes still in the list, or the full id of a package's
// class.
std::optional<std::uint8_t> class_of(std::span<const ResidentClass> classes, std::string_view reference);

// The public buildings a class wants, as "market, chapel | church": one mask
// per choice separated by ',', its alternatives by '|'. A text of blanks
// only wants none. Nothing, with `error` set, for a text that names no
// building or holds an empty or a ninth choice.
std::optional<std::vector<std::uint64_t>> public_needs_of(std::string_view text, std::string& error,
                                                          std::span<const std::string> services);

// Reads a package's "classes.toml": tables named by a reference change a
// known class, the others add a class of the package. A table is applied
// only when every value in it passed. Never fails; each fault is a warning.
// True when a class was changed or added.
bool apply_classes_file(std::vector<ResidentClass>& classes, std::string_view package, std::string_view text,
                        std::vector<std::string>& warnings, const Goods& goods,
                        std::span<const std::string> services);

}  // namespace tavro::assets
