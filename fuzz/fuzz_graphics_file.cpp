#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/package_images.h"
#include "fuzz/package_folder.h"

namespace ta = tavro::assets;

// Any text over the package folder: the images kept follow one another from
// sprite 40000 without gaps and below 65535, with sizes and files as the
// file may give them; reading the same text again adds nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::PackageFolder package("fuzz_graphics_file");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ta::PackageImage> images;
    std::vector<std::string> warnings;
    ta::apply_graphics_file(images, "pack", package.folder, text, warnings);
    if (!tavro_fuzz::labelled(warnings, "pack/graphics.toml")) std::abort();
    std::uint64_t next = ta::kFirstPackageSprite;
    std::set<std::string> ids;
    for (const ta::PackageImage& image : images) {
        if (image.first != next || image.count == 0) std::abort();
        next += image.count;
        if (next > ta::kPackageSpriteEnd) std::abort();
        if (image.width < 1 || image.width > 1024 || image.height < 1 || image.height > 1024) std::abort();
        if (!package.holds(image.files[0])) std::abort();
        for (const auto& file : image.files) {
            if (!file.empty() && !package.holds(file)) std::abort();
        }
        if (!ids.insert(image.id).second || image.id.rfind("pack:", 0) != 0) std::abort();
        if (ta::find_package_image(images, image.id) != &image) std::abort();
    }

    const std::size_t kept = images.size();
    std::vector<std::string> again;
    ta::apply_graphics_file(images, "pack", package.folder, text, again);
    if (images.size() != kept) std::abort();
    return 0;
}
