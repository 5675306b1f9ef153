#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/halvwrite/output.h"

namespace halvwrite {

struct TextsXmlLanguage {
    std::int32_t id = 0;
    std::string name;  // such as "English" or "en-US"
};

struct TextsXmlTranslation {
    std::int32_t language = 0;
    std::string text;  // UTF-8; "&", "<" and ">" are escaped, line feeds written as CR LF
};

struct TextsXmlLine {
    std::int32_t id = 0;
    std::vector<TextsXmlTranslation> translations;
};

// The re-released edition's "texts.xml": a byte-order mark, the languages, then the lines.
std::string texts_xml(const std::vector<TextsXmlLanguage>& languages, const std::vector<TextsXmlLine>& lines);

// An RDA archive holding the text as "DATA\TEXTS.XML", as "hve/h1ve0.rda" does.
Bytes keepsake_archive(std::string_view texts_xml);

}  // namespace halvwrite
