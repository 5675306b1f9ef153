/*
 * Any bytes read as 1252 must become valid UTF-8, and the functions that take UTF-8 must also
 * return when given the same bytes raw.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "halvkit/core/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = halvkit::core::cp1252_to_utf8(text);
    if (!halvkit::core::is_utf8(utf8)) std::abort();
    // What came from 1252 goes back to it, less the five unassigned bytes.
    const std::string back = halvkit::core::utf8_to_cp1252(utf8);
    // Only the length is compared, so a lost byte passes and an added one aborts.
    if (back.size() > text.size()) std::abort();
    (void)halvkit::core::utf8_to_cp1252(text);
    (void)halvkit::core::is_utf8(text);
    (void)halvkit::core::skip_utf8_bom(text);
    return 0;
}
