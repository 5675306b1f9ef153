#pragma once

#include <string_view>

namespace tavro::assets {

// Whether a text may name a file inside a package, as a zip entry or a
// package data file writes it: 1 to 255 bytes, parts split by '/' none of
// which is empty, "." or "..", no control byte and none of " * : < > ? \ |.
// A path that passes cannot leave the package's folder.
bool safe_package_path(std::string_view text);

}  // namespace tavro::assets
