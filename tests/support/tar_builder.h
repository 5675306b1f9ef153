#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro_test {

// Tar archives written block by block from the ustar format, with the PAX and
// GNU long-name records, for the tests of the readers.

// One entry; a long name goes into a record of its own before the header.
struct TarTestEntry {
    std::string name;    // the 100-byte name field
    std::string prefix;  // the ustar prefix field
    std::vector<std::uint8_t> data;
    char type = '0';
    std::uint32_t mode = 0644;
    bool ustar = true;          // the "ustar" magic; without it the prefix is not read
    bool base256_size = false;  // the size in base-256 instead of octal digits
    std::string pax;            // PAX records ('x' header) before the entry, when not empty
    std::string gnu_long_name;  // a GNU 'L' record before the entry, when not empty
};

inline TarTestEntry tar_file_entry(std::string name, std::string_view text, std::uint32_t mode = 0644,
                                   char type = '0') {
    TarTestEntry e;
    e.name = std::move(name);
    e.data.assign(text.begin(), text.end());
    e.mode = mode;
    e.type = type;
    return e;
}

// One PAX record: its length counts its own digits.
inline std::string pax_record(std::string_view key, std::string_view value) {
    const std::size_t body = 1 + key.size() + 1 + value.size() + 1;
    std::size_t length = body + 1;
    while (std::to_string(length).size() + body != length) ++length;
    return std::to_string(length) + " " + std::string(key) + "=" + std::string(value) + "\n";
}

// The checksum field of the header at `at`, written anew after a change.
inline void set_tar_checksum(std::vector<std::uint8_t>& tar, std::size_t at) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : tar[at + i];
    char text[8];
    std::snprintf(text, sizeof text, "%06o", static_cast<unsigned>(sum & 0777777));
    std::copy(text, text + 6, tar.begin() + static_cast<std::ptrdiff_t>(at + 148));
    tar[at + 154] = 0;
    tar[at + 155] = ' ';
}

inline void put_tar_octal(std::vector<std::uint8_t>& header, std::size_t at, std::size_t width,
                          std::uint64_t value) {
    std::string digits(width - 1, '0');
    for (std::size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = static_cast<char>('0' + (value & 7));
    std::copy(digits.begin(), digits.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
    header[at + width - 1] = 0;
}

// A header block and the data padded to whole blocks.
inline void append_tar_record(std::vector<std::uint8_t>& tar, std::string_view name, std::string_view prefix,
                              const std::vector<std::uint8_t>& data, char type, std::uint32_t mode,
                              bool ustar, bool base256_size) {
    std::vector<std::uint8_t> header(512, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 100), header.begin());
    put_tar_octal(header, 100, 8, mode);
    put_tar_octal(header, 108, 8, 1000);
    put_tar_octal(header, 116, 8, 1000);
    if (base256_size) {
        header[124] = 0x80;
        std::uint64_t size = data.size();
        for (std::size_t i = 135; i > 124; --i, size >>= 8) header[i] = static_cast<std::uint8_t>(size);
    } else {
        put_tar_octal(header, 124, 12, data.size());
    }
    put_tar_octal(header, 136, 12, 1700000000);
    header[156] = static_cast<std::uint8_t>(type);
    if (ustar) {
        const char magic[] =
            "ustar\0"
            "00";
        std::copy(magic, magic + 8, header.begin() + 257);
        std::copy_n(prefix.begin(), std::min<std::size_t>(prefix.size(), 155), header.begin() + 345);
    }
    const std::size_t at = tar.size();
    tar.insert(tar.end(), header.begin(), header.end());
    set_tar_checksum(tar, at);
    tar.insert(tar.end(), data.begin(), data.end());
    tar.resize((tar.size() + 511) / 512 * 512, 0);
}

inline std::vector<std::uint8_t> make_tar(const std::vector<TarTestEntry>& entries, bool end_block = true) {
    std::vector<std::uint8_t> tar;
    for (const TarTestEntry& e : entries) {
        if (!e.pax.empty()) {
            append_tar_record(tar, "PaxHeader", "", std::vector<std::uint8_t>(e.pax.begin(), e.pax.end()),
                              'x', 0644, true, false);
        }
        if (!e.gnu_long_name.empty()) {
            std::vector<std::uint8_t> name(e.gnu_long_name.begin(), e.gnu_long_name.end());
            name.push_back(0);
            append_tar_record(tar, "././@LongLink", "", name, 'L', 0644, true, false);
        }
        append_tar_record(tar, e.name, e.prefix, e.data, e.type, e.mode, e.ustar, e.base256_size);
    }
    if (end_block) tar.resize(tar.size() + 1024, 0);
    return tar;
}

}  // namespace tavro_test
