/*
 * Builds Worlds for the tests by running file bytes through the loader. Installation finds or
 * writes a game folder once per process and holds its building table; load() takes both from it,
 * whether the bytes come from a SampleGame, from rewritten() or from the folder itself. A step
 * that fails leaves an empty value or an error in Loaded instead of ending the test, so a caller
 * has to check ok() before it takes the World.
 */
#include "tests/sim/sample_world.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/shared_sample.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro::sim::sample {

Installation::Installation() {
    root = tavro_test::shared_sample_installation();
    if (root.empty()) {
        owned = true;
        // The process id keeps test processes that run at the same time out of each other's
        // folders; whatever an earlier process with the same id left there is removed before
        // writing.
        root = std::filesystem::temp_directory_path() / ("tavro_sample_install_" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        const auto written = halvwrite::write_sample_installation(root);
        EXPECT_TRUE(written.ok());
    }
    auto opened = assets::GameDirectory::open(root);
    EXPECT_TRUE(opened.ok());
    if (opened.ok()) directory = opened.value();
    auto table = assets::BuildingTable::load(directory);
    EXPECT_TRUE(table.ok()) << (!table.ok() ? table.error().message : "");
    if (table.ok()) buildings = std::move(table).value();
}

Installation::~Installation() {
    // A shared folder stays, since other processes may still be using it.
    if (owned) std::filesystem::remove_all(root);
}

const Installation& Installation::get() {
    // Built on the first call, so an EXPECT that fails in the constructor counts against whichever
    // test asks first.
    static const Installation installation;
    return installation;
}

assets::ChunkFile file_of(const std::vector<std::uint8_t>& bytes) {
    auto file = assets::ChunkFile::from_bytes(bytes);
    EXPECT_TRUE(file.ok());
    return file.ok() ? std::move(file).value() : assets::ChunkFile{};
}

assets::ChunkFile rewritten(const assets::ChunkFile& file,
                            const std::function<void(const std::string&, std::vector<std::uint8_t>&)>& edit,
                            const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& extra) {
    halvwrite::ChunkFileWriter out;
    for (const assets::Chunk& chunk : file.chunks) {
        // The old checksum belongs to the old payloads; add_wiff() writes a new one after the last
        // chunk, extras included.
        if (chunk.name == "WIFF") continue;
        const auto span = file.payload(chunk);
        std::vector<std::uint8_t> payload(span.begin(), span.end());
        edit(chunk.name, payload);
        out.add(chunk.name, payload);
    }
    for (const auto& [name, payload] : extra) out.add(name, payload);
    out.add_wiff();
    return file_of(out.bytes);
}

Loaded load(const assets::ChunkFile& file, WorldStart start) {
    const Installation& i = Installation::get();
    Loaded out;
    out.world = load_world(file, i.buildings, i.directory, &out.warnings, start);
    return out;
}

Loaded load(const halvwrite::SampleGame& game, bool savegame) {
    return load(file_of(halvwrite::game_bytes(game, savegame)));
}

Loaded load_installed(std::string_view path) {
    const auto found = Installation::get().directory.resolve(path);
    // Loaded{} still holds its default error, "not loaded", so a path that isn't found reads as a
    // failed load.
    if (!found) return Loaded{};
    auto file = assets::ChunkFile::load(*found);
    if (!file.ok()) {
        Loaded out;
        out.world = file.error();
        return out;
    }
    return load(file.value());
}

assets::FigureTable installed_figures() {
    auto table = assets::FigureTable::load(Installation::get().directory);
    EXPECT_TRUE(table.ok());
    return table.ok() ? std::move(table).value() : assets::FigureTable{};
}

Towns sample_towns() {
    const Loaded loaded = load(halvwrite::sample_game());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    Towns towns{loaded.ok() ? loaded.value() : World(1, 1), Rules{}};
    World& world = towns.world;
    world.ships.clear();
    // The vector is emptied directly, so the index beside it has to be told before a ship is
    // looked up again.
    world.ship_index.mark_stale();
    world.soldiers.clear();
    world.soldier_index.mark_stale();
    world.animals.clear();
    world.disasters.clear();
    // Without its castle's record the natives' village trains no warriors.
    std::erase_if(world.cost_buildings,
                  [](const CostBuilding& b) { return b.kind == CostBuilding::military; });
    for (CostBuilding& building : world.cost_buildings) {
        // Starting from a fresh record also resets whatever CostBuilding holds besides the five
        // fields copied here.
        CostBuilding idle;
        idle.kind = building.kind;
        idle.island = building.island;
        idle.x = building.x;
        idle.y = building.y;
        idle.flag = building.flag;
        building = idle;
    }
    for (City& city : world.cities) {
        city.trade.clear();
        city.goodwill.clear();
        city.trader_coming = 0;
    }
    world.diplomacy.reset(world.players, world.factions);
    world.flags |= World::kNoFreeTradersFlag;
    Rules& rules = towns.rules;
    rules.pirates = 1;
    rules.computers = 1;
    rules.fires = 2;
    rules.plagues = 2;
    rules.volcanoes = 1;
    // Set last, because this stores a copy: later changes to `rules` don't reach the World.
    world.scenario_rules = rules;
    return towns;
}

}  // namespace tavro::sim::sample
