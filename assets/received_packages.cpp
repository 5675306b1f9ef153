/*
 * Keeps content packages as cache folders named by id and hash, and copies them on into the mods
 * folder. store_package fills a sibling folder from bytes in memory, hashes what landed on disk
 * and renames it into place; cached_packages hashes the folders again before it lists them, and
 * adopt_package copies a package out under its bare id. Both writers rename last, so a half-filled
 * folder does not bear the final name. content_fingerprint stands apart and hashes two tables of
 * the installation.
 */
#include "assets/received_packages.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <tuple>

#include "assets/game_directory.h"
#include "assets/package_path.h"
#include "assets/read_error.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Chained in place of an object table that cannot be read.
constexpr std::uint64_t kMissingTable = 0x9E3779B97F4A7C15;

// Fills the text from its last digit back, lowest four bits first, so 0x1f becomes fourteen zeros
// and "1f". The width is fixed because cached_name counts the characters after the dash.
std::string hash_digits(std::uint64_t hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(kPackageHashDigits, '0');
    for (std::size_t i = kPackageHashDigits; i-- > 0; hash >>= 4) text[i] = kDigits[hash & 0xF];
    return text;
}

// The suffix is added to the folder's own name, not as a level below it, so the final rename stays
// within one parent folder.
fs::path incoming_folder(const fs::path& folder) {
    fs::path incoming = folder;
    incoming += std::string(kIncomingSuffix);
    return incoming;
}

void remove_tree(const fs::path& path) {
    std::error_code ignored;
    // Removes a link found there as the link, never what it points to.
    fs::remove_all(path, ignored);
}

// The manifest of a stored or cached package, when it has a readable one.
void read_stored_manifest(ModPackage& package, std::vector<std::string>& warnings, bool report_failure) {
    const auto text = hc::read_file(package.folder / "mod.toml");
    if (!text.ok()) return;
    const std::string_view manifest(reinterpret_cast<const char*>(text.value().data()), text.value().size());
    const auto read = read_manifest(package, manifest, warnings);
    if (!read.ok() && report_failure) warnings.push_back(read.error().message);
}

// A fresh, real folder for the incoming files: whatever had its name is
// gone, and a link put there meanwhile is not written through.
hc::Result<hc::Ok> make_incoming(const fs::path& incoming) {
    remove_tree(incoming);
    std::error_code ec;
    fs::create_directories(incoming.parent_path(), ec);
    fs::create_directory(incoming, ec);
    // create_directory gives no error when a folder or a link to one already stands there, so the
    // type is looked at without following links.
    if (ec || fs::symlink_status(incoming, ec).type() != fs::file_type::directory) {
        return damaged("cannot create folder: " + hc::path_to_utf8(incoming));
    }
    return hc::Ok{};
}

// Stops at the first file that cannot be written and leaves the earlier ones for the caller to
// remove. The paths must have passed safe_package_path before.
hc::Result<hc::Ok> write_incoming(const fs::path& incoming, std::span<const PackageFile> files) {
    for (const PackageFile& file : files) {
        const fs::path destination = incoming / hc::path_from_utf8(file.path);
        std::error_code ignored;
        fs::create_directories(destination.parent_path(), ignored);
        HALVKIT_TRY(std::ignore, hc::write_file(destination, file.bytes));
    }
    return hc::Ok{};
}

// A cache folder's name split into the id and the 16 digits after its last
// '-'; nothing for a name that is no stored package's.
std::optional<std::pair<std::string, std::string>> cached_name(const std::string& name) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || name.size() - dash - 1 != kPackageHashDigits) return std::nullopt;
    // The length alone does not rule out an unfinished folder: in "a-1234567.incoming" seven
    // digits and the nine characters of the suffix also make 16.
    if (name.ends_with(kIncomingSuffix)) return std::nullopt;
    return std::pair(name.substr(0, dash), name.substr(dash + 1));
}

}  // namespace

hc::Result<std::vector<PackageFile>> read_package_files(const fs::path& folder) {
    std::vector<PackageFile> files;
    for (const auto& [name, path] : files_of(folder)) {
        HALVKIT_TRY(std::vector<std::uint8_t> bytes, hc::read_file(path));
        files.push_back(PackageFile{name, std::move(bytes)});
    }
    return files;
}

std::uint64_t package_size(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& [name, path] : files_of(folder)) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        // On an error file_size returns the largest value of its type, and adding that would wrap
        // the total down by one.
        if (!ec) total += size;
    }
    return total;
}

fs::path cached_package_folder(const fs::path& cache, const ContentPackage& package) {
    return cache / hc::path_from_utf8(package.id + "-" + hash_digits(package.hash));
}

hc::Result<ModPackage> store_package(const fs::path& cache, const ContentPackage& package,
                                     std::span<const PackageFile> files) {
    if (!valid_package_id(package.id)) return damaged("a package id that cannot name a folder");
    const std::string context = package.id + ": ";
    const bool inside = std::all_of(files.begin(), files.end(),
                                    [](const PackageFile& file) { return safe_package_path(file.path); });
    if (!inside) return damaged(context + "a file outside the package");

    const fs::path target = cached_package_folder(cache, package);
    const fs::path incoming = incoming_folder(target);
    if (auto made = make_incoming(incoming); !made.ok()) {
        remove_tree(incoming);
        return damaged(context + made.error().message);
    }
    if (auto written = write_incoming(incoming, files); !written.ok()) {
        remove_tree(incoming);
        return damaged(context + written.error().message);
    }
    // Hashing the folder rather than the bytes in memory also covers the writing itself.
    if (package_hash(incoming) != package.hash) {
        remove_tree(incoming);
        return damaged(context + "the files received do not have the package's hash");
    }
    // Removed only now that the new files have the right hash, and before the rename because a
    // folder that is not empty cannot be replaced by one.
    remove_tree(target);
    std::error_code ec;
    fs::rename(incoming, target, ec);
    if (ec) {
        remove_tree(incoming);
        return damaged(context + "cannot be kept: " + ec.message());
    }

    ModPackage stored;
    stored.id = package.id;
    stored.name = package.id;
    stored.folder = target;
    stored.hash = package.hash;
    // Warnings about the manifest are dropped here; cached_packages reports them when it lists the
    // folder.
    std::vector<std::string> dropped;
    read_stored_manifest(stored, dropped, false);
    return stored;
}

std::vector<ModPackage> cached_packages(const fs::path& cache, std::vector<std::string>& warnings) {
    std::vector<ModPackage> packages;
    for (const ModPackage& entry : mod_packages(cache)) {
        // Only folders are stored; a zip file here is nobody's copy.
        if (!entry.archive.empty()) continue;
        const auto name = cached_name(entry.id);
        if (!name) continue;
        const std::uint64_t hash = package_hash(entry.folder);
        if (hash_digits(hash) != name->second) {
            warnings.push_back(hc::path_to_utf8(entry.folder) + ": its files changed since it was received");
            continue;
        }
        // Built anew instead of copying the listed entry, whose id still has the hash behind it.
        ModPackage package;
        package.id = name->first;
        package.name = name->first;
        package.folder = entry.folder;
        package.hash = hash;
        read_stored_manifest(package, warnings, true);
        packages.push_back(std::move(package));
    }
    return packages;
}

hc::Result<fs::path> adopt_package(const fs::path& mods, const ModPackage& package) {
    if (!valid_package_id(package.id)) return damaged("a package id that cannot name a folder");
    const fs::path target = mods / hc::path_from_utf8(package.id);
    std::error_code ec;
    // The listing is one of two tests: the paths are also looked up without following links, so a
    // plain file or a link that leads nowhere takes the name as well.
    const std::vector<ModPackage> present = mod_packages(mods);
    // A zip of the id counts in any case of its extension, as the mods
    // folder's listing takes it for the same package.
    const bool taken =
        fs::exists(fs::symlink_status(target, ec)) ||
        fs::exists(fs::symlink_status(mods / hc::path_from_utf8(package.id + ".zip"), ec)) ||
        std::any_of(present.begin(), present.end(), [&](const ModPackage& p) { return p.id == package.id; });
    if (taken) {
        return hc::Error{hc::ErrorKind::unsupported,
                         package.id + ": the mods folder has this package already"};
    }
    const fs::path incoming = incoming_folder(target);
    remove_tree(incoming);
    fs::create_directories(mods, ec);
    // Errors left by the lookups must not count against the copy. If the mods folder could not be
    // made, the copy itself fails.
    ec.clear();
    // A cache folder that store_package wrote holds no links; one found
    // there was put there by something else and is not carried over.
    fs::copy(package.folder, incoming, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
    if (!ec) fs::rename(incoming, target, ec);
    if (ec) {
        remove_tree(incoming);
        return hc::Error{hc::ErrorKind::io, package.id + ": cannot be copied: " + ec.message()};
    }
    return target;
}

// Each table is hashed with the result of the one before as its seed, so the order of the names is
// part of the value.
std::uint64_t content_fingerprint(const GameDirectory& installation) {
    std::uint64_t value = 0;
    for (const char* name : {"haeuser.cod", "figuren.cod"}) {
        std::optional<std::vector<std::uint8_t>> content;
        if (const auto path = installation.resolve(name)) {
            if (auto bytes = hc::read_file(*path); bytes.ok()) content = std::move(bytes).value();
        }
        // An empty table and a missing one both hash no bytes, but the missing one changes the
        // seed, so the two give different results.
        value = content ? hc::xxh64(*content, value) : hc::xxh64({}, value ^ kMissingTable);
    }
    return value;
}

}  // namespace tavro::assets
