#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/package_path.h"
#include "assets/zip_packages.h"

// Whatever comes back could be written safely: every path stays inside the
// package and names one file, in byte order, within the limits, and the hash
// is that of the files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ta = tavro::assets;
    const auto read = ta::zip_package_files("pack", std::span<const std::uint8_t>(data, size));
    if (!read.ok()) {
        if (!read.error().message.starts_with("pack.zip: ")) std::abort();
        return 0;
    }
    const ta::ZipPackage& zip = read.value();
    if (zip.files.size() > ta::kZipPackageLimits.max_files) std::abort();
    std::uint64_t total = 0;
    std::uint64_t hash = ta::package_hash_start(zip.files.size());
    for (std::size_t i = 0; i < zip.files.size(); ++i) {
        const ta::PackageFile& file = zip.files[i];
        if (!ta::safe_package_path(file.path)) std::abort();
        if (i > 0 && !(zip.files[i - 1].path < file.path)) std::abort();
        total += file.bytes.size();
        hash = ta::package_hash_file(hash, file.path, file.bytes);
    }
    if (total > ta::kZipPackageLimits.max_bytes || hash != zip.h) std::abort();
    return 0;
}
