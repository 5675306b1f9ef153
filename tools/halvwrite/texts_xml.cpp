/*
 * Writes languages and translated lines as one XML text by plain string appending, and can wrap
 * such a text, unchanged, as the single file of an archive.
 */
#include "tools/halvwrite/texts_xml.h"

#include "tools/halvwrite/rda_writer.h"

namespace halvwrite {

namespace {

// One pass over the input, so the "&" of an inserted entity is not escaped again: "a<b" becomes
// "a&lt;b". Quotes are left alone, which suffices because the result is used as element content,
// while the attributes hold only numbers.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\n': out += "\r\n"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string texts_xml(const std::vector<TextsXmlLanguage>& languages, const std::vector<TextsXmlLine>& lines) {
    std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<texts>\r\n  <languages>\r\n";
    for (const TextsXmlLanguage& language : languages) {
        out += "    <language languageID=\"" + std::to_string(language.id) + "\">" + escaped(language.name) +
               "</language>\r\n";
    }
    out += "  </languages>\r\n  <lines>\r\n";
    for (const TextsXmlLine& line : lines) {
        out += "    <line lineID=\"" + std::to_string(line.id) + "\">\r\n";
        for (const TextsXmlTranslation& t : line.translations) {
            out += "      <translation languageID=\"" + std::to_string(t.language) + "\">" + escaped(t.text) +
                   "</translation>\r\n";
        }
        out += "    </line>\r\n";
    }
    out += "  </lines>\r\n</texts>\r\n";
    return out;
}

Bytes keepsake_archive(std::string_view texts_xml) {
    RdaBlock block;
    // The bytes are copied as given, so a byte-order mark at the front of the text ends up in the
    // archived file too.
    block.files.push_back(RdaFile{"DATA\\TEXTS.XML", Bytes(texts_xml.begin(), texts_xml.end()), {}, {}, {}});
    return write_rda_archive({block}).bytes;
}

}  // namespace halvwrite
