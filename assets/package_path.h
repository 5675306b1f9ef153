#pragma once

#include <cstddef>
#include <string_view>

namespace tavro::assets {

// Whether a text may name a file inside a package, as a zip entry or a
// package data file writes it: 1 to 255 bytes, parts split by '/' none of
// which is empty, "." or "..", no control byte and none of " * : < > ? \ |.
// A path that passes cannot leave the package's folder.
bool safe_package_path(std::string_view text);

// The longest package id, in bytes.
inline constexpr std::size_t kMostPackageIdBytes = 64;

// Whether a text may name a package's folder or zip file: 1 to 64 bytes, not
// "." or "..", no control byte and none of " * / : < > ? \ |.
bool valid_package_id(std::string_view text);

}  // namespace tavro::assets
