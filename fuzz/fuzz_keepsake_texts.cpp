/*
 * Parses the input as keepsake texts and, when that succeeds, cross-checks the lookup by number
 * against the reverse lookup by text.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/keepsake_texts.h"

// Parsing never reads outside the text; lookups on what it found stay consistent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = tavro::assets::KeepsakeTexts::parse(text);
    if (!r.ok()) return 0;
    const auto& texts = r.value();
    if (texts.lines.empty()) std::abort();
    for (const auto& [number, translations] : texts.lines) {
        for (const char* language : {"en", "de-DE", "fr_FR"}) {
            const auto found = texts.text(number, language);
            // A number may lack a text in some language; one that is found must lead back to at
            // least one entry.
            if (found && texts.find_all(*found, language).empty()) std::abort();
        }
    }
    (void)texts.expand(text.substr(0, 4096), "de");
    return 0;
}
