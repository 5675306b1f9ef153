/*
 * Checks how one player's mood toward another comes out of their relation, events, cities, units
 * and character rules. Each case starts from a fresh Moods game, changes a few things and compares
 * the mood with a fixed number. The mood is one-sided: the first player judges, by its own
 * relation and events toward the second. Trade and tribute raise it by amounts that shrink as the
 * two players' towns grow, while damage, crowding on islands and broken character rules lower it.
 * The penalty tables are written out in full and tested entry by entry.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::sim {
namespace {

using E = DiplomacyEventType;

// Three islands and players 0 (a person), 1 (a computer player) and 2 (a
// person), at peace, with nothing between them.
struct Moods : fixture::Game {
    // Player 1 has to be a computer player because people do not mind neighbours, and size class 2
    // makes each island small for that rule. Cases that need a large island set class 4.
    Moods() : Game(3, 3) {
        world.players[1].kind = PlayerKind::computer;
        for (WorldIsland& island : world.islands) island.size_class = 2;
    }

    // The reference is looked up in the world after adding, since the local city ends with the
    // call. Island and number together find the city, so cities on one island need different
    // numbers. The residents are one count per level.
    City& city(std::uint16_t island, std::uint8_t number, std::uint8_t owner,
               std::vector<std::uint32_t> residents) {
        City c = fixture::make_city(island, number, owner);
        c.residents = std::move(residents);
        world.add_city(c);
        return *world.city(island, number);
    }

    // Owner and island are enough: the mood asks which island a unit is on, not where on it.
    void unit(std::uint16_t island, std::uint8_t owner) {
        Soldier s;
        s.owner = owner;
        s.island = island;
        world.add_soldier(s);
    }

    // Here a is the judge and b the one judged; swapping them reads the other relation and can
    // give a different mood.
    std::int32_t mood(std::uint8_t a, std::uint8_t b, std::uint32_t offered = 0,
                      std::uint64_t now = 0) const {
        return world.diplomacy.mood(world, a, b, offered, now);
    }
};

// The edge cases of the mood, one by one.
TEST(Mood, AddsEventsTradeAndTributeLessPenalties) {
    struct Case {
        const char* name;
        void (*prepare)(Moods&);
        std::uint8_t a;
        std::uint8_t b;
        std::uint32_t offered;
        std::int32_t mood;
    };
    // Damage costs a quarter of its points, rounded down and at most 100: 399 gives 99, 400 gives
    // 100. Trade and tribute each add amount × M / 4096, and without towns M is 254, so 1000 adds
    // 62. Trade stops at 70; tribute, received and offered together, stops at 110.
    const Case cases[] = {
        {"nothing at all", [](Moods&) {}, 0, 2, 0, 0},
        {"nothing toward oneself", [](Moods&) {}, 1, 1, 0, 0},
        {"a player out of range", [](Moods& m) { m.world.diplomacy.relation(0, 2).traded = 9999; }, 0, 3, 0,
         0},
        {"toward a player out of range", [](Moods& m) { m.world.diplomacy.relation(3, 0).traded = 9999; }, 3,
         0, 0, 0},
        {"damage 399", [](Moods& m) { m.world.diplomacy.relation(0, 2).damage = 399; }, 0, 2, 0, -99},
        {"damage 400", [](Moods& m) { m.world.diplomacy.relation(0, 2).damage = 400; }, 0, 2, 0, -100},
        {"damage at its limit", [](Moods& m) { m.world.diplomacy.relation(0, 2).damage = 4294967295u; }, 0, 2,
         0, -100},
        {"the other's damage does not count",
         [](Moods& m) { m.world.diplomacy.relation(2, 0).damage = 4000; }, 0, 2, 0, 0},
        {"a tribute offered with the multiplier 254", [](Moods&) {}, 0, 2, 1000, 62},
        {"a tribute received", [](Moods& m) { m.world.diplomacy.relation(0, 2).tribute = 1000; }, 0, 2, 0,
         62},
        {"tribute bonus at its most", [](Moods& m) { m.world.diplomacy.relation(0, 2).tribute = 65535; }, 0,
         2, 4294967295u, 110},
        {"trade bonus", [](Moods& m) { m.world.diplomacy.relation(0, 2).traded = 1000; }, 0, 2, 0, 62},
        {"trade bonus at its most", [](Moods& m) { m.world.diplomacy.relation(0, 2).traded = 65535; }, 0, 2,
         0, 70},
        {"events about the other only",
         [](Moods& m) {
             // The first two events leave the mood at 0. Ships nearby would cost 100, but one such
             // event is about player 1 and the other belongs to player 2, so neither touches what
             // 0 thinks of 2.
             m.world.diplomacy.add_event(0, 2, E::war_declared, 0);
             m.world.diplomacy.add_event(0, 2, E::alliance_offered, 0);
             m.world.diplomacy.add_event(0, 1, E::ships_nearby, 0);
             m.world.diplomacy.add_event(2, 0, E::ships_nearby, 0);
         },
         0, 2, 0, 0},
        {"an event dated ahead counts as new",
         [](Moods& m) { m.world.diplomacy.add_event(0, 2, E::ships_nearby, 9'000'000); }, 0, 2, 0, -100},
        {"a computer player's only city beside a person's on a small island",
         [](Moods& m) {
             m.city(0, 0, 0, {5});
             m.city(0, 1, 1, {5});
         },
         1, 0, 0, -200},
        {"and the person's units there, the computer player's too",
         [](Moods& m) {
             // Sharing the small island costs 200. The person's units there cost another 200, but
             // only 60 when the computer player has units there too, so this comes to 260.
             m.city(0, 0, 0, {5});
             m.city(0, 1, 1, {5});
             m.unit(0, 0);
             m.unit(0, 1);
         },
         1, 0, 0, -260},
        {"and only the person's units there",
         [](Moods& m) {
             m.city(0, 0, 0, {5});
             m.city(0, 1, 1, {5});
             m.unit(0, 0);
         },
         1, 0, 0, -400},
        {"the own development toward a computer player",
         [](Moods& m) {
             // Player 0 has no town, so its development is one short of the target, and entry 1 of
             // the development table is 2. The partner's size rule is set as well but does not
             // apply toward a computer player.
             m.world.players[0].set_character(Player::kOwnDevelopmentRule | Player::kPartnerSizeRule);
             m.world.players[0].own_development_target() = 1;
             m.city(1, 0, 1, {5});
         },
         0, 1, 0, -2},
        {"W 32,767: M 213",
         [](Moods& m) {
             // W is 76 × 1 + 51 × 641 = 32,767, the last value with M 213, and 1000 × 213 / 4096
             // is 52.
             m.city(0, 0, 0, {641});
             m.city(1, 0, 2, {1});
         },
         0, 2, 1000, 52},
        {"W 32,768: M 185",
         [](Moods& m) {
             // 76 × 50 + 51 × 568 = 32,768, one more than before, and M drops to 185: the bonus
             // falls to 45.
             m.city(0, 0, 0, {568});
             m.city(1, 0, 2, {50});
         },
         0, 2, 1000, 45},
        {"everything together",
         [](Moods& m) {
             // The bought peace adds 70, damage takes 40 / 4 = 10, and trade adds 100 × 254 / 4096
             // = 6. Tribute received and offered is summed before the division: 500 gives 31,
             // where 200 and 300 rounded apart would give 12 + 18 = 30. The mood is 97.
             m.world.diplomacy.add_event(0, 2, E::peace_bought, 0);
             m.world.diplomacy.relation(0, 2).damage = 40;
             m.world.diplomacy.relation(0, 2).traded = 100;
             m.world.diplomacy.relation(0, 2).tribute = 200;
         },
         0, 2, 300, 70 - 10 + 6 + 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Moods m;
        c.prepare(m);
        EXPECT_EQ(m.mood(c.a, c.b, c.offered), c.mood);
    }
}

// The size multiplier shows in the tribute bonus of 1000 offered:
// 1000 × M / 4096.
TEST(Mood, TradeAndTributeWeighLessBetweenLargeTowns) {
    // The judged player's residents weigh 76 and the judge's 51, so the two columns cannot be
    // swapped.
    struct Case {
        std::uint32_t residents_b;
        std::uint32_t residents_a;
        std::int32_t bonus;  // W = 76 b + 51 a
    };
    // The first four rows stand in pairs on either side of a step in M: 76 × 27 + 51 × 281 =
    // 16,383, and 76 × 25 + 51 × 284 = 16,384. The last row shows that the multiplier does not
    // sink to 0 even for millions of residents.
    const Case cases[] = {
        {27, 281, 62},  // W 16,383: M 254
        {25, 284, 52},  // W 16,384: M 213
        {1, 641, 52},   // W 32,767: M 213
        {50, 568, 45},  // W 32,768: M 185
        {0, 6'000'000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.residents_b << " and " << c.residents_a);
        Moods m;
        m.city(0, 0, 0, {c.residents_a});
        // The residents are split over two levels, 27 into 13 and 14, so the result is right only
        // if the levels are added up. Taking the second half as the remainder keeps odd numbers
        // whole.
        m.city(1, 0, 2, {c.residents_b / 2, c.residents_b - c.residents_b / 2});
        EXPECT_EQ(m.mood(0, 2, 1000), c.bonus);
    }
}

TEST(Mood, ComputersAndPiratesMindNeighboursOnSmallIslands) {
    struct Case {
        const char* name;
        void (*prepare)(Moods&);
        std::int32_t mood;
    };
    // Two separate penalties are at work. Living beside the person costs 200 on small islands
    // only; the person's units cost 200, or 60 beside units of its own, on an island of either
    // size where the computer player has a city. An alliance lifts both.
    const Case cases[] = {
        {"a city beside a person's", [](Moods&) {}, -200},
        {"and the person's units there", [](Moods& m) { m.unit(0, 0); }, -400},
        {"and units of both there",
         [](Moods& m) {
             m.unit(0, 0);
             m.unit(0, 1);
         },
         -260},
        {"allied",
         [](Moods& m) {
             // The alliance is set on the judge's side of the relation, from 1 toward 0.
             m.unit(0, 0);
             m.world.diplomacy.relation(1, 0).alliance = treaty_in_force;
         },
         0},
        {"on a large island", [](Moods& m) { m.world.islands[0].size_class = 4; }, 0},
        {"on a large island with the person's units",
         [](Moods& m) {
             m.world.islands[0].size_class = 4;
             m.unit(0, 0);
         },
         -200},
        {"units only beside a city of its own",
         [](Moods& m) {
             m.unit(1, 0);
             m.unit(2, 0);
         },
         -200},
        {"the person's units on an island of another city of its own",
         [](Moods& m) {
             m.city(2, 1, 1, {5});
             m.unit(2, 0);
         },
         -400},
        {"a third city with residents",
         [](Moods& m) {
             // With the city every case starts with, these make three inhabited cities, and from
             // then on the computer player no longer minds.
             m.city(1, 1, 1, {5});
             m.city(2, 1, 1, {5});
         },
         0},
        {"a third city, the one beside the person empty",
         [](Moods& m) {
             m.city(1, 1, 1, {5});
             m.city(2, 1, 1, {5});
             // A city without residents does not count toward the three, so only two are left. It
             // still counts as standing beside the person's city, which brings the 200 back.
             m.world.city(0, 1)->residents = {0, 0};
         },
         -200},
        {"a person minds nothing of it", [](Moods& m) { m.world.players[1].kind = PlayerKind::human; }, 0},
        {"the pirates do",
         [](Moods& m) {
             // Being a computer player is not required: kind nobody with faction 2 minds
             // neighbours in the same way.
             m.world.players[1].kind = PlayerKind::nobody;
             m.world.players[1].faction = 2;
         },
         -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Moods m;
        m.city(0, 0, 0, {5});
        m.city(0, 1, 1, {5});
        c.prepare(m);
        // Residents below 16,384 / 127: the multiplier and so the bonuses stay out of it.
        EXPECT_EQ(m.mood(1, 0), c.mood);
    }
    // Without a city of its own a computer player minds no units.
    Moods m;
    // Only the person has a city here, so there is no island of the computer player's own on which
    // the units could disturb it.
    m.city(0, 0, 0, {5});
    m.unit(0, 0);
    EXPECT_EQ(m.mood(1, 0), 0);
}

TEST(Mood, CharacterRulesApplyTowardPeopleOnlyButTheOwnDevelopment) {
    struct Case {
        const char* name;
        std::uint32_t bits;
        std::int32_t toward_person;
        std::int32_t toward_computer;
    };
    // Player 0 holds 100 residents in a town of development 2 × 32 + 1 = 65;
    // the computer player 1 holds 20 in one of development 31, and the judge,
    // player 2, 30 in one of development 31.
    const Case cases[] = {
        {"no rules", 0, 0, 0},
        {"the partner's size above 99", Player::kPartnerSizeRule, 170, 0},
        {"the own size at half of 60", Player::kOwnSizeRule, 130, 0},
        {"the partner's development 15 above 50", Player::kPartnerDevelopmentRule, 41, 0},
        {"the own development 69 short of 100", Player::kOwnDevelopmentRule, 142, 142},
        {"all four",
         Player::kPartnerSizeRule | Player::kOwnSizeRule | Player::kPartnerDevelopmentRule |
             Player::kOwnDevelopmentRule,
         170 + 130 + 41 + 142, 142},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Moods m;
        m.city(0, 0, 0, {80, 14, 6});
        m.city(1, 0, 1, {20});
        m.city(2, 0, 2, {30});
        Player& judge = m.world.players[2];
        judge.set_character(c.bits);
        // Player 0's 100 residents are just over 99. The judge's 30 residents of 60 give index 30
        // × 128 / 60 = 64 in the own size table, which holds 130. Development 65 is 15 over the
        // limit, entry 15 being 41, and the judge's 31 is 69 short of 100, entry 69 being 142.
        judge.partner_size_limit() = 99;
        judge.own_size_target() = 60;
        judge.partner_development_limit() = 50;
        judge.own_development_target() = 100;
        EXPECT_EQ(m.mood(2, 0), -c.toward_person);
        // The judge's own size falls short whoever is judged, so the 0 in that row shows the rule
        // being skipped toward a computer player. The own development is the one rule that still
        // costs its 142.
        EXPECT_EQ(m.mood(2, 1), -c.toward_computer);
    }
    // A player without a record judges by nothing, toward a player without
    // one as toward a person.
    Moods m;
    m.world.players[2].set_character(Player::kOwnDevelopmentRule);
    m.world.players[2].own_development_target() = 10;
    // This gives the relations a fourth player while the list of players keeps three. Player 2 has
    // no town and is 10 short of its target, and entry 10 of the development table is 27.
    m.world.diplomacy.resize(4);
    EXPECT_EQ(m.mood(2, 3), -27);
    EXPECT_EQ(m.mood(3, 2), 0);
}

// The two penalty tables, entry by entry: the own size at target 128 makes
// the index the residents; the own development target with no town makes it
// the target.
TEST(Mood, PenaltyTablesHoldEveryEntry) {
    // Indexed by the own residents as a share of the target in 128ths: no residents cost 170, and
    // reaching the target costs nothing. Both ends count, hence 129 entries.
    constexpr std::array<std::int32_t, 129> kOwnSize = {
        170, 169, 168, 168, 167, 166, 166, 165, 165, 164, 163, 163, 162, 161, 161, 160, 160, 159, 158,
        158, 157, 156, 156, 155, 155, 154, 153, 153, 152, 151, 151, 150, 150, 149, 148, 148, 147, 146,
        146, 145, 145, 144, 143, 143, 142, 141, 141, 140, 140, 139, 138, 138, 137, 136, 136, 135, 135,
        134, 133, 133, 132, 131, 131, 130, 130, 128, 127, 126, 124, 123, 122, 120, 119, 118, 116, 115,
        114, 112, 111, 110, 109, 107, 106, 105, 103, 102, 101, 99,  98,  97,  95,  94,  93,  91,  90,
        89,  88,  86,  85,  84,  82,  81,  80,  76,  73,  70,  67,  64,  61,  58,  55,  52,  49,  46,
        43,  40,  36,  33,  30,  27,  24,  21,  18,  15,  12,  9,   6,   3,   0};
    // Indexed by the points of development by which the partner is over its limit or the judge
    // short of its target. It rises from 0, and both rules read the same table.
    constexpr std::array<std::int32_t, 129> kDevelopment = {
        0,   2,   5,   8,   11,  13,  16,  19,  22,  25,  27,  30,  33,  36,  39,  41,  44,  47,  50,
        53,  55,  58,  61,  64,  67,  70,  73,  77,  80,  84,  87,  91,  94,  98,  101, 105, 108, 112,
        115, 119, 122, 126, 130, 130, 130, 131, 131, 132, 132, 133, 133, 134, 134, 135, 135, 136, 136,
        136, 137, 137, 138, 138, 139, 139, 140, 140, 141, 141, 142, 142, 143, 143, 143, 144, 144, 145,
        145, 146, 146, 147, 147, 148, 148, 149, 149, 149, 150, 150, 151, 151, 152, 152, 153, 153, 154,
        154, 155, 155, 156, 156, 156, 157, 157, 158, 158, 159, 159, 160, 160, 161, 161, 162, 162, 163,
        163, 163, 164, 164, 165, 165, 166, 166, 167, 167, 168, 168, 169, 169, 170};
    for (std::uint32_t i = 0; i <= 128; ++i) {
        SCOPED_TRACE(i);
        Moods size;
        // The small town cannot disturb the result through the multiplier, since without trade or
        // tribute there is no bonus to scale. At 0 the city exists but is empty.
        size.city(2, 0, 2, {i});
        Player& p = size.world.players[2];
        p.set_character(Player::kOwnSizeRule);
        p.own_size_target() = 128;
        EXPECT_EQ(size.mood(2, 0), -kOwnSize[i]);

        Moods development;
        Player& q = development.world.players[2];
        q.set_character(Player::kOwnDevelopmentRule);
        // The cast loses nothing, as i ends at 128 and the target holds up to 255.
        q.own_development_target() = static_cast<std::uint8_t>(i);
        EXPECT_EQ(development.mood(2, 0), -kDevelopment[i]);
    }
    // Past the tables' ends the last entries count.
    Moods far;
    far.city(1, 0, 0, {1, 1, 1, 1, 100});
    Player& p = far.world.players[2];
    p.set_character(Player::kPartnerDevelopmentRule | Player::kOwnDevelopmentRule);
    // With no town the judge is 255 short, far past index 128, and player 0's five-level town is
    // as far over the unset limit. Each rule then costs the last entry: 2 × 170 = 340.
    p.own_development_target() = 255;
    EXPECT_EQ(far.mood(2, 0), -2 * kDevelopment[128]);
}

}  // namespace
}  // namespace tavro::sim
