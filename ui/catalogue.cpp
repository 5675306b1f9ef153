/*
 * Looks up the texts of the interface by key in the language in use. set_language builds a
 * complete catalogue from English and the layers above it and then swaps it into one shared state,
 * from which tr, has_text and current_language read. A key without a text is shown as itself, so a
 * gap in a translation stays visible instead of failing. Catalogue files are UTF-8 with \"key =
 * text\" lines, while stored texts are Windows-1252. check_catalogue goes through the same lines
 * as the parser but reports what the parser passes over in silence.
 */
#include "ui/catalogue.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::ui {

namespace hc = halvkit::core;

namespace {

constexpr std::size_t kMaxCodeLength = 16;

// Changes A to Z alone, whatever the C locale is set to.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

bool same_code(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The view owns nothing, so the bytes must outlive it. Catalogue::parse copies what it keeps.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

const EmbeddedFile* builtin_file(std::string_view code) {
    if (code.empty()) return nullptr;
    for (const EmbeddedFile& row : locales::kEmbeddedFiles) {
        if (same_code(row.name, code)) return &row;
    }
    return nullptr;
}

// The built-in English texts, parsed once: they are compiled in, and the
// translators' check reads them for every file it checks.
const Catalogue& english_texts() {
    static const Catalogue parsed = [] {
        const EmbeddedFile* row = builtin_file("en");
        return row != nullptr ? Catalogue::parse(as_text(row->bytes())) : Catalogue{};
    }();
    return parsed;
}

// Returns a copy, so that set_language can merge into it without changing the shared English
// texts.
Catalogue english() {
    return english_texts();
}

// Calls `line` with each line of a catalogue file, trimmed, and its number.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& line) {
    text = hc::skip_utf8_bom(text);
    std::size_t number = 0;
    while (true) {
        ++number;
        // Without a further line break the end is npos and substr takes the rest. Text that ends
        // in a line break therefore gives one more, empty line, and empty text gives a single
        // empty line.
        const std::size_t end = text.find('\n');
        line(hc::trim_blanks(text.substr(0, end)), number);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Knows two escapes, a backslash before n or before another backslash; others stay as
        // written, as does a backslash at the end. Both characters are consumed together, so a
        // doubled backslash followed by n gives a backslash and the letter n, not a line break.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
            out.push_back(text[i + 1] == 'n' ? '\n' : '\\');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The highest d of any "{d}" with d from 1 to 9; 0 when there is none.
int highest_placeholder(std::string_view text) {
    int highest = 0;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '{' && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}') {
            highest = std::max(highest, text[i + 1] - '0');
        }
    }
    return highest;
}

// No catalogue when the file cannot be read or is larger than the limit; a cut-off file is not
// parsed in part.
std::optional<Catalogue> read_catalogue(const std::filesystem::path& path) {
    auto head = hc::read_file_head(path, kMaxCatalogueFileSize);
    if (!head.ok() || head.value().size > kMaxCatalogueFileSize) return std::nullopt;
    return Catalogue::parse(as_text(head.value().bytes));
}

// Starts out in English, so tr works before the first set_language.
struct State {
    std::string code = "en";
    Catalogue catalogue = english();
};

State& state() {
    static State current;
    return current;
}

// Holds the keys that tr found no text for, since tr returns a reference and needs a string that
// lasts. Map nodes do not move, so these references survive later insertions and a change of
// language.
std::map<std::string, std::string, std::less<>>& missing() {
    static std::map<std::string, std::string, std::less<>> keys;
    return keys;
}

}  // namespace

Catalogue Catalogue::parse(std::string_view text) {
    Catalogue catalogue;
    for_each_line(text, [&](std::string_view line, std::size_t) {
        if (line.empty() || line.front() == '#') return;
        // The first equals sign divides the line, so \"a = b = c\" gives key \"a\" and the text
        // \"b = c\".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) return;
        const std::string_view key = hc::trim_blanks(line.substr(0, equals));
        if (key.empty()) return;
        // The last line with a key wins. Blanks are trimmed before the escapes are resolved, so an
        // escaped line break at the end of a text survives. A text may be empty and then counts as
        // present.
        catalogue.texts.insert_or_assign(
            std::string(key), hc::utf8_to_cp1252(unescape(hc::trim_blanks(line.substr(equals + 1)))));
    });
    return catalogue;
}

const std::string* Catalogue::find(std::string_view key) const {
    const auto found = texts.find(key);
    return found != texts.end() ? &found->second : nullptr;
}

std::vector<std::string> Catalogue::keys() const {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& [key, text] : texts) out.push_back(key);
    std::sort(out.begin(), out.end());
    return out;
}

// The other catalogue wins where both have a key; keys found here alone stay, which is how English
// shows through.
void Catalogue::merge(const Catalogue& other) {
    for (const auto& [key, text] : other.texts) texts.insert_or_assign(key, text);
}

std::vector<std::string> builtin_languages() {
    std::vector<std::string> codes;
    for (const EmbeddedFile& row : locales::kEmbeddedFiles) codes.emplace_back(row.name);
    return codes;
}

Catalogue builtin_catalogue(std::string_view code) {
    const EmbeddedFile* row = builtin_file(code);
    return row != nullptr ? Catalogue::parse(as_text(row->bytes())) : Catalogue{};
}

// The code becomes part of a file name in set_language, so dots and slashes are refused: \"pt-BR\"
// passes, \"../de\" does not.
bool is_language_code(std::string_view code) {
    if (code.empty() || code.size() > kMaxCodeLength) return false;
    for (const char c : code) {
        const char l = lower(c);
        if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '-' || l == '_')) return false;
    }
    return true;
}

// Later layers win: English, the built-in language, the packages in their order, then the locale
// folder. False comes back just for a malformed code and changes nothing; a well-formed code
// without any texts is accepted and shows English.
bool set_language(std::string_view code, const std::filesystem::path& locale_folder,
                  std::span<const std::filesystem::path> package_folders) {
    if (!is_language_code(code)) return false;
    std::string lowered = lower_ascii(code);
    Catalogue catalogue = english();
    if (const EmbeddedFile* row = builtin_file(lowered)) {
        catalogue.merge(Catalogue::parse(as_text(row->bytes())));
    }
    const std::string file = lowered + ".lang";
    for (const std::filesystem::path& package : package_folders) {
        if (auto more = read_catalogue(package / "locale" / file)) catalogue.merge(*more);
    }
    if (!locale_folder.empty()) {
        if (auto more = read_catalogue(locale_folder / file)) catalogue.merge(*more);
    }
    // The state is touched only after the catalogue is complete. References that tr gave out from
    // the old catalogue end here.
    State& current = state();
    current.code = std::move(lowered);
    current.catalogue = std::move(catalogue);
    return true;
}

const std::string& current_language() {
    return state().code;
}

// The reference leads into the current catalogue, or into the missing keys when there is no text.
// Copy it if it has to outlast a set_language.
const std::string& tr(std::string_view key) {
    if (const std::string* text = state().catalogue.find(key)) return *text;
    auto& keys = missing();
    const auto found = keys.find(key);
    if (found != keys.end()) return found->second;
    return keys.emplace(std::string(key), std::string(key)).first->second;
}

bool has_text(std::string_view key) {
    return state().catalogue.find(key) != nullptr;
}

// Fills in the text in one pass: \"{1} of {2}\" with \"3\" and \"5\" gives \"3 of 5\". Inserted
// arguments are not searched for placeholders again, and they must already be Windows-1252.
std::string tr(std::string_view key, std::initializer_list<std::string_view> args) {
    const std::string& text = tr(key);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            const std::size_t number = static_cast<std::size_t>(text[i + 1] - '0');
            // A placeholder without an argument disappears from the text; \"{0}\" is none and
            // stays as written.
            if (number <= args.size()) out.append(*(args.begin() + (number - 1)));
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string error_text(const hc::Error& error, std::string_view context) {
    // The context need not end in a zero byte, so it is printed with a length, which printf takes
    // as an int.
    const int length = static_cast<int>(std::min<std::size_t>(context.size(), INT_MAX));
    std::fprintf(stderr, "%.*s: %s\n", length, context.data(), error.message.c_str());
    // The fonts draw Windows-1252; the log line above keeps the UTF-8.
    switch (error.kind) {
        case hc::ErrorKind::io:
            return tr("error.io");
        case hc::ErrorKind::not_found:
            return tr("error.not_found");
        case hc::ErrorKind::damaged:
        case hc::ErrorKind::invalid:
            return tr("error.damaged");
        case hc::ErrorKind::limit:
            // Here and for scripts the player also sees the message itself; the other kinds show a
            // fixed text and leave the details to stderr.
            return tr("error.limit", {hc::utf8_to_cp1252(error.message)});
        case hc::ErrorKind::unsupported:
            return tr("error.unsupported");
        case hc::ErrorKind::script:
            return tr("error.script", {hc::utf8_to_cp1252(error.message)});
        default:
            return tr("error.platform");
    }
}

// Adds to the problems and clears none, so several files can share one list.
void check_catalogue(std::string_view text, std::string_view name, std::vector<std::string>& problems) {
    const Catalogue& reference = english_texts();
    for_each_line(text, [&](std::string_view line, std::size_t number) {
        if (line.empty() || line.front() == '#') return;
        std::string prefix(name);
        prefix += " line " + std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0 ||
            hc::trim_blanks(line.substr(0, equals)).empty()) {
            problems.push_back(prefix + "is no \"key = text\" line and is passed over");
            return;
        }
        const std::string_view key = hc::trim_blanks(line.substr(0, equals));
        const std::string* english_text = reference.find(key);
        if (english_text == nullptr) {
            problems.push_back(prefix + "'" + std::string(key) +
                               "' is no text of Tavrolan; nothing shows it");
            return;
        }
        // Compares the highest numbers: if the English text ends at {1}, a {2} here is reported.
        // Using fewer placeholders than English is accepted.
        const int used = highest_placeholder(line.substr(equals + 1));
        if (used > highest_placeholder(*english_text)) {
            problems.push_back(prefix + "'" + std::string(key) + "' uses {" + std::to_string(used) +
                               "}, which the game does not fill in there");
        }
    });
}

}  // namespace tavro::ui
