#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_images.h"
#include "fuzz/package_folder.h"
#include "tests/assets/sample_tables.h"

namespace ta = tavro::assets;

namespace building_images_fuzz {

// Harbour's crates (16 sprites), sloop (8), marines (416) and pearl hut (1),
// and walls of 12.
std::vector<ta::PackageImage> known_images(const tavro_fuzz::PackageFolder& package) {
    std::vector<ta::PackageImage> images;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(images, "harbour", package.folder, halvwrite::kHarbourGraphics, warnings);
    ta::apply_graphics_file(images, "pack", package.folder,
                            "[walls]\nimage = \"gfx/walls.png\"\nwidth = 64\nheight = 32\n", warnings);
    if (!warnings.empty() || images.size() != 5) std::abort();
    return images;
}

// Each redirect starts at the first sprite of an installed building below
// the package images, once, and draws as many sprites as that building from
// within one image.
void check(const std::vector<ta::SpriteRedirect>& redirects, const std::vector<ta::PackageImage>& images,
           const ta::BuildingTable& buildings) {
    std::set<std::uint32_t> firsts;
    for (const ta::SpriteRedirect& r : redirects) {
        if (r.first >= ta::kFirstPackageSprite || !firsts.insert(r.first).second || r.count == 0)
            std::abort();
        bool drawn = false;
        for (const ta::BuildingType& type : buildings.types) {
            drawn = drawn || (type.gfx == r.first && ta::building_sprite_count(type) == r.count);
        }
        bool inside = false;
        for (const ta::PackageImage& image : images) {
            inside = inside || (r.target == image.first && r.count <= image.count);
        }
        if (!drawn || !inside) std::abort();
    }
}

}  // namespace building_images_fuzz

// Any text over the sample installation's buildings: the redirects stay
// ones the renderer can draw, and reading the same text again changes none.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_building_images_file");
    static const std::vector<ta::PackageImage> images = building_images_fuzz::known_images(package);
    static const ta::BuildingTable buildings = tavro_test::sample_buildings();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::SpriteRedirect> redirects;
    std::vector<std::string> warnings;
    ta::apply_building_images_file(redirects, "pack", text, images, buildings, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/building_images.toml")) std::abort();
    building_images_fuzz::check(redirects, images, buildings);
    const std::vector<ta::SpriteRedirect> once = redirects;
    ta::apply_building_images_file(redirects, "pack", text, images, buildings, warnings);
    if (redirects != once) std::abort();
    return 0;
}
