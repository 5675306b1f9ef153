#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "halvkit/core/files.h"

namespace fs = std::filesystem;

namespace {

// A small tree, made once; the search only reads it.
const fs::path& tree() {
    static const fs::path root = [] {
        const fs::path r = fs::temp_directory_path() / ("tavro-fuzz-find-" + std::to_string(::getpid()));
        fs::create_directories(r / "Gfx" / "Sub");
        std::ofstream(r / "Gfx" / "Stadtfld.BSH") << "x";
        std::ofstream(r / "Gfx" / "Sub" / "a.txt") << "x";
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(tree(), ec);
        });
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (name.find('\0') != std::string_view::npos) return 0;
    const auto found = halvkit::core::find_case_insensitive(tree(), name);
    // Whatever is found lies inside the tree.
    if (found) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(*found, ec);
        const std::string inside = fs::weakly_canonical(tree(), ec).native();
        if (!ec && canonical.native().compare(0, inside.size(), inside) != 0) std::abort();
    }
    return 0;
}
