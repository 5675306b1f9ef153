#include "editor/scenario_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/island_edit_fixture.h"

namespace tavro::editor {
namespace {

using sim::PlayerKind;
using sim::PlayerState;
using sim::fixture::kEditLand;
using sim::fixture::kEditSea;

// An empty 400 x 300 sea to put islands, players, cities and ships in.
struct StartWorld {
    assets::BuildingTable table = sim::fixture::edit_table();
    sim::World world{400, 300};

    std::uint16_t island(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        const auto index = static_cast<std::uint16_t>(world.islands.size());
        EXPECT_TRUE(world
                        .add_island(sim::fixture::make_island(static_cast<std::uint16_t>(10 + index), x, y, w,
                                                              h, table.by_id(kEditLand)),
                                    &table)
                        .ok());
        return index;
    }
    void sea(std::uint16_t island, std::uint32_t x, std::uint32_t y) {
        sim::WorldIsland& isle = world.islands[island];
        (void)isle.map.load(*table.by_id(kEditSea), static_cast<std::int32_t>(x),
                            static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0);
    }
    std::uint8_t player(PlayerKind kind = PlayerKind::human, PlayerState state = PlayerState::active) {
        world.players.push_back(sim::fixture::make_player(kind, 0, state));
        return static_cast<std::uint8_t>(world.players.size() - 1);
    }
    void city(std::uint8_t owner, std::uint16_t island, std::optional<std::uint16_t> x,
              std::optional<std::uint16_t> y) {
        sim::City city =
            sim::fixture::make_city(island, static_cast<std::uint8_t>(world.cities.size()), owner);
        city.kontor_x = x;
        city.kontor_y = y;
        world.add_city(city);
    }
    void ship(std::uint8_t owner, std::uint16_t x, std::uint16_t y, std::uint16_t figure = 1,
              bool sunk = false) {
        sim::Ship ship;
        ship.owner = owner;
        ship.x = x;
        ship.y = y;
        ship.figure = figure;
        ship.sunk = sunk;
        world.add_ship(ship);
    }
    std::vector<StartArea> areas() const { return start_areas(world, table); }
};

StartArea area_at(std::uint8_t player, std::uint32_t x, std::uint32_t y) {
    StartArea area;
    area.player = player;
    area.x = x;
    area.y = y;
    return area;
}

TEST(StartAreas, StartAtTheFirstPlacedCityElseTheFirstShipAtSea) {
    StartWorld f;
    const std::uint16_t isle = f.island(100, 100, 20, 10);
    const std::uint8_t settled = f.player();
    f.city(settled, isle, 3, std::nullopt);  // no place: half of one is none
    f.city(settled, 7, 1, 1);                // on no island
    f.city(settled, isle, 5, 4);
    f.city(settled, isle, 9, 9);
    const std::uint8_t sailing = f.player(PlayerKind::computer);
    f.city(sailing, isle, std::nullopt, 2);
    f.ship(sailing, 10, 10, sim::Ship::kTradeCart);
    f.ship(sailing, 11, 11, 1, true);
    f.ship(sailing, 400, 12);
    f.ship(sailing, 12, 300);
    f.ship(sailing, 13, 14);
    f.ship(sailing, 15, 16);
    const std::uint8_t stranded = f.player();
    f.city(stranded, 7, 1, 1);
    const std::uint8_t carting = f.player();
    f.ship(carting, 20, 20, sim::Ship::kTradeCart);
    const std::uint8_t gone = f.player(PlayerKind::human, PlayerState::gone);
    f.ship(gone, 30, 30);
    const std::uint8_t neutral = f.player(PlayerKind::nobody);
    f.ship(neutral, 40, 40);
    const std::uint8_t defeated = f.player(PlayerKind::computer, PlayerState::defeated);
    f.ship(defeated, 50, 50);

    const std::vector<StartArea> areas = f.areas();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].player, settled);
    EXPECT_EQ(areas[0].x, 105u);
    EXPECT_EQ(areas[0].y, 104u);
    EXPECT_EQ(areas[1].player, sailing);
    EXPECT_EQ(areas[1].x, 13u);
    EXPECT_EQ(areas[1].y, 14u);
    EXPECT_EQ(areas[2].player, defeated);
}

TEST(StartAreas, NothingWithoutAStart) {
    StartWorld f;
    f.island(100, 100, 20, 10);
    f.player();
    EXPECT_TRUE(f.areas().empty());
}

TEST(StartAreas, CountIslandsWithinSixtyTilesOfTheStart) {
    struct Case {
        std::uint16_t x, y;
        std::uint32_t islands;
    };
    // The island covers x 100 to 109 and y 100 to 104.
    const Case cases[] = {{40, 102, 1},  {39, 102, 0},  {169, 40, 1}, {170, 104, 0}, {105, 165, 0},
                          {105, 164, 1}, {105, 102, 1}, {40, 40, 1},  {39, 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        StartWorld f;
        f.island(100, 100, 10, 5);
        f.ship(f.player(), c.x, c.y);
        const std::vector<StartArea> areas = f.areas();
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(areas[0].islands, c.islands);
    }
}

TEST(StartAreas, SumWhatTheIslandsInReachOffer) {
    StartWorld f;
    const std::uint16_t fertile = f.island(100, 100, 10, 10);
    f.sea(fertile, 0, 0);
    f.sea(fertile, 9, 9);
    f.world.islands[fertile].fertility = 1u << 1 | 1u << 3 | 1u << 6 | 1u << 0 | 1u << 7;
    f.world.islands[fertile].deposits = {{2, 1, 1, {}, 0, 100}, {3, 2, 2, {}, 0, 0}, {2, 3, 3, {}, 0, 5}};
    const std::uint16_t rolled = f.island(120, 100, 5, 4);
    f.world.islands[rolled].fertility = 1u << 2;
    f.world.islands[rolled].random_fertility = true;
    f.world.islands[rolled].deposits = {{3, 1, 1, {}, 0, 100}, {5, 1, 2, {}, 0, 100}};
    const std::uint16_t far = f.island(300, 100, 10, 10);
    f.world.islands[far].fertility = 0x7E;
    f.ship(f.player(), 112, 98);

    const std::vector<StartArea> areas = f.areas();
    ASSERT_EQ(areas.size(), 1u);
    StartArea expected = area_at(0, 112, 98);
    expected.islands = 2;
    expected.land = 98 + 20;
    expected.tobacco = 1;
    expected.sugar_cane = 1;
    expected.cocoa = 1;
    expected.random = 1;
    expected.ore = 2;
    expected.gold = 2;
    EXPECT_EQ(areas[0], expected);
}

TEST(StartAreas, LandIsWhatThePreviewShowsAsLand) {
    StartWorld f;
    f.island(100, 100, 10, 10);
    f.ship(f.player(), 90, 90);
    // Without building types the preview shows nothing but sea.
    EXPECT_EQ(start_areas(f.world, assets::BuildingTable{})[0].land, 0u);
    EXPECT_EQ(f.areas()[0].land, 100u);
}

TEST(StartAreas, RivalIsTheNearestOtherStart) {
    StartWorld f;
    f.ship(f.player(), 10, 10);
    f.ship(f.player(), 10, 10);  // the same tile counts for nothing
    f.ship(f.player(), 30, 18);  // 20 + 8 / 4 from the first two
    f.ship(f.player(), 33, 25);  // 7 + 3 / 4 from the third
    std::vector<std::uint32_t> rivals;
    for (const StartArea& area : f.areas()) rivals.push_back(area.rival);
    EXPECT_EQ(rivals, (std::vector<std::uint32_t>{22, 22, 7, 7}));

    StartWorld alone;
    alone.ship(alone.player(), 10, 10);
    alone.ship(alone.player(), 10, 10);
    EXPECT_EQ(alone.areas()[0].rival, 0u);
    EXPECT_EQ(alone.areas()[1].rival, 0u);
}

StartArea rich(std::uint8_t player) {
    StartArea area = area_at(player, 0, 0);
    area.islands = 3;
    area.land = 1000;
    area.tobacco = 1;
    area.spices = 2;
    area.sugar_cane = 1;
    area.cotton = 1;
    area.wine = 1;
    area.cocoa = 1;
    area.ore = 1;
    area.gold = 1;
    return area;
}

TEST(Unfairness, LandBelowSeventyPercentOfTheLargest) {
    StartArea poor = rich(1);
    poor.land = 690;
    StartArea fair = rich(2);
    fair.land = 700;
    EXPECT_EQ(unfairness({rich(0), poor, fair}), (std::vector<Unfairness>{{Unfairness::kLand, 1, 0}}));
}

TEST(Unfairness, StartsWithoutIslandsDoNotCount) {
    StartArea lonely = area_at(1, 0, 0);
    EXPECT_TRUE(unfairness({rich(0), lonely}).empty());
    StartArea poor = rich(2);
    poor.land = 1;
    EXPECT_EQ(unfairness({rich(0), lonely, poor}), (std::vector<Unfairness>{{Unfairness::kLand, 2, 0}}));
    EXPECT_TRUE(unfairness({poor}).empty());
    EXPECT_TRUE(unfairness({}).empty());
}

TEST(Unfairness, MissingCropsOreAndGoldInOrder) {
    StartArea poor = rich(1);
    poor.land = 100;
    poor.spices = 0;
    poor.cocoa = 0;
    poor.ore = 0;
    poor.gold = 0;
    StartArea other = rich(2);
    other.wine = 0;
    const std::vector<Unfairness> expected = {{Unfairness::kLand, 1, 0}, {Unfairness::kCrop, 1, 1},
                                              {Unfairness::kCrop, 1, 5}, {Unfairness::kOre, 1, 0},
                                              {Unfairness::kGold, 1, 0}, {Unfairness::kCrop, 2, 4}};
    EXPECT_EQ(unfairness({rich(0), poor, other}), expected);

    // What no start has is nobody's loss.
    StartArea bare = rich(0);
    bare.ore = 0;
    bare.gold = 0;
    bare.cocoa = 0;
    EXPECT_TRUE(unfairness({bare, bare}).empty());
}

TEST(Unfairness, RandomFertilityAnywhereSilencesCrops) {
    StartArea poor = rich(1);
    poor.tobacco = 0;
    poor.ore = 0;
    StartArea rolled = rich(2);
    rolled.random = 1;
    EXPECT_EQ(unfairness({rich(0), poor, rolled}), (std::vector<Unfairness>{{Unfairness::kOre, 1, 0}}));
    EXPECT_EQ(unfairness({rich(0), poor}),
              (std::vector<Unfairness>{{Unfairness::kCrop, 1, 0}, {Unfairness::kOre, 1, 0}}));
}

TEST(ScenarioChecks, StartsFromAWorldBecomeUnfairness) {
    StartWorld f;
    f.island(100, 100, 10, 10);
    f.island(300, 100, 4, 4);
    f.world.islands[0].deposits = {{2, 1, 1, {}, 0, 100}};
    f.ship(f.player(), 90, 90);
    f.ship(f.player(), 310, 90);
    f.ship(f.player(), 50, 250);  // far from every island: left out
    EXPECT_EQ(unfairness(f.areas()),
              (std::vector<Unfairness>{{Unfairness::kLand, 1, 0}, {Unfairness::kOre, 1, 0}}));
}

}  // namespace
}  // namespace tavro::editor
