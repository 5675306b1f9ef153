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
