#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "halvkit/core/result.h"
#include "ui/embedded_file.h"

namespace tavro::ui {

namespace locales {
// The built-in catalogue files "de" and "en" (ui/locale/*.lang), in this order.
inline constexpr std::size_t kEmbeddedFileCount = 2;
extern const std::array<EmbeddedFile, kEmbeddedFileCount> kEmbeddedFiles;
}  // namespace locales

// Catalogue files larger than this are passed over like unreadable ones.
inline constexpr std::uint64_t kMaxCatalogueFileSize = 4 * 1024 * 1024;

// Looks a key up without making a string of it.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The program's own texts in one language by dotted key, held in
// Windows-1252 for the fonts. Hashed: every page drawn looks up its texts
// anew, a few hundred among two thousand keys.
struct Catalogue {
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> texts;

    // Lines "key = text" of a UTF-8 file; "#" starts a comment, "\n" and "\\"
    // are the escapes, a later line wins. Malformed lines are passed over.
    static Catalogue parse(std::string_view text);

    const std::string* find(std::string_view key) const;
    // In byte order.
    std::vector<std::string> keys() const;
    // other's texts win.
    void merge(const Catalogue& other);
};

// The codes of the built-in catalogues in table order.
std::vector<std::string> builtin_languages();
// The built-in catalogue of that code, ignoring ASCII case; empty when none.
Catalogue builtin_catalogue(std::string_view code);

// Whether the code, with its letters lowered, is 1 to 16 bytes of a–z, 0–9,
// "-" and "_": the only codes that may name a catalogue file, so no code can
// lead out of the folders they are read from.
bool is_language_code(std::string_view code);

// Makes the code (lowered) the current language: English, then the built-in
// catalogue of the code, then "<package>/locale/<code>.lang" of each package
// in order, then "<locale_folder>/<code>.lang", each over the one before.
// A code that is no language code changes nothing and gives false.
bool set_language(std::string_view code, const std::filesystem::path& locale_folder,
                  std::span<const std::filesystem::path> package_folders);

// "en" until a language is set.
const std::string& current_language();

// The text of the key, or the key itself when no catalogue has it. The
// reference stays valid until the next set_language.
const std::string& tr(std::string_view key);
// Whether a catalogue of the current language (English included) has a
// text for the key; unlike tr, asking remembers nothing.
bool has_text(std::string_view key);
// The text with "{1}" to "{9}" filled from the arguments; a placeholder
// without its argument gives nothing.
std::string tr(std::string_view key, std::initializer_list<std::string_view> args);

// The player's text for a failure, after writing "<context>: <message>" to
// standard error.
std::string error_text(const halvkit::core::Error& error, std::string_view context);

// Appends one line per problem of a translation file, measured against the
// English catalogue: lines that are no "key = text", keys the program does not
// have, and placeholders it does not fill.
void check_catalogue(std::string_view text, std::string_view name, std::vector<std::string>& problems);

}  // namespace tavro::ui
