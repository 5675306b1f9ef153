#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::assets {

// A package's PNG sprite sheet: a grid of equal sprites, placed at sprite
// numbers from `first` on (40000 and up, in the buildings sheet's numbering).
struct PackageImage {
    std::string id;  // "<package>:<name>"
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t width = 0;  // sprite size at zoom level 0
    std::uint32_t height = 0;
    std::array<std::filesystem::path, 3> files;  // per zoom level; empty where the package gives none
    friend bool operator==(const PackageImage&, const PackageImage&) = default;
};

// The sprite size at a zoom level: the level-0 size divided by 2^zoom, rounded up.
std::uint32_t package_sprite_width(const PackageImage& image, std::size_t zoom);
std::uint32_t package_sprite_height(const PackageImage& image, std::size_t zoom);

// The first sprite number of the package images, and the one no image reaches.
inline constexpr std::uint32_t kFirstPackageSprite = 40000;
inline constexpr std::uint32_t kPackageSpriteEnd = 65535;

// Reads a package's "graphics.toml": each table declares an image, checked
// against the headers of its PNG files (no pixels are read) and appended with
// the next free block of sprite numbers. Never fails; each fault is a
// warning and costs its table.
void apply_graphics_file(std::vector<PackageImage>& images, std::string_view package,
                         const std::filesystem::path& folder, std::string_view text,
                         std::vector<std::string>& warnings);

// The first image whose id is exactly `id`, or null.
const PackageImage* find_package_image(std::span<const PackageImage> images, std::string_view id);

// The fewest sprites of a flag's image: the frames it waves in.
inline constexpr std::uint32_t kFlagSprites = 8;

// A banner's flag drawn from a package image.
struct PackageFlag {
    std::string banner;  // the banner id it replaces
    PackageImage image;
    bool tint = false;  // a grey template to be tinted with the banner's colour
    friend bool operator==(const PackageFlag&, const PackageFlag&) = default;
};

// The first flag for exactly that banner id, or null.
const PackageFlag* find_package_flag(std::span<const PackageFlag> flags, std::string_view banner);

// Sprites `first` … `first` + `count` − 1 are drawn as `target` … `target` + `count` − 1.
struct SpriteRedirect {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t target = 0;
    friend bool operator==(const SpriteRedirect&, const SpriteRedirect&) = default;
};

}  // namespace tavro::assets
