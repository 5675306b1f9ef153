#include "sim/save/savegame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text, std::size_t size) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

TEST(Savegame, AnOwnSavegameIsThirtyTwoBytesAtLeastStartingWithItsName) {
    EXPECT_TRUE(is_tavrolan_save(bytes_of("TAVROLAN", 32)));
    EXPECT_TRUE(is_tavrolan_save(bytes_of("TAVROLAN\x01", 4096)));
    EXPECT_FALSE(is_tavrolan_save(bytes_of("TAVROLAN", 31)));
    EXPECT_FALSE(is_tavrolan_save(bytes_of("TAVROLAn", 32)));
    EXPECT_FALSE(is_tavrolan_save(bytes_of("", 0)));
}

TEST(Savegame, CannotBeWrittenOrReadYet) {
    World world(20, 20);
    const assets::BuildingTable buildings;
    const assets::FigureTable figures;
    Simulation simulation(world, buildings, figures, Rules{});
    const std::string cannot_save = "savegame: this version cannot save games yet";
    std::vector<std::string> warnings;
    for (const auto& result :
         {encode_game(world, buildings, &simulation), pack_game({1, 2, 3}, SaveOptions{}),
          write_game(world, buildings, nullptr, SaveOptions{}),
          write_savegame(world, buildings, simulation)}) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, halvkit::core::ErrorKind::unsupported);
        EXPECT_EQ(result.error().message, cannot_save);
    }
    const auto read = read_game(bytes_of("TAVROLAN", 64), buildings, &warnings, &figures);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, halvkit::core::ErrorKind::unsupported);
    EXPECT_EQ(read.error().message, "savegame: this version cannot read savegames yet");
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace tavro::sim
