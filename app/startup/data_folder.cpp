#include "app/startup/data_folder.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "halvkit/core/files.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// A temporary folder is shared with every user, so a folder found there under
// the expected name is taken only when it is a real folder of our own that
// nobody else may enter; anything else could be a trap laid by another user.
bool is_private_folder(const fs::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

fs::path private_temporary_folder() {
    std::error_code ignored;
    const fs::path temporary = fs::temp_directory_path(ignored);
    fs::path folder = temporary / ("Tavrolan-" + std::to_string(::geteuid()));
    ::mkdir(folder.c_str(), 0700);
    if (is_private_folder(folder)) return folder;

    std::string pattern = hc::path_to_utf8(temporary / "Tavrolan-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) return hc::path_from_utf8(name.data());
    // Nowhere private in the temporary folder: the working folder is the
    // user's own choice at least.
    fs::path working = fs::current_path(ignored);
    return working.empty() ? fs::path(".") : working;
}

fs::path fallback_folder(const char* reason) {
    fs::path folder = private_temporary_folder();
    std::fprintf(stderr, "warning: no user data folder (%s), using %s\n", reason,
                 hc::path_to_utf8(folder).c_str());
    return folder;
}

}  // namespace

std::optional<fs::path> preference_folder() {
    char* text = SDL_GetPrefPath(nullptr, "Tavrolan");
    if (text == nullptr) return std::nullopt;
    fs::path folder = hc::path_from_utf8(text);
    SDL_free(text);
    return folder;
}

fs::path data_folder() {
    if (auto folder = preference_folder()) return *std::move(folder);
    static const fs::path fallback = fallback_folder(SDL_GetError());
    return fallback;
}

}  // namespace tavro::app
