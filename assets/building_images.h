#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_images.h"

namespace tavro::assets {

struct BuildingType;
struct BuildingTable;

// The sprites a building draws from its first sprite number on: one view,
// the three further views a rotation step apart, and the animation frames
// after the first, each an animation step apart.
std::uint64_t building_sprite_count(const BuildingType& building);

// Reads a package's "building_images.toml": each table makes one building of
// the installed game draw a package image. A valid table replaces the
// redirect of its building's first sprite number and goes to the end of
// `redirects`. Never fails; each fault is a warning and costs its table.
void apply_building_images_file(std::vector<SpriteRedirect>& redirects, std::string_view package,
                                std::string_view text, std::span<const PackageImage> images,
                                const BuildingTable& buildings, std::vector<std::string>& warnings);

}  // namespace tavro::assets
