/*
 * Checks which parts of a world go beyond the limits of the original game, and the wording and
 * order of the reports. LimitsWorld starts with a world that just fits, and a case pushes it over
 * one or more limits. The structured problems and the text lines are compared separately, so a
 * wrong value and a wrong sentence show up apart. Two further tests pin the order when many limits
 * are broken at once, and the text for an island that cannot be found.
 */
#include "editor/original_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/world.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using Kind = LimitProblem::Kind;
using fixture::LimitsWorld;

void lasting_pirate_peace(sim::Player& player) {
    // The flag is or-ed in, so the other bits of the character stay as they were.
    player.set_character(player.character() | sim::Player::kLastingPiratePeace);
}

// A case holds a function rather than a finished world, so its world is built only when the case
// runs, under the trace with its name. Both lists are compared in order; empty ones mean that the
// world fits.
struct LimitCase {
    const char* name;
    std::function<LimitsWorld()> make;
    std::vector<LimitProblem> problems;
    std::vector<std::string> lines;
};

// The change returns void because ASSERT_TRUE needs a void function to leave. A failed assertion
// ends only the change: the world is still returned and the case goes on.
LimitsWorld changed(const std::function<void(LimitsWorld&)>& change) {
    LimitsWorld f;
    change(f);
    return f;
}

std::vector<LimitCase> limit_cases() {
    // The values of a problem are the kind, the count found, the limit, the index of the island,
    // then width and height. Those that a kind does not use are 0.
    return {
        {"fits", [] { return LimitsWorld(); }, {}, {}},
        {"one row more",
         [] { return changed([](LimitsWorld& f) { ASSERT_TRUE(f.world.resize(500, 351, &f.table).ok()); }); },
         {{Kind::map_size, 0, 0, 0, 500, 351}},
         {"the map is 500 x 351 tiles, the original's is 500 x 350"}},
        {"an island too wide",
         [] {
             return changed([](LimitsWorld& f) {
                 // Taking out the last island first keeps the number at 50, so only the size is
                 // reported. The problem holds index 49, the line the island's number 99.
                 ASSERT_TRUE(f.world.remove_island(LimitsWorld::kIslands - 1, &f.table).ok());
                 f.add(99, 0, 300, 256, 10);
             });
         },
         {{Kind::island_size, 0, 255, 49, 256, 10}},
         {"island 99 is 256 x 10 tiles, the original's are at most 255 a side"}},
        {"51 islands",
         [] { return changed([](LimitsWorld& f) { f.add(80, 0, 300, 10, 10); }); },
         {{Kind::islands, 51, 50, 0, 0, 0}},
         {"51 islands, the original holds 50"}},
        {"three deposits",
         [] { return changed([](LimitsWorld& f) { f.world.islands[2].deposits.resize(3); }); },
         {{Kind::deposits, 3, 2, 2, 0, 0}},
         {"island 3 has 3 deposits, the original's have at most 2"}},
        {"cities numbered 0 and 9",
         [] {
             // The highest city number plus one counts, not the cities present: numbers 0 and 9
             // give 10.
             return changed([](LimitsWorld& f) {
                 f.world.add_city(sim::fixture::make_city(1, 0));
                 f.world.add_city(sim::fixture::make_city(1, 9));
             });
         },
         {{Kind::island_cities, 10, 7, 1, 0, 0}},
         {"island 2 has 10 cities, the original's hold at most 7"}},
        {"76 cities, 151 ships, 401 soldiers, 351 towers",
         [] {
             return changed([](LimitsWorld& f) {
                 // Two cities each go to islands 0 to 37, numbered 0 and 1, so the total of 76 is
                 // exceeded but no island's own limit of 7.
                 for (std::uint8_t i = 0; i < 76; ++i) {
                     f.world.add_city(sim::fixture::make_city(static_cast<std::uint16_t>(i / 2),
                                                              static_cast<std::uint8_t>(i % 2)));
                 }
                 for (int i = 0; i < 151; ++i) f.world.add_ship(sim::Ship{});
                 for (int i = 0; i < 401; ++i) f.world.add_soldier(sim::Soldier{});
                 f.world.towers.resize(351);
             });
         },
         {{Kind::cities, 76, 75, 0, 0, 0},
          {Kind::ships, 151, 150, 0, 0, 0},
          {Kind::soldiers, 401, 400, 0, 0, 0},
          {Kind::towers, 351, 350, 0, 0, 0}},
         {"76 cities, the original holds 75", "151 ships, the original holds 150",
          "401 soldiers, the original holds 400", "351 towers, the original holds 350"}},
        {"a fifth player",
         [] {
             return changed([](LimitsWorld& f) {
                 f.world.players.push_back(sim::fixture::make_player(sim::PlayerKind::computer));
                 // A player of kind nobody is not counted, so the answer is 5 and not 6.
                 f.world.players.push_back(sim::fixture::make_player(sim::PlayerKind::nobody, 4));
             });
         },
         {{Kind::players, 5, 4, 0, 0, 0}},
         {"5 players, the original holds 4"}},
        {"package content and classes",
         [] {
             return changed([](LimitsWorld& f) {
                 // Figures and goods of a package share one kind of problem with buildings, so the
                 // line names all three; the levels fall under the classes.
                 f.world.own_figures.resize(1);
                 f.world.levels.resize(1);
             });
         },
         {{Kind::package_content, 0, 0, 0, 0, 0}, {Kind::package_classes, 0, 0, 0, 0, 0}},
         {"buildings, figures or goods of a content package",
          "classes of inhabitants or unlock levels of a content package"}},
        {"package goods",
         [] { return changed([](LimitsWorld& f) { f.world.goods.own_goods.resize(1); }); },
         {{Kind::package_content, 0, 0, 0, 0, 0}},
         {"buildings, figures or goods of a content package"}},
        {"base factions reordered",
         [] { return changed([](LimitsWorld& f) { std::swap(f.world.factions[3], f.world.factions[4]); }); },
         {{Kind::package_factions, 0, 0, 0, 0, 0}},
         {"factions of a content package"}},
        {"a faction more",
         [] { return changed([](LimitsWorld& f) { f.world.factions.push_back(sim::base_factions()[0]); }); },
         {{Kind::package_factions, 0, 0, 0, 0, 0}},
         {"factions of a content package"}},
        {"one changed building value",
         [] {
             return changed([](LimitsWorld& f) { f.world.balance.building_values.push_back({20004, 1, 7}); });
         },
         {{Kind::balance, 0, 0, 0, 0, 0}},
         {"values of the balance changed by a content package"}},
        {"a script and two lasting peaces",
         [] {
             return changed([](LimitsWorld& f) {
                 f.world.scenario_script = "print('x')";
                 // Two players with the peace still give a single problem, as it is reported for
                 // the world and not per player.
                 lasting_pirate_peace(f.world.players[0]);
                 lasting_pirate_peace(f.world.players[2]);
             });
         },
         {{Kind::script, 0, 0, 0, 0, 0}, {Kind::pirate_peace, 0, 0, 0, 0, 0}},
         {"a script", "a lasting peace with the pirates"}},
    };
}

TEST(OriginalLimits, ReportEveryExcessWithItsLine) {
    for (const LimitCase& c : limit_cases()) {
        SCOPED_TRACE(c.name);
        const LimitsWorld f = c.make();
        // Setup errors inside the fixture show only in this flag, so it is checked before the
        // results are.
        ASSERT_TRUE(f.built);
        EXPECT_EQ(original_limit_problems(f.world), c.problems);
        EXPECT_EQ(check_original_limits(f.world), c.lines);
    }
}

TEST(OriginalLimits, ComeInTheirOrder) {
    LimitsWorld f;
    ASSERT_TRUE(f.world.resize(900, 350, &f.table).ok());
    // This island is the 51st and also too wide, so it breaks two limits. It lies at x 520, which
    // only the widened map has room for.
    f.add(80, 520, 300, 300, 20);
    ASSERT_TRUE(f.built);
    f.world.islands[0].deposits.resize(4);
    f.world.add_city(sim::fixture::make_city(0, 7));
    f.world.players.push_back(sim::fixture::make_player(sim::PlayerKind::human));
    // Set before the classes but expected after them: the order of the report does not follow the
    // order of the changes. Likewise the cities of island 0 come after the size of island 50.
    f.world.scenario_script = "x";
    f.world.resident_classes.resize(1);
    std::vector<Kind> kinds;
    for (const LimitProblem& problem : original_limit_problems(f.world)) kinds.push_back(problem.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::map_size, Kind::islands, Kind::deposits, Kind::island_size,
                                 Kind::island_cities, Kind::players, Kind::package_classes, Kind::script}));
}

TEST(OriginalLimits, DescribeNamesTheIndexWhenNoIslandHasIt) {
    const LimitsWorld f;
    // No island has index 70, so the index itself is printed; index 5 below exists and prints its
    // number, 6.
    EXPECT_EQ(describe({Kind::deposits, 3, 2, 70, 0, 0}, f.world),
              "island 70 has 3 deposits, the original's have at most 2");
    EXPECT_EQ(describe({Kind::deposits, 3, 2, 5, 0, 0}, f.world),
              "island 6 has 3 deposits, the original's have at most 2");
    // A kind without a line of its own gives an empty text.
    EXPECT_EQ(describe({static_cast<Kind>(16), 0, 0, 0, 0, 0}, f.world), "");
}

}  // namespace
}  // namespace tavro::editor
