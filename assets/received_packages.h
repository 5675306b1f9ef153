#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "assets/mod_package.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

struct GameDirectory;

// A cache folder's name ends in the package hash as this many lower-case
// hexadecimal digits, after a '-'.
inline constexpr std::size_t kPackageHashDigits = 16;
// Behind the name of a folder that is still being filled.
inline constexpr std::string_view kIncomingSuffix = ".incoming";

// One file of a package as it travels: its path inside the package (UTF-8,
// '/' between folders) and its bytes.
struct PackageFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const PackageFile&, const PackageFile&) = default;
};

// Every file of the folder in path order, or the error of the first that
// cannot be read.
halvkit::core::Result<std::vector<PackageFile>> read_package_files(const std::filesystem::path& folder);

// The sizes of the folder's files added up; a file whose size cannot be
// read adds nothing.
std::uint64_t package_size(const std::filesystem::path& folder);

// "<cache>/<id>-<hash as 16 lower-case hex digits>".
std::filesystem::path cached_package_folder(const std::filesystem::path& cache,
                                            const ContentPackage& package);

// Writes the files into the package's cache folder: first into a fresh
// "<folder>.incoming", which must then have the announced hash, then renamed
// over any older copy. An id that cannot name a folder or a path that could
// leave it fails before anything is touched; any later failure removes the
// incoming folder and leaves an older copy as it was. Sets no size limit:
// the caller bounds what it accepts.
halvkit::core::Result<ModPackage> store_package(const std::filesystem::path& cache,
                                                const ContentPackage& package,
                                                std::span<const PackageFile> files);

// The packages kept in the cache, with their manifests read. A folder whose
// files no longer have the hash in its name is reported and left out (and
// left on disk); other names are passed over.
std::vector<ModPackage> cached_packages(const std::filesystem::path& cache,
                                        std::vector<std::string>& warnings);

// Copies a received package into the mods folder (links in it are not
// carried over) and returns its new folder; fails when the mods folder has
// the package's id already, as a folder, a file or a zip.
halvkit::core::Result<std::filesystem::path> adopt_package(const std::filesystem::path& mods,
                                                           const ModPackage& package);

// A hash of the installation's object tables, which peers compare before
// they play together; a table that is missing or unreadable still counts.
std::uint64_t content_fingerprint(const GameDirectory& installation);

}  // namespace tavro::assets
