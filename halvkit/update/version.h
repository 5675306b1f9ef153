#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvkit::update {

// A release's version; ordered by major, then minor, then patch.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    friend auto operator<=>(const Version&, const Version&) = default;
};

// "1.2.3" or "v1.2.3": three numbers of 1 to 6 digits joined by single dots,
// nothing before or after.
std::optional<Version> parse_version(std::string_view text);

// "1.2.3", without a leading v.
std::string to_string(const Version& version);

}  // namespace halvkit::update
