// Reading the whole mods folder: the entry points the game screen and the
// mods menu call.
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "assets/load_order.h"
#include "assets/mod_package.h"
#include "assets/package_path.h"
#include "assets/received_packages.h"
#include "assets/zip_packages.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

void report_unreadable(const ModPackage& package, const std::string& message,
                       std::vector<std::string>& warnings, std::vector<PackageProblem>* problems) {
    warnings.push_back(message + "; the package is not loaded");
    if (problems != nullptr)
        problems->push_back(PackageProblem{package.id, PackageProblemKind::unreadable, {}, {}, {}});
}

// The package's manifest read into it, when it has one; the message of the
// failure that keeps it from loading otherwise.
std::optional<std::string> read_package_manifest(ModPackage& package, std::vector<std::string>& warnings) {
    const fs::path manifest = package.folder / "mod.toml";
    std::error_code ec;
    if (!fs::exists(manifest, ec)) return std::nullopt;
    const auto text = hc::read_file(manifest);
    if (!text.ok()) return text.error().message;
    const auto read = read_manifest(
        package, std::string_view(reinterpret_cast<const char*>(text.value().data()), text.value().size()),
        warnings);
    if (!read.ok()) return read.error().message;
    return std::nullopt;
}

// "<id>-<16 digits 0-9 a-f>", the name of an unpacked copy, with or without
// ".incoming" behind it.
bool copy_pattern(std::string_view name) {
    if (name.ends_with(kIncomingSuffix)) name.remove_suffix(kIncomingSuffix.size());
    if (name.size() < kPackageHashDigits + 2) return false;
    const std::string_view digits = name.substr(name.size() - kPackageHashDigits);
    if (name[name.size() - kPackageHashDigits - 1] != '-') return false;
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes the unpacked copies that this reading did not use: those of zips
// that are gone, changed or failed, and unfinished ".incoming" folders.
void clear_stale_copies(const fs::path& unpacked, const std::set<std::string>& in_use) {
    std::vector<fs::path> stale;
    std::error_code ec;
    for (fs::directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = hc::path_to_utf8(it->path().filename());
        if (copy_pattern(name) && !in_use.contains(name)) stale.push_back(it->path());
    }
    for (const fs::path& path : stale) {
        std::error_code ignored;
        // A link of the pattern goes as the link; what it points to stays.
        fs::remove_all(path, ignored);
    }
}

// The packages read, and the content hashes of the zip packages' copies,
// which the unpacking has just made sure of.
struct ReadPackages {
    std::vector<ModPackage> packages;
    std::map<std::string, std::uint64_t> copy_hashes;
};

ReadPackages read_packages(const fs::path& mods, std::vector<std::string>& warnings,
                           std::vector<PackageProblem>* problems) {
    const fs::path unpacked = unpacked_packages_folder(mods);
    std::set<std::string> in_use;
    ReadPackages read;
    for (ModPackage& package : mod_packages(mods)) {
        if (package.id.size() > kMostPackageIdBytes) {
            report_unreadable(package,
                              package.id + ": a package's name has at most " +
                                  std::to_string(kMostPackageIdBytes) + " bytes",
                              warnings, problems);
            continue;
        }
        std::uint64_t copy_hash = 0;
        if (!package.archive.empty()) {
            const auto unpacked_copy = unpack_package(package, unpacked, &copy_hash);
            if (!unpacked_copy.ok()) {
                report_unreadable(package, unpacked_copy.error().message, warnings, problems);
                continue;
            }
            in_use.insert(hc::path_to_utf8(package.folder.filename()));
        }
        if (const auto failure = read_package_manifest(package, warnings)) {
            report_unreadable(package, *failure, warnings, problems);
            continue;
        }
        if (!package.archive.empty()) read.copy_hashes.emplace(package.id, copy_hash);
        read.packages.push_back(std::move(package));
    }
    clear_stale_copies(unpacked, in_use);
    return read;
}

}  // namespace

std::vector<ModPackage> read_mod_packages(const fs::path& mods, std::vector<std::string>& warnings,
                                          std::vector<PackageProblem>* problems) {
    return read_packages(mods, warnings, problems).packages;
}

std::vector<ModPackage> load_mod_packages(const fs::path& mods, std::vector<std::string>& warnings,
                                          std::span<const std::string> switched_off,
                                          std::vector<PackageProblem>* problems) {
    std::vector<PackageProblem> found;
    ReadPackages read = read_packages(mods, warnings, &found);
    std::vector<ModPackage> result = order_packages(std::move(read.packages), warnings, switched_off, &found);
    for (ModPackage& package : result) {
        // A zip's copy was hashed as it was checked or written a moment ago.
        const auto known = read.copy_hashes.find(package.id);
        package.hash = known != read.copy_hashes.end() ? known->second : package_hash(package.folder);
    }
    if (problems != nullptr) problems->insert(problems->end(), found.begin(), found.end());
    return result;
}

}  // namespace tavro::assets
