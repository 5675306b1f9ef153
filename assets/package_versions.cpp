/*
 * Checks dotted version numbers, compares them and tests them against requirements made of
 * comma-joined bounds. A requirement is split at its commas, each piece becomes an operator and a
 * version, and every bound must then hold against the package's version. The parsed bounds are
 * views into the requirement's text, so that text must outlive them. Comparison itself accepts any
 * text, so callers that care about validity must check it first, as version_meets does.
 */
#include "assets/package_versions.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace tavro::assets {

namespace {

// Four numbers of nine digits with three dots would take 39 bytes, so this limit can refuse a
// version that passes the other two.
constexpr std::size_t kMostVersionBytes = 32;
// Nine digits reach at most 999999999, which fits 32 bits, so a valid version never meets the
// overflow rule in version_numbers.
constexpr std::size_t kMostDigits = 9;
constexpr std::size_t kMostDots = 3;

using VersionNumbers = std::array<std::uint32_t, 4>;

// One bound of a requirement: both views point into the requirement's text.
struct VersionBound {
    std::string_view op;
    std::string_view version;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The four numbers, missing ones 0. Meant for valid versions; anything else
// still gives numbers: a part that does not begin with a digit or does not
// fit 32 bits counts as 0, and whatever follows a part's digits is ignored.
VersionNumbers version_numbers(std::string_view text) {
    VersionNumbers numbers{};
    std::size_t start = 0;
    for (std::size_t index = 0; index < numbers.size() && start <= text.size(); ++index) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        std::size_t at = 0;
        while (at < part.size() && part[at] == '0') ++at;
        std::uint64_t value = 0;
        bool fits = !part.empty() && is_digit(part[0]);
        for (; fits && at < part.size() && is_digit(part[at]); ++at) {
            value = value * 10 + static_cast<std::uint64_t>(part[at] - '0');
            // Tested after each digit, so `value` is at most UINT32_MAX before the next
            // multiplication and the 64-bit sum cannot wrap, however long the part is.
            // "4294967296" stops here and counts as 0.
            fits = value <= UINT32_MAX;
        }
        numbers[index] = fits ? static_cast<std::uint32_t>(value) : 0;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return numbers;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<VersionBound> parse_bound(std::string_view part) {
    part = trimmed(part);
    if (part.empty()) return std::nullopt;
    VersionBound bound{">=", part};
    // The two-character operators must be tried first: otherwise ">=1" would be read as ">"
    // followed by "=1", which is no valid version.
    if (part.size() >= 2 && (part.substr(0, 2) == ">=" || part.substr(0, 2) == "<=")) {
        bound.op = part.substr(0, 2);
    } else if (part[0] == '<' || part[0] == '=' || part[0] == '>') {
        bound.op = part.substr(0, 1);
    } else {
        return valid_version(part) ? std::optional(bound) : std::nullopt;
    }
    // Blanks may stand between operator and version, but not inside the operator: "> 1" is
    // accepted, "> =1" is not.
    std::string_view rest = part.substr(bound.op.size());
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || !valid_version(rest)) return std::nullopt;
    bound.version = rest;
    return bound;
}

// The bounds in text order; nothing when any part is malformed. Running out
// of memory counts as malformed, so a requirement is never taken on half.
std::optional<std::vector<VersionBound>> version_bounds(std::string_view text) {
    try {
        std::vector<VersionBound> bounds;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = text.find(',', start);
            const auto bound =
                parse_bound(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
            // An empty piece is malformed too, so a leading, trailing or doubled comma such as in
            // ">=1," refuses the whole requirement.
            if (!bound) return std::nullopt;
            bounds.push_back(*bound);
            if (comma == std::string_view::npos) return bounds;
            start = comma + 1;
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// `c` is the package's version compared with the bound's, in that order. The last line serves "=",
// the one operator left.
bool bound_holds(std::string_view op, int c) {
    if (op == ">=") return c >= 0;
    if (op == "<=") return c <= 0;
    if (op == ">") return c > 0;
    if (op == "<") return c < 0;
    return c == 0;
}

}  // namespace

bool valid_version(std::string_view text) {
    if (text.empty() || text.size() > kMostVersionBytes) return false;
    std::size_t digits = 0;
    std::size_t dots = 0;
    for (const char c : text) {
        if (c == '.') {
            // `digits` counts since the last dot, so 0 here means a leading or doubled dot. The
            // final test catches a trailing one.
            if (digits == 0) return false;
            digits = 0;
            ++dots;
        } else if (!is_digit(c) || ++digits > kMostDigits) {
            return false;
        }
    }
    return digits > 0 && dots <= kMostDots;
}

int compare_versions(std::string_view a, std::string_view b) {
    const VersionNumbers x = version_numbers(a);
    const VersionNumbers y = version_numbers(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The first difference decides, by value and not by text: "1.10" is higher than "1.9"
        // because 10 > 9.
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

bool valid_version_requirement(std::string_view text) {
    // Only a truly empty text means any version; one made of blanks alone is malformed.
    return text.empty() || version_bounds(text).has_value();
}

bool version_meets(std::string_view version, std::string_view requirement) {
    if (requirement.empty()) return true;
    if (!valid_version(version)) return false;
    const auto bounds = version_bounds(requirement);
    // A malformed requirement is met by no version. With ">=1.2, <2", version "1.5" compares as 1
    // and then -1, so both bounds hold.
    if (!bounds) return false;
    for (const VersionBound& bound : *bounds) {
        if (!bound_holds(bound.op, compare_versions(version, bound.version))) return false;
    }
    return true;
}

}  // namespace tavro::assets
