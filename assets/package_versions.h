#pragma once

#include <string_view>

namespace tavro::assets {

// A package version: one to four numbers of 1 to 9 digits joined by single
// dots, 1 to 32 bytes in all ("1", "1.2", "01.10.0.3"). Missing numbers count
// as 0, so "1", "1.0" and "01.00" are the same version.
bool valid_version(std::string_view text);

// -1, 0 or 1 as `a` is lower than, equal to or higher than `b`, number by
// number, first number first.
int compare_versions(std::string_view a, std::string_view b);

// Empty (any version), or bounds joined by commas, each an optional operator
// (">=", "<=", ">", "<", "="; none means ">=") and a version, with spaces or
// tabs around: ">=1.2, <2".
bool valid_version_requirement(std::string_view text);

// Whether the version meets every bound of the requirement. An empty
// requirement is met by anything; a version that is not valid meets no other.
bool version_meets(std::string_view version, std::string_view requirement);

}  // namespace tavro::assets
