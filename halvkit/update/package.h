#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::update {

// One regular file of an update package.
struct PackageFile {
    std::string path;  // relative, "/" between parts; always passes is_safe_path
    std::vector<std::uint8_t> bytes;
    bool executable = false;  // any execute bit of the packed mode
};

// What a package may hold; the updater allows 4096 files and 2^29 bytes.
struct PackageLimits {
    std::uint64_t max_files = 0;
    std::uint64_t max_bytes = 0;
};

// Whether the relative path stays below the folder it is written into:
// 1 to 1024 bytes, no leading "/", no control byte, ":" or backslash, and no
// empty, "." or ".." part.
bool is_safe_path(std::string_view path);

// The one gzip member's data, refused when it states more than `max_bytes`.
core::Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes, std::uint64_t max_bytes);

// The regular files of a ustar archive (with PAX and GNU long names).
core::Result<std::vector<PackageFile>> read_tar(std::span<const std::uint8_t> tar,
                                                const PackageLimits& limits);

// A .zip, .tar.gz or .tgz package, chosen by the name's exact ending.
core::Result<std::vector<PackageFile>> read_package(std::span<const std::uint8_t> bytes,
                                                    std::string_view name, const PackageLimits& limits);

// The first part that every file's path shares, or empty when there is none.
std::string top_folder(std::span<const PackageFile> files);

// The files below the folder, the folder taken off their paths, in order;
// not found when none lies below it.
core::Result<std::vector<PackageFile>> files_below(std::vector<PackageFile> files, std::string_view folder);

}  // namespace halvkit::update
