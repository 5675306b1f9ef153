// Stands in for the program until it has a start-up of its own: it opens an
// installation, builds the Worlds of its sample scenario and savegame, checks
// them and says what they hold.
#include <cstdio>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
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
    if (!file.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", file.error().message.c_str());
        return false;
    }
    std::vector<std::string> warnings;
    auto loaded = ts::load_world(file.value(), buildings, directory, &warnings, ts::WorldStart{});
    if (!loaded.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s: %s\n", name, loaded.error().message.c_str());
        return false;
    }
    const ts::World& world = loaded.value();
    const bool valid = ts::validate(world).ok();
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: tavrolan-stage INSTALLATION");
    }
    auto directory = ta::GameDirectory::open(argv[1]);
    if (!directory.ok()) {
        return fail(directory.error().message);
    }
    auto buildings = ta::BuildingTable::load(directory.value());
    if (!buildings.ok()) {
        return fail(buildings.error().message);
    }
    std::printf("Tavrolan: no game screen yet; the sample installation's games as Worlds:\n");
    const bool scenario = show(directory.value(), buildings.value(), "scenario", "Szenes/Sample.szs");
    const bool savegame = show(directory.value(), buildings.value(), "savegame", "Savegame/game00.gam");
    return scenario && savegame ? 0 : 1;
}
