#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

// One file of an RDA 2.2 archive, stored plainly unless told otherwise.
struct RdaFile {
    std::string name;  // UTF-8, written as UTF-16; use backslashes as the game does
    Bytes data;
    // Written instead of `name` when not empty: for unpaired surrogates or all 260 units.
    std::u16string name_units;
    // The unpacked size field when it should differ from the stored size (a compressed file).
    std::optional<std::uint64_t> size;
    // The data offset field when it should point elsewhere.
    std::optional<std::uint64_t> offset;
};

struct RdaBlock {
    std::uint32_t flags = 0;
    std::vector<RdaFile> files;
};

// An archive and where its parts lie, so tests can damage single fields.
struct RdaLayout {
    Bytes bytes;
    std::vector<std::uint64_t> block_headers;  // one per block, in chain order
    std::vector<std::uint64_t> directories;    // where each block's directory begins

    void set_u32(std::uint64_t at, std::uint32_t value);
    void set_u64(std::uint64_t at, std::uint64_t value);
};

// Offsets of the fields inside the header, a block header and a directory entry.
inline constexpr std::uint64_t kRdaFirstBlockField = 784;
inline constexpr std::uint64_t kRdaBlockFlags = 0;
inline constexpr std::uint64_t kRdaBlockCount = 4;
inline constexpr std::uint64_t kRdaBlockDirectorySize = 8;
inline constexpr std::uint64_t kRdaBlockNext = 24;
inline constexpr std::uint64_t kRdaEntryBytes = 560;
inline constexpr std::uint64_t kRdaEntryOffset = 520;
inline constexpr std::uint64_t kRdaEntryStoredSize = 528;
inline constexpr std::uint64_t kRdaEntrySizeField = 536;

// The 792-byte header, then per block its files' data, its directory and its
// header; the last block's next offset is the end of the file.
RdaLayout write_rda_archive(const std::vector<RdaBlock>& blocks);

}  // namespace halvwrite
