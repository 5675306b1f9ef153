/*
 * Turns bytes into hexadecimal text by looking up each nibble in the shared digit table: 175 gives
 * "af".
 */
#include "halvkit/update/hex.h"

namespace halvkit::update {

std::string to_hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kHexDigits[byte >> 4]);
        text.push_back(kHexDigits[byte & 15]);
    }
    return text;
}

}  // namespace halvkit::update
