#include "assets/zip_packages.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "assets/package_path.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

constexpr std::string_view kMacResources = "__MACOSX/";

hc::Error zip_error(std::string_view id, std::string_view text) {
    return hc::Error{hc::ErrorKind::damaged, std::string(id) + ".zip: " + std::string(text)};
}

// The resource entries one zip tool adds beside the files.
void drop_mac_resources(std::vector<hc::ZipEntry>& entries) {
    std::erase_if(entries, [](const hc::ZipEntry& entry) { return entry.name.starts_with(kMacResources); });
}

// A zip that holds the package inside one top folder reads as if its files
// were at the root. Only a folder name that could be a path's part counts as
// a top folder: "../", "/" or "C:/" in front of every path is no folder to
// take away, and such paths are refused as they are.
void strip_top_folder(std::vector<hc::ZipEntry>& entries) {
    if (entries.empty()) return;
    const std::size_t slash = entries.front().name.find('/');
    if (slash == std::string::npos) return;
    const std::string prefix = entries.front().name.substr(0, slash + 1);
    if (!safe_package_path(std::string_view(prefix).substr(0, slash))) return;
    const bool all_inside = std::all_of(entries.begin(), entries.end(), [&](const hc::ZipEntry& entry) {
        return entry.name.starts_with(prefix);
    });
    if (!all_inside) return;
    for (hc::ZipEntry& entry : entries) entry.name.erase(0, prefix.size());
}

// Whether the entry's mode names something other than a plain file: a link's
// target text written as a file would hand the package a wrong file.
bool special_file(const hc::ZipEntry& entry) {
    const std::uint32_t type = entry.mode & S_IFMT;
    return type != 0 && type != S_IFREG;
}

hc::Result<hc::Ok> check_paths(std::string_view id, const std::vector<hc::ZipEntry>& entries) {
    for (const hc::ZipEntry& entry : entries) {
        if (!safe_package_path(entry.name)) {
            return zip_error(id, "\"" + entry.name + "\" is no path inside the package");
        }
        if (special_file(entry)) {
            return zip_error(id,
                             "\"" + entry.name + "\" is a link or a special file, not a file of the package");
        }
    }
    return hc::Ok{};
}

hc::Result<std::vector<PackageFile>> sorted_files(std::string_view id, std::vector<hc::ZipEntry> entries) {
    std::vector<PackageFile> files;
    files.reserve(entries.size());
    for (hc::ZipEntry& entry : entries)
        files.push_back(PackageFile{std::move(entry.name), std::move(entry.data)});
    std::sort(files.begin(), files.end(),
              [](const PackageFile& a, const PackageFile& b) { return a.path < b.path; });
    const auto twice =
        std::adjacent_find(files.begin(), files.end(),
                           [](const PackageFile& a, const PackageFile& b) { return a.path == b.path; });
    if (twice != files.end()) return zip_error(id, twice->path + " is in the archive twice");
    return files;
}

// The same chain as package_hash over a folder, so the zip and its copy hash alike.
std::uint64_t files_hash(const std::vector<PackageFile>& files) {
    std::uint64_t hash = package_hash_start(files.size());
    for (const PackageFile& file : files) hash = package_hash_file(hash, file.path, file.bytes);
    return hash;
}

bool is_real_folder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

}  // namespace

fs::path unpacked_packages_folder(const fs::path& mods) {
    const fs::path folder = mods.has_filename() ? mods : mods.parent_path();
    return folder.parent_path() / "mods-unpacked";
}

hc::Result<ZipPackage> zip_package_files(std::string_view id, std::span<const std::uint8_t> bytes,
                                         const hc::ZipLimits& limits) {
    auto read = hc::read_zip(bytes, limits);
    if (!read.ok()) return zip_error(id, read.error().message);
    std::vector<hc::ZipEntry> entries = std::move(read).value();
    drop_mac_resources(entries);
    strip_top_folder(entries);
    HALVKIT_TRY(std::ignore, check_paths(id, entries));
    HALVKIT_TRY(std::vector<PackageFile> files, sorted_files(id, std::move(entries)));
    const std::uint64_t hash = files_hash(files);
    return ZipPackage{std::move(files), hash};
}

hc::Result<hc::Ok> unpack_package(ModPackage& package, const fs::path& unpacked, std::uint64_t* hash) {
    if (!valid_package_id(package.id)) return zip_error(package.id, "a name that cannot be a package's");
    auto bytes = hc::read_file(package.archive);
    if (!bytes.ok()) return zip_error(package.id, bytes.error().message);
    HALVKIT_TRY(ZipPackage zip, zip_package_files(package.id, bytes.value()));
    const ContentPackage content{package.id, {}, zip.h};
    const fs::path copy = cached_package_folder(unpacked, content);
    // A link under the copy's name is nobody's copy; storing replaces it.
    const bool reusable = is_real_folder(copy) && package_hash(copy) == zip.h;
    if (!reusable) {
        auto stored = store_package(unpacked, content, zip.files);
        if (!stored.ok()) return zip_error(package.id, stored.error().message);
    }
    package.folder = copy;
    if (hash != nullptr) *hash = zip.h;
    return hc::Ok{};
}

}  // namespace tavro::assets
