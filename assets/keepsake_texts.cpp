/*
 * Parses the multilingual text file of the archive into two maps and answers lookups from them.
 * load reads the file and hands it to parse, which scans first for languages, then for lines with
 * their translations. A lookup turns a language tag into a number through languages and picks a
 * translation by that number, with English as the fallback. expand builds on text for each numeric
 * reference it meets, while find_all searches the other way, from a text to its numbers.
 */
#include "assets/keepsake_texts.h"

#include <set>

#include "assets/rda_archive.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr auto npos = std::string_view::npos;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A signed decimal number that fills the whole text and fits 32 bits.
std::optional<std::int32_t> whole_number(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // The limit is checked after each digit, so a long run cannot overflow 64 bits. It lets
        // 2147483648 through because that is valid after a minus sign; the check after the loop
        // refuses it without one.
        if (value > std::int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// name="number" anywhere in the tag. Only the first occurrence of the name
// counts, and a number that does not fit 32 bits counts as not given.
std::optional<std::int32_t> attribute(std::string_view tag, std::string_view name) {
    const std::string needle = std::string(name) + "=\"";
    const std::size_t at = tag.find(needle);
    if (at == npos) return std::nullopt;
    const std::size_t start = at + needle.size();
    std::size_t end = start;
    if (end < tag.size() && tag[end] == '-') ++end;
    while (end < tag.size() && is_digit(tag[end])) ++end;
    // The closing quote must follow the digits at once: languageID="-3" gives -3, while "3a" and
    // "3 " give nothing.
    if (end == tag.size() || tag[end] != '"') return std::nullopt;
    return whole_number(tag.substr(start, end - start));
}

// The replacement of a reference name (between "&" and ";"), if it is one we know.
bool decode_reference(std::string_view name, std::string& out) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"amp", '&'}};
    for (const auto& [entity, c] : kEntities) {
        if (name == entity) {
            out += c;
            return true;
        }
    }
    if (name.size() < 2 || name[0] != '#') return false;
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    // At most 8 digits fit in a name of 9 characters, so the value cannot overflow.
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = base == 16 ? hc::hex_digit(c) : (is_digit(c) ? c - '0' : -1);
        if (d < 0) return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    // out is appended to only after the last check, so a refused reference leaves it unchanged and
    // decode_text can copy the original characters.
    if (value < 1 || value > 0x10FFFF) return false;
    halvkit::core::append_utf8(out, static_cast<char32_t>(value));
    return true;
}

std::string decode_text(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '&') {
            // Only a ";" within ten characters can close a name of at most nine.
            const std::size_t semicolon = raw.substr(i + 1, 10).find(';');
            if (semicolon != npos && decode_reference(raw.substr(i + 1, semicolon), out)) {
                // Skips the "&", the name and the ";": for "&lt;" semicolon is 2 and i moves by 4.
                // The replacement is not decoded again, so "&amp;lt;" becomes "&lt;".
                i += semicolon + 2;
                continue;
            }
        }
        out += raw[i];
        ++i;
    }
    // Carriage returns go last, so one written as "&#13;" is removed as well as a literal one.
    std::string cleaned;
    cleaned.reserve(out.size());
    for (char c : out) {
        if (c != '\r') cleaned += c;
    }
    return cleaned;
}

// The translation in the asked language, else in English.
const std::string* translation_of(const std::map<std::int32_t, std::string>& translations, std::int32_t asked,
                                  std::int32_t english) {
    // The result points into the map and lasts only as long as that entry. A translation that is
    // present but empty counts as found and does not fall back to English.
    auto it = translations.find(asked);
    if (it == translations.end()) it = translations.find(english);
    return it == translations.end() ? nullptr : &it->second;
}

}  // namespace

std::string KeepsakeTexts::primary_language(std::string_view name) {
    const std::size_t cut = name.find_first_of("-_");
    return hc::ascii_lowered(name.substr(0, cut));
}

std::int32_t KeepsakeTexts::language_number(std::string_view language) const {
    const std::string primary = primary_language(language);
    const auto it = languages.find(primary);
    if (it != languages.end()) return it->second;
    return primary == "en" ? 1 : -1;
}

hc::Result<KeepsakeTexts> KeepsakeTexts::parse(std::string_view bytes) {
    const std::string_view text = hc::skip_utf8_bom(bytes);
    KeepsakeTexts texts;

    constexpr std::string_view kLanguageTag = "<language ";
    constexpr std::string_view kLanguageEnd = "</language>";
    for (std::size_t at = text.find(kLanguageTag); at != npos; at = text.find(kLanguageTag, at + 1)) {
        const std::size_t close = text.find('>', at);
        if (close == npos) break;
        const auto number = attribute(text.substr(at, close - at), "languageID");
        const std::size_t end = text.find(kLanguageEnd, close + 1);
        if (end != npos && number) {
            // emplace keeps the first entry, so of two tags with the same primary part the earlier
            // in the file sets the number.
            texts.languages.emplace(primary_language(text.substr(close + 1, end - close - 1)), *number);
        }
    }

    constexpr std::string_view kLineTag = "<line ";
    constexpr std::string_view kLineEnd = "</line>";
    constexpr std::string_view kTranslationTag = "<translation ";
    constexpr std::string_view kTranslationEnd = "</translation>";
    bool stored = false;
    for (std::size_t at = text.find(kLineTag); at != npos; at = text.find(kLineTag, at)) {
        const std::size_t close = text.find('>', at);
        const std::size_t end = close == npos ? npos : text.find(kLineEnd, close + 1);
        if (end == npos) {
            return hc::Error{hc::ErrorKind::damaged, "texts.xml: a line without its end"};
        }
        const auto line_id = attribute(text.substr(at, close - at), "lineID");
        if (line_id) {
            const std::string_view content = text.substr(close + 1, end - close - 1);
            for (std::size_t t = content.find(kTranslationTag); t != npos;
                 t = content.find(kTranslationTag, t)) {
                const std::size_t tag_close = content.find('>', t);
                const std::size_t text_end =
                    tag_close == npos ? npos : content.find(kTranslationEnd, tag_close + 1);
                // The search stays within this line's content, so an unfinished translation cannot
                // reach into the next line; it ends the scan of this line, and translations
                // already stored remain.
                if (text_end == npos) break;
                const auto language = attribute(content.substr(t, tag_close - t), "languageID");
                if (language) {
                    // A line gets its map entry only with its first usable translation, so parse
                    // leaves no empty inner maps in lines. If a line and language occur twice, the
                    // later text replaces the earlier.
                    texts.lines[*line_id][*language] =
                        decode_text(content.substr(tag_close + 1, text_end - tag_close - 1));
                    stored = true;
                }
                t = text_end + kTranslationEnd.size();
            }
        }
        at = end;
    }
    if (!stored) {
        return hc::Error{hc::ErrorKind::damaged, "texts.xml has no lines"};
    }
    return texts;
}

hc::Result<KeepsakeTexts> KeepsakeTexts::load(const std::filesystem::path& archive) {
    HALVKIT_TRY(auto opened, RdaArchive::open(archive));
    auto bytes = opened.read("data/texts.xml");
    if (!bytes.ok()) {
        return hc::with_context(std::move(bytes).error(), hc::path_to_utf8(archive));
    }
    const std::vector<std::uint8_t>& data = bytes.value();
    // The view borrows from bytes, which lives until parse returns; the result holds its own
    // strings.
    return parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<std::string> KeepsakeTexts::text(int line_id, std::string_view language) const {
    const auto line = lines.find(line_id);
    if (line == lines.end()) return std::nullopt;
    const std::string* found = translation_of(line->second, language_number(language), language_number("en"));
    if (found == nullptr) return std::nullopt;
    return *found;
}

std::vector<std::int32_t> KeepsakeTexts::find_all(std::string_view text, std::string_view language) const {
    const std::string sought = hc::ascii_lowered(text);
    std::vector<std::int32_t> found;
    std::set<std::int32_t> seen;
    auto add = [&](std::int32_t number) {
        if (seen.insert(number).second) found.push_back(number);
    };
    const std::int32_t english = language_number("en");
    // The first pass falls back to English for numbers without the asked language, and each pass
    // runs in ascending number order. If 9 matches in the asked language and 7 only in English,
    // though 7 has another text in the asked language, the result is 9, 7.
    for (const std::int32_t asked : {language_number(language), english}) {
        for (const auto& [number, translations] : lines) {
            const std::string* t = translation_of(translations, asked, english);
            if (t != nullptr && hc::equal_ascii_folded(*t, sought)) add(number);
        }
    }
    for (const auto& [number, translations] : lines) {
        for (const auto& [lang, translation] : translations) {
            if (hc::equal_ascii_folded(translation, sought)) {
                add(number);
                break;
            }
        }
    }
    return found;
}

std::string KeepsakeTexts::expand(std::string_view text, std::string_view language) const {
    std::string out;
    // copied marks the end of the input already handled in out, search where to look for the next
    // "[[". With text 5 being "X", "a [[5]] b" adds "a " and "X", sets copied to 7, and the tail "
    // b" completes "a X b".
    std::size_t copied = 0;
    std::size_t search = 0;
    while (true) {
        const std::size_t open = text.find("[[", search);
        if (open == npos) break;
        const std::size_t close = text.find("]]", open + 2);
        if (close == npos) break;
        const auto number = whole_number(text.substr(open + 2, close - open - 2));
        const auto found = number ? this->text(*number, language) : std::nullopt;
        if (found) {
            out.append(text.substr(copied, open - copied));
            out.append(*found);
            copied = close + 2;
            // The search goes on after the reference in the input, so references within an
            // inserted text are not filled in.
            search = copied;
        } else {
            // Only search moves, so the marker is copied later as written. Going on right after
            // the "[[" finds an inner reference: in "[[x [[5]]" the second one is still filled.
            search = open + 2;
        }
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace tavro::assets
