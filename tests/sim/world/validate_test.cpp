/*
 * Tests the validation of a whole world by breaking a good one. The sample game is loaded once,
 * and each case of a table changes a fresh copy of it and names the message it expects, or none if
 * the world must stay valid. Many cases come in pairs on both sides of a limit, or show that a bad
 * value is ignored in a record not in use. The messages name islands by their index but ships by
 * their id, so the first ship is ship 1.
 */
#include "sim/world/validate.h"

#include <gtest/gtest.h>

#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

// Uses EXPECT because the ASSERT macros of GoogleTest work only in functions that return void.
World valid_world() {
    const auto loaded = sample::load(halvwrite::sample_game());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.value();
}

TEST(Validate, TheSampleWorldIsValid) {
    EXPECT_TRUE(validate(valid_world()).ok());
    // A world made from its size alone is valid too: islands, players and ships are not required.
    EXPECT_TRUE(validate(World(10, 10)).ok());
}

TEST(Validate, ReportsTheFirstProblemAndChangesNothing) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and take sizes such as the
        // number of players from the world they change.
        void (*change)(World&);
        std::string message;  // empty: still valid
    };
    const Case cases[] = {
        {"255 players pass", [](World& w) { w.players.resize(255); }, ""},
        {"256 players",
         [](World& w) {
             // 255 players have the indexes 0 to 254, which leaves 255 free as an owner value that
             // is no player's.
             w.players.resize(256);
             // A second problem on purpose: the number of players must be reported ahead of the
             // island number used twice.
             w.islands[0].number = w.islands[1].number;
         },
         "more than 255 players"},
        {"island numbers twice", [](World& w) { w.islands[1].number = 1; }, "two islands with the number 1"},
        {"no tiles",
         [](World& w) {
             // With a width of 0 the island ends at 499 + 0, inside the map of 500 columns, so the
             // missing tiles themselves must be noticed.
             w.islands[1].map.width = 0;
             w.islands[1].x = 499;
         },
         "island 1 has no tiles"},
        {"ends at the right edge", [](World& w) { w.islands[1].x = 500 - 16; }, ""},
        {"past the right edge", [](World& w) { w.islands[1].x = 500 - 15; }, "island 1 lies outside the map"},
        {"crater",
         [](World& w) {
             w.islands[0].craters.push_back({12, 0, 0});
         },
         "crater outside island 0"},
        {"deer spot",
         [](World& w) {
             w.islands[1].slots[3] = {1, 0, 8, 0};
         },
         "deer spot outside island 1"},
        {"unused deer spot",
         [](World& w) {
             // The same place as in the case before, but with a first value of 0 the spot is
             // unused and its place does not matter.
             w.islands[1].slots[3] = {0, 0, 8, 0};
         },
         ""},
        {"tile owner = player count",
         [](World& w) { w.islands[0].map.cells[5].owner = static_cast<std::uint8_t>(w.players.size()); },
         "tile of island 0 owned by an unknown player"},
        {"city island", [](World& w) { w.cities[0].island = static_cast<std::uint16_t>(w.islands.size()); },
         "city Halvstad on an unknown island or of an unknown player"},
        {"city owner", [](World& w) { w.cities[0].owner = static_cast<std::uint8_t>(w.players.size()); },
         "city Halvstad on an unknown island or of an unknown player"},
        {"city number 31", [](World& w) { w.cities[0].number = 31; }, ""},
        {"city number 32", [](World& w) { w.cities[0].number = 32; },
         "city Halvstad has number 32, more than an island holds"},
        {"ship cell", [](World& w) { w.ships[0].x = 500; }, "ship 1 outside the map or of an unknown player"},
        {"ship owner", [](World& w) { w.ships[1].owner = static_cast<std::uint8_t>(w.players.size()); },
         "ship 2 outside the map or of an unknown player"},
        {"ship under way off the map",
         [](World& w) {
             // A cell is 4096 fine units wide and 2048 is its middle. One cell west from 2048 ends
             // at -2048, so the run leaves the map although the ship itself is still on it.
             Ship& s = w.ships[0];
             s.activity = 1;
             s.x = 0;
             s.fine_x = s.run_start_x = 2048;
             s.run_start_y = s.fine_y;
             s.direction = 6;  // west
             s.run_cells = 1;
         },
         "ship 1 under way off the map"},
        {"ship half way along its run to the map's edge",
         [](World& w) {
             // The end of a run counts from its start, not from where the ship is now. From column
             // 497 of 500 two cells lead to 499, the last column. Counted from the present column
             // 498 they would end at 500, and a valid world would be refused.
             Ship& s = w.ships[0];
             s.activity = 1;
             s.direction = 2;  // east
             s.run_cells = 2;
             s.run_start_x = static_cast<std::int32_t>((w.width - 3) * 4096 + 2048);
             s.fine_x = s.run_start_x + 4096;
             s.x = static_cast<std::uint16_t>(w.width - 2);
             s.run_start_y = s.fine_y;
         },
         ""},
        {"ship turning at the map's edge after a long run",
         [](World& w) {
             // With activity 2 the run length does not count: 15 cells east of the last column
             // would be far outside, yet the world is valid.
             Ship& s = w.ships[0];
             s.activity = 2;
             s.direction = 2;
             s.run_cells = 15;
             s.x = static_cast<std::uint16_t>(w.width - 1);
             s.fine_x = static_cast<std::int32_t>((w.width - 1) * 4096 + 2048);
         },
         ""},
        {"ship turning off the map",
         [](World& w) {
             // The present fine position is still checked in this activity; -1 is just past the
             // western edge.
             w.ships[0].activity = 2;
             w.ships[0].fine_x = -1;
         },
         "ship 1 under way off the map"},
        {"ship route place", [](World& w) { w.ships[0].step_index = 1; }, "ship 1 under way off the map"},
        {"ship id 0", [](World& w) { w.ships[0].id = 0; },
         "ship or unit ids twice, 0 or not below the next id"},
        {"ship id = next", [](World& w) { w.ships[0].id = w.next_ship_id; },
         "ship or unit ids twice, 0 or not below the next id"},
        {"ship ids twice", [](World& w) { w.ships[1].id = 1; },
         "ship or unit ids twice, 0 or not below the next id"},
        {"next id at its end",
         [](World& w) {
             // Without ships no id can clash, so the error comes from the next id alone: the
             // highest 32-bit value is refused.
             w.ships.clear();
             w.next_ship_id = 0xFFFFFFFFu;
         },
         "ship or unit ids twice, 0 or not below the next id"},
        {"unit at sea",
         [](World& w) {
             // The island is left at its default, which is accepted for a unit that stands on
             // none. Owner 255 passes although the world has no such player.
             Soldier s;
             s.x = 4096 * 40;
             s.y = 4096 * 40;
             s.owner = 255;
             w.add_soldier(s);
         },
         ""},
        {"unit on an unknown island",
         [](World& w) {
             Soldier s;
             // The number of islands is the first index past the last one. The cases below use it
             // the same way, so they hold however many islands the sample has.
             s.island = static_cast<std::uint16_t>(w.islands.size());
             s.owner = 255;
             w.add_soldier(s);
         },
         "unit 1 outside the map or of an unknown player"},
        {"unit under way off the map",
         [](World& w) {
             Soldier s;
             s.owner = 0;
             s.activity = 2;
             // One cell north from y 1024 ends above the top edge at 0. As with ships, the end of
             // the run is checked and not just the present place.
             s.run_start_x = 1024;
             s.run_start_y = 1024;
             s.run_direction = 0;  // north
             s.run_cells = 1;
             w.add_soldier(s);
         },
         "unit 1 under way off the map"},
        {"tower",
         [](World& w) {
             w.towers.push_back(Tower{0, 12, 0, 255, 0, 0, 0, 0, 0});
         },
         "tower outside its island or of an unknown player"},
        {"house",
         [](World& w) {
             w.houses.push_back(House{1, 16, 0});
         },
         "a building or record outside its island"},
        {"growth",
         [](World& w) {
             w.growth.entries.push_back(GrowthEntry{static_cast<std::uint16_t>(w.islands.size()), 0, 0});
         },
         "a building or record outside its island"},
        {"animal",
         [](World& w) {
             w.animals.push_back(Animal{0, 0, 12});
         },
         "a building or record outside its island"},
        {"damage",
         [](World& w) {
             w.building_damage.push_back(BuildingDamage{0, 12, 0, 1});
         },
         "a building or record outside its island"},
        {"production in use",
         [](World& w) {
             Production p;
             p.island = static_cast<std::uint16_t>(w.islands.size());
             // This makes the slot count. The next case has the same unknown island but leaves
             // in_use at its default, and passes.
             p.in_use = 1;
             w.productions.push_back(p);
         },
         "production outside its island"},
        {"free production slot",
         [](World& w) {
             Production p;
             p.island = static_cast<std::uint16_t>(w.islands.size());
             w.productions.push_back(p);
         },
         ""},
        {"eruption",
         [](World& w) {
             w.volcanoes.eruptions.push_back(Eruption{0, 12, 0});
         },
         "eruption of an unknown crater"},
        {"lava", [](World& w) { w.volcanoes.lumps.push_back(LavaLump{5}); }, "lava of an unknown island"},
        {"last eruption",
         [](World& w) {
             // Set together with the island, so that the record stands for an eruption that took
             // place.
             w.volcanoes.last_recorded = true;
             w.volcanoes.last_island = static_cast<std::uint16_t>(w.islands.size());
         },
         "last eruption on an unknown island"},
        {"player's mission", [](World& w) { w.players[1].mission = 1; },
         "player 1 has mission 1, which the world does not hold"},
    };
    // Loaded once; the cases work on copies, so no change reaches the next case.
    const World base = valid_world();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w = base;
        c.change(w);
        // Taken after the change, so the comparisons below show what validate did and not what the
        // case did.
        const World before = w;
        const auto result = validate(w);
        if (c.message.empty()) {
            EXPECT_TRUE(result.ok()) << (!result.ok() ? result.error().message : "");
        } else {
            // ASSERT, as the error may be read only from a failed result. It ends the whole test,
            // so later cases do not run.
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, halvkit::core::ErrorKind::damaged);
            // The whole message is compared, with the prefix that the table leaves out.
            EXPECT_EQ(result.error().message, "game: " + c.message);
        }
        // Checked for valid and refused worlds alike.
        EXPECT_EQ(w.islands, before.islands);
        EXPECT_EQ(w.ships, before.ships);
        EXPECT_EQ(w.cities, before.cities);
    }
}

}  // namespace
}  // namespace tavro::sim
