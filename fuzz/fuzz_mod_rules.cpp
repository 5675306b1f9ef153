#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/screen/mod_rules.h"
#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/mod_package.h"
#include "audio/sample_table.h"
#include "fuzz/scratch_file.h"
#include "halvkit/core/files.h"
#include "sim/balance.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_packages.h"

namespace ta = tavro::assets;
namespace ts = tavro::sim;

namespace mod_rules_fuzz {

// The data files of the fuzzed package, in the order the input's parts fill
// them; a line "%%" ends a part.
constexpr std::string_view kFiles[] = {
    "goods.toml",           "classes.toml",   "levels.toml",   "graphics.toml",  "figure_images.toml",
    "building_images.toml", "flags.toml",     "music.toml",    "sounds.toml",    "own_figures.toml",
    "own_buildings.toml",   "factions.toml",  "balance.toml",  "buildings.toml", "figures.toml",
    "slots.toml",           "computers.toml", "climates.toml", "icons.toml",
};
constexpr std::string_view kSeparator = "\n%%\n";

// The sample packages and the fuzzed one after them, with the sample's
// tables as read from the installation.
struct Setting {
    std::filesystem::path root;
    std::vector<ta::ModPackage> packages;
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    // The tables an input's loading adds to, given back the sample's after
    // each: assigned over their last contents, they keep their storage, where
    // a fresh copy for each input allocated (and the sanitizer poisoned and
    // quarantined) every vector of both tables again. They are given back at
    // the input's end, so that what its loading added is freed within it.
    ta::BuildingTable working_buildings;
    ta::FigureTable working_figures;

    Setting() : root(scratch_folder() / ("tavro_fuzz_mod_rules_" + std::to_string(::getpid()))) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        if (!halvwrite::write_sample_packages(root / "mods").ok()) std::abort();
        std::vector<std::string> warnings;
        packages = ta::load_mod_packages(root / "mods", warnings, {});
        ta::ModPackage fuzzed;
        fuzzed.id = "fuzz";
        fuzzed.name = "fuzz";
        fuzzed.folder = root / "fuzz";
        std::filesystem::create_directories(fuzzed.folder, ignored);
        for (const halvwrite::PackageFileBytes& file : halvwrite::sample_harbour_files()) {
            if (file.path.find('/') == std::string::npos) continue;  // its pictures and sounds only
            const std::filesystem::path path = fuzzed.folder / file.path;
            std::filesystem::create_directories(path.parent_path(), ignored);
            if (!halvkit::core::write_file(path, file.bytes).ok()) std::abort();
        }
        packages.push_back(fuzzed);
        auto table = ta::BuildingTable::from_cod(
            ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
        auto figure_table = ta::FigureTable::from_cod(
            ta::cod::parse(halvwrite::sample_figuren_text(), ta::cod_predefined_figuren()));
        if (packages.size() != 4 || !table.ok() || !figure_table.ok()) std::abort();
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        working_buildings = buildings;
        working_figures = figures;
    }
    ~Setting() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    // A folder in memory where the system has one: each input writes some of
    // the package's files and the loading opens all of them, and on a disk's
    // file system the writes go through its journal.
    static std::filesystem::path scratch_folder() {
        std::error_code ec;
        const std::filesystem::path memory = "/dev/shm";
        if (std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
        return std::filesystem::temp_directory_path();
    }

    // The input's parts become the fuzzed package's files; a file without a
    // part is removed. Only the files whose part differs from the last
    // input's are written or removed: a mutation changes one part or two, and
    // making and removing all 19 files each time cost more than the loading.
    void write(std::string_view input) {
        const std::filesystem::path folder = packages.back().folder;
        std::size_t at = 0;
        for (std::size_t f = 0; f < std::size(kFiles); ++f) {
            std::optional<std::string_view> part;
            if (at <= input.size()) {
                const std::size_t end = std::min(input.find(kSeparator, at), input.size());
                part = input.substr(at, end - at);
                at = end + kSeparator.size();
            }
            std::string& held = written[f];
            if (part ? present[f] && *part == held : !present[f]) continue;
            const std::filesystem::path path = folder / kFiles[f];
            present[f] = part.has_value();
            if (!part) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                continue;
            }
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(part->data()),
                                                      part->size());
            if (!fuzz_scratch::overwrite(path, bytes)) std::abort();
            held.assign(*part);
        }
    }

private:
    // What each file of the fuzzed package holds, where it is present. Kept
    // in place rather than made and dropped with the file: an input that
    // allocates more than it frees is run a second time by the fuzzer, to
    // look for a leak.
    std::string written[std::size(kFiles)];
    bool present[std::size(kFiles)] = {};
};

// What holds of every loading, whatever its files.
bool sound(const tavro::app::ModRules& rules, const ta::BuildingTable& buildings,
           const ta::FigureTable& figures) {
    if (!ts::valid(rules.balance)) return false;
    for (const ts::BuildingValue& value : rules.balance.building_values) {
        if (buildings.by_id(value.building) == nullptr) return false;
    }
    for (const ts::FigureValue& value : rules.balance.figure_values) {
        if (value.figure >= figures.types.size() || !figures.types[value.figure].present) return false;
    }
    for (const ta::OwnBuilding& own : rules.own_buildings) {
        if (buildings.by_id(own.building) == nullptr) return false;
    }
    for (const ta::OwnFigure& own : rules.own_figures) {
        if (own.number >= figures.types.size() || !figures.types[own.number].present) return false;
    }
    for (const ta::PackageSound& sound : rules.sounds) {
        if (!sound.replaces.empty() && tavro::audio::samples_named(sound.replaces).empty()) return false;
    }
    for (std::size_t i = 1; i < rules.goods.wares.size(); ++i) {
        if (rules.goods.wares[i - 1] >= rules.goods.wares[i]) return false;
    }
    return true;
}

}  // namespace mod_rules_fuzz

// Any data files of a package, on the sample's tables: the loading ends, and
// what it gives holds together. Where the first byte is 1 modulo 8 the
// package is loaded after the sample packages, else alone: the sample
// packages' files are the same for every input (harbour's are the seed's
// own again) and made an input loaded after them two and a half times as
// dear, so one input in eight meets what the packages before it declared and
// the rest spend their time on the fuzzed files. The tables are given back
// their contents after each input rather than copied for it, and only the
// files whose part changed are written again, into a folder in memory where
// the system has one; what is left is the loader's own reading of its files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mod_rules_fuzz::Setting setting;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool after_samples = size > 0 && data[0] % 8 == 1;
    if (!input.empty()) input.remove_prefix(1);
    setting.write(input);
    ta::BuildingTable& buildings = setting.working_buildings;
    ta::FigureTable& figures = setting.working_figures;
    std::vector<std::string> warnings;
    const std::span<const ta::ModPackage> packages =
        after_samples ? std::span<const ta::ModPackage>(setting.packages)
                      : std::span<const ta::ModPackage>(setting.packages).last(1);
    const tavro::app::ModRules rules = tavro::app::load_mod_rules(packages, buildings, figures, warnings);
    if (!mod_rules_fuzz::sound(rules, buildings, figures)) std::abort();
    buildings = setting.buildings;
    figures = setting.figures;
    return 0;
}
