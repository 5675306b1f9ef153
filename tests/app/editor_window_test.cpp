// The editor in a real window, driven by scripted mouse and keys only: it
// paints an island into the sea and places a template island, and it founds
// a city with a Kontor and houses, puts a ship with cargo beside it and
// test-plays the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "sim/world/world.h"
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

// The pictures of a run, for a person to look at, where the variable names
// a folder.
void keep_pictures(const std::string& prefix, std::initializer_list<fs::path> shots) {
    const char* keep = std::getenv("TAVRO_EDITOR_PICTURES");
    if (keep == nullptr) return;
    for (const fs::path& shot : shots) {
        fs::copy_file(shot, fs::path(keep) / (prefix + shot.filename().string()),
                      fs::copy_options::overwrite_existing);
    }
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
// on the water east of the island; the select tool, a click on the ship, its
// Cargo button and the first hold's ware button, which fills the hold with
// the first ware; Ctrl+S saves, Ctrl+Q ends the run.
const std::string kPlaceAndSave =
    ";down 245,335@24;up 245,335@26"
    ";down 883,267@28;up 883,267@29;down 883,267@30;up 883,267@31"
    ";move 330,340@33;down 330,340@34;up 330,340@35"
    ";move 360,355@37;down 360,355@38;up 360,355@39"
    ";move 300,360@41;down 300,360@42;up 300,360@43"
    ";key 115+shift@50;move 470,420@53;down 470,420@54;up 470,420@56"
    ";key 118@58;move 467,402@60;down 467,402@61;up 467,402@62"
    ";move 818,405@64;down 818,405@65;up 818,405@66;move 820,351@67;down 820,351@68;up 820,351@69"
    ";move 600,650@70;key 115+ctrl@72;key 113+ctrl@76";

// On a new map: the land tool, three sizes up, dragged over open sea makes
// an island, the coast tool tidies its shore; the islands tool, the tiny
// size (two steps down), Place, the mini map's lower left and a click in the
// view's middle put a template island there; Ctrl+S asks for a name.
const std::string kPaintAndPlace =
    "key 108@3;key 61@4;key 61@5;key 61@6"
    ";move 250,300@8;down 250,300@9;move 300,320@11;move 350,340@13;move 400,360@15;up 400,360@17"
    ";key 107@19;move 250,330@21;down 250,330@22;move 300,350@24;up 300,350@26"
    ";key 105@28;rdown 883,393@30;rup 883,393@31;rdown 883,393@32;rup 883,393@33"
    ";down 883,491@35;up 883,491@36;down 840,140@38;up 840,140@39"
    ";move 393,385@41;down 393,385@42;up 393,385@43;move 600,700@45"
    ";key 115+ctrl@47;text isles@50;key 13@53;key 113+ctrl@57";

TEST(EditorWindow, PaintsAnIslandPlacesATemplateAndOpensTheSavedMapAgain) {
    const tavro_test::EditorWindow window;
    if (!window.running()) GTEST_SKIP() << "no Xvfb to run the x11 driver on";
    const fs::path sea = window.temp.path / "sea.png";
    const auto empty = window.edit({}, "", 4, sea);
    EXPECT_EQ(empty.exit_code, 0) << empty.error;
    EXPECT_NE(empty.error.find("editor: new map, 500x350, 0 islands\n"), std::string::npos) << empty.error;

    const fs::path islands = window.temp.path / "islands.png";
    const auto made = window.edit({}, kPaintAndPlace, 60, islands);
    EXPECT_EQ(made.exit_code, 0) << made.error;
    const std::size_t painted = made.error.find("editor: island made\n");
    EXPECT_NE(painted, std::string::npos) << made.error;
    EXPECT_NE(made.error.find("editor: island placed\n", painted), std::string::npos) << made.error;
    EXPECT_EQ(made.error.find("refused"), std::string::npos) << made.error;
    const fs::path map = window.temp.path / "Tavrolan" / "scenarios" / "isles.tavro";
    EXPECT_NE(made.error.find("editor: saved " + map.string() + "\n"), std::string::npos) << made.error;

    const ts::World saved = read_map(map);
    ASSERT_EQ(saved.islands.size(), 2u);
    const fs::path again = window.temp.path / "again.png";
    const auto reopened = window.edit(map, "", 4, again);
    EXPECT_EQ(reopened.exit_code, 0) << reopened.error;
    EXPECT_NE(reopened.error.find("editor: " + map.string() + ", 500x350, 2 islands\n"), std::string::npos)
        << reopened.error;
    // Reopening changes nothing: the file holds the same islands.
    const ts::World kept = read_map(map);
    ASSERT_EQ(kept.islands.size(), saved.islands.size());
    for (std::size_t i = 0; i < kept.islands.size(); ++i) {
        EXPECT_EQ(kept.islands[i].x, saved.islands[i].x);
        EXPECT_EQ(kept.islands[i].y, saved.islands[i].y);
        EXPECT_EQ(kept.islands[i].map.width, saved.islands[i].map.width);
        EXPECT_EQ(kept.islands[i].map.height, saved.islands[i].map.height);
    }
    keep_pictures("isles-", {sea, islands, again});
}

TEST(EditorWindow, FoundsACityPutsAShipWithCargoBesideItAndTestPlaysTheMap) {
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
        window.edit(map, kToFreeIsland + harbour_group() + kOverTheIsland + kPlaceAndSave, 82, city);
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
    const ts::Ship& ship = after.ships.back();
    EXPECT_EQ(ship.owner, 0);
    // The first hold full, the others empty.
    ASSERT_FALSE(ship.cargo.empty());
    EXPECT_NE(ship.cargo.front().ware, 0);
    EXPECT_GT(ship.cargo.front().amount, 0u);
    for (std::size_t i = 1; i < ship.cargo.size(); ++i) EXPECT_EQ(ship.cargo[i].ware, 0) << i;

    const fs::path playing = window.temp.path / "test-game.png";
    const auto played = window.edit(map, "key 1073741886@4", 30, playing);
    EXPECT_EQ(played.exit_code, 0) << played.error;
    EXPECT_NE(played.error.find("editor: test game started\n"), std::string::npos) << played.error;

    keep_pictures("city-", {ghost, city, playing});
}

// On a new map: Scenario > Script, Load, the user's broken script, Close;
// the marker tool dragged over the sea; Map > Dice preview rolls the plan's
// islands; the preview's way back leads to the plan.
const std::string kScriptMarkerDice =
    "down 425,13@3;up 425,13@4;down 415,120@6;up 415,120@7;down 355,386@9;up 355,386@10"
    ";down 340,366@12;up 340,366@13;down 731,558@15;up 731,558@16"
    ";key 109@18;move 300,300@20;down 300,300@21;move 350,330@23;move 420,380@25;up 420,380@27"
    ";down 226,13@29;up 226,13@30;down 277,120@32;up 277,120@33;move 600,700@35";
const std::string kBackToThePlan = ";down 883,399@36;up 883,399@37;move 600,700@39";

TEST(EditorWindow, LoadsABrokenScriptSetsAMarkerByADragAndRollsTheDice) {
    const tavro_test::EditorWindow window;
    if (!window.running()) GTEST_SKIP() << "no Xvfb to run the x11 driver on";
    const fs::path scripts = window.temp.path / "Tavrolan" / "scripts";
    fs::create_directories(scripts);
    // The second line cannot be read.
    const std::string broken = "function on_start()\n  local x = = 1\nend\n";
    ASSERT_TRUE(halvkit::core::write_file(
                    scripts / "broken.lua",
                    std::span(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()))
                    .ok());

    const fs::path rolled = window.temp.path / "rolled.png";
    const auto rolling = window.edit({}, kScriptMarkerDice, 40, rolled);
    EXPECT_EQ(rolling.exit_code, 0) << rolling.error;
    const std::size_t loaded =
        rolling.error.find("editor: script loaded with an error: scenario:2: unexpected symbol near '='\n");
    EXPECT_NE(loaded, std::string::npos) << rolling.error;
    const std::size_t marked = rolling.error.find("editor: marker added\n", loaded);
    EXPECT_NE(marked, std::string::npos) << rolling.error;
    EXPECT_NE(rolling.error.find("editor: dice preview, roll 1, 14 islands, 0 warnings\n", marked),
              std::string::npos)
        << rolling.error;

    const fs::path plan = window.temp.path / "plan.png";
    const auto back = window.edit({}, kScriptMarkerDice + kBackToThePlan, 44, plan);
    EXPECT_EQ(back.exit_code, 0) << back.error;
    EXPECT_NE(back.error.find("editor: dice preview ended, the plan back\n"), std::string::npos)
        << back.error;
    keep_pictures("dice-", {rolled, plan});
}

// On a new map: File > Save to a package, the name typed over the proposed
// one, Save; Scenario > Campaign, the new campaign's name, Add as part 1,
// Close; File > Leave the editor leads to the main menu, whose first button
// opens the games page, scrolled down once to the packages' entries.
const std::string kIntoThePackage =
    "down 30,13@3;up 30,13@4;down 125,146@6;up 125,146@7;text bay_map@10;down 400,474@12;up 400,474@13"
    ";down 425,13@15;up 425,13@16;down 440,146@18;up 440,146@19;text coast@21"
    ";down 385,573@23;up 385,573@24;down 729,573@26;up 729,573@27"
    ";down 30,13@29;up 30,13@30;down 78,224@32;up 78,224@33"
    ";down 512,184@40;up 512,184@41;down 912,590@44;up 912,590@45";

std::string text_of(const fs::path& file) {
    const auto bytes = halvkit::core::read_file(file);
    return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
}

TEST(EditorWindow, SavesAMapIntoAPackageAndItsCampaignAndTheMenuListsIt) {
    const tavro_test::EditorWindow window;
    if (!window.running()) GTEST_SKIP() << "no Xvfb to run the x11 driver on";
    const fs::path package = window.temp.path / "Tavrolan" / "mods" / "north";
    fs::create_directories(package);
    const std::string manifest = "name = \"North Sea\"\nversion = \"1.0\"\n";
    ASSERT_TRUE(halvkit::core::write_file(
                    package / "mod.toml",
                    std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()))
                    .ok());

    const fs::path menu = window.temp.path / "menu.png";
    const auto saved = window.edit({}, kIntoThePackage, 50, menu);
    EXPECT_EQ(saved.exit_code, 0) << saved.error;
    const fs::path map = package / "maps" / "bay_map.tavro";
    EXPECT_NE(saved.error.find("editor: saved " + map.string() + "\n"), std::string::npos) << saved.error;
    EXPECT_NE(saved.error.find("editor: saved as the package's scenario north:bay_map\n"), std::string::npos)
        << saved.error;
    EXPECT_NE(saved.error.find("editor: added to campaign north:coast\n"), std::string::npos) << saved.error;
    EXPECT_NE(saved.error.find("editor: left\n"), std::string::npos) << saved.error;
    EXPECT_EQ(text_of(package / "scenarios.toml"), "[bay_map]\nfile = \"maps/bay_map.tavro\"\nstars = 0\n");
    EXPECT_EQ(text_of(package / "campaigns.toml"), "[coast]\npart.1 = \"bay_map\"\n");

    // The map opened from the package is bound to it again.
    const auto reopened = window.edit(map, "", 4, window.temp.path / "bound.png");
    EXPECT_EQ(reopened.exit_code, 0) << reopened.error;
    EXPECT_NE(reopened.error.find("editor: " + map.string() + ", 500x350, 0 islands\n"), std::string::npos)
        << reopened.error;
    keep_pictures("package-", {menu});
}

}  // namespace
