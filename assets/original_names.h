#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavro::assets {

// One name by which package files refer to an entry of the installed game
// ("halvoria:<name>"): the entry's number and how many numbers from it on
// the name stands for.
struct OriginalName {
    std::string_view name;
    std::uint32_t number = 0;
    std::uint32_t count = 1;
};

// Halvoria's buildings by name, 89 rows, each naming one building id.
std::span<const OriginalName> original_building_names();

// Halvoria's trade wares by name, 23 rows, each naming one ware number.
std::span<const OriginalName> original_ware_names();

// Halvoria's unlock levels by name, 32 rows, each naming one level number.
std::span<const OriginalName> original_level_names();

// Halvoria's five classes of inhabitants by name, each naming its class number.
std::span<const OriginalName> original_class_names();

// Halvoria's figures by name, 25 rows: a soldier's name stands for the four
// figures of its player colours, every other name for one figure.
std::span<const OriginalName> original_figure_names();

// The first row whose name is exactly `name`, or null.
const OriginalName* find_original_name(std::span<const OriginalName> table, std::string_view name);

// The building id that "halvoria:<name or number>" names: a name of the
// table, else a decimal number or one in hexadecimal after "0x"; the number
// is not checked against the building table.
std::optional<std::uint32_t> original_building_id(std::string_view text);

// The language of a name key "name.<language>" (1 to 16 of 'a' to 'z' and
// '-'), as a view into `key`; empty when `key` is no name key.
std::string_view name_key_language(std::string_view key);

// A whole decimal number: digits only, at least one, no sign, within 32 bits.
std::optional<std::uint32_t> decimal_number(std::string_view digits);

// Hexadecimal digits of either case filling the whole text, at least one,
// within 32 bits.
std::optional<std::uint32_t> hexadecimal_number(std::string_view digits);

}  // namespace tavro::assets
