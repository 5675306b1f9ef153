// Reading the whole mods folder: the entry points the game screen and the
// mods menu call.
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

}  // namespace

std::vector<ModPackage> read_mod_packages(const fs::path& mods, std::vector<std::string>& warnings,
                                          std::vector<PackageProblem>* problems) {
    const fs::path unpacked = unpacked_packages_folder(mods);
    std::set<std::string> in_use;
    std::vector<ModPackage> result;
    for (ModPackage& package : mod_packages(mods)) {
        if (package.id.size() > kMostPackageIdBytes) {
            report_unreadable(package,
                              package.id + ": a package's name has at most " +
                                  std::to_string(kMostPackageIdBytes) + " bytes",
                              warnings, problems);
            continue;
        }
        if (!package.archive.empty()) {
            const auto unpacked_copy = unpack_package(package, unpacked);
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
        result.push_back(std::move(package));
    }
    clear_stale_copies(unpacked, in_use);
    return result;
}

std::vector<ModPackage> load_mod_packages(const fs::path& mods, std::vector<std::string>& warnings,
                                          std::span<const std::string> switched_off,
                                          std::vector<PackageProblem>* problems) {
    std::vector<PackageProblem> found;
    std::vector<ModPackage> packages = read_mod_packages(mods, warnings, &found);
    std::vector<ModPackage> result = order_packages(std::move(packages), warnings, switched_off, &found);
    for (ModPackage& package : result) package.hash = package_hash(package.folder);
    if (problems != nullptr) problems->insert(problems->end(), found.begin(), found.end());
    return result;
}

}  // namespace tavro::assets
