#include "assets/package_images.h"

namespace tavro::assets {

namespace {

std::uint32_t divide_up(std::uint32_t size, std::size_t zoom) {
    if (zoom >= 32) return size == 0 ? 0 : 1;
    const std::uint64_t step = std::uint64_t{1} << zoom;
    return static_cast<std::uint32_t>((size + step - 1) >> zoom);
}

}  // namespace

std::uint32_t package_sprite_width(const PackageImage& image, std::size_t zoom) {
    return divide_up(image.width, zoom);
}

std::uint32_t package_sprite_height(const PackageImage& image, std::size_t zoom) {
    return divide_up(image.height, zoom);
}

const PackageFlag* find_package_flag(std::span<const PackageFlag> flags, std::string_view banner) {
    for (const PackageFlag& flag : flags) {
        if (flag.banner == banner) return &flag;
    }
    return nullptr;
}

}  // namespace tavro::assets
