/*
 * Lists the packages of a mods folder, reads their manifests, hashes their files and compares
 * packages by id and hash. mod_packages gives each package an id, a default name and a path;
 * read_manifest then fills in the rest from the manifest text, and package_hash turns a folder's
 * sorted file list into one number. That number is what packages_for and missing_packages compare,
 * so it has to be stored in the packages before they are asked. Bad entries and poor matches
 * become messages in the caller's list, while a manifest that does not parse is returned as an
 * error.
 */
#include "assets/mod_package.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <variant>

#include "assets/package_versions.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Hashed in place of a file's size and bytes when it cannot be read, so an
// unreadable file still changes the hash.
constexpr std::uint64_t kUnreadableFile = 0x9E3779B97F4A7C15;

// Writes the lowest byte first whatever the machine's own order, so the hash is the same
// everywhere: 0x0102 becomes the bytes 02 01 and six zeros.
std::uint64_t hash_number(std::uint64_t number, std::uint64_t seed) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return hc::xxh64(bytes, seed);
}

// The seed is the hash so far, which is how the parts are chained.
std::uint64_t hash_text(std::string_view text, std::uint64_t seed) {
    return hc::xxh64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), seed);
}

// A zip package's id from a file name: the stem before a ".zip" extension in
// any case; none for other files and for a name that is only ".zip".
std::optional<std::string> zip_stem(const std::string& name) {
    // The last dot counts, so "roads.v2.ZIP" gives the id "roads.v2". The stem keeps its case.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    if (hc::ascii_lowered(std::string_view(name).substr(dot)) != ".zip") return std::nullopt;
    return name.substr(0, dot);
}

// The prefix of every manifest warning: "<id>/mod.toml line N: ".
std::string where(const ModPackage& package, std::uint64_t line) {
    return package.id + "/mod.toml line " + std::to_string(line) + ": ";
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr stops at the end of a text shorter than the prefix, so such a text just compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The id is the part of the key behind "depends."; it views the entry's key and is copied when
// stored.
void read_dependency(ModPackage& package, const hc::DataEntry& entry, std::string_view id,
                     std::vector<std::string>& warnings) {
    const auto* versions = std::get_if<std::string>(&entry.value);
    // The null test comes first: a value that is no string gives no pointer to read.
    if (versions == nullptr || !valid_version_requirement(*versions)) {
        warnings.push_back(where(package, entry.line) + entry.key +
                           " must be the versions needed, such as \"1.0\" (or later), \">=1.2, <2\" or \"\" "
                           "(any)");
    } else if (id == package.id) {
        warnings.push_back(where(package, entry.line) + "a package does not depend on itself");
    } else {
        package.depends.push_back(PackageDependency{std::string(id), *versions});
    }
}

void read_after(ModPackage& package, const hc::DataEntry& entry, std::string_view id,
                std::vector<std::string>& warnings) {
    // false is a valid value that adds nothing. A package naming itself with true is dropped
    // without a warning, unlike in read_dependency.
    const auto* later = std::get_if<bool>(&entry.value);
    if (later == nullptr) {
        warnings.push_back(where(package, entry.line) + entry.key + " must be true or false");
    } else if (*later && id != package.id) {
        package.after.emplace_back(id);
    }
}

void read_text_field(ModPackage& package, const hc::DataEntry& entry, std::string& field,
                     std::vector<std::string>& warnings) {
    // A value of the wrong type leaves the field as it was, so a package from mod_packages keeps
    // its id as its name.
    if (const auto* text = std::get_if<std::string>(&entry.value)) {
        field = *text;
    } else {
        warnings.push_back(where(package, entry.line) + entry.key + " must be a string");
    }
}

void read_manifest_entry(ModPackage& package, const hc::DataEntry& entry,
                         std::vector<std::string>& warnings) {
    constexpr std::string_view kDepends = "depends.";
    constexpr std::string_view kAfter = "after.";
    const std::string_view key = entry.key;
    if (key == "name") {
        read_text_field(package, entry, package.name, warnings);
    } else if (key == "description") {
        read_text_field(package, entry, package.description, warnings);
    } else if (key == "version") {
        const auto* version = std::get_if<std::string>(&entry.value);
        // A refused version leaves the old one in place, which is empty for a package fresh from
        // mod_packages.
        if (version != nullptr && valid_version(*version)) {
            package.version = *version;
        } else {
            warnings.push_back(where(package, entry.line) +
                               "version must be a string of one to four numbers with dots, such as \"1.2\"");
        }
    } else if (starts_with(key, kDepends) && key.size() > kDepends.size()) {
        // "depends.roads" passes on "roads". A bare "depends." fails the size test above and ends
        // up as an unknown field, so no empty id is passed on.
        read_dependency(package, entry, key.substr(kDepends.size()), warnings);
    } else if (starts_with(key, kAfter) && key.size() > kAfter.size()) {
        read_after(package, entry, key.substr(kAfter.size()), warnings);
    } else {
        warnings.push_back(where(package, entry.line) + "unknown field " + entry.key + " is passed over");
    }
}

std::string label_of(std::string_view id, std::string_view version) {
    std::string label(id);
    if (!version.empty()) {
        label += ' ';
        label += version;
    }
    return label;
}

}  // namespace

// Takes the hash as it stands, which is 0 until someone has computed it.
std::vector<ContentPackage> content_of(std::span<const ModPackage> packages) {
    std::vector<ContentPackage> list;
    list.reserve(packages.size());
    for (const ModPackage& package : packages) {
        list.push_back(ContentPackage{package.id, package.version, package.hash});
    }
    return list;
}

std::string package_label(const ContentPackage& package) {
    return label_of(package.id, package.version);
}

std::vector<ModPackage> packages_for(std::span<const ModPackage> at_hand,
                                     std::span<const ContentPackage> wanted,
                                     std::vector<std::string>& messages) {
    std::vector<ModPackage> used;
    for (const ContentPackage& want : wanted) {
        // The whole list is searched for an exact match before the id alone is tried, so a
        // matching package wins even when another with its id stands before it.
        const auto same = std::find_if(at_hand.begin(), at_hand.end(), [&](const ModPackage& p) {
            return p.id == want.id && p.hash == want.hash;
        });
        if (same != at_hand.end()) {
            used.push_back(*same);
            continue;
        }
        const auto named = std::find_if(at_hand.begin(), at_hand.end(),
                                        [&](const ModPackage& p) { return p.id == want.id; });
        if (named != at_hand.end()) {
            // The other package is used in spite of the message, so the caller may get content
            // that differs from what was wanted.
            messages.push_back("the game uses the package " + package_label(want) + "; the installed one (" +
                               label_of(named->id, named->version) + ") has other files and is used instead");
            used.push_back(*named);
        } else {
            // Nothing is added for this one, so the result can be shorter than wanted and
            // positions in the two need not agree.
            messages.push_back("the game uses the package " + package_label(want) +
                               ", which is not installed");
        }
    }
    return used;
}

std::vector<ContentPackage> missing_packages(std::span<const ContentPackage> first,
                                             std::span<const ContentPackage> second) {
    std::vector<ContentPackage> missing;
    for (const ContentPackage& package : first) {
        // A package with the same id but another hash counts as missing; the version is not
        // compared.
        const bool there = std::any_of(second.begin(), second.end(), [&](const ContentPackage& other) {
            return other.id == package.id && other.hash == package.hash;
        });
        if (!there) missing.push_back(package);
    }
    return missing;
}

std::vector<ModPackage> mod_packages(const fs::path& mods) {
    std::vector<ModPackage> folders;
    std::vector<ModPackage> zips;
    std::error_code ec;
    // A folder that cannot be opened sets ec and the loop never runs. An error while stepping on
    // ends the listing but keeps what was found so far.
    for (fs::directory_iterator it(mods, ec), end; !ec && it != end; it.increment(ec)) {
        // Separate from ec, so an entry whose status cannot be read is skipped without ending the
        // loop.
        std::error_code status_error;
        const fs::file_status status = it->status(status_error);
        if (status_error) continue;
        ModPackage package;
        if (fs::is_directory(status)) {
            package.id = hc::path_to_utf8(it->path().filename());
            package.folder = it->path();
            package.name = package.id;
            folders.push_back(std::move(package));
        } else if (fs::is_regular_file(status)) {
            // Other plain files are passed over without a warning.
            auto stem = zip_stem(hc::path_to_utf8(it->path().filename()));
            if (!stem) continue;
            package.id = std::move(*stem);
            package.archive = it->path();
            package.name = package.id;
            zips.push_back(std::move(package));
        }
    }
    // Folders go in first and claim their ids, which is what makes them win over zips.
    std::vector<ModPackage> packages = std::move(folders);
    std::set<std::string> ids;
    for (const ModPackage& folder : packages) ids.insert(folder.id);
    // Listing order decides between zips of one id, so no sort before this.
    for (ModPackage& zip : zips) {
        // insert reports false for an id already taken, by a folder or by an earlier zip, and that
        // zip is left out.
        if (ids.insert(zip.id).second) packages.push_back(std::move(zip));
    }
    // A directory is listed in no fixed order, so the sort is what makes the result repeatable.
    std::sort(packages.begin(), packages.end(),
              [](const ModPackage& a, const ModPackage& b) { return a.id < b.id; });
    return packages;
}

hc::Result<hc::Ok> read_manifest(ModPackage& package, std::string_view text,
                                 std::vector<std::string>& warnings) {
    auto parsed = hc::parse_data_file(text);
    if (!parsed.ok()) {
        // Returns before anything is changed; the parser's message gets the package's id in front.
        return hc::Error{parsed.error().kind, package.id + "/mod.toml " + parsed.error().message};
    }
    // Entries are read into a copy that replaces the package at the end. Fields the manifest does
    // not name keep their values, and depends and after are added to rather than emptied first.
    ModPackage read = package;
    for (const hc::DataTable& table : parsed.value()) {
        // Only entries outside a named table are read; a named one costs a single warning, however
        // many entries it has.
        if (!table.name.empty()) {
            warnings.push_back(where(read, table.line) + "a manifest has no tables; [" + table.name +
                               "] is passed over");
            continue;
        }
        for (const hc::DataEntry& entry : table.entries) read_manifest_entry(read, entry, warnings);
    }
    package = std::move(read);
    return hc::Ok{};
}

PackageFileList files_of(const fs::path& folder) {
    PackageFileList files;
    std::error_code ec;
    // A missing folder gives an empty list, and an error on the way ends the walk with the files
    // found until then.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's own test follows a link but knows a plain file from
        // the listing, without asking the file system again.
        std::error_code status_error;
        // The error is not looked at because the test gives false when it fails, so such an entry
        // is left out.
        if (!it->is_regular_file(status_error)) continue;
        files.emplace_back(hc::path_to_utf8(it->path().lexically_relative(folder)), it->path());
    }
    // The hash depends on the order of the files and the listing's order is not fixed, so the sort
    // must stay as it is for equal folders to hash alike.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return files;
}

// The count starts the chain, so it must be known before the first file is added.
std::uint64_t package_hash_start(std::uint64_t file_count) {
    return hash_number(file_count, 0);
}

std::uint64_t package_hash_file(std::uint64_t hash, std::string_view path,
                                std::span<const std::uint8_t> bytes) {
    // Path, size and bytes each take the hash so far as their seed, so a change in one of these
    // steps or in their order changes the hash of every package with files.
    hash = hash_text(path, hash);
    hash = hash_number(bytes.size(), hash);
    return hc::xxh64(bytes, hash);
}

std::uint64_t package_hash(const fs::path& folder) {
    const PackageFileList files = files_of(folder);
    std::uint64_t hash = package_hash_start(files.size());
    for (const auto& [name, path] : files) {
        const auto bytes = hc::read_file(path);
        if (bytes.ok()) {
            // Uses the same steps as a caller that adds files by itself, which keeps the two ways
            // of hashing in agreement.
            hash = package_hash_file(hash, name, bytes.value());
        } else {
            // The file's path is still hashed and the loop goes on, so one unreadable file does
            // not stop the rest from counting.
            hash = hash_number(kUnreadableFile, hash_text(name, hash));
        }
    }
    return hash;
}

}  // namespace tavro::assets
