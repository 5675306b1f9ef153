#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::assets {

struct ResidentClass;

// An unlock level: the class and the residents it needs.
struct InfraLevel {
    std::uint8_t resident_class = 0;
    std::uint32_t min_residents = 0;
    // Filled by content packages; empty and absent for the levels of haeuser.cod.
    std::string name;
    std::optional<std::string> message;
    friend bool operator==(const InfraLevel&, const InfraLevel&) = default;
};

// A level list holds level 0 and at most 255 more, so that a level number is
// a byte.
inline constexpr std::size_t kMostLevels = 256;

// The level a reference names: "halvoria:" and the name or number (from 1)
// of one of the game's own levels still in the list, or the full id of a
// package's level. Level 0 is never named.
std::optional<std::uint8_t> level_of(std::span<const InfraLevel> levels, std::string_view reference);

// Reads a package's "levels.toml": tables named by a reference change a known
// level, the others add a level of the package, its class resolved in
// `classes`. A table is applied only when every value in it passed. Never
// fails; each fault is a warning. True when a level was changed or added.
bool apply_levels_file(std::vector<InfraLevel>& levels, std::string_view package, std::string_view text,
                       std::vector<std::string>& warnings, std::span<const ResidentClass> classes);

}  // namespace tavro::assets
