#pragma once

// Small installations and slots for the island generator's tests: a building
// table of ground, ore mountains and a native village's buildings, template
// files written into a temporary folder, and generators over them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "assets/island_file.h"
#include "assets/island_templates.h"
#include "halvkit/core/files.h"
#include "sim/generation/generator.h"
#include "tests/sim/world_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim::generator_fixture {

using namespace fixture;

inline constexpr std::uint32_t kGround = 22722;         // 1 x 1 meadow (BODEN)
inline constexpr std::uint32_t kTree = 22723;           // 1 x 1 forest (WALD)
inline constexpr std::uint32_t kBigOre = 21109;         // 4 x 4 large ore mountain
inline constexpr std::uint32_t kSmallOre = 21103;       // 3 x 3 small ore mountain
inline constexpr std::uint32_t kVillageMarket = 20401;  // 2 x 2 market, radius 3
inline constexpr std::uint32_t kVillageKontor = 20402;  // 2 x 2 Kontor, radius 2 (counts as 8)
inline constexpr std::uint32_t kVillageCastle = 20403;  // 3 x 2 castle of the natives
inline constexpr std::uint32_t kVillageHut = 20404;     // 1 x 1 building
inline constexpr std::uint32_t kVillageRoad = 20405;    // 1 x 1 road

inline constexpr std::uint32_t kIronMine = 22401;   // produces iron ore (2)
inline constexpr std::uint32_t kGoldMine = 22405;   // produces gold (3)
inline constexpr std::uint32_t kTreasures = 20533;  // the treasure entry's good (21)

// The plantation producing one of the crops 46 to 51.
constexpr std::uint32_t plantation(std::uint8_t good) {
    return 21300u + good;
}

inline assets::BuildingTable generator_table() {
    TableBuilder builder;
    builder.add(kGround, 1, 1, kKindGround);
    builder.add(kTree, 1, 1, kKindForest);
    assets::BuildingType big = building_type(kBigOre, 4, 4, kKindGround, 12);
    big.ware = 55;
    big.ore_mountain = 0;
    builder.add(big);
    assets::BuildingType small = building_type(kSmallOre, 3, 3, kKindGround, 12);
    small.ware = 55;
    small.ore_mountain = 1;
    builder.add(small);
    assets::BuildingType market = building_type(kVillageMarket, 2, 2, kKindBuilding, kProdMarket);
    market.radius = 3;
    builder.add(market);
    assets::BuildingType kontor = building_type(kVillageKontor, 2, 2, kKindBuilding, kProdKontor);
    kontor.radius = 2;
    builder.add(kontor);
    assets::BuildingType castle = building_type(kVillageCastle, 3, 2, kKindBuilding);
    castle.native_flag = true;
    builder.add(castle);
    builder.add(kVillageHut, 1, 1, kKindBuilding);
    builder.add(kVillageRoad, 1, 1, kKindRoad);
    for (const auto& [id, ware] :
         {std::pair{kIronMine, 2}, std::pair{kGoldMine, 3}, std::pair{kTreasures, 21}}) {
        assets::BuildingType producer = building_type(id, 2, 2, kKindBuilding);
        producer.ware = static_cast<std::uint8_t>(ware);
        builder.add(producer);
    }
    for (std::uint8_t good = 46; good <= 51; ++good) {
        assets::BuildingType farm = building_type(plantation(good), 2, 2, kKindBuilding);
        farm.ware = good;
        builder.add(farm);
    }
    return builder.table;
}

inline const assets::BuildingTable& table() {
    static const assets::BuildingTable built = generator_table();
    return built;
}

// Tile bits of a piece owned by a town slot (bits 14 to 16), unrotated.
constexpr std::uint32_t owned_by(std::uint32_t owner, std::uint32_t rotation = 0) {
    return owner << 14 | rotation;
}

inline assets::IslandTile tile(std::uint32_t id, std::uint16_t x, std::uint16_t y,
                               std::uint32_t bits = 7u << 14) {
    return assets::IslandTile{static_cast<std::uint16_t>(id - 20000), x, y, bits};
}

// An island of meadow with the given tiles laid over it (the tiles come
// after the meadow in the layer, so they win where they overlap).
inline assets::Island island_of(std::uint16_t width, std::uint16_t height,
                                const std::vector<assets::IslandTile>& tiles, bool meadow = true) {
    assets::Island island;
    island.header.chunk = "INSEL5";
    island.header.width = width;
    island.header.height = height;
    std::vector<assets::IslandTile> layer;
    if (meadow) {
        for (std::uint16_t y = 0; y < height; ++y) {
            for (std::uint16_t x = 0; x < width; ++x) layer.push_back(tile(kGround, x, y));
        }
    }
    layer.insert(layer.end(), tiles.begin(), tiles.end());
    island.layers.push_back(std::move(layer));
    return island;
}

inline assets::ScenarioPlan::Island planned(std::uint8_t number, std::uint8_t climate = 0,
                                            std::uint8_t size_class = 0,
                                            std::uint16_t template_number = 0xFFFF, std::uint32_t x = 0,
                                            std::uint32_t y = 0, std::uint8_t flags = 0) {
    assets::ScenarioPlan::Island entry;
    entry.number = number;
    entry.climate = climate;
    entry.size_class = size_class;
    entry.template_number = template_number;
    entry.x = x;
    entry.y = y;
    entry.flags = flags;
    return entry;
}

// A slot holding the island and its map.
inline Slot slot_with(const assets::Island& island, std::uint8_t number = 5, bool own_shape = false) {
    Slot slot(planned(number));
    slot.island = island;
    slot.map = std::make_shared<const IslandMap>(IslandMap::from_island(island, table(), nullptr, nullptr));
    slot.own_shape = own_shape;
    return slot;
}

// An installation holding only the files written into it.
struct Installation {
    tavro_test::TempFolder folder{"generator"};
    assets::GameDirectory directory;

    Installation() { directory.root = folder.path; }

    void put(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
        std::filesystem::create_directories((folder.path / relative).parent_path());
        const auto written = halvkit::core::write_file(folder.path / relative, bytes);
        ASSERT_TRUE(written.ok()) << written.error().message;
    }

    // A template file of one island followed by the given chunks (a native
    // village's state chunks).
    void put_template(
        std::uint8_t climate, std::uint8_t size_class, std::uint16_t number, bool native,
        const assets::Island& island,
        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks = {}) const {
        halvwrite::ChunkFileWriter writer;
        halvwrite::add_island(writer, island);
        for (const auto& [name, bytes] : chunks) writer.add(name, bytes);
        put(assets::templates::template_path(climate, size_class, number, native), writer.bytes);
    }
};

// A generator over the fixture's building table; the directory, the random
// stream and the warnings as given.
inline Generator generator_for(const assets::GameDirectory* directory = nullptr, PlanRandom* random = nullptr,
                               std::vector<std::string>* warnings = nullptr) {
    Generator generator;
    generator.directory = directory;
    generator.buildings = &table();
    generator.random = random;
    generator.warnings = warnings;
    generator.seed_streams();
    return generator;
}

// A generator over slots made by hand; `order` is built by finish().
struct Islands {
    PlanRandom random = PlanRandom::from_seed(7);
    std::vector<std::string> warnings;
    Generator generator = generator_for(nullptr, &random, &warnings);

    // Room for every slot, so that the references add() returns stay valid.
    Islands() { generator.slots.reserve(16); }
    Islands(const Islands&) = delete;

    // A 12 x 12 island of meadow at (x, y), its centre at (x + 6, y + 6).
    Slot& add(std::uint8_t number, std::uint8_t size_class, std::uint8_t climate, std::uint32_t x,
              std::uint32_t y, const std::vector<assets::IslandTile>& tiles = {}) {
        Slot slot = slot_with(island_of(12, 12, tiles), number);
        slot.entry.size_class = size_class;
        slot.entry.climate = climate;
        slot.entry.x = x;
        slot.entry.y = y;
        generator.count_mountains(slot);
        generator.slots.push_back(std::move(slot));
        return generator.slots.back();
    }
    void finish() { generator.sort_slots(); }
    Slot& number(std::uint8_t n) {
        for (Slot& slot : generator.slots) {
            if (slot.entry.number == n) return slot;
        }
        throw std::out_of_range("no island");
    }
};

}  // namespace tavro::sim::generator_fixture
