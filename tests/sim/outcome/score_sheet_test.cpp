/*
 * Checks the score of a player and the end screen that lists it. The two curves are compared with
 * formulas written out anew here and with fixed values, then score_sheet is checked part by part
 * on the fixture's world, and finally end_screen_summary is checked for its rows and time.
 * Expected values keep the whole-number divisions in their order, since rounding down at each step
 * is part of the result.
 */
#include "sim/outcome/score_sheet.h"

#include <gtest/gtest.h>

#include <utility>

#include "assets/scoring.h"
#include "tests/sim/outcome/outcome_fixture.h"

namespace tavro::sim {
namespace {

using namespace outcome_names;

// The city curve by its knots, entry by entry.
std::uint32_t city_curve_by_knots(std::int64_t i) {
    // Heights are in 256ths. The slope is rounded down before it is multiplied: at 450 it is
    // (40960 - 26112) / 100 = 148, and (26112 + 50 * 148) / 256 gives 130.
    const std::pair<std::int64_t, std::int64_t> knots[] = {{0, 3072},    {12, 3200},   {50, 8192},
                                                           {100, 13056}, {200, 19456}, {400, 26112},
                                                           {500, 40960}, {1000, 65024}};
    if (i >= 1000) return 254;
    for (std::size_t k = 1; k < std::size(knots); ++k) {
        if (i < knots[k].first) {
            const auto [i0, a0] = knots[k - 1];
            const auto [i1, a1] = knots[k];
            return static_cast<std::uint32_t>((a0 + (i - i0) * ((a1 - a0) / (i1 - i0))) / 256);
        }
    }
    // Not reached: below 1000 some knot always lies above i.
    return 0;
}

std::uint32_t fight_curve_by_formula(std::int64_t n) {
    if (n <= 20) return static_cast<std::uint32_t>(100 * n);
    if (n <= 80) return static_cast<std::uint32_t>(2000 + 50 * (n - 20));
    // 140 must not fall in here: 60 * 3333 / 100 is 1999 and would give 6999, while the next line
    // gives 7000.
    if (n < 140) return static_cast<std::uint32_t>(5000 + (n - 80) * 3333 / 100);
    return static_cast<std::uint32_t>(7000 + 50 * (std::min<std::int64_t>(n, 200) - 140));
}

TEST(ScoreCurves, EveryEntryFollowsItsFormula) {
    for (std::int64_t i = 0; i <= 1002; ++i)
        EXPECT_EQ(city_curve(static_cast<std::uint64_t>(i)), city_curve_by_knots(i)) << i;
    for (std::int64_t n = 0; n <= 202; ++n)
        EXPECT_EQ(fight_curve(static_cast<std::uint64_t>(n)), fight_curve_by_formula(n)) << n;
    // Fixed numbers beside the formulas, so that an error made both here and in the curve is still
    // noticed. The largest 64-bit input must stay at the top value.
    const std::pair<std::uint64_t, std::uint32_t> city[] = {
        {0, 12},    {12, 12},   {13, 13},   {50, 32},   {100, 51},   {200, 76},   {400, 102},
        {450, 130}, {500, 160}, {750, 206}, {999, 253}, {1000, 254}, {~0ull, 254}};
    for (const auto& [i, v] : city) EXPECT_EQ(city_curve(i), v) << i;
    const std::pair<std::uint64_t, std::uint32_t> fight[] = {{20, 2000},   {80, 5000},    {81, 5033},
                                                             {83, 5099},   {139, 6966},   {140, 7000},
                                                             {200, 10000}, {~0ull, 10000}};
    for (const auto& [n, v] : fight) EXPECT_EQ(fight_curve(n), v) << n;
}

TEST(ScoreSheet, GoldSteps) {
    // Each step counts from its exact sum on, and debt gives 0 points, not fewer.
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        {49999, 0},       {50000, 1000},      {99999, 1000},   {100000, 1500},
        {250000, 2000},   {500000, 2500},     {1000000, 3000}, {5000000, 4000},
        {10000000, 5000}, {2147483647, 5000}, {-5, 0}};
    EXPECT_EQ(assets::scoring::kMoneySteps.size(), 7u);
    for (const auto& [gold, points] : cases) {
        SCOPED_TRACE(gold);
        fixture::OutcomeGame g;
        g.world.players[kFirstHuman].gold = gold;
        EXPECT_EQ(score_sheet(g.world, g.buildings, kFirstHuman).gold_points, points);
    }
}

TEST(ScoreSheet, EveryPartOfOnePlayersGame) {
    fixture::OutcomeGame g;
    Player& p = g.world.players[kFirstHuman];
    p.gold = 60000;
    p.group14_limit = 2;
    p.victories = 3;
    p.scores = {10, 10, 3, 1};
    g.world.time_ms = 900000;
    City small = make_city(1, 1, kFirstHuman);
    small.residents = {19};
    g.world.add_city(small);
    const ScoreSheet s = score_sheet(g.world, g.buildings, kFirstHuman);
    EXPECT_EQ(s.gold_points, 1000);
    EXPECT_EQ(s.cities, 2u);
    EXPECT_EQ(s.inhabitants, 185u + 19u);
    // 185 reads entry 9 (12); 19 reads entry 0 (12) and gives 3.
    EXPECT_EQ(s.city_points, 185u * 12 / 64 + 19u * 12 / 64);
    // Classes 1 to 5 weigh 1 to 5: (119 × 1) / 50 + (50 × 2) / 50 + ...
    EXPECT_EQ(s.class_points, 119 / 50 + 100 / 50 + 60 / 50 + 40 / 50 + 25 / 50);
    EXPECT_EQ(s.islands, 2u);
    // The first city's left half samples one point of 64 tiles on 4 islands of 64 tiles.
    EXPECT_EQ(s.land_points, 64 * 10000 / 256);
    // The time counts in tenths of a second, 900000 ms being 9000, so the same monuments are worth
    // less the longer the game lasts.
    EXPECT_EQ(s.monument_points, 2u * 90000000 / 9000);
    EXPECT_EQ(s.victory_points, 4500u);
    EXPECT_EQ(s.battle_points, 100);  // half of fight_curve(2)
    // The share of 3 in 3 + 1 is taken in 128ths, which is 96; with 200 from the curve this makes
    // 150.
    EXPECT_EQ(s.naval_points, (3 * 128 / 4) * fight_curve(2) / 128);
    const std::int64_t subtotal = s.gold_points + static_cast<std::int64_t>(s.city_points) + s.class_points +
                                  s.land_points + static_cast<std::int64_t>(s.monument_points) +
                                  static_cast<std::int64_t>(s.victory_points) + s.battle_points +
                                  s.naval_points;
    EXPECT_EQ(s.total, subtotal);
    EXPECT_EQ(s.bonus_percent, 0u);

    g.world.players[kFirstHuman].won = 1;
    const ScoreSheet won = score_sheet(g.world, g.buildings, kFirstHuman);
    EXPECT_EQ(won.bonus_percent, 100u);
    // The bonus of 100 percent applies to the whole sum, 28292 here, and so doubles it.
    EXPECT_EQ(won.total, 2 * subtotal);
    EXPECT_TRUE(won.won);
}

TEST(ScoreSheet, EdgeCases) {
    fixture::OutcomeGame g;
    Player& p = g.world.players[kFirstHuman];
    p.group14_limit = 5;
    p.scores = {10, 0, 0, 0};
    // Monuments count only after more than 6000 tenths of a second: 600099 ms still rounds down to
    // 6000, 600100 ms makes 6001.
    g.world.time_ms = 600099;
    ScoreSheet s = score_sheet(g.world, g.buildings, kFirstHuman);
    EXPECT_EQ(s.monument_points, 0u);
    EXPECT_EQ(s.battle_points, 200);
    g.world.time_ms = 600100;
    EXPECT_EQ(score_sheet(g.world, g.buildings, kFirstHuman).monument_points, 5u * 90000000 / 6001);

    // 20000 residents read entry 1000, the curve's last value, and give 79375 points.
    g.world.cities[0].residents = {20000};
    EXPECT_EQ(score_sheet(g.world, g.buildings, kFirstHuman).city_points, 20000u * 254 / 64);

    // A player who does not exist gets a sheet with nothing but the number filled in.
    ScoreSheet beyond;
    beyond.player = 9;
    EXPECT_EQ(score_sheet(g.world, g.buildings, 9), beyond);
}

TEST(EndScreen, RowsOfPeopleAndComputersTheLookerFirst) {
    fixture::OutcomeGame g;
    // A person who has left gets no row, nor do pirates and natives, so three of the six players
    // remain. After the looker the others follow in player order.
    g.world.players.push_back(make_player(PlayerKind::human, 0, PlayerState::gone));
    g.world.players[fixture::kComputer].name = "Rival";
    g.world.time_ms = 123450;
    EndScreenSummary s = end_screen_summary(g.world, g.buildings, fixture::kSecondHuman, kGameLost);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0].player, fixture::kSecondHuman);
    EXPECT_EQ(s.rows[1].player, kFirstHuman);
    EXPECT_EQ(s.rows[2].player, fixture::kComputer);
    EXPECT_EQ(s.rows[2].name, "Rival");
    EXPECT_EQ(s.rows[2].kind, 1);
    EXPECT_EQ(s.rows[1].sheet, score_sheet(g.world, g.buildings, kFirstHuman));
    EXPECT_EQ(s.time, 123450u);
    EXPECT_EQ(s.outcome, kGameLost);
    EXPECT_EQ(s.identity.mission, 255);
    EXPECT_TRUE(s.identity.name.empty());

    // While the game is open the summary shows the world's time; once there is an outcome, the
    // time of the end replaces it.
    g.world.outcome = World::Outcome{100000, kFirstHuman};
    EXPECT_EQ(end_screen_summary(g.world, g.buildings, kFirstHuman, kGameWon).time, 100000u);
}

}  // namespace
}  // namespace tavro::sim
