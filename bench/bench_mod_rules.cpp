// The package rule loading over the package set of 200 packages, each of
// them with every data file the loading reads (one good each for the first
// 197 and one class each for the first six, as many as a game holds), on
// copies of the tables the scaled game plays with; beside the least any
// loading must do: read and parse every data file once, and read the head of
// every picture and sound file they name.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/screen/mod_rules.h"
#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/mod_package.h"
#include "bench/compare.h"
#include "bench/package_set.h"
#include "bench/scaled_game.h"
#include "halvkit/core/data_file.h"
#include "halvkit/core/files.h"
#include "tools/halvwrite/png_file.h"
#include "tools/halvwrite/wave_writer.h"

namespace mod_rules_bench {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace hc = halvkit::core;

// Packages 0 to 196 get a goods.toml and packages 197 to 199 get none. load_kit expects exactly
// this many goods of the packages' own, so a change here moves the files and the check together.
constexpr int kGoods = 197;
constexpr int kClasses = 6;  // beside the installation's two

// The process id in the name keeps two runs at the same time out of each other's files. The path
// is worked out once, and the folder itself is not created here.
fs::path scratch() {
    static const fs::path folder =
        fs::temp_directory_path() / ("tavro_bench_mod_rules_" + std::to_string(::getpid()));
    return folder;
}

struct DataFile {
    std::string name;
    std::string text;
};

// The data files of package `index` (its id `id`), each naming what the
// package or the game has.
std::vector<DataFile> data_files(int index, const std::string& id) {
    // The entries lean on each other by key: graphics.toml defines img for figure_images.toml,
    // building_images.toml and flags.toml, sounds.toml defines bell for own_figures.toml,
    // icons.toml defines pic for goods.toml, and buildings.toml and figures.toml set values for
    // hut and boat. A key that is renamed has to be changed in each of these places, as a single
    // warning from the loading fails load_kit.
    std::vector<DataFile> files = {
        {"icons.toml", "[pic]\nimage = \"icons/pic.png\"\n"},
        {"graphics.toml", "[img]\nimage = \"gfx/img.png\"\nwidth = 64\nheight = 32\n"},
        {"figure_images.toml", "[\"halvoria:small_merchant_ship\"]\nimage = \"" + id + ":img\"\n"},
        {"building_images.toml", "[\"halvoria:warehouse_1\"]\nimage = \"" + id + ":img\"\n"},
        {"flags.toml", "[\"halvoria:blue\"]\nimage = \"" + id + ":img\"\ntint = true\n"},
        {"music.toml", "[song_" + id + "]\nfile = \"music/song.ogg\"\n"},
        {"sounds.toml", "[bell]\nfile = \"sounds/bell.wav\"\nreplaces = \"selectW\"\n"},
        {"own_figures.toml", "[boat]\nlike = \"halvoria:small_merchant_ship\"\nsound = \"" + id +
                                 ":bell\"\nname.en = \"Boat\"\n"},
        {"own_buildings.toml", "[hut]\nlike = \"halvoria:20515\"\n"},
        {"factions.toml", "[band]\nbehaviour = \"pirates\"\nname.en = \"Band\"\n"},
        {"balance.toml", "[trader]\nmax_held = 80\n\n[castle]\ninterval_seconds = 8\n"},
        {"buildings.toml", "[\"" + id + ":hut\"]\ncost_money = 900\n\n[\"halvoria:20515\"]\nradius = 4\n"},
        {"figures.toml", "[\"" + id + ":boat\"]\nspeed = 600\n"},
        {"slots.toml", "[woodcutter]\nsingle_below_stock = 20\n"},
        {"computers.toml", "[producer.fisher]\nattempts = 4\n"},
        {"climates.toml", "[mild]\nlike = \"halvoria:north\"\n"},
        {"levels.toml", "[\"halvoria:market\"]\nmessage = \"" + id + ":open\"\n"},
    };
    if (index < kGoods) {
        files.push_back({"goods.toml", "[salt]\nprice = 120\nicon = \"halvoria:cloth\"\npicture = \"" + id +
                                           ":pic\"\nname.en = \"Salt\"\n"});
    }
    files.push_back({"classes.toml", index < kClasses
                                         ? "[crew]\nlike = \"halvoria:settlers\"\nname.en = \"Crew\"\n"
                                         : "[\"halvoria:settlers\"]\nname.en = \"Colonists\"\n"});
    return files;
}

// The files the data files name.
const std::vector<std::string> kNamed = {"icons/pic.png", "gfx/img.png", "music/song.ogg", "sounds/bell.wav"};

// Everything both benchmarks start from, built once and then only read. An empty error means it
// can be used.
struct Setting {
    std::vector<ta::ModPackage> packages;
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::string error;
};

// The first caller builds the folder and later calls return the same object. Both benchmarks call
// this before their timed loop, so neither the writing nor the first reading is measured. A
// failure does not stop the building: each one overwrites error, so the text reported is that of
// the last failure met.
const Setting& setting() {
    static const Setting made = [] {
        Setting s;
        std::error_code ignored;
        // Files left by an earlier process that had the same id would otherwise mix into the set.
        fs::remove_all(scratch(), ignored);
        tavro_bench::PackageSetShape shape;
        // Turning the zips into folders keeps the total: 160 folders and 40 zips become 200
        // folders, the number checked at the end.
        shape.folders += shape.zips;  // folders only: the data files go in beside
        shape.zips = 0;
        tavro_bench::write_package_set(scratch() / "mods", shape);
        const std::vector<std::uint8_t> png = halvwrite::solid_png(512, 128, {90, 120, 200, 255});
        const std::vector<std::uint8_t> icon = halvwrite::solid_png(16, 16, {90, 120, 200, 255});
        const std::vector<std::uint8_t> wav =
            halvwrite::wave_pcm16(8000, 1, std::vector<std::int16_t>(8, 100));
        const std::string ogg = "OggS";
        for (int index = 0; index < shape.folders; ++index) {
            const std::string id = tavro_bench::package_set_id(index);
            const fs::path folder = scratch() / "mods" / id;
            for (const DataFile& file : data_files(index, id)) {
                if (!hc::write_file(folder / file.name,
                                    std::vector<std::uint8_t>(file.text.begin(), file.text.end()))
                         .ok())
                    s.error = "cannot write " + file.name;
            }
            // The list needs one element type. Each pair deduces to a const char* and a byte
            // vector, which is why the song's text is turned into a vector first.
            for (const auto& [path, bytes] :
                 {std::pair{"gfx/img.png", png}, std::pair{"icons/pic.png", icon},
                  std::pair{"sounds/bell.wav", wav},
                  std::pair{"music/song.ogg", std::vector<std::uint8_t>(ogg.begin(), ogg.end())}}) {
                fs::create_directories((folder / path).parent_path());
                if (!hc::write_file(folder / path, bytes).ok()) s.error = std::string("cannot write ") + path;
            }
        }
        std::vector<std::string> warnings;
        s.packages = ta::load_mod_packages(scratch() / "mods", warnings, {});
        auto buildings = tavro_bench::sample_buildings();
        // The sample's figures, whose ships a package may copy.
        auto figures = ta::FigureTable::from_cod(
            ta::cod::parse(halvwrite::sample_figuren_text(), ta::cod_predefined_figuren()));
        // The tables are taken out of their results only when both could be read; otherwise they
        // stay default-made and error keeps the benchmarks from running.
        if (!buildings.ok() || !figures.ok()) {
            s.error = "the installation's tables do not read";
        } else {
            s.buildings = std::move(buildings).value();
            s.figures = std::move(figures).value();
        }
        // The warnings of load_mod_packages are not looked at, so a package it left out shows only
        // in this count.
        if (s.packages.size() != 200) s.error = "the package set does not load";
        return s;
    }();
    return made;
}

void load_kit(benchmark::State& state) {
    const Setting& s = setting();
    // An error set before the loop makes the loop run zero times, so a failed setting is never
    // timed.
    if (!s.error.empty()) state.SkipWithError(s.error.c_str());
    for (auto _ : state) {
        // The copying is done with the clock stopped. Each pass gets its own tables because
        // load_mod_rules is handed them as changeable objects, and a change made in one pass must
        // not reach the next.
        state.PauseTiming();
        ta::BuildingTable buildings = s.buildings;
        ta::FigureTable figures = s.figures;
        state.ResumeTiming();
        std::vector<std::string> warnings;
        const tavro::app::ModRules rules =
            tavro::app::load_mod_rules(s.packages, buildings, figures, warnings);
        // A loading that dropped something would look fast, so each pass must give 197 goods, 200
        // buildings and 200 figures of the packages' own, and no warning.
        if (rules.goods.own_goods.size() != kGoods || rules.own_buildings.size() != 200 ||
            rules.own_figures.size() != 200 || !warnings.empty())
            state.SkipWithError("the rules are not all read");
        benchmark::DoNotOptimize(rules);
    }
}

void load_reference(benchmark::State& state) {
    const Setting& s = setting();
    if (!s.error.empty()) state.SkipWithError(s.error.c_str());
    for (auto _ : state) {
        std::size_t tables = 0;
        for (const ta::ModPackage& package : s.packages) {
            // Index 0 gives the fullest list, 19 names including goods.toml. Only the names are
            // used, as the text is read from disk. For packages 197 to 199 the read of goods.toml
            // fails and is passed over.
            for (const DataFile& file : data_files(0, package.id)) {
                auto bytes = hc::read_file(package.folder / file.name);
                if (!bytes.ok()) continue;
                const auto parsed = hc::parse_data_file(std::string_view(
                    reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
                if (parsed.ok()) tables += parsed.value().size();
            }
            for (const std::string& named : kNamed) {
                auto head = hc::read_file_head(package.folder / named, 64);
                if (head.ok()) tables += head.value().bytes.size();
            }
        }
        benchmark::DoNotOptimize(tables);
    }
}

}  // namespace mod_rules_bench

BENCHMARK(mod_rules_bench::load_kit)->Name("load_mod_rules_200/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(mod_rules_bench::load_reference)
    ->Name("load_mod_rules_200/reference")
    ->Unit(benchmark::kMillisecond);

// The folder is removed after the benchmarks have run, and their exit code is kept across that.
// With an error_code given, a folder that cannot be removed raises no filesystem_error.
int main(int argc, char** argv) {
    const int result = tavro_bench::run_and_compare(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(mod_rules_bench::scratch(), ignored);
    return result;
}
