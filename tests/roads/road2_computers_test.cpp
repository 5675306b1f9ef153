// Road 2: the rival scenario left to the computer for ten game minutes at the
// highest speed, twice, by two users: the computer player has built and
// founded a town of its own, and both runs end in the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "sim/world/island_map.h"
#include "sim/world/load_world.h"
#include "tests/app/sample_folders.h"
#include "tests/roads/road.h"

namespace {

namespace road = tavro_test::road;
namespace fs = std::filesystem;

// Three presses of "+" take the game from speed 1 to the highest (8); 4700
// frames of the fixed clock are then a little over ten game minutes.
constexpr std::string_view kRoad2Command =
    "build/play/app/tavrolan --game-dir build/play/sample-installation --scenario Szenes/Rival.szs --seed 7 "
    "--size 320x240 --frames 4700 --input \"key 61@1;key 61@2;key 61@3\" --save road2.tavro";
constexpr std::uint64_t kRoad2TenMinutesMs = 10 * 60 * 1000;

// What a player holds: its cities and its buildings (every piece it owns that
// costs something to build, counted once at its origin: not the trees and
// the ground of its land).
struct Road2Holding {
    std::size_t cities = 0;
    std::size_t buildings = 0;
};

std::vector<Road2Holding> road2_holdings(const tavro::sim::World& world,
                                         const tavro::assets::BuildingTable& table) {
    std::vector<Road2Holding> held(world.players.size());
    for (const tavro::sim::City& city : world.cities)
        if (city.owner < held.size()) ++held[city.owner].cities;
    for (const tavro::sim::WorldIsland& island : world.islands) {
        const tavro::sim::IslandMap& map = island.map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const tavro::sim::MapCell& cell = map.cell(x, y);
                if (cell.graphic == tavro::sim::MapCell::kEmpty || cell.owner >= held.size()) continue;
                const tavro::assets::BuildingType* type = tavro::sim::type_of_graphic(table, cell.graphic);
                if (type == nullptr) continue;
                if (type->cost_money == 0 && type->cost_wood == 0 && type->cost_tools == 0 &&
                    type->cost_bricks == 0 && type->cost_cannons == 0) {
                    continue;
                }
                const auto origin = tavro::sim::piece_origin(cell, *type, x, y);
                if (origin && origin->x == x && origin->y == y) ++held[cell.owner].buildings;
            }
        }
    }
    return held;
}

// The hash the program prints after "state hash at <when>: ", or "".
std::string road2_state_hash(const std::string& log, const std::string& when) {
    const std::string mark = "state hash at " + when + ": ";
    for (const std::string& line : road::lines(log)) {
        const auto at = line.find(mark);
        if (at != std::string::npos) return line.substr(at + mark.size());
    }
    return "";
}

// The person at the seat is part of the game's state, and a user's settings
// name them (a new user is given an id at random): two users with the same
// id are one person at two computers.
void road2_same_person(const road::User& user) {
    fs::create_directories(user.data());
    std::ofstream(user.data() / "settings.cfg") << "player_id = 5eed0f7a7201a2b3\n";
}

TEST(Road2, TheComputerBuildsForTenGameMinutesTheSameWayTwice) {
    const road::Command command = road::documented(kRoad2Command);
    // One person runs the same line twice at once, at two computers: the two
    // runs share nothing but the installation.
    const road::User first("road2_first");
    const road::User second("road2_second");
    road2_same_person(first);
    road2_same_person(second);
    road::Running runs[] = {road::start(first, command, first.home() / "log.txt"),
                            road::start(second, command, second.home() / "log.txt")};
    const int first_code = runs[0].wait();
    const int second_code = runs[1].wait();
    const std::string first_log = runs[0].text();
    const std::string second_log = runs[1].text();
    ASSERT_EQ(first_code, 0) << first_log;
    ASSERT_EQ(second_code, 0) << second_log;

    const std::string start = road2_state_hash(first_log, "start");
    const std::string end = road2_state_hash(first_log, "end");
    ASSERT_FALSE(end.empty()) << first_log;
    EXPECT_NE(end, start) << "the game has moved";
    EXPECT_EQ(road2_state_hash(second_log, "start"), start) << second_log;
    EXPECT_EQ(road2_state_hash(second_log, "end"), end) << second_log;
    EXPECT_TRUE(road::has_line_with(first_log, "after 10 minutes of game time")) << first_log;

    const tavro::assets::GameDirectory& installation = tavro_test::viewer::Sample::get().directory;
    const auto table = tavro::assets::BuildingTable::load(installation);
    ASSERT_TRUE(table.ok()) << table.error().message;
    const auto scenario = tavro::assets::ChunkFile::load(road::sample() / "Szenes/Rival.szs");
    ASSERT_TRUE(scenario.ok()) << scenario.error().message;
    const auto given = tavro::sim::load_world(scenario.value(), table.value(), installation, nullptr, {});
    ASSERT_TRUE(given.ok()) << given.error().message;
    const auto saved = halvkit::core::read_file(first.work() / "road2.tavro");
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const auto played = tavro::sim::read_game(saved.value(), table.value(), nullptr, nullptr);
    ASSERT_TRUE(played.ok()) << played.error().message;
    const tavro::sim::World& world = played.value();
    // The scenario does not start at the game's first minute.
    ASSERT_GE(world.time_ms, given.value().time_ms);
    const std::uint64_t played_ms = world.time_ms - given.value().time_ms;
    EXPECT_GE(played_ms, kRoad2TenMinutesMs);

    const std::vector<Road2Holding> before = road2_holdings(given.value(), table.value());
    const std::vector<Road2Holding> after = road2_holdings(world, table.value());
    ASSERT_EQ(after.size(), before.size());
    std::ostringstream told;
    std::size_t computers = 0;
    for (std::size_t p = 0; p < world.players.size(); ++p) {
        if (world.players[p].kind != tavro::sim::PlayerKind::computer) continue;
        SCOPED_TRACE("player " + std::to_string(p));
        ++computers;
        EXPECT_GT(after[p].buildings, before[p].buildings);
        if (before[p].cities == 0) {
            EXPECT_GE(after[p].cities, 1u) << "a town of its own";
        }
        told << ", player " << p << " " << before[p].buildings << " -> " << after[p].buildings
             << " buildings " << before[p].cities << " -> " << after[p].cities << " cities";
    }
    EXPECT_GE(computers, 1u);
    road::report("road 2: Rival.szs for " + std::to_string(played_ms / 1000) + " game seconds at speed 8" +
                 told.str() + "; two runs end with state hash " + end);
}

}  // namespace
