/*
 * Takes each input as a name to look up in a small mixed-case folder tree, shared by all inputs of
 * the process, and aborts when the resolved result does not start with the tree's resolved root.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "halvkit/core/files.h"

namespace fs = std::filesystem;

namespace {

// A small tree, made on first use and removed with the object when the
// process ends; the search only reads it.
struct Tree {
    fs::path root;
    std::string canonical;

    Tree() : root(fs::temp_directory_path() / ("tavro-fuzz-find-" + std::to_string(::getpid()))) {
        std::error_code ec;
        // A killed process leaves its folder behind, and a later one can get the same process id.
        fs::remove_all(root, ec);
        fs::create_directories(root / "Gfx" / "Sub");
        std::ofstream(root / "Gfx" / "Stadtfld.BSH") << "x";
        std::ofstream(root / "Gfx" / "Sub" / "a.txt") << "x";
        // Resolved as the finds are, so a temporary folder reached through a symbolic link still
        // matches.
        canonical = fs::weakly_canonical(root).native();
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A copy's destructor would delete the folder while the other still uses it.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
};

const Tree& tree() {
    static const Tree made;
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    // System calls end a path at its first NUL.
    if (name.find('\0') != std::string_view::npos) return 0;
    const Tree& t = tree();
    const auto found = halvkit::core::find_case_insensitive(t.root, name);
    // Whatever is found lies inside the tree.
    if (found) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(*found, ec);
        if (!ec && canonical.native().compare(0, t.canonical.size(), t.canonical) != 0) std::abort();
    }
    return 0;
}
