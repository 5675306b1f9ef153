/*
 * Runs two independent checks on each input. The whole text is read as a package manifest, and the
 * package is then compared with a copy taken beforehand or tested field by field. The same bytes
 * also supply a version and a requirement for the version functions. A broken rule aborts the
 * process, which libFuzzer reports as a crash.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mod_package.h"
#include "assets/package_versions.h"

namespace manifest_fuzz {

using tavro::assets::ModPackage;

// A manifest that reads keeps the package's invariants; one that does not
// leaves the package as it was.
void check_manifest(std::string_view text) {
    ModPackage package;
    package.id = "pack";
    package.name = "pack";
    const ModPackage before = package;
    std::vector<std::string> warnings;
    const auto read = tavro::assets::read_manifest(package, text, warnings);
    if (!read.ok()) {
        // A refused manifest is reported through the error alone, so warnings gathered before the
        // failure must not remain.
        if (!(package == before) || !warnings.empty()) std::abort();
        if (!read.error().message.starts_with("pack/mod.toml ")) std::abort();
        return;
    }
    for (const std::string& warning : warnings) {
        if (!warning.starts_with("pack/mod.toml line ")) std::abort();
    }
    if (package.id != "pack" || package.hash != 0) std::abort();
    if (!package.version.empty() && !tavro::assets::valid_version(package.version)) std::abort();
    for (const auto& need : package.depends) {
        if (need.id.empty() || need.id == package.id) std::abort();
        if (!tavro::assets::valid_version_requirement(need.versions)) std::abort();
    }
    for (const std::string& id : package.after) {
        if (id.empty() || id == package.id) std::abort();
    }
}

// A version and a requirement: whatever meets is valid, and comparing is
// antisymmetric.
void check_versions(std::string_view version, std::string_view requirement) {
    using namespace tavro::assets;
    const bool meets = version_meets(version, requirement);
    // An empty requirement is met by any version, even an invalid one, which is why the next check
    // exempts it.
    if (requirement.empty() && !meets) std::abort();
    if (meets && !requirement.empty() && (!valid_version(version) || !valid_version_requirement(requirement)))
        std::abort();
    // Holds for invalid strings too: a result of 1 one way must be exactly -1 the other way, and
    // equal strings must give 0.
    if (compare_versions(version, requirement) != -compare_versions(requirement, version)) std::abort();
    if (valid_version(version)) {
        const std::string v(version);
        if (!version_meets(version, "=" + v) || !version_meets(version, ">=" + v) ||
            version_meets(version, "<" + v))
            std::abort();
        if (!valid_version_requirement(v + ", <=" + v)) std::abort();
    }
}

}  // namespace manifest_fuzz

// The input as a manifest; split at its first zero byte, as a version and a
// requirement.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    manifest_fuzz::check_manifest(text);
    const std::size_t zero = text.find('\0');
    const std::string_view version = text.substr(0, zero);
    // Without a zero byte, npos + 1 would wrap to 0 and pass the whole text as the requirement
    // too.
    const std::string_view requirement =
        zero == std::string_view::npos ? std::string_view() : text.substr(zero + 1);
    manifest_fuzz::check_versions(version, requirement);
    return 0;
}
