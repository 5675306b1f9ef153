#include <unistd.h>

#include <algorithm>
#include <array>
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
        for (const ta::ModPackage& sample : packages) {
            Files& files = sample_files.emplace_back();
            for (std::size_t f = 0; f < std::size(kFiles); ++f)
                files[f] = tavro::app::read_package_file(sample, kFiles[f]);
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

    // A folder in memory where the system has one: the loading reads the
    // pictures and sounds the input's files name from it.
    static std::filesystem::path scratch_folder() {
        std::error_code ec;
        const std::filesystem::path memory = "/dev/shm";
        if (std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
        return std::filesystem::temp_directory_path();
    }

    // The input's parts become the fuzzed package's files; a file past the
    // last part is missing.
    void split(std::string_view input) {
        std::size_t at = 0;
        for (std::optional<std::string_view>& part : parts) {
            part.reset();
            if (at > input.size()) continue;
            const std::size_t end = std::min(input.find(kSeparator, at), input.size());
            part = input.substr(at, end - at);
            at = end + kSeparator.size();
        }
    }

    // The fuzzed package's data files are the input's parts and the sample
    // packages' those read at the start, all handed over from memory:
    // writing the changed parts into the folder and opening the files of
    // every package again for each input was the kernel's work, not the
    // loader's.
    std::optional<std::vector<std::uint8_t>> file(const ta::ModPackage& package,
                                                  std::string_view name) const {
        const auto f = static_cast<std::size_t>(std::find(std::begin(kFiles), std::end(kFiles), name) -
                                                std::begin(kFiles));
        const auto p = static_cast<std::size_t>(&package - packages.data());
        if (f == std::size(kFiles) || p >= packages.size())
            return tavro::app::read_package_file(package, name);
        if (p < sample_files.size()) return sample_files[p][f];
        if (!parts[f]) return std::nullopt;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(parts[f]->data());
        return std::vector<std::uint8_t>(bytes, bytes + parts[f]->size());
    }

private:
    std::optional<std::string_view> parts[std::size(kFiles)];
    // Each sample package's data files, by the order of kFiles; none where
    // it has none.
    using Files = std::array<std::optional<std::vector<std::uint8_t>>, std::size(kFiles)>;
    std::vector<Files> sample_files;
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
// their contents after each input rather than copied for it, and the parts
// are handed to the loading from memory as the fuzzed package's data files,
// as are the sample packages' files, read once at the start: no data file is
// written or opened for an input (only the pictures and sounds they name are
// read from the folders, in memory where the system has one); what is left
// is the loader's own reading of its files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mod_rules_fuzz::Setting setting;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool after_samples = size > 0 && data[0] % 8 == 1;
    if (!input.empty()) input.remove_prefix(1);
    setting.split(input);
    ta::BuildingTable& buildings = setting.working_buildings;
    ta::FigureTable& figures = setting.working_figures;
    std::vector<std::string> warnings;
    const std::span<const ta::ModPackage> packages =
        after_samples ? std::span<const ta::ModPackage>(setting.packages)
                      : std::span<const ta::ModPackage>(setting.packages).last(1);
    const tavro::app::ModRules rules = tavro::app::load_mod_rules(
        packages, buildings, figures, warnings,
        [&](const ta::ModPackage& package, std::string_view name) { return setting.file(package, name); });
    if (!mod_rules_fuzz::sound(rules, buildings, figures)) std::abort();
    buildings = setting.buildings;
    figures = setting.figures;
    return 0;
}
