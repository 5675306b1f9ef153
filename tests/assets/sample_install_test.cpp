#include "tools/halvwrite/sample_install.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "assets/island_file.h"
#include "halvkit/core/files.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"

namespace {

namespace ta = tavro::assets;

struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavro_sample_install_test_" + std::to_string(getpid()));
    Folder() { std::filesystem::remove_all(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

TEST(SampleInstallation, IsOneConsistentGame) {
    Folder folder;
    ASSERT_TRUE(halvwrite::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok()) << directory.error().message;
    auto table = ta::BuildingTable::load(directory.value());
    ASSERT_TRUE(table.ok()) << table.error().message;
    const ta::BuildingTable& buildings = table.value();

    // Every tile of the sample islands names a kind drawn with a sample sprite.
    for (const char* name : {halvwrite::kSampleScenarioPath, halvwrite::kSampleSavegamePath}) {
        SCOPED_TRACE(name);
        const auto path = directory.value().resolve(name);
        ASSERT_TRUE(path.has_value());
        auto file = ta::ChunkFile::load(*path);
        ASSERT_TRUE(file.ok());
        auto islands = ta::load_islands(file.value());
        ASSERT_TRUE(islands.ok());
        for (const ta::Island& island : islands.value()) {
            for (const auto& layer : island.layers) {
                for (const ta::IslandTile& tile : layer) {
                    const ta::BuildingType* type = buildings.by_id(20000u + tile.id);
                    ASSERT_NE(type, nullptr) << tile.id;
                    EXPECT_LE(type->gfx + type->size_x * type->size_y, halvwrite::sample_sprites::kCount);
                }
            }
        }
    }
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleWarehouse)->production_kind, 8);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleWarehouse)->size_x, 2u);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleHouse)->production_kind, 13);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleField)->production_kind, 10);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleFood)->ware, halvwrite::kSampleFood);
    EXPECT_EQ(buildings.by_id(20000u + halvwrite::kSampleCloth)->ware, halvwrite::kSampleCloth);

    const auto text = directory.value().resolve("text.cod");
    ASSERT_TRUE(text.has_value());
    auto bytes = halvkit::core::read_file(*text);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(ta::decode_cod(bytes.value()), halvwrite::sample_text_text());
    EXPECT_NE(halvwrite::sample_text_text().find("[WARE]\n\n\nIron ore\n"), std::string::npos);

    const auto game_dat = directory.value().resolve("game.dat");
    ASSERT_TRUE(game_dat.has_value());
    auto slots = halvkit::core::read_file(*game_dat);
    ASSERT_TRUE(slots.ok());
    const std::string slots_text(slots.value().begin(), slots.value().end());
    EXPECT_NE(slots_text.find("Objekt: SPIELNAME"), std::string::npos);
    EXPECT_NE(slots_text.find("Name: 0, \"Sample game\""), std::string::npos);
}

}  // namespace
