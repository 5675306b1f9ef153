/*
 * Reads an update package from memory into a list of files with checked relative paths. The name's
 * ending picks the reader: a .zip goes through the core zip reader, a .tar.gz is unpacked whole
 * and passed to the tar reader. One unacceptable entry refuses the whole package. Two helpers then
 * work on the resulting list, one finding a common top folder and the other cutting a folder off
 * the paths.
 */
#include "halvkit/update/package.h"

#include <limits>
#include <utility>

#include "halvkit/core/zip.h"

namespace halvkit::update {

namespace hc = halvkit::core;

namespace {

// The type bits of a Unix mode: 0100755 masks to 0100000, a regular file, while a symbolic link's
// 0120777 masks to 0120000.
constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kRegularFile = 0100000;
constexpr std::uint32_t kExecuteBits = 0111;
// What a tar archive spends around each file at most: its header and the
// padding of its data, or a long name's header and data.
constexpr std::uint64_t kTarBytesPerFile = 1536;

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Bounds the unpacked tar before any of it is parsed. With 4096 files and 2^29 bytes that is 4096
// * 1536 + 536870912 = 543162368. Either step that would overflow gives the largest value instead
// of wrapping to a small limit.
std::uint64_t saturating_gzip_limit(const PackageLimits& limits) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (limits.max_files > kMax / kTarBytesPerFile) return kMax;
    const std::uint64_t headers = limits.max_files * kTarBytesPerFile;
    return headers > kMax - limits.max_bytes ? kMax : headers + limits.max_bytes;
}

hc::Result<std::vector<PackageFile>> read_tar_gz(std::span<const std::uint8_t> bytes,
                                                 const PackageLimits& limits) {
    HALVKIT_TRY(const std::vector<std::uint8_t> tar, gunzip(bytes, saturating_gzip_limit(limits)));
    return read_tar(tar, limits);
}

// Only regular files (or entries of no Unix mode) with safe paths.
hc::Result<std::vector<PackageFile>> read_zip_package(std::span<const std::uint8_t> bytes,
                                                      const PackageLimits& limits) {
    HALVKIT_TRY(std::vector<hc::ZipEntry> entries,
                hc::read_zip(bytes, hc::ZipLimits{limits.max_files, limits.max_bytes}));
    std::vector<PackageFile> files;
    files.reserve(entries.size());
    for (hc::ZipEntry& entry : entries) {
        // Mode 0 passes as an entry without a Unix mode and ends up not executable. A nonzero mode
        // lacking type bits, such as 0644, is refused.
        if (entry.mode != 0 && (entry.mode & kFileTypeMask) != kRegularFile) {
            return hc::Error{hc::ErrorKind::unsupported,
                             "zip archive: " + entry.name + " is not a regular file"};
        }
        // Must come before the name is moved into the result, since both the check and the message
        // read it.
        if (!is_safe_path(entry.name)) {
            return hc::Error{hc::ErrorKind::damaged,
                             "zip archive: the path \"" + entry.name + "\" leaves the folder"};
        }
        const bool executable = (entry.mode & kExecuteBits) != 0;
        files.push_back(PackageFile{std::move(entry.name), std::move(entry.data), executable});
    }
    return files;
}

}  // namespace

bool is_safe_path(std::string_view path) {
    constexpr std::size_t kMaxLength = 1024;
    if (path.empty() || path.size() > kMaxLength || path.front() == '/') return false;
    for (const char c : path) {
        // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would fall below 32
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || c == ':' || c == '\\') return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        // Each pass takes one part. "a//b" gives an empty second part, and "a/b/" an empty last
        // one, so both are refused.
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

hc::Result<std::vector<PackageFile>> read_package(std::span<const std::uint8_t> bytes, std::string_view name,
                                                  const PackageLimits& limits) {
    if (ends_with(name, ".tar.gz") || ends_with(name, ".tgz")) return read_tar_gz(bytes, limits);
    if (ends_with(name, ".zip")) return read_zip_package(bytes, limits);
    return hc::Error{hc::ErrorKind::unsupported,
                     "package: " + std::string(name) + " is neither .zip nor .tar.gz"};
}

std::string top_folder(std::span<const PackageFile> files) {
    if (files.empty()) return {};
    std::string_view top;
    for (const PackageFile& file : files) {
        const std::size_t slash = file.path.find('/');
        // A file at the top level means there is no shared folder: "app/x" with "readme" gives an
        // empty result, "app/x" with "app/bin/y" gives "app".
        if (slash == std::string::npos) return {};
        const std::string_view first = std::string_view(file.path).substr(0, slash);
        if (&file == files.data()) {
            top = first;
        } else if (first != top) {
            return {};
        }
    }
    return std::string(top);
}

hc::Result<std::vector<PackageFile>> files_below(std::vector<PackageFile> files, std::string_view folder) {
    std::string prefix(folder);
    // The closing slash makes the match end at a whole part, so "app" does not take "apple/x". An
    // empty folder leaves the prefix empty and keeps every file with a path.
    if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
    std::vector<PackageFile> below;
    for (PackageFile& file : files) {
        // Strictly longer, so that something is left of the path after the prefix is erased.
        if (file.path.size() > prefix.size() && file.path.compare(0, prefix.size(), prefix) == 0) {
            file.path.erase(0, prefix.size());
            below.push_back(std::move(file));
        }
    }
    if (below.empty()) {
        return hc::Error{hc::ErrorKind::not_found, "package: nothing in " + std::string(folder)};
    }
    return below;
}

}  // namespace halvkit::update
