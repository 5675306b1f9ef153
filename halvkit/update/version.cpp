/*
 * Converts between version text and its three numbers, reading strictly: one cursor runs through
 * the text, and a character it cannot consume makes the whole parse fail.
 */
#include "halvkit/update/version.h"

namespace halvkit::update {

namespace {

// One number of the version at `at`, moving `at` past its digits.
std::optional<std::uint32_t> version_number(std::string_view text, std::size_t& at) {
    // Six digits keep the value at 999999 or less, so the arithmetic cannot wrap 32 bits; leading
    // zeros count as digits too.
    constexpr std::size_t kMaxDigits = 6;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (++digits > kMaxDigits) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
        ++at;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    std::size_t at = 0;
    if (!text.empty() && text[0] == 'v') at = 1;
    std::uint32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const auto number = version_number(text, at);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    if (at != text.size()) return std::nullopt;
    return Version{numbers[0], numbers[1], numbers[2]};
}

std::string to_string(const Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

}  // namespace halvkit::update
