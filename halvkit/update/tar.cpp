// POSIX ustar archives with the GNU and PAX long-name records, read in
// memory. Every size and offset comes from the archive, so each is checked
// against the bytes left before it is used.
#include <algorithm>
#include <optional>

#include "halvkit/update/package.h"

namespace halvkit::update {

namespace hc = halvkit::core;

namespace {

constexpr std::uint64_t kTarBlock = 512;
constexpr std::uint32_t kTarExecuteBits = 0111;

struct Field {
    std::size_t offset;
    std::size_t size;
};

constexpr Field kNameField{0, 100};
constexpr Field kModeField{100, 8};
constexpr Field kSizeField{124, 12};
constexpr Field kChecksumField{148, 8};
constexpr std::size_t kTypeOffset = 156;
constexpr Field kMagicField{257, 6};
constexpr Field kPrefixField{345, 155};

hc::Error tar_error(hc::ErrorKind kind, std::string_view what) {
    return hc::Error{kind, "tar archive: " + std::string(what)};
}

std::span<const std::uint8_t> field(std::span<const std::uint8_t> header, Field f) {
    return header.subspan(f.offset, f.size);
}

// The sum of the header's bytes with its checksum field counted as spaces.
std::uint64_t header_sum(std::span<const std::uint8_t> header) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const bool in_checksum =
            i >= kChecksumField.offset && i < kChecksumField.offset + kChecksumField.size;
        sum += in_checksum ? std::uint64_t{' '} : header[i];
    }
    return sum;
}

bool is_zero_block(std::span<const std::uint8_t> header) {
    return std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; });
}

bool is_blank(std::uint8_t byte) {
    return byte == 0 || byte == ' ';
}

// A text field, or a long name's data: the bytes up to the first zero byte.
std::string tar_text(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// A numeric header field: base-256 when the first byte's high bit is set,
// else octal digits between blanks and zero bytes.
std::optional<std::uint64_t> tar_number(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kLargestBase256 = std::uint64_t{1} << 55;
    if (bytes.empty()) return std::nullopt;
    if ((bytes[0] & 0x80) != 0) {
        std::uint64_t value = bytes[0] & 0x7F;
        for (const std::uint8_t byte : bytes.subspan(1)) {
            if (value > kLargestBase256) return std::nullopt;
            value = value << 8 | byte;
        }
        return value;
    }
    std::size_t at = 0;
    while (at < bytes.size() && is_blank(bytes[at])) ++at;
    if (at == bytes.size()) return 0;
    constexpr std::size_t kMaxOctalDigits = 21;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '7') {
        if (++digits > kMaxOctalDigits) return std::nullopt;
        value = value << 3 | (bytes[at] - '0');
        ++at;
    }
    if (digits == 0) return std::nullopt;
    for (; at < bytes.size(); ++at) {
        if (!is_blank(bytes[at])) return std::nullopt;
    }
    return value;
}

// The long name of the PAX records: the last "path" record's value. Reading
// stops at the first malformed record.
std::string pax_path(std::span<const std::uint8_t> data) {
    constexpr std::string_view kPathKey = "path=";
    std::string path;
    std::uint64_t at = 0;
    while (at < data.size()) {
        std::uint64_t length = 0;
        std::uint64_t digits = 0;
        while (at + digits < data.size() && data[at + digits] != ' ') {
            const std::uint8_t c = data[at + digits];
            if (c < '0' || c > '9') return path;
            // Saturates: a length beyond the data ends the reading below.
            length = length > (UINT64_MAX - 9) / 10 ? UINT64_MAX : length * 10 + (c - '0');
            ++digits;
        }
        if (at + digits >= data.size() || length <= digits || length > data.size() - at) return path;
        const auto text = data.subspan(at + digits + 1, length - digits - 1);
        if (text.size() >= kPathKey.size() && std::equal(kPathKey.begin(), kPathKey.end(), text.begin()) &&
            text.back() == '\n') {
            path.assign(text.begin() + kPathKey.size(), text.end() - 1);
        }
        at += length;
    }
    return path;
}

// The entry's name: a pending long name, else the name field with a ustar
// prefix, without leading "./" pairs.
std::string entry_name(std::span<const std::uint8_t> header, std::string& pending) {
    std::string name = std::move(pending);
    pending.clear();
    if (name.empty()) {
        name = tar_text(field(header, kNameField));
        const std::string magic = tar_text(field(header, kMagicField));
        const std::string prefix = tar_text(field(header, kPrefixField));
        if (magic.size() >= 5 && magic.compare(0, 5, "ustar") == 0 && !prefix.empty()) {
            name = prefix + "/" + name;
        }
    }
    std::size_t dots = 0;
    while (name.compare(dots, 2, "./") == 0) dots += 2;
    name.erase(0, dots);
    return name;
}

struct Walk {
    std::vector<PackageFile> files;
    std::uint64_t bytes = 0;
    std::string pending;  // the long name of the next entry
};

// One entry's header (not a long-name record): skipped, refused or added.
hc::Result<hc::Ok> take_entry(std::span<const std::uint8_t> header, std::span<const std::uint8_t> data,
                              std::uint64_t mode, const PackageLimits& limits, Walk& walk) {
    const char type = static_cast<char>(header[kTypeOffset]);
    std::string name = entry_name(header, walk.pending);
    if (type == '5' || name.empty() || name == ".") return hc::Ok{};
    if (name.back() == '/') name.pop_back();
    if (type != '0' && type != '7' && type != '\0') {
        return tar_error(hc::ErrorKind::unsupported,
                         name + " is not a regular file (type " + std::string(1, type) + ")");
    }
    if (!is_safe_path(name)) {
        return tar_error(hc::ErrorKind::damaged, "the path \"" + name + "\" leaves the folder");
    }
    // walk.bytes never exceeds max_bytes, so the difference cannot wrap.
    if (walk.files.size() >= limits.max_files || data.size() > limits.max_bytes - walk.bytes) {
        return tar_error(hc::ErrorKind::limit, "more files or bytes than a package may hold");
    }
    walk.bytes += data.size();
    walk.files.push_back(PackageFile{std::move(name), std::vector<std::uint8_t>(data.begin(), data.end()),
                                     (mode & kTarExecuteBits) != 0});
    return hc::Ok{};
}

}  // namespace

hc::Result<std::vector<PackageFile>> read_tar(std::span<const std::uint8_t> tar,
                                              const PackageLimits& limits) {
    if (tar.size() < kTarBlock) return tar_error(hc::ErrorKind::damaged, "cut off");
    Walk walk;
    std::uint64_t at = 0;
    while (true) {
        if (kTarBlock > tar.size() - at) return tar_error(hc::ErrorKind::damaged, "cut off");
        const auto header = tar.subspan(at, kTarBlock);
        if (is_zero_block(header)) return std::move(walk.files);
        const auto checksum = tar_number(field(header, kChecksumField));
        if (!checksum || *checksum != header_sum(header)) {
            return tar_error(hc::ErrorKind::damaged, "a damaged header (checksum)");
        }
        const auto size = tar_number(field(header, kSizeField));
        const auto mode = tar_number(field(header, kModeField));
        const std::uint64_t left = tar.size() - at - kTarBlock;
        if (!size || !mode || *size > left)
            return tar_error(hc::ErrorKind::damaged, "a damaged header or cut off");
        const auto data = tar.subspan(at + kTarBlock, *size);
        switch (header[kTypeOffset]) {
            case 'x':
                walk.pending = pax_path(data);
                break;
            case 'g':
                break;
            case 'L':
                walk.pending = tar_text(data);
                break;
            default:
                HALVKIT_TRY(std::ignore, take_entry(header, data, *mode, limits, walk));
        }
        // The data is padded to whole blocks; size <= left keeps this in range.
        at += kTarBlock + (*size + kTarBlock - 1) / kTarBlock * kTarBlock;
        if (at > tar.size()) return tar_error(hc::ErrorKind::damaged, "cut off");
    }
}

}  // namespace halvkit::update
