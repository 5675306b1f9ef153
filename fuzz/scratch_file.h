#pragma once

// Rewriting one scratch file for each input of a fuzz target.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace fuzz_scratch {

// The file at `path` holds `bytes` afterwards. It is written over in place and
// then cut to its new length instead of being emptied first: a file emptied
// and written again is flushed to the disk when it is closed (ext4 guards
// replaced files so), which cost more than the reading the target exists for.
inline bool overwrite(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t wrote =
            ::pwrite(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        ok = wrote > 0;
        if (ok) done += static_cast<std::size_t>(wrote);
    }
    ok = ok && ::ftruncate(file, static_cast<off_t>(bytes.size())) == 0;
    return ::close(file) == 0 && ok;
}

}  // namespace fuzz_scratch
