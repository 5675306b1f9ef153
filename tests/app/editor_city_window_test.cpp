// The editor in a real window founds a city with a Kontor and houses, puts a
// ship beside it and test-plays the map, all by scripted mouse and keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "tests/app/editor_window_run.h"

namespace {

namespace fs = std::filesystem;
namespace ts = tavro::sim;

ts::World read_map(const fs::path& file) {
    const auto buildings = tavro::assets::BuildingTable::load(tavro_test::viewer::Sample::get().directory);
    const auto bytes = halvkit::core::read_file(file);
    EXPECT_TRUE(buildings.ok() && bytes.ok()) << file;
    if (!buildings.ok() || !bytes.ok()) return ts::World(1, 1);
    auto world = ts::read_game(bytes.value(), buildings.value(), nullptr, nullptr);
    EXPECT_TRUE(world.ok()) << (world.ok() ? "" : world.error().message);
    return world.ok() ? std::move(world).value() : ts::World(1, 1);
}

// Points of the interface at 1024 x 768 and the frames they are used at.
// The mini map's top left corner shows the sample's small free island, and a
// click there brings it into the middle of the view.
const std::string kToFreeIsland = "down 800,35@3;up 800,35@4";
// The build tool by its key, then the group button five times to the
// harbour buildings, whose first is the Kontor.
std::string harbour_group() {
    std::string input = ";key 103@6";
    for (int i = 0, frame = 8; i < 5; ++i, frame += 2) {
        input += ";down 883,267@" + std::to_string(frame) + ";up 883,267@" + std::to_string(frame + 1);
    }
    return input;
}
const std::string kOverTheIsland = ";move 245,335@22";
// A click founds the city; two more groups on, the first piece is the
// sample's house, three of them beside the Kontor; the ship tool and a click
// on the water east of the island; Ctrl+S saves, Ctrl+Q ends the run.
const std::string kPlaceAndSave =
    ";down 245,335@24;up 245,335@26"
    ";down 883,267@28;up 883,267@29;down 883,267@30;up 883,267@31"
    ";move 330,340@33;down 330,340@34;up 330,340@35"
    ";move 360,355@37;down 360,355@38;up 360,355@39"
    ";move 300,360@41;down 300,360@42;up 300,360@43"
    ";key 115+shift@50;move 470,420@53;down 470,420@54;up 470,420@56"
    ";move 600,650@57;key 115+ctrl@60;key 113+ctrl@64";

TEST(EditorWindow, FoundsACityPutsAShipBesideItAndTestPlaysTheMap) {
    const tavro_test::EditorWindow window;
    if (!window.running()) GTEST_SKIP() << "no Xvfb to run the x11 driver on";
    // The first tutorial's map: islands without cities, one player.
    const fs::path map = window.map_of("Szenes/Tutorial0.szs", "city.tavro");
    ASSERT_FALSE(map.empty());
    const ts::World before = read_map(map);

    const fs::path ghost = window.temp.path / "ghost.png";
    const auto hovering = window.edit(map, kToFreeIsland + harbour_group() + kOverTheIsland, 26, ghost);
    EXPECT_EQ(hovering.exit_code, 0) << hovering.error;

    const fs::path city = window.temp.path / "city.png";
    const auto placed =
        window.edit(map, kToFreeIsland + harbour_group() + kOverTheIsland + kPlaceAndSave, 70, city);
    EXPECT_EQ(placed.exit_code, 0) << placed.error;
    EXPECT_EQ(placed.error.find("refused"), std::string::npos) << placed.error;
    EXPECT_NE(placed.error.find("editor: saved " + map.string() + "\n"), std::string::npos) << placed.error;

    const ts::World after = read_map(map);
    ASSERT_EQ(after.cities.size(), before.cities.size() + 1);
    const ts::City& founded = after.cities.back();
    EXPECT_EQ(founded.owner, 0);
    EXPECT_TRUE(founded.kontor_x && founded.kontor_y);
    std::size_t houses = 0;
    for (const ts::House& house : after.houses) {
        if (house.island == founded.island && house.city == founded.number) ++houses;
    }
    EXPECT_EQ(houses, 3u);
    ASSERT_EQ(after.ships.size(), before.ships.size() + 1);
    EXPECT_EQ(after.ships.back().owner, 0);

    const fs::path playing = window.temp.path / "test-game.png";
    const auto played = window.edit(map, "key 1073741886@4", 30, playing);
    EXPECT_EQ(played.exit_code, 0) << played.error;
    EXPECT_NE(played.error.find("editor: test game started\n"), std::string::npos) << played.error;

    if (const char* keep = std::getenv("TAVRO_EDITOR_PICTURES")) {
        for (const fs::path& shot : {ghost, city, playing}) {
            fs::copy_file(shot, fs::path(keep) / ("city-" + shot.filename().string()),
                          fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
