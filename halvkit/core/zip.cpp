/*
 * Unpacks a zip archive held in memory in two passes. The first finds the end record from the
 * back, reads the central directory into Declared records and refuses what exceeds the caller's
 * limits. The second follows each record's offset to its local header, unpacks the data behind it
 * and compares the CRC-32. Sizes, method and checksum come from the directory; the local header
 * gives only its signature and the two lengths that locate the data. The first failure ends the
 * whole read.
 */
#include "halvkit/core/zip.h"

#include <optional>
#include <string_view>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/zlib_stream.h"

namespace halvkit::core {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Fixed parts only: names, extra fields and comments of varying length follow, measured by length
// fields inside these records.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 65535;
constexpr std::uint32_t kUnixSystem = 3;

Error damaged_zip(std::string_view text) {
    return Error{ErrorKind::damaged, "zip archive: " + std::string(text)};
}

Error unsupported(std::string_view text) {
    return Error{ErrorKind::unsupported, "zip archive: " + std::string(text)};
}

// One file of the central directory, as declared.
struct Declared {
    std::string name;
    // Any value is accepted here; one other than 0 (stored) or 8 (deflate) is refused only in the
    // second pass.
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    // Counted from the first byte of the archive, not from the directory.
    std::uint32_t local_offset = 0;
    std::uint32_t mode = 0;
};

}  // namespace

Result<std::vector<ZipEntry>> read_zip(std::span<const std::uint8_t> bytes, const ZipLimits& limits) {
    const ByteReader in(bytes);
    // The end record: its comment must reach exactly to the end of the file.
    std::size_t end = bytes.size();
    std::optional<ByteRecord<kEndSize>> end_record;
    if (bytes.size() >= kEndSize) {
        const std::size_t last = bytes.size() - kEndSize;
        const std::size_t first = last > kMaxComment ? last - kMaxComment : 0;
        // The test comes before the decrement, so the body sees last down to first, both included,
        // and an unsigned pos works even when first is 0. A 122-byte file is searched from 100
        // down to 0. Each pos leaves room for a full end record, so candidate needs no check.
        for (std::size_t pos = last + 1; pos-- > first;) {
            const auto candidate = in.record_at<kEndSize>(pos);
            // The signature may also turn up inside a comment, so the comment length must fit too:
            // in a 100-byte file a record at 70 must declare 100 - 70 - 22 = 8 bytes.
            if (candidate->u32(0) == kEndSignature && candidate->u16(20) == bytes.size() - pos - kEndSize) {
                end = pos;
                end_record = candidate;
                break;
            }
        }
    }
    if (!end_record) {
        return damaged_zip("no central directory (not a zip archive, or cut off)");
    }
    const std::uint16_t disk = end_record->u16(4);
    const std::uint16_t directory_disk = end_record->u16(6);
    const std::uint16_t entries_here = end_record->u16(8);
    const std::uint16_t entries = end_record->u16(10);
    const std::uint32_t directory_size = end_record->u32(12);
    const std::uint32_t directory_offset = end_record->u32(16);
    if (disk != 0 || directory_disk != 0 || entries_here != entries) {
        return unsupported("spread over several files");
    }
    // All ones in these fields is the zip64 mark for a value kept elsewhere, so it must not be
    // used as a real count, size or offset.
    if (entries == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
        return unsupported("zip64 is not supported");
    }
    if (entries > limits.max_files) {
        return Error{ErrorKind::limit,
                     "zip archive: more than " + std::to_string(limits.max_files) + " files"};
    }
    // Added in 64 bits, as the sum can pass 2^32: 0xFFFFFFF0 + 0x20 would wrap to 0x10 and slip
    // under the check below.
    const std::uint64_t directory_end = std::uint64_t{directory_offset} + directory_size;
    if (directory_end > end) {
        return damaged_zip("the central directory is outside the archive");
    }

    // The whole directory first, both limits included, so that an archive
    // over a limit costs nothing to refuse.
    std::vector<Declared> files;
    std::uint64_t total = 0;
    std::uint64_t pos = directory_offset;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const auto header =
            directory_end - pos >= kCentralSize ? in.record_at<kCentralSize>(pos) : std::nullopt;
        if (!header || header->u32(0) != kCentralSignature) {
            return damaged_zip("a damaged central directory");
        }
        const std::uint64_t name_length = header->u16(28);
        const std::uint64_t extra_length = header->u16(30);
        const std::uint64_t comment_length = header->u16(32);
        const std::uint64_t record = kCentralSize + name_length + extra_length + comment_length;
        const auto name_bytes = in.bytes_at(pos + kCentralSize, name_length);
        // Keeps pos at or below directory_end, without which the unsigned subtraction at the top
        // of the next turn would wrap.
        if (directory_end - pos < record || !name_bytes) {
            return damaged_zip("a damaged central directory");
        }
        std::string name(name_bytes->begin(), name_bytes->end());
        pos += record;
        // Folders are skipped only after pos has moved past their record. They count towards
        // max_files but add nothing to total.
        if (!name.empty() && name.back() == '/') continue;

        Declared file;
        const std::uint16_t made_by = header->u16(4);
        const std::uint16_t flags = header->u16(8);
        file.method = header->u16(10);
        file.crc = header->u32(16);
        file.packed_size = header->u32(20);
        file.size = header->u32(24);
        file.local_offset = header->u32(42);
        // The high byte of made_by names the system; on Unix the upper half of the attributes is
        // the mode, so 0x81A40000 gives 0x81A4, octal 100644.
        file.mode = (made_by >> 8) == kUnixSystem ? header->u32(38) >> 16 : 0;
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
        const auto header = in.record_at<kLocalSize>(local);
        if (!header || header->u32(0) != kLocalSignature) {
            return damaged_zip(file.name + ": a damaged local header");
        }
        // The local header's own name and extra lengths count here, as they may differ from the
        // directory's. With local 0, a 5-byte name and no extra field the data starts at 35.
        const std::uint64_t data_start = local + kLocalSize + header->u16(26) + header->u16(28);
        if (data_start > bytes.size()) {
            return damaged_zip(file.name + ": a damaged local header");
        }
        const auto stored = in.bytes_at(data_start, file.packed_size);
        if (!stored) {
            return damaged_zip(file.name + ": cut off");
        }
        const auto packed = *stored;
        std::vector<std::uint8_t> data;
        if (file.method == 8) {
            // The directory's sizes are already under the caller's byte limit.
            auto unpacked = raw_inflate(packed, file.size, InflateReserve::whole);
            if (!unpacked.ok()) {
                Error error = std::move(unpacked).error();
                return Error{error.kind, "zip archive: " + file.name + ": " + error.message};
            }
            data = std::move(unpacked).value();
        } else if (file.method == 0) {
            // Only size went into total, while packed_size bytes are copied; unequal sizes would
            // let a stored file exceed the byte limit.
            if (file.packed_size != file.size) {
                return damaged_zip(file.name + ": sizes that do not match");
            }
            data.assign(packed.begin(), packed.end());
        } else {
            return unsupported(file.name + " is packed with method " + std::to_string(file.method) +
                               " (stored and deflate are supported)");
        }
        if (crc32(data) != file.crc) {
            return damaged_zip(file.name + ": damaged (checksum)");
        }
        // The name is moved out last because the error messages above still need it.
        result.push_back(ZipEntry{std::move(file.name), std::move(data), file.mode});
    }
    return result;
}

}  // namespace halvkit::core
