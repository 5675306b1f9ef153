/*
 * Converts text between code page 1252 and UTF-8, tests whether bytes are well-formed UTF-8 and
 * strips a leading byte order mark. Both directions share one table for the bytes 0x80 to 0x9F,
 * read by index one way and searched the other. Decoding to code page 1252 is lenient and drops
 * what it cannot express, whereas the UTF-8 test stops at the first fault. No state is kept
 * between calls.
 */
#include "halvkit/core/text_encoding.h"

#include <array>
#include <cstdint>

namespace halvkit::core {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where code page 1252 assigns none.
constexpr std::array<std::uint16_t, 32> kUpperControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte of code page 1252 for a code point, or -1 when it has none.
int cp1252_byte(std::uint32_t cp) {
    // Here byte and code point are equal. Code points 0x80 to 0x9F go on to the search and end at
    // -1, since the table holds none of them.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (std::size_t i = 0; i < kUpperControls.size(); ++i) {
        if (kUpperControls[i] != 0 && kUpperControls[i] == cp) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// How many bytes a lead byte announces (2 to 4), or 0 when it is no lead byte.
int utf8_sequence_length(unsigned char lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 0;
}

}  // namespace

// Picks the shortest form: 0x20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and miss the range test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        std::uint32_t cp = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            cp = kUpperControls[byte - 0x80];
            // An unassigned byte such as 0x81 becomes the replacement character, which
            // utf8_to_cp1252 drops, so it does not survive a round trip.
            if (cp == 0) cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    // Enough for any input, as a sequence yields at most one byte.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const int length = utf8_sequence_length(lead);
        if (length == 0) {
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is dropped.
        if (text.size() - i < static_cast<std::size_t>(length)) {
            break;
        }
        // The mask keeps the lead's payload bits: for length 3 it is 0x0F, so E2 82 AC gives 0x2,
        // 0x82, then 0x20AC.
        std::uint32_t cp = lead & (0xFFu >> (length + 1));
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        i += static_cast<std::size_t>(length);
        if (!valid) {
            continue;
        }
        const int byte = cp1252_byte(cp);
        // Characters without a byte vanish; no substitute is written.
        if (byte >= 0) {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8_sequence_length(lead);
        if (length == 0 || text.size() - i < static_cast<std::size_t>(length)) {
            return false;
        }
        std::uint32_t cp = lead & (0xFFu >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, below 0x80.
        static constexpr std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The result views the caller's memory, and at most one mark is removed.
std::string_view skip_utf8_bom(std::string_view text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        return text.substr(3);
    }
    return text;
}

}  // namespace halvkit::core
