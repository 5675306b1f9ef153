/*
 * Checks how a player's mission is judged from the state of the world. Each test builds a fresh
 * game from the fixture, gives a player a mission whose goal mask selects conditions, changes the
 * world, and reads the word that check_mission returns. That word carries one bit per met goal
 * plus flags for a mission accomplished or lost, and the small helpers below separate these parts.
 * City goals get an additional randomised test against an exhaustive search, because one city may
 * serve only one of the first three rows.
 */
#include "sim/outcome/mission_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "halvkit/core/random.h"
#include "tests/sim/outcome/outcome_fixture.h"

namespace tavro::sim {
namespace {

using namespace outcome_names;

// The cast keeps the low 32 bits, which hold the goals. The accomplished flag must lie above them,
// since the balance test compares this result with exactly two goal bits although the mission is
// then complete.
std::uint32_t met_bits(const fixture::OutcomeGame& g, std::uint8_t player) {
    return static_cast<std::uint32_t>(check_mission(g.world, g.buildings, g.figures, player));
}
bool accomplished(const fixture::OutcomeGame& g, std::uint8_t player) {
    return (check_mission(g.world, g.buildings, g.figures, player) & kMissionAccomplished) != 0;
}
bool lost(const fixture::OutcomeGame& g, std::uint8_t player) {
    return (check_mission(g.world, g.buildings, g.figures, player) & kMissionLost) != 0;
}

TEST(MissionCheck, NothingToCheck) {
    fixture::OutcomeGame g;
    EXPECT_EQ(check_mission(g.world, g.buildings, g.figures, kFirstHuman), 0u);  // no mission
    // Bit 11 is no goal that can be met: alone it yields neither a goal bit nor the accomplished
    // flag.
    g.give_mission(kFirstHuman, 1u << 11);
    EXPECT_EQ(check_mission(g.world, g.buildings, g.figures, kFirstHuman), 0u);
    g.give_mission(kComputer, 1u << 5).cities = 1;
    EXPECT_EQ(check_mission(g.world, g.buildings, g.figures, kComputer), 0u);
    // For the computer player, bit 11 switches the check on. The same city goal gave 0 without it,
    // and bit 11 itself does not appear in the result.
    g.world.missions.back().goals |= 1u << 11;
    EXPECT_EQ(check_mission(g.world, g.buildings, g.figures, kComputer), (1u << 5) | kMissionAccomplished);
    EXPECT_EQ(check_mission(g.world, g.buildings, g.figures, 200), 0u);
    // Only two missions exist here, so index 7 points past the list and must count as having no
    // mission.
    g.world.players[kSecondHuman].mission = 7;
    EXPECT_EQ(check_mission(g.world, g.buildings, g.figures, kSecondHuman), 0u);
}

TEST(MissionCheck, TwoCityGoalsShareTheOnlyCityUntilASecondOneServes) {
    fixture::OutcomeGame g;
    // Goal mask 3 selects rows 0 and 1. The single city of 185 fits both but may serve one, and
    // the tie goes to row 0.
    Mission& m = g.give_mission(kFirstHuman, 3);
    m.city_goals[0] = {150, 0, 0};  // met by the first city (185) and by one of 160
    m.city_goals[1] = {170, 0, 0};  // met only by the first city
    EXPECT_EQ(met_bits(g, kFirstHuman) & 3u, 1u);
    EXPECT_FALSE(accomplished(g, kFirstHuman));
    // The newcomer of 160 fits only row 0, so row 0 has to hand the first city over to row 1. A
    // check that kept its first choice would leave row 1 unmet.
    City second = make_city(1, 1, kFirstHuman);
    second.residents = {160};
    g.world.add_city(second);
    EXPECT_EQ(met_bits(g, kFirstHuman) & 3u, 3u);
    EXPECT_TRUE(accomplished(g, kFirstHuman));
}

// The largest number of rows that can each take a different city, by trying
// every assignment.
std::uint32_t brute_force_rows(const std::vector<std::vector<bool>>& fits, std::uint32_t rows) {
    std::uint32_t best_count = 0;
    const std::size_t cities = fits.size();
    // Each row takes a city or none: (cities + 1)^3 choices.
    const std::size_t n = cities + 1;
    // Each code is a three-digit number in base n whose digit r names the city for row r, with the
    // digit n - 1 meaning none. With two cities, n is 3 and code 7 gives the digits 1, 2, 0: row 0
    // takes city 1, row 1 takes none and row 2 takes city 0.
    for (std::size_t code = 0; code < n * n * n; ++code) {
        std::size_t c = code;
        std::uint32_t set = 0;
        std::vector<bool> used(cities);
        bool ok = true;
        for (std::uint32_t r = 0; r < 3; ++r, c /= n) {
            const std::size_t pick = c % n;
            if (pick == cities) continue;
            // An assignment is dropped whole if it uses a row that was not asked for, a city
            // already taken or a city too small for the row. Its valid part is covered by another
            // code that has none in the offending places.
            if ((rows >> r & 1u) == 0 || used[pick] || !fits[pick][r]) ok = false;
            if (!ok) break;
            used[pick] = true;
            set |= 1u << r;
        }
        const auto count = static_cast<std::uint32_t>(__builtin_popcount(set));
        if (ok) best_count = std::max(best_count, count);
    }
    return best_count;
}

TEST(MissionCheck, CityGoalsMatchAsManyRowsAsAnyAssignment) {
    halvkit::core::Random random;
    random.seed(53, 1);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        fixture::OutcomeGame g;
        // The fixture's own cities would also fit rows, so they go, and the index is cleared with
        // them to keep it from referring to removed cities.
        g.world.cities.clear();
        g.world.city_index.clear();
        // Gives a mask from 1 to 7, so at least one of the three rows is always asked for.
        const std::uint32_t rows = 1 + random.below(7);
        Mission& m = g.give_mission(kFirstHuman, rows);
        // Goals and residents both come from 0 to 50 in steps of ten, which makes ties and cities
        // fitting several rows common. The other two demands stay 0, so residents alone decide a
        // fit.
        for (auto& goal : m.city_goals) goal = {static_cast<std::int32_t>(random.below(6)) * 10, 0, 0};
        const std::uint32_t cities = random.below(5);
        std::vector<std::vector<bool>> fits;
        for (std::uint8_t c = 0; c < cities; ++c) {
            City city =
                make_city(static_cast<std::uint16_t>(c % 4), static_cast<std::uint8_t>(c), kFirstHuman);
            city.residents = {random.below(6) * 10};
            std::vector<bool> row;
            for (std::size_t r = 0; r < 3; ++r) {
                row.push_back(static_cast<std::int32_t>(city.residents[0]) >= m.city_goals[r].inhabitants);
            }
            fits.push_back(row);
            g.world.add_city(city);
        }
        const std::uint32_t met = met_bits(g, kFirstHuman) & 7u;
        EXPECT_EQ((met & ~rows), 0u);
        // Only the number of met rows is compared, because several assignments can be equally
        // large and choose different rows.
        EXPECT_EQ(static_cast<std::uint32_t>(__builtin_popcount(met)), brute_force_rows(fits, rows));
    }
}

TEST(MissionCheck, GoalsOneByOne) {
    struct Case {
        const char* name;
        std::uint32_t bit;
        // A plain function pointer, so the setters capture nothing and reach the game and mission
        // through their arguments alone.
        void (*set)(fixture::OutcomeGame&, Mission&);
        bool met;
    };
    const Case cases[] = {
        {"every city", 3,
         [](fixture::OutcomeGame&, Mission& m) {
             m.city_goals[3] = {100, 2, 20};
         },
         true},
        {"every city, one too small", 3,
         [](fixture::OutcomeGame& g, Mission& m) {
             // The first city passes these demands, as the case above shows, so the second one
             // with 90 residents is what fails the goal.
             m.city_goals[3] = {100, 2, 20};
             City c = make_city(1, 1, kFirstHuman);
             c.residents = {90};
             g.world.add_city(c);
         },
         false},
        {"every city without a city", 3,
         [](fixture::OutcomeGame& g, Mission&) { g.world.cities[0].owner = kComputer; }, false},
        {"target city of anyone else", 4,
         [](fixture::OutcomeGame&, Mission& m) {
             m.city_goals[4] = {440, 0, 0};
         },
         true},
        {"target city of the second human only", 4,
         [](fixture::OutcomeGame&, Mission& m) {
             m.target = kSecondHuman;
             // The 440 goal above is met by some other player's city, but naming a target excludes
             // it, and the second human has none of 300.
             m.city_goals[4] = {300, 0, 0};
         },
         false},
        {"no city big enough", 4,
         [](fixture::OutcomeGame&, Mission& m) {
             m.city_goals[4] = {530, 0, 0};
         },
         false},
        {"cities", 5, [](fixture::OutcomeGame&, Mission& m) { m.cities = 1; }, true},
        {"two cities", 5, [](fixture::OutcomeGame&, Mission& m) { m.cities = 2; }, false},
        {"inhabitants", 7, [](fixture::OutcomeGame&, Mission& m) { m.inhabitants = 185; }, true},
        {"too few inhabitants", 7, [](fixture::OutcomeGame&, Mission& m) { m.inhabitants = 186; }, false},
        {"defeated", 9,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.defeated = 2;
             g.world.players[kFirstHuman].victories = 2;
         },
         true},
        {"defeat list with itself", 10,
         [](fixture::OutcomeGame& g, Mission& m) {
             // The player's own number and the unknown player 99 are skipped, leaving only the
             // second human to be defeated.
             m.defeat = {kFirstHuman, kSecondHuman, 99};
             g.world.players[kSecondHuman].state = PlayerState::defeated;
         },
         true},
        {"defeat list of an active rival", 10,
         [](fixture::OutcomeGame&, Mission& m) { m.defeat = {kComputer}; }, false},
        {"natives beaten by another player", 10,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.defeat = {kNatives};
             g.world.cities[3].owner = kComputer;
             // The natives have lost their city in this case and the next; the last attacker alone
             // decides who gets the credit.
             g.world.diplomacy.last_attacker[kNatives] = kComputer;
         },
         false},
        {"natives beaten by this player", 10,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.defeat = {kNatives};
             g.world.cities[3].owner = kComputer;
             g.world.diplomacy.last_attacker[kNatives] = kFirstHuman;
         },
         true},
        {"empty defeat list", 10, [](fixture::OutcomeGame&, Mission&) {}, true},
        {"goods", 12,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.goods[0] = {10, 64};
             // Makes room for ware 10 before stock is indexed with it. Holding exactly 64 is
             // enough.
             g.world.cities[0].ensure_ware(10);
             g.world.cities[0].stock[10] = 64;
         },
         true},
        {"too few goods", 13,
         [](fixture::OutcomeGame&, Mission& m) {
             m.goods[1] = {10, 1};
         },
         false},
        {"empty island list", 14, [](fixture::OutcomeGame&, Mission&) {}, true},
        {"own island", 15, [](fixture::OutcomeGame&, Mission& m) { m.islands[1].islands = {0}; }, true},
        {"island shared with an active computer", 14,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.islands[0].islands = {0};
             g.world.add_city(make_city(0, 1, kComputer));
         },
         false},
        {"island shared with a defeated computer", 14,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.islands[0].islands = {0};
             g.world.add_city(make_city(0, 1, kComputer));
             g.world.players[kComputer].state = PlayerState::defeated;
         },
         true},
        {"island shared with natives", 14,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.islands[0].islands = {0};
             g.world.add_city(make_city(0, 1, kNatives));
         },
         true},
        {"island listed but no cities at all", 14,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.islands[0].islands = {0};
             // An empty island list counts as met, but a listed island needs a city of the player
             // on it.
             g.world.cities.clear();
             g.world.city_index.clear();
         },
         false},
        {"trade balance", 16,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.trade_balance = 2;
             g.world.players[kFirstHuman].sales = 1439;
             // Purchases are held as a negative amount. The goal uses a coarser unit than these
             // sums, since sales of 1439 fall short of a balance of 3 in the next case.
             g.world.players[kFirstHuman].purchases = -479;
         },
         true},
        {"trade balance short", 16,
         [](fixture::OutcomeGame& g, Mission& m) {
             m.trade_balance = 3;
             g.world.players[kFirstHuman].sales = 1439;
         },
         false},
        {"palace", 17,
         [](fixture::OutcomeGame& g, Mission&) { g.world.players[kFirstHuman].built_once_a = 1; }, true},
        {"no cathedral", 18, [](fixture::OutcomeGame&, Mission&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::OutcomeGame g;
        // The tested goal is the only one in the mask, so the mission must be accomplished exactly
        // when its bit is met.
        Mission& m = g.give_mission(kFirstHuman, 1u << c.bit);
        c.set(g, m);
        EXPECT_EQ((met_bits(g, kFirstHuman) >> c.bit & 1u) != 0, c.met);
        EXPECT_EQ(accomplished(g, kFirstHuman), c.met);
    }
}

TEST(MissionCheck, TheBalanceIsAskedOnlyOnceEveryOtherGoalIsMet) {
    fixture::OutcomeGame g;
    Mission& m = g.give_mission(kFirstHuman, (1u << 8) | (1u << 5));
    // So low a balance is met at once, yet bit 8 must stay clear while the player has one city of
    // the two required.
    m.balance = -1000000;
    m.cities = 2;
    EXPECT_EQ(met_bits(g, kFirstHuman), 0u);
    g.world.missions[0].cities = 1;
    EXPECT_EQ(met_bits(g, kFirstHuman), (1u << 8) | (1u << 5));
}

TEST(MissionCheck, LossConditions) {
    fixture::OutcomeGame g;
    Mission& m = g.give_mission(kFirstHuman, 1u << 5);
    // Nine cities are out of reach, so the mission stays unaccomplished while the loss conditions
    // vary.
    m.cities = 9;
    m.losses = 1;
    m.target = kSecondHuman;
    m.city_goals[5] = {100, 0, 0};
    EXPECT_FALSE(lost(g, kFirstHuman));
    g.world.cities[1].owner = kComputer;  // the target keeps no city
    EXPECT_TRUE(lost(g, kFirstHuman));
    // This condition counts cities: the target must keep at least protected_cities of them, and
    // the second human now has none.
    g.world.missions[0].losses = 2;
    g.world.missions[0].protected_cities = 1;
    EXPECT_TRUE(lost(g, kFirstHuman));
    g.world.missions[0].target = 255;  // every other player's cities: three left
    g.world.missions[0].protected_cities = 3;
    EXPECT_FALSE(lost(g, kFirstHuman));
    g.world.missions[0].protected_cities = 4;
    EXPECT_TRUE(lost(g, kFirstHuman));
    // With no cities left at all, the first condition finds none that passes city_goals[5], which
    // is a loss even with target 255.
    g.world.missions[0].losses = 1;
    g.world.cities.clear();
    g.world.city_index.clear();
    EXPECT_TRUE(lost(g, kFirstHuman));
}

TEST(MissionCheck, CitiesAndShips) {
    fixture::OutcomeGame g;
    EXPECT_TRUE(owns_city(g.world, kNatives));
    EXPECT_FALSE(owns_city(g.world, fixture::kPirates));
    // Owning a figure is not enough: it has to be a ship and still afloat.
    EXPECT_TRUE(owns_ship(g.world, kFirstHuman));
    EXPECT_FALSE(owns_ship(g.world, kSecondHuman));  // sunk
    EXPECT_FALSE(owns_ship(g.world, kComputer));     // a trade cart
}

}  // namespace
}  // namespace tavro::sim
