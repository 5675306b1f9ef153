#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::core {

// What an archive may hold; checked against its directory before anything
// is unpacked.
struct ZipLimits {
    std::uint64_t max_files = 0;  // entries of the directory, folders included
    std::uint64_t max_bytes = 0;  // unpacked sizes of all files together
};

struct ZipEntry {
    std::string name;  // exactly as stored; callers check paths themselves
    std::vector<std::uint8_t> data;
    std::uint32_t mode = 0;  // the Unix file mode when made on Unix, else 0
};

// Every file of a single-part archive held in memory, in directory order,
// folders left out. Only stored and deflated entries without encryption or
// zip64; every entry's CRC-32 is checked. No entries come back on a failure.
Result<std::vector<ZipEntry>> read_zip(std::span<const std::uint8_t> bytes, const ZipLimits& limits);

}  // namespace halvkit::core
