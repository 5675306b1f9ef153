#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "assets/package_icon.h"
#include "assets/package_images.h"
#include "halvkit/core/files.h"
#include "render/package_image_source.h"

namespace ta = tavro::assets;
namespace tr = tavro::render;

namespace {

// The source reads its image from a file: one per process, removed at exit.
struct ScratchFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tavro_fuzz_package_image_" + std::to_string(::getpid()) + ".png");
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace

// Input: a count (u16, made 1 to 25535), a sprite width and height (u16 each,
// made 0 to 1024), a byte of switches, then the PNG file. The package image
// is cut at zoom levels 0 to 2 and its sprites must match their sizes; the
// same bytes as an icon are reduced.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const auto u16 = [data](std::size_t at) {
        return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8);
    };
    ta::PackageImage image;
    image.id = "fuzz:image";
    image.first = 40000;
    image.count = 1 + u16(0) % 25535;
    image.width = u16(2) % 1025;
    image.height = u16(4) % 1025;
    const std::uint8_t switches = data[6];
    const std::span<const std::uint8_t> png(data + 7, size - 7);

    static const ScratchFile scratch;
    const std::filesystem::path& file = scratch.path;
    if (!halvkit::core::write_file(file, png).ok()) return 0;
    image.files[0] = file;
    if ((switches & 1) != 0) image.files[1] = file;
    if ((switches & 2) != 0) image.files[2] = file;

    for (std::size_t zoom = 0; zoom < 3; ++zoom) {
        const tr::PackageImageSource source(image, zoom, (switches & 4) != 0);
        if (source.count() != image.count) std::abort();
        std::vector<std::uint8_t> rgba;
        for (unsigned i = 0; i <= source.count(); ++i) {
            unsigned w = 0;
            unsigned h = 0;
            source.size(i, w, h);
            const bool ok = source.pixels(i, rgba);
            if (ok != (i < source.count())) std::abort();
            if (ok && rgba.size() != std::size_t{w} * h * 4) std::abort();
        }
    }

    ta::PackageIcon icon;
    icon.embedded = png;
    for (double scale : {1.0, 0.3, 0.01}) {
        const tr::IconPixels pixels = tr::package_icon_pixels(icon, scale);
        if (pixels.pixels.size() != std::size_t{pixels.width} * pixels.height * 4) std::abort();
    }
    return 0;
}
