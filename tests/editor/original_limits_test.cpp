#include "editor/original_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/island_edit_fixture.h"

namespace tavro::editor {
namespace {

using Kind = LimitProblem::Kind;
using sim::fixture::kEditLand;

// A map Halvoria's game holds: 500 x 350 tiles, `small` islands of 10 x 10
// (numbers 10 on) and one of 255 x 255 after them, four players, a free
// trader, pirates and natives, and a gone seat.
struct LimitWorld {
    assets::BuildingTable table = sim::fixture::edit_table();
    sim::World world;

    explicit LimitWorld(std::uint32_t width = 500, std::uint32_t height = 350, std::uint32_t small = 49)
        : world(width, height) {
        for (std::uint32_t i = 0; i < small; ++i) {
            add(static_cast<std::uint16_t>(10 + i), (i % 10) * 20, (i / 10) * 20, 10, 10);
        }
        add(static_cast<std::uint16_t>(10 + small), 240, 40, 255, 255);
        using sim::PlayerKind;
        world.players = {sim::fixture::make_player(PlayerKind::human),
                         sim::fixture::make_player(PlayerKind::computer),
                         sim::fixture::make_player(PlayerKind::computer),
                         sim::fixture::make_player(PlayerKind::computer),
                         sim::fixture::make_player(PlayerKind::nobody, 1),
                         sim::fixture::make_player(PlayerKind::nobody, 2),
                         sim::fixture::make_player(PlayerKind::nobody, 3),
                         sim::fixture::make_player(PlayerKind::human, 0, sim::PlayerState::gone)};
    }

    void add(std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        ASSERT_TRUE(
            world.add_island(sim::fixture::make_island(number, x, y, w, h, table.by_id(kEditLand)), &table)
                .ok());
    }
};

void lasting_pirate_peace(sim::Player& player) {
    player.set_character(player.character() | sim::Player::kLastingPiratePeace);
}

struct LimitCase {
    const char* name;
    std::function<LimitWorld()> make;
    std::vector<LimitProblem> problems;
    std::vector<std::string> lines;
};

LimitWorld changed(const std::function<void(LimitWorld&)>& change) {
    LimitWorld f;
    change(f);
    return f;
}

std::vector<LimitCase> limit_cases() {
    return {
        {"fits", [] { return LimitWorld(); }, {}, {}},
        {"one row more",
         [] { return LimitWorld(500, 351); },
         {{Kind::map_size, 0, 0, 0, 500, 351}},
         {"the map is 500 x 351 tiles, the original's is 500 x 350"}},
        {"an island too wide",
         [] {
             LimitWorld f(500, 350, 48);
             f.add(99, 240, 320, 256, 10);
             return f;
         },
         {{Kind::island_size, 0, 255, 49, 256, 10}},
         {"island 99 is 256 x 10 tiles, the original's are at most 255 a side"}},
        {"51 islands",
         [] { return changed([](LimitWorld& f) { f.add(80, 0, 300, 10, 10); }); },
         {{Kind::islands, 51, 50, 0, 0, 0}},
         {"51 islands, the original holds 50"}},
        {"three deposits",
         [] { return changed([](LimitWorld& f) { f.world.islands[2].deposits.resize(3); }); },
         {{Kind::deposits, 3, 2, 2, 0, 0}},
         {"island 12 has 3 deposits, the original's have at most 2"}},
        {"cities numbered 0 and 9",
         [] {
             return changed([](LimitWorld& f) {
                 f.world.add_city(sim::fixture::make_city(1, 0));
                 f.world.add_city(sim::fixture::make_city(1, 9));
             });
         },
         {{Kind::island_cities, 10, 7, 1, 0, 0}},
         {"island 11 has 10 cities, the original's hold at most 7"}},
        {"76 cities, 151 ships, 401 soldiers, 351 towers",
         [] {
             return changed([](LimitWorld& f) {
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
             return changed([](LimitWorld& f) {
                 f.world.players.push_back(sim::fixture::make_player(sim::PlayerKind::computer));
                 f.world.players.push_back(sim::fixture::make_player(sim::PlayerKind::nobody, 4));
             });
         },
         {{Kind::players, 5, 4, 0, 0, 0}},
         {"5 players, the original holds 4"}},
        {"package content and classes",
         [] {
             return changed([](LimitWorld& f) {
                 f.world.own_figures.resize(1);
                 f.world.levels.resize(1);
             });
         },
         {{Kind::package_content, 0, 0, 0, 0, 0}, {Kind::package_classes, 0, 0, 0, 0, 0}},
         {"buildings, figures or goods of a content package",
          "classes of inhabitants or unlock levels of a content package"}},
        {"package goods",
         [] { return changed([](LimitWorld& f) { f.world.goods.own_goods.resize(1); }); },
         {{Kind::package_content, 0, 0, 0, 0, 0}},
         {"buildings, figures or goods of a content package"}},
        {"base factions reordered",
         [] { return changed([](LimitWorld& f) { std::swap(f.world.factions[3], f.world.factions[4]); }); },
         {{Kind::package_factions, 0, 0, 0, 0, 0}},
         {"factions of a content package"}},
        {"a faction more",
         [] { return changed([](LimitWorld& f) { f.world.factions.push_back(sim::base_factions()[0]); }); },
         {{Kind::package_factions, 0, 0, 0, 0, 0}},
         {"factions of a content package"}},
        {"one changed building value",
         [] {
             return changed([](LimitWorld& f) { f.world.balance.building_values.push_back({20004, 1, 7}); });
         },
         {{Kind::balance, 0, 0, 0, 0, 0}},
         {"values of the balance changed by a content package"}},
        {"a script and two lasting peaces",
         [] {
             return changed([](LimitWorld& f) {
                 f.world.scenario_script = "print('x')";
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
        const LimitWorld f = c.make();
        EXPECT_EQ(original_limit_problems(f.world), c.problems);
        EXPECT_EQ(check_original_limits(f.world), c.lines);
    }
}

TEST(OriginalLimits, ComeInTheirOrder) {
    LimitWorld f(900, 350, 49);
    f.add(80, 520, 10, 300, 20);
    f.world.islands[0].deposits.resize(4);
    f.world.add_city(sim::fixture::make_city(0, 7));
    f.world.players.push_back(sim::fixture::make_player(sim::PlayerKind::human));
    f.world.scenario_script = "x";
    f.world.resident_classes.resize(1);
    std::vector<Kind> kinds;
    for (const LimitProblem& problem : original_limit_problems(f.world)) kinds.push_back(problem.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::map_size, Kind::islands, Kind::deposits, Kind::island_size,
                                 Kind::island_cities, Kind::players, Kind::package_classes, Kind::script}));
}

TEST(OriginalLimits, DescribeNamesTheIndexWhenNoIslandHasIt) {
    const LimitWorld f;
    EXPECT_EQ(describe({Kind::deposits, 3, 2, 70, 0, 0}, f.world),
              "island 70 has 3 deposits, the original's have at most 2");
    EXPECT_EQ(describe({Kind::deposits, 3, 2, 5, 0, 0}, f.world),
              "island 15 has 3 deposits, the original's have at most 2");
    EXPECT_EQ(describe({static_cast<Kind>(16), 0, 0, 0, 0, 0}, f.world), "");
}

}  // namespace
}  // namespace tavro::editor
