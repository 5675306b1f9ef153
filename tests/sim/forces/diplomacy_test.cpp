#include "sim/forces/diplomacy.h"

#include <gtest/gtest.h>

#include "sim/world/city.h"

namespace tavro::sim {
namespace {

TEST(Diplomacy, ResetGivesTheFactionsDefaultRelations) {
    // Behaviours of two different players, rows and columns: settlers, free
    // trader, pirates, natives, neutral.
    const int peace[5][5] = {
        {3, 3, 0, 3, 0}, {3, 3, 3, 3, 3}, {0, 3, 0, 0, 3}, {3, 3, 0, 3, 3}, {0, 3, 3, 3, 3}};
    const int trade[5][5] = {
        {0, 3, 3, 3, 0}, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    // Two players of each faction, so that every pair of factions has two different players.
    std::vector<Player> players(10);
    for (std::uint8_t i = 0; i < 10; ++i) {
        players[i].faction = i / 2;
    }
    Diplomacy diplomacy;
    diplomacy.relation(0, 0);  // a write to an empty matrix goes to the scratch record
    diplomacy.reset(players, base_factions());
    ASSERT_EQ(diplomacy.player_count, 10u);
    ASSERT_EQ(diplomacy.relations.size(), 100u);
    EXPECT_EQ(diplomacy.event_lists.size(), 10u);
    EXPECT_EQ(diplomacy.last_attacker, std::vector<std::uint8_t>(10, 255));
    EXPECT_EQ(diplomacy.player_link, std::vector<std::uint8_t>(10, 255));
    for (std::uint8_t a = 0; a < 10; ++a) {
        for (std::uint8_t b = 0; b < 10; ++b) {
            SCOPED_TRACE(testing::Message() << int(a) << "," << int(b));
            const Relation& r = std::as_const(diplomacy).relation(a, b);
            EXPECT_EQ(r.alliance, 0);
            if (a == b) {
                EXPECT_EQ(r.peace, 3);
                EXPECT_EQ(r.trade, (a / 2 == 2 || a / 2 == 4) ? 3 : 0);
                continue;
            }
            EXPECT_EQ(r.peace, peace[a / 2][b / 2]);
            EXPECT_EQ(r.trade, trade[a / 2][b / 2]);
        }
    }
}

TEST(Diplomacy, OutOfRangeRelationsAndEvents) {
    std::vector<Player> players(2);
    players[1].faction = 250;  // counts as faction 0
    Diplomacy diplomacy;
    diplomacy.reset(players, base_factions());
    EXPECT_EQ(diplomacy.relation(0, 1).trade, 0);
    Relation& scratch = diplomacy.relation(0, 9);
    scratch.damage = 99;
    EXPECT_EQ(diplomacy.relation(9, 0).damage, 0u);  // reset before it is handed out again
    EXPECT_EQ(std::as_const(diplomacy).relation(5, 5), Relation{});

    DiplomacyEvents events{};
    events[0] = {3, 1, 1234};
    diplomacy.set_events(1, events);
    diplomacy.set_events(7, events);
    EXPECT_EQ(diplomacy.events(1), events);
    EXPECT_EQ(diplomacy.events(0), DiplomacyEvents{});
    EXPECT_EQ(diplomacy.events(7), DiplomacyEvents{});
    EXPECT_EQ(diplomacy.events(0)[5].partner, 255);
}

TEST(Diplomacy, MayTradeNeedsATreatyInForce) {
    Diplomacy diplomacy;
    diplomacy.resize(3);
    diplomacy.relation(0, 1).trade = treaty_offered;
    diplomacy.relation(0, 2).trade = treaty_in_force;
    diplomacy.relation(2, 0).trade = treaty_received;
    const struct {
        std::uint8_t a;
        std::uint8_t b;
        bool may;
    } cases[] = {{0, 0, true}, {0, 1, false}, {0, 2, true}, {2, 0, false},
                 {7, 7, true}, {0, 7, false}, {7, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.a} << " with " << int{c.b});
        EXPECT_EQ(diplomacy.may_trade(c.a, c.b), c.may);
    }
}

TEST(Diplomacy, ResizeKeepsTheRelationsOfRemainingPlayers) {
    std::vector<Player> players(3);
    Diplomacy diplomacy;
    diplomacy.reset(players, base_factions());
    diplomacy.relation(1, 2).tribute = 17;
    diplomacy.resize(4);
    EXPECT_EQ(diplomacy.relation(1, 2).tribute, 17u);
    EXPECT_EQ(diplomacy.relation(3, 1), Relation{});
    diplomacy.resize(2);
    EXPECT_EQ(diplomacy.relations.size(), 4u);
    EXPECT_EQ(diplomacy.last_attacker.size(), 2u);
}

}  // namespace
}  // namespace tavro::sim
