// Stands in for the program until it has a start-up of its own: it opens an
// installation, builds the Worlds of its sample scenario and of the savegames
// that Game.dat names, checks them and says what they hold.
#include <cstdio>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/savegame_slots.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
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
    if (argc != 2) {
        return fail("usage: tavrolan-stage INSTALLATION");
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
    return scenario && savegames ? 0 : 1;
}
