// A package's islands.toml with its island file: the bytes up to the first
// NUL are the text, the rest the file "island.scp" in the package's folder.
// The islands read then go through the package part of the template list as
// a new world reads them. The island file is written only when its bytes
// differ from the last input's. The installation's 418 templates are not
// looked up: they are no part of what this file reads, and looking for each
// of them (in a folder that does not exist) was most of an input's time; the
// template list's tests cover that part.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/mod_package.h"
#include "fuzz/scratch_file.h"
#include "sim/generation/island_templates.h"
#include "sim/generation/package_islands.h"
#include "tests/assets/sample_tables.h"

namespace islands_file_fuzz {

namespace fs = std::filesystem;
namespace ts = tavro::sim;

constexpr std::string_view kLabel = "pack/islands.toml ";

// The package's folder, made on first use and removed when the process ends.
struct Folders {
    fs::path root;
    tavro::assets::ModPackage package;
    tavro::assets::BuildingTable buildings = tavro_test::sample_buildings();
    std::optional<std::vector<std::uint8_t>> island_file;  // as last written

    Folders() : root(fs::temp_directory_path() / ("tavro_islands_file_" + std::to_string(::getpid()))) {
        package.id = "pack";
        package.folder = root / "pack";
        std::error_code ignored;
        fs::create_directories(package.folder, ignored);
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
};

bool located(const std::vector<std::string>& warnings) {
    return std::all_of(warnings.begin(), warnings.end(),
                       [](const std::string& w) { return w.starts_with(kLabel); });
}

// Every island read has its package's id, a file in the package's folder and
// the size class of its size; the template list's package part takes each
// one it can load, numbered as the package islands' numbering says.
void check(const Folders& folders, std::string_view text) {
    std::vector<ts::PackageIsland> islands;
    std::vector<std::string> warnings;
    ts::apply_islands_file(islands, folders.package, text, warnings);
    if (!located(warnings)) std::abort();
    const std::string inside = folders.package.folder.string() + "/";
    for (const ts::PackageIsland& island : islands) {
        if (!island.id.starts_with("pack:") || island.package != "pack" || island.climate > 1) std::abort();
        if (!island.file.lexically_normal().string().starts_with(inside)) std::abort();
        if (ts::size_class_of(island.width, island.height) != island.size_class) std::abort();
    }
    const auto list = ts::package_island_templates(folders.buildings, islands);
    if (list.size() > islands.size()) std::abort();
    for (const ts::TemplateInfo& info : list) {
        if (info.package != 1 || info.native != 0) std::abort();
        const auto* island = ts::package_template(islands, info.climate, info.size_class, info.number);
        if (island == nullptr || island->width != info.width || island->height != info.height) std::abort();
    }
}

}  // namespace islands_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static islands_file_fuzz::Folders folders;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = std::min(bytes.find('\0'), bytes.size());
    const std::string_view rest = nul < bytes.size() ? bytes.substr(nul + 1) : std::string_view();
    std::vector<std::uint8_t> island_file(rest.begin(), rest.end());
    if (folders.island_file != island_file) {
        if (!fuzz_scratch::overwrite(folders.package.folder / "island.scp", island_file)) std::abort();
        folders.island_file = std::move(island_file);
    }
    islands_file_fuzz::check(folders, bytes.substr(0, nul));
    return 0;
}
