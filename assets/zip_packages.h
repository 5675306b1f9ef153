#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "assets/mod_package.h"
#include "assets/received_packages.h"
#include "halvkit/core/result.h"
#include "halvkit/core/zip.h"

namespace tavro::assets {

// What a zip package may hold: 16384 directory entries (folders too) and
// 1 GiB unpacked, both checked from the directory before anything unpacks.
inline constexpr halvkit::core::ZipLimits kZipPackageLimits{16384, 1073741824};

// "mods-unpacked" beside the mods folder, where zip packages are unpacked.
std::filesystem::path unpacked_packages_folder(const std::filesystem::path& mods);

// The files of a zip package and their content hash, as its unpacked copy
// will have them.
struct ZipPackage {
    std::vector<PackageFile> files;  // sorted by path
    std::uint64_t h = 0;
};

// Reads a zip package's bytes into its files without touching a disk: a
// "__MACOSX/" folder is dropped, a single top folder that holds everything
// is taken away, and every path must stay inside the package and name a
// plain file (no link), once. Errors begin "<id>.zip: ".
halvkit::core::Result<ZipPackage> zip_package_files(
    std::string_view id, std::span<const std::uint8_t> bytes,
    const halvkit::core::ZipLimits& limits = kZipPackageLimits);

// Gives a zip package of mod_packages its unpacked copy in `unpacked`
// ("<id>-<hash>"), reusing a copy that still has the zip's files; on success
// the package's folder names it, and `hash`, when given, gets the copy's
// content hash. On failure nothing of the package changes.
halvkit::core::Result<halvkit::core::Ok> unpack_package(ModPackage& package,
                                                        const std::filesystem::path& unpacked,
                                                        std::uint64_t* hash = nullptr);

}  // namespace tavro::assets
