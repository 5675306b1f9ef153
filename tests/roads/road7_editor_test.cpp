// The map editor as a user meets it, through the README's commands: a new
// map gets two players and an island raised from the sea and is saved; opened
// again it gets a forest, a city and the second player's start, one step is
// undone and redone, it is saved and the check page accepts it; then the game
// plays the map for a game minute.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "sim/world/world.h"
#include "tests/app/sample_folders.h"
#include "tests/roads/road.h"

namespace {

namespace fs = std::filesystem;
namespace road = tavro_test::road;
namespace ts = tavro::sim;

// The editor on a new map, at the interface's own size so that the clicks
// name its points: the Players menu, Add twice, the first player's kind to
// human, Close; the land tool (l) with a larger brush (= five times) dragged
// over the open sea; Ctrl+S, the name, Enter.
constexpr const char* kRoad7NewMap =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --editor --size 1024x768 --frames 46 "
    "--input \"down 312,13@3;up 312,13@4;down 180,668@6;up 180,668@7;down 180,668@8;up 180,668@9;"
    "down 420,164@10;up 420,164@11;down 882,668@12;up 882,668@13;key 108@15;key 61@16;key 61@17;key 61@18;"
    "key 61@19;key 61@20;move 200,300@22;down 200,300@23;move 260,330@25;move 320,360@27;move 380,390@29;"
    "move 440,420@31;up 440,420@33;key 115+ctrl@36;text road7@39;key 13@42\" --screenshot road7-island.png";

// The saved map opened again: the terrain brush (p), its kind stepped to
// forest, a larger brush, dragged over the island's west; the build tool
// (g), its group stepped five times to the harbour, whose first building, the
// Kontor, founds a city on the south-west coast; the ship tool (Shift+S), its
// owner stepped to the second player, a click on the sea to the north;
// Ctrl+Z takes the ship away and Ctrl+Y puts it back; Ctrl+S; the Check menu.
constexpr const char* kRoad7Reopened =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --editor "
    "~/.local/share/Tavrolan/scenarios/road7.tavro --size 1024x768 --frames 58 "
    "--input \"key 112@3;down 883,267@5;up 883,267@6;key 61@8;key 61@9;key 61@10;"
    "move 180,320@11;down 180,320@12;move 250,340@14;move 320,360@16;up 320,360@18;"
    "key 103@20;down 883,267@22;up 883,267@23;down 883,267@24;up 883,267@25;"
    "down 883,267@26;up 883,267@27;down 883,267@28;up 883,267@29;down 883,267@30;up 883,267@31;"
    "move 400,490@33;down 400,490@34;up 400,490@35;key 115+shift@37;"
    "down 883,417@39;up 883,417@40;move 600,150@42;down 600,150@43;up 600,150@44;move 600,700@45;"
    "key 122+ctrl@47;key 121+ctrl@49;key 115+ctrl@51;down 530,13@53;up 530,13@54;move 600,760@56\" "
    "--screenshot road7-check.png";

// The game on the saved map: + three times is the highest speed, eight game
// seconds a second, so 480 frames of 16 ms are a little over a game minute.
constexpr const char* kRoad7Played =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --load "
    "~/.local/share/Tavrolan/scenarios/road7.tavro --seed 7 --size 640x480 --frames 480 "
    "--input \"key 61@2;key 61@3;key 61@4\" --save road7-played.tavro --screenshot road7-game.png";

ts::World road7_read(const fs::path& file) {
    const auto buildings = tavro::assets::BuildingTable::load(tavro_test::viewer::Sample::get().directory);
    const auto bytes = halvkit::core::read_file(file);
    EXPECT_TRUE(buildings.ok() && bytes.ok()) << file;
    if (!buildings.ok() || !bytes.ok()) return ts::World(1, 1);
    auto world = ts::read_game(bytes.value(), buildings.value(), nullptr, nullptr);
    EXPECT_TRUE(world.ok()) << file << ": " << (world.ok() ? "" : world.error().message);
    return world.ok() ? std::move(world).value() : ts::World(1, 1);
}

// The lines of the log in the order given, each after the one before.
void road7_in_order(const std::string& log, const std::vector<std::string>& wanted) {
    std::size_t at = 0;
    for (const std::string& line : wanted) {
        const std::size_t found = log.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "no \"" << line << "\" after the lines before it in:\n" << log;
        at = found + line.size();
    }
}

// The tiles of the first island whose piece differs between two maps.
std::size_t road7_changed_tiles(const ts::World& before, const ts::World& after) {
    if (before.islands.empty() || after.islands.empty()) return 0;
    const auto& a = before.islands.front().map.cells;
    const auto& b = after.islands.front().map.cells;
    if (a.size() != b.size()) return 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) changed += a[i].graphic != b[i].graphic ? 1 : 0;
    return changed;
}

// The pictures of the run, for a person to look at, where the variable
// names a folder.
void road7_keep_pictures(const road::User& user, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const fs::path shot = user.work() / name;
        EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 0u) << shot;
        const char* keep = std::getenv("TAVRO_ROAD_PICTURES");
        if (keep != nullptr && fs::exists(shot))
            fs::copy_file(shot, fs::path(keep) / name, fs::copy_options::overwrite_existing);
    }
}

std::size_t road7_cities_of(const ts::World& world, std::uint8_t owner) {
    std::size_t count = 0;
    for (const ts::City& city : world.cities) count += city.owner == owner && city.kontor_x ? 1 : 0;
    return count;
}

std::size_t road7_ships_of(const ts::World& world, std::uint8_t owner) {
    std::size_t count = 0;
    for (const ts::Ship& ship : world.ships) count += ship.owner == owner ? 1 : 0;
    return count;
}

TEST(Road7, AMapMadeInTheEditorIsCheckedAndPlayed) {
    const road::User user("road7");
    const fs::path map = user.data() / "scenarios" / "road7.tavro";

    const auto made = road::run(user, road::documented(kRoad7NewMap));
    ASSERT_EQ(made.exit_code, 0) << made.error;
    EXPECT_EQ(made.error.find("refused"), std::string::npos) << made.error;
    road7_in_order(made.error,
                   {"editor: new map, 500x350, 0 islands", "editor: player added", "editor: player added",
                    "editor: player 0 changed", "editor: island made", "editor: saved " + map.string()});
    const ts::World raised = road7_read(map);
    ASSERT_EQ(raised.islands.size(), 1u);

    const auto edited = road::run(user, road::in_data_folder(user, road::documented(kRoad7Reopened)));
    ASSERT_EQ(edited.exit_code, 0) << edited.error;
    EXPECT_EQ(edited.error.find("refused"), std::string::npos) << edited.error;
    road7_in_order(edited.error,
                   {"editor: " + map.string() + ", 500x350, 1 islands", "editor: undo", "editor: redo",
                    "editor: saved " + map.string(), "editor: checked: 0 faults, 0 warnings, 2 notes"});
    const ts::World saved = road7_read(map);
    ASSERT_EQ(saved.islands.size(), 1u);
    // The forest covers far more tiles than the Kontor, which takes at most
    // three by three.
    const std::size_t painted = road7_changed_tiles(raised, saved);
    EXPECT_GE(painted, 20u);
    EXPECT_EQ(road7_cities_of(saved, 0), 1u) << "the first player's city";
    // Its island is known to its owner, so that the game shows the town.
    const std::vector<bool>& explored = saved.islands.front().explored;
    EXPECT_TRUE(!explored.empty() && explored[0]);
    // The ship that was taken away and put back: the second player's start.
    EXPECT_EQ(saved.ships.size(), 1u);
    EXPECT_EQ(road7_ships_of(saved, 1), 1u);

    const auto played = road::run(user, road::in_data_folder(user, road::documented(kRoad7Played)));
    ASSERT_EQ(played.exit_code, 0) << played.error;
    EXPECT_TRUE(road::has_line_with(played.error, "player 0 red (human)")) << played.error;
    EXPECT_TRUE(road::has_line_with(played.error, "game saved: road7-played.tavro")) << played.error;
    const std::string head = "state hash at end: ";
    const std::size_t hash_at = played.error.find(head);
    ASSERT_NE(hash_at, std::string::npos) << played.error;
    const std::string hash = played.error.substr(hash_at + head.size(), 16);
    const ts::World after = road7_read(user.work() / "road7-played.tavro");
    EXPECT_GE(after.time_ms, 60'000u) << "a game minute";
    EXPECT_EQ(road7_cities_of(after, 0), 1u);
    EXPECT_GE(road7_ships_of(after, 1), 1u);
    road7_keep_pictures(user, {"road7-island.png", "road7-check.png", "road7-game.png"});

    road::report("road 7: a new map got 2 players, an island, " + std::to_string(painted) +
                 " tiles of forest and buildings, a city and a second start; undo and redo, saved, checked "
                 "without faults; the game played it " +
                 std::to_string(after.time_ms / 1000) + " game seconds, hash " + hash);
}

}  // namespace
