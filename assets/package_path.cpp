/*
 * Decides by their bytes alone, without touching the disk, whether texts may serve as a package's
 * id or as a path inside it. Both checks share the forbidden characters and the part rule; only
 * the path check splits at '/'.
 */
#include "assets/package_path.h"

namespace tavro::assets {

namespace {

constexpr std::size_t kMostBytes = 255;

bool forbidden(char c) {
    // Unsigned, because where char is signed the bytes of non-ASCII UTF-8 letters are negative and
    // would fall under the 0x20 test.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
    switch (c) {
        case '"':
        case '*':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            return true;
        default:
            return false;
    }
}

bool safe_part(std::string_view part) {
    return !part.empty() && part != "." && part != "..";
}

}  // namespace

bool valid_package_id(std::string_view text) {
    if (text.size() > kMostPackageIdBytes || !safe_part(text)) return false;
    for (const char c : text) {
        if (c == '/' || forbidden(c)) return false;
    }
    return true;
}

bool safe_package_path(std::string_view text) {
    if (text.empty() || text.size() > kMostBytes) return false;
    for (const char c : text) {
        if (forbidden(c)) return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view part =
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Also refuses a leading, doubled or trailing '/', as each leaves an empty part.
        if (!safe_part(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace tavro::assets
