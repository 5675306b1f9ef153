#include "app/editor/editor_files.h"

#include <algorithm>
#include <system_error>

#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Byte by byte, ASCII letters only: the names stay comparable whatever the
// locale.
std::string lower_bytes(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A regular file, its status looked up through links when the entry does not
// know its own type; false when the type cannot be determined.
bool regular_entry(const fs::directory_entry& entry) {
    std::error_code error;
    const fs::file_status status = entry.status(error);
    return !error && fs::is_regular_file(status);
}

bool listed_extension(const fs::path& path, std::initializer_list<std::string_view> extensions) {
    const std::string extension = lower_bytes(hc::path_to_utf8(path.extension()));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Compared as unsigned bytes; a prefix comes first.
bool name_before(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

std::vector<fs::path> files_in(const fs::path& folder, std::initializer_list<std::string_view> extensions) {
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return {};
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::directory_entry& entry = *it;
        if (!regular_entry(entry) || !listed_extension(entry.path(), extensions)) continue;
        found.emplace_back(lower_bytes(hc::path_to_utf8(entry.path().filename())), entry.path());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return name_before(a.first, b.first); });
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (auto& [name, path] : found) paths.push_back(std::move(path));
    return paths;
}

bool own_file(const fs::path& path) {
    return lower_bytes(hc::path_to_utf8(path.extension())) == kScenarioEnding;
}

std::string shown_name(const fs::path& path) {
    return hc::utf8_to_cp1252(hc::path_to_utf8(path.stem()));
}

}  // namespace tavro::app
