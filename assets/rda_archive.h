#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {

// An archive of the RDA format, version 2.2, as the re-released edition ships
// its added data. Only entries stored plainly can be read; compressed and
// encrypted ones are listed but never unpacked.
struct RdaArchive {
    struct Entry {
        std::string name;  // UTF-8, with every backslash turned into "/"
        std::uint64_t offset = 0;
        std::uint64_t stored_size = 0;
        std::uint64_t size = 0;  // unpacked
        // Stored as it is read (stored size equals size) and lying inside the archive.
        bool plain = false;
    };

    std::filesystem::path path;       // when opened from a file; entries are read on demand
    std::vector<std::uint8_t> bytes;  // when made from bytes
    std::vector<Entry> entries;       // in the order of the block chain

    static halvkit::core::Result<RdaArchive> open(const std::filesystem::path& path);
    static halvkit::core::Result<RdaArchive> from_bytes(std::vector<std::uint8_t> bytes);

    // The first entry of this name, compared without ASCII case and with "\" as "/".
    const Entry* find(std::string_view name) const;
    halvkit::core::Result<std::vector<std::uint8_t>> read(std::string_view name) const;
};

inline constexpr std::uint64_t kRdaHeaderSize = 792;
inline constexpr std::uint64_t kRdaBlockHeaderSize = 32;
inline constexpr std::uint64_t kRdaEntrySize = 560;
inline constexpr std::uint64_t kRdaMaxBlocks = 4096;
inline constexpr std::uint64_t kRdaMaxDirectorySize = 67108864;
inline constexpr std::uint64_t kRdaMaxEntrySize = 1073741824;

// Copies `count` bytes from `offset` of the archive into `out`; false when the
// range does not lie inside the archive or cannot be read.
using RdaByteSource = std::function<bool(std::uint64_t offset, std::uint64_t count, std::uint8_t* out)>;

// The directory of an archive of `size` bytes, shared by both ways of opening.
halvkit::core::Result<std::vector<RdaArchive::Entry>> read_directory(std::uint64_t size, const RdaByteSource& source);

}  // namespace tavro::assets
