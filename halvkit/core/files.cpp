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
#include <system_error>
#include <utility>

#include "halvkit/core/ascii.h"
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

std::optional<fs::path> find_case_insensitive(const fs::path& folder, std::string_view name) {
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

    std::error_code ec;
    const fs::path direct = folder / relative;
    const fs::file_status status = fs::status(direct, ec);
    if (status.type() != fs::file_type::none && status.type() != fs::file_type::not_found) {
        return direct;
    }

    fs::path current = folder;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string_view component(relative.data() + start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        // Read with readdir itself, in the order the file system's iterator
        // gives: that iterator made a path of every entry, and a name the
        // installation lacks lists a folder for each of its parts.
        const std::unique_ptr<DIR, FolderCloser> listing(::opendir(current.c_str()));
        if (listing == nullptr) {
            return std::nullopt;
        }
        bool found = false;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(listing.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    return std::nullopt;
                }
                break;
            }
            const std::string_view entry_name(entry->d_name);
            if (entry_name == "." || entry_name == "..") {
                continue;
            }
            if (equal_ascii_folded(entry_name, component)) {
                current /= entry_name;
                found = true;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return current;
}

}  // namespace halvkit::core
