/*
 * Works out what an update of the running copy would replace and whether it may. The possible
 * marker places are tried in order, and the first marker that names a platform decides the folder,
 * the staging place and the restart command; a test of that folder then settles the kind. Apart
 * from that, the text form of the release keys is decoded here, all or nothing. No state is kept
 * between calls.
 */
#include "app/update/update_target.h"

#include <optional>
#include <system_error>

#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"
#include "halvkit/update/hex.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hu = halvkit::update;

namespace {

enum class Layout : std::uint8_t { own_folder, prefix, bundle };

struct Candidate {
    fs::path marker;
    fs::path folder;
    Layout layout;
};

// The places a release package keeps its marker, most specific first.
std::vector<Candidate> marker_candidates(const fs::path& program) {
    const fs::path dir = program.parent_path();
    const fs::path up = dir.parent_path();
    // For a program /opt/t/bin/p the first two markers are /opt/t/bin/release.toml and
    // /opt/t/share/tavrolan/release.toml, with the folders /opt/t/bin and /opt/t. For
    // X.app/Contents/MacOS/p the third is X.app/Contents/Resources/release.toml, with the folder
    // X.app.
    return {
        {dir / "release.toml", dir, Layout::own_folder},
        {up / "share" / "tavrolan" / "release.toml", up, Layout::prefix},
        {up / "Resources" / "release.toml", up.parent_path(), Layout::bundle},
    };
}

// The marker's `platform` among its first, unnamed keys; empty for a marker
// that is missing, unreadable, malformed or holds no such text.
std::string marker_platform(const fs::path& marker) {
    std::error_code ec;
    // With the error code given, a file system error counts as a missing marker instead of
    // throwing.
    if (!fs::is_regular_file(marker, ec)) return {};
    const auto bytes = hc::read_file(marker);
    if (!bytes.ok()) return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size());
    const auto tables = hc::parse_data_file(text);
    if (!tables.ok() || tables.value().empty() || !tables.value().front().name.empty()) return {};
    const hc::DataValue* platform = tables.value().front().find("platform");
    // A platform that is not text, such as a number, gives null here and so counts as absent.
    const std::string* name = platform != nullptr ? std::get_if<std::string>(platform) : nullptr;
    return name != nullptr ? *name : std::string();
}

// The folder, staging and restart of the layout that decided.
void place_installation(UpdateTarget& target, const Candidate& candidate, const fs::path& program) {
    target.installation.folder = candidate.folder;
    if (candidate.layout == Layout::bundle) {
        // Beside the bundle, so that replacing it whole is a rename on its volume.
        target.installation.whole = true;
        // /Applications/Tavrolan.app is staged in /Applications/.Tavrolan-update.
        target.installation.staging = candidate.folder.parent_path() / ".Tavrolan-update";
        target.package_folder = "Tavrolan.app";
#ifdef __APPLE__
        target.restart_program = "/usr/bin/open";
        // With -n, open starts a new instance even while this one is still running.
        target.restart_arguments = {"-n", hc::path_to_utf8(candidate.folder)};
#else
        // The new bundle holds the program at the same path.
        target.restart_program = program;
#endif
    } else {
        target.installation.staging = candidate.folder / ".update";
        target.restart_program = program;
    }
}

UpdateTarget::Kind installation_kind(const hu::Installation& installation) {
    // macOS runs a quarantined download from a read-only copy below this.
    if (hc::path_to_utf8(installation.folder).find("/AppTranslocation/") != std::string::npos)
        return UpdateTarget::Kind::translocated;
    // Reached only after the translocation test: such a copy is read-only too and would otherwise
    // be reported as read_only, with the wrong explanation.
    return hu::check_writable(installation).ok() ? UpdateTarget::Kind::updates_itself
                                                 : UpdateTarget::Kind::read_only;
}

}  // namespace

UpdateTarget locate_update_target(const fs::path& program) {
    UpdateTarget target;
    // Set before the search, so a copy without a usable marker can still be restarted; its kind
    // stays at the default, not_packaged.
    target.restart_program = program;
    for (const Candidate& candidate : marker_candidates(program)) {
        std::string platform = marker_platform(candidate.marker);
        // A marker without a platform does not end the search; the next place is tried.
        if (platform.empty()) continue;
        target.platform = std::move(platform);
        place_installation(target, candidate, program);
        // Must follow place_installation, which fills in the folder and staging that are tested
        // here.
        target.kind = installation_kind(target.installation);
        break;
    }
    return target;
}

std::string_view kind_log_text(UpdateTarget::Kind kind) {
    switch (kind) {
        case UpdateTarget::Kind::updates_itself:
            return "updates itself";
        case UpdateTarget::Kind::not_packaged:
            return "not a release package, only told of new versions";
        case UpdateTarget::Kind::translocated:
            return "run by macOS from a read-only copy, only told of new versions";
        case UpdateTarget::Kind::read_only:
            return "its folder cannot be written, only told of new versions";
    }
    return {};
}

std::vector<ReleaseKey> decode_release_keys(std::string_view text) {
    std::vector<ReleaseKey> keys;
    const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at == text.size()) break;
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end])) ++end;
        const std::optional<ReleaseKey> key = hu::from_hex<32>(text.substr(at, end - at));
        // One bad entry discards the keys already decoded, so a good key followed by a malformed
        // one gives an empty list, not a list of one.
        if (!key) return {};
        keys.push_back(*key);
        // `end` is at a blank or at the end of the text and always past `at`, so the loop advances
        // by at least one character each round.
        at = end;
    }
    return keys;
}

}  // namespace tavro::app
