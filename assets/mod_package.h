#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/content_package.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

struct PackageProblem;

// A package another one needs, with the versions it accepts (empty: any).
struct PackageDependency {
    std::string id;
    std::string versions;
    friend bool operator==(const PackageDependency&, const PackageDependency&) = default;
};

// One content package: a folder (or an unpacked zip file) of the mods
// folder, or a package received from a host.
struct ModPackage {
    std::string id;
    std::filesystem::path folder;   // the files of the package
    std::filesystem::path archive;  // the zip file of a zip package; empty for a folder
    std::string name;
    std::string version;  // empty when the manifest gives none
    std::string description;
    std::vector<PackageDependency> depends;
    std::vector<std::string> after;
    std::uint64_t hash = 0;  // content hash of `folder`
    friend bool operator==(const ModPackage&, const ModPackage&) = default;
};

// Each package's id, version and hash, in order.
std::vector<ContentPackage> content_of(std::span<const ModPackage> packages);

// "<id> <version>", or the id alone without a version.
std::string package_label(const ContentPackage& package);

// For each wanted package in order: the package at hand with its id and hash,
// else the first with its id (with a message), else none (with a message).
std::vector<ModPackage> packages_for(std::span<const ModPackage> at_hand,
                                     std::span<const ContentPackage> wanted,
                                     std::vector<std::string>& messages);

// The entries of `first`, in order, that `second` lacks with the same id and hash.
std::vector<ContentPackage> missing_packages(std::span<const ContentPackage> first,
                                             std::span<const ContentPackage> second);

// The packages of a mods folder (each folder and each zip file directly in
// it), sorted by id, without reading anything inside them. A folder wins over
// a zip of the same id; a missing or unlistable folder gives none.
std::vector<ModPackage> mod_packages(const std::filesystem::path& mods);

// Reads a manifest ("mod.toml") into the package. A text that does not parse
// fails and leaves the package as it was; a bad entry is passed over with a
// warning "<id>/mod.toml line N: ...".
halvkit::core::Result<halvkit::core::Ok> read_manifest(ModPackage& package, std::string_view text,
                                                       std::vector<std::string>& warnings);

// Every regular file below the folder (links to folders are not followed):
// its path relative to the folder with '/' between names, and its full path,
// sorted by the relative path byte by byte.
using PackageFileList = std::vector<std::pair<std::string, std::filesystem::path>>;
PackageFileList files_of(const std::filesystem::path& folder);

// The content hash of a folder's files: only their relative paths and bytes
// count, so a zip and its unpacked copy, or two players' copies, hash alike.
std::uint64_t package_hash(const std::filesystem::path& folder);

// The content hash's chain, for files taken from elsewhere than a folder:
// start with the number of files, then each file in path order.
std::uint64_t package_hash_start(std::uint64_t file_count);
std::uint64_t package_hash_file(std::uint64_t hash, std::string_view path,
                                std::span<const std::uint8_t> bytes);

// Every package of the mods folder that can be read, in id order, its
// manifest read and a zip package unpacked; no hash yet. A package that
// cannot be read gets a warning ending "; the package is not loaded" and,
// when `problems` is given, an `unreadable` problem. Unpacked copies no
// longer in use are removed.
std::vector<ModPackage> read_mod_packages(const std::filesystem::path& mods,
                                          std::vector<std::string>& warnings,
                                          std::vector<PackageProblem>* problems = nullptr);

// The packages of the mods folder that are loaded, in load order, each with
// its content hash: those read, less the switched-off ones and those whose
// needs are not met. The problems, when given, are appended: the reading's
// first, then the ordering's.
std::vector<ModPackage> load_mod_packages(const std::filesystem::path& mods,
                                          std::vector<std::string>& warnings,
                                          std::span<const std::string> switched_off,
                                          std::vector<PackageProblem>* problems = nullptr);

}  // namespace tavro::assets
