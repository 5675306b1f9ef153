#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::core {

// The largest file read_file reads whole: 1 GiB.
inline constexpr std::uint64_t kMaxFileSize = 1073741824;

struct FileHead {
    std::vector<std::uint8_t> bytes;  // the first bytes, at most as many as asked for
    std::uint64_t size = 0;           // the size of the whole file
};

std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// Unset and empty variables are the same: no value.
std::optional<std::string> environment_variable(const char* name);

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);
namespace detail {
// read_file with another limit than kMaxFileSize, so tests can show the limit
// with small files.
Result<std::vector<std::uint8_t>> read_file_at_most(const std::filesystem::path& path,
                                                    std::uint64_t max_size);
}  // namespace detail
// What tells one state of a file from another without reading it: the file
// it is and its size and times. The change time moves with every write and
// cannot be set back, so a file written again never keeps its stamp, unless
// within one tick of the file system's clock.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileStamp&) const = default;
    // Whether both times lie far enough before `time_ns` (file_clock_ns) that
    // no write of the same tick can follow unseen: only then does an equal
    // stamp say the bytes are the same.
    bool settled_by(std::int64_t time_ns) const;
};
// Two seconds: the coarsest clock a file system in use keeps times by (FAT).
inline constexpr std::int64_t kStampSettleNs = 2000000000;

struct StampedFile {
    std::vector<std::uint8_t> bytes;
    FileStamp stamp;  // taken before the bytes were read
};

// As read_file, with the file's stamp.
Result<StampedFile> read_file_stamped(const std::filesystem::path& path);
// The stamp of the file at `path`; none when it is no file or cannot be seen.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);
// Now, on the clock file times are kept by, in nanoseconds.
std::int64_t file_clock_ns();

Result<FileHead> read_file_head(const std::filesystem::path& path, std::uint64_t max_bytes);

// The whole file at `relative` (a relative name with '/' between its parts)
// in `folder`, as read_file reads folder / relative; none when that fails,
// for whatever reason. For callers to whom a missing file is no fault and
// which look for many: it makes no path and no message for each name.
std::optional<std::vector<std::uint8_t>> read_file_if_there(const std::filesystem::path& folder,
                                                            std::string_view relative);

Result<Ok> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Writes path + ".tmp", flushes it to the device and renames it over the
// target, so the target holds either the old or the whole new contents.
Result<Ok> write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Finds a file or folder below `folder` whose relative name matches `name`
// with ASCII letters compared without case; backslashes count as slashes.
// Absolute names and names with a ".." component find nothing.
std::optional<std::filesystem::path> find_case_insensitive(const std::filesystem::path& folder,
                                                           std::string_view name);

}  // namespace halvkit::core
