#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "sim/ai/engine.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_player;

struct VoyageGame {
    AiGame g{{make_player(PlayerKind::human), make_player(PlayerKind::computer)}, {}, 0, [](Game& game) {
                 game.figures = fixture::army_figures();
             }};
    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    AiPlayer& p() { return g.record(0); }
};

TEST(Voyages, ACityLiesAtItsKontorElseAtItsIslandsCentre) {
    VoyageGame v;
    // Island 0 lies at (1, 1), 8 x 8 cells.
    City city = make_city(0, 0, 1);
    EXPECT_EQ(v.e().city_point(city), (Point{5, 5}));
    city.kontor_x = 3;
    EXPECT_EQ(v.e().city_point(city), (Point{5, 5}));  // one coordinate alone is no Kontor
    city.kontor_y = 6;
    EXPECT_EQ(v.e().city_point(city), (Point{4, 7}));
    // An odd grid's centre lies half a cell before the middle.
    WorldIsland& island = v.w().islands[1];
    island.map.width = 7;
    island.map.height = 3;
    EXPECT_EQ(v.e().island_point(island), (Point{11 + 3, 1 + 1}));
    city.island = 9;
    EXPECT_EQ(v.e().city_point(city), (Point{0, 0}));
}

TEST(Voyages, WithoutAShipATileTakesFourTenthsOfASecond) {
    struct Case {
        Point a;
        Point b;
        std::uint32_t seconds;
    };
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {{0, 0}, {10, 0}, 5},  // 10 × 400000 µs, a quarter added
        {{10, 0}, {0, 0}, 5},
        {{0, 3}, {0, 13}, 5},
        {{0, 0}, {10, 10}, 7},  // 10 × 565685 µs
        {{0, 0}, {10, 4}, 5},   // 6 straight and 4 diagonal steps
        {{5, 5}, {5, 5}, 0},
        {{0, 0}, {480, 0}, 240},
        {{0, 0}, {482, 0}, 241},
        {{kLow, kLow}, {kHigh, kHigh}, 1000000},
        {{kLow, 0}, {kHigh, 0}, 1000000},
    };
    VoyageGame v;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + "," + std::to_string(c.a.y) + " to " + std::to_string(c.b.x) +
                     "," + std::to_string(c.b.y));
        EXPECT_EQ(v.e().sail_seconds(v.p(), c.a, c.b), c.seconds);
        v.e().in_tick = true;
        EXPECT_EQ(v.e().sail_seconds(v.p(), c.a, c.b), c.seconds);
        v.e().in_tick = false;
    }
}

TEST(Voyages, ThePlayersFirstUsableShipSetsThePace) {
    VoyageGame v;
    Ship sunk = fixture::sloop_with(1, {});
    sunk.sunk = true;
    v.w().add_ship(sunk);
    Ship cart = fixture::sloop_with(1, {});
    cart.figure = Ship::kTradeCart;
    v.w().add_ship(cart);
    v.w().add_ship(fixture::sloop_with(1, {}));
    const std::uint32_t speed = v.g.sim->fleet.speed_milli(v.w().ships[2]);
    ASSERT_NE(speed, 0u);
    const std::uint64_t straight = 1'000'000'000u / speed;
    const std::uint64_t diagonal = straight * 1414 / 1000;
    const auto expected = static_cast<std::uint32_t>((straight * 20 + diagonal * 10) * 5 / 4000000);
    EXPECT_EQ(v.e().sail_seconds(v.p(), Point{0, 0}, Point{30, 10}), expected);
    v.e().in_tick = true;
    EXPECT_EQ(v.e().sail_seconds(v.p(), Point{0, 0}, Point{30, 10}), expected);
}

}  // namespace
}  // namespace tavro::sim::ai
