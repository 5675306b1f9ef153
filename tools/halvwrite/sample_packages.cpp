#include "tools/halvwrite/sample_packages.h"

#include <tuple>

#include "tools/halvwrite/zip_writer.h"

namespace halvwrite {

Bytes sample_banners_zip() {
    return make_zip(ZipArchive({
        zip_folder("banners/"),
        zip_file("banners/mod.toml", kBannersManifest),
        zip_file("banners/readme.txt", "Banners fly from every quay of the harbour.\n"),
        zip_file("__MACOSX/banners/._mod.toml", "resource fork"),
    }));
}

halvkit::core::Result<halvkit::core::Ok> write_sample_packages(const std::filesystem::path& mods) {
    HALVKIT_TRY(std::ignore, write_tree_file(mods, "harbour/mod.toml", as_bytes(kHarbourManifest)));
    HALVKIT_TRY(std::ignore, write_tree_file(mods, "lighthouse/mod.toml", as_bytes(kLighthouseManifest)));
    return write_tree_file(mods, "banners.zip", sample_banners_zip());
}

}  // namespace halvwrite
