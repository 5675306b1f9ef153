// Stands in for the program until it has a start-up of its own: it opens an
// installation, builds the Worlds of its sample scenario and of the savegames
// that Game.dat names, checks them and says what they hold, and packs the
// large map sheets into an atlas whose first page it writes as a PNG file to
// look at.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/savegame_slots.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "render/sprite_atlas.h"
#include "sim/load_world.h"
#include "sim/validate.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

int fail(const std::string& text) {
    std::fprintf(stderr, "tavrolan-stage: %s\n", text.c_str());
    return 1;
}

std::size_t used_missions(const ts::World& world) {
    std::size_t count = 0;
    for (const ts::Mission& m : world.missions) {
        if (!(m == ts::Mission{})) {
            ++count;
        }
    }
    return count;
}

// Loads one game of the installation and prints its line; false on failure.
bool show(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, const char* label,
          const char* name) {
    const auto path = directory.resolve(name);
    if (!path) {
        std::fprintf(stderr, "tavrolan-stage: %s not found in the installation\n", name);
        return false;
    }
    auto file = ta::ChunkFile::load(*path);
    if (file.index() == 1) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", std::get<1>(file).message.c_str());
        return false;
    }
    std::vector<std::string> warnings;
    auto loaded = ts::load_world(std::get<0>(file), buildings, directory, &warnings, ts::WorldStart{});
    if (loaded.index() == 1) {
        std::fprintf(stderr, "tavrolan-stage: %s: %s\n", name, std::get<1>(loaded).message.c_str());
        return false;
    }
    const ts::World& world = std::get<0>(loaded);
    const bool valid = ts::validate(world).index() == 0;
    std::printf(
        "  %-9s %s: %zu islands, %zu cities, %zu players, %zu ships, %zu missions, %zu houses; %s, "
        "%zu warnings\n",
        label, name, world.islands.size(), world.cities.size(), world.players.size(), world.ships.size(),
        used_missions(world), world.houses.size(), valid ? "valid" : "NOT valid", warnings.size());
    for (const std::string& w : warnings) {
        std::printf("    warning: %s\n", w.c_str());
    }
    return valid;
}

// The sheets of the "GFX" folder, in name order; false on failure.
bool pack_gfx(const ta::GameDirectory& directory, const std::filesystem::path& png) {
    namespace fs = std::filesystem;
    namespace hc = halvkit::core;
    const auto folder = directory.resolve("GFX");
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    if (!folder || !palette_path) {
        std::fprintf(stderr, "tavrolan-stage: GFX or TOOLGFX/STADTFLD.COL not found in the installation\n");
        return false;
    }
    auto palette = ta::Palette::load(*palette_path);
    if (!palette.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", palette.error().message.c_str());
        return false;
    }
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(*folder, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && extension == ".bsh") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<ta::SpriteSheet> sheets;
    for (const fs::path& file : files) {
        auto sheet = ta::SpriteSheet::load(file);
        if (!sheet.ok()) {
            std::fprintf(stderr, "tavrolan-stage: %s\n", sheet.error().message.c_str());
            return false;
        }
        sheets.push_back(std::move(sheet).value());
    }
    std::vector<const ta::SpriteSheet*> list;
    for (const ta::SpriteSheet& sheet : sheets) list.push_back(&sheet);
    constexpr unsigned kPageSize = 2048;
    auto atlas = tavro::render::SpriteAtlas::build(list, palette.value(), kPageSize);
    if (!atlas.ok()) {
        std::fprintf(stderr, "tavrolan-stage: atlas: %s\n", atlas.error().message.c_str());
        return false;
    }
    const tavro::render::SpriteAtlas& packed = atlas.value();
    std::printf("atlas: %zu sprites in %zu page(s) of %u px\n", packed.rects.size(), packed.pages.size(),
                kPageSize);
    if (png.empty() || packed.pages.empty()) return true;
    const tavro::render::RgbaImage& page = packed.pages[0];
    auto written = hc::write_png_rgba(png, static_cast<std::uint32_t>(page.width),
                                      static_cast<std::uint32_t>(page.height), page.pixels);
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("  page 0 written to %s\n", hc::path_to_utf8(png).c_str());
    return true;
}

// The savegames that Game.dat names, each loaded as a World.
bool show_slots(const ta::GameDirectory& directory, const ta::BuildingTable& buildings) {
    const auto path = directory.resolve("Game.dat");
    if (!path) {
        std::fprintf(stderr, "tavrolan-stage: Game.dat not found in the installation\n");
        return false;
    }
    auto bytes = halvkit::core::read_file(*path);
    if (!bytes.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", bytes.error().message.c_str());
        return false;
    }
    const std::string text(bytes.value().begin(), bytes.value().end());
    bool all = true;
    for (const ta::SavegameSlot& slot : ta::parse_savegame_slots(text)) {
        char number[16];
        std::snprintf(number, sizeof number, "slot %2u", slot.number);
        const std::string label =
            number + std::string(" \"") + halvkit::core::cp1252_to_utf8(slot.name) + "\"";
        all = show(directory, buildings, label.c_str(), slot.file.c_str()) && all;
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        return fail("usage: tavrolan-stage INSTALLATION [ATLAS-PAGE.png]");
    }
    auto directory = ta::GameDirectory::open(argv[1]);
    if (directory.index() == 1) {
        return fail(std::get<1>(directory).message);
    }
    auto buildings = ta::BuildingTable::load(std::get<0>(directory));
    if (buildings.index() == 1) {
        return fail(std::get<1>(buildings).message);
    }
    std::printf("Tavrolan: no game screen yet; the sample installation's games as Worlds:\n");
    const bool scenario =
        show(std::get<0>(directory), std::get<0>(buildings), "scenario", "Szenes/Sample.szs");
    const bool savegames = show_slots(std::get<0>(directory), std::get<0>(buildings));
    const bool packed = pack_gfx(std::get<0>(directory), argc == 3 ? std::filesystem::path(argv[2]) : "");
    return scenario && savegames && packed ? 0 : 1;
}
