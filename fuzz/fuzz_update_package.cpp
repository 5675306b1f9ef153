/*
 * Reads the same bytes as a package under three file names, then directly as tar and as gzip; a
 * failed read is fine, but whatever succeeds must keep within the limits.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "halvkit/update/package.h"

namespace {

namespace hu = halvkit::update;

constexpr hu::PackageLimits kFuzzLimits{64, 4 << 20};

// Whatever comes back keeps within the limits and may be written below a
// folder.
void check_files(const halvkit::core::Result<std::vector<hu::PackageFile>>& files) {
    if (!files.ok()) return;
    if (files.value().size() > kFuzzLimits.max_files) std::abort();
    std::uint64_t total = 0;
    for (const hu::PackageFile& f : files.value()) {
        if (!hu::is_safe_path(f.path)) std::abort();
        total += f.bytes.size();
    }
    if (total > kFuzzLimits.max_bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    for (const char* name : {"update.tar.gz", "update.tgz", "update.zip"}) {
        check_files(hu::read_package(input, name, kFuzzLimits));
    }
    check_files(hu::read_tar(input, kFuzzLimits));
    // This is 64 * 1536 + 4194304 = 4292608 bytes, so the unpacked stream may exceed the limit on
    // the files' own bytes by 1536 for each file allowed.
    const std::uint64_t gzip_limit = kFuzzLimits.max_files * 1536 + kFuzzLimits.max_bytes;
    auto unpacked = hu::gunzip(input, gzip_limit);
    if (unpacked.ok() && unpacked.value().size() > gzip_limit) std::abort();
    return 0;
}
