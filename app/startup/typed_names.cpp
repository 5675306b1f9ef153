/*
 * Brings names from outside into one form: valid UTF-8 becomes Windows-1252, then single bytes are
 * filtered and the ends trimmed.
 */
#include "app/startup/typed_names.h"

#include "app/startup/config_text.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::app {

std::string from_file(std::string_view text) {
    // Converted before cleaning, since UTF-8 letters can contain a byte the filter drops: 0xC3
    // 0x81 is one letter.
    if (halvkit::core::is_utf8(text)) return clean_name(halvkit::core::utf8_to_cp1252(text));
    return clean_name(text);
}

std::string clean_name(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
            byte == 0x9D) {
            continue;
        }
        kept.push_back(c);
    }
    // Trimmed last, because dropping a control byte at an end can expose a blank.
    return std::string(config_text::trim_blanks(kept));
}

}  // namespace tavro::app
