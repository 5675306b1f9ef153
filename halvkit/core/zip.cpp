#include "halvkit/core/zip.h"

#include <string_view>

#include "halvkit/core/checksums.h"
#include "halvkit/core/zlib_stream.h"

namespace halvkit::core {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 65535;
constexpr std::uint32_t kUnixSystem = 3;

Error damaged(std::string_view text) {
    return Error{ErrorKind::damaged, "zip archive: " + std::string(text)};
}

Error unsupported(std::string_view text) {
    return Error{ErrorKind::unsupported, "zip archive: " + std::string(text)};
}

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t pos) {
    return static_cast<std::uint16_t>(b[pos] | b[pos + 1] << 8);
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t pos) {
    return static_cast<std::uint32_t>(b[pos]) | static_cast<std::uint32_t>(b[pos + 1]) << 8 |
           static_cast<std::uint32_t>(b[pos + 2]) << 16 | static_cast<std::uint32_t>(b[pos + 3]) << 24;
}

// One file of the central directory, as declared.
struct Declared {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_offset = 0;
    std::uint32_t mode = 0;
};

}  // namespace

Result<std::vector<ZipEntry>> read_zip(std::span<const std::uint8_t> bytes, const ZipLimits& limits) {
    // The end record: its comment must reach exactly to the end of the file.
    std::size_t end = bytes.size();
    bool found = false;
    if (bytes.size() >= kEndSize) {
        const std::size_t last = bytes.size() - kEndSize;
        const std::size_t first = last > kMaxComment ? last - kMaxComment : 0;
        for (std::size_t pos = last + 1; pos-- > first;) {
            if (u32_at(bytes, pos) == kEndSignature &&
                u16_at(bytes, pos + 20) == bytes.size() - pos - kEndSize) {
                end = pos;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        return damaged("no central directory (not a zip archive, or cut off)");
    }
    const std::uint16_t disk = u16_at(bytes, end + 4);
    const std::uint16_t directory_disk = u16_at(bytes, end + 6);
    const std::uint16_t entries_here = u16_at(bytes, end + 8);
    const std::uint16_t entries = u16_at(bytes, end + 10);
    const std::uint32_t directory_size = u32_at(bytes, end + 12);
    const std::uint32_t directory_offset = u32_at(bytes, end + 16);
    if (disk != 0 || directory_disk != 0 || entries_here != entries) {
        return unsupported("spread over several files");
    }
    if (entries == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
        return unsupported("zip64 is not supported");
    }
    if (entries > limits.max_files) {
        return Error{ErrorKind::limit,
                     "zip archive: more than " + std::to_string(limits.max_files) + " files"};
    }
    const std::uint64_t directory_end = std::uint64_t{directory_offset} + directory_size;
    if (directory_end > end) {
        return damaged("the central directory is outside the archive");
    }

    // The whole directory first, both limits included, so that an archive
    // over a limit costs nothing to refuse.
    std::vector<Declared> files;
    std::uint64_t total = 0;
    std::uint64_t pos = directory_offset;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (directory_end - pos < kCentralSize || u32_at(bytes, pos) != kCentralSignature) {
            return damaged("a damaged central directory");
        }
        const std::uint64_t name_length = u16_at(bytes, pos + 28);
        const std::uint64_t extra_length = u16_at(bytes, pos + 30);
        const std::uint64_t comment_length = u16_at(bytes, pos + 32);
        const std::uint64_t record = kCentralSize + name_length + extra_length + comment_length;
        if (directory_end - pos < record) {
            return damaged("a damaged central directory");
        }
        const auto* name_bytes = reinterpret_cast<const char*>(bytes.data() + pos + kCentralSize);
        std::string name(name_bytes, name_length);
        const std::uint64_t header = pos;
        pos += record;
        if (!name.empty() && name.back() == '/') continue;

        Declared file;
        const std::uint16_t made_by = u16_at(bytes, header + 4);
        const std::uint16_t flags = u16_at(bytes, header + 8);
        file.method = u16_at(bytes, header + 10);
        file.crc = u32_at(bytes, header + 16);
        file.packed_size = u32_at(bytes, header + 20);
        file.size = u32_at(bytes, header + 24);
        file.local_offset = u32_at(bytes, header + 42);
        file.mode = (made_by >> 8) == kUnixSystem ? u32_at(bytes, header + 38) >> 16 : 0;
        if (flags & 1) {
            return unsupported(name + " is encrypted");
        }
        if (file.packed_size == 0xFFFFFFFF || file.size == 0xFFFFFFFF || file.local_offset == 0xFFFFFFFF) {
            return unsupported("zip64 is not supported");
        }
        total += file.size;
        if (total > limits.max_bytes) {
            return Error{ErrorKind::limit, "zip archive: its files are larger than " +
                                               std::to_string(limits.max_bytes >> 20) + " MiB together"};
        }
        file.name = std::move(name);
        files.push_back(std::move(file));
    }

    std::vector<ZipEntry> result;
    result.reserve(files.size());
    for (Declared& file : files) {
        const std::uint64_t local = file.local_offset;
        if (local > bytes.size() || bytes.size() - local < kLocalSize ||
            u32_at(bytes, local) != kLocalSignature) {
            return damaged(file.name + ": a damaged local header");
        }
        const std::uint64_t data_start =
            local + kLocalSize + u16_at(bytes, local + 26) + u16_at(bytes, local + 28);
        if (data_start > bytes.size()) {
            return damaged(file.name + ": a damaged local header");
        }
        if (bytes.size() - data_start < file.packed_size) {
            return damaged(file.name + ": cut off");
        }
        const auto packed = bytes.subspan(data_start, file.packed_size);
        std::vector<std::uint8_t> data;
        if (file.method == 8) {
            // The directory's sizes are already under the caller's byte limit.
            auto unpacked = raw_inflate(packed, file.size, InflateReserve::whole);
            if (unpacked.index() == 1) {
                Error error = std::get<1>(std::move(unpacked));
                return Error{error.kind, "zip archive: " + file.name + ": " + error.message};
            }
            data = std::get<0>(std::move(unpacked));
        } else if (file.method == 0) {
            if (file.packed_size != file.size) {
                return damaged(file.name + ": sizes that do not match");
            }
            data.assign(packed.begin(), packed.end());
        } else {
            return unsupported(file.name + " is packed with method " + std::to_string(file.method) +
                               " (stored and deflate are supported)");
        }
        if (crc32(data) != file.crc) {
            return damaged(file.name + ": damaged (checksum)");
        }
        result.push_back(ZipEntry{std::move(file.name), std::move(data), file.mode});
    }
    return result;
}

}  // namespace halvkit::core
