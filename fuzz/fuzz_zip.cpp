/*
 * Reads arbitrary bytes as a zip archive; failing is fine, but a successful result is held to the
 * same limits the reader was given.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "halvkit/core/zip.h"

// The entries that come back keep within the limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hc = halvkit::core;
    // 1 << 24 is 16777216 bytes, for all entries together.
    const hc::ZipLimits limits{64, 1 << 24};
    auto r = hc::read_zip(std::span<const std::uint8_t>(data, size), limits);
    if (r.ok()) {
        const auto& entries = r.value();
        if (entries.size() > limits.max_files) std::abort();
        std::uint64_t total = 0;
        for (const hc::ZipEntry& e : entries) total += e.data.size();
        if (total > limits.max_bytes) std::abort();
    }
    return 0;
}
