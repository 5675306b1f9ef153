#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::assets {

// The most public buildings of a kind of their own that a game has, over all
// its packages.
inline constexpr std::size_t kMostOwnServices = 50;

// The first reading of a package's "own_buildings.toml": the full ids of the
// buildings that are public buildings of a kind of their own ("service =
// true"), appended to `services` once each, for the classes that want them
// before any building exists. A name past the 50th is warned about; its
// building counts as the one it copies. A file that does not parse is passed
// over silently: the second reading reports it.
void own_services(std::vector<std::string>& services, std::string_view package, std::string_view text,
                  std::vector<std::string>& warnings);

}  // namespace tavro::assets
