#include "halvkit/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "halvkit/core/ascii.h"
#include "halvkit/core/folder_listings.h"
#include "halvkit/core/memory.h"

namespace halvkit::core {

namespace fs = std::filesystem;

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

Error file_error(ErrorKind kind, std::string_view what, const fs::path& path) {
    std::string message(what);
    message += path_to_utf8(path);
    return Error{kind, std::move(message)};
}

// A file descriptor, closed with its owner.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int fd_) : fd(fd_) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Steps shared by read_file and read_file_head: refuse what is not a file,
// open it and find its size. Packages and installations are read a file at
// a time by the thousand, so this asks the system as little as it can: open,
// one status of the opened file, and the reads.
struct OpenedFile {
    FileDescriptor file;
    std::uint64_t size = 0;
    FileStamp stamp;
};

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp stamp_of(const struct stat& status) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modified_ns = nanoseconds(status.st_mtim);
    stamp.changed_ns = nanoseconds(status.st_ctim);
    return stamp;
}

Result<OpenedFile> open_for_reading(const fs::path& path) {
    // Without waiting: a pipe or a device under the name is refused below
    // instead of waited on; a plain file reads the same.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        // Nothing under the name (or a folder on the way that is none): a
        // missing file is the common failure, and asking its status again
        // would only say the same.
        if (errno == ENOENT || errno == ENOTDIR)
            return file_error(ErrorKind::not_found, "cannot open file: ", path);
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
            return file_error(ErrorKind::io, "not a file: ", path);
        }
        return file_error(ErrorKind::not_found, "cannot open file: ", path);
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || status.st_size < 0) {
        return file_error(ErrorKind::io, "cannot determine size: ", path);
    }
    if (!S_ISREG(status.st_mode)) {
        return file_error(ErrorKind::io, "not a file: ", path);
    }
    return OpenedFile{std::move(file), static_cast<std::uint64_t>(status.st_size), stamp_of(status)};
}

// Exactly `size` bytes from the file's start; false on an error or when it
// ends first.
bool read_exactly(const FileDescriptor& file, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file's first `size` bytes into `bytes`; false on an error or when it
// ends first.
bool read_whole(const FileDescriptor& file, std::uint64_t size, std::vector<std::uint8_t>& bytes) {
    bytes.reserve(static_cast<std::size_t>(size));
    // A file of many megabytes (a sprite sheet) is read into memory touched for the first time.
    prefer_huge_pages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size));
    return read_exactly(file, bytes.data(), bytes.size());
}

// The whole of an opened file, refused above `max_size` bytes.
Result<std::vector<std::uint8_t>> read_opened(const OpenedFile& f, const fs::path& path,
                                              std::uint64_t max_size) {
    if (f.size > max_size) {
        return file_error(ErrorKind::io, "file too large: ", path);
    }
    std::vector<std::uint8_t> bytes;
    if (!read_whole(f.file, f.size, bytes)) {
        return file_error(ErrorKind::io, "cannot read file: ", path);
    }
    return bytes;
}

}  // namespace

fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::string(text));
}

std::string path_to_utf8(const fs::path& path) {
    return path.native();
}

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

Result<std::vector<std::uint8_t>> read_file(const fs::path& path) {
    return detail::read_file_at_most(path, kMaxFileSize);
}

Result<std::vector<std::uint8_t>> detail::read_file_at_most(const fs::path& path, std::uint64_t max_size) {
    HALVKIT_TRY(auto opened, open_for_reading(path));
    return read_opened(opened, path, max_size);
}

Result<StampedFile> read_file_stamped(const fs::path& path) {
    HALVKIT_TRY(auto opened, open_for_reading(path));
    HALVKIT_TRY(auto bytes, read_opened(opened, path, kMaxFileSize));
    // The stamp is the one from before the bytes were read: a write between
    // the two leaves a later stamp on disk, never an old one on new bytes.
    return StampedFile{std::move(bytes), opened.stamp};
}

std::optional<FileStamp> file_stamp(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || status.st_size < 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return stamp_of(status);
}

bool FileStamp::settled_by(std::int64_t time_ns) const {
    return std::max(modified_ns, changed_ns) < time_ns - kStampSettleNs;
}

std::int64_t file_clock_ns() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

std::optional<std::vector<std::uint8_t>> read_file_if_there(const fs::path& folder,
                                                            std::string_view relative) {
    // The name folder / relative makes: a separator only after a folder's
    // own name, none after an empty folder or one ending in a separator.
    std::string name;
    name.reserve(folder.native().size() + 1 + relative.size());
    name = folder.native();
    if (!name.empty() && name.back() != '/') name += '/';
    name += relative;
    FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || status.st_size < 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > kMaxFileSize) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!read_whole(file, size, bytes)) return std::nullopt;
    return bytes;
}

Result<FileHead> read_file_head(const fs::path& path, std::uint64_t max_bytes) {
    HALVKIT_TRY(auto opened, open_for_reading(path));
    OpenedFile& f = opened;
    FileHead head;
    head.size = f.size;
    head.bytes.resize(static_cast<std::size_t>(std::min(f.size, max_bytes)));
    if (!read_exactly(f.file, head.bytes.data(), head.bytes.size())) {
        return file_error(ErrorKind::io, "cannot read file: ", path);
    }
    return head;
}

Result<Ok> write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return file_error(ErrorKind::io, "cannot create file: ", path);
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        return file_error(ErrorKind::io, "cannot write file: ", path);
    }
    return Ok{};
}

Result<Ok> write_file_atomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const fs::path temporary = path_from_utf8(path_to_utf8(path) + ".tmp");
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::remove(temporary.c_str());
        return file_error(ErrorKind::io, "cannot create file: ", temporary);
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(temporary.c_str());
        return file_error(ErrorKind::io, "cannot write file: ", temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        std::remove(temporary.c_str());
        std::string message = "cannot write " + path_to_utf8(path) + ": " + std::strerror(code);
        return Error{ErrorKind::io, std::move(message)};
    }
    // Make the rename itself durable; a failure here no longer endangers the file.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Ok{};
}

namespace {

// The name with backslashes made slashes, or none for a name that may not
// be looked for: an absolute one or one with a ".." part.
std::optional<std::string> relative_name(std::string_view name) {
    std::string relative(name);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    if (!relative.empty() && relative.front() == '/') {
        return std::nullopt;
    }
    if (fs::path(relative).has_root_name()) {
        return std::nullopt;
    }
    if (("/" + relative + "/").find("/../") != std::string::npos) {
        return std::nullopt;
    }
    return relative;
}

// The path itself when something is there under it, written exactly.
bool something_at(const fs::path& direct) {
    std::error_code ec;
    const fs::file_status status = fs::status(direct, ec);
    return status.type() != fs::file_type::none && status.type() != fs::file_type::not_found;
}

// Calls `part` for each part of a relative name that names a folder step,
// until it returns false; false when one did.
template <typename Part>
bool each_part(std::string_view relative, Part part) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (!part(component)) return false;
    }
    return true;
}

}  // namespace

std::optional<fs::path> find_case_insensitive(const fs::path& folder, std::string_view name) {
    const std::optional<std::string> relative = relative_name(name);
    if (!relative) return std::nullopt;
    const fs::path direct = folder / *relative;
    if (something_at(direct)) {
        return direct;
    }

    fs::path current = folder;
    const bool found = each_part(*relative, [&](std::string_view component) {
        // Read with readdir itself, in the order the file system's iterator
        // gives: that iterator made a path of every entry, and a name the
        // installation lacks lists a folder for each of its parts.
        const std::unique_ptr<DIR, FolderCloser> listing(::opendir(current.c_str()));
        if (listing == nullptr) {
            return false;
        }
        for (;;) {
            const dirent* entry = ::readdir(listing.get());
            if (entry == nullptr) {
                return false;  // the end, or a listing that failed
            }
            const std::string_view entry_name(entry->d_name);
            if (entry_name == "." || entry_name == "..") {
                continue;
            }
            if (equal_ascii_folded(entry_name, component)) {
                current /= entry_name;
                return true;
            }
        }
    });
    if (!found) return std::nullopt;
    return current;
}

namespace {

// Orders a folded name against a text as if the text were folded too.
int compare_folded(std::string_view folded, std::string_view text) {
    const std::size_t common = std::min(folded.size(), text.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(folded[i]);
        const auto b = static_cast<unsigned char>(ascii_lower(text[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (folded.size() == text.size()) return 0;
    return folded.size() < text.size() ? -1 : 1;
}

}  // namespace

FolderListings::Step FolderListings::step(fs::path& current, std::string_view component,
                                          std::int64_t& asked) {
    struct stat now {};
    if (::stat(current.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) return Step::unsure;
    const FileStamp stamp = stamp_of(now);
    const auto answer = [&](const Listing& listing) {
        const auto at = std::lower_bound(
            listing.entries.begin(), listing.entries.end(), component,
            [](const Entry& entry, std::string_view text) { return compare_folded(entry.folded, text) < 0; });
        if (at == listing.entries.end() || compare_folded(at->folded, component) != 0) return Step::missing;
        // Which of two twins comes first is the listing's order, not kept.
        if (at->twins) return Step::unsure;
        current /= at->name;
        return Step::found;
    };
    const std::lock_guard lock(mutex_);
    const auto kept = listings_.find(current.native());
    if (kept != listings_.end() && kept->second.stamp == stamp) return answer(kept->second);

    if (asked == 0) asked = clock_();
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(current.c_str()));
    if (folder == nullptr) return Step::unsure;
    // The stamp of the very folder opened, before any entry is read: a change
    // after it leaves another stamp behind.
    struct stat opened {};
    if (::fstat(::dirfd(folder.get()), &opened) != 0) return Step::unsure;
    Listing listing;
    listing.stamp = stamp_of(opened);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) return Step::unsure;
            break;
        }
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..") continue;
        listing.entries.push_back(Entry{ascii_lowered(entry_name), std::string(entry_name), false});
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const Entry& a, const Entry& b) { return a.folded < b.folded; });
    for (std::size_t i = 1; i < listing.entries.size(); ++i) {
        if (listing.entries[i].folded != listing.entries[i - 1].folded) continue;
        listing.entries[i].twins = true;
        listing.entries[i - 1].twins = true;
    }
    listing.entries.erase(std::unique(listing.entries.begin(), listing.entries.end(),
                                      [](const Entry& a, const Entry& b) { return a.folded == b.folded; }),
                          listing.entries.end());
    if (!listing.stamp.settled_by(asked)) {
        if (kept != listings_.end()) listings_.erase(kept);
        return answer(listing);
    }
    // A bound for a long run that looks into many folders.
    if (kept == listings_.end() && listings_.size() >= kMostFolders) listings_.clear();
    // Kept under the folder's own path, before the answer steps into it.
    Listing& placed = listings_[current.native()];
    placed = std::move(listing);
    return answer(placed);
}

std::optional<fs::path> FolderListings::find(const fs::path& folder, std::string_view name) {
    const std::optional<std::string> relative = relative_name(name);
    if (!relative) return std::nullopt;
    fs::path direct = folder / *relative;
    if (something_at(direct)) {
        return direct;
    }
    fs::path current = folder;
    std::int64_t asked = 0;  // taken before the first folder is listed
    bool unsure = false;
    const bool found = each_part(*relative, [&](std::string_view component) {
        const Step taken = step(current, component, asked);
        unsure = taken == Step::unsure;
        return taken == Step::found;
    });
    // What a kept listing cannot tell, the folders themselves do.
    if (unsure) return find_case_insensitive(folder, name);
    if (!found) return std::nullopt;
    return current;
}

std::size_t FolderListings::size() const {
    const std::lock_guard lock(mutex_);
    return listings_.size();
}

}  // namespace halvkit::core
