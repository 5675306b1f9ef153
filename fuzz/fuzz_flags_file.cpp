#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_arms.h"
#include "fuzz/package_folder.h"

namespace ta = tavro::assets;

namespace flags_file_fuzz {

// Harbour's crates (16 sprites), sloop (8), marines (416) and pearl hut (1),
// banners' pennant (8) and a flag of 7.
std::vector<ta::PackageImage> known_images(const tavro_fuzz::PackageFolder& package) {
    std::vector<ta::PackageImage> images;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(images, "harbour", package.folder, halvwrite::kHarbourGraphics, warnings);
    ta::apply_graphics_file(images, "banners", package.folder, halvwrite::kBannersGraphics, warnings);
    ta::apply_graphics_file(images, "pack", package.folder,
                            "[short]\nimage = \"gfx/short_flag.png\"\nwidth = 16\nheight = 12\n", warnings);
    if (!warnings.empty() || images.size() != 6) std::abort();
    return images;
}

}  // namespace flags_file_fuzz

// Any text: one flag per banner id, each waving through a known image of at
// least 8 sprites, and reading the same text again leaves the list as it is.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_flags_file");
    static const std::vector<ta::PackageImage> images = flags_file_fuzz::known_images(package);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageFlag> flags;
    std::vector<std::string> warnings;
    ta::apply_flags_file(flags, "pack", text, images, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/flags.toml")) std::abort();
    std::set<std::string> banners;
    for (const ta::PackageFlag& flag : flags) {
        if (!ta::is_banner_id(flag.banner) || !banners.insert(flag.banner).second) std::abort();
        const ta::PackageImage* image = ta::find_package_image(images, flag.image.id);
        if (image == nullptr || image->first != flag.image.first || flag.image.count < ta::kFlagSprites)
            std::abort();
        if (ta::find_package_flag(flags, flag.banner) != &flag) std::abort();
    }

    const std::size_t kept = flags.size();
    std::vector<std::string> again;
    ta::apply_flags_file(flags, "pack", text, images, again);
    if (flags.size() != kept || again != warnings) std::abort();
    return 0;
}
